// Opening a desktop icon: what each kind of item leads to (a signal, a web
// address, the import check, the fingerprint refresh, the platform open,
// the Save-As watch, the silent relink, the uninstalled-program question or
// the Item Missing box), in order, against a real database; the hints of
// the manual relink; and the icon's safety when the canvas reloads while
// one of its boxes is open.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/sync/target_sync.h"
#include "core/sync/watcher.h"
#include "platform/macos.h"
#include "platform/native/process_launcher.h"
#include "base/profile.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/import_trust.h"
#include "ui/prompts.h"
#include "ui/scripted_prompts.h"
#include "ui/common.h"
#include "ui/styles/palette.h"

#include "support/prompts/go_ahead_prompts.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "support/doubles/recording_icon_host.h"
#include "support/test_env.h"
#include "support/doubles/windows_store_scope.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using Icon = ui::desktop::DraggableDesktopIcon;
using ui::PromptAnswer;
using ui::PromptKind;

namespace {

// Marker that make_icon stores as the item's fingerprint. Tests compare the stored text with it
// exactly, so whatever replaces it during a launch shows up as a refresh, without the test knowing
// what a real fingerprint looks like.
const QString kStaleDna = QStringLiteral("{\"stale\": true}");
const QString kTrustTitle = QStringLiteral("Confirm Imported Program / Script");

// The platform object of the icons: opens through the real macOS/Linux
// code into the recording launcher, and writes one line per open into the
// host's record, with what the test's probe says at that moment.
class RecordingPlatform final : public platform::MacIntegration
{
public:
    // The list is the host's own, held by reference, so platform opens and canvas calls land in
    // one sequence and their relative order can be checked. The list must outlive this object.
    explicit RecordingPlatform(QStringList &calls)
        : m_calls(calls)
    {
    }

    // Optional. While it is unset, a line ends after "opened" or "refused"; LaunchRows sets it
    // once the item and its history are in place.
    std::function<QString()> probe;

    bool open_file(const QString &path) override
    {
        // The base class does the opening, so its own rules about what may be opened still apply:
        // an empty path, for example, is recorded as "open_file()=refused". The result is passed
        // on unchanged, because the icon must see what it would see in the program.
        const bool opened = MacIntegration::open_file(path);
        QString line = QStringLiteral("open_file(%1)=%2").arg(path, opened ? "opened" : "refused");
        if (probe)
            line += QLatin1Char(' ') + probe();
        // The probe has been read by now, so a refresh or a question that came only after the open
        // cannot show in this line: "dna=fresh" means the fingerprint was replaced before
        // open_file returned.
        m_calls << line;
        return opened;
    }

private:
    QStringList &m_calls;
};

// One self-contained setup per test: a temporary folder with known files, a real database in it,
// the recording host, the sync service and the platform object. It holds a single current icon
// with its item id; a second make_icon call points both at the newer one.
class LaunchWorld
{
public:
    // The profile is pinned to linux first, so the rows give the same results whichever system
    // runs them.
    LaunchWorld()
        : m_profile(platform::PlatformProfile::linux)
        , m_launcher(std::make_shared<platform::native::StandInProcessLauncher>())
    {
        // Replaces the launcher for the whole process, so that opening a document or a web address
        // in a test records a start instead of really starting a program.
        platform::native::set_process_launcher_api(m_launcher);
        // Resolves symbolic links in the temporary path, as recorded paths are compared as text
        // and two spellings of the same folder would not match. canonicalFilePath gives an empty
        // string for a path that does not exist, so the folder has to be there already.
        dir = QFileInfo(test::makeTempDir(QStringLiteral("launch"))).canonicalFilePath();
        db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
        host = std::make_unique<test::RecordingIconHost>(db);
        // The service works on the host's engine, so a relink it makes is visible through
        // stored_target and dna_state. The host gets only a plain pointer; the world keeps the
        // ownership.
        sync = std::make_unique<core::TargetSyncService>(host->engine());
        host->sync = sync.get();
        // Stands in for the quick look-up. The lambda reads quick_answer when it is called, so a
        // test may set the answer after building the world. std::nullopt means nothing was found,
        // and the call is recorded either way.
        sync->_set_quick_resolver([this](const QString &target, const core::QuickResolveQuery &query) {
            host->calls << QStringLiteral("try_quick_resolve_item(%1;%2)").arg(target, query.item_type);
            return quick_answer;
        });
        workspace = *engine().get_active_workspace().id;
        win = std::make_unique<RecordingPlatform>(host->calls);

        // What exists on disk decides the path a launch takes. report.txt, tool.command, Projects
        // and Tool.app are present; Old/report.txt, gone.txt and Gone.app are deliberately never
        // made, so items pointing there count as vanished. Moved/report.txt is the place the quick
        // look-up can lead to.
        test::writeFile(dir + QStringLiteral("/report.txt"), "report");
        test::writeFile(dir + QStringLiteral("/tool.command"), "#!/bin/sh\n");
        test::writeFile(dir + QStringLiteral("/Moved/report.txt"), "moved");
        QDir().mkpath(dir + QStringLiteral("/Projects"));
        // An app bundle is a folder, so a folder with a Contents folder inside is enough for the
        // target to exist.
        QDir().mkpath(dir + QStringLiteral("/Tool.app/Contents"));
    }

    // The body of a destructor runs before the members are destroyed, so the process-wide launcher
    // is put back first and the next test does not inherit this one.
    ~LaunchWorld() { platform::native::set_process_launcher_api(nullptr); }

    core::VirtualEngine &engine() { return *host->engine(); }

