// mvpack build: a project and the runtime executable in, an installer out.
#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "package/package_builder.h"
#include "project.h"

namespace mvpack {

// How far a build has come: files and bytes read into the compressing writer, of all.
struct BuildProgress {
  std::size_t files_done = 0, files_total = 0;
  std::uint64_t bytes_done = 0, bytes_total = 0;
};

struct BuildOptions {
  // Chunks compressed at the same time; 0 means one per core. The installer is the same for any
  // number.
  std::size_t threads = 0;
  // The build date stamped when the project gives none: this time (seconds since 1970, UTC) when
  // set, as SOURCE_DATE_EPOCH asks for reproducible builds, otherwise the clock's.
  std::optional<std::int64_t> source_date_epoch;
  std::function<std::time_t()> clock = [] { return std::time(nullptr); };
  // Called after each portion of a file is read and after each file (may be empty).
  std::function<void(const BuildProgress&)> progress;
  // When set, receives how many chunks each filter made.
  struct ChunkCounts* chunks = nullptr;
};

// Chunks of the file data by filter: LZMA2 alone, x86 code through the branch converter, and
// compressed files stored (of which `stored_at_preset0` were smaller at preset 0 than as they are).
struct ChunkCounts {
  std::size_t lzma2 = 0, x86 = 0, stored = 0, stored_at_preset0 = 0;
};

// A run of same-kind files smaller than this gets no chunk of its own (ChunkFilters). It does not
// follow the chunk size, so that inspect's chunk size (the largest chunk's) builds the same chunks.
inline constexpr std::uint64_t kMinFilterRun = 256 * 1024;

// The value of SOURCE_DATE_EPOCH: nullopt for none (unset or empty); a decimal number of seconds
// from 0 to the end of 9999, or std::runtime_error naming the variable.
std::optional<std::int64_t> ParseSourceDateEpoch(const char* value);

// The settings stream of the package: `stored` (the project's settings with the build date filled
// in) followed by the lists; a project without languages gets one, "English", with one empty text.
// Throws std::length_error or std::invalid_argument for values the format cannot hold.
mv::Bytes SettingsStream(const Project& project, const mv::Settings& stored);

// Streams the installer for `project` on top of `runtime_exe` to `sink`. The settings stream carries
// the project's settings; the file data holds one record per project file, each followed by the
// file's bytes. Files are read in portions and the compressed file data waits in an anonymous
// temporary file, so memory stays flat whatever the payload. Throws std::runtime_error for a file
// that cannot be read or a value the format cannot hold.
mv::WrittenInstaller WriteInstaller(const Project& project, std::span<const std::uint8_t> runtime_exe,
                                    const mv::ByteSink& sink, const BuildOptions& options = {});

// The same, into memory.
mv::BuiltInstaller BuildInstaller(const Project& project, std::span<const std::uint8_t> runtime_exe,
                                  const BuildOptions& options = {});

}  // namespace mvpack
