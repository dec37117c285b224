/*
 * Converts the lists part between mv::Lists and JSON through one field list per record type
 * (VisitRecord, VisitLists). ToJsonVisitor walks that list to write each field in its JSON form,
 * and FromJsonVisitor walks it to read the keys present, so both directions share every key and
 * form. Reading notes each wrong value in a Problems list and goes on. Every key a visitor looks
 * up is claimed, so that CheckNoOtherKeys can report the rest as unknown. Languages are handled
 * outside the visitors: their texts are sparse numbered objects, and every language must end with
 * the same text count.
 */
#include "lists_json.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "json_util.h"
#include "package/corrupt.h"
#include "records/deferred_rules.h"

namespace mvpack {

using nlohmann::json;

namespace {

constexpr const char* kPart = "lists";
constexpr const char* kLanguagesKey = "languages";
constexpr const char* kTextCountKey = "textCount";

// Every field of each record, with its key and JSON form.
template <class V>
void VisitRecord(V& v, mv::DeletionRecord& d) {
  v.A("path", d.path);
  v.Int("condition", d.condition);
  v.A("comparison", d.comparison);
  v.Int("flags", d.flags);
}

template <class V>
void VisitRecord(V& v, mv::AssociationRecord& a) {
  v.Int("kind", a.kind);
  v.W("extension", a.extension);
  v.A("fileType", a.file_type);
  v.A("description", a.description);
  v.A("verbs", a.verbs);
  v.A("verbLabel", a.verb_label);
  v.W("command", a.command);
  v.W("language", a.language);
  v.W("icon", a.icon);
}

template <class V>
void VisitRecord(V& v, mv::ShortcutEntry& s) {
  v.W("target", s.target);
  v.W("name", s.name);
  v.W("icon", s.icon);
  v.W("arguments", s.arguments);
  v.W("workingFolder", s.working_folder);
  v.Switch("desktop", s.desktop);
  v.Switch("startMenu", s.start_menu);
  v.Switch("startup", s.startup);
  v.W("folder", s.folder);
  v.Int("showState", s.show_state);
  v.Switch("keep", s.keep);
}

template <class V>
void VisitRecord(V& v, mv::UninstallRegistryRecord& u) {
  v.W("name", u.name);
  v.Int("type", u.type);
  v.W("value", u.value);
}

template <class V>
void VisitRecord(V& v, mv::CloseProgramRecord& c) {
  v.W("windowClass", c.window_class);
  v.W("windowTitle", c.window_title);
  v.W("programName", c.program_name);
  v.Byte("action", c.action);
  v.Int("flags", c.flags);
}

// Checks of a record read from a project, beyond the type of each field: a conditional deletion's
// comparison must be one the installer can read, or the built installer would stop as damaged.
template <class R>
void CheckRecord(const R&, const std::string&) {}

// For deletions this non-template overload is chosen over the empty template. The parse result is
// unused; the call serves only to raise CorruptPackage, which becomes a problem at
// "...comparison", with the date message for conditions up to 3 and the byte-count message
// otherwise.
void CheckRecord(const mv::DeletionRecord& d, const std::string& path) {
  try {
    mv::ParseDeletionCondition(d.condition, d.comparison);
  } catch (const mv::CorruptPackage&) {
    BadKey(path + "comparison", d.condition <= 3 ? "expected a date \"yyyy/mm/dd\" with an optional \" hh:mm:ss\""
                                                 : "expected a number of bytes");
  }
}

// The lists object's own fields; the languages are handled apart.
template <class V>
void VisitLists(V& v, mv::Lists& l) {
  v.Records("deletions", l.DeletionList);
  v.Records("associations", l.AssociationList);
  v.Records("shortcuts", l.ShortcutList);
  v.W("rootShortcutCommand", l.RootShortcutCommand);
  v.W("rootShortcutName", l.RootShortcutName);
  v.W("pinTarget", l.PinTarget);
  v.W("pinName", l.PinName);
  v.Records("uninstallRegistry", l.UninstallRegistryList);
  v.A("supportOffer", l.SupportOffer);
  v.Binary("productIcon", l.ProductIcon);
  v.Records("closePrograms", l.CloseProgramList);
}

class ToJsonVisitor {
 public:
  json out = json::object();

