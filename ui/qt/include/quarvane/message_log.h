#pragma once

#include <QAbstractScrollArea>
#include <QTimer>
#include <string>
#include <string_view>
#include <vector>

#include "quarvane/window_handlers.h"

namespace quarvane {

// The read-only message log. Lines are kept as UTF-8 text with their end offsets, so a
// line costs its bytes and nothing else; only the lines in view are laid out and
// painted, wrapped to the width of the box. While a run holds the user-interface
// thread the log repaints about once a frame, so each line shows as it comes and a run
// over ten thousand files stays quick. Text is selected by whole lines, with the mouse
// or Ctrl+A, and copied with Ctrl+C or the context menu.
class MessageLog final : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit MessageLog(QWidget* parent = nullptr);

    void Disp(std::string_view text);
    void Clear();
    // Shows every line written so far, with the newest line in view.
    void Flush();
    // Shows the waiting lines when a frame has passed since the last repaint: the
    // moment a run gives between files.
    void FlushIfDue();

    int lineCount() const { return static_cast<int>(ends_.size()); }
    QString line(int index) const;
    // All lines, each followed by a line end but the last.
    QString toPlainText() const;
    QString selectedText() const;
    bool isReadOnly() const { return true; }
    // Whether the newest line is at the bottom of the view.
    bool newestLineInView() const;

  public slots:
    void selectAll();
    void copy() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    int wrappedHeight(int index) const;
    int lineAt(int y) const;
    QString joined(int first, int last) const;
    void updateScrollRange();

    std::string text_;
    std::vector<std::size_t> ends_;
    int anchor_ = -1;  // selected lines: anchor_ to cursor_, both included
    int cursor_ = -1;
    bool pending_ = false;
    FramePacer pacer_;
    QTimer idleFlush_;
};

}  // namespace quarvane
