/*
 * Turns appended text into a scrolling, selectable log. Disp stores a line and either calls Flush
 * at once or arms a zero-delay timer for it; Flush moves the caret to the end, resets the scroll
 * bar and repaints. The view is held as atBottom_ or as top_, and painting, hit testing and
 * character rectangles all take their geometry from placed(). Keys and mouse change anchor_ and
 * cursor_, then call selectionChanged to publish the result. A Pos holds a UTF-16 column for the
 * caret and selection, but a wrapped row number in the scrolling methods, so the two kinds must
 * not be mixed.
 */
#include "quarvane/message_log.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>

namespace quarvane {

namespace {

// Pixels kept free between the viewport's edge and the text. Layout width, placement, painting and
// hit testing all use it, so they agree on where a character is.
constexpr int kMargin = 4;
constexpr int kWheelRows = 3;

QTextOption WrapOption() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// UTF-16 units in UTF-8 text: one for each character, two for those past U+FFFF.
int Utf16Length(const char* bytes, std::size_t size) {
    // Every byte that is not a continuation byte (10xxxxxx) starts a character and counts one; a
    // lead byte of 0xF0 or more adds the second half of a surrogate pair. So C3 A9 gives 1 and F0
    // 9F 98 80 gives 2, the same as the size of the QString made from them.
    int units = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

}  // namespace

void InstallMessageLogAccessibility();  // message_log_accessible.cpp

MessageLog::MessageLog(QWidget* parent) : QAbstractScrollArea(parent) {
    InstallMessageLogAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // With the bar always there, the viewport keeps its width as lines come in, so the wrapping of
    // earlier lines does not change when the log outgrows the box.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colours = palette();
    // paintEvent fills the background with Base, so this is what gives the log the colour of a
    // button face.
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    setPalette(colours);
    viewport()->setCursor(Qt::IBeamCursor);
    idleFlush_.setSingleShot(true);
    // A zero interval fires once the event loop has handled what is waiting. Starting it again for
    // each line leaves one timer running, so a burst of lines ends in one Flush.
    idleFlush_.setInterval(0);
    connect(&idleFlush_, &QTimer::timeout, this, &MessageLog::Flush);
    // The flash time covers a whole on-and-off cycle, so each phase gets half: 1000 ms toggles the
    // caret every 500 ms.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    caretBlink_.setInterval(flash > 0 ? flash / 2 : 500);
    connect(&caretBlink_, &QTimer::timeout, this, [this] {
        caretShown_ = !caretShown_;
        viewport()->update();
    });
}

MessageLog::~MessageLog() = default;

// No line end is stored, only where the line stops: "ab", "" and "c" give the text "abc" and the
// ends 2, 2, 3, the repeated end being the empty line. The text must be appended before its size
// is recorded.
void MessageLog::Disp(std::string_view text) {
    text_.append(text);
    ends_.push_back(text_.size());
    pending_ = true;
    if (pacer_.Due()) {
        Flush();
    } else {
        idleFlush_.start();
    }
}

void MessageLog::Clear() {
    // The removed text has to be taken before the buffers are emptied. It is a copy of the whole
    // log, so it is made only when assistive technology is listening.
    const QString removed = QAccessible::isActive() ? toPlainText() : QString();
    text_.clear();
    ends_.clear();
    // utf16Start only ever extends this list and never checks old entries, so starts left from the
    // removed text would give wrong offsets for the next lines.
    starts16_.clear();
    shownLines_ = 0;
    anchor_ = cursor_ = Pos{};
    atBottom_ = true;
    // Nothing is waiting, but Flush skips the scroll bar and the repaint unless this is set, and
    // the old text would stay on the screen.
    pending_ = true;
    if (QAccessible::isActive() && !removed.isEmpty()) {
        QAccessibleTextRemoveEvent event(this, 0, removed);
        QAccessible::updateAccessibility(&event);
    }
    Flush();
}

void MessageLog::FlushIfDue() {
    if (pending_ && pacer_.Due()) {
        Flush();
    }
}

// New lines put the caret after the last character, so that the newest line is in
// view, and are told to assistive technology as inserted text.
void MessageLog::Flush() {
    // This flush covers what the idle timer was armed for.
    idleFlush_.stop();
    if (pending_) {
        pending_ = false;
        // New lines give up the reader's selection and scroll position: the caret goes to the end
        // and the view to the bottom. When only Clear has run there are no new lines, and just the
        // scroll bar and the painting below are brought up to date.
        if (shownLines_ < ends_.size()) {
            if (QAccessible::isActive()) {
                const int first = static_cast<int>(shownLines_);
                QString inserted = first > 0 ? QStringLiteral("\n") : QString();
                for (int i = first; i < lineCount(); ++i) {
                    inserted += (i > first ? QStringLiteral("\n") : QString()) + line(i);
                }
                const int at = first > 0 ? offsetOf({first - 1, lengthOf(first - 1)}) : 0;
                QAccessibleTextInsertEvent event(this, at, inserted);
                QAccessible::updateAccessibility(&event);
            }
            shownLines_ = ends_.size();
            anchor_ = cursor_ = endPos();
            atBottom_ = true;
        }
        // Reads atBottom_ to place the bar, so it comes after the view has been moved to the
        // bottom.
        updateScrollRange();
        if (isVisible()) {
            // repaint() paints before it returns, while update() would wait for an event loop that
            // a run on this thread is holding up.
            viewport()->repaint();
        }
    }
    // The pacer hears of every Flush, also one that had nothing to show.
    pacer_.Shown();
}

// A line runs from the end of the one before to its own end. The index must be that of an existing
// line; it is not checked here.
QString MessageLog::line(int index) const {
    const std::size_t begin = index == 0 ? 0 : ends_[static_cast<std::size_t>(index) - 1];
    const std::size_t end = ends_[static_cast<std::size_t>(index)];
    return QString::fromUtf8(text_.data() + begin, static_cast<qsizetype>(end - begin));
}

// Counts from the bytes without building a QString, in the same units as a caret column.
int MessageLog::lengthOf(int index) const {
    const std::size_t begin = index == 0 ? 0 : ends_[static_cast<std::size_t>(index) - 1];
    return Utf16Length(text_.data() + begin, ends_[static_cast<std::size_t>(index)] - begin);
}

QString MessageLog::toPlainText() const {
    return ends_.empty() ? QString() : textBetween(0, characterCount());
}

// The place after the last character. An empty log gives {0, 0}, which names no existing line, so
// code that reads a line tests ends_ first.
MessageLog::Pos MessageLog::endPos() const {
    return ends_.empty() ? Pos{} : Pos{lineCount() - 1, lengthOf(lineCount() - 1)};
}

// --- offsets over the whole text --------------------------------------------------------

int MessageLog::utf16Start(int index) const {
    // Starts are worked out up to the line asked for and then kept, which holds because lines are
    // only added at the end. Each start is the one before plus that line's length and 1 for the
    // line end: lengths 3, 0 and 5 give 0, 4 and 5.
    while (static_cast<int>(starts16_.size()) <= index) {
        const int known = static_cast<int>(starts16_.size());
        starts16_.push_back(known == 0 ? 0 : starts16_.back() + lengthOf(known - 1) + 1);
    }
    return starts16_[static_cast<std::size_t>(index)];
}

int MessageLog::characterCount() const {
    return ends_.empty() ? 0 : offsetOf(endPos());
}

int MessageLog::offsetOf(Pos pos) const {
    return ends_.empty() ? 0 : utf16Start(pos.line) + pos.col;
}

MessageLog::Pos MessageLog::posOf(int offset) const {
    if (ends_.empty() || offset <= 0) {
        return {};
    }
    // This call also fills starts16_ for every line, which the search below relies on; without it
    // the search could stop at the last start known so far and name too early a line.
    if (offset >= characterCount()) {
        return endPos();
    }
    const auto begin = starts16_.begin();
    const int line = static_cast<int>(std::upper_bound(begin, starts16_.end(), offset) - begin) - 1;
    return {line, std::min(offset - starts16_[static_cast<std::size_t>(line)], lengthOf(line))};
}

QString MessageLog::textBetween(int start, int end) const {
    // The two offsets may come in either order, and those outside the text are brought to its
    // start or end. For the lines "abc", "" and "hello", offsets 2 to 7 give "c\n\nhe".
    const Pos from = posOf(std::min(start, end));
    const Pos to = posOf(std::max(start, end));
    if (ends_.empty() || from == to) {
        return {};
    }
    QStringList parts;
    for (int i = from.line; i <= to.line; ++i) {
        const QString text = line(i);
        const int a = i == from.line ? from.col : 0;
        const int b = i == to.line ? to.col : static_cast<int>(text.size());
        parts << text.mid(a, b - a);
    }
    return parts.join(QLatin1Char('\n'));
}

QString MessageLog::selectedText() const {
    return anchor_ == cursor_ ? QString() : textBetween(offsetOf(anchor_), offsetOf(cursor_));
}

void MessageLog::setSelection(Pos anchor, Pos cursor) {
    // Positions compare by line and then by column, so this bounds them to the text as a whole: if
    // the last line is 2 with 5 units, {9, 0} becomes {2, 5}. A column in an earlier line is taken
    // as given.
    anchor_ = std::clamp(anchor, Pos{}, endPos());
    cursor_ = std::clamp(cursor, Pos{}, endPos());
    goalX_ = -1;
    ensureCursorVisible();
    selectionChanged();
}

// The view stays where it is, although the caret goes to the end: the caret is not scrolled to
// here as it is in setSelection.
void MessageLog::selectAll() {
    if (!ends_.empty()) {
        anchor_ = Pos{};
        cursor_ = endPos();
        selectionChanged();
    }
}

void MessageLog::copy() const {
    const QString text = selectedText();
    // Copying with nothing selected leaves the clipboard as it was.
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

// The selection is offered as the X11 primary selection, and caret and selection
// moves are told to assistive technology.
void MessageLog::selectionChanged() {
    restartCaret();
    viewport()->update();
    QClipboard* clipboard = QApplication::clipboard();
    // A plain click empties the selection but leaves the primary selection alone, so text selected
    // earlier can still be pasted.
    if (clipboard->supportsSelection() && anchor_ != cursor_) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
    // Offsets may need the lengths of many lines, so they are worked out only for a listener. The
    // range is given low to high, and the cursor position tells which end the caret is at.
    if (QAccessible::isActive()) {
        const int start = offsetOf(std::min(anchor_, cursor_));
        const int end = offsetOf(std::max(anchor_, cursor_));
        QAccessibleTextSelectionEvent selection(this, start, end);
        selection.setCursorPosition(offsetOf(cursor_));
        QAccessible::updateAccessibility(&selection);
    }
}

bool MessageLog::newestLineInView() const {
    // Lines still waiting are not on the screen, even when the view is set to follow the bottom.
    return !pending_ && atBottom_;
}

// --- layout and scrolling ---------------------------------------------------------------

int MessageLog::rowHeight() const {
    // layoutOf gives every row this same height, which lets the other methods turn rows into
    // pixels and back by multiplying and dividing.
    return fontMetrics().lineSpacing();
}

int MessageLog::visibleRows() const {
    // Whole rows only: a height of 100 with rows of 15 gives (100 - 8) / 15 = 6. The floor of 1
    // keeps paging and scrolling moving in a box too low for a row.
    return std::max(1, (viewport()->height() - 2 * kMargin) / rowHeight());
}

// The layout is built afresh on each call and not kept, so a caller that needs several facts about
// a line should hold on to the result. The width is at least 1, also in a box narrower than its
// margins.
std::shared_ptr<QTextLayout> MessageLog::layoutOf(int index) const {
    auto layout = std::make_shared<QTextLayout>(line(index), font());
    layout->setTextOption(WrapOption());
    layout->beginLayout();
    const qreal width = std::max(1, viewport()->width() - 2 * kMargin);
    int y = 0;
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, y));
        y += rowHeight();
    }
    layout->endLayout();
    return layout;
}

