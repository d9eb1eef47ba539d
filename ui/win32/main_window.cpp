#include "main_window.h"

#include "box.h"
#include "log_view.h"

// Common controls, dialogs, the shell.
#include <cderr.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <cwchar>
#include <memory>

#include "quarvane/check_box.h"
#include "quarvane/listing.h"
#include "quarvane/messages.h"
#include "quarvane/paths.h"
#include "quarvane/settings.h"
#include "quarvane/version.h"
#include "quarvane/win32_text.h"

namespace quarvane::win32 {

namespace {

// Control identifiers follow the table: the first control is 101.
constexpr int kFirstId = 101;
// A task of the run's worker for the window's thread (the lParam owns it), and the
// timer of its frames.
constexpr UINT kRunTask = WM_APP + 1;
constexpr UINT_PTR kFrameTimer = 1;
// A check box's states, as BM_GETCHECK gives them and BM_SETCHECK takes them.
constexpr CheckStates<LRESULT> kStates{BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE};

int IdOf(window::Control control) {
    return kFirstId + static_cast<int>(control);
}

struct ClassAndStyle {
    const wchar_t* windowClass;
    DWORD style;
    DWORD exStyle;
};

ClassAndStyle ClassFor(window::Kind kind, bool isDefault, HINSTANCE instance) {
    switch (kind) {
        case window::Kind::kLog:
            // The log of its own (log_view.h): the rich edit control and the edit control
            // both slow down and grow with a big log.
            return {LogView::Register(instance),
                    WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY,
                    WS_EX_CLIENTEDGE};
        case window::Kind::kTextBox:
            return {L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case window::Kind::kLabel:
            return {L"STATIC", SS_LEFT, 0};
        case window::Kind::kButton:
            return {L"BUTTON",
                    static_cast<DWORD>(WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)),
                    0};
        case window::Kind::kCheckBox:
            return {L"BUTTON", WS_TABSTOP | BS_3STATE, 0};
    }
    return {L"STATIC", 0, 0};
}

std::wstring TextOf(HWND control) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

const std::wstring& Title() {
    static const std::wstring title = Wide(kAppName);
    return title;
}

// A label's caption without the access-key mark, measured in the window's font.
SIZE CaptionSize(HWND control, HFONT font, std::wstring_view caption) {
    const HDC dc = ::GetDC(control);
    const HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, caption.data(), static_cast<int>(caption.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    return size;
}

}  // namespace

frm::frm(HINSTANCE instance, SettingsStore& store, std::string programFolder, Host& host)
    : instance_(instance), handlers_(*this, store, host, std::move(programFolder)) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &frm::WindowProc;
    windowClass.hInstance = instance_;
    windowClass.hIcon = ::LoadIconW(instance_, MAKEINTRESOURCEW(1));
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"QuarvaneWindow";
    ::RegisterClassExW(&windowClass);

    const HDC screen = ::GetDC(nullptr);
    dpi_ = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame{0, 0, Pixels(window::kClient.width), Pixels(window::kClient.height)};
    ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT);
    frm_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, windowClass.lpszClassName,
                             Wide(window::Shown(window::kCaption)).c_str(), style, CW_USEDEFAULT,
                             CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                             nullptr, nullptr, instance_, this);
    CreateControls();
    // The focused control always shows its focus frame, the default button too, not
    // only after the keyboard was used.
    ::SendMessageW(frm_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    ::DragAcceptFiles(frm_, TRUE);
    handlers_.Form_Load();
}

frm::~frm() {
    if (font_ != nullptr) {
        ::DeleteObject(font_);
    }
}

void frm::CreateControls() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    font_ = ::CreateFontIndirectW(&metrics.lfMessageFont);

    // Windows' accessibility names a control by the label just before it in z-order,
    // and tabs through the controls in z-order: each label is made just before the
    // control it names, the rest in tab order.
    for (std::size_t i = 0; i < window::kControlCount; ++i) {
        if (window::kControls[i].names != window::kNone) {
            continue;
        }
        if (const std::size_t label = window::LabelOf(i); label != window::kNone) {
            CreateControl(static_cast<window::Control>(label));
        }
        CreateControl(static_cast<window::Control>(i));
    }
    // A folder text is kept whole, however long.
    ::SendMessageW(Control(window::kDir), EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    SetCheckValue(Check::kConfirm, kCheckClear);
    SetCheckValue(Check::kVerbose, kCheckTicked);
    lastFocus_ = Control(window::kMessages);
}

