// Defines: ${NAME} in a project's strings replaced by a value given on the command line (-D) or in
// the project's "defines" object, so that CI can pass a version number without rewriting the file.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "json_util.h"

namespace mvpack {

using Defines = std::map<std::string, std::string>;

// The project with ${NAME} replaced in every string value (not in keys) by the value of NAME:
// `given` first (the command line), then the project's "defines" object of strings. "$${" stands
// for a literal "${". An undefined name, a "${" without a name and "}" after it, or a "defines"
// entry that is not a string is a problem at its place ("settings.displayVersion"); the string is
// then left as it was. Names are letters, digits and "_", not beginning with a digit.
nlohmann::json ApplyDefines(const nlohmann::json& project, const Defines& given, Problems& problems);

// "NAME=VALUE" as given to -D; std::runtime_error when it has no "=" or an invalid name.
std::pair<std::string, std::string> ParseDefine(const std::string& text);

}  // namespace mvpack
