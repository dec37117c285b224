/*
 * Turns a parsed JSON project into a Project. ReadProject reads each top-level part, with OnlyKeys
 * rejecting unknown keys and Field reading each value, and records every bad value in Problems
 * instead of stopping. FilesFromJson expands each source pattern into one ProjectFile per match,
 * with Windows-style names and folders. LoadProject parses the file, applies the defines, reads
 * the project, checks the sources and throws all problems together. The file also packs the
 * encoder options into four build-option bytes and unpacks them, maps dictionary sizes to codes,
 * and dates files from their sources' modification times.
 */
#include "project.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "base/text.h"
#include "default_texts.h"
#include "lib/net/url.h"
#include "defines.h"
#include "lists_json.h"
#include "project_check.h"
#include "source_pattern.h"
#include "settings_json.h"

namespace mvpack {

using nlohmann::json;

namespace {

// Refuses keys the format does not know, so that a misspelt key is not silently ignored.
void OnlyKeys(const json& object, const std::string& where, std::initializer_list<const char*> known,
              Problems& problems) {
  // Each unknown key adds its own problem at `where` plus the key, for example
  // "package.chunksize"; the known keys are still read.
  for (const auto& item : object.items()) {
    bool ok = false;
    for (const char* k : known) ok |= item.key() == k;
    if (!ok) problems.Add(where + item.key(), "is not a known key");
  }
}

// Reads object[key] with read(value, key) when it is there; a value of the wrong form is noted at
// `where` + key and `target` keeps what it had.
template <class T, class Read>
void Field(const json& object, const char* key, const std::string& where, T& target, Problems& problems,
           Read&& read) {
  // A missing key adds no problem and leaves `target` at its default, which is how optional keys
  // keep the Project's initial values.
  const auto it = object.find(key);
  if (it == object.end()) return;
  problems.Catch(where, [&] { target = read(*it, std::string(key)); });
}

auto AsString = [](const json& j, const std::string& key) { return StringValue(j, key); };
auto AsBool = [](const json& j, const std::string& key) {
  if (!j.is_boolean()) BadKey(key, "expected true or false");
  return j.get<bool>();
};
auto AsUint32 = [](const json& j, const std::string& key) { return IntegerValue<std::uint32_t>(j, key); };
auto AsUtf16 = [](const json& j, const std::string& key) { return mv::Utf8ToUtf16(StringValue(j, key)); };
// The bounds are template arguments, so InRange<Min, Max> takes the same (json, key) arguments as
// the lambdas above and can be passed to Field.
template <std::uint64_t Min, std::uint64_t Max>
std::uint64_t InRange(const json& j, const std::string& key) {
  return IntegerIn(j, key, Min, Max);
}

std::array<std::uint8_t, 56> ParseKey(const json& j, const std::string& key) {
  const std::string& hex = StringValue(j, key);
  std::array<std::uint8_t, 56> out{};
  // Length and digits are checked first, so every two-digit slice below is valid hex and
  // std::stoul cannot fail. The 112 digits give 56 bytes: "0a1b..." gives 0x0a, 0x1b, and so on.
  const bool digits = hex.size() == 112 && hex.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
  if (!digits) BadKey(key, "expected 112 hexadecimal digits");
  for (std::size_t i = 0; i < 56; ++i) out[i] = static_cast<std::uint8_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
  return out;
}

std::array<std::int32_t, 6> ParseDate(const json& j, const std::string& key) {
  if (!j.is_array() || j.size() != 6) BadKey(key, "expected [year, month, day, hour, minute, second]");
  std::array<std::int32_t, 6> out{};
  // Each element is read under its own key, such as "date[4]", so a bad minute is reported at that
  // element.
  for (std::size_t i = 0; i < 6; ++i) out[i] = IntegerValue<std::int32_t>(j[i], key + "[" + std::to_string(i) + "]");
  return out;
}

// Names are stored as NarrowPath: unchanged when ASCII, else "|" and UTF-8.
std::string NarrowName(const std::string& utf8) {
  // Any byte of 128 or more makes the name non-ASCII: "a.txt" stays as it is, and "Ü.txt" becomes
  // "|Ü.txt".
  bool ascii = true;
  for (unsigned char c : utf8) ascii &= c < 128;
  return ascii ? utf8 : "|" + utf8;
}

std::vector<std::string> AsStrings(const json& j, const std::string& key) {
  if (!j.is_array()) BadKey(key, "expected an array of patterns");
  std::vector<std::string> out;
  for (std::size_t i = 0; i < j.size(); ++i) out.push_back(StringValue(j[i], key + "[" + std::to_string(i) + "]"));
  return out;
}

// The files of one entry: one, or one per file its source pattern names, each keeping its path
// below the pattern's base: below the entry's destination folder when it has one, otherwise as
// its name, below the entry's "name" when that is given.
std::vector<ProjectFile> FilesFromJson(const json& j, std::size_t index, const fs::path& base, Problems& problems,
                                       bool expand_patterns) {
  const std::string place = "files[" + std::to_string(index) + "]";
  const std::string where = place + ".";
  ProjectFile f;
  f.place = place;
  // A non-object entry still yields one file, so the returned list is never empty for it.
  if (!j.is_object()) {
    problems.Add(place, "expected an object");
    return {f};
  }
  // "size" is what inspect reports; the size of the source is what gets built.
  OnlyKeys(j, where, {"source", "name", "kind", "flags", "attributes", "installerUiLevel", "version", "destination",
                      "icon", "arguments", "workingFolder", "date", "size", "exclude", "followLinks", "samePlace"},
           problems);
  std::string source;
  Field(j, "source", where, source, problems, AsString);
  // There are three cases: a missing key gives "is required" and an empty string gives "is empty".
  // A non-string value has already been reported by Field and leaves source empty, so neither line
  // adds a problem.
  if (source.empty() && !j.contains("source")) problems.Add(where + "source", "is required");
  if (source.empty() && j.contains("source") && j["source"].is_string()) problems.Add(where + "source", "is empty");
  if (!source.empty()) f.source = fs::path(source).is_absolute() ? fs::path(source) : base / source;
  mv::FileRecord& r = f.record;
  // The default name is taken from the source before "name" is read, so an explicit name replaces
  // it.
  std::string name = f.source.filename().string();
  Field(j, "name", where, name, problems, AsString);
  r.name = NarrowName(name);
  Field(j, "kind", where, r.destination_kind, problems, AsUint32);
  Field(j, "flags", where, r.flags, problems, AsUint32);
  Field(j, "attributes", where, r.attributes, problems, AsUint32);
  Field(j, "installerUiLevel", where, r.installer_ui_level, problems, AsUint32);
  Field(j, "version", where, r.version, problems, AsString);
  Field(j, "destination", where, r.destination, problems, AsUtf16);
  Field(j, "icon", where, r.icon, problems, AsUtf16);
  Field(j, "arguments", where, r.arguments, problems, AsUtf16);
  Field(j, "workingFolder", where, r.working_folder, problems, AsUtf16);
  Field(j, "date", where, r.date, problems, ParseDate);
  // This follows whether the key is present, not whether it parsed, so a malformed date still
  // keeps DateFilesFromSources from dating the file.
  f.date_given = j.contains("date");
  Field(j, "samePlace", where, f.same_place, problems, AsBool);

  PatternOptions options;
  Field(j, "exclude", where, options.exclude, problems, AsStrings);
  Field(j, "followLinks", where, options.follow_links, problems, AsBool);
  const bool pattern = IsSourcePattern(source);
  // These options matter only to pattern expansion. On a plain source, one problem is reported, at
  // "exclude" when it is given and otherwise at "followLinks".
  if (!pattern && (j.contains("exclude") || j.contains("followLinks")))
    problems.Add(where + (j.contains("exclude") ? "exclude" : "followLinks"), "is for a source pattern only");
  // A plain source, or a pattern read with expansion off, stays one file made from this entry
  // alone.
  if (!pattern || !expand_patterns) return {f};

  // A backslash anywhere marks a folder destination; without one the destination is a single new
  // name, which cannot hold many files.
  const bool into_folder = r.destination.find(u'\\') != std::u16string::npos;
  if (!r.destination.empty() && !into_folder) {
    problems.Add(where + "destination", "a source pattern names many files: give a folder (ending in \\), not a new name");
    // No files are returned, so the entry adds nothing to p.files; the problem is already
    // recorded.
    return {};
  }
  const PatternMatches matches = ExpandSourcePattern(base, source, options);
  if (!matches.error.empty()) problems.Add(where + "source", matches.error);
  // An expansion error and an empty match list each give one problem, never both at once.
  if (matches.files.empty() && matches.error.empty())
    problems.Add(where + "source", "\"" + source + "\" names no file");
  // Without "name", `name` holds the pattern's own file name, which must not prefix the matches;
  // an explicit name becomes their leading folder.
  const std::string prefix = j.contains("name") ? name : "";
  std::vector<ProjectFile> files;
  for (const std::string& relative : matches.files) {
    // Each match starts as a copy of the entry, so kind, flags, date and the other fields carry
    // over; only place, source, destination and name change.
    ProjectFile one = f;
    one.place = place + " (" + relative + ")";
    one.source = matches.base / relative;
    std::string windows = relative;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    const std::size_t slash = windows.rfind('\\');
    // With destination "App\\" and match "bin/a.dll", windows is "bin\\a.dll" and slash is 3, so
    // the destination becomes "App\\bin\\" and the name "a.dll". Without a destination and with
    // "name" "pkg", the same match is named "pkg\\bin\\a.dll".
    if (into_folder) {
      std::u16string folder = r.destination;
      // into_folder guarantees a backslash somewhere but not at the end: "App\\Data" becomes
      // "App\\Data\\".
      if (folder.back() != u'\\') folder += u'\\';
      if (slash != std::string::npos) folder += mv::Utf8ToUtf16(windows.substr(0, slash + 1));
      one.record.destination = folder;
      one.record.name = NarrowName(windows.substr(slash == std::string::npos ? 0 : slash + 1));
    } else {
      one.record.name = NarrowName(prefix.empty() ? windows : prefix + "\\" + windows);
    }
    files.push_back(std::move(one));
  }
  return files;
}

// The report service and the sender address: both or neither, the service an "http:" or "https:"
// address, the sender an e-mail address; a control character would break the form's header lines.
void ReadCrashReport(const json& j, mv::ReportSettings& report, Problems& problems) {
  if (!j.is_object()) {
    problems.Add("crashReport", "expected an object");
    return;
  }
  const std::string where = "crashReport.";
  OnlyKeys(j, where, {"serviceAddress", "senderAddress"}, problems);
  Field(j, "serviceAddress", where, report.service_address, problems, AsString);
  Field(j, "senderAddress", where, report.sender_address, problems, AsString);
  // A control character here is any byte below 0x20, or 0x7F.
  const auto control = [](const std::string& s) {
    for (unsigned char c : s)
      if (c < 0x20 || c == 0x7F) return true;
    return false;
  };
  for (const auto& [key, value] : {std::pair<const char*, const std::string*>{"serviceAddress", &report.service_address},
                                   {"senderAddress", &report.sender_address}}) {
    if (value->size() > mv::kMaxReportAddress) problems.Add(where + key, "longer than 2048 bytes");
    if (control(*value)) problems.Add(where + key, "holds a control character");
  }
  // This fires when exactly one of the two addresses is given.
  if (report.service_address.empty() != report.sender_address.empty())
    problems.Add("crashReport", "give both serviceAddress and senderAddress, or neither");
  if (!report.service_address.empty() && !mv::ParseUrl(report.service_address))
    problems.Add(where + "serviceAddress", "expected an \"http:\" or \"https:\" address, not \"" + report.service_address + "\"");
  // The only check is for an '@' somewhere, so "a@b" is accepted.
  if (!report.sender_address.empty() && report.sender_address.find('@') == std::string::npos)
    problems.Add(where + "senderAddress", "expected an e-mail address, not \"" + report.sender_address + "\"");
}

}  // namespace

Project ReadProject(const json& j, const fs::path& base, Problems& problems, bool expand_patterns) {
  Project p;
  if (!j.is_object()) {
    problems.Add("project", "the document must be a JSON object");
    return p;
  }
  OnlyKeys(j, "", {"package", "settings", "lists", "files", "defines", "language", "defaultTexts", "crashReport"}, problems);
  // j.value returns an empty object when "package" is missing, so every package field keeps its
  // default; a present value that is not an object is reported.
  const json package = j.value("package", json::object());
  if (!package.is_object()) {
    problems.Add("package", "expected an object");
  } else {
    const std::string where = "package.";
    OnlyKeys(package, where, {"version", "blowfishKey", "chunkSize", "dictionarySize", "preset", "extreme",
                              "niceLength", "codeNiceLength", "groupFiles", "x86Filter", "storeCompressed"},
             problems);
    Field(package, "version", where, p.version, problems, AsString);
    Field(package, "blowfishKey", where, p.blowfish_key, problems, ParseKey);
    Field(package, "chunkSize", where, p.chunk_size, problems, InRange<kMinChunkSize, kMaxChunkSize>);
    Field(package, "dictionarySize", where, p.encoder.dictionary_size, problems, InRange<kMinDictionarySize, kMaxDictionarySize>);
    Field(package, "preset", where, p.encoder.preset, problems, InRange<0, 9>);
    Field(package, "extreme", where, p.encoder.extreme, problems, AsBool);
    Field(package, "niceLength", where, p.encoder.nice_length, problems, InRange<2, 273>);
    Field(package, "codeNiceLength", where, p.encoder.code_nice_length, problems, InRange<2, 273>);
    Field(package, "groupFiles", where, p.group_files, problems, AsBool);
    Field(package, "x86Filter", where, p.encoder.filters.x86, problems, AsBool);
    Field(package, "storeCompressed", where, p.encoder.filters.store, problems, AsBool);
  }

  const json settings = j.value("settings", json::object());
  // Problems are counted before the settings are read, so the left-out check below runs only when
  // the settings added no problem.
  const std::size_t before_settings = problems.list().size();
  p.settings = SettingsFromJson(settings, problems);
  if (settings.is_object() && settings.contains("productFlags2"))
    p.product_flags2 = Flags2FromJson(settings.at("productFlags2"), problems);
  // A setting of an optional group that its switch leaves out of the stream would be dropped
  // without a word: the stored form lists every setting that is kept.
  if (settings.is_object() && problems.list().size() == before_settings) {
    // The settings are written back in their stored form; each document key missing from that form
    // would be dropped from the package, so each one is reported.
    const json kept = SettingsToJson(p.settings, p.product_flags2);
    for (const auto& item : settings.items())
      if (!kept.contains(item.key()))
        problems.Add("settings." + item.key(),
                     "is left out of the package: its group is off (productFlags.dialogColors, .masterProduct or "
                     ".uninstaller, productFlags2.buttonColors or .colorSetA/B/C, copyrightPos, backgroundBitmap)");
  }
  p.stamp_build_date = !settings.is_object() || !settings.contains("buildDate");
  // Short-circuiting means settings.at is reached only when settings is an object that holds
  // "buildDate". The options are stamped when the date is stamped, or when buildDate is not an
  // object or has no "options".
  p.stamp_build_options = p.stamp_build_date || !settings.at("buildDate").is_object() ||
                          !settings.at("buildDate").contains("options");

  p.lists = ListsFromJson(j.value("lists", json::object()), problems);
  ReadCrashReport(j.value("crashReport", json::object()), p.report, problems);
  ApplyLanguages(j, p, problems);

  const json files = j.value("files", json::array());
  if (!files.is_array()) {
    problems.Add("files", "expected an array");
  } else {
    // An entry can give zero, one or many files; they are appended in entry order, with a
    // pattern's matches in the order ExpandSourcePattern returns them.
    for (std::size_t i = 0; i < files.size(); ++i)
      for (ProjectFile& f : FilesFromJson(files[i], i, base, problems, expand_patterns)) p.files.push_back(std::move(f));
  }
  // The whole-project checks run last, over the expanded file list.
  CheckProjectValues(p, problems);
  return p;
}

void DateFilesFromSources(Project& project, std::optional<std::int64_t> latest) {
  for (ProjectFile& f : project.files) {
    struct stat st {};
    // An entry that names its own date, and a source that cannot be stat'ed, both keep the date as
    // read.
    if (f.date_given || stat(f.source.c_str(), &st) != 0) continue;
    std::int64_t seconds = st.st_mtim.tv_sec;
    // A source modified after `latest` gets `latest`; an earlier source keeps its own time.
    if (latest && *latest < seconds) seconds = *latest;
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc{};
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1. A failed conversion, or
    // a year outside 1601 to 30827, leaves the date unset.
    if (gmtime_r(&when, &utc) == nullptr || utc.tm_year + 1900 < 1601 || utc.tm_year + 1900 > 30827) continue;
    f.record.date = {utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec};
  }
}

std::optional<std::uint8_t> DictionaryCode(std::uint64_t size) {
  // Sizes rise with the code, so the first equal size wins and the first larger one ends the
  // search. 6 MiB matches code 21; 5 MiB passes 4 MiB (code 20), meets 6 MiB and gives nullopt.
  for (std::uint8_t code = 0; code < 64; ++code) {
    const std::uint64_t named = DictionaryOfCode(code);
    if (named == size) return code;
    if (named > size) break;
  }
  return std::nullopt;
}

std::uint32_t DictionaryOfCode(std::uint8_t code) {
  if (code > 40) return 0;
  // Even codes give 2 << (c/2 + 11) and odd codes 3 << (c/2 + 11): code 0 is 4096, 1 is 6144, 2 is
  // 8192, and 21 is 3 << 21, which is 6 MiB.
  return static_cast<std::uint32_t>((std::uint64_t{2} | (code & 1)) << (code / 2 + 11));
}

namespace {
constexpr std::uint8_t kBuildOptionsMark = 0x80;
constexpr std::uint8_t kExtremeBit = 0x10;
constexpr std::uint8_t kNoX86FilterBit = 0x20;
constexpr std::uint8_t kNoStoreBit = 0x40;
}  // namespace

std::array<std::uint8_t, 4> RecordBuildOptions(const EncoderOptions& o) {
  const auto code = DictionaryCode(o.dictionary_size);
  const auto nice_in_range = [](std::uint32_t n) { return n >= 2 && n <= 273; };
  // The code must fit the five low bits of byte 3. Nice lengths up to 273 fit the 9-bit field, and
  // code_nice fits the 10 bits split between bytes 1-2 and byte 3.
  if (o.preset > 9 || !nice_in_range(o.nice_length) || !nice_in_range(o.code_nice_length) || !code || *code > 0x1F)
    throw std::invalid_argument("encoder options out of range");
  // Builds before the code chunks had a nice length of their own wrote 0 there: the same value is
  // written as 0, so that their installers read back as they were made.
  const std::uint32_t code_nice = o.code_nice_length == o.nice_length ? 0 : o.code_nice_length;
  // The nice length takes bits 0-8 and the low 7 bits of code_nice take bits 9-15.
  const std::uint32_t nice_word = o.nice_length | (code_nice & 0x7F) << 9;
  // The defaults (preset 9, not extreme, nice 32, code nice 64, 6 MiB as code 21, both filters on)
  // give nice_word 32 | 64 << 9 = 0x8020. The bytes are then 0x89, 0x20, 0x80 and 0x15, since
  // code_nice >> 7 is 0.
  return {static_cast<std::uint8_t>(kBuildOptionsMark | o.preset | (o.extreme ? kExtremeBit : 0) |
                                    (o.filters.x86 ? 0 : kNoX86FilterBit) | (o.filters.store ? 0 : kNoStoreBit)),
          static_cast<std::uint8_t>(nice_word & 0xFF), static_cast<std::uint8_t>(nice_word >> 8),
          static_cast<std::uint8_t>(*code | (code_nice >> 7) << 5)};
}

std::optional<EncoderOptions> RecordedBuildOptions(const std::array<std::uint8_t, 4>& b) {
  EncoderOptions o;
  // This reverses the packing: from 0x89, 0x20, 0x80, 0x15, nice_word is 0x8020, the nice length
  // is 0x8020 & 0x1FF = 32, and code_nice is 0x8020 >> 9 = 64, with nothing from byte 3's top
  // bits.
  const std::uint32_t nice_word = b[1] | (std::uint32_t{b[2]} << 8);
  const std::uint32_t code_nice = nice_word >> 9 | static_cast<std::uint32_t>(b[3] >> 5) << 7;
  o.preset = b[0] & 0x0F;
  o.extreme = (b[0] & kExtremeBit) != 0;
  o.nice_length = nice_word & 0x1FF;
  o.code_nice_length = code_nice == 0 ? o.nice_length : code_nice;
  o.dictionary_size = DictionaryOfCode(b[3] & 0x1F);
  o.filters.x86 = (b[0] & kNoX86FilterBit) == 0;
  o.filters.store = (b[0] & kNoStoreBit) == 0;
  const bool valid = o.preset <= 9 && o.nice_length >= 2 && o.nice_length <= 273 && o.code_nice_length >= 2 &&
                     o.code_nice_length <= 273 && o.dictionary_size >= kMinDictionarySize &&
                     o.dictionary_size <= kMaxDictionarySize;
  // Bytes without the 0x80 mark, or with any value outside the ranges RecordBuildOptions accepts,
  // give nullopt.
  if (!(b[0] & kBuildOptionsMark) || !valid) return std::nullopt;
  return o;
}

Project ProjectFromJson(const json& j, const fs::path& base) {
  Problems problems;
  // Unlike LoadProject, no defines are applied and the source files are not looked at.
  Project p = ReadProject(j, base, problems);
  problems.ThrowIfAny();
  return p;
}

Project LoadProject(const fs::path& project_file, const Defines& defines) {
  std::ifstream in(project_file);
  if (!in) throw std::runtime_error("cannot read " + project_file.string() + ": " + std::strerror(errno));
  json j;
  try {
    // The arguments are: no callback, exceptions enabled, comments ignored. A syntax error
    // therefore arrives as the parse_error caught below.
    j = json::parse(in, nullptr, true, /*ignore_comments=*/true);
  } catch (const json::parse_error& e) {
    // The library's text begins with its own tag ("[json.exception.parse_error.101] "); the rest says
    // where and what.
    std::string what = e.what();
    if (const auto tag = what.find("] "); what.starts_with("[json.exception") && tag != std::string::npos)
      what.erase(0, tag + 2);
    throw std::runtime_error(project_file.string() + ": not valid JSON: " + what);
  }
  Problems problems;
  // Defines are replaced before reading, so their values are checked like written ones; relative
  // sources are taken from the project file's folder.
  Project p = ReadProject(ApplyDefines(j, defines, problems), project_file.parent_path(), problems);
  // The source files themselves are checked only here, and their problems are thrown together with
  // all the others.
  CheckProjectSources(p, problems);
  problems.ThrowIfAny();
  return p;
}

}  // namespace mvpack
