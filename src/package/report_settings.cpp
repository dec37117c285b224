/*
 * Reads and writes the optional report-settings block: a word followed by two counted texts. Both
 * directions apply the same Acceptable rule, so any block written can be read back.
 */
#include "package/report_settings.h"

#include <stdexcept>

#include "package/corrupt.h"
#include "package/writer.h"

namespace mv {

namespace {

// The texts go into a form's fields and header lines, so no control character is allowed.
bool Acceptable(const std::string& text) {
  // The limit counts bytes of the stored text, not characters.
  if (text.size() > kMaxReportAddress) return false;
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

ReportSettings ReadReportSettings(PackageReader& reader) {
  ReportSettings settings;
  // No bytes left after the lists means the block is absent, which is not an error.
  if (reader.remaining() == 0) return settings;
  std::uint32_t word = 0;
  if (!reader.U32(word) || word != kReportSettingsWord)
    throw CorruptPackage(kCorruptReportSettings, "unknown data after the lists");
  if (!reader.StrA(settings.service_address) || !reader.StrA(settings.sender_address))
    throw CorruptPackage(kCorruptReportSettings, "the report settings end early");
  if (!Acceptable(settings.service_address) || !Acceptable(settings.sender_address))
    throw CorruptPackage(kCorruptReportSettings, "a report address is too long or holds a control character");
  // The block must be the last thing in the stream.
  if (reader.remaining() != 0) throw CorruptPackage(kCorruptReportSettings, "unknown data after the report settings");
  return settings;
}

Bytes WriteReportSettings(const ReportSettings& settings) {
  // No block is written for two empty addresses. Reading an absent block yields exactly these
  // empty settings.
  if (settings.service_address.empty() && settings.sender_address.empty()) return {};
  if (!Acceptable(settings.service_address) || !Acceptable(settings.sender_address))
    throw std::invalid_argument("a report address is longer than 2048 bytes or holds a control character");
  PackageWriter w;
  w.U32(kReportSettingsWord);
  w.StrA(settings.service_address);
  w.StrA(settings.sender_address);
  return w.Take();
}

}  // namespace mv
