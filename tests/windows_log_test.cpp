// The Windows window's log as a user and assistive technology meet it: it follows new
// lines at its end and keeps a selection; a view the user moved stays while lines
// arrive; the keys and the mouse select by characters and copy, typing is refused; a
// focus frame shows whether the log is empty or not; screen readers find a read-only
// text named by its label.

#include <gtest/gtest.h>
#include <oleacc.h>
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "main_window.h"
#include "quarvane/registry_settings_store.h"
#include "quarvane/window_layout.h"

namespace quarvane {
namespace {

constexpr int kFirstId = 101;  // control identifiers follow the table

class WindowsLogTest : public ::testing::Test {
  protected:
    void SetUp() override { ::ShowWindow(window.handle(), SW_SHOW); }
    // Hidden again, so that no window of an earlier test takes the focus back.
    void TearDown() override {
        ::ShowWindow(window.handle(), SW_HIDE);
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
    }

    HWND Control(window::Control control) const {
        return ::GetDlgItem(window.handle(), kFirstId + static_cast<int>(control));
    }
    HWND Log() const { return Control(window::kMessages); }
    // Lines "line N" from N = `from`, as the run's worker gives them.
    void Fill(int count, bool cleared, int from = 0) {
        std::vector<std::string> texts;
        for (int i = from; i < from + count; ++i) {
            texts.push_back("line " + std::to_string(i));
        }
        std::vector<LogLine> lines(texts.begin(), texts.end());
        static_cast<RunWorker::Face&>(window).ShowLines(cleared, lines);
    }
    void Show(std::initializer_list<LogLine> lines) {
        static_cast<RunWorker::Face&>(window).ShowLines(true, lines);
    }
    LRESULT Top() const { return ::SendMessageW(Log(), EM_GETFIRSTVISIBLELINE, 0, 0); }
    std::pair<DWORD, DWORD> Selection() const {
        DWORD from = 0, to = 0;
        ::SendMessageW(Log(), EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                       reinterpret_cast<LPARAM>(&to));
        return {from, to};
    }
    // A key as the user presses it, with Ctrl or Shift held.
    void Key(WPARAM key, bool ctrl = false, bool shift = false) const {
        BYTE state[256] = {};
        ::GetKeyboardState(state);
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        state[VK_SHIFT] = shift ? 0x80 : 0;
        ::SetKeyboardState(state);
        ::SendMessageW(Log(), WM_KEYDOWN, key, 1);
        state[VK_CONTROL] = state[VK_SHIFT] = 0;
        ::SetKeyboardState(state);
    }
    std::wstring Clipboard() const {
        std::wstring text;
        if (::OpenClipboard(window.handle())) {
            if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
                text = static_cast<const wchar_t*>(::GlobalLock(data));
                ::GlobalUnlock(data);
            }
            ::CloseClipboard();
        }
        return text;
    }
    // The log's client area as it paints it.
    std::vector<DWORD> Pixels(int& width, int& height) const {
        RECT client{};
        ::GetClientRect(Log(), &client);
        width = client.right;
        height = client.bottom;
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        const HDC screen = ::GetDC(nullptr);
        const HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HDC dc = ::CreateCompatibleDC(screen);
        const HGDIOBJ old = ::SelectObject(dc, bitmap);
        ::SendMessageW(Log(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        ::GdiFlush();
        const auto* first = static_cast<const DWORD*>(bits);
        std::vector<DWORD> pixels(first, first + static_cast<std::size_t>(width) * height);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        ::DeleteObject(bitmap);
        ::ReleaseDC(nullptr, screen);
        return pixels;
    }

    static constexpr const wchar_t* kRoot = L"Software\\Quarvane\\LogTest";
    RegistrySettingsStore store{kRoot};
    win32::frm window{::GetModuleHandleW(nullptr), store, "C:\\", SystemHost()};
};

// The log as the run's worker fills it: lines at the end, the caret following them
// while it is at the end; a selection the user holds stays; a copy gives the lines
// with Windows' line ends; a new run's lines replace the old.
// The messages count a line end as two characters, as the text they give has it and
// an edit box counts: a line's index and length are that line in WM_GETTEXT's text,
// select it, and a position between a CR and its LF is the line's end.
TEST_F(WindowsLogTest, PositionsAgreeWithTheText) {
    Fill(50, true);
    const auto length = static_cast<std::size_t>(::SendMessageW(Log(), WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::SendMessageW(Log(), WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    ASSERT_EQ(text.size(), length);
    for (const int line : {0, 1, 7, 49}) {
        SCOPED_TRACE(line);
        const auto index = static_cast<DWORD>(::SendMessageW(Log(), EM_LINEINDEX, line, 0));
        const auto size = static_cast<DWORD>(::SendMessageW(Log(), EM_LINELENGTH, index, 0));
        EXPECT_EQ(text.substr(index, size), L"line " + std::to_wstring(line));
        ::SendMessageW(Log(), EM_SETSEL, index, index + size);
        EXPECT_EQ(Selection(), std::make_pair(index, index + size));
        EXPECT_EQ(::SendMessageW(Log(), EM_LINEFROMCHAR, index + size, 0), line);
    }
    ::SendMessageW(Log(), EM_SETSEL, 0, -1);
    EXPECT_EQ(Selection(), std::make_pair(DWORD{0}, static_cast<DWORD>(length)));
    const auto second = static_cast<DWORD>(::SendMessageW(Log(), EM_LINEINDEX, 1, 0));
    ASSERT_EQ(text.substr(second - 2, 2), L"\r\n");
    ::SendMessageW(Log(), EM_SETSEL, second - 1, second - 1);
    EXPECT_EQ(Selection(), std::make_pair(second - 2, second - 2));
}

TEST_F(WindowsLogTest, TheLogFollowsNewLinesButKeepsASelection) {
    const auto copied = [&] {
        ::SendMessageW(Log(), EM_SETSEL, 0, -1);
        ::SendMessageW(Log(), WM_COPY, 0, 0);
        return Clipboard();
    };
    Show({{"Processing files: C:\\calc\\*.8xp"}, {"Scanning file é", false}});
    const std::wstring shown = L"Processing files: C:\\calc\\*.8xp\r\nScanning file \u00e9\r\n";
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>(50, 50))) << "the caret at the end";

    ::SendMessageW(Log(), EM_SETSEL, 0, 10);
    static_cast<RunWorker::Face&>(window).ShowLines(false, {{LogLine{"Finished."}}});
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>(0, 10))) << "the user's selection stays";
    EXPECT_EQ(copied(), shown + L"Finished.\r\n");

    Show({{"Processing files: C:\\other\\*.8xp"}});
    EXPECT_EQ(copied(), L"Processing files: C:\\other\\*.8xp\r\n");
}

// At the end, the log follows new lines; moved by the keys, the scroll bar or the
// wheel, its first visible line stays while lines arrive, and so does the caret.
TEST_F(WindowsLogTest, AViewTheUserMovedStaysWhileLinesArrive) {
    const struct {
        const char* move;
        std::function<void(HWND)> act;
    } cases[] = {
        {"Ctrl+Home", [this](HWND) { Key(VK_HOME, true); }},
        {"Page Up", [this](HWND) { Key(VK_PRIOR); }},
        {"the scroll bar", [](HWND log) { ::SendMessageW(log, WM_VSCROLL, SB_LINEUP, 0); }},
        {"the wheel",
         [](HWND log) { ::SendMessageW(log, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0); }},
    };
    for (const auto& c : cases) {
        Fill(200, true);
        const LRESULT end = Top();
        ASSERT_GT(end, 0) << "more lines than the view holds";
        Fill(100, false, 200);
        EXPECT_EQ(Top(), end + 100) << "at the end the log follows";
        EXPECT_EQ(Selection().second, ::SendMessageW(Log(), WM_GETTEXTLENGTH, 0, 0))
            << "the caret at the end";

        c.act(Log());
        const LRESULT moved = Top();
        const auto caret = Selection();
        EXPECT_LT(moved, end + 100) << c.move;
        Fill(100, false, 300);
        EXPECT_EQ(Top(), moved) << c.move << ": the view stays";
        EXPECT_EQ(Selection(), caret) << c.move << ": the caret stays";
    }
    Fill(200, true);
    Key(VK_HOME, true);
    Fill(50, false, 200);
    EXPECT_EQ(Top(), 0);
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>(0, 0))) << "Ctrl+Home: at the start";
}

