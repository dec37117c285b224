/*
 * Builds an installer by streaming every project file through a compressing, optionally
 * enciphering block writer into an anonymous temporary file, then handing that file data, its size
 * and CRC and the settings stream to mv::WriteInstaller, which pulls the data back through a
 * callback. WriteInstaller picks the key, configures the writer, sniffs file contents when filters
 * apply, fixes the write order and one chunk filter per file, and then calls AddFile for each file
 * in that order. AddFile shares one BuildProgress and the header's size list, so both follow write
 * order. Finish runs before the writer's size and CRC are read. BuildInstaller only collects the
 * same output in memory.
 */
#include "build.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "content_kind.h"
#include "file_order.h"
#include "package/cipher.h"
#include "package/data_block.h"
#include "package/header.h"
#include "package/settings.h"

namespace mvpack {

namespace {

// Each byte takes the low 8 bits of one std::random_device draw; used only when the project gives
// no key, so two such builds differ in key and file data.
std::array<std::uint8_t, mv::kBlowfishKeySize> FreshKey() {
  std::random_device random;
  std::array<std::uint8_t, mv::kBlowfishKeySize> key{};
  for (auto& b : key) b = static_cast<std::uint8_t>(random());
  return key;
}

// An anonymous temporary file: the compressed file data waits there until its size and CRC-32 are
// known and the head before it can be written.
class TemporaryFile {
 public:
  // std::tmpfile's file is deleted when it is closed, so nothing is left behind even when the
  // build throws.
  TemporaryFile() : file_(std::tmpfile()) {
    if (!file_) throw std::runtime_error("cannot create a temporary file for the file data");
  }
  // A short fwrite, such as on a full disk, throws rather than leaving the file data shorter than
  // the writer's size and CRC.
  void Write(std::span<const std::uint8_t> bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size())
      throw std::runtime_error("cannot write the file data to a temporary file");
  }
  // The flush and the rewind must come first: otherwise buffered bytes would be missing and
  // reading would start at the end.
  void CopyTo(const mv::ByteSink& sink) {
    if (std::fflush(file_.get()) != 0 || std::fseek(file_.get(), 0, SEEK_SET) != 0)
      throw std::runtime_error("cannot write the file data to a temporary file");
    // Copies in 1 MiB portions until fread returns 0; ferror then tells a read failure from the
    // end of the file.
    std::vector<std::uint8_t> portion(1 << 20);
    while (std::size_t n = std::fread(portion.data(), 1, portion.size(), file_.get())) sink(std::span(portion.data(), n));
    if (std::ferror(file_.get())) throw std::runtime_error("cannot read the file data back from its temporary file");
  }

 private:
  // Closes the file when file_ is destroyed, which also deletes it.
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
};

// Streams one file's record head and bytes into the block writer.
void AddFile(const ProjectFile& file, mv::DataBlockWriter& writer, std::vector<std::int32_t>& sizes,
             BuildProgress& progress, const std::function<void(const BuildProgress&)>& report) {
  // The file is opened before its size is taken, so a missing or unreadable source fails with
  // "cannot read".
  std::ifstream in(file.source, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.source.string());
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(file.source, error);
  // A size that cannot be taken, or one above mv::kMaxFileSize, stops the build before anything of
  // this file reaches the writer.
  if (error || size > static_cast<std::uintmax_t>(mv::kMaxFileSize))
    throw std::runtime_error(file.source.string() + ": too large for an installer (or unreadable)");
  mv::FileRecord record = file.record;
  // The record carries the size measured now, not any size the project gave.
  record.data_size = static_cast<std::uint32_t>(size);
  if (record.name.empty()) throw std::runtime_error(file.source.string() + ": a file needs a name");
  // The record head goes into the block right before the file's bytes.
  writer.Write(mv::SerializeFileRecordHead(record));
  std::vector<std::uint8_t> buffer(1 << 20);
  std::uintmax_t left = size;
  // Reads at most `size` bytes in 1 MiB portions: a 2.5 MiB file takes reads of 1, 1 and 0.5 MiB
  // and three progress reports, then one more after the file. A file that grew meanwhile is cut at
  // the measured size; one that shrank hits got == 0 and throws.
  while (left > 0) {
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(std::min<std::uintmax_t>(left, buffer.size())));
    auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) throw std::runtime_error("cannot read " + file.source.string());
    writer.Write(std::span(buffer.data(), got));
    left -= got;
    progress.bytes_done += got;
    if (report) report(progress);
  }
  // Pushed in write order, so the header's size list follows `order`, not the project's file
  // order.
  sizes.push_back(static_cast<std::int32_t>(size));
  ++progress.files_done;
  if (report) report(progress);
}

