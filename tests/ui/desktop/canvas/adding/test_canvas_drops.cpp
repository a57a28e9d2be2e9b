// Drops onto a real canvas through real QMimeData and the canvas's own drag
// and drop handlers: files and web addresses onto the wallpaper, into a
// fence or onto a virtual-folder icon, and fence tiles moved into another
// folder or back onto the desktop. Only a drag this program started may
// move a tile; a path on another machine is refused untouched.

#include "core/web/web_icons.h"
#include "support/event_wait.h"
#include "ui/desktop/canvas/canvas_stage.h"
#include "ui/desktop/canvas/items/icon_places.h"
#include "ui/desktop/canvas/items/place_writer.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/canvas/toast_probe.h"
#include "ui/desktop/drops/drop_preparer.h"
#include "ui/desktop/fence/fence.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using test::CanvasStage;

// The tests build mime data, send hand-made enter, move and drop events straight to the canvas,
// and then compare what the engine stored, what the canvas shows and what the toast says. Files
// are read on a worker, so the shared drop helper runs the event loop until the drop preparer is
// idle before a test looks at results. Whether a drag counts as this program's own comes from a
// probe that reads m_drag_source, so a test sets that before it sends events. It starts out null,
// which makes a drag foreign by default.
const QString kTileFormat = QString::fromLatin1(ui::desktop::FENCE_TILE_MIME);

// The payload is the folder id and the entry id as decimal text with a colon between, so tile(3,
// 4) carries "3:4". Passing existing mime data adds the tile format beside its addresses. The
// result belongs to whoever takes it; drop() and hover() do.
QMimeData *tile(qint64 folder, qint64 file, QMimeData *md = new QMimeData)
{
    md->setData(kTileFormat, QByteArray::number(folder) + ':' + QByteArray::number(file));
    return md;
}

QMimeData *text_data(const QString &text)
{
    // Sets the text format alone, without a URL list, so the canvas has to judge the text itself.
    auto *md = new QMimeData;
    md->setText(text);
    return md;
}

QMimeData *url_data(const QString &url)
{
    auto *md = new QMimeData;
    // The string is parsed as a URL and needs its scheme. Plain local paths go through files()
    // instead.
    md->setUrls({QUrl(url)});
    return md;
}

// Fixture for the drop tests: it replaces the drag source lookup and turns favicon fetching off
// for the length of a test, and puts both back in TearDown.
class CanvasDrops : public CanvasStage
{
protected:
    void SetUp() override
    {
        CanvasStage::SetUp();
        // No favicon fetch leaves the test.
        m_favicons_were_on = core::is_favicon_fetching_enabled();
        // The switch is set through a free function and not on the stage, so its former value is
        // kept for TearDown; otherwise the setting would carry over into later tests.
        core::set_favicon_fetching_enabled(false);
        m_source = new QWidget; // stands in for a fence that started a drag
        // An event built by hand has no running drag behind it and so no source widget. The probe
        // supplies one. It reads m_drag_source at each call, so from_this_program() takes effect
        // at any time before the events are sent.
        ui::desktop::CanvasDrops::_set_drag_source_probe([this](const QDropEvent *) { return m_drag_source.data(); });
    }

    void TearDown() override
    {
        // The probe captured this fixture, so it has to go before the fixture does; a later call
        // would reach a dead object.
        ui::desktop::CanvasDrops::_set_drag_source_probe({});
        delete m_source.data();
        core::set_favicon_fetching_enabled(m_favicons_were_on);
        CanvasStage::TearDown();
    }

    // The drag comes from a widget of this program (or from elsewhere).
    void from_this_program(bool own) { m_drag_source = own ? m_source.data() : nullptr; }

    static QMimeData *files(const QStringList &paths)
    {
        auto *md = new QMimeData;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        md->setUrls(urls);
        return md;
    }

    // What the canvas left on the event. It says nothing about whether an item was stored: a drop
    // can be accepted and add nothing.
    struct Outcome
    {
        bool accepted;
        Qt::DropAction action;
    };

