// Programs on the canvas: those the installed-applications picker hands
// over, and files picked in the application file dialog (the first one
// near the clicked point, duplicates passed over, names from the stem,
// links stored as their destination).

#include "base/profile.h"
#include "support/worlds/canvas_items_fixture.h"
#include "support/event_wait.h"
#include "support/worlds/program_lists_world.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "ui/dialogs/add/installed_apps_dialog.h"
#include "ui/dialogs/add/installed_apps_loading.h"
#include "support/prompts/dialog_driver.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::DesktopItem;
using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::AppPick;
using ui::dialogs::InstalledAppsDialog;

namespace {

// Each test drives the canvas's pickers with scripted prompts or a callback run inside the modal
// dialog, then checks the outcome twice: the items stored in the engine, and the icon widgets on
// the canvas. Storing an item directly in the engine draws no widget, so a changed widget count or
// list is the sign of a reload. Picks pass a duplicate check before they are placed. The first
// pick of the file dialog may take this clicked point, while later picks and programs from the
// installed-applications picker take free slots counted down from (40, 80) in steps of 116.
const QPoint kClicked{250, 150};

// Adds to the shared canvas fixture what these tests need: real files in the temporary folder,
// items written straight to the engine, and one call that plays a whole file dialog with given
// answers.
class CanvasApps : public test::CanvasItemsFixture
{
protected:
    // Writes a one-byte file and returns its path. Even an ".app" made here is a plain file and
    // not a bundle folder, so the tests that use it depend on its name alone.
    QString make_file(const QString &name) const
    {
        const QString p = QDir(m_dir).filePath(name);
        EXPECT_TRUE(test::writeFile(p, "x"));
        return p;
    }

    // Goes around the canvas: the item is in the database but has no widget until something
    // reloads. Several tests rely on that gap to tell a reload from none. The default position
    // (600, 600) keeps the item away from the slots at the left edge that the tests check.
    DesktopItem store(const QString &name, const QString &target, int x = 600, int y = 600)
    {
        return engine().add_desktop_item(m_workspace, QStringLiteral("APP"), name, target, x, y);
    }

    QList<DesktopItem> items() const { return engine().get_desktop_items(m_workspace); }

    // Runs the file dialog's flow with these picks.
    void pick(const QStringList &paths)
    {
        // The expectation has to be in place before the flow starts, because the prompt is
        // answered from the script while _add_app_shortcut is still running. When that call
        // returns, the picks have been handled and the items can be read.
        test::PromptScript script;
        script->expect(PromptKind::OpenFiles, PromptAnswer::choose(paths));
        m_canvas->pickers()._add_app_shortcut(kClicked);
    }

    static std::pair<qint64, qint64> place(const DesktopItem &item) { return {item.pos_x, item.pos_y}; }
};

// ---- the installed-applications picker --------------------------------------

TEST_F(CanvasApps, AnEmptyHandOverStillReloads)
{
    store(QStringLiteral("Unshown"), QStringLiteral("/nowhere/unshown.app"));
    // The empty list adds nothing, yet the item stored above without a widget gets one. The single
    // icon can therefore only come from a reload that happens whatever the number of programs
    // handed over.
    m_canvas->pickers()._on_installed_apps_selected({});
    EXPECT_EQ(items().size(), 1);
    EXPECT_EQ(m_canvas->_icon_widgets().size(), 1) << "reloaded";
}

TEST_F(CanvasApps, HandedOverProgramsTakeTwoSlotsAsTheyCame)
{
    // Occupies the first slot, so the two programs must move on to the next ones: 80 + 116 = 196
    // and 196 + 116 = 312, both in the column at x = 40.
    store(QStringLiteral("Taken"), QStringLiteral("/Apps/Taken.app"), 40, 80);
    // The second program has a blank name and a target that is no real path. It still takes a
    // slot, since this step stores what it is handed and leaves the filtering to the picker.
    m_canvas->pickers()._on_installed_apps_selected(
        {{QStringLiteral("Mail Tool"), QStringLiteral("/Apps/Mail.app")}, {QStringLiteral("  "), QStringLiteral("x")}});

    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[1].name, QStringLiteral("Mail Tool"));
    EXPECT_EQ(stored[1].item_type, QStringLiteral("APP"));
    EXPECT_EQ(stored[1].target_path, QStringLiteral("/Apps/Mail.app"));
    EXPECT_FALSE(stored[1].source_lnk_path.has_value()) << "no Start Menu shortcut outside windows";
    EXPECT_EQ(place(stored[1]), std::pair(qint64(40), qint64(196)));
    EXPECT_EQ(place(stored[2]), std::pair(qint64(40), qint64(312)));
}

