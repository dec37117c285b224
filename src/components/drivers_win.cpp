/*
 * Installs driver INF files into the driver store through SetupCopyOEMInfW from setupapi.dll,
 * loaded from the system folder at run time, and removes them through SetupUninstallOEMInfW.
 * Installing logs each INF and records the name the system gave its copy in the run's uninstall
 * data. Removing passes only the file name of each recorded entry. Neither step throws: a missing
 * library or function ends installation with a log line and ends removal silently.
 */
#include "components/drivers_win.h"

#include <windows.h>

#include "base/codepage.h"
#include "base/path.h"
#include "components/component_status_win.h"
#include "components/drivers.h"
#include "lib/crash_guard_win.h"
#include "lib/file_object_win.h"
#include "lib/system_library_win.h"
#include "lib/wide_win.h"
#include "records/install_log_win.h"
#include "records/uninstall_data_win.h"

namespace mv {

void InstallDrivers(const std::vector<std::string>& infs) {
  if (infs.empty()) return;
  // From the system folder only, never a DLL of that name beside the installer.
  const UniqueModule setupapi = LoadSystemLibrary(L"setupapi.dll");
  // Returning LogText's void result logs the reason and leaves the function in one step.
  if (!setupapi) return LogText(u"Cannot install INF files...unable to open Setupapi.dll\r\n");
  using CopyFn = BOOL(WINAPI*)(const wchar_t*, const wchar_t*, DWORD, DWORD, wchar_t*, DWORD, DWORD*, wchar_t**);
  const auto copy = setupapi.Function<CopyFn>("SetupCopyOEMInfW");
  if (!copy) return LogText(u"Cannot install INF files...unable to link to SetupCopyOEMInf()\r\n");
  LogText(u"\r\n");
  for (const std::string& narrow : infs) {
    const std::u16string path = WidenNarrowPath(narrow);
    ShowComponentStatus(path);
    LogText(u"Installing driver \"" + path + u"\"...");
    // Zero-filled, so the name stays empty when the call writes nothing into it.
    wchar_t destination[MAX_PATH] = {};
    BOOL copied = FALSE;
    DWORD error = 0;
    // A crash inside setupapi is caught: that INF is logged as crashed, is not recorded, and the
    // loop goes on to the next one.
    const bool completed = RunGuarded([&] {
      copied = copy(W(path), nullptr, 1 /* SPOST_PATH */, 0, destination, MAX_PATH, nullptr, nullptr);
      // The error is read right after the failed call, inside the guard, before any other call can
      // replace it.
      if (!copied) error = GetLastError();
    });
    if (!completed) {
      LogText(u"CRASHED!\r\n");
      continue;
    }
    const std::u16string name = U(std::wstring(destination));
    // On success no system text is looked up, since DriverResultText does not use it then.
    LogText(DriverResultText(copied != FALSE, name, error, copied ? u"" : SystemErrorText(error)));
    // Only copies with a known name are recorded, as a NarrowPath; RemoveDrivers widens it back
    // and keeps only the file name.
    if (copied && !name.empty()) RunUninstallData().drivers.push_back(ToNarrowPath(name));
  }
}

void RemoveDrivers(const std::vector<std::string>& installed) {
  if (installed.empty()) return;
  const UniqueModule setupapi = LoadSystemLibrary(L"setupapi.dll");  // never the product folder's
  using UninstallFn = BOOL(WINAPI*)(const wchar_t*, DWORD, void*);
  const auto uninstall = setupapi.Function<UninstallFn>("SetupUninstallOEMInfW");
  // Removal logs nothing: without the library or the function no recorded copy is removed, and
  // each call's result is ignored.
  if (!uninstall) return;
  // SUOI_FORCEDELETE: the copy goes even while a device still uses it.
  for (const std::string& inf : installed) uninstall(W(FileNameOf(WidenNarrowPath(inf))), 1, nullptr);
}

}  // namespace mv
