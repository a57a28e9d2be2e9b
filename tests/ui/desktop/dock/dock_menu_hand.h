#pragma once

// Stands in for the user at a modal popup menu: once the menu shows, it
// records where it opened, picks the entry with the given text (if any)
// and closes the menu, so the call that showed the menu returns.

#include <QAction>
#include <QApplication>
#include <QEvent>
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
        m_seen.hand = this;
        qApp->installEventFilter(&m_seen);
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { act(); });
        m_poll.start();
    }
    ~MenuHand() { qApp->removeEventFilter(&m_seen); }
    MenuHand(const MenuHand &) = delete;
    MenuHand &operator=(const MenuHand &) = delete;

    QPointer<QMenu> shown;
    QPoint shown_at;
    QStringList texts;
    bool picked = false;

private:
    // Where and with what a menu opened is taken from its show event: on a
    // busy machine a popup can be closed by a late activation of another
    // window of the test before the poll comes round.
    struct SeenFilter : QObject
    {
        MenuHand *hand = nullptr;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show && !hand->shown)
                if (auto *menu = qobject_cast<QMenu *>(watched); menu && menu->isWindow())
                    hand->note(menu);
            return false;
        }
    };

    void note(QMenu *menu)
    {
        shown = menu;
        shown_at = menu->pos();
        for (QAction *action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    }

    void act()
    {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!popup || (shown && popup != shown))
            return;
        m_poll.stop();
        if (!shown)
            note(popup);
        for (QAction *action : popup->actions()) {
            if (!m_pick.isEmpty() && action->text() == m_pick && !picked) {
                picked = true;
                action->trigger();
            }
        }
        popup->close();
    }

    QString m_pick;
    SeenFilter m_seen;
    QTimer m_poll;
};

} // namespace kestrune::test
