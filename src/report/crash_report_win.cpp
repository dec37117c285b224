/*
 * Turns an unhandled exception into one crash report and then ends the process. CrashFilter,
 * installed by InstallCrashFilter, asks DecideCrash what to do, claims the report through the
 * g_report_begun flag, and copies the exception record and registers into g_info. It then runs
 * ReportCrash on a fresh thread while the failing thread waits, and terminates the process with
 * the exception's code. ReportCrash gathers the process facts (times, versions, locale, modules,
 * and a call stack through a debugging-help library loaded on demand), formats them with
 * DescribeCrash, writes the log, and may show the dialog and post the report. ReportFatalError
 * enters ReportCrash directly, and shares the same flag with CrashFilter.
 */
#include "report/crash_report_win.h"

#include <tlhelp32.h>

#include <atomic>
#include <string>

#include "base/codepage.h"
#include "base/path.h"
#include "context/install_context_win.h"
#include "lib/crash_guard_win.h"
#include "lib/fatal.h"
#include "lib/folder_win.h"
#include "lib/native_file_view_win.h"
#include "lib/net/url_request_win.h"
#include "lib/os_info_win.h"
#include "lib/os_version.h"
#include "lib/registry_key_win.h"
#include "lib/system_library_win.h"
#include "records/install_log_win.h"
#include "report/crash_dialog_win.h"

// The stack walk's structures, declared here for the functions of the system's debugging-help
// library, which is loaded only when a report is made.
namespace {

// The field order and sizes of these structures must match what the library's functions expect,
// because pointers to them are passed straight through. Reordering or resizing a field breaks the
// walk.
struct Address64 {
  DWORD64 offset;
  WORD segment;
  DWORD mode;  // 3: flat
};

struct StackFrame64 {
  Address64 pc, ret, frame, stack;
  Address64 bstore;
  PVOID table_entry;
  DWORD64 params[4];
  BOOL far_call, virtual_frame;
  DWORD64 reserved[3];
  struct {
    DWORD64 thread, this_pointer, reserved[3];
  } kd_help;
};

// name[1] is only the start of a name that runs past the structure: the caller must provide room
// for max_name_len characters after it, as CallStack does with symbol_space.
struct SymbolInfo {
  ULONG size_of_struct;
  ULONG type_index;
  ULONG64 reserved[2];
  ULONG index;
  ULONG size;
  ULONG64 mod_base;
  ULONG flags;
  ULONG64 value;
  ULONG64 address;
  ULONG reg;
  ULONG scope;
  ULONG tag;
  ULONG name_len;
  ULONG max_name_len;
  CHAR name[1];
};

using SymInitializeFn = BOOL(WINAPI*)(HANDLE, PCSTR, BOOL);
using SymSetOptionsFn = DWORD(WINAPI*)(DWORD);
using SymCleanupFn = BOOL(WINAPI*)(HANDLE);
using SymFromAddrFn = BOOL(WINAPI*)(HANDLE, DWORD64, DWORD64*, SymbolInfo*);
using ReadMemoryFn = BOOL(WINAPI*)(HANDLE, DWORD64, PVOID, DWORD, LPDWORD);
using FunctionTableFn = PVOID(WINAPI*)(HANDLE, DWORD64);
using ModuleBaseFn = DWORD64(WINAPI*)(HANDLE, DWORD64);
using TranslateFn = DWORD64(WINAPI*)(HANDLE, HANDLE, Address64*);
using StackWalk64Fn = BOOL(WINAPI*)(DWORD, HANDLE, HANDLE, StackFrame64*, PVOID, ReadMemoryFn, FunctionTableFn,
                                    ModuleBaseFn, TranslateFn);

constexpr DWORD kSymUndecorate = 0x2;
constexpr DWORD kSymDeferredLoads = 0x4;
constexpr DWORD kMachineI386 = 0x014C;

}  // namespace

