/*
 * Formats the log line of an MSI install, and writes and reads back the removal-list line of a
 * package: a quoted NarrowPath, a comma and the user-interface level in decimal.
 */
#include "components/msi_packages.h"

#include <charconv>

#include "base/text.h"

namespace mv {

std::u16string MsiResultLine(std::u16string_view destination, std::uint32_t result, std::u16string_view system_text) {
  std::u16string line = u"Installing MSI package \"" + std::u16string(destination) + u"\"...";
  if (result == 0) return line + u"OK\r\n";
  return line + u"FAILED code " + Decimal(result) + u": " + std::u16string(system_text) + u"\r\n";
}

std::string MsiRemovalLine(std::string_view narrow_destination, std::uint32_t level) {
  // Path C:\a.msi with level 3 gives the path in quotes followed by ",3".
  return "\"" + std::string(narrow_destination) + "\"," + std::to_string(level);
}

std::optional<MsiRemoval> ParseMsiRemovalLine(std::string_view line) {
  MsiRemoval out;
  std::string_view path = line;
  // The last comma is the split point, so a level never holds a comma.
  const std::size_t comma = line.rfind(',');
  // A comma inside the quoted path is part of it.
  const bool quoted = !line.empty() && line.front() == '"';
  const std::size_t close = quoted ? line.find('"', 1) : std::string_view::npos;
  // The split is taken only for an unquoted line or a comma after the closing quote: "C:\x,y.msi"
  // in quotes has its comma inside and keeps level 2, while the same followed by ",5" splits into
  // level 5.
  if (comma != std::string_view::npos && (!quoted || (close != std::string_view::npos && comma > close))) {
    path = line.substr(0, comma);
    const std::string_view digits = line.substr(comma + 1);
    std::uint32_t level = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
    // A level that is empty, not all digits or too large leaves the default 2, yet the path before
    // the comma is still taken.
    if (error == std::errc() && end == digits.data() + digits.size()) out.level = level;
  }
  // Quotes are stripped only when both ends have one, so the unquoted line C:\a.msi,4 reads the
  // same.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  // A line of two quotes alone, or one such as ",3", names no package.
  if (path.empty()) return std::nullopt;
  out.path = std::string(path);
  return out;
}

}  // namespace mv
