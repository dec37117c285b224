/*
 * Builds the installer's wizard pages and the functions that run them. Each page class derives
 * from WizardPage and sets its labels from the run's language texts in OnInit. It reacts to
 * control notifications in OnCommand or OnMessage and writes its result into the shared install
 * context (language, install folder, Start-menu folder, summary choices) when Forward is clicked.
 * The Show functions report whether a page ended with the Forward button. ProgressDialog is the
 * progress sink: it creates the progress page on demand, sends percentages to its bar and the
 * taskbar, and pumps messages so the window keeps responding during the work.
 */
#include "ui/wizard_pages_win.h"

#include <windows.h>
#include <commctrl.h>
#include <richedit.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <cmath>

#include "base/codepage.h"
#include "base/path.h"
#include "context/install_context_win.h"
#include "context/web_requests_win.h"
#include "context/prompt.h"
#include "context/summary.h"
#include "engine/preinstallation_win.h"
#include "lib/os_info_win.h"
#include "lib/os_version.h"
#include "lib/special_folders_win.h"
#include "lib/system_library_win.h"
#include "lib/wide_win.h"
#include "ui/background_win.h"
#include "ui/message_box_win.h"
#include "ui/wizard_page_win.h"
#include "ui/wizard_win.h"
#include "vars/expand_win.h"
#include "vars/variables.h"

namespace mv {

namespace {

// The licence must be scrolled to its end before it can be accepted.
constexpr std::uint64_t kFlagReadLicenseToEnd = 1ull << 48;
// Product-flag bit that disables the progress page's Cancel button; uninstall runs disable it as
// well.
constexpr std::uint64_t kFlagNoProgressCancel = 1ull << 21;
// Product-flag bit without which OpenProgress returns at once, so no progress page is ever shown.
constexpr std::uint64_t kFlagProgressDialog = 1ull << 51;
// Bit of header.product_flags2 that shows the needed-space and free-space lines on the folder
// page.
constexpr std::uint32_t kFlags2SpaceLines = 1u << 22;
// Character limit of the folder edit, applied with EM_LIMITTEXT in InitFolderEdit.
constexpr int kMaxFolderChars = 259;

// Short accessor for the run's shared install context, which every page below reads or writes.
InstallContext& C() { return Context(); }

// Returns language text n, or the fallback when the current language gives an empty string.
std::u16string Text(int n, const char16_t* fallback) {
  std::u16string t = LanguageText(n);
  return t.empty() ? std::u16string(fallback) : t;
}

// The banner's title: the package's banner title text (text 114 when the language has one).
const std::u16string& BannerTitle() { return C().settings.HeaderTitle; }

// Opens an address or document with the shell's "open".
void OpenWithShell(HWND owner, const std::u16string& target) {
  // W converts the UTF-16 target for the wide API; the shell's return value is not examined.
  ShellExecuteW(owner, L"open", W(target), nullptr, nullptr, SW_SHOWNORMAL);
}

// The language's name in its own words for the user's locale ("Deutsch (Deutschland)").
std::u16string NativeLanguageName() {
  // GetLocaleInfoW returns 0 when it fails or when the name does not fit in 128 characters, and an
  // empty name is then returned.
  wchar_t name[128] = {};
  if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SNATIVELANGNAME, name, 128)) return {};
  return U(name);
}

// --- Language ------------------------------------------------------------------------------------

class LanguagePage : public WizardPage {
 public:
  // The dialog template and the page style both come from the package's LanguageDlgStyle setting.
  LanguagePage()
      : WizardPage(TemplateName(PageKind::kLanguage, C().settings.LanguageDlgStyle), C().settings.LanguageDlgStyle) {}

 protected:
  // Names are added in list order, so a list index is also a language index. The preselected entry
  // is applied at once, so the page is labelled in that language before the user touches anything.
  void OnInit() override {
    HWND list = Item(kLanguageList);
    const std::vector<std::u16string> names = LanguageNames(C().lists);
    for (const auto& name : names) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(name)));
    const int chosen = PreselectLanguage(names, NativeLanguageName());
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
    Choose(chosen);
  }
  int FocusControl() const override { return kLanguageList; }
  // A selection change relabels the page immediately. A double click chooses and ends the page as
  // if Forward had been pressed.
  bool OnCommand(int id, int code, HWND) override {
    if (id == kLanguageList && code == LBN_SELCHANGE) {
      Choose(Selection());
      return true;
    }
    if (id == kLanguageList && code == LBN_DBLCLK) {
      Choose(Selection());
      End(kForwardButton);
      return true;
    }
    // Forward stores the selection but returns false, so this handler does not mark the click as
    // handled.
    if (id == kForwardButton && code == BN_CLICKED) C().language = Selection();
    return false;
  }

 private:
  // LB_GETCURSEL returns -1 when nothing is selected, which clamps to 0. An empty language list
  // also yields 0. Example: 3 languages give a range of 0..2.
  int Selection() const {
    const auto n = static_cast<int>(C().lists.Languages.size());
    const auto sel = static_cast<int>(SendMessageW(Item(kLanguageList), LB_GETCURSEL, 0, 0));
    return std::clamp(sel, 0, std::max(n - 1, 0));
  }
  // Switches the run's language and labels the page (and the background's title) in it.
  void Choose(int language) {
    InstallContext& c = C();
    c.language = language;
    // Only a non-empty text replaces the header title, so a language without one keeps the
    // previous title.
    if (std::u16string title = LanguageText(114); !title.empty()) c.settings.HeaderTitle = title;
    SetText(kHeading, LanguageText(82));
    SetLabel(kForwardButton, 48, u"&Next >");
    SetLabel(kCancelButton, 49, u"Cancel");
    SetPageCaption(LanguageText(94), LanguageText(94), BannerTitle());
    // Forces the heading to be erased and redrawn, so text in the old language does not remain on
    // screen.
    InvalidateRect(Item(kHeading), nullptr, TRUE);
    // The background window shows the title too, so it is refreshed after HeaderTitle may have
    // changed.
    UpdateBackgroundWindow(c.background_window);
  }
};

