// The default texts: they cover exactly the text numbers the runtime's sources use, every
// translation fills the same directives as the English text, and a project's languages are
// completed from them (named languages, overrides, the banner title, the switch that turns them off).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "base/text.h"
#include "default_texts.h"
#include "project.h"

namespace mvpack {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every number the runtime's sources ask for a language text by, with where they were found.
// Each pattern is one way the sources name a text number; each must still be found, so that a
// rewritten call form fails here rather than dropping its numbers unseen.
std::map<int, std::set<std::string>> NumbersUsedBySources() {
  struct Form {
    const char* name;
    std::regex pattern;
  };
  const std::vector<Form> forms = {
      {"literal call", std::regex(R"(\b(?:LanguageText|TextOr|Text|SetStatusText|text)\(\s*(\d+)\s*[,)])")},
      {"literal ternary", std::regex(R"(\bLanguageText\([^;]*?\?\s*(\d+)\s*:\s*(\d+)\))")},
      {"button label", std::regex(R"(\b(?:SetLabel\(\w+|Labelled\(text),\s*(\d+))")},
      {"button label ternary", std::regex(R"(\bSetLabel\(\w+,\s*\w+ \? (\d+) : (\d+))")},
      {"refusal", std::regex(R"(Refusal\{(\d+),)")},
      {"installation kind", std::regex(R"((?:KindDecision\{|return \{)kKind\w+, (\d+)\})")},
      {"running-program texts", std::regex(R"(CloseTexts\{(\d+), (\d+)\}|ask_(?:text|caption) = (\d+);)")},
      {"summary check box", std::regex(R"(\{shown\.\w+, k\w+, (\d+)\})")},
      {"folder page", std::regex(R"(EditPage\(PageKind::\w+, [^,]+, (\d+), (\d+)\))")},
      {"uninstaller's texts", std::regex(R"(kUninstallTextNumbers = \{([^}]*)\})")},
  };
  // A number reaches LanguageText through a variable only in these places; each is filled from one
  // of the forms above (or forwards its caller's number).
  const std::set<std::string> forwarded = {
      "n", "number", "text_number", "`text_number`", "int n", "int number", "int text_number", "c.lists",
      "const Lists& lists", "lists", "heading_", "page_title_", "place.text_number", "refusal->text_number",
      "refusal.text_number", "kind.text_number", "texts.ask_text", "texts.ask_caption"};
  const std::regex call(R"(\b(?:LanguageText|SetStatusText|TextOr)\(([^()]*)\))");

  std::map<int, std::set<std::string>> used;
  std::map<std::string, int> form_hits;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(MV_SOURCE_ROOT) / "src")) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string text = ReadAll(entry.path());
    const std::string file = entry.path().filename().string();
    for (const Form& form : forms) {
      for (std::sregex_iterator m(text.begin(), text.end(), form.pattern), end; m != end; ++m) {
        ++form_hits[form.name];
        for (std::size_t g = 1; g < m->size(); ++g) {
          const std::string group = (*m)[g].str();
          const std::regex number(R"(\d+)");
          for (std::sregex_iterator n(group.begin(), group.end(), number); n != std::sregex_iterator(); ++n)
            used[std::stoi(n->str())].insert(file);
        }
      }
    }
    for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) {
      std::string first = (*m)[1].str();
      first = first.substr(0, first.find(','));
      if (first.empty() || std::isdigit(static_cast<unsigned char>(first[0])) || first.find('?') != std::string::npos)
        continue;
      EXPECT_TRUE(forwarded.count(first)) << file << ": a text number reaches " << m->str(0)
                                          << " in a way this test does not read";
    }
  }
  for (const Form& form : forms) EXPECT_GT(form_hits[form.name], 0) << "no " << form.name << " found any more";
  return used;
}

TEST(MvpackDefaultTexts, CoverExactlyTheNumbersTheRuntimeUses) {
  const std::map<int, std::set<std::string>> used = NumbersUsedBySources();
  ASSERT_GT(used.size(), 100u);
  std::set<int> defaults;
  int previous = -1;
  for (const DefaultText& t : DefaultTexts()) {
    EXPECT_GT(t.number, previous) << "the table is in ascending order";
    previous = t.number;
    defaults.insert(t.number);
    EXPECT_TRUE(used.count(t.number)) << "text " << t.number << " has a default but the runtime does not use it";
  }
  for (const auto& [number, files] : used) {
    // 999 is the uninstaller's own record of the banner title, not a language text.
    if (number == 999) continue;
    EXPECT_TRUE(defaults.count(number)) << "text " << number << " (used in " << *files.begin() << ") has no default";
  }
}

