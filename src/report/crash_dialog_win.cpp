/*
 * Builds and runs the modal crash dialog entirely from an in-memory template, and puts a report on
 * the clipboard. ShowCrashDialog lays out the controls through TemplateWriter and passes a
 * DialogState to DialogProc. DialogProc stores that state on WM_INITDIALOG, fills and places the
 * controls through SetUp, and on Inform Us copies the e-mail and comments into the caller's
 * CrashReply before closing. The report and the reply belong to ShowCrashDialog's caller and are
 * used only while the dialog runs.
 */
#include "report/crash_dialog_win.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/codepage.h"
#include "base/format.h"
#include "lib/wide_win.h"
#include "ui/gdi_win.h"
#include "ui/geometry.h"

namespace mv {

namespace {

// The dialog's template in dialog units, built in memory: no resource of the program is needed, so
// the dialog can be shown whatever state the program is in.
class TemplateWriter {
 public:
  // Writes the DLGTEMPLATE header, then the caption, then the point size and face name. DS_SETFONT
  // makes the system expect these two fields, in that order, after the class.
  explicit TemplateWriter(const wchar_t* caption) {
    Add32(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_SETFOREGROUND);
    Add32(0);  // extended style
    // Remembers where the control count sits so that Control can raise it in place.
    count_at_ = words_.size();
    Add16(0);  // control count, counted as they are added
    // Position 0,0 and a size of 279 by 242 dialog units; PlaceOnScreen moves and clamps the
    // window later.
    for (int v : {0, 0, 279, 242}) Add16(static_cast<WORD>(v));
    Add16(0);  // no menu
    Add16(0);  // the standard dialog class
    AddText(caption);
    Add16(10);  // points
    AddText(L"Arial");
  }

  // Appends one DLGITEMTEMPLATE: style and extended style, then x, y, cx, cy and the identifier,
  // each cut to 16 bits, then the class and the text as strings.
  void Control(int id, const wchar_t* system_class, DWORD style, int x, int y, int cx, int cy,
               const wchar_t* text = L"") {
    if (words_.size() % 2) Add16(0);  // every item starts on a DWORD boundary
    Add32(style | WS_CHILD | WS_VISIBLE);
    Add32(0);
    for (int v : {x, y, cx, cy, id}) Add16(static_cast<WORD>(v));
    AddText(system_class);
    AddText(text);
    Add16(0);  // no creation data
    ++words_[count_at_];
  }

  // Points into the vector, so it stays valid only while the writer lives and no control is added
  // after it is taken.
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Add16(WORD w) { words_.push_back(w); }
  void Add32(DWORD d) {
    Add16(LOWORD(d));
    Add16(HIWORD(d));
  }
  // Each string is written with its terminating zero word, which the template format needs in
  // order to find the next field.
  void AddText(const wchar_t* text) {
    for (; *text; ++text) Add16(*text);
    Add16(0);
  }

