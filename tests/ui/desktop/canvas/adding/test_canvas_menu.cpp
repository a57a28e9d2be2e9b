// The canvas background menu on a real canvas and database: its entries,
// texts, icons and look, the state it reads at each request, what its
// entries do, and the menu's own life.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "base/profile.h"
#include "support/worlds/canvas_items_fixture.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/desktop_states.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/fence/fence.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>

#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;

namespace {

// The sheet before theming. Later checks repeat its values: the fill, border and radius in
// FourPanelsShareOneLook, and the selection colour #2563EB as 0x25, 0x63, 0xEB in the drawn test.
constexpr auto kSheet = "QMenu { background-color: #1A1C28; color: #F3F4F6; border: 1px solid #374151;"
                        " border-radius: 8px; padding: 6px; font-size: 13px; }"
                        " QMenu::item { padding: 8px 24px; border-radius: 4px; }"
                        " QMenu::item:selected { background-color: #2563EB; }";

// One line per entry: "---" for a separator, "> title" for a submenu.
QStringList entries_of(const QMenu *menu)
{
    QStringList lines;
    // Keeps the order and the separators, so comparing the list checks the grouping as well as the
    // texts.
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            lines << QStringLiteral("---");
        else if (action->menu())
            lines << QStringLiteral("> ") + action->text();
        else
            lines << action->text();
    }
    return lines;
}

