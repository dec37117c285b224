// mvpack's own round trip: build a project, inspect the installer, build what inspect printed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "build.h"
#include "extract.h"
#include "inspect.h"
#include "lists_fixture.h"
#include "opened_installer.h"
#include "package_test_support.h"
#include "project.h"
#include "settings_fixture.h"
#include "verify.h"

namespace mvpack {
namespace {

namespace fs = std::filesystem;

// Removing the folder first means a run never sees files left behind by an earlier one.
fs::path Folder(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("mvpack-project-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir / "files");
  return dir;
}

// Written in binary so the bytes reach the file unchanged.
void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Builds a project with every setting and list filled, inspects the installer, and extracts it. It
// then rebuilds from the printed JSON and checks that the second installer matches the first where
// it matters.
TEST(MvpackProject, InspectOfABuildGivesTheProjectBackAndRebuildsTheSameSettings) {
  fs::path dir = Folder("roundtrip");
  Write(dir / "files" / "a.txt", std::string(3000, 'a'));
  Write(dir / "files" / "b.bin", "\x01\x02\x03");

  Project p;
  p.settings = mv::testing::FullSettings();
  p.settings.ExternalData = 0;
  p.settings.IntegrityCheck = 1;
  p.settings.MinProgressTime = 500;
  p.settings.BitmapSize = 50;
  p.product_flags2 = mv::testing::kAllGroupsFlags2;  // every colour group, enciphered
  p.lists = mv::testing::FullLists();
  // 4096 is the smallest chunk size the project check allows.
  p.chunk_size = 4096;
  for (const char* name : {"a.txt", "b.bin"}) {
    ProjectFile f;
    f.source = dir / "files" / name;
    f.record.name = name;
    f.record.date = {2026, 1, 2, 3, 4, 5};
    p.files.push_back(f);
  }
  mv::Bytes runtime = mv::testing::MakeTestPe({{".text"}, {".data"}, {".rdata"}, {".rsrc"}});
  mv::BuiltInstaller first = BuildInstaller(p, runtime);
  // The rest of the test assumes a sound installer, so a bad verdict stops it here with the
  // verifier's message.
  ASSERT_EQ(VerifyInstaller(first.file).kind, Verdict::kSound) << VerifyInstaller(first.file).message;

  // The files go in grouped by extension; inspect lists them in the package's order.
  nlohmann::json printed = InspectInstaller(first.file);
  EXPECT_EQ(printed["files"].size(), 2u);
  EXPECT_EQ(printed["files"][0]["name"], "b.bin");
  EXPECT_EQ(printed["files"][1]["name"], "a.txt");
  EXPECT_EQ(printed["files"][1]["size"], 3000);
  // With group_files off, the files keep the project's order and a.txt comes first.
  Project ungrouped = p;
  ungrouped.group_files = false;
  EXPECT_EQ(InspectInstaller(BuildInstaller(ungrouped, runtime).file)["files"][0]["name"], "a.txt");

  // inspect names the files where extract puts them: the two together rebuild the installer.
  EXPECT_EQ(printed["files"][1]["source"], "install/a.txt");
  ExtractInstaller(first.file, dir / "again");
  Project again = ProjectFromJson(printed, dir / "again");
  mv::BuiltInstaller second = BuildInstaller(again, runtime);

  OpenedInstaller a = OpenInstaller(first.file), b = OpenInstaller(second.file);
  EXPECT_EQ(a.settings_stream, b.settings_stream) << "the settings stream must come back byte for byte";
  EXPECT_EQ(a.header.blowfish_key, b.header.blowfish_key);
  EXPECT_EQ(a.header.file_sizes, b.header.file_sizes);
  EXPECT_EQ(a.lists, p.lists);
  // Inspecting the rebuild must print exactly what the first inspect printed, so a third build
  // from it would change nothing.
  EXPECT_EQ(InspectInstaller(second.file), printed);
}

// Encoder options are recorded in four bytes. Reading them back must give every field as written.
TEST(MvpackProject, BuildOptionBytesHoldEveryEncoderOptionAndReadOlderBuildsAsTheyWereMade) {
  struct Case {
    const char* what;
    EncoderOptions options;
  };
  const Case cases[] = {
      {"the defaults", EncoderOptions{}},
      {"the largest values", {9, true, 273, 64u << 20, {false, false}, 273}},
      {"the smallest values", {0, false, 2, 4096, {true, true}, 2}},
      {"code nice length above and below the nice length", {6, false, 200, 12288, {}, 3}},
      {"one nice length for all chunks", {6, false, 40, 6u << 20, {}, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case must survive a write and a read with every field intact.
    const auto read = RecordedBuildOptions(RecordBuildOptions(c.options));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->preset, c.options.preset);
    EXPECT_EQ(read->extreme, c.options.extreme);
    EXPECT_EQ(read->nice_length, c.options.nice_length);
    EXPECT_EQ(read->code_nice_length, c.options.code_nice_length);
    EXPECT_EQ(read->dictionary_size, c.options.dictionary_size);
    EXPECT_EQ(read->filters.x86, c.options.filters.x86);
    EXPECT_EQ(read->filters.store, c.options.filters.store);
  }
  // A build before the code chunks' own nice length: preset 9, nice length 32, 8 MiB dictionary.
  const auto older = RecordedBuildOptions({0x89, 32, 0, *DictionaryCode(8u << 20)});
  ASSERT_TRUE(older.has_value());
  EXPECT_EQ(older->nice_length, 32u);
  EXPECT_EQ(older->code_nice_length, 32u);
  EXPECT_EQ(older->dictionary_size, 8u << 20);
  // The same options always give the same bytes, so a rebuild's installer is the same.
  EXPECT_EQ(RecordBuildOptions({9, false, 32, 8u << 20, {}, 32}),
            (std::array<std::uint8_t, 4>{0x89, 32, 0, *DictionaryCode(8u << 20)}));
  // Out of range: a code nice length of 1 (bits 9-15 and 5-7 give 1), no mark.
  EXPECT_FALSE(RecordedBuildOptions({0x89, 32, 2, *DictionaryCode(8u << 20)}).has_value());
  // 0x09 differs from 0x89 only in the top bit of the first byte, and without that bit the bytes
  // are not taken as recorded options.
  EXPECT_FALSE(RecordedBuildOptions({0x09, 32, 0, *DictionaryCode(8u << 20)}).has_value());
  // A code nice length of 274 is above the largest allowed, 273, and is refused when recorded
  // instead of being written as bytes that cannot be read back.
  EXPECT_THROW(RecordBuildOptions({9, false, 32, 8u << 20, {}, 274}), std::invalid_argument);
}

// A project without buildDate gets the date of the build. A project that gives one keeps it, year
// 2001 here.
TEST(MvpackProject, BuildStampsTheBuildDateOnlyWhenTheProjectHasNone) {
  fs::path dir = Folder("date");
  mv::Bytes runtime = mv::testing::MakeTestPe({{".text"}, {".data"}, {".rdata"}, {".rsrc"}});
  Project stamped = ProjectFromJson(nlohmann::json::parse(R"({"settings": {"displayName": "D"}})"), dir);
  Project fixed = ProjectFromJson(
      nlohmann::json::parse(R"({"settings": {"buildDate": {"year": 2001, "month": 2, "day": 3, "options": "00000000"}}})"), dir);
  mv::BuiltInstaller built = BuildInstaller(stamped, runtime);
  EXPECT_GE(OpenInstaller(built.file).settings.BuildDate.year, 2026);
  // Without languages the installer still gets the one every package needs.
  ASSERT_EQ(OpenInstaller(built.file).lists.Languages.size(), 1u);
  EXPECT_EQ(OpenInstaller(built.file).lists.Languages[0].name, u"English");
  EXPECT_EQ(OpenInstaller(BuildInstaller(fixed, runtime).file).settings.BuildDate.year, 2001);
}

}  // namespace
}  // namespace mvpack
