// Value forms shared by the parts of an mvpack project file: base64 for binary data, UTF-16 and
// 8-bit texts as JSON strings (with a {"base64": ...} form for texts whose bytes a JSON string
// cannot carry exactly), and range-checked integers.
//
// A value of the wrong form throws JsonKeyError naming its key; each part's public function turns
// it into a std::runtime_error that also names the part (InPart), e.g. settings key "displayName".
#pragma once

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"

namespace mvpack {

class JsonKeyError : public std::runtime_error {
 public:
  JsonKeyError(std::string key, std::string problem)
      : std::runtime_error("key \"" + key + "\": " + problem), key_(std::move(key)), problem_(std::move(problem)) {}
  const std::string& key() const { return key_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string key_;
  std::string problem_;
};

[[noreturn]] inline void BadKey(const std::string& key, const std::string& problem) {
  throw JsonKeyError(key, problem);
}

// One thing wrong with a project: where it is ("files[12].kind", "settings.displayVersion") and
// the rule it breaks.
struct Problem {
  std::string place;
  std::string rule;
  bool operator==(const Problem&) const = default;
};

// Everything wrong with a project, listed at once. what() is one line per problem, "place: rule".
class ProjectError : public std::runtime_error {
 public:
  explicit ProjectError(std::vector<Problem> problems);
  const std::vector<Problem>& problems() const { return problems_; }

 private:
  std::vector<Problem> problems_;
};

// Collects the problems of a whole project so that a reading goes on after the first one.
class Problems {
 public:
  // A place that ends where a key's name should be (the key "" of an object) names it as "".
  void Add(std::string place, std::string rule) {
    if (place.empty() || place.back() == '.') place += "\"\"";
    list_.push_back({std::move(place), std::move(rule)});
  }
  // Runs read(); a JsonKeyError it throws becomes a problem at `prefix` + its key.
  template <class F>
  void Catch(const std::string& prefix, F&& read) {
    try {
      read();
    } catch (const JsonKeyError& e) {
      Add(prefix + e.key(), e.problem());
    }
  }
  bool empty() const { return list_.empty(); }
  const std::vector<Problem>& list() const { return list_; }
  // Throws ProjectError when there is a problem.
  void ThrowIfAny() const {
    if (!list_.empty()) throw ProjectError(list_);
  }

 private:
  std::vector<Problem> list_;
};

std::string Base64Encode(std::span<const std::uint8_t> bytes);
mv::Bytes Base64Decode(std::string_view text, const std::string& key);

const std::string& StringValue(const nlohmann::json& j, const std::string& key);

// Fills out from {"base64": "..."} and returns true; returns false for any other form.
bool Base64Object(const nlohmann::json& j, const std::string& key, mv::Bytes& out);

// A text as a JSON string when the string carries it exactly, otherwise {"base64": stored bytes}.
nlohmann::json TextOrBase64(const std::string& utf8, bool exact, std::span<const std::uint8_t> stored);

// UTF-16 text: a JSON string, or {"base64": UTF-16LE bytes}.
nlohmann::json Utf16Json(std::u16string_view text);
std::u16string Utf16FromJson(const nlohmann::json& j, const std::string& key);

// 8-bit text in code page 1252: a JSON string, or {"base64": the bytes}. A string with characters
// the code page cannot hold is an error.
nlohmann::json Cp1252Json(std::string_view text);
std::string Cp1252FromJson(const nlohmann::json& j, const std::string& key);

// An integer from `min` to `max`.
std::uint64_t IntegerIn(const nlohmann::json& j, const std::string& key, std::int64_t min, std::uint64_t max);

// An integer of type T; a fraction, a number out of T's range or another type is an error (never
// rounded or wrapped).
template <class T>
T IntegerValue(const nlohmann::json& j, const std::string& key) {
  using Limits = std::numeric_limits<T>;
  return static_cast<T>(IntegerIn(j, key, static_cast<std::int64_t>(Limits::min()),
                                  static_cast<std::uint64_t>(Limits::max())));
}

}  // namespace mvpack
