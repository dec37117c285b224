/*
 * Reads a stream's file records one after another through a caller-supplied read callback. Each
 * record is a head followed directly by its file's bytes. Next reads the head at the current
 * position, widening its read window while the head runs past it, then checks the record against
 * its size-table entry and skips past the bytes. Because the position and index carry over between
 * calls, records can only be taken in order.
 */
#include "package/file_walk.h"

#include <algorithm>
#include <utility>

#include "package/corrupt.h"
#include "package/header.h"

namespace mv {

namespace {

constexpr std::uint32_t kFlagInUninstallFolder = 0x40;
constexpr std::size_t kFirstWindow = 4096;

}  // namespace

void CheckFileRecord(const FileRecord& record, std::int32_t table_size) {
  if (table_size < 0) throw CorruptPackage(71, "negative size in the file table");
  if (table_size > kMaxFileSize) throw CorruptPackage(72, "file size beyond the limit");
  // The sign check comes first, so a negative entry never reaches this cast and compares as a huge
  // unsigned value.
  if (record.data_size != static_cast<std::uint32_t>(table_size))
    throw CorruptPackage(73, "record size differs from the file table");
  // Kinds 2, 3 and 13 and above pass only when flag 0x40 is set or a destination text is present.
  const std::uint32_t kind = record.destination_kind;
  if ((kind == 2 || kind == 3 || kind >= 13) && !(record.flags & kFlagInUninstallFolder) &&
      record.destination.empty())
    throw CorruptPackage(110, "invalid destination kind " + std::to_string(kind));
}

FileRecordWalker::FileRecordWalker(ReadAt read, std::uint64_t stream_size, std::vector<std::int32_t> size_table)
    : read_(std::move(read)), size_(stream_size), table_(std::move(size_table)) {}

std::optional<WalkedFileRecord> FileRecordWalker::Next() {
  if (next_ >= table_.size()) return std::nullopt;
  // Every record already taken ended within the stream, so position_ is at most size_ and this
  // cannot wrap.
  const std::uint64_t remaining = size_ - position_;
  if (remaining < kFileRecordHeadSize) throw CorruptPackage(101, "file records end early");

  // The head's strings are counted, so its length is known only once it is read: start with a
  // small window and widen it while the head runs past it.
  std::size_t window = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kFirstWindow));
  ParsedFileRecord parsed;
  for (;;) {
    window_.resize(window);
    if (!read_(position_, window_)) throw CorruptPackage(101, "file record cannot be read");
    // The first four bytes, read as a little-endian word.
    const std::uint32_t magic = window_[0] | window_[1] << 8 | window_[2] << 16 | std::uint32_t{window_[3]} << 24;
    if (magic != kFileRecordMagic) throw CorruptPackage(101, "file record magic");
    try {
      parsed = ParseFileRecordHead(window_);
      break;
    } catch (const CorruptPackage& e) {
      // Only a 101 is retried, and only while more bytes are available. The window grows fourfold,
      // 4096 then 16384 then 65536, up to the smaller of what remains and kMaxFileRecordHead. A
      // head that is damaged rather than cut also grows the window until it hits that limit, then
      // throws.
      const bool cut_by_window = e.code() == 101 && window < remaining && window < kMaxFileRecordHead;
      if (!cut_by_window) throw;
      window = static_cast<std::size_t>(std::min<std::uint64_t>({remaining, std::uint64_t{window} * 4,
                                                                  kMaxFileRecordHead}));
    }
  }
  // A window widened past 16 KiB is freed, so one long head does not hold its memory for the rest
  // of the walk.
  if (window_.capacity() > kFirstWindow * 4) std::vector<std::uint8_t>().swap(window_);

  WalkedFileRecord out;
  out.index = next_;
  out.record = std::move(parsed.record);
  CheckFileRecord(out.record, table_[next_]);
  out.data_offset = position_ + parsed.head_length;
  // The file's bytes must end within the stream. The next head begins right after them.
  if (out.record.data_size > size_ - out.data_offset) throw CorruptPackage(101, "file bytes run past the stream");
  position_ = out.data_offset + out.record.data_size;
  ++next_;
  return out;
}

}  // namespace mv
