// The "Illegal Operation" dialog that shows a crash report and asks whether to send it.
#pragma once

#include <string>

#include "report/crash_report.h"

namespace mv {

// Control identifiers and the dialog's results.
inline constexpr int kCrashInformUs = 2700;
inline constexpr int kCrashExit = 2701;
inline constexpr int kCrashIntro = 2702;
inline constexpr int kCrashReportText = 2703;
inline constexpr int kCrashCopyReport = 2704;
inline constexpr int kCrashEmail = 2705;
inline constexpr int kCrashEmailPrompt = 2706;
inline constexpr int kCrashComments = 2707;
inline constexpr int kCrashCommentsPrompt = 2708;
inline constexpr int kCrashSeparator = 66;

// Shows the dialog (no owner) with `report` (8-bit, code page 1252) until the person closes it:
// kCrashInformUs with what they entered in `reply`, or kCrashExit. "Inform Us" is disabled when
// `can_send` is false.
int ShowCrashDialog(const std::string& report, bool can_send, CrashReply& reply);

// Puts `text` (8-bit) on the clipboard as text; false when the clipboard could not be taken.
bool CopyTextToClipboard(void* owner, const std::string& text);

}  // namespace mv
