// Removing folders for the uninstaller without ever leaving the tree it was asked to remove: a
// junction or symbolic link inside is removed as a link, never followed.
#pragma once

#include <string>

#include "lib/guarded_folders_win.h"

namespace mv {

// Deletes `folder` with everything in it when GuardedFolderVerdictHere allows it. True when it is gone.
bool DeleteTreeGuarded(const std::u16string& folder);

// Removes an empty folder: its "thumbs.db" and "desktop.ini" go first (not through a link). A path of
// three characters or fewer and every folder the verdict guards (the desktop, the Start menu and its
// Programs and Startup folders, profiles...) are refused. True when it is gone.
bool RemoveEmptyFolder(const std::u16string& folder);

}  // namespace mv
