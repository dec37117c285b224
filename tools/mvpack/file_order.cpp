#include "file_order.h"

#include <algorithm>
#include <compare>
#include <numeric>
#include <set>
#include <string>
#include <utility>

#include "base/codepage.h"

namespace mvpack {

namespace {

// Kinds whose file is used once written (registered, loaded or run during the installation).
bool StaysInPlace(const mv::FileRecord& r) {
  switch (r.destination_kind) {
    case 4: case 7: case 8: case 10: case 11: case 12: return true;
    default: break;
  }
  return r.name.find('%') != std::string::npos || r.destination.find(u'%') != std::u16string::npos;
}

// The name the file is installed under, without its folder: the new name when the destination is
// one (no backslash), else the last part of the file's name.
std::string InstalledName(const mv::FileRecord& r) {
  const bool new_name = !r.destination.empty() && r.destination.find(u'\\') == std::u16string::npos;
  std::string name = new_name ? mv::ToNarrowPath(r.destination) : r.name;
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  return name;
}

// Upper-case ASCII letters to lower case; false, leaving the rest unchanged, at a byte beyond ASCII.
bool FoldAscii(std::string& text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return true;
}

struct GroupKey {
  ContentKind kind;
  std::string extension;  // lower case; "\x80" for every extension with bytes beyond ASCII
  std::string name;       // the installed name without its folder, ASCII letters in lower case
  auto operator<=>(const GroupKey&) const = default;
};

// Files of one kind and extension are grouped, and within the group ordered by their installed name
// without its folder: a product's files of one name in different folders (the 32-bit and 64-bit
// builds of one library, one page in several languages) are usually much alike, and side by side
// they fall into one chunk and within the reach of one dictionary.
// Windows folds the case of letters beyond ASCII too, and some of them to ASCII letters, so a name
// with such bytes may name the same place as a name that differs from it here: a group that holds
// one keeps the project's order (no name in its keys).
std::vector<GroupKey> KeysOf(std::span<const ProjectFile> files, std::span<const ContentKind> kinds) {
  std::vector<GroupKey> keys;
  keys.reserve(files.size());
  std::set<std::pair<ContentKind, std::string>> unfolded;
  for (std::size_t i = 0; i < files.size(); ++i) {
    GroupKey key{kinds.empty() ? ContentKind::kOther : kinds[i], {}, InstalledName(files[i].record)};
    const std::size_t dot = key.name.rfind('.');
    if (dot != std::string::npos) key.extension = key.name.substr(dot + 1);
    if (!FoldAscii(key.extension)) key.extension = "\x80";
    if (!FoldAscii(key.name)) unfolded.emplace(key.kind, key.extension);
    keys.push_back(std::move(key));
  }
  for (GroupKey& key : keys)
    if (unfolded.contains({key.kind, key.extension})) key.name.clear();
  return keys;
}

}  // namespace

std::vector<std::size_t> ProjectFileOrder(std::size_t count) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  return order;
}

std::vector<std::size_t> GroupedFileOrder(std::span<const ProjectFile> files, std::span<const ContentKind> kinds) {
  const std::vector<GroupKey> keys = KeysOf(files, kinds);
  std::vector<std::size_t> order = ProjectFileOrder(files.size());
  auto run = order.begin();
  for (auto it = order.begin();; ++it) {
    const bool end = it == order.end();
    if (end || StaysInPlace(files[*it].record)) {
      std::stable_sort(run, it, [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
      if (end) break;
      run = it + 1;
    }
  }
  return order;
}

}  // namespace mvpack
