// A project that writes no texts, built with mvpack's defaults, walked under Wine through every
// page in each of the four styles and in each language with defaults: no page shows an empty
// heading or button, and every static, button and check box shows its whole text (mvui fit).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "scenario.h"

namespace mve2e {
namespace {

constexpr std::uint32_t kFlags2SpaceLines = 1u << 22;

ToolResult Ui(const std::vector<std::string>& args, int timeout_seconds = 60) {
  return RunUi(args, timeout_seconds);
}

// Every page in `style`, in the languages with defaults, with a licence, a readme, a password, the
// space lines, all four summary boxes and a progress dialog kept up for a few seconds at its end.
mvpack::Project FitProject(const fs::path& dir, int style, const std::string& product,
                           const std::vector<std::string>& languages) {
  mvpack::Project p = SmallProject(dir);
  p.settings.DisplayName = mv::Utf8ToUtf16(product);
  p.settings.ProductFlags |= kLogEachFile | kFolderPage | kStartMenuPage | kProgressDialog | kViewLogBox;
  p.product_flags2 |= kFlags2SpaceLines;
  p.settings.InstallPassword = u"pw";
  p.settings.GreetingDlgStyle = p.settings.LanguageDlgStyle = p.settings.LicenseDlgStyle = p.settings.ReadmeDlgStyle =
      p.settings.ChooseDirDlgStyle = p.settings.StartMenuDlgStyle = p.settings.ProgressStyle =
          p.settings.SummaryDlgStyle = style;
  p.settings.LaunchProgram = u"%InstallDir%\\data.bin";
  p.settings.LaunchDocument = u"%InstallDir%\\readme.txt";
  p.settings.LaunchFile = u"%InstallDir%\\readme.txt";
  p.settings.PostInstallBatch = "ping -n 5 127.0.0.1 >nul\r\n";
  // Plain texts in UTF-16 with the byte-order mark.
  const auto utf16 = [](std::u16string_view text) {
    mv::Bytes b = {0xFF, 0xFE};
    for (char16_t c : text) b.push_back(static_cast<std::uint8_t>(c & 0xFF)), b.push_back(static_cast<std::uint8_t>(c >> 8));
    return b;
  };
  p.settings.LicenseFiles = {utf16(u"The licence of <product>.\r\n")};
  p.settings.ReadmeFiles = {utf16(u"Notes on <product>.\r\n")};
  // The languages and their texts exactly as a project file naming only its languages gets them.
  const nlohmann::json project = {{"language", languages}, {"settings", {{"displayName", product}}}};
  p.lists.Languages = mvpack::ProjectFromJson(project, dir).lists.Languages;
  return p;
}

class DefaultTextsWalk {
 public:
  DefaultTextsWalk(const mvpack::Project& p, std::size_t language) : p_(p), language_(language) {}

  std::string T(int n) const { return mv::Utf16ToUtf8(p_.lists.Languages.at(language_).texts.at(n)); }

