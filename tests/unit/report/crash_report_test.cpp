/*
 * Tests crash reporting from the exception filter to the posted report. DecideCrash picks an
 * action from the exception code, whether the thread is the worker and whether a report has
 * already begun. Hex8 formats numbers for the report text. DescribeCrash turns a CrashInfo and the
 * CrashFacts from SampleFacts into fixed-order lines. CrashPostFields, MultipartBody and
 * FormPostRequest build the form that carries the report.
 */
#include "report/crash_report.h"

#include <gtest/gtest.h>

#include <string>

namespace mv {
namespace {

// The same fault can lead to different actions. On the worker, an access violation is handled
// quietly whether or not a report has begun. On another thread it is reported, and once begun, the
// same faults end the process, while 0x80000003 still passes on.
TEST(CrashReport, WhatTheFilterDoesWithEachException) {
  struct Case {
    std::uint32_t code;
    bool worker;
    bool begun;
    CrashAction action;
  } cases[] = {
      {0xE06D7363, false, false, CrashAction::kPassOn},  // the program's own exceptions
      {0x80000003, false, false, CrashAction::kPassOn},
      {0x80000004, false, false, CrashAction::kPassOn},
      {0xC0000025, false, false, CrashAction::kPassOn},
      {0xE06D7363, true, false, CrashAction::kPassOn},  // passed on even on the worker
      {kAccessViolation, true, false, CrashAction::kHandleQuietly},
      {kAccessViolation, true, true, CrashAction::kHandleQuietly},
      {kAccessViolation, false, false, CrashAction::kReport},
      {kStackOverflow, false, false, CrashAction::kReport},
      {0xC0000094, false, false, CrashAction::kReport},
      {kAccessViolation, false, true, CrashAction::kEndProcess},  // once per process
      {kStackOverflow, false, true, CrashAction::kEndProcess},
      {0x80000003, false, true, CrashAction::kPassOn},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecideCrash(c.code, c.worker, c.begun), c.action) << std::hex << c.code << " " << c.worker << c.begun;
}

// Values always come out as eight uppercase digits. For example, 0xABCDEF gains two leading zeros.
TEST(CrashReport, NumbersAreEightUpperCaseHexDigits) {
  EXPECT_EQ(Hex8(0), "00000000");
  EXPECT_EQ(Hex8(0xABCDEF), "00ABCDEF");
  EXPECT_EQ(Hex8(0xC0000005), "C0000005");
  EXPECT_EQ(Hex8(0xFFFFFFFF), "FFFFFFFF");
}

// These facts are shared by the description tests. An address of 0x7B012345 lies in the second
// module's range 0x7B000000 to 0x7B0FFFFF, so that module is named. code_page 1252 prints as
// 000004E4, and run_ms 0x1F4 prints as 000001F4.
CrashFacts SampleFacts() {
  CrashFacts f;
  f.product = "Acme 1.2, installer 50.0";
  f.thread_id = 0x24;
  f.main_thread_id = 0x20;
  f.times_known = true;
  f.run_ms = 0x1F4, f.kernel_ms = 0x10, f.user_ms = 0x2A;
  f.os = "Windows 10 Pro";
  f.browser = "11.0";
  f.language = "English";
  f.locale = 0x409;
  f.code_page = 1252;
  f.command_line = "\"C:\\setup.exe\" /x";
  f.modules = {{0x00400000, 0x0047FFFF, "C:\\setup.exe"}, {0x7B000000, 0x7B0FFFFF, "C:\\windows\\system32\\kernel32.dll"}};
  f.frames = {{0x0032FE00, 0x7B012345, "GetStartupInfoW"}, {0x0032FF00, 0x00401000, ""}};
  return f;
}

TEST(CrashReport, AWriteAccessViolationIsDescribedLineByLine) {
  CrashInfo info;
  info.code = kAccessViolation;
  info.address = 0x7B012345;
  info.write = true;
  info.memory_address = 0x1000;
  // The register values are printed in this order: flags, EAX, EBX, ECX, EDX, EDI, ESI, EIP, EBP,
  // ESP, CS, DS, ES, FS, GS, SS.
  info.registers = {0x10246, 1, 2, 3, 4, 5, 6, 0x7B012345, 0x32FE00, 0x32FDF0, 0x23, 0x2B, 0x2B, 0x53, 0x2B, 0x2B};
  // The locale carries a 0x prefix but the code page does not. The second frame's empty symbol
  // leaves only its two numbers on its line.
  EXPECT_EQ(DescribeCrash(info, SampleFacts()),
            "Exception: Access violation\r\n"
            "Product: Acme 1.2, installer 50.0\r\n"
            "Exception code: C0000005\r\nAddress: 7B012345\r\n"
            "Module: C:\\windows\\system32\\kernel32.dll\r\n"
            "Read/write: write\r\nMemory address: 00001000\r\n"
            "Thread ID: 00000024  Main Thread: 00000020\r\n"
            "Process/kernel/user time: 000001F4 / 00000010 / 0000002A\r\n"
            "OS: Windows 10 Pro\r\n"
            "IE: 11.0\r\n"
            "Language: English\r\n"
            "Locale: 0x00000409  Codepage: 000004E4\r\n"
            "Command-line: \"C:\\setup.exe\" /x\r\n"
            "CPU Registers:\r\nFlags: 00010246"
            "\r\n  EAX: 00000001\r\n  EBX: 00000002\r\n  ECX: 00000003\r\n  EDX: 00000004"
            "\r\n  EDI: 00000005\r\n  ESI: 00000006\r\n  EIP: 7B012345\r\n  EBP: 0032FE00\r\n  ESP: 0032FDF0"
            "\r\n   CS: 00000023\r\n   DS: 0000002B\r\n   ES: 0000002B\r\n   FS: 00000053\r\n   GS: 0000002B"
            "\r\n   SS: 0000002B"
            "\r\n\r\nModules:\r\n"
            "00400000 0047FFFF C:\\setup.exe\r\n7B000000 7B0FFFFF C:\\windows\\system32\\kernel32.dll\r\n"
            "\r\nCall Stack:\r\n"
            "0032FE00 7B012345 GetStartupInfoW\r\n0032FF00 00401000\r\n");
}

TEST(CrashReport, OptionalLinesAndOtherExceptions) {
  CrashInfo info;
  info.code = 0xC0000094;
  // An address outside every module still prints a Module line, with nothing after the colon.
  info.address = 0x12345678;  // in no module
  CrashFacts f = SampleFacts();
  f.times_known = false;
  f.office = "16.0";
  f.out_of_memory_before = true;
  // 150 frames with 3000-character symbols are cut to kMaxStackFrames frames, each symbol
  // truncated to kMaxSymbolLength. That makes the stack section exactly one frame line times that
  // count.
  f.frames.assign(150, StackFrame{1, 2, std::string(3000, 'x')});
  const std::string text = DescribeCrash(info, f);
  EXPECT_EQ(text.rfind("Exception: Integer division by zero\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nModule: \r\n"), std::string::npos);
  EXPECT_EQ(text.find("Read/write: "), std::string::npos) << "only access violations have one";
  EXPECT_EQ(text.find("Process/kernel/user time: "), std::string::npos);
  EXPECT_NE(text.find("\r\nIE: 11.0 (Office: 16.0)\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nA previous out-of-memory condition occurred.\r\nCommand-line: "), std::string::npos);
  const std::string frame = "00000001 00000002 " + std::string(kMaxSymbolLength, 'x') + "\r\n";
  // The offset 13 is the length of "Call Stack:\r\n", so this substring is only the frame lines.
  const std::string stack = text.substr(text.find("Call Stack:\r\n") + 13);
  EXPECT_EQ(stack.size(), frame.size() * kMaxStackFrames);
  EXPECT_EQ(stack.substr(0, frame.size()), frame);

  // A code outside the known names is reported as "Unknown exception".
  info.code = 0x12345678;
  info.write = true;
  EXPECT_EQ(DescribeCrash(info, f).rfind("Exception: Unknown exception\r\n", 0), 0u);
  info.code = kAccessViolation;
  info.write = false;
  // A read access violation prints "read", and the memory address left unset prints as zeros.
  EXPECT_NE(DescribeCrash(info, f).find("\r\nRead/write: read\r\nMemory address: 00000000\r\n"), std::string::npos);
}

// The fatal message takes the place of the exception line, and the address and register lines are
// left out. The module list still follows the command line after one blank line.
TEST(CrashReport, AFatalErrorHasNeitherExceptionLinesNorRegisters) {
  CrashInfo info;
  info.code = kFatalErrorCode;
  info.fatal_message = "Internal Fatal Error\r\nModule: x.cpp\r\nLine: 7";
  const std::string text = DescribeCrash(info, SampleFacts());
  EXPECT_EQ(text.rfind("Fatal error: Internal Fatal Error\r\nModule: x.cpp\r\nLine: 7\r\nProduct: Acme", 0), 0u) << text;
  for (const char* absent : {"Exception", "Address: ", "CPU Registers", "EAX"})
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  EXPECT_NE(text.find("Command-line: \"C:\\setup.exe\" /x\r\n\r\nModules:\r\n00400000"), std::string::npos) << text;
}

// An email address adds an Email line to the body plus Reply-To and X-Exception-Email headers.
// Comments are appended after a blank line. The subject is built from the installer version and
// the setup path.
TEST(CrashReport, ThePostsFieldsAndHeaders) {
  struct Case {
    CrashReply reply;
    std::string body;
    std::string headers;
  } cases[] = {
      {{"", ""}, "REPORT", "X-Quillmore-Internal: 2"},
      {{"me@example.org", ""}, "REPORT\r\nEmail: me@example.org",
       "X-Quillmore-Internal: 2\r\nReply-To: me@example.org\r\nX-Exception-Email: me@example.org"},
      {{"", "clicked Next"}, "REPORT\r\n\r\nclicked Next", "X-Quillmore-Internal: 2"},
      {{"a@b", "two\r\nlines"}, "REPORT\r\nEmail: a@b\r\n\r\ntwo\r\nlines",
       "X-Quillmore-Internal: 2\r\nReply-To: a@b\r\nX-Exception-Email: a@b"},
  };
  for (const Case& c : cases) {
    const std::vector<FormField> fields = CrashPostFields("REPORT", c.reply, "crash@maker.example", "C:\\t\\setup.exe");
    const std::vector<FormField> expected = {{"from", "crash@maker.example"},
                                             {"body", c.body},
                                             {"subject", "Exception - Installer 50.0: C:\\t\\setup.exe"},
                                             {"headers", c.headers}};
    EXPECT_EQ(fields, expected) << c.reply.email << "|" << c.reply.comments;
  }
}

TEST(CrashReport, TheFormBodyCarriesEveryFieldInOrder) {
  const std::vector<FormField> fields = {{"from", "a@b"}, {"body", "x\r\ny"}};
  // Each field becomes a form-data part under the boundary AaB03x, and the body ends with the
  // boundary followed by "--".
  EXPECT_EQ(MultipartBody(fields),
            "--AaB03x\r\nContent-Disposition: form-data; name=\"from\"\r\n\r\na@b\r\n"
            "--AaB03x\r\nContent-Disposition: form-data; name=\"body\"\r\n\r\nx\r\ny\r\n--AaB03x--\r\n");
  const HttpRequest post = FormPostRequest(*ParseUrl("http://h/r"), fields);
  EXPECT_EQ(post.verb, "POST");
  // The second header's Content-Length must equal the exact size of the multipart body.
  EXPECT_EQ(post.headers[1], "Content-Length: " + std::to_string(MultipartBody(fields).size()));
}

}  // namespace
}  // namespace mv
