// The installation's file associations and firewall exceptions, checked the way a user would see
// them: Wine's own "assoc" and "ftype", a document started through the shell, the registry, the
// installation's log and Uninstall.dat; then the registered uninstaller gives the old associations
// back. Wine keeps no firewall exceptions, so the calls that reach its firewall objects are read
// from its debug output, as the uninstaller's firewall scenario does.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "package/settings.h"
#include "records/install_log.h"
#include "uninstall_scenario.h"

namespace mve2e {
namespace {

const std::string kMachineClasses = "HKLM\\Software\\Classes\\", kUserClasses = "HKCU\\Software\\Classes\\";

mv::AssociationRecord Association(const std::u16string& extension, const std::string& file_type) {
  mv::AssociationRecord a;
  a.kind = 1;
  a.extension = extension;
  a.file_type = file_type;
  a.description = "E2E document";
  a.verbs = "open";
  a.verb_label = "&Open";
  a.command = u"\"%InstallDir%\\viewer.exe\" \"%1\"";
  a.icon = u"viewer.exe,0";
  return a;
}

// Adds the command-line recorder to the product as "viewer.exe".
void AddViewer(mvpack::Project& p) {
  mvpack::ProjectFile f;
  f.source = HelperExe("cmdline");
  f.record.name = "viewer.exe";
  f.record.destination_kind = 0;
  p.files.push_back(f);
}

std::string Output(const ToolResult& r) {
  std::string out = r.output;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Waits until `path` exists and is not empty; its text, or empty after `seconds`.
std::string WaitForText(const fs::path& path, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (fs::exists(path) && fs::file_size(path) > 0) return Text(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

// A product installed for all users (ShortcutMode 1) owns ".mve2e-doc", which no type had, and takes
// over ".mve2e-old" from another file type. The shell then opens a document with the product's
// program, and uninstalling removes the first extension and gives the second its type back.
TEST(Associations, TheShellOpensDocumentsWithTheProductUntilItIsUninstalled) {
  const std::string id = "MvE2E.Document";
  const std::string fresh = kMachineClasses + ".mve2e-doc", taken = kMachineClasses + ".mve2e-old";
  for (const std::string& k : {fresh, taken, kMachineClasses + id}) Reg({"delete", k, "/f", kView64});
  ASSERT_TRUE(Reg({"add", taken, "/ve", "/d", "MvE2E.Old.Type", "/f", kView64}));

  const Installed i = Install("associations", [&](mvpack::Project& p, const fs::path&) {
    p.settings.ShortcutMode = 1;
    AddViewer(p);
    p.lists.AssociationList = {Association(u"mve2e-doc", id), Association(u".mve2e-old", id)};
  });
  const std::string viewer = WindowsPathUtf8(i.folder / "viewer.exe");
  const std::string backup = "E2E Product Backup";

  EXPECT_EQ(Output(RunTool("cmd", {"/c", "assoc", ".mve2e-doc"})), ".mve2e-doc=" + id);
  EXPECT_EQ(Output(RunTool("cmd", {"/c", "ftype", id})), id + "=\"" + viewer + "\" \"%1\"");
  EXPECT_EQ(QueryValue(kMachineClasses + id + "\\DefaultIcon", "", kView64), (RegValue{"REG_SZ", viewer + ",0"}))
      << "the icon is made absolute against the installation folder";
  EXPECT_EQ(QueryValue(kMachineClasses + id, "", kView64), (RegValue{"REG_SZ", "E2E document"}));
  EXPECT_EQ(QueryValue(taken, "", kView64), (RegValue{"REG_SZ", id}));
  EXPECT_EQ(QueryValue(taken, backup, kView64), (RegValue{"REG_SZ", "MvE2E.Old.Type"}));
  EXPECT_FALSE(QueryValue(fresh, backup, kView64)) << "nothing was there to keep";
  EXPECT_TRUE(QueryValue(fresh + "\\OpenWithProgids", id, kView64));
  EXPECT_NE(Text(i.folder / "Uninstall.dat")
                .find("[Associations]\r\n.mve2e-doc~!~" + id + "~!~open~!~viewer.exe,0\r\n.mve2e-old~!~" + id +
                      "~!~open~!~viewer.exe,0\r\n"),
            std::string::npos)
      << Text(i.folder / "Uninstall.dat");

  // A document started through the shell runs the product's program with the document's path.
  const fs::path document = i.dir / "letter.mve2e-doc";
  WriteAll(document, mv::Bytes{'h', 'i'});
  const ToolResult started = RunTool("cmd", {"/c", "start", "", WindowsPathUtf8(document)}, 60);
  EXPECT_EQ(started.status, 0) << started.output << started.errors;
  EXPECT_EQ(WaitForText(i.folder / "commandline.txt", 60), "\"" + viewer + "\" \"" + WindowsPathUtf8(document) + "\"");
  fs::remove(i.folder / "commandline.txt");

  const ExitCode r = RunUninstallString(i.key, i.folder);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 0u);
  EXPECT_FALSE(KeyExists(fresh, kView64)) << "the extension the product created is gone";
  EXPECT_FALSE(KeyExists(kMachineClasses + id, kView64));
  EXPECT_EQ(QueryValue(taken, "", kView64), (RegValue{"REG_SZ", "MvE2E.Old.Type"}));
  EXPECT_FALSE(QueryValue(taken, backup, kView64)) << "the backup value goes once restored";
  EXPECT_EQ(Output(RunTool("cmd", {"/c", "assoc", ".mve2e-old"})), ".mve2e-old=MvE2E.Old.Type");
  Reg({"delete", taken, "/f", kView64});
}

// A product whose shortcuts are the installing user's writes its file types to the user's classes.
// Wine does not merge HKCU\Software\Classes into HKEY_CLASSES_ROOT (its "assoc" does not see them),
// so this checks the registry itself; the uninstaller removes them from the same place.
TEST(Associations, AUserInstallationWritesTheUsersClasses) {
  const std::string id = "MvE2E.UserDocument", extension = kUserClasses + ".mve2e-user";
  for (const std::string& k : {extension, kUserClasses + id}) Reg({"delete", k, "/f", kView64});
  const Installed i = Install("associations-user", [&](mvpack::Project& p, const fs::path&) {
    AddViewer(p);
    p.lists.AssociationList = {Association(u"mve2e-user", id)};
  });
  EXPECT_EQ(QueryValue(extension, "", kView64), (RegValue{"REG_SZ", id}));
  EXPECT_EQ(QueryValue(kUserClasses + id + "\\shell\\open\\command", "", kView64),
            (RegValue{"REG_SZ", "\"" + WindowsPathUtf8(i.folder / "viewer.exe") + "\" \"%1\""}));
  EXPECT_FALSE(KeyExists(kMachineClasses + ".mve2e-user", kView64));
  const ExitCode r = RunUninstallString(i.key, i.folder);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 0u);
  EXPECT_FALSE(KeyExists(extension, kView64));
  EXPECT_FALSE(KeyExists(kUserClasses + id, kView64));
}

// What Wine's escaped debug output shows of a text: every backslash doubled.
std::string DebugText(const std::string& text) {
  std::string out;
  for (char ch : text) out += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
  return out;
}

// The trace lines that hold `call`, each as the call's name and its arguments after the object's
// address ("fw_port_put_Port 018C1850 45690" gives "fw_port_put_Port 45690").
std::vector<std::string> Lines(const std::string& trace, const std::string& call) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < trace.size()) {
    std::size_t end = trace.find('\n', start);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(start, end - start);
    start = end + 1;
    const std::size_t at = line.find(":" + call + " ");
    if (at == std::string::npos) continue;
    std::string rest = line.substr(at + call.size() + 2);
    const std::size_t gap = rest.find(' ');  // after the object's address (and its comma)
    rest = gap == std::string::npos ? std::string() : rest.substr(gap + 1);
    out.push_back(call + " " + rest);
  }
  return out;
}

TEST(FirewallExceptions, ReachTheServiceAndAreRecordedForTheUninstaller) {
  const fs::path dir = ScratchDir("firewall-install");
  mvpack::Project p = UninstallableProject(dir);
  p.settings.ProductFlags |= mv::kFlagLogEachFile;
  const std::string rules =
      "45690;Web;3;0\r\n"          // both protocols, recorded
      "45691;Dns;2;1\r\n"          // UDP, applied but not recorded
      "data.bin;Data;0;0\r\n"      // a program below the installation folder
      "missing.exe;Gone;0;0\r\n";  // no such file: logged and skipped
  p.settings.FirewallRules.assign(rules.begin(), rules.end());
  const fs::path folder = FromWindowsPath(Narrow(p.settings.DefaultInstallDir));
  const std::string key = kUninstallRoot + Narrow(p.settings.UninstallKeyName);
  const Built built = Build(p, dir / "setup.exe");
  const fs::path trace = dir / "install-trace.txt";
  const ExitCode r = RunWindows(built.path, "/silent", 120, dir, {}, WineDebug{"+hnetcfg", trace});
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.code, 0u);