    // As a drag ends over the canvas: Qt hands the drop only to the widget
    // that accepted the drag's entry.
    Outcome drop(QMimeData *md, const QPoint &at)
    {
        // Takes over the mime data. The events merely borrow the pointer, so it must live until
        // the last of them was handled.
        const std::unique_ptr<QMimeData> owned(md);
        const auto actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas(), &enter);
        QDragMoveEvent move(at, actions, md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas(), &move);
        QDropEvent event(QPointF(at), actions, md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas(), &event);
        // Files dropped on the wallpaper are read on the drop worker and
        // carried out when that answers.
        EXPECT_TRUE(test::run_events_until([&] { return canvas().drops()._drop_preparer()->pending() == 0; }));
        // The canvas gave its verdict while sendEvent() ran; the wait above is there so that
        // stored items, icons and toast are ready when the caller looks.
        return {event.isAccepted(), event.dropAction()};
    }

    // Enter and move must agree; the outcome of both.
    Outcome hover(QMimeData *md, const QPoint &at)
    {
        // Owned here as in drop(), so a test passes freshly made data and does not free it.
        const std::unique_ptr<QMimeData> owned(md);
        const auto actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas(), &enter);
        QDragMoveEvent move(at, actions, md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas(), &move);
        EXPECT_EQ(enter.isAccepted(), move.isAccepted());
        EXPECT_EQ(enter.dropAction(), move.dropAction());
        // The drag leaves again, so no later test's drop goes to this canvas.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&canvas(), &leave);
        return {move.isAccepted(), move.dropAction()};
    }

    // Asks the engine anew at each call, so it shows what is stored and not what the canvas
    // displays.
    QList<DesktopItem> items() const { return m_engine->get_desktop_items(m_workspace); }

    // Returns a copy of the first item with that exact name, or nothing when none has it.
    std::optional<DesktopItem> item_named(const QString &name) const
    {
        for (const DesktopItem &item : items()) {
            if (item.name == name)
                return item;
        }
        return std::nullopt;
    }

    QStringList item_names() const
    {
        QStringList names;
        for (const DesktopItem &item : items())
            names << item.name;
        return names;
    }

    // Makes the folder without an icon on the desktop, so items() stays empty; tests that need an
    // icon to drop on use add_folder().
    qint64 folder(const QString &name) { return *m_engine->create_virtual_folder(m_workspace, name).id; }

    // A file linked into a folder; its entry's id.
    qint64 entry(qint64 folder_id, const QString &name)
    {
        // The file is created first and then linked. The id returned is the second number a tile
        // carries.
        return *m_engine->link_path_to_virtual_folder(folder_id, file(name));
    }

    // Names come in the engine's order, and the tests compare them in that order.
    QStringList entries(qint64 folder_id) const
    {
        QStringList names;
        for (const core::FileRecord &record : m_engine->get_files_in_virtual_folder(folder_id))
            names << record.filename;
        return names;
    }

    QPointer<QWidget> m_source;
    // Null stands for a drag from another program.
    QPointer<QWidget> m_drag_source;
    bool m_favicons_were_on = true;
};

// ---- accepting a drag -----------------------------------------------------

struct HoverRow
{
    const char *name;
    // A maker and not a pointer: hover() frees the data it is given, so each run of a row needs
    // its own.
    std::function<QMimeData *()> data;
    bool own_source;
    bool accepted;
    Qt::DropAction action; // when accepted
};

// Found by GoogleTest through its name, so a failing row is reported by its name and not as the
// raw bytes of the struct.
void PrintTo(const HoverRow &row, std::ostream *os) { *os << row.name; }

class DragHover : public CanvasDrops, public ::testing::WithParamInterface<HoverRow>
{
};

TEST_P(DragHover, EnterAndMoveDecideAlike)
{
    const HoverRow &row = GetParam();
    // Has to come before hover(), since the canvas may ask for the source as soon as the drag
    // enters.
    from_this_program(row.own_source);
    const Outcome outcome = hover(row.data(), {500, 300});
    EXPECT_EQ(outcome.accepted, row.accepted);
    // A refused drag has no meaningful action, so the action column is compared for accepted rows
    // alone.
    if (row.accepted) {
        EXPECT_EQ(outcome.action, row.action);
    }
}

