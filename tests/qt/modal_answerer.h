#pragma once

// Answers the next modal box, dialog or popup menu from inside its own event loop, as
// a user would.

#include <QApplication>
#include <QTimer>
#include <functional>

namespace quarvane::test {

// Polls `find` until it gives a `Shown`, then hands it to `answer`, once.
template <class Shown>
void WhenShows(QWidget* (*find)(), std::function<void(Shown*)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, find, answer = std::move(answer)] {
        if (auto* shown = qobject_cast<Shown*>(find())) {
            poll->stop();
            poll->deleteLater();
            answer(shown);
        }
    });
    poll->start();
}

template <class Modal>
void WhenModalShows(std::function<void(Modal*)> answer) {
    WhenShows<Modal>(&QApplication::activeModalWidget, std::move(answer));
}

template <class Popup>
void WhenPopupShows(std::function<void(Popup*)> answer) {
    WhenShows<Popup>(&QApplication::activePopupWidget, std::move(answer));
}

}  // namespace quarvane::test
