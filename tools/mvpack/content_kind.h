// What a file holds, told from its first bytes, and the chunk filter that suits it. mvpack puts
// machine code through the x86 branch converter and stores compressed files instead of spending
// the encoder's time on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "package/data_block.h"

namespace mvpack {

enum class ContentKind : std::uint8_t {
  kOther,
  kX86Code,     // a PE image for x86 or x86-64 (an executable, a DLL, a driver)
  kCompressed,  // a format whose bytes are compressed already (archives, most pictures, media)
};

// How many leading bytes SniffContent looks at; a shorter file is given whole.
inline constexpr std::size_t kContentHeadSize = 4096;

// The kind of a file from its head: a PE image when it starts with "MZ", the 32-bit offset at 0x3C
// leads to "PE\0\0" within the head, followed by the i386 (0x14C) or x86-64 (0x8664) machine and
// the optional header of a 32-bit or 64-bit image (0x10B, 0x20B); compressed when it starts with
// the signature of zip, gzip (deflate), bzip2, xz, 7z, zstd, cabinet, RAR, PNG, JPEG, GIF, WebP,
// WOFF or the ISO media family (MP4, MOV, HEIC: a first box "ftyp" of 16 to 1024 bytes). Anything else, also a head too
// short for what it begins with, is kOther. Compound documents (MSI, but also old Office files)
// are kOther: their common signature does not tell packed tables from text that compresses well.
ContentKind SniffContent(std::span<const std::uint8_t> head);

struct FilterChoice {
  bool x86 = true;    // x86 code through the branch converter
  bool store = true;  // compressed files stored
};

// The chunk filter of each file, given the files' kinds and sizes in bytes in the package's order. A file takes the filter of its kind (kOther, and kinds that `choice` turns off:
// kLzma2), except in a run of same-kind files of fewer than `min_run` bytes: a chunk of its own
// would be too small to pay, so the run takes the filter of the last run before it that has
// `min_run` bytes or more (leading runs: the first such run's; none at all: the kind with the most
// bytes). The writer starts a chunk wherever the filter changes.
std::vector<mv::ChunkFilter> ChunkFilters(std::span<const ContentKind> kinds, std::span<const std::uint64_t> sizes,
                                          std::uint64_t min_run, const FilterChoice& choice);

}  // namespace mvpack
