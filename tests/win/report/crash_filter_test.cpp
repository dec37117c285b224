// The exception filter's choices that leave the process running: exceptions it passes on, and the
// quiet worker's exceptions, which it hands to the thread's own handler without a report.
#include "report/crash_report_win.h"

#include <gtest/gtest.h>

#include <thread>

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

}  // namespace
}  // namespace mv
