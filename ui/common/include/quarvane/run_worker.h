#pragma once

// A window's run on a thread of its own, so that the window's own thread keeps
// painting and answering the desktop while a big folder is checked. Written once for
// both faces: the run guard (one run at a time), the queue of log lines that the
// window takes once a frame, the question and the error box shown on the window's
// thread while the run waits for them, and the close rule (a close during a run
// stops it before its next file, answers an open question Cancel, and is carried out
// when the run has ended). The face says how to call a function on its thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "quarvane/front_end.h"

namespace quarvane {

// A line of the log, and whether it begins a paragraph (see TextFace::Paragraph).
struct LogLine {
    std::string_view text;
    bool opens = true;
};

// Where the user left the log before lines are added at its end, as a face reads it
// off its control. A log left at its end with nothing selected follows the new lines,
// its caret at the end; otherwise the user's selection and view stay as they were.
struct LogPlace {
    bool atEnd = true;       // the view shows the newest line
    bool selection = false;  // some text is selected

    bool Follows() const { return atEnd && !selection; }
};

class RunWorker {
  public:
    // What the face does for the worker; every call but Post comes on its own thread.
    class Face {
      public:
        virtual ~Face() = default;
        // Calls `task` soon on the window's thread; may be called from any thread.
        // False when the task could not be queued: it is dropped, and a question the
        // run waits on is answered Cancel.
        virtual bool Post(std::function<void()> task) = 0;
        // Starts or stops calling ShowWaitingLines every kFrame.
        virtual void Frames(bool on) = 0;
        // Shows lines at the end of the log; `cleared` empties it first.
        virtual void ShowLines(bool cleared, std::span<const LogLine> lines) = 0;
        // The two modal boxes of the run.
        virtual Answer AskNow(std::string_view question) = 0;
        virtual void ShowErrorNow(std::string_view text) = 0;
        // Closes an open question of the run, as Cancel does.
        virtual void CancelQuestion() = 0;
        // The run has ended and its lines are shown.
        virtual void RunEnded() = 0;
        // Carries out a close that came during the run.
        virtual void CloseNow() = 0;
    };

    using Run = std::function<void(TextFace& log)>;

    // How often a face calls ShowWaitingLines during a run: once a frame.
    static constexpr std::chrono::milliseconds kFrame{16};

    explicit RunWorker(Face& face) : face_(face), log_(*this) {}
    // Stops a run that is still going (answering what it waits for) and waits for it.
    ~RunWorker();
    RunWorker(const RunWorker&) = delete;
    RunWorker& operator=(const RunWorker&) = delete;

    bool Running() const { return running_; }
    // Empties the log and starts `run` on the worker's thread with a log to write to;
    // does nothing while a run is going.
    void Start(Run run);
    // Shows the lines the run has written since the last time (the face's frames): as
    // many as fit in a frame's share of the window's time, so that the window answers
    // its desktop between frames however fast the run writes; the rest wait for the
    // next frame. The run counts as ended once its last line is shown.
    void ShowWaitingLines();
    // The close rule: true when the window may close now; during a run the run is
    // stopped before its next file, an open question is cancelled, and the close is
    // carried out (CloseNow) once the run has ended. A second close adds nothing.
    bool MayClose();
    // Stops a run that is still going before its next file, answering what it waits
    // for Cancel, waits for it, and ends it (the session is ending): its last lines
    // are shown with the frames to come.
    void StopAndWait();

  private:
    // Stops a run still going, answers what it waits for Cancel, and waits for it.
    void Abandon();
    // The log the run writes to, from the worker's thread.
    class Log final : public TextFace {
      public:
        explicit Log(RunWorker& worker) : worker_(worker) {}
        void Disp(std::string_view text) override;
        void Paragraph() override;
        void Clear() override;
        Answer Ask(std::string_view question) override;
        void ShowError(std::string_view text) override;
        bool BeforeFile() override { return !worker_.stopping_; }

      private:
        RunWorker& worker_;
    };

    // Lines one after another in one text, so that a line costs the run no allocation
    // of its own and the window's thread frees a batch at a time.
    struct Lines {
        struct Mark {
            std::size_t end;  // where the line ends in `text`
            bool opens;
        };
        std::string text;
        std::vector<Mark> marks;
        void Clear() {
            text.clear();
            marks.clear();
        }
    };

    // Runs `task` on the window's thread and waits for it; false when the worker is
    // being destroyed and the task was not run.
    bool OnWindowThread(const std::function<void()>& task);
    // Shows up to `most` waiting lines; false when none are left.
    bool ShowLines(std::size_t most);
    void Ended();
    void Finish();

    Face& face_;
    Log log_;
    std::thread thread_;
    bool running_ = false;    // the window's thread's view
    bool finishing_ = false;  // the run's thread has ended; its last lines are on the way
    bool closePending_ = false;
    std::atomic<bool> stopping_{false};

    std::mutex mutex_;  // guards what follows
    std::condition_variable done_;
    bool cleared_ = false;
    Lines waiting_;
    bool opens_ = true;  // the next line begins a paragraph

    // The window's thread's: lines taken from `waiting_` and not yet shown.
    Lines taken_;
    std::size_t shown_ = 0;
    std::vector<LogLine> batch_;
    bool abandoned_ = false;  // the run is being abandoned: no task will run
    // The run's thread has ended, and the window's thread has not taken its end yet.
    std::atomic<bool> ending_{false};
};

}  // namespace quarvane
