// The system's own folders, which no installation or uninstallation acts on as a whole: never
// deleted, never emptied, never opened up to everyone.
#pragma once

#include <string>

#include "lib/folder_rules.h"

namespace mv {

// The verdict for this system: drive roots, malformed paths, the Windows and system folders,
// Program Files and Common Files of both views and the user folders of the shell (profile,
// application data, desktop, documents, favourites, Start menu, Programs, Startup, fonts; of the user
// and of all users) are refused, by name and, under another name (a link or a second drive letter),
// by identity; so is every folder that holds one of them.
TreeVerdict GuardedFolderVerdictHere(const std::u16string& folder);

}  // namespace mv