// --- Greeting ------------------------------------------------------------------------------------

class GreetingPage : public WizardPage {
 public:
  GreetingPage()
      : WizardPage(TemplateName(PageKind::kGreeting, C().settings.GreetingDlgStyle), C().settings.GreetingDlgStyle) {}

 protected:
  void OnInit() override {
    std::u16string text = LanguageText(1);
    // On the banner style, two line breaks are put before the greeting text, which moves it down
    // inside the heading control.
    if (style() == PageStyle::kBanner) text = u"\r\n\r\n" + text;
    SetText(kHeading, text);
    SetLabel(kForwardButton, 48, u"&Next >");
    SetLabel(kCancelButton, 49, u"Cancel");
    SetPageCaption(LanguageText(style() == PageStyle::kBanner ? 103 : 65), LanguageText(65), BannerTitle());
    // The link address is stored as code page 1252 bytes and converted to UTF-16. Trailing NUL
    // characters are stripped next, so an address made only of NULs becomes empty and the link is
    // hidden.
    address_ = Cp1252ToUtf16(std::string(C().settings.GreetingLinkUrl.begin(), C().settings.GreetingLinkUrl.end()));
    while (!address_.empty() && address_.back() == u'\0') address_.pop_back();
    if (address_.empty()) ShowWindow(Item(kGreetingLink), SW_HIDE);
    else SetText(kGreetingLink, GreetingLinkText(LanguageText(105), address_));
  }
  bool OnMessage(UINT message, WPARAM, LPARAM lparam, INT_PTR& result) override {
    if (message != WM_NOTIFY) return false;
    const auto* n = reinterpret_cast<const NMHDR*>(lparam);
    // Only a click or Enter on the link control is handled here; any other WM_NOTIFY goes on to
    // the base page.
    if (n->idFrom != kGreetingLink || (n->code != NM_CLICK && n->code != NM_RETURN)) return false;
    // The configured notification address is passed to NotifyUrl before the shell opens the link
    // itself.
    NotifyUrl(C().settings.LinkNotifyUrl);
    OpenWithShell(window(), address_);
    result = TRUE;
    return true;
  }

 private:
  std::u16string address_;
};

// --- Password ------------------------------------------------------------------------------------

class PasswordPage : public WizardPage {
 public:
  // Uses the fixed EnterPassword template with style index 0, whatever the package's style
  // settings are.
  PasswordPage() : WizardPage(u"EnterPassword", 0) {}

