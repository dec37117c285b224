// The rule every path a file record places a file by must pass, the same for mvpack build (a
// project's names and destinations) and mvpack extract (a package's records): it stays below its
// base folder and Windows can create it.
#pragma once

#include <string>
#include <string_view>

namespace mvpack {

// Why `path` (UTF-8, "\" or "/" separated, variables as written) cannot be used below a folder, or ""
// when it can: an absolute path, a drive letter, a zero byte, a ".." component, a character
// Windows does not allow in a name (the runtime's own rule, mv::IsValidPathName), or a component
// that is a device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension). An empty path
// passes; whether one is allowed is the caller's to say.
std::string RelativePathProblem(std::string_view path);

}  // namespace mvpack
