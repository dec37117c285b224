/*
 * Tests the data block codec. DataBlockWriter and EncodeDataBlock cut content into chunks, each
 * framed as a little-endian length word, a CRC32 of the stored bytes, and the stored bytes, which
 * may be xz-compressed and Blowfish-enciphered. DecodeDataBlock streams the content back in order
 * through a callback; DecodeDataBlockInPlace hands chunks out at their offsets, possibly from
 * several threads, reporting progress and placed sizes. Damage surfaces as a CorruptPackage
 * carrying a numeric code, which CodeOf returns as an int. Further tests cover the planned decoded
 * size, the whole block's size and CRC against the header, where the block lies in or after the
 * section, and fatal read failures.
 */
#include "package/data_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "package/corrupt.h"
#include "package/crc32.h"
#include "package_test_support.h"

namespace mv {
namespace {

using testing::Filler;

// Fills the 56-byte key with descending byte values, so that every test shares one deterministic
// cipher.
Bytes Key() {
  Bytes key(56);
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(255 - i);
  return key;
}

// Concatenates every portion the streaming decoder emits, in the order it emits them.
Bytes Decode(DataBlockSource& source, const DataBlockOptions& options) {
  Bytes out;
  DecodeDataBlock(source, options, [&](std::span<const std::uint8_t> part) { out.insert(out.end(), part.begin(), part.end()); });
  return out;
}

// The same through the decoding in place: every chunk written at its offset, from several threads.
Bytes DecodeInPlace(DataBlockSource& source, const DataBlockOptions& options) {
  Bytes out;
  std::mutex guard;
  // Chunks may arrive out of order and from several threads. The mutex serialises the copies, and
  // out grows to the farthest end written so far. The size the decoder returns must equal that
  // final length.
  const std::uint64_t size = DecodeDataBlockInPlace(source, options, [&](std::uint64_t offset, std::span<const std::uint8_t> part) {
    // No single placed part may exceed one write block.
    EXPECT_LE(part.size(), kPlacedWriteBlock);
    std::lock_guard lock(guard);
    if (out.size() < offset + part.size()) out.resize(static_cast<std::size_t>(offset + part.size()));
    std::copy(part.begin(), part.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
  });
  EXPECT_EQ(size, out.size());
  return out;
}

// Returns 0 when decoding completes and the CorruptPackage code otherwise; any other exception
// propagates to the test.
int CodeOf(const Bytes& block, const DataBlockOptions& options, bool in_place = false) {
  MemoryDataSource source(block);
  try {
    if (in_place) DecodeInPlace(source, options);
    else Decode(source, options);
  } catch (const CorruptPackage& e) {
    return e.code();
  }
  return 0;
}

// A framed chunk around the given stored bytes, with their true CRC unless told otherwise.
Bytes Chunk(const Bytes& stored, std::optional<std::uint32_t> length = {}, std::optional<std::uint32_t> crc = {}) {
  Bytes out;
  // The length override lets a case write a length that disagrees with the bytes, for example 4
  // for three bytes.
  AppendLe32(out, length.value_or(static_cast<std::uint32_t>(stored.size())));
  // The CRC override makes a mismatch on demand; without it the CRC is taken over exactly the
  // stored bytes.
  AppendLe32(out, crc.value_or(Crc32(stored)));
  out.insert(out.end(), stored.begin(), stored.end());
  return out;
}

TEST(DataBlock, RoundTripsWithEveryCombinationOfCipherAndCompression) {
  const Blowfish cipher(Key());
  const Bytes content = Filler(70000, 3);
  for (bool compress : {false, true}) {
    for (bool encipher : {false, true}) {
      DataBlockWriterOptions w;
      // 70000 bytes in chunks of 25000 give three chunks (25000, 25000 and 20000), which the
      // progress counts below expect.
      w.chunk_size = 25000;
      w.compress = compress;
      w.preset = 1;
      w.extreme = false;
      w.blowfish = encipher ? &cipher : nullptr;
      DataBlockWriterOptions threaded = w;
      threaded.threads = 2;  // three chunks: the third waits for the first to be emitted
      Bytes block;
      DataBlockWriter writer(threaded, [&](std::span<const std::uint8_t> b) { block.insert(block.end(), b.begin(), b.end()); });
      // Written in uneven pieces: chunk borders do not depend on how the writer is fed.
      for (std::size_t at = 0; at < content.size(); at += 9999)
        writer.Write(std::span(content).subspan(at, std::min<std::size_t>(9999, content.size() - at)));
      writer.Finish();
      EXPECT_EQ(writer.size(), block.size());
      EXPECT_EQ(writer.crc(), Crc32(block));
      // The threaded writer must produce byte for byte what a single-threaded encoding produces.
      EXPECT_EQ(block, EncodeDataBlock(content, w)) << "the same block from one thread";

      // The fields in order are the cipher, whether chunks are compressed, and the progress
      // callback.
      DataBlockOptions r{encipher ? &cipher : nullptr, compress, {}};
      std::uint64_t last_progress = 0;
      int chunks = 0;
      // Progress comes once per chunk, consumed rises strictly, and the last call reaches the
      // whole block size.
      r.progress = [&](std::uint64_t consumed, std::uint64_t total) {
        EXPECT_GT(consumed, last_progress);
        EXPECT_EQ(total, block.size());
        last_progress = consumed;
        ++chunks;
      };
      MemoryDataSource memory(block);
      EXPECT_EQ(Decode(memory, r), content) << compress << encipher;
      EXPECT_EQ(chunks, 3);
      EXPECT_EQ(last_progress, block.size());

      // This source pulls bytes through the callback instead of holding the block, and its reader
      // never fails.
      PullDataSource pulled(block.size(), [&](std::uint64_t offset, std::span<std::uint8_t> out) {
        std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
      });
      r.progress = nullptr;
      EXPECT_EQ(Decode(pulled, r), content) << compress << encipher;

      // Side by side: the same bytes in the same order, the progress still in order.
      r.threads = 3;
      // Progress is reset because the same callback checks strict growth from zero again.
      last_progress = 0;
      chunks = 0;
      r.progress = [&](std::uint64_t consumed, std::uint64_t) {
        EXPECT_GT(consumed, last_progress);
        last_progress = consumed;
        ++chunks;
      };
      EXPECT_EQ(Decode(memory, r), content) << compress << encipher << " threads";
      EXPECT_EQ(chunks, 3);
      // In place: every chunk at its offset, the progress still in order.
      last_progress = 0;
      chunks = 0;
      // This in-place run still carries the progress callback set above, so its chunk count and
      // final value are checked too.
      EXPECT_EQ(DecodeInPlace(pulled, r), content) << compress << encipher << " in place";
      EXPECT_EQ(chunks, 3);
      EXPECT_EQ(last_progress, block.size());
      r.progress = nullptr;
      EXPECT_EQ(Decode(pulled, r), content) << compress << encipher << " threads";
    }
  }
  EXPECT_TRUE(EncodeDataBlock({}, {}).empty());
}

// The extraction reads records while later chunks are still being decoded: what `placed` reports
// must already be written, and the size planned before decoding must be the size decoded.
// Bytes nothing compresses.
Bytes Noise(std::size_t size, std::uint32_t seed) {
  // A 64-bit xorshift generator with shifts 13, 7 and 17. The +1 keeps the state nonzero even for
  // seed 0, since a zero state would stay zero forever.
  Bytes out(size);
  std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (auto& b : out) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    // The cast keeps bits 32 to 39 of the state as each output byte.
    b = static_cast<std::uint8_t>(x >> 32);
  }
  return out;
}

// A filter change ends the chunk being filled; each chunk carries its filter's stream; every chunk
// decodes back in order and in place. A stored chunk of compressible bytes goes at preset 0. Without
// compression a filter changes nothing.
TEST(DataBlock, EachFilterMakesChunksOfItsOwn) {
  struct Part {
    ChunkFilter filter;
    Bytes bytes;
  };
  // 360000 bytes in total. Compressed, a filter change ends the chunk, but the two x86 parts share
  // a filter, so their 130000 bytes split only at the chunk size into 100000 and 30000.
  const std::vector<Part> parts = {{ChunkFilter::kLzma2, Filler(30000, 1)},
                                   {ChunkFilter::kStore, Noise(150000, 2)},
                                   {ChunkFilter::kX86Lzma2, testing::X86LikeCode(120000, 3)},
                                   {ChunkFilter::kX86Lzma2, testing::X86LikeCode(10000, 4)},
                                   {ChunkFilter::kStore, Filler(50000, 5)}};
  for (bool compress : {true, false}) {
    SCOPED_TRACE(compress);
    DataBlockWriterOptions options;
    // Without compression the filters are ignored, and 360000 bytes give chunks of 100000, 100000,
    // 100000 and 60000.
    options.chunk_size = 100000;
    options.preset = 6;
    options.extreme = false;
    options.compress = compress;
    options.threads = 2;
    Bytes block, content;
    DataBlockWriter writer(options, [&](std::span<const std::uint8_t> b) { block.insert(block.end(), b.begin(), b.end()); });
    for (const Part& part : parts) {
      writer.SetFilter(part.filter);
      writer.Write(part.bytes);
      content.insert(content.end(), part.bytes.begin(), part.bytes.end());
    }
    writer.Finish();
    const auto chunks = testing::BlockChunks(block);
    DataBlockOptions read;
    read.chunks_compressed = compress;
    read.threads = 2;
    MemoryDataSource source(block);
    EXPECT_EQ(Decode(source, read), content);
    EXPECT_EQ(DecodeInPlace(source, read), content);
    if (!compress) {
      EXPECT_EQ(chunks.size(), 4u);  // 360,000 bytes in chunks of 100,000
      continue;
    }
    // text | noise 100,000 | noise 50,000 | code 100,000 | code 30,000 | text at preset 0
    ASSERT_EQ(chunks.size(), 6u);
    // The six chunks split as one, two and three across the filters: one LZMA2 text chunk, two x86
    // code chunks, and three stored chunks (both noise chunks and the stored filler).
    EXPECT_EQ(writer.chunks_by_filter(), (std::array<std::size_t, kChunkFilterCount>{1, 2, 3}));
    // Only the filler stored chunk is compressible, so it alone is sent compressed at preset 0;
    // the noise stays stored.
    EXPECT_EQ(writer.stored_chunks_compressed(), 1u);
    const std::vector<lzma_vli> lzma2{LZMA_FILTER_LZMA2}, x86{LZMA_FILTER_X86, LZMA_FILTER_LZMA2};
    // The dictionary is rounded up to a power of two or one and a half times a power of two. For
    // example, 50000 becomes 65536 because 49152 is too small, and 100000 becomes 131072 because
    // 98304 is too small.
    const std::vector<std::pair<std::vector<lzma_vli>, std::uint32_t>> expected = {
        // A dictionary no larger than the chunk, rounded up to a size the stream can name; the
        // stored chunks' the smallest.
        {lzma2, 32768}, {lzma2, LZMA_DICT_SIZE_MIN}, {lzma2, LZMA_DICT_SIZE_MIN},
        {x86, 131072},  {x86, 32768},                {lzma2, 65536}};
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      // Reads the filter chain and the LZMA2 dictionary size from the first xz block of one chunk.
      const testing::XzBlockFilters filters = testing::FirstBlockFilters(chunks[i]);
      EXPECT_EQ(filters.ids, expected[i].first) << i;
      EXPECT_EQ(filters.dictionary, expected[i].second) << i;
    }
    // The noise costs its own size and a little framing.
    EXPECT_LT(chunks[1].size(), 100000u + 100);
  }
}

TEST(DataBlock, PlacedCoversOnlyWrittenBytesAndPlannedSizeIsTheDecodedSize) {
  const Blowfish cipher(Key());
  struct Shape {
    std::size_t content, chunk;
    int chunks;
  };
  // Small chunks, and chunks of more than one write block, whose bytes are in place block by block.
  for (const Shape shape : {Shape{90000, 20000, 5}, Shape{kPlacedWriteBlock * 7 / 2, kPlacedWriteBlock * 3 / 2, 3}}) {
    // The shapes give 90000 bytes in five chunks (four of 20000 and one of 10000), and 3.5 write
    // blocks in three chunks of 1.5, 1.5 and 0.5 blocks.
    const Bytes content = Filler(shape.content, 4);
    for (bool compress : {false, true}) {
      for (bool encipher : {false, true}) {
        for (std::size_t threads : {1u, 3u}) {
          DataBlockWriterOptions w;
          w.chunk_size = shape.chunk;
          w.compress = compress;
          w.preset = 1;
          w.extreme = false;
          w.blowfish = encipher ? &cipher : nullptr;
          const Bytes block = EncodeDataBlock(content, w);
          MemoryDataSource source(block);
          DataBlockOptions r{encipher ? &cipher : nullptr, compress, {}};
          r.threads = threads;
          // The size can be planned only for unenciphered blocks; with the cipher it must be
          // unknown.
          EXPECT_EQ(PlannedDecodedSize(source, r), encipher ? std::nullopt : std::optional<std::uint64_t>(content.size()));

          std::mutex guard;
          std::vector<bool> written(content.size());
          std::uint64_t last = 0;
          int reports = 0;
          // A report of decoded claims that bytes [0, decoded) are already written. It is checked
          // against the written map under the same mutex the write callback takes.
          r.placed = [&](std::uint64_t decoded) {
            std::lock_guard lock(guard);
            EXPECT_TRUE(std::all_of(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(decoded),
                                    [](bool b) { return b; }))
                << decoded;
            last = std::max(last, decoded);
            ++reports;
          };
          DecodeDataBlockInPlace(source, r, [&](std::uint64_t offset, std::span<const std::uint8_t> part) {
            std::lock_guard lock(guard);
            const auto at = static_cast<std::ptrdiff_t>(offset);
            EXPECT_TRUE(std::equal(part.begin(), part.end(), content.begin() + at)) << offset;
            std::fill(written.begin() + at, written.begin() + at + static_cast<std::ptrdiff_t>(part.size()), true);
          });
          // The largest report must cover the whole content.
          EXPECT_EQ(last, content.size()) << compress << encipher << threads;
          // Side by side, the oldest chunk's blocks are reported as they are written.
          const bool by_block = threads > 1 && !encipher && shape.chunk > kPlacedWriteBlock;
          if (by_block) EXPECT_GT(reports, shape.chunks) << compress;
          else EXPECT_GE(reports, shape.chunks) << compress << encipher << threads;
        }
      }
    }
  }
  // A damaged head leaves the size unknown; the decoding reports the damage in its order.
  Bytes damaged = EncodeDataBlock(Filler(90000, 4), {});
  // An empty chunk whose length word is 0, which the chunk checks below reject with code 61.
  const Bytes empty_chunk = Chunk({}, 0);
  damaged.insert(damaged.end(), empty_chunk.begin(), empty_chunk.end());
  MemoryDataSource source(damaged);
  EXPECT_EQ(PlannedDecodedSize(source, {nullptr, true, {}}), std::nullopt);
}

TEST(DataBlock, StreamsInBoundedPortionsAndReadsOneChunkAtATime) {
  // 3 MiB and 77 bytes in chunks of 1 MiB give four chunks, the last holding 77 bytes.
  const Bytes content = Filler(3 * 1024 * 1024 + 77, 5);
  for (bool compress : {true, false}) {
    DataBlockWriterOptions w;
    w.chunk_size = 1024 * 1024;
    w.compress = compress;
    w.preset = 0;
    w.extreme = false;
    const Bytes block = EncodeDataBlock(content, w);

    std::size_t largest_read = 0;
    // Records the largest single read, so the test can show that reads stay within about one
    // chunk.
    PullDataSource source(block.size(), [&](std::uint64_t offset, std::span<std::uint8_t> out) {
      largest_read = std::max(largest_read, out.size());
      std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
      return true;
    });
    std::size_t portions = 0, largest_portion = 0, position = 0;
    bool matches = true;
    DecodeDataBlock(source, {nullptr, compress, {}}, [&](std::span<const std::uint8_t> part) {
      ++portions;
      largest_portion = std::max(largest_portion, part.size());
      matches = matches && position + part.size() <= content.size() &&
                std::equal(part.begin(), part.end(), content.begin() + static_cast<std::ptrdiff_t>(position));
      position += part.size();
    });
    EXPECT_TRUE(matches) << compress;
    EXPECT_EQ(position, content.size()) << compress;
    EXPECT_LE(largest_portion, kXzPortion) << compress;
    // The output must come in many small portions, at least content size divided by kXzPortion of
    // them.
    EXPECT_GE(portions, content.size() / kXzPortion) << compress;
    EXPECT_LT(largest_read, w.chunk_size + 1024) << compress;  // one stored chunk, never the block

    // In place, side by side: no read takes a whole chunk.
    std::mutex guard;
    largest_read = 0;
    PullDataSource shared(block.size(), [&](std::uint64_t offset, std::span<std::uint8_t> out) {
      std::lock_guard lock(guard);
      largest_read = std::max(largest_read, out.size());
      std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
      return true;
    });
    DataBlockOptions in_place{nullptr, compress, {}};
    in_place.threads = 2;
    EXPECT_EQ(DecodeInPlace(shared, in_place), content) << compress;
    // In place with two threads, each read is at most 64 KiB, well under a 1 MiB chunk.
    EXPECT_LE(largest_read, 64u * 1024) << compress;
  }
}

TEST(DataBlock, ChunkChecksGiveTheirCodes) {
  const Blowfish cipher(Key());
  const Bytes packed = XzCompress(Filler(3000), 1, false);
  Bytes broken = packed;
  broken[broken.size() / 2] ^= 0x01;
  // Blowfish works in 8-byte blocks, so a packed length that is not a multiple of 8 is one the
  // cipher cannot take.
  ASSERT_NE(packed.size() % 8, 0u);
  const Bytes good = Chunk(packed);
  // Sixteen zero bytes with 13 stored little-endian at bytes 12 to 15, then enciphered as two
  // 8-byte blocks.
  Bytes bad_length_word(16, 0);
  StoreLe32(&bad_length_word[12], 13);
  for (std::size_t i = 0; i < 16; i += 8) cipher.EncryptBlock(bad_length_word.data() + i);
  // Concatenates two byte strings to build blocks of several chunks.
  auto then = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* what;
    Bytes block;
    bool compressed;
    const Blowfish* blowfish;
    int code;
  } cases[] = {
      {"empty block", {}, true, nullptr, 0},
      {"length 0", Chunk({}), false, nullptr, 61},
      {"negative length", Chunk({1, 2, 3}, 0x80000000u), false, nullptr, 61},
      {"length one past the end", Chunk({1, 2, 3}, 4), false, nullptr, 63},
      {"length exactly to the end", Chunk({1, 2, 3}), false, nullptr, 0},
      {"head cut short after a chunk", then(good, {1, 2, 3, 4, 5, 6, 7}), true, nullptr, 63},
      {"CRC mismatch", Chunk(packed, {}, Crc32(packed) ^ 1), true, nullptr, 62},
      {"CRC mismatch in the second chunk", then(good, Chunk({9}, {}, 0)), false, nullptr, 62},
      {"does not decompress", Chunk(broken), true, nullptr, 60},
      {"uncompressed bytes need not be xz", Chunk(broken), false, nullptr, 0},
      // A chunk the cipher cannot take is passed on as it is, here still valid xz data.
      {"enciphered chunk of bad length", Chunk(packed), true, &cipher, 0},
      {"enciphered chunk with a bad length word", Chunk(bad_length_word), true, &cipher, 60},
      // The earlier damage is the one reported, also when chunks are decoded side by side.
      {"bad CRC, then a bad head", then(then(good, Chunk(packed, {}, 0)), Chunk({}, 0)), true, nullptr, 62},
      {"bad data, then a bad CRC", then(Chunk(broken), Chunk(packed, {}, 0)), true, nullptr, 60},
  };
  // Each case must give the same code three ways: on one thread, streaming on three threads, and
  // in place on three threads.
  for (const auto& c : cases) {
    EXPECT_EQ(CodeOf(c.block, {c.blowfish, c.compressed, {}}), c.code) << c.what;
    DataBlockOptions parallel{c.blowfish, c.compressed, {}};
    parallel.threads = 3;
    EXPECT_EQ(CodeOf(c.block, parallel), c.code) << c.what << " (side by side)";
    EXPECT_EQ(CodeOf(c.block, parallel, true), c.code) << c.what << " (in place)";
  }
}

