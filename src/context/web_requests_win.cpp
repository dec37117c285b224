#include "context/web_requests_win.h"

#include <windows.h>

#include <memory>
#include <system_error>
#include <thread>

#include "base/codepage.h"
#include "base/text.h"
#include "context/install_context_win.h"
#include "lib/handle_win.h"
#include "lib/launch_win.h"
#include "lib/net/url_request_win.h"
#include "lib/os_info_win.h"
#include "lib/os_version.h"

namespace mv {

namespace {

// The program's own name, the agent the Windows Internet functions announce.
std::wstring ProgramName(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

AddressValues RunAddressValues() {
  const InstallContext& c = Context();
  const OsInfo& os = GetOsInfo();
  AddressValues v;
  v.version = Utf16ToUtf8(Cp1252ToUtf16(c.settings.DisplayVersion));
  v.session = c.session;
  v.os = std::to_string(OsNumber(os));
  v.os_major = std::to_string(os.major);
  v.os_minor = std::to_string(os.minor);
  v.os_name = Utf16ToUtf8(Cp1252ToUtf16(OsText(os, kOsTextShortName)));
  v.os_description = Utf16ToUtf8(Cp1252ToUtf16(OsText(os, 0)));
  v.os_server = IsServer(os) ? "1" : "0";
  return v;
}

int RequestApproval(const std::string& address) {
  RequestOptions options;
  options.agent = ProgramName(Context().exe_path);
  struct Shared {
    UniqueHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    int status = 0;
  };
  auto shared = std::make_shared<Shared>();
  if (!shared->done) return 0;
  const std::string expanded = ExpandAddress(address, RunAddressValues());
  try {
    std::thread([shared, expanded, options] {
      shared->status = RequestUrl(expanded, options);
      SetEvent(shared->done.get());
    }).detach();
  } catch (const std::system_error&) {
    return 0;  // no thread: no status, as for a server that cannot be reached
  }
  // The request's own time-outs end it; this bound is for a transport that ignores them. Meanwhile
  // the windows shown stay alive.
  const ULONGLONG deadline = GetTickCount64() + kApprovalBoundMs;
  HANDLE done = shared->done.get();
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return 0;
    const DWORD woke = MsgWaitForMultipleObjects(1, &done, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) return shared->status;
    if (woke != WAIT_OBJECT_0 + 1) return 0;
    PumpWindowMessages();
  }
}

}  // namespace mv
