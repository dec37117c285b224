// The end-to-end harness: runs Windows programs in the Wine session that scripts/test started
// (scripts/wine-session), with a time-out on every wait and cleanup by process id.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mve2e {

namespace fs = std::filesystem;

// Folders of this checkout and of the win32 build tree.
fs::path SourceDir();
fs::path Win32Dir();
fs::path HelperExe(const std::string& name);  // tests/helpers program in the win32 tree
fs::path RuntimeExe();                         // the bare runtime
fs::path ScratchDir(const std::string& name);  // fresh, empty folder under build/e2e

// Whether Wine's 32-bit side runs under a user-mode emulator on this machine (scripts/x86-32 says).
// What the emulator cannot give, such as the exception code of a 32-bit access violation, is
// checked only where the code runs natively.
bool ThirtyTwoBitCodeEmulated();

struct ExitCode {
  bool timed_out = false;
  std::uint32_t code = 0;
};

// A Linux process started by the harness, in a process group of its own. The destructor kills the
// group if it is still running.
class Process {
 public:
  // With `errors_file`, the standard error goes to that file instead of the harness's own.
  Process(const std::vector<std::string>& argv, bool capture_output, const fs::path& errors_file = {});
  Process(Process&&) noexcept;
  Process& operator=(Process&&) = delete;
  ~Process();
  // Waits at most `seconds`; on time-out the group is killed and nullopt returned. Otherwise the
  // wait status's exit code.
  std::optional<int> Wait(int seconds);
  // Reads the captured output until it contains `text` (true) or `seconds` pass (false); the
  // process keeps running either way.
  bool WaitForOutput(const std::string& text, int seconds);
  const std::string& output() const { return output_; }

 private:
  void Drain(bool block);
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string output_;
};

// Wine's debug channels for one run (e.g. "fixme+hnetcfg") and the file that receives their output.
struct WineDebug {
  std::string channels;
  fs::path file;
};

// Runs a Windows program with its command-line arguments exactly as given (appended verbatim after
// the quoted program path) and returns its exact 32-bit exit code.
class WindowsRun {
 public:
  WindowsRun(const fs::path& exe, const std::string& arguments, int timeout_seconds = 60,
             const fs::path& working_folder = {}, const std::string& dll_overrides = {},
             const WineDebug& debug = {});
  ExitCode Wait();

 private:
  fs::path code_file_;
  int timeout_;
  Process process_;
};

ExitCode RunWindows(const fs::path& exe, const std::string& arguments, int timeout_seconds = 60,
                    const fs::path& working_folder = {}, const std::string& dll_overrides = {},
                    const WineDebug& debug = {});

// Runs a Windows console program (arguments quoted by Wine) and returns its exit status and output.
struct ToolResult {
  int status = -1;  // -1 on time-out
  std::string output;
  std::string errors;  // what the tool (or Wine, starting it) wrote to standard error
};
ToolResult RunTool(const fs::path& exe, const std::vector<std::string>& args, int timeout_seconds = 30);

// Runs the UI helper (tests/helpers/mvui). It names every failure of its own on standard error
// ("mvui: ..." or its usage); a run that failed without a word from it, on either stream, never started (Wine under emulation, rarely, ends
// before starting a program), so it is started once more, after saying so.
ToolResult RunUi(const std::vector<std::string>& args, int timeout_seconds = 30);

}  // namespace mve2e
