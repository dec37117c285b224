/*
 * Finishes an installation. CompleteInstallation saves the background bitmap and the readme and
 * licence texts in the product's own file view, adds the folder to PATH when the product asks,
 * and, when the uninstaller flag is set, places the uninstaller, registers the product under the
 * Uninstall key and writes the uninstall data. Each file saved through SaveFile becomes an
 * uninstall entry, and every SaveFile call here runs before WriteUninstallData. The function then
 * runs the post-install batch, sends the completion notification, commits the restore point and
 * writes the install log. It asks about a restart, runs the exit batch and removes empty folders.
 * Last, it either restarts Windows or starts what the user chose, and returns the exit code.
 */
#include "engine/completion_win.h"

#include <windows.h>
#include <shellapi.h>
#include <srrestoreptapi.h>

#include <ctime>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/path.h"
#include "context/install_context_win.h"
#include "context/web_requests_win.h"
#include "context/progress.h"
#include "context/prompt.h"
#include "engine/completion_rules.h"
#include "engine/extraction_rules.h"
#include "engine/extraction_win.h"
#include "engine/icon_resources.h"
#include "engine/preinstallation_rules.h"
#include "engine/registry_entries_win.h"
#include "engine/registry_script.h"
#include "lib/atomic_file_win.h"
#include "lib/desktop_shell_win.h"
#include "lib/folder_win.h"
#include "lib/handle_win.h"
#include "lib/launch_win.h"
#include "lib/native_file_view_win.h"
#include "lib/registry_path.h"
#include "lib/registry_paths_win.h"
#include "lib/system_library_win.h"
#include "lib/wide_win.h"
#include "records/deferred_ops_win.h"
#include "records/install_log.h"
#include "records/install_log_win.h"
#include "records/uninstall_data_win.h"
#include "vars/batch_win.h"
#include "vars/expand_win.h"

namespace mv {

namespace {

// This flag gates both the uninstaller's placement and registration and the writing of the
// uninstall data.
bool Registering() { return (Context().settings.ProductFlags & kFlagUninstaller) != 0; }

void ShowPath(const std::u16string& path) {
  if (!(Context().settings.ProductFlags & kFlagHideFileNames)) SetStatusPath(path);
}

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

// Returns the system's error number, or 0. Only a file written in full is recorded for the
// uninstaller.
DWORD SaveFile(const std::u16string& path, std::span<const std::uint8_t> bytes) {
  ShowPath(path);
  const DWORD error = WriteFileAtomically(path, AsText(bytes));
  if (error == 0) AddUninstallEntry(path, UninstallEntryKind::kFile);
  return error;
}

namespace {

// The bitmap is saved under the same condition under which UninstallValues writes the bitmap
// values.
void SaveBackgroundBitmap() {
  const Settings& s = Context().settings;
  if (!(s.ProductFlags & kFlagBackgroundPicture) || s.BackgroundBitmap.empty()) return;
  SaveFile(UninstallDataFolder() + u"\\Installer Background.bmp", s.BackgroundBitmap);
}

// Failures are always logged. A success is logged only when the product logs each file, with
// detail_tag before the path.
void SaveTexts(const std::vector<Bytes>& entries, std::u16string_view stem, std::u16string_view what,
               std::u16string_view detail_tag) {
  const InstallContext& c = Context();
  const std::vector<std::optional<std::u16string>> names = SavedTextNames(entries, stem);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!names[i]) continue;
    const std::u16string path = InstallDir(c) + u"\\" + *names[i];
    if (const DWORD error = SaveFile(path, SavedTextBytes(entries[i]))) {
      LogConcat({u"Failed to save ", what, u" to: ", path, u"\r\n", SystemErrorText(error), u"\r\n"});
    } else if (c.settings.ProductFlags & kFlagLogEachFile) {
      LogConcat({detail_tag, u" >>> ", path, u"\r\n"});
    }
  }
}

// The icon resources a program file carries: their type, name and language.
struct ResourceId {
  // For icon resources this is an integer identifier, so the type is compared by pointer value.
  LPCWSTR type;
  std::uintptr_t name;  // integer names only; the runtime's resources have no others
  WORD language;
};

struct ResourceWalk {
  std::vector<ResourceId> ids;
  LPCWSTR type = nullptr;
  std::uintptr_t name = 0;
};

// One id is added for each language of a resource. Returning TRUE keeps the enumeration going.
BOOL CALLBACK AddResourceLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR param) {
  auto* walk = reinterpret_cast<ResourceWalk*>(param);
  walk->ids.push_back({walk->type, walk->name, language});
  return TRUE;
}