TEST_F(CanvasApps, ThePickerGetsTheWorkspaceAndHandsItsAddsToTheCanvas)
{
    // The spaces around the name and the capital letters and trailing space in the target are
    // deliberate: the picker has to match them against tidy entries, so both comparisons must
    // trim, and the target's must also ignore letter case.
    store(QStringLiteral(" Editor "), QStringLiteral("/Apps/Editor.APP "));
    QSet<QString> seen_present;
    // The callback runs while the picker is open inside _open_installed_apps_dialog, so the runner
    // has to exist before that call. The rows are set by hand to keep the result independent of
    // the programs installed on the machine.
    ui::dialogs::ScopedModalRunner runner(kestrune::test::driving([&](QDialog &dialog) {
        auto *picker = qobject_cast<InstalledAppsDialog *>(&dialog);
        ASSERT_NE(picker, nullptr);
        picker->set_applications({{QStringLiteral("Editor"), QStringLiteral("/Other/Editor.app")},
                                  {QStringLiteral("Other"), QStringLiteral("/apps/editor.app")},
                                  {QStringLiteral("Viewer"), QStringLiteral("/Apps/Viewer.app")}});
        // Row 0 shares only the name "Editor" with the stored item, row 1 shares only the target
        // once case and spaces are dropped, and row 2 shares neither. One match is enough to pass
        // a row over, so the count is 1.
        EXPECT_EQ(picker->add_rows({0, 1, 2}), 1) << "present by name, present by target, new";
        EXPECT_EQ(picker->add_rows({2}), 0) << "handed over once";
    }));
    m_canvas->pickers()._open_installed_apps_dialog();

    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].name, QStringLiteral("Viewer"));
}

// Under Windows a program added from the picker keeps the Start Menu
// shortcut it was listed through, whether the picker found the lists cached
// or had its loaders scan them.
TEST_F(CanvasApps, APickedWindowsProgramKeepsItsStartMenuShortcut)
{
    // Both ways of filling the picker run in one test, each with a new world of program folders,
    // because the shortcut path has to survive the cached route as well as the scanned one.
    for (const bool cached : {true, false}) {
        SCOPED_TRACE(cached ? "lists cached" : "lists scanned by the loaders");
        test::ProgramListsWorld world;
        const QString editor = world.program(QStringLiteral("editor.exe"));
        const QString lnk = world.shortcut(world.all_users(), QStringLiteral("Programs/Editor.lnk"), editor);
        // Asking for both lists beforehand leaves them cached for the picker, although this filler
        // object is gone by the time it opens. Both calls are needed: the picker is expected to
        // start a loader for each of the two lists, and none only when both are there.
        if (cached) {
            platform::WindowsIntegration filler;
            filler.get_start_menu_applications(false);
            filler.get_store_applications(false);
        }
        // The Editor added in the first pass would count as present in the second and add_rows
        // would return 0, so each pass starts from an empty workspace.
        for (const DesktopItem &item : items())
            engine().delete_desktop_item(*item.id);

        ui::dialogs::ScopedModalRunner runner(kestrune::test::driving([cached](QDialog &dialog) {
            auto *picker = qobject_cast<InstalledAppsDialog *>(&dialog);
            ASSERT_NE(picker, nullptr);
            ASSERT_EQ(picker->loaders_started(), cached ? 0 : 2);
            QSignalSpy batches(picker, &InstalledAppsDialog::_apps_batch_loaded);
            // The pending count is read before each wait, so nothing is waited for once all
            // batches are in, and an unset count is taken as zero. A wait that gets no batch
            // within five seconds ends the loop, and the assertion after it then reports the
            // missing loader instead of hanging.
            while (picker->pending_batches().value_or(0) > 0 && batches.wait(5000)) {
            }
            ASSERT_EQ(picker->pending_batches().value_or(0), 0) << "every loader reported";
            const QList<AppPick> &listed = picker->current_filtered_apps();
            // The row is searched for by name because the position of the program in the list is
            // not fixed by the test. The distance from the start of the filtered list is the row
            // number that add_rows expects.
            const auto editor_row = std::find_if(listed.cbegin(), listed.cend(),
                                                 [](const AppPick &app) { return app.first == QStringLiteral("Editor"); });
            ASSERT_NE(editor_row, listed.cend()) << "the Start Menu program is listed";
            EXPECT_EQ(picker->add_rows({int(editor_row - listed.cbegin())}), 1);
        }));
        m_canvas->pickers()._open_installed_apps_dialog();
        // The loaders read folders that belong to this pass's world, which is destroyed at the end
        // of the loop body, so they have to be finished before that.
        EXPECT_TRUE(ui::dialogs::wait_for_apps_loaders(10000));

        const QList<DesktopItem> stored = items();
        ASSERT_EQ(stored.size(), 1);
        EXPECT_EQ(stored[0].name, QStringLiteral("Editor"));
        // The target alone would not prove this: the picks are name and target pairs, so the
        // shortcut has to be found again for the program on its way to the canvas.
        EXPECT_EQ(stored[0].source_lnk_path, std::optional<QString>(lnk));
    }
}

