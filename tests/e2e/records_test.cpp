// Install.log written by real installers: a damaged package found while the installation actions
// run is explained in the log even with the logging setting off; one found before them, or a sound
// run without logging, leaves no log; a damaged chunk among many decoded side by side; conditional
// deletions; an old log too large to convert.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/bytes.h"
#include "package/crc32.h"
#include "package/header.h"
#include "scenario.h"
#include "verify.h"

namespace mve2e {
namespace {

// The small product installed to dir/product, with its records (Install.log) in "logs" below it.
mvpack::Project LoggedProject(const fs::path& dir) {
  mvpack::Project project = SmallProject(dir);
  project.settings.DefaultInstallDir = WindowsPath(dir / "product");
  project.settings.UninstallSubdir = u"logs";
  return project;
}

TEST(Records, DamagedFileDataIsExplainedInInstallLog) {
  const fs::path dir = ScratchDir("records-damaged");
  const fs::path product = dir / "product";
  const fs::path log = product / "logs" / "Install.log";
  mvpack::Project project = LoggedProject(dir);
  ASSERT_EQ(project.settings.ProductFlags & (1ull << 20), 0u) << "the logging setting is off";
  const Built sound = Build(project, dir / "sound.exe");

  // A sound run without logging writes nothing (the folders exist, as they will after the
  // preparation steps).
  fs::create_directories(product / "logs");
  ExitCode r = RunWindows(sound.path, "/silent", 60, dir);
  EXPECT_EQ(r.code, 0u);
  EXPECT_FALSE(fs::exists(log));

  struct Damage {
    const char* name;
    std::size_t offset;
    int code;
    bool logged;
  } cases[] = {
      {"settings block", sound.installer.section.raw_offset + sound.installer.header.header_length +
                             static_cast<std::size_t>(sound.installer.header.settings_size) / 2,
       47, false},
      {"file data", sound.installer.section.raw_offset + sound.installer.header.SettingsEnd() +
                        static_cast<std::size_t>(sound.installer.header.data_size) / 2,
       55, true},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(log);
    mv::Bytes bytes = sound.installer.file;
    bytes.at(c.offset) ^= 0x10;
    const fs::path damaged = dir / "damaged.exe";
    WriteAll(damaged, bytes);
    r = RunWindows(damaged, "/silent", 60, dir);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, 2u);
    ASSERT_EQ(fs::exists(log), c.logged);
    if (!c.logged) continue;

    const std::string text = Text(log);
    const std::string report = "This installation program is corrupt.";
    const std::string code = "Error code: " + std::to_string(c.code);
    EXPECT_EQ(text.rfind("\xEF\xBB\xBFInstallation log for: E2E Product\r\n", 0), 0u) << text;
    // The report is the working log's last line and the failure summary.
    const std::size_t summary = text.find("\r\n*** FAILURE SUMMARY ***\r\n" + report);
    ASSERT_NE(summary, std::string::npos) << text;
    EXPECT_NE(text.rfind(code + "\r\n", summary), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(code + "\r\n\r\n")) << text;
  }
}

// A chunk whose CRC is off, among more chunks than the installer decodes side by side and not among
// the last ones: the run reports that chunk's code (62) as a damaged package, in Install.log and with
// exit code 2, instead of ending in another way while the other chunks are still being decoded.
TEST(Records, ADamagedChunkAmongManyDecodedSideBySideIsReportedWithItsCode) {
  const fs::path dir = ScratchDir("records-damaged-chunk");
  const fs::path log = dir / "product" / "logs" / "Install.log";
  mvpack::Project project = LoggedProject(dir);
  WriteAll(dir / "files" / "more.bin", Noise(60000, 777));
  mvpack::ProjectFile more = project.files.back();
  more.source = dir / "files" / "more.bin";
  more.record.name = "more.bin";
  project.files.push_back(more);
  const Built sound = Build(project, dir / "sound.exe");

  // The chunks: [length][CRC-32][stored bytes] one after the other.
  const std::size_t block = sound.installer.section.raw_offset + sound.installer.header.SettingsEnd();
  const std::size_t block_end = block + static_cast<std::size_t>(sound.installer.header.data_size);
  std::vector<std::size_t> chunks;
  for (std::size_t at = block; at < block_end; at += 8 + mv::LoadLe32(&sound.installer.file.at(at))) chunks.push_back(at);
  ASSERT_GE(chunks.size(), 12u) << "more chunks than the installer's up to eight decoding threads";

  // The second chunk's CRC is off by one bit; the whole block's CRC in the header is made to match,
  // so that only the chunk's own check can find it.
  mv::Bytes bytes = sound.installer.file;
  bytes.at(chunks[1] + 4) ^= 0x01;
  mv::PackageHeader header = sound.installer.header;
  header.data_crc = mv::Crc32(std::span<const std::uint8_t>(bytes.data() + block, block_end - block));
  const mv::Bytes head = mv::SerializeHeader(header);
  std::copy(head.begin(), head.end(), bytes.begin() + static_cast<std::ptrdiff_t>(sound.installer.section.raw_offset));
  const mvpack::Verdict v = mvpack::VerifyInstaller(bytes);
  ASSERT_EQ(v.kind, mvpack::Verdict::kCorrupt);
  ASSERT_EQ(v.code, 62);

  const fs::path damaged = dir / "damaged.exe";
  WriteAll(damaged, bytes);
  const ExitCode r = RunWindows(damaged, "/silent", 60, dir);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 2u);
  ASSERT_TRUE(fs::exists(log));
  const std::string text = Text(log);
  EXPECT_NE(text.find("\r\n*** FAILURE SUMMARY ***\r\nThis installation program is corrupt."), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("Error code: 62\r\n\r\n")) << text;
}