    // Fills the placeholders of a row, which is written before the folder and the ids are known.
    // "$ID" is read from the current item, so text containing it must be expanded after make_icon;
    // before that it becomes "none".
    QString expand(QString text) const
    {
        text.replace(QStringLiteral("$D"), dir);
        text.replace(QStringLiteral("$WS"), QString::number(workspace));
        text.replace(QStringLiteral("$ID"), item_id ? QString::number(*item_id) : QStringLiteral("none"));
        return text;
    }

    // The item stored with a stale fingerprint (a type the database
    // refuses stays in memory without an id), and its icon: on the host,
    // or without a parent.
    Icon *make_icon(const QString &item_type, const QString &name, const QString &target, bool on_canvas)
    {
        core::DesktopItem item;
        // This item never goes through the engine, so its id stays empty. As a result dna_state
        // answers "none", and LaunchRows leaves out its check of the stored target.
        if (item_type == QLatin1String("WORKSPACE")) {
            item.workspace_id = workspace;
            item.item_type = item_type;
            item.name = name;
            item.target_path = target;
        } else {
            const core::DesktopItem stored = engine().add_desktop_item(workspace, item_type, name, target);
            // The item is read back after the stale fingerprint is written, because the icon works
            // from the copy it is given. With the copy returned by add_desktop_item, the relink
            // hints would not carry the stale value that RelinkHints expects.
            engine().update_item_tracking_metadata(*stored.id, std::nullopt, std::nullopt, kStaleDna);
            item = *engine().get_desktop_item_by_id(*stored.id);
        }
        item_id = item.id;
        // The parent is also how the icon finds its canvas: without one it has no host to ask, and
        // the "no_canvas" rows show what is left of a launch then.
        icon = new Icon(item, win.get(), on_canvas ? host.get() : nullptr);
        // Exactly one owner at a time. An icon on the host belongs to the host through Qt's parent
        // link, so owned must stay empty or the icon would be deleted twice.
        owned.reset(on_canvas ? nullptr : icon.data());
        // The icon is also the context of each connection, so these end with it. Signals go to a
        // list separate from the host's calls, which means that the order between a signal and a
        // call is not checked.
        QObject::connect(icon, &Icon::open_workspace, icon, [this](qint64 id) {
            emitted << QStringLiteral("open_workspace(%1)").arg(id);
        });
        QObject::connect(icon, &Icon::open_virtual_folder, icon, [this](qint64 id, const QString &folder) {
            emitted << QStringLiteral("open_virtual_folder(%1,%2)").arg(id).arg(folder);
        });
        QObject::connect(icon, &Icon::deleted, icon, [this](qint64 id) {
            emitted << QStringLiteral("deleted(%1)").arg(id);
        });
        return icon;
    }

    // The stored item's target and whether its fingerprint was refreshed.
    QString stored_target() const
    {
        // Reads the database again rather than the icon's copy, so it shows what was really saved.
        // The item must still be stored; it is after "Remove icon" too, since the world only
        // records the deleted signal.
        return item_id ? host->engine()->get_desktop_item_by_id(*item_id)->target_path : QString();
    }
    QString dna_state() const
    {
        if (!item_id)
            return QStringLiteral("none");
        const std::optional<QString> dna = host->engine()->get_desktop_item_by_id(*item_id)->dna;
        // An empty optional does not equal the marker, so a fingerprint that was cleared would
        // also read as "fresh". The word means "no longer the marker", not "correct for the file".
        return dna == kStaleDna ? QStringLiteral("stale") : QStringLiteral("fresh");
    }

    // Replaces the whole setting with a JSON array, for example ["/a", "/b"]; earlier entries are
    // lost. The paths are put between the quotes as they are, so they must contain neither quotes
    // nor backslashes.
    void mark_untrusted(const QStringList &targets)
    {
        QStringList quoted;
        for (const QString &target : targets)
            quoted << QLatin1Char('"') + target + QLatin1Char('"');
        db->set_setting(QString::fromLatin1(ui::IMPORTED_UNTRUSTED_TARGETS_KEY),
                        QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']'));
    }
    // Returns the raw JSON text, or "[]" when nothing is stored, so a test can compare the list as
    // a whole and notice leftover entries as well as missing ones.
    QString untrusted() const
    {
        return db->get_setting(QString::fromLatin1(ui::IMPORTED_UNTRUSTED_TARGETS_KEY), QStringLiteral("[]"))
            .value_or(QString());
    }

    // Members are destroyed from the last to the first. That is why owned stands below win, sync,
    // host and db: an icon without a parent is gone before the objects it uses, and the pinned
    // profile is lifted last.
    platform::ScopedProfile m_profile;
    std::shared_ptr<platform::native::StandInProcessLauncher> m_launcher;
    QString dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<test::RecordingIconHost> host;
    std::unique_ptr<core::TargetSyncService> sync;
    std::unique_ptr<RecordingPlatform> win;
    qint64 workspace = 0;
    std::optional<QString> quick_answer;
    std::optional<qint64> item_id;
    QPointer<Icon> icon;
    std::unique_ptr<Icon> owned;
    QStringList emitted;
};

// ------------------------------------------------------------ item kinds

