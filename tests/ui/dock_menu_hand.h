#pragma once

// Stands in for the user at a modal popup menu: once the menu shows, it
// records where it opened, picks the entry with the given text (if any)
// and closes the menu, so the call that showed the menu returns.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QTimer>

namespace kestrune::test {

class MenuHand
{
public:
    // `pick`: the text of the entry to trigger; empty picks nothing.
    explicit MenuHand(QString pick = QString())
        : m_pick(std::move(pick))
    {
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { act(); });
        m_poll.start();
    }

    QPointer<QMenu> shown;
    QPoint shown_at;
    QStringList texts;
    bool picked = false;

private:
    void act()
    {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popup || shown)
            return;
        m_poll.stop();
        shown = popup;
        shown_at = popup->pos();
        for (QAction *action : popup->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
            if (!m_pick.isEmpty() && action->text() == m_pick && !picked) {
                picked = true;
                action->trigger();
            }
        }
        popup->close();
    }

    QString m_pick;
    QTimer m_poll;
};

} // namespace kestrune::test
