// Pictures of the history popover for people to look at (written only when
// KESTRUNE_SHOT_DIR is set): empty, with a card of each style (unread dots,
// a "Resolved" tag, chips, the amber count and the red bell) and with
// settled entries only (slate count, blue bell), as glass over the canvas's
// wallpaper and under a plain theme. The checks
// hold what the pictures rely on: the glass found the wallpaper behind it,
// the window is 496 wide and the cards sit at the content width.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/models.h"
#include "support/event_wait.h"
#include "support/shots.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/styles/palette.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::desktop::FileChangeHistoryPopover;

namespace {

class PopoverShots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("popover_shots"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        core::VirtualEngine engine(m_db);
        // A bright, varied wallpaper, so the glass has something to show.
        QImage picture(800, 800, QImage::Format_RGB32);
        QPainter painter(&picture);
        QLinearGradient sky(0, 0, 800, 800);
        sky.setColorAt(0.0, QColor(0xF5, 0x9E, 0x0B));
        sky.setColorAt(0.5, QColor(0xDB, 0x27, 0x77));
        sky.setColorAt(1.0, QColor(0x1D, 0x4E, 0xD8));
        painter.fillRect(picture.rect(), sky);
        painter.setBrush(QColor(255, 255, 255, 140));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(300, 300), 140, 140);
        painter.end();
        const QString path = m_dir + QStringLiteral("/wall.png");
        ASSERT_TRUE(picture.save(path));
        engine.update_workspace_wallpaper(*engine.get_active_workspace().id, QStringLiteral("IMAGE"), path);

        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
        ASSERT_TRUE(test::run_events_until([this] {
            m_canvas->repaint();
            return !m_canvas->painter().cached_pixmap().isNull();
        }));
    }

    void TearDown() override
    {
        m_popover.reset();
        m_canvas.reset();
    }

    // One open entry of each attention style and settled ones of the
    // others, as the notices store them: names, places and paths included.
    void seed_one_of_each_style()
    {
        core::VirtualEngine &engine = *m_canvas->engine();
        const QString docs = m_dir + QStringLiteral("/Documents/");
        const auto record = [&](const char *kind, const QString &old_path, const QString &new_path,
                                const char *title, const QString &message, const QStringList &workspaces,
                                const QStringList &folders, bool resolved) {
            engine.record_file_change_event(QLatin1String(kind), old_path, new_path, QLatin1String(title), message,
                                            workspaces, folders, nullptr, resolved);
        };
        record("moved", docs + QStringLiteral("Holiday photos"), docs + QStringLiteral("Archive/Holiday photos"),
               "Item Moved", QStringLiteral("Holiday photos was moved. Its icon was updated."),
               {QStringLiteral("Work"), QStringLiteral("work"), QStringLiteral("Photos")}, {}, true);
        record("restored", docs + QStringLiteral("Budget 2026.xlsx"), docs + QStringLiteral("Budget 2026.xlsx"),
               "Item Restored", QStringLiteral("Budget 2026.xlsx is back. Its icon works again."),
               {QStringLiteral("Work")}, {}, true);
        record("missing", docs + QStringLiteral("Old notes.txt"), QString(), "Item Missing",
               QStringLiteral("Old notes.txt was deleted or moved and can't be found."), {QStringLiteral("Home")}, {},
               true);
        record("relink_offer", docs + QStringLiteral("Project plan.docx"),
               docs + QStringLiteral("Plans/Project plan.docx"), "Match Found",
               QStringLiteral("This looks like your missing Project plan.docx (92% match). Relink the old icon "
                              "instead of adding a new one?"),
               {}, {}, false);
        record("missing", docs + QStringLiteral("Report <b>draft</b>.pdf"), QString(), "Item Missing",
               QStringLiteral("Report <b>draft</b>.pdf was deleted or moved and can't be found."),
               {QStringLiteral("Work")}, {QStringLiteral("Inbox")}, false);
        // The older entries have been seen; the two open ones have not.
        engine.mark_all_file_change_events_read();
        record("relink_offer", docs + QStringLiteral("Project plan.docx"),
               docs + QStringLiteral("Plans/Project plan.docx"), "Match Found",
               QStringLiteral("This looks like your missing Project plan.docx (92% match)."), {}, {}, false);
    }

    // Only settled entries: the count chip is slate and the bell blue.
    void seed_settled()
    {
        core::VirtualEngine &engine = *m_canvas->engine();
        const QString docs = m_dir + QStringLiteral("/Documents/");
        engine.record_file_change_event(QStringLiteral("renamed"), docs + QStringLiteral("Draft.txt"),
                                        docs + QStringLiteral("Final.txt"), QStringLiteral("Item Renamed"),
                                        QStringLiteral("Draft.txt was renamed to Final.txt. Its icon was updated."),
                                        {QStringLiteral("Work")}, {}, nullptr, true);
        engine.record_file_change_event(QStringLiteral("reconcile_summary"), QString(), QString(),
                                        QStringLiteral("While Kestrune Was Closed"),
                                        QStringLiteral("While Kestrune was closed: 3 item(s) updated, 0 missing."), {},
                                        {}, nullptr, true);
    }

    // Opens a popover over the wallpaper and returns what the user sees
    // there: the wallpaper with the popover on top.
    QImage open_and_look(const QString &theme)
    {
        ui::styles::set_active_theme(theme);
        m_popover = std::make_unique<FileChangeHistoryPopover>(m_canvas->changes().file_notifier(), nullptr);
        // An empty history lists its empty state.
        m_popover->refresh_events();
        m_popover->move(m_canvas->mapToGlobal(QPoint(150, 60)));
        m_popover->show();
        QImage seen = m_canvas->grab(QRect(QPoint(150, 60), m_popover->size())).toImage();
        QPainter painter(&seen);
        painter.drawPixmap(0, 0, m_popover->grab());
        painter.end();
        return seen;
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    std::unique_ptr<FileChangeHistoryPopover> m_popover;
};