struct LaunchRow
{
    // Becomes the end of the test's name, so it must be unique and use only letters, digits and
    // underscores. The defaults of the other fields describe a launch that asks nothing, calls
    // nothing and changes nothing, so a row names only what differs, in the order of declaration.
    const char *name;
    QString item_type;
    QString target;  // "$D" is the test's folder
    // The import check: the target is put on the untrusted list and the
    // warning answered with this button.
    std::optional<QMessageBox::StandardButton> trust{};
    std::optional<QString> quick{};          // the quick look-up's answer
    std::optional<PromptAnswer> missing{};   // the Item Missing box's answer
    QStringList calls{};                     // canvas and platform calls, in order
    QStringList emitted{};                   // the icon's signals
    QStringList prompts{};                   // titles; "title|text" for the Item Missing box
    QString dna = QStringLiteral("stale");   // the stored fingerprint afterwards
    // LaunchRows records an unresolved "missing" event for the target before the launch. True
    // means the launch left it alone; a relink or a removal is expected to close it.
    bool history_open = true;                // the target's open history entry is still open
    QString target_after{};                  // the stored target afterwards; empty: unchanged
    bool on_canvas = true;
    // Under the windows profile, with a Store that reports nothing installed.
    bool windows_store = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LaunchRow. A failure then names the row instead of dumping the bytes of the struct.
void PrintTo(const LaunchRow &row, std::ostream *os)
{
    *os << row.name;
}

class LaunchRows : public ::testing::TestWithParam<LaunchRow>
{
};

// Sets up what the row asks for, launches once, then compares everything the launch could have
// touched. Whole lists are compared, so an extra call, signal or question fails the test just as a
// missing one does.
TEST_P(LaunchRows, DoWhatTheItemsKindAsksInOrder)
{
    const LaunchRow &row = GetParam();
    LaunchWorld world;
    // Created after the world, whose own profile is linux, and therefore undone before it. It has
    // to be in force for the whole launch.
    const test::WindowsStoreScope store(row.windows_store);
    test::PromptScript script;
    const QString target = world.expand(row.target);
    // A missing answer stays std::nullopt instead of becoming an empty path, because "nothing
    // found" and "found at an empty path" are different answers.
    world.quick_answer = row.quick ? std::optional<QString>(world.expand(*row.quick)) : std::nullopt;
    // The mark goes on before the launch and holds the expanded path. The answer must be waiting
    // too, because the question is asked and answered inside _launch_item.
    if (row.trust) {
        world.mark_untrusted({target});
        script->expect(PromptKind::Warning, PromptAnswer::press(*row.trust));
    }
    if (row.missing)
        script->expect(PromptKind::Choice, *row.missing);
    Icon *icon = world.make_icon(row.item_type, QStringLiteral("Item"), target, row.on_canvas);
    // Leaves an open history entry for the target, so that the test can tell whether the launch
    // resolved it. An empty target gets no entry, and the matching check below is skipped as well.
    if (!target.isEmpty())
        world.engine().record_file_change_event(QStringLiteral("missing"), target, QString(), QStringLiteral("Gone"),
                                                QString(), {}, {}, nullptr, /*is_resolved=*/false);
    // Ties the order of the steps to the moment of the open. "asked=1 dna=fresh" shows that the
    // question came before it and that the fingerprint had been replaced by then; "asked=0
    // dna=stale" shows that neither happened first.
    world.win->probe = [&] {
        return QStringLiteral("asked=%1 dna=%2").arg(script->asked().size()).arg(world.dna_state());
    };

    icon->_launch_item();

    // Expanded only now, because "$ID" is known only after make_icon has stored the item.
    QStringList expected_calls;
    for (const QString &line : row.calls)
        expected_calls << world.expand(line);
    EXPECT_EQ(world.host->calls, expected_calls);
    QStringList expected_emitted;
    for (const QString &line : row.emitted)
        expected_emitted << world.expand(line);
    EXPECT_EQ(world.emitted, expected_emitted);
    // A Choice prompt is compared with its text, since the Item Missing box must name the right
    // item and path. For the import warning the title is enough to tell that it was asked.
    QStringList asked;
    for (const ui::AskedPrompt &prompt : script->asked())
        asked << (prompt.kind == PromptKind::Choice ? prompt.title + QLatin1Char('|') + prompt.text : prompt.title);
    QStringList expected_prompts;
    for (const QString &line : row.prompts)
        expected_prompts << world.expand(line);
    EXPECT_EQ(asked, expected_prompts);
    EXPECT_EQ(world.dna_state(), world.item_id ? row.dna : QStringLiteral("none"));
    if (!target.isEmpty()) {
        // Asks about the original target even when the item was relinked, because the entry was
        // recorded under the old path: after a move from Old/report.txt to Moved/report.txt it
        // must be closed there.
        EXPECT_EQ(world.engine().has_unresolved_missing_event(target), row.history_open);
    }
    if (world.item_id) {
        EXPECT_EQ(world.stored_target(), row.target_after.isEmpty() ? target : world.expand(row.target_after));
    }
}

// Title and beginning of the text, in the "title|text" form LaunchRows builds. The first "Item"
// belongs to the title, the second is the name every row's item is given; the row adds the path.
const QString kMissingBox = QStringLiteral("Item Missing|Item can't be found on disk:\n\n");
// Only the first half of a recorded line; the row adds what the probe reports, such as " asked=1
// dna=fresh".
const QString kDocumentOpened = QStringLiteral("open_file($D/report.txt)=opened");

// To read a row, take the existing document: it is marked untrusted and answered Yes, so open_file
// reports asked=1, the fingerprint is already fresh, and the Save-As watch follows the open. In
// the quick look-up rows the old path is tried first, then the icons are reloaded, and the new
// path is opened last. Rows in pairs, such as Yes and No for the same target, show that a refusal
// stops every later step and leaves target, fingerprint and history as they were.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LaunchRows,
    ::testing::Values(
        LaunchRow{.name = "workspace_shortcut_emits_its_id_only",
                  .item_type = "VIRTUAL_WORKSPACE",
                  .target = "workspace://12",
                  .emitted = {"open_workspace(12)"}},
        LaunchRow{.name = "workspace_alias_type_reads_a_bare_id",
                  .item_type = "WORKSPACE",
                  .target = "12",
                  .emitted = {"open_workspace(12)"}},
        LaunchRow{.name = "workspace_shortcut_without_a_number_ends_in_item_missing",
                  .item_type = "VIRTUAL_WORKSPACE",
                  .target = "workspace://abc",
                  .missing = PromptAnswer::cancel(),
                  .calls = {"try_quick_resolve_item(workspace://abc;VIRTUAL_WORKSPACE)"},
                  .prompts = {kMissingBox + "workspace://abc"}},
        LaunchRow{.name = "virtual_prefix_on_any_type_opens_the_folder",
                  .item_type = "FILE",
                  .target = "virtual://7",
                  .emitted = {"open_virtual_folder(7,Item)"}},
        LaunchRow{.name = "virtual_folder_without_a_number_opens_folder_zero",
                  .item_type = "VIRTUAL_FOLDER",
                  .target = "virtual://abc",
                  .emitted = {"open_virtual_folder(0,Item)"}},
        LaunchRow{.name = "virtual_folder_with_a_bare_number",
                  .item_type = "VIRTUAL_FOLDER",
                  .target = "9",
                  .emitted = {"open_virtual_folder(9,Item)"}},
        LaunchRow{.name = "www_on_any_type_opens_over_https",
                  .item_type = "FILE",
                  .target = "www.x.org",
                  .calls = {"open_file(https://www.x.org)=opened asked=0 dna=stale"}},
        LaunchRow{.name = "link_without_scheme_opens_over_https",
                  .item_type = "LINK",
                  .target = "x.org/docs",
                  .calls = {"open_file(https://x.org/docs)=opened asked=0 dna=stale"}},
        LaunchRow{.name = "http_opens_unchanged",
                  .item_type = "LINK",
                  .target = "http://x",
                  .calls = {"open_file(http://x)=opened asked=0 dna=stale"}},
        LaunchRow{.name = "existing_document_checked_refreshed_opened_then_watched",
                  .item_type = "FILE",
                  .target = "$D/report.txt",
                  .trust = QMessageBox::Yes,
                  .calls = {kDocumentOpened + " asked=1 dna=fresh",
                            "watch_source_folder_for_save_as($D;$WS;report.txt;none)"},
                  .prompts = {kTrustTitle},
                  .dna = "fresh"},
        LaunchRow{.name = "existing_app_checked_and_opened_only",
                  .item_type = "APP",
                  .target = "$D/Tool.app",
                  .trust = QMessageBox::Yes,
                  .calls = {"open_file($D/Tool.app)=opened asked=1 dna=stale"},
                  .prompts = {kTrustTitle}},
        LaunchRow{.name = "file_with_a_program_suffix_checked_and_opened_only",
                  .item_type = "FILE",
                  .target = "$D/tool.command",
                  .trust = QMessageBox::Yes,
                  .calls = {"open_file($D/tool.command)=opened asked=1 dna=stale"},
                  .prompts = {kTrustTitle}},
        LaunchRow{.name = "existing_folder_refreshed_and_opened_not_watched",
                  .item_type = "FOLDER",
                  .target = "$D/Projects",
                  .calls = {"open_file($D/Projects)=opened asked=0 dna=fresh"},
                  .dna = "fresh"},
        LaunchRow{.name = "special_target_opened_without_refresh_or_watch",
                  .item_type = "FILE",
                  .target = "mac:trash",
                  .calls = {"open_file(mac:trash)=opened asked=0 dna=stale"}},
        LaunchRow{.name = "declined_import_check_does_nothing",
                  .item_type = "FILE",
                  .target = "$D/report.txt",
                  .trust = QMessageBox::No,
                  .prompts = {kTrustTitle}},
        LaunchRow{.name = "quick_resolve_relinks_reloads_and_opens_without_a_box",
                  .item_type = "FILE",
                  .target = "$D/Old/report.txt",
                  .quick = "$D/Moved/report.txt",
                  .calls = {"try_quick_resolve_item($D/Old/report.txt;FILE)", "load_workspace_icons(true)",
                            "open_file($D/Moved/report.txt)=opened asked=0 dna=fresh"},
                  // The relink fingerprints the new place itself.
                  .dna = "fresh",
                  .history_open = false,
                  .target_after = "$D/Moved/report.txt"},
        LaunchRow{.name = "quick_resolve_of_an_imported_target_asks_before_relinking",
                  .item_type = "FILE",
                  .target = "$D/Old/report.txt",
                  .trust = QMessageBox::Yes,
                  .quick = "$D/Moved/report.txt",
                  .calls = {"try_quick_resolve_item($D/Old/report.txt;FILE)", "load_workspace_icons(true)",
                            "open_file($D/Moved/report.txt)=opened asked=1 dna=fresh"},
                  .prompts = {kTrustTitle},
                  .dna = "fresh",
                  .history_open = false,
                  .target_after = "$D/Moved/report.txt"},
        LaunchRow{.name = "quick_resolve_of_an_imported_target_declined_relinks_and_opens_nothing",
                  .item_type = "FILE",
                  .target = "$D/Old/report.txt",
                  .trust = QMessageBox::No,
                  .quick = "$D/Moved/report.txt",
                  .calls = {"try_quick_resolve_item($D/Old/report.txt;FILE)"},
                  .prompts = {kTrustTitle}},
        LaunchRow{.name = "quick_answer_that_does_not_exist_is_ignored",
                  .item_type = "FILE",
                  .target = "$D/gone.txt",
                  .quick = "$D/also-gone.txt",
                  .missing = PromptAnswer::cancel(),
                  .calls = {"try_quick_resolve_item($D/gone.txt;FILE)"},
                  .prompts = {kMissingBox + "$D/gone.txt"}},
        LaunchRow{.name = "quick_answer_on_another_machine_is_ignored",
                  .item_type = "FILE",
                  .target = "$D/gone.txt",
                  .quick = "//server/share/report.txt",
                  .missing = PromptAnswer::cancel(),
                  .calls = {"try_quick_resolve_item($D/gone.txt;FILE)"},
                  .prompts = {kMissingBox + "$D/gone.txt"}},
        LaunchRow{.name = "empty_target_counts_as_present_and_the_open_refuses_it",
                  .item_type = "FILE",
                  .target = "",
                  .calls = {"open_file()=refused asked=0 dna=stale"}},
        LaunchRow{.name = "vanished_app_bundle_goes_to_the_canvas_without_a_box",
                  .item_type = "APP",
                  .target = "$D/Gone.app",
                  .calls = {"try_quick_resolve_item($D/Gone.app;APP)", "handle_uninstalled_app_click(Item)"}},
        LaunchRow{.name = "item_missing_locate_starts_the_relink_with_the_hints",
                  .item_type = "FILE",
                  .target = "$D/gone.txt",
                  .missing = PromptAnswer::pick(0),
                  .calls = {"try_quick_resolve_item($D/gone.txt;FILE)",
                            "locate_and_relink_path($D/gone.txt;folder=false;app=false;dna=" + kStaleDna
                                + ";name=Item;id=$ID)"},
                  .prompts = {kMissingBox + "$D/gone.txt"}},
        LaunchRow{.name = "item_missing_remove_closes_the_history_and_emits_deleted",
                  .item_type = "FILE",
                  .target = "$D/gone.txt",
                  .missing = PromptAnswer::pick(1),
                  .calls = {"try_quick_resolve_item($D/gone.txt;FILE)"},
                  .emitted = {"deleted($ID)"},
                  .prompts = {kMissingBox + "$D/gone.txt"},
                  .history_open = false},
        LaunchRow{.name = "item_missing_cancel_changes_nothing",
                  .item_type = "FILE",
                  .target = "$D/gone.txt",
                  .missing = PromptAnswer::cancel(),
                  .calls = {"try_quick_resolve_item($D/gone.txt;FILE)"},
                  .prompts = {kMissingBox + "$D/gone.txt"}},
        LaunchRow{.name = "store_app_whose_installation_cannot_be_told_opens_as_special",
                  .item_type = "APP",
                  .target = "shell:AppsFolder\\Vendor.Tool_1abc!App",
                  .calls = {"open_file(shell:AppsFolder\\Vendor.Tool_1abc!App)=opened asked=0 dna=stale"}},
        LaunchRow{.name = "store_app_known_uninstalled_goes_to_the_canvas_without_a_quick_look_up",
                  .item_type = "APP",
                  .target = "shell:AppsFolder\\Vendor.Tool_1abc!App",
                  .calls = {"handle_uninstalled_app_click(Item)"},
                  .windows_store = true},
        LaunchRow{.name = "no_canvas_program_refused_without_asking",
                  .item_type = "APP",
                  .target = "$D/Tool.app",
                  .on_canvas = false},
        LaunchRow{.name = "no_canvas_document_opened_without_refresh_or_watch",
                  .item_type = "FILE",
                  .target = "$D/report.txt",
                  .calls = {kDocumentOpened + " asked=0 dna=stale"},
                  .on_canvas = false},
        LaunchRow{.name = "no_canvas_vanished_program_gets_the_box_and_remove_still_emits",
                  .item_type = "APP",
                  .target = "$D/Gone.app",
                  .missing = PromptAnswer::pick(1),
                  .emitted = {"deleted($ID)"},
                  .prompts = {kMissingBox + "$D/Gone.app"},
                  .on_canvas = false},
        LaunchRow{.name = "no_canvas_locate_does_nothing",
                  .item_type = "FILE",
                  .target = "$D/gone.txt",
                  .missing = PromptAnswer::pick(0),
                  .prompts = {kMissingBox + "$D/gone.txt"},
                  .on_canvas = false}),
    [](const auto &info) { return std::string(info.param.name); });