int MessageLog::rowsOf(int index) const {
    return std::max(1, layoutOf(index)->lineCount());
}

// The lines in view, from the newest upwards when the view is at the bottom, else from
// the first row in view downwards.
std::vector<MessageLog::Placed> MessageLog::placed() const {
    std::vector<Placed> lines;
    const int height = viewport()->height();
    if (atBottom_) {
        // The newest line ends on a whole-row boundary, and any spare pixels stay below it. At
        // height 100 with rows of 15 that is 4 + 90 = 94, so a last line of two rows starts at 64.
        int bottom = kMargin + visibleRows() * rowHeight();
        for (int i = lineCount() - 1; i >= 0 && bottom > 0; --i) {
            auto layout = layoutOf(i);
            bottom -= std::max(1, layout->lineCount()) * rowHeight();
            lines.push_back({i, bottom, std::move(layout)});
        }
        // The lines were gathered newest first; topRow and posAt need them from the top down.
        std::reverse(lines.begin(), lines.end());
        // A log shorter than the view starts at the top.
        if (!lines.empty() && lines.front().line == 0 && lines.front().y > kMargin) {
            const int shift = lines.front().y - kMargin;
            for (Placed& p : lines) {
                p.y -= shift;
            }
        }
        return lines;
    }
    // Here col is a row number. The rows above the view get places above the margin: with top_.col
    // 2 and rows of 15 the line starts at 4 - 30 = -26, and its row 2 lands at 4.
    int y = kMargin - top_.col * rowHeight();
    for (int i = top_.line; i < lineCount() && y < height; ++i) {
        auto layout = layoutOf(i);
        const int rows = std::max(1, layout->lineCount());
        lines.push_back({i, y, std::move(layout)});
        y += rows * rowHeight();
    }
    return lines;
}

