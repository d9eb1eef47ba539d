#pragma once

// The main window on the Windows API: the same table, handlers and names as the Qt
// window, on standard controls.

#include <windows.h>

#include <array>
#include <string>
#include <string_view>

#include "quarvane/host.h"
#include "quarvane/settings_store.h"
#include "quarvane/window_handlers.h"
#include "quarvane/window_layout.h"

namespace quarvane::win32 {

class frm final : public WindowView, public TextFace {
  public:
    frm(HINSTANCE instance, SettingsStore& store, std::string programFolder, Host& host);
    ~frm() override;
    frm(const frm&) = delete;
    frm& operator=(const frm&) = delete;

    // Shows the window and runs until it is closed.
    int Run(int show);
    HWND handle() const { return frm_; }

    void Disp(std::string_view text) override;
    void Clear() override;
    Answer Ask(std::string_view question) override;
    void ShowError(std::string_view text) override;
    bool BeforeFile() override;

    std::string DirectoryText() override;
    void SetDirectoryText(const std::string& text) override;
    std::int16_t CheckValue(Check box) override;
    void SetCheckValue(Check box, std::int16_t value) override;
    std::string ChooseProgramFile(const std::string& startFolder) override;
    void StartRun(std::function<void(TextFace&)> run) override;
    void ShowPendingLines();

    // A folder, or a file in it, named on the command line (a folder dropped on the
    // program in Explorer): it fills the directory box as a drop does.
    void OpenPath(const std::string& path);

    void Form_Load();
    void Form_Unload();
    void cmdBrowse_Click();
    void cmdFix_Click();

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM w, LPARAM l);
    LRESULT Handle(UINT message, WPARAM w, LPARAM l);
    void CreateControls();
    void CreateControl(window::Control control);
    int Pixels(int twips) const { return window::Pixels(twips, dpi_); }
    HWND Control(window::Control control) const { return controls_[control]; }
    HWND Box(Check box) const;

    HINSTANCE instance_;
    WindowHandlers handlers_;
    int dpi_ = window::kDesignDpi;
    HWND frm_ = nullptr;
    std::array<HWND, window::kControlCount> controls_{};
    HWND lastFocus_ = nullptr;
    HFONT font_ = nullptr;
    std::wstring pending_;       // log text waiting for the next frame
    bool running_ = false;       // a run holds the thread
    bool closePending_ = false;  // a close came during the run; carried out at its end
    FramePacer pacer_;
};

}  // namespace quarvane::win32
