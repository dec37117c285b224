// mvpack's project file: a JSON document naming the package options, the product settings and the
// files to install. docs/project-format.md describes it for authors.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "content_kind.h"
#include "json_util.h"
#include "package/file_record.h"
#include "package/lists.h"
#include "package/report_settings.h"
#include "package/settings.h"

namespace mvpack {

namespace fs = std::filesystem;

struct ProjectFile {
  fs::path source;       // where the bytes come from
  mv::FileRecord record; // data_size is filled in from the source when the installer is built
  bool date_given = false;  // the entry names its date; otherwise DateFilesFromSources gives one
  bool same_place = false;  // installed to the place of an earlier file on purpose ("samePlace")
  // Where problems of this file are reported: "files[3]", or "files[3] (sub/a.txt)" for one of the
  // files a source pattern names.
  std::string place;
};

// How mvpack compresses the chunks (the project's "package" keys of the same names).
struct EncoderOptions {
  std::uint32_t preset = 9;
  bool extreme = false;
  // Matches this long are taken without looking for longer ones: 32 instead of preset 9's 64 builds
  // about a quarter faster for 0.2 % more file data (bench/README.md).
  std::uint32_t nice_length = 32;
  // The xz dictionary of a chunk: what each decoding thread of the installer allocates. 6 MiB
  // instead of 8 holds two decoding threads 4 MiB lower for about 0.2 % more file data on a
  // product's files.
  std::uint32_t dictionary_size = 6u << 20;
  // Chunks of x86 code through the branch converter, compressed files stored (content_kind.h).
  FilterChoice filters;
  // The nice length of the chunks of x86 code: in code 64 costs about a tenth more time than 32 and
  // makes those chunks 1.6 % smaller (bench/README.md).
  std::uint32_t code_nice_length = 64;
};

struct Project {
  std::string version = "50.0";
  std::optional<std::array<std::uint8_t, 56>> blowfish_key;  // a fresh random key when absent
  // 16 MiB with a 6 MiB dictionary: bench/README.md has the measurements they were chosen from
  // (installer size against build memory, installation time and the installer's memory, which is
  // one dictionary per decoding thread, whatever the chunk size).
  std::size_t chunk_size = 16u << 20;
  EncoderOptions encoder;
  // Files go into the package grouped by extension (file_order.h); false keeps the project's order.
  bool group_files = true;
  mv::Settings settings;
  std::uint32_t product_flags2 = 0;
  bool stamp_build_date = false;  // the project names no build date: today's (UTC) is written
  // The project names no build-option bytes: the encoder options are recorded there
  // (RecordBuildOptions), so that inspect can print them.
  bool stamp_build_options = false;
  // The record lists and the languages. A project without languages gets one, "English", with a
  // single empty text: an installer needs at least one.
  mv::Lists lists;
  // Where a crash report is posted; none by default.
  mv::ReportSettings report;
  std::vector<ProjectFile> files;
};

// Limits of the package options. The installer decodes up to 8 chunks side by side, each thread
// holding one chunk's stored and decoded bytes (when enciphered) and one dictionary, in a 32-bit
// address space: 64 MiB each keeps that within 1.5 GiB at the worst and far less as usual
// (16 MiB chunks, 6 MiB dictionaries). The lower limits keep the chunk count and the encoder sane.
inline constexpr std::uint64_t kMinChunkSize = 4096;
inline constexpr std::uint64_t kMaxChunkSize = 64u << 20;
inline constexpr std::uint64_t kMinDictionarySize = 4096;
inline constexpr std::uint64_t kMaxDictionarySize = 64u << 20;

// The dictionary sizes an xz stream can name (and the installer allocates): 2^n or 3 * 2^(n-1)
// bytes, 4096, 6144, 8192, 12288, ... The package records the size by its code c (4096 << c/2,
// times 1.5 for an odd c).
std::optional<std::uint8_t> DictionaryCode(std::uint64_t size);
std::uint32_t DictionaryOfCode(std::uint8_t code);

// mvpack's encoder options as the four build-option bytes of the build date, which the installer
// does not read: byte 0 the preset (bits 0-3), extreme (bit 4), the x86 filter off (bit 5),
// compressed files not stored (bit 6) and 0x80 as the mark, bytes 1-2 the nice length in their
// low 9 bits (little-endian), byte 3 the dictionary code in its low 5 bits. The code chunks' nice
// length takes the 10 bits left, its low 7 in the top of bytes 1-2 and its high 3 in the top of
// byte 3; 0 there (as builds before it wrote) means the nice length.
std::array<std::uint8_t, 4> RecordBuildOptions(const EncoderOptions& options);
// The options recorded in `bytes`, or nullopt when they hold none (no mark, or values mvpack would
// not have written).
std::optional<EncoderOptions> RecordedBuildOptions(const std::array<std::uint8_t, 4>& bytes);

// Reads a project and checks every value (project_check.h), adding everything wrong to `problems`
// ("files[12].kind", "settings.integrityCheck") and going on after each; relative file sources are
// taken from `base_folder`. The files themselves are not looked at.
// Source patterns ("dist/**") become one file each of the files they name when `expand_patterns`
// is set (source_pattern.h); otherwise an entry stays one file (and its pattern name a problem).
Project ReadProject(const nlohmann::json& json, const fs::path& base_folder, Problems& problems,
                    bool expand_patterns = true);
// The same, throwing ProjectError with every problem.
Project ProjectFromJson(const nlohmann::json& json, const fs::path& base_folder);
// Reads the project file (JSON; comments allowed) with its ${NAME} references replaced
// (defines.h; `defines` are the command line's), its values and its source files (that each is a
// readable regular file of a size an installer can hold). Throws ProjectError listing every
// problem, or std::runtime_error when the file cannot be read or is not JSON.
Project LoadProject(const fs::path& project_file, const std::map<std::string, std::string>& defines = {});

// Gives each file whose entry names no date its source's modification time (UTC, to the second),
// or `latest` when that is earlier: with SOURCE_DATE_EPOCH a build does not depend on when the
// sources were written or checked out. A time outside the years a record date holds leaves the
// file without a date.
void DateFilesFromSources(Project& project, std::optional<std::int64_t> latest);

}  // namespace mvpack
