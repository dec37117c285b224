// The process-wide exception filter and the crash report it makes: the report goes into
// Install.log at once, then (unless the run is silent or automatic) into the "Illegal Operation"
// dialog, from which the person may send it to the report service.
#pragma once

#include <windows.h>

#include "report/crash_report.h"

namespace mv {

// Installs CrashFilter as the process's unhandled-exception filter and notes the calling thread as
// the main thread. Called first thing at start-up.
void InstallCrashFilter();

// Passes the program's own exceptions, breakpoints and single steps on; handles those of a quiet
// worker thread without a report; reports the first other exception of the process and then ends
// the process with the exception's code as its exit code (a stack overflow included).
LONG WINAPI CrashFilter(EXCEPTION_POINTERS* exception);

// Writes the report into Install.log and shows it (not in silent or automatic mode); true when the
// person chose "Inform Us" (the report was then posted when a report service is configured).
bool ReportCrash(const CrashInfo& info);

// The report of the program's own fatal error `message`: into Install.log, and shown as for a
// crash. Returns as ReportCrash does; the caller ends the process.
bool ReportFatalError(const std::u16string& message);

}  // namespace mv
