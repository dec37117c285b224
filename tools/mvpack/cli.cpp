/*
 * The mvpack command line: RunCli declares the build, inspect, verify and extract commands with
 * CLI11, rejects unknown names first through UnknownArgument, parses, then runs the chosen
 * command. Exceptions from a command become exit codes: 2 for a corrupt package, 3 for a file that
 * is not an installer, 1 for any other failure, 64 for usage errors. Every result then passes
 * through Flushed, so a failed write to `out` never exits 0. Build reads and checks every input
 * before creating the output, streams into an AtomicOutput committed only after WriteInstaller
 * returns, and reports progress through a ProgressPrinter. Installers to read are memory-mapped by
 * MappedFile.
 */
#include "cli.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>

#include "build.h"
#include "defines.h"
#include "extract.h"
#include "inspect.h"
#include "opened_installer.h"
#include "output_file.h"
#include "project.h"
#include "package/corrupt.h"
#include "package/header.h"
#include "verify.h"

namespace mvpack {

namespace {

// Exit codes of mvpack itself.
constexpr int kUsageError = 64;

// 1 for any failure, 2 for a corrupt package, 3 for a file that is not an installer.
constexpr int kFailed = 1;
constexpr int kCorrupt = 2;
constexpr int kNotInstaller = 3;

// stat comes first, so a folder or device is refused with a clear message; the whole file is then
// read into memory.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw std::runtime_error("cannot read " + path + ": not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// An installer to read, mapped rather than read: installers can be large and are only read.
class MappedFile {
 public:
  // The descriptor is closed right after mmap, because the mapping stays valid without it.
  explicit MappedFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      throw std::runtime_error("cannot read " + path + ": not a file");
    }
    size_ = static_cast<std::size_t>(st.st_size);
    // An empty file is not mapped: data_ stays null and bytes() returns an empty span.
    if (size_ > 0) data_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    // mmap reports failure as MAP_FAILED, not null, so only a real mapping attempt can reach this
    // throw.
    if (data_ == MAP_FAILED) throw std::runtime_error("cannot read " + path);
  }
  // Unmaps only what the constructor mapped, since an empty file has no mapping.
  ~MappedFile() {
    if (size_ > 0) munmap(data_, size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  std::span<const std::uint8_t> bytes() const { return {static_cast<const std::uint8_t*>(data_), size_}; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

// How much mvpack says: -q only errors, -v a progress line per file wherever the output goes; by
// default a progress line rewritten in place when the output is a terminal, and a summary.
enum class Verbosity { kQuiet, kNormal, kVerbose };

// The progress of a build: "read 12/3000 files, 45.2 of 154.0 MiB, 12 s".
class ProgressPrinter {
 public:
  // in_place rewrites one line at a time on the terminal; otherwise each report that changes
  // files_done prints a new line.
  ProgressPrinter(std::ostream& out, bool in_place) : out_(out), in_place_(in_place) {}
  ~ProgressPrinter() {
    // Ends the rewritten line, so the next output starts on a line of its own.
    if (in_place_ && printed_) out_ << "\n";
  }
  void operator()(const BuildProgress& p) {
    const auto now = std::chrono::steady_clock::now();
    const bool file_done = p.files_done != files_done_;
    files_done_ = p.files_done;
    // In place, a report less than 200 ms after the last printed one is skipped, except the one
    // with every file done, so the final line always shows the totals. Otherwise only a change in
    // files_done prints. last_ starts at the clock's epoch, so the first report always prints.
    if (in_place_ ? (now - last_ < std::chrono::milliseconds(200) && p.files_done != p.files_total) : !file_done) return;
    last_ = now;
    char text[160];
    // Bytes are divided by 1 << 20 to give MiB: 47395635 bytes print as 45.2.
    std::snprintf(text, sizeof text, "read %zu/%zu files, %.1f of %.1f MiB, %lld s", p.files_done, p.files_total,
                  static_cast<double>(p.bytes_done) / (1 << 20), static_cast<double>(p.bytes_total) / (1 << 20),
                  static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(now - start_).count()));
    if (in_place_) {
      // "\r" takes the cursor back to the start of the line, so each report overwrites the
      // previous one.
      out_ << "\r" << text << "\x1b[K" << std::flush;
    } else {
      out_ << text << "\n";
    }
    printed_ = true;
  }

 private:
  std::ostream& out_;
  bool in_place_;
  bool printed_ = false;
  std::size_t files_done_ = 0;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_{};
};

// Only std::cout can count as a terminal; any other stream, as in tests, never does.
bool IsTerminal(const std::ostream& out) { return &out == &std::cout && isatty(STDOUT_FILENO) == 1; }

int Build(const std::string& project_path, const std::string& runtime_path, const std::string& output,
          std::size_t threads, const std::vector<std::string>& define_texts, Verbosity verbosity, std::ostream& out) {
  // Everything is read and checked before the output is touched.
  Defines defines;
  for (const std::string& text : define_texts) {
    auto [name, value] = ParseDefine(text);
    // Later -D values for the same name overwrite earlier ones.
    defines[name] = value;  // the last one given counts
  }
  Project project = LoadProject(project_path, defines);
  // Parsed before anything is written, so a bad SOURCE_DATE_EPOCH stops the build without creating
  // an output.
  const std::optional<std::int64_t> epoch = ParseSourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH"));
  DateFilesFromSources(project, epoch);
  const std::vector<std::uint8_t> runtime = ReadAll(runtime_path);
  // Each input is paired with a label naming it: the project, the runtime, and each file's place
  // followed by ".source".
  std::vector<InputFile> inputs = {{"the project", project_path}, {"the runtime", runtime_path}};
  for (std::size_t i = 0; i < project.files.size(); ++i)
    inputs.push_back({project.files[i].place + ".source", project.files[i].source});
  // Runs before AtomicOutput is created, so the output is checked against every input before it is
  // touched.
  CheckOutputPath(output, inputs);

  AtomicOutput file(output);
  std::optional<ProgressPrinter> printer;
  // -v prints a line per file wherever the output goes; the default prints in place only on a
  // terminal; -q prints nothing.
  if (verbosity == Verbosity::kVerbose || (verbosity == Verbosity::kNormal && IsTerminal(out)))
    printer.emplace(out, verbosity != Verbosity::kVerbose);
  BuildOptions options;
  if (printer) options.progress = [&](const BuildProgress& p) { (*printer)(p); };
  options.threads = threads;
  options.source_date_epoch = epoch;
  ChunkCounts chunks;
  options.chunks = &chunks;
  const mv::WrittenInstaller installer =
      WriteInstaller(project, runtime, [&](std::span<const std::uint8_t> b) { file.Write(b); }, options);
  // Reached only when WriteInstaller returns; a throw skips Commit.
  file.Commit();
  // Destroying the printer first ends its in-place line, so the summary starts on a fresh line.
  printer.reset();
  if (verbosity != Verbosity::kQuiet)
    out << output << ": " << installer.size << " bytes, " << installer.header.FileCount() << " file(s); chunks: "
        << chunks.lzma2 << " LZMA2, " << chunks.x86 << " x86 code, " << chunks.stored << " stored ("
        << chunks.stored_at_preset0 << " at preset 0)\n";
  return 0;
}

int Verify(const std::string& installer, std::ostream& out) {
  // The mapping lives only for this statement; VerifyInstaller must be done with the bytes before
  // it returns.
  Verdict v = VerifyInstaller(MappedFile(installer).bytes());
  switch (v.kind) {
    case Verdict::kSound:
      // No newline is added after the message here, unlike the other verdicts.
      out << installer << ": sound\n" << v.message;
      return 0;
    case Verdict::kCorrupt:
      out << installer << ": corrupt installer, code " << v.code << ": " << v.message << "\n";
      return kCorrupt;
    case Verdict::kFatal:
      out << installer << ": refused by the runtime: " << v.message << "\n";
      return kFailed;
    case Verdict::kNotInstaller:
      out << installer << ": " << v.message << "\n";
      return kNotInstaller;
  }
  // Reached only for a kind outside the four cases above.
  return kFailed;
}

// The exit code, unless what was printed could not all be written (a full disk, a closed pipe): a
// listing or a project that is cut short must not pass for a whole one.
int Flushed(std::ostream& out, std::ostream& err, int code) {
  out.flush();
  if (out) return code;
  // errno may be 0 after a failed flush, so EIO's text is used then.
  err << "mvpack: cannot write the output: " << std::strerror(errno ? errno : EIO) << "\n";
  // A write failure turns success into kFailed but keeps any other code as it was.
  return code == 0 ? kFailed : code;
}

// "unknown command ..." or "unknown option ..." for the first argument that names neither, or "".
// The value of an option that takes one is skipped; "--" ends the options.
std::string UnknownArgument(CLI::App& app, const std::vector<std::string>& args) {
  std::size_t at = 0;
  // Options before the command are taken as flags without a value, so each one just moves `at` on.
  while (at < args.size() && args[at].starts_with("-")) {
    const std::string& arg = args[at];
    if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "--version") return {};
    if (!app.get_option_no_throw(arg)) return "unknown option \"" + arg + "\"";
    ++at;  // -q, -v: flags without a value
  }
  // Only options were given: the parser reports the missing command.
  if (at == args.size()) return {};
  const std::string& first = args[at];
  CLI::App* command = nullptr;
  for (CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; }))
    if (sub->get_name() == first) command = sub;
  // Example: "mvpack -q bild x" stops here with unknown command "bild".
  if (!command) return "unknown command \"" + first + "\" (commands: build, inspect, verify, extract)";
  for (std::size_t i = at + 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    // Positional arguments and a lone "-" are not options and are passed over.
    if (!arg.starts_with("-") || arg == "-") continue;
    // "--threads=4" is looked up as "--threads"; its value is attached, so nothing is skipped
    // below.
    const std::string name = arg.substr(0, arg.find('='));
    if (name == "-h" || name == "--help") continue;
    const CLI::Option* option = command->get_option_no_throw(name);
    // "-Dfoo=bar" is looked up as "-Dfoo", which is not found, so it is accepted when "-D" takes a
    // value.
    if (!option && !name.starts_with("--") && name.size() > 2) {  // a short option with its value attached
      const CLI::Option* short_option = command->get_option_no_throw(name.substr(0, 2));
      if (short_option && short_option->get_type_size() != 0) continue;
    }
    if (!option && app.get_option_no_throw(name)) continue;  // -q, -v after the command
    if (!option) return "unknown option \"" + name + "\" for " + first;
    // "--threads 4": the option takes a value given as the next argument, so that argument is
    // skipped and not read as an option.
    if (option->get_type_size() != 0 && name.size() == arg.size()) ++i;  // its value
  }
  return {};
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  CLI::App app{"mvpack: builds, inspects, verifies and extracts Marevault Setup installers", "mvpack"};
  // Exactly one command must be given.
  app.require_subcommand(1);
  app.fallthrough();  // the commands pass -q and -v on, so they may also follow the command

