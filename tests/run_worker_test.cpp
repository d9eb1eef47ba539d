// The window's run on a thread of its own: lines reach the window's thread in order,
// the question is asked there while the run waits, one run at a time, and a close
// during a run stops it before its next file and is carried out at its end.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "quarvane/run_worker.h"

namespace quarvane {
namespace {

using Lines = std::vector<std::string>;

// A window's thread: the test's own, running what is posted to it when it pumps.
class FakeFace final : public RunWorker::Face {
  public:
    bool Post(std::function<void()> task) override {
        {
            const std::lock_guard lock(mutex_);
            if (refusing_) {
                ++refused_;
            } else {
                tasks_.push_back(std::move(task));
            }
        }
        posted_.notify_all();
        return !refusing_;
    }
    // From now on every task is refused, as a full message queue refuses it.
    void Refuse() {
        const std::lock_guard lock(mutex_);
        refusing_ = true;
    }
    // Waits (a generous 30 s at most) until `count` tasks were refused.
    bool RefusedAtLeast(int count) {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, std::chrono::seconds(30), [&] { return refused_ >= count; });
    }
    // Runs posted tasks until `done` holds; gives up after a generous 30 s wait for a
    // task that never comes (a hang is a failure, not a stuck suite).
    bool PumpUntil(const std::function<bool()>& done) {
        while (!done()) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                if (!posted_.wait_for(lock, std::chrono::seconds(30),
                                      [&] { return !tasks_.empty(); })) {
                    return false;
                }
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
        return true;
    }

    void Frames(bool on) override { framesOn = on; }
    void ShowLines(bool cleared, std::span<const LogLine> lines) override {
        EXPECT_EQ(std::this_thread::get_id(), window);
        if (cleared) {
            log.clear();
            opens.clear();
        }
        for (const LogLine& line : lines) {
            log.emplace_back(line.text);
            opens.push_back(line.opens);
        }
    }
    Answer AskNow(std::string_view question) override {
        EXPECT_EQ(std::this_thread::get_id(), window);
        asked.emplace_back(question);
        logWhenAsked = log;
        if (onAsk) {
            onAsk();
        }
        return answer;
    }
    void ShowErrorNow(std::string_view text) override { errors.emplace_back(text); }
    void CancelQuestion() override { ++cancels; }
    void RunEnded() override { ++ended; }
    void CloseNow() override { ++closed; }