// Resources named by a string are skipped. The name is stored before the languages are enumerated,
// so each language callback records the right name; the caller sets the type beforehand.
BOOL CALLBACK AddResourceName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param) {
  if (!IS_INTRESOURCE(name)) return TRUE;
  auto* walk = reinterpret_cast<ResourceWalk*>(param);
  walk->name = reinterpret_cast<std::uintptr_t>(name);
  EnumResourceLanguagesW(module, type, name, AddResourceLanguage, param);
  return TRUE;
}

// Group icons first.
std::vector<ResourceId> IconResourceIds(const std::u16string& path) {
  ResourceWalk walk;
  // The file is loaded only as data, and an unloadable file gives an empty list.
  const UniqueModule module(LoadLibraryExW(W(path), nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!module) return {};
  // Group icons are enumerated first, so the front of the list is a group icon whenever the file
  // has one.
  for (LPCWSTR type : {RT_GROUP_ICON, RT_ICON}) {
    walk.type = type;
    EnumResourceNamesW(module.get(), type, AddResourceName, reinterpret_cast<LONG_PTR>(&walk));
  }
  return walk.ids;
}

// Replaces the uninstaller's icons by the package's: every icon resource it has is removed and the
// package's images and group are added under the first group's name and language.
void ReplaceUninstallerIcon(const std::u16string& path, const Bytes& icon_file) {
  const std::optional<IconResources> icon = IconResourcesFromFile(icon_file);
  // An icon file that cannot be read leaves `update` null. It then takes the same early return and
  // log line as a file that cannot be opened for update.
  const std::vector<ResourceId> existing = icon ? IconResourceIds(path) : std::vector<ResourceId>{};
  const HANDLE update = icon ? BeginUpdateResourceW(W(path), FALSE) : nullptr;
  if (!update) return LogText(u"Failed to open uninstaller for icon replacement.\r\n");
  // Without an existing group icon, the new group is named 1 and uses the neutral language.
  std::uintptr_t group_name = 1;
  WORD language = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
  if (!existing.empty() && existing.front().type == RT_GROUP_ICON) {
    group_name = existing.front().name;
    language = existing.front().language;
  }
  bool ok = true;
  // Passing no data deletes a resource, so every old icon and group goes before the new ones are
  // added.
  for (const ResourceId& id : existing)
    ok &= UpdateResourceW(update, id.type, MAKEINTRESOURCEW(id.name), id.language, nullptr, 0) != FALSE;
  // The images are numbered from 1 in the order of the package's icon file.
  for (std::size_t i = 0; i < icon->images.size(); ++i)
    ok &= UpdateResourceW(update, RT_ICON, MAKEINTRESOURCEW(i + 1), language,
                          const_cast<std::uint8_t*>(icon->images[i].data()),
                          static_cast<DWORD>(icon->images[i].size())) != FALSE;
  ok &= UpdateResourceW(update, RT_GROUP_ICON, MAKEINTRESOURCEW(group_name), language,
                        const_cast<std::uint8_t*>(icon->group.data()), static_cast<DWORD>(icon->group.size())) != FALSE;
  // When any update failed, the changes are discarded, so the uninstaller keeps its old icons.
  if (!EndUpdateResourceW(update, ok ? FALSE : TRUE) || !ok) LogText(u"Failed to replace uninstaller icon.\r\n");
}

// The uninstaller: the installer's image without its package section, or a copy of the installer.
void PlaceUninstaller(HANDLE installer_file) {
  const InstallContext& c = Context();
  const std::u16string& path = c.uninstaller_path;
  // An empty uninstaller path means no uninstaller is placed.
  if (path.empty()) return;
  const bool without_section = (c.header.product_flags2 & kFlags2UninstallerWithoutSection) != 0;
  bool written;
  if (without_section && !c.uninstaller_head.empty()) {
    written = WriteFileWithReplacement(
        path,
        WriteSource::HeadAndFileRange(c.uninstaller_head, installer_file, c.uninstaller_tail.offset,
                                      static_cast<std::int64_t>(c.uninstaller_tail.length)),
        c.settings.UninstallerTimes, kKeepAttributes, false);
    // The package's icon replaces the uninstaller's only after a successful write, and only when
    // the package has one.
    if (written && !c.settings.UninstallerIcon.empty()) ReplaceUninstallerIcon(path, c.settings.UninstallerIcon);
  } else {
    // A copy of the running file; when the target is held it is set to replace it at the restart.
    written = WriteFileWithReplacement(
        path, WriteSource::FileRange(installer_file, 0, static_cast<std::int64_t>(c.installer_size)), {},
        kKeepAttributes, true);
  }
  if (written) LogConcat({u"Uninstaller >>> ", path, u"\r\n"});
}

LONG WriteValue(HKEY key, const UninstallValue& v) {
  using Form = UninstallValueForm;
  switch (v.form) {
    case Form::kText: return SetKeyValue(key, v.name, REG_SZ, StringValueData(v.text));
    case Form::kText8: {
      const std::string name = Utf16ToCp1252(v.name);
      return RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(v.text8.c_str()),
                            static_cast<DWORD>(v.text8.size() + 1));
    }
    case Form::kNumber: {
      const DWORD n = static_cast<DWORD>(v.number);
      return RegSetValueExW(key, W(v.name), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
    }
    case Form::kQword:
      return RegSetValueExW(key, W(v.name), 0, REG_QWORD, reinterpret_cast<const BYTE*>(&v.number), sizeof v.number);
    case Form::kDelete: {
      const LONG error = RegDeleteValueW(key, W(v.name));
      // Deleting a value that is not there counts as success.
      return error == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : error;
    }
  }
  return ERROR_SUCCESS;
}

std::u16string LanguageName(const InstallContext& c) {
  const std::vector<std::u16string> names = LanguageNames(c.lists);
  // An index outside the list gives an empty name, and UninstallValues then deletes "Language".
  return c.language >= 0 && static_cast<std::size_t>(c.language) < names.size() ? names[c.language] : u"";
}

// The product's icon beside the uninstaller; its path, or empty when there is none.
std::u16string SaveProductIcon() {
  const InstallContext& c = Context();
  if (c.lists.ProductIcon.empty()) return {};
  const std::u16string path = UninstallDataFolder() + u"\\product.ico";
  // A failed save gives an empty path, so no DisplayIcon is written.
  return SaveFile(path, c.lists.ProductIcon) == 0 ? path : u"";
}

void WriteExtraValues(HKEY uninstall_key) {
  InstallContext& c = Context();
  for (const UninstallRegistryRecord& r : c.lists.UninstallRegistryList) {
    // An unknown value kind throws out of this loop, and with it out of RegisterProduct.
    const ExtraValuePlan plan = PlanExtraValue(r.name, r.type, ExpandedVariables(r.value));
    OpenedRegistryKey opened;
    HKEY key = uninstall_key;
    if (!plan.key.empty()) {
      // The key path is opened or created in the 32-bit view; a key that cannot be opened leaves
      // key null, and its error is reported.
      opened = OpenRegistryPath(plan.key, RegistryOpen::kOpenOrCreate, KEY_WOW64_32KEY);
      key = opened ? opened.key.get() : nullptr;
    }
    // When no key path is given, this error is always replaced by the result of the write.
    LONG error = opened.error;
    if (key) {
      UninstallValue value{plan.value_name, plan.form, plan.text, {}, plan.number};
      // Expandable text is written as REG_EXPAND_SZ; every other plan goes through WriteValue.
      if (plan.form == UninstallValueForm::kText && plan.expandable)
        error = SetKeyValue(key, plan.value_name, REG_EXPAND_SZ, StringValueData(plan.text));
      else
        error = WriteValue(key, value);
    }
    // Values in the product's own key are not added to the registry records; only values under
    // their own key path are.
    if (error != ERROR_SUCCESS) {
      AddFailure(u"Failed to save data in registry key \"%s\": %s\r\n", {r.name, SystemErrorText(error)});
    } else if (!plan.key.empty()) {
      // Type "0": readers of Uninstall.dat take the field as a number. A key the value made goes
      // again when the uninstallation leaves it empty.
      RunUninstallData().registry_records += UninstallValueRecord(plan.key, plan.value_name, u"0");
      if (opened.created) RunUninstallData().registry_records += UninstallKeyRecord(plan.key);
    }
  }
}

// Registers the product under the Uninstall key; false (with the system's message, when there is
// one) when the uninstaller's command could not be stored.
bool RegisterProduct(std::u16string& system_message) {
  const InstallContext& c = Context();
  const Settings& s = c.settings;
  // The product's key is under the Uninstall key in HKLM, in the 32-bit view, named by
  // UninstallKeyName.
  const std::u16string subkey = std::u16string(kUninstallKeyRoot) + u"\\" + s.UninstallKeyName;
  const OpenedRegistryKey opened =
      OpenRegistryKey(HKEY_LOCAL_MACHINE, subkey, RegistryOpen::kOpenOrCreate, KEY_WOW64_32KEY);
  if (!opened) {
    system_message = SystemErrorText(opened.error);
    return false;
  }
  const HKEY key = opened.key.get();

  UninstallFacts facts;
  facts.uninstaller_path = c.uninstaller_path;
  facts.installer_path = U(c.exe_path);
  facts.product_icon_path = SaveProductIcon();
  facts.start_menu_folder = c.start_menu_folder;
  facts.shared_folder = c.shared_dir;
  facts.product_fonts = RunInstallLists().product_fonts;
  facts.shared_files = RunInstallLists().shared_files_text;
  facts.support_offer = c.lists.SupportOffer;
  facts.session = c.session;
  facts.language_name = LanguageName(c);
  facts.bytes_written = RunInstallLists().bytes_written;
  // The result of each write is ignored here. Success is judged only by reading UninstallString
  // back at the end.
  for (const UninstallValue& v : UninstallValues(s, c.header.product_flags2, facts)) WriteValue(key, v);

  WriteExtraValues(key);

  SetKeyValue(key, u"InstallLocation", REG_SZ, StringValueData(InstallDir(c)));
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // The install date is written as 8-bit text from the local date.
  WriteValue(key, {u"InstallDate", UninstallValueForm::kText8, {}, InstallDateText(now.wYear, now.wMonth, now.wDay), 0});

  const std::optional<std::wstring> read_back = opened.key.ReadString(L"UninstallString");
  // A missing value, or one that differs from the command UninstallValues built, counts as failure
  // even when every other write worked.
  return read_back && U(*read_back) == UninstallCommand(c.uninstaller_path, s.UninstallKeyName);
}

void StoreInstallPath() {
  const InstallContext& c = Context();
  if (c.settings.InstallPathRegistry.empty()) return;
  const RegistryValuePath where = SplitRegistryValuePath(c.settings.InstallPathRegistry);
  // A path without a key part or a value name writes nothing.
  if (where.key.empty() || where.value.empty()) return;
  // The view the start-up reads it from.
  SetRegistryString(where.key, where.value, InstallDir(c), KEY_WOW64_64KEY);
}

void RegisterUninstall(HANDLE installer_file) {
  {
    // The native file view applies only while the uninstaller is placed; the registry work after
    // it runs outside this scope.
    const NativeFileView native(Context().settings.Bitness == 1);
    PlaceUninstaller(installer_file);
  }
  std::u16string system_message;
  const bool registered = RegisterProduct(system_message);
  // The install path is stored whether or not registration succeeded.
  StoreInstallPath();
  if (registered) return;
  // The system's message, when there is one, goes before the general failure line.
  if (!system_message.empty()) AddFailure(u"System error: " + system_message + u"\r\n\r\n");
  AddFailure(u"Unable to save the uninstall information to the registry.  Uninstall will not work properly.\r\n\r\n");
}

void LeaveRebootMarker() {
  const InstallContext& c = Context();
  if (!(c.settings.ProductFlags & kFlagRebootMarker)) return;
  const std::u16string path = InstallDir(c) + u"\\reboot.dat";
  // The marker is an empty hidden file. It is written directly, not through SaveFile, so it is not
  // recorded as an uninstall entry.
  if (WriteFileAtomically(path, {}) == 0) SetFileAttributesW(W(path), FILE_ATTRIBUTE_HIDDEN);
}

void CommitRestorePoint() {
  const InstallContext& c = Context();
  // The restore point is closed with the sequence number kept in the context.
  if (!(c.header.product_flags2 & kFlags2RestorePoint)) return;
  bool committed = false;
  if (UniqueModule library = LoadSystemLibrary(L"srclient.dll")) {
    using SetRestorePointFn = BOOL(WINAPI*)(PRESTOREPOINTINFOW, PSTATEMGRSTATUS);
    if (const auto set_point = library.Function<SetRestorePointFn>("SRSetRestorePointW")) {
      RESTOREPOINTINFOW info{};
      info.dwEventType = END_SYSTEM_CHANGE;
      info.dwRestorePtType = APPLICATION_INSTALL;
      info.llSequenceNumber = c.restore_point;
      STATEMGRSTATUS status{};
      committed = set_point(&info, &status) != FALSE;
    }
  }
  // A missing library, a missing function and a failed call all end in this one log line.
  if (!committed) LogText(u"Failed to commit restore point.\r\n");
}

void RemoveIfEmpty(const std::u16string& folder) {
  // The folder is removed only after DeleteShellFilesOfEmptyFolder reports true.
  if (!folder.empty() && DeleteShellFilesOfEmptyFolder(folder)) RemoveDirectoryW(W(folder));
}

bool AskRestart() {
  const InstallContext& c = Context();
  RestartFacts facts;
  facts.pending = (c.settings.ProductFlags & kFlagRestartPending) != 0;
  facts.automatic = c.options.AutomaticMode;
  facts.ask_always = (c.settings.ProductFlags & kFlagAskRestartAlways) != 0;
  facts.no_restart = c.options.NoRestart;
  switch (DecideRestart(facts)) {
    case RestartAction::kNone: return false;
    case RestartAction::kRestart: return true;
    case RestartAction::kAsk:
      // A silent run confirms without showing the question. Past this line, RestartConfirmed gives
      // exactly the user's answer.
      if (c.options.SilentMode) return true;
      return RestartConfirmed(false, ShowQuestion(LanguageText(37), LanguageText(20)));
  }
  return false;
}

void RestartWindows() {
  HANDLE raw_token = nullptr;
  // The shutdown privilege is enabled when the token allows it. The reboot is requested even when
  // the token cannot be opened.
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &raw_token)) {
    const UniqueHandle token(raw_token);
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid))
      AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr);
  }
  ExitWindowsEx(EWX_REBOOT | EWX_FORCEIFHUNG,
                SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_APPLICATION | SHTDN_REASON_MINOR_INSTALLATION);
}

