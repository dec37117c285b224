// Installers built by mvpack, run for real: sound ones start and end through the orderly exit;
// damaged ones end with exit code 2 and the same corrupt-installer code that mvpack verify reports;
// a whole folder built with the mvpack command installs with its files' times.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "scenario.h"
#include "package/header.h"
#include "package/pe.h"
#include "verify.h"

namespace mve2e {
namespace {

// Exit code expected when the runtime refuses an installer outright, as in
// RefusedWithoutAPackageOrWithAnotherFormatVersion.
constexpr std::uint32_t kFatal = 0xFFFFFFFF;

TEST(Package, SoundInstallersRunToTheOrderlyExit) {
  fs::path dir = ScratchDir("package-sound");
  mvpack::Project plain = SmallProject(dir);
  // Each variant starts as a copy of plain and changes only its flags or settings, so a failure
  // points at that one difference.
  mvpack::Project enciphered = plain;
  enciphered.product_flags2 |= mv::kFlags2Blowfish;
  enciphered.settings.ExternalData = 1;
  enciphered.settings.IntegrityCheck = 1;
  mvpack::Project image = plain;
  image.product_flags2 |= mv::kFlags2UninstallerWithoutSection;

  // Each pair is copied into name and project per round; VerifyInstaller must call the built file
  // sound before it is run.
  for (auto [name, project] : {std::pair{"plain.exe", plain}, {"enciphered.exe", enciphered}, {"image.exe", image}}) {
    Built b = Build(project, dir / name);
    EXPECT_EQ(mvpack::VerifyInstaller(b.installer.file).kind, mvpack::Verdict::kSound) << name;
    ExitCode r = RunWindows(b.path, "/silent", 60, dir);
    EXPECT_FALSE(r.timed_out) << name;
    EXPECT_EQ(r.code, 0u) << name;
  }
}

TEST(Package, DamagedInstallersExitTwoWithTheCodeVerifyReports) {
  fs::path dir = ScratchDir("package-damaged");
  mvpack::Project project = SmallProject(dir);
  project.settings.IntegrityCheck = 1;
  Built sound = Build(project, dir / "sound.exe");
  const mv::SectionInfo& s = sound.installer.section;
  const mv::PackageHeader& h = sound.installer.header;
  std::size_t section = s.raw_offset;
  // Offsets within the file: the settings block follows the package header, and the data block
  // starts where the settings end.
  std::size_t settings_block = section + h.header_length;
  std::size_t data_block = section + h.SettingsEnd();

  // Each case flips the mask bits at one file offset and names the verify code that damage must
  // produce; e.g. the settings case flips 0x10 in the byte at settings_block + settings_size / 2.
  struct Damage {
    const char* name;
    std::size_t offset;
    std::uint8_t mask;
    int code;
  } cases[] = {
      {"settings block", settings_block + static_cast<std::size_t>(h.settings_size) / 2, 0x10, 47},
      {"data block", data_block + static_cast<std::size_t>(h.data_size) / 2, 0x01, 55},
      {"DataSize in the package header", section + 33 + 2, 0x01, 46},
      {"magic", section, 0xFF, 20},
      // Unused header space after the section table: only the file CRC notices.
      {"byte before the section", s.entry_offset + 2 * mv::kSectionEntrySize + 5, 0x5A, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case damages a fresh copy of the sound file, so each run carries exactly one fault;
    // damaged.exe is overwritten each round.
    mv::Bytes bytes = sound.installer.file;
    bytes.at(c.offset) ^= c.mask;
    mvpack::Verdict v = mvpack::VerifyInstaller(bytes);
    ASSERT_EQ(v.kind, mvpack::Verdict::kCorrupt);
    EXPECT_EQ(v.code, c.code);
    fs::path damaged = dir / "damaged.exe";
    WriteAll(damaged, bytes);
    // In /silent nothing may wait for a person: the run must end by itself.
    ExitCode r = RunWindows(damaged, "/silent", 60, dir);
    EXPECT_FALSE(r.timed_out);
    // Whatever code verify reports, the runtime's own exit code is 2 in every case here.
    EXPECT_EQ(r.code, 2u);
  }
}

TEST(Package, SettingsChecksEndWithTheirCodes) {
  fs::path dir = ScratchDir("package-settings");
  // An enciphered package: SettingsCrc is not the cipher key, so a wrong value reaches the CRC check.
  mvpack::Project enciphered = SmallProject(dir);
  enciphered.product_flags2 |= mv::kFlags2Blowfish;
  Built crc = Build(enciphered, dir / "crc.exe");
  // Damages the Built's own file bytes before writing them back, so both VerifyInstaller and the
  // run below see the changed byte.
  crc.installer.file.at(crc.installer.section.raw_offset + 17) ^= 0x01;  // SettingsCrc
  WriteAll(crc.path, crc.installer.file);

  mvpack::Project slow = SmallProject(dir);
  // MinProgressTime is tested at its edge: 10000 is rejected with code 19, while 9999 is accepted.
  slow.settings.MinProgressTime = 10000;
  Built progress = Build(slow, dir / "progress.exe");
  mvpack::Project limit = SmallProject(dir);
  limit.settings.MinProgressTime = 9999;
  Built accepted = Build(limit, dir / "accepted.exe");

  // Holds a reference to each Built, which outlives the loop; code is what verify reports (0 when
  // accepted) and exit is what the runtime returns.
  struct Case {
    const Built& built;
    int code;
    std::uint32_t exit;
  } cases[] = {{crc, 25, 2}, {progress, 19, 2}, {accepted, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.built.path.filename().string());
    mvpack::Verdict v = mvpack::VerifyInstaller(c.built.installer.file);
    EXPECT_EQ(v.code, c.code);
    ExitCode r = RunWindows(c.built.path, "/silent", 60, dir);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, c.exit);
  }
}

TEST(Package, CorruptInstallerReportShowsTheCodeOutsideSilentMode) {
  fs::path dir = ScratchDir("package-report");
  Built b = Build(SmallProject(dir), dir / "report.exe");
  mv::Bytes bytes = b.installer.file;
  bytes.at(b.installer.section.raw_offset) ^= 0xFF;  // magic: code 20
  WriteAll(b.path, bytes);

  // Started without /silent, so the corrupt-installer report waits in a window; the run keeps
  // going while the UI helper reads and closes that window, and only then is it waited for.
  WindowsRun run(b.path, "/a", 60, dir);
  ToolResult list = RunUi({"list", "--title", "Error", "--holding", "Error code: 20", "--timeout", "20000"});
  EXPECT_EQ(list.status, 0) << list.output;
  EXPECT_NE(list.output.find("This installation program is corrupt."), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("Error code: 20"), std::string::npos) << list.output;
  // Presses the control with id 1 in the report, which lets the runtime exit.
  EXPECT_EQ(RunUi({"click", "--title", "Error", "--holding", "Error code: 20", "--id", "1"}).status, 0);
  ExitCode r = run.Wait();
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 2u);
}

TEST(Package, RefusedWithoutAPackageOrWithAnotherFormatVersion) {
  fs::path dir = ScratchDir("package-fatal");
  mvpack::Project newer = SmallProject(dir);
  // A format version other than the runtime's own makes verify refuse the file outright and name
  // that version in its message.
  newer.version = "50.1";
  Built b = Build(newer, dir / "newer.exe");
  mvpack::Verdict v = mvpack::VerifyInstaller(b.installer.file);
  EXPECT_EQ(v.kind, mvpack::Verdict::kFatal);
  EXPECT_NE(v.message.find("(50.1)"), std::string::npos) << v.message;

  // The bare runtime carries no installation data and is refused like the newer format; the other
  // four argument strings end with 15 instead.
  struct Case {
    fs::path exe;
    const char* arguments;
    std::uint32_t code;
  } cases[] = {
      {b.path, "/silent", kFatal},
      {RuntimeExe(), "/silent", kFatal},  // no installation data
      {RuntimeExe(), "/silent /bogus", 15},
      {RuntimeExe(), "/silent /u", 15},
      {RuntimeExe(), "/silent /Automatic", 15},
      {RuntimeExe(), "/silent plainword", 15},
  };
  for (const auto& c : cases) {
    ExitCode r = RunWindows(c.exe, c.arguments, 60, dir);
    EXPECT_FALSE(r.timed_out) << c.arguments;
    EXPECT_EQ(r.code, c.code) << c.exe.filename() << " " << c.arguments;
  }
}

TEST(Package, DllsBesideTheInstallerAreNeverLoaded) {
  fs::path dir = ScratchDir("package-plant");
  mvpack::Project project = SmallProject(dir);
  project.settings.IntegrityCheck = 2;  // the signature check loads wintrust.dll
  Built b = Build(project, dir / "setup.exe");
  // Wine prefers its own DLLs; these overrides make it take a DLL from the search path first, as
  // Windows does for any DLL that is not a known system DLL.
  const char* names[] = {"wintrust", "gdiplus", "rasapi32", "msimg32", "comctl32"};
  std::string overrides;
  for (const char* n : names) {
    // Each planted DLL is a copy of the marker helper under a system DLL's name; loading it leaves
    // a <name>.dll.loaded file beside it, as the control below shows for gdiplus.
    fs::copy_file(HelperExe("marker").replace_extension(".dll"), dir / (std::string(n) + ".dll"));
    overrides += std::string(overrides.empty() ? "" : ",") + n;
  }
  // With the five names this gives wintrust,gdiplus,rasapi32,msimg32,comctl32=n,b.
  overrides += "=n,b";
  fs::copy_file(HelperExe("loadlib"), dir / "loadlib.exe");

  // The control: a program that loads by bare name does pick up the planted DLL.
  ExitCode control = RunWindows(dir / "loadlib.exe", "gdiplus.dll", 60, dir, overrides);
  EXPECT_EQ(control.code, 0u);
  ASSERT_TRUE(fs::exists(dir / "gdiplus.dll.loaded")) << "the planted DLL should load in the control";
  // The control's marker file is removed so that it cannot count against the installer below.
  fs::remove(dir / "gdiplus.dll.loaded");

  ExitCode r = RunWindows(b.path, "/silent", 60, dir, overrides);
  EXPECT_FALSE(r.timed_out);
  // The installer still ends with 2; what matters is that no marker file appears.
  EXPECT_EQ(r.code, 2u) << "an unsigned installer fails the signature check";
  for (const char* n : names)
    EXPECT_FALSE(fs::exists(dir / (std::string(n) + ".dll.loaded"))) << n << ".dll was loaded from beside the installer";
}

// An author's whole folder: 3,000 files in nested folders with names beyond ASCII, built by the mvpack
// command from a project that names them with one pattern, installed with every byte and every
// source file's time, and given back by extract with the same times.
TEST(Package, AFolderBuiltFromAPatternInstallsEveryFileWithItsTime) {
  const fs::path dir = ScratchDir("package-folder");
  const fs::path dist = dir / "dist";
  constexpr int kFiles = 3000;
  const std::time_t first = 1577836800;  // 2020-01-01 00:00:00 UTC
  std::vector<std::string> paths;
  for (int i = 0; i < kFiles; ++i) {
    // Spreads the files over 10 top folders by i % 10 and 7 subfolders by i % 7; e.g. file 23
    // lands in top folder 3, subfolder 2.
    const std::string path = "\xC3\x96rdner " + std::to_string(i % 10) + "/s\xC3\xBC" "b " + std::to_string(i % 7) +
                             "/f\xC3\xAF" "le-" + std::to_string(i) + ".txt";
    fs::create_directories((dist / path).parent_path());
    const std::string text = "file " + std::to_string(i) + "\n";
    WriteAll(dist / path, mv::Bytes(text.begin(), text.end()));
    // Access and modification times are both set to first plus 61 s per file, so file 23 gets
    // first + 1403 and every file has a distinct time.
    const timespec times[2] = {{first + i * 61, 0}, {first + i * 61, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dist / path).c_str(), times, 0), 0) << path;
    paths.push_back(path);
  }
  const fs::path installed = dir / "installed";
  std::string install_dir;
  // Each backslash of the Windows path is doubled because the path goes inside a JSON string.
  for (char16_t c : WindowsPath(installed)) install_dir += c == u'\\' ? std::string("\\\\") : std::string(1, static_cast<char>(c));
  WriteAll(dir / "project.json", [&] {
    const std::string json = R"({
  "package": { "preset": 1 },
  "settings": {
    "productFlags": { "compressFileData": true },
    "displayName": "E2E Folder",
    "defaultInstallDir": ")" + install_dir + R"(",
    "uninstallKeyName": "MvE2E package-folder"
  },
  "files": [ { "source": "dist/**" } ]
})";
    return mv::Bytes(json.begin(), json.end());
  }());
  const std::string mvpack = (SourceDir() / "build" / "native" / "tools" / "mvpack" / "mvpack").string();
  Process build({mvpack, "build", (dir / "project.json").string(), "--runtime", RuntimeExe().string(), "-o",
                 (dir / "setup.exe").string()},
                true);
  ASSERT_EQ(build.Wait(300), 0) << build.output();

  const ExitCode r = RunWindows(dir / "setup.exe", "/silent", 300, dir);
  ASSERT_FALSE(r.timed_out);
  ASSERT_EQ(r.code, 0u);
  // The check below expects extract's copies under out/install.
  Process extract({mvpack, "extract", (dir / "setup.exe").string(), "-o", (dir / "out").string()}, true);
  ASSERT_EQ(extract.Wait(300), 0) << extract.output();

  const auto time_of = [](const fs::path& path) {
    struct stat st {};
    // A file that stat cannot read gets -1, which matches no expected time.
    return stat(path.c_str(), &st) == 0 ? st.st_mtime : std::time_t{-1};
  };
  int wrong = 0;
  // Each file is checked in both copies, installed and extracted; checking stops after five
  // mismatched copies to keep the failure output short.
  for (int i = 0; i < kFiles && wrong < 5; ++i) {
    const std::string& path = paths[static_cast<std::size_t>(i)];
    const std::time_t when = first + i * 61;
    for (const fs::path& copy : {installed / path, dir / "out" / "install" / path}) {
      const bool same = ReadAll(copy) == ReadAll(dist / path) && time_of(copy) == when;
      EXPECT_TRUE(same) << copy << ": " << time_of(copy) << " instead of " << when;
      wrong += same ? 0 : 1;
    }
  }
  std::size_t count = 0;
  // Counts regular files only, so the created folders do not add to the total.
  for (const auto& e : fs::recursive_directory_iterator(installed)) count += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(count, static_cast<std::size_t>(kFiles)) << "nothing more, nothing less";
}

}  // namespace
}  // namespace mve2e