// The tile rows belong together: "3:4" from this program is a move, the same tile from elsewhere
// is refused, and with a file address beside it the foreign drag is accepted as a copy. Folder id
// 0 makes a tile malformed even when the source is right.
INSTANTIATE_TEST_SUITE_P(
    Rows, DragHover,
    ::testing::Values(
        HoverRow{"a_file", [] { return url_data(QStringLiteral("file:///tmp/a.txt")); }, false, true, Qt::CopyAction},
        HoverRow{"an_ftp_address_of_any_scheme", [] { return url_data(QStringLiteral("ftp://a.org/x")); }, false, true,
                 Qt::CopyAction},
        HoverRow{"text_that_is_an_address", [] { return text_data(QStringLiteral("  HTTPS://a.org ")); }, false, true,
                 Qt::CopyAction},
        HoverRow{"plain_text", [] { return text_data(QStringLiteral("hello")); }, false, false, Qt::IgnoreAction},
        HoverRow{"a_dock_workspace_button",
                 [] {
                     auto *md = new QMimeData;
                     // Own source is true in this row, so the refusal rests on the format and not
                     // on where the drag came from.
                     md->setData(QStringLiteral("application/x-kestrune-dock-workspace"), "3");
                     return md;
                 },
                 true, false, Qt::IgnoreAction},
        HoverRow{"a_tile_of_this_program", [] { return tile(3, 4); }, true, true, Qt::MoveAction},
        HoverRow{"a_malformed_tile", [] { return tile(0, 4); }, true, false, Qt::IgnoreAction},
        HoverRow{"a_tile_from_another_program", [] { return tile(3, 4); }, false, false,
                 Qt::IgnoreAction},
        HoverRow{"a_foreign_tile_is_judged_by_its_urls",
                 [] { return tile(3, 4, url_data(QStringLiteral("file:///tmp/a.txt"))); }, false, true,
                 Qt::CopyAction}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- files and addresses onto the wallpaper -------------------------------

TEST_F(CanvasDrops, ThreeFilesStandOneRowApartBelowTheDropPoint)
{
    const QStringList paths{file(QStringLiteral("a.txt")), file(QStringLiteral("b.txt")),
                            file(QStringLiteral("c.txt"))};

    const Outcome outcome = drop(files(paths), {500, 300});

    EXPECT_TRUE(outcome.accepted);
    const QList<DesktopItem> made = items();
    ASSERT_EQ(made.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // The stored target is the resolved path. Comparing with the raw path would fail where the
        // test's directory is itself reached through a link.
        EXPECT_EQ(made[i].target_path, QFileInfo(paths[i]).canonicalFilePath());
        EXPECT_EQ(made[i].item_type, QStringLiteral("FILE"));
        // Same x, and y grows by 116 for each file in the order of the drag: 300, 416, 532. The
        // first file stands exactly at the drop point.
        EXPECT_EQ(QPoint(int(made[i].pos_x), int(made[i].pos_y)), QPoint(500, 300 + 116 * i));
    }
    // The icons are shown at once; an added item gets no toast.
    EXPECT_EQ(canvas()._icon_widgets().size(), 3);
    EXPECT_EQ(canvas().toasts().text(), QString());
}

// A drop right after a load that moved icons off each other's places is
// placed once those places are stored: the dropped icon never takes the
// slot of an icon the load moved, even when dropped right there.
TEST_F(CanvasDrops, ADropRightAfterALoadThatMovedIconsTakesNoMovedIconsSlot)
{
    canvas();
    QList<DesktopItem> stacked;
    // Three items stored at one place, so the load has to move two of them.
    for (const char *name : {"kept.txt", "moved_a.txt", "moved_b.txt"})
        stacked << add_file(QString::fromLatin1(name), {40, 80});
    // Holds back the writing of the moved places, so the drop meets icons whose shown and stored
    // places differ.
    canvas().place_writer()._hold_blocks_until_awaited(true);
    canvas().load_workspace_icons();
    ASSERT_TRUE(icon_of(QStringLiteral("moved_a.txt")) && icon_of(QStringLiteral("moved_b.txt")));
    const QPoint moved_to = icon_of(QStringLiteral("moved_a.txt"))->pos();
    // These checks guard the setup: if the load moved nothing, or had already stored the new
    // places, the rest of the test would prove nothing.
    ASSERT_NE(moved_to, QPoint(40, 80));
    ASSERT_EQ(stored(stacked[1])->pos_x, 40) << "the moved places are not stored yet";

    // Dropped exactly where moved_a.txt is shown. Going by the stored places, which still say
    // 40,80, that spot would look free.
    const Outcome outcome = drop(files({file(QStringLiteral("new.txt"))}), moved_to);

    EXPECT_TRUE(outcome.accepted);
    const std::optional<DesktopItem> added = item_named(QStringLiteral("new.txt"));
    ASSERT_TRUE(added);
    ui::desktop::IconPositions shown;
    for (const char *name : {"kept.txt", "moved_a.txt", "moved_b.txt"}) {
        const QPoint at = icon_of(QString::fromLatin1(name))->pos();
        shown.emplace(at.x(), at.y());
    }
    // Checked against the places the icons have on screen, not against those in the store.
    EXPECT_FALSE(ui::desktop::is_place_taken(int(added->pos_x), int(added->pos_y), shown))
        << "dropped at " << added->pos_x << "," << added->pos_y << " over a moved icon at " << moved_to.x() << ","
        << moved_to.y();
    // Points are compared as text such as "40,80" so that a failure prints readable numbers.
    const auto text = [](int x, int y) { return QStringLiteral("%1,%2").arg(x).arg(y).toStdString(); };
    // By now the held places must have been written too, so the store and the screen agree for all
    // three icons.
    for (const DesktopItem &item : stacked) {
        const QPoint shown_at = icon_of(item.name)->pos();
        EXPECT_EQ(text(int(stored(item)->pos_x), int(stored(item)->pos_y)), text(shown_at.x(), shown_at.y()))
            << "stored where it is shown: " << item.name.toStdString();
    }
}

// The drop event returns before anything is read: the files are read on the
// drop worker and the result comes back by signal, then one write.
TEST_F(CanvasDrops, AFileDropReturnsAtOnceAndIsCarriedOutWhenItsReadArrives)
{
    const QString a = file(QStringLiteral("a.txt"));
    // Attached before the drop, so the signal cannot be missed.
    QSignalSpy read(canvas().drops()._drop_preparer(), &ui::desktop::DropPreparer::carried_out);
    const std::unique_ptr<QMimeData> md(files({a}));
    const auto actions = Qt::CopyAction | Qt::MoveAction;
    // The events are sent by hand because drop() would wait for the worker and hide the state in
    // between.
    QDragEnterEvent enter(QPoint(500, 300), actions, md.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas(), &enter);
    QDropEvent event(QPointF(500, 300), actions, md.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&canvas(), &event);

    EXPECT_TRUE(event.isAccepted());
    EXPECT_TRUE(items().isEmpty()) << "nothing is written before the read answers";
    EXPECT_EQ(canvas().drops()._drop_preparer()->pending(), 1);
    // The wait runs the event loop, which lets the worker's answer in. It gives up after five
    // seconds.
    ASSERT_TRUE(read.wait(5000));
    ASSERT_EQ(items().size(), 1);
    EXPECT_EQ(items().front().target_path, QFileInfo(a).canonicalFilePath());
    EXPECT_EQ(canvas()._icon_widgets().size(), 1);
}

// A second drop is read only once the first was written, so it sees the
// first's items: the same file twice in quick drops is added once.
TEST_F(CanvasDrops, QuickDropsAreReadOneAfterTheOther)
{
    const QString a = file(QStringLiteral("a.txt"));
    const auto actions = Qt::CopyAction | Qt::MoveAction;
    for (int i = 0; i < 2; ++i) {
        // The mime data is freed at the end of each pass, with no event loop run in between, so a
        // drop still waiting its turn cannot lean on it.
        const std::unique_ptr<QMimeData> md(files({a}));
        QDragEnterEvent enter(QPoint(500, 300), actions, md.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas(), &enter);
        QDropEvent event(QPointF(500, 300), actions, md.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas(), &event);
    }
    ASSERT_TRUE(test::run_events_until([&] { return canvas().drops()._drop_preparer()->pending() == 0; }));
    // One item and a duplicate toast together show that the second read saw what the first drop
    // had written.
    EXPECT_EQ(item_names(), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Already Exists\n'a.txt' is already on this workspace."));
}

TEST_F(CanvasDrops, OnlyADropThatAddedAsksForTheDeferredWatcherSync)
{
    const QString a = file(QStringLiteral("a.txt"));
    canvas().changes()._start_target_watcher();
    QTimer *sync = canvas().changes()._watcher_sync_timer();
    ASSERT_NE(sync, nullptr);
    // An idle timer is the starting point; without it the check after the drop would not show who
    // started it.
    ASSERT_FALSE(sync->isActive());

    drop(files({a}), {500, 300});
    EXPECT_TRUE(sync->isActive());
    EXPECT_EQ(sync->interval(), 60);

    // A drop of duplicates only adds nothing and asks for nothing.
    sync->stop();
    // The timer was stopped by hand just before, so if it is active after this drop, this drop
    // started it.
    drop(files({a}), {500, 300});
    EXPECT_FALSE(sync->isActive());
}

TEST_F(CanvasDrops, DuplicatesAreNamedOnceAlsoWhenOthersWereAdded)
{
    const QString notes = file(QStringLiteral("notes.txt"));
    const QString todo = file(QStringLiteral("todo.txt"));
    // Stored under the name "notes", without the suffix, while the toast below says 'notes.txt':
    // the message names the file and not the item.
    m_engine->add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("notes"), notes, 40, 80);
    m_engine->add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("todo"), todo, 152, 80);
    const QString link = m_dir + QStringLiteral("/notes-link");
    ASSERT_TRUE(QFile::link(notes, link));

    // Reached through a link: one duplicate, nothing added.
    drop(files({link}), {500, 300});
    EXPECT_EQ(items().size(), 2);
    // The drag carried notes-link, but the match and the name in the toast are those of the file
    // it points to.
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Already Exists\n'notes.txt' is already on this workspace."));

    // Two duplicates and one new file: the new one is added all the same.
    drop(files({notes, file(QStringLiteral("new.txt")), todo}), {500, 300});
    // Two items were there and one is new. With more than one duplicate the toast gives their
    // number instead of a name.
    EXPECT_EQ(items().size(), 3);
    EXPECT_TRUE(item_named(QStringLiteral("new.txt")).has_value());
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Already Exists\n2 items already exist on this workspace."));
}

TEST_F(CanvasDrops, TheSameFileTwiceInOneDragIsAddedOnce)
{
    const QString a = file(QStringLiteral("a.txt"));
    // The workspace starts empty, so the second path can only be a duplicate of the first one in
    // the same drag.
    drop(files({a, a}), {500, 300});
    EXPECT_EQ(items().size(), 1);
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Already Exists\n'a.txt' is already on this workspace."));
}

TEST_F(CanvasDrops, ADuplicateNameShowsAsPlainText)
{
    // The name holds tags and an entity. Read as rich text, the label would show bold letters and
    // a bare ampersand instead of the real name.
    const QString odd = file(QStringLiteral("<b>x<b> &amp;.txt"));
    drop(files({odd}), {500, 300});
    drop(files({odd}), {500, 300});

    const QString message = QStringLiteral("'<b>x<b> &amp;.txt' is already on this workspace.");
    const QLabel *shown = test::label_showing(*canvas().toasts().widget(), message);
    ASSERT_NE(shown, nullptr) << canvas().toasts().text().toStdString();
    // Set explicitly, because a QLabel by default guesses the format from its text and could take
    // this name for markup.
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
}

// The link is stored as the file it points to and under that file's name; the bundle is stored
// with the path it was dropped with and loses its .app suffix in the name.
TEST_F(CanvasDrops, ALinkAndABundleKeepTheirOwnPaths)
{
    const QString notes = file(QStringLiteral("notes.txt"));
    const QString link = m_dir + QStringLiteral("/notes-link");
    ASSERT_TRUE(QFile::link(notes, link));
    const QString bundle = m_dir + QStringLiteral("/Calendar.app");
    // The bundle is a plain directory with a Contents directory inside; mkpath() makes both.
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents")));

    drop(files({link, bundle}), {500, 300});

    const std::optional<DesktopItem> note = item_named(QStringLiteral("notes.txt"));
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->target_path, QFileInfo(notes).canonicalFilePath());
    const std::optional<DesktopItem> app = item_named(QStringLiteral("Calendar"));
    ASSERT_TRUE(app.has_value()) << item_names().join(u',').toStdString();
    EXPECT_EQ(app->item_type, QStringLiteral("APP"));
    EXPECT_EQ(app->target_path, bundle);
}

