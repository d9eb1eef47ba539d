#pragma once

// Answers the next modal box or dialog from inside its own event loop, as a user would.

#include <QApplication>
#include <QTimer>
#include <functional>

namespace quarvane::test {

template <class Modal>
void WhenModalShows(std::function<void(Modal*)> answer) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
        if (auto* modal = qobject_cast<Modal*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(modal);
        }
    });
    poll->start();
}

}  // namespace quarvane::test
