// The Windows window as assistive technology and a user's font meet it: each label
// stands just before the control it names in z-order (which is how Windows names an
// edit box), tab order still follows the table, and check boxes show their captions
// whole.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "box.h"
#include "main_window.h"
#include "program_image.h"
#include "quarvane/registry_settings_store.h"
#include "quarvane/settings.h"
#include "quarvane/win32_text.h"
#include "quarvane/window_layout.h"
#include "temp_folder.h"

namespace quarvane {
namespace {

constexpr int kFirstId = 101;  // control identifiers follow the table

class WindowsWindowTest : public ::testing::Test {
  protected:
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kRoot); }

    static constexpr const wchar_t* kRoot = L"Software\\Quarvane\\WindowTest";
    RegistrySettingsStore store{kRoot};
    win32::frm window{::GetModuleHandleW(nullptr), store, "C:\\", SystemHost()};
};

// The children of the window in z-order, as the table's indices.
std::vector<std::size_t> ZOrder(HWND frame) {
    std::vector<std::size_t> order;
    for (HWND child = ::GetWindow(frame, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        order.push_back(static_cast<std::size_t>(::GetDlgCtrlID(child) - kFirstId));
    }
    return order;
}

TEST_F(WindowsWindowTest, EachLabelStandsJustBeforeTheControlItNames) {
    const std::vector<std::size_t> order = ZOrder(window.handle());
    ASSERT_EQ(order.size(), window::kControlCount);
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        if (window::kControls[order[i]].names != window::kNone) {
            EXPECT_EQ(order[i + 1], window::kControls[order[i]].names)
                << window::kControls[order[i]].name;
        }
    }
    // Without the labels, z-order is the tab order of the table.
    std::vector<std::size_t> focusable;
    for (const std::size_t i : order) {
        if (window::kControls[i].kind != window::Kind::kLabel) {
            focusable.push_back(i);
        }
    }
    for (std::size_t i = 1; i < focusable.size(); ++i) {
        EXPECT_LT(window::kControls[focusable[i - 1]].tab, window::kControls[focusable[i]].tab);
    }
}

TEST_F(WindowsWindowTest, CheckBoxesShowTheirCaptionsWhole) {
    for (const window::Control box : {window::kConfirm, window::kVerbose}) {
        const HWND control = ::GetDlgItem(window.handle(), kFirstId + static_cast<int>(box));
        ASSERT_NE(control, nullptr);
        const std::wstring caption = Wide(window::ShownText(window::Info(box).caption));
        const HDC dc = ::GetDC(control);
        const HGDIOBJ old = ::SelectObject(
            dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
        SIZE text{};
        ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
        ::SelectObject(dc, old);
        ::ReleaseDC(control, dc);
        RECT place{};
        ::GetWindowRect(control, &place);
        EXPECT_GE(place.right - place.left, ::GetSystemMetrics(SM_CXMENUCHECK) + text.cx)
            << window::Info(box).name;
    }
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// Every captioned control's access key, as the window's message loop takes Alt+letter:
// a label's moves the focus to the control it names, a check box's ticks it.
TEST_F(WindowsWindowTest, AccessKeysReachTheirControls) {
    ::ShowWindow(window.handle(), SW_SHOW);
    window.SetCheckValue(Check::kVerbose, kCheckClear);
    const HWND log = ::GetDlgItem(window.handle(), kFirstId + static_cast<int>(window::kMessages));
    const struct {
        wchar_t key;
        window::Control focused;
    } cases[] = {{L'd', window::kDir}, {L'm', window::kMessages}, {L'V', window::kVerbose}};
    for (const auto& c : cases) {
        ::SetFocus(::GetDlgItem(window.handle(), kFirstId + static_cast<int>(window::kBrowse)));
        const MSG message{log, WM_SYSCHAR, c.key, 0x20000001, 0, {}};
        EXPECT_TRUE(window.PreTranslate(message));
        for (MSG pending; ::PeekMessageW(&pending, nullptr, 0, 0, PM_REMOVE);) {
            ::DispatchMessageW(&pending);
        }
        EXPECT_EQ(::GetFocus(),
                  ::GetDlgItem(window.handle(), kFirstId + static_cast<int>(c.focused)))
            << static_cast<char>(c.key);
    }
    EXPECT_EQ(window.CheckValue(Check::kVerbose), kCheckTicked) << "Alt+V ticked it";
    window.SetCheckValue(Check::kConfirm, kCheckClear);
    EXPECT_TRUE(window.PreTranslate(MSG{log, WM_SYSCHAR, L'c', 0x20000001, 0, {}}));
    EXPECT_EQ(window.CheckValue(Check::kConfirm), kCheckTicked);
    EXPECT_FALSE(window.PreTranslate(MSG{log, WM_SYSCHAR, L'q', 0x20000001, 0, {}}));
}

// What a box showed, seen from a timer while it is open, and the button it is answered
// with.
struct SeenBox {
    int press = 0;
    bool open = false;
    RECT frame{};
    RECT work{};
    std::wstring text;
    LRESULT lines = 0;
    LONG style = 0;
};
SeenBox* seen = nullptr;

BOOL CALLBACK FindBox(HWND candidate, LPARAM found) {
    wchar_t name[16] = {};
    ::GetClassNameW(candidate, name, 16);
    if (std::wstring_view(name) == L"#32770" && ::IsWindowVisible(candidate)) {
        *reinterpret_cast<HWND*>(found) = candidate;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK ReadBox(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (box == nullptr) {
        return;  // not open yet: the next tick
    }
    ::KillTimer(nullptr, timer);
    seen->open = true;
    ::GetWindowRect(box, &seen->frame);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor);
    seen->work = monitor.rcWork;
    const HWND field = ::GetDlgItem(box, win32::kBoxTextId);
    seen->text.resize(static_cast<std::size_t>(::GetWindowTextLengthW(field)) + 1);
    seen->text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(field, seen->text.data(), static_cast<int>(seen->text.size()))));
    seen->lines = ::SendMessageW(field, EM_GETLINECOUNT, 0, 0);
    seen->style = ::GetWindowLongW(field, GWL_STYLE);
    ::PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(seen->press), 0);
}

