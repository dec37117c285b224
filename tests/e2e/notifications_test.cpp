// Milestone notifications against a web server on the loopback interface: what an installation,
// its uninstallation and a failed installation send, in which order, and that a server that never
// answers holds the exit only for the notifications' bound.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "package/settings.h"
#include "uninstall_scenario.h"
#include "web_recorder.h"

namespace mve2e {
namespace {

// The session number a recorded request line carries after "s=", empty when it has none.
std::string SessionOf(const std::string& requests, const std::string& start) {
  // Example: for start "GET /started", a log holding "GET /started?v=3.1&s=17 HTTP/1.0" gives
  // "17"; the digits end at the first non-digit, or at the end of the log.
  const std::size_t at = requests.find(start);
  if (at == std::string::npos) return {};
  const std::size_t s = requests.find("s=", at);
  return requests.substr(s + 2, requests.find_first_not_of("0123456789", s + 2) - s - 2);
}

TEST(Notifications, AnInstallationAndItsUninstallationAnnounceThemselvesInOrder) {
  const WebRecorder server(ScratchDir("notify-server"));
  ASSERT_FALSE(server.base().empty());
  // The addresses carry %version% and %Session% placeholders; the checks below expect the
  // installer to fill them with the display version 3.1 and one session number shared by both
  // notifications.
  const Installed i = Install("notify-install", [&](mvpack::Project& p, const fs::path&) {
    p.settings.DisplayVersion = "3.1";
    p.settings.StartedUrl = server.base() + "/started?v=%version%&s=%Session%";
    p.settings.InstalledUrl = server.base() + "/installed?s=%Session%";
    p.settings.FailureUrl = server.base() + "/failed";
    p.settings.CancelUrl = server.base() + "/cancelled";
    p.settings.NotifyURL = server.base() + "/uninstalled?v=%version%";
  });
  ASSERT_FALSE(HasFailure());
  std::string requests = server.Requests();
  // The recorder's log quotes each request line, so the leading quote anchors a match to the start
  // of a request.
  const std::size_t started = requests.find("\"GET /started?v=3.1&s=");
  const std::size_t installed = requests.find("\"GET /installed?s=");
  ASSERT_NE(started, std::string::npos) << requests;
  ASSERT_NE(installed, std::string::npos) << requests;
  EXPECT_LT(started, installed) << "delivered in the order they were queued";
  EXPECT_FALSE(SessionOf(requests, "\"GET /started").empty());
  EXPECT_EQ(SessionOf(requests, "\"GET /started"), SessionOf(requests, "\"GET /installed")) << requests;
  // Exactly two requests means that the failure and cancel addresses, both set above, went unused.
  EXPECT_EQ(Count(requests, "\"GET "), 2u) << "a sound run sends neither the failure nor the cancel address";

  const ExitCode r = RunUninstallString(i.key, i.folder);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 0u);
  requests = server.Requests();
  // The uninstaller's address must arrive exactly once, with the version filled in and nothing
  // after it in the query.
  EXPECT_EQ(Count(requests, "\"GET /uninstalled?v=3.1 HTTP/1.0\""), 1u) << requests;
}

TEST(Notifications, AFailedInstallationPostsItsProblemReportOnce) {
  const fs::path dir = ScratchDir("notify-failure");
  const WebRecorder server(dir);
  ASSERT_FALSE(server.base().empty());
  mvpack::Project project = SmallProject(dir);
  project.settings.FailureUrl = server.base() + "/failed";
  project.settings.DefaultInstallDir = WindowsPath(dir / "product");
  const Built sound = Build(project, dir / "sound.exe");
  mv::Bytes bytes = sound.installer.file;
  // Flips one bit in the middle of the packed data, the spot for which
  // DamagedInstallersExitTwoWithTheCodeVerifyReports expects code 55.
  bytes.at(sound.installer.section.raw_offset + sound.installer.header.SettingsEnd() +
           static_cast<std::size_t>(sound.installer.header.data_size) / 2) ^= 0x10;
  WriteAll(dir / "damaged.exe", bytes);
  const ExitCode r = RunWindows(dir / "damaged.exe", "/silent", 90, dir);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 2u);
  const std::string requests = server.Requests();
  EXPECT_EQ(Count(requests, "\"POST /failed HTTP/1.0\""), 1u) << requests;
  EXPECT_NE(requests.find("multipart/form-data; boundary=AaB03x"), std::string::npos) << requests;
  // The recorder logs the body with CR and LF written as escape sequences, hence the doubled
  // backslashes in these needles.
  EXPECT_NE(requests.find("--AaB03x\\r\\nContent-Disposition: form-data; name=\\\"problems\\\"\\r\\n\\r\\nE2E Product"),
            std::string::npos)
      << requests;
  EXPECT_NE(requests.find("\\r\\nInstaller version: 50.0\\r\\n"), std::string::npos) << requests;
  EXPECT_NE(requests.find("Error code: 55"), std::string::npos) << requests;
  EXPECT_NE(requests.find("--AaB03x--\\r\\n"), std::string::npos) << requests;
}

// A silent run of a product with an install password cannot ask for it and ends as cancelled: it
// announces the cancellation, and never the start of an installation that did not begin.
TEST(Notifications, ACancelledRunSendsTheCancelAddress) {
  const fs::path dir = ScratchDir("notify-cancel");
  const WebRecorder server(dir);
  ASSERT_FALSE(server.base().empty());
  mvpack::Project project = SmallProject(dir);
  project.settings.InstallPassword = u"secret";
  project.settings.StartedUrl = server.base() + "/started";
  project.settings.CancelUrl = server.base() + "/cancelled?s=%Session%";
  const ExitCode r = RunWindows(Build(project, dir / "setup.exe").path, "/silent", 90, dir);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 12u);
  const std::string requests = server.Requests();
  EXPECT_EQ(Count(requests, "\"GET /cancelled?s="), 1u) << requests;
  // Counting the bare /started path rules out the start address in any form.
  EXPECT_EQ(Count(requests, "/started"), 0u) << requests;
}

TEST(Notifications, AServerThatNeverAnswersHoldsTheExitOnlyForTheBound) {
  const fs::path dir = ScratchDir("notify-hang");
  const WebRecorder server(dir);
  ASSERT_FALSE(server.base().empty());
  mvpack::Project project = SmallProject(dir);
  // The installation must still finish with exit 0 even though this start notification goes to
  // /hang.
  project.settings.StartedUrl = server.base() + "/hang";
  project.settings.InstalledUrl = server.base() + "/installed";
  // The clock starts before the build, so the 150 s bound covers the build, Wine's start and the
  // held notification together, well inside the 240 s run time-out.
  const auto start = std::chrono::steady_clock::now();
  const ExitCode r = RunWindows(Build(project, dir / "setup.exe").path, "/silent", 240, dir);
  ASSERT_FALSE(r.timed_out);
  EXPECT_EQ(r.code, 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(150));
  // At least one request must reach the server, which shows that the time was spent waiting on it
  // rather than skipping it.
  EXPECT_GE(Count(server.Requests(), "\"GET /hang"), 1u) << server.Requests();
}

}  // namespace
}  // namespace mve2e
