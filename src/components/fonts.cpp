/*
 * Gives the registry key of the font list for each system family, checks a face name before it
 * names a value there, and formats one font's ProductFonts entry.
 */
#include "components/fonts.h"

namespace mv {

std::u16string FontsKeyPath(bool nt) {
  return nt ? u"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts" : u"Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
}

std::u16string FaceNameProblem(std::u16string_view face) {
  if (face.empty()) return u"The font has no face name.";
  // A string view can hold an embedded NUL, which would cut the registry value name short.
  if (face.find(u'\0') != std::u16string_view::npos) return u"The font's face name holds a NUL character.";
  return {};
}

std::string ProductFontEntry(std::string_view face, std::string_view file_name) {
  // Face "Arial" and file "arial.ttf" give "Arial" and "arial.ttf" each in quotes, joined by a
  // blank and ended by one.
  return "\"" + std::string(face) + "\" \"" + std::string(file_name) + "\" ";
}

}  // namespace mv
