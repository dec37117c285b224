// verify, inspect, extract and extract --list refuse the same files with the same exit code: a cut
// or damaged installer is corrupt (2), a file that is not a Windows executable is not an installer (3).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli_workspace.h"
#include "package/pe.h"

namespace mvpack {
namespace {

namespace fs = std::filesystem;
using testing::Read;
using testing::Workspace;
using testing::Write;

// Result of one CLI call: the exit code and all the text written, so a check can search one string
// for the expected message whichever stream carried it.
struct CliRun {
  int code;
  std::string text;  // out and err together
};

// Runs the command in-process through RunCli with string streams in place of the console; out
// comes before err in the joined text.
CliRun Cli(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int code = RunCli(args, out, err);
  return {code, out.str() + err.str()};
}

TEST(MvpackRefusal, EveryCommandRefusesWhatVerifyRefuses) {
  Workspace w("refusal");
  // integrityCheck 1 puts the section's bytes under a CRC-32, so flipping one of them below is a
  // case verify must refuse with code 40.
  w.WriteProject(R"({"settings": {"integrityCheck": 1}, "files": [{"source": "a.bin"}]})");
  ASSERT_EQ(w.Build(w.installer), 0);
  const std::string good = Read(w.installer);
  // The section's raw offset and size set where the cut cases end: halfway into its data, and one
  // byte before its end.
  const mv::SectionInfo section =
      mv::LocateSection(std::span(reinterpret_cast<const std::uint8_t*>(good.data()), good.size()));
  std::string crc_damaged = good;
  crc_damaged[mv::testing::kTestHeadersSize] ^= 1;  // the first section's bytes, under the CRC-32
  // An ELF magic and filler: a file without an MZ header, which must give code 3, not code 2.
  std::string elf = "\x7F" "ELF" + std::string(200, '\2');

  const struct {
    const char* what;
    std::string bytes;
    int code;
    const char* message;
  } cases[] = {
      {"sound", good, 0, "sound"},
      {"cut inside its section", good.substr(0, section.raw_offset + section.raw_size / 2), 2,
       "code 10: the section's raw data cannot be reached (the file ends"},
      {"cut one byte short", good.substr(0, section.raw_offset + section.raw_size - 1), 2,
       "the file ends 1 bytes before the end of its .setup section"},
      {"a changed byte under the CRC", crc_damaged, 2, "code 40"},
      {"an ELF program", elf, 3, "not a Marevault Setup installer (not a Windows executable: no MZ header)"},
      {"an empty file", "", 3, "no MZ header"},
      {"MZ without a PE header", "MZ" + std::string(300, '\0'), 3, "no PE signature"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case writes to the same path, overwriting the previous case's bytes.
    const fs::path file = w.dir / "case.exe";
    Write(file, c.bytes);
    const CliRun verify = Cli({"verify", file.string()});
    EXPECT_EQ(verify.code, c.code) << verify.text;
    EXPECT_NE(verify.text.find(c.message), std::string::npos) << verify.text;
    const fs::path out = w.dir / "out";
    // Clearing the output first lets the final check tell whether this case's extract created it.
    fs::remove_all(out);
    for (const auto& args : std::vector<std::vector<std::string>>{{"inspect", file.string()},
                                                                  {"extract", file.string(), "--list"},
                                                                  {"extract", file.string(), "-o", out.string()}}) {
      const CliRun run = Cli(args);
      EXPECT_EQ(run.code, c.code) << args[0] << " " << args.back() << ": " << run.text;
      // Only refusals must repeat verify's message; for the sound file just the exit code is
      // compared.
      if (c.code != 0) {
        EXPECT_NE(run.text.find(c.message), std::string::npos) << run.text;
      }
    }
    // A refused installer must leave no output directory after all three commands, and the sound
    // one must leave one.
    EXPECT_EQ(fs::exists(out), c.code == 0) << "extract wrote files of a refused installer";
  }
}

TEST(MvpackRefusal, VerifySaysAnUnsignedInstallerWithASignatureCheckWillFail) {
  Workspace w("unsigned");
  // integrityCheck 2 is the signature check; the built file is unsigned, so verify still exits
  // with 0 but must warn that the installer would stop with code 1001.
  w.WriteProject(R"({"settings": {"integrityCheck": 2}, "files": [{"source": "a.bin"}]})");
  ASSERT_EQ(w.Build(w.installer), 0);
  const CliRun verify = Cli({"verify", w.installer.string()});
  EXPECT_EQ(verify.code, 0);
  EXPECT_NE(verify.text.find("fails with code 1001 until it is signed"), std::string::npos) << verify.text;
}

}  // namespace
}  // namespace mvpack
