// Shared files: the reference counts under SharedDLLs that products installing the same file share,
// and the product's "SharedFiles" text that lists which files it counted. Each entry is a NarrowPath
// followed by a marker byte: none for a plain shared file, " " for a file only counted, "^" for a COM
// server, 0xA9 for a type library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// The key of the counts, below HKLM.
inline constexpr char16_t kSharedDllsKey[] = u"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// The entry as it stands in "SharedFiles": in double quotes, marker included.
std::string QuotedSharedEntry(std::string_view entry);

// The name of the entry's count: one trailing "^", then one trailing blank, then one trailing 0xA9
// taken off, in that order.
std::string SharedCountName(std::string_view entry);

// Counting the installation's shared files against what an earlier installation of the same product
// counted. `Counted` is false for an entry already in the earlier text: a reinstallation does not
// raise a count twice, nor list the file a second time.
class SharedFileTally {
 public:
  explicit SharedFileTally(std::string earlier) : text_(std::move(earlier)), earlier_(text_) {}
  // Whether the entry still needs its count raised; when it does, the entry is appended to the text.
  bool Count(std::string_view entry);
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  const std::string earlier_;
};

// A shared file's count after one user is gone: a count of at least 1 goes down by 1, a count of 0
// (or below) stays. The file is still in use while the new count is at least 1.
struct SharedCountStep {
  std::optional<std::uint32_t> new_count;  // the count to write; nothing when it stays as it is
  bool still_used = false;
};
SharedCountStep CountDownShared(std::int64_t count);

// The count a SharedDLLs value holds, read from its stored type and bytes: a REG_DWORD (type 4) of
// exactly four bytes below 0x80000000. Anything else (a string "2", a QWORD, a count with the top bit
// set, as a signed reader would see a negative number) is not a count the uninstaller can be sure
// of: nothing, and the caller keeps both the file and the value.
inline constexpr std::uint32_t kRegistryDwordType = 4;
std::optional<std::uint32_t> SaneSharedCount(std::uint32_t type, const std::uint8_t* data, std::size_t size);

// One entry of "SharedFiles": the path and the markers read from its end.
struct SharedEntry {
  std::string path;  // NarrowPath
  bool com_server = false;    // "^"
  bool count_only = false;    // " "
  bool type_library = false;  // 0xA9
  bool operator==(const SharedEntry&) const = default;
};
// The quoted entries separated by ";".
std::vector<SharedEntry> ParseSharedFiles(std::string_view text);
// The "SharedFiles" text of `entries`, as ParseSharedFiles reads it back: the entries the uninstaller
// left alone stay recorded for the next run.
std::string SharedFilesText(const std::vector<SharedEntry>& entries);

}  // namespace mv