TEST_F(PopoverShots, OneCardOfEachStyle)
{
    seed_one_of_each_style();
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        SCOPED_TRACE(theme);
        const QImage seen = open_and_look(QLatin1String(theme));
        EXPECT_EQ(seen.width(), 496);
        EXPECT_EQ(m_popover->list_layout()->count(), 6);
        EXPECT_EQ(m_popover->count_badge()->text(), QStringLiteral("3"));
        EXPECT_EQ(m_popover->count_badge()->property("badgeTone").toString(), QStringLiteral("amber"));
        for (int i = 0; i < m_popover->list_layout()->count(); ++i)
            EXPECT_EQ(m_popover->list_layout()->itemAt(i)->widget()->width(), 444);
        EXPECT_EQ(m_popover->_backdrop() != nullptr, QLatin1String(theme) == QLatin1String("liquid_glass"))
            << "glass takes the wallpaper behind it";
        test::save_shot(seen, QStringLiteral("history_popover_cards_%1").arg(QLatin1String(theme)));
        // The settled cards further down, as the user scrolls to them.
        QScrollBar *bar = m_popover->scroll()->verticalScrollBar();
        EXPECT_GT(bar->maximum(), 0) << "six cards need more than the list's 408 px";
        bar->setValue(bar->maximum());
        QImage below = m_canvas->grab(QRect(QPoint(150, 60), m_popover->size())).toImage();
        QPainter painter(&below);
        painter.drawPixmap(0, 0, m_popover->grab());
        painter.end();
        test::save_shot(below, QStringLiteral("history_popover_cards_end_%1").arg(QLatin1String(theme)));
        m_popover->hide();
    }
}

TEST_F(PopoverShots, SettledEntriesOnly)
{
    seed_settled();
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        SCOPED_TRACE(theme);
        const QImage seen = open_and_look(QLatin1String(theme));
        EXPECT_EQ(m_popover->count_badge()->text(), QStringLiteral("2"));
        EXPECT_EQ(m_popover->count_badge()->property("badgeTone").toString(), QStringLiteral("slate"));
        test::save_shot(seen, QStringLiteral("history_popover_settled_%1").arg(QLatin1String(theme)));
        m_popover->hide();
    }
}

TEST_F(PopoverShots, Empty)
{
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        SCOPED_TRACE(theme);
        const QImage seen = open_and_look(QLatin1String(theme));
        EXPECT_EQ(seen.width(), 496);
        EXPECT_GE(m_popover->scroll()->height(), 98);
        test::save_shot(seen, QStringLiteral("history_popover_empty_%1").arg(QLatin1String(theme)));
        m_popover->hide();
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
