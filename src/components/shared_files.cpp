/*
 * Handles the shared-file list text: quoted paths joined by ';', each possibly ending in the
 * markers byte 0xA9 (type library), a blank (count only) and '^' (COM server), in that order. It
 * parses and rebuilds that text, strips the markers to get an entry's count name, appends entries
 * not found in an earlier list, and checks and counts down registry counts.
 */
#include "components/shared_files.h"

#include <algorithm>

namespace mv {

std::string QuotedSharedEntry(std::string_view entry) { return '"' + std::string(entry) + '"'; }

std::string SharedCountName(std::string_view entry) {
  std::string name(entry);
  // Markers come off in the reverse of their written order, '^' then the blank then 0xA9, each at
  // most once.
  if (!name.empty() && name.back() == '^') name.pop_back();
  if (!name.empty() && name.back() == ' ') name.pop_back();
  if (!name.empty() && static_cast<unsigned char>(name.back()) == 0xA9) name.pop_back();
  return name;
}

bool SharedFileTally::Count(std::string_view entry) {
  const std::string quoted = QuotedSharedEntry(entry);
  // The search includes the quotes, so "a.dll" does not match inside the quoted "ba.dll"; only the
  // earlier text is searched, not this run's own.
  if (earlier_.find(quoted) != std::string::npos) return false;
  if (!text_.empty()) text_ += ';';
  text_ += quoted;
  return true;
}

SharedCountStep CountDownShared(std::int64_t count) {
  // A count below 1 gives no new count and a false flag.
  if (count < 1) return {std::nullopt, false};
  // The count is clamped to 32 bits before the decrement: 1 gives 0 and a false flag, 5 gives 4
  // and true, 2^33 gives 0xFFFFFFFE and true.
  const std::uint32_t next = static_cast<std::uint32_t>(std::min<std::int64_t>(count, 0xFFFFFFFFll) - 1);
  return {next, next >= 1};
}

std::optional<std::uint32_t> SaneSharedCount(std::uint32_t type, const std::uint8_t* data, std::size_t size) {
  if (type != kRegistryDwordType || size != 4 || data == nullptr) return std::nullopt;
  // The four bytes are read little-endian, the way a REG_DWORD is stored.
  const std::uint32_t count = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                              static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  // A value with the top bit set is refused rather than counted.
  if (count >= 0x80000000u) return std::nullopt;
  return count;
}

std::vector<SharedEntry> ParseSharedFiles(std::string_view text) {
  std::vector<SharedEntry> out;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find('"', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) break;
    // Only text between a pair of quotes counts; anything between pairs, ';' included, is skipped,
    // and a quote without its partner ends the parse.
    std::string path(text.substr(open + 1, close - open - 1));
    pos = close + 1;
    SharedEntry e;
    if (!path.empty() && path.back() == '^') e.com_server = true, path.pop_back();
    if (!path.empty() && path.back() == ' ') e.count_only = true, path.pop_back();
    if (!path.empty() && static_cast<unsigned char>(path.back()) == 0xA9) e.type_library = true, path.pop_back();
    e.path = std::move(path);
    // An entry left empty once its markers are removed is dropped.
    if (!e.path.empty()) out.push_back(std::move(e));
  }
  return out;
}

std::string SharedFilesText(const std::vector<SharedEntry>& entries) {
  std::string out;
  for (const SharedEntry& e : entries) {
    if (!out.empty()) out += ';';
    out += '"' + e.path;
    // Markers go out in the reverse of the order the parser removes them, so parsing this text
    // gives the entries back, as long as no path holds a quote or itself ends in a marker
    // character.
    if (e.type_library) out += '\xA9';
    if (e.count_only) out += ' ';
    if (e.com_server) out += '^';
    out += '"';
  }
  return out;
}

}  // namespace mv