// The keys move by characters, lines and words, Shift selects, Ctrl+A takes all,
// Ctrl+C copies with CR LF line ends (and positions count them so); a drag of the mouse selects
// too, and typing changes nothing.
TEST_F(WindowsLogTest, KeysAndTheMouseSelectByCharacters) {
    Show({{"abc def"}, {"ghij"}});
    ::SendMessageW(Log(), EM_SETSEL, 0, 0);
    const struct {
        WPARAM key;
        bool ctrl, shift;
        DWORD from, to;
        const wchar_t* copied;  // what Ctrl+C then copies
    } steps[] = {
        {VK_RIGHT, false, true, 0, 1, L"a"},
        {VK_RIGHT, true, true, 0, 4, L"abc "},
        {VK_DOWN, false, true, 0, 13, L"abc def\r\nghij"},  // "ghij" is shorter
        {VK_DOWN, false, true, 0, 15, L"abc def\r\nghij\r\n"},
        {VK_UP, false, true, 0, 9, L"abc def\r\n"},
        {VK_END, false, false, 13, 13, nullptr},
        {VK_LEFT, false, true, 12, 13, L"j"},
        {VK_LEFT, false, false, 12, 12, nullptr},  // to the selection's start
        {VK_HOME, true, true, 0, 12, L"abc def\r\nghi"},
        {'A', true, false, 0, 15, L"abc def\r\nghij\r\n"},
        {VK_RIGHT, false, false, 15, 15, nullptr},  // to the selection's end
    };
    for (const auto& step : steps) {
        Key(step.key, step.ctrl, step.shift);
        EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>(step.from, step.to)))
            << "after key " << step.key;
        if (step.copied != nullptr) {
            ::OpenClipboard(window.handle()) && ::EmptyClipboard() && ::CloseClipboard();
            Key('C', true);
            EXPECT_EQ(Clipboard(), step.copied) << "after key " << step.key;
        }
    }
    ::SendMessageW(Log(), WM_CHAR, L'x', 1);
    wchar_t text[64] = {};
    ::SendMessageW(Log(), WM_GETTEXT, 64, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"abc def\r\nghij\r\n") << "typing is refused";

    ::SendMessageW(Log(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 2));
    ::SendMessageW(Log(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(250, 2));
    ::SendMessageW(Log(), WM_LBUTTONUP, 0, MAKELPARAM(250, 2));
    EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>(0, 7))) << "a drag over the first line";
}

