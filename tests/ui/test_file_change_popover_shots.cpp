// Pictures of the history popover for people to look at (written only when
// KESTRUNE_SHOT_DIR is set): empty and with one card of each style, as
// glass over the canvas's wallpaper and under a plain theme. The checks
// hold what the pictures rely on: the glass found the wallpaper behind it,
// the window is 496 wide and the cards sit at the content width.

#include "core/database.h"
#include "core/engine.h"
#include "core/models.h"
#include "support/event_wait.h"
#include "support/shots.h"
#include "support/test_env.h"
#include "ui/desktop/canvas.h"
#include "ui/desktop/file_change_ui.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

using namespace kestrune;
using ui::desktop::EventCard;
using ui::desktop::FileChangeHistoryPopover;

namespace {

// Renders the history popover over a wallpapered canvas, checks its measurements and hands the
// combined picture to save_shot(). SetUp stores a painted wallpaper and waits until the canvas has
// it cached; only then can a popover find something behind it. open_and_look() sets the theme,
// builds a new popover, fills it with cards or the empty state and returns the combined image. The
// popover stays in the fixture, so a test can go on to inspect its layout.
class PopoverShots : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("popover_shots"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        // A short-lived engine used to store the wallpaper before the canvas is made; later steps
        // go through the canvas's own engine.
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
        // Painting has to be finished before the image is saved, and the painter must let go of
        // it.
        painter.end();
        const QString path = m_dir + QStringLiteral("/wall.png");
        // The workspace refers to the wallpaper by path, so the file must exist. A fatal failure
        // in SetUp also keeps the test body from running.
        ASSERT_TRUE(picture.save(path));
        engine.update_workspace_wallpaper(*engine.get_active_workspace().id, QStringLiteral("IMAGE"), path);

        m_canvas = std::make_unique<KestruneCanvas>(m_db);
        m_canvas->show();
        // Repaints on every poll until the canvas holds a cached pixmap, because the wallpaper
        // need not be ready at the first paint.
        ASSERT_TRUE(test::run_events_until([this] {
            m_canvas->repaint();
            return !m_canvas->_cached_pixmap().isNull();
        }));
    }

    void TearDown() override
    {
        // The popover was built on the canvas's file notifier, so it goes before the canvas.
        m_popover.reset();
        m_canvas.reset();
    }

    void seed_one_of_each_style()
    {
        core::VirtualEngine &engine = *m_canvas->engine();
        // Only the entry is recorded; no file of that name is created. The new path is just the
        // old one with ".new" added.
        const auto record = [&](const char *kind, const char *name, bool resolved) {
            const QString path = m_dir + QLatin1Char('/') + QLatin1String(name);
            engine.record_file_change_event(QLatin1String(kind), path, path + QStringLiteral(".new"),
                                            QLatin1String(name), QString(), {}, {}, nullptr, resolved);
        };
        // Five entries from four kinds: "missing" comes twice, once resolved and once open,
        // because the card style is chosen from the kind and the resolved flag together.
        record("moved", "Holiday photos", false);
        record("restored", "Budget 2026.xlsx", false);
        record("missing", "Old notes.txt", true);
        record("relink_offer", "Project plan.docx", false);
        record("missing", "Report draft.pdf", false);
    }

    // A card for each stored entry, with its title and kind, as the list
    // shows them.
    void list_cards()
    {
        for (const core::FileChangeEvent &ev : m_canvas->engine()->list_file_change_events()) {
            auto *card = new EventCard(ui::desktop::_card_style_spec(ev.kind, ev.is_resolved),
                                       m_popover->list_container());
            auto *row = new QHBoxLayout(card);
            row->setContentsMargins(14, 10, 12, 10);
            auto *texts = new QVBoxLayout;
            auto *title = new QLabel(ev.title, card);
            title->setTextFormat(Qt::PlainText);
            title->setStyleSheet(QStringLiteral("font-weight: 600; color: #F8FAFC;"));
            // The resolved entry reads "missing · resolved", while an open one shows its kind
            // alone.
            auto *kind = new QLabel(ev.kind + (ev.is_resolved ? QStringLiteral(" \u00B7 resolved") : QString()), card);
            kind->setObjectName(QStringLiteral("CardPathLabel"));
            texts->addWidget(title);
            texts->addWidget(kind);
            row->addLayout(texts);
            m_popover->list_layout()->addWidget(card);
        }
    }

    // Opens a popover over the wallpaper and returns what the user sees
    // there: the wallpaper with the popover on top.
    QImage open_and_look(const QString &theme, bool with_cards)
    {
        // The theme comes first so that the popover is built under it.
        ui::styles::set_active_theme(theme);
        // The new popover is constructed before the assignment destroys the previous one, so on
        // the second theme both exist for a moment.
        m_popover = std::make_unique<FileChangeHistoryPopover>(m_canvas->file_notifier(), nullptr);
        if (with_cards)
            list_cards();
        else
            m_popover->list_layout()->addWidget(m_popover->_build_empty_state());
        // Placed before it is shown, so it already lies over the wallpaper when it appears.
        m_popover->move(m_canvas->mapToGlobal(QPoint(150, 60)));
        m_popover->show();
        // The same spot in canvas coordinates, read after show() so that the size is the final
        // one. The crop starts at the popover's corner, which is why the popover is then drawn at
        // (0, 0).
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
    // Seeded once; both themes list the same five stored entries.
    seed_one_of_each_style();
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        SCOPED_TRACE(theme);
        const QImage seen = open_and_look(QLatin1String(theme), true);
        EXPECT_EQ(seen.width(), 496);
        EXPECT_EQ(m_popover->list_layout()->count(), 5);
        for (int i = 0; i < m_popover->list_layout()->count(); ++i)
            EXPECT_EQ(m_popover->list_layout()->itemAt(i)->widget()->width(), 444);
        // Compares two truths, so it checks both ways: a backdrop under liquid_glass and none
        // under mica_dark.
        EXPECT_EQ(m_popover->_backdrop() != nullptr, QLatin1String(theme) == QLatin1String("liquid_glass"))
            << "glass takes the wallpaper behind it";
        test::save_shot(seen, QStringLiteral("history_popover_cards_%1").arg(QLatin1String(theme)));
        m_popover->hide();
    }
}

// Nothing is seeded here, and the list holds the popover's own empty-state widget instead of
// cards.
TEST_F(PopoverShots, Empty)
{
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        SCOPED_TRACE(theme);
        const QImage seen = open_and_look(QLatin1String(theme), false);
        EXPECT_EQ(seen.width(), 496);
        // A lower bound, not an exact height: the list area must not collapse when there are no
        // cards.
        EXPECT_GE(m_popover->scroll()->height(), 98);
        test::save_shot(seen, QStringLiteral("history_popover_empty_%1").arg(QLatin1String(theme)));
        m_popover->hide();
    }
}

} // namespace