// The program and its parameters: a quoted first atom, or everything up to the first blank.
std::pair<std::u16string, std::u16string> SplitProgram(const std::u16string& command) {
  std::size_t end;
  std::u16string program;
  // With a quoted command, the program is the text between the quotes. An unclosed quote takes the
  // rest of the command, which leaves the parameters empty.
  if (!command.empty() && command.front() == u'"') {
    end = command.find(u'"', 1);
    program = command.substr(1, end == std::u16string::npos ? std::u16string::npos : end - 1);
    end = end == std::u16string::npos ? command.size() : end + 1;
  } else {
    // Without quotes, the program ends at the first space. In "app.exe  /s" the program is
    // "app.exe", and the run of spaces is skipped, so the parameters are "/s". Only spaces count
    // as blanks.
    end = command.find(u' ');
    if (end == std::u16string::npos) end = command.size();
    program = command.substr(0, end);
  }
  std::size_t rest = command.find_first_not_of(u' ', end);
  return {program, rest == std::u16string::npos ? u"" : command.substr(rest)};
}

bool ShellOpen(const std::u16string& file, const std::u16string& parameters, const std::u16string& folder) {
  // ShellExecuteW reports success with a value greater than 32. Empty parameters and an empty
  // folder are passed as null.
  return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", W(file),
                                                 parameters.empty() ? nullptr : W(parameters),
                                                 folder.empty() ? nullptr : W(folder), SW_SHOWNORMAL)) > 32;
}