// The first row in view, as {line, row within it}.
MessageLog::Pos MessageLog::topRow() const {
    // top_ is kept up to date only while the view is not at the bottom; otherwise the top row is
    // worked out from the lines as they are placed.
    if (!atBottom_) {
        return top_;
    }
    for (const Placed& p : placed()) {
        const int rows = std::max(1, p.layout->lineCount());
        if (p.y + rows * rowHeight() > kMargin) {
            // Turns the hidden part of the line into rows: y at -26 with rows of 15 gives (4 + 26)
            // / 15 = row 2.
            return {p.line, std::max(0, (kMargin - p.y) / rowHeight())};
        }
    }
    return {};
}

// Puts a row at the top of the view, or the newest line at the bottom when no more
// rows than fit follow it.
void MessageLog::setTop(Pos top) {
    // Rows of the top line above the view do not count, hence the negative start. Counting stops
    // as soon as the view is overfull, so a long log costs no more. With 6 visible rows, a top of
    // {7, 1} and 3 and 2 rows in the last two lines, -1 + 3 + 2 = 4 fits, and the view goes to the
    // bottom.
    int rows = -top.col;
    for (int i = top.line; i < lineCount() && rows <= visibleRows(); ++i) {
        rows += rowsOf(i);
    }
    atBottom_ = rows <= visibleRows();
    top_ = top;
    updateScrollRange();
    viewport()->update();
}

