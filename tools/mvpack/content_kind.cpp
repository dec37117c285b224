/*
 * Classifies a file by its first bytes as x86 machine code, already compressed data, or anything
 * else, and turns the kinds of files in write order into one chunk filter per file. SniffContent
 * checks a Windows image header first, then a set of known compressed-format signatures.
 * ChunkFilters groups neighbouring files that would take the same filter into runs. Only a run of
 * at least min_run bytes switches to its own filter; a smaller run takes the filter in force
 * before it, so small runs never start a chunk of their own. Before the first large run, that
 * filter is the first large run's, or the filter with most bytes.
 */
#include "content_kind.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "base/bytes.h"

namespace mvpack {

namespace {

// The length check comes before memcmp, so a head shorter than at plus the magic never matches and
// is never read past its end.
bool StartsWith(std::span<const std::uint8_t> head, std::string_view magic, std::size_t at = 0) {
  return head.size() >= at + magic.size() && std::memcmp(head.data() + at, magic.data(), magic.size()) == 0;
}

bool IsX86Image(std::span<const std::uint8_t> head) {
  constexpr std::size_t kLfanew = 0x3C;
  // The PE header's offset is a 32-bit little-endian value at kLfanew, so the head must reach
  // kLfanew + 4.
  if (!StartsWith(head, "MZ") || head.size() < kLfanew + 4) return false;
  const std::uint64_t pe = mv::LoadLe32(head.data() + kLfanew);
  // Signature (4), machine (2), ... the optional header's magic at 24.
  if (pe > head.size() || head.size() - pe < 26) return false;
  const std::span<const std::uint8_t> at = head.subspan(static_cast<std::size_t>(pe));
  if (!StartsWith(at, std::string_view("PE\0\0", 4))) return false;
  const std::uint16_t machine = mv::LoadLe16(at.data() + 4);
  const std::uint16_t magic = mv::LoadLe16(at.data() + 24);
  // Both the machine field and the optional header's magic must be one of the two accepted values.
  return (machine == 0x014C || machine == 0x8664) && (magic == 0x10B || magic == 0x20B);
}

bool IsCompressed(std::span<const std::uint8_t> head) {
  using namespace std::string_view_literals;
  static constexpr std::array kMagics = {
      "PK\x03\x04"sv, "PK\x05\x06"sv, "PK\x07\x08"sv,   // zip, empty zip, spanned zip
      "\x1F\x8B\x08"sv,                                  // gzip, deflate
      "\xFD" "7zXZ\0"sv,                                 // xz
      "7z\xBC\xAF\x27\x1C"sv,                            // 7z
      "\x28\xB5\x2F\xFD"sv,                              // zstd
      "MSCF\0\0\0\0"sv,                                  // cabinet
      "Rar!\x1A\x07"sv,                                  // RAR
      "\x89PNG\r\n\x1A\n"sv,                             // PNG
      "\xFF\xD8\xFF"sv,                                  // JPEG
      "GIF87a"sv, "GIF89a"sv,                            // GIF
      "wOFF"sv, "wOF2"sv,                                // WOFF fonts
  };
  for (std::string_view magic : kMagics)
    if (StartsWith(head, magic)) return true;
  // bzip2: "BZh", the block size digit, then the block magic.
  if (StartsWith(head, "BZh") && head.size() >= 10 && head[3] >= '1' && head[3] <= '9' &&
      StartsWith(head, "\x31\x41\x59\x26\x53\x59"sv, 4))
    return true;
  // WebP: "RIFF" at 0 and "WEBP" at 8.
  if (StartsWith(head, "RIFF") && StartsWith(head, "WEBP", 8)) return true;
  // ISO media: a first box of type "ftyp" whose big-endian size is that of a file-type box.
  if (!StartsWith(head, "ftyp", 4) || head.size() < 12) return false;
  const std::uint32_t box = (std::uint32_t{head[0]} << 24) | (std::uint32_t{head[1]} << 16) |
                            (std::uint32_t{head[2]} << 8) | head[3];
  // Example: a first box whose 4 size bytes read 0x00000020 gives 32, inside 16..1024, so the file
  // counts as compressed.
  return box >= 16 && box <= 1024;
}

mv::ChunkFilter FilterOf(ContentKind kind, const FilterChoice& choice) {
  // A kind whose filter is switched off falls back to plain LZMA2, the same as kOther.
  if (kind == ContentKind::kX86Code && choice.x86) return mv::ChunkFilter::kX86Lzma2;
  if (kind == ContentKind::kCompressed && choice.store) return mv::ChunkFilter::kStore;
  return mv::ChunkFilter::kLzma2;
}

}  // namespace

ContentKind SniffContent(std::span<const std::uint8_t> head) {
  // Only the first kContentHeadSize bytes count, so passing more never changes the result.
  head = head.first(std::min(head.size(), kContentHeadSize));
  if (IsX86Image(head)) return ContentKind::kX86Code;
  if (IsCompressed(head)) return ContentKind::kCompressed;
  return ContentKind::kOther;
}

// sizes is indexed like kinds and must be at least as long.
std::vector<mv::ChunkFilter> ChunkFilters(std::span<const ContentKind> kinds, std::span<const std::uint64_t> sizes,
                                          std::uint64_t min_run, const FilterChoice& choice) {
  struct Run {
    std::size_t begin, end;
    mv::ChunkFilter filter;
    std::uint64_t bytes;
  };
  std::vector<Run> runs;
  std::array<std::uint64_t, mv::kChunkFilterCount> bytes_by_filter{};
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const mv::ChunkFilter filter = FilterOf(kinds[i], choice);
    // A new run starts wherever the filter changes, so equal neighbours share one run.
    if (runs.empty() || runs.back().filter != filter) runs.push_back({i, i, filter, 0});
    runs.back().end = i + 1;
    runs.back().bytes += sizes[i];
    bytes_by_filter[static_cast<std::size_t>(filter)] += sizes[i];
  }
  const auto first_large = std::find_if(runs.begin(), runs.end(), [&](const Run& r) { return r.bytes >= min_run; });
  mv::ChunkFilter current = first_large != runs.end()
                                ? first_large->filter
                                : static_cast<mv::ChunkFilter>(std::max_element(bytes_by_filter.begin(), bytes_by_filter.end()) -
                                                               bytes_by_filter.begin());
  std::vector<mv::ChunkFilter> filters(kinds.size());
  for (const Run& run : runs) {
    // Example with min_run 256 KiB: runs of 100 KiB x86, 1 MiB LZMA2, 50 KiB stored and 300 KiB
    // x86 come out as LZMA2, LZMA2, LZMA2 and x86.
    if (run.bytes >= min_run) current = run.filter;
    std::fill(filters.begin() + static_cast<std::ptrdiff_t>(run.begin), filters.begin() + static_cast<std::ptrdiff_t>(run.end),
              current);
  }
  return filters;
}

}  // namespace mvpack
