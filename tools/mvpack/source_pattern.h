// File entries that name many files at once: a source with a pattern ("dist/**", "bin/*.dll",
// "**/*.txt"), expanded in a stable order before the project is checked.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mvpack {

// Whether a source text is a pattern: it holds "*" or "?".
bool IsSourcePattern(std::string_view source);

// Whether `path` ("/"-separated components) matches `pattern`: "**" as a whole component matches
// any number of components (none too), "*" any run of characters within a component, "?" one
// character; other characters match themselves (case counts, as on this side).
bool MatchesPattern(std::string_view pattern, std::string_view path);

struct PatternOptions {
  // Files whose path below the base matches one of these are left out; a pattern without "/"
  // is matched against the file name alone.
  std::vector<std::string> exclude;
  // Symbolic links are left out unless this is set; then a linked file is taken and a linked folder
  // entered (each folder once, so that a link loop ends).
  bool follow_links = false;
};

struct PatternMatches {
  std::filesystem::path base;        // the leading components of the pattern without wildcards
  std::vector<std::string> files;    // paths below `base`, "/"-separated, in sorted order
  std::string error;                 // why the folder could not be read; empty when it could
};

// The regular files that `pattern` (relative to `project_folder` unless absolute) names, walked
// folder by folder in byte order of the names, so the order is the same on every machine.
PatternMatches ExpandSourcePattern(const std::filesystem::path& project_folder, const std::string& pattern,
                                   const PatternOptions& options);

}  // namespace mvpack