  void W(const char* key, std::u16string& v) { out[key] = Utf16Json(v); }
  void A(const char* key, std::string& v) { out[key] = Cp1252Json(v); }
  template <class T>
  void Int(const char* key, T& v) {
    out[key] = v;
  }
  void Byte(const char* key, std::uint32_t& v) { out[key] = v; }
  // Stored 0 and 1 become false and true and any other byte stays a number (2 stays 2), so reading
  // back, which accepts either form, restores the exact byte.
  void Switch(const char* key, std::uint8_t& v) {
    if (v <= 1) {
      out[key] = v == 1;
    } else {
      out[key] = v;
    }
  }
  void Binary(const char* key, mv::Bytes& v) { out[key] = Base64Encode(v); }
  template <class R>
  void Records(const char* key, std::vector<R>& list) {
    json array = json::array();
    for (R& record : list) {
      ToJsonVisitor sub;
      VisitRecord(sub, record);
      array.push_back(std::move(sub.out));
    }
    out[key] = std::move(array);
  }
};

// Reads the fields an object has; the others keep their empty values. `path` prefixes the keys
// in problems ("shortcuts[2]."); a field of the wrong form is noted and the reading goes on.
class FromJsonVisitor {
 public:
  FromJsonVisitor(const json& in, std::string path, Problems& problems)
      : in_(in), path_(std::move(path)), problems_(problems) {}

  std::string Path(const std::string& key) const { return path_ + key; }

  // The key is claimed even when it is absent; the set makes a repeated claim harmless.
  const json* Find(const char* key) {
    claimed_.insert(key);
    const auto it = in_.find(key);
    return it == in_.end() ? nullptr : &*it;
  }

  void CheckNoOtherKeys() const {
    for (const auto& item : in_.items()) {
      // Only keys looked up through Find before this call count as known, so every read must come
      // first.
      if (!claimed_.count(item.key())) problems_.Add(Place(item.key()), "unknown key");
    }
  }

  void W(const char* key, std::u16string& v) {
    Read(key, [&](const json& j) { v = Utf16FromJson(j, Path(key)); });
  }
  void A(const char* key, std::string& v) {
    Read(key, [&](const json& j) { v = Cp1252FromJson(j, Path(key)); });
  }
  template <class T>
  void Int(const char* key, T& v) {
    Read(key, [&](const json& j) { v = IntegerValue<T>(j, Path(key)); });
  }
  // A one-byte value kept in a wider field.
  void Byte(const char* key, std::uint32_t& v) {
    // Reading through the uint8_t limits means the wider field only ever receives 0 to 255.
    Read(key, [&](const json& j) { v = IntegerValue<std::uint8_t>(j, Path(key)); });
  }
  void Switch(const char* key, std::uint8_t& v) {
    Read(key, [&](const json& j) {
      // true and false become 1 and 0, and an integer from 0 to 255 is taken as the raw byte.
      v = j.is_boolean() ? static_cast<std::uint8_t>(j.get<bool>()) : IntegerValue<std::uint8_t>(j, Path(key));
    });
  }
  void Binary(const char* key, mv::Bytes& v) {
    Read(key, [&](const json& j) {
      if (!Base64Object(j, Path(key), v)) v = Base64Decode(StringValue(j, Path(key)), Path(key));
    });
  }
  template <class R>
  void Records(const char* key, std::vector<R>& list) {
    const json* j = Find(key);
    if (!j) return;
    if (!j->is_array()) {
      problems_.Add(Place(key), "expected an array of objects");
      return;
    }
    for (std::size_t i = 0; i < j->size(); ++i) {
      const std::string item = Path(key) + "[" + std::to_string(i) + "]";
      if (!(*j)[i].is_object()) {
        // A non-object item is noted and skipped, so reading goes on with the next item and the
        // list holds one record fewer.
        problems_.Add(std::string(kPart) + "." + item, "expected an object");
        continue;
      }
      R record;
      FromJsonVisitor sub((*j)[i], item + ".", problems_);
      VisitRecord(sub, record);
      sub.CheckNoOtherKeys();
      // The record check runs on the values just read, and its problem gets the part's prefix like
      // a field's. The record is kept even when problems were noted, since Problems carries them
      // to the caller.
      problems_.Catch(std::string(kPart) + ".", [&] { CheckRecord(record, item + "."); });
      list.push_back(std::move(record));
    }
  }

