// The Windows window in the user's interface language, run under Wine set to French
// (tools/windows.sh): its captions and its boxes' buttons, and every caption of every
// language within the space the window gives it, measured with the window's font.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "box.h"
#include "main_window.h"
#include "quarvane/catalog.h"
#include "quarvane/registry_settings_store.h"
#include "quarvane/win32_text.h"
#include "quarvane/window_layout.h"

namespace quarvane {
namespace {

constexpr int kFirstId = 101;  // control identifiers follow the table
constexpr LANGID kFrench = 0x040C;

std::wstring TextOf(HWND control) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Every test first makes sure that Wine speaks French, so that none can pass in English.
class WindowsLanguagesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::GetUserDefaultUILanguage(), kFrench) << "Wine is not set to French";
        i18n::UseUserLanguage();
    }
    void TearDown() override {
        i18n::UseEnglish();
        ::RegDeleteTreeW(HKEY_CURRENT_USER, kRoot);
    }
    HWND Control(const win32::frm& window, window::Control control) const {
        return ::GetDlgItem(window.handle(), kFirstId + static_cast<int>(control));
    }

    static constexpr const wchar_t* kRoot = L"Software\\Quarvane\\LanguagesTest";
    RegistrySettingsStore store{kRoot};
};

TEST_F(WindowsLanguagesTest, TheWindowSpeaksTheUsersLanguage) {
    EXPECT_EQ(i18n::Language(), "fr");
    const win32::frm window(::GetModuleHandleW(nullptr), store, "C:\\", SystemHost());
    EXPECT_EQ(TextOf(Control(window, window::kDirLabel)), L"&Dossier\u00a0:");
    EXPECT_EQ(TextOf(Control(window, window::kFix)), L"&Réparer");
    EXPECT_EQ(TextOf(Control(window, window::kConfirm)), L"&Confirmer les modifications");
    EXPECT_EQ(TextOf(Control(window, window::kVerbose)), L"&Journal d\u00e9taill\u00e9");
}

// The buttons of a box as it shows them, read from a timer while it is open.
std::vector<std::wstring>* buttons = nullptr;

BOOL CALLBACK ReadButtons(HWND candidate, LPARAM) {
    wchar_t name[16] = {};
    ::GetClassNameW(candidate, name, 16);
    if (std::wstring_view(name) != L"#32770" || !::IsWindowVisible(candidate)) {
        return TRUE;
    }
    for (const int id : {IDYES, IDNO, IDCANCEL, IDOK}) {
        if (const HWND button = ::GetDlgItem(candidate, id)) {
            buttons->push_back(TextOf(button));
        }
    }
    ::PostMessageW(candidate, WM_COMMAND, IDCANCEL, 0);
    return FALSE;
}

void CALLBACK FindBox(HWND, UINT, UINT_PTR timer, DWORD) {
    ::EnumThreadWindows(::GetCurrentThreadId(), ReadButtons, 0);
    if (!buttons->empty()) {
        ::KillTimer(nullptr, timer);
    }
}

// The words of Qt's own French boxes, so that both windows say the same.
TEST_F(WindowsLanguagesTest, TheBoxesButtonsSpeakTheUsersLanguage) {
    const win32::frm window(::GetModuleHandleW(nullptr), store, "C:\\", SystemHost());
    ::ShowWindow(window.handle(), SW_SHOW);
    const struct {
        win32::BoxKind kind;
        std::vector<std::wstring> buttons;
    } cases[] = {{win32::BoxKind::kQuestion, {L"&Oui", L"&Non", L"Annuler"}},
                 {win32::BoxKind::kError, {L"OK"}}};
    for (const auto& c : cases) {
        std::vector<std::wstring> shown;
        buttons = &shown;
        ::SetTimer(nullptr, 0, 10, FindBox);
        win32::ShowBox(window.handle(), L"Quarvane", L"?", c.kind);
        buttons = nullptr;
        EXPECT_EQ(shown, c.buttons);
    }
}

// Each caption of each language, with a tenth to spare for the fonts that Windows
// uses and Wine has not got, and its box or a button's edges, within the space the
// window gives its control.
TEST_F(WindowsLanguagesTest, EveryCaptionOfEveryLanguageFits) {
    for (const char* language : {"", "fr", "de"}) {
        i18n::UseLanguage(language);
        const win32::frm window(::GetModuleHandleW(nullptr), store, "C:\\", SystemHost());
        const HDC screen = ::GetDC(nullptr);
        const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
        ::ReleaseDC(nullptr, screen);
        for (std::size_t i = 0; i < window::kControlCount; ++i) {
            const window::ControlInfo& info = window::kControls[i];
            if (info.caption.empty()) {
                continue;
            }
            const HWND control = Control(window, static_cast<window::Control>(i));
            const std::wstring caption = Wide(window::ShownText(window::Caption(i)));
            const HDC dc = ::GetDC(control);
            const HGDIOBJ old = ::SelectObject(
                dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(control, WM_GETFONT, 0, 0)));
            SIZE text{}, digit{};
            ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
            ::GetTextExtentPoint32W(dc, L"0", 1, &digit);
            ::SelectObject(dc, old);
            ::ReleaseDC(control, dc);
            int decoration = 0;
            if (info.kind == window::Kind::kCheckBox) {
                decoration = ::GetSystemMetrics(SM_CXMENUCHECK) + digit.cx;
            } else if (info.kind == window::Kind::kButton) {
                decoration = 2 * ::GetSystemMetrics(SM_CXEDGE);  // the text shows up to them
            }
            const int space = ::MulDiv(window::CaptionSpace(i), dpi, 1440);
            EXPECT_LE(text.cx * 11 / 10 + decoration, space)
                << (*language != '\0' ? language : "en") << ": " << window::Caption(i) << ": "
                << text.cx << " px and " << decoration << " px of decoration";
        }
    }
}

}  // namespace
}  // namespace quarvane
