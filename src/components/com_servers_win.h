// COM servers: self-registration through regsvr32 (or the server's own entry point), and its undoing.
#pragma once

#include <string>
#include <vector>

namespace mv {

// Registers each server of the list (NarrowPaths), logging each result; a crash inside a server goes
// to the failure summary. `native` runs the registrar of the native system folder (a 64-bit product).
void RegisterComServers(const std::vector<std::string>& servers, bool native);

// Undoes a server's registration: regsvr32 /u, else its DllUnregisterServer.
void UnregisterComServer(const std::u16string& path);

}  // namespace mv
