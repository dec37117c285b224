// What a file holds, from its head, and the chunk filter each file of a package gets.
#include "content_kind.h"

#include <gtest/gtest.h>

#include <string>

#include "package_test_support.h"

namespace mvpack {
namespace {

using mv::Bytes;
using mv::ChunkFilter;

// The bytes of `text`; a literal with zero bytes inside needs its length given.
Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Builds a 1 KiB image with MZ and the PE offset at 0x3C; the signature, the machine at +4 and the
// optional-header magic at +24 are written only when 26 bytes from the offset fit, so an offset
// past the buffer leaves just the DOS part.
Bytes Pe(std::uint16_t machine, std::uint16_t optional_magic = 0x10B, std::uint32_t e_lfanew = 0x80) {
  Bytes pe(1024, 0);
  pe[0] = 'M', pe[1] = 'Z';
  mv::StoreLe32(&pe[0x3C], e_lfanew);
  if (e_lfanew + 26 <= pe.size()) {
    std::memcpy(&pe[e_lfanew], "PE\0\0", 4);
    mv::StoreLe16(&pe[e_lfanew + 4], machine);
    mv::StoreLe16(&pe[e_lfanew + 24], optional_magic);
  }
  return pe;
}

// SniffContent judges only the head it is given: x86 code needs an i386 or x86-64 machine, an
// optional-header magic and the whole header inside both the data and kContentHeadSize; compressed
// formats need their magic plus extra checks, such as the deflate byte for gzip, the block magic
// for bzip2, WEBP within RIFF and a box size before ftyp.
TEST(MvpackContentKind, PeImagesForX86AndCompressedFormatsByTheirHeads) {
  Bytes far_header(kContentHeadSize + 512, 0);
  far_header[0] = 'M', far_header[1] = 'Z';
  mv::StoreLe32(&far_header[0x3C], kContentHeadSize - 8);  // the header does not fit in the head
  Bytes cut = Pe(0x14C);
  // Ending at 0x80 + 25 drops the last byte of the optional-header magic, so the header is cut
  // inside.
  cut.resize(0x80 + 25);
  Bytes bzip2 = Of("BZh91AY&SY");
  bzip2.resize(40, 0);
  struct Case {
    const char* what;
    Bytes head;
    ContentKind kind;
  } cases[] = {
      {"i386 PE32", Pe(0x14C), ContentKind::kX86Code},
      {"x86-64 PE32+", Pe(0x8664, 0x20B), ContentKind::kX86Code},
      {"the test image the package tests use", mv::testing::MakeTestPe(mv::testing::FourSections()),
       ContentKind::kX86Code},
      {"ARM64 PE", Pe(0xAA64, 0x20B), ContentKind::kOther},
      {"x86 machine but no optional-header magic (an object file's)", Pe(0x14C, 0), ContentKind::kOther},
      {"PE offset beyond the file", Pe(0x14C, 0x10B, 5000), ContentKind::kOther},
      {"PE offset beyond the head", far_header, ContentKind::kOther},
      {"cut inside the PE header", cut, ContentKind::kOther},
      {"MZ alone (a DOS program)", Of("MZ\x90\0\3\0\0\0"), ContentKind::kOther},
      {"zip", Of("PK\3\4\24\0\0\0\10\0"), ContentKind::kCompressed},
      {"empty zip", Of("PK\5\6\0\0\0\0"), ContentKind::kCompressed},
      {"gzip, deflate", Of("\x1F\x8B\x08\0\0\0\0\0"), ContentKind::kCompressed},
      {"gzip magic, no deflate", Of("\x1F\x8B\x07\0"), ContentKind::kOther},
      {"xz", Of(std::string_view("\xFD" "7zXZ\0\0\4", 8)), ContentKind::kCompressed},
      {"7z", Of("7z\xBC\xAF\x27\x1C\0\4"), ContentKind::kCompressed},
      {"cabinet", Of(std::string_view("MSCF\0\0\0\0\x10\x20", 10)), ContentKind::kCompressed},
      {"PNG", Of("\x89PNG\r\n\x1A\n\0\0\0\rIHDR"), ContentKind::kCompressed},
      {"JPEG", Of("\xFF\xD8\xFF\xE0\0\x10JFIF"), ContentKind::kCompressed},
      {"bzip2", bzip2, ContentKind::kCompressed},
      {"bzip2 letters without the block magic", Of("BZh9 is a text"), ContentKind::kOther},
      {"WebP", Of(std::string_view("RIFF\x10\0\0\0WEBPVP8 ", 16)), ContentKind::kCompressed},
      {"WAVE (RIFF, not WebP)", Of(std::string_view("RIFF\x10\0\0\0WAVEfmt ", 16)), ContentKind::kOther},
      {"MP4", Of(std::string_view("\0\0\0\x18" "ftypmp42", 12)), ContentKind::kCompressed},
      {"\"ftyp\" at 4 without a box size (a DOS header's bytes)", Of(std::string_view("MZ\0\0ftyp\0\0\r\0", 12)),
       ContentKind::kOther},
      {"compound document (MSI and old Office alike)", Of("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), ContentKind::kOther},
      {"text", Of("<!DOCTYPE html><html>"), ContentKind::kOther},
      {"SVG", Of("<?xml version=\"1.0\"?><svg"), ContentKind::kOther},
      {"a head shorter than its magic", Of("\x89PN"), ContentKind::kOther},
      {"empty", {}, ContentKind::kOther},
  };
  for (const Case& c : cases) EXPECT_EQ(SniffContent(c.head), c.kind) << c.what;
}

// Other data gets LZMA2, x86 code the x86 filter with LZMA2, and compressed data storing. Files of
// one kind in a row form a run, which is large when its bytes reach the threshold of 100. A small
// run takes the filter of the run before it, and leading small runs take the first large run's.
// With no large run, every file takes the kind with the most bytes.
TEST(MvpackContentKind, RunsOfOneKindGetTheirFilterWhenTheyAreLargeEnough) {
  constexpr auto O = ContentKind::kOther, X = ContentKind::kX86Code, C = ContentKind::kCompressed;
  constexpr auto L = ChunkFilter::kLzma2, B = ChunkFilter::kX86Lzma2, S = ChunkFilter::kStore;
  struct Case {
    const char* what;
    std::vector<ContentKind> kinds;
    std::vector<std::uint64_t> sizes;
    FilterChoice choice;
    std::vector<ChunkFilter> expected;
  } cases[] = {
      {"empty", {}, {}, {}, {}},
      {"each large run its own", {O, X, X, C}, {100, 60, 50, 100}, {}, {L, B, B, S}},
      {"a small run joins the run before it", {X, O, X, C}, {100, 20, 100, 100}, {}, {B, B, B, S}},
      {"leading small runs join the first large one", {O, C, X, X}, {10, 20, 100, 100}, {}, {B, B, B, B}},
      {"no large run: the kind with the most bytes", {O, X, C}, {30, 40, 20}, {}, {B, B, B}},
      {"the x86 filter off", {X, C}, {100, 100}, {false, true}, {L, S}},
      {"storing off", {X, C}, {100, 100}, {true, false}, {B, L}},
      {"both off", {X, C, O}, {100, 100, 100}, {false, false}, {L, L, L}},
      {"kinds turned off merge with kOther runs", {O, C, O}, {60, 60, 60}, {true, false}, {L, L, L}},
  };
  // FilterChoice switches the x86 filter and storing, in that order; a kind switched off counts as
  // kOther, so O, C, O of 60 bytes each with storing off become one 180-byte LZMA2 run.
  for (const Case& c : cases) EXPECT_EQ(ChunkFilters(c.kinds, c.sizes, 100, c.choice), c.expected) << c.what;
}

}  // namespace
}  // namespace mvpack
