// The association walk and the firewall rule lines, over untrusted texts: an association record of
// the package and the extension's default value found in the registry (fields separated by zero
// bytes, after a kind byte), then the package's firewall rules. The walk runs against the in-memory
// registry of the unit tests. Every line kept for the uninstaller must read back as the same four
// fields with no line break in it, no key may be made at the classes root or under a name that is
// not one key, and the rule lines either refuse the package with code 90 or are kept whole.
#include <cstdint>
#include <string>
#include <vector>

#include "../unit/engine/classes_store_fixture.h"
#include "base/codepage.h"
#include "engine/association_rules.h"
#include "engine/firewall_rules.h"
#include "fuzz_support.h"
#include "package/corrupt.h"
#include "uninstall/uninstall_rules.h"

using namespace mv;

namespace {

std::vector<std::string> Fields(std::span<const std::uint8_t> data, std::size_t count) {
  std::vector<std::string> fields(count);
  std::size_t field = 0;
  for (const std::uint8_t b : data) {
    if (b == 0 && field + 1 < count) {
      ++field;
    } else {
      fields[field] += static_cast<char>(b);
    }
  }
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Front front({data, size});
  const std::uint8_t kind = front.U8();
  // extension, file type, existing default value, verbs, icon, firewall rules
  const std::vector<std::string> f = Fields(front.Rest(), 6);

  testing::MemoryClassesStore store;
  const std::u16string extension = AssociationExtension(Cp1252ToUtf16(f[0]));
  if (!f[2].empty()) store.Put(extension, u"", Cp1252ToUtf16(f[2]));
  std::vector<std::string> lines;
  AssociationInstaller installer(store, u"Fuzz Backup",
                                 {[](std::u16string_view) {}, [&](std::string l) { lines.push_back(std::move(l)); },
                                  [](long) { return std::u16string(u"error"); }});
  AssociationInput in;
  in.kind = kind % 4;
  in.extension = Cp1252ToUtf16(f[0]);
  in.file_type = Cp1252ToUtf16(f[1]);
  in.verbs = Cp1252ToUtf16(f[3]);
  in.command = u"app.exe \"%1\"";
  in.icon_record = Cp1252ToUtf16(f[4]);
  in.icon = in.icon_record;
  installer.Install(in);
  // One more record of the same run over what the first left.
  in.kind = (kind >> 2) % 4;
  installer.Install(in);

  for (const std::string& line : lines) {
    MV_FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos);
    const std::optional<UndoAssociation> back = ParseAssociationLine(line);
    MV_FUZZ_CHECK(back.has_value());
    MV_FUZZ_CHECK(AssociationLine(Utf8ToUtf16(back->extension), Utf8ToUtf16(back->program_id),
                                  Utf8ToUtf16(back->verb), u"") +
                      back->icon ==
                  line);
  }
  MV_FUZZ_CHECK(!store.Has(u""));

  const std::span<const std::uint8_t> rules(reinterpret_cast<const std::uint8_t*>(f[5].data()), f[5].size());
  try {
    const std::vector<FirewallRuleLine> read = ReadFirewallRules(rules);
    const FirewallActions actions{[](long, long protocol, const std::u16string&) { return protocol == 6 ? 0 : 20; },
                                  [](const std::u16string&, const std::u16string&) { return 0; },
                                  [](const std::u16string& path) { return path.size() % 2 == 0; },
                                  [](std::string_view target) { return Cp1252ToUtf16(target); },
                                  [](std::u16string_view) {}};
    for (const std::string& kept : ApplyFirewallRules(read, u"C:\\Fuzz", u"Fuzz", actions)) {
      MV_FUZZ_CHECK(!kept.empty() && kept.find_first_of("\r\n") == std::string::npos);
      MV_FUZZ_CHECK(SplitFirewallRule(kept).has_value());
    }
  } catch (const CorruptPackage& e) {
    MV_FUZZ_CHECK(e.code() == kCorruptFirewallRule);
  }
  return 0;
}
