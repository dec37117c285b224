#include "uninstall/tree_delete_win.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "base/path.h"
#include "lib/folder_win.h"
#include "lib/guarded_folders_win.h"
#include "lib/special_folders_win.h"
#include "lib/wide_win.h"

namespace mv {
namespace {

bool IsLink(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

void ClearAttributes(const std::u16string& path, DWORD attributes) {
  const DWORD cleared = attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  if (cleared != attributes) SetFileAttributesW(W(path), cleared ? cleared : FILE_ATTRIBUTE_NORMAL);
}

// A link is removed as a folder entry; should the system refuse that, as a file; and last through a
// handle to the link itself (never to what it points to) that deletes it when closed.
bool RemoveLink(const std::u16string& path) {
  if (RemoveDirectoryW(W(path)) || DeleteFileW(W(path))) return true;
  HANDLE link = CreateFileW(W(path), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (link == INVALID_HANDLE_VALUE) return false;
  FILE_DISPOSITION_INFO disposition{TRUE};
  const bool marked = SetFileInformationByHandle(link, FileDispositionInfo, &disposition, sizeof(disposition));
  CloseHandle(link);
  return marked && GetFileAttributesW(W(path)) == INVALID_FILE_ATTRIBUTES;
}

bool DeleteContents(const std::u16string& folder, int depth) {
  if (depth > 200) return false;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(W(JoinPath(folder, u"*")), &found);
  if (find == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  bool ok = true;
  do {
    const std::u16string name = reinterpret_cast<const char16_t*>(found.cFileName);
    if (name == u"." || name == u"..") continue;
    const std::u16string path = JoinPath(folder, name);
    ClearAttributes(path, found.dwFileAttributes);
    if (IsLink(found.dwFileAttributes)) {
      ok = RemoveLink(path) && ok;
    } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      const bool emptied = DeleteContents(path, depth + 1);
      ok = RemoveDirectoryW(W(path)) && emptied && ok;
    } else {
      ok = DeleteFileW(W(path)) && ok;
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return ok;
}

}  // namespace

bool DeleteTreeGuarded(const std::u16string& folder) {
  if (GuardedFolderVerdictHere(folder) != TreeVerdict::kAllowed) return false;
  const DWORD attributes = GetFileAttributesW(W(folder));
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  ClearAttributes(folder, attributes);
  if (IsLink(attributes)) return RemoveLink(folder);  // the folder itself is a link: only the link goes
  DeleteContents(folder, 0);
  return RemoveDirectoryW(W(folder)) != 0;
}

bool RemoveEmptyFolder(const std::u16string& folder) {
  if (StripTrailingBackslash(folder).size() <= 3) return false;
  // The system's own folders stay, also when a walk up from a removed folder finds one empty (an
  // emptied desktop or Startup folder): nothing of them is touched, not even their desktop.ini.
  if (GuardedFolderVerdictHere(folder) != TreeVerdict::kAllowed) return false;
  const DWORD attributes = GetFileAttributesW(W(folder));
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (IsLink(attributes)) {
    ClearAttributes(folder, attributes);
    return RemoveLink(folder);
  }
  // A folder that still holds anything keeps its attributes and the shell's files that give it its
  // icon and display name.
  if (!DeleteShellFilesOfEmptyFolder(folder)) return false;
  ClearAttributes(folder, attributes);
  return RemoveDirectoryW(W(folder)) != 0;
}

}  // namespace mv
