/*
 * Folder-name rules that work on strings alone: drive kinds, network paths, choosing the first
 * non-empty folder from several sources, trimming and case-folding names, and judging whether a
 * folder tree may be handled. Comparisons go through FoldedFolder, so names differing only in
 * ASCII or Latin-1 letter case, or in a trailing backslash, are the same folder.
 * GuardedFolderVerdict combines these rules.
 */
#include "lib/folder_rules.h"

#include "base/path.h"
#include "base/text.h"

namespace mv {

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

bool IsRemovableLikeDrive(unsigned drive_type) {
  return drive_type == kDriveRemovable || drive_type == kDriveCdRom || drive_type == kDriveRamDisk;
}

bool IsNetworkLocation(std::u16string_view path, unsigned drive_type) {
  // A name starting with two separators counts as network whatever the drive type says.
  return (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) || drive_type == kDriveRemote;
}

std::u16string FirstFolder(std::initializer_list<FolderSource> sources) {
  // Sources are called in order, and none after the first that gives a non-empty folder.
  for (const FolderSource& source : sources) {
    if (std::u16string folder = source(); !folder.empty()) return StripTrailingBackslash(folder);
  }
  return {};
}

std::u16string DeviceFolder(std::u16string_view device_path, std::u16string_view windows_dir) {
  // Only the first entry of a semicolon list is used. "%SystemRoot%\inf;D:\x" with "C:\Windows"
  // gives "C:\Windows\inf"; an empty first entry gives windows_dir joined with INF.
  std::u16string first(device_path.substr(0, device_path.find(u';')));
  static constexpr VariableName kSystemRoot[] = {{u"%SystemRoot%"}};
  ReplaceNames(first, kSystemRoot, [&](std::size_t) { return std::u16string(windows_dir); });
  return first.empty() ? JoinPath(windows_dir, u"INF") : first;
}

char16_t BootDriveLetter(std::u16string_view boot_dir) {
  // Without a drive the letter defaults to C; a lower-case letter is upper-cased.
  if (DriveOf(boot_dir).empty()) return u'C';
  const char16_t letter = boot_dir[0];
  return letter >= u'a' && letter <= u'z' ? static_cast<char16_t>(letter - u'a' + u'A') : letter;
}

std::u16string NormaliseFolder(std::u16string_view f) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!f.empty() && blank(f.front())) f.remove_prefix(1);
  while (!f.empty() && blank(f.back())) f.remove_suffix(1);
  // Blanks are trimmed before quotes, and only a matching pair around the whole name is removed.
  if (f.size() >= 2 && f.front() == u'"' && f.back() == u'"') f = f.substr(1, f.size() - 2);
  return StripTrailingBackslash(f);
}

// An empty list counts as empty; so does one holding only those two system files.
bool CountsAsEmptyFolder(const std::vector<std::u16string>& names) {
  for (const std::u16string& name : names)
    if (!EqualsIgnoreAsciiCase(name, u"thumbs.db") && !EqualsIgnoreAsciiCase(name, u"desktop.ini")) return false;
  return true;
}

std::u16string FoldedFolder(std::u16string_view folder) {
  std::u16string out = StripTrailingBackslash(folder);
  // Names of three characters or fewer keep their trailing backslash, so a root like "C:\" is left
  // intact.
  if (out.size() > 3 && out.back() == u'\\') out.pop_back();
  for (char16_t& c : out) {
    c = AsciiLower(c);
    // Latin-1 capitals (except the multiplication sign) fold like the system folds them.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) c = static_cast<char16_t>(c + 0x20);
  }
  return out;
}

bool IsDriveRoot(std::u16string_view folder) {
  const std::u16string f = StripTrailingBackslash(folder);
  // Any name of three characters or fewer after stripping counts, such as "C:\" or "C:".
  return f.size() <= 3;
}

bool SameFolder(std::u16string_view a, std::u16string_view b) { return FoldedFolder(a) == FoldedFolder(b); }

TreeVerdict GuardedFolderVerdict(std::u16string_view folder, const std::vector<std::u16string>& guarded) {
  const bool drive_form = folder.size() >= 3 && ((folder[0] >= u'A' && folder[0] <= u'Z') || (folder[0] >= u'a' && folder[0] <= u'z')) &&
                          folder[1] == u':' && folder[2] == u'\\';
  // Checks run in order: drive form, forward slashes, doubled backslashes, dot components, drive
  // root, then the guarded list.
  if (!drive_form) return TreeVerdict::kMalformed;
  if (folder.find(u'/') != std::u16string_view::npos) return TreeVerdict::kMalformed;
  for (std::size_t i = 2; i < folder.size(); ++i) {
    if (folder[i] == u'\\' && i + 1 < folder.size() && folder[i + 1] == u'\\') return TreeVerdict::kMalformed;
  }
  // A "." or ".." component could lead the deletion somewhere else than the name says.
  std::size_t start = 3;
  // Walks the components after "C:\". For "C:\a\..\b" the ".." part makes the name malformed.
  while (start <= folder.size()) {
    std::size_t end = folder.find(u'\\', start);
    if (end == std::u16string_view::npos) end = folder.size();
    const std::u16string_view part = folder.substr(start, end - start);
    if (part == u"." || part == u"..") return TreeVerdict::kMalformed;
    start = end + 1;
  }
  if (IsDriveRoot(folder)) return TreeVerdict::kDriveRoot;
  // A guarded folder is refused, and so is every folder that holds one.
  const std::u16string mine = FoldedFolder(folder) + u"\\";
  for (const std::u16string& g : guarded) {
    if (g.empty()) continue;
    if (SameFolder(folder, g) || (FoldedFolder(g) + u"\\").starts_with(mine)) return TreeVerdict::kGuarded;
  }
  return TreeVerdict::kAllowed;
}

}  // namespace mv