 protected:
  void OnInit() override {
    SetWindowTextW(window(), W(LanguageText(75)));
    SetText(kHeading, LanguageText(76));
    SetText(kPasswordLabel, LanguageText(27));
    SetLabel(kCancelButton, 49, u"Cancel");
    // At most 64 characters can be typed into the password field.
    SendMessageW(Item(kPasswordEdit), EM_LIMITTEXT, 64, 0);
  }
  int FocusControl() const override { return kPasswordEdit; }
  bool OnCommand(int id, int code, HWND) override {
    if (id != kForwardButton || code != BN_CLICKED) return false;
    // The comparison is exact. A match returns false, which lets the Forward click go on.
    if (TextOf(kPasswordEdit) == C().settings.InstallPassword) return false;  // the page closes
    // After a wrong entry the page waits 500 ms and shows the error. It then refocuses the edit
    // with all its text selected, so the next attempt replaces it. Returning true keeps the page
    // open.
    Sleep(500);
    ShowMessage(LanguageText(102), LanguageText(21), kPromptOk | kPromptIconError, window());
    HWND edit = Item(kPasswordEdit);
    // With lParam TRUE, WM_NEXTDLGCTL moves the focus to this exact control through the dialog
    // manager.
    SendMessageW(window(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    return true;
  }
};

// --- Licence and readme --------------------------------------------------------------------------

// The rich-edit library from the system folder, loaded once for the run.
bool LoadRichEdit() {
  // Function-local static: the library is loaded on the first call and kept until the program
  // exits. A failed load stays failed for the rest of the run.
  static UniqueModule riched = LoadSystemLibrary(L"riched20.dll");
  return static_cast<bool>(riched);
}

// Read cursor over the RTF bytes for the rich-edit stream callback; `at` counts the bytes already
// delivered.
struct RtfSource {
  const Bytes* bytes;
  std::size_t at = 0;
};

DWORD CALLBACK StreamRtf(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
  auto* s = reinterpret_cast<RtfSource*>(cookie);
  // Copies at most `wanted` bytes, treating a negative count as 0. Once every byte has been
  // delivered, n is 0, which ends the stream. Example: 10,000 bytes read in requests of 4,096
  // arrive as 4,096, 4,096, 1,808, then 0.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max<LONG>(wanted, 0)), s->bytes->size() - s->at);
  std::copy_n(s->bytes->data() + s->at, n, buffer);
  s->at += n;
  *given = static_cast<LONG>(n);
  return 0;
}

// Keys pressed on the buttons that scroll the text instead.
LRESULT CALLBACK ForwardScrollKeys(HWND button, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR text) {
  // Maps Page Up, Page Down, Up and Down to the matching WM_VSCROLL codes. Any other key gives -1
  // and is left to the button.
  auto scroll_of = [](WPARAM vk) -> int {
    switch (vk) {
      case VK_PRIOR: return SB_PAGEUP;
      case VK_NEXT: return SB_PAGEDOWN;
      case VK_UP: return SB_LINEUP;
      case VK_DOWN: return SB_LINEDOWN;
      default: return -1;
    }
  };
  // The dialog manager asks a control whether it wants a key. Claiming these four keys keeps them
  // from moving the focus, so they arrive here as WM_KEYDOWN.
  if (message == WM_GETDLGCODE && lparam) {
    const MSG* m = reinterpret_cast<const MSG*>(lparam);
    if (m->message == WM_KEYDOWN && scroll_of(m->wParam) >= 0) return DLGC_WANTMESSAGE;
  }
  if (message == WM_KEYDOWN && scroll_of(wparam) >= 0) {
    // The text window's handle is the reference data given when the subclass was installed.
    SendMessageW(reinterpret_cast<HWND>(text), WM_VSCROLL, static_cast<WPARAM>(scroll_of(wparam)), 0);
    return 0;
  }
  using DefFn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
  // Every other message goes to the default subclass procedure, which the context holds as a plain
  // pointer.
  return reinterpret_cast<DefFn>(C().def_subclass_proc)(button, message, wparam, lparam);
}

// Licence or readme page. Plain text is shown in the template's text control. RTF is shown in a
// rich-edit control created in the same place, falling back to the plain control.
class TextPage : public WizardPage {
 public:
  TextPage(TextKind kind, const PageText& text)
      : WizardPage(TemplateName(kind == TextKind::kLicense ? PageKind::kLicense : PageKind::kReadme, StyleIndex(kind)),
                   StyleIndex(kind)),
        kind_(kind),
        text_(text) {}
 protected:
  void OnInit() override {
    const bool license = kind_ == TextKind::kLicense;
    SetText(kHeading, LanguageText(license ? 47 : 51));
    SetLabel(kForwardButton, license ? 45 : 48, license ? u"I &Agree" : u"&Next >");
    SetLabel(kCancelButton, license ? 46 : 49, u"Cancel");
    SetPageCaption(LanguageText(license ? 44 : 50), LanguageText(65), BannerTitle());
    // If the rich-edit control cannot be made, each raw RTF byte is widened to one character and
    // shown as plain text.
    HWND text = text_.rich ? MakeRichEdit() : nullptr;
    if (!text) {
      text = Item(kPageText);
      std::u16string plain = text_.rich ? std::u16string(text_.rtf.begin(), text_.rtf.end()) : text_.text;
      // Placeholders are replaced only in plain text, never in RTF.
      if (!text_.rich) ReplacePlaceholderNames(plain, [](Placeholder p) { return PlaceholderValue(p); });
      SetWindowTextW(text, W(plain));
      SetInnerMargins(text, 0.35, 0.3);
    }
    text_window_ = text;
    // Puts the caret and the view at the top before the page is shown.
    SendMessageW(text, EM_SETSEL, 0, 0);
    SendMessageW(text, WM_VSCROLL, SB_TOP, 0);
    // Page keys on the buttons scroll the text.
    using SubclassFn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
    // The subclass goes on both buttons only when SetWindowSubclass and DefSubclassProc are both
    // available, because ForwardScrollKeys forwards everything else to the latter. It uses
    // subclass id 1, with the text window as reference data.
    if (auto subclass = reinterpret_cast<SubclassFn>(C().set_window_subclass); subclass && C().def_subclass_proc)
      for (int id : {kForwardButton, kCancelButton})
        subclass(Item(id), ForwardScrollKeys, 1, reinterpret_cast<DWORD_PTR>(text));
    // With the read-to-end flag, Forward starts disabled. A 200 ms timer then checks ScrolledToEnd
    // until the end of the text is visible.
    if (license && (C().settings.ProductFlags & kFlagReadLicenseToEnd)) {
      EnableWindow(Item(kForwardButton), FALSE);
      SetTimer(window(), kReadToEndTimer, 200, nullptr);
    }
  }
  int FocusControl() const override {
    // While Forward is disabled by the read-to-end rule, the focus goes to Cancel, because a
    // disabled control cannot take it.
    return IsWindowEnabled(Item(kForwardButton)) ? kForwardButton : kCancelButton;
  }
  // The dialog manager selected the whole text when it first gave the text the focus; the page
  // starts at the top of the text.
  void OnFront() override {
    SendMessageW(text_window_, EM_SETSEL, 0, 0);
    SendMessageW(text_window_, WM_VSCROLL, SB_TOP, 0);
  }
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam, INT_PTR& result) override {
    // Once the end has been seen, the timer stops and Forward stays enabled even if the user
    // scrolls back up.
    if (message == WM_TIMER && wparam == kReadToEndTimer) {
      if (ScrolledToEnd()) {
        KillTimer(window(), kReadToEndTimer);
        EnableWindow(Item(kForwardButton), TRUE);
      }
      result = TRUE;
      return true;
    }
    if (message == WM_NOTIFY) {
      const auto* link = reinterpret_cast<const ENLINK*>(lparam);
      if (link->nmhdr.code != EN_LINK || link->msg != WM_LBUTTONUP) return false;
      // The buffer holds cpMax - cpMin characters plus one for the NUL that EM_GETTEXTRANGE
      // writes. It is then cut to the count the control reports. Example: range 10..25 gives a
      // 16-character buffer and 15 characters.
      std::wstring target(static_cast<std::size_t>(std::max<LONG>(link->chrg.cpMax - link->chrg.cpMin, 0)) + 1, L'\0');
      TEXTRANGEW range{link->chrg, target.data()};
      target.resize(static_cast<std::size_t>(
          SendMessageW(link->nmhdr.hwndFrom, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range))));
      OpenWithShell(window(), U(target));
      result = TRUE;
      return true;
    }
    // The timer is stopped on destruction. Returning false lets the destruction continue as usual.
    if (message == WM_DESTROY) KillTimer(window(), kReadToEndTimer);
    return false;
  }

