// The crash report's addresses in a project: kept in the package, printed by inspect, checked as
// the other settings are.
#include <gtest/gtest.h>

#include <filesystem>

#include "build.h"
#include "inspect.h"
#include "opened_installer.h"
#include "package_test_support.h"
#include "project.h"
#include "verify.h"

namespace mvpack {
namespace {

namespace fs = std::filesystem;

// A runtime image with four named sections, which BuildInstaller packs the package into.
mv::Bytes Runtime() { return mv::testing::MakeTestPe({{".text"}, {".data"}, {".rdata"}, {".rsrc"}}); }

// Round trip: project to package, read back by OpenInstaller and InspectInstaller, then rebuilt
// from the printed JSON; a byte-identical settings stream shows that inspect prints all the block
// holds.
TEST(MvpackCrashReport, TheAddressesGoIntoThePackageAndComeBackFromInspect) {
  const nlohmann::json project = {
      {"crashReport", {{"serviceAddress", "http://reports.example:8080/form"}, {"senderAddress", "crash@example.org"}}}};
  const Project p = ProjectFromJson(project, fs::temp_directory_path());
  const mv::BuiltInstaller built = BuildInstaller(p, Runtime());
  EXPECT_EQ(VerifyInstaller(built.file).kind, Verdict::kSound) << VerifyInstaller(built.file).message;
  EXPECT_EQ(OpenInstaller(built.file).report,
            (mv::ReportSettings{"http://reports.example:8080/form", "crash@example.org"}));
  const nlohmann::json printed = InspectInstaller(built.file);
  EXPECT_EQ(printed["crashReport"], project["crashReport"]);
  const mv::BuiltInstaller again = BuildInstaller(ProjectFromJson(printed, fs::temp_directory_path()), Runtime());
  EXPECT_EQ(OpenInstaller(again.file).settings_stream, OpenInstaller(built.file).settings_stream);

  // Without the addresses the package has no block and inspect prints no key.
  const mv::BuiltInstaller plain = BuildInstaller(ProjectFromJson(nlohmann::json::object(), {}), Runtime());
  EXPECT_FALSE(InspectInstaller(plain.file).contains("crashReport"));
  EXPECT_EQ(OpenInstaller(plain.file).report, mv::ReportSettings{});
}

// Each case must raise ProjectError naming the place. That place is the whole block when an
// address is missing or the value is not an object. Otherwise it is the field at fault: an ftp
// service address, a sender without @ or with a line break, an unknown key, or a number given for
// an address.
TEST(MvpackCrashReport, AddressesTheRuntimeCouldNotUseAreRefused) {
  const struct {
    nlohmann::json value;
    std::string place;
  } cases[] = {
      {{{"serviceAddress", "http://r.example/"}}, "crashReport"},
      {{{"senderAddress", "a@b"}}, "crashReport"},
      {{{"serviceAddress", "ftp://r.example/"}, {"senderAddress", "a@b"}}, "crashReport.serviceAddress"},
      {{{"serviceAddress", "http://r.example/"}, {"senderAddress", "nobody"}}, "crashReport.senderAddress"},
      {{{"serviceAddress", "http://r.example/"}, {"senderAddress", "a@b\r\nBcc: x@y"}}, "crashReport.senderAddress"},
      {{{"serviceAddress", "http://r.example/"}, {"senderAddress", "a@b"}, {"sender", "a@b"}}, "crashReport.sender"},
      {{{"serviceAddress", 5}, {"senderAddress", "a@b"}}, "crashReport.serviceAddress"},
      {"http://r.example/", "crashReport"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    try {
      ProjectFromJson({{"crashReport", c.value}}, {});
      // Getting here means the invalid block was accepted, which fails the case.
      ADD_FAILURE() << "accepted";
    } catch (const ProjectError& e) {
      bool named = false;
      // One problem naming the place is enough; others may be reported alongside it.
      for (const Problem& problem : e.problems()) named = named || problem.place == c.place;
      EXPECT_TRUE(named) << e.what();
    }
  }
}

}  // namespace
}  // namespace mvpack
