#pragma once

// What the window does, written once for both faces: loading and storing the settings,
// picking a folder, a drop, and a run. Each face adapts its toolkit to WindowView.

#include <cstdint>
#include <functional>
#include <string>

#include "quarvane/file_system.h"
#include "quarvane/front_end.h"
#include "quarvane/settings_store.h"

namespace quarvane {

enum class Check { kConfirm, kVerbose };

// The window as the handlers see it: the directory text, the two check values, the
// file-open dialog, and its runs.
class WindowView {
  public:
    virtual ~WindowView() = default;
    // The directory text as its bytes: a path given as bytes stays so while shown.
    virtual std::string DirectoryText() = 0;
    // The directory text as a run takes it; the box keeps what was typed. The Qt window
    // on POSIX expands a leading "~" to the home folder, as a shell would.
    virtual std::string RunText(const std::string& text) { return text; }
    virtual void SetDirectoryText(const std::string& text) = 0;
    virtual std::int16_t CheckValue(Check box) = 0;
    virtual void SetCheckValue(Check box, std::int16_t value) = 0;
    // The file-open dialog for program files; an empty name when it was cancelled.
    virtual std::string ChooseProgramFile(const std::string& startFolder) = 0;
    // Starts a run that writes to the window's log and asks through its boxes.
    virtual void StartRun(std::function<void(TextFace& log)> run) = 0;
    // Whether a run is going.
    virtual bool Running() = 0;
};

// The run flags from the two check values: any value but 0 (greyed too) sets a flag.
RunFlags FlagsFor(std::int16_t confirm, std::int16_t verbose);

class WindowHandlers {
  public:
    // `programFolder` holds the running program: the directory text's default on a
    // first start when it is the user's own (a portable copy); otherwise the user's
    // home folder is.
    WindowHandlers(WindowView& view, SettingsStore& store, Host& host, std::string programFolder);

    // Loads the settings into the view, and stores the view's values.
    void Form_Load();
    void Form_Unload();
    // While a run is going, Browse, Fix and a drop do nothing: Browse and a drop then
    // return false.
    bool cmdBrowse_Click();
    void cmdFix_Click();
    // A folder, or a file in it, dropped on the window or named when it started.
    bool Drop(const std::string& path);
    // The directory text of a first start.
    std::string FirstStartFolder();

  private:
    WindowView& view_;
    SettingsStore& store_;
    Host& host_;
    std::string programFolder_;
};

}  // namespace quarvane
