/*
 * Writes the build's output without ever damaging an existing file. CheckOutputPath runs first and
 * refuses paths that are not plain files or that name an input. AtomicOutput then creates a
 * temporary file in the output's folder, takes Write calls, and on Commit flushes it, renames it
 * over the output and flushes the folder. Both the constructor and the signal handler use global
 * state: a static path buffer, a pending flag, an in-use flag and the saved earlier handlers. That
 * state allows only one AtomicOutput at a time and lets SIGINT, SIGTERM or SIGHUP remove the
 * temporary file.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace mvpack {

namespace fs = std::filesystem;

namespace {

// Messages read as "what path: reason", with the reason taken from strerror of the saved errno.
[[noreturn]] void Fail(const std::string& what, const fs::path& path, int error) {
  throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

// The temporary file a signal must remove. The handler may run on any thread (the compression
// threads too), so the path sits in static storage and the handler only calls unlink and raise.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
// A fixed buffer means the handler needs no allocation; InstallCleanup refuses any path of 4096
// bytes or more.
char g_pending_path[4096];
// Raised only once open has created the file, so the handler never unlinks a name this process did
// not create.
std::atomic<bool> g_pending{false};
// Guards the single set of globals above; a second AtomicOutput would overwrite the first one's
// path and saved handlers.
std::atomic<bool> g_in_use{false};
struct sigaction g_previous[std::size(kCleanupSignals)];

extern "C" void RemovePendingAndDie(int signal_number) {
  // exchange makes sure the file is unlinked at most once, even if the handler runs twice.
  if (g_pending.exchange(false)) unlink(g_pending_path);
  // The default action ends the process with the signal, as the caller of mvpack expects.
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void InstallCleanup(const fs::path& temporary) {
  const std::string& text = temporary.native();
  if (text.size() >= sizeof g_pending_path) throw std::runtime_error("output path too long: " + text);
  std::memcpy(g_pending_path, text.c_str(), text.size() + 1);
  struct sigaction action {};
  action.sa_handler = RemovePendingAndDie;
  sigemptyset(&action.sa_mask);
  // The three cleanup signals are blocked while the handler runs, so a second one cannot interrupt
  // it partway.
  for (int s : kCleanupSignals) sigaddset(&action.sa_mask, s);
  // Called again on each naming attempt; RemoveCleanup runs between attempts, so g_previous always
  // holds the handlers from before the first call.
  for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i)
    sigaction(kCleanupSignals[i], &action, &g_previous[i]);
}

void RemoveCleanup() {
  // The flag is cleared before the old handlers are restored; by then the temporary file has been
  // renamed or unlinked.
  g_pending = false;
  for (std::size_t i = 0; i < std::size(kCleanupSignals); ++i) sigaction(kCleanupSignals[i], &g_previous[i], nullptr);
}

std::string RandomSuffix() {
  std::uint8_t bytes[8];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked for or be interrupted, so the loop keeps going
  // until it has all 8 bytes.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("cannot draw a random name for a temporary file beside", "the output", errno);
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // Each byte becomes two lowercase hex digits, high nibble first, giving 16 characters: 0x3f
  // gives "3f".
  for (std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

fs::path FolderOf(const fs::path& output) {
  // "setup.exe" has no parent, so "." is used; "out/setup.exe" gives "out".
  return output.has_parent_path() ? output.parent_path() : fs::path(".");
}

}  // namespace

void CheckOutputPath(const fs::path& output, std::span<const InputFile> inputs) {
  // A path ending in a separator, such as "out/", has no file name.
  if (output.empty() || !output.has_filename()) throw std::runtime_error("output \"" + output.string() + "\" names no file");
  struct stat folder {};
  if (stat(FolderOf(output).c_str(), &folder) != 0) Fail("cannot write into the folder of", output, errno);
  if (!S_ISDIR(folder.st_mode)) throw std::runtime_error("cannot write " + output.string() + ": its folder is not a folder");
  struct stat st {};
  // lstat sees a symbolic link itself, not its target. When the output does not exist, nothing can
  // clash, so the input check is skipped.
  if (lstat(output.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    Fail("cannot look at the output", output, errno);
  }
  if (S_ISLNK(st.st_mode))
    throw std::runtime_error("output " + output.string() + " is a symbolic link; give the file itself");
  if (!S_ISREG(st.st_mode))
    throw std::runtime_error("output " + output.string() + " is not a regular file (a folder or a device); not written");
  for (const InputFile& input : inputs) {
    struct stat in {};
    // An input that cannot be stat'ed is not compared. Device and inode together identify the file
    // under any name.
    if (stat(input.path.c_str(), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino)
      throw std::runtime_error("output " + output.string() + " is " + input.role + " (" + input.path.string() +
                               "); an input is never overwritten");
  }
}

AtomicOutput::AtomicOutput(const fs::path& output) : output_(output) {
  // A second instance throws before the try block, so it leaves the first instance's claim in
  // place.
  if (g_in_use.exchange(true)) throw std::logic_error("one AtomicOutput at a time");
  try {
    mode_t mode = 0666;
    struct stat existing {};
    // Only the permission bits, setuid, setgid and sticky included, are kept from the file being
    // replaced.
    if (stat(output.c_str(), &existing) == 0) mode = existing.st_mode & 07777;
    // Attempts 0 to 10 each use a fresh random name; only EEXIST leads to another attempt.
    for (int attempt = 0;; ++attempt) {
      temporary_ = FolderOf(output) / ("." + output.filename().string() + "." + RandomSuffix() + ".tmp");
      // The handlers go in before the file exists; g_pending is raised only after open succeeds.
      InstallCleanup(temporary_);
      // O_EXCL and O_NOFOLLOW stop open from reusing an existing file or following a link placed
      // under the chosen name.
      fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd_ >= 0) break;
      const int error = errno;
      RemoveCleanup();
      if (error != EEXIST || attempt == 10) Fail("cannot create a temporary file beside", output, error);
    }
    g_pending = true;
    // An installer that replaces an earlier one keeps its permissions.
    if (mode != 0666 && fchmod(fd_, mode) != 0) Fail("cannot set the permissions of", temporary_, errno);
  } catch (...) {
    // Discard removes only a file that was actually opened, and it always releases g_in_use.
    Discard();
    throw;
  }
}

AtomicOutput::~AtomicOutput() {
  if (!committed_) Discard();
}

void AtomicOutput::Discard() noexcept {
  // fd_ is -1 both before creation and after Commit, so in those cases Discard only clears
  // g_in_use.
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
    unlink(temporary_.c_str());
    RemoveCleanup();
  }
  g_in_use = false;
}

void AtomicOutput::Write(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // write may write only part of the bytes; the span moves past what was written. A return of 0
    // is reported as EIO.
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail("cannot write", temporary_, n < 0 ? errno : EIO);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
}

void AtomicOutput::Commit() {
  // The data reaches the disk before the rename, so the output is never replaced by an incomplete
  // file.
  if (fsync(fd_) != 0) Fail("cannot write", temporary_, errno);
  const int fd = fd_;
  // fd_ is cleared before close so that Discard cannot close it again; for that reason the failure
  // paths below unlink the file and restore the handlers themselves.
  fd_ = -1;
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temporary_.c_str());
    RemoveCleanup();
    Fail("cannot write", temporary_, error);
  }
  // The temporary file is in the output's folder, so rename replaces the output in a single step.
  if (rename(temporary_.c_str(), output_.c_str()) != 0) {
    const int error = errno;
    unlink(temporary_.c_str());
    RemoveCleanup();
    Fail("cannot put the installer in place at", output_, error);
  }
  committed_ = true;
  RemoveCleanup();
  // The destructor skips Discard once the output is committed, so the claim is released here.
  g_in_use = false;
  // The rename itself is on disk once the folder is.
  const int folder = open(FolderOf(output_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure to flush the folder is ignored: the output is already in place.
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
}

}  // namespace mvpack
