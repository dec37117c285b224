#include "engine/association_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "engine/classes_store_fixture.h"

namespace mv {
namespace {

using testing::MemoryClassesStore;

TEST(AssociationRules, BackupNameVerbsLanguageAndLine) {
  EXPECT_EQ(AssociationBackupName(u"Acme"), u"Acme Backup");
  // Backslashes and control characters are dropped, not replaced: "Acme\Pro\r\n\t2" becomes
  // "AcmePro2" before " Backup" is added.
  EXPECT_EQ(AssociationBackupName(u"Acme\\Pro\r\n\t2"), u"AcmePro2 Backup");
  // An empty product name is not refused; the suffix keeps its leading space.
  EXPECT_EQ(AssociationBackupName(u""), u" Backup");

  const struct {
    std::u16string verbs;
    std::vector<std::u16string> split;
  } verbs[] = {
      {u"open", {u"open"}},
      {u"open,print", {u"open", u"print"}},
      {u" open , print\t,", {u"open", u"print"}},
      {u",,", {}},
      {u"", {}},
      {u"play now", {u"play now"}},
  };
  // Each piece is trimmed and empty pieces are dropped, so ",," and "" both give no verbs, while
  // the inner space of "play now" stays.
  for (const auto& c : verbs) EXPECT_EQ(SplitVerbs(c.verbs), c.split) << Utf16ToUtf8(c.verbs);

  // An empty language matches any language, and the comparison ignores case.
  EXPECT_TRUE(AssociationLanguageMatches(u"", u"English"));
  EXPECT_TRUE(AssociationLanguageMatches(u"english", u"English"));
  EXPECT_FALSE(AssociationLanguageMatches(u"Deutsch", u"English"));

  EXPECT_EQ(AssociationExtension(u"acme"), u".acme");
  EXPECT_EQ(AssociationExtension(u".acme"), u".acme");
  // Extension, file type and verb in UTF-8; the icon in path encoding.
  EXPECT_EQ(AssociationLine(u".caf\u00e9", u"Acme.Doc", u"open", u"C:\\Caf\u00e9\\a.exe,0"),
            ".caf\xC3\xA9~!~Acme.Doc~!~open~!~|C:\\Caf\xC3\xA9\\a.exe,0");
  EXPECT_EQ(AssociationLine(u".acme", u"Acme.Doc", u"open", u""), ".acme~!~Acme.Doc~!~open~!~");
  // Only kind 1 gives the machine scope; 0 and 2 both give the user scope.
  EXPECT_EQ(AssociationScope(1), ClassesScope::kMachine);
  EXPECT_EQ(AssociationScope(0), ClassesScope::kUser);
  EXPECT_EQ(AssociationScope(2), ClassesScope::kUser);
}

TEST(AssociationRules, KeyNames) {
  // "~!" inside a name is allowed, but "~!~" (the line separator) is not. Length 255 passes and
  // 256 fails.
  for (const std::u16string& good : std::vector<std::u16string>{u".acme", u"Acme.Document.1", u"play now", u"a~!b", u"!~open~", std::u16string(255, u'x')})
    EXPECT_TRUE(IsClassKeyName(good)) << Utf16ToUtf8(good);
  for (const std::u16string& bad : std::vector<std::u16string>{u"", u"CLSID\\{0}", u"a\rb", u"a~!~b", u"open~!", u"~!", std::u16string(256, u'x')})
    EXPECT_FALSE(IsClassKeyName(bad)) << Utf16ToUtf8(bad);
}

// One installation run against the store: the log and the lines it gave.
struct Installation {
  // Declared before installer, so the reference is bound by the time installer's initializer
  // passes it on.
  MemoryClassesStore& store;
  std::u16string log;
  std::vector<std::string> lines;
  // The three callbacks append log text, collect each record line, and format an error code as
  // "error N", which the log checks below match.
  AssociationInstaller installer{store, u"Acme Backup",
                                 {[this](std::u16string_view t) { log += t; },
                                  [this](std::string l) { lines.push_back(std::move(l)); },
                                  [](long e) { return u"error " + Decimal(e); }}};
  explicit Installation(MemoryClassesStore& s) : store(s) {}
  // Returns *this so records can be chained on one installer, as the shared-type case does.
  Installation& Install(const AssociationInput& in) {
    installer.Install(in);
    return *this;
  }
};

// icon is what goes into DefaultIcon, while icon_record is what ends each record line
// ("acme.exe,1").
AssociationInput Record(std::u16string file_type, std::uint32_t kind = 1, std::u16string verbs = u"open") {
  AssociationInput in;
  in.kind = kind;
  in.extension = u"acme";
  in.file_type = std::move(file_type);
  in.description = u"Acme document";
  in.verbs = std::move(verbs);
  in.verb_label = u"&Open";
  in.command = u"\"C:\\Acme\\acme.exe\" \"%1\"";
  in.icon = u"C:\\Acme\\acme.exe,1";
  in.icon_record = u"acme.exe,1";
  return in;
}

TEST(Associations, AnOwnedTypeGetsEveryKeyAndALinePerVerb) {
  MemoryClassesStore store;
  Installation run(store);
  // "open, print" splits into two verbs, so two command keys and two record lines are expected.
  run.Install(Record(u"Acme.Doc", 1, u"open, print"));
  EXPECT_EQ(store.Get(u".acme"), u"Acme.Doc");
  EXPECT_EQ(store.Get(u".acme\\OpenWithProgids", u"Acme.Doc"), u"");
  EXPECT_EQ(store.Get(u"Acme.Doc"), u"Acme document");
  EXPECT_EQ(store.Get(u"Acme.Doc\\DefaultIcon"), u"C:\\Acme\\acme.exe,1");
  EXPECT_EQ(store.Get(u"Acme.Doc\\shell"), u"open") << "the first verb is the default action";
  EXPECT_EQ(store.Get(u"Acme.Doc\\shell\\open"), u"&Open");
  EXPECT_EQ(store.Get(u"Acme.Doc\\shell\\open\\command"), u"\"C:\\Acme\\acme.exe\" \"%1\"");
  EXPECT_EQ(store.Get(u"Acme.Doc\\shell\\print\\command"), u"\"C:\\Acme\\acme.exe\" \"%1\"");
  // The shell key had no default before this run, so the run's own first verb is not taken as a
  // backup.
  EXPECT_EQ(store.Get(u"Acme.Doc\\shell", u"Acme Backup"), u"<none>") << "this run's own first verb is no backup";
  EXPECT_EQ(run.lines, (std::vector<std::string>{".acme~!~Acme.Doc~!~open~!~acme.exe,1",
                                                 ".acme~!~Acme.Doc~!~print~!~acme.exe,1"}));
  // One "Open With" entry per record, then one "Associated" entry per verb.
  EXPECT_EQ(run.log,
            u".acme Open With \"C:\\Acme\\acme.exe\" \"%1\"\r\n"
            u"Associated .acme with \"C:\\Acme\\acme.exe\" \"%1\" (verb=open)\r\n"
            u"Associated .acme with \"C:\\Acme\\acme.exe\" \"%1\" (verb=print)\r\n");
}

// The backup holds what was there before the product: a changed value once, an unchanged one never,
// and a second installation does not save the product's own value over it.
TEST(Associations, ReassociationBacksUpTheOldTypeOnce) {
  // Prior values for the extension and for the open command, both different from what Record
  // writes, so both should be backed up.
  MemoryClassesStore store;
  store.Put(u".acme", u"", u"Old.Type");
  store.Put(u"Acme.Doc\\shell\\open\\command", u"", u"old.exe %1");
  Installation(store).Install(Record(u"Acme.Doc"));
  EXPECT_EQ(store.Get(u".acme"), u"Acme.Doc");
  EXPECT_EQ(store.Get(u".acme", u"Acme Backup"), u"Old.Type");
  EXPECT_EQ(store.Get(u"Acme.Doc\\shell\\open\\command", u"Acme Backup"), u"old.exe %1");
  EXPECT_EQ(store.Get(u"Acme.Doc", u"Acme Backup"), u"<none>") << "no description before: nothing to keep";

  // The second run finds the product's own values in place, and the backups must still hold the
  // pre-product ones.
  Installation(store).Install(Record(u"Acme.Doc"));
  EXPECT_EQ(store.Get(u".acme", u"Acme Backup"), u"Old.Type");
  EXPECT_EQ(store.Get(u"Acme.Doc\\shell\\open\\command", u"Acme Backup"), u"old.exe %1");

  // Two records of one run sharing a file type: the second's icon replaces the first's, which was
  // never the user's and is not kept as a backup.
  MemoryClassesStore shared;
  shared.Put(u"Acme.Doc\\DefaultIcon", u"", u"user.ico");
  AssociationInput second = Record(u"Acme.Doc");
  second.extension = u"acm2";
  second.icon = u"C:\\Acme\\other.ico";
  // Both records write Acme.Doc\DefaultIcon: the first replaces "user.ico" and backs it up; the
  // second replaces the first's icon without backing it up.
  Installation(shared).Install(Record(u"Acme.Doc")).Install(second);
  EXPECT_EQ(shared.Get(u"Acme.Doc\\DefaultIcon"), u"C:\\Acme\\other.ico");
  EXPECT_EQ(shared.Get(u"Acme.Doc\\DefaultIcon", u"Acme Backup"), u"user.ico");

  MemoryClassesStore unchanged;
  unchanged.Put(u".acme", u"", u"Acme.Doc");
  // The extension already names Acme.Doc, so nothing changes and no backup is made.
  Installation(unchanged).Install(Record(u"Acme.Doc"));
  EXPECT_EQ(unchanged.Get(u".acme", u"Acme Backup"), u"<none>");
}

// An empty file type or "!name" uses the extension's existing type; only "!name" may own one.
TEST(Associations, TheExtensionsExistingType) {
  const struct Case {
    const char* what;
    std::u16string file_type;
    bool extension_key;
    std::u16string existing;  // the extension's default value; empty: none
    std::u16string used;      // the type the verb went to; empty: nothing written at all
    std::u16string log;       // how the log begins
  } cases[] = {
      {"existing type", u"", true, u"txtfile", u"txtfile", u".acme Open With "},
      {"no default: no label", u"", true, u"", u"", u"Association failed/no label:  \".acme\".\r\n\r\n"},
      {"no extension key", u"", false, u"", u"", u"Association failed/key inaccessible:  \".acme\".\r\n\r\n"},
      {"! takes the existing", u"!Acme.Doc", true, u"txtfile", u"txtfile", u".acme Open With "},
      {"! owns when none", u"!Acme.Doc", true, u"", u"Acme.Doc", u".acme Open With "},
      {"! creates the extension", u"!Acme.Doc", false, u"", u"Acme.Doc", u".acme Open With "},
  };
  // Each case gets a fresh store, so keys and values from one case never leak into the next.
  for (const Case& c : cases) {
    MemoryClassesStore store;
    if (c.extension_key) store.CreateKey(u".acme");
    if (!c.existing.empty()) store.Put(u".acme", u"", c.existing);
    // Counted before the run so the failing cases can prove nothing at all was written.
    const std::size_t keys = store.KeyCount(), values = store.ValueCount();
    Installation run(store);
    run.Install(Record(c.file_type));
    EXPECT_TRUE(run.log.starts_with(c.log)) << c.what << ": " << Utf16ToUtf8(run.log);
    if (c.used.empty()) {
      EXPECT_EQ(store.KeyCount(), keys) << c.what;
      EXPECT_EQ(store.ValueCount(), values) << c.what;
      EXPECT_TRUE(run.lines.empty()) << c.what;
      continue;
    }
    // The verb went to the record's own type (the "!" stripped) only when the extension had no
    // default of its own.
    const bool owned = c.used == u"Acme.Doc";
    EXPECT_EQ(store.Get(u".acme"), owned ? u"Acme.Doc" : c.existing) << c.what;
    EXPECT_EQ(store.Get(c.used + u"\\shell\\open\\command"), u"\"C:\\Acme\\acme.exe\" \"%1\"") << c.what;
    // The description is written only to an owned type; an existing type such as txtfile keeps
    // whatever it had, here none.
    EXPECT_EQ(store.Get(c.used), owned ? u"Acme document" : u"<none>") << c.what << ": a type not owned keeps its description";
    EXPECT_EQ(run.lines, std::vector<std::string>{".acme~!~" + Utf16ToUtf8(c.used) + "~!~open~!~acme.exe,1"}) << c.what;
    EXPECT_EQ(run.log.find(u"Associated .acme") != std::u16string::npos, owned) << c.what;
  }
}

// Kind 2 leaves the extension's default and its backup untouched and registers the type only under
// OpenWithProgids.
TEST(Associations, KindTwoOnlyAddsToOpenWith) {
  // Run with "open" too, to show that even that verb is not made the shell default under kind 2.
  for (const std::u16string verbs : {std::u16string(u"open"), std::u16string(u"edit")}) {
    MemoryClassesStore store;
    store.Put(u".acme", u"", u"Old.Type");
    Installation run(store);
    run.Install(Record(u"!Acme.Doc", 2, verbs));
    EXPECT_EQ(store.Get(u".acme"), u"Old.Type");
    EXPECT_EQ(store.Get(u".acme", u"Acme Backup"), u"<none>");
    EXPECT_EQ(store.Get(u".acme\\OpenWithProgids", u"Acme.Doc"), u"") << "the \"!\" is not part of the name";
    EXPECT_EQ(store.Get(u"Acme.Doc\\shell"), u"<none>") << "kind 2 sets no default verb";
    EXPECT_EQ(store.Get(u"Acme.Doc\\shell\\" + verbs + u"\\command"), u"\"C:\\Acme\\acme.exe\" \"%1\"");
    EXPECT_EQ(run.lines.size(), 1u);
  }
}

// Names that cannot be one key (from the package or from the registry) are refused before anything
// is written under them.
TEST(Associations, NamesThatCannotBeKeysWriteNothing) {
  const struct Case {
    const char* what;
    AssociationInput in;
    std::u16string existing;
  } cases[] = {
      {"registry type with a backslash", Record(u""), u"CLSID\\{00000000-0000-0000-0000-000000000000}"},
      {"registry type with a line break", Record(u""), u"Old\r\n[Firewall]"},
      {"extension", [] { auto r = Record(u"Acme.Doc"); r.extension = u"acme\\shell"; return r; }(), u""},
      {"verb", Record(u"Acme.Doc", 1, u"open\\command"), u""},
      {"icon with a line break", [] { auto r = Record(u"Acme.Doc"); r.icon_record = u"a.ico\r\nx"; return r; }(), u""},
  };
  // Every case has the extension key, so only the bad name can make the run stop.
  for (const Case& c : cases) {
    MemoryClassesStore store;
    store.CreateKey(u".acme");
    if (!c.existing.empty()) store.Put(u".acme", u"", c.existing);
    const std::size_t keys = store.KeyCount(), values = store.ValueCount();
    Installation run(store);
    run.Install(c.in);
    EXPECT_TRUE(run.log.starts_with(u"Association failed/bad name:  \"")) << c.what << ": " << Utf16ToUtf8(run.log);
    // The log ends "\r\n\r\n", so in a log of length L the first '\n' at L-3 means the bad name's
    // own line break was escaped, not written raw.
    EXPECT_EQ(run.log.find(u'\n'), run.log.size() - 3) << c.what << ": one entry, its line break escaped";
    EXPECT_EQ(store.KeyCount(), keys) << c.what;
    EXPECT_EQ(store.ValueCount(), values) << c.what;
    EXPECT_TRUE(run.lines.empty()) << c.what;
  }
}

// A value that cannot be saved first is not replaced; the failure is logged with its error.
TEST(Associations, AValueThatCannotBeSavedStays) {
  MemoryClassesStore store;
  store.Put(u"Acme.Doc\\shell\\open\\command", u"", u"old.exe %1");
  // Spelled in lower case, yet it blocks the "Acme.Doc\shell\open\command" write, as the unchanged
  // value below shows.
  store.read_only.insert(u"acme.doc\\shell\\open\\command");
  // A non-text value here reads back as "<other>" and gives the first error the log reports.
  store.PutOther(u"Acme.Doc\\DefaultIcon", u"");
  Installation run(store);
  run.Install(Record(u"Acme.Doc"));
  EXPECT_EQ(store.Get(u"Acme.Doc\\shell\\open\\command"), u"old.exe %1");
  EXPECT_EQ(store.Get(u"Acme.Doc\\DefaultIcon"), u"<other>");
  EXPECT_EQ(store.Get(u"Acme.Doc\\DefaultIcon", u"Acme Backup"), u"<none>");
  EXPECT_NE(run.log.find(u"Failed to associate file type:  \".acme\".\r\nerror 13\r\n"), std::u16string::npos)
      << Utf16ToUtf8(run.log) << " (the first error of the chain: the icon's value is not text)";
  // The chain still gives its record line even though some writes failed.
  EXPECT_EQ(run.lines.size(), 1u) << "what was written is still removed at uninstall";

  MemoryClassesStore locked;
  // The whole Acme.Doc key is locked, so a different error code is expected in the same log entry.
  locked.locked.insert(u"acme.doc");
  Installation denied(locked);
  denied.Install(Record(u"Acme.Doc"));
  EXPECT_NE(denied.log.find(u"Failed to associate file type:  \".acme\".\r\nerror 5\r\n"), std::u16string::npos)
      << Utf16ToUtf8(denied.log);
}

}  // namespace
}  // namespace mv