// The focus frame: the log focused and not differ at its edges only, whether it is
// empty or holds lines.
TEST_F(WindowsLogTest, TheLogDrawsAFocusFrameEmptyOrNot) {
    for (const bool empty : {true, false}) {
        if (empty) {
            Show({});
        } else {
            Fill(100, true);
        }
        ::SetFocus(Control(window::kDir));
        int width = 0, height = 0;
        const std::vector<DWORD> unfocused = Pixels(width, height);
        ::SetFocus(Log());
        ASSERT_EQ(::GetFocus(), Log());
        const std::vector<DWORD> focused = Pixels(width, height);
        ASSERT_EQ(focused.size(), unfocused.size());
        int edge = 0, inside = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y) * width + x;
                if (focused[at] != unfocused[at]) {
                    const bool onEdge = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
                    ++(onEdge ? edge : inside);
                }
            }
        }
        EXPECT_GT(edge, width) << (empty ? "empty" : "with lines") << ": a frame all round";
        EXPECT_EQ(inside, 0) << (empty ? "empty" : "with lines");
    }
}

// Screen readers find the log as a read-only, focusable text named "Messages:", with
// its whole text (CR LF line ends) as its value.
TEST_F(WindowsLogTest, AssistiveTechnologyFindsANamedReadOnlyText) {
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    Show({{"Processing files: C:\\calc\\*.8xp"}, {"Finished."}});
    IAccessible* object = nullptr;
    ASSERT_EQ(
        ::AccessibleObjectFromWindow(Log(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                     reinterpret_cast<void**>(&object)),
        S_OK);
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{}, state{};
    EXPECT_EQ(object->get_accRole(self, &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
    EXPECT_EQ(object->get_accState(self, &state), S_OK);
    EXPECT_NE(state.lVal & STATE_SYSTEM_READONLY, 0);
    EXPECT_NE(state.lVal & STATE_SYSTEM_FOCUSABLE, 0);
    BSTR name = nullptr, value = nullptr;
    EXPECT_EQ(object->get_accName(self, &name), S_OK);
    EXPECT_STREQ(name, L"Messages:");
    EXPECT_EQ(object->get_accValue(self, &value), S_OK);
    EXPECT_STREQ(value, L"Processing files: C:\\calc\\*.8xp\r\nFinished.\r\n");
    ::SysFreeString(name);
    ::SysFreeString(value);
    object->Release();
    ::CoUninitialize();
}

}  // namespace
}  // namespace quarvane
