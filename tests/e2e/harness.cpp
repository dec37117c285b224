/*
 * Starts Linux child processes for the end-to-end tests, each in a process group of its own so
 * that killing the group also reaches the Wine processes under it, and collects their exit status
 * and, on request, their standard output through a non-blocking pipe. Windows programs run through
 * scripts/wine-run, which writes the exit code or the word timeout to a per-run code file that
 * WindowsRun::Wait reads and then deletes. Console tools run through scripts/wine-exec.
 */
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace mve2e {

fs::path SourceDir() { return MV_SOURCE_DIR; }
fs::path Win32Dir() { return SourceDir() / "build" / "win32"; }
fs::path HelperExe(const std::string& name) { return Win32Dir() / "tests" / "helpers" / (name + ".exe"); }
fs::path RuntimeExe() { return Win32Dir() / "src" / "mvsetup.exe"; }

// Wipes whatever an earlier run left under the same name, so each call starts from an empty
// folder.
fs::path ScratchDir(const std::string& name) {
  fs::path dir = SourceDir() / "build" / "e2e" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

bool ThirtyTwoBitCodeEmulated() {
  // Runs the script once per test process and keeps the answer; a failing or timed-out script
  // throws, since nullopt compares unequal to 0.
  static const bool emulated = [] {
    Process mode({(SourceDir() / "scripts" / "x86-32").string(), "mode"}, true);
    if (mode.Wait(30) != 0) throw std::runtime_error("scripts/x86-32 mode failed");
    return mode.output().starts_with("emulated");
  }();
  return emulated;
}

Process::Process(const std::vector<std::string>& argv, bool capture_output, const fs::path& errors_file) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int pipe_fds[2] = {-1, -1};
  // The child's standard output becomes the pipe's write end, and the child closes both original
  // descriptors, so only it and its descendants hold the pipe.
  if (capture_output) {
    if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  }
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!errors_file.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Group 0 makes a new group whose id equals the child's pid, which kill(-pid_, ...) in Wait and
  // the destructor relies on.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  int rc = posix_spawnp(&pid_, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // Closing the parent's write end lets reads see end of file once every writer has exited;
  // non-blocking reads let Drain stop as soon as the pipe is empty.
  if (capture_output) {
    close(pipe_fds[1]);
    out_fd_ = pipe_fds[0];
    fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  }
  if (rc != 0) {
    pid_ = -1;
    throw std::runtime_error("cannot start " + argv[0]);
  }
}

Process::Process(Process&& other) noexcept
    : pid_(other.pid_), out_fd_(other.out_fd_), output_(std::move(other.output_)) {
  other.pid_ = -1;
  other.out_fd_ = -1;
}

Process::~Process() {
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
}

// With block, each round first polls for up to 50 ms, so callers that loop on Drain do not spin; a
// read of 0 (end of file) or -1 (empty pipe) ends the call.
void Process::Drain(bool block) {
  if (out_fd_ < 0) return;
  char buffer[4096];
  for (;;) {
    if (block) {
      pollfd p{out_fd_, POLLIN, 0};
      poll(&p, 1, 50);
    }
    ssize_t n = read(out_fd_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<size_t>(n));
      continue;
    }
    return;
  }
}