// A path without blanks wider than the screen: the box stays on the screen, its
// read-only field holds the text exactly and breaks the path over lines, and the box
// gives back the button pressed.
TEST_F(WindowsWindowTest, ABoxShowsALongPathWhole) {
    std::wstring path = L"C:\\";
    for (int i = 0; i < 30; ++i) {
        path += L"averyveryverylongfoldername" + std::to_wstring(i) + L"\\";
    }
    path += L"GAME.8xp";
    const std::wstring question = L"About to make changes to " + path + L".  Proceed?";
    const std::wstring error = L"An error occurred: Access is denied.\n" + path;
    const struct {
        win32::BoxKind kind;
        const std::wstring& text;
        int press;
        int result;
    } cases[] = {
        {win32::BoxKind::kQuestion, question, IDYES, IDYES},
        {win32::BoxKind::kQuestion, question, IDNO, IDNO},
        {win32::BoxKind::kQuestion, question, IDCANCEL, IDCANCEL},
        {win32::BoxKind::kError, error, IDOK, IDOK},
        {win32::BoxKind::kError, error, IDCANCEL, IDOK},  // Esc, or the close button
    };
    ::ShowWindow(window.handle(), SW_SHOW);
    for (const auto& c : cases) {
        SeenBox box;
        box.press = c.press;
        seen = &box;
        ::SetTimer(nullptr, 0, 10, ReadBox);
        EXPECT_EQ(win32::ShowBox(window.handle(), L"Quarvane", c.text, c.kind), c.result);
        seen = nullptr;
        ASSERT_TRUE(box.open);
        std::wstring shown = c.text;
        for (std::size_t at = 0; (at = shown.find(L'\n', at)) != std::wstring::npos; at += 2) {
            shown.insert(at, 1, L'\r');
        }
        EXPECT_EQ(box.text, shown);
        EXPECT_GT(box.lines, 2) << "the path is broken over lines";
        EXPECT_TRUE((box.style & ES_READONLY) != 0 && (box.style & ES_MULTILINE) != 0);
        EXPECT_GE(box.frame.left, box.work.left);
        EXPECT_LE(box.frame.right, box.work.right) << "never cut at the right edge";
        EXPECT_GE(box.frame.top, box.work.top);
        EXPECT_LE(box.frame.bottom, box.work.bottom);
    }
}

// The end of the session (a logoff, a shutdown) is a close: asked, the window lets it
// go ahead; told, it stores its settings, and a run waiting on its question is
// answered Cancel and stops before its next file, nothing written.
HWND endingWindow = nullptr;

void CALLBACK EndSessionAtTheQuestion(HWND, UINT, UINT_PTR timer, DWORD) {
    HWND box = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (box != nullptr) {
        ::KillTimer(nullptr, timer);
        ::SendMessageW(endingWindow, WM_ENDSESSION, TRUE, 0);
    }
}