TEST(InstalledAppsDialog, MarksPresentRowsAndEmitsNewOnesInTableOrder)
{
    // The present targets are given in lower case, and "/Apps/A.app" still counts as one of them.
    // The set of present names is empty, so only the target can mark row A.
    InstalledAppsDialog dialog(nullptr, {QStringLiteral("/apps/a.app")}, {});
    QSignalSpy spy(&dialog, &InstalledAppsDialog::apps_selected);
    dialog.set_applications({{QStringLiteral("A"), QStringLiteral("/Apps/A.app")},
                             {QStringLiteral("B"), QStringLiteral("/Apps/B.app")},
                             {QStringLiteral("C"), QStringLiteral("/Apps/C.app")}});
    ASSERT_EQ(dialog.model->rowCount(), 3);
    EXPECT_TRUE(dialog.model->index(0, 1).data().toString().contains(QStringLiteral("Added")));

    // Rows are asked for as 2, 0, 1. Row 0 is present and dropped, and the other two leave in
    // table order, B before C, in a single signal. The return value counts the programs handed
    // over and not the rows asked for.
    EXPECT_EQ(dialog.add_rows({2, 0, 1}), 2);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].value<QList<AppPick>>(),
              (QList<AppPick>{{QStringLiteral("B"), QStringLiteral("/Apps/B.app")},
                              {QStringLiteral("C"), QStringLiteral("/Apps/C.app")}}));
    EXPECT_TRUE(dialog.feedback_lbl->text().contains(QStringLiteral("A"))) << "the present one is named";
    // Row 1 became present through the call before, without the dialog being told from outside. A
    // call that adds nothing must not emit an empty list either, so the signal count stays at 1.
    EXPECT_EQ(dialog.add_rows({1}), 0);
    EXPECT_EQ(spy.count(), 1);
}

// ---- the application file dialog ----------------------------------------------

TEST_F(CanvasApps, TheFileDialogAsksForApplications)
{
    // The filter and the start folder depend on the platform profile, so it is fixed here to make
    // the expected texts hold on whatever system runs the test.
    platform::ScopedProfile profile{platform::PlatformProfile::mac};
    test::PromptScript script;
    script->expect(PromptKind::OpenFiles, PromptAnswer::cancel());
    m_canvas->pickers()._add_app_shortcut(kClicked);

    ASSERT_EQ(script->asked().size(), 1);
    const ui::AskedPrompt &asked = script->asked()[0];
    EXPECT_EQ(asked.title, QStringLiteral("Select Application(s) or Executable(s)"));
    EXPECT_EQ(asked.filter, QStringLiteral("Applications (*.app *.command);;All Files (*)"));
    EXPECT_EQ(asked.initial, QStringLiteral("/Applications"));
    EXPECT_TRUE(items().isEmpty());
}

