#pragma once

#include <QAbstractScrollArea>
#include <QTimer>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "quarvane/window_handlers.h"

class QTextLayout;

namespace quarvane {

// The read-only message log. Lines are kept as UTF-8 text with their end offsets, so a
// line costs its bytes and nothing else; only the lines in view are laid out and
// painted, wrapped to the width of the box. While a run holds the user-interface
// thread the log repaints about once a frame, so each line shows as it comes and a run
// over a hundred thousand files stays quick.
//
// It behaves as a read-only multi-line text box: a caret, selection by characters with
// the mouse (drag, Shift+click, double-click a word, triple-click a line) and the keys
// (arrows, Home, End, page keys, with Shift to select; Ctrl+A), Ctrl+C and the context
// menu copying the selection, the X11 primary selection, scrolling by rows that reaches
// every row of every line, a focus frame, and the text, caret and selection offered to
// assistive technology (see message_log_accessible.cpp).
class MessageLog final : public QAbstractScrollArea {
    Q_OBJECT

  public:
    // A place in the text: a line and a UTF-16 offset within it.
    struct Pos {
        int line = 0;
        int col = 0;
        auto operator<=>(const Pos&) const = default;
    };

    explicit MessageLog(QWidget* parent = nullptr);
    ~MessageLog() override;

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
    // What decides when waiting lines are shown; tests set its clock.
    FramePacer& pacer() { return pacer_; }

    // The caret and the selection (anchor to caret).
    Pos cursor() const { return cursor_; }
    Pos anchor() const { return anchor_; }
    void setSelection(Pos anchor, Pos cursor);

    // The whole text as offsets in UTF-16 units, lines joined by one line end each.
    int characterCount() const;
    int offsetOf(Pos pos) const;
    Pos posOf(int offset) const;
    QString textBetween(int start, int end) const;
    QRect characterRect(int offset) const;         // in the log's own coordinates
    int offsetAtPoint(const QPoint& point) const;  // the same coordinates
    void scrollToOffset(int offset);

  public slots:
    void selectAll();
    void copy() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    // A line laid out where the view shows it.
    struct Placed {
        int line;
        int y;  // top of its first row in the viewport
        std::shared_ptr<QTextLayout> layout;
    };

    std::shared_ptr<QTextLayout> layoutOf(int index) const;
    int rowsOf(int index) const;
    int rowHeight() const;
    int visibleRows() const;
    std::vector<Placed> placed() const;
    Pos topRow() const;  // the first row in view, as its line and row
    void setTop(Pos top);
    void scrollRows(int rows);
    void ensureCursorVisible();
    void updateScrollRange();
    Pos posAt(const QPoint& point) const;
    Pos endPos() const;
    Pos moved(Pos from, int key, Qt::KeyboardModifiers modifiers);
    void moveCursor(Pos to, bool select);
    void selectionChanged();
    void restartCaret();
    int utf16Start(int index) const;
    int lengthOf(int index) const;

    std::string text_;
    std::vector<std::size_t> ends_;
    std::size_t shownLines_ = 0;  // lines already told to assistive technology
    Pos anchor_;
    Pos cursor_;
    int goalX_ = -1;  // the x the caret keeps while it moves up and down
    // The view: either the newest line at the bottom, or a first line and row.
    bool atBottom_ = true;
    Pos top_;
    bool syncingBar_ = false;
    // Where whole words or lines are selected by a double or triple click.
    enum class Unit { kCharacter, kWord, kLine } unit_ = Unit::kCharacter;
    Pos unitStart_;
    Pos unitEnd_;
    qint64 lastDoubleClick_ = -1;
    bool caretShown_ = true;
    QTimer caretBlink_;
    bool pending_ = false;
    FramePacer pacer_;
    QTimer idleFlush_;
    // UTF-16 starts of lines, made only when assistive technology asks for offsets.
    mutable std::vector<int> starts16_;
};

}  // namespace quarvane
