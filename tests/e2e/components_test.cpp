// Components installed from real packages and read back with the system's own clients (reg, a font
// enumerator, the driver store), then removed by the product's uninstaller: a font, COM servers, a
// type library, a control-panel applet, shared-file counts, Windows Installer packages and an INF
// driver package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "package/settings.h"
#include "project.h"
#include "uninstall_scenario.h"

namespace mve2e {
namespace {

const std::string kSharedDlls = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const std::string kFontList = "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
const std::string kClsid = "HKLM\\Software\\Classes\\CLSID\\";
const std::string kServerClass = "{7E2A9C41-58D3-4B0F-A6E2-1F3C5D7B9A01}";
const std::string kFailingClass = "{7E2A9C41-58D3-4B0F-A6E2-1F3C5D7B9A02}";
const std::string kAppletClass = "{7E2A9C41-58D3-4B0F-A6E2-1F3C5D7B9A10}";
const std::string kTypeLibrary = "HKLM\\Software\\Classes\\TypeLib\\{6D1F3A52-0B7E-4C1A-9E5F-2A6B8C4D9E01}";
const std::string kNameSpace =
    "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\";
const std::string kFace = "MvE2E Sans (TrueType)";

fs::path FontsFolder() { return fs::path(SessionValue("WINEPREFIX")) / "drive_c" / "windows" / "Fonts"; }

// A file of the win32 tree's helpers (a DLL, the type library, the package, the font).
fs::path Fixture(const std::string& name) { return HelperExe("fontface").parent_path() / name; }

mvpack::ProjectFile Component(const fs::path& source, const std::string& name, std::uint32_t kind) {
  mvpack::ProjectFile f;
  f.source = source;
  f.record.name = name;
  f.record.destination_kind = kind;
  return f;
}

// Whether a new process of the session sees the font family.
int FontFace(const std::string& family) { return RunTool(HelperExe("fontface"), {family}, 60).status; }

std::string Log(const Installed& i) { return Text(i.folder / "Install.log"); }

// One product with a font, a COM server that registers, one that fails to, a type library and a
// control-panel applet; all of it gone after the uninstallation.
TEST(Components, FontComServersTypeLibraryAndAppletAreRegisteredAndRemoved) {
  fs::remove(FontsFolder() / "mve2e-sans.ttf");
  Reg({"delete", kFontList, "/v", kFace, "/f", kView32});
  for (const std::string& key : {kClsid + kServerClass, kClsid + kFailingClass, kTypeLibrary})
    Reg({"delete", key, "/f", kView32});
  Reg({"delete", kClsid + kAppletClass, "/f", kView64});
  Reg({"delete", kNameSpace + kAppletClass, "/f", kView64});
  ASSERT_EQ(FontFace("MvE2E Sans"), 1) << "the family must be new to the system";
  const fs::path installed = ScratchDir("components") / "installed" / "com";
  for (const char* name : {"comserver.dll", "comserver_fail.dll", "comserver_crash.dll", "mvtypes.tlb", "broken.tlb"})
    Reg({"delete", kSharedDlls, "/v", WindowsPathUtf8(installed / name), "/f", kView32});

  const Installed i = Install("components", [](mvpack::Project& p, const fs::path& dir) {
    p.settings.ProductFlags |= kLogEachFile;
    p.settings.UninstallerIcon = ReadAll(SourceDir() / "src" / "app" / "mvsetup.ico");
    p.settings.UninstallFonts = 2;
    p.settings.UninstallShared = 2;
    mvpack::ProjectFile font = Component(Fixture("mve2e-sans.ttf"), "mve2e-sans.ttf", 4);
    font.record.version = "MvE2E Sans (TrueType)";
    p.files.push_back(font);
    for (const char* server : {"comserver.dll", "comserver_fail.dll", "comserver_crash.dll"}) {
      mvpack::ProjectFile f = Component(Fixture(server), server, 7);
      f.record.destination = u"com\\";
      p.files.push_back(f);
    }
    mvpack::ProjectFile library = Component(Fixture("mvtypes.tlb"), "mvtypes.tlb", 8);
    library.record.destination = u"com\\";
    p.files.push_back(library);
    WriteAll(dir / "files" / "broken.tlb", mv::Bytes(300, 't'));
    mvpack::ProjectFile broken = Component(dir / "files" / "broken.tlb", "broken.tlb", 8);
    broken.record.destination = u"com\\";
    p.files.push_back(broken);
    WriteAll(dir / "files" / "mve2e.cpl", mv::Bytes(512, 'c'));
    mvpack::ProjectFile applet = Component(dir / "files" / "mve2e.cpl", "mve2e.cpl", 12);
    applet.record.version = "MvE2E Applet";
    applet.record.arguments = u"-page 2";
    applet.record.working_folder = mv::Utf8ToUtf16(kAppletClass);
    p.files.push_back(applet);
  });
  const fs::path server = i.folder / "com" / "comserver.dll", failing = i.folder / "com" / "comserver_fail.dll",
                 library = i.folder / "com" / "mvtypes.tlb", applet = i.folder / "mve2e.cpl";
  const std::string log = Log(i);

  // The font: listed by its face, its file in the Fonts folder, and offered to every new program.
  EXPECT_EQ(QueryValue(kFontList, kFace, kView32), (RegValue{"REG_SZ", "mve2e-sans.ttf"}));
  EXPECT_TRUE(fs::exists(FontsFolder() / "mve2e-sans.ttf"));
  EXPECT_EQ(FontFace("MvE2E Sans"), 0);
  EXPECT_EQ(log.find("Failed to register font"), std::string::npos) << log;

  // The COM servers: regsvr32 ran the first one's registration; the second one's error is its own.
  EXPECT_NE(log.find("Registering COM File \"" + WindowsPathUtf8(server) + "\"...OK\r\n"), std::string::npos) << log;
  EXPECT_EQ(QueryValue(kClsid + kServerClass + "\\InprocServer32", "", kView32),
            (RegValue{"REG_SZ", WindowsPathUtf8(server)}));
  EXPECT_NE(log.find("Registering COM File \"" + WindowsPathUtf8(failing) + "\"...FAILED, code -2147467259\r\n"),
            std::string::npos)
      << "the entry point's E_FAIL is a failure\n" << log;
  EXPECT_FALSE(KeyExists(kClsid + kFailingClass, kView32));
  // A server that crashes in its registration ends only that registration.
  const fs::path crashing = i.folder / "com" / "comserver_crash.dll";
  EXPECT_NE(log.find("Registering COM File \"" + WindowsPathUtf8(crashing) + "\"...CRASHED!\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("*** FAILURE SUMMARY ***\r\nCrashed while registering COM file comserver_crash.dll\r\n"),
            std::string::npos)
      << log;

  // The type library, under the classes' TypeLib key with its version.
  EXPECT_NE(log.find("Registering Type Library \"" + WindowsPathUtf8(library) + "\"...OK\r\n"), std::string::npos) << log;
  EXPECT_TRUE(KeyExists(kTypeLibrary + "\\1.2", kView32));
  EXPECT_NE(log.find("Registering Type Library \"" + WindowsPathUtf8(i.folder / "com" / "broken.tlb") + "\"...FAILED\r\n"),
            std::string::npos)
      << log;

  // The applet: its class keys and its place in the control panel, in the native view.
  EXPECT_NE(log.find("Registering control panel applet \"MvE2E Applet\"...OK\r\n"), std::string::npos) << log;
  EXPECT_EQ(QueryValue(kClsid + kAppletClass, "", kView64), (RegValue{"REG_SZ", "MvE2E Applet"}));
  EXPECT_EQ(QueryValue(kClsid + kAppletClass + "\\DefaultIcon", "", kView64), (RegValue{"REG_SZ", WindowsPathUtf8(applet)}));
  EXPECT_EQ(QueryValue(kClsid + kAppletClass + "\\Shell\\Open\\Command", "", kView64),
            (RegValue{"REG_SZ", "\"" + WindowsPathUtf8(applet) + "\" -page 2"}));
  EXPECT_EQ(QueryValue(kNameSpace + kAppletClass, "", kView64), (RegValue{"REG_SZ", "MvE2E Applet"}));

  // The servers and the library are shared files, each counted once.
  for (const fs::path& f : {server, failing, library})
    EXPECT_EQ(QueryValue(kSharedDlls, WindowsPathUtf8(f), kView32), (RegValue{"REG_DWORD", "0x1"})) << f;
  const std::optional<RegValue> shared = QueryValue(i.key, "SharedFiles", kView32);
  ASSERT_TRUE(shared);
  EXPECT_NE(shared->data.find("\"" + WindowsPathUtf8(server) + "^\""), std::string::npos) << shared->data;

  // The uninstaller's icon beside Uninstall.dat, recorded for removal.
  EXPECT_EQ(ReadAll(i.folder / "uninstall.ico"), ReadAll(SourceDir() / "src" / "app" / "mvsetup.ico"));
  EXPECT_NE(Text(i.folder / "Uninstall.dat").find(WindowsPathUtf8(i.folder / "uninstall.ico") + "\r\n"), std::string::npos);

  const ExitCode r = RunUninstallString(i.key, i.folder);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 0u);
  EXPECT_FALSE(fs::exists(i.folder / "uninstall.ico"));
  EXPECT_FALSE(QueryValue(kFontList, kFace, kView32));
  EXPECT_FALSE(fs::exists(FontsFolder() / "mve2e-sans.ttf"));
  EXPECT_EQ(FontFace("MvE2E Sans"), 1);
  EXPECT_FALSE(KeyExists(kClsid + kServerClass, kView32)) << "unregistered once its count reached 0";
  EXPECT_FALSE(KeyExists(kTypeLibrary, kView32));
  EXPECT_FALSE(KeyExists(kClsid + kAppletClass, kView64));
  EXPECT_FALSE(KeyExists(kNameSpace + kAppletClass, kView64));
  for (const fs::path& f : {server, failing, library, applet}) EXPECT_FALSE(fs::exists(f)) << f;
}

// An applet record without a name or without a class identifier is a damaged package: the run stops
// with exit code 2 and the package error in the log, before any of the applet's keys is written.
TEST(Components, AnAppletWithoutNameOrClassStopsAsDamaged) {
  const struct {
    const char* file;
    const char* clsid;
    int code;
  } cases[] = {{".cpl", "{7E2A9C41-58D3-4B0F-A6E2-1F3C5D7B9A11}", 78}, {"noclass.cpl", "", 79}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const fs::path dir = ScratchDir("components-applet-" + std::to_string(c.code));
    mvpack::Project p = SmallProject(dir);
    p.settings.ProductFlags |= kLogEachFile;
    WriteAll(dir / "files" / "applet.cpl", mv::Bytes(64, 'c'));
    mvpack::ProjectFile applet = Component(dir / "files" / "applet.cpl", c.file, 12);
    applet.record.working_folder = mv::Utf8ToUtf16(c.clsid);
    p.files.push_back(applet);
    const Built built = Build(p, dir / "setup.exe");
    const ExitCode r = RunWindows(built.path, "/silent", 60, dir);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, 2u);
    const std::string log = Text(dir / "installed" / "Install.log");
    EXPECT_TRUE(log.ends_with("Error code: " + std::to_string(c.code) + "\r\n\r\n")) << log;
    EXPECT_EQ(log.find("Registering control panel applet"), std::string::npos) << log;
  }
  EXPECT_FALSE(KeyExists(kNameSpace + "{7E2A9C41-58D3-4B0F-A6E2-1F3C5D7B9A11}", kView64));
}

// The product whose one shared file lies in a folder that two products share.
Installed InstallSharing(const std::string& name, const fs::path& common) {
  return Install(name, [&](mvpack::Project& p, const fs::path&) {
    p.settings.UninstallShared = 2;
    mvpack::ProjectFile f = Component(Fixture("comserver_fail.dll"), "common.dll", 1);
    f.record.destination = WindowsPath(common) + u"\\";
    p.files.push_back(f);
  });
}

// A reinstallation does not count a shared file again; a second product does; uninstalling one of
// them counts down and leaves the file to the other.
TEST(Components, SharedFilesAreCountedOncePerProduct) {
  const fs::path common = ScratchDir("components-common");
  const fs::path file = common / "common.dll";
  const std::string name = WindowsPathUtf8(file);
  Reg({"delete", kSharedDlls, "/v", name, "/f", kView32});

  const Installed first = InstallSharing("components-shared-a", common);
  EXPECT_EQ(QueryValue(kSharedDlls, name, kView32), (RegValue{"REG_DWORD", "0x1"}));
  const ExitCode again = RunWindows(first.dir / "setup.exe", "/silent", 120, first.dir);
  ASSERT_FALSE(again.timed_out);
  EXPECT_EQ(again.code, 0u);
  EXPECT_EQ(QueryValue(kSharedDlls, name, kView32), (RegValue{"REG_DWORD", "0x1"})) << "a reinstallation counts nothing";
  const std::optional<RegValue> listed = QueryValue(first.key, "SharedFiles", kView32);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->data, "\"" + name + "\"") << "listed once";