namespace mv {

namespace {

// Static rather than on the failing thread's stack, so the report thread can read it by address,
// and a later fault on any thread can read its code in EndAfterTheReport.
CrashInfo g_info;  // the one report of the process
// Set by whichever of CrashFilter or ReportFatalError exchanges it first; nothing clears it.
std::atomic<bool> g_report_begun{false};
// Recorded by InstallCrashFilter; it stays 0 when that was never called.
DWORD g_main_thread = 0;

// Copies each wchar_t into a char16_t (both are UTF-16 units on Windows), then converts to code
// page 1252, the encoding of the whole report.
std::string Narrow(const std::wstring& text) { return Utf16ToCp1252(std::u16string(text.begin(), text.end())); }

// A FILETIME counts 100-nanosecond units, so 25,000,000 units (2.5 s) give 2500 ms. Absolute times
// are truncated to 32 bits, but the unsigned difference of two of them stays right for spans under
// about 49 days.
std::uint32_t Milliseconds(const FILETIME& t) {
  const ULONGLONG hundred_ns = (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return static_cast<std::uint32_t>(hundred_ns / 10000);
}

// Returns empty when the key cannot be opened or the value cannot be read, so a missing entry just
// leaves that report field blank.
std::string RegistryText(const wchar_t* key, const wchar_t* name) {
  const RegistryKey k = RegistryKey::Open(HKEY_LOCAL_MACHINE, key);
  const std::optional<std::wstring> value = k ? k.ReadString(name, 256) : std::nullopt;
  return value ? Narrow(*value) : std::string();
}

// Tries the versions newest first and returns the first whose InstallRoot key exists. With both
// 16.0 and 14.0 present it gives "16.0"; it gives empty when none of the five is there.
std::string OfficeVersion() {
  for (const wchar_t* version : {L"16.0", L"15.0", L"14.0", L"12.0", L"11.0"}) {
    const std::wstring key = std::wstring(L"SOFTWARE\\Microsoft\\Office\\") + version + L"\\Common\\InstallRoot";
    if (RegistryKey::Open(HKEY_LOCAL_MACHINE, key.c_str())) return Narrow(version);
  }
  return {};
}

// The last address is base + size - 1: a 0x1000-byte image at 0x400000 covers 0x400000 through
// 0x400FFF, the inclusive range that ModuleAt searches. A failed snapshot gives an empty list.
std::vector<LoadedModule> Modules() {
  std::vector<LoadedModule> modules;
  UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0));
  if (!snapshot || snapshot.get() == INVALID_HANDLE_VALUE) return modules;
  MODULEENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Module32FirstW(snapshot.get(), &entry); more; more = Module32NextW(snapshot.get(), &entry)) {
    const auto first = static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(entry.modBaseAddr));
    modules.push_back({first, first + entry.modBaseSize - 1, Narrow(entry.szExePath)});
  }
  return modules;
}