 private:
  static std::int32_t StyleIndex(TextKind kind) {
    return kind == TextKind::kLicense ? C().settings.LicenseDlgStyle : C().settings.ReadmeDlgStyle;
  }
  // Value for each placeholder in plain text. The OS text is converted from code page 1252. An
  // unlisted value gives an empty string.
  static std::u16string PlaceholderValue(Placeholder p) {
    const InstallContext& c = C();
    switch (p) {
      case Placeholder::kProduct: return c.settings.DisplayName;
      case Placeholder::kDescription: return c.settings.ProductDescription;
      case Placeholder::kOs: return Cp1252ToUtf16(OsText(GetOsInfo(), 0));
      case Placeholder::kLbDate: return BuildDateText(c);
    }
    return {};
  }

  // Replaces the plain text control by a rich-edit control of the same place that shows the RTF;
  // nothing when the library or the control cannot be made (the plain control then shows the text).
  HWND MakeRichEdit() {
    if (!LoadRichEdit()) return nullptr;
    HWND plain = Item(kPageText);
    RECT r{};
    GetWindowRect(plain, &r);
    // Maps the plain control's screen rectangle to dialog client coordinates, so the rich control
    // is placed exactly over it.
    MapWindowPoints(nullptr, window(), reinterpret_cast<POINT*>(&r), 2);
    HWND rich = CreateWindowExW(WS_EX_CLIENTEDGE, L"RichEdit20W", L"",
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                                    ES_AUTOVSCROLL,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, window(), nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!rich) return nullptr;
    // Copies the plain control's font to the rich control before the plain control is destroyed.
    SendMessageW(rich, WM_SETFONT, SendMessageW(plain, WM_GETFONT, 0, 0), FALSE);
    SetWindowPos(rich, plain, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);  // keeps the Tab order
    // Once the plain control is destroyed and the rich one is given the id kPageText,
    // Item(kPageText) returns the rich control.
    DestroyWindow(plain);
    SetWindowLongPtrW(rich, GWLP_ID, kPageText);
    SendMessageW(rich, EM_AUTOURLDETECT, TRUE, 0);
    // Only link notifications are requested. They arrive as the WM_NOTIFY messages handled in
    // OnMessage.
    SendMessageW(rich, EM_SETEVENTMASK, 0, ENM_LINK);
    // Raises the control's text limit so that long RTF is not cut off.
    SendMessageW(rich, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
    // With the colour-set flag, the background colour is the first ColorSetA entry.
    if (HasControlColoursSet()) SendMessageW(rich, EM_SETBKGNDCOLOR, 0, C().settings.ColorSetA[0]);
    RtfSource source{&text_.rtf};
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&source), 0, StreamRtf};
    // The stream source lives on the stack. EM_STREAMIN calls StreamRtf until it delivers no
    // bytes, and only then returns.
    SendMessageW(rich, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));
    SetInnerMargins(rich, 0.5, 0.5);
    return rich;
  }
  static bool HasControlColoursSet() { return (C().header.product_flags2 & kFlags2ColorSetA) != 0; }

  // Inner margins in dialog base units around the text.
  void SetInnerMargins(HWND text, double horizontal, double vertical) {
    RECT base{0, 0, 4, 8};
    MapDialogRect(window(), &base);  // one base unit: 4 horizontal and 8 vertical dialog units
    // Example: if MapDialogRect turns the 4x8 unit rectangle into 7x15 pixels, 0.35 gives
    // lround(2.45) = 2 pixels and 0.3 gives lround(4.5) = 5 pixels.
    const int dx = static_cast<int>(std::lround(horizontal * base.right));
    const int dy = static_cast<int>(std::lround(vertical * base.bottom));
    RECT r{};
    GetClientRect(text, &r);
    // Shrinks the formatting rectangle by those margins on every side.
    InflateRect(&r, -dx, -dy);
    SendMessageW(text, EM_SETRECT, 0, reinterpret_cast<LPARAM>(&r));
  }

  bool ScrolledToEnd() const {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    // The end is visible when the last visible position passes nMax. Example: nMax 99 and nPage 20
    // with nPos 80 give 100 > 99, which is true; nPos 79 gives 99, which is false.
    if (GetScrollInfo(text_window_, SB_VERT, &info) && info.nPage > 0)
      return info.nPos + static_cast<int>(info.nPage) > info.nMax;
    // Without a page size from the scroll bar: the first visible line and the lines that fit.
    const auto lines = static_cast<int>(SendMessageW(text_window_, EM_GETLINECOUNT, 0, 0));
    // Lines that fit = formatting height / font height, at least 1. Example: 200 px at 16 px gives
    // 12 lines, so with the first visible line at 30 and 42 lines in total, 30 + 12 >= 42 counts
    // as the end.
    const auto first = static_cast<int>(SendMessageW(text_window_, EM_GETFIRSTVISIBLELINE, 0, 0));
    RECT r{};
    SendMessageW(text_window_, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    WindowDC dc(text_window_);
    SelectScope select(dc.get(), reinterpret_cast<HFONT>(SendMessageW(text_window_, WM_GETFONT, 0, 0)));
    TEXTMETRICW tm{};
    // Without a DC or font metrics the end counts as reached, so Forward is not held back for
    // good.
    if (!dc || !GetTextMetricsW(dc.get(), &tm) || tm.tmHeight <= 0) return true;
    return first + std::max<int>(1, (r.bottom - r.top) / tm.tmHeight) >= lines;
  }

  TextKind kind_;
  // Refers to the caller's PageText. ShowTextPage runs the page within its own call, while the
  // caller's text is still alive.
  const PageText& text_;
  // The control that actually shows the text, rich or plain. It is set in OnInit and used by
  // OnFront and the timer check.
  HWND text_window_ = nullptr;
};

