// The canvas's background picker and the shortcuts it adds where its menu
// was opened: websites, new virtual folders and new workspaces. A real
// canvas on a real database; the dialogs are the real ones, filled in by a
// scripted user in place of their modal loops.

#include "core/wallpaper/assets.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_sync.h"
#include "core/web/web_icons.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "support/net/http_test_server.h"
#include "support/prompts/prompt_script.h"
#include "support/worlds/seeded_workspaces.h"
#include "support/test_env.h"
#include "support/test_pictures.h"
#include "ui/desktop/canvas/canvas_render.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/dock/dock.h"
#include "ui/dialogs/add/add_web_folder_dialog.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/add/new_folder_dialog.h"
#include "ui/dialogs/workspace/new_workspace_dialog.h"
#include "ui/dialogs/workspace/workspace_catalog.h"
#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"
#include "ui/widgets/smooth_button.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::DesktopItem;
using core::Workspace;
using ui::dialogs::AddWebFolderDialog;
using ui::dialogs::NewFolderDialog;
using ui::dialogs::NewWorkspaceDialog;
using ui::dialogs::WallpaperSelectionDialog;
using Point = std::pair<int, int>;

// Stands in for the user at every dialog of type Dialog that the canvas
// runs: `act` fills it in and presses a button (or none); the dialog's
// result is what its modal loop would have returned. Any other dialog
// fails the test.
template <typename Dialog>
class UserAt
{
public:
    // The runner keeps a lambda that captures this, so the object has to stay at one address for
    // as long as the runner is installed. Hold it as a named local or build it in place, and do
    // not move it.
    explicit UserAt(std::function<void(Dialog &)> act)
        : m_scope([this, act = std::move(act)](QDialog &dialog) {
            // Counted before the type check, so an unexpected dialog counts as a run too.
            ++m_runs;
            // qobject_cast yields null for a dialog of another class, which is how a wrong dialog
            // is told apart without trusting the caller.
            auto *typed = qobject_cast<Dialog *>(&dialog);
            if (!typed) {
                ADD_FAILURE() << "unexpected dialog " << dialog.metaObject()->className();
                // The canvas then sees a cancelled dialog and the test runs on to its end with the
                // failure recorded.
                return int(QDialog::Rejected);
            }
            act(*typed);
            // A QDialog that was never finished reports 0, which is Rejected. So an act that
            // presses nothing, or whose accept() was refused by the dialog's own checks, reads as
            // a cancel.
            return typed->result();
        })
    {
    }

    int runs() const { return m_runs; }

private:
    // Declared before the runner, because the runner's lambda writes to it: it is initialised
    // first and destroyed last.
    int m_runs = 0;
    ui::dialogs::ScopedModalRunner m_scope;
};

