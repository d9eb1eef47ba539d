#include "box.h"

#include <algorithm>
#include <string>
#include <vector>

#include "quarvane/catalog.h"
#include "quarvane/win32_text.h"

namespace quarvane::win32 {

namespace {

struct Box {
    std::wstring text;  // with the edit control's line ends
    BoxKind kind;
};

struct Button {
    int id;
    std::wstring caption;
};

// The buttons' captions in the language in use, as Qt's own catalogs have them.
std::vector<Button> ButtonsOf(BoxKind kind) {
    const auto caption = [](const char* text) { return Wide(Tr(text)); };
    if (kind == BoxKind::kQuestion) {
        return {{IDYES, caption(TrLater("&Yes"))},
                {IDNO, caption(TrLater("&No"))},
                {IDCANCEL, caption(TrLater("Cancel"))}};
    }
    return {{IDOK, caption(TrLater("OK"))}};
}

// Dialog units to pixels in the dialog's own font.
RECT Units(HWND dialog, int left, int top, int right, int bottom) {
    RECT r{left, top, right, bottom};
    ::MapDialogRect(dialog, &r);
    return r;
}

void Layout(HWND dialog, const Box& box) {
    const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(::GetWindow(dialog, GW_OWNER), MONITOR_DEFAULTTONEAREST),
                      &monitor);
    const RECT work = monitor.rcWork;
    const RECT margin = Units(dialog, 7, 7, 50, 14);  // margins, and a button's size
    const int gap = margin.left;
    const int buttonWidth = margin.right, buttonHeight = margin.bottom;
    const bool icon = box.kind == BoxKind::kQuestion;
    const int iconSize = ::GetSystemMetrics(SM_CXICON);
    const int iconSpace = icon ? iconSize + gap : 0;

    // The text's size when broken, anywhere if need be, at the widest the box may be.
    const int widest = (work.right - work.left) * 2 / 3 - 2 * gap - iconSpace;
    const HDC dc = ::GetDC(dialog);
    const HGDIOBJ before = ::SelectObject(dc, font);
    RECT text{0, 0, widest, 0};
    ::DrawTextW(dc, box.text.c_str(), static_cast<int>(box.text.size()), &text,
                DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, before);
    ::ReleaseDC(dialog, dc);
    const std::vector<Button> buttons = ButtonsOf(box.kind);
    const int buttonsWidth = static_cast<int>(buttons.size()) * (buttonWidth + gap) - gap;
    const int textWidth =
        std::max<int>(text.right + 2 * metrics.tmAveCharWidth, buttonsWidth - iconSpace);
    RECT frame{0, 0, 0, 0};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongW(dialog, GWL_EXSTYLE)));
    const int tallest =
        (work.bottom - work.top) - (frame.bottom - frame.top) - 4 * gap - buttonHeight;
    const int textHeight = std::min<int>(text.bottom + metrics.tmHeight / 2, tallest);
    const bool scrolls = textHeight < text.bottom;

    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (icon) {
        const HWND picture =
            ::CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, gap, gap,
                              iconSize, iconSize, dialog, nullptr, instance, nullptr);
        // 32514: the system's question icon (IDI_QUESTION).
        ::SendMessageW(picture, STM_SETICON,
                       reinterpret_cast<WPARAM>(::LoadIconW(nullptr, MAKEINTRESOURCEW(32514))), 0);
    }
    const HWND field = ::CreateWindowExW(
        0, L"EDIT", box.text.c_str(),
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY |
            (scrolls ? WS_VSCROLL : 0),
        gap + iconSpace, gap, textWidth + (scrolls ? ::GetSystemMetrics(SM_CXVSCROLL) : 0),
        textHeight, dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBoxTextId)), instance,
        nullptr);
    ::SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    const int clientWidth = gap + iconSpace + textWidth + 2 * gap;
    const int top = gap + textHeight + gap;
    int left = clientWidth - gap - buttonsWidth;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const HWND button = ::CreateWindowExW(
            0, L"BUTTON", buttons[i].caption.c_str(),
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), left,
            top, buttonWidth, buttonHeight, dialog,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(buttons[i].id)), instance, nullptr);
        ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        left += buttonWidth + gap;
    }
    const int width = clientWidth + frame.right - frame.left;
    const int height = top + buttonHeight + gap + frame.bottom - frame.top;
    // Centred on the owner, within the screen.
    RECT owner{};
    ::GetWindowRect(::GetWindow(dialog, GW_OWNER), &owner);
    const int x = std::clamp<int>((owner.left + owner.right - width) / 2, work.left,
                                  std::max<int>(work.left, work.right - width));
    const int y = std::clamp<int>((owner.top + owner.bottom - height) / 2, work.top,
                                  std::max<int>(work.top, work.bottom - height));
    ::SetWindowPos(dialog, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageW(dialog, DM_SETDEFID, static_cast<WPARAM>(buttons.front().id), 0);
    ::SetFocus(::GetDlgItem(dialog, buttons.front().id));
}

INT_PTR CALLBACK BoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // The window that owns the box stays enabled: a close asked of a disabled
            // window (its title bar's button, under Wine any close) never reaches it,
            // and a close during a run must, to answer the box Cancel. The box stays
            // above its window, and the window's run controls do nothing meanwhile.
            ::EnableWindow(::GetWindow(dialog, GW_OWNER), TRUE);
            Layout(dialog, *reinterpret_cast<const Box*>(lParam));
            if (reinterpret_cast<const Box*>(lParam)->kind == BoxKind::kQuestion) {
                ::MessageBeep(MB_ICONQUESTION);
            }
            return FALSE;  // the focus is set
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const bool error = ::GetDlgItem(dialog, IDOK) != nullptr;
            if (id == IDYES || id == IDNO || id == IDCANCEL || id == IDOK) {
                ::EndDialog(dialog, error ? IDOK : id);
                return TRUE;
            }
            return FALSE;
        }
        default:
            return FALSE;
    }
}

// An empty dialog template with a caption and the shell's dialog font; the controls
// are made when it opens, sized to the text.
std::vector<WORD> Template(std::wstring_view title) {
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD));
    auto* head = reinterpret_cast<DLGTEMPLATE*>(words.data());
    head->style = DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    words.push_back(0);  // no menu
    words.push_back(0);  // the dialog class
    words.insert(words.end(), title.begin(), title.end());
    words.push_back(0);
    words.push_back(8);  // the font's points
    for (const wchar_t c : std::wstring_view(L"MS Shell Dlg")) {
        words.push_back(c);
    }
    words.push_back(0);
    return words;
}

}  // namespace

int ShowBox(HWND owner, std::wstring_view title, std::wstring_view text, BoxKind kind) {
    Box box{.text = {}, .kind = kind};
    for (const wchar_t c : text) {  // the edit control's line ends
        if (c == L'\n') {
            box.text += L'\r';
        }
        box.text += c;
    }
    const std::vector<WORD> words = Template(title);
    const INT_PTR result = ::DialogBoxIndirectParamW(
        ::GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(words.data()), owner,
        BoxProc, reinterpret_cast<LPARAM>(&box));
    return result <= 0 ? (kind == BoxKind::kError ? IDOK : IDCANCEL) : static_cast<int>(result);
}

}  // namespace quarvane::win32
