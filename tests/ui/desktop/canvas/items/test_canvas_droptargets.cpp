// Dragged desktop icons dropped on a fence or a virtual-folder icon, on a
// real canvas: only the grabbed icon's centre decides, the last fence made
// wins, refused items stay, and the toast counts what moved and shows the
// folder's name as plain text.

#include "support/prompts/prompt_script.h"
#include "ui/desktop/canvas/canvas_stage.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/canvas/toast_probe.h"

#include <QLabel>

#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using test::CanvasStage;

// Plays a drag without mouse events: the tests move icon widgets by hand, then call the highlight
// or the drop on the canvas's icon services and look at fences, toast and database. The
// table-driven suite builds the same scene for each row, and Spot names the place where the
// grabbed icon's centre ends up. Cases that need a scene of their own use the smaller fixture
// further down. A successful drop reloads the canvas, so icon pointers taken before it must not be
// used afterwards.
enum class Spot {
    docs,                // well inside the fence "Docs"
    docs_overlap_only,   // the icon overlaps "Docs", its centre does not
    fences_overlap,      // inside "Docs" and "Late", made after it
    hidden_fence,        // inside a hidden fence only
    zero_fence_on_inbox, // a fence with no folder over the icon "Inbox"
    archive,             // the icon "Archive", whose target repeats its prefix
};

// The points fit the rectangles in build_scene and have to change with them. Docs covers x 400 to
// 799. An icon centred at x 380 reaches to about 431, so it overlaps the fence while its centre
// stays outside. At x 750 the point is in Docs and also in Late, which starts at 700. The points
// for Inbox and Archive are their icons' positions plus (51, 54), the way from corner to centre:
// 1200 + 51 = 1251 and 600 + 54 = 654.
QPoint centre_of(Spot spot)
{
    switch (spot) {
    case Spot::docs:
        return {500, 250};
    case Spot::docs_overlap_only:
        return {380, 250};
    case Spot::fences_overlap:
        return {750, 250};
    case Spot::hidden_fence:
        return {1200, 250};
    case Spot::zero_fence_on_inbox:
        return {1251, 654};
    // Leaves the switch for the return below it, so the function has a value to give on every
    // path.
    case Spot::archive:
        break;
    }
    return {151, 654};
}

struct DropRow
{
    const char *name;
    QStringList group; // "gone.txt" is a file that does not exist
    // Index into group of the icon under the pointer. Its centre picks the target, and its own
    // kind can decide whether the drop is taken at all.
    int grabbed;
    Spot spot;
    // Can differ from the folder in `into`: a fence may show its border although the drop is then
    // refused or goes to an icon beneath it.
    QString highlighted; // the fence that shows the drop border, by name
    // Has to be in alphabetical order, because it is compared with the folder's sorted entries. An
    // empty list means that the drop is refused.
    QStringList moved;
    QString into; // the folder that receives them
    QString toast;
};

void PrintTo(const DropRow &row, std::ostream *os)
{
    *os << row.name;
}

class DropOnFolder : public CanvasStage, public ::testing::WithParamInterface<DropRow>
{
protected:
    // Also notes the id under the name, so the test can check every folder of the scene, including
    // those that must stay empty.
    qint64 folder(const QString &name)
    {
        const qint64 id = *m_engine->create_virtual_folder(m_workspace, name).id;
        m_folders[name] = id;
        return id;
    }

