/*
 * Tests the xz layer against liblzma. XzCompress takes a preset, the extreme flag, a check kind, a
 * dictionary limit, a nice length and an x86 branch filter. XzStore writes bytes as uncompressed
 * LZMA2 chunks. XzDecompress decodes in one call, with an optional output limit. XzStreamDecoder
 * takes input through Feed, ends with Finish, and emits output in portions of at most kXzPortion.
 * XzSingleStreamDecodedSize reads a lone stream's index through a read callback. Several tests
 * inspect the produced streams directly with liblzma to check filters, dictionary and memory use.
 */
#include "package/xz.h"

#include <gtest/gtest.h>

#include <lzma.h>

#include <algorithm>

#include "package_test_support.h"

namespace mv {
namespace {

using testing::Filler;

TEST(XzDecompress, RoundTripsAcrossPortionBorders) {
  // The sizes around 16384 put the data just below, at and just above the portion borders the test
  // name refers to.
  for (std::size_t size : {0, 1, 16383, 16384, 16385, 200000}) {
    const Bytes data = Filler(size, static_cast<std::uint32_t>(size));
    for (XzCheck check : {XzCheck::kCrc32, XzCheck::kCrc64}) {
      const Bytes packed = XzCompress(data, 6, false, check);
      const auto back = XzDecompress(packed);
      ASSERT_TRUE(back.has_value()) << size;
      EXPECT_EQ(*back, data) << size;
    }
  }
}

TEST(XzDecompress, AcceptsConcatenatedStreams) {
  const Bytes a = Filler(30000, 1), b = Filler(5, 2);
  Bytes packed = XzCompress(a, 1, false);
  const Bytes second = XzCompress(b, 1, false);
  packed.insert(packed.end(), second.begin(), second.end());
  Bytes both = a;
  both.insert(both.end(), b.begin(), b.end());
  EXPECT_EQ(XzDecompress(packed), both);
}

TEST(XzDecompress, FailsOnBadTruncatedOrTrailingInput) {
  const Bytes packed = XzCompress(Filler(40000), 6, false);
  EXPECT_FALSE(XzDecompress({}).has_value());
  EXPECT_FALSE(XzDecompress(Bytes(100, 0x42)).has_value());
  // Cuts of 1 byte, 12 bytes, half the stream and all but the last byte must each fail.
  for (std::size_t cut : {std::size_t{1}, std::size_t{12}, packed.size() / 2, packed.size() - 1})
    EXPECT_FALSE(XzDecompress(Bytes(packed.begin(), packed.begin() + cut)).has_value()) << cut;
  Bytes flipped = packed;
  flipped[flipped.size() / 2] ^= 0x10;
  EXPECT_FALSE(XzDecompress(flipped).has_value());
  // A single nonzero trailing byte is not valid stream padding, which xz requires to be zero bytes
  // in multiples of four.
  Bytes trailing = packed;
  trailing.push_back(0x01);
  EXPECT_FALSE(XzDecompress(trailing).has_value());
}

// The dictionary is what a decoder must allocate: the limit has to reach the stream itself, which a
// decoder with a memory limit below the unlimited dictionary then still decodes.
TEST(XzCompress, DictionaryLimitBoundsTheDecodingMemory) {
  const Bytes data = Filler(1u << 20, 3);
  // lzma_stream_buffer_decode returns LZMA_OK only when the stream decodes within the given memory
  // limit; the 2 MiB output buffer holds the 1 MiB of data.
  const auto decodes_within = [](const Bytes& packed, std::uint64_t memory_limit) {
    std::uint64_t limit = memory_limit;
    std::size_t in = 0, out = 0;
    Bytes back(2u << 20);
    return lzma_stream_buffer_decode(&limit, 0, nullptr, packed.data(), &in, packed.size(), back.data(), &out,
                                     back.size()) == LZMA_OK;
  };
  struct Case {
    std::uint32_t dictionary_limit;
    bool decodes_in_512_kib;
  } cases[] = {{0, false}, {8u << 20, false}, {256u << 10, true}, {1, true}};
  for (const Case& c : cases) {
    const Bytes packed = XzCompress(data, 9, false, XzCheck::kCrc64, c.dictionary_limit);
    EXPECT_EQ(XzDecompress(packed), data) << c.dictionary_limit;
    EXPECT_EQ(decodes_within(packed, 512u << 10), c.decodes_in_512_kib) << c.dictionary_limit;
    EXPECT_TRUE(decodes_within(packed, 4u << 20)) << c.dictionary_limit;
  }
}

TEST(XzCompress, TheNiceLengthIsTheEncodersAloneAndChecked) {
  const Bytes data = Filler(200000, 5);
  const Bytes preset = XzCompress(data, 9, false);
  // The trailing arguments are the check, dictionary limit 0 and nice length 2.
  const Bytes shortest = XzCompress(data, 9, false, XzCheck::kCrc64, 0, 2);
  EXPECT_NE(shortest, preset) << "the nice length must reach the encoder";
  // A nice length of 64 equals preset 9's own, so the output is identical to the plain preset.
  EXPECT_EQ(XzCompress(data, 9, false, XzCheck::kCrc64, 0, 64), preset) << "64 is preset 9's own";
  for (const Bytes& packed : {shortest, XzCompress(data, 9, false, XzCheck::kCrc64, 0, 273)})
    EXPECT_EQ(XzDecompress(packed), data);
  // The accepted nice lengths run from 2 to 273; both neighbours outside that range throw.
  EXPECT_THROW(XzCompress(data, 9, false, XzCheck::kCrc64, 0, 1), std::invalid_argument);
  EXPECT_THROW(XzCompress(data, 9, false, XzCheck::kCrc64, 0, 274), std::invalid_argument);
}

TEST(XzDecompress, StopsAtTheOutputLimit) {
  const Bytes packed = XzCompress(Bytes(100000, 0), 6, false);
  // A limit one byte short fails rather than returning truncated output.
  EXPECT_FALSE(XzDecompress(packed, 99999).has_value());
  EXPECT_EQ(XzDecompress(packed, 100000)->size(), 100000u);
}

TEST(XzStreamDecoder, DeliversBoundedPortionsWhateverTheInputPortions) {
  const Bytes data = Filler(300000, 7);
  const Bytes packed = XzCompress(data, 6, false);
  // Input is fed one byte at a time, 1000 bytes at a time, or all at once; the output portions
  // must not depend on it.
  for (std::size_t step : {std::size_t{1}, std::size_t{1000}, packed.size()}) {
    Bytes out;
    std::size_t portions = 0, largest = 0;
    XzStreamDecoder decoder([&](std::span<const std::uint8_t> part) {
      ++portions;
      largest = std::max(largest, part.size());
      out.insert(out.end(), part.begin(), part.end());
    });
    for (std::size_t at = 0; at < packed.size(); at += step)
      ASSERT_TRUE(decoder.Feed(std::span(packed).subspan(at, std::min(step, packed.size() - at))));
    EXPECT_TRUE(decoder.Finish());
    EXPECT_EQ(out, data) << step;
    EXPECT_LE(largest, kXzPortion);
    EXPECT_GE(portions, data.size() / kXzPortion);
  }
}

TEST(XzStreamDecoder, FinishFailsForATruncatedStreamAndFeedForGarbage) {
  const Bytes packed = XzCompress(Filler(5000), 6, false);
  XzStreamDecoder truncated([](std::span<const std::uint8_t>) {});
  // Feed accepts a cut stream, and only Finish notices that it is incomplete.
  EXPECT_TRUE(truncated.Feed(std::span(packed).first(packed.size() - 4)));
  EXPECT_FALSE(truncated.Finish());

  XzStreamDecoder garbage([](std::span<const std::uint8_t>) {});
  EXPECT_FALSE(garbage.Feed(Bytes(64, 0x77)));
  EXPECT_FALSE(garbage.Finish());
}

TEST(XzSingleStreamDecodedSize, ComesFromTheIndexOfExactlyOneStream) {
  const Bytes data = Filler(100000, 7);
  const Bytes one = XzCompress(data, 1, false);
  auto with = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  Bytes bad_footer = one;
  // The footer is the stream's last 12 bytes, so size - 5 falls inside it, while size - 14 falls
  // in the index just before it.
  bad_footer[bad_footer.size() - 5] ^= 0x01;
  Bytes bad_index = one;
  bad_index[bad_index.size() - 14] ^= 0x01;
  struct Case {
    const char* what;
    Bytes stream;
    std::optional<std::uint64_t> size;
  } cases[] = {
      {"one stream", one, data.size()},
      {"an empty stream", XzCompress({}, 1, false), 0},
      {"two streams", with(one, XzCompress(Filler(10), 1, false)), std::nullopt},
      {"stream padding", with(one, Bytes(4, 0)), std::nullopt},
      {"cut short", Bytes(one.begin() + 1, one.end()), std::nullopt},
      {"damaged footer", bad_footer, std::nullopt},
      {"damaged index", bad_index, std::nullopt},
      {"too short for a stream", Bytes(20, 0), std::nullopt},
  };
  for (const Case& c : cases) {
    const XzReader read = [&](std::uint64_t offset, std::span<std::uint8_t> out) {
      if (offset > c.stream.size() || out.size() > c.stream.size() - offset) return false;
      std::copy_n(c.stream.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
      return true;
    };
    EXPECT_EQ(XzSingleStreamDecodedSize(c.stream.size(), read), c.size) << c.what;
  }
  // A reader that always fails must also leave the size unknown.
  EXPECT_EQ(XzSingleStreamDecodedSize(one.size(), [](std::uint64_t, std::span<std::uint8_t>) { return false; }),
            std::nullopt)
      << "unreadable";
}

// The x86 branch converter is a filter of the stream itself: any xz decoder undoes it, the index
// still gives the decoded size, and on call-heavy code it pays.
TEST(XzCompress, TheX86FilterGoesInTheStreamAndPaysOnMachineCode) {
  const Bytes code = testing::X86LikeCode(400000);
  const Bytes plain = XzCompress(code, 6, false);
  const Bytes x86 = XzCompress(code, 6, false, XzCheck::kCrc64, 0, 0, /*x86_branches=*/true);
  EXPECT_EQ(testing::FirstBlockFilters(plain).ids, (std::vector<lzma_vli>{LZMA_FILTER_LZMA2}));
  EXPECT_EQ(testing::FirstBlockFilters(x86).ids, (std::vector<lzma_vli>{LZMA_FILTER_X86, LZMA_FILTER_LZMA2}));
  EXPECT_EQ(XzDecompress(x86), code);
  // The x86 stream must be under 90% of the plain stream's size.
  EXPECT_LT(x86.size() * 10, plain.size() * 9) << x86.size() << " against " << plain.size();
  const auto size = XzSingleStreamDecodedSize(x86.size(), [&](std::uint64_t o, std::span<std::uint8_t> out) {
    std::copy_n(x86.begin() + static_cast<std::ptrdiff_t>(o), out.size(), out.begin());
    return true;
  });
  EXPECT_EQ(size, code.size());
}

// Stored: the bytes as they are in LZMA2's uncompressed chunks, with the smallest dictionary, and a
// stream the decoders take like any other.
TEST(XzStore, HoldsTheBytesUncompressedInAnOrdinaryStream) {
  for (std::size_t n : {0, 1, 65536, 65537, 300000}) {
    SCOPED_TRACE(n);
    const Bytes data = Filler(n, static_cast<std::uint32_t>(n));
    const Bytes stored = XzStore(data, XzCheck::kCrc32);
    EXPECT_EQ(XzDecompress(stored), data);
    // Nothing compressed (the filler would shrink), only the framing added.
    EXPECT_GE(stored.size(), n);
    // Each uncompressed LZMA2 chunk of up to 64 KiB adds 3 bytes, and 64 more are allowed for
    // stream framing. For example, 65537 bytes need two chunks, so at most 65537 + 6 + 64 bytes.
    EXPECT_LE(stored.size(), n + 3 * (n / 65536 + 1) + 64);
    // An empty stream holds no block, so its filters are checked only when there is data.
    if (n > 0) {
      const testing::XzBlockFilters filters = testing::FirstBlockFilters(stored);
      EXPECT_EQ(filters.ids, (std::vector<lzma_vli>{LZMA_FILTER_LZMA2}));
      EXPECT_EQ(filters.dictionary, LZMA_DICT_SIZE_MIN);
    }
    const auto size = XzSingleStreamDecodedSize(stored.size(), [&](std::uint64_t o, std::span<std::uint8_t> out) {
      std::copy_n(stored.begin() + static_cast<std::ptrdiff_t>(o), out.size(), out.begin());
      return true;
    });
    EXPECT_EQ(size, n);
  }
}

}  // namespace
}  // namespace mv
