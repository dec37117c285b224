#include "engine/association_rules.h"

#include "base/codepage.h"
#include "base/format.h"
#include "base/text.h"

namespace mv {

namespace {

constexpr std::size_t kMaxKeyName = 255;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// A name as the log shows it: control characters (which a refused name may hold) become "?", so
// that the log keeps its lines.
std::u16string Printable(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c < 0x20) c = u'?';
  return out;
}

std::u16string Folded(std::u16string_view key) {
  std::u16string out(key);
  for (char16_t& c : out) c = AsciiLower(c);
  return out;
}

std::u16string BadName(std::u16string_view name) {
  return FormatText(u"Association failed/bad name:  \"%s\".\r\n\r\n", {Printable(name)});
}

}  // namespace

ClassesScope AssociationScope(std::uint32_t shortcut_mode) {
  return shortcut_mode == 1 ? ClassesScope::kMachine : ClassesScope::kUser;
}

std::u16string AssociationBackupName(std::u16string_view product_name) {
  std::u16string name;
  for (const char16_t c : std::u16string(product_name) + u" Backup")
    if (c != u'\\' && c != u'\r' && c != u'\n' && c != u'\t') name += c;
  return name;
}

std::vector<std::u16string> SplitVerbs(std::u16string_view verbs) {
  std::vector<std::u16string> out;
  for (;;) {
    const std::size_t comma = verbs.find(u',');
    std::u16string_view item = verbs.substr(0, comma);
    while (!item.empty() && IsBlank(item.front())) item.remove_prefix(1);
    while (!item.empty() && IsBlank(item.back())) item.remove_suffix(1);
    if (!item.empty()) out.emplace_back(item);
    if (comma == std::u16string_view::npos) return out;
    verbs.remove_prefix(comma + 1);
  }
}

bool IsClassKeyName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxKeyName) return false;
  // The uninstaller's line puts "~!~" after the name: a name ending in "~!" would run into it and
  // split the line one field early.
  if (name.find(u"~!~") != std::u16string_view::npos || name.ends_with(u"~!")) return false;
  for (const char16_t c : name)
    if (c == u'\\' || c < 0x20) return false;
  return true;
}

std::u16string AssociationExtension(std::u16string_view extension) {
  if (!extension.empty() && extension[0] == u'.') return std::u16string(extension);
  return u"." + std::u16string(extension);
}

bool AssociationLanguageMatches(std::u16string_view filter, std::u16string_view language) {
  return filter.empty() || EqualsIgnoreAsciiCase(filter, language);
}

std::string AssociationLine(std::u16string_view extension, std::u16string_view file_type, std::u16string_view verb,
                            std::u16string_view icon) {
  return Utf16ToUtf8(extension) + "~!~" + Utf16ToUtf8(file_type) + "~!~" + Utf16ToUtf8(verb) + "~!~" +
         ToNarrowPath(icon);
}

// Sets the key's default value. A different non-empty text there, unless this run wrote it, is first
// saved under the backup name, and when that save fails the old value stays. A default value that
// is not text cannot be saved as one and stays too.
long AssociationInstaller::SetWithBackup(const std::u16string& key, std::u16string_view text) {
  const StoredValue old = store_.ReadValue(key, u"");
  if (old.kind == StoredKind::kOther) return kAssociationInvalidData;
  const bool ours = written_.contains(Folded(key));
  if (old.kind == StoredKind::kText && !old.text.empty() && old.text != text && !ours)
    if (const long error = store_.WriteText(key, backup_, old.text)) return error;
  const long error = store_.WriteText(key, u"", text);
  if (error == 0) written_.insert(Folded(key));
  return error;
}

