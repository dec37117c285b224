// mvpack build never harms a file it was not asked to write: the output is refused when it is an
// input or not a regular file, and a failed or killed build leaves an existing output as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "cli_workspace.h"

namespace mvpack {
namespace {

namespace fs = std::filesystem;
using testing::Read;
using testing::Workspace;
using testing::Write;
using testing::WriteBytes;

TEST(MvpackOutput, AnInputOrANonFileIsNeverTheOutput) {
  Workspace w("inputs");
  fs::create_hard_link(w.source, w.dir / "hardlink.bin");
  fs::create_symlink(w.source, w.dir / "symlink.bin");
  fs::create_directories(w.dir / "folder");
  struct Case {
    fs::path output;
    const char* message;
  } cases[] = {
      {w.runtime, "is the runtime"},
      {w.project, "is the project"},
      {w.source, "is files[0].source"},
      {w.dir / "hardlink.bin", "is files[0].source"},
      {w.dir / "symlink.bin", "is a symbolic link"},
      {w.dir / "folder", "is not a regular file"},
      {"/dev/full", "is not a regular file"},
      {w.dir / "missing" / "setup.exe", "cannot write into the folder of"},
  };
  const std::string runtime = Read(w.runtime), project = Read(w.project), source = Read(w.source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.string());
    std::string err;
    EXPECT_EQ(w.Build(c.output, &err), 1);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(Read(w.runtime), runtime);
    EXPECT_EQ(Read(w.project), project);
    EXPECT_EQ(Read(w.source), source);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_TRUE(fs::is_directory(w.dir / "folder"));
    EXPECT_TRUE(fs::is_symlink(w.dir / "symlink.bin"));
    EXPECT_EQ(w.Leftovers(), std::vector<std::string>{});
  }
  // The positive control: the same project builds to a fresh path.
  EXPECT_EQ(w.Build(w.installer), 0);
  EXPECT_GT(fs::file_size(w.installer), runtime.size());
}

TEST(MvpackOutput, AFailedBuildLeavesTheEarlierInstallerAndASuccessfulOneReplacesIt) {
  Workspace w("replace");
  ASSERT_EQ(w.Build(w.installer), 0);
  fs::permissions(w.installer, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const std::string first = Read(w.installer);

  // A project that fails while it is read, and one whose source vanishes after the check.
  w.WriteProject(R"({"files": [{"source": "a.bin", "kind": "two"}]})");
  EXPECT_EQ(w.Build(w.installer), 1);
  EXPECT_EQ(Read(w.installer), first);
  w.WriteProject(R"({"files": [{"source": "gone.bin"}]})");
  EXPECT_EQ(w.Build(w.installer), 1);
  EXPECT_EQ(Read(w.installer), first);
  EXPECT_EQ(w.Leftovers(), std::vector<std::string>{});

  WriteBytes(w.source, mv::testing::Filler(5000, 9));
  w.WriteProject(R"({"package": {"preset": 1}, "files": [{"source": "a.bin"}]})");
  ASSERT_EQ(w.Build(w.installer), 0);
  EXPECT_NE(Read(w.installer), first);
  EXPECT_EQ(fs::status(w.installer).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(w.Leftovers(), std::vector<std::string>{});
}

// A build killed while it compresses: SIGINT removes its temporary file, SIGKILL cannot, and neither
// touches the output. The build runs in a forked child, which is killed once its temporary output
// exists (the output is opened before compression starts).
TEST(MvpackOutput, AKilledBuildLeavesNoOutputOrTheEarlierOne) {
  for (const bool earlier : {false, true}) {
    for (const int signal_number : {SIGINT, SIGKILL}) {
      SCOPED_TRACE(::testing::Message() << "signal " << signal_number << (earlier ? ", earlier installer" : ""));
      Workspace w("killed");
      // Random letters of a small alphabet keep the encoder searching for matches for seconds (random
      // bytes would not: the encoder gives up on them at once).
      std::mt19937 random(7);
      mv::Bytes letters(8u << 20);
      for (auto& b : letters) b = static_cast<std::uint8_t>('a' + random() % 16);
      WriteBytes(w.source, letters);
      std::string first;
      if (earlier) {
        Write(w.installer, "the earlier installer");
        first = Read(w.installer);
      }
      w.WriteProject(R"({"package": {"preset": 9, "extreme": true},
                         "settings": {"productFlags": {"compressFileData": true}},
                         "files": [{"source": "a.bin"}]})");
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) _exit(w.Build(w.installer));
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (w.Leftovers().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_EQ(w.Leftovers().size(), 1u) << "the build never started writing";
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      kill(child, signal_number);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status)) << "the build ended before the signal (exit code " << WEXITSTATUS(status)
                                       << "): make its payload slower";
      EXPECT_EQ(WTERMSIG(status), signal_number);
      if (earlier) {
        EXPECT_TRUE(Read(w.installer) == first) << "the earlier installer changed";
      } else {
        EXPECT_FALSE(fs::exists(w.installer));
      }
      EXPECT_EQ(w.Leftovers().size(), signal_number == SIGKILL ? 1u : 0u);
    }
  }
}

}  // namespace
}  // namespace mvpack