  std::string project, output, installer, folder, runtime;
  auto* build = app.add_subcommand("build", "Build an installer from a project file");
  build->add_option("project", project, "Project file (JSON)")->required();
  build->add_option("-o,--output", output, "Installer to write")->required();
  build->add_option("--runtime", runtime, "The runtime executable (mvsetup.exe) to add the package to")
      ->required();
  std::size_t threads = 0;
  build->add_option("--threads", threads, "Chunks compressed at the same time (default: one per core)");
  std::vector<std::string> defines;
  build->add_option("-D,--define", defines, "NAME=VALUE: replaces ${NAME} in the project's texts (repeatable)")
      ->allow_extra_args(false);
  auto* inspect = app.add_subcommand("inspect", "Print an installer's package as a project file");
  inspect->add_option("installer", installer, "Installer to read")->required();
  auto* verify = app.add_subcommand("verify", "Run every integrity check of the runtime offline");
  verify->add_option("installer", installer, "Installer to check")->required();
  auto* extract = app.add_subcommand("extract", "Extract the files of an installer");
  extract->add_option("installer", installer, "Installer to read")->required();
  auto* extract_folder = extract->add_option("-o,--output", folder, "Folder to write the files under");
  bool list = false;
  auto* list_flag = extract->add_flag("--list", list, "Print kind, flags, mode, size, date and target of every file");
  // -o and --list cannot be given together.
  extract_folder->excludes(list_flag);

