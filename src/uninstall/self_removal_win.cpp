#include "uninstall/self_removal_win.h"

#include <windows.h>

#include "base/bytes.h"
#include "lib/handle_win.h"
#include "lib/os_info_win.h"
#include "lib/special_folders_win.h"
#include "lib/temp_file_win.h"
#include "lib/wide_win.h"
#include "uninstall/uninstall_rules.h"
#include "vars/batch.h"
#include "vars/batch_win.h"

namespace mv {
namespace {

std::u16string g_install_location;
std::u16string g_uninstall_subdir;

std::u16string OwnPath() {
  std::wstring buffer(1024, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), 1024);
  if (n == 0 || n >= 1024) return {};
  buffer.resize(n);
  return U(buffer);
}

}  // namespace

void SetSelfRemovalFolders(const std::u16string& install_location, const std::u16string& uninstall_subdir) {
  g_install_location = install_location;
  g_uninstall_subdir = uninstall_subdir;
}

bool RemoveUninstaller() {
  // The batch is run by the command interpreter after this process has gone. It gets a name nobody
  // can foresee and is created new, so no file planted in the temporary folder is ever run; and the
  // handle it is written through is handed down to the interpreter and kept there for as long as the
  // batch runs: shared for reading only, so no other process can change, rename or delete it while
  // the interpreter reads it line by line. The file goes when that last handle closes.
  TempFileAccess how;
  how.access = GENERIC_WRITE | DELETE;
  how.share = FILE_SHARE_READ;
  how.attributes = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE;
  how.inheritable = true;
  how.private_to_account = true;
  CreatedTempFile batch = CreateTempFile(TempFolder(), u"bat", how);
  if (batch.path.empty()) return false;
  const OsInfo& os = GetOsInfo();
  const bool utf8_capable = os.platform == kPlatformNt && (os.major > 6 || (os.major == 6 && os.minor >= 1));
  const Bytes bytes = EncodeBatchText(
      SelfRemovalBatchText(OwnPath(), g_install_location, g_uninstall_subdir, batch.path), utf8_capable);
  DWORD written = 0;
  if (!WriteFile(batch.handle.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size())
    return false;  // the handle closes and the file goes with it

  std::u16string command = SelfRemovalCommandLine(FindCommandInterpreter(), batch.path);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, reinterpret_cast<wchar_t*>(command.data()), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE,
                      nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace mv
