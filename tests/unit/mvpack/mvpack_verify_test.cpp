// mvpack verify on installers that were signed after building: the same verdict and the same
// uninstaller image as the runtime's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "build.h"
#include "package/header.h"
#include "package/settings.h"
#include "package_test_support.h"
#include "project.h"
#include "record_installer.h"
#include "verify.h"

namespace mvpack {
namespace {

namespace fs = std::filesystem;

// Builds a project in `dir` around one 20000-byte data file, with compressed chunks of 4096 bytes,
// so the data spans several chunks; tests change settings on the result before building.
Project SignableProject(const fs::path& dir) {
  fs::create_directories(dir);
  const mv::Bytes content = mv::testing::Filler(20000, 3);
  // The temporary ofstream is closed at the end of this statement, so the file is complete before
  // it is built from.
  std::ofstream(dir / "data.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
  Project p;
  p.settings.ProductFlags = mv::kFlagCompressedChunks;
  p.product_flags2 = mv::kFlags2UninstallerWithoutSection;
  p.chunk_size = 4096;
  p.encoder.preset = 1;
  p.encoder.extreme = false;
  ProjectFile f;
  f.source = dir / "data.bin";
  f.record.name = "data.bin";
  p.files.push_back(f);
  return p;
}

TEST(MvpackVerify, SignedInstallersStaySoundAndTheirUninstallerIsTheRuntime) {
  const fs::path dir = fs::temp_directory_path() / "mvpack-verify-signed";
  fs::remove_all(dir);
  // The same test PE serves as the runtime for every build; a sound verdict must report an
  // uninstaller of exactly its size.
  const mv::Bytes runtime = mv::testing::MakeTestPe(mv::testing::FourSections());
  // IntegrityCheck 0 and 2 are tried with both data placements; IntegrityCheck 1 with a signature
  // is refused in the next test.
  for (bool external : {false, true}) {
    for (int check : {0, 2}) {
      SCOPED_TRACE(::testing::Message() << (external ? "external data" : "in-section data") << ", IntegrityCheck "
                                        << check);
      Project p = SignableProject(dir);
      p.settings.ExternalData = external ? 1 : 0;
      p.settings.IntegrityCheck = static_cast<std::uint8_t>(check);
      mv::Bytes file = BuildInstaller(p, runtime).file;
      // A block length that is not a multiple of 8 makes the signing pad before the table.
      mv::testing::AppendCertificateTable(file, 1200);
      // The table is appended after building, as signing does, and verify must still call every
      // part sound.
      const Verdict v = VerifyInstaller(file);
      ASSERT_EQ(v.kind, Verdict::kSound) << v.code << ": " << v.message;
      EXPECT_EQ(v.uninstaller_size, runtime.size());
      EXPECT_NE(v.message.find("Signed: a certificate table of 1200 bytes"), std::string::npos) << v.message;
    }
  }
}

TEST(MvpackVerify, TheFileCrcAndSigningExcludeEachOther) {
  const fs::path dir = fs::temp_directory_path() / "mvpack-verify-crc";
  fs::remove_all(dir);
  Project p = SignableProject(dir);
  p.settings.IntegrityCheck = 1;
  mv::Bytes file = BuildInstaller(p, mv::testing::MakeTestPe(mv::testing::FourSections())).file;
  ASSERT_EQ(VerifyInstaller(file).kind, Verdict::kSound);
  // After a certificate table is appended, IntegrityCheck 1 must give code 40 and a message
  // pointing to IntegrityCheck 2.
  mv::testing::AppendCertificateTable(file);
  const Verdict v = VerifyInstaller(file);
  EXPECT_EQ(v.kind, Verdict::kCorrupt);
  EXPECT_EQ(v.code, 40);
  EXPECT_NE(v.message.find("signed installers use IntegrityCheck 2"), std::string::npos) << v.message;
}

// Each damaged record earns the code the installer stops with; records the installer accepts stay
// sound. The chunks are small, so records straddle chunk borders.
// A firewall rule line without four fields: the installer refuses the package as it reads it, and so
// does verify, with the same code.
TEST(MvpackVerify, AMalformedFirewallRuleIsCode90) {
  const fs::path dir = fs::temp_directory_path() / "mvpack-verify-firewall";
  fs::remove_all(dir);
  const mv::Bytes runtime = mv::testing::MakeTestPe(mv::testing::FourSections());
  Project p = SignableProject(dir);
  // A sound rule has four semicolon-separated fields and ends in CRLF; the bad line below drops
  // the fourth field.
  const std::string sound = "8080;Web;3;0\r\n";
  p.settings.FirewallRules.assign(sound.begin(), sound.end());
  EXPECT_EQ(VerifyInstaller(BuildInstaller(p, runtime).file).kind, Verdict::kSound);
  const std::string bad = sound + "8081;Three fields;3\r\n";
  p.settings.FirewallRules.assign(bad.begin(), bad.end());
  const Verdict v = VerifyInstaller(BuildInstaller(p, runtime).file);
  EXPECT_EQ(v.kind, Verdict::kCorrupt);
  EXPECT_EQ(v.code, 90);
  EXPECT_NE(v.message.find("firewall rule"), std::string::npos) << v.message;
  fs::remove_all(dir);
}

TEST(MvpackVerify, EveryFileRecordIsChecked) {
  // RecordStream fills `sizes` with each record's file size; the cases reuse them as the
  // installer's size table.
  std::vector<std::int32_t> sizes;
  const mv::Bytes sound = testing::RecordStream({testing::Record("a.txt"), testing::Record("b.txt")}, &sizes);
  mv::Bytes bad_magic = sound;
  bad_magic[0] ^= 1;
  mv::Bytes second_magic = sound;
  // The offset is the first record's head plus 14, the size a.txt has in the kind 13 case's table,
  // so the flip lands at the start of the second record's magic.
  second_magic[mv::SerializeFileRecordHead(testing::Record("a.txt")).size() + 14] ^= 0x80;
  mv::Bytes trailing = sound;
  trailing.insert(trailing.end(), 5, 'x');
  // The size table is passed apart from the stream, so a case can make them disagree: a third
  // entry with no record gives 101, a size off by one gives 73, and an entry above kMaxFileSize
  // gives 28 because the header is checked before any record.
  struct Case {
    const char* what;
    mv::Bytes stream;
    std::vector<std::int32_t> sizes;
    int code;                 // 0: sound
    // Text the verdict's message must contain; the empty default matches any message.
    const char* note = "";
  } cases[] = {
      {"sound", sound, sizes, 0, "2 file(s)"},
      {"bytes after the last record", trailing, sizes, 0, "5 byte(s) after the last record"},
      {"first record's magic", bad_magic, sizes, 101},
      {"second record's magic", second_magic, sizes, 101},
      {"records end early", mv::Bytes(sound.begin(), sound.end() - 20), sizes, 101},
      {"last file's bytes cut short", mv::Bytes(sound.begin(), sound.end() - 1), sizes, 101},
      {"the table names more files than there are", sound, {sizes[0], sizes[1], 4}, 101},
      {"empty name", testing::RecordStream({testing::Record("")}), {9}, 70},
      {"table entry at the limit: compared with the record", sound, {sizes[0], mv::kMaxFileSize}, 73},
      {"table entry beyond the limit: the header's check comes first", sound, {sizes[0], mv::kMaxFileSize + 1}, 28},
      {"size differs from the table", sound, {sizes[0], sizes[1] + 1}, 73},
      {"kind 2", testing::RecordStream({testing::Record("k", 2)}), {10}, 110},
      {"kind 13", testing::RecordStream({testing::Record("a.txt"), testing::Record("k", 13)}), {14, 10}, 110},
      {"kind 3 in the uninstall-data folder", testing::RecordStream({testing::Record("k", 3, u"", 0x40)}), {10}, 0},
      {"kind 13 with a destination", testing::RecordStream({testing::Record("k", 13, u"sub\\")}), {10}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Verdict v = VerifyInstaller(testing::InstallerWithRecordStream(c.stream, c.sizes, 7));
    // Code 0 means a sound verdict; any other code means corrupt with exactly that code.
    EXPECT_EQ(v.kind, c.code == 0 ? Verdict::kSound : Verdict::kCorrupt) << v.message;
    EXPECT_EQ(v.code, c.code) << v.message;
    EXPECT_NE(v.message.find(c.note), std::string::npos) << v.message;
  }
}

}  // namespace
}  // namespace mvpack
