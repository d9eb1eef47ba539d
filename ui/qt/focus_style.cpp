/*
 * Lets the base style draw each control first, then lays a focus frame over a push button that has
 * the focus.
 */
#include "focus_style.h"

#include <QStyleOptionFocusRect>

namespace quarvane {

void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element == CE_PushButton && (option->state & State_HasFocus)) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*option);
        // Fusion skips the focus frame unless this flag is set, so it is added whichever way the
        // focus came.
        focus.state |= State_KeyboardFocusChange;
        focus.rect = subElementRect(SE_PushButtonFocusRect, option, widget);
        focus.backgroundColor = option->palette.button().color();
        QProxyStyle::drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
}

}  // namespace quarvane
