// Says whether the system offers a font face: "fontface <face name>" ends with 0 when a family of
// that name is enumerated, with 1 when none is, and with 2 on a usage error.
#include <windows.h>

#include <cwchar>

namespace {

int CALLBACK Found(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 || std::wcslen(argv[1]) >= LF_FACESIZE) return 2;
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  std::wcscpy(wanted.lfFaceName, argv[1]);
  HDC screen = GetDC(nullptr);
  bool found = false;
  EnumFontFamiliesExW(screen, &wanted, Found, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, screen);
  return found ? 0 : 1;
}
