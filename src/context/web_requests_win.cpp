/*
 * Makes the run's web requests: milestone notifications and the approval request. Notifications go
 * through one lazily created NotificationQueue held in a function-local static, together with the
 * firewall callbacks that SetNotificationFirewall stores. StopNotifications later drains the queue
 * within a bound and closes the firewall if it was opened. RequestApproval instead runs one
 * request on a detached thread and waits for it while pumping window messages, so the windows stay
 * responsive.
 */
#include "context/web_requests_win.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>

#include "base/codepage.h"
#include "base/path.h"
#include "base/text.h"
#include "context/install_context_win.h"
#include "lib/crash_guard_win.h"
#include "lib/file_security_win.h"
#include "lib/handle_win.h"
#include "lib/launch_win.h"
#include "lib/net/notification_queue.h"
#include "lib/net/url_request_win.h"
#include "lib/os_info_win.h"
#include "lib/os_version.h"

namespace mv {

namespace {

// The program's own file name, the agent the Windows Internet functions announce.
std::wstring ProgramName() {
  const std::wstring& path = Context().exe_path;
  // The wide path is copied unit by unit into a UTF-16 string; wchar_t is 16 bits on Windows.
  const std::u16string name = FileNameOf(std::u16string(path.begin(), path.end()));
  return std::wstring(name.begin(), name.end());
}

struct Notifications {
  std::function<bool()> open_firewall;
  std::function<void()> close_firewall;
  bool firewall_opened = false;
  std::unique_ptr<NotificationQueue> queue;
};

Notifications& State() {
  static Notifications state;
  return state;
}

void Queue(const std::string& address, const std::u16string* failure) {
  try {
    Notifications& n = State();
    // An empty address returns before the queue exists, so it never starts the worker.
    if (address.empty()) return;
    if (!n.queue) {
      RequestOptions base;
      base.agent = ProgramName();
      n.queue = std::make_unique<NotificationQueue>(
          [base](const Notification& item) {
            MarkQuietWorkerThread();  // runs on the worker: a crash in a request never ends in a report
            RequestOptions options = base;
            if (item.attach_report) options.report = &item.report;
            RequestUrl(item.address, options);
          },
          [&n] { n.firewall_opened = n.open_firewall && n.open_firewall(); });
    }
    Notification item;
    // Variables are expanded when the notification is queued, so they carry the values of that
    // moment.
    item.address = ExpandAddress(address, RunAddressValues());
    if (failure) {
      const InstallContext& c = Context();
      item.attach_report = true;
      item.report.product = Utf16ToUtf8(c.settings.DisplayName);
      item.report.version = Utf16ToUtf8(Cp1252ToUtf16(c.settings.DisplayVersion));
      item.report.os = Utf16ToUtf8(Cp1252ToUtf16(OsText(GetOsInfo(), 0)));
      item.report.administrator = RunsWithAdministrators();
      item.report.program = Utf16ToUtf8(std::u16string(c.exe_path.begin(), c.exe_path.end()));
      item.report.description = Utf16ToUtf8(*failure);
    }
    n.queue->Notify(std::move(item));
  } catch (...) {
    // A notification never fails the run.
  }
}

}  // namespace

void NotifyUrl(const std::string& address) { Queue(address, nullptr); }

void NotifyUrlWithReport(const std::string& address, const std::u16string& failure) { Queue(address, &failure); }

void StopNotifications() {
  Notifications& n = State();
  if (!n.queue) return;
  n.queue->Stop(std::chrono::milliseconds(kNotificationBoundMs));
  // The firewall is closed only if this run opened it. Clearing the flag keeps a second call from
  // closing it again.
  if (n.firewall_opened && n.close_firewall) n.close_firewall();
  n.firewall_opened = false;
}

void SetNotificationFirewall(std::function<bool()> open, std::function<void()> close) {
  State().open_firewall = std::move(open);
  State().close_firewall = std::move(close);
}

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
  options.agent = ProgramName();
  // The state is shared with the detached thread, so the event and status outlive this function
  // when it returns at the deadline.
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
      // The status is written before the event is set, so a wake on the event reads the finished
      // value.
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
    // The wait shrinks each pass: after 30000 ms of message handling, it waits at most 90000 ms
    // more. Any result other than the event or pending input, such as a time-out or a failure,
    // gives 0.
    const DWORD woke = MsgWaitForMultipleObjects(1, &done, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    if (woke == WAIT_OBJECT_0) return shared->status;
    if (woke != WAIT_OBJECT_0 + 1) return 0;
    PumpWindowMessages();
  }
}

}  // namespace mv