void MessageLog::scrollRows(int rows) {
    if (ends_.empty()) {
        return;
    }
    Pos top = topRow();
    top.col += rows;
    while (top.col < 0 && top.line > 0) {
        --top.line;
        top.col += rowsOf(top.line);
    }
    while (top.line < lineCount() - 1 && top.col >= rowsOf(top.line)) {
        top.col -= rowsOf(top.line);
        ++top.line;
    }
    // At either end of the log no line is left to carry into, so the row stops at the first or the
    // last one.
    top.col = std::clamp(top.col, 0, rowsOf(top.line) - 1);
    setTop(top);
}

// The scroll bar counts lines; its largest value leaves the newest lines filling the
// view. Rows within a line taller than the view are reached by the keys and the wheel.
void MessageLog::updateScrollRange() {
    int fitting = 0;
    for (int i = lineCount() - 1, used = 0; i >= 0; --i) {
        used += rowsOf(i);
        // The newest line counts as fitting even when it is taller than the view. With 6 visible
        // rows and 2, 3 and 2 rows from the newest up, two lines fit, and a log of 10 lines gets a
        // largest value of 8.
        if (used > visibleRows() && fitting > 0) {
            break;
        }
        ++fitting;
    }
    // Changing the bar calls scrollContentsBy, which would take the value for a user's scroll and
    // set top_ to row 0 of its line, losing the row within a long line.
    syncingBar_ = true;
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, lineCount() - fitting));
    bar->setPageStep(std::max(1, fitting));
    bar->setSingleStep(1);
    bar->setValue(atBottom_ ? bar->maximum() : top_.line);
    syncingBar_ = false;
}