void AssociationInstaller::Install(const AssociationInput& in) {
  if (in.extension.empty()) return;
  const std::u16string extension = AssociationExtension(in.extension);
  if (extension.size() < 2 || !IsClassKeyName(extension)) return sinks_.log(BadName(extension));
  // The icon text goes into a line of Uninstall.dat as it stands.
  for (const char16_t c : in.icon_record)
    if (c < 0x20) return sinks_.log(BadName(in.icon_record));
  bool first = true;
  for (const std::u16string& verb : SplitVerbs(in.verbs)) {
    if (!IsClassKeyName(verb)) {
      sinks_.log(BadName(verb));
      continue;
    }
    Verb(in, extension, verb, first);
    first = false;
  }
}

void AssociationInstaller::Verb(const AssociationInput& in, const std::u16string& extension, const std::u16string& verb,
                                bool first) {
  const bool use_existing = in.file_type.empty() || in.file_type[0] == u'!';
  // Kind 2 never reads the extension's type: "!name" names the type to add to "Open with".
  std::u16string type = in.kind == 2 && use_existing && !in.file_type.empty() ? in.file_type.substr(1) : in.file_type;
  bool owned = !use_existing;
  const long extension_error = in.file_type.empty() ? store_.OpenKey(extension) : store_.CreateKey(extension);
  if (extension_error != 0 && use_existing) {
    sinks_.log(FormatText(u"Association failed/key inaccessible:  \"%s\".\r\n\r\n", {extension}));
    return;
  }
  if (extension_error == 0 && in.kind != 2 && use_existing) {
    const StoredValue current = store_.ReadValue(extension, u"");
    if (current.kind == StoredKind::kText && !current.text.empty()) {
      type = current.text;
    } else if (!in.file_type.empty()) {
      type = in.file_type.substr(1);
      owned = true;
    } else {
      type.clear();
    }
  }
  // An empty name would put the file type's keys at the classes root itself.
  if (type.empty()) {
    sinks_.log(FormatText(u"Association failed/no label:  \"%s\".\r\n\r\n", {extension}));
    return;
  }
  if (!IsClassKeyName(type)) {
    sinks_.log(BadName(type));
    return;
  }

  long error = 0;  // the first system error of the chain
  const auto ok = [&error](long result) {
    if (result != 0 && error == 0) error = result;
    return result == 0;
  };
  bool extension_written = false;
  if (extension_error == 0) {
    if (in.kind != 2 && owned) extension_written = ok(SetWithBackup(extension, type));
    if (in.kind == 2 || EqualsIgnoreAsciiCase(verb, u"open")) {
      const std::u16string with = extension + u"\\OpenWithProgids";
      if (ok(store_.CreateKey(with)) && ok(store_.WriteText(with, type, u"")))
        sinks_.log(extension + u" Open With " + in.command + u"\r\n");
    }
  } else {
    ok(extension_error);
  }

  bool associated = false;
  if (ok(store_.CreateKey(type))) {
    if (owned && !in.description.empty()) ok(SetWithBackup(type, in.description));
    if (!in.icon.empty()) {
      const std::u16string icon_key = type + u"\\DefaultIcon";
      if (ok(store_.CreateKey(icon_key))) ok(SetWithBackup(icon_key, in.icon));
    }
    const std::u16string shell = type + u"\\shell";
    if (ok(store_.CreateKey(shell))) {
      if (in.kind == 1 && first) ok(SetWithBackup(shell, verb));
      const std::u16string verb_key = shell + u"\\" + verb;
      if (ok(store_.CreateKey(verb_key))) {
        ok(store_.WriteText(verb_key, u"", in.verb_label));
        const std::u16string command_key = verb_key + u"\\command";
        if (ok(store_.CreateKey(command_key))) associated = ok(SetWithBackup(command_key, in.command));
      }
    }
  }

  sinks_.record(AssociationLine(extension, type, verb, in.icon_record));
  if (!associated) {
    std::u16string text = u"Failed to associate file type:  \"" + extension + u"\".\r\n";
    if (error != 0) text += sinks_.error_text(error) + u"\r\n";
    sinks_.log(text);
  } else if (extension_written) {
    sinks_.log(FormatText(u"Associated %s with %s (verb=%s)\r\n", {extension, in.command, verb}));
  }
}

}  // namespace mv
