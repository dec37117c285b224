/*
 * Checks and changes folders through the system's file-attribute, folder-creation and find calls.
 * CreateFolderChain climbs to a parent only when creation reports a missing path. FolderNames
 * feeds DeleteShellFilesOfEmptyFolder, which takes its test for emptiness from the folder rules.
 */
#include "lib/folder_win.h"

#include <windows.h>

#include "lib/folder_rules.h"
#include "lib/handle_win.h"
#include "lib/wide_win.h"

namespace mv {

bool FolderExists(const std::u16string& folder) {
  const DWORD attributes = GetFileAttributesW(W(folder));
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileExists(const std::u16string& path) {
  const DWORD attributes = GetFileAttributesW(W(path));
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Trailing separators are dropped down to a drive root: "C:\a\" becomes "C:\a", while "C:\" stays.
// Example: for "C:\a\b" with "C:\a" missing, creation fails with a missing path, the recursion
// creates "C:\a", and "C:\a\b" is tried again.
bool CreateFolderChain(std::u16string folder) {
  while (folder.size() > 3 && (folder.back() == u'\\' || folder.back() == u'/')) folder.pop_back();
  if (FolderExists(folder)) return true;
  if (CreateDirectoryW(W(folder), nullptr)) return true;
  const DWORD error = GetLastError();
  // Someone else may have created it in the meantime; only a folder of that name counts, not a
  // file.
  if (error == ERROR_ALREADY_EXISTS) return FolderExists(folder);
  if (error != ERROR_PATH_NOT_FOUND) return false;
  const std::size_t slash = folder.find_last_of(u"\\/");
  if (slash == std::u16string::npos || slash == 0) return false;
  std::u16string parent = folder.substr(0, slash);
  if (parent.size() == 2 && parent[1] == u':') return false;  // the drive itself is missing
  if (!CreateFolderChain(std::move(parent))) return false;
  return CreateDirectoryW(W(folder), nullptr) || FolderExists(folder);
}

std::optional<std::vector<std::u16string>> FolderNames(const std::u16string& folder) {
  WIN32_FIND_DATAW found{};
  const UniqueFind find(FindFirstFileW(W(folder + u"\\*"), &found));
  if (!find.valid()) return std::nullopt;
  std::vector<std::u16string> names;
  do {
    const std::u16string name = U(found.cFileName);
    if (name == u"." || name == u"..") continue;
    // Sub-folders and links become a single backslash, a name no file can have, so the emptiness
    // test always counts them as content.
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) names.push_back(u"\\");
    else names.push_back(name);
  } while (FindNextFileW(find.get(), &found));
  return names;
}

bool DeleteShellFilesOfEmptyFolder(const std::u16string& folder) {
  const std::optional<std::vector<std::u16string>> names = FolderNames(folder);
  if (!names || !CountsAsEmptyFolder(*names)) return false;
  for (const std::u16string& name : *names) {
    const std::u16string path = folder + u"\\" + name;
    // Attributes are cleared first because the delete call refuses read-only files.
    SetFileAttributesW(W(path), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(W(path));
  }
  return true;
}

}  // namespace mv
