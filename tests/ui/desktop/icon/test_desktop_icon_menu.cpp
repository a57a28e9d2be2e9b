// The desktop icon's context menu: the entries of each kind of item, the
// selection rule, what each entry does, the system-menu entry by profile
// and setting, and a reload started from inside the open menu.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "platform/native/shell/shell_menu_standin.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "support/worlds/icon_host_world.h"
#include "support/doubles/recording_icon_host.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;
using test::RecordingIconHost;
using ui::PromptAnswer;
using ui::PromptKind;
using ui::desktop::DraggableDesktopIcon;

namespace {

// The icons the menu may carry, as the entries name them.
struct MenuIcon
{
    // Key and colour are both passed to the renderer and both appear in the description, so a
    // wrong tint shows up in a failed comparison just as a wrong picture does.
    const char *key;
    const char *color;
};
// Two rows share the key globe_wire and differ in colour alone. An entry whose icon is not listed
// here is described as unknown, so a menu that gains an icon needs a row here before its expected
// text can match.
constexpr MenuIcon kMenuIcons[] = {{"globe_wire", "#38BDF8"}, {"globe_wire", "#9CA3AF"}, {"pen_tool", "#FBBF24"},
                                   {"expand_fence", "#60A5FA"}, {"system_pc", "#38BDF8"}};

// Names an icon by its looks, since a QIcon does not tell what it was rendered from: each
// candidate is drawn afresh at 16 pixels and compared pixel by pixel. A globe in #38BDF8 yields "
// {globe_wire #38BDF8}", with a leading space so that it can be appended to the entry's text.
QString icon_name(const QIcon &icon)
{
    // An entry without an icon adds nothing, which is why constants such as kRemove hold the bare
    // text.
    if (icon.isNull())
        return QString();
    // Image equality also compares the pixel format, so both sides are converted to the same one
    // first.
    const QImage shown = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    for (const MenuIcon &candidate : kMenuIcons) {
        const QImage expected = ui::render_svg_icon(QString::fromLatin1(candidate.key),
                                                    QString::fromLatin1(candidate.color), 16)
                                    .pixmap(16, 16)
                                    .toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        if (shown == expected)
            return QStringLiteral(" {%1 %2}").arg(QLatin1String(candidate.key), QLatin1String(candidate.color));
    }
    // An unmatched icon still leaves a mark, so it cannot pass for an entry that has none.
    return QStringLiteral(" {unknown icon}");
}

// One line per entry: its text with the icon it shows, "---" for a separator.
QStringList describe(const QMenu *menu)
{
    QStringList lines;
    for (const QAction *action : menu->actions())
        lines << (action->isSeparator() ? QStringLiteral("---") : action->text() + icon_name(action->icon()));
    return lines;
}

// Finds the first entry with exactly this text, or null. The icon description is not part of an
// action's text, so kExpand and kNative, which carry one, suit describe() but find nothing here.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

const QString kRemove = QStringLiteral("🗑️ Remove from Desktop");
const QString kDeleteFolder = QStringLiteral("🗑️ Delete Virtual Folder…");
const QString kOpenFolder = QStringLiteral("📁 Open Virtual Folder");
// Holds the icon suffix that describe() appends; a lookup through entry() takes the plain "Expand
// to Desktop Fence".
const QString kExpand = QStringLiteral("Expand to Desktop Fence {expand_fence #60A5FA}");
const QString kRenameFolder = QStringLiteral("✏️ Rename Virtual Folder");
const QString kOpen = QStringLiteral("⚡ Open / Launch");
const QString kCopyPath = QStringLiteral("📋 Copy Original Path");
const QString kRelink = QStringLiteral("📂 Locate / Relink...");
const QString kNative = QStringLiteral("Windows Native Menu {system_pc #38BDF8}");

// A database with two workspaces and a parent that records what the icons
// ask of it.
class IconMenuTest : public test::IconHostWorld
{
protected:
    void SetUp() override
    {
        set_up(QStringLiteral("icon_menu"), QStringLiteral("Icon Menu A"), QStringLiteral("Icon Menu B"));
    }