void OpenDocument(const std::u16string& setting) {
  if (setting.empty()) return;
  // The document is expanded and resolved against the install folder. The desktop shell is tried
  // first, and a failed fallback is not reported.
  const std::u16string path = ResolveAgainst(InstallDir(Context()), ExpandedVariables(setting));
  if (!OpenThroughDesktopShell(path)) ShellOpen(path, u"", u"");
}

void StartLaunchProgram() {
  const InstallContext& c = Context();
  if (c.settings.LaunchProgram.empty()) return;
  const auto [program, parameters] = SplitProgram(ExpandedVariables(c.settings.LaunchProgram));
  // The desktop shell is tried only for a program without parameters, and only when the product
  // does not ask for a direct start.
  const bool through_shell = !(c.header.product_flags2 & kFlags2LaunchDirectly) && parameters.empty();
  if (through_shell && OpenThroughDesktopShell(program)) return;
  if (ShellOpen(program, parameters, InstallDir(c))) return;
  // The failed start of LaunchProgram is appended to the install log, with the system's text for
  // GetLastError.
  AppendToInstallLog(u"Failed to launch app: " + program + u"\r\n" + SystemErrorText(GetLastError()) + u"\r\n");
}

void Launch() {
  const InstallContext& c = Context();
  // The working directory is set first, so a command with relative paths starts in the install
  // folder.
  SetCurrentDirectoryW(W(InstallDir(c)));
  const std::u16string& command = c.options.RunAfterInstall;
  // The /RunAfterInstall-style command runs only when no failure was recorded. The document and
  // program choices below do not depend on failures.
  if (FailureSummary().empty() && !command.empty()) {
    const LaunchResult started = StartProgram(command);
    if (!started.started)
      AppendToInstallLog(u"Failed to launch command: " + command + u"\r\n" + SystemErrorText(started.error) +
                         u"\r\n");
  }
  if (c.summary.open_document) OpenDocument(c.settings.LaunchDocument);
  if (c.summary.launch) StartLaunchProgram();
  if (c.summary.open_second_document) OpenDocument(c.settings.LaunchFile);
}

}  // namespace