// What each project file holds, from its first bytes, as far as `choice` tells kinds apart (a kind
// whose filter is off is kOther); a file that cannot be read is kOther here and is reported when
// its bytes are read.
std::vector<ContentKind> SniffFiles(std::span<const ProjectFile> files, const FilterChoice& choice) {
  // The result is indexed like `files`, in project order, not in write order.
  std::vector<ContentKind> kinds;
  kinds.reserve(files.size());
  std::vector<std::uint8_t> head(kContentHeadSize);
  for (const ProjectFile& file : files) {
    std::ifstream in(file.source, std::ios::binary);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // An unreadable file reads nothing, so gcount() is 0 and the empty head sniffs as kOther.
    ContentKind kind = SniffContent(std::span(head.data(), static_cast<std::size_t>(in.gcount())));
    // A kind whose filter is switched off becomes kOther, so it neither groups nor splits runs of
    // its own.
    if ((kind == ContentKind::kX86Code && !choice.x86) || (kind == ContentKind::kCompressed && !choice.store))
      kind = ContentKind::kOther;
    kinds.push_back(kind);
  }
  return kinds;
}

}  // namespace

std::optional<std::int64_t> ParseSourceDateEpoch(const char* value) {
  // Unset and empty both mean that no epoch is given.
  if (value == nullptr || *value == '\0') return std::nullopt;
  // The last second of 9999: the build date's year is four digits.
  constexpr std::int64_t kLast = 253402300799;
  const std::string text = value;
  std::int64_t seconds = 0;
  // Digits only, at most 12 of them: "-1", "+5" and " 7" fail, and 12 digits always fit
  // std::stoll's range, so it cannot overflow. "253402300800" passes this test but is above kLast
  // and throws below.
  bool ok = text.size() <= 12 && text.find_first_not_of("0123456789") == std::string::npos;
  if (ok) seconds = std::stoll(text);
  if (!ok || seconds > kLast)
    throw std::runtime_error("SOURCE_DATE_EPOCH \"" + text + "\" is not a number of seconds since 1970 (0 to " +
                             std::to_string(kLast) + ")");
  return seconds;
}

mv::Bytes SettingsStream(const Project& project, const mv::Settings& stored) {
  // The three parts are concatenated in this order: settings, then lists, then report settings.
  mv::Bytes settings = mv::WriteSettings(stored, project.product_flags2);
  // A copy, so the default language never changes the caller's project.
  mv::Lists lists_to_write = project.lists;
  if (lists_to_write.Languages.empty()) lists_to_write.Languages.push_back({u"English", {u""}});
  const mv::Bytes lists = mv::WriteLists(lists_to_write);
  settings.insert(settings.end(), lists.begin(), lists.end());
  const mv::Bytes report = mv::WriteReportSettings(project.report);
  settings.insert(settings.end(), report.begin(), report.end());
  return settings;
}

