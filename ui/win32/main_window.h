#pragma once

// The main window on the Windows API: the same controls, handlers and names as the
// Qt window, on standard controls.

#include <windows.h>

#include <string>
#include <string_view>

#include "quarvane/front_end.h"
#include "quarvane/settings_store.h"

namespace quarvane::win32 {

class frm final : public FrontEnd {
  public:
    frm(HINSTANCE instance, SettingsStore& store, std::string programFolder);
    ~frm() override;
    frm(const frm&) = delete;
    frm& operator=(const frm&) = delete;

    // Shows the window and runs until it is closed.
    int Run(int show);

    void Disp(std::string_view text) override;
    void Clear() override;
    Answer Ask(std::string_view question) override;
    void ShowError(std::string_view text) override;

    void Form_Load();
    void Form_Unload();
    void cmdBrowse_Click();
    void cmdFix_Click();

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);
    void CreateControls();
    void FitToCaption(HWND label, const wchar_t* caption) const;
    void LoadSettings();
    void SaveSettings();
    void Flush();
    std::int16_t CheckValue(HWND box) const;
    void SetCheckValue(HWND box, std::int16_t value);
    std::string DirectoryText() const;
    void SetDirectoryText(const std::string& text);

    HINSTANCE instance_;
    SettingsStore& store_;
    std::string programFolder_;
    HWND frm_ = nullptr;
    HWND txtMessages = nullptr;
    HWND txtDir = nullptr;
    HWND lblMessages = nullptr;
    HWND Label1 = nullptr;
    HWND cmdBrowse = nullptr;
    HWND cmdFix = nullptr;
    HWND chkConfirm = nullptr;
    HWND chkVerbose = nullptr;
    HWND lastFocus_ = nullptr;
    HFONT font_ = nullptr;
    std::wstring pending_;  // log text waiting for the next frame
    ULONGLONG lastFlush_ = 0;
};

}  // namespace quarvane::win32