// Works with three workspaces: the one the database marks active, "Second", which the canvas
// shows, and "Third", a bystander to switch to. Keeping the shown and the active one apart lets a
// test notice code that reads the active workspace where it should use the shown one.
class CanvasShortcuts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Website shortcuts must not reach out to the network from a test.
        core::set_favicon_fetching_enabled(false);
        m_dir = test::makeTempDir(QStringLiteral("canvas_shortcuts"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        // A second engine on the same database, used for the set-up alone. The tests go through
        // the canvas's own engine.
        core::VirtualEngine engine(m_db);
        m_db_active = *engine.get_active_workspace().id;
        // Without a WHERE clause this reaches the rows that exist now. "Second" and "Third" are
        // created afterwards and keep the backgrounds they are created with.
        m_db->transaction([](core::Connection &conn) {
            return conn.execute(
                QStringLiteral("UPDATE workspaces SET wallpaper_type = 'COLOR', wallpaper_value = '#0D0F18'"));
        });
        m_shown = *engine.create_workspace(QStringLiteral("Second")).id;
        m_third = *engine.create_workspace(QStringLiteral("Third"), QString(), QStringLiteral("star"),
                                           QStringLiteral("#4A90E2"), QStringLiteral("COLOR"),
                                           QStringLiteral("#101010"))
                       .id;
        // Has to come before the canvas is built; the check for an empty item list at the end of
        // the set-up depends on a start without ready-made icons.
        test::mark_workspaces_seeded(m_db);
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        // The clock returns m_now, which no test advances, so as far as the wallpaper code can
        // tell no time passes and a cool-down cannot run out by itself. The lambda captures the
        // fixture, which outlives the canvas.
        m_canvas->painter().wallpaper().set_clock([this] { return m_now; });
        // The canvas shows a workspace that the database does not mark
        // active, as after a switch without the dock.
        m_canvas->switch_workspace(m_shown);
        // The tests rest on these three facts: the canvas shows "Second", the database still marks
        // another workspace active, and the shown one holds no items. An ASSERT here ends the
        // set-up, and GoogleTest then skips the test body.
        ASSERT_EQ(m_canvas->active_workspace().id, m_shown);
        ASSERT_EQ(engine.get_active_workspace().id, m_db_active);
        ASSERT_TRUE(items().isEmpty());
    }

    void TearDown() override
    {
        // The canvas goes first, while the database, the fixed screen and the prompt script it was
        // built with still exist.
        m_canvas.reset();
        // The switch is global to the process, so it is turned back on for the tests that follow.
        core::set_favicon_fetching_enabled(true);
    }

    // Borrowed from the canvas, so it is usable from the end of the set-up until TearDown resets
    // the canvas.
    core::VirtualEngine &engine() const { return *m_canvas->engine(); }
    Workspace stored(qint64 id) const { return engine().get_workspace(id).value(); }
    // Without an argument it reads the shown workspace; an id reads another one, as the workspace
    // shortcut test does to see that the new workspace stays empty.
    QList<DesktopItem> items(std::optional<qint64> workspace = std::nullopt) const
    {
        return engine().get_desktop_items(workspace.value_or(m_shown));
    }

    bool shown_as_icon(const DesktopItem &item) const
    {
        // Matches by item id and not by name or position, so two items of the same name, or one
        // that was moved, are still told apart.
        for (const auto *icon : m_canvas->_icon_widgets()) {
            if (icon->item().id == item.id)
                return true;
        }
        return false;
    }

    // The workspace ids of the dock's buttons, in the order of the bar.
    QList<qint64> dock_buttons() const
    {
        QList<qint64> ids;
        for (const auto *button :
             m_canvas->dock()->findChildren<ui::SmoothButton *>(QStringLiteral("dockWorkspaceButton"))) {
            // findChildren returns hidden children as well. isHidden() is asked rather than
            // isVisible(), since the latter is also false for a button whose window is not on
            // screen.
            if (!button->isHidden())
                ids << button->property("workspace_id").toLongLong();
        }
        return ids;
    }

    // Makes each insert into the item table fail while the other tables still take writes. That
    // stops a step halfway: a folder can be stored, but its shortcut cannot. The trigger stays in
    // the database until a test drops it.
    void refuse_new_items()
    {
        m_db->transaction([](core::Connection &conn) {
            return conn.execute(QStringLiteral("CREATE TRIGGER refuse_items BEFORE INSERT ON workspace_desktop_items "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        });
    }

    // More than a look at the colour: painting is also what starts the fetch of a missing picture,
    // so the number and order of paint() calls matter in the retry test.
    QColor paint() const { return test::painted_corner(*m_canvas); }

    void settle() { test::settle_wallpaper(*m_canvas); }

    // Members are built in this order and destroyed in reverse, so the screen and the prompt
    // script are in place before SetUp builds the canvas.
    test::ScopedCanvasScreen m_screen{QSize(1920, 1080)};
    // Any message box that a case does not expect fails it.
    test::PromptScript m_prompts;
    double m_now = 1000.0;
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    // Expected to stay the active workspace throughout; several tests compare against it after the
    // canvas has done its work.
    qint64 m_db_active = 0;
    qint64 m_shown = 0;
    qint64 m_third = 0;
};

// ---- the background picker --------------------------------------------------

struct ApplyRow
{
    // Becomes the suffix of the test name in the row tables, so it must be unique within its table
    // and made of letters, digits and underscores.
    const char *name;
    bool apply_to_all;
};

// GoogleTest finds this by argument lookup and prints the row's name in messages; without it a
// failing row would be shown as raw bytes.
void PrintTo(const ApplyRow &row, std::ostream *os)
{
    *os << row.name;
}

// The picker syncs the catalogue when it opens: with a loopback server, not
// the public one.
class PickerServer
{
protected:
    // A sync still queued would read the addresses after this scope.
    ~PickerServer() { core::WallpaperCatalogSyncService::instance().wait_until_idle(); }

    // Declared before the addresses because they are made from its base_url(). In reverse order,
    // the addresses are restored before the server goes away.
    test::HttpTestServer m_picker_server;
    core::ScopedContentServerAddresses m_picker_addresses{
        {m_picker_server.base_url() + "/_kz_cdn", m_picker_server.base_url() + "/_kz_cdn/w"}};
};

// The PickerServer base is built before SetUp runs, so the canvas never sees the public addresses.
// It is destroyed after TearDown, when the canvas is already gone.
class ShortcutWallpaperApply : public CanvasShortcuts, public PickerServer, public ::testing::WithParamInterface<ApplyRow>
{
};

// Chooses a colour in the real picker, for one workspace or for all, then checks three places: the
// stored rows, the canvas's own copy of the workspace and the painted result.
TEST_P(ShortcutWallpaperApply, StoresTheChoiceAndKeepsTheShownWorkspace)
{
    const ApplyRow &row = GetParam();
    // Taken before the picker runs, as the workspaces that must not change are compared with their
    // old values.
    QList<Workspace> before = engine().list_workspaces();
    UserAt<WallpaperSelectionDialog> user([&](WallpaperSelectionDialog &dialog) {
        // The choice and its reach are set before _on_apply(), which acts on what the dialog holds
        // at that moment.
        dialog._select_color(QStringLiteral("#224466"));
        dialog.rad_all->setChecked(row.apply_to_all);
        dialog._on_apply();
    });

    m_canvas->pickers()._open_wallpaper_dialog();

    EXPECT_EQ(user.runs(), 1);
    for (const Workspace &workspace : before) {
        // In the row shown_workspace_only, "Second" must read #224466 while "Third" keeps #101010
        // and the active workspace keeps #0D0F18. In every_workspace all of them must read
        // #224466.
        const bool changed = row.apply_to_all || workspace.id == m_shown;
        EXPECT_EQ(stored(*workspace.id).wallpaper_value,
                  changed ? QStringLiteral("#224466") : workspace.wallpaper_value)
            << workspace.name.toStdString();
    }
    // Still the workspace on screen, now with its new background; the one
    // the database marks active is not taken in its place.
    EXPECT_EQ(m_canvas->active_workspace().id, m_shown);
    EXPECT_EQ(m_canvas->active_workspace().wallpaper_value, QStringLiteral("#224466"));
    EXPECT_EQ(engine().get_active_workspace().id, m_db_active);
    // A plain colour needs no prepared picture, so none may be left in the cache to be painted
    // over it.
    EXPECT_TRUE(m_canvas->painter().cached_pixmap().isNull());
    EXPECT_EQ(paint(), QColor::fromString("#224466"));
}

INSTANTIATE_TEST_SUITE_P(Rows, ShortcutWallpaperApply,
                         ::testing::Values(ApplyRow{"shown_workspace_only", false},
                                           ApplyRow{"every_workspace", true}),
                         [](const auto &info) { return std::string(info.param.name); });

struct PickerRow
{
    const char *name;
    QVariant type;  // as stored; invalid stores NULL
    QVariant value;
    // What the picker must have selected when it opens, which differs from the stored pair where
    // nothing is stored.
    QString shown_type;
    QString shown_value;
};

void PrintTo(const PickerRow &row, std::ostream *os)
{
    *os << row.name;
}

class PickerPreset : public CanvasShortcuts, public PickerServer, public ::testing::WithParamInterface<PickerRow>
{
};

TEST_P(PickerPreset, OpensOnTheShownWorkspacesBackground)
{
    const PickerRow &row = GetParam();
    // Written by SQL and not through the engine, so that the row can hold NULL and the canvas is
    // not told of the change.
    m_db->transaction([&](core::Connection &conn) {
        return conn.execute(QStringLiteral("UPDATE workspaces SET wallpaper_type = ?, wallpaper_value = ?, "
                                           "name = '<i>Second</i>' WHERE id = ?"),
                            {row.type, row.value, m_shown});
    });
    // The canvas still holds the workspace as it was loaded before the update. Switching away and
    // back makes it take up the new background and name.
    m_canvas->switch_workspace(m_third);
    m_canvas->switch_workspace(m_shown);
    UserAt<WallpaperSelectionDialog> user([&](WallpaperSelectionDialog &dialog) {
        EXPECT_EQ(dialog.selected_type, row.shown_type);
        EXPECT_EQ(dialog.selected_value, row.shown_value);
        // The dialog keeps the raw name; escaping belongs to the place where it is put into rich
        // text, which the next check covers.
        EXPECT_EQ(dialog.workspace_name, QStringLiteral("<i>Second</i>"));
        // Shown as typed: escaped inside the title's markup.
        EXPECT_TRUE(dialog.lbl_preview_title->text().contains(QStringLiteral("&lt;i&gt;Second&lt;/i&gt;")));
        dialog.reject();
    });

    m_canvas->pickers()._open_wallpaper_dialog();

    EXPECT_EQ(user.runs(), 1);
    // For the NULL row the invalid QVariant turns into an empty string, so this also shows that
    // the COLOR default the picker displayed was not written back.
    EXPECT_EQ(stored(m_shown).wallpaper_type, row.type.toString()) << "a closed picker stores nothing";
}

// The second row has neither type nor value, and the picker must open on COLOR with #0D0F18
// instead of on an empty choice.
INSTANTIATE_TEST_SUITE_P(
    Rows, PickerPreset,
    ::testing::Values(PickerRow{"picture", QStringLiteral("IMAGE"), QStringLiteral("/pictures/lake.png"),
                                QStringLiteral("IMAGE"), QStringLiteral("/pictures/lake.png")},
                      PickerRow{"nothing_stored", QVariant(), QVariant(), QStringLiteral("COLOR"),
                                QStringLiteral("#0D0F18")}),
    [](const auto &info) { return std::string(info.param.name); });

// A catalog picture whose download failed a moment ago, chosen again in the
// picker, is fetched again at the next paint instead of waiting out its
// cool-down.
class WallpaperRetry : public CanvasShortcuts
{
protected:
    // An empty folder in place of the real assets, so the picture cannot be found on disk and has
    // to be fetched. It is declared before the scope that takes its path.
    QString m_assets = test::makeTempDir(QStringLiteral("no-assets"));
    core::ScopedAssetFolders m_asset_folders{core::AssetFolders{std::nullopt, m_assets, QString(), QString()}};
    // Starts with no route for the picture, which is what makes the first fetch fail.
    test::HttpTestServer m_server;
    core::ScopedContentServerAddresses m_addresses{
        {m_server.base_url() + "/_kz_cdn", m_server.base_url() + "/_kz_cdn/w"}};
};

// Goes through one failed fetch, one paint held back by the cool-down and one fetch after the
// picture is chosen again. The fetch counter therefore reads 1, 1 and 2.
TEST_F(WallpaperRetry, AFailedPictureChosenAgainIsFetchedAtOnce)
{
    const QString name = QStringLiteral("kestrune_shortcuts_retry.jpg");
    const QString value = QStringLiteral("builtin://") + name;
    engine().update_workspace_wallpaper(m_shown, QStringLiteral("IMAGE"), value);
    // The background was changed through the engine, so the canvas has to load the workspace again
    // before it paints.
    m_canvas->switch_workspace(m_third);
    m_canvas->switch_workspace(m_shown);
    paint();
    // The paint has started the fetch; its failure is known once the background work has settled,
    // and the two checks below depend on that.
    settle();
    ASSERT_EQ(m_canvas->painter().wallpaper().fetches_started(), 1);
    ASSERT_TRUE(m_canvas->painter().wallpaper().failed_retry_after().contains(name));
    // The picture is there now, but the cool-down holds it back.
    for (const char *tier : {"big", "small"})
        m_server.route("/_kz_cdn/w/" + QByteArray(tier) + "/" + name.toUtf8(), 200, test::jpeg_bytes(320, 200),
                       "image/jpeg");
    paint();
    // Still 1 although the server could answer now. This shows that the later fetch comes from the
    // new choice and not from the route being there.
    ASSERT_EQ(m_canvas->painter().wallpaper().fetches_started(), 1);

    UserAt<WallpaperSelectionDialog> user([&](WallpaperSelectionDialog &dialog) {
        // The picker's own fetch is its business; the canvas is told the
        // choice as the picker hands it over.
        Q_EMIT dialog.wallpaper_applied(QStringLiteral("IMAGE"), value, false);
        dialog.accept();
    });
    // The value handed over equals the one already stored, so the canvas must treat even an
    // unchanged choice as a wish to try again.
    m_canvas->pickers()._open_wallpaper_dialog();
    paint();

    EXPECT_EQ(m_canvas->painter().wallpaper().fetches_started(), 2);
    // The first wait lets the download finish. The paint after it can start further work on the
    // picture, so a second wait comes before the colour is read.
    settle();
    paint();
    settle();
    // Asks just that the corner is no longer the plain #0D0F18; the cached pixmap in the next
    // check shows that the change comes from a picture.
    EXPECT_NE(paint(), QColor::fromString("#0D0F18"));
    EXPECT_FALSE(m_canvas->painter().cached_pixmap().isNull());
}

// ---- website shortcuts ----------------------------------------------------------

TEST_F(CanvasShortcuts, TheSameWebsiteTwiceGivesTwoLinks)
{
    UserAt<AddWebFolderDialog> user([](AddWebFolderDialog &dialog) {
        dialog.address_edit()->setText(QStringLiteral("  example.org/docs "));
        dialog.accept();
    });

    m_canvas->pickers()._open_add_web_folder_dialog(QPoint(500, 300));
    m_canvas->pickers()._open_add_web_folder_dialog(QPoint(500, 300));

    const QList<DesktopItem> links = items();
    ASSERT_EQ(links.size(), 2);
    for (const DesktopItem &link : links) {
        EXPECT_EQ(link.item_type, QStringLiteral("LINK"));
        EXPECT_EQ(link.target_path, QStringLiteral("https://example.org/docs"));
        // The name field was left alone, so the title is made from the finished address and not
        // from the text as typed.
        EXPECT_EQ(link.name, core::suggest_title_from_url(QStringLiteral("https://example.org/docs")));
        EXPECT_TRUE(shown_as_icon(link));
    }
    // The first link gets the clicked point exactly. The second finds it occupied and must move,
    // though the test does not say where to.
    EXPECT_EQ(Point(links[0].pos_x, links[0].pos_y), Point(500, 300));
    EXPECT_NE(Point(links[1].pos_x, links[1].pos_y), Point(500, 300));
    EXPECT_EQ(user.runs(), 2);
}

// A typed website is stored in the form a fence or folder stores it; an
// address that is no web address is refused with a word and stores nothing.
struct TypedSiteRow
{
    const char *name;
    const char *typed;
    const char *stored; // null: refused
};

void PrintTo(const TypedSiteRow &row, std::ostream *os)
{
    *os << row.name;
}

class TypedSite : public CanvasShortcuts, public ::testing::WithParamInterface<TypedSiteRow>
{
};

// Runs each address through the real dialog with a name filled in, so that a refusal can come from
// the address alone.
TEST_P(TypedSite, IsStoredNormalisedOrRefused)
{
    const TypedSiteRow &row = GetParam();
    const QString typed = QString::fromUtf8(row.typed);
    UserAt<AddWebFolderDialog> user([&](AddWebFolderDialog &dialog) {
        dialog.name_edit()->setText(QStringLiteral("Site"));
        dialog.address_edit()->setText(typed);
        dialog.accept();
    });
    // Has to be announced before the dialog opens, as a box that was not expected fails the test.
    // For an accepted address none is announced, so a stray warning is caught.
    if (!row.stored)
        m_prompts->expect(ui::PromptKind::Warning);

    m_canvas->pickers()._open_add_web_folder_dialog(QPoint(500, 300));

    const QList<DesktopItem> links = items();
    if (!row.stored) {
        EXPECT_TRUE(links.isEmpty());
        ASSERT_EQ(m_prompts.asked().size(), 1);
        // The script records a box as its title, a bar and its text. Only the title is compared,
        // leaving the wording of the text free.
        EXPECT_TRUE(m_prompts.asked().first().startsWith(QStringLiteral("Invalid Web Link|")));
        // A refused row has no link, so the checks below, which index the list, must not be
        // reached.
        return;
    }
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0].item_type, QStringLiteral("LINK"));
    EXPECT_EQ(links[0].target_path, QString::fromUtf8(row.stored));
    EXPECT_TRUE(m_prompts.asked().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TypedSite,
    ::testing::Values(TypedSiteRow{"bare_host_gets_https", "example.org/docs", "https://example.org/docs"},
                      TypedSiteRow{"capital_scheme_kept_once", "HTTPS://example.org", "HTTPS://example.org"},
                      TypedSiteRow{"plain_http_kept", "http://example.org/a", "http://example.org/a"},
                      TypedSiteRow{"ftp_refused", "ftp://host.example/x", nullptr},
                      TypedSiteRow{"blank_inside_refused", "https://exa mple.org", nullptr},
                      TypedSiteRow{"no_host_refused", "https:///docs.html", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- virtual folders -------------------------------------------------------------

struct FolderPlaceRow
{
    const char *name;
    bool icon_at_first_slot; // an item already stands at (40, 80)
    Point click;
    Point placed;
};

void PrintTo(const FolderPlaceRow &row, std::ostream *os)
{
    *os << row.name;
}

class FolderPlace : public CanvasShortcuts, public ::testing::WithParamInterface<FolderPlaceRow>
{
};

TEST_P(FolderPlace, TheNewFolderLiesNearestTheClick)
{
    const FolderPlaceRow &row = GetParam();
    // The item is added through the engine, so the icons are loaded again to let the canvas know
    // that the place is taken.
    if (row.icon_at_first_slot) {
        engine().add_desktop_item(m_shown, QStringLiteral("LINK"), QStringLiteral("Mail"),
                                  QStringLiteral("https://mail.example"), 40, 80);
        m_canvas->load_workspace_icons();
    }
    UserAt<NewFolderDialog> user([](NewFolderDialog &dialog) {
        // The blanks around the name must be gone in both the folder and its shortcut.
        dialog.name_edit()->setText(QStringLiteral(" Projects "));
        dialog.accept();
    });

    m_canvas->pickers()._add_virtual_folder(QPoint(row.click.first, row.click.second));

    const QList<core::VirtualFolder> folders = engine().get_virtual_folders(m_shown);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(folders[0].name, QStringLiteral("Projects"));
    std::optional<DesktopItem> shortcut;
    // Looked up by type because in one row the "Mail" link is on the same workspace.
    for (const DesktopItem &item : items()) {
        if (item.item_type == QLatin1String("VIRTUAL_FOLDER"))
            shortcut = item;
    }
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(shortcut->name, QStringLiteral("Projects"));
    EXPECT_EQ(shortcut->target_path, QStringLiteral("virtual://%1").arg(*folders[0].id));
    EXPECT_EQ(Point(shortcut->pos_x, shortcut->pos_y), row.placed);
    EXPECT_TRUE(shown_as_icon(*shortcut)) << "a new folder shows as an icon, not as a fence";
    EXPECT_TRUE(m_canvas->_fence_widgets().isEmpty());
}

// A free point is kept as clicked, with no snapping to the grid. A click at (45, 90) hits the icon
// standing at (40, 80), and the nearest free slot is the next one down, (40, 196). A click at (5,
// 5) is too near the edge and is moved in to (20, 70).
INSTANTIATE_TEST_SUITE_P(
    Rows, FolderPlace,
    ::testing::Values(FolderPlaceRow{"free_point_kept_as_clicked", false, {500, 300}, {500, 300}},
                      FolderPlaceRow{"on_an_icon_nearest_free_slot", true, {45, 90}, {40, 196}},
                      FolderPlaceRow{"beyond_the_edge_clamped", false, {5, 5}, {20, 70}}),
    [](const auto &info) { return std::string(info.param.name); });

// Unlike workspaces, folders may share a name, so the second request must not reuse or refuse the
// first folder.
TEST_F(CanvasShortcuts, TwoFoldersOfOneNameAreTwoFolders)
{
    UserAt<NewFolderDialog> user([](NewFolderDialog &dialog) {
        dialog.name_edit()->setText(QStringLiteral("Projects"));
        dialog.accept();
    });

    m_canvas->pickers()._add_virtual_folder(QPoint(500, 300));
    m_canvas->pickers()._add_virtual_folder(QPoint(500, 300));

    const QList<core::VirtualFolder> folders = engine().get_virtual_folders(m_shown);
    ASSERT_EQ(folders.size(), 2);
    QStringList targets;
    for (const DesktopItem &item : items())
        targets << item.target_path;
    // Both lists are sorted because the order of the items is not what is tested, just that each
    // folder has a shortcut of its own.
    targets.sort();
    QStringList expected{QStringLiteral("virtual://%1").arg(*folders[0].id),
                         QStringLiteral("virtual://%1").arg(*folders[1].id)};
    expected.sort();
    EXPECT_EQ(targets, expected);
}

TEST_F(CanvasShortcuts, AutomaticSortingMovesTheNewFolderOffTheClick)
{
    // Sorting is a setting of a single workspace, stored as text under a key that ends in the
    // workspace id.
    m_db->set_setting(QStringLiteral("ws_auto_sort_%1").arg(m_shown), QStringLiteral("true"));
    UserAt<NewFolderDialog> user([](NewFolderDialog &dialog) {
        dialog.name_edit()->setText(QStringLiteral("Projects"));
        dialog.accept();
    });

    m_canvas->pickers()._add_virtual_folder(QPoint(500, 300));

    const QList<DesktopItem> shortcuts = items();
    ASSERT_EQ(shortcuts.size(), 1);
    // The same click at (500, 300) is kept when sorting is off, as the FolderPlace rows show.
    EXPECT_EQ(Point(shortcuts[0].pos_x, shortcuts[0].pos_y), Point(40, 80)) << "sorted onto the first grid slot";
}

// ---- nothing without an answer -----------------------------------------------

struct NoAnswerRow
{
    const char *name;
    std::function<void(KestruneCanvas &)> open;
    // A factory and not a finished user, because the rows are built before any test runs. A UserAt
    // made there would install its runner too early; made inside the test, it lasts just as long
    // as the test holds it.
    std::function<std::shared_ptr<void>()> user; // the scripted user, kept for the call
};

// Dialog has to be named at the call, since it cannot be deduced from a lambda passed as a
// std::function.
template <typename Dialog>
std::function<std::shared_ptr<void>()> user_doing(std::function<void(Dialog &)> act)
{
    // make_shared builds the UserAt in place, which keeps the this pointer in its runner valid.
    // Turning it into shared_ptr<void> hides the dialog type but still runs the right destructor.
    return [act] { return std::make_shared<UserAt<Dialog>>(act); };
}

void PrintTo(const NoAnswerRow &row, std::ostream *os)
{
    *os << row.name;
}

class NoAnswer : public CanvasShortcuts, public ::testing::WithParamInterface<NoAnswerRow>
{
};

TEST_P(NoAnswer, ChangesNothing)
{
    const NoAnswerRow &row = GetParam();
    // Whole workspaces are kept and compared, so a changed name, icon or background would show as
    // well as an added row.
    const QList<Workspace> workspaces = engine().list_workspaces();
    const QList<qint64> buttons = dock_buttons();
    // Must be held in a variable: as a temporary it would be destroyed, runner included, before
    // the dialog opens.
    const auto user = row.user();

    row.open(*m_canvas);

    EXPECT_TRUE(items().isEmpty());
    EXPECT_TRUE(engine().get_virtual_folders(m_shown).isEmpty());
    EXPECT_EQ(engine().list_workspaces(), workspaces);
    EXPECT_EQ(dock_buttons(), buttons);
}

// At namespace scope so that the lambdas in the table can use it without a capture.
const QPoint kClick(500, 300);

// The cancelled rows fill in a valid answer first, so they show that the cancel itself stops the
// storing. The other rows press OK on an answer that the dialog must turn down.
INSTANTIATE_TEST_SUITE_P(
    Rows, NoAnswer,
    ::testing::Values(
        NoAnswerRow{"website_cancelled", [](KestruneCanvas &c) { c.pickers()._open_add_web_folder_dialog(kClick); },
                    user_doing<AddWebFolderDialog>([](AddWebFolderDialog &d) {
                        d.address_edit()->setText(QStringLiteral("example.org"));
                        d.reject();
                    })},
        NoAnswerRow{"website_without_address", [](KestruneCanvas &c) { c.pickers()._open_add_web_folder_dialog(kClick); },
                    user_doing<AddWebFolderDialog>([](AddWebFolderDialog &d) {
                        // The dialog itself raises this warning, so a script that lives just for
                        // this call expects it, and the fixture's script stays without
                        // expectations.
                        test::PromptScript script;
                        script->expect(ui::PromptKind::Warning);
                        d.name_edit()->setText(QStringLiteral("Docs"));
                        // Blanks alone count as no address, even though a name is given.
                        d.address_edit()->setText(QStringLiteral("   "));
                        d.accept();
                        // The refused accept() must leave the dialog unaccepted. UserAt passes
                        // that result on, and the canvas stores nothing.
                        EXPECT_NE(d.result(), QDialog::Accepted);
                    })},
        NoAnswerRow{"folder_cancelled", [](KestruneCanvas &c) { c.pickers()._add_virtual_folder(kClick); },
                    user_doing<NewFolderDialog>([](NewFolderDialog &d) {
                        d.name_edit()->setText(QStringLiteral("Projects"));
                        d.reject();
                    })},
        NoAnswerRow{"folder_without_name", [](KestruneCanvas &c) { c.pickers()._add_virtual_folder(kClick); },
                    user_doing<NewFolderDialog>([](NewFolderDialog &d) {
                        d.name_edit()->setText(QStringLiteral("  "));
                        d.accept();
                        EXPECT_NE(d.result(), QDialog::Accepted);
                    })},
        NoAnswerRow{"workspace_cancelled", [](KestruneCanvas &c) { c.pickers()._add_virtual_workspace_shortcut(kClick); },
                    user_doing<NewWorkspaceDialog>([](NewWorkspaceDialog &d) {
                        d.name_input()->setText(QStringLiteral("Fresh"));
                        d.reject();
                    })},
        // The canvas hands the dialog the names in use; it refuses one in
        // any letter case itself.
        NoAnswerRow{"workspace_name_taken", [](KestruneCanvas &c) { c.pickers()._add_virtual_workspace_shortcut(kClick); },
                    user_doing<NewWorkspaceDialog>([](NewWorkspaceDialog &d) {
                        ui::ScriptedPrompts box([](const QString &failure) { ADD_FAILURE() << failure.toStdString(); });
                        box.expect(ui::PromptKind::Warning);
                        // Declared after the box it points the prompts to, so it is undone before
                        // the box is destroyed.
                        const ui::ScopedPrompts scope(box);
                        // Matches the existing "Third" once the blanks are trimmed and letter case
                        // is ignored.
                        d.name_input()->setText(QStringLiteral(" THIRD "));
                        d.accept();
                        EXPECT_EQ(box.asked().size(), 1) << "Name in use";
                    })}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- workspace shortcuts ---------------------------------------------------------

struct WorkspaceRow
{
    const char *name;
    QString icon;
    QString wallpaper_type; // empty: no background chosen
    QString wallpaper_value;
    // This and the next two fields are what the database must hold afterwards, with the defaults
    // in place of what was left unchosen.
    QString stored_icon;
    QString stored_type;
    QString stored_value;
};

void PrintTo(const WorkspaceRow &row, std::ostream *os)
{
    *os << row.name;
}

class WorkspaceShortcut : public CanvasShortcuts, public ::testing::WithParamInterface<WorkspaceRow>
{
};

TEST_P(WorkspaceShortcut, MakesTheWorkspaceAndItsShortcutOnTheShownOne)
{
    const WorkspaceRow &row = GetParam();
    // Brings the bar up to date first, so that the list taken next differs from the final one by
    // the new workspace alone.
    m_canvas->dock()->refresh_dock();
    const QList<qint64> buttons = dock_buttons();
    const qsizetype before = engine().list_workspaces().size();
    UserAt<NewWorkspaceDialog> user([&](NewWorkspaceDialog &dialog) {
        // The dialog can refuse a used name only if the canvas has handed it the current names.
        EXPECT_EQ(dialog.taken_names, engine().workspace_names());
        dialog.name_input()->setText(QStringLiteral(" Studio "));
        // The dialog selects icons by index, so the row's name is searched for in the catalogue.
        // With an empty name nothing is selected and the dialog's default icon must be stored.
        for (std::size_t i = 0; i < ui::dialogs::WORKSPACE_ICONS.size(); ++i) {
            if (!row.icon.isEmpty() && ui::dialogs::WORKSPACE_ICONS[i].icon_name == row.icon)
                dialog._on_icon_selected(static_cast<int>(i));
        }
        // This is the workspace's own colour, separate from the background colour that may be
        // chosen next.
        dialog._select_color(QStringLiteral("#AA3355"));
        if (!row.wallpaper_type.isEmpty())
            dialog._select_bg_color(row.wallpaper_value, QStringLiteral("Chosen"));
        dialog.accept();
    });

    m_canvas->pickers()._add_virtual_workspace_shortcut(QPoint(500, 300));

    const QList<Workspace> workspaces = engine().list_workspaces();
    ASSERT_EQ(workspaces.size(), before + 1);
    // Relies on the engine listing a new workspace last. The reference stays valid because the
    // list is a local that is not changed.
    const Workspace &made = workspaces.last();
    EXPECT_EQ(made.name, QStringLiteral("Studio"));
    EXPECT_EQ(made.icon, row.stored_icon);
    EXPECT_EQ(made.color, QStringLiteral("#AA3355"));
    EXPECT_EQ(made.wallpaper_type, row.stored_type);
    EXPECT_EQ(made.wallpaper_value, row.stored_value);
    // Making a workspace from the menu must not switch to it; the checks on the shown and the
    // active workspace further down confirm this.
    EXPECT_FALSE(made.is_active);

    const QList<DesktopItem> shortcuts = items();
    ASSERT_EQ(shortcuts.size(), 1);
    EXPECT_EQ(shortcuts[0].item_type, QStringLiteral("VIRTUAL_WORKSPACE"));
    EXPECT_EQ(shortcuts[0].name, QStringLiteral("Studio"));
    EXPECT_EQ(shortcuts[0].target_path, QStringLiteral("workspace://%1").arg(*made.id));
    EXPECT_EQ(Point(shortcuts[0].pos_x, shortcuts[0].pos_y), Point(500, 300));
    EXPECT_TRUE(shown_as_icon(shortcuts[0]));
    // The shortcut belongs to the workspace where the menu was opened, not to the one it leads to.
    EXPECT_TRUE(items(*made.id).isEmpty());

    EXPECT_EQ(m_canvas->active_workspace().id, m_shown);
    EXPECT_EQ(engine().get_active_workspace().id, m_db_active);
    // The old buttons in their old order, with the new workspace at the end. The append works on a
    // copy because buttons is const.
    EXPECT_EQ(dock_buttons(), QList<qint64>(buttons) << *made.id);
}

// The first row chooses nothing and must get the icon desktop_layers and the background COLOR
// #0D0F18. The second must get back exactly what it chose.
INSTANTIATE_TEST_SUITE_P(
    Rows, WorkspaceShortcut,
    ::testing::Values(WorkspaceRow{"no_icon_no_background", QString(), QString(), QString(),
                                   QStringLiteral("desktop_layers"), QStringLiteral("COLOR"),
                                   QStringLiteral("#0D0F18")},
                      WorkspaceRow{"own_icon_and_background", QStringLiteral("briefcase"), QStringLiteral("COLOR"),
                                   QStringLiteral("#335577"), QStringLiteral("briefcase"), QStringLiteral("COLOR"),
                                   QStringLiteral("#335577")}),
    [](const auto &info) { return std::string(info.param.name); });

// The dialog received its list of names before the clash arose, so its own check lets the name
// through and the clash shows up when the workspace is stored. The canvas has to turn that error
// into the same message.
TEST_F(CanvasShortcuts, ANameTakenWhileTheDialogWasOpenIsRefusedAsText)
{
    m_canvas->dock()->refresh_dock();
    const QList<qint64> buttons = dock_buttons();
    const qsizetype before = engine().list_workspaces().size();
    // A name that would turn bold if the box read it as rich text, so the test can tell whether it
    // is shown literally.
    const QString name = QStringLiteral("<b>x</b>");
    UserAt<NewWorkspaceDialog> user([&](NewWorkspaceDialog &dialog) {
        dialog.name_input()->setText(name);
        // Another window of the program takes the name meanwhile.
        core::VirtualEngine(m_db).create_workspace(name);
        dialog.accept();
    });
    // This time the canvas raises the box after the dialog has closed, so the fixture's script is
    // the one that expects it.
    m_prompts->expect(ui::PromptKind::Warning);

    m_canvas->pickers()._add_virtual_workspace_shortcut(QPoint(500, 300));

    EXPECT_EQ(test::shown_prompts(m_prompts),
              QStringList{QStringLiteral("Name in use|A workspace named '<b>x</b>' already exists.")});
    EXPECT_TRUE(items().isEmpty());
    EXPECT_EQ(engine().list_workspaces().size(), before + 1) << "only the other window's workspace";
    EXPECT_EQ(dock_buttons(), buttons) << "the dock is not refreshed";
}

// ---- failures ---------------------------------------------------------------------

TEST_F(CanvasShortcuts, AStorageErrorEndsTheStepAndKeepsWhatWasStored)
{
    // Only the item table refuses, so the folder is stored and the step breaks at its shortcut.
    refuse_new_items();
    UserAt<NewFolderDialog> user([](NewFolderDialog &dialog) {
        dialog.name_edit()->setText(QStringLiteral("Projects"));
        dialog.accept();
    });

    m_canvas->pickers()._add_virtual_folder(QPoint(500, 300)); // no error escapes, no message box

    // Folder and shortcut are not stored as one unit: the failure of the second leaves the first
    // in place.
    EXPECT_EQ(engine().get_virtual_folders(m_shown).size(), 1) << "the folder made before the failure stays";
    EXPECT_TRUE(items().isEmpty());

    // The canvas goes on working.
    m_db->transaction([](core::Connection &conn) { return conn.execute(QStringLiteral("DROP TRIGGER refuse_items")); });
    m_canvas->pickers()._add_virtual_folder(QPoint(500, 300));
    // One item for what are now two stored folders: the second request gets its shortcut, and the
    // folder from the failed step is not given one later.
    EXPECT_EQ(items().size(), 1);
}

// The counterpart of the name clash above: a failed insert must not be reported as a taken name
// merely because it is a constraint error.
TEST_F(CanvasShortcuts, OnlyANameClashShowsTheNameInUseBox)
{
    // Another refusal of the same kind (a constraint) that is not about the
    // name: no box, no workspace, no shortcut.
    m_db->transaction([](core::Connection &conn) {
        // RAISE(ABORT) reaches the program as a constraint error, the same family as a duplicate
        // name, so the two must be told apart by more than that.
        return conn.execute(QStringLiteral("CREATE TRIGGER refuse_workspaces BEFORE INSERT ON workspaces "
                                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    const qsizetype before = engine().list_workspaces().size();
    UserAt<NewWorkspaceDialog> user([](NewWorkspaceDialog &dialog) {
        dialog.name_input()->setText(QStringLiteral("Studio"));
        dialog.accept();
    });

    m_canvas->pickers()._add_virtual_workspace_shortcut(QPoint(500, 300));

    // Shows that the dialog was opened and accepted, so the missing workspace is due to the
    // refused insert and not to a step that never ran.
    EXPECT_EQ(user.runs(), 1);
    EXPECT_TRUE(m_prompts.asked().isEmpty());
    EXPECT_EQ(engine().list_workspaces().size(), before);
    EXPECT_TRUE(items().isEmpty());
}

} // namespace
} // namespace kestrune