// Fixes the contract that the rows rely on when they answer by position: the first choice is
// Locate, the second is Remove. If the order changed, pick(1) would no longer mean removal.
TEST(IconLaunch, TheItemMissingBoxOffersLocateRemoveAndCancelAsAWarning)
{
    LaunchWorld world;
    test::PromptScript script;
    script->expect(PromptKind::Choice, PromptAnswer::cancel());
    world.make_icon(QStringLiteral("FILE"), QStringLiteral("Notes"), world.dir + QStringLiteral("/gone.txt"), true)
        ->_launch_item();

    ASSERT_EQ(script->asked().size(), 1);
    const ui::AskedPrompt &box = script->asked()[0];
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    // Each choice is recorded as its label, a bar and the number of its button role, so a change
    // of role is noticed even when the wording stays.
    EXPECT_EQ(box.choices, (QStringList{QStringLiteral("Locate\u2026|%1").arg(int(QMessageBox::ActionRole)),
                                        QStringLiteral("Remove icon|%1").arg(int(QMessageBox::DestructiveRole))}));
    // Cancel is a standard button and not one of the choices, so it has no position that pick()
    // could reach.
    EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Cancel));
}

// A folder whose imported script moved with it: the relink made by the
// quick look-up carries the untrusted mark to the script's new place, so
// the script still asks before it runs there.
TEST(IconLaunch, AnUntrustedMarkMovesWithAQuickRelink)
{
    LaunchWorld world;
    test::PromptScript script;
    QDir().mkpath(world.dir + QStringLiteral("/Tools"));
    test::writeFile(world.dir + QStringLiteral("/Tools/run.command"), "#!/bin/sh\n");
    // The mark names a path that does not exist on disk; only its folder part matters. Relinking
    // OldTools to Tools must turn "OldTools/run.command" into "Tools/run.command", although the
    // item being relinked is the folder and not the script.
    world.mark_untrusted({world.dir + QStringLiteral("/OldTools/run.command")});
    world.quick_answer = world.dir + QStringLiteral("/Tools");

    world.make_icon(QStringLiteral("FOLDER"), QStringLiteral("Tools"), world.dir + QStringLiteral("/OldTools"), true)
        ->_launch_item();
    // Compares the full list, so the old entry must be gone and the new one present exactly once.
    EXPECT_EQ(world.untrusted(), QStringLiteral("[\"%1/Tools/run.command\"]").arg(world.dir));

    // Queued only after the folder's launch, so this answer belongs to the script's question and
    // not to the first launch.
    script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::No));
    // Drops the look-up, reload and open of the folder, so that the list below holds only what the
    // second launch did.
    world.host->calls.clear();
    world.make_icon(QStringLiteral("FILE"), QStringLiteral("run"), world.dir + QStringLiteral("/Tools/run.command"),
                    true)
        ->_launch_item();
    // The script exists, so no look-up is made, and the No stops the open. An empty list therefore
    // shows that the mark was found at the new path.
    EXPECT_EQ(world.host->calls, QStringList());
}

