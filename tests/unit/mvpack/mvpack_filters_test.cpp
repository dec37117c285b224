// mvpack build chooses each chunk's filter by what the files hold: machine code through the x86
// branch converter, compressed files stored; the project can turn either off. Whatever it chose,
// extract gives the files back byte for byte.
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

// Bytes that no compressor shrinks.
mv::Bytes Noise(std::size_t size, std::uint64_t x) {
  mv::Bytes out(size);
  for (auto& b : out) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return out;
}

TEST(MvpackFilters, ChunksFollowTheFilesKindsAndExtractGivesTheBytesBack) {
  // Grouped: the text, then the two executables (one named like data), then the archive.
  mv::Bytes program = mv::testing::MakeTestPe(mv::testing::FourSections());
  const mv::Bytes code = mv::testing::X86LikeCode(300000);
  program.insert(program.end(), code.begin(), code.end());
  mv::Bytes library = program;
  mv::StoreLe16(&library[mv::testing::kTestPeOffset + 4], 0x8664);
  mv::StoreLe16(&library[mv::testing::kTestPeOffset + 24], 0x20B);
  const mv::Bytes archive = mv::XzCompress(Noise(300000, 9), 0, false);  // a real .xz file
  // 300,000 bytes of text, 606,144 of code, 300,000 of the archive (and the records' heads), in
  // chunks of 256 KiB: 2 + 3 + 2 chunks when each kind has its own; a kind whose filter is off goes
  // with the other files (the text and the archive: 3 chunks); 5 when nothing is told apart.
  struct Case {
    const char* options;
    const char* summary;
  } cases[] = {
      {"", "chunks: 2 LZMA2, 3 x86 code, 2 stored (0 at preset 0)"},
      {R"(, "x86Filter": false)", "chunks: 4 LZMA2, 0 x86 code, 2 stored (0 at preset 0)"},
      {R"(, "storeCompressed": false)", "chunks: 3 LZMA2, 3 x86 code, 0 stored (0 at preset 0)"},
      {R"(, "x86Filter": false, "storeCompressed": false)", "chunks: 5 LZMA2, 0 x86 code, 0 stored (0 at preset 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Workspace w("filters");
    WriteBytes(w.dir / "app.exe", program);
    WriteBytes(w.dir / "lib64.dat", library);
    WriteBytes(w.dir / "data.xz", archive);
    WriteBytes(w.dir / "readme.txt", mv::testing::Filler(300000, 3));
    w.WriteProject(std::string(R"({"package": {"preset": 6, "chunkSize": 262144)") + c.options + R"(},
        "settings": {"productFlags": {"compressFileData": true}},
        "files": [{"source": "data.xz"}, {"source": "app.exe"}, {"source": "readme.txt"}, {"source": "lib64.dat"}]})");
    std::ostringstream out, err;
    ASSERT_EQ(RunCli({"build", w.project.string(), "--runtime", w.runtime.string(), "-o", w.installer.string()}, out,
                     err),
              0)
        << err.str();
    EXPECT_NE(out.str().find(c.summary), std::string::npos) << out.str();
    const fs::path back = w.dir / "back";
    ASSERT_EQ(RunCli({"extract", w.installer.string(), "-o", back.string()}, out, err), 0) << err.str();
    for (const char* name : {"app.exe", "lib64.dat", "data.xz", "readme.txt"})
      EXPECT_TRUE(Read(back / "install" / name) == Read(w.dir / name)) << name;
  }
}

}  // namespace
}  // namespace mvpack
