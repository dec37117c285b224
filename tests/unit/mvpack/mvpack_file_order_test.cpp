// The order of a project's files in the package: grouped by the installed name's extension, files
// of one name side by side, with the author's order kept where it can matter.
#include <gtest/gtest.h>

#include "file_order.h"

namespace mvpack {
namespace {

// A file entry with kind 0 and no destination unless given.
struct File {
  const char* name;
  std::uint32_t kind = 0;
  const char16_t* destination = u"";
};

// Only the record's name, kind and destination are set; each ProjectFile is otherwise
// default-constructed.
std::vector<ProjectFile> Files(std::initializer_list<File> list) {
  std::vector<ProjectFile> files;
  for (const File& f : list) {
    ProjectFile p;
    p.record.name = f.name;
    p.record.destination_kind = f.kind;
    p.record.destination = f.destination;
    files.push_back(p);
  }
  return files;
}

// The result lists input indices in package order. For example, a.txt, b.bin, c.txt, d.bin, e
// gives 4, 1, 3, 0, 2: the name without an extension first, then .bin, then .txt, each group kept
// in project order. Kinds 4, 7, 8, 10, 11 and 12, and %variables% in a name or new name, are
// barriers. Files are only regrouped inside the runs between barriers, and a barrier keeps its own
// index. So the .msi case gives 1, 0, then 2, then 4, 3.
TEST(MvpackFileOrder, GroupsByInstalledExtensionThenNameAndKeepsTheAuthorsOrderWhereItMatters) {
  struct Case {
    const char* what;
    std::vector<ProjectFile> files;
    std::vector<std::size_t> expected;
  };
  const std::vector<Case> cases = {
      {"empty", Files({}), {}},
      {"by extension, stable within a group",
       Files({{"a.txt"}, {"b.bin"}, {"c.txt"}, {"d.bin"}, {"e"}}), {4, 1, 3, 0, 2}},
      {"within a group by installed name, files of one name in several folders side by side",
       Files({{"x64\\zlib.dll"}, {"x64\\b.dll"}, {"x86\\ZLIB.dll"}, {"x86\\B.dll"}, {"a.dll"}}), {4, 1, 3, 0, 2}},
      {"a group holding a name beyond ASCII keeps the project's order (Windows may fold it to another)",
       Files({{"b.dll"}, {"\xc4\xb1.dll"}, {"a.dll"}, {"z.txt"}, {"a.txt"}}), {0, 1, 2, 4, 3}},
      {"case and folders do not split a group", Files({{"x\\A.TXT"}, {"b.dll"}, {"y\\c.Txt"}}), {1, 0, 2}},
      {"a new name decides the extension, a destination folder does not",
       Files({{"a.txt", 0, u"a.dll"}, {"b.txt", 0, u"sub\\dir"}, {"c.dll"}}), {0, 2, 1}},
      {"the same place twice keeps its order (new name and name)",
       Files({{"z.dll", 0, u"lib.DLL"}, {"a.txt"}, {"sub\\lib.dll"}}), {0, 2, 1}},
      {"files used once written stay in place and nothing passes them",
       Files({{"a.txt"}, {"b.cab"}, {"setup.msi", 11}, {"c.txt"}, {"d.cab"}}), {1, 0, 2, 4, 3}},
      {"every acting kind is a barrier",
       Files({{"b.z"}, {"f.ttf", 4}, {"b.y"}, {"c.dll", 7}, {"b.x"}, {"t.tlb", 8}, {"b.w"}, {"d.inf", 10},
              {"b.v"}, {"a.cpl", 12}, {"b.u"}}),
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"a variable in the name or new name is a barrier",
       Files({{"b.txt"}, {"%App%.exe"}, {"a.bin"}, {"c.txt", 0, u"%Name%"}, {"z.txt"}, {"a.bin"}}),
       {0, 1, 2, 3, 5, 4}},
      {"extensions beyond ASCII form one group",
       Files({{"|x.d\xc3\xa4t"}, {"a.txt"}, {"y.txt", 0, u"y.D\u00c4T"}}), {1, 0, 2}},
  };
  // Each case names itself in the failure message, so a wrong order shows which rule broke.
  for (const Case& c : cases) EXPECT_EQ(GroupedFileOrder(c.files), c.expected) << c.what;
}

TEST(MvpackFileOrder, WhatTheFilesHoldGroupsThemBeforeTheirExtension) {
  // The second argument gives each file's content kind, in the same order as the files.
  constexpr auto O = ContentKind::kOther, X = ContentKind::kX86Code, C = ContentKind::kCompressed;
  const std::vector<ProjectFile> files =
      Files({{"a.zip"}, {"b.exe"}, {"c.txt"}, {"d.dll"}, {"e.dat"}, {"f.txt"}, {"g.ttf", 4}, {"h.png"}, {"i.exe"}});
  // Before the barrier g.ttf (index 6) the order is the Other files (2, 5), then x86 code sorted
  // by extension (e.dat, d.dll, b.exe = 4, 3, 1), then compressed (0). After the barrier, x86 code
  // (8) again comes before compressed (7).
  EXPECT_EQ(GroupedFileOrder(files, std::vector{C, X, O, X, X, O, O, C, X}),
            (std::vector<std::size_t>{2, 5, 4, 3, 1, 0, 6, 8, 7}));
}

}  // namespace
}  // namespace mvpack