// No prompt script is needed here, since a quick relink of an unmarked target asks nothing. The
// mark must be on the new path and not on the old one, so a later change at the old path is not
// taken for the program's own.
TEST(IconLaunch, AQuickRelinkIsMarkedAsTheProgramsOwnChange)
{
    LaunchWorld world;
    world.quick_answer = world.dir + QStringLiteral("/Moved/report.txt");
    world.make_icon(QStringLiteral("FILE"), QStringLiteral("report"), world.dir + QStringLiteral("/Old/report.txt"),
                    true)
        ->_launch_item();
    EXPECT_TRUE(world.sync->is_self_change(world.dir + QStringLiteral("/Moved/report.txt")));
    EXPECT_FALSE(world.sync->is_self_change(world.dir + QStringLiteral("/Old/report.txt")));
}

// ------------------------------------------------------ manual relink hints

struct HintRow
{
    const char *name;
    QString item_type;
    QString target;
    // Only the middle part of the recorded call, for example "folder=true;app=false"; the test
    // supplies the target, fingerprint, name and id around it.
    QString expected;  // the hints as the host records them
};

void PrintTo(const HintRow &row, std::ostream *os)
{
    *os << row.name;
}

class RelinkHints : public ::testing::TestWithParam<HintRow>
{
};

// Calls the relink step directly, without the quick look-up and the box that lead to it in a
// launch. That is why exactly one call is expected.
TEST_P(RelinkHints, FollowTheTypeAndTheSuffix)
{
    const HintRow &row = GetParam();
    LaunchWorld world;
    const QString target = world.expand(row.target);
    world.make_icon(row.item_type, QStringLiteral("Item"), target, true)->_locate_missing_item();
    ASSERT_EQ(world.host->calls.size(), 1);
    // The form of arg() with several values accepts only strings and fills %1 to %3 in one pass,
    // so the numeric id goes into %4 in a second call.
    EXPECT_EQ(world.host->calls[0], QStringLiteral("locate_and_relink_path(%1;%2;dna=%3;name=Item;id=%4)")
                                        .arg(target, row.expected, kStaleDna)
                                        .arg(*world.item_id));
}

