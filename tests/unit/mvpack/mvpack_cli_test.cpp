/*
 * Drives mvpack's command line through RunCli, with string streams in place of stdout and stderr.
 * It checks help, usage errors, quiet and verbose output, failure when the output cannot be
 * written, the SOURCE_DATE_EPOCH variable and the file dates it caps, and byte-for-byte
 * reproducible builds. Tests that build use a Workspace in the temporary folder, holding a test PE
 * as the runtime, a filler source and a project. Built installers are read back through
 * InspectInstaller's JSON. Where a test sets SOURCE_DATE_EPOCH, it unsets the variable before
 * checking the builds' results.
 */
#include "cli.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <sstream>
#include <streambuf>

#include "build.h"
#include "cli_workspace.h"
#include "inspect.h"
#include "package_test_support.h"
#include "project.h"

namespace mvpack {
namespace {

namespace fs = std::filesystem;

// Exit code, plus everything written to each stream by one RunCli call.
struct CliResult {
  int code;
  std::string out, err;
};

// Runs the command line on in-memory streams so that both outputs can be checked after the call
// returns.
CliResult Cli(std::vector<std::string> args) {
  std::ostringstream out, err;
  int code = RunCli(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(MvpackCli, HelpListsEverySubcommand) {
  CliResult r = Cli({"--help"});
  EXPECT_EQ(r.code, 0);
  for (const char* name : {"build", "inspect", "verify", "extract"})
    EXPECT_NE(r.out.find(name), std::string::npos) << name;
}

// Every usage error exits with 64 and puts "mvpack: " before its message; an option error after a
// subcommand names that subcommand, and an unknown option is still found after accepted ones such
// as --threads=2.
TEST(MvpackCli, UsageErrorsNameWhatIsWrong) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "A subcommand is required"},
      {{"frobnicate"}, "unknown command \"frobnicate\" (commands: build, inspect, verify, extract)"},
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"build", "--bogus"}, "unknown option \"--bogus\" for build"},
      {{"build", "p.json", "--runtime", "r", "-o", "x", "--threads=2", "--frob=1"}, "unknown option \"--frob\" for build"},
      {{"extract", "setup.exe", "--output", "--list", "--lst"}, "unknown option \"--lst\" for extract"},
      {{"inspect"}, "installer is required"},
  };
  for (const auto& c : cases) {
    CliResult r = Cli(c.args);
    EXPECT_EQ(r.code, 64) << r.err;
    EXPECT_NE(r.err.find("mvpack: " + std::string(c.message)), std::string::npos) << r.err;
  }
  CliResult version = Cli({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "mvpack, package format 50.0\n");
}

// By default a build prints its summary (and progress only on a terminal); -q nothing, -v a
// progress line per file wherever the output goes.
TEST(MvpackCli, QuietAndVerboseBuilds) {
  // b.bin is 2 MiB (2u << 20 bytes), so once both files are read the verbose line shows 2.0 of 2.0
  // MiB.
  testing::Workspace w("verbosity");
  testing::WriteBytes(w.dir / "b.bin", mv::testing::Filler(2u << 20, 4));
  w.WriteProject(R"({"files": [{"source": "a.bin"}, {"source": "b.bin"}]})");
  const std::vector<std::string> build = {"build", w.project.string(), "--runtime", w.runtime.string(), "-o",
                                          w.installer.string()};
  // Puts the global options before the build command and the rest after it, so -q is tried both
  // ahead of the subcommand and as --quiet behind it.
  auto run = [&](std::vector<std::string> before, std::vector<std::string> after) {
    before.insert(before.end(), build.begin(), build.end());
    before.insert(before.end(), after.begin(), after.end());
    return Cli(before);
  };
  const CliResult normal = run({}, {});
  EXPECT_EQ(normal.code, 0) << normal.err;
  // A string stream is not a terminal, so the default build prints no progress line starting with
  // "read ", only the summary naming the installer.
  EXPECT_EQ(normal.out.find("read "), std::string::npos) << normal.out;
  EXPECT_NE(normal.out.find("setup.exe: "), std::string::npos) << normal.out;
  for (const CliResult& quiet : {run({"-q"}, {}), run({}, {"--quiet"})}) {
    EXPECT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
  }
  const CliResult verbose = run({"-v"}, {});
  EXPECT_EQ(verbose.code, 0) << verbose.err;
  EXPECT_NE(verbose.out.find("read 1/2 files, "), std::string::npos) << verbose.out;
  EXPECT_NE(verbose.out.find("read 2/2 files, 2.0 of 2.0 MiB, "), std::string::npos) << verbose.out;
  // Asking for quiet and verbose at once is a usage error, whatever the subcommand.
  EXPECT_EQ(Cli({"-q", "-v", "verify", w.installer.string()}).code, 64);
}