  // Waits for the window, then checks that each of its texts fits and that the listed controls
  // show a text; `path_line` is a control that may show a path shortened with an ellipsis.
  void Check(const std::string& page, const std::vector<std::string>& window, const std::vector<int>& labelled,
             int path_line = -1) {
    SCOPED_TRACE(page);
    std::vector<std::string> find = {"list", "--timeout", "30000"};
    find.insert(find.end(), window.begin(), window.end());
    const ToolResult list = Ui(find);
    ASSERT_EQ(list.status, 0) << "no " << page << " window";
    for (int id : labelled) {
      const std::string start = "\n" + std::to_string(id) + "\t";
      const std::string output = "\n" + list.output;
      const std::size_t at = output.find(start);
      ASSERT_NE(at, std::string::npos) << "no control " << id << "\n" << list.output;
      const std::string line = output.substr(at + 1, output.find('\n', at + 1) - at - 1);
      EXPECT_NE(line.substr(line.rfind('\t') + 1), "") << "control " << id << " shows no text: " << line;
    }
    std::vector<std::string> fit = {"fit", "--timeout", "30000"};
    fit.insert(fit.end(), window.begin(), window.end());
    const ToolResult measured = Ui(fit);
    EXPECT_TRUE(measured.status == 0 || measured.status == 3) << measured.errors;
    std::size_t lines = 0;
    for (std::size_t from = 0; from < measured.output.size();) {
      const std::size_t end = measured.output.find('\n', from);
      const std::string line = measured.output.substr(from, end - from);
      from = end == std::string::npos ? measured.output.size() : end + 1;
      if (line.empty()) continue;
      ++lines;
      if (line.find("fits=0") == std::string::npos) continue;
      if (path_line >= 0 && line.rfind(std::to_string(path_line) + "\t", 0) == 0 && line.find('\\') != std::string::npos)
        continue;  // a path, shortened in the middle by design
      ADD_FAILURE() << "clipped: " << line;
    }
    EXPECT_GE(lines, labelled.size()) << measured.output;
  }

  void Click(const std::vector<std::string>& window, int id) {
    std::vector<std::string> args = {"click", "--id", std::to_string(id), "--timeout", "30000"};
    args.insert(args.end(), window.begin(), window.end());
    EXPECT_EQ(Ui(args).status, 0) << id;
  }

