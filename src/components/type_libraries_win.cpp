/*
 * Registers type libraries at installation and unregisters them at uninstallation. Registration
 * uses LoadTypeLib and RegisterTypeLib, resolved once from oleaut32.dll through a function-local
 * static, and runs each library inside a crash guard so that one bad file is logged and summarised
 * rather than ending the run. Unregistration loads the file without registering it and removes the
 * registration named by the library's own GUID, version, locale and system kind.
 */
#include "components/type_libraries_win.h"

#include <windows.h>
#include <oleauto.h>

#include "base/path.h"
#include "components/component_status_win.h"
#include "lib/crash_guard_win.h"
#include "lib/file_object_win.h"
#include "lib/system_library_win.h"
#include "lib/wide_win.h"
#include "records/install_log_win.h"

namespace mv {

namespace {

using LoadFn = HRESULT(WINAPI*)(LPCOLESTR, ITypeLib**);
using RegisterFn = HRESULT(WINAPI*)(ITypeLib*, LPCOLESTR, LPCOLESTR);

// The automation library's two functions, resolved by name on first use.
struct Automation {
  // Either function pointer may come back empty; the guarded call below then does nothing.
  UniqueModule module = LoadSystemLibrary(L"oleaut32.dll");
  LoadFn load = module.Function<LoadFn>("LoadTypeLib");
  RegisterFn register_library = module.Function<RegisterFn>("RegisterTypeLib");
};

const Automation& AutomationLibrary() {
  // The library is loaded and both functions are resolved on the first call only; later calls
  // reuse them.
  static const Automation library;
  return library;
}

}  // namespace

void RegisterTypeLibraries(const std::vector<std::string>& libraries) {
  const Automation& automation = AutomationLibrary();
  for (const std::string& narrow : libraries) {
    const std::u16string path = WidenNarrowPath(narrow);
    LogText(u"Registering Type Library \"" + path + u"\"...");
    ShowComponentStatus(path);
    // E_NOINTERFACE is the preset result, so a missing function is logged as FAILED rather than
    // OK.
    HRESULT result = E_NOINTERFACE;
    ITypeLib* library = nullptr;
    const bool completed = RunGuarded([&] {
      if (!automation.load || !automation.register_library) return;
      result = automation.load(W(path), &library);
      if (SUCCEEDED(result) && library) {
        result = automation.register_library(library, W(path), nullptr);
        library->Release();
      }
    });
    // RunGuarded returns false when the call crashed; `result` is then not reported.
    if (!completed) {
      LogText(u"CRASHED!\r\n");
      AddFailure(u"Crashed while registering TLB file " + FileNameOf(path) + u"\r\n");
    } else if (SUCCEEDED(result)) {
      LogText(u"OK\r\n");
    } else {
      // The HRESULT is passed as a system error number to get its text.
      LogText(u"FAILED\r\n" + SystemErrorText(static_cast<DWORD>(result)) + u"\r\n");
    }
  }
}

void UnregisterTypeLibrary(const std::u16string& path) {
  ITypeLib* library = nullptr;
  // REGKIND_NONE loads the library without registering it, so reading the attributes adds no
  // registration of its own.
  if (FAILED(LoadTypeLibEx(W(path), REGKIND_NONE, &library)) || !library) return;
  TLIBATTR* attributes = nullptr;
  if (SUCCEEDED(library->GetLibAttr(&attributes)) && attributes) {
    UnRegisterTypeLib(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                      attributes->syskind);
    // The attributes belong to the library and are released before the library itself.
    library->ReleaseTLibAttr(attributes);
  }
  library->Release();
}

}  // namespace mv
