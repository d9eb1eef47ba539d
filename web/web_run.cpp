// The web page's run: the folder run over the browser's handles (WebHost), its log's
// lines and its events as --json prints them handed to the page's worker (worker.js)
// as they come, and the question asked of the page.

#include <emscripten.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "quarvane/catalog.h"
#include "quarvane/folder_run.h"
#include "quarvane/json_printer.h"
#include "quarvane/messages.h"
#include "quarvane/name_table.h"
#include "quarvane/outcome_table.h"
#include "web_host.h"

namespace quarvane {

namespace {

// clang-format off
EM_JS(void, page_line, (const char* text, std::size_t size), {
    Module.page.line(UTF8ToString(text, size));
});
EM_JS(void, page_event, (const char* json, std::size_t size), {
    Module.page.event(UTF8ToString(json, size));
});
EM_JS(void, page_error, (const char* text, std::size_t size), {
    Module.page.error(UTF8ToString(text, size));
});
EM_JS(int, page_before_file, (), {
    return Module.page.beforeFile() ? 1 : 0;
});
// 0 Yes, 1 No, 2 Cancel.
EM_ASYNC_JS(int, page_ask, (const char* question, const char* path), {
    return await Module.page.ask(UTF8ToString(question), UTF8ToString(path));
});
// clang-format on

void Event(const std::string& json) {
    page_event(json.data(), json.size());
}

// The log's lines as the window shows them, and the question and error boxes.
class PageLog final : public TextFace {
  public:
    void Disp(std::string_view text) override { page_line(text.data(), text.size()); }
    void Clear() override {}
    Answer Ask(std::string_view) override { return Answer::kCancel; }  // asked below
    void ShowError(std::string_view text) override { page_error(text.data(), text.size()); }
};

// Both at once: the lines (in the page's language) and the objects of --json.
class PageFrontEnd final : public FrontEnd {
  public:
    explicit PageFrontEnd(bool verbose) : text_(log_, verbose) {}

    void Begin(const RunBegin& run) override {
        Event(json::Begin(run));
        text_.Begin(run);
    }
    void File(Step step, const FileReport& file) override {
        text_.File(step, file);
        if (step == Step::kDone) {
            names_.Add(file.path, file.bytes);
            Event(files_(file));
        }
    }
    Answer Ask(const FileReport& file) override {
        const int answer = page_ask(msg::Question(file).c_str(), file.path.c_str());
        FileReport asked = file;
        asked.answer = answer == 0 ? Answer::kYes : answer == 1 ? Answer::kNo : Answer::kCancel;
        Event(json::Question(asked));
        return *asked.answer;
    }
    void Error(const ErrorEvent& error) override {
        Event(json::Error(error));
        text_.Error(error);
    }
    void End(const RunEnd& run) override {
        Event(json::End(run));
        text_.End(run);
    }
    bool BeforeFile() override { return page_before_file() != 0; }
    // The run's last objects, as --json ends: the names two files hold, the summary.
    void Summary(const RunCounts& counts, const std::optional<RunStop>& stop) {
        names_.ForEachClash(
            [this](const NameTable::Clash& clash) { Event(json::Clash(names_, clash)); });
        Event(json::Summary(counts, stop));
    }
    // The page's Stop ends a run as closing the window does.
    Stop WhyStopped() override { return {StopCause::kClose}; }
    void Stopped(const RunStop& stop) override { text_.Stopped(stop); }

  private:
    PageLog log_;
    TextFrontEnd text_;
    json::FilePrinter files_;
    NameTable names_;
};

}  // namespace

}  // namespace quarvane

extern "C" {

// One run over the folder handle `root` (see browser_handles.js), shown as `rootName`:
// its folder alone, or with `recursive` every folder below it too.
EMSCRIPTEN_KEEPALIVE int quarvane_run(int root, const char* rootName, int check, int confirm,
                                      int verbose, const char* language, int recursive) {
    using namespace quarvane;
    i18n::UseLanguage(language);
    const RunFlags flags{.verbose = verbose != 0, .confirm = confirm != 0, .write = check == 0};
    WebHost host(root, rootName);
    PageFrontEnd front(flags.verbose);
    const std::string text = *rootName != '\0' ? std::string(rootName) + "/" : std::string();
    const RunSummary summary =
        recursive != 0 ? TreeRun(text, flags, front, host) : FolderRun(text, flags, front, host);
    if (summary.stopped) {
        front.Stopped(*summary.stopped);
    }
    front.Summary(summary.counts, summary.stopped);
    // The console's exit status for the same run.
    const bool trouble = summary.listingFailed ||
                         (summary.stopped && summary.stopped->why.cause != StopCause::kCancel);
    return std::max(trouble ? kExitTrouble : kExitSound, StatusOf(summary.counts));
}
}
