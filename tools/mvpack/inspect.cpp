#include "inspect.h"

#include <cstdio>

#include "base/codepage.h"
#include "base/text.h"
#include "extract.h"
#include "opened_installer.h"
#include "package/corrupt.h"
#include "package/file_record.h"
#include "lists_json.h"
#include "project.h"
#include "settings_json.h"

namespace mvpack {

using nlohmann::json;

namespace {

std::string Hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  char digits[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", b);
    out += digits;
  }
  return out;
}

// Text that should be UTF-8, made valid for JSON: broken sequences become U+FFFD.
std::string ValidUtf8(std::string_view text) { return mv::Utf16ToUtf8(mv::Utf8ToUtf16(text)); }

json FileJson(const mv::FileRecord& r) {
  json f = {{"name", RecordNameUtf8(r.name)}, {"size", r.data_size}};
  // Where mvpack extract puts the file; a record it refuses has no source to build from.
  const ExtractTarget target = ExtractTargetOf(r);
  if (target.refusal.empty()) f["source"] = target.path;
  if (r.destination_kind != 0) f["kind"] = r.destination_kind;
  if (r.flags) f["flags"] = r.flags;
  if (r.attributes != 0xFFFFFFFF) f["attributes"] = r.attributes;
  if (r.installer_ui_level) f["installerUiLevel"] = r.installer_ui_level;
  if (r.date != std::array<std::int32_t, 6>{}) f["date"] = r.date;
  if (!r.version.empty()) f["version"] = ValidUtf8(r.version);
  if (!r.destination.empty()) f["destination"] = mv::Utf16ToUtf8(r.destination);
  if (!r.icon.empty()) f["icon"] = mv::Utf16ToUtf8(r.icon);
  if (!r.arguments.empty()) f["arguments"] = mv::Utf16ToUtf8(r.arguments);
  if (!r.working_folder.empty()) f["workingFolder"] = mv::Utf16ToUtf8(r.working_folder);
  return f;
}

}  // namespace

json InspectInstaller(std::span<const std::uint8_t> installer) {
  OpenedInstaller o = OpenInstaller(installer);
  // The version text is 8-bit; only its comparison with "50.0" matters to the runtime.
  json package = {{"version", mv::Utf16ToUtf8(mv::Cp1252ToUtf16(o.header.version))}};
  if (o.header.blowfish_key) package["blowfishKey"] = Hex(*o.header.blowfish_key);
  json files = json::array();
  DecodedFileRecords records(o);
  while (auto r = records.Next()) files.push_back(FileJson(r->record));
  // The options that shaped the file data, so that a build of this project gives it again: the
  // chunk size from the largest chunk (a chunk ends early only where the filter changes, and a
  // single chunk is made by any size at least as large), the
  // encoder's options where the build recorded them, and the files in the package's order.
  if (records.chunk_count() > 1 || records.largest_chunk_size() > Project{}.chunk_size)
    package["chunkSize"] = records.largest_chunk_size();
  else
    package["chunkSize"] = Project{}.chunk_size;
  if (const auto encoder = RecordedBuildOptions(o.settings.BuildDate.options)) {
    package["preset"] = encoder->preset;
    package["extreme"] = encoder->extreme;
    package["niceLength"] = encoder->nice_length;
    package["codeNiceLength"] = encoder->code_nice_length;
    package["dictionarySize"] = encoder->dictionary_size;
    package["x86Filter"] = encoder->filters.x86;
    package["storeCompressed"] = encoder->filters.store;
  }
  package["groupFiles"] = false;
  // The texts are printed as the package holds them: a build of this project adds no defaults.
  json project = {{"package", package},
                  {"defaultTexts", false},
                  {"settings", SettingsToJson(o.settings, o.header.product_flags2)},
                  {"lists", ListsToJson(o.lists)},
                  {"files", files}};
  if (o.report != mv::ReportSettings{})
    project["crashReport"] = {{"serviceAddress", o.report.service_address}, {"senderAddress", o.report.sender_address}};
  return project;
}

}  // namespace mvpack
