/*
 * Moves values between the view, the settings store and a run, keeping no copy of the window's
 * state here. The directory text and both check values live in the view: loading fills them,
 * browsing and a drop replace the text, a run copies them as it starts, and unloading stores them.
 */
#include "quarvane/window_handlers.h"

#include "quarvane/folder_run.h"
#include "quarvane/paths.h"
#include "quarvane/program_file.h"
#include "quarvane/read_ahead.h"
#include "quarvane/settings.h"

namespace quarvane {

// FlagsFor(2, 0) gives confirm set and verbose clear. The parameters and the fields come in
// opposite orders, so the fields are set by name.
RunFlags FlagsFor(std::int16_t confirm, std::int16_t verbose) {
    return RunFlags{.verbose = verbose != kCheckClear, .confirm = confirm != kCheckClear};
}

WindowHandlers::WindowHandlers(WindowView& view, SettingsStore& store, Host& host,
                               std::string programFolder)
    : view_(view), store_(store), host_(host), programFolder_(std::move(programFolder)) {}

void WindowHandlers::Form_Load() {
    const WindowSettings values = LoadSettings(store_, FirstStartFolder());
    view_.SetDirectoryText(values.directory);
    view_.SetCheckValue(Check::kConfirm, values.confirm);
    view_.SetCheckValue(Check::kVerbose, values.verbose);
}

std::string WindowHandlers::FirstStartFolder() {
    return host_.IsOwnFolder(programFolder_) ? programFolder_ : host_.DefaultFolder();
}

// Stores the text as the box holds it, not RunText's form of it, so a typed "~" is kept.
void WindowHandlers::Form_Unload() {
    SaveSettings(store_, {.directory = view_.DirectoryText(),
                          .confirm = view_.CheckValue(Check::kConfirm),
                          .verbose = view_.CheckValue(Check::kVerbose)});
}

bool WindowHandlers::cmdBrowse_Click() {
    if (view_.Running()) {
        return false;
    }
    const std::string name = view_.ChooseProgramFile(view_.DirectoryText());
    if (const auto folder = FolderPart(name)) {
        view_.SetDirectoryText(*folder);
    }
    // True says that no run was in the way, not that a folder was picked.
    return true;
}

void WindowHandlers::cmdFix_Click() {
    if (view_.Running()) {
        return;
    }
    const RunFlags flags =
        FlagsFor(view_.CheckValue(Check::kConfirm), view_.CheckValue(Check::kVerbose));
    // The run takes the values it starts with; the window's controls may change meanwhile.
    view_.StartRun([text = view_.RunText(view_.DirectoryText()), flags,
                    &host = host_](TextFace& log) {
        // `text` and `flags` are the run's own copies, but `host` is a reference, so the Host must
        // outlive the run.
        TextFrontEnd front(log, flags.verbose);
        // Files are read ahead of their turn; the readers end with the run.
        ReadAheadHost ahead(host, {.largest = static_cast<std::size_t>(layout::kMaxFileLength)});
        const RunSummary summary = FolderRun(text, flags, front, ahead);
        if (summary.stopped) {
            front.Stopped(*summary.stopped);
        }
    });
}

// A path that yields no directory text leaves the box unchanged and still returns true; false is
// kept for a drop during a run.
bool WindowHandlers::Drop(const std::string& path) {
    if (view_.Running()) {
        return false;
    }
    if (const auto text = DirectoryTextFor(path, host_)) {
        view_.SetDirectoryText(*text);
    }
    return true;
}

}  // namespace quarvane