// For a FILE, the missing suffix decides: "notes.txt" has one and hints a file. ".profile" has
// nothing before its only dot, "draft." has nothing after it, and in "v1.2/readme" the dot is in
// the folder's name, so all three hint a folder. A FOLDER hints a folder even as "site.d", and an
// APP hints an app with or without a suffix.
INSTANTIATE_TEST_SUITE_P(
    Rows, RelinkHints,
    ::testing::Values(HintRow{"file_without_suffix_hints_a_folder", "FILE", "$D/notes", "folder=true;app=false"},
                      HintRow{"file_with_suffix", "FILE", "$D/notes.txt", "folder=false;app=false"},
                      HintRow{"hidden_name_has_no_suffix", "FILE", "$D/.profile", "folder=true;app=false"},
                      HintRow{"name_ending_in_a_dot_has_no_suffix", "FILE", "$D/draft.", "folder=true;app=false"},
                      HintRow{"dot_in_the_folder_only", "FILE", "$D/v1.2/readme", "folder=true;app=false"},
                      HintRow{"folder_with_a_dotted_name", "FOLDER", "$D/site.d", "folder=true;app=false"},
                      HintRow{"app_hints_an_app_not_a_folder", "APP", "$D/Gone.app", "folder=false;app=true"},
                      HintRow{"app_without_suffix", "APP", "$D/gone", "folder=false;app=true"}),
    [](const auto &info) { return std::string(info.param.name); });

// The icon has no parent here, so there is no host to take the request, and the call must return
// without touching anything.
TEST(IconLaunch, WithoutACanvasTheManualRelinkDoesNothing)
{
    LaunchWorld world;
    world.make_icon(QStringLiteral("FILE"), QStringLiteral("Item"), world.dir + QStringLiteral("/gone.txt"), false)
        ->_locate_missing_item();
    EXPECT_EQ(world.host->calls, QStringList());
}

// ------------------------------------------------------- the real Qt box

// Runs `act` once on the first visible modal message box.
class BoxHand : public QObject
{
public:
    // A modal box blocks its caller in an event loop of its own, so the test cannot act on it from
    // the outside. This object polls with a timer, which keeps firing inside that loop. It must be
    // created before the box opens and live until the box has closed.
    explicit BoxHand(std::function<void(QMessageBox *)> act)
        : m_act(std::move(act))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The cast gives null when no modal widget is active or when it is not a message box;
            // the timer then simply tries again after 10 ms.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Stopped before the action runs, because the action may process events itself and a
            // second tick would then act twice.
            m_timer.stop();
            seen = true;
            // Comes last on purpose: the action may close the box or have it destroyed, so the box
            // is not used after it.
            m_act(box);
        });
        m_timer.start();
    }

    bool seen = false;

