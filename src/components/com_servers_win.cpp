#include "components/com_servers_win.h"

#include <windows.h>

#include <optional>

#include "base/path.h"
#include "components/com_servers.h"
#include "components/component_status_win.h"
#include "lib/crash_guard_win.h"
#include "lib/file_object_win.h"
#include "lib/handle_win.h"
#include "lib/launch_win.h"
#include "lib/native_file_view_win.h"
#include "lib/special_folders_win.h"
#include "lib/wide_win.h"
#include "records/install_log_win.h"

namespace mv {

namespace {

// regsvr32 of the system folder with `switches` on the server; its exit code, or nothing when it did
// not start. By its full path: a bare name would be looked for beside the running program first.
std::optional<DWORD> RunRegistrar(const std::u16string& path, const char16_t* switches, bool native) {
  const std::u16string system = WindowsSystemFolder();
  // With redirection off the system folder is the native one, and so is the registrar started from it.
  const NativeFileView view(native);
  const LaunchResult run = RunAndWait(RegistrarCommand(JoinPath(system, u"regsvr32.exe"), switches, path), system, true);
  if (!run.started) return std::nullopt;
  return run.exit_code;
}

// Calls the server's own entry point `name` (DllRegisterServer or DllUnregisterServer) and gives its
// result; nothing when the file does not load or lacks the entry point. A crash inside is `crashed`.
std::optional<HRESULT> CallEntryPoint(const std::u16string& path, const char* name, bool& crashed) {
  std::optional<HRESULT> result;
  HMODULE module = nullptr;
  crashed = !RunGuarded([&] {
    module = LoadLibraryExW(W(path), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return;
    using EntryFn = HRESULT(WINAPI*)();
    if (const auto entry = reinterpret_cast<EntryFn>(reinterpret_cast<void*>(GetProcAddress(module, name))))
      result = entry();
  });
  // A server that crashed stays loaded: unloading runs its code once more.
  if (module && !crashed) FreeLibrary(module);
  return result;
}

}  // namespace

void RegisterComServers(const std::vector<std::string>& servers, bool native) {
  for (const std::string& narrow : servers) {
    const std::u16string path = WidenNarrowPath(narrow);
    LogText(u"Registering COM File \"" + path + u"\"...");
    ShowComponentStatus(path);
    const std::optional<DWORD> exit_code = RunRegistrar(path, u"/s", native);
    std::optional<HRESULT> entry;
    if (exit_code != 0u) {
      bool crashed = false;
      entry = CallEntryPoint(path, "DllRegisterServer", crashed);
      if (crashed) {
        LogText(u"CRASHED!\r\n");
        AddFailure(u"Crashed while registering COM file " + FileNameOf(path) + u"\r\n");
        continue;
      }
    }
    LogText(ComRegistrationText(ComRegistrationResult(exit_code, entry)));
  }
}

void UnregisterComServer(const std::u16string& path) {
  if (RunRegistrar(path, u"/s /u", false) == 0u) return;
  bool crashed = false;
  CallEntryPoint(path, "DllUnregisterServer", crashed);
}

}  // namespace mv
