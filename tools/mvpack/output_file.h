// The installer file mvpack build writes, written so that no other file is ever harmed: the bytes go
// to a new temporary file beside the output, which replaces the output only once it is complete and
// on disk. A failed or interrupted build leaves the output as it was (or absent).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace mvpack {

// A file the build reads, with the name messages give it ("the runtime", "files[3].source").
struct InputFile {
  std::string role;
  std::filesystem::path path;
};

// Refuses an output path the build must not write: one that exists and is not a regular file (a
// folder, a device such as /dev/full, a symbolic link), one whose folder does not exist, and one
// that is the same file as any input (same device and inode, so another name or a hard link of an
// input is caught too). Throws std::runtime_error naming the clash.
void CheckOutputPath(const std::filesystem::path& output, std::span<const InputFile> inputs);

// A temporary file in the output's folder, created exclusively under an unguessable name
// (".NAME.<random>.tmp"). Commit() flushes it to disk and renames it over the output; until then the
// output is untouched. Destroyed without Commit() (an exception), or ended by SIGINT, SIGTERM or
// SIGHUP, it removes the temporary file. Only SIGKILL (or a crash of the machine) can leave the
// temporary file behind, and never a damaged output. One at a time per process.
class AtomicOutput {
 public:
  explicit AtomicOutput(const std::filesystem::path& output);
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  void Write(std::span<const std::uint8_t> bytes);
  void Commit();

  const std::filesystem::path& temporary_path() const { return temporary_; }

 private:
  void Discard() noexcept;

  std::filesystem::path output_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace mvpack
