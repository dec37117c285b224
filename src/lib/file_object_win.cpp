/*
 * Opens, reads, writes, seeks and deletes one file through the Windows handle a FileObject holds.
 * Open decodes the flag word into access, sharing, creation mode and placement, may create a
 * temporary file and keep its handle, retries failed opens, and records any failure through Fail;
 * with the fatal flag it calls FatalError instead of returning. Read, Write, Seek, Verify and
 * CloseAndDelete report failures through FailText. Both record a text and a system error and also
 * set the thread's last error, so callers may read either. The path of the last Open is kept after
 * Close, which is what CloseAndDelete deletes.
 */
#include "lib/file_object_win.h"

#include <algorithm>
#include <vector>

#include "lib/fatal.h"
#include "lib/wide_win.h"
#include "base/format.h"
#include "base/text.h"
#include "lib/temp_file_win.h"

namespace mv {

namespace {

// Largest single ReadFile or WriteFile request: bigger transfers are split, so a 2.5 MiB read
// takes three calls (1 MiB, 1 MiB, 0.5 MiB).
constexpr DWORD kBlock = 1u << 20;

std::string Narrow(const std::u16string& text) { return Utf16ToUtf8(text); }

// Facts for MapOpenError to pick a result after a failed open. The folder and read-only fields are
// filled only when the path's attributes can be read; otherwise they keep their initial values.
OpenFailureFacts GatherFacts(const std::u16string& path, bool write) {
  OpenFailureFacts f;
  f.valid_name = IsValidPathName(path);
  f.write_requested = write;
  DWORD attributes = GetFileAttributesW(W(path));
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    f.path_is_folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    f.file_read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  }
  if (HasDriveLetter(path)) {
    // For "d:\x\y" this builds the null-terminated root "d:\", and DRIVE_NO_ROOT_DIR then means
    // the drive does not exist.
    wchar_t root[4] = {static_cast<wchar_t>(path[0]), L':', L'\\', 0};
    f.drive_missing = GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR;
  }
  return f;
}

// The temporary folder, or the current folder when the system names none.
std::u16string TemporaryFolder() {
  std::u16string folder = UserTempFolder();
  return folder.empty() ? u".\\" : folder;
}

// "C:\a\b.txt" gives "C:\a" (no trailing separator); a bare name with no separator gives ".".
std::u16string FolderOf(const std::u16string& path) {
  std::size_t slash = path.find_last_of(u"\\/");
  return slash == std::u16string::npos ? u"." : path.substr(0, slash);
}

}  // namespace

// A leading '|' marks UTF-8: "|abc" is converted from UTF-8 without the bar. Anything else is
// taken in the system ANSI code page, measured first and then converted; a failed measurement
// gives an empty path.
std::u16string WidenNarrowPath(std::string_view narrow) {
  if (!narrow.empty() && narrow[0] == '|') return Utf8ToUtf16(narrow.substr(1));
  if (narrow.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), wide.data(), n);
  return U(wide);
}

// Returns the code it was given, so callers can write `return Fail(...)`.
int FileObject::Fail(int code, DWORD system_error) {
  failure_ = ResultText(code);
  system_error_ = system_error;
  SetLastError(system_error);
  return code;
}

bool FileObject::FailText(std::string text, DWORD system_error) {
  failure_ = std::move(text);
  system_error_ = system_error;
  SetLastError(system_error);
  return false;
}

int FileObject::Open(std::string_view narrow_path, std::uint32_t flags, std::uint32_t attributes) {
  // The converted path is passed on with kWidePath added to the caller's flags.
  return Open(std::u16string_view(WidenNarrowPath(narrow_path)), flags | open_flags::kWidePath, attributes);
}