// --- Folder and Start-menu folder ----------------------------------------------------------------

int CALLBACK BrowseStarted(HWND browser, UINT message, LPARAM, LPARAM start) {
  // When the browser is ready, it selects the start path passed through lParam; wParam TRUE marks
  // that value as a path string.
  if (message == BFFM_INITIALIZED && start) SendMessageW(browser, BFFM_SETSELECTIONW, TRUE, start);
  return 0;
}

// The system's folder chooser titled `title`, below `root` when given (a special-folder id), starting
// at `start`; the chosen folder, or nothing.
std::optional<std::u16string> BrowseForFolder(HWND owner, const std::u16string& title, int root,
                                              const std::u16string& start) {
  PIDLIST_ABSOLUTE root_list = nullptr;
  // A negative root means no root. A failed lookup also leaves root_list null, so the whole
  // namespace is shown.
  if (root >= 0) SHGetSpecialFolderLocation(owner, root, &root_list);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pidlRoot = root_list;
  info.lpszTitle = W(title);
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseStarted;
  // An empty start passes null, so BrowseStarted selects nothing.
  info.lParam = reinterpret_cast<LPARAM>(start.empty() ? nullptr : W(start));
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
  std::optional<std::u16string> result;
  if (chosen) {
    wchar_t path[MAX_PATH] = {};
    // A chosen item without a file-system path yields no result. Each item list is freed with
    // CoTaskMemFree.
    if (SHGetPathFromIDListW(chosen, path)) result = U(path);
    CoTaskMemFree(chosen);
  }
  if (root_list) CoTaskMemFree(root_list);
  return result;
}

// The folder and Start-menu pages: a heading, a folder edit with its browse button.
class FolderEditPage : public WizardPage {
 public:
  // `heading` and `page_title` are language-text numbers, used by InitFolderEdit.
  FolderEditPage(PageKind kind, std::int32_t style_index, int heading, int page_title)
      : WizardPage(TemplateName(kind, style_index), style_index), heading_(heading), page_title_(page_title) {}

 protected:
  void InitFolderEdit(const std::u16string& folder) {
    SetText(kHeading, LanguageText(heading_));
    SetLabel(kBrowseButton, 52, u"B&rowse...");
    SetLabel(kForwardButton, 90, u"&Next >");
    SetLabel(kCancelButton, 49, u"Cancel");
    SetPageCaption(LanguageText(page_title_), LanguageText(65), BannerTitle());
    SendMessageW(Item(kFolderEdit), EM_LIMITTEXT, kMaxFolderChars, 0);
    SetText(kFolderEdit, folder);
  }

 private:
  int heading_, page_title_;
};

class FolderPage : public FolderEditPage {
 public:
  FolderPage() : FolderEditPage(PageKind::kChooseDir, C().settings.ChooseDirDlgStyle, 11, 11) {}

 protected:
  void OnInit() override {
    // The edit starts with the current install directory, and the space lines are filled in
    // straight away.
    InitFolderEdit(InstallDir(C()));
    UpdateSpaceLines();
  }
  int FocusControl() const override { return kForwardButton; }
  bool OnCommand(int id, int code, HWND) override {
    // Every edit change recomputes the space lines.
    if (id == kFolderEdit && code == EN_CHANGE) {
      UpdateSpaceLines();
      return true;
    }
    if (id == kBrowseButton && code == BN_CLICKED) {
      // The browser has no root (-1) and starts at the edited text. Cancelling it leaves the edit
      // unchanged.
      if (auto chosen = BrowseForFolder(window(), LanguageText(11), -1, TextOf(kFolderEdit))) SetText(kFolderEdit, *chosen);
      return true;
    }
    if (id == kForwardButton && code == BN_CLICKED) C().install_dir = TextOf(kFolderEdit);
    return false;
  }