mv::WrittenInstaller WriteInstaller(const Project& project, std::span<const std::uint8_t> runtime_exe,
                                    const mv::ByteSink& sink, const BuildOptions& build_options) {
  mv::PackageHeader header;
  header.version = project.version;
  header.product_flags2 = project.product_flags2;
  std::unique_ptr<mv::Blowfish> cipher;
  // A cipher exists only when the header says the package is enciphered; otherwise
  // options.blowfish stays null.
  if (header.Enciphered()) {
    header.blowfish_key = project.blowfish_key ? *project.blowfish_key : FreshKey();
    // Declared before the writer, which holds only the raw pointer from cipher.get(), so the
    // cipher outlives it.
    cipher = std::make_unique<mv::Blowfish>(*header.blowfish_key);
  }

  TemporaryFile block;
  mv::DataBlockWriterOptions options;
  options.chunk_size = project.chunk_size;
  // Chunks are compressed only when the project's ProductFlags carry kFlagCompressedChunks.
  options.compress = (project.settings.ProductFlags & mv::kFlagCompressedChunks) != 0;
  const EncoderOptions& encoder = project.encoder;
  options.preset = encoder.preset;
  options.extreme = encoder.extreme;
  options.dictionary_limit = encoder.dictionary_size;
  options.nice_length = encoder.nice_length;
  options.code_nice_length = encoder.code_nice_length;
  options.blowfish = cipher.get();
  // std::thread::hardware_concurrency may return 0, so the default is at least 1.
  options.threads = build_options.threads != 0 ? build_options.threads
                                               : std::max(1u, std::thread::hardware_concurrency());
  // Everything the writer emits goes to the temporary file, not to the sink yet, because
  // mv::WriteInstaller needs the data's size and CRC before it.
  mv::DataBlockWriter writer(options, [&](std::span<const std::uint8_t> b) { block.Write(b); });
  // Machine code and compressed files are told apart only when the chunks are compressed at all.
  const bool filtering = options.compress && (encoder.filters.x86 || encoder.filters.store);
  // Without filtering `kinds` stays empty and GroupedFileOrder receives no kinds.
  const std::vector<ContentKind> kinds =
      filtering ? SniffFiles(project.files, encoder.filters) : std::vector<ContentKind>();
  const std::vector<std::size_t> order =
      project.group_files ? GroupedFileOrder(project.files, kinds) : ProjectFileOrder(project.files.size());
  BuildProgress progress;
  progress.files_total = project.files.size();
  // Sizes are measured again only for the progress total and the filter runs; an unreadable file
  // counts 0 here and fails later in AddFile.
  std::vector<std::uint64_t> sizes(project.files.size());
  for (std::size_t i = 0; i < project.files.size(); ++i) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(project.files[i].source, error);
    if (!error) sizes[i] = size;
    progress.bytes_total += sizes[i];
  }
  // Kinds and sizes are put in write order first, so filters[n] belongs to the file at order[n].
  std::vector<mv::ChunkFilter> filters;
  if (filtering) {
    std::vector<ContentKind> ordered_kinds;
    std::vector<std::uint64_t> ordered_sizes;
    for (std::size_t i : order) {
      ordered_kinds.push_back(kinds[i]);
      ordered_sizes.push_back(sizes[i]);
    }
    filters = ChunkFilters(ordered_kinds, ordered_sizes, kMinFilterRun, encoder.filters);
  }
  for (std::size_t n = 0; n < order.size(); ++n) {
    // The filter is set before each file's record head, so the head and the bytes go through the
    // same filter.
    if (filtering) writer.SetFilter(filters[n]);
    AddFile(project.files[order[n]], writer, header.file_sizes, progress, build_options.progress);
  }
  // Finish must come before writer.size() and writer.crc() are read below.
  writer.Finish();
  // Entries 0, 1 and 2 of chunks_by_filter fill lzma2, x86 and stored, in that order.
  if (build_options.chunks) {
    const auto& by_filter = writer.chunks_by_filter();
    *build_options.chunks = {by_filter[0], by_filter[1], by_filter[2], writer.stored_chunks_compressed()};
  }

  // A copy of the project's settings, so the stamped build date and options never reach the
  // project.
  mv::Settings stored = project.settings;
  if (project.stamp_build_options)
    stored.BuildDate.options =
        RecordBuildOptions(encoder);
  if (project.stamp_build_date) {
    // SOURCE_DATE_EPOCH, when given, wins over the clock, so repeated builds stamp the same date.
    const std::time_t now = build_options.source_date_epoch ? static_cast<std::time_t>(*build_options.source_date_epoch)
                                                            : build_options.clock();
    std::tm utc{};
    gmtime_r(&now, &utc);
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets; the day is already
    // 1-based.
    stored.BuildDate.year = static_cast<std::uint16_t>(utc.tm_year + 1900);
    stored.BuildDate.month = static_cast<std::uint8_t>(utc.tm_mon + 1);
    stored.BuildDate.day = static_cast<std::uint8_t>(utc.tm_mday);
  }
  mv::PackageBuildOptions build;
  build.external_data = project.settings.ExternalData != 0;
  build.settings_preset = encoder.preset;
  build.settings_extreme = encoder.extreme;
  // mv::WriteInstaller reads the file data back only through the callback passed here, which
  // copies the temporary file into its output.
  try {
    return mv::WriteInstaller(runtime_exe, header, SettingsStream(project, stored), writer.size(), writer.crc(),
                              [&](const mv::ByteSink& out) { block.CopyTo(out); }, sink, build);
  } catch (const std::logic_error& e) {  // invalid_argument and length_error: values the format cannot hold
    // Turned into std::runtime_error, so callers that catch only runtime_error also catch values
    // the format cannot hold.
    throw std::runtime_error(e.what());
  }
}

mv::BuiltInstaller BuildInstaller(const Project& project, std::span<const std::uint8_t> runtime_exe,
                                  const BuildOptions& options) {
  mv::BuiltInstaller built;
  // Every piece the writer emits is appended to built.file in the order it arrives.
  mv::WrittenInstaller written = WriteInstaller(
      project, runtime_exe,
      [&](std::span<const std::uint8_t> b) { built.file.insert(built.file.end(), b.begin(), b.end()); }, options);
  built.section = written.section;
  built.header = std::move(written.header);
  return built;
}

}  // namespace mvpack
