#include "quarvane/message_log.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

namespace quarvane {

namespace {

constexpr int kMargin = 4;

QTextOption WrapOption() {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

}  // namespace

MessageLog::MessageLog(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    setPalette(colours);
    viewport()->setCursor(Qt::IBeamCursor);

    idleFlush_.setSingleShot(true);
    idleFlush_.setInterval(0);
    connect(&idleFlush_, &QTimer::timeout, this, &MessageLog::Flush);
}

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
    text_.clear();
    ends_.clear();
    anchor_ = cursor_ = -1;
    pending_ = true;
    Flush();
}

void MessageLog::FlushIfDue() {
    if (pending_ && pacer_.Due()) {
        Flush();
    }
}

void MessageLog::Flush() {
    idleFlush_.stop();
    if (pending_) {
        pending_ = false;
        updateScrollRange();
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        if (isVisible()) {
            viewport()->repaint();
        }
    }
    pacer_.Shown();
}

QString MessageLog::line(int index) const {
    const std::size_t begin = index == 0 ? 0 : ends_[static_cast<std::size_t>(index) - 1];
    const std::size_t end = ends_[static_cast<std::size_t>(index)];
    return QString::fromUtf8(text_.data() + begin, static_cast<qsizetype>(end - begin));
}

QString MessageLog::joined(int first, int last) const {
    QStringList lines;
    for (int i = first; i <= last; ++i) {
        lines << line(i);
    }
    return lines.join(QLatin1Char('\n'));
}

QString MessageLog::toPlainText() const {
    return ends_.empty() ? QString() : joined(0, lineCount() - 1);
}

QString MessageLog::selectedText() const {
    if (anchor_ < 0 || ends_.empty()) {
        return {};
    }
    return joined(std::min(anchor_, cursor_), std::max(anchor_, cursor_));
}

void MessageLog::selectAll() {
    if (!ends_.empty()) {
        anchor_ = 0;
        cursor_ = lineCount() - 1;
        viewport()->update();
    }
}

void MessageLog::copy() const {
    const QString text = selectedText();
    if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
    }
}

bool MessageLog::newestLineInView() const {
    return !pending_ && verticalScrollBar()->value() == verticalScrollBar()->maximum();
}

int MessageLog::wrappedHeight(int index) const {
    QTextLayout layout(line(index), font());
    layout.setTextOption(WrapOption());
    layout.beginLayout();
    int rows = 0;
    const qreal width = std::max(1, viewport()->width() - 2 * kMargin);
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width);
        ++rows;
    }
    layout.endLayout();
    return std::max(1, rows) * fontMetrics().lineSpacing();
}

// The scroll bar counts whole lines: its value is the first line in view, and its
// largest value leaves the newest lines filling the view.
void MessageLog::updateScrollRange() {
    const int room = viewport()->height() - 2 * kMargin;
    int fitting = 0;
    for (int i = lineCount() - 1, used = 0; i >= 0; --i) {
        used += wrappedHeight(i);
        if (used > room && fitting > 0) {
            break;
        }
        ++fitting;
    }
    verticalScrollBar()->setRange(0, std::max(0, lineCount() - fitting));
    verticalScrollBar()->setPageStep(std::max(1, fitting));
    verticalScrollBar()->setSingleStep(1);
}

void MessageLog::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.fillRect(viewport()->rect(), colours.color(QPalette::Base));
    const int width = viewport()->width() - 2 * kMargin;
    const int low = std::min(anchor_, cursor_);
    const int high = std::max(anchor_, cursor_);
    int y = kMargin;
    for (int i = verticalScrollBar()->value(); i < lineCount() && y < viewport()->height(); ++i) {
        QTextLayout layout(line(i), font());
        layout.setTextOption(WrapOption());
        layout.beginLayout();
        int height = 0;
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLineWidth(width);
            row.setPosition(QPointF(0, height));
            height += fontMetrics().lineSpacing();
        }
        layout.endLayout();
        height = std::max(height, fontMetrics().lineSpacing());
        const bool selected = anchor_ >= 0 && i >= low && i <= high;
        if (selected) {
            painter.fillRect(QRect(0, y, viewport()->width(), height),
                             colours.color(QPalette::Highlight));
        }
        painter.setPen(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
        layout.draw(&painter, QPointF(kMargin, y));
        y += height;
    }
}

void MessageLog::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

void MessageLog::scrollContentsBy(int, int) {
    viewport()->update();
}

int MessageLog::lineAt(int y) const {
    int top = kMargin;
    for (int i = verticalScrollBar()->value(); i < lineCount(); ++i) {
        top += wrappedHeight(i);
        if (y < top) {
            return i;
        }
    }
    return lineCount() - 1;
}

void MessageLog::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !ends_.empty()) {
        cursor_ = lineAt(event->position().toPoint().y());
        if (!(event->modifiers() & Qt::ShiftModifier) || anchor_ < 0) {
            anchor_ = cursor_;
        }
        viewport()->update();
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void MessageLog::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && anchor_ >= 0) {
        cursor_ = lineAt(event->position().toPoint().y());
        viewport()->update();
    }
}

void MessageLog::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::Copy) {
        copy();
    } else if (event->key() == Qt::Key_Home && (event->modifiers() & Qt::ControlModifier)) {
        verticalScrollBar()->setValue(0);
    } else if (event->key() == Qt::Key_End && (event->modifiers() & Qt::ControlModifier)) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    } else {
        // Arrows and page keys scroll; everything else is refused, as the log is
        // read-only. Keys it does not use go on to the window (Enter, Tab).
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void MessageLog::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), this, &MessageLog::copy);
    copyAction->setEnabled(anchor_ >= 0);
    menu.addAction(tr("Select &All"), this, &MessageLog::selectAll);
    menu.exec(event->globalPos());
}

}  // namespace quarvane