TEST_F(CanvasDrops, ABrowserLinkMakesOneWebItem)
{
    auto *md = url_data(QStringLiteral("https://example.com/page"));
    // The same address is present both as a URL and as text, and must still give a single item.
    md->setText(QStringLiteral("https://example.com/page"));

    EXPECT_TRUE(drop(md, {500, 300}).accepted);

    const QList<DesktopItem> made = items();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0].item_type, QStringLiteral("LINK"));
    EXPECT_EQ(made[0].target_path, QStringLiteral("https://example.com/page"));
    EXPECT_EQ(made[0].name, core::suggest_title_from_url(QStringLiteral("https://example.com/page")));
    EXPECT_EQ(QPoint(int(made[0].pos_x), int(made[0].pos_y)), QPoint(500, 300));

    // The same address again, in other letters, is a duplicate.
    drop(text_data(QStringLiteral("  HTTPS://EXAMPLE.com/page ")), {800, 300});
    EXPECT_EQ(items().size(), 1);
    EXPECT_TRUE(canvas().toasts().text().startsWith(QStringLiteral("Already Exists\n")));
}

TEST_F(CanvasDrops, DropsThatBringNothingUsable)
{
    struct Row
    {
        const char *name;
        std::function<QMimeData *()> data;
        // The event's flag after the drop. True here does not mean that something was stored, as
        // the checks in the loop show.
        bool accepted;
    } rows[] = {
        // Skipped after normalising, yet accepted, without a toast.
        {"text_of_two_lines", [] { return text_data(QStringLiteral("https://a.org/\nsecond line")); }, true},
        // Accepted while it moves, but its drop is not.
        {"ftp_only", [] { return url_data(QStringLiteral("ftp://a.org/x")); }, false},
        // Never resolved or tested: refused, nothing stored.
        {"a_path_on_another_machine", [] { return url_data(QStringLiteral("file://server/share/doc.txt")); }, true},
        {"a_foreign_tile_alone", [] { return tile(3, 4); }, false},
    };
    // The rows share one canvas, which works because each must leave it without items or toast;
    // one that fails can make later rows fail too.
    for (const Row &row : rows) {
        EXPECT_EQ(drop(row.data(), {500, 300}).accepted, row.accepted) << row.name;
        EXPECT_TRUE(items().isEmpty()) << row.name;
        EXPECT_EQ(canvas().toasts().text(), QString()) << row.name;
    }
}

