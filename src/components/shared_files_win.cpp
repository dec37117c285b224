/*
 * Raises the shared-file counts under SharedDLLs at installation and lowers them at
 * uninstallation. CountSharedFiles lets a SharedFileTally built from the earlier "SharedFiles"
 * text decide which entries are new, raises each new entry's count through RaiseCount and returns
 * the grown text. ReleaseSharedFiles reads each recorded entry's count, writes the lowered count
 * back, and once the file is no longer counted, unregisters it and deletes it if the caller's
 * `remove` agrees. Entries whose count cannot be trusted come back so they stay recorded.
 */
#include "components/shared_files_win.h"

#include <windows.h>

#include "base/codepage.h"
#include "base/format.h"
#include "base/text.h"
#include "components/com_servers_win.h"
#include "components/type_libraries_win.h"
#include "lib/file_object_win.h"
#include "lib/launch_win.h"
#include "lib/registry_key_win.h"
#include "lib/wide_win.h"
#include "records/install_log_win.h"

namespace mv {

namespace {

// Raises one count by 1 (a missing count is 0); the system error or 0. A name in the UTF-8 form goes
// through the wide calls, any other through the 8-bit calls, so the value is named as other
// installers name it.
LONG RaiseCount(HKEY counts, const std::string& name) {
  // `size` starts at four bytes, so a longer stored value does not fit and the read does not
  // succeed.
  DWORD type = 0, count = 0, size = sizeof(count);
  // A name beginning with '|' is widened and goes through the wide calls; any other name goes
  // through the 8-bit calls unchanged.
  const bool wide = !name.empty() && name.front() == '|';
  const std::u16string wide_name = wide ? WidenNarrowPath(name) : u"";
  LONG read = wide ? RegQueryValueExW(counts, W(wide_name), nullptr, &type, reinterpret_cast<BYTE*>(&count), &size)
                   : RegQueryValueExA(counts, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&count), &size);
  // A missing value, a non-DWORD value or a value of the wrong size counts as 0. For example, a
  // string "2" is replaced by a DWORD 1.
  if (read != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(count)) count = 0;
  ++count;
  const BYTE* data = reinterpret_cast<const BYTE*>(&count);
  return wide ? RegSetValueExW(counts, W(wide_name), 0, REG_DWORD, data, sizeof(count))
              : RegSetValueExA(counts, name.c_str(), 0, REG_DWORD, data, sizeof(count));
}

}  // namespace

std::string CountSharedFiles(const std::vector<std::string>& entries, const std::string& earlier) {
  HKEY created = nullptr;
  const LONG error = RegCreateKeyExW(HKEY_LOCAL_MACHINE, W(std::u16string(kSharedDllsKey)), 0, nullptr, 0,
                                     KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &created, nullptr);
  // The wrapper gets a handle only when the create succeeded, so `!counts` covers every failure.
  const RegistryKey counts(error == ERROR_SUCCESS ? created : nullptr);
  if (!counts) {
    AddFailure(u"Registry error: unable to increment shared file reference counts.\r\nHKLM\\" +
               std::u16string(kSharedDllsKey) + u"\r\nCode " + Decimal(error) + u": " + SystemErrorText(error) +
               u"\r\n\r\n");
    // The earlier text comes back unchanged, so no entry is recorded whose count was not raised.
    return earlier;
  }
  SharedFileTally tally(earlier);
  for (const std::string& entry : entries) {
    // Count has already appended a new entry to the text, so an entry whose raise fails below
    // stays in the returned text. Only the log reports the failure.
    if (!tally.Count(entry)) continue;
    const std::string name = SharedCountName(entry);
    if (const LONG failed = RaiseCount(counts.get(), name); failed != ERROR_SUCCESS)
      LogText(u"Failed to increment reference count of shared file \"" + WidenNarrowPath(name) + u"\" : " +
              SystemErrorText(failed) + u"\r\n");
  }
  return tally.text();
}

std::vector<SharedEntry> ReleaseSharedFiles(const std::vector<SharedEntry>& entries,
                                            const std::function<bool(const std::u16string& path, bool more)>& remove,
                                            bool& opened) {
  std::vector<SharedEntry> kept;
  const RegistryKey owned =
      RegistryKey::Open(HKEY_LOCAL_MACHINE, W(std::u16string(kSharedDllsKey)), KEY_QUERY_VALUE | KEY_SET_VALUE);
  // The caller is told whether the key opened at all; when it did not, `kept` is empty and nothing
  // was touched.
  opened = static_cast<bool>(owned);
  if (!owned) return kept;
  const HKEY counts = owned.get();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SharedEntry& e = entries[i];
    const std::u16string path = WidenNarrowPath(e.path);
    DWORD type = 0;
    // Eight bytes hold any DWORD. A larger value makes the read fail with more-data, which leads
    // to the untrusted-count branch.
    std::uint8_t data[8] = {};
    DWORD size = sizeof(data);
    const LSTATUS read = RegQueryValueExW(counts, W(path), nullptr, &type, data, &size);
    // With no count value, the entry is dropped from the record, and its file is neither
    // unregistered nor deleted.
    if (read == ERROR_FILE_NOT_FOUND) continue;
    const std::optional<std::uint32_t> count = read == ERROR_SUCCESS ? SaneSharedCount(type, data, size) : std::nullopt;
    if (!count) {
      // Someone else's count that is not a number we can trust: the file may still be in use, so
      // neither it nor its count is touched, and the entry stays recorded for the next run.
      AddFailure(u"Shared file %s kept: its reference count under SharedDLLs is not a valid number.\r\n", {path});
      kept.push_back(e);
      continue;
    }
    // A count of 3 writes 2 and the file stays in use; 1 writes 0 and the file is released; 0
    // writes nothing and the file is released as well.
    const SharedCountStep step = CountDownShared(*count);
    if (step.new_count) {
      const DWORD next = *step.new_count;
      RegSetValueExW(counts, W(path), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&next), sizeof(next));
    }
    // Count-only entries end here even at zero: their count was lowered, but they are never
    // unregistered or deleted.
    if (step.still_used || e.count_only) continue;
    if (e.com_server) UnregisterComServer(path);
    if (e.type_library) UnregisterTypeLibrary(path);
    if (e.com_server || e.type_library) PumpWindowMessages();
    // A file that is already gone is skipped. `more` is true while later entries follow, e.g.
    // false only for the last one.
    if (GetFileAttributesW(W(path)) == INVALID_FILE_ATTRIBUTES || !remove(path, i + 1 < entries.size())) continue;
    // Clearing the attributes first lets a read-only file be deleted, since DeleteFileW refuses
    // read-only files.
    SetFileAttributesW(W(path), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(W(path));
  }
  return kept;
}

}  // namespace mv
