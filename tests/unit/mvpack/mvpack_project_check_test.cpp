// mvpack build checks the whole project before it writes a byte: every problem is listed with its
// place and rule, and nothing is written anywhere.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_workspace.h"
#include "project.h"

namespace mvpack {
namespace {

namespace fs = std::filesystem;
using testing::Workspace;

// One expected problem: the place must match exactly, while rule only has to occur somewhere in
// the problem's rule text.
struct Expected {
  std::string place;
  std::string rule;  // a part of the rule's text
};

// Builds `json` in a workspace holding a.bin, b.bin and a folder "dir"; the build must fail with
// exactly the expected problems and leave the folder as it was.
void ExpectRefused(const std::string& json, const std::vector<Expected>& expected) {
  // Each refused project is checked twice: through the command line, and through LoadProject,
  // which must report the same problems as data.
  SCOPED_TRACE(json);
  Workspace w("check");
  // b.bin and the folder "dir" give the cases a second readable source, a second file for
  // duplicate places, and a folder to name as a source.
  testing::WriteBytes(w.dir / "b.bin", mv::testing::Filler(10, 2));
  fs::create_directories(w.dir / "dir");
  w.WriteProject(json);
  std::string err;
  // A refused build exits with 1.
  EXPECT_EQ(w.Build(w.installer, &err), 1);
  EXPECT_FALSE(fs::exists(w.installer));
  // Nothing is written: no installer appears and no temporary file is left in the folder.
  EXPECT_EQ(w.Leftovers(), std::vector<std::string>{});
  // Messages must be mvpack's own wording, never the text of a json library exception.
  EXPECT_EQ(err.find("json.exception"), std::string::npos) << err;
  try {
    LoadProject(w.project);
    ADD_FAILURE() << "accepted";
  } catch (const ProjectError& e) {
    // Problems are compared by index, so both their count and their order are part of what is
    // checked.
    ASSERT_EQ(e.problems().size(), expected.size()) << e.what();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(e.problems()[i].place, expected[i].place) << e.what();
      // The rule is matched as a fragment, which lets cases give only the distinctive part, such
      // as "from 2 to 273".
      EXPECT_NE(e.problems()[i].rule.find(expected[i].rule), std::string::npos) << e.what();
      // The command line prints each problem as "place: rule".
      EXPECT_NE(err.find(e.problems()[i].place + ": " + e.problems()[i].rule), std::string::npos) << err;
    }
  }
}

// Wraps fields into a one-file project whose source is a.bin. For example, OneFile(R"("kind": 2)")
// gives {"files": [{"source": "a.bin", "kind": 2}]}.
std::string OneFile(const std::string& fields) { return R"({"files": [{"source": "a.bin", )" + fields + "}]}"; }

TEST(MvpackProjectCheck, EachBadValueIsRefusedWithItsPlaceAndRule) {
  // The value after "not " is quoted as the JSON spelled it, so the string "1" shows with its
  // quotes and 4294967296 is not wrapped to 0.
  const std::string u32 = "expected an integer from 0 to 4294967295, not ";
  const std::string kind_rule = "is not one the installer accepts";
  // Most cases give one problem. The impossible date gives two in order, day then time, and the
  // samePlace case reports its bad type before the duplicate place it fails to excuse.
  const struct {
    std::string json;
    std::vector<Expected> expected;
  } cases[] = {
      // Numbers: of the right type and in range, never rounded or wrapped.
      {OneFile(R"("kind": 1.5)"), {{"files[0].kind", u32 + "1.5"}}},
      {OneFile(R"("kind": -1)"), {{"files[0].kind", u32 + "-1"}}},
      {OneFile(R"("kind": 4294967296)"), {{"files[0].kind", u32 + "4294967296"}}},
      {OneFile(R"("kind": "1")"), {{"files[0].kind", u32 + "\"1\""}}},
      {OneFile(R"("flags": -1)"), {{"files[0].flags", u32 + "-1"}}},
      {R"({"package": {"chunkSize": -5}})", {{"package.chunkSize", "expected an integer from 4096 to 67108864, not -5"}}},
      {R"({"package": {"chunkSize": 4294967296}})", {{"package.chunkSize", "from 4096 to 67108864"}}},
      {R"({"package": {"dictionarySize": 4095}})", {{"package.dictionarySize", "from 4096 to 67108864"}}},
      {R"({"package": {"dictionarySize": 1610612736}})", {{"package.dictionarySize", "from 4096 to 67108864"}}},
      {R"({"package": {"dictionarySize": 10000000}})", {{"package.dictionarySize", "a size an xz stream can name"}}},
      {R"({"package": {"preset": 12}})", {{"package.preset", "from 0 to 9"}}},
      {R"({"package": {"niceLength": 1}})", {{"package.niceLength", "from 2 to 273"}}},
      {R"({"package": {"codeNiceLength": 274}})", {{"package.codeNiceLength", "from 2 to 273"}}},
      {R"({"package": {"groupFiles": 1}})", {{"package.groupFiles", "expected true or false"}}},
      {R"({"package": {"blowfishKey": "abc"}})", {{"package.blowfishKey", "112 hexadecimal digits"}}},
      {R"({"package": {"version": "abc"}})", {{"package.version", "format version 50.0 only"}}},
      {R"({"settings": {"integrityCheck": 7}})", {{"settings.integrityCheck", "expected 0 (none), 1"}}},
      {R"({"settings": {"externalData": 2}})", {{"settings.externalData", "expected 0 or 1"}}},
      {R"({"settings": {"displayName": 5}})", {{"settings.displayName", "expected a string"}}},
      {R"({"settings": {"noDowngradeBelow": "one"}})", {{"settings.noDowngradeBelow", "expected a version"}}},
      {R"({"settings": {"minProgressTime": 10000}})", {{"settings", "code 19: MinProgressTime is 10,000 or more"}}},
      {R"({"settings": {"buildDate": {"year": 2026, "month": 2, "day": 30}}})", {{"settings.buildDate", "not a day"}}},
      {R"({"settings": {"dialogBG": "#102030"}})", {{"settings.dialogBG", "left out of the package: its group is off"}}},
      {R"({"settings": {"registryScript": "\\HKLM\\Software\\A\r\n\\HKLM\\Software\\A,V,1,x,9\r\n"}})",
       {{"settings.registryScript", "record 2 \"\\HKLM\\Software\\A,V,1,x,9\" is not one the installer can apply"}}},
      {R"({"settings": {"firewallRules": "8080;Web;3;0\r\n8081;Three fields;3\r\n"}})",
       {{"settings.firewallRules", "the installer would stop as damaged (code 90)"}}},
      // Kinds and flags the installer accepts.
      {OneFile(R"("kind": 2)"), {{"files[0].kind", "kind 2 " + kind_rule}}},
      {OneFile(R"("kind": 99)"), {{"files[0].kind", "kind 99 " + kind_rule}}},
      {OneFile(R"("flags": 256)"), {{"files[0].flags", "bits above 128"}}},
      // Components the installer would refuse: a font without a face name, an applet without a name
      // or class identifier (codes 78 and 79 to the installer), an identifier naming another key.
      {OneFile(R"("kind": 4)"), {{"files[0].version", "a font's face name: The font has no face name."}}},
      {OneFile(R"("kind": 4, "version": "A\u0000B")"), {{"files[0].version", "NUL character"}}},
      {OneFile(R"("kind": 12, "name": ".cpl", "workingFolder": "{12345678-9ABC-DEF0-1234-56789ABCDEF0}")"),
       {{"files[0].version", "an applet needs a name"}}},
      {OneFile(R"("kind": 12, "name": "x.cpl")"), {{"files[0].workingFolder", "an applet needs its class identifier"}}},
      {OneFile(R"("kind": 12, "name": "x.cpl", "workingFolder": "{12345678-9ABC-DEF0-1234-56789ABCDEF0}\\..\\Run")"),
       {{"files[0].workingFolder", "is not of the form {XXXXXXXX-"}}},
      // Names and destinations that stay below their folder and that Windows can create.
      {OneFile(R"("name": "../../evil.txt")"), {{"files[0].name", "\"..\" in \"../../evil.txt\" leaves the folder"}}},
      {OneFile(R"("name": "/etc/evil.txt")"), {{"files[0].name", "absolute path"}}},
      {OneFile(R"("name": "C:\\Windows\\evil.txt")"), {{"files[0].name", "drive letter"}}},
      {OneFile(R"("name": "ab?.txt")"), {{"files[0].name", "the character ?"}}},
      {OneFile(R"("name": "sub\\NUL.txt")"), {{"files[0].name", "\"NUL.txt\" in \"sub\\NUL.txt\" is a device name"}}},
      {OneFile(R"("name": " a.txt")"), {{"files[0].name", "a blank at its start or end"}}},
      {OneFile(R"("name": "")"), {{"files[0].name", "a file needs a name"}}},
      {OneFile(R"("name": "sub\\")"), {{"files[0].name", "no file name"}}},
      {OneFile(R"("destination": "..\\..\\Windows\\")"), {{"files[0].destination", "leaves the folder"}}},
      {OneFile(R"("destination": "C:\\Windows\\")"), {{"files[0].destination", "drive letter"}}},
      {OneFile(R"("destination": "a|b.txt")"), {{"files[0].destination", "the character |"}}},
      // A new name ending in "/" names no file (found by fuzz_project).
      {OneFile(R"("destination": "ewn .tx/")"), {{"files[0].destination", "no file name in \"ewn .tx/\""}}},
      // Dates that exist.
      {OneFile(R"("date": [2020, 13, 40, 25, 61, 61])"),
       {{"files[0].date", "2020-13-40 is not a day"}, {"files[0].date", "time 25:61:61 is outside"}}},
      {OneFile(R"("date": [70000, 1, 1, 0, 0, 0])"), {{"files[0].date", "year 70000 is outside 1601 to 30827"}}},
      {OneFile(R"("date": [2024, 0, 5, 0, 0, 0])"), {{"files[0].date", "month 0 means no date"}}},
      {OneFile(R"("date": [2024, 1, 5, -1, 3, 0])"), {{"files[0].date", "hour -1, minute 0"}}},
      {OneFile(R"("date": [2024, 1, 5, 0, 1.5, 0])"), {{"files[0].date[4]", "not 1.5"}}},
      {OneFile(R"("kind": 6, "version": "one")"), {{"files[0].version", "expected a version"}}},
      // Two files installed to one place.
      {R"({"files": [{"source": "a.bin", "name": "same.txt"}, {"source": "b.bin", "name": "SAME.txt"}]})",
       {{"files[1]", "installs to the same place as files[0] (install/SAME.txt)"}}},
      {R"({"files": [{"source": "a.bin"}, {"source": "b.bin", "destination": "sub\\"},
                     {"source": "b.bin", "destination": "Sub\\"}]})",
       {{"files[2]", "same place as files[1] (install/Sub/b.bin)"}}},
      // ... unless the later entry says so; "samePlace" must then be true or false.
      {R"({"files": [{"source": "a.bin", "name": "same.txt"}, {"source": "b.bin", "name": "SAME.txt", "samePlace": true},
                     {"source": "a.bin", "name": "same.txt", "samePlace": 1}]})",
       {{"files[2].samePlace", "expected true or false"}, {"files[2]", "same place as files[0] (install/same.txt)"}}},
      // Sources that can be read.
      {R"({"files": [{"source": "missing.bin"}]})", {{"files[0].source", "No such file or directory"}}},
      {R"({"files": [{"source": "dir"}]})", {{"files[0].source", "is a folder"}}},
      {R"({"files": [{"source": "/dev/null"}]})", {{"files[0].source", "is not a regular file"}}},
      {R"({"files": [{"name": "x"}]})", {{"files[0].source", "is required"}}},
      // Keys and lists.
      {R"({"pakage": {}})", {{"pakage", "is not a known key"}}},
      {OneFile(R"("colour": 1)"), {{"files[0].colour", "is not a known key"}}},
      {R"({"": 3})", {{"\"\"", "is not a known key"}}},  // the key "" is named as such
      {OneFile(R"("": 1)"), {{"files[0].\"\"", "is not a known key"}}},
      {OneFile(R"("date": [1, 2])"), {{"files[0].date", "expected [year, month, day"}}},
      {R"({"lists": {"deletions": [{"condition": 1, "comparison": "2026/13/01"}]}})",
       {{"lists.deletions[0].comparison", "expected a date"}}},
  };
  // Each case runs in a fresh workspace, so one case's files cannot affect another.
  for (const auto& c : cases) ExpectRefused(c.json, c.expected);
}

