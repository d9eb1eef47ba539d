#pragma once

// The main window on the Windows API: the same table, handlers and names as the Qt
// window, on standard controls. A run goes on a thread of its own (RunWorker), as in
// the Qt window: its tasks for the window come as a message of the window's own.

#include <windows.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "quarvane/file_system.h"
#include "quarvane/run_worker.h"
#include "quarvane/settings_store.h"
#include "quarvane/window_handlers.h"
#include "quarvane/window_layout.h"

namespace quarvane::win32 {

class frm final : public WindowView, public RunWorker::Face {
  public:
    frm(HINSTANCE instance, SettingsStore& store, std::string programFolder, Host& host);
    ~frm() override;
    frm(const frm&) = delete;
    frm& operator=(const frm&) = delete;

    // Shows the window and runs until it is closed.
    int Run(int show);
    // What the window takes from its message loop before the dialog manager: the
    // access keys of the window's table (Alt+letter). True when it took the message.
    bool PreTranslate(const MSG& message);
    HWND handle() const { return frm_; }

    std::string DirectoryText() override;
    void SetDirectoryText(const std::string& text) override;
    std::int16_t CheckValue(Check box) override;
    void SetCheckValue(Check box, std::int16_t value) override;
    std::string ChooseProgramFile(const std::string& startFolder) override;
    void StartRun(std::function<void(TextFace&)> run) override;
    bool Running() override { return worker_.Running(); }

    // A folder, or a file in it, named on the command line (a folder dropped on the
    // program in Explorer): it fills the directory box as a drop does.
    void OpenPath(const std::string& path);

    // The file dialog; the focus then goes to the directory box.
    void cmdBrowse_Click();

  private:
    // What the run's worker asks of the window.
    bool Post(std::function<void()> task) override;
    void Frames(bool on) override;
    void ShowLines(bool cleared, std::span<const LogLine> lines) override;
    Answer AskNow(std::string_view question) override;
    void ShowErrorNow(std::string_view text) override;
    void CancelQuestion() override;
    void RunEnded() override {}
    void CloseNow() override;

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
    // Last, so that a run still going is stopped and waited for first.
    RunWorker worker_{*this};
};

}  // namespace quarvane::win32