TEST_F(WindowsWindowTest, TheEndOfTheSessionIsAClose) {
    const test::TempFolder folder;
    folder.Write("A.8xp", test::FaultyProgram());
    folder.Write("B.8xp", test::FaultyProgram());
    window.SetDirectoryText(folder.text());
    window.SetCheckValue(Check::kConfirm, kCheckTicked);
    EXPECT_EQ(::SendMessageW(window.handle(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE);
    ::ShowWindow(window.handle(), SW_SHOW);
    endingWindow = window.handle();
    ::SetTimer(nullptr, 0, 10, EndSessionAtTheQuestion);
    ::SendMessageW(window.handle(), WM_COMMAND, IDOK, 0);
    MSG message;
    while (window.Running() && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    EXPECT_EQ(folder.Read("A.8xp"), test::FaultyProgram());
    EXPECT_EQ(folder.Read("B.8xp"), test::FaultyProgram());
    EXPECT_EQ(LoadSettings(store, "C:\\elsewhere").directory, folder.text());
}

}  // namespace
}  // namespace quarvane

namespace quarvane {
namespace {

// How a question of the run is answered, from a timer while its box is open.
enum class Press { kNo, kCancelButton, kEscape, kCloseButton };
struct Answering {
    Press press;
    int asked = 0;
    HWND last = nullptr;  // the box answered, until it is gone
};
Answering* answering = nullptr;

void CALLBACK AnswerBox(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindBox, reinterpret_cast<LPARAM>(&box));
    if (box == nullptr || box == answering->last) {
        return;
    }
    answering->last = box;
    ++answering->asked;
    switch (answering->press) {
        case Press::kNo:
            ::PostMessageW(::GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
            break;
        case Press::kCancelButton:
            ::PostMessageW(::GetDlgItem(box, IDCANCEL), BM_CLICK, 0, 0);
            break;
        case Press::kEscape:
            ::PostMessageW(::GetFocus() != nullptr ? ::GetFocus() : box, WM_KEYDOWN, VK_ESCAPE,
                           0x00010001);
            break;
        case Press::kCloseButton:
            ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
    }
}

// No declines the file asked about and the run goes on; Cancel, Esc and the box's
// close button end the run: no further question, no further file.
TEST_F(WindowsWindowTest, CancelEndsTheRunAndNoDeclinesOneFile) {
    const struct {
        const char* name;
        Press press;
        int asked;
        const wchar_t* lastLine;
    } cases[] = {
        {"no", Press::kNo, 2, L"Finished."},
        {"cancel", Press::kCancelButton, 1, L"Stopped: 1 file was not checked."},
        {"escape", Press::kEscape, 1, L"Stopped: 1 file was not checked."},
        {"close_button", Press::kCloseButton, 1, L"Stopped: 1 file was not checked."},
    };
    ::ShowWindow(window.handle(), SW_SHOW);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempFolder folder;
        folder.Write("A.8xp", test::FaultyProgram());
        folder.Write("B.8xp", test::FaultyProgram());
        window.SetDirectoryText(folder.text());
        window.SetCheckValue(Check::kConfirm, kCheckTicked);
        window.SetCheckValue(Check::kVerbose, kCheckClear);
        Answering answers{c.press};
        answering = &answers;
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, AnswerBox);
        ::SendMessageW(window.handle(), WM_COMMAND,
                       MAKEWPARAM(kFirstId + static_cast<int>(window::kFix), BN_CLICKED), 0);
        for (MSG message; window.Running() && ::GetMessageW(&message, nullptr, 0, 0) > 0;) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
        ::KillTimer(nullptr, timer);
        answering = nullptr;

        EXPECT_EQ(answers.asked, c.asked);
        const HWND log =
            ::GetDlgItem(window.handle(), kFirstId + static_cast<int>(window::kMessages));
        std::wstring text(static_cast<std::size_t>(::SendMessageW(log, WM_GETTEXTLENGTH, 0, 0)) + 1,
                          L'\0');
        text.resize(static_cast<std::size_t>(
            ::SendMessageW(log, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
        while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) {
            text.pop_back();
        }
        EXPECT_TRUE(text.ends_with(c.lastLine)) << Utf8(text);
        EXPECT_EQ(folder.Read("A.8xp"), test::FaultyProgram());
        EXPECT_EQ(folder.Read("B.8xp"), test::FaultyProgram());
    }
}

}  // namespace
}  // namespace quarvane
