// The crash report as text: what the exception filter decides for an exception, the report built
// from the facts the Windows layer gathers, and the post that sends it to the report service.
//
// The report is 8-bit text in code page 1252 throughout (the log, the dialog, the clipboard and the
// post receive the same bytes); lines end with CR LF and every number is eight upper-case
// hexadecimal digits without a prefix.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/net/http_request.h"

namespace mv {

inline constexpr std::uint32_t kAccessViolation = 0xC0000005;
inline constexpr std::uint32_t kStackOverflow = 0xC00000FD;
// The pseudo-code of the program's own fatal internal error.
inline constexpr std::uint32_t kFatalErrorCode = 0xD1EB17CC;

// What the filter does with an exception.
enum class CrashAction {
  kPassOn,         // to the next handler, without a report
  kHandleQuietly,  // the thread's own handler runs, without a report
  kReport,
  // A fault while the report is under way (nested in it, or on another thread): no second report,
  // and no handing on to the system's own crash handling, which may show a window of its own and
  // wait for a person, or leave the process hanging; the process ends at once.
  kEndProcess,
};

// C++ exceptions, breakpoints, single steps and the non-continuable-exception code pass on; an
// exception on a worker thread whose failures the run survives is handled quietly; otherwise the
// first entry reports and every later one (nested or concurrent) ends the process without a report.
CrashAction DecideCrash(std::uint32_t code, bool worker_thread, bool report_begun);

// The 32-bit x86 register set.
struct CpuRegisters {
  std::uint32_t eflags = 0;
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, edi = 0, esi = 0, eip = 0, ebp = 0, esp = 0;
  std::uint32_t cs = 0, ds = 0, es = 0, fs = 0, gs = 0, ss = 0;
};

struct CrashInfo {
  std::uint32_t code = 0;
  std::uint32_t address = 0;
  bool continuable = false;
  // Access violations only: whether the faulting access was a write, and the address accessed.
  bool write = false;
  std::uint32_t memory_address = 0;
  CpuRegisters registers;
  std::uint32_t thread_id = 0;  // the thread that met the exception
  // The program's own fatal error (code kFatalErrorCode): its message, 8-bit.
  std::string fatal_message;

  bool fatal() const { return code == kFatalErrorCode; }
};

struct LoadedModule {
  std::uint32_t first = 0;  // the first and the last address of its image
  std::uint32_t last = 0;
  std::string path;
};

struct StackFrame {
  std::uint32_t stack = 0;  // the frame's stack address
  std::uint32_t code = 0;   // its return (or faulting) address
  std::string symbol;       // empty when none is known
};

inline constexpr std::size_t kMaxStackFrames = 100;
inline constexpr std::size_t kMaxSymbolLength = 2000;

// The facts about the process around the crash. Times are in milliseconds: how long the process had
// run, and the processor time it spent in the kernel and in user mode.
struct CrashFacts {
  std::string product;  // the product and installer identification
  std::uint32_t thread_id = 0;
  std::uint32_t main_thread_id = 0;
  bool times_known = false;
  std::uint32_t run_ms = 0, kernel_ms = 0, user_ms = 0;
  std::string os;
  std::string browser;  // the web browser's version
  std::string office;   // the office suite's version; empty when none is installed
  std::string language;
  std::uint32_t locale = 0;
  std::uint32_t code_page = 0;
  bool out_of_memory_before = false;
  std::string command_line;
  std::vector<LoadedModule> modules;
  std::vector<StackFrame> frames;
};

// The name of an exception code ("Access violation", ...; "Unknown exception" for others).
std::string_view ExceptionName(std::uint32_t code);

// n as eight upper-case hexadecimal digits.
std::string Hex8(std::uint32_t n);

// The path of the module whose image holds `address`; empty when none does.
std::string ModuleAt(const std::vector<LoadedModule>& modules, std::uint32_t address);

// The whole report.
std::string DescribeCrash(const CrashInfo& info, const CrashFacts& facts);

// The recipient named in the dialog's text and the extra header line of every post.
inline constexpr char kReportRecipient[] = "Quillmore";
inline constexpr char kReportHeaderLine[] = "X-Quillmore-Internal: 2";

// What the person entered in the dialog, 8-bit.
struct CrashReply {
  std::string email;
  std::string comments;
};

// The form fields posted to the report service: "from" (the sender address), "body" (the report
// with the e-mail address and the comments), "subject" (naming the running program) and "headers"
// (the extra header line, and the reply lines when an e-mail address was entered).
std::vector<FormField> CrashPostFields(std::string_view report, const CrashReply& reply, std::string_view sender,
                                       std::string_view program_path);

}  // namespace mv
