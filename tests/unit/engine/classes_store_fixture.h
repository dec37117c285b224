// The classes keys in memory, for the association walk's tests and its fuzz target: key and value
// names compare without regard to ASCII case, as the registry's do, creating a key creates its
// parents, and chosen keys refuse to open or to take values, as a key without access would.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "base/text.h"
#include "engine/association_rules.h"

namespace mv::testing {

class MemoryClassesStore : public ClassesStore {
 public:
  static constexpr long kNotFound = 2, kDenied = 5;

  long OpenKey(std::u16string_view key) override {
    if (locked.contains(Fold(key))) return kDenied;
    return keys_.contains(Fold(key)) ? 0 : kNotFound;
  }
  long CreateKey(std::u16string_view key) override {
    if (locked.contains(Fold(key))) return kDenied;
    const std::u16string path = Fold(key);
    for (std::size_t at = path.find(u'\\'); at != std::u16string::npos; at = path.find(u'\\', at + 1))
      keys_[path.substr(0, at)];
    keys_[path];
    return 0;
  }
  StoredValue ReadValue(std::u16string_view key, std::u16string_view name) override {
    const auto k = keys_.find(Fold(key));
    if (k == keys_.end()) return {};
    const auto v = k->second.find(Fold(name));
    return v == k->second.end() ? StoredValue{} : v->second;
  }
  long WriteText(std::u16string_view key, std::u16string_view name, std::u16string_view text) override {
    const auto k = keys_.find(Fold(key));
    if (k == keys_.end()) return kNotFound;
    if (read_only.contains(Fold(key))) return kDenied;
    k->second[Fold(name)] = {StoredKind::kText, std::u16string(text)};
    return 0;
  }

  // Test set-up and inspection.
  void Put(std::u16string_view key, std::u16string_view name, std::u16string_view text) {
    CreateKey(key);
    keys_[Fold(key)][Fold(name)] = {StoredKind::kText, std::u16string(text)};
  }
  void PutOther(std::u16string_view key, std::u16string_view name) {
    CreateKey(key);
    keys_[Fold(key)][Fold(name)] = {StoredKind::kOther, {}};
  }
  // The text value, or "<none>" when it is missing, "<other>" when it is not text.
  std::u16string Get(std::u16string_view key, std::u16string_view name = u"") {
    const StoredValue v = ReadValue(key, name);
    return v.kind == StoredKind::kMissing ? u"<none>" : v.kind == StoredKind::kOther ? u"<other>" : v.text;
  }
  bool Has(std::u16string_view key) const { return keys_.contains(Fold(key)); }
  std::size_t KeyCount() const { return keys_.size(); }
  std::size_t ValueCount() const {
    std::size_t n = 0;
    for (const auto& [key, values] : keys_) n += values.size();
    return n;
  }

  std::set<std::u16string> locked;     // folded keys that neither open nor are created
  std::set<std::u16string> read_only;  // folded keys that take no value

  static std::u16string Fold(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) c = AsciiLower(c);
    return out;
  }

 private:
  std::map<std::u16string, std::map<std::u16string, StoredValue>> keys_;
};

}  // namespace mv::testing
