// What mvpack build tells from a file's head (x86 PE image, compressed format, anything else), and
// the chunk filters it derives for a sequence of files. Input: the head of a file; its bytes also
// serve as a sequence of (kind, size) pairs for the filter choice.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "content_kind.h"
#include "fuzz_support.h"

using namespace mvpack;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> head(data, size);
  const ContentKind kind = SniffContent(head);
  // Only the first kContentHeadSize bytes count.
  MV_FUZZ_CHECK(kind == SniffContent(head.first(std::min(size, kContentHeadSize))));
  if (kind == ContentKind::kX86Code) MV_FUZZ_CHECK(size >= 64 && data[0] == 'M' && data[1] == 'Z');
  // An image that is too short for its own header is never taken for code.
  if (size >= 2 && data[0] == 'M' && data[1] == 'Z') MV_FUZZ_CHECK(kind != ContentKind::kCompressed);

  std::vector<ContentKind> kinds;
  std::vector<std::uint64_t> sizes;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    kinds.push_back(static_cast<ContentKind>(data[i] % 3));
    sizes.push_back(data[i + 1]);
  }
  for (const FilterChoice choice : {FilterChoice{}, FilterChoice{false, true}, FilterChoice{true, false}}) {
    const std::vector<mv::ChunkFilter> filters = ChunkFilters(kinds, sizes, 200, choice);
    MV_FUZZ_CHECK(filters.size() == kinds.size());
    for (std::size_t i = 0; i < filters.size(); ++i) {
      if (!choice.x86) MV_FUZZ_CHECK(filters[i] != mv::ChunkFilter::kX86Lzma2);
      if (!choice.store) MV_FUZZ_CHECK(filters[i] != mv::ChunkFilter::kStore);
    }
    // The filter changes only where a run of one file filter with at least the minimum of bytes
    // begins, and then to that run's filter.
    const auto own = [&](std::size_t i) {
      if (kinds[i] == ContentKind::kX86Code && choice.x86) return mv::ChunkFilter::kX86Lzma2;
      if (kinds[i] == ContentKind::kCompressed && choice.store) return mv::ChunkFilter::kStore;
      return mv::ChunkFilter::kLzma2;
    };
    for (std::size_t i = 1; i < filters.size(); ++i) {
      if (filters[i] == filters[i - 1]) continue;
      MV_FUZZ_CHECK(own(i) != own(i - 1) && filters[i] == own(i));
      std::uint64_t run = 0;
      for (std::size_t j = i; j < filters.size() && own(j) == own(i); ++j) run += sizes[j];
      MV_FUZZ_CHECK(run >= 200);
    }
  }
  return 0;
}