TEST(MvpackDefaultTexts, TranslationsFillTheSameDirectivesAsEnglish) {
  EXPECT_EQ(Directives("%s on %d of %s, 100%% and %2d"), "%s%d%s%d");
  EXPECT_EQ(Directives("no directive, 5 % off"), "");
  for (const DefaultText& t : DefaultTexts()) {
    SCOPED_TRACE("text " + std::to_string(t.number));
    EXPECT_EQ(Directives(t.german), Directives(t.english));
    EXPECT_EQ(Directives(t.french), Directives(t.english));
    // Every language names the product where English does, and marks the same mnemonics.
    const auto count = [](std::string_view s, std::string_view what) {
      int n = 0;
      for (std::size_t at = s.find(what); at != std::string_view::npos; at = s.find(what, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count(t.german, "&") > 0, count(t.english, "&") > 0);
    EXPECT_EQ(count(t.french, "&") > 0, count(t.english, "&") > 0);
    EXPECT_EQ(count(t.german, "<a>"), count(t.english, "<a>"));
    EXPECT_EQ(count(t.french, "<a>"), count(t.english, "<a>"));
    EXPECT_NE(std::string_view(t.where), "");
  }
  // The texts that add pages or replace a setting when not empty stay empty by default.
  for (int empty : {63, 64}) EXPECT_STREQ(DefaultTextOf("English", empty), "");
}

// The table of docs/texts.md as the defaults give it.
std::string TextsTable() {
  const auto cell = [](std::string_view text) {
    std::string out;
    for (char c : text) {
      if (c == '\r') out += "\\r";
      else if (c == '\n') out += "\\n";
      else out += c;
    }
    return out.empty() ? std::string("(empty)") : "`" + out + "`";
  };
  std::string out =
      "| No. | Where | Placeholders | English | German (Deutsch) | French (Français) |\n"
      "|---|---|---|---|---|---|\n";
  for (const DefaultText& t : DefaultTexts()) {
    std::string directives = Directives(t.english);
    std::string placeholders;
    for (std::size_t i = 0; i < directives.size(); i += 2)
      placeholders += (placeholders.empty() ? "" : " ") + std::string("`") + directives.substr(i, 2) + "`";
    out += "| " + std::to_string(t.number) + " | " + t.where + " | " + (placeholders.empty() ? "—" : placeholders) +
           " | " + cell(t.english) + " | " + cell(t.german) + " | " + cell(t.french) + " |\n";
  }
  return out;
}

TEST(MvpackDefaultTexts, DocsListEveryNumberWithItsDefaults) {
  const fs::path doc = fs::path(MV_SOURCE_ROOT) / "docs" / "texts.md";
  const std::string text = ReadAll(doc);
  const std::string begin = "<!-- table: written from tools/mvpack/default_texts.cpp -->\n", end = "<!-- end of table -->";
  const std::size_t from = text.find(begin), to = text.find(end);
  ASSERT_NE(from, std::string::npos) << doc;
  ASSERT_NE(to, std::string::npos) << doc;
  const std::string expected = TextsTable();
  if (text.substr(from + begin.size(), to - from - begin.size()) != expected) {
    const fs::path written = fs::temp_directory_path() / "texts-table.md";
    std::ofstream(written, std::ios::binary) << expected;
    ADD_FAILURE() << doc << " does not list the defaults as they are; the table they give is in " << written;
  }
}

Project Read(const std::string& text, std::vector<Problem>* problems = nullptr) {
  Problems found;
  Project p = ReadProject(json::parse(text), ".", found, false);
  if (problems) *problems = found.list();
  else EXPECT_TRUE(found.empty()) << (found.empty() ? "" : found.list()[0].place + ": " + found.list()[0].rule);
  return p;
}

std::string TextOf(const Project& p, std::size_t language, int number) {
  return mv::Utf16ToUtf8(p.lists.Languages.at(language).texts.at(static_cast<std::size_t>(number)));
}

TEST(MvpackDefaultTexts, AProjectWithoutTextsGetsAWholeEnglishTable) {
  const Project p = Read(R"({"settings": {"displayName": "Hello"}})");
  ASSERT_EQ(p.lists.Languages.size(), 1u);
  EXPECT_EQ(mv::Utf16ToUtf8(p.lists.Languages[0].name), "English");
  ASSERT_EQ(p.lists.Languages[0].texts.size(), static_cast<std::size_t>(DefaultTextCount()));
  for (const DefaultText& t : DefaultTexts()) {
    const std::string text = TextOf(p, 0, t.number);
    EXPECT_EQ(text.find("<product>"), std::string::npos) << t.number;
    EXPECT_EQ(text.empty(), std::string_view(t.english).empty()) << t.number;
  }
  EXPECT_EQ(TextOf(p, 0, 65), "Hello Setup");
  EXPECT_EQ(TextOf(p, 0, 48), "&Next >");
  EXPECT_EQ(TextOf(p, 0, 114), "Hello Setup");
  // Without a product name the language's word stands in.
  EXPECT_EQ(TextOf(Read("{}"), 0, 65), "Product Setup");
}

TEST(MvpackDefaultTexts, NamedLanguagesTakeTheirOwnDefaultsAndTheProjectsOverrides) {
  struct Case {
    const char* project;
    std::vector<std::string> names;
    int number;
    std::vector<std::string> texts;  // text `number` in each language
  };
  const Case cases[] = {
      {R"({"language": "German", "settings": {"displayName": "Hallo"}})", {"Deutsch"}, 65, {"Installation von Hallo"}},
      {R"({"language": ["english", "Français", "Deutsch"]})", {"English", "Français", "Deutsch"}, 49,
       {"Cancel", "Annuler", "Abbrechen"}},
      // A language without defaults gets the English ones.
      {R"({"language": ["Italiano"]})", {"Italiano"}, 49, {"Cancel"}},
      // The lists' texts override single numbers, an explicit empty text stays empty, and a listed
      // language that "language" does not name follows the named ones.
      {R"({"language": ["French", "English"],
           "lists": {"languages": [{"name": "Nederlands", "texts": {"49": "Annuleren"}},
                                   {"name": "French", "texts": {"49": "Abandonner"}},
                                   {"name": "English", "texts": {"49": ""}}]}})",
       {"Français", "English", "Nederlands"}, 49, {"Abandonner", "", "Annuleren"}},
      // Without "language" the lists' languages stay as they are named, with their defaults.
      {R"({"lists": {"languages": [{"name": "German", "texts": {"1": "Hallo"}}]}})", {"German"}, 1, {"Hallo"}},
      {R"({"lists": {"languages": [{"name": "German"}]}})", {"German"}, 48, {"&Weiter >"}},
      // A banner title in the settings keeps its say over the default text.
      {R"({"settings": {"headerTitle": "Banner"}})", {"English"}, 114, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.project);
    const Project p = Read(c.project);
    ASSERT_EQ(p.lists.Languages.size(), c.names.size());
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(mv::Utf16ToUtf8(p.lists.Languages[i].name), c.names[i]);
      EXPECT_EQ(p.lists.Languages[i].texts.size(), static_cast<std::size_t>(DefaultTextCount()));
      EXPECT_EQ(TextOf(p, i, c.number), c.texts[i]);
    }
  }
}

TEST(MvpackDefaultTexts, TurnedOffOrMisnamedLanguagesAreKeptAsWrittenOrRefused) {
  // "defaultTexts": false (what inspect prints) keeps exactly the project's texts.
  const Project kept = Read(R"({"defaultTexts": false, "lists": {"languages": [{"name": "English", "texts": {"3": "x"}}]}})");
  ASSERT_EQ(kept.lists.Languages[0].texts.size(), 4u);
  EXPECT_EQ(TextOf(kept, 0, 0), "");
  EXPECT_EQ(TextOf(kept, 0, 3), "x");

  struct Case {
    const char* project;
    const char* place;
  };
  for (const Case& c : {Case{R"({"language": ["German", "Deutsch"]})", "language[1]"},
                        Case{R"({"language": [""]})", "language[0]"}, Case{R"({"language": 7})", "language"},
                        Case{R"({"language": []})", "language"}, Case{R"({"defaultTexts": "yes"})", "defaultTexts"}}) {
    std::vector<Problem> problems;
    Read(c.project, &problems);
    ASSERT_EQ(problems.size(), 1u) << c.project;
    EXPECT_EQ(problems[0].place, c.place) << problems[0].rule;
  }
}

}  // namespace
}  // namespace mvpack
