// Files and folders: existence, and creation of a whole folder chain.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mv {

bool FolderExists(const std::u16string& folder);
// A file (not a folder) at `path`.
bool FileExists(const std::u16string& path);

// Creates `folder` and any missing parents; true when the folder exists afterwards. A drive that
// does not exist is never "created" (false, with the system's error as the last error).
bool CreateFolderChain(std::u16string folder);

// The names in a folder, where a sub-folder or a link counts as "\\" (never one of the shell's own
// files); nullopt when the folder cannot be listed.
std::optional<std::vector<std::u16string>> FolderNames(const std::u16string& folder);

// When `folder` holds nothing but the shell's "thumbs.db" and "desktop.ini", deletes them and returns
// true, so that the folder can be removed; a folder with anything else in it (a shared parent with
// its own icon and name, say) is left exactly as it is.
bool DeleteShellFilesOfEmptyFolder(const std::u16string& folder);

}  // namespace mv