    // Puts the loose icons in a row at y 900, below all the fences, so none starts on a target.
    // The order of the fences matters: Late has to be made after Docs for the overlap row to hold.
    void build_scene()
    {
        int x = 40;
        // std::exchange hands out the present x and moves it on by 112: the files stand at 40, 152
        // and 264. That leaves 376 for gone.txt and 488 for Other.
        for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")})
            m_items[name] = add_file(name, {std::exchange(x, x + 112), 900});
        // Added straight through the engine, so it has a row and an icon while no file is written
        // for it.
        m_items[QStringLiteral("gone.txt")] =
            m_engine->add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("gone.txt"),
                                       m_dir + QStringLiteral("/gone.txt"), x, 900);
        m_items[QStringLiteral("Other")] = m_engine->add_desktop_item(
            m_workspace, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Other"),
            QStringLiteral("virtual://%1").arg(folder(QStringLiteral("Other"))), x + 112, 900);
        m_items[QStringLiteral("Inbox")] = m_engine->add_desktop_item(
            m_workspace, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Inbox"),
            QStringLiteral("virtual://%1").arg(folder(QStringLiteral("Inbox"))), 1200, 600);
        m_items[QStringLiteral("Archive")] = m_engine->add_desktop_item(
            m_workspace, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Archive"),
            QStringLiteral("virtual://virtual://%1").arg(folder(QStringLiteral("Archive"))), 100, 600);
        // Called for its effect, with the result ignored. It stands after the last item is stored
        // and before the first fence is added; keep it between the two.
        canvas();
        m_fences[QStringLiteral("Docs")] =
            add_fence(QRect(400, 100, 400, 300), folder(QStringLiteral("Docs")), QStringLiteral("Docs"));
        m_fences[QStringLiteral("Late")] =
            add_fence(QRect(700, 100, 300, 300), folder(QStringLiteral("Late")), QStringLiteral("Late"));
        m_fences[QStringLiteral("Hidden")] =
            add_fence(QRect(1100, 100, 300, 300), folder(QStringLiteral("Hidden")), QStringLiteral("Hidden"));
        m_fences[QStringLiteral("Hidden")]->hide();
        // Folder id 0 means that the fence has no folder. It lies over the Inbox icon, so a drop
        // there has to look past the fence to the icon.
        m_fences[QStringLiteral("Zero")] = add_fence(QRect(1100, 500, 300, 300), 0, QStringLiteral("Zero"));
    }

    QMap<QString, qint64> m_folders;
    // The items as they were stored before the drag, so their positions are the places that icons
    // return to after a reload.
    QMap<QString, DesktopItem> m_items;
    QMap<QString, QPointer<Fence>> m_fences;
};

TEST_P(DropOnFolder, TheGrabbedIconsCentreDecidesAndTheToastCountsWhatMoved)
{
    const DropRow &row = GetParam();
    build_scene();
    QList<Icon *> group;
    for (const QString &name : row.group) {
        group << icon_of(name);
        ASSERT_NE(group.constLast(), nullptr) << name.toStdString();
    }
    // Guards the index below against a mistake in the table.
    ASSERT_LT(row.grabbed, group.size());
    Icon *grabbed = group[row.grabbed];
    // The whole group moves by the grabbed icon's way, as a drag moves it.
    const QPoint delta = centre_of(row.spot) - grabbed->geometry().center();
    // The shift was worked out before anything moved, so the whole group keeps its shape and the
    // grabbed icon's centre lands exactly on the spot.
    for (Icon *icon : group)
        icon->move(icon->pos() + delta);

    // Runs before the drop because that call may rebuild the canvas. The highlight is given the
    // group but not which icon was grabbed, so it can show a border for a drop that is refused.
    canvas().icon_services().highlight_fence_drop_target(grabbed->geometry().center(), group);
    for (auto it = m_fences.cbegin(); it != m_fences.cend(); ++it)
        EXPECT_EQ(it.value()->drop_hovered(), it.key() == row.highlighted) << it.key().toStdString();

    // From here on `group` and `grabbed` may point to icons that a reload has replaced, so the
    // loop below looks each icon up again by name.
    const bool dropped = canvas().icon_services().try_drop_icons_into_virtual_folder(group, grabbed);

    EXPECT_EQ(dropped, !row.moved.isEmpty());
    EXPECT_EQ(canvas().toasts().text(), row.toast);
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        const bool moved = row.moved.contains(it.key());
        // A moved item loses its desktop row, and an item that was refused keeps it.
        EXPECT_EQ(stored(it.value()).has_value(), !moved) << it.key().toStdString();
        // A refused drop does not reload the canvas, so the icons then still stand where the drag
        // left them and their positions are not compared.
        if (dropped && !moved) {
            // Rebuilt from the database: the icons that stayed are back at
            // their stored places.
            Icon *icon = icon_of(it.key());
            ASSERT_NE(icon, nullptr) << it.key().toStdString();
            EXPECT_EQ(icon->pos(), QPoint(int(it.value().pos_x), int(it.value().pos_y))) << it.key().toStdString();
        }
    }
    // Goes through all the folders of the scene, so a file linked into a second folder by mistake
    // is noticed as well.
    for (auto it = m_folders.cbegin(); it != m_folders.cend(); ++it) {
        QStringList entries;
        for (const core::FileRecord &entry : m_engine->get_files_in_virtual_folder(it.value()))
            entries << QFileInfo(entry.original_path).fileName();
        entries.sort();
        EXPECT_EQ(entries, it.key() == row.into ? row.moved : QStringList()) << it.key().toStdString();
    }
    // A move into a folder is not undone by the canvas's undo.
    EXPECT_FALSE(canvas().undo().can_undo_workspace_action());
}

