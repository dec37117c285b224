#include "project_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "base/date.h"
#include "base/text.h"
#include "base/version.h"
#include "components/applets.h"
#include "components/fonts.h"
#include "build.h"
#include "extract.h"
#include "engine/firewall_rules.h"
#include "engine/registry_script.h"
#include "install_path.h"
#include "package/corrupt.h"
#include "package/file_walk.h"
#include "package/header.h"
#include "package/lists.h"
#include "package/reader.h"
#include "package/settings.h"
#include "verify.h"

namespace mvpack {

namespace {

// Record flag bits with a meaning: the two shortcuts (1, 2), the overwrite mode (4 to 28), permanent
// (32), the uninstall-data folder (64), removing the MSI package (128).
constexpr std::uint32_t kKnownRecordFlags = 0xFF;

// Years a Windows file time can hold.
constexpr std::int32_t kFirstYear = 1601, kLastYear = 30827;

// A version text the installer compares ("1.2.10", "2.0b"): numbers separated by dots, optionally
// ending in one letter. mv::CompareVersions reads any text, skipping what is not a digit, a dot or
// a letter, so a text of another form compares in ways its author did not mean.
bool IsVersionText(std::string_view text) {
  std::size_t i = 0;
  for (;;) {
    const std::size_t digits = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    if (i == digits) return false;
    if (i < text.size() && text[i] == '.') {
      ++i;
      continue;
    }
    break;
  }
  if (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z'))) ++i;
  return i == text.size();
}

constexpr const char* kVersionRule = "expected a version such as \"1.2.10\" or \"2.0b\" (numbers and dots, one letter at the end)";

void CheckDate(const std::array<std::int32_t, 6>& d, const std::string& place, Problems& problems) {
  const auto [year, month, day, hour, minute, second] = d;
  if (month == 0) {
    if (d != std::array<std::int32_t, 6>{})
      problems.Add(place, "month 0 means no date: leave the date out (or give all six as 0)");
    return;
  }
  if (year < kFirstYear || year > kLastYear)
    problems.Add(place, "year " + std::to_string(year) + " is outside " + std::to_string(kFirstYear) + " to " +
                            std::to_string(kLastYear));
  else if (!mv::IsRealDate(year, month, day))
    problems.Add(place, std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day) +
                            " is not a day of the calendar");
  if (hour < 0) {
    if (hour != -1 || minute != 0 || second != 0)
      problems.Add(place, "a date without a time has hour -1, minute 0 and second 0");
  } else if (hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    problems.Add(place, "time " + std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second) +
                            " is outside 00:00:00 to 23:59:59");
  }
}

// What the installer would refuse of a component kind: a font's face name (its "version") that
// cannot name a value of the font list; an applet without a name or class identifier (a damaged
// package to the installer) or with an identifier that would name a key elsewhere.
void CheckComponent(const mv::FileRecord& r, const std::string& where, Problems& problems) {
  if (r.destination_kind == 4) {
    const std::u16string problem = mv::FaceNameProblem(mv::Utf8ToUtf16(r.version));
    if (!problem.empty()) problems.Add(where + "version", "a font's face name: " + mv::Utf16ToUtf8(problem));
  } else if (r.destination_kind == 12) {
    const std::u16string file = mv::Utf8ToUtf16(RecordNameUtf8(r.name));
    const mv::AppletPlan plan = mv::PlanApplet(r.version, u"C:\\" + file, r.arguments, r.working_folder);
    if (plan.error == 78)
      problems.Add(where + "version", "an applet needs a name: give \"version\" or a file name before its extension");
    else if (plan.error == 79)
      problems.Add(where + "workingFolder", "an applet needs its class identifier here, as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}");
    else if (!plan.refusal.empty())
      problems.Add(where + "workingFolder", mv::Utf16ToUtf8(plan.refusal));
  }
}

void CheckFile(const ProjectFile& f, const std::string& where, Problems& problems) {
  const mv::FileRecord& r = f.record;
  const std::size_t before = problems.list().size();
  const std::string name = RecordNameUtf8(r.name);
  if (name.empty()) {
    problems.Add(where + "name", "a file needs a name");
  } else if (std::string problem = RelativePathProblem(name); !problem.empty()) {
    problems.Add(where + "name", problem);
  } else if (name.back() == '\\' || name.back() == '/') {
    problems.Add(where + "name", "no file name in \"" + name + "\"");
  }
  const std::string destination = mv::Utf16ToUtf8(r.destination);
  if (std::string problem = RelativePathProblem(destination); !problem.empty())
    problems.Add(where + "destination", problem);
  // Whatever the rules above let through, the place extract gives the file decides: a record it
  // would refuse is never built (a new name ending in "/", say, names no file).
  if (problems.list().size() == before) {
    const std::string refusal = ExtractTargetOf(r).refusal;
    if (!refusal.empty()) problems.Add(where + (destination.empty() ? "name" : "destination"), refusal);
  }

  mv::FileRecord sized = r;
  sized.data_size = 0;
  try {
    mv::CheckFileRecord(sized, 0);
  } catch (const mv::CorruptPackage&) {
    problems.Add(where + "kind", "kind " + std::to_string(r.destination_kind) +
                                     " is not one the installer accepts (0, 1, 4 to 12; any other only with a "
                                     "destination folder or flag 64)");
  }
  if (r.flags & ~kKnownRecordFlags)
    problems.Add(where + "flags", "bits above 128 have no meaning (flags are 1, 2, 4 x mode, 32, 64, 128)");
  CheckDate(r.date, where + "date", problems);
  if (r.destination_kind >= 6 && r.destination_kind <= 9 && !r.version.empty() && !IsVersionText(r.version))
    problems.Add(where + "version", kVersionRule);
  CheckComponent(r, where, problems);
}

// Files installed to the same place: the later one would silently replace the earlier, unless the
// later entry says it means to ("samePlace", e.g. one copy per overwrite mode). Places are
// compared as extract names them, case aside (ASCII; Windows folds more, which a name holding
// other letters rarely needs). A name or destination holding a variable is left out: its place is
// known only at installation.
void CheckDuplicates(const Project& p, Problems& problems) {
  std::map<std::string, std::size_t> first_at;
  for (std::size_t i = 0; i < p.files.size(); ++i) {
    const mv::FileRecord& r = p.files[i].record;
    if (r.name.find('%') != std::string::npos || r.destination.find(u'%') != std::u16string::npos) continue;
    const ExtractTarget target = ExtractTargetOf(r);
    if (!target.refusal.empty()) continue;
    std::string key = target.path;
    for (char& c : key) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    const auto [it, fresh] = first_at.emplace(key, i);
    if (!fresh && !p.files[i].same_place)
      problems.Add(p.files[i].place,
                   "installs to the same place as " + p.files[it->second].place + " (" + target.path + ")");
  }
}

void CheckSettings(const Project& p, Problems& problems) {
  const mv::Settings& s = p.settings;
  if (s.IntegrityCheck < 0 || s.IntegrityCheck > 2)
    problems.Add("settings.integrityCheck", "expected 0 (none), 1 (the file's CRC-32) or 2 (the signature)");
  if (s.ExternalData > 1) problems.Add("settings.externalData", "expected 0 or 1");
  const std::pair<const char*, const std::string*> versions[] = {{"settings.noDowngradeBelow", &s.NoDowngradeBelow},
                                                                 {"settings.minUpgradeVersion", &s.MinUpgradeVersion},
                                                                 {"settings.masterMinVersion", &s.MasterMinVersion}};
  for (const auto& [place, text] : versions)
    if (!text->empty() && !IsVersionText(*text)) problems.Add(place, kVersionRule);
  if (!p.stamp_build_date && (s.BuildDate.year != 0 || s.BuildDate.month != 0 || s.BuildDate.day != 0) &&
      !mv::IsRealDate(s.BuildDate.year, s.BuildDate.month, s.BuildDate.day))
    problems.Add("settings.buildDate", "not a day of the calendar");

  // The registry script, read as the installer reads it: every record must be one it can apply.
  if (s.RegistryScript.size() % 2 != 0) {
    problems.Add("settings.registryScript", "UTF-16 text with an odd byte count");
  } else if (!s.RegistryScript.empty()) {
    const std::vector<mv::RegistryAction> plan = mv::PlanRegistryScript(
        mv::Utf16FromLeBytes(s.RegistryScript), [](std::u16string_view text) { return std::u16string(text); });
    for (std::size_t i = 0; i < plan.size(); ++i)
      if (plan[i].step == mv::RegistryStep::kIllegal)
        problems.Add("settings.registryScript",
                     "record " + std::to_string(i + 1) + " \"" + mv::Utf16ToUtf8(plan[i].text) +
                         "\" is not one the installer can apply (\"key\" or \"key, value name, type, data, mode\" "
                         "with a known type and mode 1 to 7)");
  }

  // The firewall rules, read as the installer reads them when it starts.
  try {
    mv::ReadFirewallRules(s.FirewallRules);
  } catch (const mv::CorruptPackage&) {
    problems.Add("settings.firewallRules",
                 "a line without four \";\"-separated fields (target;name;protocols;options): the installer would "
                 "stop as damaged (code 90)");
  }

  // What the installer itself reads, with its own reader and range checks.
  try {
    const mv::Bytes stream = SettingsStream(p, s);
    mv::PackageReader reader(stream);
    mv::ReadSettings(reader, p.product_flags2, false);
    mv::ReadLists(reader);
    mv::ReadReportSettings(reader);
  } catch (const mv::CorruptPackage& e) {
    problems.Add("settings", "the installer would stop as damaged (code " + std::to_string(e.code()) + ": " +
                                 DescribeCorruptCode(e.code()) + ")");
  } catch (const mv::FatalPackageError& e) {
    problems.Add("settings", std::string("the installer would refuse it: ") + e.what());
  } catch (const std::logic_error& e) {  // values the format cannot hold
    problems.Add("settings", e.what());
  }
}

}  // namespace