// The call stack from the registers, through the system's debugging-help library when it is there.
std::vector<StackFrame> CallStack(const CpuRegisters& registers) {
  std::vector<StackFrame> frames;
  const UniqueModule dbghelp = LoadSystemLibrary(L"dbghelp.dll");
  const auto initialize = dbghelp.Function<SymInitializeFn>("SymInitialize");
  const auto set_options = dbghelp.Function<SymSetOptionsFn>("SymSetOptions");
  const auto walk = dbghelp.Function<StackWalk64Fn>("StackWalk64");
  const auto table = dbghelp.Function<FunctionTableFn>("SymFunctionTableAccess64");
  const auto module_base = dbghelp.Function<ModuleBaseFn>("SymGetModuleBase64");
  const auto from_address = dbghelp.Function<SymFromAddrFn>("SymFromAddr");
  const auto cleanup = dbghelp.Function<SymCleanupFn>("SymCleanup");
  // A missing library or any missing export gives an empty stack, so no walk is attempted with a
  // partial set of functions.
  if (!initialize || !set_options || !walk || !table || !module_base || !from_address || !cleanup) return frames;

  HANDLE process = GetCurrentProcess();
  // The options are set before initialisation. TRUE as the last argument makes initialisation take
  // in the modules already loaded, and their symbols are then loaded as lookups need them.
  set_options(kSymUndecorate | kSymDeferredLoads);
  if (!initialize(process, nullptr, TRUE)) return frames;
  // Only the three registers the walk starts from are filled in; the rest of the context stays
  // zero.
  CONTEXT context{};
  context.ContextFlags = CONTEXT_FULL;
  context.Eip = registers.eip;
  context.Esp = registers.esp;
  context.Ebp = registers.ebp;
  StackFrame64 frame{};
  frame.pc = {registers.eip, 0, 3};
  frame.stack = {registers.esp, 0, 3};
  frame.frame = {registers.ebp, 0, 3};
  // Room for the symbol record and a name of the longest length kept.
  std::vector<ULONG64> symbol_space((sizeof(SymbolInfo) + kMaxSymbolLength + 8) / sizeof(ULONG64) + 1);
  // The walk stops at kMaxStackFrames frames, when the walk fails, or at a zero program counter.
  while (frames.size() < kMaxStackFrames &&
         walk(kMachineI386, process, GetCurrentThread(), &frame, &context, nullptr, table, module_base, nullptr)) {
    if (frame.pc.offset == 0) break;
    StackFrame f;
    // The frame pointer (EBP) stands as the frame's stack address; pc is the return or faulting
    // address.
    f.stack = static_cast<std::uint32_t>(frame.frame.offset);
    f.code = static_cast<std::uint32_t>(frame.pc.offset);
    auto* symbol = reinterpret_cast<SymbolInfo*>(symbol_space.data());
    *symbol = SymbolInfo{};
    // The record is reset for every frame, so a failed lookup never carries over the previous
    // frame's name.
    symbol->size_of_struct = sizeof(SymbolInfo);
    symbol->max_name_len = kMaxSymbolLength;
    DWORD64 displacement = 0;
    if (from_address(process, frame.pc.offset, &displacement, symbol))
      f.symbol.assign(symbol->name, std::min<std::size_t>(symbol->name_len, kMaxSymbolLength));
    frames.push_back(std::move(f));
  }
  cleanup(process);
  return frames;
}

// Product example: display name "Setup" with version "2.1" gives "Setup 2.1, installer " followed
// by kInstallerVersion. With no name and no version, only the installer part remains.
CrashFacts GatherCrashFacts(const CrashInfo& info) {
  const InstallContext& c = Context();
  CrashFacts f;
  f.product = Utf16ToCp1252(c.settings.DisplayName);
  if (!c.settings.DisplayVersion.empty()) f.product += " " + c.settings.DisplayVersion;
  if (!f.product.empty()) f.product += ", ";
  f.product += std::string("installer ") + kInstallerVersion;
  f.thread_id = info.thread_id;
  f.main_thread_id = g_main_thread;
  using ProcessTimesFn = BOOL(WINAPI*)(HANDLE, FILETIME*, FILETIME*, FILETIME*, FILETIME*);
  // Looked up at run time. When the function is absent or fails, times_known stays false and the
  // three times stay zero.
  if (auto times = reinterpret_cast<ProcessTimesFn>(
          reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetProcessTimes")))) {
    FILETIME created{}, ended{}, kernel{}, user{}, now{};
    if (times(GetCurrentProcess(), &created, &ended, &kernel, &user)) {
      GetSystemTimeAsFileTime(&now);
      f.times_known = true;
      // For a process created at 1,000,000 ms and now at 1,004,500 ms on the same clock, run_ms is
      // 4500.
      f.run_ms = Milliseconds(now) - Milliseconds(created);
      f.kernel_ms = Milliseconds(kernel);
      f.user_ms = Milliseconds(user);
    }
  }
  f.os = OsText(GetOsInfo(), 0);
  f.browser = RegistryText(L"SOFTWARE\\Microsoft\\Internet Explorer", L"svcVersion");
  // The svcVersion value comes first, and the older Version value serves as a fallback.
  if (f.browser.empty()) f.browser = RegistryText(L"SOFTWARE\\Microsoft\\Internet Explorer", L"Version");
  f.office = OfficeVersion();
  char language[128] = {};
  // The language stays empty when the locale query fails.
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, language, sizeof language)) f.language = language;
  f.locale = GetUserDefaultLCID();
  f.code_page = GetACP();
  f.out_of_memory_before = OutOfMemoryNoted();
  f.command_line = Narrow(GetCommandLineW());
  f.modules = Modules();
  // The walk starts from the registers captured at the fault, not from this function's own
  // position.
  f.frames = CallStack(info.registers);
  return f;
}