void frm::CreateControl(window::Control control) {
    const window::ControlInfo& info = window::Info(control);
    const ClassAndStyle kind = ClassFor(info.kind, control == window::kDefaultButton, instance_);
    const std::string captionText = window::Caption(control);
    const std::wstring caption = Wide(captionText);
    const HWND handle = ::CreateWindowExW(
        kind.exStyle, kind.windowClass, caption.c_str(), WS_CHILD | WS_VISIBLE | kind.style,
        Pixels(info.place.left), Pixels(info.place.top), Pixels(info.place.width),
        Pixels(info.place.height), frm_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IdOf(control))), instance_, nullptr);
    ::SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    const std::wstring shown = Wide(window::ShownText(captionText));
    if (info.kind == window::Kind::kLabel) {
        // A label sizes itself to its caption.
        const SIZE size = CaptionSize(handle, font_, shown);
        ::SetWindowPos(handle, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    } else if (info.kind == window::Kind::kCheckBox) {
        // A caption wider than its place at this font widens the box to the right, so
        // that it is shown whole: the box, a gap of a character's width, the caption.
        const SIZE text = CaptionSize(handle, font_, shown);
        const SIZE gap = CaptionSize(handle, font_, L"0");
        const int needed = ::GetSystemMetrics(SM_CXMENUCHECK) + gap.cx + text.cx;
        RECT place{};
        ::GetWindowRect(handle, &place);
        if (needed > place.right - place.left) {
            ::SetWindowPos(handle, nullptr, 0, 0, needed, place.bottom - place.top,
                           SWP_NOMOVE | SWP_NOZORDER);
        }
    }
    controls_[control] = handle;
}

int frm::Run(int show) {
    ::ShowWindow(frm_, show);
    ::UpdateWindow(frm_);
    ::SetFocus(Control(window::kMessages));
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!PreTranslate(message) && !::IsDialogMessageW(frm_, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

// Alt+letter: a label's key takes the focus to the control it names, a check box's
// and a button's press it, as a click does.
bool frm::PreTranslate(const MSG& message) {
    if (message.message != WM_SYSCHAR || (message.hwnd != frm_ && !::IsChild(frm_, message.hwnd))) {
        return false;
    }
    const auto upper = [](wchar_t c) { return c >= L'a' && c <= L'z' ? c - L'a' + L'A' : c; };
    for (std::size_t i = 0; i < window::kControlCount; ++i) {
        const window::ControlInfo& info = window::kControls[i];
        const char key = window::AccessKey(i);
        if (key == 0 ||
            upper(static_cast<wchar_t>(key)) != upper(static_cast<wchar_t>(message.wParam))) {
            continue;
        }
        if (info.kind == window::Kind::kLabel) {
            ::SetFocus(controls_[info.names]);
        } else {
            ::SetFocus(controls_[i]);
            ::SendMessageW(controls_[i], BM_CLICK, 0, 0);
        }
        return true;
    }
    return false;
}

LRESULT CALLBACK frm::WindowProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<frm*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->frm_ = window;
    }
    auto* self = reinterpret_cast<frm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    return self != nullptr ? self->Handle(message, w, l) : ::DefWindowProcW(window, message, w, l);
}

LRESULT frm::Handle(UINT message, WPARAM w, LPARAM l) {
    switch (message) {
        case WM_COMMAND:
            if (HIWORD(w) == BN_CLICKED) {
                const int id = LOWORD(w);
                if (id == IdOf(window::kBrowse)) {
                    cmdBrowse_Click();
                    return 0;
                }
                if (id == IDOK || id == IdOf(window::kFix)) {
                    handlers_.cmdFix_Click();
                    return 0;
                }
                if (id == IdOf(window::kConfirm) || id == IdOf(window::kVerbose)) {
                    const HWND box =
                        Box(id == IdOf(window::kConfirm) ? Check::kConfirm : Check::kVerbose);
                    const LRESULT now = ::SendMessageW(box, BM_GETCHECK, 0, 0);
                    ::SendMessageW(box, BM_SETCHECK, static_cast<WPARAM>(kStates.Clicked(now)), 0);
                    return 0;
                }
            }
            break;
        case DM_GETDEFID:
            return MAKELRESULT(IdOf(window::kDefaultButton), DC_HASDEFID);
        case WM_CTLCOLORSTATIC:
            // The labels on the button face.
            ::SetBkColor(reinterpret_cast<HDC>(w), ::GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
        case WM_ACTIVATE:
            // Focus comes back to the control that had it when the window was left.
            if (LOWORD(w) == WA_INACTIVE) {
                const HWND focus = ::GetFocus();
                if (focus != nullptr && ::IsChild(frm_, focus)) {
                    lastFocus_ = focus;
                }
            } else {
                ::SetFocus(lastFocus_ != nullptr ? lastFocus_ : Control(window::kMessages));
            }
            return 0;
        case WM_DROPFILES: {
            const auto drop = reinterpret_cast<HDROP>(w);
            const UINT length = ::DragQueryFileW(drop, 0, nullptr, 0);
            std::wstring path(length + 1, L'\0');
            if (length > 0 && ::DragQueryFileW(drop, 0, path.data(), length + 1) > 0) {
                path.resize(length);
                handlers_.Drop(Utf8(path));
            }
            ::DragFinish(drop);
            return 0;
        }
        case kRunTask: {
            const std::unique_ptr<std::function<void()>> task(
                reinterpret_cast<std::function<void()>*>(l));
            (*task)();
            return 0;
        }
        case WM_TIMER:
            if (w == kFrameTimer) {
                worker_.ShowWaitingLines();
                return 0;
            }
            break;
        case WM_CLOSE:
            // A close during a run stops it before its next file (an open question is
            // answered Cancel) and is carried out when it has ended.
            if (!worker_.MayClose()) {
                return 0;
            }
            handlers_.Form_Unload();
            ::DestroyWindow(frm_);
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            // The session ends once this returns, the program with it: as on a close,
            // the settings are stored and a run stops before its next file.
            if (w != FALSE) {
                handlers_.Form_Unload();
                CancelQuestion();
                worker_.StopAndWait();
            }
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
    }
    return ::DefWindowProcW(frm_, message, w, l);
}

// A whole path (a drive's, a share's, the extended-length form) is taken as given,
// every name kept, as the console takes a "\\?\" path: "Open with" names a file of a
// folder "sub." beside "sub" so. Any other is resolved against the working folder.
void frm::OpenPath(const std::string& path) {
    const bool whole = (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) ||
                       (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]));
    if (whole) {
        handlers_.Drop(path);
        return;
    }
    const std::wstring wide = Wide(path);
    const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(length, L'\0');
    if (length == 0 || ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr) >= length) {
        handlers_.Drop(path);
        return;
    }
    full.resize(length - 1);
    handlers_.Drop(Utf8(full));
}