  const std::string program = WindowsPathUtf8(folder / "data.bin");
  const std::string log = Text(folder / "Install.log");
  for (const std::string& line :
       {std::string("Added firewall exception: TCP port 45690\r\n"), std::string("Added firewall exception: UDP port 45690\r\n"),
        std::string("Added firewall exception: UDP port 45691\r\n"), "Added firewall exception: " + program + "\r\n",
        "Failed to add firewall exception for \"" + WindowsPathUtf8(folder / "missing.exe") +
            "\": file does not exist\r\n"})
    EXPECT_EQ(Count(log, line), 1u) << line << "\n" << log;
  const std::string record = Text(folder / "Uninstall.dat");
  EXPECT_NE(record.find("[Firewall]\r\n45690;Web;3;0\r\ndata.bin;Data;0;0\r\n"), std::string::npos) << record;
  EXPECT_EQ(record.find("45691"), std::string::npos) << record;

  const std::string calls = Text(trace);
  // Each port object gets its number, its protocol number (bit 0 TCP 6, bit 1 UDP 17) and its name
  // before it is added; the program object its full path.
  EXPECT_EQ(Lines(calls, "fw_port_put_Port"),
            (std::vector<std::string>{"fw_port_put_Port 45690", "fw_port_put_Port 45690", "fw_port_put_Port 45691"}));
  EXPECT_EQ(Lines(calls, "fw_port_put_Protocol"),
            (std::vector<std::string>{"fw_port_put_Protocol 6", "fw_port_put_Protocol 17", "fw_port_put_Protocol 17"}));
  EXPECT_EQ(Lines(calls, "fw_port_put_Name"), (std::vector<std::string>{"fw_port_put_Name L\"Web\"",
                                                                        "fw_port_put_Name L\"Web\"",
                                                                        "fw_port_put_Name L\"Dns\""}));
  EXPECT_EQ(Count(calls, "fw_ports_Add"), 3u) << calls;
  EXPECT_EQ(Lines(calls, "fw_app_put_ProcessImageFileName"),
            std::vector<std::string>{"fw_app_put_ProcessImageFileName L\"" + DebugText(program) + "\""});
  EXPECT_EQ(Count(calls, "fw_apps_Add"), 1u) << calls;
  EXPECT_EQ(calls.find("missing.exe"), std::string::npos) << calls;

