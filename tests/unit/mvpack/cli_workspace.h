// A folder for running mvpack's command line in tests: a runtime, a source file and a project.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli.h"
#include "package_test_support.h"

namespace mvpack::testing {

namespace fs = std::filesystem;

inline std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Write(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteBytes(const fs::path& path, const mv::Bytes& bytes) {
  Write(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// A folder with a runtime, a source file and a project packing it.
struct Workspace {
  fs::path dir, runtime, project, source, installer;

  explicit Workspace(const std::string& name, std::size_t source_size = 3000) {
    dir = fs::temp_directory_path() / ("mvpack-cli-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    runtime = dir / "mvsetup.exe";
    project = dir / "project.json";
    source = dir / "a.bin";
    installer = dir / "setup.exe";
    WriteBytes(runtime, mv::testing::MakeTestPe(mv::testing::FourSections()));
    WriteBytes(source, mv::testing::Filler(source_size, 7));
    WriteProject(R"({"package": {"preset": 1, "chunkSize": 65536}, "files": [{"source": "a.bin"}]})");
  }
  void WriteProject(std::string_view json) const { Write(project, json); }

  // mvpack build of the project into `output`; its exit code, and its error output in `err_text`.
  int Build(const fs::path& output, std::string* err_text = nullptr) const {
    std::ostringstream out, err;
    const int code = RunCli({"build", project.string(), "--runtime", runtime.string(), "-o", output.string(),
                             "--threads", "1"},
                            out, err);
    if (err_text) *err_text = err.str();
    return code;
  }

  // Files in the folder whose names are those of temporary outputs.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().ends_with(".tmp")) names.push_back(e.path().filename().string());
    return names;
  }
};

}  // namespace mvpack::testing
