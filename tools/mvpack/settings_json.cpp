/*
 * Converts the installer's settings record to and from JSON. VisitSettings names every field once,
 * in stream order, and calls one method per kind of field (flags, integer, real, colour, UTF-16
 * text, code page text, bytes, dates) on a visitor. ToJsonVisitor writes each field into an
 * object, and FromJsonVisitor reads back whatever keys the object holds, noting each bad one as a
 * problem and reading on. Flag words become objects of named booleans, with any unnamed bits under
 * "otherBits". The second flags word is not a field of the stream: SettingsToJson adds it under
 * "productFlags2", SettingsFromJson lets that key pass without reading it, and Flags2FromJson
 * reads it.
 */
#include "settings_json.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "base/text.h"
#include "json_util.h"
#include "package/reader.h"
#include "package/writer.h"

namespace mvpack {

using nlohmann::json;

namespace {

// One bit position of a flags word and the JSON key that names it.
struct NamedBit {
  int bit;
  const char* name;
};

// Bits of the 64-bit product flags word; positions not listed here (3, 6, 13 and others) are
// written and read only through "otherBits".
constexpr NamedBit kProductFlagNames[] = {
    {0, "forceUninstallOlder"},
    {1, "uninstallerStartMenuShortcut"},
    {2, "uninstaller"},
    {4, "dialogColors"},
    {5, "compressFileData"},
    {7, "folderPage"},
    {8, "singleInstance"},
    {9, "automaticUninstall"},
    {10, "uninstallDeletesInstallFolder"},
    {11, "replaceLockedFiles"},
    {12, "addToPath"},
    {14, "restartPending"},
    {15, "backgroundBitmap"},
    {16, "masterProduct"},
    {19, "clearFileAttributes"},
    {20, "logEachFile"},
    {21, "disableProgressCancel"},
    {23, "hidePreInstallBatch"},
    {24, "hidePostInstallBatch"},
    {25, "hideExitBatch"},
    {26, "hideUninstallBatch1"},
    {27, "hideUninstallBatch2"},
    {28, "noExistingInstallQuestion"},
    {29, "noBackgroundWindow"},
    {31, "confirmFolder"},
    {32, "registry64"},
    {33, "uninstallerDesktopShortcut"},
    {34, "startMenuPage"},
    {35, "errorsInAutomaticMode"},
    {36, "compareVersions"},
    {37, "refuseNetworkFolder"},
    {38, "uninstallerShortcutInUninstallFolder"},
    {40, "fullScreenBackground"},
    {41, "askRestartInAutomaticMode"},
    {43, "skipGreeting"},
    {44, "askBelowOptionVersion"},
    {45, "restartAfterUninstall"},
    {46, "saveReadme"},
    {47, "saveLicense"},
    {49, "hideFileNames"},
    {50, "loosenFolderSecurity"},
    {51, "progressDialog"},
    {52, "dialogIcons"},
    {53, "rebootMarker"},
    {54, "keepInstallLog"},
    {55, "refuseRemovableDrive"},
    {56, "noUninstallOnRemovable"},
    {57, "offerViewLog"},
    {58, "desktopFolderFromName"},
    {59, "installLogShortcut"},
    {60, "hideUpgradeBatch"},
    {61, "hideReinstallBatch"},
    {62, "loosenSharedFolderSecurity"},
};

// Bits of the 32-bit second flags word, named the same way; unlisted positions also go through
// "otherBits".
constexpr NamedBit kFlags2Names[] = {
    {0, "reinstallBatchOnlyOnReinstall"},
    {1, "restorePoint"},
    {5, "uninstallerWithoutPackage"},
    {6, "namePreInstallBatch"},
    {7, "namePostInstallBatch"},
    {8, "nameUpgradeBatch"},
    {9, "nameReinstallBatch"},
    {10, "newerWindowsOnly"},
    {11, "removableShortcutsOnly"},
    {12, "encrypted"},
    {13, "recordInstallPathRegistry"},
    {15, "noRegistryOnRemovable"},
    {16, "asciiFolderOnly"},
    {17, "noAssociationsOnRemovable"},
    {18, "uninstallCompletionMessage"},
    {19, "noFirewallOnRemovable"},
    {20, "launchDirectly"},
    {21, "uninstallerShortcutInInstallFolder"},
    {22, "showRequiredSpace"},
    {24, "colorSetA"},
    {25, "buttonColors"},
    {26, "colorSetB"},
    {27, "colorSetC"},
};

// Key for the bits no name covers; FlagsFromJson refuses named bits under it, so each bit has
// exactly one spelling in JSON.
constexpr const char* kOtherBits = "otherBits";
// Key of the second flags word, kept beside the settings fields rather than visited with them.
constexpr const char* kFlags2Key = "productFlags2";
// Prefix of every problem place, so a bad field is reported as "settings.<key>".
constexpr const char* kPart = "settings";

// ---- encodings -------------------------------------------------------------------------------

std::string HexEncode(std::span<const std::uint8_t> in) {
  // Lower-case digits, high nibble first, two per byte: the bytes {0xAB, 0x01} give "ab01".
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : in) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// Returns -1 for anything that is not a hex digit; both letter cases are accepted.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "0x" followed by 1 to 16 hex digits.
std::uint64_t ParseHexNumber(std::string_view text, const std::string& key) {
  // The length bounds allow "0x" plus 1 to 16 digits, so the shifts below cannot push set bits out
  // of 64. Example: "0x1F" gives 1, then (1 << 4) | 15 = 31.
  if (text.size() < 3 || text.size() > 18 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    BadKey(key, "expected a hex number such as \"0x1F\"");
  }
  std::uint64_t v = 0;
  for (char c : text.substr(2)) {
    const int d = HexValue(c);
    if (d < 0) BadKey(key, "expected a hex number such as \"0x1F\"");
    v = (v << 4) | static_cast<std::uint64_t>(d);
  }
  return v;
}

std::string HexNumber(std::uint64_t v, int digits) {
  char buf[24];
  // The width pads with zeros but never cuts: HexNumber(0x1F, 8) is "0x0000001f", and a value
  // wider than the width keeps all its digits; the buffer fits "0x", 16 digits and the terminator.
  std::snprintf(buf, sizeof buf, "0x%0*llx", digits, static_cast<unsigned long long>(v));
  return buf;
}

std::string ColourText(std::uint32_t v) {
  char buf[16];
  // The stored word holds red in its low byte (0xTTBBGGRR); the text shows red first and adds the
  // top byte in front only when it is nonzero. Example: 0x00FF8000 gives r 0x00, g 0x80, b 0xFF,
  // so "#0080FF".
  const unsigned r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF, top = v >> 24;
  if (top == 0) {
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", r, g, b);
  } else {
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", top, r, g, b);
  }
  return buf;
}

std::uint32_t ParseColour(const json& j, const std::string& key) {
  if (!j.is_string()) BadKey(key, "expected a colour \"#RRGGBB\"");
  const std::string& text = j.get_ref<const std::string&>();
  // Accepts "#RRGGBB" or "#TTRRGGBB"; any other length or a missing '#' is a problem.
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') BadKey(key, "expected a colour \"#RRGGBB\"");
  // The digits are gathered as written: "#0080FF" gives 0x000080FF, and the swap below turns it
  // into 0x00FF8000, the word ColourText started from.
  std::uint32_t v = 0;
  for (char c : std::string_view(text).substr(1)) {
    const int d = HexValue(c);
    if (d < 0) BadKey(key, "expected a colour \"#RRGGBB\"");
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  // v is 0xTTRRGGBB; the stored form is 0xTTBBGGRR.
  return (v & 0xFF00FF00u) | ((v & 0xFF) << 16) | ((v >> 16) & 0xFF);
}

template <std::size_t N>
json FlagsToJson(std::uint64_t flags, const NamedBit (&names)[N], int digits) {
  // Every named bit gets a key, true or false, so the object always lists every name of its table;
  // digits is 16 for the product word and 8 for the second word.
  json out = json::object();
  std::uint64_t named = 0;
  for (const NamedBit& n : names) {
    const std::uint64_t mask = 1ull << n.bit;
    out[n.name] = (flags & mask) != 0;
    named |= mask;
  }
  // "otherBits" appears only when some unnamed bit is set.
  if (const std::uint64_t other = flags & ~named; other != 0) out[kOtherBits] = HexNumber(other, digits);
  return out;
}

template <std::size_t N>
std::uint64_t FlagsFromJson(const json& j, const NamedBit (&names)[N], const std::string& key,
                            std::uint64_t all_bits) {
  // Names absent from the object leave their bits clear; all_bits bounds how wide "otherBits" may
  // be.
  if (!j.is_object()) BadKey(key, "expected an object of named flags");
  std::uint64_t flags = 0;
  std::uint64_t named = 0;
  for (const NamedBit& n : names) named |= 1ull << n.bit;
  for (const auto& item : j.items()) {
    const std::string item_key = key + "." + item.key();
    if (item.key() == kOtherBits) {
      const json& v = item.value();
      // "otherBits" may be hex text ("0x8") or a plain JSON integer.
      const std::uint64_t other = v.is_string() ? ParseHexNumber(v.get_ref<const std::string&>(), item_key)
                                                : IntegerValue<std::uint64_t>(v, item_key);
      if (other & ~all_bits) BadKey(item_key, "value wider than the flags word");
      if (other & named) BadKey(item_key, "holds bits that have names; set those by name");
      flags |= other;
      continue;
    }
    const NamedBit* found = nullptr;
    // Linear search over the table; the names in each table are distinct, so at most one entry
    // matches.
    for (const NamedBit& n : names) {
      if (item.key() == n.name) found = &n;
    }
    if (!found) BadKey(item_key, "unknown flag");
    if (!item.value().is_boolean()) BadKey(item_key, "expected true or false");
    if (item.value().get<bool>()) flags |= 1ull << found->bit;
  }
  return flags;
}


// ---- the field visitors -----------------------------------------------------------------------

// Writes every field into a JSON object.
class ToJsonVisitor {
 public:
  // The object being built; SettingsToJson moves it out after the visit.
  json out = json::object();

  template <class F>
  void Group(bool present, F&& fields) {
    if (present) fields();
  }
  void Flags(const char* key, std::uint64_t& v) { out[key] = ProductFlagsToJson(v); }
  template <class T>
  void Int(const char* key, T& v) {
    out[key] = v;
  }
  void Real(const char* key, double& v) {
    // NaN and the infinities are not JSON numbers, so they are kept as their 64-bit pattern in 16
    // hex digits (+infinity gives "0x7ff0000000000000"); FromJsonVisitor::Real copies such a
    // pattern back bit for bit.
    if (std::isfinite(v)) {
      out[key] = v;
    } else {
      std::uint64_t bits = 0;
      std::memcpy(&bits, &v, sizeof bits);
      out[key] = HexNumber(bits, 16);
    }
  }
  void Colour(const char* key, std::uint32_t& v) { out[key] = ColourText(v); }
  template <std::size_t N>
  void Colours(const char* key, std::array<std::uint32_t, N>& v) {
    json a = json::array();
    for (auto c : v) a.push_back(ColourText(c));
    out[key] = std::move(a);
  }
  void W(const char* key, std::u16string& v) { out[key] = Utf16Json(v); }
  void A(const char* key, std::string& v) { out[key] = Cp1252Json(v); }
  void Utf16Bytes(const char* key, mv::Bytes& v) {
    // An odd byte count cannot be UTF-16LE text, so those bytes keep their exact form as an object
    // with a "base64" member.
    if (v.size() % 2 == 0) {
      out[key] = Utf16Json(mv::Utf16FromLeBytes(v));
    } else {
      out[key] = json{{"base64", Base64Encode(v)}};
    }
  }
  void Utf8Bytes(const char* key, mv::Bytes& v) {
    // The bytes are offered as text along with whether a UTF-8 to UTF-16 to UTF-8 round trip gives
    // them back unchanged; TextOrBase64 decides the form from that.
    const std::string text(v.begin(), v.end());
    out[key] = TextOrBase64(text, mv::Utf16ToUtf8(mv::Utf8ToUtf16(text)) == text, v);
  }
  void Binary(const char* key, mv::Bytes& v) { out[key] = Base64Encode(v); }
  void BinaryList(const char* key, std::vector<mv::Bytes>& v) {
    json a = json::array();
    for (const auto& b : v) a.push_back(Base64Encode(b));
    out[key] = std::move(a);
  }
  template <std::size_t N>
  void Hex(const char* key, std::array<std::uint8_t, N>& v) {
    out[key] = HexEncode(v);
  }
  void DateTime(const char* key, mv::DateTimeFields& v) {
    out[key] = {{"year", v.year}, {"month", v.month},   {"day", v.day},
                {"hour", v.hour}, {"minute", v.minute}, {"second", v.second}};
  }
  // The build date's four option bytes are written as 8 hex digits, the length HexBytes<4> demands
  // on reading.
  void BuildDate(const char* key, mv::BuildDateRecord& v) {
    out[key] = {{"year", v.year}, {"month", v.month}, {"day", v.day}, {"options", HexEncode(v.options)}};
  }
};

// Reads every field that the JSON object has; the others keep their zero values. A field of the
// wrong form is noted in `problems` (as "settings.<key>") and the reading goes on.
class FromJsonVisitor {
 public:
  // Keeps references only: the JSON object and the problem list must outlive the visitor.
  FromJsonVisitor(const json& in, Problems& problems) : in_(in), problems_(problems) {}

  // Keys of the object that no field claimed.
  std::set<std::string> unclaimed() const {
    // Every key of the input that no visitor method named; SettingsFromJson reports these as
    // unknown settings.
    std::set<std::string> keys;
    for (const auto& item : in_.items()) {
      if (!claimed_.count(item.key())) keys.insert(item.key());
    }
    return keys;
  }

  template <class F>
  void Group(bool, F&& fields) {
    // Grouped fields are read whatever the condition, so a key present in the JSON is never
    // silently dropped; SettingsFromJson passes 0 for the second flags word because the condition
    // does not matter here.
    fields();
  }
  void Flags(const char* key, std::uint64_t& v) {
    Read(key, [&](const json& j) { v = FlagsFromJson(j, kProductFlagNames, key, ~0ull); });
  }
  template <class T>
  void Int(const char* key, T& v) {
    // IntegerValue<T> does the reading for the field's own integer type T.
    Read(key, [&](const json& j) { v = IntegerValue<T>(j, key); });
  }
  void Real(const char* key, double& v) {
    Read(key, [&](const json& j) {
      if (j.is_number()) {
        v = j.get<double>();
      } else if (j.is_string()) {
        // A string here is the bit pattern ToJsonVisitor::Real writes for a value that is not
        // finite.
        const std::uint64_t bits = ParseHexNumber(j.get_ref<const std::string&>(), key);
        std::memcpy(&v, &bits, sizeof v);
      } else {
        BadKey(key, "expected a number");
      }
    });
  }
  void Colour(const char* key, std::uint32_t& v) {
    Read(key, [&](const json& j) { v = ParseColour(j, key); });
  }
  template <std::size_t N>
  void Colours(const char* key, std::array<std::uint32_t, N>& v) {
    Read(key, [&](const json& j) {
      // The array must have exactly N entries, one per colour of the set.
      if (!j.is_array() || j.size() != N) BadKey(key, "expected an array of " + std::to_string(N) + " colours");
      for (std::size_t i = 0; i < N; ++i) v[i] = ParseColour(j[i], key);
    });
  }
  void W(const char* key, std::u16string& v) {
    Read(key, [&](const json& j) { v = Utf16FromJson(j, key); });
  }
  void A(const char* key, std::string& v) {
    Read(key, [&](const json& j) { v = Cp1252FromJson(j, key); });
  }
  void Utf16Bytes(const char* key, mv::Bytes& v) {
    Read(key, [&](const json& j) {
      // Either the object form for bytes that are not text, or a string stored as UTF-16LE bytes.
      if (!Base64Object(j, key, v)) v = mv::Utf16ToLeBytes(mv::Utf8ToUtf16(StringValue(j, key)));
    });
  }
  void Utf8Bytes(const char* key, mv::Bytes& v) {
    Read(key, [&](const json& j) {
      if (!Base64Object(j, key, v)) {
        const std::string& text = StringValue(j, key);
        v.assign(text.begin(), text.end());
      }
    });
  }
  void Binary(const char* key, mv::Bytes& v) {
    Read(key, [&](const json& j) {
      if (!Base64Object(j, key, v)) v = Base64Decode(StringValue(j, key), key);
    });
  }
  void BinaryList(const char* key, std::vector<mv::Bytes>& v) {
    Read(key, [&](const json& j) {
      if (!j.is_array()) BadKey(key, "expected an array of base64 strings");
      // Cleared first so the JSON array replaces the list rather than adding to it.
      v.clear();
      for (const json& item : j) v.push_back(Base64Decode(StringValue(item, key), key));
    });
  }
  template <std::size_t N>
  void Hex(const char* key, std::array<std::uint8_t, N>& v) {
    Read(key, [&](const json& j) { v = HexBytes<N>(j, key); });
  }
  void DateTime(const char* key, mv::DateTimeFields& v) {
    Read(key, [&](const json& j) {
      // Unknown members are refused; members left out keep the default values of t.
      SubObject(j, key, {"year", "month", "day", "hour", "minute", "second"});
      mv::DateTimeFields t;
      const std::pair<const char*, std::int32_t*> fields[] = {{"year", &t.year},     {"month", &t.month},
                                                              {"day", &t.day},       {"hour", &t.hour},
                                                              {"minute", &t.minute}, {"second", &t.second}};
      for (const auto& [name, field] : fields) {
        // Each member's problem is named by its own path, such as "uninstallerTimes.hour".
        if (j.contains(name)) *field = IntegerValue<std::int32_t>(j[name], std::string(key) + "." + name);
      }
      v = t;
    });
  }
  void BuildDate(const char* key, mv::BuildDateRecord& v) {
    Read(key, [&](const json& j) {
      // Same pattern as DateTime, with narrower integer types: year as 16 bits, month and day as
      // 8.
      SubObject(j, key, {"year", "month", "day", "options"});
      const std::string k = key;
      mv::BuildDateRecord d;
      if (j.contains("year")) d.year = IntegerValue<std::uint16_t>(j["year"], k + ".year");
      if (j.contains("month")) d.month = IntegerValue<std::uint8_t>(j["month"], k + ".month");
      if (j.contains("day")) d.day = IntegerValue<std::uint8_t>(j["day"], k + ".day");
      if (j.contains("options")) d.options = HexBytes<4>(j["options"], k + ".options");
      v = d;
    });
  }

 private:
  template <class F>
  void Read(const char* key, F&& parse) {
    // A key is claimed even when absent, so unclaimed() lists only keys that no field has.
    claimed_.insert(key);
    const auto it = in_.find(key);
    // Catch reports a failure of parse under "settings." plus its key and lets the next field be
    // read; a missing key leaves the field as it was.
    if (it != in_.end()) problems_.Catch(std::string(kPart) + ".", [&] { parse(*it); });
  }

  static void SubObject(const json& j, const std::string& key, std::initializer_list<const char*> names) {
    if (!j.is_object()) BadKey(key, "expected an object");
    for (const auto& item : j.items()) {
      bool known = false;
      for (const char* n : names) known = known || item.key() == n;
      if (!known) BadKey(key + "." + item.key(), "unknown key");
    }
  }

  template <std::size_t N>
  static std::array<std::uint8_t, N> HexBytes(const json& j, const std::string& key) {
    const std::string& text = StringValue(j, key);
    // The text must have exactly two digits per byte, 8 for the four option bytes.
    if (text.size() != 2 * N) BadKey(key, "expected " + std::to_string(2 * N) + " hex digits");
    std::array<std::uint8_t, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
      const int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
      if (hi < 0 || lo < 0) BadKey(key, "expected hex digits");
      out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return out;
  }

  const json& in_;
  Problems& problems_;
  // Every key a visitor method has asked for.
  std::set<std::string> claimed_;
};

// Every setting in stream order, with its key and JSON form.
template <class V>
void VisitSettings(V& v, mv::Settings& s, std::uint32_t product_flags2) {
  // The calls follow the stream order; each key below must stay distinct, since one key names one
  // field in both directions.
  v.Flags("productFlags", s.ProductFlags);
  v.Int("automaticDefault", s.AutomaticDefault);
  v.W("taskbarText", s.TaskbarText);
  v.W("displayTitle", s.DisplayTitle);
  v.Real("titleSize", s.TitleSize);
  v.Int("progressPosition", s.ProgressPosition);
  v.Int("minProgressTime", s.MinProgressTime);
  v.Int("shortcutMode", s.ShortcutMode);
  v.DateTime("uninstallerTimes", s.UninstallerTimes);
  v.W("publisher", s.Publisher);
  v.W("displayName", s.DisplayName);
  v.W("productDescription", s.ProductDescription);
  v.Int("bitness", s.Bitness);
  v.Int("uninstallDataChoice", s.UninstallDataChoice);
  v.W("sharedPath", s.SharedPath);
  v.W("fileOptionText", s.FileOptionText);
  v.W("productStartMenu", s.ProductStartMenu);
  v.A("displayVersion", s.DisplayVersion);
  v.W("defaultInstallDir", s.DefaultInstallDir);
  v.W("productRegistry", s.ProductRegistry);
  v.Utf16Bytes("registryScript", s.RegistryScript);
  v.Binary("regMergeData", s.RegMergeData);
  v.W("appPathProgram", s.AppPathProgram);
  v.Int("bitmapSize", s.BitmapSize);
  v.Int("stretchMode", s.StretchMode);
  v.Int("uninstallFonts", s.UninstallFonts);
  v.Int("uninstallShared", s.UninstallShared);
  v.Binary("greetingLinkUrl", s.GreetingLinkUrl);
  v.BinaryList("licenseFiles", s.LicenseFiles);
  v.BinaryList("readmeFiles", s.ReadmeFiles);
  v.W("uninstallSubdir", s.UninstallSubdir);
  v.W("uninstallerFileName", s.UninstallerFileName);
  v.W("uninstallKeyName", s.UninstallKeyName);
  v.W("installPathRegistry", s.InstallPathRegistry);
  v.W("dialogFont", s.DialogFont);
  v.Int("dialogZoom", s.DialogZoom);
  v.W("headerTitle", s.HeaderTitle);
  v.Colour("bannerFG", s.BannerFG);
  v.Int("bannerOption", s.BannerOption);
  v.Colour("titleColor", s.TitleColor);
  v.Int("titleShadow", s.TitleShadow);
  v.Int("titlePosition", s.TitlePosition);
  v.W("titleFont", s.TitleFont);
  v.Colour("topColor", s.TopColor);
  v.Colour("bottomColor", s.BottomColor);
  v.Binary("backgroundBitmap", s.BackgroundBitmap);
  // The bitmap's TPI value is written only with a background bitmap.
  v.Group(!s.BackgroundBitmap.empty(), [&] { v.Int("bitmapTPI", s.BitmapTPI); });
  v.Int("copyrightPos", s.CopyrightPos);
  v.Group(s.CopyrightPos != 0, [&] {
    v.Colour("copyrightColor", s.CopyrightColor);
    v.Real("copyrightSize", s.CopyrightSize);
    v.W("copyrightText", s.CopyrightText);
    v.W("copyrightFont", s.CopyrightFont);
  });
  // Dialog colours are written only when the product flags' dialog colour bit is set.
  v.Group((s.ProductFlags & mv::kFlagDialogColours) != 0, [&] {
    v.Colour("dialogBG", s.DialogBG);
    v.Colour("dialogFG", s.DialogFG);
  });
  // These three groups depend on the second flags word, which is why VisitSettings takes it apart
  // from the settings.
  v.Group((product_flags2 & mv::kFlags2ButtonColours) != 0, [&] {
    v.Colour("buttonBG", s.ButtonBG);
    v.Colour("buttonFG", s.ButtonFG);
    v.Colour("buttonBorder", s.ButtonBorder);
  });
  v.Group((product_flags2 & mv::kFlags2ColorSetA) != 0, [&] { v.Colours("colorSetA", s.ColorSetA); });
  v.Group((product_flags2 & mv::kFlags2ColorSetB) != 0, [&] { v.Colours("colorSetB", s.ColorSetB); });
  v.Group((product_flags2 & mv::kFlags2ColorSetC) != 0, [&] { v.Colours("colorSetC", s.ColorSetC); });
  // The master product fields are written only when the master product bit is set.
  v.Group((s.ProductFlags & mv::kFlagMasterProduct) != 0, [&] {
    v.W("masterProductKey", s.MasterProductKey);
    v.W("masterProductName", s.MasterProductName);
    v.A("masterMinVersion", s.MasterMinVersion);
  });
  v.Binary("startupSound", s.StartupSound);
  v.W("desktopFolder", s.DesktopFolder);
  v.Binary("desktopFolderIcon", s.DesktopFolderIcon);
  v.A("preInstallBatch", s.PreInstallBatch);
  v.A("postInstallBatch", s.PostInstallBatch);
  v.A("exitBatch", s.ExitBatch);
  v.A("uninstallBatch1", s.UninstallBatch1);
  v.A("uninstallBatch2", s.UninstallBatch2);
  v.A("upgradeBatch", s.UpgradeBatch);
  v.A("reinstallBatch", s.ReinstallBatch);
  v.Hex("reserved", s.Reserved);
  v.Int("excludedWindows", s.ExcludedWindows);
  v.Int("externalData", s.ExternalData);
  v.W("launchProgram", s.LaunchProgram);
  v.W("launchDocument", s.LaunchDocument);
  v.W("launchFile", s.LaunchFile);
  v.A("approvalUrl", s.ApprovalUrl);
  v.A("startedUrl", s.StartedUrl);
  v.A("installedUrl", s.InstalledUrl);
  v.A("upgradedUrl", s.UpgradedUrl);
  v.A("downgradedUrl", s.DowngradedUrl);
  v.A("reinstalledUrl", s.ReinstalledUrl);
  v.A("notifyURL", s.NotifyURL);
  v.A("linkNotifyUrl", s.LinkNotifyUrl);
  v.A("cancelUrl", s.CancelUrl);
  v.A("failureUrl", s.FailureUrl);
  v.W("feedbackURL", s.FeedbackURL);
  v.A("optionText8", s.OptionText8);
  v.A("noDowngradeBelow", s.NoDowngradeBelow);
  v.BuildDate("buildDate", s.BuildDate);
  v.W("installPassword", s.InstallPassword);
  v.A("minUpgradeVersion", s.MinUpgradeVersion);
  v.Utf8Bytes("firewallRules", s.FirewallRules);
  v.W("addToPathSubfolder", s.AddToPathSubfolder);
  v.Int("extraDiskSpace", s.ExtraDiskSpace);
  v.Int("integrityCheck", s.IntegrityCheck);
  v.Int("blockedStatus", s.BlockedStatus);
  v.Int("approvedStatus", s.ApprovedStatus);
  v.Int("greetingDlgStyle", s.GreetingDlgStyle);
  v.Int("languageDlgStyle", s.LanguageDlgStyle);
  v.Int("licenseDlgStyle", s.LicenseDlgStyle);
  v.Int("readmeDlgStyle", s.ReadmeDlgStyle);
  v.Int("chooseDirDlgStyle", s.ChooseDirDlgStyle);
  v.Int("startMenuDlgStyle", s.StartMenuDlgStyle);
  v.Int("progressStyle", s.ProgressStyle);
  v.Int("summaryDlgStyle", s.SummaryDlgStyle);
  // The uninstaller icon is written only when the uninstaller flag is set.
  v.Group((s.ProductFlags & mv::kFlagUninstaller) != 0,
          [&] { v.Binary("uninstallerIcon", s.UninstallerIcon); });
}

}  // namespace

// The product word is 64 bits, so "otherBits" is shown with 16 hex digits.
json ProductFlagsToJson(std::uint64_t flags) { return FlagsToJson(flags, kProductFlagNames, 16); }

std::uint64_t ProductFlagsFromJson(const json& j) {
  Problems problems;
  std::uint64_t flags = 0;
  // Problems are gathered, then ThrowIfAny raises them for a caller that has no problem list of
  // its own.
  problems.Catch(std::string(kPart) + ".", [&] { flags = FlagsFromJson(j, kProductFlagNames, "productFlags", ~0ull); });
  problems.ThrowIfAny();
  return flags;
}

json Flags2ToJson(std::uint32_t flags2) { return FlagsToJson(flags2, kFlags2Names, 8); }

std::uint32_t Flags2FromJson(const json& j, Problems& problems) {
  std::uint32_t flags = 0;
  problems.Catch(std::string(kPart) + ".", [&] {
    // Limiting "otherBits" to 32 bits means the cast to 32 bits loses nothing.
    flags = static_cast<std::uint32_t>(FlagsFromJson(j, kFlags2Names, kFlags2Key, 0xFFFFFFFFull));
  });
  return flags;
}

std::uint32_t Flags2FromJson(const json& j) {
  Problems problems;
  const std::uint32_t flags = Flags2FromJson(j, problems);
  problems.ThrowIfAny();
  return flags;
}

json SettingsToJson(const mv::Settings& settings, std::uint32_t product_flags2) {
  // The visitor methods take their fields by non-const reference, so a copy is visited rather than
  // the caller's settings.
  mv::Settings copy = settings;
  ToJsonVisitor v;
  VisitSettings(v, copy, product_flags2);
  // Added after the visit; it is the one key SettingsFromJson lets pass unread.
  v.out[kFlags2Key] = Flags2ToJson(product_flags2);
  return std::move(v.out);
}

mv::Settings SettingsFromJson(const json& j, Problems& problems) {
  mv::Settings s;
  // A value that is not an object yields default settings and one problem, without visiting any
  // field.
  if (!j.is_object()) {
    problems.Add(kPart, "expected an object");
    return s;
  }
  FromJsonVisitor v(j, problems);
  VisitSettings(v, s, 0);
  for (const std::string& key : v.unclaimed()) {
    // productFlags2 is left for the caller to read with Flags2FromJson.
    if (key != kFlags2Key) problems.Add(std::string(kPart) + "." + key, "unknown setting");
  }
  // Only this text is checked for a zero character after reading.
  if (s.OptionText8.find('\0') != std::string::npos)
    problems.Add(std::string(kPart) + ".optionText8", "text cannot hold a zero character");
  return s;
}

mv::Settings SettingsFromJson(const json& j) {
  // For callers without a problem list: every problem found is raised at once by ThrowIfAny.
  Problems problems;
  mv::Settings s = SettingsFromJson(j, problems);
  problems.ThrowIfAny();
  return s;
}

}  // namespace mvpack
