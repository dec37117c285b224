// mvfit.dll: measures, inside the process that owns a window, whether each control's text fits the
// control (for `mvui fit`, which hooks this DLL into the window's thread with WH_GETMESSAGE and
// posts it the registered message "MarevaultFitCheck"). A control's font handle is valid only in
// its own process, so the measuring happens here.
//
// For every visible static, button and check box with a text, one line
//   id<TAB>class<TAB>fits=F need=WxH have=WxH<TAB>text
// is written to "%TEMP%\mvfit-<window handle>.txt" (first under a temporary name, then renamed, so
// that mvui never reads half a report), and a last line "unfit=N".
//
// The text is measured as the control draws it: DrawText with DT_CALCRECT in the control's font
// (WM_GETFONT), word-wrapped at the control's width where the control wraps (text statics without
// SS_CENTERIMAGE, owner-drawn statics, multi-line buttons), on one line otherwise (and for statics
// that shorten with an ellipsis), without "&" prefixes where the control shows none. A push button
// keeps a margin for its edge and focus frame, a check box the room of its box and the gap after it.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring ClassOf(HWND w) {
  wchar_t buffer[256] = {};
  GetClassNameW(w, buffer, 256);
  return buffer;
}

std::wstring TextOf(HWND w) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(w, text.data(), static_cast<int>(text.size()))));
  return text;
}

int DpiOf(HWND w) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto get_dpi = reinterpret_cast<GetDpiForWindowFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (get_dpi) return static_cast<int>(get_dpi(w));
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// How a control draws its text, or false for a control without a text to measure.
bool TextFormat(HWND w, UINT& format, int& margin_x, int& margin_y) {
  const std::wstring cls = ClassOf(w);
  const LONG style = GetWindowLongW(w, GWL_STYLE);
  const int dpi = DpiOf(w);
  margin_x = margin_y = 0;
  if (_wcsicmp(cls.c_str(), L"Static") == 0) {
    const LONG type = style & SS_TYPEMASK;
    format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    if (type == SS_OWNERDRAW) format |= DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
    else if ((type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) && !(style & (SS_CENTERIMAGE | SS_ELLIPSISMASK)))
      format |= DT_WORDBREAK | DT_EXPANDTABS;
    else if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE)
      format |= DT_SINGLELINE;
    else
      return false;
    return true;
  }
  if (_wcsicmp(cls.c_str(), L"Button") == 0) {
    const LONG type = style & BS_TYPEMASK;
    format = (style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE;
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW) {
      margin_x = 2 * MulDiv(4, dpi, 96);  // edge and focus frame on each side
      margin_y = 2 * MulDiv(2, dpi, 96);
    } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
               type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
      margin_x = MulDiv(13 + 4, dpi, 96);  // the box and the gap before the text
    } else {
      return false;
    }
    return true;
  }
  return false;
}

struct Report {
  std::string lines;
  int unfit = 0;
};

void Append(std::string& out, const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), n, nullptr, nullptr);
  out += utf8;
}

BOOL CALLBACK MeasureChild(HWND w, LPARAM param) {
  auto* report = reinterpret_cast<Report*>(param);
  UINT format = 0;
  int margin_x = 0, margin_y = 0;
  std::wstring text = TextOf(w);
  if (!IsWindowVisible(w) || text.empty() || !TextFormat(w, format, margin_x, margin_y)) return TRUE;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0));
  RECT client{};
  GetClientRect(w, &client);
  const int have_w = client.right - client.left, have_h = client.bottom - client.top;
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
  RECT need{0, 0, have_w - margin_x, 0};
  DrawTextW(dc, text.c_str(), -1, &need, format | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  const int need_w = need.right - need.left + margin_x, need_h = need.bottom - need.top + margin_y;
  const bool fits = font && need_w <= have_w && need_h <= have_h;
  if (!fits) ++report->unfit;
  for (auto& c : text)
    if (c == L'\r' || c == L'\n' || c == L'\t') c = L' ';
  char line[160];
  std::snprintf(line, sizeof line, "%d\t", GetDlgCtrlID(w));
  report->lines += line;
  Append(report->lines, ClassOf(w));
  std::snprintf(line, sizeof line, "\tfits=%d need=%dx%d have=%dx%d%s\t", fits ? 1 : 0, need_w, need_h, have_w, have_h,
                font ? "" : " font=unknown");
  report->lines += line;
  Append(report->lines, text);
  report->lines += "\n";
  return TRUE;
}

void WriteReport(HWND window) {
  Report report;
  EnumChildWindows(window, MeasureChild, reinterpret_cast<LPARAM>(&report));
  report.lines += "unfit=" + std::to_string(report.unfit) + "\n";
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  wchar_t path[MAX_PATH + 64] = {}, partial[MAX_PATH + 64] = {};
  std::swprintf(path, MAX_PATH + 64, L"%lsmvfit-%p.txt", temp, static_cast<void*>(window));
  std::swprintf(partial, MAX_PATH + 64, L"%lsmvfit-%p.part", temp, static_cast<void*>(window));
  FILE* f = _wfopen(partial, L"wb");
  if (!f) return;
  std::fwrite(report.lines.data(), 1, report.lines.size(), f);
  std::fclose(f);
  MoveFileExW(partial, path, MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK FitHook(int code, WPARAM removed, LPARAM message) {
  static const UINT check = RegisterWindowMessageW(L"MarevaultFitCheck");
  const MSG* m = reinterpret_cast<const MSG*>(message);
  if (code == HC_ACTION && removed == PM_REMOVE && m->message == check) WriteReport(m->hwnd);
  return CallNextHookEx(nullptr, code, removed, message);
}