CpuRegisters RegistersOf(const CONTEXT& c) {
  CpuRegisters r;
  r.eflags = c.EFlags;
  r.eax = c.Eax, r.ebx = c.Ebx, r.ecx = c.Ecx, r.edx = c.Edx, r.edi = c.Edi, r.esi = c.Esi;
  r.eip = c.Eip, r.ebp = c.Ebp, r.esp = c.Esp;
  r.cs = c.SegCs, r.ds = c.SegDs, r.es = c.SegEs, r.fs = c.SegFs, r.gs = c.SegGs, r.ss = c.SegSs;
  return r;
}

// Does nothing when no service address is configured. The wait cursor shows during the blocking
// request; afterwards the previous cursor comes back, or the arrow when there was none.
void Post(const std::string& report, const CrashReply& reply) {
  const InstallContext& c = Context();
  if (c.report.service_address.empty()) return;
  RequestOptions options;
  options.agent = L"Marevault Setup";
  options.form = CrashPostFields(report, reply, c.report.sender_address, Narrow(c.exe_path));
  HCURSOR before = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  RequestUrl(c.report.service_address, options);  // a failed post is not reported: the log has the report
  SetCursor(before ? before : LoadCursorW(nullptr, IDC_ARROW));
}

// The start routine of the report thread; ReportCrash's result is dropped.
DWORD WINAPI ReportThread(void* info) {
  ReportCrash(*static_cast<const CrashInfo*>(info));
  return 0;
}

// Makes the report on a thread of its own, with a fresh stack whatever state the failing thread's
// is in (after a stack overflow it has almost none). Meanwhile the failing thread handles only the
// messages other threads send to its windows, so that the dialog's activation cannot block on it;
// it runs none of its own input. A silent report has no person to wait for and is bounded.
void ReportBesideThisThread(const CrashInfo& info) {
  // The new thread reserves 1 MiB of stack (1 << 20 bytes). The const_cast exists only because a
  // thread parameter is a plain pointer; ReportThread reads the info as const.
  UniqueHandle thread(CreateThread(nullptr, 1 << 20, ReportThread, const_cast<CrashInfo*>(&info), 0, nullptr));
  if (!thread) {
    // When no thread can be made, the report runs on the failing thread itself.
    ReportCrash(info);
    return;
  }
  const bool silent = Context().options.SilentMode || Context().options.AutomaticMode;
  // The two-minute limit (120,000 ms) applies only in silent or automatic mode.
  const ULONGLONG deadline = GetTickCount64() + 120000;
  HANDLE handle = thread.get();
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (silent && now >= deadline) return;
    const DWORD woke =
        MsgWaitForMultipleObjects(1, &handle, FALSE, silent ? static_cast<DWORD>(deadline - now) : INFINITE, QS_SENDMESSAGE);
    // WAIT_OBJECT_0 means the report thread ended, and WAIT_OBJECT_0 + 1 means a sent message
    // arrived. Anything else (the silent deadline passing, or a failure) also ends the wait.
    if (woke != WAIT_OBJECT_0 + 1) return;
    MSG message;
    // Peeking with PM_QS_SENDMESSAGE delivers the pending sent messages to this thread's windows
    // and removes nothing from its posted queue.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

// A later fault ends the process with the code of the crash being reported (its report is in the
// log already); the fault's own code when the first one's is not known yet.
void EndAfterTheReport(DWORD code) {
  const DWORD first = g_info.code;
  TerminateProcess(GetCurrentProcess(), first ? first : code);
}

}  // namespace

