/*
 * Registers the components that the extraction walk listed in RunInstallLists, then saves the
 * uninstaller icon, moving progress from 93 to 95. Shared-file counts are recounted only when
 * kFlagUninstaller is set and the target is not removable.
 */
#include "engine/component_registration_win.h"

#include <windows.h>

#include "base/codepage.h"
#include "components/com_servers_win.h"
#include "components/drivers_win.h"
#include "components/shared_files_win.h"
#include "components/type_libraries_win.h"
#include "context/install_context_win.h"
#include "context/progress.h"
#include "engine/completion_win.h"
#include "engine/extraction_win.h"
#include "lib/native_file_view_win.h"
#include "lib/wide_win.h"
#include "package/settings.h"
#include "records/install_log_win.h"
#include "records/uninstall_data_win.h"

namespace mv {

void RegisterComponents() {
  InstallContext& c = Context();
  InstallLists& lists = RunInstallLists();
  const bool registering = (c.settings.ProductFlags & kFlagUninstaller) != 0;
  const bool native = c.settings.Bitness == 1;

  lists.shared_files_text = ToCodePage(CP_ACP, c.existing.shared_files);
  // Otherwise the text stays the existing counts converted to the ANSI code page.
  if (registering && !RemovableTarget(c)) lists.shared_files_text = CountSharedFiles(lists.shared_files, lists.shared_files_text);

  SetProgress(93);
  RegisterComServers(lists.com_servers, native);
  {
    // A 64-bit product's libraries lie in the native folders.
    const NativeFileView view(native);
    RegisterTypeLibraries(lists.type_libraries);
  }
  // The window is brought forward only if a registrar actually ran; the progress window is
  // preferred over the background one.
  if (!lists.com_servers.empty() || !lists.type_libraries.empty()) {
    // The registrars may have taken the foreground.
    if (HWND window = c.progress_window ? c.progress_window : c.background_window) SetForegroundWindow(window);
  }

  InstallDrivers(lists.drivers);
  HoldStatus(std::uint32_t{c.settings.MinProgressTime});
  SetStatusText(26);
  SetProgress(95);

  if (registering && !c.settings.UninstallerIcon.empty()) {
    const std::u16string path = UninstallDataFolder() + u"\\uninstall.ico";
    // SaveFile returns 0 on success; a failure is only logged, and registration still ends
    // normally.
    if (const DWORD error = SaveFile(path, c.settings.UninstallerIcon))
      LogText(u"Failed to install uninstaller icon to " + path + u"\r\n" + SystemErrorText(error) + u"\r\n");
  }
}

}  // namespace mv
