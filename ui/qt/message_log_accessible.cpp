// The message log as assistive technology sees it: a read-only multi-line text named
// by its label ("Messages:"), with its whole text, caret and selection, as a stock
// read-only text box offers them.

#include <QAccessibleWidget>

#include "quarvane/message_log.h"

namespace quarvane {

namespace {

// Holds no copy of the log's text, caret or selection: each query reads the widget afresh, and
// offsets from assistive technology are turned into the log's own positions and back with posOf
// and offsetOf.
class MessageLogAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit MessageLogAccessible(MessageLog* log)
        : QAccessibleWidget(log, QAccessible::EditableText) {}

    // Qt finds the text methods only through this call. The cast matters because the text
    // interface is a second base, whose address differs from that of the object's first base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                                  : QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.editable = false;
        s.multiLine = true;
        s.selectableText = true;
        s.focusable = true;
        return s;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return log()->toPlainText();
        }
        return QAccessibleWidget::text(kind);
    }

    // QAccessibleTextInterface
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // Equal anchor and cursor mean nothing is selected, so the range stays 0 to 0, as it does
        // for an index other than 0. A backward selection is put in order: anchor 9 and cursor 4
        // give 4 to 9.
        if (index == 0 && log()->anchor() != log()->cursor()) {
            const int a = log()->offsetOf(log()->anchor());
            const int c = log()->offsetOf(log()->cursor());
            *start = std::min(a, c);
            *end = std::max(a, c);
        }
    }
    int selectionCount() const override { return log()->anchor() != log()->cursor() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    // Collapses the selection onto the cursor, so the caret stays where it was.
    void removeSelection(int) override { log()->setSelection(log()->cursor(), log()->cursor()); }
    void setSelection(int, int start, int end) override {
        log()->setSelection(log()->posOf(start), log()->posOf(end));
    }
    int cursorPosition() const override { return log()->offsetOf(log()->cursor()); }
    void setCursorPosition(int position) override {
        log()->setSelection(log()->posOf(position), log()->posOf(position));
    }
    QString text(int start, int end) const override { return log()->textBetween(start, end); }
    int characterCount() const override { return log()->characterCount(); }
    QRect characterRect(int offset) const override {
        const QRect rect = log()->characterRect(offset);
        // The log answers in widget coordinates, while accessibility clients expect screen ones. A
        // null rectangle is returned unmapped, so that it gains no screen position.
        return rect.isNull() ? rect : QRect(log()->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return log()->offsetAtPoint(log()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int) override { log()->scrollToOffset(start); }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

  private:
    MessageLog* log() const { return static_cast<MessageLog*>(widget()); }
};

QAccessibleInterface* MakeAccessible(const QString& className, QObject* object) {
    // Qt passes the meta-object's class name, so the namespace is part of it. For other objects
    // the null result lets Qt go on looking.
    if (className == QLatin1String("quarvane::MessageLog") && object->isWidgetType()) {
        return new MessageLogAccessible(static_cast<MessageLog*>(object));
    }
    return nullptr;
}

}  // namespace

void InstallMessageLogAccessibility() {
    // The static's initializer runs once, so repeated calls install one factory.
    static const bool installed = [] {
        QAccessible::installFactory(&MakeAccessible);
        return true;
    }();
    (void)installed;
}

}  // namespace quarvane
