#pragma once

// On X11, a close request from the window manager (Alt+F4, the close box) that
// arrives while a modal box of a run is open never reaches the blocked window: Qt
// drops it. This filter sees it first and hands it to the window, which keeps it
// until the run ends.

#include <QAbstractNativeEventFilter>
#include <QWidget>
#include <cstdint>

namespace quarvane {

class CloseRequestFilter final : public QAbstractNativeEventFilter {
  public:
    // Does nothing on a platform other than X11.
    explicit CloseRequestFilter(QWidget& window);
    ~CloseRequestFilter() override;
    CloseRequestFilter(const CloseRequestFilter&) = delete;
    CloseRequestFilter& operator=(const CloseRequestFilter&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    QWidget& window_;
    std::uint32_t protocols_ = 0;     // the atom WM_PROTOCOLS
    std::uint32_t deleteWindow_ = 0;  // the atom WM_DELETE_WINDOW
};

}  // namespace quarvane
