#pragma once

// What the drag tests add to the dock stage: mouse events with exact global
// positions, a count of the writes that touch the saved position, and the
// application's override cursors counted by taking them off one by one.

#include "core/storage/sqlite.h"
#include "ui/desktop/dock/dock_stage.h"

#include <QApplication>
#include <QMouseEvent>

namespace kestrune::test {

class DockDragStage : public DockStage
{
protected:
    void SetUp() override
    {
        DockStage::SetUp();
        // Every write of a position row leaves a line, so "nothing written"
        // is seen even when a write would store the same text again.
        m_db->transaction([](core::Connection &conn) {
            conn.execute(QStringLiteral("CREATE TABLE position_writes (what TEXT NOT NULL)"));
            for (const char *op : {"INSERT", "UPDATE", "DELETE"}) {
                const QString row = QLatin1String(op) == QLatin1String("DELETE") ? QStringLiteral("old")
                                                                                  : QStringLiteral("new");
                conn.execute(QStringLiteral("CREATE TRIGGER log_%1 AFTER %1 ON user_settings WHEN %2.key IN "
                                            "('dock_pos_x', 'dock_pos_y') BEGIN INSERT INTO position_writes "
                                            "VALUES ('%1 ' || %2.key); END")
                                 .arg(QLatin1String(op), row));
            }
        });
    }

    void TearDown() override
    {
        pop_override_cursors();
        DockStage::TearDown();
    }

    // Builds an unlocked dock; it stands at the centred place unless a
    // position was stored before.
    ui::KestruneDock &unlocked_dock()
    {
        set(QStringLiteral("dock_lock_center"), QStringLiteral("false"));
        return dock();
    }

    // Sends a mouse event at the global point; true when it was accepted.
    static bool send(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
                     Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
    static bool press(QWidget *target, const QPoint &global, Qt::MouseButton button = Qt::LeftButton)
    {
        return send(target, QEvent::MouseButtonPress, global, button, button);
    }
    static bool move_to(QWidget *target, const QPoint &global, Qt::MouseButtons held = Qt::LeftButton)
    {
        return send(target, QEvent::MouseMove, global, Qt::NoButton, held);
    }
    static bool release(QWidget *target, const QPoint &global, Qt::MouseButton button = Qt::LeftButton)
    {
        return send(target, QEvent::MouseButtonRelease, global, button, Qt::NoButton);
    }

    // A point on the dock's own surface that no child takes: the band
    // below the capsule under glass, the capsule's left margin otherwise.
    static QPoint bare_point(const ui::KestruneDock &dock) { return dock.mapToGlobal(QPoint(4, 20)); }

    // The override cursors now set, counted by taking each one off.
    static int pop_override_cursors()
    {
        int count = 0;
        while (QGuiApplication::overrideCursor() && count < 100) {
            QGuiApplication::restoreOverrideCursor();
            ++count;
        }
        return count;
    }

    static Qt::CursorShape override_shape()
    {
        const QCursor *cursor = QGuiApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::BitmapCursor;
    }

    QStringList position_writes()
    {
        return m_db->connection([](core::Connection &conn) {
            QStringList lines;
            for (const auto &row : conn.query_all(QStringLiteral("SELECT what FROM position_writes ORDER BY rowid")))
                lines << row.value(QStringLiteral("what")).toString();
            return lines;
        });
    }

    // The centred place a release snaps back to on the stage's screen.
    QPoint centre(const ui::KestruneDock &dock) const
    {
        return QPoint(std::max(10, (m_screen->available.width() - dock.width()) / 2) + m_screen->available.x(),
                      m_screen->available.y() + 8);
    }
};

} // namespace kestrune::test