  app.set_version_flag("--version", std::string("mvpack, package format ") + mv::kPackageVersion);
  bool quiet = false, verbose = false;
  auto* quiet_flag = app.add_flag("-q,--quiet", quiet, "Print errors only");
  app.add_flag("-v,--verbose", verbose, "Print a progress line per file while building")->excludes(quiet_flag);

  // Unknown commands and options are named as such; the parser alone would first ask for what is
  // missing ("A subcommand is required", "project is required").
  if (const std::string unknown = UnknownArgument(app, args); !unknown.empty()) {
    err << "mvpack: " << unknown << "\nRun 'mvpack --help' for usage.\n";
    return kUsageError;
  }
  // CLI11's parse taking a std::vector expects the arguments in reverse order.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForVersion&) {
    out << app.version() << "\n";
    return Flushed(out, err, 0);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return Flushed(out, err, 0);
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return Flushed(out, err, 0);
  } catch (const CLI::ParseError& e) {
    err << "mvpack: " << e.what() << "\n" << "Run 'mvpack --help' for usage.\n";
    return kUsageError;
  }

  // -q and -v exclude each other, so at most one of them is set.
  const Verbosity verbosity = quiet ? Verbosity::kQuiet : verbose ? Verbosity::kVerbose : Verbosity::kNormal;
  const auto run = [&]() -> int {
    try {
      if (build->parsed()) return Build(project, runtime, output, threads, defines, verbosity, out);
      if (verify->parsed()) return Verify(installer, out);
      if (extract->parsed()) {
        // Listing turns any nonzero result from ListInstaller into kFailed.
        if (list) return ListInstaller(MappedFile(installer).bytes(), out) == 0 ? 0 : kFailed;
        // Without --list an output folder is required; CLI11 marks -o as optional, so this check
        // is made here.
        if (folder.empty()) {
          err << "mvpack extract: give the folder to write to with -o, or --list\n";
          return kUsageError;
        }
        const ExtractSummary done = ExtractInstaller(MappedFile(installer).bytes(), folder);
        if (verbosity != Verbosity::kQuiet) out << folder << ": " << done.files << " file(s), " << done.bytes << " bytes\n";
        return 0;
      }
      if (inspect->parsed()) {
        // The project is printed as JSON with an indent of 2.
        out << InspectInstaller(MappedFile(installer).bytes()).dump(2) << "\n";
        return 0;
      }
    } catch (const mv::CorruptPackage& e) {
      // Only the read commands name `installer`, which stays empty during a build.
      err << "mvpack: " << installer << ": corrupt installer, code " << e.code() << ": " << CorruptText(e) << "\n";
      return kCorrupt;
    } catch (const NotAnInstaller& e) {
      err << "mvpack: " << installer << ": " << e.what() << "\n";
      return kNotInstaller;
    } catch (const std::exception& e) {
      err << "mvpack: " << e.what() << "\n";
      return kFailed;
    }
    // Reached only when none of the four commands reports being parsed.
    return kUsageError;
  };
  // The run's output is flushed last, so a listing or project cut short by a full disk exits
  // nonzero.
  return Flushed(out, err, run());
}

}  // namespace mvpack