 private:
  // Without the space-lines bit, both lines are hidden and nothing is computed. Otherwise the
  // needed space is computed for the trimmed folder. The free space is shown only when a drive can
  // be taken from that folder, and the line is emptied when it cannot.
  void UpdateSpaceLines() {
    if (!(C().header.product_flags2 & kFlags2SpaceLines)) {
      ShowWindow(Item(kNeededSpaceLine), SW_HIDE);
      ShowWindow(Item(kFreeSpaceLine), SW_HIDE);
      return;
    }
    const std::u16string folder = TrimFolderText(TextOf(kFolderEdit));
    SetText(kNeededSpaceLine, LanguageText(92) + u" " + SizeText(RequiredSpaceOn(folder)));
    const std::u16string drive = DriveOf(folder);
    SetText(kFreeSpaceLine, drive.empty() ? std::u16string() : LanguageText(93) + u" " + SizeText(FreeSpaceOn(drive)));
  }
};

class StartMenuPage : public FolderEditPage {
 public:
  StartMenuPage() : FolderEditPage(PageKind::kStartMenu, C().settings.StartMenuDlgStyle, 88, 89) {}

 protected:
  void OnInit() override {
    const InstallContext& c = C();
    // A Start-menu folder chosen earlier in the run takes precedence over the package's default.
    InitFolderEdit(c.start_menu_folder.empty() ? c.settings.ProductStartMenu : c.start_menu_folder);
  }
  bool OnCommand(int id, int code, HWND) override {
    if (id == kFolderEdit && code == EN_CHANGE) {
      // Forward is enabled only while StartMenuTextAcceptable accepts the edited text.
      EnableWindow(Item(kForwardButton), StartMenuTextAcceptable(TextOf(kFolderEdit)));
      return true;
    }
    if (id == kBrowseButton && code == BN_CLICKED) {
      // ShortcutMode 1 selects the common Programs folder; any other value selects the user's own
      // Programs folder.
      const bool common = C().settings.ShortcutMode == 1;
      const std::u16string programs = GetSpecialFolder(common ? SpecialFolder::kCommonPrograms : SpecialFolder::kPrograms);
      const auto chosen = BrowseForFolder(window(), LanguageText(88), common ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS,
                                          JoinPath(programs, TextOf(kFolderEdit)));
      // Only a choice inside the Programs folder is used. It becomes relative by cutting off the
      // Programs prefix and any leading backslashes. Example: Programs\Tools\App becomes
      // Tools\App. A choice outside the folder is ignored.
      if (chosen && IsSameOrInside(*chosen, programs)) {
        std::u16string relative = chosen->substr(std::min(chosen->size(), programs.size()));
        while (!relative.empty() && relative.front() == u'\\') relative.erase(0, 1);
        SetText(kFolderEdit, relative);
      }
      return true;
    }
    if (id == kForwardButton && code == BN_CLICKED) C().start_menu_folder = TextOf(kFolderEdit);
    return false;
  }
};

// --- Summary -------------------------------------------------------------------------------------

class SummaryPage : public WizardPage {
 public:
  explicit SummaryPage(bool offer_view_log)
      : WizardPage(TemplateName(PageKind::kSummary, C().settings.SummaryDlgStyle), C().settings.SummaryDlgStyle),
        offer_view_log_(offer_view_log) {}

 protected:
  void OnInit() override {
    const InstallContext& c = C();
    SetText(kHeading, LanguageText(42));
    SetLabel(kForwardButton, 95, u"&Finish");
    SetPageCaption(LanguageText(43), LanguageText(65), BannerTitle());
    // Conditions for the four check boxes, in SummaryConditions' order. The first holds when
    // either a launch program or a run-after-install command is set.
    const SummaryConditions shown{!c.settings.LaunchProgram.empty() || !c.options.RunAfterInstall.empty(),
                                  !c.settings.LaunchDocument.empty(), !c.settings.LaunchFile.empty(),
                                  offer_view_log_};
    // Each place is given in dialog units and mapped to pixels. The box is then labelled, moved
    // and shown. Boxes that are not listed keep their template state.
    for (const CheckBoxPlace& place : SummaryCheckBoxes(c.settings.SummaryDlgStyle, shown)) {
      RECT r{place.at.left, place.at.top, place.at.right, place.at.bottom};
      MapDialogRect(window(), &r);
      HWND box = Item(place.id);
      SetText(place.id, LanguageText(place.text_number));
      SetWindowPos(box, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
      // Launching and opening start checked; viewing the log always starts unchecked.
      SendMessageW(box, BM_SETCHECK, place.id == kViewLogBox ? BST_UNCHECKED : BST_CHECKED, 0);
      ShowWindow(box, SW_SHOW);
    }
  }
  bool OnCommand(int id, int code, HWND) override {
    // IDCANCEL (for example from Escape) and Finish both store the choices and end with
    // kForwardButton, so the page cannot close without recording them.
    if (id == IDCANCEL || (id == kForwardButton && code == BN_CLICKED)) {
      Store();
      End(kForwardButton);
      return true;
    }
    return false;
  }
  bool OnMessage(UINT message, WPARAM, LPARAM, INT_PTR& result) override {
    // Closing the window takes the same path as Finish.
    if (message != WM_CLOSE) return false;
    Store();
    End(kForwardButton);
    result = TRUE;
    return true;
  }

 private:
  void Store() {
    // A box counts only when it is both visible and checked, so a box that was not offered always
    // reads as false.
    auto checked = [&](int id) { return IsWindowVisible(Item(id)) && SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; };
    SummaryChoices& s = C().summary;
    s.launch = checked(kLaunchBox);
    s.open_document = checked(kOpenDocumentBox);
    s.open_second_document = checked(kSecondDocumentBox);
    s.view_log = checked(kViewLogBox);
  }

  bool offer_view_log_;
};

// --- Progress ------------------------------------------------------------------------------------

class ProgressPage : public WizardPage {
 public:
  explicit ProgressPage(std::function<void()> cancel)
      : WizardPage(TemplateName(PageKind::kProgress, C().settings.ProgressStyle), C().settings.ProgressStyle),
        cancel_(std::move(cancel)) {}

