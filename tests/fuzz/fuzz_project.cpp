// mvpack's project check over arbitrary project text (JSON with comments). Every project is either
// refused with problems that each name a place and a rule, or accepted; an accepted one must give a
// settings stream the installer's own readers take, and names that extract would place.
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "build.h"
#include "defines.h"
#include "extract.h"
#include "fuzz_support.h"
#include "package/reader.h"
#include "package/settings.h"
#include "project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
  if (json.is_discarded()) return 0;
  mvpack::Problems problems;
  // Patterns are not expanded: the input must not walk this machine's folders.
  const mvpack::Project project = mvpack::ReadProject(mvpack::ApplyDefines(json, {{"FUZZ", "x"}}, problems),
                                                      "/nonexistent-base", problems, /*expand_patterns=*/false);
  for (const mvpack::Problem& p : problems.list()) {
    MV_FUZZ_CHECK(!p.place.empty());
    MV_FUZZ_CHECK(!p.rule.empty());
  }
  if (!problems.empty()) return 0;

  // Accepted: what the installer would read of it, it reads.
  mv::Settings stored = project.settings;
  const mv::Bytes stream = mvpack::SettingsStream(project, stored);
  mv::PackageReader reader(stream);
  const mv::Settings read = mv::ReadSettings(reader, project.product_flags2, false);
  mv::ReadLists(reader);
  MV_FUZZ_CHECK(read == stored);
  MV_FUZZ_CHECK(project.chunk_size >= mvpack::kMinChunkSize && project.chunk_size <= mvpack::kMaxChunkSize);
  for (const mvpack::ProjectFile& f : project.files) MV_FUZZ_CHECK(mvpack::ExtractTargetOf(f.record).refusal.empty());
  return 0;
}
