#include "main_window.h"

#include <commdlg.h>
#include <shellapi.h>

#include "quarvane/folder_run.h"
#include "quarvane/listing.h"
#include "quarvane/paths.h"
#include "quarvane/settings.h"
#include "quarvane/version.h"
#include "quarvane/win32_text.h"

namespace quarvane::win32 {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr ULONGLONG kFrameMs = 16;

enum ControlId : int {
    kMessagesId = 101,
    kDirId,
    kMessagesLabelId,
    kDirLabelId,
    kBrowseId,
    kFixId,
    kConfirmId,
    kVerboseId,
};

// Positions and sizes in twips within the client area: left, top, width, height.
struct Place {
    int left, top, width, height;
};

struct Control {
    ControlId id;
    const wchar_t* windowClass;
    const wchar_t* caption;
    DWORD style;
    DWORD exStyle;
    Place place;
};

// In tab order; labels take no focus.
constexpr Control kControls[] = {
    {kMessagesId,
     L"EDIT",
     L"",
     WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
     WS_EX_CLIENTEDGE,
     {120, 960, 4455, 3135}},
    {kDirId, L"EDIT", L"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, {120, 360, 3375, 285}},
    {kMessagesLabelId, L"STATIC", L"Messages:", SS_LEFT, 0, {120, 720, 765, 195}},
    {kDirLabelId, L"STATIC", L"Directory:", SS_LEFT, 0, {120, 120, 675, 195}},
    {kBrowseId, L"BUTTON", L"&Browse...", WS_TABSTOP | BS_PUSHBUTTON, 0, {3600, 360, 975, 375}},
    {kFixId,
     L"BUTTON",
     L"&Fix Programs",
     WS_TABSTOP | BS_DEFPUSHBUTTON,
     0,
     {3120, 4200, 1455, 375}},
    {kConfirmId, L"BUTTON", L"Confirm Changes", WS_TABSTOP | BS_3STATE, 0, {120, 4200, 1575, 255}},
    {kVerboseId, L"BUTTON", L"Verbose", WS_TABSTOP | BS_3STATE, 0, {120, 4560, 1575, 255}},
};
constexpr Place kClient{0, 0, 4680, 4890};

std::wstring TextOf(HWND control) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The log is a multi-line edit box, which asks for every key; Tab and Enter go to the
// window instead, so that Tab moves on and Enter presses "Fix Programs".
WNDPROC logProc = nullptr;

LRESULT CALLBACK LogProc(HWND log, UINT message, WPARAM w, LPARAM l) {
    const LRESULT result = ::CallWindowProcW(logProc, log, message, w, l);
    if (message == WM_GETDLGCODE) {
        return result & ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
    }
    return result;
}

const std::wstring& Title() {
    static const std::wstring title = Wide(kAppName);
    return title;
}

}  // namespace

frm::frm(HINSTANCE instance, SettingsStore& store, std::string programFolder)
    : instance_(instance), store_(store), programFolder_(std::move(programFolder)) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &frm::WindowProc;
    windowClass.hInstance = instance_;
    windowClass.hIcon = ::LoadIconW(instance_, MAKEINTRESOURCEW(1));
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"QuarvaneWindow";
    ::RegisterClassExW(&windowClass);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    RECT frame{0, 0, ::MulDiv(kClient.width, dpi, 96 * kTwipsPerPixel),
               ::MulDiv(kClient.height, dpi, 96 * kTwipsPerPixel)};
    ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT);
    frm_ = ::CreateWindowExW(WS_EX_CONTROLPARENT, windowClass.lpszClassName, L"TI83+ Quarvane",
                             style, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                             frame.bottom - frame.top, nullptr, nullptr, instance_, this);
    CreateControls();
    ::DragAcceptFiles(frm_, TRUE);
    Form_Load();
}

frm::~frm() {
    if (font_ != nullptr) {
        ::DeleteObject(font_);
    }
}

