/*
 * Prepares the process before any installer work, filling the shared install context that later
 * steps read: OLE, the take-ownership privilege, screen metrics, sockets and host name, the
 * executable path, a random session number, icons, GDI+ and the comctl32 subclassing entry points.
 * HardenProcess is called before PrepareProcess, so the DLL search is hardened before any system
 * library is loaded here. The firewall callbacks registered here run only with the first
 * notification and at exit.
 */
#include "app/process_win.h"

#include <ole2.h>
#include <winsock2.h>

#include <cstdint>

#include "context/install_context_win.h"
#include "context/web_requests_win.h"
#include "engine/firewall_win.h"
#include "lib/system_library_win.h"
#include "lib/temp_file_win.h"

namespace mv {

namespace {

// Any failure (token, lookup) returns quietly and leaves the privilege as it was; the UniqueHandle
// closes the token on every path.
void EnablePrivilege(const wchar_t* name) {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw)) return;
  UniqueHandle token(raw);
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid))
    AdjustTokenPrivileges(token.get(), FALSE, &tp, 0, nullptr, nullptr);
}

// The session number: 63 random bits from the system's generator, or from a xorshift generator
// seeded with the tick count where the system's is unavailable.
std::uint64_t DrawSessionNumber() {
  std::uint64_t value = 0;
  using RtlGenRandomFn = BOOLEAN(WINAPI*)(PVOID, ULONG);
  // The RtlGenRandom export is looked up by name; when it is absent or fails, the xorshift
  // fallback below is used.
  auto gen = reinterpret_cast<RtlGenRandomFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"advapi32.dll"), "SystemFunction036")));
  if (!gen || !gen(&value, sizeof value)) {
    // OR-ing in 1 keeps the seed non-zero, since a zero xorshift state would stay zero through
    // every round.
    std::uint64_t x = GetTickCount64() | 1;
    for (int i = 0; i < 8; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
    }
    value = x;
  }
  // Clearing the top bit keeps the number within 63 bits, so it stays non-negative if read as a
  // signed 64-bit value.
  return value & 0x7FFFFFFFFFFFFFFFull;
}

void ReadScreenMetrics(InstallContext& c) {
  HDC screen = GetDC(nullptr);
  if (screen) {
    c.screen.dpi_x = GetDeviceCaps(screen, LOGPIXELSX);
    c.screen.dpi_y = GetDeviceCaps(screen, LOGPIXELSY);
    // Bits per pixel times planes, for example 32 × 1 = 32.
    c.screen.colour_depth = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
  }
  // When the work area cannot be read, the whole primary screen is used with inclusive right and
  // bottom edges, for example {0, 0, 1919, 1079} on a 1920×1080 screen.
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &c.screen.work_area, 0))
    c.screen.work_area = {0, 0, GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1};
}

// Field order and types must match the GDI+ startup input structure, because GdiplusStartup reads
// the structure by layout.
struct GdiplusStartupInput {
  UINT32 version = 1;
  void* debug_callback = nullptr;
  BOOL suppress_background_thread = FALSE;
  BOOL suppress_external_codecs = FALSE;
};

void StartGdiplus(InstallContext& c) {
  c.modules.gdiplus = LoadSystemLibrary(L"gdiplus.dll");
  using StartupFn = int(WINAPI*)(ULONG_PTR*, const GdiplusStartupInput*, void*);
  if (auto startup = c.modules.gdiplus.Function<StartupFn>("GdiplusStartup")) {
    GdiplusStartupInput input;
    // A non-zero status means GDI+ did not start; the token is reset to 0 to mark that.
    if (startup(&c.gdiplus_token, &input, nullptr) != 0) c.gdiplus_token = 0;
  }
}

}  // namespace

void HardenProcess() { HardenDllSearch(); }

void PrepareProcess(HINSTANCE instance) {
  InstallContext& c = Context();
  // Recorded only on success, so the exit steps call OleUninitialize only when there is a matching
  // initialisation.
  c.ole_initialized = SUCCEEDED(OleInitialize(nullptr));
  EnablePrivilege(L"SeTakeOwnershipPrivilege");

  ReadScreenMetrics(c);
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) == 0) {
    c.sockets_started = true;
    char host[256] = {};
    if (gethostname(host, sizeof host) == 0) c.host_name = host;
  }
  c.modules.rasapi = LoadSystemLibrary(L"rasapi32.dll");

  c.instance = instance;
  wchar_t path[1025] = {};
  // The 1025-element buffer leaves room for a terminator. A path that fills all 1024 characters is
  // truncated, and n is capped at 1024 so assign never reads past the buffer.
  DWORD n = GetModuleFileNameW(nullptr, path, 1024);
  c.exe_path.assign(path, n > 1024 ? 1024 : n);
  c.session = DrawSessionNumber();
  // The first notification lets the run's own program through the firewall; the exit closes it.
  SetNotificationFirewall(
      [] {
        FirewallService firewall;
        const std::wstring& exe = Context().exe_path;
        // Connect and AuthorizeProgram both report success as 0; the notification is allowed
        // through only when both succeed.
        return firewall.Connect() == 0 &&
               firewall.AuthorizeProgram(std::u16string(exe.begin(), exe.end()), u"Marevault Setup Installer") == 0;
      },
      [] {
        FirewallService firewall;
        const std::wstring& exe = Context().exe_path;
        if (firewall.Connect() == 0) firewall.RemoveProgram(std::u16string(exe.begin(), exe.end()));
      });
  // The session must be drawn first, because it seeds the temporary names.
  SeedTempNames(c.session);  // temporary names follow from the random session number, not a fixed state
  c.large_icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
  c.small_icon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  StartGdiplus(c);

  c.modules.comctl32 = LoadSystemLibrary(L"comctl32.dll");
  // Looked up by name and stored as raw pointers, which stay null when comctl32 lacks the export.
  c.set_window_subclass = c.modules.comctl32.Function<void*>("SetWindowSubclass");
  c.def_subclass_proc = c.modules.comctl32.Function<void*>("DefSubclassProc");
}

}  // namespace mv