const QString kFile = QStringLiteral("a.txt");

// Some rows are best read in pairs. The same four icons move three files when a file is grabbed
// and nothing when the folder is. A missing file is skipped within a group, but grabbed alone it
// refuses the drop, although Docs showed its border. Over Zero the border is on the fence while
// the file goes to Inbox.
INSTANTIATE_TEST_SUITE_P(
    Rows, DropOnFolder,
    ::testing::Values(
        DropRow{"a_file_centred_in_a_fence", {kFile}, 0, Spot::docs, "Docs", {kFile}, "Docs",
                "Moved to Virtual Folder\nMoved 1 item(s) into 'Docs'."},
        DropRow{"overlapping_a_fence_without_its_centre", {kFile}, 0, Spot::docs_overlap_only, "", {}, "", ""},
        DropRow{"three_files_and_a_folder_grabbed_by_a_file", {"a.txt", "b.txt", "c.txt", "Other"}, 0, Spot::docs,
                "Docs", {"a.txt", "b.txt", "c.txt"}, "Docs", "Moved to Virtual Folder\nMoved 3 item(s) into 'Docs'."},
        // The border promised a drop, but the grabbed icon decides.
        DropRow{"the_same_group_grabbed_by_the_folder", {"a.txt", "b.txt", "c.txt", "Other"}, 3, Spot::docs, "Docs", {},
                "", ""},
        DropRow{"a_group_of_folders_only_shows_no_border", {"Other"}, 0, Spot::docs, "", {}, "", ""},
        DropRow{"a_missing_file_stays_while_the_others_move", {"a.txt", "gone.txt", "b.txt"}, 0, Spot::docs, "Docs",
                {"a.txt", "b.txt"}, "Docs", "Moved to Virtual Folder\nMoved 2 item(s) into 'Docs'."},
        DropRow{"a_missing_file_alone_is_an_ordinary_move", {"gone.txt"}, 0, Spot::docs, "Docs", {}, "", ""},
        DropRow{"where_fences_overlap_the_later_one_wins", {kFile}, 0, Spot::fences_overlap, "Late", {kFile}, "Late",
                "Moved to Virtual Folder\nMoved 1 item(s) into 'Late'."},
        DropRow{"a_hidden_fence_is_no_target", {kFile}, 0, Spot::hidden_fence, "", {}, "", ""},
        DropRow{"a_fence_without_a_folder_is_passed_over", {kFile}, 0, Spot::zero_fence_on_inbox, "Zero", {kFile},
                "Inbox", "Moved to Virtual Folder\nMoved 1 item(s) into 'Inbox'."},
        DropRow{"every_folder_prefix_of_the_target_is_dropped", {kFile}, 0, Spot::archive, "", {kFile}, "Archive",
                "Moved to Virtual Folder\nMoved 1 item(s) into 'Archive'."}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

class DropDetails : public CanvasStage
{
protected:
    qint64 folder(const QString &name) { return *m_engine->create_virtual_folder(m_workspace, name).id; }

    // (51, 54) is the way from an icon's corner to its centre, so a centre of (500, 250) puts the
    // corner at (449, 196). It fits icons of the standard size only.
    static void centre_on(Icon *icon, const QPoint &centre) { icon->move(centre - QPoint(51, 54)); }
};

TEST_F(DropDetails, AFolderNameShowsAsPlainTextInTheToast)
{
    const DesktopItem a = add_file(QStringLiteral("a.txt"), {40, 80});
    // Holds tags and a ready-made entity. Shown as rich text it would read "x & y" with styling;
    // as plain text each character stays as typed.
    const QString name = QStringLiteral("<b>x</b> &amp; <i>y</i>");
    const qint64 id = folder(name);
    add_fence(QRect(400, 100, 400, 300), id, name);
    Icon *icon = icon_of(QStringLiteral("a.txt"));
    ASSERT_NE(icon, nullptr);
    centre_on(icon, {500, 250});

    ASSERT_TRUE(canvas().icon_services().try_drop_icons_into_virtual_folder({icon}, icon));

    const QString message = QStringLiteral("Moved 1 item(s) into '<b>x</b> &amp; <i>y</i>'.");
    const QLabel *shown = test::label_showing(*canvas().toasts().widget(), message);
    ASSERT_NE(shown, nullptr) << canvas().toasts().text().toStdString();
    EXPECT_EQ(shown->textFormat(), Qt::PlainText);
    // isVisibleTo asks whether the label would show once the toast does, so the canvas need not be
    // on screen.
    EXPECT_TRUE(shown->isVisibleTo(canvas().toasts().widget()));
    EXPECT_FALSE(stored(a).has_value());
}

TEST_F(DropDetails, ATargetAlreadyInTheFolderLeavesTheDesktopAndKeepsOneEntry)
{
    const DesktopItem a = add_file(QStringLiteral("a.txt"), {40, 80});
    const qint64 id = folder(QStringLiteral("Docs"));
    // The folder has this target before the drop, so the drop meets a link that exists already.
    ASSERT_TRUE(m_engine->link_path_to_virtual_folder(id, a.target_path).has_value());
    add_fence(QRect(400, 100, 400, 300), id, QStringLiteral("Docs"));
    Icon *icon = icon_of(QStringLiteral("a.txt"));
    ASSERT_NE(icon, nullptr);
    centre_on(icon, {500, 250});

    ASSERT_TRUE(canvas().icon_services().try_drop_icons_into_virtual_folder({icon}, icon));

    EXPECT_FALSE(stored(a).has_value());
    // The second link adds no entry, yet the item still leaves the desktop and is counted in the
    // toast like any other.
    EXPECT_EQ(m_engine->get_files_in_virtual_folder(id).size(), 1);
    EXPECT_EQ(canvas().toasts().text(), QStringLiteral("Moved to Virtual Folder\nMoved 1 item(s) into 'Docs'."));
}

TEST_F(DropDetails, AnIconWithoutARowIsLinkedButNotCountedAndNothingReloads)
{
    const qint64 id = folder(QStringLiteral("Docs"));
    add_fence(QRect(400, 100, 400, 300), id, QStringLiteral("Docs"));
    // Has no id, since it was not stored. The icon is made directly from it, because loading from
    // the database would not produce one.
    DesktopItem unsaved;
    unsaved.item_type = QStringLiteral("FILE");
    unsaved.name = QStringLiteral("loose.txt");
    unsaved.target_path = file(QStringLiteral("loose.txt"));
    QPointer<Icon> icon = canvas().reload()._create_icon_widget(unsaved);
    centre_on(icon, {500, 250});

    // The file does get linked, as the last check shows. With no desktop row to remove, though,
    // nothing counts as moved, so the result is false and there is neither toast nor reload.
    EXPECT_FALSE(canvas().icon_services().try_drop_icons_into_virtual_folder({icon}, icon));

    EXPECT_TRUE(canvas().toasts().text().isEmpty());
    // A reload would have destroyed the widget and cleared this pointer.
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(canvas()._icon_widgets().contains(icon.data())) << "no reload without a moved item";
    EXPECT_EQ(m_engine->get_files_in_virtual_folder(id).size(), 1);
}

TEST_F(DropDetails, AWebAddressMovesAsAWebEntryTitledByTheIcon)
{
    const DesktopItem site = m_engine->add_desktop_item(m_workspace, QStringLiteral("LINK"), QStringLiteral("My Site"),
                                                        QStringLiteral("https://example.com/page"), 40, 80);
    const qint64 id = folder(QStringLiteral("Docs"));
    add_fence(QRect(400, 100, 400, 300), id, QStringLiteral("Docs"));
    Icon *icon = icon_of(QStringLiteral("My Site"));
    ASSERT_NE(icon, nullptr);
    centre_on(icon, {500, 250});

    ASSERT_TRUE(canvas().icon_services().try_drop_icons_into_virtual_folder({icon}, icon));

    EXPECT_FALSE(stored(site).has_value());
    const auto entries = m_engine->get_files_in_virtual_folder(id);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.constFirst().extension, QStringLiteral("url"));
    // The entry takes the icon's name as its title and not the address, which would tell the user
    // less.
    EXPECT_EQ(entries.constFirst().filename, QStringLiteral("My Site"));
}

TEST_F(DropDetails, AFolderIconInTheDraggedGroupIsNeverTheTarget)
{
    add_file(QStringLiteral("a.txt"), {40, 80});
    const DesktopItem inbox = add_folder(QStringLiteral("Inbox"), {600, 600});
    Icon *icon = icon_of(QStringLiteral("a.txt"));
    Icon *folder_icon = icon_of(QStringLiteral("Inbox"));
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(folder_icon, nullptr);
    // The two dragged together, the file's centre ending on the folder.
    icon->move(630, 640);
    ASSERT_TRUE(folder_icon->geometry().contains(icon->geometry().center()));

    // The file's centre is at (681, 694), on Inbox, but Inbox is itself being dragged and so is no
    // target. The refusal leaves the widgets alone, which is why `icon` can be used again below.
    EXPECT_FALSE(canvas().icon_services().try_drop_icons_into_virtual_folder({icon, folder_icon}, icon));
    EXPECT_TRUE(canvas().toasts().text().isEmpty());

    // Dragged alone, the same file goes into that folder.
    EXPECT_TRUE(canvas().icon_services().try_drop_icons_into_virtual_folder({icon}, icon));
    const qint64 inbox_id = *ui::desktop::parse_item_id(inbox.target_path.mid(10));
    EXPECT_EQ(m_engine->get_files_in_virtual_folder(inbox_id).size(), 1);
}

TEST_F(DropDetails, AHiddenFolderIconIsNoTarget)
{
    add_file(QStringLiteral("a.txt"), {40, 80});
    add_folder(QStringLiteral("Inbox"), {600, 600});
    Icon *inbox = icon_of(QStringLiteral("Inbox"));
    Icon *icon = icon_of(QStringLiteral("a.txt"));
    ASSERT_NE(inbox, nullptr);
    ASSERT_NE(icon, nullptr);
    centre_on(icon, inbox->geometry().center());
    // Shows first that the point does find the folder while it is visible, so the null after
    // hiding comes from the hiding and not from a wrong point. The file icon lies at the same
    // point and is not taken for a folder.
    EXPECT_EQ(canvas().drop_targets()._find_virtual_folder_at(inbox->geometry().center()), inbox);

    inbox->hide();
    EXPECT_EQ(canvas().drop_targets()._find_virtual_folder_at(inbox->geometry().center()), nullptr);
    EXPECT_FALSE(canvas().icon_services().try_drop_icons_into_virtual_folder({icon}, icon));
}

} // namespace
} // namespace kestrune