void MessageLog::scrollContentsBy(int, int) {
    if (!syncingBar_) {
        const int value = verticalScrollBar()->value();
        // Only a move of the bar itself gets here. Its largest value means following the newest
        // line; any other puts the first row of that line at the top.
        atBottom_ = value >= verticalScrollBar()->maximum();
        top_ = {value, 0};
    }
    viewport()->update();
}

void MessageLog::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new width changes how lines wrap and a new height how many rows fit, and the bar's range
    // depends on both.
    updateScrollRange();
}

void MessageLog::wheelEvent(QWheelEvent* event) {
    // Qt gives 120 for one notch of an ordinary wheel, positive when turned away from the user, so
    // one such notch scrolls three rows up.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) {
        scrollRows(-notches * kWheelRows);
    }
    event->accept();
}

// Scrolls as little as needed to bring the caret's row into view.
void MessageLog::ensureCursorVisible() {
    if (ends_.empty()) {
        return;
    }
    const auto layout = layoutOf(cursor_.line);
    // The caret's column becomes a wrapped row here, so that it can be compared with topRow().
    const int row = std::max(0, layout->lineForTextPosition(cursor_.col).lineNumber());
    const Pos caret{cursor_.line, row};
    const Pos top = topRow();
    if (caret < top) {
        setTop(caret);
        return;
    }
    // Count the rows from the top of the view down to the caret's.
    int rows = -top.col;
    for (int i = top.line; i < caret.line && rows < visibleRows(); ++i) {
        rows += rowsOf(i);
    }
    rows += caret.col;
    if (rows < visibleRows()) {
        return;
    }
    // Below the view: the caret's row becomes the last one in view.
    Pos first = caret;
    first.col -= visibleRows() - 1;
    while (first.col < 0 && first.line > 0) {
        --first.line;
        first.col += rowsOf(first.line);
    }
    first.col = std::max(0, first.col);
    setTop(first);
}

void MessageLog::scrollToOffset(int offset) {
    cursor_ = posOf(offset);
    ensureCursorVisible();
    cursor_ = std::clamp(cursor_, Pos{}, endPos());
}

// --- painting ---------------------------------------------------------------------------

