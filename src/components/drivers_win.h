// Driver packages: INF files copied into the system's driver store, and removed from it again.
#pragma once

#include <string>
#include <vector>

namespace mv {

// Installs each INF of the list (NarrowPaths), logging each result; each one the system took goes on
// the driver list of Uninstall.dat under the name the system gave it.
void InstallDrivers(const std::vector<std::string>& infs);

// Removes the copies the system made (names from the driver list of Uninstall.dat).
void RemoveDrivers(const std::vector<std::string>& installed);

}  // namespace mv
