/*
 * Replaces each ${NAME} in a project's string values with a value from the command line or from
 * the project's "defines" object. ApplyDefines merges the two sources, then Walk descends through
 * objects and arrays. Walk builds a dotted place such as "settings.displayVersion" and hands each
 * string to Substitute. ParseDefine splits one -D argument at its first "=".
 */
#include "defines.h"

#include <stdexcept>

namespace mvpack {

using nlohmann::json;

namespace {

constexpr const char* kDefinesKey = "defines";

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

bool IsName(const std::string& name) {
  if (name.empty() || !IsNameStart(name[0])) return false;
  for (char c : name)
    if (!IsNameChar(c)) return false;
  return true;
}

// The text with its references replaced; a problem (and the text unchanged) for the first one that
// cannot be.
std::string Substitute(const std::string& text, const Defines& values, const std::string& place, Problems& problems) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // "$${" is tested before "${", so "$${x}" becomes the literal "${x}" rather than a reference.
    if (text.compare(i, 3, "$${") == 0) {
      out += "${";
      i += 3;
      continue;
    }
    if (text.compare(i, 2, "${") != 0) {
      out += text[i++];
      continue;
    }
    const std::size_t close = text.find('}', i + 2);
    // Without a closing brace the name is empty, which IsName rejects, so "${abc" is a problem.
    // For "${V}.1" with V=2: close is 3, the name is "V", out becomes "2" and i moves to 4.
    const std::string name = close == std::string::npos ? "" : text.substr(i + 2, close - i - 2);
    if (!IsName(name)) {
      problems.Add(place, "\"${\" must be followed by a name and \"}\" (write \"$${\" for the text \"${\")");
      // Returning the original text also drops substitutions already made earlier in this string.
      return text;
    }
    const auto it = values.find(name);
    if (it == values.end()) {
      problems.Add(place, "${" + name + "} is not defined (give it with -D " + name + "=... or in \"defines\")");
      return text;
    }
    // The value is appended as it is, so a "${" inside a value is never expanded again.
    out += it->second;
    i = close + 1;
  }
  return out;
}

void Walk(json& j, const std::string& place, const Defines& values, Problems& problems) {
  if (j.is_string()) {
    j = Substitute(j.get_ref<const std::string&>(), values, place, problems);
  } else if (j.is_object()) {
    for (auto& item : j.items()) Walk(item.value(), place.empty() ? item.key() : place + "." + item.key(), values, problems);
  } else if (j.is_array()) {
    for (std::size_t i = 0; i < j.size(); ++i) Walk(j[i], place + "[" + std::to_string(i) + "]", values, problems);
  }
}

}  // namespace

json ApplyDefines(const json& project, const Defines& given, Problems& problems) {
  // A project that is not an object comes back unchanged, and no problem is reported.
  if (!project.is_object()) return project;
  Defines values = given;
  if (const auto it = project.find(kDefinesKey); it != project.end()) {
    if (!it->is_object()) {
      problems.Add(kDefinesKey, "expected an object of names and texts");
    } else {
      for (const auto& item : it->items()) {
        const std::string place = std::string(kDefinesKey) + "." + item.key();
        if (!IsName(item.key()))
          problems.Add(place, "a name is letters, digits and \"_\", not beginning with a digit");
        else if (!item.value().is_string())
          problems.Add(place, "expected a string");
        else
          values.emplace(item.key(), item.value().get<std::string>());  // the command line's value stays
      }
    }
  }
  json out = project;
  for (auto& item : out.items())
    if (item.key() != kDefinesKey) Walk(item.value(), item.key(), values, problems);
  return out;
}

std::pair<std::string, std::string> ParseDefine(const std::string& text) {
  const std::size_t equals = text.find('=');
  const std::string name = text.substr(0, equals);
  // Without "=", substr takes the whole text, and npos fails the first test. The value may be
  // empty or hold more "=": "V=a=b" gives {"V", "a=b"}.
  if (equals == std::string::npos || !IsName(name))
    throw std::runtime_error("-D expects NAME=VALUE (a name of letters, digits and \"_\"), not \"" + text + "\"");
  return {name, text.substr(equals + 1)};
}

}  // namespace mvpack