  const fs::path removal = dir / "uninstall-trace.txt";
  const ExitCode u = RunUninstallString(key, folder, {}, WineDebug{"fixme+hnetcfg", removal});
  ASSERT_FALSE(u.timed_out);
  EXPECT_EQ(u.code, 0u);
  const std::string removed = Text(removal);
  EXPECT_EQ(Count(removed, ", 45690, 6\n"), 1u) << removed;
  EXPECT_EQ(Count(removed, ", 45690, 17\n"), 1u) << removed;
  EXPECT_EQ(removed.find("45691"), std::string::npos) << removed;
  EXPECT_EQ(Count(removed, "fw_apps_Remove"), 1u) << removed;
}

// On a removable drive a product may ask for neither associations (productFlags2 bit 17) nor firewall
// exceptions (bit 19): nothing reaches the registry or the firewall service, and nothing is recorded.
TEST(AssociationsAndFirewall, ARemovableDriveSkipsBothWhenTheProductAsks) {
  const std::string letter = SessionValue("MV_REMOVABLE_DRIVE");
  if (letter.empty()) GTEST_SKIP() << "the Wine session has no removable drive";
  const fs::path product = fs::path(SessionValue("MV_REMOVABLE_DIR")) / "e2e-associations";
  fs::remove_all(product);
  const fs::path dir = ScratchDir("associations-removable");
  const std::string id = "MvE2E.RemovableDocument", extension = kUserClasses + ".mve2e-removable";
  Reg({"delete", extension, "/f", kView64});
  mvpack::Project p = UninstallableProject(dir);
  p.settings.DefaultInstallDir = mv::Utf8ToUtf16(letter + ":\\e2e-associations");
  p.settings.ProductFlags |= mv::kFlagLogEachFile;
  p.product_flags2 |= (1u << 17) | (1u << 19);
  AddViewer(p);
  p.lists.AssociationList = {Association(u"mve2e-removable", id)};
  const std::string rules = "45695;Web;3;0\r\nviewer.exe;Viewer;0;0\r\n";
  p.settings.FirewallRules.assign(rules.begin(), rules.end());
  const Built built = Build(p, dir / "setup.exe");
  const fs::path trace = dir / "trace.txt";
  const ExitCode r = RunWindows(built.path, "/silent", 120, dir, {}, WineDebug{"+hnetcfg", trace});
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.code, 0u);
  EXPECT_TRUE(fs::exists(product / "viewer.exe"));
  EXPECT_FALSE(KeyExists(extension, kView64));
  EXPECT_FALSE(KeyExists(kUserClasses + id, kView64));
  EXPECT_EQ(Text(trace).find("fw_"), std::string::npos) << Text(trace);
  const std::string record = Text(product / "Uninstall.dat");
  EXPECT_EQ(record.find("[Associations]"), std::string::npos) << record;
  EXPECT_EQ(record.find("[Firewall]"), std::string::npos) << record;
  const std::string log = Text(product / "Install.log");
  EXPECT_EQ(log.find("firewall"), std::string::npos) << log;
  EXPECT_EQ(log.find(".mve2e-removable"), std::string::npos) << log;
  // The product key goes with the uninstaller (run directly: the harness maps only Z: paths back).
  const ExitCode u = RunWindows(product / "uninstall.exe", "/u:\"" + Narrow(p.settings.UninstallKeyName) + "\"", 120, dir);
  EXPECT_FALSE(u.timed_out);
  EXPECT_EQ(u.code, 0u);
  fs::remove_all(product);
}

// A rule line without four fields is a damaged package: the installer stops with code 2 before it
// installs anything.
TEST(FirewallExceptions, AMalformedRuleRefusesThePackageBeforeAnythingIsInstalled) {
  const fs::path dir = ScratchDir("firewall-malformed");
  mvpack::Project p = SmallProject(dir);
  const std::string rules = "45692;Web;3;0\r\n45693;Three fields;3\r\n";
  p.settings.FirewallRules.assign(rules.begin(), rules.end());
  const Built built = Build(p, dir / "setup.exe");
  const ExitCode r = RunWindows(built.path, "/silent", 120, dir);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 2u);
  EXPECT_FALSE(fs::exists(FromWindowsPath(Narrow(p.settings.DefaultInstallDir))));
}

}  // namespace
}  // namespace mve2e
