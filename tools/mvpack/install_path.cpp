/*
 * Checks one relative path for anything that would take it out of its base folder or stop Windows
 * creating it, and returns the first problem as a sentence quoting the path, or an empty string.
 * Whole-path checks come first, then a walk over the components, then the runtime's name rule,
 * whose rejection InvalidNameReason puts into words.
 */
#include "install_path.h"

#include <vector>

#include "base/text.h"
#include "lib/file_rules.h"

namespace mvpack {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The names Windows gives its devices in every folder ("NUL.txt" is the device too).
bool IsDeviceName(std::string_view component) {
  // Only the text before the first dot counts, and trailing blanks are dropped, so "nul .txt" and
  // "Com3.log" match; "COM0" does not, since the digit must be 1 to 9.
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper;
  for (char c : stem) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
         upper[3] <= '9';
}

// What mv::IsValidPathName objects to, in words.
std::string InvalidNameReason(std::string_view path) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  if (blank(path.front()) || blank(path.back())) return "a blank at its start or end";
  for (char c : path) {
    if (static_cast<unsigned char>(c) < 32) return "a control character";
    if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos) return std::string("the character ") + c;
  }
  return "a name Windows does not allow";
}

}  // namespace

std::string RelativePathProblem(std::string_view path) {
  const std::string quoted = "\"" + std::string(path) + "\"";
  if (path.empty()) return {};
  if (IsSeparator(path[0])) return "absolute path " + quoted;
  if (path.size() >= 2 && path[1] == ':') return "drive letter in " + quoted;
  if (path.find('\0') != std::string_view::npos) return "zero byte in " + quoted;
  std::size_t start = 0;
  // The loop runs one past the end so that the last component, which has no separator after it, is
  // checked too; "a//b" yields an empty component, which passes.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsSeparator(path[i])) continue;
    const std::string_view part = path.substr(start, i - start);
    if (part == "..") return "\"..\" in " + quoted + " leaves the folder";
    if (IsDeviceName(part)) return "\"" + std::string(part) + "\" in " + quoted + " is a device name";
    start = i + 1;
  }
  if (!mv::IsValidPathName(mv::Utf8ToUtf16(path))) return InvalidNameReason(path) + " in " + quoted;
  return {};
}

}  // namespace mvpack
