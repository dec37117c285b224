#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "components/applets.h"
#include "components/com_servers.h"
#include "components/component_status.h"
#include "components/drivers.h"
#include "components/fonts.h"
#include "components/msi_packages.h"
#include "components/shared_files.h"

namespace mv {
namespace {

std::string N(std::u16string_view s) { return Utf16ToUtf8(s); }

TEST(SharedFiles, CountNameDropsOneMarkerOfEachKindInOrder) {
  struct Case {
    std::string entry, name;
  } cases[] = {
      {"C:\\S\\a.dll", "C:\\S\\a.dll"},
      {"C:\\S\\a.dll^", "C:\\S\\a.dll"},          // COM server
      {"C:\\S\\a.dll ", "C:\\S\\a.dll"},          // only counted
      {"C:\\S\\a.tlb\xA9", "C:\\S\\a.tlb"},      // type library
      {"C:\\S\\a.dll\xA9 ^", "C:\\S\\a.dll"},    // all three, in the order they are taken off
      {"C:\\S\\a.dll^^", "C:\\S\\a.dll^"},        // one of each only
      {"C:\\S\\a.dll^ \xA9", "C:\\S\\a.dll^ "},  // out of order: only the last is a marker
      {"|C:\\\xC3\xA9\\x.dll^", "|C:\\\xC3\xA9\\x.dll"},  // UTF-8 form, its last byte not a marker
  };
  for (const Case& c : cases) EXPECT_EQ(SharedCountName(c.entry), c.name) << c.entry;
}

TEST(SharedFiles, AReinstallationCountsOnlyWhatTheEarlierTextLacks) {
  struct Case {
    std::string earlier;
    std::vector<std::string> entries;
    std::vector<bool> counted;
    std::string text;
  } cases[] = {
      {"", {"C:\\a.dll", "C:\\b.dll^"}, {true, true}, "\"C:\\a.dll\";\"C:\\b.dll^\""},
      // The same installation again: nothing raised, nothing appended.
      {"\"C:\\a.dll\";\"C:\\b.dll^\"", {"C:\\a.dll", "C:\\b.dll^"}, {false, false},
       "\"C:\\a.dll\";\"C:\\b.dll^\""},
      // The marker is part of the match: a file now registered as a COM server is new.
      {"\"C:\\a.dll\"", {"C:\\a.dll^"}, {true}, "\"C:\\a.dll\";\"C:\\a.dll^\""},
      // Only the earlier text counts: a file listed twice in one run is counted twice.
      {"", {"C:\\a.dll", "C:\\a.dll"}, {true, true}, "\"C:\\a.dll\";\"C:\\a.dll\""},
      // A quoted name is not found inside a longer one.
      {"\"C:\\xa.dll\"", {"C:\\a.dll"}, {true}, "\"C:\\xa.dll\";\"C:\\a.dll\""},
  };
  for (const Case& c : cases) {
    SharedFileTally tally(c.earlier);
    std::vector<bool> counted;
    for (const std::string& e : c.entries) counted.push_back(tally.Count(e));
    EXPECT_EQ(counted, c.counted) << c.earlier;
    EXPECT_EQ(tally.text(), c.text) << c.earlier;
    EXPECT_EQ(ParseSharedFiles(tally.text()).size(), c.text.empty() ? 0u : std::count(c.text.begin(), c.text.end(), ';') + 1u);
  }
}

TEST(SharedFiles, CountsAndEntries) {
  struct Case {
    std::int64_t count;
    std::optional<std::uint32_t> written;
    bool used;
  } cases[] = {
      {2, 1, true},                // counted down, the file stays
      {1, 0, false},               // the last user: removed
      {0, std::nullopt, false},    // never below 0: left as it is, treated as unused
      {-3, std::nullopt, false},
      {5000000000ll, 0xFFFFFFFEu, true},
  };
  for (const Case& c : cases) {
    const SharedCountStep step = CountDownShared(c.count);
    EXPECT_EQ(step.new_count, c.written) << c.count;
    EXPECT_EQ(step.still_used, c.used) << c.count;
  }

  const std::string text = "\"C:\\S\\a.dll^\";\"C:\\S\\b.dll \";\"C:\\S\\c.tlb\xA9\";\"C:\\S\\d.dll\xA9 ^\";\"\";\"unterminated";
  const std::vector<SharedEntry> entries = {
      {"C:\\S\\a.dll", true, false, false},
      {"C:\\S\\b.dll", false, true, false},
      {"C:\\S\\c.tlb", false, false, true},
      {"C:\\S\\d.dll", true, true, true},
  };
  EXPECT_EQ(ParseSharedFiles(text), entries);
  EXPECT_EQ(ParseSharedFiles(SharedFilesText(entries)), entries) << "what is kept reads back as it was";
  EXPECT_EQ(SharedFilesText({}), "");
}

TEST(SharedFiles, OnlyASaneDwordIsACount) {
  struct Case {
    std::uint32_t type;
    std::vector<std::uint8_t> data;
    std::optional<std::uint32_t> count;
  } cases[] = {
      {4, {2, 0, 0, 0}, 2u},
      {4, {0, 0, 0, 0}, 0u},
      {4, {0xFF, 0xFF, 0xFF, 0x7F}, 0x7FFFFFFFu},
      {4, {0, 0, 0, 0x80}, std::nullopt},           // top bit set: a signed reader's negative count
      {4, {0xFF, 0xFF, 0xFF, 0xFF}, std::nullopt},
      {1, {'2', 0, 0, 0}, std::nullopt},            // REG_SZ "2"
      {11, {2, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},  // a QWORD
      {4, {2, 0}, std::nullopt},                     // a DWORD that is too short
      {4, {}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SaneSharedCount(c.type, c.data.data(), c.data.size()), c.count) << c.type << "/" << c.data.size();
}

TEST(Fonts, FaceNamesThatCanNameAValue) {
  EXPECT_EQ(FontsKeyPath(true), u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
  EXPECT_EQ(FontsKeyPath(false), u"Software\\Microsoft\\Windows\\CurrentVersion\\Fonts");
  struct Case {
    std::u16string face;
    bool accepted;
  } cases[] = {
      {u"DejaVu Sans (TrueType)", true},
      {u"Odd\\Name", true},  // a backslash stays inside the value's name
      {u"", false},            // would be the key's unnamed value
      {std::u16string(u"A\0B", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(FaceNameProblem(c.face).empty(), c.accepted) << N(c.face);
  EXPECT_EQ(ProductFontEntry("Face", "face.ttf"), "\"Face\" \"face.ttf\" ");
}

TEST(MsiPackages, ResultLinesAndTheRemovalList) {
  EXPECT_EQ(MsiResultLine(u"C:\\P\\a.msi", 0, u""), u"Installing MSI package \"C:\\P\\a.msi\"...OK\r\n");
  EXPECT_EQ(MsiResultLine(u"C:\\P\\a.msi", 1603, u"Fatal error during installation."),
            u"Installing MSI package \"C:\\P\\a.msi\"...FAILED code 1603: Fatal error during installation.\r\n");
  EXPECT_EQ(MsiResultLine(u"x.msi", kMsiCrashed, u"Catastrophic failure"),
            u"Installing MSI package \"x.msi\"...FAILED code 2147549183: Catastrophic failure\r\n");
  EXPECT_EQ(MsiRemovalLine("C:\\P\\a.msi", 3), "\"C:\\P\\a.msi\",3");

  struct Case {
    std::string line;
    std::optional<MsiRemoval> removal;
  } cases[] = {
      {"\"C:\\P\\a.msi\",3", MsiRemoval{"C:\\P\\a.msi", 3}},
      {"\"C:\\P,Q\\a.msi\",5", MsiRemoval{"C:\\P,Q\\a.msi", 5}},  // a comma inside the path
      {"\"C:\\P,Q\\a.msi\"", MsiRemoval{"C:\\P,Q\\a.msi", 2}},
      {"C:\\P\\a.msi,4", MsiRemoval{"C:\\P\\a.msi", 4}},        // without quotes
      {"C:\\P\\a.msi,x", MsiRemoval{"C:\\P\\a.msi", 2}},        // a level that is no number
      {"\"\",3", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseMsiRemovalLine(c.line), c.removal) << c.line;
    if (c.removal) {
      EXPECT_EQ(ParseMsiRemovalLine(MsiRemovalLine(c.removal->path, c.removal->level)), c.removal);
    }
  }
}

TEST(Applets, NamesIdentifiersAndKeys) {
  const std::u16string clsid = u"{12345678-9ABC-DEF0-1234-56789abcdef0}";
  const AppletPlan plan = PlanApplet("Tool Settings", u"C:\\P\\tool.cpl", u"-page 2", clsid);
  EXPECT_EQ(plan.error, 0);
  EXPECT_TRUE(plan.refusal.empty());
  const std::vector<AppletKey> keys = {
      {u"\\HKLM\\Software\\Classes\\CLSID\\" + clsid, u"Tool Settings", true},
      {u"\\HKLM\\Software\\Classes\\CLSID\\" + clsid + u"\\DefaultIcon", u"C:\\P\\tool.cpl", false},
      {u"\\HKLM\\Software\\Classes\\CLSID\\" + clsid + u"\\Shell\\Open\\Command", u"\"C:\\P\\tool.cpl\" -page 2", false},
      {u"\\HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\" + clsid,
       u"Tool Settings", true},
  };
  EXPECT_EQ(plan.keys, keys);
  // Without S5 the command is the quoted path alone; without S2 the name is the file's.
  const AppletPlan bare = PlanApplet("", u"C:\\P\\tool.v2.cpl", u"", clsid);
  EXPECT_EQ(bare.name, u"tool.v2");
  EXPECT_EQ(bare.keys.at(2).value, u"\"C:\\P\\tool.v2.cpl\"");

  struct Case {
    std::string name;
    std::u16string destination, clsid;
    int error;
    bool refused;
  } cases[] = {
      {"", u"C:\\P\\.cpl", clsid, 78, false},  // no name at all
      {"X", u"C:\\P\\x.cpl", u"", 79, false},
      {"X", u"C:\\P\\x.cpl", u"{12345678-9ABC-DEF0-1234-56789abcdef0}\\..\\..\\Run", 0, true},
      {"X", u"C:\\P\\x.cpl", u"..\\Explorer", 0, true},
      {"X", u"C:\\P\\x.cpl", u"12345678-9ABC-DEF0-1234-56789abcdef0", 0, true},  // no braces
      {"X", u"C:\\P\\x.cpl", u"{12345678-9ABC-DEF0-1234-56789abcdefg}", 0, true},
  };
  for (const Case& c : cases) {
    const AppletPlan p = PlanApplet(c.name, c.destination, u"", c.clsid);
    EXPECT_EQ(p.error, c.error) << N(c.clsid);
    EXPECT_EQ(!p.refusal.empty(), c.refused) << N(c.clsid);
    EXPECT_TRUE(p.keys.empty()) << N(c.clsid);
  }
}

TEST(Drivers, ResultTexts) {
  struct Case {
    bool ok;
    std::u16string inf;
    std::uint32_t error;
    std::u16string system, text;
  } cases[] = {
      {true, u"", 0, u"", u"OK, but resulting filepath is unknown\r\n"},
      {true, u"C:\\windows\\inf\\oem3.inf", 0, u"", u"OK\r\nFinal driver location: C:\\windows\\inf\\oem3.inf\r\n"},
      {false, u"", 0xE000022F, u"", u"FAILED!  Code 3758096943: The INF does not contain digital signature information.\r\n"},
      {false, u"", 0xE000022F, u"No catalog.", u"FAILED!  Code 3758096943: No catalog.\r\n"},  // the system's own text first
      {false, u"", 2, u"File not found.", u"FAILED!  Code 2: File not found.\r\n"},
      {false, u"", 5, u"", u"FAILED!  Code 5: \r\n"},  // the signature text is only for its error
  };
  for (const Case& c : cases) EXPECT_EQ(DriverResultText(c.ok, c.inf, c.error, c.system), c.text) << c.error;
}

TEST(ComServers, TheRegistrarThenTheServersOwnResult) {
  EXPECT_EQ(RegistrarCommand(u"C:\\Windows\\system32\\regsvr32.exe", u"/s", u"C:\\P\\a b.dll"),
            u"\"C:\\Windows\\system32\\regsvr32.exe\" /s \"C:\\P\\a b.dll\"");
  constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);
  struct Case {
    std::optional<std::uint32_t> registrar;
    std::optional<std::int32_t> entry;
    std::int64_t result;
    std::u16string text;
  } cases[] = {
      {0u, std::nullopt, 0, u"OK\r\n"},
      {3u, 0, 0, u"OK\r\n"},                                      // the entry point registered it
      {3u, 1, 0, u"OK\r\n"},                                      // S_FALSE succeeds too
      {5u, kFail, kFail, u"FAILED, code -2147467259\r\n"},        // its error is not taken as success
      {4u, std::nullopt, 4, u"FAILED, code 4\r\n"},               // no entry point: regsvr32's code
      {std::nullopt, std::nullopt, -1, u"FAILED, code -1\r\n"},   // regsvr32 did not start
      {std::nullopt, 0, 0, u"OK\r\n"},
  };
  for (const Case& c : cases) {
    const std::int64_t result = ComRegistrationResult(c.registrar, c.entry);
    EXPECT_EQ(result, c.result) << c.registrar.value_or(99) << "/" << c.entry.value_or(99);
    EXPECT_EQ(ComRegistrationText(result), c.text);
  }
}

TEST(ComponentStatus, TheItemInThePattern) {
  EXPECT_EQ(ComponentStatus(u"Registering <file>...", u"a.dll"), u"Registering a.dll...");
  EXPECT_EQ(ComponentStatus(u"", u"a.dll"), u"a.dll");
  EXPECT_EQ(ComponentStatus(u"Registering...", u"a.dll"), u"a.dll");
}

}  // namespace
}  // namespace mv