// A damaged chunk among more chunks than threads, at every position, and two damaged chunks: each
// decoder reports the first damage's code and never fails in another way.
TEST(DataBlock, TheFirstDamagedChunkAnywhereAmongManyGivesItsCode) {
  constexpr std::size_t kChunks = 7;
  const Bytes packed = XzCompress(Filler(5000), 1, false);
  Bytes broken = packed;
  broken[broken.size() / 2] ^= 0x01;
  const Bytes good = Chunk(packed), bad_crc = Chunk(packed, {}, Crc32(packed) ^ 1), bad_data = Chunk(broken);
  struct Damage {
    const Bytes* chunk;
    int code;
  } damages[] = {{&bad_crc, 62}, {&bad_data, 60}};
  // The second damage is none, a bad CRC or bad data, placed two chunks after the first. When the
  // first damage is at position 5 or 6, the second lands past the seven chunks and is left out.
  const Damage* const seconds[] = {nullptr, &damages[0], &damages[1]};
  for (const Damage& first : damages) {
    for (std::size_t at = 0; at < kChunks; ++at) {
      for (const Damage* second : seconds) {
        Bytes block;
        for (std::size_t i = 0; i < kChunks; ++i) {
          // Every chunk other than the damaged ones is the same good chunk.
          const Bytes& chunk = i == at ? *first.chunk : second && i == at + 2 ? *second->chunk : good;
          block.insert(block.end(), chunk.begin(), chunk.end());
        }
        const std::string what = std::to_string(first.code) + " at " + std::to_string(at) +
                                 (second ? ", then " + std::to_string(second->code) : "");
        // Decoding on one thread must already report the first damage; the threaded runs must
        // agree with it.
        EXPECT_EQ(CodeOf(block, {nullptr, true, {}}), first.code) << what;
        for (std::size_t threads : {2u, 3u}) {
          DataBlockOptions parallel{nullptr, true, {}};
          parallel.threads = threads;
          EXPECT_EQ(CodeOf(block, parallel), first.code) << what << ", " << threads << " threads";
          EXPECT_EQ(CodeOf(block, parallel, true), first.code) << what << ", " << threads << " threads in place";
        }
      }
    }
  }
}

