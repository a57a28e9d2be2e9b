#pragma once

// Stands in for the user at the real Qt message box a call runs modally:
// while alive it watches for the application's visible modal message box
// and acts on the first one once (a picture, a button), so the modal loop
// returns.

#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QTimer>

#include <functional>
#include <utility>

namespace kestrune::test {

class ModalBoxHand
{
public:
    explicit ModalBoxHand(std::function<void(QMessageBox &)> act)
        : m_act(std::move(act))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            m_poll.stop();
            m_seen = true;
            m_act(*box);
        });
        m_poll.start();
    }
    ModalBoxHand(const ModalBoxHand &) = delete;
    ModalBoxHand &operator=(const ModalBoxHand &) = delete;

    // Whether a box came and was acted on.
    bool seen() const { return m_seen; }

private:
    std::function<void(QMessageBox &)> m_act;
    QTimer m_poll;
    bool m_seen = false;
};

} // namespace kestrune::test