// The XDG application folders of a test: the user's and two system ones.
class LinuxApplicationFolders
{
public:
    // The members are initialised in the order of their declaration, and both environment values
    // are built from m_root, so m_root has to stay declared first. In XDG_DATA_DIRS "local" comes
    // before "system", which is the search order the start folder rows depend on.
    LinuxApplicationFolders()
        : m_root(test::makeTempDir(QStringLiteral("xdg_apps")))
        , m_home("XDG_DATA_HOME", (m_root + QStringLiteral("/home")).toUtf8())
        , m_dirs("XDG_DATA_DIRS", (m_root + QStringLiteral("/local:") + m_root + QStringLiteral("/system")).toUtf8())
    {
    }
    // The applications folder of "home", "local" or "system".
    QString folder(const char *which) const
    {
        return m_root + QLatin1Char('/') + QLatin1String(which) + QStringLiteral("/applications");
    }
    // Creates the folder on demand, so a row that never calls this or mkpath for a folder leaves
    // it absent. Absent, empty and filled folders are three different cases for the start folder.
    QString entry(const char *which, const QString &file_name, const QByteArray &name) const
    {
        QDir().mkpath(folder(which));
        const QString path = folder(which) + QLatin1Char('/') + file_name;
        EXPECT_TRUE(test::writeFile(path, "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=true\n"));
        return path;
    }

private:
    QString m_root;
    test::ScopedEnv m_home;
    test::ScopedEnv m_dirs;
};

// One arrangement of the application folders and the folder the dialog should open in. The make
// function runs after the environment is set and before the dialog is asked for.
struct StartRow
{
    const char *name;
    std::function<void(const LinuxApplicationFolders &)> make;
    const char *starts_in; // "home", "local", "system"; empty: the home folder
};

// GoogleTest finds this by argument lookup and prints the row's name in failures, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const StartRow &row, std::ostream *os) { *os << row.name; }

class LinuxAppDialogStart : public CanvasApps, public ::testing::WithParamInterface<StartRow>
{
};

// Under linux the dialog asks for desktop entries and starts where the
// installed programs' entries are, as the Mac's starts in its system
// application folder.
TEST_P(LinuxAppDialogStart, AsksForDesktopEntriesWhereTheyAre)
{
    platform::ScopedProfile profile{platform::PlatformProfile::linux};
    const LinuxApplicationFolders folders;
    GetParam().make(folders);
    test::PromptScript script;
    script->expect(PromptKind::OpenFiles, PromptAnswer::cancel());
    m_canvas->pickers()._add_app_shortcut(kClicked);

    ASSERT_EQ(script->asked().size(), 1);
    const ui::AskedPrompt &asked = script->asked()[0];
    EXPECT_EQ(asked.filter, QStringLiteral("Applications (*.desktop);;All Files (*)"));
    // The first character is tested: for the empty string it is the terminating zero, which counts
    // as false and selects the home folder. A null pointer in starts_in would crash here.
    const QString expected = *GetParam().starts_in ? folders.folder(GetParam().starts_in) : QDir::homePath();
    EXPECT_EQ(asked.initial, expected);
}

