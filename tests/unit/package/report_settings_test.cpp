/*
 * Tests that report settings survive a write and read unchanged, and that ReadReportSettings
 * rejects every malformed block with kCorruptReportSettings. An unconfigured setting writes no
 * block at all, and reading an empty stream yields the default settings.
 */
#include "package/report_settings.h"

#include <gtest/gtest.h>

#include "package/corrupt.h"
#include "package/writer.h"

namespace mv {
namespace {

TEST(ReportSettings, RoundTripAndTheAbsentBlock) {
  const ReportSettings settings{"http://reports.example/form", "crash@example.org"};
  const Bytes block = WriteReportSettings(settings);
  PackageReader reader(block);
  EXPECT_EQ(ReadReportSettings(reader), settings);
  // Nothing may be left over, so the reader consumed exactly the block the writer produced.
  EXPECT_EQ(reader.remaining(), 0u);

  // Nothing configured: no block, and a stream that ends after the lists reads as nothing configured.
  EXPECT_TRUE(WriteReportSettings({}).empty());
  // A reader over no bytes stands for a stream that ends right after the lists.
  PackageReader empty(Bytes{});
  EXPECT_EQ(ReadReportSettings(empty), ReportSettings{});
}

TEST(ReportSettings, AMalformedBlockIsCorrupt) {
  const Bytes good = WriteReportSettings({"http://r.example/", "a@b"});
  // Builds a block with the right leading word but arbitrary texts, so that the reader's own text
  // checks are reached.
  const auto with_texts = [](std::string a, std::string b) {
    PackageWriter w;
    w.U32(kReportSettingsWord);
    w.StrA(a);
    w.StrA(b);
    return w.Take();
  };
  Bytes trailing = good;
  trailing.push_back(0);
  Bytes wrong_word = good;
  // Flipping the lowest bit of the first byte changes the leading word, so it no longer equals
  // kReportSettingsWord.
  wrong_word[0] ^= 1;
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"a stray byte", {0x4D}},
      {"another word", wrong_word},
      {"cut in the first text", Bytes(good.begin(), good.begin() + 8)},
      {"cut before the second text", Bytes(good.begin(), good.end() - 4)},
      {"a byte after the block", trailing},
      {"a line break in an address", with_texts("http://r/", "a@b\r\nX-Evil: 1")},
      {"an address too long", with_texts("http://r/" + std::string(kMaxReportAddress, 'x'), "a@b")},
  };
  // Each case must throw CorruptPackage with kCorruptReportSettings. Returning normally counts as
  // a failure.
  for (const auto& c : cases) {
    PackageReader reader(c.bytes);
    try {
      ReadReportSettings(reader);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const CorruptPackage& e) {
      EXPECT_EQ(e.code(), kCorruptReportSettings) << c.what;
    }
  }
  // The writer refuses a line break up front with std::invalid_argument, not with the reader's
  // CorruptPackage.
  EXPECT_THROW(WriteReportSettings({"http://r/", "a@b\n"}), std::invalid_argument);
}

}  // namespace
}  // namespace mv