  const Installed second = InstallSharing("components-shared-b", common);
  EXPECT_EQ(QueryValue(kSharedDlls, name, kView32), (RegValue{"REG_DWORD", "0x2"}));

  const ExitCode removed = RunUninstallString(first.key, first.folder);
  ASSERT_FALSE(removed.timed_out);
  EXPECT_EQ(removed.code, 0u);
  EXPECT_EQ(QueryValue(kSharedDlls, name, kView32), (RegValue{"REG_DWORD", "0x1"}));
  EXPECT_TRUE(fs::exists(file)) << "the other product still uses it";

  const ExitCode last = RunUninstallString(second.key, second.folder);
  ASSERT_FALSE(last.timed_out);
  EXPECT_EQ(last.code, 0u);
  EXPECT_FALSE(fs::exists(file)) << "the last user removes it";
  Reg({"delete", kSharedDlls, "/v", name, "/f", kView32});
}

const std::string kPackageProduct = "{5A0C7B2E-3D41-4F6A-8E21-7C9B0D1E2F31}";

// Whether Windows Installer lists the test package as installed, in either registry view.
bool PackageRegistered() {
  return KeyExists(kUninstallRoot + kPackageProduct, kView64) || KeyExists(kUninstallRoot + kPackageProduct, kView32);
}