// Polls instead of blocking in waitpid, so the pipe keeps being drained while the child runs.
std::optional<int> Process::Wait(int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    Drain(true);
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      Drain(false);
      // A killed child is reported shell-style, so SIGKILL (9) gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return std::nullopt;
    }
    if (out_fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool Process::WaitForOutput(const std::string& text, int seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (output_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Drain(true);
  }
  return true;
}

namespace {
// Joins the pid with a per-process counter, e.g. 4242-1.txt then 4242-2.txt, so test binaries
// running side by side share the folder without colliding.
fs::path NewCodeFile() {
  static int counter = 0;
  fs::path dir = SourceDir() / "build" / "e2e" / "codes";
  fs::create_directories(dir);
  return dir / (std::to_string(getpid()) + "-" + std::to_string(++counter) + ".txt");
}

// For a 60 s run in folder D this gives wine-run --timeout 60 --code-file F --cwd D -- exe args,
// with the arguments string kept as a single argv element.
std::vector<std::string> WineRunArgs(const fs::path& code_file, int timeout, const fs::path& exe,
                                     const std::string& arguments, const fs::path& folder,
                                     const std::string& overrides, const WineDebug& debug) {
  std::vector<std::string> argv = {(SourceDir() / "scripts" / "wine-run").string(), "--timeout",
                                   std::to_string(timeout), "--code-file", code_file.string()};
  if (!folder.empty()) argv.insert(argv.end(), {"--cwd", folder.string()});
  if (!overrides.empty()) argv.insert(argv.end(), {"--dll-overrides", overrides});
  if (!debug.channels.empty())
    argv.insert(argv.end(), {"--wine-debug", debug.channels, "--debug-file", debug.file.string()});
  argv.insert(argv.end(), {"--", exe.string()});
  if (!arguments.empty()) argv.push_back(arguments);
  return argv;
}
}  // namespace

// code_file_ is declared before process_, so it is already set when process_'s initializer passes
// it on.
WindowsRun::WindowsRun(const fs::path& exe, const std::string& arguments, int timeout_seconds,
                       const fs::path& working_folder, const std::string& dll_overrides, const WineDebug& debug)
    : code_file_(NewCodeFile()),
      timeout_(timeout_seconds),
      process_(WineRunArgs(code_file_, timeout_seconds, exe, arguments, working_folder, dll_overrides, debug), false) {}

ExitCode WindowsRun::Wait() {
  // wine-run ends the Windows program at the time-out itself; the extra margin covers Wine's start.
  auto status = process_.Wait(timeout_ + 60);
  std::ifstream in(code_file_);
  std::string text;
  in >> text;
  fs::remove(code_file_);
  // A harness time-out (nullopt) and the wrapper's own timeout word both count as timed out, with
  // code 0.
  if (!status || text == "timeout") return {true, 0};
  if (text.empty()) throw std::runtime_error("wine-run reported no exit code");
  return {false, static_cast<std::uint32_t>(std::stoul(text))};
}

ExitCode RunWindows(const fs::path& exe, const std::string& arguments, int timeout_seconds,
                    const fs::path& working_folder, const std::string& dll_overrides, const WineDebug& debug) {
  return WindowsRun(exe, arguments, timeout_seconds, working_folder, dll_overrides, debug).Wait();
}

ToolResult RunTool(const fs::path& exe, const std::vector<std::string>& args, int timeout_seconds) {
  std::vector<std::string> argv = {(SourceDir() / "scripts" / "wine-exec").string(), exe.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  fs::path errors_file = NewCodeFile();
  std::string errors;
  std::optional<int> status;
  std::string output;
  {
    Process p(argv, true, errors_file);
    status = p.Wait(timeout_seconds);
    output = p.output();
  }
  {
    std::ifstream in(errors_file, std::ios::binary);
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::remove(errors_file);
  return {status ? *status : -1, std::move(output), std::move(errors)};
}

ToolResult RunUi(const std::vector<std::string>& args, int timeout_seconds) {
  ToolResult r = RunTool(HelperExe("mvui"), args, timeout_seconds);
  // A positive status with no message from the helper itself and no output is retried once; "mvui:
  // ..." on standard error, or a time-out's -1, is returned as is.
  const bool its_own = r.errors.find("mvui: ") != std::string::npos || r.errors.find("usage: mvui") != std::string::npos;
  if (r.status > 0 && !its_own && r.output.empty()) {
    std::printf("[ note ] the UI helper ended with %d before it ran (%s); starting it once more\n", r.status,
                r.errors.c_str());
    r = RunTool(HelperExe("mvui"), args, timeout_seconds);
  }
  return r;
}

}  // namespace mve2e
