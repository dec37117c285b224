/*
 * Decides how a caught exception is handled, and turns the crash facts into an 8-bit text report
 * and the form fields that send it. DescribeCrash assembles the report from CrashInfo and
 * CrashFacts with the help of ExceptionName, Hex8 and ModuleAt. CrashPostFields then adds the
 * person's e-mail and comments to that report.
 */
#include "report/crash_report.h"

#include <algorithm>
#include <array>
#include <utility>

namespace mv {

// The listed codes are passed on whatever the thread. Any other code is handled quietly on a
// worker thread. On any other thread it is reported the first time, and it ends the process once a
// report has begun, so a crash during reporting cannot start a second report.
CrashAction DecideCrash(std::uint32_t code, bool worker_thread, bool report_begun) {
  switch (code) {
    case 0xE06D7363:  // a C++ exception of the program's own exception mechanism
    case 0x80000003:  // breakpoint
    case 0x80000004:  // single step
    case 0xC0000025:  // non-continuable exception
      return CrashAction::kPassOn;
    default:
      break;
  }
  if (worker_thread) return CrashAction::kHandleQuietly;
  return report_begun ? CrashAction::kEndProcess : CrashAction::kReport;
}

std::string_view ExceptionName(std::uint32_t code) {
  static constexpr std::array<std::pair<std::uint32_t, std::string_view>, 22> kNames{{
      {kAccessViolation, "Access violation"},
      {0xC000008C, "Array bounds exceeded"},
      {0x80000003, "Breakpoint"},
      {0x80000002, "Datatype misalignment"},
      {0xC000008D, "Floating-point denormal operand"},
      {0xC000008E, "Floating-point division by zero"},
      {0xC000008F, "Floating-point inexact result"},
      {0xC0000090, "Floating-point invalid operation"},
      {0xC0000091, "Floating-point overflow"},
      {0xC0000092, "Floating-point stack check"},
      {0xC0000093, "Floating-point underflow"},
      {0xC000001D, "Illegal instruction"},
      {0xC0000006, "In-page error"},
      {0xC0000094, "Integer division by zero"},
      {0xC0000095, "Integer overflow"},
      {0xC0000026, "Invalid disposition"},
      {0xC0000025, "Non-continuable exception"},
      {0xC0000096, "Privileged instruction"},
      {0x80000004, "Single step"},
      {kStackOverflow, "Stack overflow"},
      {0x80000001, "Guard page violation"},
      {0xC0000008, "Invalid handle"},
  }};
  // A linear search of the 22 entries; a code that is not listed gives "Unknown exception".
  for (const auto& [known, name] : kNames)
    if (known == code) return name;
  return "Unknown exception";
}

// Always eight upper-case digits with leading zeros, filled from the right four bits at a time:
// 0x1A gives "0000001A".
std::string Hex8(std::uint32_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(8, '0');
  for (int i = 7; i >= 0; --i, n >>= 4) out[static_cast<std::size_t>(i)] = kDigits[n & 15];
  return out;
}

// Both bounds are inclusive. The first module whose range holds the address wins, and an empty
// string means that none does.
std::string ModuleAt(const std::vector<LoadedModule>& modules, std::uint32_t address) {
  for (const LoadedModule& m : modules)
    if (address >= m.first && address <= m.last) return m.path;
  return {};
}

std::string DescribeCrash(const CrashInfo& info, const CrashFacts& facts) {
  std::string t;
  // A fatal message takes the place of the exception name, and the code, address, module and
  // register lines, which need an exception, are left out.
  if (info.fatal()) {
    t += "Fatal error: " + info.fatal_message;
  } else {
    t += "Exception: ";
    t += ExceptionName(info.code);
  }
  t += "\r\nProduct: " + facts.product + "\r\n";
  if (!info.fatal()) {
    t += "Exception code: " + Hex8(info.code) + "\r\nAddress: " + Hex8(info.address) + "\r\n";
    t += "Module: " + ModuleAt(facts.modules, info.address) + "\r\n";
    // Only an access violation adds the read or write flag and the faulting memory address.
    if (info.code == kAccessViolation) {
      t += "Read/write: ";
      t += info.write ? "write" : "read";
      t += "\r\nMemory address: " + Hex8(info.memory_address) + "\r\n";
    }
  }
  t += "Thread ID: " + Hex8(facts.thread_id) + "  Main Thread: " + Hex8(facts.main_thread_id) + "\r\n";
  if (facts.times_known)
    t += "Process/kernel/user time: " + Hex8(facts.run_ms) + " / " + Hex8(facts.kernel_ms) + " / " +
         Hex8(facts.user_ms) + "\r\n";
  t += "OS: " + facts.os + "\r\n";
  t += "IE: " + facts.browser;
  // The Office part appears only when that text is not empty.
  if (!facts.office.empty()) t += " (Office: " + facts.office + ")";
  t += "\r\n";
  t += "Language: " + facts.language + "\r\n";
  t += "Locale: 0x" + Hex8(facts.locale) + "  Codepage: " + Hex8(facts.code_page) + "\r\n";
  if (facts.out_of_memory_before) t += "A previous out-of-memory condition occurred.\r\n";
  t += "Command-line: " + facts.command_line;
  if (!info.fatal()) {
    const CpuRegisters& r = info.registers;
    t += "\r\nCPU Registers:\r\nFlags: " + Hex8(r.eflags);
    const std::pair<const char*, std::uint32_t> lines[] = {
        {"\r\n  EAX: ", r.eax}, {"\r\n  EBX: ", r.ebx}, {"\r\n  ECX: ", r.ecx}, {"\r\n  EDX: ", r.edx},
        {"\r\n  EDI: ", r.edi}, {"\r\n  ESI: ", r.esi}, {"\r\n  EIP: ", r.eip}, {"\r\n  EBP: ", r.ebp},
        {"\r\n  ESP: ", r.esp}, {"\r\n   CS: ", r.cs},  {"\r\n   DS: ", r.ds},  {"\r\n   ES: ", r.es},
        {"\r\n   FS: ", r.fs},  {"\r\n   GS: ", r.gs},  {"\r\n   SS: ", r.ss},
    };
    for (const auto& [label, value] : lines) t += label + Hex8(value);
  }
  t += "\r\n\r\nModules:\r\n";
  for (const LoadedModule& m : facts.modules) t += Hex8(m.first) + " " + Hex8(m.last) + " " + m.path + "\r\n";
  t += "\r\nCall Stack:\r\n";
  // At most kMaxStackFrames frames are listed, each symbol cut to kMaxSymbolLength characters; a
  // frame without a symbol shows only its two addresses.
  const std::size_t frames = std::min(facts.frames.size(), kMaxStackFrames);
  for (std::size_t i = 0; i < frames; ++i) {
    const StackFrame& f = facts.frames[i];
    t += Hex8(f.stack) + " " + Hex8(f.code);
    if (!f.symbol.empty()) t += " " + f.symbol.substr(0, kMaxSymbolLength);
    t += "\r\n";
  }
  return t;
}

// An e-mail, when given, becomes both the Reply-To and the X-Exception-Email headers and an Email
// line after the report; comments follow after a blank line. An empty reply adds nothing.
std::vector<FormField> CrashPostFields(std::string_view report, const CrashReply& reply, std::string_view sender,
                                       std::string_view program_path) {
  std::string body(report);
  std::string headers = kReportHeaderLine;
  if (!reply.email.empty()) {
    headers += "\r\nReply-To: " + reply.email + "\r\nX-Exception-Email: " + reply.email;
    body += "\r\nEmail: " + reply.email;
  }
  if (!reply.comments.empty()) body += "\r\n\r\n" + reply.comments;
  // The subject names the installer's version and the path of the program that crashed.
  std::string subject = "Exception - Installer ";
  subject += kInstallerVersion;
  subject += ": ";
  subject += program_path;
  return {{"from", std::string(sender)}, {"body", body}, {"subject", subject}, {"headers", headers}};
}

}  // namespace mv