private:
    std::function<void(QMessageBox *)> m_act;
    QTimer m_timer;
};

// Matches the whole label, including the single ellipsis character in "Locate…", and returns the
// first hit or null if there is none.
QAbstractButton *button_with_text(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// A name and a path that look like markup are shown as they are written.
TEST(IconLaunchBox, ShowsTheNameAndPathAsPlainTextAndAnswersByTheButtonPressed)
{
    // No scripted prompts are installed, so this runs through the real QMessageBox and checks what
    // a recorded prompt cannot show: the text format and the actual buttons.
    LaunchWorld world;
    const QString target = world.dir + QStringLiteral("/<i>gone</i>.txt");
    Icon *icon = world.make_icon(QStringLiteral("FILE"), QStringLiteral("<b>x</b>"), target, true);
    // Copied out while the box is open, as it may be gone when the launch returns. The format
    // starts as AutoText, so the check for PlainText cannot pass by accident.
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QList<QMessageBox::ButtonRole> roles;
    BoxHand hand([&](QMessageBox *box) {
        text = box->text();
        format = box->textFormat();
        // A label that is not found adds InvalidRole, so the comparison of roles fails with a
        // clear difference.
        for (const QString &label : {QStringLiteral("Locate\u2026"), QStringLiteral("Remove icon")}) {
            QAbstractButton *button = button_with_text(box, label);
            roles << (button ? box->buttonRole(button) : QMessageBox::InvalidRole);
        }
        // Closes the box and ends its loop, so the launch continues with this answer and emits
        // deleted before _launch_item returns.
        button_with_text(box, QStringLiteral("Remove icon"))->click();
    });

    icon->_launch_item();

    ASSERT_TRUE(hand.seen);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(text, QStringLiteral("<b>x</b> can't be found on disk:\n\n") + target);
    EXPECT_EQ(roles, (QList<QMessageBox::ButtonRole>{QMessageBox::ActionRole, QMessageBox::DestructiveRole}));
    EXPECT_EQ(world.emitted, QStringList{QStringLiteral("deleted(%1)").arg(*world.item_id)});
}

// Pictures of the box, polished as the program shows it, under two themes,
// for a person to look at; made only when a folder for them is named.
TEST(IconLaunchBox, Pictures)
{
    const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SHOTS_DIR names no folder for pictures";
    // Installed before the first box appears, so that the pictures show the program's styling and
    // not the plain Qt look.
    ui::ensure_messagebox_polish_installed();
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        ui::styles::set_active_theme(QString::fromLatin1(theme));
        // A new world for each theme gives each picture its own item and database. The theme is
        // set before the box is built and so applies to it.
        LaunchWorld world;
        Icon *icon = world.make_icon(QStringLiteral("FILE"), QStringLiteral("Quarterly <b>report</b>.pdf"),
                                     world.dir + QStringLiteral("/Quarterly report.pdf"), true);
        BoxHand hand([&](QMessageBox *box) {
            // The picture has to be taken while the box is still visible. The theme is part of the
            // file name, as in "item_missing_mica_dark.png", so the second does not overwrite the
            // first.
            box->grab().save(QStringLiteral("%1/item_missing_%2.png").arg(shots, QString::fromLatin1(theme)));
            // Closes the box as if it had been cancelled; without this the launch would never
            // return.
            box->reject();
        });
        icon->_launch_item();
        EXPECT_TRUE(hand.seen);
    }
}

// ------------------------------------------ reloads inside the icon's boxes
//
// The reload runs while a box is open; the answer given after it would act
// if the icon still took it (the second choice removes the icon).

class IconOnCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the canvas is built, so that whatever the canvas opens, from its
        // creation onwards, is recorded and not started.
        platform::native::set_process_launcher_api(m_launcher);
        m_dir = QFileInfo(test::makeTempDir(QStringLiteral("canvas-launch"))).canonicalFilePath();
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    }
    void TearDown() override
    {
        // The canvas is destroyed while the recording launcher is still in place; taking the
        // launcher away first would let a late open reach the real one.
        m_canvas.reset();
        platform::native::set_process_launcher_api(nullptr);
    }

    // The canvas's icon of a new item, after a reload that made it.
    QPointer<Icon> icon_of(const QString &item_type, const QString &target)
    {
        // The item is added through the engine, so the canvas gets its icon for it only from the
        // reload below.
        const core::DesktopItem item = m_canvas->engine()->add_desktop_item(
            *m_canvas->active_workspace().id, item_type, QStringLiteral("Item"), target);
        m_item_id = *item.id;
        m_canvas->load_workspace_icons(true);
        for (Icon *icon : m_canvas->_icon_widgets()) {
            // The reload builds new icons, so the right one is found by item id. The result is a
            // QPointer, which becomes null when the canvas deletes the icon; the tests use that to
            // see the deletion. A missing icon gives null and stops the test at ASSERT_TRUE.
            if (icon->item().id == item.id)
                return icon;
        }
        return nullptr;
    }

    // Runs `body` inside a loop of its own, so that a box it opens runs at
    // level 2, as the boxes of the running program do under the main loop.
    static void inside_a_loop(const std::function<void()> &body)
    {
        QEventLoop loop;
        // Queued with zero delay so that the body starts only once exec() is running; quit()
        // called before exec() would have no effect. The body blocks until its box has closed, and
        // then the loop ends.
        QTimer::singleShot(0, &loop, [&] {
            body();
            loop.quit();
        });
        loop.exec();
    }

    // Lets the canvas delete the icons it retired, now that no loop runs.
    static void settle()
    {
        // Several rounds, because handling one event can queue another, and a deletion may need
        // more than one step.
        for (int round = 0; round < 5; ++round)
            QApplication::processEvents();
    }

    platform::ScopedProfile m_profile{platform::PlatformProfile::linux};
    std::shared_ptr<platform::native::StandInProcessLauncher> m_launcher =
        std::make_shared<platform::native::StandInProcessLauncher>();
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_item_id = 0;
};