TEST(DataBlock, LengthAndCrcOfTheWholeBlock) {
  const Bytes block = EncodeDataBlock(Filler(5000), {});
  PackageHeader h;
  // The header's data_size and data_crc describe the good block exactly.
  h.data_size = static_cast<std::int32_t>(block.size());
  h.data_crc = Crc32(block);
  EXPECT_NO_THROW(CheckDataBlockSize(block.size(), h));
  try {
    // A length one byte short of data_size must throw code 46.
    CheckDataBlockSize(block.size() - 1, h);
    FAIL();
  } catch (const CorruptPackage& e) {
    EXPECT_EQ(e.code(), 46);
  }

  Bytes damaged = block;
  // Flipping the top bit of the last byte must fail the CRC check with code 55 from both kinds of
  // source.
  damaged.back() ^= 0x80;
  for (const Bytes* b : std::initializer_list<const Bytes*>{&block, &damaged}) {
    MemoryDataSource memory(*b);
    int reads = 0;
    PullDataSource pulled(b->size(), [&](std::uint64_t offset, std::span<std::uint8_t> out) {
      ++reads;
      std::copy_n(b->begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
      return true;
    });
    for (DataBlockSource* source : std::initializer_list<DataBlockSource*>{&memory, &pulled}) {
      int code = 0;
      try {
        CheckDataBlockCrc(*source, h);
      } catch (const CorruptPackage& e) {
        code = e.code();
      }
      EXPECT_EQ(code, b == &block ? 0 : 55);
    }
    // The pulled source is read at least once, so the CRC check reads through the source rather
    // than around it.
    EXPECT_GE(reads, 1);
  }
}

TEST(DataBlock, LocatesTheBlockInTheSectionOrAfterIt) {
  PackageHeader h;
  h.header_length = 100;
  h.settings_size = 50;
  Bytes section(400);
  h.data_end = 400;
  // The block starts after the header and settings, at 100 + 50 = 150, and ends at data_end 400,
  // so it is 250 bytes long.
  EXPECT_EQ(InSectionDataBlock(section, h).size(), 250u);
  EXPECT_EQ(InSectionDataBlock(section, h).data(), section.data() + 150);
  // 401 ends past the section, and 149 ends before the block's start at 150; both throw.
  for (std::int32_t bad_end : {401, 149}) {
    h.data_end = bad_end;
    EXPECT_THROW(InSectionDataBlock(section, h), CorruptPackage) << bad_end;
  }

  SectionInfo info;
  info.raw_offset = 1000;
  // The same block as bytes of the file, when the section's raw data holds all of it.
  h.data_end = 400;
  info.raw_size = 400;
  // As file bytes the block starts at raw_offset 1000 + 150 = 1150 and is 250 bytes long.
  EXPECT_EQ(InSectionDataBlockRange(section.size(), info, h), (FileRange{1150, 250}));
  info.raw_size = 399;  // the block's last byte is one the loader fills in
  EXPECT_EQ(InSectionDataBlockRange(section.size(), info, h), std::nullopt);
  for (std::int32_t bad_end : {401, 149}) {
    h.data_end = bad_end;
    EXPECT_THROW(InSectionDataBlockRange(section.size(), info, h), CorruptPackage) << bad_end;
  }

  // An external block runs from 1150 to the file size 5000, which is 3850 bytes.
  const FileRange range = ExternalDataBlockRange(5000, info, h);
  EXPECT_EQ(range.offset, 1150u);
  EXPECT_EQ(range.length, 3850u);
  // A file ending exactly at the block's start gives an empty range; one byte shorter throws.
  EXPECT_EQ(ExternalDataBlockRange(1150, info, h).length, 0u);
  EXPECT_THROW(ExternalDataBlockRange(1149, info, h), CorruptPackage);
}

TEST(DataBlock, ASignedInstallersExternalBlockEndsAtTheCertificateTable) {
  PackageHeader h;
  h.header_length = 100;
  h.settings_size = 50;
  SectionInfo info;
  info.raw_offset = 1000;  // the block starts at 1150
  struct Case {
    const char* name;
    std::int32_t data_size;
    FileRange table;
    FileRange expected;
    bool size_matches;  // CheckDataBlockSize passes
  } cases[] = {
      {"unsigned: to the end of the file", 3850, {}, {1150, 3850}, true},
      {"table right after the block", 2850, {4000, 1000}, {1150, 2850}, true},
      // 1150 + 2845 = 3995: signing padded 5 zero bytes to put the table at 4000.
      {"padding before the table", 2845, {4000, 1000}, {1150, 2845}, true},
      {"more than the padding before the table", 2842, {4000, 1000}, {1150, 2850}, false},
      {"DataSize past the table", 2851, {4000, 1000}, {1150, 2850}, false},
      {"table at the block's start", 0, {1150, 3850}, {1150, 0}, true},
      {"table before the block is not its end", 3850, {500, 100}, {1150, 3850}, true},
      {"negative DataSize", -1, {4000, 1000}, {1150, 2850}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.data_size = c.data_size;
    // A table starting at or after the block's start ends the range there. A table before the
    // start leaves the range ending at the file's end.
    const FileRange range = ExternalDataBlockRange(5000, info, h, c.table);
    EXPECT_EQ(range, c.expected);
    if (c.size_matches) {
      EXPECT_NO_THROW(CheckDataBlockSize(range.length, h));
    } else {
      // For example, 2842 bytes end at 3992, eight bytes before the table, and the range of 2850
      // bytes then fails the size check.
      EXPECT_THROW(CheckDataBlockSize(range.length, h), CorruptPackage);
    }
  }
  // A file ending before the block's start throws even when a table is given.
  EXPECT_THROW(ExternalDataBlockRange(1149, info, h, {4000, 1000}), CorruptPackage);
}

TEST(DataBlock, AFailedReadIsFatalWithSizeAndFilePosition) {
  const Bytes block = EncodeDataBlock(Filler(100), {});
  // The reader always fails. The third argument appears in the error as the position, since the
  // first read is at offset 0.
  PullDataSource source(block.size(), [](std::uint64_t, std::span<std::uint8_t>) { return false; }, 4096);
  try {
    Decode(source, {nullptr, true, {}});
    FAIL();
  } catch (const FatalPackageError& e) {
    // The first read is the 8-byte chunk head (length and CRC words), so the message gives size=8.
    EXPECT_STREQ(e.what(), "Error code 2: failed to read archive data\r\nsize=8 pos=4096");
  }
}

}  // namespace
}  // namespace mv