 protected:
  void OnInit() override {
    const InstallContext& c = C();
    const bool uninstall = c.options.UninstallMode;
    // The plain and banner styles get a heading enlarged by the factor 1.1.
    if (style() == PageStyle::kPlain || style() == PageStyle::kBanner) EnlargeHeading(1.1);
    SetText(kHeading, LanguageText(uninstall ? 71 : 39));
    SetLabel(kCancelButton, 49, u"Cancel");
    SetPageCaption(LanguageText(uninstall ? 55 : 54), LanguageText(uninstall ? 55 : 65), BannerTitle());
    if (uninstall || (c.settings.ProductFlags & kFlagNoProgressCancel)) EnableWindow(Item(kCancelButton), FALSE);
    // A range of 0..100 matches the percentages that SetProgress clamps to.
    SendMessageW(Item(kProgressBar), PBM_SETRANGE32, 0, 100);
    Place();
  }
  int FocusControl() const override { return kCancelButton; }
  bool OnCommand(int id, int code, HWND) override {
    const bool cancel = (id == kCancelButton && code == BN_CLICKED) || id == IDCANCEL;
    // Cancel from the button or IDCANCEL asks first. The callback runs only when Cancel is enabled
    // and the answer is yes. The handler returns true in every case, so the dialog never closes
    // itself this way.
    if (cancel && IsWindowEnabled(Item(kCancelButton)) && ShowQuestion(LanguageText(28), LanguageText(20)) && cancel_)
      cancel_();
    return true;
  }
  bool OnMessage(UINT message, WPARAM, LPARAM, INT_PTR& result) override {
    if (message != WM_QUERYENDSESSION) return false;
    // Answering FALSE through DWLP_MSGRESULT refuses the end of the session.
    SetWindowLongPtrW(window(), DWLP_MSGRESULT, FALSE);  // no session end while the work runs
    result = TRUE;
    return true;
  }