int FileObject::Open(std::u16string_view given, std::uint32_t flags, std::uint32_t attributes) {
  // Closing first means a failed Open leaves the object closed, not holding the previous file.
  Close();
  OpenRequest request = DecodeOpenFlags(flags);
  std::u16string path(given);

  DWORD access = (request.read ? GENERIC_READ : 0) | (request.write ? GENERIC_WRITE : 0);
  DWORD share = (request.share_read ? FILE_SHARE_READ : 0) | (request.share_write ? FILE_SHARE_WRITE : 0);
  // Indexed by request.creation, so this order must follow that enumeration's order.
  static constexpr DWORD kCreation[] = {OPEN_ALWAYS, OPEN_EXISTING, CREATE_NEW, CREATE_ALWAYS};
  SECURITY_ATTRIBUTES security{sizeof security, nullptr, (flags & open_flags::kInheritable) ? TRUE : FALSE};

  // Where the file goes. A new temporary file is created exclusively with this call's access and
  // sharing, and its handle is kept: it is never opened again by name.
  UniqueHandle created;
  switch (request.placement) {
    case Placement::kAsGiven:
      break;
    case Placement::kNameInTempFolder:
      if (path.empty()) return Fail(kFileInvalidName, ERROR_INVALID_NAME);
      // The name is joined to the folder without adding a separator.
      path = TemporaryFolder() + path;
      break;
    case Placement::kTempInTempFolder:
    case Placement::kTempInGivenFolder:
    case Placement::kTempBesidePath:
    case Placement::kTempWithExtension: {
      // For these placements `path` is reinterpreted: the folder itself, a file whose folder is
      // used, or the extension; the temporary folder otherwise.
      std::u16string folder = request.placement == Placement::kTempInGivenFolder ? path
                              : request.placement == Placement::kTempBesidePath ? FolderOf(path)
                                                                                 : TemporaryFolder();
      std::u16string extension = request.placement == Placement::kTempWithExtension ? path : std::u16string();
      // A file in the temporary folder is the run's own (the extraction file, the working log): only
      // the run may open it. One made elsewhere keeps what its folder passes down.
      const bool in_temp_folder = request.placement == Placement::kTempInTempFolder ||
                                  request.placement == Placement::kTempWithExtension;
      CreatedTempFile temp = CreateTempFile(
          folder, extension, {access, share, attributes, (flags & open_flags::kInheritable) != 0, in_temp_folder});
      // An empty path from CreateTempFile is the failure signal; its reason is read from the
      // thread's last error.
      if (temp.path.empty()) return Fail(kFileUnknownError, GetLastError());
      path = std::move(temp.path);
      created = std::move(temp.handle);
      break;
    }
  }
  path_ = path;
  // Checked after placement, so a composed temporary path is validated as well as a given one.
  if (!IsValidPathName(path)) {
    int code = Fail(kFileInvalidName, ERROR_INVALID_NAME);
    if (flags & open_flags::kFatal)
      FatalError(FormatText(u"Failed to open required file:\r\n%s\r\n\r\n%s", {path, Utf8ToUtf16(ResultText(code))}));
    return code;
  }

  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  int retries = 0;
  bool retried_once = false;
  // A created temporary handle is taken as is. Otherwise sharing violations are retried 100 ms
  // apart and kRetryOnce adds one 150 ms retry for any error, both counted against the same limit
  // of five. After five sharing retries the sixth failure ends the loop, so at most six
  // CreateFileW calls are made.
  for (;;) {
    if (created) {
      h = created.release();
      break;
    }
    h = CreateFileW(W(path), access, share, &security, kCreation[static_cast<int>(request.creation)], attributes, nullptr);
    if (h != INVALID_HANDLE_VALUE) break;
    error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION && !(flags & open_flags::kNoSharingRetries) && retries < 5) {
      ++retries;
      Sleep(100);
      continue;
    }
    if ((flags & open_flags::kRetryOnce) && !retried_once && retries < 5) {
      retried_once = true;
      ++retries;  // the extra try counts towards the five
      Sleep(150);
      continue;
    }
    break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    int code = Fail(MapOpenError(error, GatherFacts(path, request.write)), error);
    if (flags & open_flags::kFatal)
      FatalError(FormatText(u"Failed to open required file:\r\n%s\r\n\r\n%s", {path, Utf8ToUtf16(ResultText(code))}));
    return code;
  }
  // The granted access is recorded so Read and Write can refuse what the open did not ask for.
  handle_.reset(h);
  can_read_ = request.read;
  can_write_ = request.write;
  if ((flags & open_flags::kVerify) && !Verify()) {
    Close();
    // A system error left by Verify is kept; otherwise a generic read fault is reported.
    return Fail(kFileReadFailed, system_error_ ? system_error_ : ERROR_READ_FAULT);
  }
  if (flags & open_flags::kSeekStart) Seek(0);
  // With kCloseAfterOpen the file is only created or checked; path_ stays set for a later
  // CloseAndDelete.
  if (flags & open_flags::kCloseAfterOpen) Close();
  // Any failure text left by the Seek above is discarded, so a successful Open always reports no
  // failure.
  failure_.clear();
  system_error_ = 0;
  return kFileOk;
}

