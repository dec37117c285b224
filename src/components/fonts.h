// Fonts: the registry list of installed fonts and the names that may go into it.
#pragma once

#include <string>
#include <string_view>

namespace mv {

// The key below HKLM listing the installed fonts, by face name: the NT family's, or that of the 9x
// family when `nt` is false.
std::u16string FontsKeyPath(bool nt);

// Why a face name cannot name a value of that list; empty when it can. An empty name would write the
// key's unnamed default value, and a name with a NUL character would be cut short by the registry.
// A backslash is fine in a value name.
std::u16string FaceNameProblem(std::u16string_view face);

// The "ProductFonts" text of one font: the face and the file name, each in quotes, then a blank.
std::string ProductFontEntry(std::string_view face, std::string_view file_name);

}  // namespace mv
