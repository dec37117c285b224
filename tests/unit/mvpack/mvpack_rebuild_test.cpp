// inspect and extract give back what builds the same installer byte for byte, whatever the package
// options: the chunk size comes from the chunks, the encoder's options and filter choices from the
// build-option bytes where the build recorded them, and the files come in the package's order.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "cli_workspace.h"
#include "package/xz.h"

namespace mvpack {
namespace {

namespace fs = std::filesystem;
using testing::Read;
using testing::Workspace;
using testing::WriteBytes;

TEST(MvpackRebuild, InspectAndExtractRebuildTheSameInstallerForAnyOptions) {
  const std::string files = R"("files": [{"source": "a.txt", "date": [2026, 1, 2, 3, 4, 5]}, {"source": "b.bin"},
                                         {"source": "c.txt", "name": "sub\\c.txt", "kind": 9, "version": "1.2"},
                                         {"source": "d.exe"}, {"source": "e.xz"}])";
  const std::string compressed = R"("settings": {"productFlags": {"compressFileData": true}})";
  const std::string cases[] = {
      "{" + compressed + ", " + files + "}",
      R"({"package": {"preset": 3, "extreme": true, "niceLength": 64, "dictionarySize": 12288, "chunkSize": 8192,
                      "groupFiles": true, "codeNiceLength": 273}, )" + compressed + ", " + files + "}",
      R"({"package": {"preset": 6, "niceLength": 200, "codeNiceLength": 3}, )" + compressed + ", " + files + "}",
      R"({"package": {"preset": 6, "niceLength": 40, "codeNiceLength": 40}, )" + compressed + ", " + files + "}",
      R"({"package": {"preset": 1, "x86Filter": false, "chunkSize": 200000}, )" + compressed + ", " + files + "}",
      R"({"package": {"preset": 1, "storeCompressed": false}, )" + compressed + ", " + files + "}",
      R"({"package": {"preset": 0, "chunkSize": 4096, "groupFiles": false, "blowfishKey": ")" + std::string(112, 'c') +
          R"("}, "settings": {"productFlags": {"compressFileData": true}, "productFlags2": {"encrypted": true},
                              "buildDate": {"year": 2020, "month": 5, "day": 6}}, )" + files + "}",
  };
  for (const std::string& project : cases) {
    SCOPED_TRACE(project);
    Workspace w("rebuild");
    WriteBytes(w.dir / "a.txt", mv::testing::Filler(20000, 3));
    WriteBytes(w.dir / "b.bin", mv::testing::Filler(9000, 5));
    WriteBytes(w.dir / "c.txt", mv::testing::Filler(7000, 11));
    // Runs of code and of compressed bytes large enough for chunks of their own filters.
    mv::Bytes program = mv::testing::MakeTestPe(mv::testing::FourSections());
    const mv::Bytes code = mv::testing::X86LikeCode(300000);
    program.insert(program.end(), code.begin(), code.end());
    WriteBytes(w.dir / "d.exe", program);
    WriteBytes(w.dir / "e.xz", mv::XzCompress(mv::testing::Filler(280000, 13), 0, false));
    w.WriteProject(project);
    ASSERT_EQ(w.Build(w.installer), 0);

    std::ostringstream printed, err;
    ASSERT_EQ(RunCli({"inspect", w.installer.string()}, printed, err), 0) << err.str();
    const fs::path again = w.dir / "again";
    std::ostringstream summary;
    ASSERT_EQ(RunCli({"extract", w.installer.string(), "-o", again.string()}, summary, err), 0) << err.str();
    testing::Write(again / "project.json", printed.str());
    std::ostringstream out;
    ASSERT_EQ(RunCli({"build", (again / "project.json").string(), "--runtime", w.runtime.string(), "-o",
                      (w.dir / "rebuilt.exe").string()},
                     out, err),
              0)
        << err.str();
    EXPECT_TRUE(Read(w.dir / "rebuilt.exe") == Read(w.installer)) << "the rebuilt installer differs\n" << printed.str();
  }
}

}  // namespace
}  // namespace mvpack