    // Puts the icon on the recording host unless another parent is given. A null parent therefore
    // means the host, and a test that wants an icon with no parent at all has to construct it
    // directly. The icon belongs to its Qt parent, so callers do not delete it.
    DraggableDesktopIcon *icon_for(const core::DesktopItem &item, QWidget *parent = nullptr,
                                   platform::WindowsIntegration *win = nullptr)
    {
        return new DraggableDesktopIcon(item, win, parent ? parent : m_host.get());
    }

    // Builds the menu without opening it, so entries can be read and triggered without a popup
    // loop. The caller owns the result; as a child of the icon it has to go before the icon does,
    // which a local unique_ptr ensures.
    std::unique_ptr<QMenu> menu_of(DraggableDesktopIcon *icon)
    {
        return std::unique_ptr<QMenu>(icon->_build_context_menu(QPoint(10, 10)));
    }
};

// ---- entries by kind ---------------------------------------------------

struct KindRow
{
    // Also becomes part of the test's name, so it is limited to letters, digits and underscores
    // and must be unique among the rows.
    const char *name;
    QString item_type;
    QString target;   // "<file>" is an existing file of the test
    int placements;   // desktop items with this target, over both workspaces
    QStringList expected;
};

void PrintTo(const KindRow &row, std::ostream *os)
{
    *os << row.name;
}

class IconMenuKinds : public IconMenuTest, public ::testing::WithParamInterface<KindRow>
{
};

TEST_P(IconMenuKinds, OffersTheEntriesOfTheKindInOrder)
{
    // The linux profile shows the file manager's Linux name.
    const ScopedProfile profile(PlatformProfile::linux);
    const KindRow &row = GetParam();
    QString target = row.target;
    // The rows cannot hold this path themselves, because the directory is made for each test; the
    // placeholder is replaced here and the file written so that it exists.
    if (target == QLatin1String("<file>")) {
        target = m_dir + QStringLiteral("/report.pdf");
        test::writeFile(target, "pdf");
    }
    // The alias type is never stored (the column refuses it); it only lives
    // in records made in memory.
    core::DesktopItem item;
    if (row.item_type == QLatin1String("WORKSPACE")) {
        // The id is arbitrary: this record has no row in the database.
        item.id = 99;
        item.workspace_id = m_workspace;
        item.item_type = row.item_type;
        item.name = QStringLiteral("Item");
        item.target_path = target;
    } else {
        item = add(row.item_type, QStringLiteral("Item"), target);
    }
    // Counting starts at 1 because the item under test is the first placement. With placements = 2
    // one more is stored, in the other workspace, so the count has to reach beyond the workspace
    // the icon is in.
    for (int extra = 1; extra < row.placements; ++extra)
        add(row.item_type, QStringLiteral("Item"), target, m_other_workspace);

    const std::unique_ptr<QMenu> menu = menu_of(icon_for(item));
    ASSERT_NE(menu, nullptr);
    // Compares whole lists, so a changed order, an extra entry or a moved separator fails as well
    // as a missing entry.
    EXPECT_EQ(describe(menu.get()), row.expected);
}

const QString kReveal = QStringLiteral("🔍 Reveal in File Manager");

INSTANTIATE_TEST_SUITE_P(
    Rows, IconMenuKinds,
    ::testing::Values(
        KindRow{"workspace_shortcut", "VIRTUAL_WORKSPACE", "workspace://3", 1,
                {QStringLiteral("🖥️ Switch to this Workspace"), "---", kRemove}},
        KindRow{"workspace_alias_type", "WORKSPACE", "workspace://3", 1,
                {QStringLiteral("🖥️ Switch to this Workspace"), "---", kRemove}},
        KindRow{"link_to_a_workspace_is_a_workspace_shortcut", "LINK", "workspace://5", 1,
                {QStringLiteral("🖥️ Switch to this Workspace"), "---", kRemove}},
        KindRow{"web_link", "LINK", "https://example.com/docs", 1,
                {QStringLiteral("Open in Browser {globe_wire #38BDF8}"),
                 QStringLiteral("Copy Web Address {globe_wire #9CA3AF}"),
                 QStringLiteral("Rename Website Shortcut {pen_tool #FBBF24}"), "---", kRemove}},
        KindRow{"folder_placed_once", "VIRTUAL_FOLDER", "virtual://7", 1,
                {kOpenFolder, kExpand, kRenameFolder, "---", kDeleteFolder}},
        KindRow{"folder_placed_twice", "VIRTUAL_FOLDER", "virtual://7", 2,
                {kOpenFolder, kExpand, kRenameFolder, "---", kRemove, kDeleteFolder}},
        KindRow{"folder_id_not_a_number", "VIRTUAL_FOLDER", "virtual://abc", 1,
                {kOpenFolder, kRenameFolder, "---"}},
        KindRow{"folder_id_zero", "VIRTUAL_FOLDER", "virtual://0", 1,
                {kOpenFolder, kRenameFolder, "---", kDeleteFolder}},
        KindRow{"folder_target_without_scheme", "VIRTUAL_FOLDER", "9", 1,
                {kOpenFolder, QStringLiteral("Expand to Desktop Fence {expand_fence #60A5FA}"), kRenameFolder, "---"}},
        KindRow{"file_target_in_a_folder_scheme", "FILE", "virtual://4", 2,
                {kOpenFolder, kExpand, kRenameFolder, "---", kRemove, kDeleteFolder}},
        KindRow{"missing_file", "FILE", "/nonexistent/kestrune/report.pdf", 1,
                {kOpen, kReveal, kCopyPath, kRelink, "---", kRemove}},
        KindRow{"existing_file", "FILE", "<file>", 1, {kOpen, kReveal, kCopyPath, "---", kRemove}},
        KindRow{"mac_trash", "FILE", "mac:trash", 1, {kOpen, kReveal, kCopyPath, "---", kRemove}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IconMenuTest, TheMenuIsStyledAndParentedToTheIcon)
{
    DraggableDesktopIcon *icon = icon_for(add(QStringLiteral("FILE"), QStringLiteral("a"), QStringLiteral("mac:trash")));
    const std::unique_ptr<QMenu> menu = menu_of(icon);
    // The cast gives null for a plain QMenu, so it checks the class before the look is read.
    auto *smooth = qobject_cast<ui::SmoothMenu *>(menu.get());
    ASSERT_NE(smooth, nullptr);
    EXPECT_EQ(smooth->parent(), icon);
    EXPECT_EQ(smooth->look().fill, QStringLiteral("#1E1E28"));
    EXPECT_EQ(smooth->look().border, QStringLiteral("#374151"));
    EXPECT_DOUBLE_EQ(smooth->look().radius, 8.0);
    // Matched as literal pieces of the style sheet, so even a change of spacing in these rules
    // fails the test.
    for (const char *rule : {"color: #F3F4F6", "padding: 6px 18px", "QMenu::item:selected { background-color: #2563EB; }"})
        EXPECT_TRUE(smooth->baseStyleSheet().contains(QLatin1String(rule))) << rule;
}

struct WordingRow
{
    const char *name;
    PlatformProfile profile;
    QString reveal;
};

void PrintTo(const WordingRow &row, std::ostream *os)
{
    *os << row.name;
}

class IconMenuWording : public IconMenuTest, public ::testing::WithParamInterface<WordingRow>
{
};

TEST_P(IconMenuWording, TheRevealEntryNamesTheSystemsFileManager)
{
    // Has to stay in force while the menu is built, as that is when the wording is chosen.
    const ScopedProfile profile(GetParam().profile);
    const std::unique_ptr<QMenu> menu =
        menu_of(icon_for(add(QStringLiteral("FILE"), QStringLiteral("a"), QStringLiteral("mac:trash"))));
    EXPECT_NE(entry(menu.get(), GetParam().reveal), nullptr) << describe(menu.get()).join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, IconMenuWording,
                         ::testing::Values(WordingRow{"windows", PlatformProfile::windows,
                                                      QStringLiteral("🔍 Reveal in Windows Explorer")},
                                           WordingRow{"mac", PlatformProfile::mac, QStringLiteral("🔍 Reveal in Finder")},
                                           WordingRow{"linux", PlatformProfile::linux,
                                                      QStringLiteral("🔍 Reveal in File Manager")}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the selection rule --------------------------------------------------

TEST_F(IconMenuTest, ARightClickOnAnUnselectedIconSelectsItAlone)
{
    // Three icons are selected beforehand and the fourth, d, is not, so the click lands outside
    // the selection.
    QList<DraggableDesktopIcon *> others;
    for (const char *name : {"a", "b", "c"}) {
        others << icon_for(add(QStringLiteral("FILE"), QLatin1String(name), QStringLiteral("mac:trash")));
        others.constLast()->set_selected(true);
    }
    DraggableDesktopIcon *clicked =
        icon_for(add(QStringLiteral("LINK"), QStringLiteral("d"), QStringLiteral("https://example.com")));

    const std::unique_ptr<QMenu> menu = menu_of(clicked);

    EXPECT_TRUE(clicked->_is_selected());
    for (DraggableDesktopIcon *other : others)
        EXPECT_FALSE(other->_is_selected()) << other->item().name.toStdString();
    // Exactly one request reaches the host, and it carries the clicked icon's name.
    EXPECT_EQ(m_host->calls, QStringList{QStringLiteral("deselect_all_icons(d)")});
    // Three web entries, the separator and the removal: the menu of a single link, not the bulk
    // removal that a selection of several icons gets.
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(menu->actions().constFirst()->text(), QStringLiteral("Open in Browser"));
}

TEST_F(IconMenuTest, ARightClickInsideASelectionOffersOneRemovalForAll)
{
    // All three are folders, whose own menu would offer opening, renaming and more; inside a
    // selection of several none of that is left.
    QList<DraggableDesktopIcon *> icons;
    for (const char *name : {"a", "b", "c"}) {
        icons << icon_for(add(QStringLiteral("VIRTUAL_FOLDER"), QLatin1String(name), QStringLiteral("virtual://7")));
        icons.constLast()->set_selected(true);
    }
    const std::unique_ptr<QMenu> menu = menu_of(icons[1]);

    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().constFirst()->text(), QStringLiteral("🗑️ Remove 3 items from Desktop"));
    EXPECT_TRUE(menu->actions().constFirst()->icon().isNull());
    // Building the menu must not touch the selection here, or the removal would afterwards act on
    // fewer icons than its text announces.
    EXPECT_TRUE(m_host->calls.isEmpty()) << m_host->calls.join(" | ").toStdString();
    for (DraggableDesktopIcon *icon : icons)
        EXPECT_TRUE(icon->_is_selected());

    // Triggering runs the connected code at once, so the host's record can be read on the next
    // line.
    menu->actions().constFirst()->trigger();
    EXPECT_EQ(m_host->calls, QStringList{QStringLiteral("delete_selected_icons()")});
}

TEST_F(IconMenuTest, WithoutACanvasAFolderHasNoRemovalEntries)
{
    // Placed twice, but an icon without a canvas cannot count placements.
    const core::DesktopItem item = add(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("P"), QStringLiteral("virtual://7"));
    add(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("P"), QStringLiteral("virtual://7"), m_other_workspace);
    // An ordinary widget as parent: the icon has a parent, but not one that can act as its canvas.
    QWidget plain;
    DraggableDesktopIcon *icon = icon_for(item, &plain);
    // Built directly because icon_for() would replace the missing parent with the host.
    auto orphan = std::make_unique<DraggableDesktopIcon>(item, nullptr);

    for (DraggableDesktopIcon *subject : {icon, orphan.get()}) {
        const std::unique_ptr<QMenu> menu = menu_of(subject);
        // The list ends with the separator: neither removal nor deletion follows when placements
        // cannot be counted, although two are stored.
        EXPECT_EQ(describe(menu.get()), (QStringList{kOpenFolder, kExpand, kRenameFolder, "---"}));
        EXPECT_TRUE(subject->_is_selected());
    }
}

// ---- what the entries do ---------------------------------------------------

TEST_F(IconMenuTest, RemovalAndFenceEntriesSignalTheCanvas)
{
    const core::DesktopItem item = add(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Projects"), QStringLiteral("virtual://7"));
    // The second placement is what brings the plain removal into the menu; with a single one,
    // entry() would return null for kRemove below.
    add(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Projects"), QStringLiteral("virtual://7"), m_other_workspace);
    DraggableDesktopIcon *icon = icon_for(item);
    QSignalSpy deleted(icon, &DraggableDesktopIcon::deleted);
    QSignalSpy fence(icon, &DraggableDesktopIcon::toggle_fence);
    const std::unique_ptr<QMenu> menu = menu_of(icon);
    // The delete entry keeps the name the menu was built with.
    icon->item().name = QStringLiteral("Renamed meanwhile");
    // Building the menu for an unselected icon has already recorded a deselect call; clearing it
    // leaves just what the entries themselves ask for.
    m_host->calls.clear();

    // The removal and fence entries arrive as signals of the icon, the folder's deletion as a
    // direct call on the host, so the checks below look in two places.
    entry(menu.get(), kRemove)->trigger();
    entry(menu.get(), QStringLiteral("Expand to Desktop Fence"))->trigger();
    entry(menu.get(), kDeleteFolder)->trigger();

    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted[0][0].toLongLong(), *item.id);
    ASSERT_EQ(fence.size(), 1);
    EXPECT_EQ(fence[0][0].toLongLong(), 7);
    EXPECT_EQ(m_host->calls, QStringList{QStringLiteral("delete_virtual_folder_with_confirm(7;Projects)")});
}

TEST_F(IconMenuTest, CopyEntriesPutTheStoredTargetOnTheClipboardUnchanged)
{
    // The space, the angle brackets and the & would each change if the address were encoded,
    // escaped or normalised on its way to the clipboard.
    const QString address = QStringLiteral("https://example.com/a b?x=1&y=<2>#top");
    // The double space shows up any trimming or collapsing of white space.
    const QString path = QStringLiteral("/home/me/Report  <final>.pdf");
    struct Case
    {
        QString type;
        QString target;
        QString entry;
    };
    for (const Case &row : {Case{"LINK", address, "Copy Web Address"}, Case{"FILE", path, "📋 Copy Original Path"}}) {
        // The clipboard is shared by the whole program, so a known text is put there first; a copy
        // that does nothing then leaves "before" and fails.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        const std::unique_ptr<QMenu> menu = menu_of(icon_for(add(row.type, QStringLiteral("x"), row.target)));
        QAction *copy = entry(menu.get(), row.entry);
        ASSERT_NE(copy, nullptr) << row.entry.toStdString();
        copy->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), row.target);
    }
}

// Stands in for the platform object and notes each path it is asked to reveal, without opening a
// file manager.
class RevealRecorder : public platform::WindowsIntegration
{
public:
    bool reveal_in_explorer(const QString &path) override
    {
        revealed << path;
        // Reports failure, so nothing here depends on a reveal that succeeded.
        return false;
    }
    QStringList revealed;
};

TEST_F(IconMenuTest, RevealHandsTheStoredTargetToThePlatform)
{
    RevealRecorder win;
    // The file does not exist, yet the entry must pass the path on as stored rather than replace
    // it or hold it back.
    const QString target = QStringLiteral("/nonexistent/kestrune/gone.txt");
    const std::unique_ptr<QMenu> menu = menu_of(icon_for(add(QStringLiteral("FILE"), QStringLiteral("g"), target), nullptr, &win));
    QAction *reveal = nullptr;
    // Searched by prefix because no profile is set here, and the file manager's name at the end
    // depends on the system running the test.
    for (QAction *action : menu->actions()) {
        if (action->text().startsWith(QStringLiteral("🔍 Reveal in ")))
            reveal = action;
    }
    ASSERT_NE(reveal, nullptr);
    reveal->trigger();
    EXPECT_EQ(win.revealed, QStringList{target});
}

TEST_F(IconMenuTest, RenameEntriesAskForTheNameOfTheirKind)
{
    struct Case
    {
        QString type;
        QString target;
        QString entry;
        QString title;
    };
    for (const Case &row : {Case{"LINK", "https://example.com", "Rename Website Shortcut", "Rename Website Shortcut"},
                            Case{"VIRTUAL_FOLDER", "virtual://7", kRenameFolder, "Rename Virtual Folder"}}) {
        // A new script for each row, so asked() counts the prompts of that row alone.
        test::PromptScript script;
        // The answer has to be queued before the entry is triggered, since the prompt is asked
        // during the trigger. Cancelling is enough: the test is about which prompt appears, not
        // about a new name.
        script->expect(PromptKind::Text, PromptAnswer::cancel());
        const std::unique_ptr<QMenu> menu = menu_of(icon_for(add(row.type, QStringLiteral("x"), row.target)));
        QAction *rename = entry(menu.get(), row.entry);
        ASSERT_NE(rename, nullptr) << row.entry.toStdString();
        rename->trigger();
        ASSERT_EQ(script->asked().size(), 1);
        EXPECT_EQ(script->asked().constFirst().title, row.title);
    }
}

// ---- the system's own menu ---------------------------------------------------

struct NativeRow
{
    const char *name;
    PlatformProfile profile;
    // Empty means the setting is not written at all, which is a different case from a stored
    // "false".
    std::optional<QString> setting;
    bool existing_target;
    bool offered;
};

void PrintTo(const NativeRow &row, std::ostream *os)
{
    *os << row.name;
}

class IconMenuNative : public IconMenuTest, public ::testing::WithParamInterface<NativeRow>
{
};

TEST_P(IconMenuNative, IsOfferedOnlyOnWindowsWhenSwitchedOnForAnExistingTarget)
{
    const NativeRow &row = GetParam();
    const ScopedProfile profile(row.profile);
    if (row.setting)
        m_db->set_setting(QStringLiteral("enable_windows_native_menu"), *row.setting);
    const QString target = m_dir + QStringLiteral("/notes.txt");
    // The path is the same either way; whether a file lies there is all that this flag changes.
    if (row.existing_target)
        test::writeFile(target, "n");
    const std::unique_ptr<QMenu> menu = menu_of(icon_for(add(QStringLiteral("FILE"), QStringLiteral("n"), target)));

    const QStringList lines = describe(menu.get());
    // Guards the index 1 used below: a shorter menu stops the test here instead of reading past
    // the list.
    ASSERT_GE(lines.size(), 2);
    // When offered, the entry stands second, right below the one that opens the item. When not,
    // the icon's key is searched for in the whole menu, so the entry is noticed at any position
    // and under any wording.
    if (row.offered)
        EXPECT_EQ(lines[1], kNative);
    else
        EXPECT_FALSE(lines.join('|').contains(QStringLiteral("system_pc"))) << lines.join(" | ").toStdString();
}

// One row meets all three conditions, and the others each break one: the profile, the setting or
// the target. "True" counts as off, so the stored value has to be spelled exactly "true".
INSTANTIATE_TEST_SUITE_P(
    Rows, IconMenuNative,
    ::testing::Values(NativeRow{"windows_switched_on", PlatformProfile::windows, QStringLiteral("true"), true, true},
                      NativeRow{"windows_switched_off", PlatformProfile::windows, QStringLiteral("false"), true, false},
                      NativeRow{"windows_not_set", PlatformProfile::windows, std::nullopt, true, false},
                      NativeRow{"windows_other_spelling", PlatformProfile::windows, QStringLiteral("True"), true, false},
                      NativeRow{"windows_missing_target", PlatformProfile::windows, QStringLiteral("true"), false, false},
                      NativeRow{"mac_switched_on", PlatformProfile::mac, QStringLiteral("true"), true, false},
                      NativeRow{"linux_switched_on", PlatformProfile::linux, QStringLiteral("true"), true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IconMenuTest, TheSystemMenusRenameCommandComesBackAsOurRename)
{
    const ScopedProfile profile(PlatformProfile::windows);
    auto shell = std::make_shared<platform::native::StandInShellMenu>();
    shell->set_choice(1);
    shell->set_verb(0, "rename");
    // Replaces the shell menu for the whole process, not just for this test, so it has to be taken
    // out again below.
    platform::native::set_shell_menu_api(shell);
    // The setting, the windows profile and the file written below are together what makes the
    // entry appear.
    m_db->set_setting(QStringLiteral("enable_windows_native_menu"), QStringLiteral("true"));
    const QString target = m_dir + QStringLiteral("/notes.txt");
    test::writeFile(target, "n");
    platform::WindowsIntegration win;
    test::PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::cancel());

    const std::unique_ptr<QMenu> menu = menu_of(icon_for(add(QStringLiteral("FILE"), QStringLiteral("n"), target), nullptr, &win));
    entry(menu.get(), QStringLiteral("Windows Native Menu"))->trigger();
    platform::native::set_shell_menu_api(nullptr);

    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_EQ(script->asked().constFirst().title, QStringLiteral("Windows Rename"));
    // The prompt starts from the file's own name with its extension, not from the item's caption,
    // which is "n".
    EXPECT_EQ(script->asked().constFirst().initial, QStringLiteral("notes.txt"));
}

// ---- the menu opened for real ------------------------------------------------

// Runs `step` on the menu once it is open.
void when_open(std::function<void(QMenu *)> step)
{
    // The step is moved into the timer's closure because the call returns long before the step
    // runs.
    QTimer::singleShot(0, [step = std::move(step)] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        // ASSERT returns from the enclosing function, here the timer's lambda, so a failure skips
        // the step while the test itself goes on.
        ASSERT_NE(menu, nullptr) << "no menu open";
        step(menu);
    });
}

// Chooses an entry as a user would, with a mouse click at its centre, so the menu's own handling
// closes it and reports the choice. Takes the plain text, without the icon description.
void click(QMenu *menu, const QString &text)
{
    QAction *action = entry(menu, text);
    ASSERT_NE(action, nullptr) << text.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

TEST_F(IconMenuTest, ClosingTheMenuKeepsTheSelectionItMade)
{
    DraggableDesktopIcon *other = icon_for(add(QStringLiteral("FILE"), QStringLiteral("a"), QStringLiteral("mac:trash")));
    other->set_selected(true);
    DraggableDesktopIcon *icon = icon_for(add(QStringLiteral("FILE"), QStringLiteral("b"), QStringLiteral("mac:trash")));
    m_host->show();

    // Tells a step that ran from one that was never reached; without it, a menu that failed to
    // open could still satisfy the selection checks.
    bool opened = false;
    when_open([&](QMenu *menu) {
        opened = true;
        menu->close();
    });
    // Returns once the menu has closed, so the locals captured by reference above are still alive
    // when the step uses them.
    icon->_show_context_menu(QPoint(20, 20));

    EXPECT_TRUE(opened);
    EXPECT_TRUE(icon->_is_selected());
    EXPECT_FALSE(other->_is_selected());
    // The menu is a child of the icon, so one that was left behind after closing would be found
    // here.
    EXPECT_TRUE(icon->findChildren<QMenu *>().isEmpty()) << "the menu outlived its request";
}

TEST_F(IconMenuTest, AChosenEntryRunsBeforeTheMenuReturns)
{
    const core::DesktopItem item = add(QStringLiteral("FILE"), QStringLiteral("a"), QStringLiteral("mac:trash"));
    DraggableDesktopIcon *icon = icon_for(item);
    m_host->show();
    QSignalSpy deleted(icon, &DraggableDesktopIcon::deleted);

    when_open([](QMenu *menu) { click(menu, kRemove); });
    icon->_show_context_menu(QPoint(20, 20));

    // No events are processed between the return and this check, so an entry whose effect was
    // merely queued would fail.
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted[0][0].toLongLong(), *item.id);
}

// A reload of the real canvas started from an entry, with the menu's loop
// nested in the program's main loop as it is when the user clicks.
class IconMenuOnCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("icon_menu_canvas"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        const qint64 workspace = *m_canvas->active_workspace().id;
        m_folder = *m_canvas->engine()->create_virtual_folder(workspace, QStringLiteral("Projects")).id;
        m_canvas->engine()->add_desktop_item(workspace, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Projects"),
                                             QStringLiteral("virtual://%1").arg(m_folder), 300, 300);
        // The item was added through the engine after the canvas was built, so the icons are
        // loaded again to give it a widget.
        m_canvas->load_workspace_icons();
        m_canvas->show();
    }

    // Looks the icon up by target each time, since a reload replaces the widgets and an earlier
    // pointer may no longer be valid. Null means that the canvas shows no icon for the folder.
    DraggableDesktopIcon *folder_icon() const
    {
        for (DraggableDesktopIcon *icon : m_canvas->_icon_widgets()) {
            if (icon->item().target_path == QStringLiteral("virtual://%1").arg(m_folder))
                return icon;
        }
        return nullptr;
    }

    // Opens the icon's menu from inside a running loop and runs `step` on it.
    void open_menu_in_main_loop(DraggableDesktopIcon *icon, std::function<void(QMenu *)> step)
    {
        // Stands for the program's main loop. The menu is opened from a timer inside it, so the
        // menu's loop runs one level deeper, and the two levels can be told apart when a retired
        // icon is deleted.
        QEventLoop main_loop;
        QTimer::singleShot(0, [&] {
            // Scheduled first, as the next line blocks until the menu is closed.
            when_open(std::move(step));
            icon->_show_context_menu(QPoint(20, 20));
            // Retired widgets are deleted by a timer of the main loop.
            QTimer::singleShot(200, &main_loop, &QEventLoop::quit);
        });
        // Ends 200 ms after the menu has returned, which gives this outer loop time to delete
        // retired widgets before the caller checks for them.
        main_loop.exec();
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_folder = 0;
};

TEST_F(IconMenuOnCanvas, DeletingTheFolderFromItsOwnMenuReloadsSafely)
{
    DraggableDesktopIcon *icon = folder_icon();
    ASSERT_NE(icon, nullptr);
    // Turns null when the icon is destroyed, which the raw pointer cannot show; after the menu has
    // run, only this one is consulted.
    QPointer<DraggableDesktopIcon> watched(icon);
    test::PromptScript script;
    // The deletion asks for confirmation while the entry runs, so the Yes must be waiting before
    // the menu opens.
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes));

    open_menu_in_main_loop(icon, [](QMenu *menu) { click(menu, kDeleteFolder); });

    EXPECT_EQ(watched, nullptr) << "the retired icon was never deleted";
    // Checked apart from the folder's record below: the item has to leave the canvas as well as
    // the folder the database.
    EXPECT_EQ(folder_icon(), nullptr);
    EXPECT_FALSE(m_canvas->engine()->get_virtual_folder(m_folder).has_value());
}

// Target sync may reload the canvas while the menu is open: the menu's loop
// goes on with its icon retired, and the icon is deleted only once the
// menu has returned to the main loop.
TEST_F(IconMenuOnCanvas, AReloadWhileTheMenuIsOpenKeepsItsIconUntilItCloses)
{
    DraggableDesktopIcon *icon = folder_icon();
    ASSERT_NE(icon, nullptr);
    QPointer<DraggableDesktopIcon> watched(icon);
    bool alive_after_reload = false;

    open_menu_in_main_loop(icon, [&](QMenu *menu) {
        // Retires the icon whose menu is still running, so from here on the menu's parent is no
        // longer part of the canvas.
        m_canvas->load_workspace_icons();
        // The 150 ms let the menu's loop keep running after the reload, so an icon deleted too
        // early would be gone by the time it is checked. The timer is tied to the menu and does
        // not fire if the menu is destroyed first.
        QTimer::singleShot(150, menu, [&, menu] {
            alive_after_reload = !watched.isNull();
            menu->close();
        });
    });

    EXPECT_TRUE(alive_after_reload);
    EXPECT_EQ(watched, nullptr) << "the retired icon was never deleted";
    // The folder itself was not touched, so the reload must have made a new icon for it.
    EXPECT_NE(folder_icon(), nullptr);
}

TEST_F(IconMenuOnCanvas, RenamingTheFolderFromItsOwnMenuReloadsSafely)
{
    DraggableDesktopIcon *icon = folder_icon();
    ASSERT_NE(icon, nullptr);
    QPointer<DraggableDesktopIcon> watched(icon);
    test::PromptScript script;
    // Unlike the cancelled prompts above, this one is answered, so the rename goes through and
    // brings on the reload.
    script->expect(PromptKind::Text, PromptAnswer::enter(QStringLiteral("Work")));

    open_menu_in_main_loop(icon, [](QMenu *menu) { click(menu, kRenameFolder); });

    EXPECT_EQ(watched, nullptr) << "the retired icon was never deleted";
    // The rename leaves the folder's id and thus its target unchanged, so the same lookup finds
    // the replacement icon, which must carry the new name.
    DraggableDesktopIcon *reloaded = folder_icon();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->item().name, QStringLiteral("Work"));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