// The package's conditional deletions run when the file pass begins: matching files go, files of the
// uninstall phase stay, each deletion is logged; a comparison the runtime cannot read stops the run
// as a damaged package (code 65).
TEST(Records, ConditionalDeletionsRunAndAreLogged) {
  const fs::path dir = ScratchDir("records-deletions");
  const fs::path product = dir / "product";
  fs::create_directories(product / "logs");
  // "notes.tmpl" has a short name ending in ".TMP", which the system's search matches too.
  for (const char* name : {"a.tmp", "b.tmp", "keep.txt", "small.dat", "notes.tmpl"})
    WriteAll(product / name, mv::Bytes(5, 'x'));
  WriteAll(product / "large.dat", mv::Bytes(5000, 'x'));
  mvpack::Project project = SmallProject(dir);
  project.settings.DefaultInstallDir = WindowsPath(product);
  project.settings.UninstallSubdir = u"logs";
  project.settings.ProductFlags |= 1ull << 20;  // log every run
  project.lists.DeletionList = {
      {"*.tmp", 5, "0", mv::kDeleteWhenInstalling},
      {"keep.txt", 0, "", mv::kDeleteAtUninstall},
      {"*.dat", 5, "4096", mv::kDeleteWhenInstalling},
  };
  const Built built = Build(project, dir / "deletions.exe");
  ExitCode r = RunWindows(built.path, "/silent", 60, dir);
  EXPECT_EQ(r.code, 0u);
  EXPECT_FALSE(fs::exists(product / "a.tmp"));
  EXPECT_FALSE(fs::exists(product / "b.tmp"));
  EXPECT_FALSE(fs::exists(product / "large.dat"));
  EXPECT_TRUE(fs::exists(product / "keep.txt"));
  EXPECT_TRUE(fs::exists(product / "small.dat"));
  EXPECT_TRUE(fs::exists(product / "notes.tmpl"));
  const std::string log = Text(product / "logs" / "Install.log");
  std::string large;
  for (char16_t c : WindowsPath(product / "large.dat")) large += static_cast<char>(c);
  EXPECT_NE(log.find("Deleted file: " + large + "\r\n"), std::string::npos) << log;

  project.lists.DeletionList = {{"*.tmp", 1, "2026/13/01", mv::kDeleteWhenInstalling}};
  WriteAll(product / "c.tmp", mv::Bytes(1, 'x'));
  const Built damaged = Build(project, dir / "damaged.exe");
  r = RunWindows(damaged.path, "/silent", 60, dir);
  EXPECT_EQ(r.code, 2u);
  EXPECT_TRUE(fs::exists(product / "c.tmp"));
  EXPECT_NE(Text(product / "logs" / "Install.log").find("Error code: 65\r\n"), std::string::npos);
}

// An old log beyond what is converted (here 4 GiB and 16 bytes, sparse) is appended to as it is,
// never read into memory, whatever its size in 32 bits.
TEST(Records, AHugeOldLogIsAppendedToWithoutBeingRead) {
  const fs::path dir = ScratchDir("records-huge-log");
  const fs::path product = dir / "product";
  const fs::path log = product / "logs" / "Install.log";
  fs::create_directories(product / "logs");
  WriteAll(log, mv::Bytes{'o', 'l', 'd', '\r', '\n'});
  const std::uintmax_t huge = (std::uintmax_t{1} << 32) + 16;
  fs::resize_file(log, huge);
  mvpack::Project project = SmallProject(dir);
  project.settings.DefaultInstallDir = WindowsPath(product);
  project.settings.UninstallSubdir = u"logs";
  project.settings.ProductFlags |= 1ull << 20;  // log every run
  const Built built = Build(project, dir / "setup.exe");
  const ExitCode r = RunWindows(built.path, "/silent", 120, dir);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 0u);
  const std::uintmax_t size = fs::file_size(log);
  ASSERT_GT(size, huge);
  std::ifstream in(log, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(huge));
  const std::string added((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(added.find("Installation log for: E2E Product\r\n"), std::string::npos) << added;
  in.seekg(0);
  char head[5] = {};
  in.read(head, 5);
  EXPECT_EQ(std::string(head, 5), "old\r\n") << "the old log's beginning stays as it was";
  fs::remove(log);
}

}  // namespace
}  // namespace mve2e