// A label sizes itself to its caption.
void frm::FitToCaption(HWND label, const wchar_t* caption) const {
    const HDC dc = ::GetDC(label);
    const HGDIOBJ old = ::SelectObject(dc, font_);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, caption, static_cast<int>(::wcslen(caption)), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(label, dc);
    ::SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
}

void frm::CreateControls() {
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    const auto pixels = [dpi](int twips) { return ::MulDiv(twips, dpi, 96 * kTwipsPerPixel); };
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    font_ = ::CreateFontIndirectW(&metrics.lfMessageFont);

    for (const Control& c : kControls) {
        const HWND control = ::CreateWindowExW(
            c.exStyle, c.windowClass, c.caption, WS_CHILD | WS_VISIBLE | c.style,
            pixels(c.place.left), pixels(c.place.top), pixels(c.place.width),
            pixels(c.place.height), frm_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
            instance_, nullptr);
        ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
        if (c.id == kMessagesLabelId || c.id == kDirLabelId) {
            FitToCaption(control, c.caption);
        }
        switch (c.id) {
            case kMessagesId:
                txtMessages = control;
                break;
            case kDirId:
                txtDir = control;
                break;
            case kMessagesLabelId:
                lblMessages = control;
                break;
            case kDirLabelId:
                Label1 = control;
                break;
            case kBrowseId:
                cmdBrowse = control;
                break;
            case kFixId:
                cmdFix = control;
                break;
            case kConfirmId:
                chkConfirm = control;
                break;
            case kVerboseId:
                chkVerbose = control;
                break;
        }
    }
    ::SendMessageW(txtMessages, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
    logProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(txtMessages, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LogProc)));
    SetCheckValue(chkConfirm, kCheckClear);
    SetCheckValue(chkVerbose, kCheckTicked);
    lastFocus_ = txtMessages;
}

int frm::Run(int show) {
    ::ShowWindow(frm_, show);
    ::UpdateWindow(frm_);
    ::SetFocus(txtMessages);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (!::IsDialogMessageW(frm_, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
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
                switch (LOWORD(w)) {
                    case kBrowseId:
                        cmdBrowse_Click();
                        return 0;
                    case IDOK:
                    case kFixId:
                        cmdFix_Click();
                        return 0;
                    case kConfirmId:
                    case kVerboseId: {
                        // A click gives ticked or clear; greyed comes only from the settings.
                        const HWND box = reinterpret_cast<HWND>(l);
                        SetCheckValue(box,
                                      CheckValue(box) == kCheckTicked ? kCheckClear : kCheckTicked);
                        return 0;
                    }
                }
            }
            break;
        case DM_GETDEFID:
            return MAKELRESULT(kFixId, DC_HASDEFID);
        case WM_CTLCOLORSTATIC:
            // The read-only log and the labels on the button face.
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
                ::SetFocus(lastFocus_ != nullptr ? lastFocus_ : txtMessages);
            }
            return 0;
        case WM_DROPFILES: {
            const auto drop = reinterpret_cast<HDROP>(w);
            wchar_t path[MAX_PATH * 4] = {};
            if (::DragQueryFileW(drop, 0, path, MAX_PATH * 4) > 0) {
                if (const auto text = DirectoryTextFor(Utf8(path))) {
                    SetDirectoryText(*text);
                }
            }
            ::DragFinish(drop);
            return 0;
        }
        case WM_CLOSE:
            Form_Unload();
            ::DestroyWindow(frm_);
            return 0;
        case WM_DESTROY:
            ::PostQuitMessage(0);
            return 0;
    }
    return ::DefWindowProcW(frm_, message, w, l);
}

void frm::Form_Load() {
    LoadSettings();
}

void frm::Form_Unload() {
    SaveSettings();
}

void frm::LoadSettings() {
    const WindowSettings values = quarvane::LoadSettings(store_, programFolder_);
    SetDirectoryText(values.directory);
    SetCheckValue(chkConfirm, values.confirm);
    SetCheckValue(chkVerbose, values.verbose);
}

