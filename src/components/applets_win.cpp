/*
 * Carries out an applet plan in the 64-bit registry view. A missing name or class identifier
 * throws a corrupt-package error, and a malformed identifier is logged as a failure. Otherwise
 * each planned key is opened or created in order, added to the uninstall data when marked as
 * recorded, and given its default string value. The log line begun before the keys ends in "OK",
 * or in "FAILED!" with the system's text for the first error.
 */
#include "components/applets_win.h"

#include <windows.h>

#include "components/applets.h"
#include "components/component_status_win.h"
#include "lib/registry_paths_win.h"
#include "lib/wide_win.h"
#include "package/corrupt.h"
#include "records/install_log_win.h"
#include "records/uninstall_data_win.h"

namespace mv {

void RegisterControlPanelApplet(const FileRecord& record, const std::u16string& path) {
  // The record's version field carries the name and its working_folder field the class identifier.
  const AppletPlan plan = PlanApplet(record.version, path, record.arguments, record.working_folder);
  if (plan.error != 0) throw CorruptPackage(plan.error, plan.error == 78 ? "applet without a name" : "applet without a class identifier");
  ShowComponentStatus(u"Control Panel extension \"" + plan.name + u"\"");
  LogText(u"Registering control panel applet \"" + plan.name + u"\"...");
  if (!plan.refusal.empty()) {
    LogText(u"FAILED!\r\n" + plan.refusal + u"\r\n\r\n");
    return;
  }
  // Keeps only the first error: a key that cannot be opened stops the loop, while a failed value
  // write is remembered and the remaining keys are still made.
  LONG failed = ERROR_SUCCESS;
  for (const AppletKey& k : plan.keys) {
    // The class keys of the native view, where the control panel looks.
    const OpenedRegistryKey opened = OpenRegistryPath(k.path, RegistryOpen::kOpenOrCreate, KEY_WOW64_64KEY);
    if (!opened) {
      failed = opened.error;
      break;
    }
    if (k.recorded) AddUninstallEntry(k.path, UninstallEntryKind::kRegistryKey64);
    // The size is in bytes and includes the terminating NUL: a three-character value takes 4
    // characters, 8 bytes.
    const LONG set = RegSetValueExW(opened.key.get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(k.value.c_str()),
                                    static_cast<DWORD>((k.value.size() + 1) * sizeof(char16_t)));
    if (set != ERROR_SUCCESS && failed == ERROR_SUCCESS) failed = set;
  }
  if (failed == ERROR_SUCCESS)
    LogText(u"OK\r\n");
  else
    LogText(u"FAILED!\r\n" + SystemErrorText(static_cast<DWORD>(failed)) + u"\r\n\r\n");
}

}  // namespace mv