  Problems& problems() { return problems_; }

 private:
  // Places start with "lists.", as in "lists.shortcuts[2].target". Path, used for keys inside
  // JsonKeyError, has no prefix, because Catch adds it.
  std::string Place(const std::string& key) const { return std::string(kPart) + "." + Path(key); }
  template <class F>
  void Read(const char* key, F&& parse) {
    // A missing key leaves the field as it was. A wrong form throws before the assignment, so the
    // field also keeps its earlier value and the throw becomes a problem.
    if (const json* j = Find(key)) problems_.Catch(std::string(kPart) + ".", [&] { parse(*j); });
  }

  const json& in_;
  std::string path_;
  Problems& problems_;
  std::set<std::string> claimed_;
};

// The number of texts a JSON form needs to list: one past the highest non-empty text.
std::size_t ListedTextCount(const std::vector<mv::Language>& languages) {
  std::size_t count = 0;
  for (const mv::Language& language : languages) {
    // Each language is scanned from its end only down to the count found so far, since a lower
    // last text cannot raise it: with a count of 5, a language of 10 texts is checked only at
    // indices 9 to 5.
    for (std::size_t n = language.texts.size(); n > count; --n) {
      if (!language.texts[n - 1].empty()) {
        count = n;
        break;
      }
    }
  }
  return count;
}

json LanguagesToJson(const std::vector<mv::Language>& languages) {
  json array = json::array();
  for (const mv::Language& language : languages) {
    json texts = json::object();
    for (std::size_t n = 0; n < language.texts.size(); ++n) {
      // Empty texts are left out; reading gives every unlisted number an empty text.
      if (!language.texts[n].empty()) texts[std::to_string(n)] = Utf16Json(language.texts[n]);
    }
    array.push_back({{"name", Utf16Json(language.name)}, {"texts", std::move(texts)}});
  }
  return array;
}

// A text number: decimal digits without a leading zero, below the largest text count.
std::size_t TextNumber(const std::string& text, const std::string& key) {
  // At most five digits keeps stoul in range. Refusing leading zeros gives each number one
  // spelling, so "7" and "07" cannot both set text 7 in one language.
  const bool digits = !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || (text.size() > 1 && text[0] == '0')) BadKey(key, "a text number is a decimal number");
  const std::size_t n = std::stoul(text);
  if (n >= mv::kMaxTextCount) BadKey(key, "text numbers run from 0 to " + std::to_string(mv::kMaxTextCount - 1));
  return n;
}

std::vector<mv::Language> LanguagesFromJson(const json& j, const json* text_count_json) {
  if (!j.is_array()) BadKey(kLanguagesKey, "expected an array of languages");
  if (j.size() > mv::kMaxLanguages) BadKey(kLanguagesKey, "at most 200 languages");

  // Numbered texts first, so that every language can then take the same count.
  std::vector<mv::Language> languages;
  // Texts wait here with their numbers because the count every language is resized to is known
  // only after all languages and "textCount" are read.
  std::vector<std::vector<std::pair<std::size_t, std::u16string>>> numbered;
  std::size_t text_count = 0;
  for (std::size_t i = 0; i < j.size(); ++i) {
    const std::string path = std::string(kLanguagesKey) + "[" + std::to_string(i) + "].";
    if (!j[i].is_object()) BadKey(path.substr(0, path.size() - 1), "expected an object");
    // Each language gets its own Problems so that its first problem can be thrown, since a
    // FromJsonVisitor only records.
    Problems problems;
    FromJsonVisitor v(j[i], path, problems);
    mv::Language& language = languages.emplace_back();
    v.W("name", language.name);
    auto& texts = numbered.emplace_back();
    if (const json* t = v.Find("texts")) {
      if (!t->is_object()) BadKey(path + "texts", "expected an object of numbered texts");
      for (const auto& item : t->items()) {
        const std::string key = path + "texts." + item.key();
        const std::size_t n = TextNumber(item.key(), key);
        texts.emplace_back(n, Utf16FromJson(item.value(), key));
        text_count = std::max(text_count, n + 1);
      }
    }
    v.CheckNoOtherKeys();
    // The languages are read to their first problem: its key and rule, without the part's name.
    if (!problems.empty()) BadKey(problems.list()[0].place.substr(std::string(kPart).size() + 1), problems.list()[0].rule);
  }
  if (text_count_json) {
    const auto given = IntegerValue<std::uint32_t>(*text_count_json, kTextCountKey);
    if (given < 1 || given > mv::kMaxTextCount) BadKey(kTextCountKey, "1 to 10000 texts per language");
    // A count below the listed texts would drop some: if a language lists text 21, text_count is
    // 22, and a "textCount" of 20 is refused.
    if (given < text_count) BadKey(kTextCountKey, "a language lists text " + std::to_string(text_count - 1));
    text_count = given;
  }
  for (std::size_t i = 0; i < languages.size(); ++i) {
    languages[i].texts.resize(text_count);
    for (auto& [n, text] : numbered[i]) languages[i].texts[n] = std::move(text);
  }
  return languages;
}

}  // namespace

