#pragma once

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <string_view>

namespace quarvane {

// The read-only message log. Lines that arrive within one frame are appended to the
// document together, and the log then repaints at once with the caret after the last
// line, so a run that holds the user-interface thread still shows each line as it
// comes, and ten thousand files never cost a layout per line.
class MessageLog final : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit MessageLog(QWidget* parent = nullptr);

    void Disp(std::string_view text);
    void Clear();
    // Shows every line written so far, with the caret after the last one.
    void Flush();

  private:
    QString pending_;
    bool hasPending_ = false;
    QElapsedTimer sinceFlush_;
    QTimer idleFlush_;
};

}  // namespace quarvane