// The rows fix an order of preference: the first system folder that has entries, then the user's
// folder if it has some, then the first system folder that merely exists, and last the home
// folder. The row names become test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Folders, LinuxAppDialogStart,
    ::testing::Values(
        StartRow{"system_entries_first",
                 [](const LinuxApplicationFolders &f) {
                     f.entry("home", "mine.desktop", "Mine");
                     // An existing but empty folder is skipped although it comes first in the
                     // search order, and the user's own entry does not win over the one in
                     // "system".
                     QDir().mkpath(f.folder("local"));
                     f.entry("system", "editor.desktop", "Editor");
                 },
                 "system"},
        StartRow{"the_first_system_folder_with_entries",
                 [](const LinuxApplicationFolders &f) {
                     f.entry("local", "tool.desktop", "Tool");
                     f.entry("system", "editor.desktop", "Editor");
                 },
                 "local"},
        StartRow{"only_the_user_has_entries",
                 [](const LinuxApplicationFolders &f) {
                     f.entry("home", "mine.desktop", "Mine");
                     QDir().mkpath(f.folder("system"));
                 },
                 "home"},
        StartRow{"no_entries_anywhere",
                 [](const LinuxApplicationFolders &f) {
                     // With no entry to be found, existence decides, and "local" precedes "system"
                     // in XDG_DATA_DIRS.
                     QDir().mkpath(f.folder("local"));
                     QDir().mkpath(f.folder("system"));
                 },
                 "local"},
        StartRow{"no_folder_at_all", [](const LinuxApplicationFolders &) {}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// What the user sees in that dialog: Qt's own file dialog at the folder and
// filter asked for lists the entries and nothing else; the one picked
// becomes a program named by its entry.
TEST_F(CanvasApps, UnderLinuxTheDialogListsTheEntriesAndAddsAProgram)
{
    platform::ScopedProfile profile{platform::PlatformProfile::linux};
    const test::ScopedEnv locale("LC_ALL", QByteArray("C"));
    const LinuxApplicationFolders folders;
    const QString editor = folders.entry("system", "org.example.Editor.desktop", "Text Editor");
    folders.entry("system", "org.example.Viewer.desktop", "Image Viewer");
    // A file that is no desktop entry, placed in the same folder so that the listing below can
    // show that the filter hides it.
    ASSERT_TRUE(test::writeFile(folders.folder("system") + "/mimeinfo.cache", "[MIME Cache]\n"));
    test::PromptScript script;
    script->expect(PromptKind::OpenFiles, PromptAnswer::choose({editor}));
    m_canvas->pickers()._add_app_shortcut(kClicked);
    ASSERT_EQ(script->asked().size(), 1);
    const ui::AskedPrompt asked = script->asked()[0];

    QFileDialog dialog(nullptr, asked.title, asked.initial, asked.filter);
    // A native dialog would have no Qt child widgets, and the searches for the model and the list
    // view below would find nothing.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *model = dialog.findChild<QFileSystemModel *>();
    ASSERT_NE(model, nullptr);
    // The spy is attached before any events are run. The reports come from another thread and are
    // delivered by the event loop, so none is missed.
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog.show();
    // The model reads the folders on a thread of its own and says when the
    // asked one is read.
    const auto folder_read = [&] {
        // The model may report other folders too, so only a report that carries the asked path
        // counts.
        return std::any_of(loaded.cbegin(), loaded.cend(),
                           [&](const QList<QVariant> &args) { return args.value(0).toString() == asked.initial; });
    };
    ASSERT_TRUE(test::run_events_until(folder_read));
    // Gives the changes still queued after the folder's report a chance to reach the view before
    // its rows are counted.
    QCoreApplication::processEvents();
    auto *list = dialog.findChild<QListView *>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    QStringList listed;
    // The rows are counted below the view's root index, which is the folder shown. Without it the
    // top of the file system would be listed.
    for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
        listed << list->model()->index(row, 0, list->rootIndex()).data().toString();
    listed.sort();
    EXPECT_EQ(listed, QStringList({QStringLiteral("org.example.Editor.desktop"), QStringLiteral("org.example.Viewer.desktop")}));

    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].item_type, QStringLiteral("APP"));
    // The name comes from the entry's Name key and not from the stem, which would give
    // "org.example.Editor". The target remains the path of the entry file itself.
    EXPECT_EQ(stored[0].name, QStringLiteral("Text Editor"));
    EXPECT_EQ(stored[0].target_path, editor);
    EXPECT_EQ(place(stored[0]), std::pair(qint64(kClicked.x()), qint64(kClicked.y())));
}