    const std::thread::id window = std::this_thread::get_id();
    bool framesOn = false;
    Lines log, asked, logWhenAsked, errors;
    std::vector<bool> opens;  // of each line of `log`: whether it begins a paragraph
    Answer answer = Answer::kYes;
    std::function<void()> onAsk;
    int cancels = 0, ended = 0, closed = 0;

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> tasks_;
    bool refusing_ = false;
    int refused_ = 0;
};

// A run of `files` files, each a line, asking about the second.
RunWorker::Run Files(int files, std::vector<Answer>* answers, int* taken) {
    return [=](TextFace& log) {
        log.Clear();
        log.Disp("Processing files");
        for (int i = 0; i < files && log.BeforeFile(); ++i) {
            ++*taken;
            log.Disp("file " + std::to_string(i));
            if (i == 1) {
                answers->push_back(log.Ask("Proceed?"));
            }
        }
        log.Disp("Finished.");
    };
}

TEST(RunWorkerTest, LinesQuestionAndEndComeOnTheWindowsThread) {
    FakeFace face;
    face.answer = Answer::kNo;
    face.log = {"an earlier run"};
    std::vector<Answer> answers;
    int taken = 0;
    RunWorker worker(face);
    worker.Start(Files(3, &answers, &taken));
    EXPECT_TRUE(worker.Running());
    EXPECT_TRUE(face.framesOn);
    EXPECT_EQ(face.log, Lines{}) << "emptied as the run starts, before any of its work";
    worker.Start(Files(3, &answers, &taken));  // while one is going: nothing

    ASSERT_TRUE(face.PumpUntil([&] { return face.ended == 1; }));

    EXPECT_FALSE(worker.Running());
    EXPECT_FALSE(face.framesOn);
    EXPECT_EQ(face.log, (Lines{"Processing files", "file 0", "file 1", "file 2", "Finished."}));
    EXPECT_EQ(face.logWhenAsked, (Lines{"Processing files", "file 0", "file 1"}))
        << "the lines before a question show before it";
    EXPECT_EQ(answers, (std::vector<Answer>{Answer::kNo}));
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(face.closed, 0);
    EXPECT_TRUE(worker.MayClose());
}

// A paragraph is opened by the call before its first line; the first line of a run,
// and the first after a clear, always open one.
TEST(RunWorkerTest, LinesKeepTheirParagraphs) {
    FakeFace face;
    RunWorker worker(face);
    worker.Start([](TextFace& log) {
        log.Disp("left over");
        log.Clear();
        log.Disp("opening");
        log.Paragraph();
        log.Disp("file a");
        log.Disp("file a's length");
        log.Paragraph();
        log.Paragraph();
        log.Disp("file b");
        log.Disp("not closed");
    });
    ASSERT_TRUE(face.PumpUntil([&] { return face.ended == 1; }));
    EXPECT_EQ(face.log, (Lines{"opening", "file a", "file a's length", "file b", "not closed"}));
    EXPECT_EQ(face.opens, (std::vector<bool>{true, true, false, true, false}));

    worker.Start([](TextFace& log) { log.Disp("the next run"); });
    ASSERT_TRUE(face.PumpUntil([&] { return face.ended == 2; }));
    EXPECT_EQ(face.opens.back(), true);
}

TEST(RunWorkerTest, ACloseDuringAQuestionCancelsItStopsTheRunAndClosesAtItsEnd) {
    FakeFace face;
    std::vector<Answer> answers;
    int taken = 0;
    RunWorker worker(face);
    face.onAsk = [&] {
        EXPECT_FALSE(worker.MayClose());
        EXPECT_FALSE(worker.MayClose()) << "a second close adds nothing";
    };
    worker.Start(Files(5, &answers, &taken));

    ASSERT_TRUE(face.PumpUntil([&] { return face.ended == 1; }));

    EXPECT_EQ(face.cancels, 1);
    EXPECT_EQ(answers, (std::vector<Answer>{Answer::kCancel}));
    EXPECT_EQ(taken, 2) << "stopped before the next file, never within one";
    EXPECT_EQ(face.log.back(), "Finished.");
    EXPECT_EQ(face.closed, 1);
}

TEST(RunWorkerTest, ACloseBetweenFilesStopsTheRunBeforeTheNext) {
    FakeFace face;
    RunWorker worker(face);
    std::promise<void> atFirstFile;
    std::promise<void> release;  // the run waits in its first file until the close
    int taken = 0;
    worker.Start([&](TextFace& log) {
        for (int i = 0; i < 100 && log.BeforeFile(); ++i) {
            ++taken;
            if (i == 0) {
                atFirstFile.set_value();
                release.get_future().wait();
            }
        }
    });
    atFirstFile.get_future().wait();
    EXPECT_FALSE(worker.MayClose());
    release.set_value();

    ASSERT_TRUE(face.PumpUntil([&] { return face.closed == 1; }));
    EXPECT_EQ(taken, 1);
}

// A task the window's thread cannot be given (its queue is full) is never waited for:
// the question is answered Cancel, and the run's end is taken by the next frame.
TEST(RunWorkerTest, ATaskThatCannotBePostedAnswersCancelAndTheRunStillEnds) {
    FakeFace face;
    face.Refuse();
    std::vector<Answer> answers;
    int taken = 0;
    RunWorker worker(face);
    worker.Start(Files(3, &answers, &taken));

    ASSERT_TRUE(face.RefusedAtLeast(2)) << "the question, then the run's end";
    EXPECT_TRUE(worker.Running());
    worker.ShowWaitingLines();

    EXPECT_FALSE(worker.Running());
    EXPECT_EQ(face.ended, 1);
    EXPECT_TRUE(face.asked.empty());
    EXPECT_EQ(answers, (std::vector<Answer>{Answer::kCancel}));
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(face.log, (Lines{"Processing files", "file 0", "file 1", "file 2", "Finished."}));
}

TEST(RunWorkerTest, AWindowDestroyedWhileTheRunWaitsForItDoesNotHang) {
    FakeFace face;
    bool asked = false;
    {
        RunWorker worker(face);
        worker.Start([&](TextFace& log) { asked = log.Ask("Proceed?") == Answer::kYes; });
        // The question is posted but the window's thread never takes it.
    }
    EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace quarvane
