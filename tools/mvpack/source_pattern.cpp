/*
 * Expands a wildcard source into the regular files it names, in a stable order.
 * ExpandSourcePattern splits off the leading components that hold no wildcard as the base folder,
 * and Walk recurses from there, visiting names in sorted byte order. Walk keeps each regular file
 * whose path below the base matches the rest of the pattern and no exclude pattern. MatchesPattern
 * splits both texts on "/" and MatchParts matches the component lists, with "**" trying every
 * count of skipped components and MatchComponent handling "*" and "?" inside one component.
 */
#include "source_pattern.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <span>
#include <utility>

namespace mvpack {

namespace fs = std::filesystem;

namespace {

// Empty components are dropped, so "/a//b/" gives {"a", "b"}; the loop runs to i == size so that
// the last component is flushed.
std::vector<std::string_view> Split(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    if (i > start) parts.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

// "*" and "?" within one component; the classic greedy match with one point to return to.
bool MatchComponent(std::string_view pattern, std::string_view text) {
  // On a mismatch after a "*", the star takes one more character and matching resumes just after
  // it: "a*c" against "abc" sets star at 1, fails 'c' against 'b', then retries with t = 2 and
  // matches.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool MatchParts(std::span<const std::string_view> pattern, std::span<const std::string_view> path) {
  if (pattern.empty()) return path.empty();
  if (pattern[0] == "**") {
    for (std::size_t skip = 0; skip <= path.size(); ++skip)
      if (MatchParts(pattern.subspan(1), path.subspan(skip))) return true;
    return false;
  }
  return !path.empty() && MatchComponent(pattern[0], path[0]) && MatchParts(pattern.subspan(1), path.subspan(1));
}

bool HasWildcard(std::string_view part) { return part.find_first_of("*?") != std::string_view::npos; }

struct Walk {
  const PatternOptions& options;
  std::string_view pattern;  // below the base
  std::vector<std::string>& files;
  std::string& error;
  // The (device, inode) pair of each folder entered; a folder reached a second time, such as
  // through a followed link loop, is not walked again.
  std::set<std::pair<dev_t, ino_t>> visited;

  bool Excluded(const std::string& relative) const {
    // With no "/", rfind gives npos and npos + 1 wraps to 0, so the name is the whole path.
    const std::string_view name = std::string_view(relative).substr(relative.rfind('/') + 1);
    for (const std::string& e : options.exclude)
      if (MatchesPattern(e, e.find('/') == std::string::npos ? name : relative)) return true;
    return false;
  }

  void Folder(const fs::path& folder, const std::string& relative) {
    struct stat self {};
    // stat follows links, so a linked folder is identified by its target; a folder that cannot be
    // stat-ed is skipped without an error.
    if (stat(folder.c_str(), &self) != 0 || !visited.insert({self.st_dev, self.st_ino}).second) return;
    std::error_code ec;
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename().string());
    // A read failure leaves out this folder's files and records its message; the caller goes on
    // with its other entries.
    if (ec) {
      error = "cannot read the folder " + folder.string() + ": " + ec.message();
      return;
    }
    // Sorting makes the order independent of the order the file system returns entries in.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      const fs::path path = folder / name;
      const std::string below = relative.empty() ? name : relative + "/" + name;
      struct stat st {};
      // lstat sees the link itself; an entry that vanished since the listing is skipped.
      if (lstat(path.c_str(), &st) != 0) continue;
      if (S_ISLNK(st.st_mode)) {
        // When links are followed, st is replaced by the target's status.
        if (!options.follow_links || stat(path.c_str(), &st) != 0) continue;
      }
      // Folders are entered whatever the pattern; the pattern is only tested against files.
      if (S_ISDIR(st.st_mode)) {
        Folder(path, below);
      } else if (S_ISREG(st.st_mode) && MatchesPattern(pattern, below) && !Excluded(below)) {
        files.push_back(below);
      }
    }
  }
};

}  // namespace

bool IsSourcePattern(std::string_view source) { return HasWildcard(source); }

bool MatchesPattern(std::string_view pattern, std::string_view path) {
  const std::vector<std::string_view> p = Split(pattern), t = Split(path);
  return MatchParts(p, t);
}

PatternMatches ExpandSourcePattern(const fs::path& project_folder, const std::string& pattern,
                                   const PatternOptions& options) {
  PatternMatches out;
  // The base is every leading component without a wildcard; the rest is matched below it.
  std::string base, rest;
  std::size_t start = 0;
  const bool absolute = !pattern.empty() && pattern[0] == '/';
  while (start <= pattern.size()) {
    std::size_t end = pattern.find('/', start);
    if (end == std::string::npos) end = pattern.size();
    const std::string_view part = std::string_view(pattern).substr(start, end - start);
    if (HasWildcard(part)) {
      rest = pattern.substr(start);
      break;
    }
    // Empty components are skipped; an absolute pattern keeps its leading "/" on the first
    // component.
    if (!part.empty()) base += (base.empty() && !absolute ? "" : "/") + std::string(part);
    start = end + 1;
  }
  out.base = base.empty() ? project_folder : (absolute ? fs::path(base) : project_folder / base);
  // visited starts empty for each expansion.
  Walk walk{options, rest, out.files, out.error, {}};
  walk.Folder(out.base, "");
  return out;
}

}  // namespace mvpack
