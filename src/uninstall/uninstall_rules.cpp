/*
 * Turns the sections of the uninstall record into the lists and decisions that the uninstall run
 * acts on. MakeUninstallLists sends each main-list line through ClassifyUndoLine and each
 * association line through ParseAssociationLine, and copies the other sections as they are. The
 * other functions each answer one question for the run from the values they are given: progress,
 * folder containment and walks up, registry undo order, firewall removals, and the batch that
 * deletes the uninstaller once its process ends.
 */
#include "uninstall/uninstall_rules.h"

#include <algorithm>
#include <charconv>

#include "base/csv.h"
#include "base/path.h"
#include "base/text.h"
#include "engine/firewall_rules.h"
#include "vars/batch.h"

namespace mv {

// Any character above 127 turns the whole text into 0, so from_chars only ever sees ASCII. Empty
// text, trailing characters and out-of-range numbers also give 0. A negative text is read as
// signed and then cast: "-1" gives all 64 bits set.
std::uint64_t ParseProductFlags(std::u16string_view text) {
  std::string ascii;
  for (const char16_t c : text) {
    if (c > 127) return 0;
    ascii += static_cast<char>(c);
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (ec != std::errc() || end != ascii.data() + ascii.size()) return 0;
  return static_cast<std::uint64_t>(value);
}

std::optional<UndoItem> ClassifyUndoLine(std::string_view line) {
  if (line.empty()) return std::nullopt;
  switch (line.front()) {
    case '~': return UndoItem{UndoKind::kFolder, std::string(line.substr(1))};
    case '!': return UndoItem{UndoKind::kRegistryValue, std::string(line.substr(1))};
    case '^': return UndoItem{UndoKind::kRegistryKey, std::string(line.substr(1))};
    case '*': return UndoItem{UndoKind::kRegistryKey64, std::string(line.substr(1))};
    // A file line keeps its first character, so "C:\a.exe" stays whole, while "~C:\App" becomes
    // the folder "C:\App".
    default: return UndoItem{UndoKind::kFile, std::string(line)};
  }
}

std::optional<UndoAssociation> ParseAssociationLine(std::string_view line) {
  static constexpr std::string_view kSeparator = "~!~";
  std::vector<std::string> fields;
  // The line is split at most three times, so a "~!~" inside the icon stays part of the fourth
  // field. ".txt~!~Id~!~open" gives three fields, padded to four with an empty icon. "a~!~b" gives
  // two fields and so nothing.
  while (fields.size() < 3) {
    const std::size_t at = line.find(kSeparator);
    if (at == std::string_view::npos) break;
    fields.emplace_back(line.substr(0, at));
    line.remove_prefix(at + kSeparator.size());
  }
  fields.emplace_back(line);
  if (fields.size() < 3) return std::nullopt;
  fields.resize(4);
  if (fields[0].empty() || fields[1].empty() || fields[2].empty()) return std::nullopt;
  return UndoAssociation{fields[0], fields[1], fields[2], fields[3]};
}

// Lines that give nothing (empty entries, incomplete associations) are dropped without a trace;
// the other sections are copied as they are.
UninstallLists MakeUninstallLists(const UninstallFile& file) {
  UninstallLists out;
  for (const std::string& line : file.entries)
    if (auto item = ClassifyUndoLine(line)) out.main.push_back(std::move(*item));
  for (const std::string& line : file.associations)
    if (auto a = ParseAssociationLine(line)) out.associations.push_back(std::move(*a));
  out.auto_close = file.auto_close;
  out.strings = file.strings;
  out.firewall = file.firewall;
  out.drivers = file.drivers;
  out.packages = file.packages;
  out.registry_script = file.registry_script;
  out.conditional_deletions = file.conditional_deletions;
  return out;
}

Language UninstallLanguage(const std::vector<NumberedText>& strings) {
  Language language;
  // The vector has kMax + 1 slots so that number n indexes slot n directly. Slot 0 and numbers out
  // of range stay empty, and a repeated number keeps its last text.
  language.texts.resize(kMaxUninstallTextNumber + 1);
  for (const NumberedText& t : strings)
    if (t.number >= 1 && t.number <= kMaxUninstallTextNumber) language.texts[static_cast<std::size_t>(t.number)] = t.text;
  return language;
}

const std::vector<RemovalStep>& RemovalOrder() {
  // Built once on the first call and returned by reference, so every caller shares the one list.
  static const std::vector<RemovalStep> order = {
      RemovalStep::kAssociations,     RemovalStep::kFonts,           RemovalStep::kSharedFiles,
      RemovalStep::kTaskbarPins,      RemovalStep::kInstallerPackages, RemovalStep::kMainList,
      RemovalStep::kPendingOperations, RemovalStep::kFolders,        RemovalStep::kRewriteRecord,
      RemovalStep::kStartMenu,        RemovalStep::kProductRegistry, RemovalStep::kRegistryRecords,
      RemovalStep::kFirewall,         RemovalStep::kDrivers,         RemovalStep::kDeleteTree,
      RemovalStep::kSharedFolder,     RemovalStep::kFinish,          RemovalStep::kNotifyShell,
  };
  return order;
}

// The multiplication is done in 64 bits, and min keeps the result between 11 and 92. Index 5 of 10
// gives 11 + 405 / 10 = 51.
int MainListProgress(std::size_t index, std::size_t count) {
  if (count == 0) return 11;
  return 11 + static_cast<int>((81 * static_cast<std::uint64_t>(std::min(index, count))) / count);
}


// The prefix always ends in a backslash, so "C:\App" does not contain "C:\Apple\x". The strict
// size check rejects the folder itself written with a trailing backslash.
bool IsInsideFolder(std::u16string_view path, std::u16string_view folder) {
  const std::u16string f = FoldedFolder(folder);
  if (f.empty()) return false;
  const std::u16string prefix = f.back() == u'\\' ? f : f + u"\\";
  const std::u16string p = FoldedFolder(path);
  return p.size() > prefix.size() && p.starts_with(prefix);
}

// Text outside the pairs and an unmatched last quote are ignored: `"A" x "B" "C` gives A and B. An
// empty pair gives an empty text.
std::vector<std::u16string> QuotedTexts(std::u16string_view text) {
  std::vector<std::u16string> out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find(u'"', pos);
    if (open == std::u16string_view::npos) break;
    const std::size_t close = text.find(u'"', open + 1);
    if (close == std::u16string_view::npos) break;
    out.emplace_back(text.substr(open + 1, close - open - 1));
    pos = close + 1;
  }
  return out;
}

// A longer path comes first, so "C:\App\Sub" is tried before "C:\App" and a child is removed
// before its parent is judged empty.
std::vector<std::u16string> FoldersLongestFirst(std::vector<std::u16string> folders) {
  std::stable_sort(folders.begin(), folders.end(),
                   [](const std::u16string& x, const std::u16string& y) { return x.size() > y.size(); });
  return folders;
}

// With the folder "C:\App\a\b" and the installation folder "C:\App", the walk gives "C:\App\a\b"
// and then "C:\App\a". A folder outside the installation folder climbs until the drive root or 50
// steps.
std::vector<std::u16string> FolderWalk(std::u16string_view folder, std::u16string_view install_location) {
  std::vector<std::u16string> out;
  std::u16string current = StripTrailingBackslash(folder);
  for (int i = 0; i < 50 && !current.empty(); ++i) {
    if (SameFolder(current, install_location) || IsDriveRoot(current)) break;
    out.push_back(current);
    current = ParentFolder(current, 1);
  }
  return out;
}

std::vector<RegistryUndo> InterpretRegistryRecords(std::u16string_view script) {
  std::vector<RegistryUndo> out, keys;
  CsvReader16 reader(script);
  std::vector<std::u16string> fields;
  while (reader.Next(fields)) {
    if (fields.size() == 1) {
      const std::u16string& key = fields[0];
      // "\HKLM" has one backslash and is skipped; "\HKLM\Software" has two and is kept.
      if (std::count(key.begin(), key.end(), u'\\') < 2) continue;
      keys.push_back({RegistryUndo::kDeleteEmptyKey, key, {}, key.starts_with(u"\\HKAU\\")});
    } else if (fields.size() == 5) {
      const std::u16string& kind = fields[4];
      if (kind != u"2" && kind != u"3" && kind != u"5" && kind != u"7") continue;
      out.push_back({RegistryUndo::kDeleteValue, fields[0], fields[1], fields[0].starts_with(u"\\HKAU\\")});
    }
  }
  // Keys go after all values, last-recorded first, so a sub-key is tried before the key that holds
  // it.
  out.insert(out.end(), keys.rbegin(), keys.rend());
  return out;
}

std::optional<FirewallRemoval> FirewallRemovalOf(std::string_view entry, std::u16string_view install_location,
                                                 const std::function<std::u16string(std::string_view)>& program_path) {
  const std::optional<FirewallRule> rule = SplitFirewallRule(entry);
  if (!rule) return std::nullopt;
  FirewallRemoval removal;
  // A port entry needs both a port and at least one protocol. Any other target is treated as a
  // program and must give a non-empty path.
  if (IsFirewallPortTarget(rule->target)) {
    removal.port = FirewallPort(rule->target);
    removal.protocols = FirewallProtocols(rule->protocols);
    if (!removal.port || removal.protocols.empty()) return std::nullopt;
    return removal;
  }
  removal.program = FirewallProgram(rule->target, install_location, program_path);
  if (removal.program.empty()) return std::nullopt;
  return removal;
}

bool IsSupportAddress(std::u16string_view text) {
  for (const std::u16string_view prefix :
       {u"http://", u"https://", u"ftp://", u"file:///", u"mailto:", u"cid:", u"data:"}) {
    if (text.starts_with(prefix)) return true;
  }
  return false;
}

std::u16string SelfRemovalBatchText(std::u16string_view uninstaller, std::u16string_view install_location,
                                    std::u16string_view uninstall_subdir, std::u16string_view batch_path) {
  const std::u16string quoted_self = BatchQuotedPath(uninstaller);
  // The delete is repeated until the file is gone, because the uninstaller may still be running
  // when the batch starts. CHOICE then waits 3 seconds and answers Y by itself.
  std::u16string text = u":Repeat\r\ndel " + quoted_self + u"\r\nif exist " + quoted_self + u" goto Repeat\r\n";
  text += u"CHOICE /T 3 /D Y\r\n";
  std::u16string subdir(uninstall_subdir);
  while (!subdir.empty() && subdir.back() == u'\\') subdir.pop_back();
  // Each level of the subfolder is removed, deepest first, for at most 50 levels. For example,
  // "a\b" gives rd "loc\a\b" and then rd "loc\a". rd without /s removes only empty folders.
  for (int lines = 0; !subdir.empty() && lines < 50; ++lines) {
    text += u"rd " + BatchQuotedPath(JoinPath(install_location, subdir)) + u"\r\n";
    const std::size_t cut = subdir.rfind(u'\\');
    if (cut == std::u16string::npos) break;
    subdir.resize(cut);
  }
  text += u"rd " + BatchQuotedPath(install_location) + u"\r\n";
  text += u"del " + BatchQuotedPath(batch_path) + u"\r\n";
  return text;
}

std::u16string SelfRemovalCommandLine(std::u16string_view interpreter, std::u16string_view batch_path) {
  return u"\"" + std::u16string(interpreter) + u"\" /d /v:off /c \"" + std::u16string(batch_path) + u"\"";
}


}  // namespace mv
