// An installer opened the way the runtime opens itself: section, header, settings, file data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <span>
#include <vector>

#include "package/cipher.h"
#include "package/data_block.h"
#include "package/file_walk.h"
#include "package/header.h"
#include "package/corrupt.h"
#include "package/lists.h"
#include "package/pe.h"
#include "package/report_settings.h"
#include "package/settings.h"

namespace mvpack {

// A file that is not a PE image at all (no "MZ" header, no "PE" signature where the header points):
// not an installer, rather than a damaged one.
class NotAnInstaller : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OpenedInstaller {
  std::span<const std::uint8_t> file;
  mv::SectionInfo section;
  mv::FileRange certificate_table;  // empty when the installer is not signed
  std::span<const std::uint8_t> section_bytes;
  mv::PackageHeader header;
  std::unique_ptr<mv::Blowfish> cipher;
  mv::Bytes settings_stream;
  mv::Settings settings;  // as stored
  mv::Lists lists;
  mv::ReportSettings report;
};

// Locates the section, checks the header, decodes the settings block, reads the settings and the
// lists and checks the installer file (its CRC-32 with IntegrityCheck 1, the bytes the uninstaller
// image keeps) with the runtime's checks in the runtime's order: everything the installer checks
// before its file data. A file cut short inside its section is corrupt (code 10): Windows would not
// load it. Throws NotAnInstaller, mv::CorruptPackage or mv::FatalPackageError.
OpenedInstaller OpenInstaller(std::span<const std::uint8_t> file);

// The text mvpack prints for a corrupt installer: the code's description and what was found.
std::string CorruptText(const mv::CorruptPackage& error);

// Checks the file data's size and CRC-32 and passes the decoded file records to `sink`;
// `chunk_done` (may be empty) is called after each chunk.
void DecodeFileData(const OpenedInstaller& installer, const mv::ByteSink& sink,
                    const std::function<void()>& chunk_done = {});

// The file records of an installer, walked with the runtime's record checks. The file data is
// decoded once into an anonymous temporary file (it can be far larger than memory should hold);
// the records and their bytes are read back from there.
class DecodedFileRecords {
 public:
  // Decodes the file data (DecodeFileData's codes and fatal errors). std::runtime_error when the
  // temporary file cannot be created or written.
  explicit DecodedFileRecords(const OpenedInstaller& installer);
  DecodedFileRecords(const DecodedFileRecords&) = delete;
  DecodedFileRecords& operator=(const DecodedFileRecords&) = delete;

  // The next record, checked (mv::FileRecordWalker::Next's codes); nullopt after the last.
  std::optional<mv::WalkedFileRecord> Next();
  // Starts the walk again at the first record.
  void Rewind();
  // Passes the record's file bytes to `sink` in portions.
  void CopyData(const mv::WalkedFileRecord& record, const mv::ByteSink& sink);

  std::uint64_t stream_size() const { return size_; }
  // The decoded size of the largest chunk and the number of chunks.
  std::uint64_t largest_chunk_size() const { return largest_chunk_size_; }
  std::uint64_t chunk_count() const { return chunk_count_; }
  // Where the walk stands: after the last record, the end of the records.
  std::uint64_t position() const { return walker_->position(); }

 private:
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const;

  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  std::uint64_t size_ = 0;
  std::uint64_t largest_chunk_size_ = 0;
  std::uint64_t chunk_end_ = 0;  // the decoded size at the end of the last chunk
  std::uint64_t chunk_count_ = 0;
  std::vector<std::int32_t> size_table_;
  std::optional<mv::FileRecordWalker> walker_;
};

}  // namespace mvpack