void MessageLog::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.fillRect(viewport()->rect(), colours.color(QPalette::Base));
    const Pos low = std::min(anchor_, cursor_);
    const Pos high = std::max(anchor_, cursor_);
    painter.setPen(colours.color(QPalette::Text));
    for (const Placed& p : placed()) {
        QList<QTextLayout::FormatRange> selection;
        if (low != high && p.line >= low.line && p.line <= high.line) {
            const int length = static_cast<int>(p.layout->text().size());
            const int from = p.line == low.line ? low.col : 0;
            const int to = p.line == high.line ? high.col : length;
            QTextLayout::FormatRange range;
            range.start = from;
            range.length = to - from;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            selection << range;
        }
        p.layout->draw(&painter, QPointF(kMargin, p.y), selection);
        if (hasFocus() && caretShown_ && p.line == cursor_.line) {
            p.layout->drawCursor(&painter, QPointF(kMargin, p.y), cursor_.col, 1);
        }
    }
    if (hasFocus()) {
        // The focus frame: a keyboard user sees where the focus is.
        painter.setPen(QPen(colours.color(QPalette::Highlight), 2));
        painter.drawRect(viewport()->rect().adjusted(1, 1, -1, -1));
    }
}

void MessageLog::restartCaret() {
    // The caret shows at once after a move, and the restarted timer gives it a full phase before
    // it blinks off. Without the focus the timer is not started.
    caretShown_ = true;
    if (hasFocus()) {
        caretBlink_.start();
    }
}

void MessageLog::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    restartCaret();
    viewport()->update();
}

void MessageLog::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    caretBlink_.stop();
    viewport()->update();
}

// --- the mouse --------------------------------------------------------------------------

MessageLog::Pos MessageLog::posAt(const QPoint& point) const {
    const std::vector<Placed> lines = placed();
    if (lines.empty()) {
        return {};
    }
    for (const Placed& p : lines) {
        const int rows = std::max(1, p.layout->lineCount());
        // A point above the text falls to the first row and one below it to the last row of the
        // last line in view, so in a log with lines a drag outside the box still gives a place.
        if (point.y() < p.y + rows * rowHeight() || &p == &lines.back()) {
            const int row = std::clamp((point.y() - p.y) / rowHeight(), 0, rows - 1);
            const QTextLine visual = p.layout->lineAt(row);
            const int col = visual.isValid() ? visual.xToCursor(point.x() - kMargin) : 0;
            return {p.line, col};
        }
    }
    return lines.back().line == 0 ? Pos{} : Pos{lines.back().line, 0};
}

QRect MessageLog::characterRect(int offset) const {
    const Pos pos = posOf(offset);
    for (const Placed& p : placed()) {
        if (p.line == pos.line) {
            const QTextLine row = p.layout->lineForTextPosition(pos.col);
            if (!row.isValid()) {
                break;
            }
            const qreal x = row.cursorToX(pos.col);
            // The width runs to where the next character starts. The end of a line has no next
            // character, so it gets an average width. A character whose line is not in view gives
            // an empty rectangle.
            const qreal next = pos.col < static_cast<int>(p.layout->text().size())
                                   ? row.cursorToX(pos.col + 1)
                                   : x + fontMetrics().averageCharWidth();
            const QRect inViewport(static_cast<int>(kMargin + x), p.y + static_cast<int>(row.y()),
                                   std::max(1, static_cast<int>(next - x)), rowHeight());
            return inViewport.translated(viewport()->pos());
        }
    }
    return {};
}

int MessageLog::offsetAtPoint(const QPoint& point) const {
    // The caller's point is in the log's own coordinates, while posAt works in those of the
    // viewport.
    return offsetOf(posAt(point - viewport()->pos()));
}

void MessageLog::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || ends_.empty()) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const Pos at = posAt(event->position().toPoint());
    // Qt reports the second press of a double click as its own event and the third as an ordinary
    // press, so a press soon after a double click is the third. Clearing the time afterwards makes
    // a fourth press a plain click again.
    const bool triple =
        lastDoubleClick_ >= 0 && QDateTime::currentMSecsSinceEpoch() - lastDoubleClick_ <
                                     QGuiApplication::styleHints()->mouseDoubleClickInterval();
    lastDoubleClick_ = -1;
    if (triple) {
        // A triple click selects the whole line.
        unit_ = Unit::kLine;
        unitStart_ = {at.line, 0};
        unitEnd_ = {at.line, lengthOf(at.line)};
        anchor_ = unitStart_;
        cursor_ = unitEnd_;
    } else {
        unit_ = Unit::kCharacter;
        cursor_ = at;
        // With Shift the anchor stays and the selection stretches to the click.
        if (!(event->modifiers() & Qt::ShiftModifier)) {
            anchor_ = at;
        }
    }
    goalX_ = -1;
    selectionChanged();
}