// A package installed without a restart and recorded for removal; a damaged one fails with its code,
// in the log and in the failure summary; the uninstaller removes the recorded package.
TEST(Components, WindowsInstallerPackagesInstallAndGoWithTheProduct) {
  if (PackageRegistered()) RunTool("msiexec", {"/x", kPackageProduct, "/qn"}, 120);
  ASSERT_FALSE(PackageRegistered());
  const fs::path note = fs::path(SessionValue("WINEPREFIX")) / "drive_c" / "Program Files (x86)" / "MvE2E Package" / "note.txt";

  const fs::path trace = ScratchDir("components-msi-trace") / "msi.log";
  const Installed i = Install("components-msi", [](mvpack::Project& p, const fs::path& dir) {
    p.settings.ProductFlags |= kLogEachFile;
    mvpack::ProjectFile package = Component(Fixture("mvpackage.msi"), "mvpackage.msi", 11);
    package.record.flags = 128;              // removed with the product
    package.record.installer_ui_level = 2;  // no user interface
    p.files.push_back(package);
    WriteAll(dir / "files" / "broken.msi", mv::Bytes(4096, 'm'));
    mvpack::ProjectFile broken = Component(dir / "files" / "broken.msi", "broken.msi", 11);
    broken.record.flags = 128;
    broken.record.installer_ui_level = 2;
    p.files.push_back(broken);
  }, WineDebug{"+msi", trace});
  const std::string log = Log(i);
  const std::string path = WindowsPathUtf8(i.folder / "mvpackage.msi");
  EXPECT_NE(log.find("Installing MSI package \"" + path + "\"...OK\r\n"), std::string::npos) << log;
  EXPECT_TRUE(PackageRegistered());
  EXPECT_TRUE(fs::exists(note));
  // Each package is installed with the property that keeps it from restarting the machine itself.
  EXPECT_GE(Count(Text(trace), "REBOOT=R"), 2u) << "Windows Installer's trace of the two installations";
  // Windows answers a damaged package with 1620; Wine with 1627.
  const std::string failed = "Installing MSI package \"" + WindowsPathUtf8(i.folder / "broken.msi") + "\"...FAILED code 162";
  EXPECT_EQ(Count(log, failed), 2u) << "logged, and listed among the failures\n" << log;
  const std::string record = Text(i.folder / "Uninstall.dat");
  EXPECT_NE(record.find("[MSI]\r\n\"" + path + "\",2\r\n"), std::string::npos) << record;
  EXPECT_EQ(record.find("broken.msi\","), std::string::npos) << "a failed package is not removed later";

  const ExitCode r = RunUninstallString(i.key, i.folder);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 0u);
  EXPECT_FALSE(PackageRegistered());
  EXPECT_FALSE(fs::exists(note));
}

