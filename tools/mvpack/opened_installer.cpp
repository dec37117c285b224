/*
 * Opens an installer image held in memory and decodes its data. OpenInstaller checks the PE marks
 * and locates the .setup section, parses the header, sets up a Blowfish cipher when the header is
 * enciphered, reads settings, lists and report settings from the decoded settings block, and then
 * runs the file checks. DecodeFileData takes the data block from the section or from its external
 * file range, checks its size and CRC, and streams the decoded bytes to a sink. DecodedFileRecords
 * keeps those bytes in a temporary file and walks the file records in them by offset.
 */
#include "opened_installer.h"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "package/corrupt.h"
#include "package/package_builder.h"
#include "package/reader.h"
#include "verify.h"
#include "base/bytes.h"
#include "package/installer_file.h"

namespace mvpack {

namespace {

constexpr std::size_t kPeOffsetField = 0x3C;

// The two marks every PE image has; the runtime, which Windows has loaded, never needs to look.
void CheckPeImage(std::span<const std::uint8_t> file) {
  // Requiring at least 0x40 bytes makes the offset field readable and keeps file.size() - 4 below
  // from wrapping.
  if (file.size() < kPeOffsetField + 4 || file[0] != 'M' || file[1] != 'Z')
    throw NotAnInstaller("not a Marevault Setup installer (not a Windows executable: no MZ header)");
  const std::uint64_t h = mv::LoadLe32(file.data() + kPeOffsetField);
  // h > size - 4 makes sure all four signature bytes lie inside the file before they are read.
  if (h > file.size() - 4 || file[h] != 'P' || file[h + 1] != 'E' || file[h + 2] != 0 || file[h + 3] != 0)
    throw NotAnInstaller("not a Marevault Setup installer (not a Windows executable: no PE signature)");
}

}  // namespace

std::string CorruptText(const mv::CorruptPackage& error) {
  std::string text = DescribeCorruptCode(error.code());
  // what() is "corrupt installer, code N" and ": detail" when there is one.
  const std::string what = error.what();
  const std::string prefix = "corrupt installer, code " + std::to_string(error.code()) + ": ";
  // Only the detail after the fixed prefix is kept, in parentheses after the description; a what()
  // without the prefix adds nothing.
  if (what.starts_with(prefix)) text += " (" + what.substr(prefix.size()) + ")";
  return text;
}

OpenedInstaller OpenInstaller(std::span<const std::uint8_t> file) {
  CheckPeImage(file);
  OpenedInstaller o;
  // file is a span, so the caller's bytes must outlive the returned OpenedInstaller.
  o.file = file;
  o.section = mv::LocateSection(file);
  o.certificate_table = mv::FindCertificateTable(file, o.section.header_offset, file.size());
  // The loader maps the section's raw data; Windows does not load an image whose section runs
  // past the end of its file.
  if (o.section.raw_offset > file.size()) throw mv::CorruptPackage(10);
  // The shortfall is reported: a 1000-byte file whose raw data starts at 800 with a raw size of
  // 300 ends 100 bytes early.
  if (o.section.raw_size > file.size() - o.section.raw_offset)
    throw mv::CorruptPackage(10, "the file ends " +
                                     std::to_string(o.section.raw_size - (file.size() - o.section.raw_offset)) +
                                     " bytes before the end of its .setup section");
  o.section_bytes =
      file.subspan(o.section.raw_offset, std::min<std::size_t>(o.section.raw_size, file.size() - o.section.raw_offset));
  o.header = mv::ParseHeader(o.section_bytes);
  if (o.header.Enciphered()) o.cipher = std::make_unique<mv::Blowfish>(*o.header.blowfish_key);
  o.settings_stream = mv::DecodeSettingsBlock(o.section_bytes, o.header, o.cipher.get());
  mv::PackageReader reader(o.settings_stream);
  // The three reads must keep this order, because each continues from where the previous one left
  // the shared reader; the settings CRC check runs from the callback once the settings are read.
  o.settings = mv::ReadSettings(reader, o.header.product_flags2, false,
                                [&](const mv::Settings&) { mv::CheckSettingsCrc(o.settings_stream, o.header); });
  o.lists = mv::ReadLists(reader);
  o.report = mv::ReadReportSettings(reader);

  // The installer file check, after the settings as in the runtime.
  const auto before = file.first(o.section.raw_offset);
  if (o.settings.IntegrityCheck == 1) mv::VerifyFileCrc(before, o.section.header_offset, o.header.file_crc);
  if (o.header.product_flags2 & mv::kFlags2UninstallerWithoutSection) {
    const mv::FileRange tail =
        mv::UninstallerTail(file.size(), o.section, o.settings.ExternalData != 0, o.certificate_table);
    if (tail.offset > file.size() || tail.length > file.size() - tail.offset) throw mv::CorruptPackage(42);
  }
  return o;
}

void DecodeFileData(const OpenedInstaller& o, const mv::ByteSink& sink, const std::function<void()>& chunk_done) {
  mv::DataBlockOptions options;
  // The progress values are ignored; each progress call is passed on only as a finished chunk.
  if (chunk_done) options.progress = [&](std::uint64_t, std::uint64_t) { chunk_done(); };
  options.blowfish = o.cipher.get();
  options.chunks_compressed = (o.settings.ProductFlags & mv::kFlagCompressedChunks) != 0;
  std::span<const std::uint8_t> block;
  if (o.settings.ExternalData) {
    mv::FileRange range = mv::ExternalDataBlockRange(o.file.size(), o.section, o.header, o.certificate_table);
    block = o.file.subspan(range.offset, range.length);
  } else {
    block = mv::InSectionDataBlock(o.section_bytes, o.header);
  }
  mv::MemoryDataSource source(block);
  mv::CheckDataBlockSize(source.Size(), o.header);
  mv::CheckDataBlockCrc(source, o.header);
  mv::DecodeDataBlock(source, options, sink);
}

// Each progress call closes a chunk made of the bytes written since the previous call. If 5000
// bytes are written by the first call and 8000 by the second, the chunks are 5000 and 3000 and the
// largest is 5000.
DecodedFileRecords::DecodedFileRecords(const OpenedInstaller& o)
    : file_(std::tmpfile()), size_table_(o.header.file_sizes) {
  if (file_ == nullptr) throw std::runtime_error("cannot create a temporary file for the decoded file data");
  DecodeFileData(o, [&](std::span<const std::uint8_t> b) {
    if (std::fwrite(b.data(), 1, b.size(), file_.get()) != b.size())
      throw std::runtime_error("cannot write the decoded file data to a temporary file");
    size_ += b.size();
  }, [&] {
    const std::uint64_t chunk = size_ - chunk_end_;
    chunk_end_ = size_;
    ++chunk_count_;
    largest_chunk_size_ = std::max(largest_chunk_size_, chunk);
  });
  // The flush must come before any read, since ReadAt uses pread on the descriptor and would miss
  // bytes still in the stdio buffer.
  if (std::fflush(file_.get()) != 0) throw std::runtime_error("cannot write the decoded file data to a temporary file");
  Rewind();
}

void DecodedFileRecords::Rewind() {
  walker_.emplace([this](std::uint64_t offset, std::span<std::uint8_t> out) { return ReadAt(offset, out); }, size_,
                  size_table_);
}

bool DecodedFileRecords::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
  const int fd = fileno(file_.get());
  std::size_t done = 0;
  while (done < out.size()) {
    // pread may return fewer bytes than asked, so the loop continues; 0 at end of file or -1 on
    // error gives false.
    const ssize_t n = pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<mv::WalkedFileRecord> DecodedFileRecords::Next() { return walker_->Next(); }

void DecodedFileRecords::CopyData(const mv::WalkedFileRecord& record, const mv::ByteSink& sink) {
  // The buffer is at most 1 MiB and never larger than the data, so 2.5 MiB reaches the sink as 1,
  // 1 and 0.5 MiB, and a record with no data never calls the sink.
  std::vector<std::uint8_t> portion(static_cast<std::size_t>(std::min<std::uint64_t>(record.record.data_size, 1u << 20)));
  for (std::uint64_t done = 0; done < record.record.data_size;) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(portion.size(), record.record.data_size - done));
    std::span<std::uint8_t> part(portion.data(), n);
    if (!ReadAt(record.data_offset + done, part))
      throw std::runtime_error("cannot read the decoded file data back from its temporary file");
    sink(part);
    done += n;
  }
}

}  // namespace mvpack