// The check asked for by open_flags::kVerify: the handle is a file on a disk (not a device, pipe or
// console) and, when opened for reading, every byte of it can be read. That catches the files an
// installer cannot use even though they open: bad sectors, placeholders that fail to download,
// locked regions. The position is restored.
bool FileObject::Verify() {
  if (GetFileType(handle_.get()) != FILE_TYPE_DISK) return FailText("Not a disk file", ERROR_INVALID_HANDLE);
  if (!can_read_) return true;
  std::int64_t start = Tell();
  // Reads 64 KiB at a time until ReadFile returns zero bytes; the data itself is discarded.
  std::vector<std::uint8_t> buffer(1 << 16);
  Seek(0);
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(handle_.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr))
      return FailText("Verification read failed", GetLastError());
    if (n == 0) break;
  }
  Seek(start);
  return true;
}

// All or nothing for the file position: after an error or a short read the position goes back to
// where it was, though the buffer may already be partly overwritten. Zero size succeeds even on a
// closed file.
bool FileObject::Read(void* buffer, std::int64_t size) {
  if (size == 0) return true;
  if (size < 0) return FailText(Narrow(FormatText(u"Illegal block size %d", {static_cast<long long>(size)})), ERROR_INVALID_PARAMETER);
  if (!buffer) return FailText("read(NULL)", ERROR_INVALID_PARAMETER);
  if (!is_open()) return FailText("File not open", ERROR_INVALID_HANDLE);
  if (!can_read_) return FailText("Read access denied", ERROR_ACCESS_DENIED);
  std::int64_t start = Tell();
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < size) {
    DWORD want = static_cast<DWORD>(std::min<std::int64_t>(size - done, kBlock));
    DWORD got = 0;
    if (!ReadFile(handle_.get(), p + done, want, &got, nullptr)) {
      DWORD e = GetLastError();
      Seek(start);
      return FailText(Narrow(SystemErrorText(e)), e);
    }
    // Zero bytes read means end of file; the shortfall is reported after the loop.
    if (got == 0) break;
    done += got;
  }
  if (done < size) {
    Seek(start);
    return FailText("Read past end of file", ERROR_HANDLE_EOF);
  }
  return true;
}

// Unlike Read, a failed write does not move the position back: blocks already written stay
// written.
bool FileObject::Write(const void* buffer, std::int64_t size) {
  if (size == 0) return true;
  if (size < 0) return FailText("Illegal write size", ERROR_INVALID_PARAMETER);
  if (!is_open()) return FailText("File not open", ERROR_INVALID_HANDLE);
  if (!can_write_) return FailText("Write access denied", ERROR_ACCESS_DENIED);
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  std::int64_t done = 0;
  while (done < size) {
    DWORD want = static_cast<DWORD>(std::min<std::int64_t>(size - done, kBlock));
    DWORD wrote = 0;
    // Cleared so that a short write with no system error can be told apart and given the fixed
    // fallback code below.
    SetLastError(0);
    if (!WriteFile(handle_.get(), p + done, want, &wrote, nullptr)) {
      DWORD e = GetLastError();
      return FailText(Narrow(SystemErrorText(e)), e);
    }
    if (wrote < want) {
      DWORD e = GetLastError();
      return FailText("Not all data could be written", e ? e : 5922);
    }
    done += wrote;
  }
  return true;
}

// Moves by zero from the current position to learn it; -1 when the file is closed or the call
// fails.
std::int64_t FileObject::Tell() const {
  LARGE_INTEGER zero{}, position{};
  if (!is_open() || !SetFilePointerEx(handle_.get(), zero, &position, FILE_CURRENT)) return -1;
  return position.QuadPart;
}

// `offset` is relative to `origin` (FILE_BEGIN, FILE_CURRENT or FILE_END), and may be negative.
bool FileObject::Seek(std::int64_t offset, DWORD origin) {
  if (!is_open()) return FailText("File not open", ERROR_INVALID_HANDLE);
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  if (!SetFilePointerEx(handle_.get(), to, nullptr, origin)) {
    DWORD e = GetLastError();
    return FailText(Narrow(SystemErrorText(e)), e);
  }
  return true;
}

void FileObject::Close() {
  // path_, failure_ and system_error_ are left as they are.
  handle_.reset();
  can_read_ = can_write_ = false;
}

// Succeeds when no path was ever set or the file is already gone.
bool FileObject::CloseAndDelete() {
  Close();
  if (path_.empty()) return true;
  // Deletion deferred to the next restart for files in use comes with the replacement service.
  if (!DeleteFileW(W(path_)) && GetLastError() != ERROR_FILE_NOT_FOUND) {
    DWORD e = GetLastError();
    return FailText(Narrow(SystemErrorText(e)), e);
  }
  return true;
}

}  // namespace mv