 private:
  const mvpack::Project& p_;
  std::size_t language_;
};

// Walks every page of one style in the first of `languages`, which the language page pre-selects: the
// user's language (English in the test prefix) or, when the package does not hold it, the first.
void WalkStyle(int style, const std::vector<std::string>& languages, const std::string& tag) {
  const fs::path dir = ScratchDir("default-texts-" + tag + "-" + std::to_string(style));
  const std::string product = "Sample Product " + tag + std::to_string(style);
  const mvpack::Project p = FitProject(dir, style, product, languages);
  const Built b = Build(p, dir / "setup.exe");
  const fs::path target = dir / "Target Folder";
  DefaultTextsWalk w(p, 0);
  auto T = [&](int n) { return w.T(n); };
  const bool banner = style == 2;
  // The caption of a page: the setup caption in the banner style, the page's title otherwise.
  auto titled = [&](int page_title, int heading) {
    return std::vector<std::string>{"--title", banner ? T(65) : T(page_title), "--holding", T(heading)};
  };

  WindowsRun run(b.path, "", 280, dir);
  // Language: the walk's language is pre-selected.
  std::vector<std::string> page = {"--title", T(94), "--holding", T(82)};
  w.Check("language page", page, {1009, 1001, 1003});
  w.Click(page, 1001);

  // The greeting: style 0 shows it in the own message box ("OK" and text 49).
  page = {"--title", T(65), "--holding", product};
  if (style == 0) {
    w.Check("greeting box", page, {1, 2});
    w.Click(page, 1);
  } else {
    w.Check("greeting page", page, {1009, 1001, 1003});
    w.Click(page, 1001);
  }

  page = {"--title", T(75), "--holding", T(76)};
  w.Check("password page", page, {1009, 1039, 1001, 1003});
  EXPECT_EQ(Ui({"settext", "--id", "1019", "--text", "pw", "--timeout", "30000", "--title", T(75), "--holding", T(76)})
                .status,
            0);
  w.Click(page, 1001);

  page = titled(44, 47);
  w.Check("licence page", page, {1009, 1001, 1003});
  w.Click(page, 1001);
  page = titled(50, 51);
  w.Check("readme page", page, {1009, 1001, 1003});
  w.Click(page, 1001);

  page = titled(11, 11);
  EXPECT_EQ(Ui({"settext", "--id", "1015", "--text", WindowsPathUtf8(target), "--timeout", "30000", page[0], page[1],
                page[2], page[3]})
                .status,
            0);
  w.Check("folder page", page, {1009, 1013, 1036, 1037, 1001, 1003});
  w.Click(page, 1001);
  page = titled(89, 88);
  w.Check("Start-menu page", page, {1009, 1013, 1001, 1003});
  w.Click(page, 1001);

  page = {"--class", "#32770", "--holding", T(39)};
  w.Check("progress page", page, {1009, 1011, 1003}, 1011);

  page = titled(43, 42);
  w.Check("summary page", page, {1009, 1025, 1023, 1029, 1027, 1001});
  for (int box : {1025, 1023, 1029}) w.Click(page, box);  // nothing is launched at the end
  w.Click(page, 1001);
  const ExitCode r = run.Wait();
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 0u);
  EXPECT_TRUE(fs::exists(target / "data.bin"));
}

// The check itself: a cancel label far too long for its button, and a greeting too long for any
// page, are reported as clipped.
TEST(Wizard, FitCheckReportsAClippedText) {
  const fs::path dir = ScratchDir("default-texts-clipped");
  mvpack::Project p = SmallProject(dir);
  p.settings.GreetingDlgStyle = 1;
  std::string greeting = "Clipped greeting.";
  for (int i = 0; i < 40; ++i) greeting += "\r\nLine " + std::to_string(i);
  const nlohmann::json project = {
      {"settings", {{"displayName", "Clipped Product"}}},
      {"lists", {{"languages", {{{"name", "English"}, {"texts", {{"49", "Cancel this installation at once"}, {"1", greeting}}}}}}}}};
  p.lists.Languages = mvpack::ProjectFromJson(project, dir).lists.Languages;
  const Built b = Build(p, dir / "clipped.exe");
  WindowsRun run(b.path, "", 120, dir);
  const std::vector<std::string> page = {"--title", "Clipped Product Setup", "--holding", "Clipped greeting."};
  std::vector<std::string> fit = {"fit", "--timeout", "30000"};
  fit.insert(fit.end(), page.begin(), page.end());
  const ToolResult measured = Ui(fit);
  EXPECT_EQ(measured.status, 3) << measured.output << measured.errors;
  EXPECT_NE(measured.output.find("1003\tButton\tfits=0"), std::string::npos) << measured.output;
  EXPECT_NE(measured.output.find("1009\tStatic\tfits=0"), std::string::npos) << measured.output;
  EXPECT_NE(measured.output.find("1001\tButton\tfits=1"), std::string::npos) << measured.output;
  std::vector<std::string> cancel = {"click", "--id", "1003"};
  cancel.insert(cancel.end(), page.begin(), page.end());
  EXPECT_EQ(Ui(cancel).status, 0);
  ASSERT_EQ(Ui({"click", "--title", "Clipped Product", "--id", "1", "--timeout", "30000"}).status, 0);
  EXPECT_EQ(run.Wait().code, 12u);
}

class DefaultTexts : public ::testing::TestWithParam<std::size_t> {};

// One test per language, its four styles one after the other. Each package holds its language first
// and no English beside the English one, so the language page comes up in the walk's language and
// tests running side by side (whose pages have other captions) never take each other's windows.
TEST_P(DefaultTexts, EveryPageOfEveryStyleShowsItsWholeText) {
  static const std::vector<std::string> kLanguages[] = {
      {"English", "German", "French"}, {"German", "French"}, {"French", "German"}};
  static const char* const kTags[] = {"EN", "DE", "FR"};
  for (int style = 0; style < 4; ++style) {
    SCOPED_TRACE("style " + std::to_string(style));
    WalkStyle(style, kLanguages[GetParam()], kTags[GetParam()]);
  }
}

std::string LanguageName(const ::testing::TestParamInfo<std::size_t>& info) {
  static const char* const kNames[] = {"English", "German", "French"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Wizard, DefaultTexts, ::testing::Values(0u, 1u, 2u), LanguageName);

}  // namespace
}  // namespace mve2e
