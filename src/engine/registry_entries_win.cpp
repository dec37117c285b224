/*
 * Writes the product's registry data during installation and edits the machine-wide search path.
 * InstallRegistryEntries reads the install context and picks the 32- or 64-bit registry view from
 * the product flags. It asks RegistryStepsFor which steps apply, then creates the product key and
 * runs the script, imports the merge file, and registers the App Paths entry, in that order.
 * Script records are planned by PlanRegistryScript and applied here; failures go either to the
 * install log or to the failure list through AddFailure. AddToPath edits the Environment key's
 * "Path" through EditSearchPath and broadcasts the change.
 */
#include "engine/registry_entries_win.h"

#include <windows.h>

#include <string>
#include <vector>

#include "base/path.h"
#include "context/install_context_win.h"
#include "engine/registry_script.h"
#include "lib/folder_win.h"
#include "lib/launch_win.h"
#include "lib/read_at_win.h"
#include "lib/registry_path.h"
#include "lib/registry_paths_win.h"
#include "lib/special_folders_win.h"
#include "lib/temp_file_win.h"
#include "lib/wide_win.h"
#include "records/install_log_win.h"
#include "records/uninstall_data_win.h"
#include "records/uninstall_file.h"
#include "vars/expand_win.h"

namespace mv {

namespace {

constexpr std::u16string_view kAppPaths = u"\\HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr wchar_t kEnvironmentKey[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
// The longest "Path" the runtime takes on (characters); far beyond any the system itself can use.
constexpr std::size_t kMaxSearchPath = 1u << 20;
// How long each window may take to hear of the changed environment.
constexpr UINT kSettingChangeTimeoutMs = 5000;

REGSAM ProductView(const InstallContext& c) {
  // Every product key uses this view: the 64-bit view only when kFlagRegistry64 is set, otherwise
  // the 32-bit view, even on a 64-bit system.
  return (c.settings.ProductFlags & kFlagRegistry64) ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

bool IsAllUsersPath(std::u16string_view path) {
  const std::optional<RegistryPath> parsed = ParseRegistryPath(path);
  // A path that does not parse counts as not all-users.
  return parsed && parsed->root == RegistryRoot::kAllUsers;
}

// Each record already ends with its own "\r\n", so records can be concatenated directly.
void AppendRegistryRecord(const std::u16string& record) { RunUninstallData().registry_records += record; }

void CreateProductKey(const InstallContext& c, REGSAM view) {
  const std::u16string& name = c.settings.ProductRegistry;
  if (name.empty()) return;
  const std::u16string subkey = u"\\Software\\" + name;
  // Both keys are attempted even when the first fails. The all-users error wins when both fail;
  // for example, HKAU failing with 5 while HKLM succeeds reports code 5.
  LONG error = CreateRegistryKey(u"\\HKAU" + subkey, view);
  const LONG machine = CreateRegistryKey(u"\\HKLM" + subkey, view);
  if (error == ERROR_SUCCESS) error = machine;
  if (error != ERROR_SUCCESS)
    AddFailure(u"Error creating registry keys at \\Software\\%s\r\nCode %d: %s\r\n\r\n",
               {name, static_cast<int>(error), SystemErrorText(error)});
}

void LogKeyFailure(const std::u16string& key, LONG error) {
  LogConcat({u"Failed to create registry key: ", key, u"\r\n", SystemErrorText(error), u"\r\n"});
}

void LogValueFailure(const std::u16string& name, LONG error) {
  LogConcat({u"Failed to create registry value \"", name, u"\": ", SystemErrorText(error), u"\r\n"});
}

void SetScriptValue(const RegistryAction& a, REGSAM view) {
  const ExistingValue existing = a.keep_existing ? ExistingValue::kKeep : ExistingValue::kReplace;
  // All-users paths are set through SetRegistryValue by path; any other key is opened, or created,
  // first and the value is set on the open handle.
  if (IsAllUsersPath(a.key)) {
    if (const LONG error = SetRegistryValue(a.key, a.value_name, a.type, a.data, view, existing))
      LogValueFailure(a.value_name, error);
    return;
  }
  const OpenedRegistryKey opened = OpenRegistryPath(a.key, RegistryOpen::kOpenOrCreate, view);
  // A key that cannot be opened or created is logged, and its value is skipped.
  if (!opened) return LogKeyFailure(a.key, opened.error);
  if (const LONG error = SetKeyValue(opened.key.get(), a.value_name, a.type, a.data, existing))
    LogValueFailure(a.value_name, error);
}

void RunRegistryScript(const InstallContext& c, REGSAM view) {
  if (c.settings.RegistryScript.empty()) return;
  const std::u16string script = UninstallRegistryScript(c.settings.RegistryScript, u"");
  // Copies the text and applies the installation variables from c; the planner calls it only for
  // type 1 data.
  const auto expand = [&c](std::u16string_view text) {
    std::u16string expanded(text);
    ExpandVariables(expanded, c);
    return expanded;
  };
  // Actions run in script order, and a failed action is logged without stopping the ones after it.
  for (const RegistryAction& a : PlanRegistryScript(script, expand)) {
    switch (a.step) {
      case RegistryStep::kNone: break;
      case RegistryStep::kCreateKey:
        if (const LONG error = CreateRegistryKey(a.key, view)) LogKeyFailure(a.key, error);
        break;
      case RegistryStep::kDeleteValue:
        // A value or key that is not there is nothing to delete.
        DeleteRegistryValue(a.key, a.value_name, view);
        break;
      case RegistryStep::kSetValue: SetScriptValue(a, view); break;
      case RegistryStep::kIllegal: AddFailure(u"Illegal registry entry: " + a.text + u"\r\n"); break;
    }
  }
}

bool WriteAllTo(HANDLE file, const Bytes& bytes) {
  DWORD written = 0;
  // A short write counts as failure, the same as a failed call.
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
}

// The merge file's bytes read back through `file`: true when they are exactly `expected`.
bool HoldsExactly(HANDLE file, const Bytes& expected) {
  LARGE_INTEGER size{};
  // A size mismatch fails before any read, so `found` always has exactly the expected length.
  if (!GetFileSizeEx(file, &size) || static_cast<std::uint64_t>(size.QuadPart) != expected.size()) return false;
  Bytes found(expected.size());
  return ReadFileAt(file, 0, found) && found == expected;
}

// Writes the merge file, created exclusively under a new name, and keeps it unwritable by anyone else
// until the registry editor has imported it. Once written, the file is opened again for reading
// only, sharing nothing but reading: from then on no other process can open it to write, rename or
// delete it, and one that already had it open for writing makes that open fail. What the file holds
// then is read back and compared with what was written, so a change made between the two opens is
// found, and nothing is imported.
void MergeRegistryFile(const InstallContext& c) {
  if (c.settings.RegMergeData.empty()) return;
  CreatedTempFile temp = CreateTempFile(u"", u"reg", {GENERIC_WRITE, 0, FILE_ATTRIBUTE_NORMAL, false, true});
  DWORD error = ERROR_SUCCESS;
  if (!temp.handle || !WriteAllTo(temp.handle.get(), c.settings.RegMergeData)) error = GetLastError();
  // The write handle is closed on every path, including failure, before the file is reopened.
  temp.handle.reset();
  // Declared before `reader`, so on any return the reader handle is destroyed first and the file
  // deleted after. An empty path, meaning no file was made, deletes nothing.
  struct RemoveAtEnd {
    const std::u16string& path;
    ~RemoveAtEnd() {
      if (!path.empty()) DeleteFileW(W(path));
    }
  } remove_at_end{temp.path};
  UniqueHandle reader;
  if (error == ERROR_SUCCESS) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than what it points to.
    reader.reset(CreateFileW(W(temp.path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!reader) error = GetLastError();
  }
  if (error != ERROR_SUCCESS) {
    AddFailure(u"Failed to create the registry merge file: " + SystemErrorText(error) + u"\r\n");
    return;
  }
  if (!HoldsExactly(reader.get(), c.settings.RegMergeData)) {
    AddFailure(u"The registry merge file was changed by another program before it could be imported; it was not "
               u"imported.\r\n");
    return;
  }

  LogText(u"Merging registry file...");
  const std::u16string editor = JoinPath(WindowsFolder(), u"regedit.exe");
  // regedit's /s imports without prompting. Only whether the editor started decides between OK and
  // FAILED.
  const LaunchResult run = RunAndWait(u"\"" + editor + u"\" /s \"" + temp.path + u"\"", u"", true);
  if (run.started) {
    LogText(u"OK\r\n");
  } else {
    const std::u16string message = SystemErrorText(run.error);
    LogConcat({u"FAILED!\r\n", message, u"\r\n"});
    AddFailure(u"Failed to import the registry merge file: " + message + u"\r\n");
  }
  // The reader is held until regedit has returned, so the file cannot be changed during the
  // import.
  reader.reset();
}

void RegisterAppPath(const InstallContext& c, REGSAM view) {
  if (c.settings.AppPathProgram.empty()) return;
  LogText(u"Registering exe path...");
  // The program is taken relative to the install folder; when it is missing, nothing is written
  // and nothing is recorded.
  const std::u16string program = JoinPath(InstallDir(c), c.settings.AppPathProgram);
  if (!FileExists(program)) {
    LogConcat({u"FAILED, \"", program, u"\" does not exist.\r\n"});
    return;
  }
  const std::u16string key = std::u16string(kAppPaths) + FileNameOf(program);
  // kCreateNew reports ERROR_ALREADY_EXISTS for an existing key, which is then left untouched and
  // not recorded for uninstall.
  const OpenedRegistryKey opened = OpenRegistryPath(key, RegistryOpen::kCreateNew, view);
  if (opened.error == ERROR_ALREADY_EXISTS) {
    LogText(u"a registration already exists\r\n");
    return;
  }
  if (!opened) {
    LogConcat({u"FAILED to create \"", key, u"\": ", SystemErrorText(opened.error), u"\r\n"});
    return;
  }
  struct Value {
    std::u16string_view name;
    std::u16string data;
  } values[] = {{u"", program}, {u"Path", FolderOf(program)}};
  LONG failed = ERROR_SUCCESS;
  // Both values are attempted. Each one written is recorded for uninstall, and only the first
  // error is kept for the log.
  for (const Value& v : values) {
    const LONG error = SetKeyValue(opened.key.get(), v.name, REG_SZ, StringValueData(v.data));
    if (error == ERROR_SUCCESS) {
      AppendRegistryRecord(UninstallValueRecord(key, v.name));
    } else if (failed == ERROR_SUCCESS) {
      failed = error;
    }
  }
  if (failed != ERROR_SUCCESS) {
    LogConcat({u"FAILED to create value: ", SystemErrorText(failed), u"\r\n"});
    return;
  }
  LogText(u"OK\r\n");
  // The key record is added only when both values were written, and it comes after their value
  // records.
  AppendRegistryRecord(UninstallKeyRecord(key));
}

}  // namespace

void InstallRegistryEntries() {
  const InstallContext& c = Context();
  const REGSAM view = ProductView(c);
  // On a removable target App Paths never runs, and the product key and script are skipped only
  // when the product flag asks for it; the merge file runs in every case.
  const RegistryStepsToRun steps = RegistryStepsFor(RemovableTarget(c), c.header.product_flags2);
  if (steps.product_key_and_script) {
    CreateProductKey(c, view);
    RunRegistryScript(c, view);
  }
  MergeRegistryFile(c);
  if (steps.app_paths) RegisterAppPath(c, view);
}

void AddToPath(bool add, std::u16string_view subfolder) {
  // The machine-wide key is opened without creating it. A missing key, or a Path that is
  // unreadable or empty, leaves everything unchanged.
  const OpenedRegistryKey environment = OpenRegistryKey(HKEY_LOCAL_MACHINE, U(kEnvironmentKey), RegistryOpen::kOpenOnly);
  if (!environment) return;
  const std::optional<std::wstring> path = environment.key.ReadString(L"Path", kMaxSearchPath);
  if (!path || path->empty()) return;

  const std::u16string folder = SearchPathFolder(InstallDir(Context()), subfolder);
  // Only adding requires the folder to exist, so removal still works after the folder is gone.
  if (add && !FolderExists(folder)) {
    LogConcat({u"Couldn't add \"", folder, u"\" to the PATH because it does not exist.\r\n"});
    return;
  }
  const std::optional<std::u16string> edited = EditSearchPath(U(*path), folder, add);
  // nullopt means the path already has the wanted form, so there is no write and no broadcast.
  if (!edited) return;
  // Written as REG_EXPAND_SZ so that %...% references in Path still expand.
  if (const LONG error = SetKeyValue(environment.key.get(), u"Path", REG_EXPAND_SZ, StringValueData(*edited))) {
    LogConcat({u"Failed to change the PATH: ", SystemErrorText(error), u"\r\n"});
    return;
  }
  DWORD_PTR ignored = 0;
  // Tells top-level windows to reload the environment. Hung windows are skipped, and the result is
  // ignored.
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG,
                      kSettingChangeTimeoutMs, &ignored);
}

}  // namespace mv