void frm::SaveSettings() {
    quarvane::SaveSettings(store_, {.directory = DirectoryText(),
                                    .confirm = CheckValue(chkConfirm),
                                    .verbose = CheckValue(chkVerbose)});
}

std::int16_t frm::CheckValue(HWND box) const {
    switch (::SendMessageW(box, BM_GETCHECK, 0, 0)) {
        case BST_CHECKED:
            return kCheckTicked;
        case BST_INDETERMINATE:
            return kCheckGreyed;
        default:
            return kCheckClear;
    }
}

void frm::SetCheckValue(HWND box, std::int16_t value) {
    const WPARAM state = value == kCheckGreyed   ? BST_INDETERMINATE
                         : value == kCheckTicked ? BST_CHECKED
                                                 : BST_UNCHECKED;
    ::SendMessageW(box, BM_SETCHECK, state, 0);
}

std::string frm::DirectoryText() const {
    return Utf8(TextOf(txtDir));
}

void frm::SetDirectoryText(const std::string& text) {
    ::SetWindowTextW(txtDir, Wide(text).c_str());
}

void frm::cmdBrowse_Click() {
    wchar_t name[MAX_PATH * 4] = {};
    const std::wstring start = TextOf(txtDir);
    const std::wstring filter = L"TI-83+ Programs (" + Wide(kProgramPattern) + L")" +
                                std::wstring(1, L'\0') + Wide(kProgramPattern) +
                                std::wstring(2, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = frm_;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = name;
    dialog.nMaxFile = MAX_PATH * 4;
    dialog.lpstrInitialDir = start.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (!::GetOpenFileNameW(&dialog)) {
        return;  // cancelled: the directory box stays as it was
    }
    if (const auto folder = FolderPart(Utf8(name))) {
        SetDirectoryText(*folder);
    }
}

void frm::cmdFix_Click() {
    FolderRun({.directoryText = DirectoryText(),
               .confirm = CheckValue(chkConfirm),
               .verbose = CheckValue(chkVerbose)},
              *this);
    Flush();
}

void frm::Disp(std::string_view text) {
    pending_ += Wide(text);
    pending_ += L"\r\n";
    if (::GetTickCount64() - lastFlush_ >= kFrameMs) {
        Flush();
    }
}

void frm::Clear() {
    pending_.clear();
    ::SetWindowTextW(txtMessages, L"");
}

// Appends the waiting lines at the end, puts the caret after them so the newest line
// is in view, and paints the log now: the run holds the thread, so nothing else would.
void frm::Flush() {
    if (!pending_.empty()) {
        const int end = ::GetWindowTextLengthW(txtMessages);
        ::SendMessageW(txtMessages, EM_SETSEL, static_cast<WPARAM>(end), end);
        ::SendMessageW(txtMessages, EM_REPLACESEL, FALSE,
                       reinterpret_cast<LPARAM>(pending_.c_str()));
        pending_.clear();
        const int length = ::GetWindowTextLengthW(txtMessages);
        ::SendMessageW(txtMessages, EM_SETSEL, static_cast<WPARAM>(length), length);
        ::SendMessageW(txtMessages, EM_SCROLLCARET, 0, 0);
        ::UpdateWindow(txtMessages);
    }
    lastFlush_ = ::GetTickCount64();
}

Answer frm::Ask(std::string_view question) {
    Flush();
    switch (::MessageBoxW(frm_, Wide(question).c_str(), Title().c_str(),
                          MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON1)) {
        case IDYES:
            return Answer::kYes;
        case IDNO:
            return Answer::kNo;
        default:
            return Answer::kCancel;
    }
}

void frm::ShowError(std::string_view text) {
    Flush();
    ::MessageBoxW(frm_, Wide(text).c_str(), Title().c_str(), MB_OK);
}

}  // namespace quarvane::win32
