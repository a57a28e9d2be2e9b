// New items shown as new icons without a rebuild of the others: a large drop
// of files and a batch add put their icons on the canvas a slice at a time,
// the icons already there keep their widgets, and a reload or a workspace
// switch while slices are still to come shows every item once, of the
// shown workspace only.

#include "support/event_wait.h"
#include "ui/desktop/canvas/canvas_stage.h"
#include "ui/desktop/drops/drop_preparer.h"
#include "ui/styles/palette.h"

#include <QDropEvent>
#include <QMimeData>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using test::CanvasStage;

// Enough icons that making them takes more than one slice.
constexpr int kMany = 300;

class CanvasAddedIcons : public CanvasStage
{
protected:
    QStringList many_files(const QString &stem)
    {
        QStringList paths;
        for (int index = 0; index < kMany; ++index)
            paths << file(stem + QString::number(index) + QStringLiteral(".txt"));
        return paths;
    }

    // Stored without the canvas knowing, as a batch add writes them.
    QList<DesktopItem> store_many(qint64 workspace)
    {
        QList<core::DesktopItemSpec> specs;
        for (int index = 0; index < kMany; ++index) {
            core::DesktopItemSpec spec;
            spec.workspace_id = workspace;
            spec.item_type = QStringLiteral("FILE");
            spec.name = QStringLiteral("stored %1.txt").arg(index);
            spec.target_path = file(spec.name);
            spec.pos_x = 40 + 112 * (index / 8);
            spec.pos_y = 80 + 116 * (index % 8);
            specs << spec;
        }
        return m_engine->add_desktop_items_batch(specs, true);
    }

    void drop_files(const QStringList &paths, const QPoint &at)
    {
        QMimeData md;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        md.setUrls(urls);
        const auto actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, actions, &md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas(), &enter);
        QDropEvent event(QPointF(at), actions, &md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas(), &event);
        ASSERT_TRUE(event.isAccepted());
        ASSERT_TRUE(test::run_events_until([&] { return canvas().drops()._drop_preparer()->pending() == 0; }, 20000));
    }

    // Every slice asked for before now has run: a zero timer started now
    // fires after them.
    void run_queued_slices()
    {
        bool reached = false;
        QTimer::singleShot(0, &canvas(), [&reached] { reached = true; });
        ASSERT_TRUE(test::run_events_until([&] { return reached; }));
    }

    // Each icon's item id, in the canvas's order; every id once.
    QList<qint64> shown_ids()
    {
        QList<qint64> ids;
        for (const Icon *icon : canvas()._icon_widgets())
            ids << icon->item().id.value_or(0);
        EXPECT_EQ(QSet<qint64>(ids.cbegin(), ids.cend()).size(), ids.size()) << "an item shown twice";
        return ids;
    }

    // The canvas's item list, in its order; the widgets show those of its
    // items on the canvas's area, each at its stored place.
    QList<qint64> listed_ids()
    {
        QList<qint64> ids;
        for (const ui::desktop::IconItem &item : canvas().icon_pool().items())
            ids << item.id.value_or(0);
        const QRect area = canvas().icon_pool().area();
        QList<qint64> on_area;
        for (const ui::desktop::IconItem &item : canvas().icon_pool().items()) {
            if (item.tile().intersects(area))
                on_area << item.id.value_or(0);
        }
        QList<qint64> shown = shown_ids();
        std::sort(shown.begin(), shown.end());
        std::sort(on_area.begin(), on_area.end());
        EXPECT_EQ(shown, on_area) << "widgets for the items on the area alone";
        return ids;
    }

    QList<qint64> stored_ids(qint64 workspace) const
    {
        QList<qint64> ids;
        for (const DesktopItem &item : m_engine->get_desktop_items(workspace))
            ids << item.id.value_or(0);
        return ids;
    }
};