// Matches only entries that open a menu, so a plain action with the same text is passed over.
// Gives null when there is none, which callers have to check.
QMenu *submenu(const QMenu *menu, const QString &title)
{
    for (const QAction *action : menu->actions()) {
        if (action->menu() && action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Looks at one level only, so entries of a submenu need that submenu as the argument. The text
// must match in full, shortcut hint, check mark and doubled ampersands included.
QAction *action_named(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Every action text of the menu and its submenus, depth first.
QStringList all_texts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        // Separators have no wording to compare. A submenu's title comes before its own entries,
        // so the list starts with Add, followed by the entries inside Add.
        if (action->isSeparator())
            continue;
        texts << action->text();
        if (action->menu())
            texts << all_texts(action->menu());
    }
    return texts;
}

class CanvasMenu : public test::CanvasItemsFixture
{
protected:
    // Builds the menu without showing it, so no nested loop runs. The result is a child of the
    // canvas but is deleted by the returned pointer, which must go before the canvas does; a local
    // in the test body satisfies that.
    std::unique_ptr<QMenu> build(const QPoint &pos = QPoint(500, 300))
    {
        return std::unique_ptr<QMenu>(m_canvas->context_menu()._build_canvas_context_menu(pos));
    }

    // Builds a new menu at each call, so it reports the settings of that moment. The menu is gone
    // on return and only the texts are kept.
    QStringList sort_entries()
    {
        const std::unique_ptr<QMenu> menu = build();
        const QMenu *sort = submenu(menu.get(), QStringLiteral("Sort by"));
        return sort ? entries_of(sort) : QStringList{QStringLiteral("(no Sort by)")};
    }

    void set(const QString &key, const QString &value) { m_db->set_setting(key, value); }
    // A key that was never stored reads as an empty string.
    QString setting(const QString &key) const { return m_db->get_setting(key, QString()).value_or(QString()); }

    // Texts as written, without the Mac or Linux wording.
    ScopedProfile m_windows{PlatformProfile::windows};
};

// ---- entries, texts and icons ---------------------------------------------------

TEST_F(CanvasMenu, EntriesInOrderWithoutUndoOrMissingIcons)
{
    const std::unique_ptr<QMenu> menu = build();

    // The plain state: nothing to undo and no missing icons, so neither optional entry nor its
    // separator appears.
    EXPECT_EQ(entries_of(menu.get()), (QStringList{
                                          "> Add",
                                          "---",
                                          "> Sort by",
                                          "---",
                                          "> Desktop Theme",
                                          "Kestrune Settings…",
                                          "---",
                                          "Show Native Windows Desktop",
                                          "Restart Kestrune  [Ctrl+Shift+F5]",
                                          "---",
                                          "About Kestrune...",
                                      }));
    const QMenu *add = submenu(menu.get(), QStringLiteral("Add"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(entries_of(add), (QStringList{"Add files or folders from PC", "New Virtual folder", "Add Website Shortcut…",
                                            "---", "Add installed application", "Add macOS system icons",
                                            "Add shortcut"}));
    const QMenu *theme = submenu(menu.get(), QStringLiteral("Desktop Theme"));
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(entries_of(theme), (QStringList{"Change Wallpaper", "Import Native desktop icons"}));
    EXPECT_EQ(sort_entries(),
              (QStringList{"Name", "Size", "Item type", "Date modified", "---", "Auto-sort"}));
}

// One expected icon: the panel and text that locate the entry, and the glyph key and colour to
// draw the same picture from.
struct IconRow
{
    const char *submenu; // empty: the canvas menu itself
    const char *text;
    const char *key;
    const char *color;
};

TEST_F(CanvasMenu, EachEntryDrawsItsGlyphInItsColour)
{
    const IconRow rows[] = {
        {"", "Add", "add", "#60A5FA"},
        {"", "Sort by", "grid_align", "#9CA3AF"},
        {"", "Desktop Theme", "wallpaper", "#EC4899"},
        {"", "Kestrune Settings…", "sliders", "#60A5FA"},
        {"", "Show Native Windows Desktop", "desktop_switch", "#38BDF8"},
        {"", "Restart Kestrune  [Ctrl+Shift+F5]", "refresh", "#10B981"},
        {"", "About Kestrune...", "sparkle", "#38BDF8"},
        {"Add", "Add files or folders from PC", "search", "#60A5FA"},
        {"Add", "New Virtual folder", "folder_new", "#FBBF24"},
        {"Add", "Add Website Shortcut…", "globe_wire", "#38BDF8"},
        {"Add", "Add installed application", "grid_apps", "#38BDF8"},
        {"Add", "Add macOS system icons", "system_pc", "#A78BFA"},
        {"Add", "Add shortcut", "browse_app", "#34D399"},
        {"Desktop Theme", "Change Wallpaper", "wallpaper", "#EC4899"},
        {"Desktop Theme", "Import Native desktop icons", "import_desktop", "#60A5FA"},
    };
    const std::unique_ptr<QMenu> menu = build();
    for (const IconRow &row : rows) {
        SCOPED_TRACE(row.text);
        // An empty submenu name means that the first character is the terminator, and the row is
        // then looked up in the canvas menu itself.
        const QMenu *holder = *row.submenu ? submenu(menu.get(), QString::fromUtf8(row.submenu)) : menu.get();
        ASSERT_NE(holder, nullptr);
        const QAction *action = action_named(holder, QString::fromUtf8(row.text));
        ASSERT_NE(action, nullptr);
        const QImage shown = action->icon().pixmap(16).toImage();
        // The expected picture goes through the same renderer at the same 16 pixels, so the two
        // can be compared pixel by pixel and no stored image is needed.
        const QImage wanted = ui::render_svg_icon(QString::fromLatin1(row.key), QString::fromLatin1(row.color), 16)
                                  .pixmap(16)
                                  .toImage();
        // Two null images would compare equal, so the reference has to be a real picture for the
        // next check to mean anything.
        EXPECT_FALSE(wanted.isNull());
        EXPECT_EQ(shown, wanted);
    }
    // The sort entries carry no icon.
    const QMenu *sort = submenu(menu.get(), QStringLiteral("Sort by"));
    ASSERT_NE(sort, nullptr);
    for (const QAction *action : sort->actions())
        EXPECT_TRUE(action->icon().isNull()) << action->text().toStdString();
}

// All four panels are SmoothMenus with the same look; no entry is
// checkable or disabled.
TEST_F(CanvasMenu, FourPanelsShareOneLook)
{
    const std::unique_ptr<QMenu> menu = build();
    QList<const QMenu *> panels{menu.get()};
    // A title that is not found adds a null pointer, so the size is four either way. The null
    // check inside the loop is what notices a missing panel.
    for (const char *title : {"Add", "Sort by", "Desktop Theme"})
        panels << submenu(menu.get(), QString::fromLatin1(title));
    ASSERT_EQ(panels.size(), 4);
    for (const QMenu *panel : panels) {
        ASSERT_NE(panel, nullptr);
        // The cast gives null for an ordinary QMenu, which would lack the shared look.
        const auto *smooth = qobject_cast<const ui::SmoothMenu *>(panel);
        ASSERT_NE(smooth, nullptr) << panel->title().toStdString();
        EXPECT_EQ(smooth->look().fill, QStringLiteral("#1A1C28"));
        EXPECT_EQ(smooth->look().border, QStringLiteral("#374151"));
        EXPECT_EQ(smooth->look().radius, 8.0);
        // Compared with the canvas menu's own sheet, so the panels are held to each other here;
        // the sheet's actual content is checked once at the end.
        EXPECT_EQ(smooth->styleSheet(), menu->styleSheet()) << panel->title().toStdString();
        // The submenus go with the canvas menu.
        EXPECT_EQ(panel->parent(), panel == menu.get() ? static_cast<QObject *>(m_canvas.get()) : menu.get());
        for (const QAction *action : panel->actions()) {
            EXPECT_FALSE(action->isCheckable()) << action->text().toStdString();
            EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
        }
    }
    EXPECT_EQ(menu->parent(), m_canvas.get());
    const auto *smooth = qobject_cast<const ui::SmoothMenu *>(menu.get());
    ASSERT_NE(smooth, nullptr);
    // The base sheet is the constant after theming, with the suffix that SmoothMenu adds. It is
    // built from the same functions, so the check holds for whichever theme is active.
    EXPECT_EQ(smooth->baseStyleSheet(),
              ui::styles::theme_qss(QString::fromLatin1(kSheet)) + QString::fromLatin1(ui::SmoothMenu::PANEL_OFF));
}

// Under the mac profile the wording changes on exactly two entries.
TEST_F(CanvasMenu, MacWordingChangesExactlyTwoEntries)
{
    // The temporary menu lives until the end of this statement, long enough for its texts to be
    // copied out.
    const QStringList windows = all_texts(build().get());
    QStringList mac;
    {
        // Replaces the fixture's Windows profile inside this block only. The menu is built within
        // it, because the wording is settled when the entries are made.
        const ScopedProfile profile(PlatformProfile::mac);
        mac = all_texts(build().get());
    }
    // The lists are paired by index below, so a differing length has to end the test first.
    ASSERT_EQ(mac.size(), windows.size());
    QStringList changed;
    for (qsizetype i = 0; i < mac.size(); ++i) {
        if (mac.at(i) != windows.at(i))
            changed << windows.at(i) + QStringLiteral(" -> ") + mac.at(i);
    }
    EXPECT_EQ(changed, (QStringList{"Show Native Windows Desktop -> Show macOS Desktop",
                                    "Restart Kestrune  [Ctrl+Shift+F5] -> Restart Kestrune  [fn+Control+Shift+F5]"}));
}

// ---- the undo entry ---------------------------------------------------------------

TEST_F(CanvasMenu, UndoEntryWithEscapedLabelAndItsSeparator)
{
    const DesktopItem item = add_file(QStringLiteral("old.txt"));
    m_canvas->load_workspace_icons();
    // Only the undo record is made; the stored item keeps its name, as the label alone is tested.
    m_canvas->icon_services()._record_rename_undo(item.id, QStringLiteral("old.txt"), QStringLiteral("Tom & Jerry"));

    const std::unique_ptr<QMenu> menu = build();

    const QStringList entries = entries_of(menu.get());
    ASSERT_GE(entries.size(), 5);
    // The ampersand is doubled because Qt takes a single one in a menu text for a shortcut letter.
    // The undo entry sits directly after Add and brings its own separator, so two separators stand
    // in a row.
    EXPECT_EQ(entries.mid(0, 5), (QStringList{"> Add", "Undo Rename 'Tom && Jerry'  [⌘Z]", "---", "---", "> Sort by"}));
    // The undo entry uses the fallback glyph of the unknown key "refresh".
    const QAction *undo = menu->actions().at(1);
    EXPECT_EQ(undo->icon().pixmap(16).toImage(),
              ui::render_svg_icon(QStringLiteral("desktop_layers"), QStringLiteral("#38BDF8"), 16)
                  .pixmap(16)
                  .toImage());
}

// Each request reads the state of its moment: after the undo entry has run,
// the next menu has none.
TEST_F(CanvasMenu, UndoThroughTheMenuShowsInTheNextMenu)
{
    const DesktopItem item = add_file(QStringLiteral("old.txt"));
    // The item is really renamed in the store and the record made to match, so that undoing has
    // something to turn back.
    engine().update_desktop_item(*item.id, QStringLiteral("new.txt"));
    m_canvas->load_workspace_icons();
    m_canvas->icon_services()._record_rename_undo(item.id, QStringLiteral("old.txt"), QStringLiteral("new.txt"));
    {
        const std::unique_ptr<QMenu> menu = build();
        QAction *undo = action_named(menu.get(), QStringLiteral("Undo Rename 'new.txt'  [⌘Z]"));
        ASSERT_NE(undo, nullptr);
        // The action runs its handler before trigger returns, so the result can be checked right
        // after the block.
        undo->trigger();
    }
    EXPECT_EQ(item_names(), QStringList{"old.txt"});
    const std::unique_ptr<QMenu> next = build();
    const QStringList entries = entries_of(next.get());
    ASSERT_GE(entries.size(), 3);
    // With the undo entry and its separator gone, one separator is left between Add and Sort by.
    EXPECT_EQ(entries.mid(0, 3), (QStringList{"> Add", "---", "> Sort by"}));
}

// ---- Sort by ------------------------------------------------------------------------

struct SortRow
{
    const char *name;
    // An absent value leaves the setting unstored, which is a different case from any stored text.
    std::optional<const char *> auto_sort;
    std::optional<const char *> sort_by;
    // The complete submenu, so a row also proves that no other entry carries a mark.
    QStringList expected;
};

class CanvasMenuSort : public CanvasMenu, public ::testing::WithParamInterface<SortRow>
{
};

// Stores the row's settings under keys ending in the workspace id, then builds the menu and
// compares the whole list.
TEST_P(CanvasMenuSort, CheckMarksFollowAutoSortAndTheStoredKey)
{
    const SortRow &row = GetParam();
    const QString id = QString::number(m_workspace);
    if (row.auto_sort)
        set(QStringLiteral("ws_auto_sort_") + id, QString::fromLatin1(*row.auto_sort));
    if (row.sort_by)
        set(QStringLiteral("ws_sort_by_") + id, QString::fromLatin1(*row.sort_by));

    EXPECT_EQ(sort_entries(), row.expected);
}

// A mark is part of the entry's text, not a checked state. Marks appear only when auto-sort holds
// exactly true: with False-like values such as True the stored TYPE is ignored. When it is on, the
// key is cleaned before matching, so " date " becomes DATE and marks Date modified, while COLOUR
// matches nothing and Name is marked.
INSTANTIATE_TEST_SUITE_P(
    Rows, CanvasMenuSort,
    ::testing::Values(
        SortRow{"off_with_a_stored_key", "false", "SIZE",
                {"Name", "Size", "Item type", "Date modified", "---", "Auto-sort"}},
        SortRow{"on_size_marks_exactly_two", "true", "SIZE",
                {"Name", "✓ Size", "Item type", "Date modified", "---", "✓ Auto-sort"}},
        SortRow{"on_junk_key_counts_as_name", "true", "COLOUR",
                {"✓ Name", "Size", "Item type", "Date modified", "---", "✓ Auto-sort"}},
        SortRow{"on_no_key_counts_as_name", "true", std::nullopt,
                {"✓ Name", "Size", "Item type", "Date modified", "---", "✓ Auto-sort"}},
        SortRow{"on_key_trimmed_and_upper_cased", "true", " date ",
                {"Name", "Size", "Item type", "✓ Date modified", "---", "✓ Auto-sort"}},
        SortRow{"only_exactly_true_is_on", "True", "TYPE",
                {"Name", "Size", "Item type", "Date modified", "---", "Auto-sort"}}),
    [](const ::testing::TestParamInfo<SortRow> &info) { return std::string(info.param.name); });

TEST_F(CanvasMenu, SortEntryStoresItsKeyForTheShownWorkspace)
{
    const std::unique_ptr<QMenu> menu = build();
    QMenu *sort = submenu(menu.get(), QStringLiteral("Sort by"));
    ASSERT_NE(sort, nullptr);
    QAction *size = action_named(sort, QStringLiteral("Size"));
    ASSERT_NE(size, nullptr);

    size->trigger();

    // What is stored is the key SIZE and not the label Size, under the id of the workspace the
    // menu was built for.
    EXPECT_EQ(setting(QStringLiteral("ws_sort_by_%1").arg(m_workspace)), QStringLiteral("SIZE"));
}

// The auto-sort entry switches the workspace read when the menu was built,
// also when another one shows by the time it is chosen.
TEST_F(CanvasMenu, AutoSortSwitchesTheMenuWorkspace)
{
    const std::unique_ptr<QMenu> menu = build();
    QMenu *sort = submenu(menu.get(), QStringLiteral("Sort by"));
    ASSERT_NE(sort, nullptr);
    QAction *toggle = action_named(sort, QStringLiteral("Auto-sort"));
    ASSERT_NE(toggle, nullptr);
    // Switches while the menu is still alive, so the workspace held by the menu and the one on
    // screen differ when the entry is chosen.
    m_canvas->switch_workspace(other_workspace());
    ASSERT_EQ(m_canvas->active_workspace().id, other_workspace());

    toggle->trigger();

    EXPECT_EQ(setting(QStringLiteral("ws_auto_sort_%1").arg(m_workspace)), QStringLiteral("true"));
    // The workspace on screen must stay untouched; reading the active one at click time would fail
    // here.
    EXPECT_NE(setting(QStringLiteral("ws_auto_sort_%1").arg(other_workspace())), QStringLiteral("true"));
    m_canvas->switch_workspace(m_workspace);
    // Auto-sort is the sixth line, index 5, after four sort keys and a separator. value() gives an
    // empty string for a list that is too short, so a missing submenu fails the comparison and
    // does not crash.
    EXPECT_EQ(sort_entries().value(5), QStringLiteral("✓ Auto-sort")) << "the next menu reads the new state";
}

// ---- missing shortcuts ----------------------------------------------------------------

// Only icons count: entries of an open fence and items of other
// workspaces do not.
TEST_F(CanvasMenu, CleanUpEntryCountsMissingDesktopIconsOnly)
{
    // A path pattern for files that are never created; the number keeps the paths apart.
    const QString gone = m_dir + QStringLiteral("/gone-%1.txt");
    add_file(QStringLiteral("here.txt"));
    // The three that should count, placed side by side at x 40, 152 and 264.
    for (int i = 0; i < 3; ++i)
        engine().add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("gone %1").arg(i),
                                  gone.arg(i), 40 + 112 * i, 200);
    engine().add_desktop_item(other_workspace(), QStringLiteral("FILE"), QStringLiteral("elsewhere"),
                              gone.arg(9), 40, 80);
    const DesktopItem fence = add_folder(QStringLiteral("Box"));
    // A missing path inside the folder, not on the desktop. The folder is then opened as a fence,
    // so the canvas really shows this entry when the count is made.
    engine().link_path_to_virtual_folder(folder_of(fence), gone.arg(7));
    engine().set_virtual_folder_fence_state(folder_of(fence), true);
    {
        // The missing test looks at paths of this system.
        const ScopedProfile linux(PlatformProfile::linux);
        // The missing state is settled as the icons load, so the profile is needed here and not
        // when the menu is built.
        m_canvas->load_workspace_icons();
    }
    // Without an open fence the case of its missing entry would not be tested at all.
    ASSERT_EQ(m_canvas->_fence_widgets().size(), 1);

    const std::unique_ptr<QMenu> menu = build();

    const QStringList entries = entries_of(menu.get());
    ASSERT_GE(entries.size(), 4);
    // Five missing paths exist in all: three icons, one in the other workspace and one in the
    // fence. The label must say 3. The entry adds a separator of its own and stands just before
    // About.
    EXPECT_EQ(entries.mid(entries.size() - 4),
              (QStringList{"---", "Remove Missing Shortcuts (3)", "---", "About Kestrune..."}));
    const QAction *clean = action_named(menu.get(), QStringLiteral("Remove Missing Shortcuts (3)"));
    ASSERT_NE(clean, nullptr);
    EXPECT_EQ(clean->icon().pixmap(16).toImage(),
              ui::render_svg_icon(QStringLiteral("broom"), QStringLiteral("#F59E0B"), 16).pixmap(16).toImage());
}

// ---- what the other entries do ------------------------------------------------------------

TEST_F(CanvasMenu, NativeDesktopEntryLeavesTheVirtualDesktop)
{
    // The starting state has to be active, or the check at the end would hold without the entry
    // doing anything.
    ASSERT_TRUE(m_canvas->desktop_states().virtual_desktop_active());
    const std::unique_ptr<QMenu> menu = build();
    QAction *native = action_named(menu.get(), QStringLiteral("Show Native Windows Desktop"));
    ASSERT_NE(native, nullptr);

    native->trigger();

    EXPECT_FALSE(m_canvas->desktop_states().virtual_desktop_active());
}

TEST_F(CanvasMenu, ImportEntryRunsTheImport)
{
    // Keeps the public desktop out, so the file written below is the only entry to import.
    const test::ScopedEnv no_public("PUBLIC", std::nullopt);
    ASSERT_TRUE(test::writeFile(QDir::homePath() + QStringLiteral("/Desktop/notes"), "n"));
    // Built under the fixture's Windows profile; only the import itself runs under the Linux one.
    const std::unique_ptr<QMenu> menu = build();
    QMenu *theme = submenu(menu.get(), QStringLiteral("Desktop Theme"));
    ASSERT_NE(theme, nullptr);
    QAction *import = action_named(theme, QStringLiteral("Import Native desktop icons"));
    ASSERT_NE(import, nullptr);
    test::PromptScript script;
    script->expect(ui::PromptKind::Information);

    {
        // The rules of this system: every entry counts, not only shortcuts.
        const ScopedProfile linux(PlatformProfile::linux);
        import->trigger();
    }

    // The stored item proves that the entry is connected to the import; what the import does in
    // detail is tested in its own file.
    EXPECT_EQ(item_names(), QStringList{"notes"});
}

// An entry whose operation fails ends there; the failure stays inside the
// menu's loop and shows no box.
TEST_F(CanvasMenu, FailingEntryStaysInsideTheMenu)
{
    const test::ScopedEnv no_public("PUBLIC", std::nullopt);
    ASSERT_TRUE(test::writeFile(QDir::homePath() + QStringLiteral("/Desktop/notes"), "n"));
    // Refuses each insert into the item table, so the import fails at its first entry.
    m_db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("CREATE TRIGGER refuse_all BEFORE INSERT ON workspace_desktop_items "
                                    "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    const std::unique_ptr<QMenu> menu = build();
    QMenu *theme = submenu(menu.get(), QStringLiteral("Desktop Theme"));
    ASSERT_NE(theme, nullptr);
    QAction *import = action_named(theme, QStringLiteral("Import Native desktop icons"));
    ASSERT_NE(import, nullptr);
    test::PromptScript script; // no box is expected

    const ScopedProfile linux(PlatformProfile::linux);
    // The handler runs inside trigger, so an exception it let through would arrive here.
    EXPECT_NO_THROW(import->trigger());
    EXPECT_TRUE(item_names().isEmpty());
}

// A read that fails while the menu is built leaves no hidden menu behind.
TEST_F(CanvasMenu, FailedBuildLeavesNoMenuOnTheCanvas)
{
    // Building reads settings for the sort marks, so without this table the build fails partway.
    m_db->transaction([](core::Connection &conn) { conn.execute(QStringLiteral("DROP TABLE user_settings")); });

    // The throw comes before the helper receives a pointer, so nothing in the test could delete a
    // half-built menu. The builder has to clean up by itself.
    EXPECT_ANY_THROW(build());

    // The canvas menu is a direct child of the canvas, and its submenus hang below it, so looking
    // at direct children is enough.
    EXPECT_TRUE(m_canvas->findChildren<QMenu *>(Qt::FindDirectChildrenOnly).isEmpty());
}

// The About entry opens the dock's About window, modal, and it is gone
// afterwards.
TEST_F(CanvasMenu, AboutEntryOpensTheAboutWindowThroughTheDock)
{
    const std::unique_ptr<QMenu> menu = build();
    QAction *about = action_named(menu.get(), QStringLiteral("About Kestrune..."));
    ASSERT_NE(about, nullptr);
    // Turns null when the window is destroyed, which lets the end of the test tell a deleted
    // window from a hidden one.
    QPointer<QWidget> shown;
    bool about_class = false;
    QWidget *parent = nullptr;
    // The entry blocks in the window's own loop until it is closed. The timer is queued beforehand
    // and fires inside that loop; without it the test would hang.
    QTimer::singleShot(0, m_canvas.get(), [&] {
        shown = QApplication::activeModalWidget();
        if (shown) {
            // Compared by class name, so the dialog's type is not needed here. Both facts are
            // noted before closing, while the window certainly exists.
            about_class = shown->inherits("kestrune::ui::AboutKestruneDialog");
            parent = shown->parentWidget();
            shown->close();
        }
    });

    about->trigger();

    EXPECT_TRUE(about_class) << "no About window was shown";
    EXPECT_EQ(parent, m_canvas->dock());
    // Outside a running main loop a deferred deletion waits, so it is carried out by hand before
    // the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the window outlived its loop";
}

// ---- the dock theme -------------------------------------------------------------------------

TEST_F(CanvasMenu, DockThemeThroughTheDockOrOnlyStored)
{
    ASSERT_NE(m_canvas->dock(), nullptr);
    // With a dock present the theme is both stored and made active.
    m_canvas->context_menu()._apply_dock_theme(QStringLiteral("oled_black"));
    EXPECT_EQ(setting(QStringLiteral("dock_theme")), QStringLiteral("oled_black"));
    EXPECT_EQ(ui::styles::active_theme(), QStringLiteral("oled_black"));

    m_canvas->_drop_dock();
    // Without a dock only the setting changes, so the stored theme and the active one now differ:
    // mica_dark against oled_black.
    m_canvas->context_menu()._apply_dock_theme(QStringLiteral("mica_dark"));
    EXPECT_EQ(setting(QStringLiteral("dock_theme")), QStringLiteral("mica_dark"));
    EXPECT_EQ(ui::styles::active_theme(), QStringLiteral("oled_black")) << "nothing is re-themed without a dock";
}

// ---- showing the menu ---------------------------------------------------------------------------

// The menu opens at the screen point of the request, runs its own loop
// and is gone once control is back in the main loop.
TEST_F(CanvasMenu, ShowOpensAtTheRequestPointAndDisposesOfTheMenu)
{
    QPointer<QMenu> shown;
    QPoint shown_at;
    // Queued before the call below, which does not return while the menu is open. It runs inside
    // the menu's loop, takes the position while the menu is still shown and then closes it.
    QTimer::singleShot(0, m_canvas.get(), [&] {
        shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (shown) {
            shown_at = shown->pos();
            shown->close();
        }
    });

    m_canvas->context_menu()._show_canvas_context_menu(QPoint(500, 300));

    // The menu must still exist here: its deletion is deferred, so closing it does not destroy it
    // while its own loop is unwinding.
    ASSERT_FALSE(shown.isNull()) << "no menu was shown, or it was deleted before its loop ended";
    EXPECT_EQ(shown->parent(), m_canvas.get());
    // Qt may shift a popup by the few pixels of its shadow band.
    EXPECT_LE((shown_at - m_canvas->mapToGlobal(QPoint(500, 300))).manhattanLength(), 12)
        << shown_at.x() << "," << shown_at.y();
    // Stands in for the return to the main loop, where the deferred deletion takes effect.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}

// A right click on the background reaches the menu through the window, as
// the system delivers it; a right click on an icon opens the icon's menu.
TEST_F(CanvasMenu, RightClickOnTheBackgroundOpensTheCanvasMenu)
{
    add_file(QStringLiteral("icon.txt"));
    m_canvas->load_workspace_icons();
    // The clicks below go through the native window, which exists and takes input only once the
    // canvas is shown.
    m_canvas->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_canvas.get()));
    ASSERT_EQ(m_canvas->_icon_widgets().size(), 1);
    // The icon's geometry is in its parent's coordinates, which serve as the click position in the
    // window.
    const QPoint on_icon = m_canvas->_icon_widgets().at(0)->geometry().center();
    QStringList opened;
    // Closes whatever popup is open and notes whose it is: a menu whose parent is the canvas is
    // the background menu, any other parent gives "other".
    const auto close_popup = [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            opened << (menu->parent() == m_canvas.get() ? QStringLiteral("canvas") : QStringLiteral("other"));
            menu->close();
        }
    };

    // Set before each click, because the click does not return until the menu it opens is closed.
    QTimer::singleShot(0, m_canvas.get(), close_popup);
    const QPoint background(m_canvas->width() / 2, m_canvas->height() / 2);
    // The middle of the canvas must be bare; a child there would receive the click instead.
    ASSERT_EQ(m_canvas->childAt(background), nullptr);
    // Sent to the window and not to the widget, so Qt itself picks the receiver and creates the
    // context menu request from the right click.
    QTest::mouseClick(m_canvas->windowHandle(), Qt::RightButton, {}, background);
    QTimer::singleShot(0, m_canvas.get(), close_popup);
    QTest::mouseClick(m_canvas->windowHandle(), Qt::RightButton, {}, on_icon);
    QCoreApplication::processEvents();

    // The order matters as much as the count: the background click comes first, the icon click
    // second.
    EXPECT_EQ(opened, (QStringList{"canvas", "other"}));
}

} // namespace

namespace {

// ---- the look, drawn -------------------------------------------------------------------------

// The open menu drawn under the glass theme and under a plain one, with its
// first entry selected. With KESTRUNE_SHOTS_DIR set the pictures are saved
// there to be looked at.
class CanvasMenuLook : public CanvasMenu, public ::testing::WithParamInterface<const char *>
{
protected:
    // Opens the menu with popup, which returns at once, selects the named entry and draws the
    // result into an image. The menu is left open, so the caller has to hide it.
    QImage grab_open(QMenu *menu, const QString &selected)
    {
        menu->popup(QPoint(200, 120));
        QAction *action = action_named(menu, selected);
        EXPECT_NE(action, nullptr);
        menu->setActiveAction(action);
        // Lets the popup and the new selection take effect before the picture is taken.
        QCoreApplication::processEvents();
        const QImage image = menu->grab().toImage();
        const QByteArray dir = qgetenv("KESTRUNE_SHOTS_DIR");
        if (!dir.isEmpty()) {
            // The canvas menu has no title, so under mica_dark its picture is
            // canvas_menu_mica_dark_main.png; a titled panel is saved with the ending sort.
            const QString name = QStringLiteral("%1/canvas_menu_%2_%3.png")
                                     .arg(QString::fromLocal8Bit(dir), QString::fromLatin1(GetParam()),
                                          menu->title().isEmpty() ? QStringLiteral("main") : QStringLiteral("sort"));
            EXPECT_TRUE(image.save(name)) << name.toStdString();
        }
        return image;
    }
};

// The selection's colour is saturated, so every theme keeps it.
bool has_colour(const QImage &image, const QColor &colour)
{
    // Looks for an exact match in any pixel and stops at the first. rgb() leaves transparency out,
    // so only the three colour channels decide.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).rgb() == colour.rgb())
                return true;
        }
    }
    return false;
}