 private:
  // The package's placement word moves the dialog inside the work area, or inside the whole screen
  // when the background window covers it.
  void Place() {
    const InstallContext& c = C();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // Falls back to the primary monitor when the window lies on none.
    GetMonitorInfoW(MonitorFromWindow(window(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT area = c.background_window ? monitor.rcMonitor : monitor.rcWork;
    RECT own{};
    GetWindowRect(window(), &own);
    const Rect at = PlaceProgress(Rect{own.left, own.top, own.right, own.bottom},
                                  Rect{area.left, area.top, area.right, area.bottom}, c.settings.ProgressPosition);
    // Only the position changes; the size and z-order are kept.
    SetWindowPos(window(), nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  std::function<void()> cancel_;
};

// Progress sink that owns the progress page while the work runs. Each update first checks page_,
// so before OpenProgress or after CloseProgress a call only records the status time.
class ProgressDialog final : public ProgressSink {
 public:
  explicit ProgressDialog(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~ProgressDialog() override { CloseProgress(); }

  void OpenProgress() override {
    InstallContext& c = C();
    // Opens at most once, and never in silent mode or without the progress-dialog flag. A failed
    // Create leaves no page behind.
    if (page_ || c.options.SilentMode || !(c.settings.ProductFlags & kFlagProgressDialog)) return;
    page_ = std::make_unique<ProgressPage>(cancel_);
    HWND w = page_->Create(c.background_window);
    if (!w) {
      page_.reset();
      return;
    }
    // Stores the dialog's handle in the context; CloseProgress clears it again.
    c.progress_window = w;
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    // The taskbar list can be null, and then every taskbar update is skipped.
    taskbar_ = TaskbarList();
    PumpMessages();
  }
  void SetStatusText(int text_number) override {
    // Each new status text restarts the clock that HoldStatus measures from.
    status_clock_ = GetTickCount();
    ShowStatus(LanguageText(text_number));
  }
  void SetStatusPath(const std::u16string& path) override { ShowStatus(path); }
  void SetProgress(int percent) override {
    // The clamp comes before the page check. Example: 130 shows as 100 and -5 as 0.
    percent = std::clamp(percent, 0, 100);
    if (!page_) return;
    // The position is posted rather than sent, and the pump right after lets the bar process it.
    PostMessageW(page_->Item(kProgressBar), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    if (taskbar_) taskbar_->SetProgressValue(TaskbarWindow(), static_cast<ULONGLONG>(percent), 100);
    PumpMessages();
  }
  void HoldStatus(std::uint32_t milliseconds) override {
    if (C().options.AutomaticMode) return;
    if (!status_clock_) {
      status_clock_ = GetTickCount();
      return;
    }
    // Keeps the current status on screen until `milliseconds` have passed since the last
    // SetStatusText, pumping messages every 50 ms. Example: a status set 300 ms ago held for 1000
    // ms waits about 700 ms more. DWORD subtraction keeps the difference correct across a
    // tick-count wrap. The loop also stops after `milliseconds` rounds, or when a quit message
    // arrives.
    for (std::uint32_t round = 0; round < milliseconds; ++round) {
      if (GetTickCount() - *status_clock_ >= milliseconds) break;
      if (!PumpMessages()) break;
      Sleep(50);
    }
  }
  void CloseProgress() override {
    if (!page_) return;
    // The taskbar state is reset and the interface released before the window is destroyed. A
    // second call returns at once.
    if (taskbar_) {
      taskbar_->SetProgressState(TaskbarWindow(), TBPF_NOPROGRESS);
      taskbar_->Release();
      taskbar_ = nullptr;
    }
    InstallContext& c = C();
    if (page_->window()) DestroyWindow(page_->window());
    if (c.progress_window) c.progress_window = nullptr;
    page_.reset();
  }

 private:
  void ShowStatus(const std::u16string& text) {
    if (!page_) return;
    SetDlgItemTextW(page_->window(), kStatusLine, W(text));
    PumpMessages();
  }
  HWND TaskbarWindow() const {
    const InstallContext& c = C();
    // The background window when there is one, otherwise the progress dialog.
    return c.background_window ? c.background_window : page_->window();
  }
  static ITaskbarList3* TaskbarList() {
    ITaskbarList3* list = nullptr;
    // The shell's taskbar list and its third interface, by their registered numbers.
    static constexpr GUID kTaskbarList{0x56FDF344, 0xFD6D, 0x11D0, {0x95, 0x8A, 0x00, 0x60, 0x97, 0xC9, 0xA0, 0x90}};
    static constexpr GUID kTaskbarList3{0xEA1AFB91, 0x9E28, 0x4B86, {0x90, 0xE9, 0x9E, 0x9F, 0x8A, 0x5E, 0xEF, 0xAF}};
    // Null when the object cannot be created or HrInit fails; a failed HrInit also releases the
    // object.
    if (FAILED(CoCreateInstance(kTaskbarList, nullptr, CLSCTX_INPROC_SERVER, kTaskbarList3,
                                reinterpret_cast<void**>(&list))) ||
        !list)
      return nullptr;
    if (FAILED(list->HrInit())) {
      list->Release();
      return nullptr;
    }
    return list;
  }
  // Dispatches waiting messages (through the dialog manager for the progress dialog); false once
  // the program was asked to quit.
  bool PumpMessages() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        // A quit message taken from the queue is posted again, so the outer message loop still
        // sees it and ends.
        PostQuitMessage(static_cast<int>(m.wParam));
        return false;
      }
      // IsDialogMessageW gives the progress dialog its keyboard handling, such as Tab and Escape.
      if (page_ && page_->window() && IsDialogMessageW(page_->window(), &m)) continue;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    return true;
  }

  std::function<void()> cancel_;
  std::unique_ptr<ProgressPage> page_;
  ITaskbarList3* taskbar_ = nullptr;
  // Tick count of the last status text; empty until the first one.
  std::optional<DWORD> status_clock_;
};

}  // namespace

bool ShowLanguagePage() { return LanguagePage().Run() == kForwardButton; }

bool ShowGreetingPage() {
  const InstallContext& c = C();
  // Some greeting styles show a message box instead of a page. OK returns 1 and Cancel 2, and only
  // OK continues.
  if (GreetingIsMessageBox(c.settings.GreetingDlgStyle)) {
    MessageBoxSpec spec = InstallationBoxSpec({{u"OK", 1}, {Text(49, u"Cancel"), 2}});
    return ShowMessageBox(c.background_window, LanguageText(1), LanguageText(65), 0, spec) == 1;
  }
  return GreetingPage().Run() == kForwardButton;
}

bool ShowPasswordPage() { return PasswordPage().Run() == kForwardButton; }

bool ShowTextPage(TextKind kind, const PageText& text) { return TextPage(kind, text).Run() == kForwardButton; }

bool ShowFolderPage() {
  // Silent runs skip the page and count it as accepted.
  if (C().options.SilentMode) return true;
  return FolderPage().Run() == kForwardButton;
}

bool ShowStartMenuPage() {
  if (C().options.SilentMode) return true;
  return StartMenuPage().Run() == kForwardButton;
}

bool RunSummaryPage(bool offer_view_log) {
  // The progress dialog is closed first. Silent runs show nothing and report no log viewing.
  // Otherwise the result is whether the view-log box was checked.
  CloseProgress();
  if (C().options.SilentMode) return false;
  SummaryPage(offer_view_log).Run();
  return C().summary.view_log;
}

void InstallWizard(std::function<void()> cancel) {
  // The sink and the summary handler are registered before the preparation pages run, so they are
  // in place when any of them is used.
  SetProgressSink(std::make_unique<ProgressDialog>(std::move(cancel)));
  SetSummaryPageHandler(RunSummaryPage);
  InstallPreparationPages();
}

}  // namespace mv
