/*
 * Writes the product's file associations to the registry. InstallAssociations returns at once when
 * there are no records or when the target is removable and the product flag forbids associations
 * there; otherwise it runs AssociateAll inside a crash guard. AssociateAll picks the classes root
 * from ShortcutMode and turns each record that has an extension and fits the current language into
 * an AssociationInput: code-page 1252 texts are converted, and the command and icon get their
 * variables expanded. One AssociationInstaller, sharing one RegistryClassesStore, walks every
 * input. The store opens and closes a key for each single operation.
 */
#include "engine/associations_win.h"

#include <shlobj.h>

#include <vector>

#include "base/codepage.h"
#include "base/text.h"
#include "context/install_context_win.h"
#include "engine/extraction_rules.h"
#include "lib/crash_guard_win.h"
#include "lib/registry_key_win.h"
#include "lib/wide_win.h"
#include "records/install_log_win.h"
#include "records/uninstall_data_win.h"
#include "vars/expand_win.h"

namespace mv {

namespace {

// The classes keys in the registry. Each operation opens its key and closes it again, so that a
// fault inside the guarded step abandons at most one open key.
class RegistryClassesStore : public ClassesStore {
 public:
  explicit RegistryClassesStore(ClassesRoot root) : root_(std::move(root)) {}

  long OpenKey(std::u16string_view key) override {
    HKEY opened = nullptr;
    // The key is opened only to learn whether it exists. The owner closes the handle when the
    // method returns, and it holds nullptr on failure, so there is nothing to close.
    const LONG error = RegOpenKeyExW(root_.root, W(root_.Key(key)), 0, KEY_QUERY_VALUE | root_.view, &opened);
    const RegistryKey owner(error == ERROR_SUCCESS ? opened : nullptr);
    return error;
  }
  long CreateKey(std::u16string_view key) override {
    HKEY created = nullptr;
    // No disposition is asked for, so the caller cannot tell a new key from one that was already
    // there; either way the result is 0.
    const LONG error = RegCreateKeyExW(root_.root, W(root_.Key(key)), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_QUERY_VALUE | root_.view, nullptr, &created, nullptr);
    const RegistryKey owner(error == ERROR_SUCCESS ? created : nullptr);
    return error;
  }
  StoredValue ReadValue(std::u16string_view key, std::u16string_view name) override {
    const RegistryKey opened = RegistryKey::Open(root_.root, W(root_.Key(key)), KEY_QUERY_VALUE, root_.view);
    // A missing key reads as a default StoredValue, whose kind is kMissing.
    if (!opened) return {};
    const std::u16string value_name(name);
    DWORD type = 0;
    // The first query reads only the type, with no buffer, to tell a missing value (kMissing) from
    // a present one. When ReadString then gives no text, the value exists but is reported as
    // kOther.
    if (RegQueryValueExW(opened.get(), W(value_name), nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) return {};
    const std::optional<std::wstring> text = opened.ReadString(W(value_name));
    if (!text) return {StoredKind::kOther, {}};
    return {StoredKind::kText, U(*text)};
  }
  long WriteText(std::u16string_view key, std::u16string_view name, std::u16string_view text) override {
    const RegistryKey opened = RegistryKey::Open(root_.root, W(root_.Key(key)), KEY_SET_VALUE, root_.view);
    // WriteText never creates a key, so CreateKey must come first, or the write fails with
    // ERROR_FILE_NOT_FOUND.
    if (!opened) return ERROR_FILE_NOT_FOUND;
    const std::u16string value_name(name), data(text);
    // The size counts the terminating zero: "open" is written as (4 + 1) * 2 = 10 bytes.
    return RegSetValueExW(opened.get(), W(value_name), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(char16_t)));
  }

 private:
  ClassesRoot root_;
};

std::u16string CurrentLanguageName(const InstallContext& c) {
  const std::vector<Language>& languages = c.lists.Languages;
  // A language index that is negative or past the list gives an empty name, which only records
  // with an empty filter match.
  if (c.language < 0 || static_cast<std::size_t>(c.language) >= languages.size()) return {};
  return languages[static_cast<std::size_t>(c.language)].name;
}

void AssociateAll(const InstallContext& c) {
  RegistryClassesStore store(ClassesRootOf(AssociationScope(c.settings.ShortcutMode)));
  const std::u16string language = CurrentLanguageName(c);
  // Association lines go into the run's uninstall data, and error numbers become the system's
  // message text.
  const AssociationSinks sinks{[](std::u16string_view text) { LogText(text); },
                               [](std::string line) { RunUninstallData().associations.push_back(std::move(line)); },
                               [](long error) { return SystemErrorText(static_cast<DWORD>(error)); }};
  AssociationInstaller installer(store, AssociationBackupName(c.settings.DisplayName), sinks);
  bool any = false;
  for (const AssociationRecord& r : c.lists.AssociationList) {
    // Skipped records do not set `any`, so they alone never cause the shell notification.
    if (r.extension.empty() || !AssociationLanguageMatches(r.language, language)) continue;
    AssociationInput in;
    in.kind = r.kind;
    in.extension = r.extension;
    in.file_type = Cp1252ToUtf16(r.file_type);
    in.description = Cp1252ToUtf16(r.description);
    in.verbs = Cp1252ToUtf16(r.verbs);
    in.verb_label = Cp1252ToUtf16(r.verb_label);
    in.command = ExpandedVariables(r.command);
    // The icon is resolved only when the record has one; an empty in.icon means no icon.
    // icon_record keeps the unexpanded text for the uninstaller's line.
    if (!r.icon.empty()) in.icon = ResolveAgainst(InstallDir(c), ExpandedVariables(r.icon));
    in.icon_record = r.icon;
    installer.Install(in);
    any = true;
  }
  // The shell is notified once for the whole list, not once per record.
  if (any) SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

}  // namespace

ClassesRoot ClassesRootOf(ClassesScope scope) {
  // The same root is built for HKLM and HKCU; only the hive differs.
  return {scope == ClassesScope::kMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, u"Software\\Classes\\",
          KEY_WOW64_64KEY};
}

void InstallAssociations() {
  const InstallContext& c = Context();
  if (c.lists.AssociationList.empty()) return;
  if (RemovableTarget(c) && (c.header.product_flags2 & kFlags2NoAssociationsOnRemovable)) return;
  // RunGuarded gives false after a crash; the failure is only added to the summary, and the caller
  // goes on.
  if (!RunGuarded([&c] { AssociateAll(c); })) AddFailure(u"Crashed while installing associations.\r\n");
}

}  // namespace mv