// After the dialog the focus is in the directory box, which shows what was picked.
void frm::cmdBrowse_Click() {
    if (handlers_.cmdBrowse_Click()) {
        ::SetFocus(Control(window::kDir));
    }
}

HWND frm::Box(Check box) const {
    return Control(box == Check::kConfirm ? window::kConfirm : window::kVerbose);
}

std::int16_t frm::CheckValue(Check box) {
    return kStates.ValueOf(::SendMessageW(Box(box), BM_GETCHECK, 0, 0));
}

void frm::SetCheckValue(Check box, std::int16_t value) {
    ::SendMessageW(Box(box), BM_SETCHECK, static_cast<WPARAM>(kStates.StateOf(value)), 0);
}

std::string frm::DirectoryText() {
    return Utf8(TextOf(Control(window::kDir)));
}

void frm::SetDirectoryText(const std::string& text) {
    ::SetWindowTextW(Control(window::kDir), Wide(text).c_str());
}

// The name's buffer holds the longest path the system takes; a name the dialog still
// could not hand back is said, and the box keeps its text.
std::string frm::ChooseProgramFile(const std::string& startFolder) {
    std::wstring name(32768, L'\0');
    const std::wstring start = Wide(startFolder);
    const std::wstring filter = Wide(window::Shown(window::kFilterDescription)) +
                                std::wstring(1, L'\0') + Wide(kProgramPattern) +
                                std::wstring(2, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = frm_;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = start.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!::GetOpenFileNameW(&dialog)) {
        if (::CommDlgExtendedError() == FNERR_BUFFERTOOSMALL) {
            ShowErrorNow(msg::ErrorBox({{}, msg::NameTooLong()}));
        }
        return {};  // cancelled: the directory box stays as it was
    }
    name.resize(std::wcslen(name.c_str()));
    return Utf8(name);
}

void frm::StartRun(std::function<void(TextFace&)> run) {
    worker_.Start(std::move(run));
}

// A full message queue refuses the task: it is freed here, and the worker answers for it.
bool frm::Post(std::function<void()> task) {
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    if (!::PostMessageW(frm_, kRunTask, 0, reinterpret_cast<LPARAM>(owned.get()))) {
        return false;
    }
    owned.release();  // the message owns it now
    return true;
}

void frm::Frames(bool on) {
    if (on) {
        ::SetTimer(frm_, kFrameTimer, static_cast<UINT>(RunWorker::kFrame.count()), nullptr);
    } else {
        ::KillTimer(frm_, kFrameTimer);
    }
}

// The log empties at once and takes a batch at the cost of the batch, whatever it
// holds; it follows new lines as LogPlace says (log_view.h).
void frm::ShowLines(bool cleared, std::span<const LogLine> lines) {
    LogView* log = LogView::Of(Control(window::kMessages));
    if (cleared) {
        log->Clear();
    }
    log->Append(lines);
}

Answer frm::AskNow(std::string_view question) {
    switch (ShowBox(frm_, Title(), Wide(question), BoxKind::kQuestion)) {
        case IDYES:
            return Answer::kYes;
        case IDNO:
            return Answer::kNo;
        default:
            return Answer::kCancel;
    }
}

void frm::ShowErrorNow(std::string_view text) {
    ShowBox(frm_, Title(), Wide(text), BoxKind::kError);
}

// The run's box is a dialog of this thread owned by the window: Cancel ends it.
void frm::CancelQuestion() {
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND box, LPARAM owner) -> BOOL {
            if (::GetWindow(box, GW_OWNER) == reinterpret_cast<HWND>(owner)) {
                ::PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(frm_));
}

void frm::CloseNow() {
    ::PostMessageW(frm_, WM_CLOSE, 0, 0);
}

}  // namespace quarvane::win32
