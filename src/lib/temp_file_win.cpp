/*
 * Creates a new temporary file under a generated name that nothing holds yet. CreateTempFile picks
 * the asked folder or the user's temp folder, creates the folder chain, and strips a leading dot
 * from the extension. TryGeneratedNames then draws names from the process-wide generator and
 * creates each with CREATE_NEW until one succeeds or TempNameAttempts says to stop. That object
 * may move the search to the user's temp folder or to c:\temp. A file private to the account gets
 * one security descriptor, reused for every attempt.
 */
#include "lib/temp_file_win.h"

#include <windows.h>

#include <optional>

#include "lib/file_security_win.h"
#include "lib/folder_win.h"
#include "lib/handle_win.h"
#include "lib/wide_win.h"

namespace mv {

namespace {

TempCreateResult CreateExclusive(const std::u16string& path, const TempFileAccess& how,
                                 PSECURITY_DESCRIPTOR descriptor, UniqueHandle& out) {
  // A null descriptor means the default security; `inheritable` decides whether child processes
  // may inherit the handle.
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, how.inheritable ? TRUE : FALSE};
  // CREATE_NEW fails when the name exists, so an existing file is never opened or truncated.
  out.reset(CreateFileW(W(path), how.access, how.share, &security, CREATE_NEW, how.attributes, nullptr));
  if (out) return TempCreateResult::kCreated;
  // GetLastError is read right after CreateFileW; both "exists" codes map to kExists.
  switch (GetLastError()) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return TempCreateResult::kExists;
    case ERROR_ACCESS_DENIED:
      return TempCreateResult::kAccessDenied;
    default:
      return TempCreateResult::kOtherError;
  }
}

CreatedTempFile TryGeneratedNames(std::u16string folder, std::u16string_view extension, bool give_up_on_denials,
                                  const TempFileAccess& how) {
  // Made only for private files: every file the extraction writes gets a temporary name beside it.
  std::optional<PrivateFileSecurity> private_security;
  if (how.private_to_account) private_security.emplace();
  PSECURITY_DESCRIPTOR descriptor = private_security ? private_security->descriptor() : nullptr;
  TempNameAttempts attempts(give_up_on_denials);
  TempNameFolder current = TempNameFolder::kAsked;
  while (attempts.More()) {
    // The folder changes only when the attempts ask for another; an empty user temp path or an
    // uncreatable c:\temp leaves it as it was.
    if (const TempNameFolder wanted = attempts.Folder(); wanted != current) {
      current = wanted;
      if (wanted == TempNameFolder::kUserTemp) {
        if (std::u16string temp = UserTempFolder(); !temp.empty()) folder = std::move(temp);
      } else if (wanted == TempNameFolder::kRootTemp && CreateFolderChain(u"c:\\temp")) {
        folder = u"c:\\temp";
      }
    }
    // Each attempt draws fresh digits from the shared generator.
    std::u16string path = JoinTempPath(folder, TempFileName(ProcessTempNameGenerator().NextDigits(), extension));
    UniqueHandle handle;
    const TempCreateResult result = CreateExclusive(path, how, descriptor, handle);
    attempts.Record(result);
    // The path is returned with its open handle.
    if (result == TempCreateResult::kCreated) return {std::move(path), std::move(handle)};
  }
  // When attempts run out, the result is empty.
  return {};
}

}  // namespace

std::u16string UserTempFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  // A result of 0, or one over MAX_PATH (the size needed when the path does not fit), means no
  // folder.
  if (n == 0 || n > MAX_PATH) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), n);
}

TempNameGenerator& ProcessTempNameGenerator() {
  // One generator per process, made on first call.
  static TempNameGenerator generator;
  return generator;
}

// Replacing the generator makes the following names follow from `seed`.
void SeedTempNames(std::uint64_t seed) { ProcessTempNameGenerator() = TempNameGenerator(seed); }

CreatedTempFile CreateTempFile(std::u16string_view asked_folder, std::u16string_view extension,
                               const TempFileAccess& how) {
  std::u16string folder = asked_folder.empty() ? UserTempFolder() : std::u16string(asked_folder);
  if (folder.empty() || !CreateFolderChain(folder)) return {};

  if (!extension.empty() && extension.front() == u'.') extension.remove_prefix(1);
  // With an extension, denials do not end the search; the "TMP" default gives up on them.
  if (!extension.empty()) return TryGeneratedNames(std::move(folder), extension, false, how);
  return TryGeneratedNames(std::move(folder), u"TMP", true, how);
}

std::u16string MakeTempName(std::u16string_view folder, std::u16string_view extension) {
  // Only the path is returned, with the default access; the result's handle is not kept.
  return CreateTempFile(folder, extension).path;
}

}  // namespace mv