void MessageLog::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || ends_.empty()) {
        return;
    }
    // A double click selects the word under the pointer.
    const Pos at = posAt(event->position().toPoint());
    const QString text = line(at.line);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    const int col = std::min(at.col, static_cast<int>(text.size()));
    words.setPosition(col);
    int start = col;
    // A pointer just before a word's first letter is already at its start; stepping back there
    // would take in what comes before. In "open file", column 7 goes back to 5 and column 5 stays.
    if (!words.isAtBoundary() || !(words.boundaryReasons() & QTextBoundaryFinder::StartOfItem)) {
        start = std::max(0, static_cast<int>(words.toPreviousBoundary()));
    }
    // The search backwards moved the finder, so it is put back before searching forwards. From
    // column 7 of "open file" the end is 9.
    words.setPosition(col);
    int end = static_cast<int>(words.toNextBoundary());
    if (end < 0) {
        end = static_cast<int>(text.size());
    }
    unit_ = Unit::kWord;
    unitStart_ = {at.line, start};
    unitEnd_ = {at.line, end};
    anchor_ = unitStart_;
    cursor_ = unitEnd_;
    lastDoubleClick_ = QDateTime::currentMSecsSinceEpoch();
    selectionChanged();
}

void MessageLog::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || ends_.empty()) {
        return;
    }
    const QPoint point = event->position().toPoint();
    // A pointer outside the box scrolls one row for each move event, before posAt, so that the
    // selection reaches the row just brought in.
    if (point.y() < 0) {
        scrollRows(-1);
    } else if (point.y() > viewport()->height()) {
        scrollRows(1);
    }
    const Pos at = posAt(point);
    if (unit_ == Unit::kCharacter) {
        cursor_ = at;
    } else {
        // Dragging after a double or triple click keeps whole words or lines.
        const Pos start = unit_ == Unit::kLine ? Pos{at.line, 0} : at;
        const Pos end = unit_ == Unit::kLine ? Pos{at.line, lengthOf(at.line)} : at;
        // Once the pointer is before the clicked word or line, the anchor changes to its far end,
        // so that the unit stays selected. For a word at columns 5 to 9, a pointer at 2 selects 2
        // to 9, one at 7 keeps 5 to 9, and one at 12 selects 5 to 12.
        anchor_ = at < unitStart_ ? unitEnd_ : unitStart_;
        cursor_ = at < unitStart_ ? start : std::max(end, unitEnd_);
    }
    selectionChanged();
}

void MessageLog::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), this, &MessageLog::copy);
    copyAction->setEnabled(anchor_ != cursor_);
    menu.addAction(tr("Select &All"), this, &MessageLog::selectAll);
    // exec() runs an event loop of its own, so lines can arrive and drop the selection while the
    // menu is open; copy() reads the selection only when chosen and then does nothing.
    menu.exec(event->globalPos());
}

// --- the keys ---------------------------------------------------------------------------