TEST_F(CanvasApps, TheFirstPickGoesToTheClickedPointTheOthersToFreeSlots)
{
    // The first pick lands on (250, 150), which leaves the slot column untouched, so the second
    // gets (40, 80) and the third (40, 196).
    pick({make_file("Calculator.app"), make_file("backup.command"), make_file("notes.txt")});

    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(place(stored[0]), std::pair(qint64(kClicked.x()), qint64(kClicked.y())));
    EXPECT_EQ(place(stored[1]), std::pair(qint64(40), qint64(80)));
    EXPECT_EQ(place(stored[2]), std::pair(qint64(40), qint64(196)));
    for (const DesktopItem &item : stored)
        EXPECT_EQ(item.item_type, QStringLiteral("APP")) << "a document too";
    EXPECT_EQ(m_canvas->_icon_widgets().size(), 3) << "reloaded";
}

TEST_F(CanvasApps, AFirstPickAlreadyThereSendsNothingToTheClickedPoint)
{
    const QString old = make_file("Old.app");
    // The first pick is already stored and is passed over. The clicked point goes with it:
    // New.app, second in the list, takes the first free slot and not (250, 150).
    store(QStringLiteral("Old"), old, 600, 600);
    pick({old, make_file("New.app")});

    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].name, QStringLiteral("New"));
    EXPECT_EQ(place(stored[1]), std::pair(qint64(40), qint64(80)));
    EXPECT_EQ(m_canvas->_icon_widgets().size(), 2) << "reloaded";
}

TEST_F(CanvasApps, OnlyPicksAlreadyThereChangeNothing)
{
    const QString old = make_file("Old.app");
    store(QStringLiteral("Old"), old);
    // This item has no widget yet, so any reload would change the icon list captured next. That
    // makes the equal lists at the end proof that none took place.
    store(QStringLiteral("Unshown"), QStringLiteral("/nowhere/unshown.app"));
    const auto icons = m_canvas->_icon_widgets();
    // Three spellings of one stored file: its path, the same path with a "./" in it, and a repeat.
    // All must be recognised, since a single miss would add a third item.
    pick({old, QDir(m_dir).filePath("./Old.app"), old});

    EXPECT_EQ(items().size(), 2);
    EXPECT_EQ(m_canvas->_icon_widgets(), icons) << "no reload";
}

// A file name and the item name expected from it.
struct StemRow
{
    const char *file;
    const char *name;
};

void PrintTo(const StemRow &row, std::ostream *os) { *os << row.file; }

class AppStem : public CanvasApps, public ::testing::WithParamInterface<StemRow>
{
};

TEST_P(AppStem, NamedByTheStem)
{
    pick({make_file(GetParam().file)});
    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, QString::fromLatin1(GetParam().name));
}

// Only the last suffix is cut, so "Tool.Pro.app" becomes "Tool.Pro". A dot at the very start or
// the very end begins no suffix, so ".profile" and "trailing." stay whole.
INSTANTIATE_TEST_SUITE_P(Rows, AppStem,
                         ::testing::Values(StemRow{"Calculator.app", "Calculator"}, StemRow{"backup.command", "backup"},
                                           StemRow{"Tool.Pro.app", "Tool.Pro"}, StemRow{"README", "README"},
                                           StemRow{".profile", ".profile"}, StemRow{"trailing.", "trailing."}));

TEST_F(CanvasApps, ALinkIsStoredAsItsDestinationAndCountsAsIt)
{
    const QString real = make_file("Real.command");
    const QString link = QDir(m_dir).filePath("Shortcut.command");
    ASSERT_TRUE(QFile::link(real, link));
    // The link comes first so that it is the one stored. The file it leads to is then a duplicate,
    // and the name is "Real" because the stem is taken after the link is resolved.
    pick({link, real});

    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 1) << "the destination is picked twice";
    // The canonical path is expected because the temporary folder may itself lie behind a link,
    // which resolving the pick also removes.
    EXPECT_EQ(stored[0].target_path, QFileInfo(real).canonicalFilePath());
    EXPECT_EQ(stored[0].name, QStringLiteral("Real"));
}

TEST_F(CanvasApps, UnderMacLetterCaseMakesAnotherItem)
{
    platform::ScopedProfile profile{platform::PlatformProfile::mac};
    const QString old = make_file("Tool.app");
    store(QStringLiteral("Tool"), old);
    // No file was written under this spelling. The pick is still stored as a second item, so the
    // comparison under this profile goes by the exact letters, whatever the disk makes of them.
    pick({QDir(m_dir).filePath("TOOL.APP")});
    EXPECT_EQ(items().size(), 2);
}