// ---- files and addresses into a folder ------------------------------------

TEST_F(CanvasDrops, FilesDroppedOnAFenceAreLinkedIntoItsFolder)
{
    const qint64 docs = folder(QStringLiteral("Docs"));
    // The fence covers x from 400 to 799 and y from 100 to 399, so the drops at 500,250 land
    // inside it.
    QPointer<Fence> fence = add_fence(QRect(400, 100, 400, 300), docs, QStringLiteral("Docs"));
    const QStringList paths{file(QStringLiteral("a.txt")), file(QStringLiteral("b.txt"))};

    EXPECT_TRUE(drop(files(paths), {500, 250}).accepted);

    EXPECT_EQ(entries(docs), (QStringList{"a.txt", "b.txt"}));
    EXPECT_TRUE(items().isEmpty());
    ASSERT_TRUE(fence);
    // The open fence must show the new entries as well, not just the engine.
    EXPECT_EQ(fence->entry_names(), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Added to Virtual Folder\nAdded 2 item(s) to 'Docs'."));

    // Every link refused: still accepted, no toast, the desktop untouched.
    canvas().toasts().widget()->hide();
    // The earlier toast was hidden first; otherwise its text could be mistaken for one from this
    // drop. gone.txt was not created, so there is nothing to link.
    EXPECT_TRUE(drop(files({m_dir + QStringLiteral("/gone.txt")}), {500, 250}).accepted);
    EXPECT_EQ(canvas().toasts().text(), QString());
    EXPECT_TRUE(items().isEmpty());
}

TEST_F(CanvasDrops, AFolderIconCountsOnlyWhatTheEngineLinked)
{
    const DesktopItem projects = add_folder(QStringLiteral("Projects"), {400, 400});
    const qint64 id = QStringView(projects.target_path).mid(10).toLongLong();

    // One real file, one missing file and one on another machine; the count in the toast must be 1
    // and not 3.
    drop(files({file(QStringLiteral("a.txt")), m_dir + QStringLiteral("/gone.txt"),
                QStringLiteral("//server/share/b.txt")}),
         {450, 450});

    EXPECT_EQ(entries(id), QStringList{QStringLiteral("a.txt")});
    // The one item is the folder icon itself, so the refused paths did not end up on the desktop
    // either.
    EXPECT_EQ(items().size(), 1);
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Added to Virtual Folder\nAdded 1 item(s) to 'Projects'."));
}

TEST_F(CanvasDrops, AFolderIconWithoutANumberSendsTheDropToTheDesktop)
{
    // "abc" is not a folder id, so the icon cannot take the drop and the file is placed as if
    // dropped on the wallpaper.
    m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Broken"),
                               QStringLiteral("virtual://abc"), 400, 400);
    drop(files({file(QStringLiteral("a.txt"))}), {450, 450});
    EXPECT_TRUE(item_named(QStringLiteral("a.txt")).has_value());
}