// An INF driver package copied into the system's INF folder and recorded under the name the system
// // gave it, which the uninstaller hands back for removal. Wine keeps the package's own name for the
// copy where Windows names it "oem<n>.inf", and leaves that copy in place when asked to remove it:
// what is checked of the removal is the name the uninstaller passes.
TEST(Components, DriverPackagesGoToTheInfFolderAndBack) {
  const Installed i = Install("components-inf", [](mvpack::Project& p, const fs::path& dir) {
    p.settings.ProductFlags |= kLogEachFile;
    const std::string inf =
        "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=MvE2E\r\n"
        "ClassGuid={7E2A9C41-58D3-4B0F-A6E2-1F3C5D7B9A20}\r\nProvider=%Maker%\r\nDriverVer=01/01/2026,1.0.0.0\r\n"
        "\r\n[Strings]\r\nMaker=\"Marevault Tests\"\r\n";
    WriteAll(dir / "files" / "mve2e.inf", mv::Bytes(inf.begin(), inf.end()));
    p.files.push_back(Component(dir / "files" / "mve2e.inf", "mve2e.inf", 10));
  });
  const std::string log = Log(i);
  const std::string line = "Installing driver \"" + WindowsPathUtf8(i.folder / "mve2e.inf") + "\"...OK\r\nFinal driver location: ";
  const std::size_t at = log.find(line);
  ASSERT_NE(at, std::string::npos) << log;
  const std::size_t end = log.find("\r\n", at + line.size());
  const std::string copy = log.substr(at + line.size(), end - at - line.size());
  const std::string record = Text(i.folder / "Uninstall.dat");
  EXPECT_NE(record.find("[INF]\r\n" + copy + "\r\n"), std::string::npos) << record;
  const std::string copy_name = copy.substr(copy.rfind('\\') + 1);
  const fs::path copied = fs::path(SessionValue("WINEPREFIX")) / "drive_c" / "windows" / "inf" / copy_name;
  ASSERT_TRUE(fs::exists(copied)) << copy;
  EXPECT_EQ(Text(copied), Text(i.folder / "mve2e.inf"));

  const fs::path trace = i.dir / "uninstall-trace.txt";
  const ExitCode r = RunUninstallString(i.key, i.folder, {}, WineDebug{"+setupapi", trace});
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 0u);
  const std::string calls = Text(trace);
  EXPECT_NE(calls.find("SetupUninstallOEMInfW L\"" + copy_name + "\""), std::string::npos) << calls.substr(0, 4000);
  fs::remove(copied);
  fs::remove(fs::path(copied).replace_extension(".pnf"));
}

