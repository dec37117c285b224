#include "lib/guarded_folders_win.h"

#include <windows.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "base/path.h"
#include "lib/special_folders_win.h"
#include "lib/wide_win.h"

namespace mv {
namespace {

// A folder's identity: its file index. The volume is left out on purpose: one folder reached
// through two drive letters (as Wine's drives can) may report two volume numbers, and a false match
// only makes the deletion refuse.
std::optional<std::uint64_t> FolderIdentity(const std::u16string& path) {
  HANDLE h = CreateFileW(W(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  if (!ok) return std::nullopt;
  return (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// Whether `folder` is, under another name, a guarded folder or one that holds a guarded folder.
bool IsGuardedByIdentity(const std::u16string& folder, const std::vector<std::u16string>& guarded) {
  const std::optional<std::uint64_t> mine = FolderIdentity(folder);
  if (!mine) return false;
  for (const std::u16string& g : guarded) {
    for (std::u16string up = StripTrailingBackslash(g); !up.empty(); up = ParentFolder(up, 1)) {
      if (FolderIdentity(up) == mine) return true;
      if (up.size() <= 3) break;
    }
  }
  return false;
}

std::vector<std::u16string> GuardedFolders() {
  std::vector<std::u16string> guarded = {WindowsFolder(), WindowsSystemFolder(), ProgramFilesFolder(false),
                                         ProgramFilesFolder(true), CommonFilesFolder(false), CommonFilesFolder(true)};
  for (SpecialFolder f : {SpecialFolder::kProfile, SpecialFolder::kAppData, SpecialFolder::kCommonAppData,
                          SpecialFolder::kDesktop, SpecialFolder::kCommonDesktop, SpecialFolder::kDocuments,
                          SpecialFolder::kCommonDocuments, SpecialFolder::kStartMenu, SpecialFolder::kCommonStartMenu,
                          SpecialFolder::kPrograms, SpecialFolder::kCommonPrograms, SpecialFolder::kStartup,
                          SpecialFolder::kCommonStartup, SpecialFolder::kFavorites, SpecialFolder::kCommonFavorites,
                          SpecialFolder::kFonts})
    guarded.push_back(GetSpecialFolder(f));
  return guarded;
}

}  // namespace

TreeVerdict GuardedFolderVerdictHere(const std::u16string& folder) {
  const std::vector<std::u16string> guarded = GuardedFolders();
  const TreeVerdict by_name = GuardedFolderVerdict(folder, guarded);
  if (by_name != TreeVerdict::kAllowed) return by_name;
  return IsGuardedByIdentity(folder, guarded) ? TreeVerdict::kGuarded : TreeVerdict::kAllowed;
}

}  // namespace mv
