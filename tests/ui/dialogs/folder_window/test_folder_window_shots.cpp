// Pictures of the virtual folder window for people to look at (written when
// KESTRUNE_SHOT_DIR is set): the three views with a file, a folder, a
// missing entry and web links with and without a favicon, a hovered and a
// selected card, both entry menus and an empty folder, under the glass
// theme and a plain one. The checks pin the sizes and colours the look
// promises.

#include "core/web/web_icons.h"
#include "support/doubles/entry_check_hold.h"
#include "support/event_wait.h"
#include "support/worlds/folder_window_world.h"
#include "support/shots.h"
#include "support/test_pictures.h"
#include "ui/dialogs/folder_window/folder_item_card.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QMimeData>
#include <QSemaphore>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QUrl>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::VirtualFolderWindow;

class FolderWindowShots : public FolderWindowWorld
{
protected:
    void TearDown() override
    {
        ui::styles::set_active_theme(std::nullopt);
        FolderWindowWorld::TearDown();
    }

    void fill()
    {
        QDir(QFileInfo(core::_favicon_cache_path(QStringLiteral("example.com"))).absolutePath()).mkpath(QStringLiteral("."));
        writeFile(core::_favicon_cache_path(QStringLiteral("example.com")), solid_favicon_png(32, 32, Qt::red));
        link(file(QStringLiteral("Quarterly report.pdf"), QByteArray(1536, 'x')));
        link(subfolder(QStringLiteral("Projects")));
        link_missing(QStringLiteral("Old budget with a very long name.xlsx"));
        link(QStringLiteral("https://www.example.com/"), QStringLiteral("Example"));
        link(QStringLiteral("https://uncached.example.org/"), QStringLiteral("No favicon"));
    }

    static QImage shoot(QWidget &widget, const QString &name)
    {
        // A page just switched to lays out once the loop runs.
        QCoreApplication::processEvents();
        const QImage picture = widget.grab().toImage();
        save_shot(picture, name);
        return picture;
    }

    // A card as it shows in its window, over the icon page's background.
    static QImage shoot_card(QWidget &window, QWidget &card, const QString &name)
    {
        QCoreApplication::processEvents();
        const QImage picture = window.grab(QRect(card.mapTo(&window, QPoint(0, 0)), card.size())).toImage();
        save_shot(picture, name);
        return picture;
    }

    // The popup the next `start` opens, grabbed before it closes.
    QImage grab_menu(const std::function<void()> &start)
    {
        QImage picture;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<ui::SmoothMenu *>(QApplication::activePopupWidget());
            if (!menu || !picture.isNull())
                return;
            picture = menu->grab().toImage();
            menu->hide();
        });
        poll.start();
        start();
        return picture;
    }
};

TEST_F(FolderWindowShots, TheWindowUnderTwoThemes)
{
    fill();
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        SCOPED_TRACE(theme.data());
        const QString tag = QString(theme);
        ui::styles::set_active_theme(tag);
        VirtualFolderWindow &window = open();
        // The offscreen screen is smaller than the window: shown at its own size.
        window.resize(860, 580);
        window.show();
        for (const char *mode : {"ICONS", "LIST", "DETAILS"}) {
            window.switch_view_mode(QString::fromLatin1(mode), false);
            const QImage picture = shoot(window, QStringLiteral("folder_window_%1_%2").arg(QString::fromLatin1(mode).toLower(), tag));
            EXPECT_EQ(picture.size(), QSize(860, 580));
        }

        window.switch_view_mode(QStringLiteral("ICONS"), false);
        ASSERT_EQ(window.cards().size(), 5);
        VirtualFolderItemCard *missing = window.cards().at(2);
        EXPECT_EQ(missing->size(), QSize(108, 114));
        const QImage card = shoot_card(window, *missing, QStringLiteral("folder_card_missing_%1").arg(tag));
        // The badge's fill at its centre, the icon's corner left of it.
        EXPECT_EQ(card.pixelColor(84, 14), QColor(QStringLiteral("#64748B")).toRgb()) << "badge fill, beside the mark";
        EXPECT_EQ(missing->caption().count(QLatin1Char('\n')), 1) << "two caption lines";
        int row = -1, col = -1, rs = 0, cs = 0;
        window.grid_layout()->getItemPosition(window.grid_layout()->indexOf(window.cards().at(1)), &row, &col, &rs, &cs);
        EXPECT_EQ(window.cards().at(1)->x() - window.cards().at(0)->x(), 108 + 14) << "spacing 14";

        window._on_card_clicked(window.cards().first());
        const QImage selected = shoot_card(window, *window.cards().first(), QStringLiteral("folder_card_selected_%1").arg(tag));
        EXPECT_EQ(selected.pixelColor(54, 1).name(), QStringLiteral("#3b82f6")) << "2 px selection border";
        window.cards().at(1)->setAttribute(Qt::WA_UnderMouse, true);
        window.cards().at(1)->update();
        shoot_card(window, *window.cards().at(1), QStringLiteral("folder_card_hovered_%1").arg(tag));
        shoot_card(window, *window.cards().at(3), QStringLiteral("folder_card_favicon_%1").arg(tag));
        shoot_card(window, *window.cards().at(4), QStringLiteral("folder_card_globe_%1").arg(tag));

        const QImage card_menu = grab_menu([&] { Q_EMIT window.cards().at(2)->customContextMenuRequested(QPoint(8, 8)); });
        save_shot(card_menu, QStringLiteral("folder_card_menu_%1").arg(tag));
        EXPECT_FALSE(card_menu.isNull());
        window.switch_view_mode(QStringLiteral("DETAILS"), false);
        window.details_table()->selectRow(3);
        const QImage table_menu = grab_menu([&] { window._show_table_context_menu(QPoint(8, 8), window.details_table()); });
        save_shot(table_menu, QStringLiteral("folder_table_menu_%1").arg(tag));
        EXPECT_FALSE(table_menu.isNull());
        EXPECT_EQ(window.details_table()->item(2, 1)->foreground().color().name(), QStringLiteral("#fbbf24"));
    }
}

