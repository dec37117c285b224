// Shared files: their reference counts under SharedDLLs raised by an installation and lowered by an
// uninstallation, which removes a file (and undoes its registration) once nobody counts it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "components/shared_files.h"

namespace mv {

// Raises the count of each entry (NarrowPath and marker, in the order they were added) that the
// earlier installation's "SharedFiles" text does not list yet, and returns the text with those
// entries appended. A key that cannot be opened goes to the failure summary and leaves the counts
// and the text as they were.
std::string CountSharedFiles(const std::vector<std::string>& entries, const std::string& earlier);

// Lowers the counts of `entries`. A file nobody counts any longer is unregistered (COM server, type
// library) and, unless it is only counted, deleted when `remove` says so for it (`more` tells whether
// entries follow). Returns the entries to keep recorded: those whose count cannot be trusted. False
// in `opened` when the counts' key could not be opened (nothing was done).
std::vector<SharedEntry> ReleaseSharedFiles(const std::vector<SharedEntry>& entries,
                                            const std::function<bool(const std::u16string& path, bool more)>& remove,
                                            bool& opened);

}  // namespace mv
