#include "quarvane/message_log.h"

#include <QScrollBar>

namespace quarvane {

namespace {
constexpr qint64 kFrameMs = 16;
}

MessageLog::MessageLog(QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
    setTabChangesFocus(true);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    setPalette(colours);

    idleFlush_.setSingleShot(true);
    idleFlush_.setInterval(0);
    connect(&idleFlush_, &QTimer::timeout, this, &MessageLog::Flush);
    sinceFlush_.start();
}

void MessageLog::Disp(std::string_view text) {
    if (hasPending_) {
        pending_ += QLatin1Char('\n');
    }
    pending_ += QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    hasPending_ = true;
    if (sinceFlush_.elapsed() >= kFrameMs) {
        Flush();
    } else {
        idleFlush_.start();
    }
}

void MessageLog::Clear() {
    pending_.clear();
    hasPending_ = false;
    clear();
}

void MessageLog::Flush() {
    idleFlush_.stop();
    if (hasPending_) {
        appendPlainText(pending_);
        pending_.clear();
        hasPending_ = false;
    }
    QTextCursor end = textCursor();
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    if (isVisible()) {
        repaint();
    }
    sinceFlush_.restart();
}

}  // namespace quarvane