// The example product of examples/components, built from its project as its readers build it: its font,
// its COM server and its shared file are there after the installation and gone after the uninstallation.
TEST(Components, TheExampleInstallsItsComponentsAndRemovesThem) {
  const fs::path dir = ScratchDir("components-example");
  mvpack::Project project =
      mvpack::LoadProject(SourceDir() / "examples" / "components" / "project.json", {{"BUILD", Win32Dir().string()}});
  // Into the scratch folder, where the harness finds the uninstaller, which runs without questions.
  project.settings.DefaultInstallDir = WindowsPath(dir / "installed");
  project.settings.ProductFlags |= kAutomaticUninstall;
  const fs::path folder = dir / "installed";
  const fs::path common = fs::path(SessionValue("WINEPREFIX")) / "drive_c" / "Program Files (x86)" / "Common Files" /
                          "Marevault Examples" / "common.txt";
  const std::string common_name = "C:\\Program Files (x86)\\Common Files\\Marevault Examples\\common.txt";
  const std::string key = kUninstallRoot + "Components Example", greeter = kClsid + "{3C8E5A10-6B2D-4F97-8A41-0D2E7C5B9F11}";
  const std::string face = "DejaVu Sans Mono (TrueType)";
  // A new installation, not a repair of one a failed run left.
  Reg({"delete", key, "/f", kView32});
  for (const std::string& name : {common_name, WindowsPathUtf8(folder / "bin" / "greeter.dll")})
    Reg({"delete", kSharedDlls, "/v", name, "/f", kView32});

  const Built built = Build(project, dir / "setup.exe");
  const ExitCode r = RunWindows(built.path, "/silent", 120, dir);
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.code, 0u);
  EXPECT_EQ(QueryValue(kFontList, face, kView32), (RegValue{"REG_SZ", "DejaVuSansMono.ttf"}));
  EXPECT_TRUE(fs::exists(FontsFolder() / "DejaVuSansMono.ttf"));
  EXPECT_EQ(QueryValue(greeter, "", kView32), (RegValue{"REG_SZ", "Marevault Examples Greeter"}));
  EXPECT_EQ(QueryValue(greeter + "\\InprocServer32", "", kView32),
            (RegValue{"REG_SZ", WindowsPathUtf8(folder / "bin" / "greeter.dll")}));
  ASSERT_TRUE(fs::exists(common));
  EXPECT_EQ(QueryValue(kSharedDlls, common_name, kView32), (RegValue{"REG_DWORD", "0x1"}));

  const ExitCode removed = RunUninstallString(key, folder);
  ASSERT_FALSE(removed.timed_out);
  EXPECT_EQ(removed.code, 0u);
  EXPECT_FALSE(QueryValue(kFontList, face, kView32));
  EXPECT_FALSE(fs::exists(FontsFolder() / "DejaVuSansMono.ttf"));
  EXPECT_FALSE(KeyExists(greeter, kView32));
  EXPECT_FALSE(fs::exists(common));
  EXPECT_FALSE(KeyExists(key, kView32));
}

}  // namespace
}  // namespace mve2e
