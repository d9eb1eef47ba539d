#pragma once

// The desktop's style for the window's buttons, with one change: a button that has
// the focus draws the style's focus frame inside it, whether it is the default button
// or not. Fusion draws a focused default button exactly as an unfocused one, so a
// keyboard user could not see that Enter or Space would press it.

#include <QProxyStyle>

namespace quarvane {

class FocusStyle final : public QProxyStyle {
  public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

}  // namespace quarvane
