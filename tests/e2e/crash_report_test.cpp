// A running installer meets a write access violation from outside (tests/helpers/crashin starts a
// thread in it at a system function that writes through an invalid pointer): the report lands in
// Install.log at once, the "Illegal Operation" dialog shows it, can copy it and post it, and the
// process ends with the exception's code. A silent run writes the report and shows nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "scenario.h"
#include "web_recorder.h"

namespace mve2e {
namespace {

constexpr std::uint32_t kAccessViolation = 0xC0000005;
constexpr char kTitle[] = "Illegal Operation";

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An installer that stops in its pre-installation batch until `dir`/go exists, after writing
// `dir`/waiting: a run that stands still where the test can reach it.
struct Waiting {
  fs::path dir;
  fs::path exe;
  fs::path log;
};

Waiting WaitingInstaller(const std::string& name, const std::string& service, const std::string& sender) {
  Waiting w;
  w.dir = ScratchDir(name);
  mvpack::Project p = SmallProject(w.dir);
  const std::string waiting = WindowsPathUtf8(w.dir / "waiting");
  const std::string go = WindowsPathUtf8(w.dir / "go");
  p.settings.PreInstallBatch = "echo x> \"" + waiting + "\"\r\n:wait\r\nping -n 2 127.0.0.1 >nul\r\nif not exist \"" +
                               go + "\" goto wait\r\n";
  p.report = {service, sender};
  w.exe = Build(p, w.dir / (name + ".exe")).path;
  w.log = w.dir / "installed" / "Install.log";
  return w;
}

bool WaitForFile(const fs::path& path, int seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

struct Crash {
  std::uint32_t function = 0;  // where the thread started, in the installer's address space
  std::string module;          // the library holding it
};

// Waits for the installer to reach its batch (answering its question whether to install, when it
// runs with windows) and crashes it from outside. The question is told from others only by its class
// and button, so the scenarios that show it run one at a time (tests/e2e/CMakeLists.txt).
Crash CrashIt(const Waiting& w, bool silent = false, bool overflow = false) {
  Crash c;
  if (!silent) {
    EXPECT_EQ(RunUi({"click", "--class", "#32770", "--holding", "Cancel", "--id", "1", "--timeout", "30000"}).status, 0);
  }
  EXPECT_TRUE(WaitForFile(w.dir / "waiting", 60)) << "the installer never reached its batch";
  std::vector<std::string> args = {w.exe.filename().string()};
  if (overflow) args.push_back("--overflow");
  const ToolResult r = RunTool(HelperExe("crashin"), args);
  EXPECT_EQ(r.status, 0) << r.output << r.errors;
  const std::size_t f = r.output.find("function="), m = r.output.find(" module=");
  if (overflow && f != std::string::npos) {
    c.function = static_cast<std::uint32_t>(std::stoul(r.output.substr(f + 9, 8), nullptr, 16));
    return c;
  }
  if (f == std::string::npos || m == std::string::npos) {
    ADD_FAILURE() << r.output;
    return c;
  }
  c.function = static_cast<std::uint32_t>(std::stoul(r.output.substr(f + 9, 8), nullptr, 16));
  c.module = r.output.substr(m + 8, r.output.find_first_of("\r\n", m) - m - 8);
  return c;
}

// A crashed run ends with the exception's own code; under emulation the fault arrives as another
// exception (see ExpectReportOfTheCrash), so only that it ended on an exception code is checked there.
void ExpectCrashExit(const ExitCode& r, std::uint32_t code) {
  EXPECT_FALSE(r.timed_out);
  if (ThirtyTwoBitCodeEmulated()) {
    EXPECT_EQ(r.code & 0xF0000000u, 0xC0000000u) << r.code;
    std::printf("[ note ] 32-bit code runs emulated: the exit code 0x%08X was not checked (the run ended with "
                "0x%08X)\n", static_cast<unsigned>(code), static_cast<unsigned>(r.code));
  } else {
    EXPECT_EQ(r.code, code);
  }
}

// The body of the one report the recorder received.
void OnePostedBody(const WebRecorder& server, std::string& body) {
  const std::string requests = server.Requests();
  ASSERT_EQ(Count(requests, "\"POST /crash "), 1u) << requests;
  body = nlohmann::json::parse(requests.substr(0, requests.find('\n')))["body"];
}

// The value after `label` up to the line's end.
std::string LineValue(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) return "<no " + label + ">";
  const std::size_t start = at + label.size();
  return text.substr(start, text.find("\r\n", start) - start);
}

// What every report of this crash says: the exception, the module holding the faulting address
// (among the modules listed), the write to the invalid address, the registers.
void ExpectReportOfTheCrash(const std::string& report, const Crash& crash) {
  if (ThirtyTwoBitCodeEmulated()) {
    // The emulator hands a 32-bit access violation to Wine as another fault (an illegal instruction):
    // what depends on the fault's kind cannot be checked there, the rest of the report can.
    EXPECT_NE(report.find("Exception: "), std::string::npos) << report;
    EXPECT_EQ(LineValue(report, "Exception code: ").size(), 8u) << report;
    std::printf("[ note ] 32-bit code runs emulated: the access violation's name, code, faulting address, module "
                "and written address were not checked (reported: %s)\n",
                LineValue(report, "Exception code: ").c_str());
  } else {
    EXPECT_NE(report.find("Exception: Access violation\r\n"), std::string::npos) << report;
    EXPECT_EQ(LineValue(report, "Exception code: "), "C0000005");
    EXPECT_EQ(LineValue(report, "Read/write: "), "write");
    const std::uint32_t written =
        static_cast<std::uint32_t>(std::stoul(LineValue(report, "Memory address: "), nullptr, 16));
    EXPECT_GE(written, 0x1000u);
    EXPECT_LT(written, 0x1000u + 68) << "inside the STARTUPINFOW at the given address";
    const std::uint32_t address = static_cast<std::uint32_t>(std::stoul(LineValue(report, "Address: "), nullptr, 16));
    EXPECT_GE(address, crash.function);
    EXPECT_LT(address, crash.function + 0x400) << "the fault is in the function the thread started at";
    EXPECT_EQ(Upper(LineValue(report, "Module: ")), Upper(crash.module));
  }
  for (const char* reg : {"\r\nFlags: ", "\r\n  EAX: ", "\r\n  EIP: ", "\r\n  ESP: ", "\r\n   CS: ", "\r\n   SS: "})
    EXPECT_EQ(LineValue(report, reg).size(), 8u) << reg;
  EXPECT_EQ(LineValue(report, "\r\n  EIP: "), LineValue(report, "Address: "));
  // The module list holds the installer and the faulting library, each with its address range.
  const std::size_t modules = report.find("\r\n\r\nModules:\r\n");
  ASSERT_NE(modules, std::string::npos) << report;
  const std::string list = Upper(report.substr(modules, report.find("\r\nCall Stack:\r\n") - modules));
  EXPECT_NE(list.find(Upper(crash.module)), std::string::npos) << list;
  EXPECT_NE(list.find(".EXE\r\n"), std::string::npos) << list;
}

TEST(CrashReport, TheDialogShowsTheReportCopiesItAndPostsItWithTheAddressEntered) {
  const fs::path server_dir = ScratchDir("crash-server");
  const WebRecorder server(server_dir);
  ASSERT_FALSE(server.base().empty());
  const Waiting w = WaitingInstaller("crash-dialog", server.base() + "/crash", "reports@maker.example");
  WindowsRun run(w.exe, "", 180, w.dir);
  const Crash crash = CrashIt(w);

  // The log has the report before anyone answers the dialog.
  ASSERT_TRUE(WaitForFile(w.log, 30));
  const std::string log = Text(w.log);
  EXPECT_NE(log.find("INSTALLER CRASHED!\r\n"), std::string::npos) << log;
  ExpectReportOfTheCrash(log.substr(log.find("INSTALLER CRASHED!")), crash);

  const ToolResult controls = RunUi({"list", "--title", kTitle, "--timeout", "30000"});
  ASSERT_EQ(controls.status, 0) << "no dialog";
  const std::string& c = controls.output;
  // The report starts as the log's does (under emulation the exception is another than the access violation).
  const std::string report_start = "2703\tEdit\tException: " + LineValue(log, "\r\nException: ") + "  Product: ";
  for (const std::string& line : std::initializer_list<std::string>{
           "2702\tStatic\tWe apologize for the inconvenience, but the program has performed an illegal operation and must "
        "close.  Please report this problem to Quillmore by clicking the \"Inform Us\" button below.",
        report_start,
        "2706\tStatic\tPlease enter your email address.  This is optional but recommended because reproducing the "
        "crash may require a few questions.",
        "2708\tStatic\tComments / steps to reproduce:", "66\tStatic\t",
        "2700\tButton\tInform Us", "2704\tButton\tCopy Report", "2701\tButton\tExit"})
    EXPECT_NE(c.find(line), std::string::npos) << line << "\nin:\n" << c;
  // The e-mail address and the comments start empty (the line ends after the class, however it ends).
  EXPECT_TRUE(c.find("2705\tEdit\t\r") != std::string::npos || c.find("2705\tEdit\t\n") != std::string::npos) << c;
  EXPECT_TRUE(c.find("2707\tEdit\t\r") != std::string::npos || c.find("2707\tEdit\t\n") != std::string::npos) << c;
  EXPECT_NE(RunUi({"state", "--title", kTitle, "--id", "2700"}).output.find("enabled=1"), std::string::npos);
  const ToolResult fit = RunUi({"fit", "--title", kTitle});
  EXPECT_EQ(fit.status, 0) << "a text does not fit its control:\n" << fit.output << fit.errors;

  // "Copy Report" puts the report on the clipboard and leaves the dialog open.
  ASSERT_EQ(RunUi({"click", "--title", kTitle, "--id", "2704"}).status, 0);
  std::string clipboard;
  for (int i = 0; i < 50 && clipboard.find("Call Stack:") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    clipboard = RunUi({"clipboard"}).output;
  }
  ExpectReportOfTheCrash(clipboard, crash);
  EXPECT_EQ(LineValue(clipboard, "Memory address: "), LineValue(log, "Memory address: "));
  EXPECT_EQ(RunUi({"find", "--title", kTitle, "--timeout", "1000"}).status, 0) << "the dialog closed";

  ASSERT_EQ(RunUi({"settext", "--title", kTitle, "--id", "2705", "--text", "me@example.org"}).status, 0);
  ASSERT_EQ(RunUi({"settext", "--title", kTitle, "--id", "2707", "--text", "It broke while waiting."}).status, 0);
  ASSERT_EQ(RunUi({"click", "--title", kTitle, "--id", "2700"}).status, 0);
  ExpectCrashExit(run.Wait(), kAccessViolation);
  fs::create_directories(w.dir / "go");  // ends the batch the installer left behind

  // One post with the four fields.
  std::string body;
  ASSERT_NO_FATAL_FAILURE(OnePostedBody(server, body));
  const auto field = [&](const std::string& name) {
    const std::string head = "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
    const std::size_t at = body.find(head);
    if (at == std::string::npos) return std::string("<no field ") + name + ">";
    const std::size_t start = at + head.size();
    return body.substr(start, body.find("\r\n--AaB03x", start) - start);
  };
  EXPECT_EQ(field("from"), "reports@maker.example");
  EXPECT_EQ(field("subject"), "Exception - Installer 50.0: " + WindowsPathUtf8(w.exe));
  EXPECT_EQ(field("headers"),
            "X-Quillmore-Internal: 2\r\nReply-To: me@example.org\r\nX-Exception-Email: me@example.org");
  const std::string report = field("body");
  ExpectReportOfTheCrash(report, crash);
  EXPECT_NE(report.find("\r\nEmail: me@example.org\r\n\r\nIt broke while waiting."), std::string::npos) << report;
}

TEST(CrashReport, WithoutAnAddressEnteredOnlyTheExtraHeaderLineIsSent) {
  const fs::path server_dir = ScratchDir("crash-server-plain");
  const WebRecorder server(server_dir);
  ASSERT_FALSE(server.base().empty());
  const Waiting w = WaitingInstaller("crash-plain", server.base() + "/crash", "reports@maker.example");
  WindowsRun run(w.exe, "", 180, w.dir);
  CrashIt(w);
  ASSERT_EQ(RunUi({"click", "--title", kTitle, "--id", "2700", "--timeout", "30000"}).status, 0);
  ExpectCrashExit(run.Wait(), kAccessViolation);
  fs::create_directories(w.dir / "go");
  std::string body;
  ASSERT_NO_FATAL_FAILURE(OnePostedBody(server, body));
  EXPECT_NE(body.find("name=\"headers\"\r\n\r\nX-Quillmore-Internal: 2\r\n--AaB03x"), std::string::npos) << body;
  EXPECT_EQ(body.find("Reply-To"), std::string::npos);
  EXPECT_EQ(body.find("Email: "), std::string::npos);
}

TEST(CrashReport, WithoutASenderInformUsIsDisabledAndExitOrCloseEndsTheProcess) {
  const struct {
    const char* name;
    std::vector<std::string> ui;
  } ways[] = {{"crash-exit", {"click", "--title", kTitle, "--id", "2701"}}, {"crash-close", {"close", "--title", kTitle}}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    const Waiting w = WaitingInstaller(way.name, "", "");
    WindowsRun run(w.exe, "", 180, w.dir);
    const Crash crash = CrashIt(w);
    ASSERT_EQ(RunUi({"find", "--title", kTitle, "--timeout", "30000"}).status, 0);
    EXPECT_NE(RunUi({"state", "--title", kTitle, "--id", "2700"}).output.find("enabled=0"), std::string::npos);
    ASSERT_EQ(RunUi(way.ui).status, 0);
    ExpectCrashExit(run.Wait(), kAccessViolation);
    fs::create_directories(w.dir / "go");
    const std::string log = Text(w.log);
    ASSERT_NE(log.find("INSTALLER CRASHED!"), std::string::npos) << log;
    ExpectReportOfTheCrash(log.substr(log.find("INSTALLER CRASHED!")), crash);
  }
}

TEST(CrashReport, ASilentRunWritesTheReportShowsNothingAndEndsWithTheCrashCode) {
  const fs::path server_dir = ScratchDir("crash-server-silent");
  const WebRecorder server(server_dir);
  ASSERT_FALSE(server.base().empty());
  const Waiting w = WaitingInstaller("crash-silent", server.base() + "/crash", "reports@maker.example");
  // Nobody answers anything: the run ends by itself, or a dialog held it until the time-out.
  WindowsRun run(w.exe, "/silent", 90, w.dir);
  const Crash crash = CrashIt(w, true);
  const ExitCode r = run.Wait();
  fs::create_directories(w.dir / "go");
  ExpectCrashExit(r, kAccessViolation);
  const std::string log = Text(w.log);
  ASSERT_NE(log.find("INSTALLER CRASHED!"), std::string::npos) << log;
  ExpectReportOfTheCrash(log.substr(log.find("INSTALLER CRASHED!")), crash);
  EXPECT_EQ(Count(server.Requests(), "/crash"), 0u) << "a silent run posted the report";
}

// A fault on another thread while the report is under way is not reported again: the log keeps the
// one report, and the dialog of the first stays the only one.
TEST(CrashReport, ASecondFaultDuringTheReportIsNotReportedAgain) {
  const Waiting w = WaitingInstaller("crash-twice", "", "");
  WindowsRun run(w.exe, "", 180, w.dir);
  const Crash crash = CrashIt(w);
  ASSERT_EQ(RunUi({"find", "--title", kTitle, "--timeout", "30000"}).status, 0);
  // The second fault ends the process at once with the first one's code: no second report, no second
  // dialog, nothing left waiting.
  const ToolResult second = RunTool(HelperExe("crashin"), {w.exe.filename().string()});
  EXPECT_EQ(second.status, 0) << second.output << second.errors;
  const ExitCode r = run.Wait();
  fs::create_directories(w.dir / "go");
  ExpectCrashExit(r, kAccessViolation);
  const std::string log = Text(w.log);
  EXPECT_EQ(Count(log, "INSTALLER CRASHED!"), 1u) << log;
  EXPECT_EQ(Count(log, "\r\nException code: "), 1u) << log;
  ExpectReportOfTheCrash(log.substr(log.find("INSTALLER CRASHED!")), crash);
}

// A stack overflow is reported like any crash and ends the process with its own code, not with 0.
TEST(CrashReport, AStackOverflowEndsWithItsOwnCode) {
  const Waiting w = WaitingInstaller("crash-overflow", "", "");
  WindowsRun run(w.exe, "/silent", 90, w.dir);
  const Crash crash = CrashIt(w, true, true);
  const ExitCode r = run.Wait();
  fs::create_directories(w.dir / "go");
  ExpectCrashExit(r, 0xC00000FDu);
  const std::string log = Text(w.log);
  if (ThirtyTwoBitCodeEmulated()) {
    EXPECT_NE(log.find("INSTALLER CRASHED!\r\nException: "), std::string::npos) << log;
    std::printf("[ note ] 32-bit code runs emulated: the stack overflow's name and address were not checked\n");
    return;
  }
  EXPECT_NE(log.find("INSTALLER CRASHED!\r\nException: Stack overflow\r\n"), std::string::npos) << log;
  EXPECT_EQ(LineValue(log, "Exception code: "), "C00000FD");
  EXPECT_EQ(std::stoul(LineValue(log, "Address: "), nullptr, 16), crash.function) << "the call that calls itself";
  EXPECT_EQ(log.find("Read/write: "), std::string::npos);
}

}  // namespace
}  // namespace mve2e
