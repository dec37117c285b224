// The texts a package carries when its project names none: every numbered language text the runtime
// shows or writes, in English, German and French, and how a project's languages are completed from
// them. docs/texts.md lists them all.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json_util.h"

namespace mvpack {

struct Project;

// One numbered text: where the runtime uses it and its default in each language with defaults.
// "<product>" stands for the product's name (settings.displayName, else a word for "product" in
// the language) and is replaced when a package is built; "%s" and "%d" are filled by the runtime, in the order given.
struct DefaultText {
  int number;
  const char* where;
  const char* english;
  const char* german;
  const char* french;
};

// Every text number the runtime uses, in ascending order.
std::span<const DefaultText> DefaultTexts();

// The languages with defaults: the name a package gives them (in their own words, as the language
// page's pre-selection compares it) and their English name, either of which a project may use.
struct DefaultLanguage {
  const char* package_name;
  const char* english_name;
  const char* unnamed_product;  // stands for the product's name when the project gives none
};
std::span<const DefaultLanguage> DefaultLanguages();

// The package name of a language a project names ("German" or "Deutsch" -> "Deutsch"; letter case
// ignored); nullopt for a language without defaults.
std::optional<std::string> PackageLanguageName(std::string_view name);

// The default of text `number` in the language named `language` (either name): English for a
// language without defaults; nullptr for a number the runtime does not use.
const char* DefaultTextOf(std::string_view language, int number);

// The printf directives of a text in order, e.g. "%s %d" -> "%s%d" ("%%" is none).
std::string Directives(std::string_view text);

// The number past the highest default: a package built with defaults carries at least this many.
int DefaultTextCount();

// Completes the project's languages from the project file's "language" (a name or a list of names)
// and "defaultTexts" (true unless given false): the named languages in their order (those the
// lists name but "language" does not follow them), or "English" when nothing names a language;
// every number a language's "texts" leaves out takes its default, with "<product>" replaced by the
// product's name. Text 114 (the banner title) takes its default only when settings.headerTitle is
// empty, so that the setting keeps its say.
void ApplyLanguages(const nlohmann::json& project_json, Project& project, Problems& problems);

}  // namespace mvpack