MessageLog::Pos MessageLog::moved(Pos from, int key, Qt::KeyboardModifiers modifiers) {
    const bool control = modifiers & Qt::ControlModifier;
    const auto layout = layoutOf(from.line);
    const QTextLine row = layout->lineForTextPosition(from.col);
    const int rowNumber = std::max(0, row.lineNumber());
    // The x is measured at the first vertical move and reused until a sideways move or a click
    // sets it back to -1. A caret at 200 that passes a short line so returns to about 200 in the
    // next long one.
    const auto x = [&] {
        if (goalX_ < 0 && row.isValid()) {
            goalX_ = static_cast<int>(row.cursorToX(from.col));
        }
        return goalX_;
    };
    switch (key) {
        case Qt::Key_Left:
            if (from.col > 0) {
                // The layout steps by whole characters as the user sees them, so the caret does
                // not stop inside a surrogate pair or before a combining mark.
                return {from.line, layout->previousCursorPosition(from.col)};
            }
            return from.line > 0 ? Pos{from.line - 1, lengthOf(from.line - 1)} : from;
        case Qt::Key_Right:
            if (from.col < static_cast<int>(layout->text().size())) {
                return {from.line, layout->nextCursorPosition(from.col)};
            }
            return from.line < lineCount() - 1 ? Pos{from.line + 1, 0} : from;
        case Qt::Key_Up:
            // Up and Down go by wrapped rows first and cross to the neighbouring line only from
            // its outermost row. Beyond the first or last row of the log the caret goes to the
            // very start or end.
            if (rowNumber > 0) {
                return {from.line, layout->lineAt(rowNumber - 1).xToCursor(x())};
            }
            if (from.line > 0) {
                const auto above = layoutOf(from.line - 1);
                return {from.line - 1, above->lineAt(above->lineCount() - 1).xToCursor(x())};
            }
            return {0, 0};
        case Qt::Key_Down:
            if (rowNumber + 1 < layout->lineCount()) {
                return {from.line, layout->lineAt(rowNumber + 1).xToCursor(x())};
            }
            if (from.line < lineCount() - 1) {
                return {from.line + 1, layoutOf(from.line + 1)->lineAt(0).xToCursor(x())};
            }
            return endPos();
        case Qt::Key_Home:
            return control || !row.isValid() ? Pos{control ? 0 : from.line, 0}
                                             : Pos{from.line, row.textStart()};
        case Qt::Key_End:
            if (control) {
                return endPos();
            }
            if (!row.isValid() || rowNumber + 1 >= layout->lineCount()) {
                return {from.line, lengthOf(from.line)};
            }
            // The end of a wrapped row is the start of the next one, less its blank.
            return {
                from.line,
                row.textStart() + row.textLength() -
                    (layout->text().at(row.textStart() + row.textLength() - 1).isSpace() ? 1 : 0)};
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            Pos to = from;
            // A page is as many single-row moves as rows fit, so it keeps the same goal x and
            // stops by itself at the ends of the log. The modifiers are not passed on.
            for (int i = 0; i < visibleRows(); ++i) {
                to = moved(to, key == Qt::Key_PageUp ? Qt::Key_Up : Qt::Key_Down, {});
            }
            return to;
        }
        default:
            return from;
    }
}

void MessageLog::moveCursor(Pos to, bool select) {
    cursor_ = to;
    if (!select) {
        anchor_ = to;
    }
    // The view is settled before the change is published, so that assistive technology asking
    // where the caret is gets its new place.
    ensureCursorVisible();
    selectionChanged();
}

void MessageLog::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
            // moved() lays out the caret's line, which an empty log does not have; the key is
            // still taken and does not reach the window.
            if (ends_.empty()) {
                return;
            }
            const bool vertical = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
                                  event->key() == Qt::Key_PageUp ||
                                  event->key() == Qt::Key_PageDown;
            // Must come before moved(), which would otherwise leave an old goal x for the next Up
            // or Down.
            if (!vertical) {
                goalX_ = -1;
            }
            // The move starts from the caret, whichever end of the selection it is at; without
            // Shift the selection then collapses to the new place.
            const Pos to = moved(cursor_, event->key(), event->modifiers());
            moveCursor(to, event->modifiers() & Qt::ShiftModifier);
            return;
        }
        default:
            // Everything else is refused, as the log is read-only; keys it does not use
            // go on to the window (Enter, Tab).
            event->ignore();
    }
}

}  // namespace quarvane
