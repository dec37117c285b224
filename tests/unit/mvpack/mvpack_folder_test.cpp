// File entries with a source pattern: a whole folder (or the files of it that match) goes into the
// package in a stable order, each file keeping its path below the pattern's base and its time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "cli_workspace.h"
#include "inspect.h"
#include "project.h"
#include "source_pattern.h"

namespace mvpack {
namespace {

namespace fs = std::filesystem;
using testing::Read;
using testing::Workspace;
using testing::Write;

TEST(MvpackFolder, PatternsMatchComponentsAndAnyDepth) {
  const struct {
    const char* pattern;
    const char* path;
    bool matches;
  } cases[] = {
      {"**", "a/b/c.txt", true},          {"*.txt", "a.txt", true},          {"*.txt", "sub/a.txt", false},
      {"**/*.txt", "a.txt", true},        {"**/*.txt", "x/y/a.txt", true},   {"**/*.txt", "x/a.txt.bak", false},
      {"a/**/b", "a/b", true},            {"a/**/b", "a/x/y/b", true},       {"a/**/b", "a/x/y/c", false},
      {"a?c", "abc", true},               {"a?c", "ac", false},              {"*a*b*", "xxaybz", true},
      {"*a*b*", "xxbya", false},          {"*.TXT", "a.txt", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesPattern(c.pattern, c.path), c.matches) << c.pattern << " against " << c.path;
}

// dist/ with nested non-ASCII names, a link, a log file to leave out and an empty folder.
Workspace DistWorkspace(const std::string& name) {
  Workspace w(name);
  // Each file holds its own path, so byte comparisons after extraction catch a file landing in the
  // wrong place.
  for (const char* file : {"dist/readme.txt", "dist/bin/app.exe", "dist/bin/lib/\xC3\xBC.dll",
                           "dist/docs/\xC3\xB1/guide.txt", "dist/skip.log"}) {
    fs::create_directories((w.dir / file).parent_path());
    Write(w.dir / file, std::string("contents of ") + file);
  }
  fs::create_directories(w.dir / "dist" / "empty");
  // The link target is relative, so link.txt resolves to readme.txt in the same folder.
  fs::create_symlink("readme.txt", w.dir / "dist" / "link.txt");
  return w;
}

std::vector<std::string> InstalledNames(const Workspace& w) {
  const std::string bytes = Read(w.installer);
  const nlohmann::json files =
      InspectInstaller(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))["files"];
  std::vector<std::string> names;
  // The destination folder and the name are joined, which gives each file's full installed path
  // with backslashes.
  for (const auto& f : files) names.push_back(f.value("destination", "") + f["name"].get<std::string>());
  return names;
}

TEST(MvpackFolder, AFolderBuildsInSortedOrderAndExtractsBackWithItsTimes) {
  Workspace w = DistWorkspace("folder");
  const timespec when[2] = {{1614834367, 0}, {1614834367, 0}};  // 2021-03-04 05:06:07 UTC
  // The same time is set as both access and modification time, so the check after extraction has a
  // known value.
  ASSERT_EQ(utimensat(AT_FDCWD, (w.dir / "dist/bin/lib/\xC3\xBC.dll").c_str(), when, 0), 0);
  // With groupFiles false the package keeps the expansion order. The first entry gives the files
  // below dist in sorted order, with skip.log excluded, the link skipped and the empty folder
  // adding nothing. Paths stay relative to dist/. The second entry puts app.exe under "tools\". In
  // the third, "name" replaces the docs base, which gives "manual\ñ\guide.txt".
  w.WriteProject(R"({"package": {"groupFiles": false},
                     "files": [{"source": "dist/**", "exclude": ["*.log"]},
                               {"source": "dist/bin/*.exe", "destination": "tools\\"},
                               {"source": "dist/docs/**", "name": "manual"}]})");
  std::string err;
  ASSERT_EQ(w.Build(w.installer, &err), 0) << err;
  EXPECT_EQ(InstalledNames(w), (std::vector<std::string>{"bin\\app.exe", "bin\\lib\\\xC3\xBC.dll",
                                                         "docs\\\xC3\xB1\\guide.txt", "readme.txt", "tools\\app.exe",
                                                         "manual\\\xC3\xB1\\guide.txt"}));

  std::ostringstream out, errors;
  ASSERT_EQ(RunCli({"extract", w.installer.string(), "-o", (w.dir / "out").string()}, out, errors), 0) << errors.str();
  const fs::path dll = w.dir / "out/install/bin/lib/\xC3\xBC.dll";
  EXPECT_EQ(Read(dll), Read(w.dir / "dist/bin/lib/\xC3\xBC.dll"));
  struct stat st {};
  ASSERT_EQ(stat(dll.c_str(), &st), 0);
  // Extraction restores the file's modification time from its record.
  EXPECT_EQ(st.st_mtim.tv_sec, 1614834367);
  EXPECT_EQ(Read(w.dir / "out/install/tools/app.exe"), Read(w.dir / "dist/bin/app.exe"));

  // Links are taken only when asked.
  w.WriteProject(R"({"package": {"groupFiles": false}, "files": [{"source": "dist/*.txt", "followLinks": true}]})");
  // With followLinks the link is packed as an ordinary file under its own name, sorted before
  // readme.txt.
  ASSERT_EQ(w.Build(w.installer, &err), 0) << err;
  EXPECT_EQ(InstalledNames(w), (std::vector<std::string>{"link.txt", "readme.txt"}));
}

// LoadProject throws ProjectError, and each mistake must give one problem at the entry that caused
// it. A pattern that matches nothing fails, as does a destination without a trailing backslash
// where a folder is needed. "exclude" is refused on a plain source and when it is not an array.
// Two entries installing to one place are reported on the later one.
TEST(MvpackFolder, PatternMistakesAreNamed) {
  Workspace w = DistWorkspace("folder-mistakes");
  const struct {
    const char* json;
    const char* place;
    const char* rule;
  } cases[] = {
      {R"({"files": [{"source": "nothing/**"}]})", "files[0].source", "\"nothing/**\" names no file"},
      {R"({"files": [{"source": "dist/*.txt", "destination": "new.txt"}]})", "files[0].destination",
       "give a folder"},
      {R"({"files": [{"source": "a.bin", "exclude": ["*.log"]}]})", "files[0].exclude", "for a source pattern only"},
      {R"({"files": [{"source": "dist/*.txt"}, {"source": "dist/readme.txt"}]})", "files[1]",
       "installs to the same place as files[0] (readme.txt)"},
      {R"({"files": [{"source": "dist/**", "exclude": "*.log"}]})", "files[0].exclude", "expected an array"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // The workspace is shared, and each case overwrites the project file before loading it.
    w.WriteProject(c.json);
    try {
      LoadProject(w.project);
      ADD_FAILURE() << "accepted";
    } catch (const ProjectError& e) {
      ASSERT_EQ(e.problems().size(), 1u) << e.what();
      EXPECT_EQ(e.problems()[0].place, c.place) << e.what();
      EXPECT_NE(e.problems()[0].rule.find(c.rule), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace mvpack
