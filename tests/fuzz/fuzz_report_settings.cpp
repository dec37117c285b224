// The optional block of report addresses after the lists: refused with its own code or read whole,
// and what it reads is written and read back the same.
// Input: the part of the decoded settings stream after the lists' end word.
#include <cstdint>
#include <span>

#include "fuzz_support.h"
#include "package/corrupt.h"
#include "package/report_settings.h"

using namespace mv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  PackageReader reader({data, size});
  ReportSettings settings;
  try {
    settings = ReadReportSettings(reader);
  } catch (const CorruptPackage& e) {
    MV_FUZZ_CHECK(e.code() == kCorruptReportSettings);
    return 0;
  }
  MV_FUZZ_CHECK(reader.remaining() == 0);
  const Bytes written = WriteReportSettings(settings);
  PackageReader again(written);
  MV_FUZZ_CHECK(ReadReportSettings(again) == settings);
  return 0;
}
