/*
 * Registers a font by writing its face name and file name into the machine's font list and loading
 * the file with AddFontResourceW. Removes one by deleting that value, unloading the file and
 * deleting it from the fonts folder. Only a face name unfit to name a value stops registration; a
 * failed registry write or load is logged, and registration still reports a change.
 */
#include "components/fonts_win.h"

#include <windows.h>

#include "base/path.h"
#include "base/text.h"
#include "components/component_status_win.h"
#include "components/fonts.h"
#include "context/install_context_win.h"
#include "lib/registry_paths_win.h"
#include "lib/special_folders_win.h"
#include "lib/wide_win.h"
#include "records/install_log_win.h"

namespace mv {

namespace {

// GetVersion sets the top bit on the 9x family, so a clear bit means the NT family.
bool IsNtFamily() { return (GetVersion() & 0x80000000u) == 0; }

void LogCode(DWORD error) {
  // A zero code has nothing to report, so nothing is logged.
  if (error != 0) LogText(u"Code " + Decimal(error) + u": " + SystemErrorText(error) + u"\r\n\r\n");
}

}  // namespace

bool RegisterFont(const std::u16string& face, const std::u16string& path) {
  const std::u16string file_name = FileNameOf(path);
  ShowComponentStatus(file_name);
  if (const std::u16string problem = FaceNameProblem(face); !problem.empty()) {
    // Never the key's unnamed value: the font is not registered at all.
    LogText(u"Failed to register font \"" + face + u"\"\r\n" + problem + u"\r\n\r\n");
    return false;
  }
  const LONG written = SetRegistryString(u"\\HKLM\\" + FontsKeyPath(IsNtFamily()), face, file_name);
  if (written != ERROR_SUCCESS) {
    LogText(u"Failed to register font \"" + face + u"\"\r\n");
    LogCode(static_cast<DWORD>(written));
  }
  // Cleared first so that the logged code is the one AddFontResourceW leaves, not an earlier one.
  SetLastError(0);
  if (AddFontResourceW(W(path)) == 0) {
    const DWORD error = GetLastError();
    LogText(LanguageText(31) + u" font \"" + face + u"\"\r\n");
    LogCode(error);
  }
  // True even after the logged failures above; only a bad face name returns false.
  return true;
}

void RemoveFont(const std::u16string& face, const std::u16string& file_name) {
  // Each of the three steps runs whatever the others' results; a list key that cannot be opened
  // only skips the value's deletion.
  if (RegistryKey list = RegistryKey::Open(HKEY_LOCAL_MACHINE, W(FontsKeyPath(IsNtFamily())), KEY_SET_VALUE))
    RegDeleteValueW(list.get(), W(face));
  const std::u16string path = JoinPath(GetSpecialFolder(SpecialFolder::kFonts), file_name);
  RemoveFontResourceW(W(path));
  DeleteFileW(W(path));
}

}  // namespace mv