// All problems of one project come in a single error. The expected order shows that package and
// displayName come first, then lists, then file kinds and names, then settings.integrityCheck, and
// unreadable sources last.
TEST(MvpackProjectCheck, EveryProblemOfAProjectIsListedAtOnce) {
  // Two problems in package, two in settings, two in lists and three across two files, nine in
  // all.
  ExpectRefused(R"({"package": {"chunkSize": -5, "preset": 10},
                    "settings": {"displayName": 5, "integrityCheck": 7},
                    "lists": {"shortcuts": [{"name": 1}, {"keep": 256}]},
                    "files": [{"source": "a.bin", "kind": 2}, {"source": "missing.bin", "name": "../x"}]})",
                {{"package.chunkSize", "not -5"},
                 {"package.preset", "not 10"},
                 {"settings.displayName", "expected a string"},
                 {"lists.shortcuts[0].name", "expected a string"},
                 {"lists.shortcuts[1].keep", "not 256"},
                 {"files[0].kind", "kind 2"},
                 {"files[1].name", "leaves the folder"},
                 {"settings.integrityCheck", "expected 0"},
                 {"files[1].source", "No such file or directory"}});
}

TEST(MvpackProjectCheck, TheProjectFileIsJsonWithComments) {
  Workspace w("json");
  // Line and block comments are accepted, and a project without files still builds.
  w.WriteProject("{ // the package\n \"package\": {\"preset\": 1} /* and no files */ }");
  EXPECT_EQ(w.Build(w.installer), 0);
  // A trailing comma is refused.
  w.WriteProject("{\"package\": {\"preset\": 1},}");
  std::string err;
  EXPECT_EQ(w.Build(w.dir / "other.exe", &err), 1);
  // Column 27 is the closing brace that follows the comma in {"package": {"preset": 1},}, counting
  // from 1 at the opening brace.
  EXPECT_NE(err.find("project.json: not valid JSON: parse error at line 1, column 27"), std::string::npos) << err;
  // The parse error is reported in mvpack's own words, with no json library exception text.
  EXPECT_EQ(err.find("json.exception"), std::string::npos) << err;
}

}  // namespace
}  // namespace mvpack
