// The exception filter's choices that leave the process running: exceptions it passes on, and the
// quiet worker's exceptions, which it hands to the thread's own handler without a report.
#include "report/crash_report_win.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "context/install_context_win.h"
#include "lib/crash_guard_win.h"

namespace mv {
namespace {

LONG Filter(DWORD code) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = code;
  record.NumberParameters = 2;
  record.ExceptionInformation[0] = 1;
  record.ExceptionInformation[1] = 0x1000;
  CONTEXT context{};
  EXCEPTION_POINTERS pointers{&record, &context};
  return CrashFilter(&pointers);
}

TEST(CrashFilter, TheProgramsOwnExceptionsAndDebugEventsPassOn) {
  for (DWORD code : {0xE06D7363ul, 0x80000003ul, 0x80000004ul, 0xC0000025ul})
    EXPECT_EQ(Filter(code), EXCEPTION_CONTINUE_SEARCH) << std::hex << code;
}

TEST(CrashFilter, AQuietWorkersFaultIsHandledWithoutAReport) {
  DWORD worker = 0;
  LONG fault = 0, breakpoint = 0;
  std::thread([&] {
    MarkQuietWorkerThread();
    MarkQuietWorkerThread();  // again: still one entry, still quiet
    worker = GetCurrentThreadId();
    fault = Filter(0xC0000005);  // a report would end this test process
    breakpoint = Filter(0x80000003);
  }).join();
  EXPECT_EQ(fault, EXCEPTION_EXECUTE_HANDLER);
  EXPECT_EQ(breakpoint, EXCEPTION_CONTINUE_SEARCH);
  EXPECT_TRUE(IsQuietWorkerThread(worker));
  EXPECT_FALSE(IsQuietWorkerThread(GetCurrentThreadId()));
  EXPECT_FALSE(IsQuietWorkerThread(0));
}

// The program's own fatal error, in a silent run: the report goes into Install.log with the facts
// gathered from the running process, once.
TEST(CrashFilter, AFatalErrorIsReportedIntoTheLogOnce) {
  InstallContext& c = Context();
  const RunOptions options = c.options;
  const std::u16string dir = c.install_dir;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "mv-fatal-report";
  std::filesystem::remove_all(folder);
  c.options.SilentMode = true;
  const std::wstring wide = (folder / "product").wstring();
  c.install_dir.assign(wide.begin(), wide.end());

  EXPECT_FALSE(ReportFatalError(u"Internal Fatal Error\r\nModule: x.cpp\r\nLine: 7"));
  const auto read = [&] {
    std::ifstream in(folder / "product" / "Install.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  const std::string log = read();
  EXPECT_NE(log.find("INSTALLER CRASHED!\r\nFatal error: Internal Fatal Error\r\nModule: x.cpp\r\nLine: 7\r\nProduct: "),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("CPU Registers:"), std::string::npos);
  EXPECT_NE(log.find("win_tests.exe\r\n"), std::string::npos) << "the test program is among the modules";
  // The call stack walks through this test's frames: several "stack code" lines.
  const std::size_t stack = log.find("\r\nCall Stack:\r\n");
  ASSERT_NE(stack, std::string::npos);
  const std::size_t first = stack + 15;
  const std::string frames = log.substr(first, log.find("\r\n\r\n", first) - first);
  std::size_t lines = 0;
  for (std::size_t at = 0; at < frames.size(); at = frames.find("\r\n", at) + 2, ++lines) {
    EXPECT_EQ(frames[at + 8], ' ') << frames;
    if (frames.find("\r\n", at) == std::string::npos) break;
  }
  EXPECT_GE(lines, 3u) << frames;

  EXPECT_FALSE(ReportFatalError(u"a second one"));
  EXPECT_EQ(read(), log) << "one report per process";
  c.options = options;
  c.install_dir = dir;
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace mv