// ---- fence tiles ----------------------------------------------------------

TEST_F(CanvasDrops, ATileOnTheWallpaperGoesBackToTheDesktopAtThePointer)
{
    from_this_program(true);
    const qint64 docs = folder(QStringLiteral("Docs"));
    const qint64 a = entry(docs, QStringLiteral("a.txt"));

    const Outcome outcome = drop(tile(docs, a), {300, 200});

    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(outcome.action, Qt::MoveAction);
    const std::optional<DesktopItem> made = item_named(QStringLiteral("a.txt"));
    ASSERT_TRUE(made.has_value());
    // A tile's item is stored 44 left of and 48 above the pointer: 300 - 44 = 256 and 200 - 48 =
    // 152. Dropped files get no such shift.
    EXPECT_EQ(QPoint(int(made->pos_x), int(made->pos_y)), QPoint(256, 152));
    EXPECT_EQ(made->item_type, QStringLiteral("FILE"));
    EXPECT_TRUE(entries(docs).isEmpty());
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Moved to Desktop\nMoved 'a.txt' back to the desktop."));
    EXPECT_NE(icon_of(QStringLiteral("a.txt")), nullptr);
}

TEST_F(CanvasDrops, ATileWhoseTargetIsOnTheDesktopOnlyLeavesItsFolder)
{
    from_this_program(true);
    const qint64 docs = folder(QStringLiteral("Docs"));
    const qint64 a = entry(docs, QStringLiteral("a.txt"));
    // The same file spelled with "/./" in its path, so a plain comparison of the two strings would
    // not find it.
    m_engine->add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("a"),
                               m_dir + QStringLiteral("/./a.txt"), 40, 80);

    drop(tile(docs, a), {5, 5});

    // No second item is made, so the drop point has no effect; the entry still leaves the folder,
    // and the toast reads as for a real move.
    EXPECT_EQ(items().size(), 1);
    EXPECT_TRUE(entries(docs).isEmpty());
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Moved to Desktop\nMoved 'a.txt' back to the desktop."));
}

