// ${NAME} in a project's texts, from -D on the command line or the project's "defines".
#include <gtest/gtest.h>

#include <sstream>

#include "cli_workspace.h"
#include "defines.h"
#include "inspect.h"

namespace mvpack {
namespace {

using testing::Read;
using testing::Workspace;

// Each pass tries one way of giving VERSION on the command line. The separate "-D NAME=VALUE", the
// joined "-DNAME=VALUE", and "--define" followed by a later "-D" all end with 1.2.3. In the third
// list VERSION=0.9 comes first and 1.2.3 last, so the later define wins, and each spelling
// overrides the project's "0.0".
TEST(MvpackDefines, CommandLineAndProjectValuesReplaceReferences) {
  Workspace w("defines");
  w.WriteProject(R"({"defines": {"PRODUCT": "Acme", "VERSION": "0.0"},
                     "settings": {"displayName": "${PRODUCT} ${VERSION}", "displayVersion": "${VERSION}"},
                     "files": [{"source": "a.bin", "name": "${PRODUCT}-$${x}.bin"}]})");
  for (const auto& define : std::vector<std::vector<std::string>>{{"-D", "VERSION=1.2.3"}, {"-DVERSION=1.2.3"},
                                                                  {"--define", "VERSION=0.9", "-D", "VERSION=1.2.3"}}) {
    std::vector<std::string> args = {"build", w.project.string(), "--runtime", w.runtime.string(), "-o",
                                     w.installer.string()};
    args.insert(args.end(), define.begin(), define.end());
    std::ostringstream out, err;
    ASSERT_EQ(RunCli(args, out, err), 0) << err.str();
    const std::string bytes = Read(w.installer);
    // The built installer is read back as a string, and its chars are viewed as bytes so
    // InspectInstaller can rebuild the stored settings and file records as JSON.
    const nlohmann::json p = InspectInstaller(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(p["settings"]["displayName"], "Acme 1.2.3");
    EXPECT_EQ(p["settings"]["displayVersion"], "1.2.3");
    // "$${x}" comes out as a literal "${x}": the doubled dollar escapes the reference, so the
    // undefined x is not reported.
    EXPECT_EQ(p["files"][0]["name"], "Acme-${x}.bin");
  }
}

TEST(MvpackDefines, UndefinedAndMalformedReferencesAreProblems) {
  const struct {
    const char* json;
    const char* place;
    const char* rule;
  } cases[] = {
      {R"({"settings": {"displayName": "${NOPE}"}})", "settings.displayName",
       "${NOPE} is not defined (give it with -D NOPE=... or in \"defines\")"},
      {R"({"files": [{"source": "a.bin", "name": "x${1A}.txt"}]})", "files[0].name", "must be followed by a name"},
      {R"({"lists": {"shortcuts": [{"target": "${unclosed"}]}})", "lists.shortcuts[0].target", "followed by a name"},
      {R"({"defines": {"A": 1}})", "defines.A", "expected a string"},
      {R"({"defines": {"A-B": "x"}})", "defines.A-B", "a name is letters"},
  };
  // ApplyDefines runs on each bad project with one defined name, GIVEN. Each case must give
  // exactly one problem, with a JSON-path place such as "files[0].name" and a rule matched as a
  // substring.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Problems problems;
    ApplyDefines(nlohmann::json::parse(c.json), {{"GIVEN", "x"}}, problems);
    ASSERT_EQ(problems.list().size(), 1u);
    EXPECT_EQ(problems.list()[0].place, c.place);
    EXPECT_NE(problems.list()[0].rule.find(c.rule), std::string::npos) << problems.list()[0].rule;
  }
  Workspace w("defines-bad");
  std::ostringstream out, err;
  // A -D without "=" is rejected by the command line itself: the exit code is 1 and the message
  // names the NAME=VALUE form.
  EXPECT_EQ(RunCli({"build", w.project.string(), "--runtime", w.runtime.string(), "-o", w.installer.string(), "-D",
                    "VERSION"},
                   out, err),
            1);
  EXPECT_NE(err.str().find("-D expects NAME=VALUE"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace mvpack