void InstallCrashFilter() {
  g_main_thread = GetCurrentThreadId();
  SetUnhandledExceptionFilter(CrashFilter);
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  const DWORD thread = GetCurrentThreadId();
  // The flag is only read here. Two threads can both see false and both get kReport, so the
  // exchange below decides which one reports.
  switch (DecideCrash(record.ExceptionCode, IsQuietWorkerThread(thread), g_report_begun.load())) {
    case CrashAction::kPassOn:
      return EXCEPTION_CONTINUE_SEARCH;
    case CrashAction::kHandleQuietly:
      // EXCEPTION_EXECUTE_HANDLER lets the faulting thread's own handler run.
      return EXCEPTION_EXECUTE_HANDLER;
    case CrashAction::kEndProcess:
      EndAfterTheReport(record.ExceptionCode);
      return EXCEPTION_EXECUTE_HANDLER;
    case CrashAction::kReport:
      break;
  }
  if (g_report_begun.exchange(true)) {  // another thread came first
    EndAfterTheReport(record.ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
  }

  CrashInfo& info = g_info;
  // The code is stored first. A fault on another thread after the exchange but before this store
  // ends the process with its own code.
  info.code = record.ExceptionCode;
  info.address = static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(record.ExceptionAddress));
  // Continuable unless the record carries EXCEPTION_NONCONTINUABLE.
  info.continuable = (record.ExceptionFlags & EXCEPTION_NONCONTINUABLE) == 0;
  // The parameter count is checked before the two parameters are read. A first parameter of 1
  // marks a write.
  if (record.ExceptionCode == kAccessViolation && record.NumberParameters >= 2) {
    info.write = record.ExceptionInformation[0] == 1;
    info.memory_address = static_cast<std::uint32_t>(record.ExceptionInformation[1]);
  }
  // Without a context record, the registers stay zero and the stack walk finds nothing.
  if (exception->ContextRecord) info.registers = RegistersOf(*exception->ContextRecord);
  info.thread_id = thread;
  // Returns when the report thread has ended, the silent deadline has passed, or the wait failed.
  ReportBesideThisThread(info);
  // The process ends as an unhandled exception ends it: with the exception's code.
  TerminateProcess(GetCurrentProcess(), record.ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

bool ReportCrash(const CrashInfo& info) {
  // All facts are gathered and formatted before anything is written, so the log, the dialog and
  // the post receive the same text.
  const std::string report = DescribeCrash(info, GatherCrashFacts(info));
  InstallContext& c = Context();
  // Into the log first, so that the crash is recorded whatever happens next; its folder is made when
  // the crash came before the installation made it.
  if (!InstallDir(c).empty()) {
    const NativeFileView native(c.settings.Bitness == 1);
    CreateFolderChain(FolderOf(InstallLogPath()));
    // The report is converted from code page 1252 for the failure list, with blank lines and a
    // heading that set it apart in the log.
    AddFailure(Cp1252ToUtf16("\r\n\r\nINSTALLER CRASHED!\r\n" + report));
    WriteInstallLog(FailureSummary(), false);
  }
  // In silent or automatic mode the report stops at the log and returns false, as a declined
  // dialog does.
  if (c.options.SilentMode || c.options.AutomaticMode) return false;
  CrashReply reply;
  // The second argument is true only when a sender address is configured. Any choice other than
  // kCrashInformUs returns false without posting.
  if (ShowCrashDialog(report, !c.report.sender_address.empty(), reply) != kCrashInformUs) return false;
  Post(report, reply);
  // Returns true even when Post sent nothing, either because no service address is configured or
  // because the request failed.
  return true;
}

bool ReportFatalError(const std::u16string& message) {
  // Shares the flag with CrashFilter: if a report has already begun, returns false without making
  // another.
  if (g_report_begun.exchange(true)) return false;
  CrashInfo info;
  info.code = kFatalErrorCode;
  info.fatal_message = Utf16ToCp1252(message);
  info.thread_id = GetCurrentThreadId();
  CONTEXT context{};
  // The registers are those of this function itself, so the stack walk starts at the caller of the
  // fatal error. The report runs on this thread, not beside it.
  RtlCaptureContext(&context);
  info.registers = RegistersOf(context);
  return ReportCrash(info);
}

}  // namespace mv