TEST_P(CanvasMenuLook, OpenMenuShowsPanelSelectionAndRoundCorners)
{
    // Set before the menu is built, so that its sheet is made for this theme. The settings, the
    // undo record and the missing file below fill the menu with its optional entries and marks.
    ui::styles::set_active_theme(QString::fromLatin1(GetParam()));
    set(QStringLiteral("ws_auto_sort_%1").arg(m_workspace), QStringLiteral("true"));
    set(QStringLiteral("ws_sort_by_%1").arg(m_workspace), QStringLiteral("SIZE"));
    add_file(QStringLiteral("Notes & plans.txt"));
    // No item id is needed, because the undo is never run and only its label is drawn.
    m_canvas->icon_services()._record_rename_undo(std::nullopt, QStringLiteral("a"), QStringLiteral("Notes & plans.txt"));
    engine().add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("gone"),
                              m_dir + QStringLiteral("/gone.txt"), 152, 80);
    {
        const ScopedProfile linux(PlatformProfile::linux);
        // Loaded under the Linux profile so that the absent gone.txt is noticed and the clean-up
        // entry appears.
        m_canvas->load_workspace_icons();
    }
    const std::unique_ptr<QMenu> menu = build();

    // The glass theme paints its own panel and selection over what lies
    // behind the menu; every other theme paints the sheet's colours.
    const bool glass = ui::styles::active_theme() == ui::styles::LIQUID_GLASS;
    const QImage main = grab_open(menu.get(), QStringLiteral("Add"));
    ASSERT_FALSE(main.isNull());
    // Round corners: the very corner is not painted.
    EXPECT_LT(main.pixelColor(0, 0).alpha(), 40);
    if (!glass) {
        EXPECT_TRUE(has_colour(main, QColor(0x25, 0x63, 0xEB))) << "no selected entry";
        // The sheet's fill passed through the theme, as a theme may replace the colour written in
        // the sheet.
        const QColor panel = ui::styles::theme_qcolor(QColor(QStringLiteral("#1A1C28")));
        // Four pixels in from the right edge at half height: past the border of 1 and within the
        // padding of 6, so no entry or selection is drawn there.
        const QColor inside = main.pixelColor(main.width() - 4, main.height() / 2);
        // The differences of the three channels are added up, which allows for slight blending: 4
        // off in each channel gives 12 and still passes.
        EXPECT_LE(std::abs(inside.red() - panel.red()) + std::abs(inside.green() - panel.green())
                      + std::abs(inside.blue() - panel.blue()),
                  12)
            << inside.name().toStdString() << " against " << panel.name().toStdString();
    }

    QMenu *sort = submenu(menu.get(), QStringLiteral("Sort by"));
    ASSERT_NE(sort, nullptr);
    // The marked text exists only because auto-sort and SIZE were stored before the build.
    const QImage sorted = grab_open(sort, QStringLiteral("✓ Size"));
    // Both directions in one line: a plain theme must show the sheet's selection colour, and the
    // glass theme must not, as it paints its own.
    EXPECT_EQ(glass, !has_colour(sorted, QColor(0x25, 0x63, 0xEB)));
    // The submenu is closed before the menu that owns it, and both before the menu is destroyed.
    sort->hide();
    menu->hide();
}

// The theme names also serve as test name suffixes, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Themes, CanvasMenuLook, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string(info.param); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