int CompleteInstallation(HANDLE installer_file) {
  InstallContext& c = Context();
  {
    // The saved files are written in the product's own file view; PATH and the registration below
    // are outside this scope.
    const NativeFileView native(c.settings.Bitness == 1);
    SaveBackgroundBitmap();
    if (c.settings.ProductFlags & kFlagSaveReadme) SaveTexts(c.settings.ReadmeFiles, u"readme", u"readme", u"README");
    if (c.settings.ProductFlags & kFlagSaveLicense) SaveTexts(c.settings.LicenseFiles, u"eula", u"EULA", u"EULA");
  }
  if (c.settings.ProductFlags & kFlagAddToPath) AddToPath(true, c.settings.AddToPathSubfolder);
  if (Registering()) RegisterUninstall(installer_file);
  LeaveRebootMarker();

  SetStatusText(36);
  SetProgress(100);
  if (Registering() && !WriteUninstallData()) {
    // The error is read at once, before AddFailure or LanguageText can change it.
    const DWORD error = GetLastError();
    AddFailure(LanguageText(31) + u" " + UninstallDataPath() + u"\r\n");
    AddFailure(u"Code %d: %s\r\n\r\n", {static_cast<int>(error), SystemErrorText(error)});
  }
  RunPostInstallBatch();
  // The address depends on the installation kind and on whether an earlier installation's folder
  // was found.
  NotifyUrl(CompletionAddress(c.settings, c.installation_kind, c.existing.location_exists));
  CommitRestorePoint();
  if (!c.options.RunAfterInstall.empty()) LogConcat({u"Launch on exit: ", c.options.RunAfterInstall, u"\r\n"});
  CloseProgress();
  // The log is written before the restart question, the exit batch and the folder removal.
  WriteInstallLog(FailureSummary(), true);

  // The restart is decided before the exit batch. The folders are removed after it, so files the
  // batch deletes can leave a folder empty.
  const bool restart = AskRestart();
  RunExitBatch();
  {
    // The folders are removed in the product's own file view; leaving the scope turns redirection
    // back on for a 64-bit product.
    const NativeFileView native(c.settings.Bitness == 1);
    RemoveIfEmpty(c.shared_dir);
    RemoveIfEmpty(UninstallDataFolder());
    RemoveIfEmpty(InstallDir(c));
  }
  // The run either restarts Windows or starts the chosen programs and documents, never both.
  if (restart)
    RestartWindows();
  else
    Launch();
  // The exit code reads the pending-restart flag itself, not the user's answer: 16 stays even when
  // the restart was declined.
  return CompletionExitCode((c.settings.ProductFlags & kFlagRestartPending) != 0, c.disk_full);
}

}  // namespace mv