TEST_F(CanvasDrops, ATileOnAnotherFoldersIconMovesThereAndOnItsOwnGoesToTheDesktop)
{
    from_this_program(true);
    const DesktopItem docs_icon = add_folder(QStringLiteral("Docs"), {40, 400});
    // The tags in the name must come out unchanged in the toast.
    const DesktopItem other_icon = add_folder(QStringLiteral("<i>Other</i>"), {400, 400});
    const qint64 docs = QStringView(docs_icon.target_path).mid(10).toLongLong();
    const qint64 other = QStringView(other_icon.target_path).mid(10).toLongLong();
    const qint64 a = entry(docs, QStringLiteral("a.txt"));
    const qint64 b = entry(docs, QStringLiteral("b.txt"));
    // Stands clear of both drop points. It is open so the test can see that the moved tile
    // disappears from the fence as well as from the folder.
    QPointer<Fence> docs_fence = add_fence(QRect(900, 100, 300, 300), docs, QStringLiteral("Docs"));

    EXPECT_EQ(drop(tile(docs, a), {450, 450}).action, Qt::MoveAction);
    EXPECT_EQ(entries(other), QStringList{QStringLiteral("a.txt")});
    EXPECT_EQ(entries(docs), QStringList{QStringLiteral("b.txt")});
    ASSERT_TRUE(docs_fence);
    EXPECT_EQ(docs_fence->entry_names(), QStringList{QStringLiteral("b.txt")});
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Moved Item\nMoved 'a.txt' to '<i>Other</i>'."));

    // 90,450 lies over the Docs icon, 50 right of and 50 below its corner, just as 450,450 does
    // over the other one. A folder's own icon is no new place for its tile, so the drop counts as
    // one on the desktop.
    drop(tile(docs, b), {90, 450});
    EXPECT_TRUE(entries(docs).isEmpty());
    EXPECT_TRUE(item_named(QStringLiteral("b.txt")).has_value());
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Moved to Desktop\nMoved 'b.txt' back to the desktop."));
}

