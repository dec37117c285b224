/*
 * Bridges Win32 wide strings and UTF-16 text: reads a window's text, turns an error number into
 * the system's message, and converts UTF-16 into an 8-bit code page.
 */
#include "lib/wide_win.h"

#include "base/codepage.h"

namespace mv {

std::u16string WindowText(HWND window) {
  // One extra character leaves GetWindowTextW room for its terminating null; the resize then keeps
  // only the characters it copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return U(text);
}

std::u16string SystemErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
  // FormatMessageW allocated the buffer itself, so it is released with LocalFree.
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
    text.pop_back();
  return U(text);
}

std::string ToCodePage(unsigned code_page, std::u16string_view text) {
  if (text.empty()) return {};
  // CP_ACP is resolved first so that the default-character check sees the real code page.
  const unsigned actual = code_page == CP_ACP ? GetACP() : code_page;
  // Where the code page refuses these, asking for them makes the conversion fail altogether.
  const bool strict = CodePageTakesDefaultChar(actual);
  const DWORD flags = strict ? WC_NO_BEST_FIT_CHARS : 0;
  const char* default_char = strict ? "?" : nullptr;
  auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int length = static_cast<int>(text.size());
  // A null output buffer makes this call return only the needed byte count; the second call fills
  // the string.
  const int n = WideCharToMultiByte(actual, flags, wide, length, nullptr, 0, default_char, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(actual, flags, wide, length, out.data(), n, default_char, nullptr);
  return out;
}

}  // namespace mv