// A stream that takes nothing, as stdout on a full disk.
class FullBuffer : public std::streambuf {
 protected:
  // Refusing every character makes the first write fail, which sets the ostream's badbit as a full
  // stdout would.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(MvpackCli, OutputThatCannotBeWrittenFails) {
  testing::Workspace w("full-stdout");
  ASSERT_EQ(w.Build(w.installer), 0);
  for (const auto& args : std::vector<std::vector<std::string>>{{"inspect", w.installer.string()},
                                                                {"verify", w.installer.string()},
                                                                {"extract", w.installer.string(), "--list"},
                                                                {"--help"}}) {
    FullBuffer full;
    std::ostream out(&full);
    std::ostringstream err;
    // Each printing command must notice the failed write and exit with 1, --help included, which
    // needs no installer.
    EXPECT_EQ(RunCli(args, out, err), 1) << args[0];
    EXPECT_NE(err.str().find("mvpack: cannot write the output"), std::string::npos) << err.str();
  }
}

TEST(MvpackCli, SourceDateEpochIsTheBuildDate) {
  const struct {
    const char* value;
    std::optional<std::int64_t> seconds;  // nullopt with `refused`: an error
    bool refused;
  } cases[] = {
      {nullptr, std::nullopt, false}, {"", std::nullopt, false},    {"0", 0, false},
      {"1767225600", 1767225600, false}, {"253402300799", 253402300799, false},
      {"253402300800", std::nullopt, true}, {"-1", std::nullopt, true}, {"1e9", std::nullopt, true},
      {" 5", std::nullopt, true},
  };
  // Unset or empty means no epoch; a plain decimal from 0 to 253402300799 is taken as it is; one
  // more than that, a sign, an exponent or leading space throws.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    if (c.refused) {
      EXPECT_THROW(ParseSourceDateEpoch(c.value), std::runtime_error);
    } else {
      EXPECT_EQ(ParseSourceDateEpoch(c.value), c.seconds);
    }
  }

  // The command line takes it from the environment.
  testing::Workspace w("epoch");
  ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "86400", 1), 0);  // 1970-01-02
  const int built = w.Build(w.installer);
  ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "yesterday", 1), 0);
  std::string err;
  // A value that is not a number makes the build fail with exit 1 and an error quoting the value,
  // rather than falling back to the clock.
  const int refused = w.Build(w.dir / "other.exe", &err);
  // Unset before any ASSERT below can return early, so the variable does not reach later tests.
  unsetenv("SOURCE_DATE_EPOCH");
  ASSERT_EQ(built, 0);
  const std::string bytes = testing::Read(w.installer);
  const nlohmann::json date =
      InspectInstaller(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))["settings"]["buildDate"];
  EXPECT_EQ(date["year"], 1970);
  EXPECT_EQ(date["month"], 1);
  EXPECT_EQ(date["day"], 2);
  EXPECT_EQ(refused, 1);
  EXPECT_NE(err.find("SOURCE_DATE_EPOCH \"yesterday\" is not a number of seconds"), std::string::npos) << err;
}