TEST_F(CanvasDrops, TilesThatCannotMoveChangeNothing)
{
    const qint64 docs = folder(QStringLiteral("Docs"));
    const qint64 a = entry(docs, QStringLiteral("a.txt"));
    struct Row
    {
        const char *name;
        bool own;
        qint64 folder;
        qint64 file;
    } rows[] = {
        {"from_another_program", false, docs, a},
        {"an_entry_no_longer_in_its_folder", true, docs, a + 100},
        {"a_folder_that_does_not_hold_it", true, docs + 100, a},
    };
    for (const Row &row : rows) {
        from_this_program(row.own);
        EXPECT_FALSE(drop(tile(row.folder, row.file), {300, 200}).accepted) << row.name;
        EXPECT_TRUE(items().isEmpty()) << row.name;
        // The entry must still be in its folder after each refusal, which also keeps the next
        // row's starting point intact.
        EXPECT_EQ(entries(docs), QStringList{QStringLiteral("a.txt")}) << row.name;
    }
}

TEST_F(CanvasDrops, AWebTileBecomesALinkItem)
{
    from_this_program(true);
    const qint64 docs = folder(QStringLiteral("Docs"));
    const qint64 site = *m_engine->link_url_to_virtual_folder(docs, QStringLiteral("https://example.org/"));

    drop(tile(docs, site), {600, 600});

    const QList<DesktopItem> made = items();
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0].item_type, QStringLiteral("LINK"));
    // The same shift as for a file tile: 600 - 44 = 556 and 600 - 48 = 552.
    EXPECT_EQ(QPoint(int(made[0].pos_x), int(made[0].pos_y)), QPoint(556, 552));
}

} // namespace
} // namespace kestrune