// While a target is still being looked at on the worker: its entry shows
// what its texts tell, undimmed and without the Missing mark, and takes
// the mark once its answer is in.
TEST_F(FolderWindowShots, WhileATargetIsStillLookedAt)
{
    fill();
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        SCOPED_TRACE(theme.data());
        const QString tag = QString(theme);
        ui::styles::set_active_theme(tag);
        EntryCheckHold hold(QStringLiteral("Old budget with a very long name.xlsx"));
        VirtualFolderWindow window(db, folder, QStringLiteral("Reading"), nullptr, std::make_unique<RecordingPlatform>(&log));
        window.resize(860, 580);
        window.show();
        ASSERT_TRUE(run_events_until([&] { return hold.reached(); }));
        window.switch_view_mode(QStringLiteral("DETAILS"), false);
        shoot(window, QStringLiteral("folder_window_checking_details_%1").arg(tag));
        EXPECT_EQ(window.details_table()->item(2, 1)->text(), QStringLiteral("Excel Spreadsheet"));
        window.switch_view_mode(QStringLiteral("ICONS"), false);
        shoot(window, QStringLiteral("folder_window_checking_icons_%1").arg(tag));
        EXPECT_FALSE(window.cards().at(2)->is_missing());

        QSignalSpy checked(&window, &VirtualFolderWindow::entries_checked);
        hold.release();
        ASSERT_TRUE(checked.wait(10000));
        shoot(window, QStringLiteral("folder_window_checked_icons_%1").arg(tag));
        EXPECT_TRUE(window.cards().at(2)->is_missing());
        window.switch_view_mode(QStringLiteral("DETAILS"), false);
        EXPECT_EQ(window.details_table()->item(2, 1)->text(), QStringLiteral("\u26A0 Missing"));
    }
}

// A card wears the same look whether it was there when the window first
// showed or was made later, as the icon page came up: a selected one has
// the grid's 2 px border either way.
TEST_F(FolderWindowShots, ACardLooksTheSameWhenEverItWasMade)
{
    QStringList paths;
    for (int index = 0; index < 60; ++index)
        paths << file(QStringLiteral("c%1.txt").arg(index, 3, 10, QLatin1Char('0')));
    engine->link_paths_to_virtual_folder(folder, paths);
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        SCOPED_TRACE(theme.data());
        const QString tag = QString(theme);
        ui::styles::set_active_theme(tag);
        QList<QImage> rest;
        QList<QImage> selected;
        for (const bool icons_at_show : {true, false}) {
            SCOPED_TRACE(icons_at_show ? "made before the first show" : "made after it");
            VirtualFolderWindow &window = open();
            window.resize(860, 580);
            if (icons_at_show)
                window.switch_view_mode(QStringLiteral("ICONS"), false);
            window.show();
            QCoreApplication::processEvents();
            window.switch_view_mode(QStringLiteral("ICONS"), false);
            ASSERT_FALSE(window.cards().isEmpty());
            VirtualFolderItemCard *card = window.cards().first();
            const QString when = icons_at_show ? QStringLiteral("before") : QStringLiteral("after");
            rest << shoot_card(window, *card, QStringLiteral("folder_card_made_%1_show_%2").arg(when, tag));
            window._on_card_clicked(card);
            selected << shoot_card(window, *card, QStringLiteral("folder_card_selected_made_%1_show_%2").arg(when, tag));
            EXPECT_EQ(selected.last().pixelColor(54, 1).name(), QStringLiteral("#3b82f6")) << "2 px selection border";
            EXPECT_EQ(selected.last().pixelColor(54, 0).name(), QStringLiteral("#3b82f6")) << "2 px selection border";
        }
        EXPECT_TRUE(rest.first() == rest.last()) << "the card at rest";
        EXPECT_TRUE(selected.first() == selected.last()) << "the selected card";
    }
}