void CheckProjectValues(const Project& p, Problems& problems) {
  if (mv::CompareVersions(p.version, mv::kPackageVersion) != 0)
    problems.Add("package.version", std::string("the installer reads format version ") + mv::kPackageVersion +
                                        " only, not \"" + p.version + "\"");
  if (!DictionaryCode(p.encoder.dictionary_size))
    problems.Add("package.dictionarySize", "expected a size an xz stream can name: 2^n or 3 * 2^(n-1) bytes (4096, "
                                           "6144, 8192, 12288, ..., 8388608, 12582912, ..., 67108864)");
  for (std::size_t i = 0; i < p.files.size(); ++i)
    CheckFile(p.files[i], p.files[i].place + ".", problems);
  CheckDuplicates(p, problems);
  CheckSettings(p, problems);
}

void CheckProjectSources(const Project& p, Problems& problems) {
  for (std::size_t i = 0; i < p.files.size(); ++i) {
    const fs::path& source = p.files[i].source;
    if (source.empty()) continue;  // already a problem of its own
    const std::string place = p.files[i].place + ".source";
    const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
      problems.Add(place, "cannot read " + source.string() + ": " + std::strerror(errno));
      continue;
    }
    struct stat st {};
    const bool got = fstat(fd, &st) == 0;
    close(fd);
    if (!got)
      problems.Add(place, "cannot read " + source.string() + ": " + std::strerror(errno));
    else if (S_ISDIR(st.st_mode))
      problems.Add(place, source.string() + " is a folder, not a file");
    else if (!S_ISREG(st.st_mode))
      problems.Add(place, source.string() + " is not a regular file");
    else if (st.st_size >= mv::kMaxFileSize)
      problems.Add(place, source.string() + " is " + std::to_string(st.st_size) +
                              " bytes; an installer holds files of up to " + std::to_string(mv::kMaxFileSize - 1));
  }
}

}  // namespace mvpack
