// Where the crash report goes: the report service's web form address and the sender address the
// form carries. Both are the author's, kept in an optional block right after the lists' end word;
// a package without the block (or a runtime that predates it) has neither, and then no report is
// ever sent.
#pragma once

#include <cstdint>
#include <string>

#include "base/bytes.h"
#include "package/reader.h"

namespace mv {

struct ReportSettings {
  std::string service_address;  // an "http:" or "https:" address, UTF-8
  std::string sender_address;   // an e-mail address, UTF-8
  bool operator==(const ReportSettings&) const = default;
};

// The block's first word.
inline constexpr std::uint32_t kReportSettingsWord = 0x5250564D;
// A block that is not the word, the two texts and the end of the stream.
inline constexpr int kCorruptReportSettings = 80;
// The longest address either text may hold.
inline constexpr std::size_t kMaxReportAddress = 2048;

// Reads the block from where the lists ended: empty settings when the stream ends there. Throws
// CorruptPackage(kCorruptReportSettings) for anything else than the word, two texts of at most
// kMaxReportAddress bytes without a control character, and the end of the stream.
ReportSettings ReadReportSettings(PackageReader& reader);

// The block for `settings`; no bytes when both addresses are empty. Throws std::invalid_argument
// for a value the reader would refuse.
Bytes WriteReportSettings(const ReportSettings& settings);

}  // namespace mv