TEST_F(CanvasApps, APickOnAnotherMachineIsLeftOutUntouched)
{
    // The leading "//" marks a path on another machine. It is dropped, and as with a duplicate in
    // first place, the next pick gets a free slot instead of the clicked point.
    pick({QStringLiteral("//server/share/Remote.app"), make_file("Local.app")});
    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, QStringLiteral("Local"));
    EXPECT_EQ(place(stored[0]), std::pair(qint64(40), qint64(80))) << "the first pick's place is not inherited";
}

} // namespace

namespace {

// Pictures of the three pickers as they open over a workspace, under two
// themes, for a person to look at; made only when a folder for them is
// named.
TEST_F(CanvasApps, Pictures)
{
    const QString shots = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SHOTS_DIR names no folder for pictures";
    platform::ScopedProfile profile{platform::PlatformProfile::mac};
    store(QStringLiteral("Computer"), QStringLiteral("mac:computer"));
    // The markup in the name makes it visible in the pictures whether a name is drawn as plain
    // text or interpreted.
    store(QStringLiteral("<b>Mail</b>"), QStringLiteral("/Apps/Mail.app"));
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        ui::styles::set_active_theme(QString::fromLatin1(theme));
        ui::dialogs::ScopedModalRunner runner(kestrune::test::driving([&](QDialog &dialog) {
            // Only this picker needs its rows supplied. Mail is already in the workspace, so
            // adding row 0 hands nothing over and brings up the feedback line for the picture.
            if (auto *apps = qobject_cast<InstalledAppsDialog *>(&dialog)) {
                apps->set_applications({{QStringLiteral("<b>Mail</b>"), QStringLiteral("/Apps/Mail.app")},
                                        {QStringLiteral("Viewer"), QStringLiteral("/Apps/Viewer.app")},
                                        {QStringLiteral("Terminal"), QStringLiteral("/Apps/Terminal.app")}});
                apps->add_rows({0});
            }
            dialog.resize(520, 360);
            // The class name includes its namespace, which is cut out again to give names such as
            // "InstalledAppsDialog_mica_dark.png". With the theme in the name, the second pass
            // does not overwrite the first.
            dialog.grab().save(QStringLiteral("%1/%2_%3.png")
                                   .arg(shots, dialog.metaObject()->className(), QString::fromLatin1(theme))
                                   .replace(QStringLiteral("kestrune::ui::dialogs::"), QString()));
        }));
        m_canvas->pickers()._open_installed_apps_dialog();
        m_canvas->pickers()._open_system_icons_dialog();
        m_canvas->pickers()._open_search_add_dialog();
    }
}

} // namespace

namespace {

// The canvas may go while one of its pickers runs (the program quits from
// the tray): the picker goes with it, once.
TEST_F(CanvasApps, ACanvasGoneDuringAPickerTakesThePickerAlong)
{
    using Opener = void (ui::desktop::ItemPickers::*)();
    for (const Opener open : {&ui::desktop::ItemPickers::_open_installed_apps_dialog,
                              &ui::desktop::ItemPickers::_open_system_icons_dialog,
                              &ui::desktop::ItemPickers::_open_search_add_dialog}) {
        // The pass before destroyed the canvas, so every later opener needs a new one from the
        // fixture.
        if (!m_canvas)
            SetUp();
        QPointer<QDialog> seen;
        ui::dialogs::ScopedModalRunner runner(kestrune::test::driving([&](QDialog &dialog) {
            // The guarded pointer turns null when the dialog is destroyed, which is how the test
            // can ask about it afterwards without touching freed memory.
            seen = &dialog;
            m_canvas.reset();
        }));
        // This pointer serves only to start the call. The canvas is destroyed while the opener is
        // still running, so the pointer dangles when the call returns and must not be used again.
        // A second deletion of the picker on the way out would show as a crash here.
        KestruneCanvas *canvas = m_canvas.get();
        (canvas->pickers().*open)();
        EXPECT_TRUE(seen.isNull());
        EXPECT_EQ(m_canvas, nullptr);
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
