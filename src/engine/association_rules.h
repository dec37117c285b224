// The file associations as decisions: which classes root they go to, the backup value name, the
// verb list, which names may become keys, the line kept for the uninstaller, and the whole walk of
// one association record against a store of the classes keys. The Windows side (associations_win)
// gives the walk the real registry; the tests give it a map.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// ProductFlags2: no associations when installing to a removable, optical or RAM-disk drive.
inline constexpr std::uint32_t kFlags2NoAssociationsOnRemovable = 1u << 17;

// Where the classes keys of an installation live. A product whose shortcuts are made for all users
// (ShortcutMode 1) is installed for the machine, and its file types go to HKLM\Software\Classes for
// every user; any other product's shortcuts are the installing user's, and so are its file types,
// in HKCU\Software\Classes, which take precedence over the machine's for that user. The uninstaller
// reads the same ShortcutMode back from the product key and looks in the same place.
enum class ClassesScope { kMachine, kUser };
ClassesScope AssociationScope(std::uint32_t shortcut_mode);

// The name of the value that keeps a replaced default value: the product name and " Backup", with
// every backslash, carriage return, line feed and tab removed.
std::u16string AssociationBackupName(std::u16string_view product_name);

// The verbs of a comma-separated list, each without surrounding blanks; empty items are dropped.
std::vector<std::u16string> SplitVerbs(std::u16string_view verbs);

// Whether a text can be one key name below the classes root: not empty, at most 255 characters, no
// backslash, no control character, no "~!~" (the uninstaller's field separator) and no "~!" at its
// end (which would run into the separator after it).
bool IsClassKeyName(std::u16string_view name);

// The extension with a leading "." (added when missing).
std::u16string AssociationExtension(std::u16string_view extension);

// Whether a record with this language filter applies in the current language: an empty filter
// always, otherwise the same name, ASCII letters compared without regard to case.
bool AssociationLanguageMatches(std::u16string_view filter, std::u16string_view language);

// The "[Associations]" line (without its line end): extension, file type and verb in UTF-8 and the
// record's icon text in path encoding, separated by "~!~".
std::string AssociationLine(std::u16string_view extension, std::u16string_view file_type, std::u16string_view verb,
                            std::u16string_view icon);

// A value as the store finds it.
enum class StoredKind { kMissing, kText, kOther };
struct StoredValue {
  StoredKind kind = StoredKind::kMissing;
  std::u16string text;  // kText: the text, without a terminating zero
};

// The classes keys, named relative to the classes root (".acme", "Acme.Document\\shell\\open").
// Results are 0 or the system's error number.
class ClassesStore {
 public:
  virtual ~ClassesStore() = default;
  virtual long OpenKey(std::u16string_view key) = 0;    // the key exists
  virtual long CreateKey(std::u16string_view key) = 0;  // the key exists now
  virtual StoredValue ReadValue(std::u16string_view key, std::u16string_view name) = 0;
  virtual long WriteText(std::u16string_view key, std::u16string_view name, std::u16string_view text) = 0;
};

// The system's error numbers the walk gives itself.
inline constexpr long kAssociationInvalidData = 13;  // a default value that is not text stays
inline constexpr long kAssociationInvalidName = 123;

// One association record with its texts ready for the registry.
struct AssociationInput {
  std::uint32_t kind = 0;        // 1: the verb becomes the default action; 2: "Open with" only
  std::u16string extension;      // with or without its leading "."
  std::u16string file_type;      // empty or "!name": the extension's existing file type is used
  std::u16string description;
  std::u16string verbs;          // comma-separated
  std::u16string verb_label;
  std::u16string command;        // variables expanded
  std::u16string icon;           // expanded and absolute; empty: no icon
  std::u16string icon_record;    // the record's icon text as written, for the uninstaller's line
};

// Where the walk reports: the installation log, the uninstaller's association lines, and the
// system's text for an error number.
struct AssociationSinks {
  std::function<void(std::u16string_view)> log;
  std::function<void(std::string)> record;
  std::function<std::u16string(long)> error_text;
};

// Registers association records, one at a time, verb by verb: the extension's file type (owned or
// the existing one), "OpenWithProgids", the description, "DefaultIcon", the verb with its label and
// command, and for kind 1 the default verb (the record's first verb: "open,print" opens on a double
// click). A default value is replaced only after a different non-empty one was saved under the
// backup name, never when that save fails, and never is a value this run wrote itself saved as a
// backup: the backup keeps what was there before the installation. Each verb that got as far as its
// file-type key gives one line to `record`. A name that cannot be a key (the extension, a verb, the
// file type of the record or of the registry) or an icon text that cannot stand in a line is logged
// and skipped; nothing is ever written at the classes root itself.
class AssociationInstaller {
 public:
  AssociationInstaller(ClassesStore& store, std::u16string backup_name, AssociationSinks sinks)
      : store_(store), backup_(std::move(backup_name)), sinks_(std::move(sinks)) {}
  void Install(const AssociationInput& in);

 private:
  void Verb(const AssociationInput& in, const std::u16string& extension, const std::u16string& verb, bool first);
  long SetWithBackup(const std::u16string& key, std::u16string_view text);

  ClassesStore& store_;
  std::u16string backup_;
  AssociationSinks sinks_;
  std::set<std::u16string> written_;  // keys whose default value this run set (ASCII letters folded)
};

}  // namespace mv
