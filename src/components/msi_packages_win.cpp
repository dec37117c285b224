/*
 * Installs and removes MSI packages through msi.dll's MsiSetInternalUI and MsiInstallProductW,
 * looked up once from the system folder and kept in a function-local static for the run. Installs
 * and removals go through one guarded runner that sets the user-interface level, owned by the
 * progress window or else the background window, and passes REBOOT=R, with REMOVE=ALL added for
 * removal. A successful install marked for removal adds a removal-list line to the run's uninstall
 * data. Failures go to the failure summary, and for installs to the log as well.
 */
#include "components/msi_packages_win.h"

#include <windows.h>

#include "base/codepage.h"
#include "base/path.h"
#include "components/component_status_win.h"
#include "components/msi_packages.h"
#include "context/install_context_win.h"
#include "lib/crash_guard_win.h"
#include "lib/file_object_win.h"
#include "lib/system_library_win.h"
#include "lib/wide_win.h"
#include "records/install_log_win.h"
#include "records/uninstall_data_win.h"

namespace mv {

namespace {

using SetInternalUiFn = int(WINAPI*)(int, HWND*);
using InstallProductFn = UINT(WINAPI*)(const wchar_t*, const wchar_t*);

// MSI.DLL from the system folder, loaded on first use and kept for the run.
struct MsiLibrary {
  // Members are initialized in declaration order, so the module is loaded before the two lookups
  // below use it.
  UniqueModule module = LoadSystemLibrary(L"msi.dll");
  SetInternalUiFn set_ui = module.Function<SetInternalUiFn>("MsiSetInternalUI");
  InstallProductFn install = module.Function<InstallProductFn>("MsiInstallProductW");
};

const MsiLibrary& Msi() {
  // Built on the first call and initialized exactly once, even if calls race, as C++ guarantees
  // for function-local statics.
  static const MsiLibrary library;
  return library;
}

// Runs the package with `properties`; a crash inside counts as E_UNEXPECTED.
std::uint32_t RunPackage(const std::u16string& path, std::uint32_t level, const wchar_t* properties) {
  const MsiLibrary& msi = Msi();
  // Without the library or either function the package is not tried and the result is
  // ERROR_CALL_NOT_IMPLEMENTED.
  if (!msi.set_ui || !msi.install) return kMsiUnavailable;
  const InstallContext& c = Context();
  HWND owner = c.progress_window ? c.progress_window : c.background_window;
  // Stays E_UNEXPECTED when the guarded call crashes before the install returns.
  std::uint32_t result = kMsiCrashed;
  RunGuarded([&] {
    // The owner handle goes in by pointer, so a local copy is passed and the context's window
    // fields are left untouched.
    msi.set_ui(static_cast<int>(level), &owner);
    result = msi.install(W(path), properties);
  });
  return result;
}

}  // namespace

void LoadMsiLibrary() { Msi(); }

std::uint32_t InstallMsiPackage(const std::u16string& path, std::uint32_t level, bool removed_with_product) {
  ShowComponentStatus(path);
  // The char16_t text is passed as wchar_t, both being 16-bit UTF-16 units on Windows.
  const std::uint32_t result = RunPackage(path, level, reinterpret_cast<const wchar_t*>(kMsiInstallProperties));
  // The system's text is looked up only for a failure.
  const std::u16string line = MsiResultLine(path, result, result == 0 ? u"" : SystemErrorText(result));
  if (result == 0) {
    // Recorded only on success, so a package whose install failed is never removed later.
    if (removed_with_product) RunUninstallData().packages.push_back(MsiRemovalLine(ToNarrowPath(path), level));
  } else {
    AddFailure(line);
  }
  LogText(line);
  return result;
}

void RemoveMsiPackage(const std::string& line) {
  const std::optional<MsiRemoval> removal = ParseMsiRemovalLine(line);
  // A line that names no package is skipped without any report.
  if (!removal) return;
  const std::u16string path = WidenNarrowPath(removal->path);
  const std::uint32_t result = RunPackage(path, removal->level, reinterpret_cast<const wchar_t*>(kMsiRemoveProperties));
  // A failed removal goes only to the failure summary, not to the log.
  if (result != 0)
    AddFailure(u"Failed to uninstall %s, code %d: %s\r\n",
               {FileNameOf(path), static_cast<long long>(result), SystemErrorText(result)});
}

}  // namespace mv