TEST_F(CanvasAddedIcons, ALargeDropShowsItsIconsWithoutRebuildingTheOthers)
{
    add_file(QStringLiteral("kept a.txt"), {40, 80});
    add_file(QStringLiteral("kept b.txt"), {40, 196});
    const QList<Icon *> before = canvas()._icon_widgets();
    ASSERT_EQ(before.size(), 2);
    const int rebuilds = canvas().reload()._rebuild_count();

    drop_files(many_files(QStringLiteral("dropped ")), {500, 300});
    ASSERT_TRUE(test::run_events_until([&] { return canvas().icon_pool().items().size() == kMany + 2; }));
    run_queued_slices();

    EXPECT_EQ(canvas().reload()._rebuild_count(), rebuilds) << "no reload of every icon";
    EXPECT_EQ(canvas()._icon_widgets().mid(0, 2), before) << "the icons there before keep their widgets";
    EXPECT_EQ(listed_ids(), stored_ids(m_workspace)) << "in the order a reload lists them";
    EXPECT_LT(canvas()._icon_widgets().size(), kMany) << "the items past the screen have none";
    for (const Icon *icon : canvas()._icon_widgets()) {
        const std::optional<DesktopItem> item = stored(icon->item());
        ASSERT_TRUE(item);
        EXPECT_EQ(icon->pos(), QPoint(int(item->pos_x), int(item->pos_y))) << item->name.toStdString();
        EXPECT_TRUE(icon->isVisible()) << item->name.toStdString();
    }
}

TEST_F(CanvasAddedIcons, ABatchAddShowsItsIconsWithoutARebuild)
{
    add_file(QStringLiteral("kept.txt"), {40, 80});
    const int rebuilds = canvas().reload()._rebuild_count();

    const QList<DesktopItem> added = canvas().add_external_items_to_workspace(m_workspace, many_files(QStringLiteral("added ")));
    ASSERT_EQ(added.size(), kMany);
    ASSERT_TRUE(test::run_events_until([&] { return canvas().icon_pool().items().size() == kMany + 1; }));
    run_queued_slices();

    EXPECT_EQ(canvas().reload()._rebuild_count(), rebuilds);
    EXPECT_EQ(listed_ids(), stored_ids(m_workspace));
}

TEST_F(CanvasAddedIcons, AReloadOrASwitchWhileIconsAreStillComingShowsEachItemOnceOfTheShownWorkspace)
{
    struct Row
    {
        const char *name;
        bool switch_away;
    };
    const Row rows[] = {{"a_reload_of_the_same_workspace", false}, {"a_switch_to_another", true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        m_canvas.reset();
        for (const qint64 workspace : {m_workspace, m_other}) {
            for (const DesktopItem &item : m_engine->get_desktop_items(workspace))
                m_engine->delete_desktop_item(*item.id);
        }
        canvas().switch_workspace(m_workspace);
        const QList<DesktopItem> added = store_many(m_workspace);
        m_engine->add_desktop_item(m_other, QStringLiteral("FILE"), QStringLiteral("other.txt"), file(QStringLiteral("other.txt")), 40, 80);

        canvas().reload().show_added_items(added);
        if (row.switch_away)
            canvas().switch_workspace(m_other);
        else
            canvas().load_workspace_icons(false);
        run_queued_slices();

        const qint64 shown = row.switch_away ? m_other : m_workspace;
        EXPECT_EQ(listed_ids(), stored_ids(shown));
    }
}

// Pictures of the canvas after a drop (icons added a slice at a time) and
// after a reload of it from the store, under two themes, for a person to
// hold side by side; made only when a folder for them is named.
TEST_F(CanvasAddedIcons, Pictures)
{
    const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SHOTS_DIR names no folder for pictures";
    add_file(QStringLiteral("kept a.txt"), {40, 80});
    add_file(QStringLiteral("kept b.txt"), {40, 196});
    QStringList paths;
    for (int index = 0; index < 12; ++index)
        paths << file(QStringLiteral("dropped %1.txt").arg(index));
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        ui::styles::set_active_theme(QString::fromLatin1(theme));
        // The dropped items of the last theme go again.
        m_canvas.reset();
        for (const DesktopItem &item : m_engine->get_desktop_items(m_workspace)) {
            if (item.name.startsWith(QLatin1String("dropped")))
                m_engine->delete_desktop_item(*item.id);
        }
        ASSERT_TRUE(test::run_events_until([&] { return canvas().width() == 1920; })) << "fitted to its screen";
        drop_files(paths, {300, 100});
        ASSERT_TRUE(test::run_events_until([&] { return canvas()._icon_widgets().size() == 14; }));
        canvas().grab().save(QStringLiteral("%1/canvas_added_%2.png").arg(shots, QString::fromLatin1(theme)));
        m_canvas.reset();
        ASSERT_TRUE(test::run_events_until([&] { return canvas().width() == 1920; })) << "fitted to its screen";
        canvas().grab().save(QStringLiteral("%1/canvas_reloaded_%2.png").arg(shots, QString::fromLatin1(theme)));
    }
}

} // namespace
} // namespace kestrune
