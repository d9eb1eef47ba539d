#include "quarvane/run_worker.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <utility>

#include "quarvane/messages.h"

namespace quarvane {

RunWorker::~RunWorker() {
    Abandon();
}

void RunWorker::Abandon() {
    if (thread_.joinable()) {
        stopping_ = true;
        {
            const std::lock_guard lock(mutex_);
            abandoned_ = true;
        }
        done_.notify_all();
        thread_.join();
    }
}

void RunWorker::StopAndWait() {
    Abandon();
    // The run's end, which its posted task would have taken.
    if (ending_.exchange(false)) {
        finishing_ = true;
        ShowWaitingLines();
    }
}

void RunWorker::Start(Run run) {
    if (running_) {
        return;
    }
    running_ = true;
    stopping_ = false;
    {
        const std::lock_guard lock(mutex_);
        opens_ = true;
        abandoned_ = false;
    }
    face_.Frames(true);
    // Every run begins by emptying the log: done here, at once, not once the run has
    // listed its folder (most of a second over 100,000 files).
    face_.ShowLines(true, {});
    thread_ = std::thread([this, run = std::move(run)] {
        try {
            run(log_);
        } catch (const std::exception& e) {
            log_.ShowError(msg::ErrorOccurred(e.what()));
        }
        // The posted task takes the run's end, or the next frame does if it comes
        // first (a task the window's thread could not be given never comes).
        ending_ = true;
        face_.Post([this] {
            if (ending_.exchange(false)) {
                Ended();
            }
        });
    });
}

namespace {

// A frame's share of the window's thread for new lines, taken in batches of lines. A
// face pays for a batch as well as for its lines (the view follows, the control
// lays out its end), so batches are large: 2,500 lines take Qt's text box about
// 3 ms; the Windows log pays for a batch alone, whatever it already holds.
constexpr auto kLinesTime = std::chrono::milliseconds(25);
constexpr std::size_t kBatch = 2500;

}  // namespace

void RunWorker::Ended() {
    thread_.join();
    finishing_ = true;
    ShowWaitingLines();
}

void RunWorker::Finish() {
    finishing_ = false;
    face_.Frames(false);
    running_ = false;
    face_.RunEnded();
    if (std::exchange(closePending_, false)) {
        face_.CloseNow();
    }
}

void RunWorker::ShowWaitingLines() {
    if (ending_.exchange(false)) {
        Ended();
        return;
    }
    const auto until = std::chrono::steady_clock::now() + kLinesTime;
    bool more = ShowLines(kBatch);
    while (more && std::chrono::steady_clock::now() < until) {
        more = ShowLines(kBatch);
    }
    if (!more && finishing_) {
        Finish();
    }
}

bool RunWorker::ShowLines(std::size_t most) {
    bool cleared = false;
    if (shown_ == taken_.marks.size()) {
        taken_.Clear();
        shown_ = 0;
        const std::lock_guard lock(mutex_);
        cleared = std::exchange(cleared_, false);
        std::swap(taken_, waiting_);
    }
    const std::size_t n = std::min(most, taken_.marks.size() - shown_);
    batch_.clear();
    std::size_t begin = shown_ == 0 ? 0 : taken_.marks[shown_ - 1].end;
    for (std::size_t i = shown_; i < shown_ + n; ++i) {
        const Lines::Mark& mark = taken_.marks[i];
        batch_.push_back(
            {std::string_view(taken_.text).substr(begin, mark.end - begin), mark.opens});
        begin = mark.end;
    }
    shown_ += n;
    if (cleared || n > 0) {
        face_.ShowLines(cleared, batch_);
    }
    if (shown_ < taken_.marks.size()) {
        return true;
    }
    const std::lock_guard lock(mutex_);
    return !waiting_.marks.empty() || cleared_;
}

bool RunWorker::MayClose() {
    if (!running_) {
        return true;
    }
    if (!closePending_) {
        closePending_ = true;
        stopping_ = true;
        face_.CancelQuestion();
    }
    return false;
}

bool RunWorker::OnWindowThread(const std::function<void()>& task) {
    const auto finished = std::make_shared<bool>(false);
    {
        const std::lock_guard lock(mutex_);
        if (abandoned_) {
            return false;
        }
    }
    const bool posted = face_.Post([this, &task, finished] {
        task();
        const std::lock_guard lock(mutex_);
        *finished = true;
        done_.notify_all();
    });
    if (!posted) {
        return false;
    }
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return *finished || abandoned_; });
    return *finished;
}

void RunWorker::Log::Disp(std::string_view text) {
    const std::lock_guard lock(worker_.mutex_);
    Lines& waiting = worker_.waiting_;
    waiting.text += text;
    waiting.marks.push_back({waiting.text.size(), std::exchange(worker_.opens_, false)});
}

void RunWorker::Log::Paragraph() {
    const std::lock_guard lock(worker_.mutex_);
    worker_.opens_ = true;
}

void RunWorker::Log::Clear() {
    const std::lock_guard lock(worker_.mutex_);
    worker_.waiting_.Clear();
    worker_.cleared_ = true;
    worker_.opens_ = true;
}

// The lines written so far show before the box; a run that is being stopped gets
// Cancel without a box, as does a question that could not be posted to the window.
Answer RunWorker::Log::Ask(std::string_view question) {
    Answer answer = Answer::kCancel;
    worker_.OnWindowThread([&] {
        while (worker_.ShowLines(kBatch)) {
        }
        if (!worker_.stopping_) {
            answer = worker_.face_.AskNow(question);
        }
    });
    return worker_.stopping_ ? Answer::kCancel : answer;
}

void RunWorker::Log::ShowError(std::string_view text) {
    worker_.OnWindowThread([&] {
        while (worker_.ShowLines(kBatch)) {
        }
        if (!worker_.stopping_) {
            worker_.face_.ShowErrorNow(text);
        }
    });
}

}  // namespace quarvane
