// Type libraries: registered from their files, and unregistered through their own attributes.
#pragma once

#include <string>
#include <vector>

namespace mv {

// Registers each library of the list (NarrowPaths), logging each result; a crash inside goes to the
// failure summary.
void RegisterTypeLibraries(const std::vector<std::string>& libraries);

void UnregisterTypeLibrary(const std::u16string& path);

}  // namespace mv