TEST_F(FolderWindowShots, AnEmptyFolder)
{
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        VirtualFolderWindow &window = open();
        window.resize(860, 580);
        window.switch_view_mode(QStringLiteral("ICONS"), false);
        window.show();
        EXPECT_EQ(shoot(window, QStringLiteral("folder_window_empty_%1").arg(QString(theme))).size(), QSize(860, 580));
    }
}

// A folder whose entries could not be read: the bar with the reason and the
// retry above the empty views, and a status line that does not count.
TEST_F(FolderWindowShots, AFolderThatCouldNotBeRead)
{
    link(file(QStringLiteral("a.txt")));
    sql(QStringLiteral("ALTER TABLE virtual_folder_items RENAME TO parked_items"));
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        SCOPED_TRACE(theme.data());
        const QString tag = QString(theme);
        ui::styles::set_active_theme(tag);
        for (const char *mode : {"DETAILS", "ICONS"}) {
            db->set_setting(QStringLiteral("vf_view_mode"), QString::fromLatin1(mode));
            VirtualFolderWindow window(db, folder, QStringLiteral("Reading"), nullptr,
                                       std::make_unique<RecordingPlatform>(&log));
            window.resize(860, 580);
            window.show();
            ASSERT_TRUE(run_events_until([&window] { return window.pending_drops() == 0; }, 60000));
            ASSERT_TRUE(window.read_failure_bar()->isVisible());
            const QImage picture = shoot(
                window, QStringLiteral("folder_window_read_failed_%1_%2").arg(QString::fromLatin1(mode).toLower(), tag));
            EXPECT_EQ(picture.size(), QSize(860, 580));
            // The frame's red edge, which no theme recolours.
            const QPoint edge = window.read_failure_bar()->mapTo(&window, QPoint(window.read_failure_bar()->width() / 2, 0));
            EXPECT_EQ(picture.pixelColor(edge).name(), QStringLiteral("#7f1d1d"));
        }
    }
    sql(QStringLiteral("ALTER TABLE parked_items RENAME TO virtual_folder_items"));
}

// A close asked while a drop is still linked: the window stays, its
// controls greyed and a busy cursor over it, and its status line says it is
// adding the dropped items; it closes once they are in.
TEST_F(FolderWindowShots, ClosingWhileADropIsLinked)
{
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        SCOPED_TRACE(theme.data());
        ui::styles::set_active_theme(QString(theme));
        folder = *engine->create_virtual_folder(workspace, QString(theme)).id;
        fill();
        VirtualFolderWindow &window = open();
        window.resize(860, 580);
        window.show();
        QSemaphore reached;
        QSemaphore go_on;
        window.set_drop_gate([&](VirtualFolderWindow::DropStep step, const std::function<bool()> &) {
            if (step != VirtualFolderWindow::DropStep::Begin)
                return;
            reached.release();
            go_on.acquire();
        });
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file(QStringLiteral("dropped %1.txt").arg(QString(theme))))});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &enter);
        QDropEvent dropped(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &dropped);
        ASSERT_TRUE(reached.tryAcquire(1, 60000));
        QSignalSpy finished(&window, &QDialog::finished);
        window.reject();
        shoot(window, QStringLiteral("folder_window_closing_after_drop_%1").arg(QString(theme)));
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.cursor().shape(), Qt::BusyCursor);
        EXPECT_FALSE(window.btn_select_all()->isEnabled());
        EXPECT_TRUE(window.status_label()->isEnabled());
        EXPECT_TRUE(window.status_label()->text().startsWith(QStringLiteral("Adding the dropped items")));
        go_on.release();
        ASSERT_TRUE(run_events_until([&finished] { return finished.size() == 1; }, 60000));
        EXPECT_EQ(engine->get_files_in_virtual_folder(folder).size(), 6) << "the five and the dropped file";
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