  std::vector<WORD> words_;
  std::size_t count_at_ = 0;
};

// Lives on ShowCrashDialog's stack for the whole modal loop; report_font stays owned here so that
// the font outlives the edit control that uses it.
struct DialogState {
  const std::string* report;
  bool can_send;
  CrashReply* reply;
  UniqueFont report_font;
};

std::string ControlText(HWND dialog, int id) { return Utf16ToCp1252(WindowText(GetDlgItem(dialog, id))); }

// Centred in the work area, and no larger than it.
void PlaceOnScreen(HWND dialog) {
  RECT work{};
  // When the work area cannot be read, the whole primary screen is used instead.
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
    work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT r{};
  GetWindowRect(dialog, &r);
  const Rect area{work.left, work.top, work.right, work.bottom};
  // Each side is cut to the work area before centring: a 600 by 500 window in a 1024 by 400 area
  // becomes 600 by 400.
  const Size size{std::min<int>(r.right - r.left, area.Width()), std::min<int>(r.bottom - r.top, area.Height())};
  const Rect placed = CentreIn(area, size);
  MoveWindow(dialog, placed.left, placed.top, placed.Width(), placed.Height(), FALSE);
}

void SetUp(HWND dialog, DialogState& s) {
  const std::u16string intro =
      FormatText(u"We apologize for the inconvenience, but the program has performed an illegal operation and must "
                 u"close.  Please report this problem to %s by clicking the \"Inform Us\" button below.",
                 {Cp1252ToUtf16(kReportRecipient)});
  SetDlgItemTextW(dialog, kCrashIntro, W(intro));
  SetDlgItemTextW(dialog, kCrashReportText, W(Cp1252ToUtf16(*s.report)));
  // The report in a 10-point fixed-pitch font at the display's resolution, so its columns line up.
  HDC screen = GetDC(dialog);
  // Falls back to 96 dots per inch when no device context is available.
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(dialog, screen);
  // The negative height asks for a character height in pixels rather than a cell height.
  s.report_font.reset(CreateFontW(-PointsToPixels(10, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                                  L"Courier New"));
  if (s.report_font) SendDlgItemMessageW(dialog, kCrashReportText, WM_SETFONT, reinterpret_cast<WPARAM>(s.report_font.get()), TRUE);
  // DialogProc also refuses Inform Us when sending is not allowed, so the disabled button is not
  // the only guard.
  EnableWindow(GetDlgItem(dialog, kCrashInformUs), s.can_send);
  PlaceOnScreen(dialog);
  // The report is read from its top; the person starts with the e-mail address.
  SendDlgItemMessageW(dialog, kCrashReportText, EM_SETSEL, 0, 0);
  SetFocus(GetDlgItem(dialog, kCrashEmail));
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // DWLP_USER holds the state pointer only after WM_INITDIALOG stores it; until then it reads as
  // null.
  auto* s = reinterpret_cast<DialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      SetUp(dialog, *reinterpret_cast<DialogState*>(lparam));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kCrashInformUs:
          // Without permission to send, the command is ignored and the dialog stays open.
          if (!s->can_send) return TRUE;
          s->reply->email = ControlText(dialog, kCrashEmail);
          s->reply->comments = ControlText(dialog, kCrashComments);
          EndDialog(dialog, kCrashInformUs);
          return TRUE;
        case kCrashCopyReport:
          CopyTextToClipboard(dialog, *s->report);
          return TRUE;
        case kCrashExit:
        case IDCANCEL:  // the system menu's Close and Escape
          EndDialog(dialog, kCrashExit);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace

// Opens the clipboard for the owner window; every path that opened it closes it again.
bool CopyTextToClipboard(void* owner, const std::string& text) {
  if (!OpenClipboard(static_cast<HWND>(owner))) return false;
  bool placed = false;
  if (EmptyClipboard()) {
    // One extra byte holds the terminating zero that CF_TEXT needs.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
      if (void* p = GlobalLock(memory)) {
        std::memcpy(p, text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
        placed = SetClipboardData(CF_TEXT, memory) != nullptr;
      }
      if (!placed) GlobalFree(memory);  // the clipboard owns it only once it was placed
    }
  }
  CloseClipboard();
  return placed;
}

int ShowCrashDialog(const std::string& report, bool can_send, CrashReply& reply) {
  TemplateWriter t(L"Illegal Operation");
  constexpr DWORD kStatic = SS_LEFT;
  constexpr DWORD kEdit = WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
  t.Control(kCrashIntro, L"STATIC", kStatic, 7, 7, 265, 26);
  t.Control(kCrashReportText, L"EDIT",
            WS_BORDER | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
            7, 36, 265, 106);
  t.Control(kCrashEmailPrompt, L"STATIC", kStatic, 7, 146, 265, 18,
            L"Please enter your email address.  This is optional but recommended because reproducing the crash "
            L"may require a few questions.");
  t.Control(kCrashEmail, L"EDIT", kEdit, 7, 165, 265, 12);
  t.Control(kCrashCommentsPrompt, L"STATIC", kStatic, 7, 181, 265, 9, L"Comments / steps to reproduce:");
  t.Control(kCrashComments, L"EDIT", WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL,
            7, 191, 265, 26);
  t.Control(kCrashSeparator, L"STATIC", SS_ETCHEDHORZ, 7, 221, 265, 1);
  t.Control(kCrashInformUs, L"BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, 7, 225, 60, 14, L"Inform Us");
  t.Control(kCrashCopyReport, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 72, 225, 60, 14, L"Copy Report");
  t.Control(kCrashExit, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 212, 225, 60, 14, L"Exit");

  DialogState state{&report, can_send, &reply, {}};
  const INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), t.get(), nullptr, DialogProc,
                                                 reinterpret_cast<LPARAM>(&state));
  // Any other result, including a failure to create the dialog, is reported as kCrashExit.
  return result == kCrashInformUs ? kCrashInformUs : kCrashExit;
}

}  // namespace mv
