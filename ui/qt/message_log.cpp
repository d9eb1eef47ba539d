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
    sincePaint_.start();
}

void MessageLog::Disp(std::string_view text) {
    appendPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    pending_ = true;
    if (sincePaint_.elapsed() >= kFrameMs) {
        Flush();
    }
}

void MessageLog::Clear() {
    clear();
    pending_ = true;
}

void MessageLog::Flush() {
    if (!pending_) {
        return;
    }
    pending_ = false;
    moveCursor(QTextCursor::End);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    repaint();
    sincePaint_.restart();
}

}  // namespace quarvane