// A file without a date takes its source's modification time; SOURCE_DATE_EPOCH caps it, so that
// a build does not depend on when the sources were checked out.
TEST(MvpackCli, FilesWithoutADateTakeTheirSourcesTime) {
  testing::Workspace w("source-times");
  testing::WriteBytes(w.dir / "b.bin", mv::testing::Filler(100, 2));
  // utimensat sets both access and modification time to whole seconds, so the build sees exact
  // source times.
  const auto set_time = [](const fs::path& path, std::time_t when) {
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  set_time(w.source, 1614834367);          // 2021-03-04 05:06:07 UTC
  set_time(w.dir / "b.bin", 1893456000);   // 2030-01-01 00:00:00 UTC
  // c.bin reuses a.bin's data but gives its own date, with -1 in the hour place; the expectations
  // show that an explicit date is kept exactly as written.
  w.WriteProject(R"({"files": [{"source": "a.bin"}, {"source": "b.bin"},
                               {"source": "a.bin", "name": "c.bin", "date": [2001, 2, 3, -1, 0, 0]}]})");
  const auto dates = [&](const char* epoch) {
    if (epoch) setenv("SOURCE_DATE_EPOCH", epoch, 1);
    const int code = w.Build(w.installer);
    unsetenv("SOURCE_DATE_EPOCH");
    EXPECT_EQ(code, 0);
    const std::string bytes = testing::Read(w.installer);
    const nlohmann::json files =
        InspectInstaller(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))["files"];
    std::vector<nlohmann::json> out;
    for (const auto& f : files) out.push_back(f["date"]);
    return out;
  };
  using J = nlohmann::json;
  // Without an epoch, each undated file takes its source's modification time in UTC.
  EXPECT_EQ(dates(nullptr), (std::vector<J>{J{2021, 3, 4, 5, 6, 7}, J{2030, 1, 1, 0, 0, 0}, J{2001, 2, 3, -1, 0, 0}}));
  // With an epoch, only b.bin's later time is lowered to it; a.bin's earlier time and c.bin's
  // explicit date stay.
  EXPECT_EQ(dates("1700000000"),  // 2023-11-14 22:13:20 UTC
            (std::vector<J>{J{2021, 3, 4, 5, 6, 7}, J{2023, 11, 14, 22, 13, 20}, J{2001, 2, 3, -1, 0, 0}}));
}

// Two builds a day apart on the clock are the same byte for byte when SOURCE_DATE_EPOCH is set
// and the project names its key; without it the clock's date tells them apart.
TEST(MvpackCli, BuildsWithSourceDateEpochAreReproducible) {
  testing::Workspace w("reproducible");
  // The key is written in the project, as reproducibility needs, and compression and encryption
  // are on, so the compared bytes go through both.
  const Project project = ProjectFromJson(nlohmann::json::parse(R"({
      "package": {"preset": 1, "chunkSize": 4096, "blowfishKey": ")" + std::string(112, '7') + R"("},
      "settings": {"productFlags": {"compressFileData": true}, "productFlags2": {"encrypted": true}},
      "files": [{"source": "a.bin"}]})"),
                                          w.dir);
  const mv::Bytes runtime = mv::testing::MakeTestPe(mv::testing::FourSections());
  const std::time_t day1 = 1767225600, day2 = day1 + 86400;
  // Builds in memory with an injected clock, so each build's date comes from the test rather than
  // from the system.
  auto build = [&](std::optional<std::int64_t> epoch, std::time_t now, std::size_t threads) {
    BuildOptions options;
    options.threads = threads;
    options.source_date_epoch = epoch;
    options.clock = [now] { return now; };
    return BuildInstaller(project, runtime, options).file;
  };
  // Same epoch with clocks a day apart and one against two threads gives identical bytes: neither
  // the clock nor the thread count reaches the output.
  EXPECT_EQ(build(1700000000, day1, 1), build(1700000000, day2, 2));
  EXPECT_NE(build(std::nullopt, day1, 1), build(std::nullopt, day2, 1));
  // Without an epoch, builds a day apart differ, yet builds an hour apart with different thread
  // counts are expected to match, so the clock reaches the output only through its date.
  EXPECT_EQ(build(std::nullopt, day1, 1), build(std::nullopt, day1 + 3600, 2));
}

}  // namespace
}  // namespace mvpack