// Covers the case where the icon's owner replaces it while the real box is on screen. The reload
// is triggered from inside the box's loop, so the icon is still in the middle of _launch_item when
// it is retired and cannot be deleted at once.
TEST_F(IconOnCanvas, AReloadWhileTheRealItemMissingBoxIsOpenClosesTheBoxAndActsOnNothing)
{
    QPointer<Icon> icon = icon_of(QStringLiteral("FILE"), m_dir + QStringLiteral("/gone.txt"));
    ASSERT_TRUE(icon);
    int deletions = 0;
    // Counts on a variable of the test instead of reading the database, because the signal is how
    // a removal would begin. The connection ends when the icon is deleted.
    QObject::connect(icon, &Icon::deleted, [&deletions](qint64) { ++deletions; });
    bool still_open = false;
    BoxHand hand([&](QMessageBox *box) {
        m_canvas->load_workspace_icons(true);
        // A box left open is answered "Remove icon" a moment later; one
        // that closed with its icon takes this timer with it.
        QTimer::singleShot(50, box, [&still_open, box] {
            still_open = true;
            if (QAbstractButton *remove = button_with_text(box, QStringLiteral("Remove icon")))
                remove->click();
        });
    });

    inside_a_loop([&] { icon->_launch_item(); });

    ASSERT_TRUE(hand.seen);
    EXPECT_FALSE(still_open) << "the box closes when its icon is retired";
    EXPECT_EQ(deletions, 0);
    settle();
    EXPECT_FALSE(icon) << "the retired icon is deleted once no loop runs";
    // The reload must retire only the widget; the item itself stays stored.
    EXPECT_TRUE(m_canvas->engine()->get_desktop_item_by_id(m_item_id).has_value());
}

// Differs from the test with the real box in that an answer does arrive after the reload. It shows
// that the icon checks for its own retirement after the prompt returns, and does not merely rely
// on the box having closed.
TEST_F(IconOnCanvas, AnAnswerGivenAfterAReloadIsNotActedOn)
{
    QPointer<Icon> icon = icon_of(QStringLiteral("FILE"), m_dir + QStringLiteral("/gone.txt"));
    ASSERT_TRUE(icon);
    int deletions = 0;
    QObject::connect(icon, &Icon::deleted, [&deletions](qint64) { ++deletions; });
    test::GoAheadPrompts prompts;
    // Runs while the prompt is open, so the icon is already retired when the go-ahead answer
    // reaches it.
    prompts.during = [this] { m_canvas->load_workspace_icons(true); };
    // Declared after prompts, so it is undone first and no prompt can reach an object that has
    // been destroyed.
    ui::ScopedPrompts scope(prompts);

    inside_a_loop([&] { icon->_launch_item(); });

    EXPECT_EQ(deletions, 0);
    settle();
    EXPECT_FALSE(icon);
}

TEST_F(IconOnCanvas, AYesGivenAfterAReloadOpensNothing)
{
    const QString script = m_dir + QStringLiteral("/run.command");
    test::writeFile(script, "#!/bin/sh\n");
    // The script exists and is marked as imported, so the launch stops at the import warning and
    // not at the Item Missing box. A Yes would normally lead straight to an open.
    m_db->set_setting(QString::fromLatin1(ui::IMPORTED_UNTRUSTED_TARGETS_KEY),
                      QStringLiteral("[\"%1\"]").arg(script));
    QPointer<Icon> icon = icon_of(QStringLiteral("FILE"), script);
    ASSERT_TRUE(icon);
    test::GoAheadPrompts prompts;
    prompts.during = [this] { m_canvas->load_workspace_icons(true); };
    ui::ScopedPrompts scope(prompts);

    inside_a_loop([&] { icon->_launch_item(); });

    // The launcher sees each start by the canvas's platform, so zero starts means the late Yes
    // opened nothing.
    EXPECT_EQ(m_launcher->starts().size(), 0);
    settle();
    EXPECT_FALSE(icon);
}

// The same path as the document row of LaunchRows, but with the real canvas in place of the
// recording host, to show that the pieces are really connected.
TEST_F(IconOnCanvas, AnExistingDocumentOpensThroughTheCanvasPlatformAndIsWatched)
{
    const QString document = m_dir + QStringLiteral("/report.txt");
    test::writeFile(document, "report");
    QPointer<Icon> icon = icon_of(QStringLiteral("FILE"), document);
    ASSERT_TRUE(icon);

    inside_a_loop([&] { icon->_launch_item(); });

    ASSERT_EQ(m_launcher->starts().size(), 1);
    // The document path is the only argument, passed whole and not split or quoted.
    EXPECT_EQ(m_launcher->starts()[0].arguments, QStringList{document});
    ASSERT_NE(m_canvas->changes().save_as_monitor(), nullptr);
    // The same four values as in the recorded line
    // "watch_source_folder_for_save_as($D;$WS;report.txt;none)": the folder, the workspace id, the
    // file name, and an empty optional where the host writes "none".
    EXPECT_EQ(m_canvas->changes().save_as_monitor()->watches(),
              (QList<core::SaveAsWatch>{{m_dir, *m_canvas->active_workspace().id, QStringLiteral("report.txt"),
                                         std::nullopt}}));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