json ListsToJson(const mv::Lists& lists) {
  // The visitors take fields by non-const reference, so they walk a copy.
  mv::Lists copy = lists;
  ToJsonVisitor v;
  VisitLists(v, copy);
  v.out[kLanguagesKey] = LanguagesToJson(lists.Languages);
  if (!lists.Languages.empty()) {
    const std::size_t text_count = lists.Languages.front().texts.size();
    // The count comes from the first language only and is written only when the listed texts do
    // not imply it. For example, 30 texts whose last non-empty one is number 21 give a listed
    // count of 22, so "textCount": 30 is written, and reading restores 30.
    if (text_count != ListedTextCount(lists.Languages)) v.out[kTextCountKey] = text_count;
  }
  return std::move(v.out);
}

mv::Lists ListsFromJson(const json& j, Problems& problems) {
  mv::Lists lists;
  if (!j.is_object()) {
    problems.Add(kPart, "expected an object");
    return lists;
  }
  FromJsonVisitor v(j, "", problems);
  VisitLists(v, lists);
  for (mv::ShortcutEntry& s : lists.ShortcutList) s.from_settings = true;
  // Both keys are looked up before CheckNoOtherKeys so they are not reported as unknown, even
  // though LanguagesFromJson reads them itself.
  const json* languages = v.Find(kLanguagesKey);
  const json* text_count = v.Find(kTextCountKey);
  // Language errors stop at the first one, which this prefix turns into a problem such as
  // "lists.languages[0].texts.x".
  problems.Catch(std::string(kPart) + ".", [&] {
    if (languages) {
      lists.Languages = LanguagesFromJson(*languages, text_count);
    } else if (text_count) {
      BadKey(kTextCountKey, "given without languages");
    }
  });
  v.CheckNoOtherKeys();
  return lists;
}

mv::Lists ListsFromJson(const json& j) {
  Problems problems;
  mv::Lists lists = ListsFromJson(j, problems);
  problems.ThrowIfAny();
  return lists;
}

}  // namespace mvpack
