// The installed-programs picker: which programs count as added, how the
// list is loaded on each platform (one call, or loader tasks whose batches
// are merged, also when one fails or the dialog has gone), the filter, the
// icons filled a few rows per tick, and the two ways of adding with their
// feedback.

#include "base/profile.h"
#include "platform/macos.h"
#include "platform/windows.h"
#include "support/qt_printers.h"
#include "support/test_env.h"
#include "support/worlds/xdg_applications.h"
#include "ui/dialogs/add/installed_apps_dialog.h"
#include "ui/dialogs/add/installed_apps_loading.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QColor>
#include <QFont>
#include <QTextDocument>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::InstalledApplicationsOptions;
using platform::PlatformProfile;
using ui::dialogs::AppPick;
using ui::dialogs::InstalledAppsDialog;

namespace {

// Drives the picker with platform objects that answer fixed lists, so a test decides what is
// listed, on which thread and when. A test usually fills the lists, closes gates if it must hold
// loaders back, builds the dialog, and then compares the model, the feedback label and the
// recorded calls. Lists and gates have to be set before construction, because the constructor
// already starts the loading. Batches from loader threads reach the dialog through the event loop,
// so tests wait on a signal spy or send posted events. Programs are written as name and target
// pairs.
AppPick app(const char *name, const char *target)
{
    return {QString::fromUtf8(name), QString::fromUtf8(target)};
}

// Holds a listing until the test lets it go; lets go when it goes.
class Gate
{
public:
    // Open by default, so an object whose gates are left alone answers at once, also when the
    // dialog lists on the GUI thread.
    explicit Gate(bool open = true)
        : m_open(open)
    {
    }
    ~Gate() { open(); }
    // Closing holds back later wait() calls; one that has already passed is not recalled.
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_open = false;
    }
    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        // The predicate lets a caller through at once when the gate is already open and ignores
        // spurious wakeups.
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open;
};

// One recorded listing request: the two options it carried and whether it ran on the GUI thread.
// Rows write it as three booleans in this order.
struct ListingCall
{
    bool include_store_apps;
    bool cached_store_only;
    bool on_gui_thread;
    // Lets whole call lists be compared in one expectation.
    bool operator==(const ListingCall &) const = default;
};

// A Windows platform object whose Start Menu and Store answer fixed lists,
// each once its gate opens; the class caches fill as they would.
class ScriptedWindows final : public platform::WindowsIntegration
{
public:
    QList<AppPick> start_menu;
    QList<AppPick> store;
    Gate start_gate;
    Gate store_gate;
    // Atomic because the test writes it while a loader thread may read it.
    std::atomic_bool fail_store{false};
    // An empty optional stands for a platform object that cannot tell; the row
    // cannot_tell_counts_as_options expects the same loading as for true.
    std::optional<bool> takes_options = true;
    std::atomic_int icons_asked{0};

    // Returns a copy taken under the lock, since loader threads may append while the test
    // compares.
    QList<ListingCall> calls() const
    {
        const std::lock_guard lock(m_calls_mutex);
        return m_calls;
    }

    // Records the request and leaves the answer to the base class, so its caching and merging are
    // exercised and just the two scans are scripted.
    QList<platform::ApplicationEntry> get_installed_applications(const InstalledApplicationsOptions &options) override
    {
        {
            // The lock ends before the base call, which may block at a gate; held longer, it would
            // block calls() on the test's thread too.
            const std::lock_guard lock(m_calls_mutex);
            m_calls.append({options.include_store_apps, options.cached_store_only,
                            QThread::currentThread() == qApp->thread()});
        }
        return WindowsIntegration::get_installed_applications(options);
    }
    QList<platform::ApplicationEntry> get_store_applications(bool use_cache) override
    {
        // The failure also waits at the gate, so a test can time it like a normal answer. It is
        // thrown in place of the base class call.
        if (fail_store) {
            store_gate.wait();
            throw std::runtime_error("enumeration broke");
        }
        return WindowsIntegration::get_store_applications(use_cache);
    }
    std::optional<bool> installed_applications_take_options() const override { return takes_options; }
    QIcon get_icon_for_file(const QString &) override
    {
        ++icons_asked;
        return QIcon();
    }

protected:
    // Blocks the calling thread until the gate opens. On the GUI thread with a closed gate that
    // would hang the test, as nobody could open it.
    QList<platform::ApplicationEntry> scan_start_menu_applications(QHash<QString, QString> *) override
    {
        start_gate.wait();
        return start_menu;
    }
    // Reports a completed scan even when the list is empty; EmptyCachedListsCountAsFilled depends
    // on an empty list counting as an answer.
    QList<platform::ApplicationEntry> scan_store_applications(bool *completed) override
    {
        store_gate.wait();
        *completed = true;
        return store;
    }

private:
    mutable std::mutex m_calls_mutex;
    QList<ListingCall> m_calls;
};

// The macOS object answering a fixed list, counting its calls.
class ScriptedMac final : public platform::MacIntegration
{
public:
    QList<AppPick> apps;
    // Kept without a lock, unlike the Windows object's list, which fits a listing made on the GUI
    // thread.
    QList<ListingCall> calls;

    QList<platform::ApplicationEntry> get_installed_applications(const InstalledApplicationsOptions &options) override
    {
        calls.append({options.include_store_apps, options.cached_store_only,
                      QThread::currentThread() == qApp->thread()});
        return apps;
    }
    QIcon get_icon_for_file(const QString &) override { return QIcon(); }
};

QStringList names_of(const QList<AppPick> &apps)
{
    QStringList names;
    for (const AppPick &pick : apps)
        names << pick.first;
    return names;
}

// Reads the model rather than the dialog's lists, so it gives what the filter leaves in the table,
// in table order.
QStringList shown_names(const InstalledAppsDialog &dialog)
{
    QStringList names;
    for (int row = 0; row < dialog.model->rowCount(); ++row)
        names << dialog.model->index(row, 0).data().toString();
    return names;
}

QString status_of(const InstalledAppsDialog &dialog, int row)
{
    return dialog.model->index(row, 1).data().toString();
}

// Fills the class caches through a platform object of the Windows class.
void fill_caches(bool start_menu, bool store, const QList<AppPick> &start_apps = {},
                 const QList<AppPick> &store_apps = {})
{
    // The filler is gone when the function returns, but the caches belong to the class and outlive
    // it. A later object therefore finds the lists without scanning.
    ScriptedWindows filler;
    filler.start_menu = start_apps;
    filler.store = store_apps;
    if (start_menu)
        filler.get_start_menu_applications(false);
    if (store)
        filler.get_store_applications(false);
}

// Waits for the batches the dialog's loaders send.
void wait_for_batches(InstalledAppsDialog &dialog, QSignalSpy &batches, int count)
{
    // wait() returns after a new signal, so the loop goes round until enough have come, or gives
    // up after five seconds without one. With a count of 0 it does not wait at all.
    while (batches.count() < count && batches.wait(5000)) {
    }
    // Also fails on a surplus batch. A failed ASSERT leaves this helper, not the calling test.
    ASSERT_EQ(batches.count(), count);
    (void)dialog;
}

class InstalledApps : public ::testing::Test
{
protected:
    // Holds the Windows profile for the whole test, TearDown included; a test that needs another
    // one stacks a second ScopedProfile on top.
    platform::ScopedProfile m_profile{PlatformProfile::windows};

    void TearDown() override
    {
        // First the loaders end, then the events they queued are delivered, so nothing of this
        // test runs during the next one.
        EXPECT_TRUE(ui::dialogs::wait_for_apps_loaders(10000));
        QCoreApplication::sendPostedEvents();
    }
};

// ---- already added -----------------------------------------------------------------

struct AddedRow
{
    const char *name;
    // The two sets are what the caller says is already there, written in lower case; app_name and
    // app_target are the program asked about.
    QSet<QString> targets;
    QSet<QString> names;
    const char *app_name;
    const char *app_target;
    bool added;
};

// GoogleTest finds this by argument lookup and prints the row's name instead of its raw bytes.
void PrintTo(const AddedRow &row, std::ostream *os) { *os << row.name; }

// A program counts as added when either its target or its name matches after trimming and
// lower-casing. "C:\Apps\Editor.EXE " becomes c:\apps\editor.exe and matches, while
// C:/Apps/Editor.exe keeps its forward slashes and does not. Paths are compared as text, so
// /Apps/./Editor.app differs from /apps/editor.app.
const AddedRow kAddedRows[] = {
    {"empty_sets", {}, {}, "Editor", "/Apps/Editor.app", false},
    {"target_case_and_trailing_blank", {"c:\\apps\\editor.exe"}, {}, "Editor", "C:\\Apps\\Editor.EXE ", true},
    {"forward_slashes_differ", {"c:\\apps\\editor.exe"}, {}, "Editor", "C:/Apps/Editor.exe", false},
    {"name_alone_suffices", {"/elsewhere"}, {"editor"}, "  EDITOR ", "/Apps/Other.app", true},
    {"no_path_resolution", {"/apps/editor.app"}, {}, "Editor", "/Apps/./Editor.app", false},
};

class AppAdded : public ::testing::TestWithParam<AddedRow>
{
};

TEST_P(AppAdded, Rule)
{
    const AddedRow &row = GetParam();
    auto win = std::make_shared<ScriptedMac>();
    // The platform object lists nothing here, as the rule is asked directly and needs no rows.
    InstalledAppsDialog dialog(nullptr, row.targets, row.names, win);
    EXPECT_EQ(dialog._is_app_added(QString::fromUtf8(row.app_name), QString::fromUtf8(row.app_target)), row.added);
}

// The row name becomes part of the test name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, AppAdded, ::testing::ValuesIn(kAddedRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(InstalledApps, TheCallersSetsAreCopiedNotShared)
{
    const QSet<QString> targets{QStringLiteral("/apps/a.app")};
    const QSet<QString> names{QStringLiteral("a")};
    auto win = std::make_shared<ScriptedMac>();
    win->apps = {app("B", "/Apps/B.app")};
    InstalledAppsDialog dialog(nullptr, targets, names, win);
    // Adding B makes the dialog extend its own sets; the name goes in as lower-case "b", while the
    // caller's sets must keep their one entry.
    dialog._on_row_double_clicked(dialog.model->index(0, 0));
    EXPECT_TRUE(dialog.existing_names().contains(QStringLiteral("b")));
    EXPECT_EQ(targets, QSet<QString>{QStringLiteral("/apps/a.app")});
    EXPECT_EQ(names, QSet<QString>{QStringLiteral("a")});
}

// ---- loading -------------------------------------------------------------------------

TEST_F(InstalledApps, MacLoadsWithOneCallWithoutOptionsOrThread)
{
    // Stacked on the fixture's Windows profile and set before the dialog, whose constructor
    // chooses the way of loading.
    platform::ScopedProfile mac{PlatformProfile::mac};
    auto win = std::make_shared<ScriptedMac>();
    win->apps = {app("Alpha", "/Applications/Alpha.app"), app("Beta", "/Applications/Beta.app")};
    InstalledAppsDialog dialog(nullptr, {}, {}, win);
    EXPECT_EQ(win->calls, (QList<ListingCall>{{true, false, true}})) << "the defaults, on the GUI thread";
    EXPECT_EQ(shown_names(dialog), (QStringList{"Alpha", "Beta"}));
    EXPECT_EQ(dialog.current_filtered_apps(), dialog.all_apps());
    EXPECT_EQ(dialog.loaders_started(), 0);
    // No value means that no loaders were started; 0 would mean that their batches have all
    // arrived.
    EXPECT_EQ(dialog.pending_batches(), std::nullopt);
    EXPECT_TRUE(dialog.feedback_lbl->text().isEmpty());
}

struct LoadRow
{
    const char *name;
    bool start_menu_cached;
    bool store_cached;
    std::optional<bool> takes_options;
    // The calls expected on the GUI thread by the time the constructor returns; calls made by
    // loaders are checked separately.
    QList<ListingCall> calls_at_once;
    int loaders;
    std::optional<int> pending;
    const char *label;
    QStringList shown_at_once;
};

void PrintTo(const LoadRow &row, std::ostream *os) { *os << row.name; }

// The two caches decide the work. With just the Store list missing, one call limited to cached
// Store data shows Mail and Paint at once and one loader fetches the rest. With both missing there
// is no call on the GUI thread, two loaders run and the table starts empty. A listing that takes
// no options is made in full on the GUI thread, whatever the caches hold.
const LoadRow kLoadRows[] = {
    {"both_cached", true, true, true, {{true, true, true}}, 0, std::nullopt, "", {"Mail", "Paint", "Photos"}},
    {"both_empty", false, false, true, {}, 2, 2, "Loading installed applications...", {}},
    {"store_empty", true, false, true, {{true, true, true}}, 1, 1, "Loading Microsoft Store apps...",
     {"Mail", "Paint"}},
    // The cached Store list is shown while the Start Menu is scanned.
    {"start_menu_empty", false, true, true, {}, 1, 1, "Loading installed applications...", {"Photos"}},
    {"listing_without_options", false, false, false, {{true, false, true}}, 0, std::nullopt, "",
     {"Mail", "Paint", "Photos"}},
    {"cannot_tell_counts_as_options", true, true, std::nullopt, {{true, true, true}}, 0, std::nullopt, "",
     {"Mail", "Paint", "Photos"}},
};

class AppsLoading : public InstalledApps, public ::testing::WithParamInterface<LoadRow>
{
};

TEST_P(AppsLoading, StartsWhatIsMissing)
{
    const LoadRow &row = GetParam();
    const QList<AppPick> start_apps{app("Mail", "C:\\Apps\\mail.exe"), app("Paint", "C:\\Apps\\paint.exe")};
    const QList<AppPick> store_apps{app("Photos", "explorer.exe shell:AppsFolder\\Photos!App")};
    // Done before the dialog is built, because its constructor looks at the caches to decide which
    // loaders to start.
    fill_caches(row.start_menu_cached, row.store_cached, start_apps, store_apps);

    auto win = std::make_shared<ScriptedWindows>();
    win->start_menu = start_apps;
    win->store = store_apps;
    win->takes_options = row.takes_options;
    // Nothing arrives before the dialog is looked at; a listing the
    // dialog makes itself must not wait.
    if (row.loaders > 0) {
        // In the store_empty row the dialog still lists on the GUI thread with both gates closed.
        // That returns because the Start Menu list is cached and the Store is asked for cached
        // data alone, so no scan is reached.
        win->start_gate.close();
        win->store_gate.close();
    }

    auto dialog = std::make_unique<InstalledAppsDialog>(nullptr, QSet<QString>{}, QSet<QString>{}, win);
    // Connected after construction without missing a batch: the loaders are held at the gates, and
    // their batches need the event loop to be delivered.
    QSignalSpy batches(dialog.get(), &InstalledAppsDialog::_apps_batch_loaded);
    // Splits a snapshot of the recorded calls by thread; the same helper serves the checks before
    // and after the gates open.
    const auto gui_calls = [&win](bool gui) {
        QList<ListingCall> calls = win->calls();
        calls.removeIf([gui](const ListingCall &call) { return call.on_gui_thread != gui; });
        return calls;
    };
    EXPECT_EQ(gui_calls(true), row.calls_at_once);
    EXPECT_EQ(dialog->loaders_started(), row.loaders);
    EXPECT_EQ(dialog->pending_batches(), row.pending);
    EXPECT_EQ(dialog->feedback_lbl->text(), QString::fromUtf8(row.label));
    EXPECT_EQ(shown_names(*dialog), row.shown_at_once);
    if (row.loaders > 0) {
        EXPECT_EQ(dialog->feedback_lbl->styleSheet(), "font-size: 12px; font-weight: 500; color: #94A3B8;");
    }

    win->start_gate.open();
    win->store_gate.open();
    wait_for_batches(*dialog, batches, row.loaders);
    if (row.loaders > 0) {
        EXPECT_EQ(shown_names(*dialog), (QStringList{"Mail", "Paint", "Photos"}));
        // After the last batch the counter stays at 0 and does not go back to having no value.
        EXPECT_EQ(dialog->pending_batches(), 0);
        EXPECT_TRUE(dialog->feedback_lbl->text().isEmpty());
    }
    EXPECT_EQ(gui_calls(true), row.calls_at_once) << "nothing more on the GUI thread";
    // The Store loader asks the Store alone; the Start Menu loader lists
    // without it.
    const QList<ListingCall> expected_off_gui =
        row.start_menu_cached || row.loaders == 0 ? QList<ListingCall>{} : QList<ListingCall>{{false, true, false}};
    // Asking the Store alone goes through get_store_applications, which records nothing, so a lone
    // Store loader leaves this list empty. When the Start Menu is missing, its loader adds one
    // call with the Store left out.
    EXPECT_EQ(gui_calls(false), expected_off_gui);
}

INSTANTIATE_TEST_SUITE_P(Rows, AppsLoading, ::testing::ValuesIn(kLoadRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(InstalledApps, EmptyCachedListsCountAsFilled)
{
    // Both caches are filled with empty lists. If emptiness were taken for "not loaded", a machine
    // without such programs would start loaders for each new picker.
    fill_caches(true, true);
    auto win = std::make_shared<ScriptedWindows>();
    InstalledAppsDialog dialog(nullptr, {}, {}, win);
    EXPECT_EQ(dialog.loaders_started(), 0);
    EXPECT_EQ(win->calls(), (QList<ListingCall>{{true, true, true}}));
}

TEST_F(InstalledApps, AFailingLoaderDeliversAnEmptyBatch)
{
    auto win = std::make_shared<ScriptedWindows>();
    win->start_menu = {app("Mail", "C:\\mail.exe")};
    // The Store loader throws; its batch must still come, or the pending count would stay at 1 and
    // the loading text would remain.
    win->fail_store = true;
    InstalledAppsDialog dialog(nullptr, {}, {}, win);
    QSignalSpy batches(&dialog, &InstalledAppsDialog::_apps_batch_loaded);
    wait_for_batches(dialog, batches, 2);
    QStringList sizes;
    for (const QList<QVariant> &batch : batches)
        sizes << QString::number(batch[0].value<QList<AppPick>>().size());
    // The two loaders may finish in either order, so the sizes are sorted before they are
    // compared.
    sizes.sort();
    EXPECT_EQ(sizes, (QStringList{"0", "1"}));
    EXPECT_EQ(dialog.pending_batches(), 0);
    EXPECT_TRUE(dialog.feedback_lbl->text().isEmpty());
    EXPECT_EQ(shown_names(dialog), QStringList{"Mail"});
}

TEST_F(InstalledApps, ABatchForAClosedDialogReachesNothingAndTheCacheStays)
{
    auto win = std::make_shared<ScriptedWindows>();
    win->start_menu = {app("Mail", "C:\\mail.exe")};
    win->store = {app("Photos", "explorer.exe shell:AppsFolder\\P!App")};
    // Holding just the Start Menu back makes the Store batch arrive first and leaves one batch
    // outstanding when the dialog closes.
    win->start_gate.close();
    InstalledAppsDialog dialog(nullptr, {}, {}, win);
    QSignalSpy batches(&dialog, &InstalledAppsDialog::_apps_batch_loaded);
    ASSERT_TRUE(batches.wait(5000)) << "the Store batch";
    dialog.close();
    EXPECT_TRUE(dialog.closing());
    EXPECT_FALSE(dialog.icon_timer()->isActive());
    win->start_gate.open();
    ASSERT_TRUE(ui::dialogs::wait_for_apps_loaders(5000));
    // By now the loader has ended and its queued events are delivered, so a count still at 1 shows
    // that the late batch was dropped and not merely slow.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(batches.count(), 1);
    EXPECT_EQ(names_of(dialog.all_apps()), QStringList{"Photos"});
    // The dropped batch is not counted down either: of the two, just the Store's was taken.
    EXPECT_EQ(dialog.pending_batches(), 1);

    // The next picker finds both lists and asks once.
    auto next_win = std::make_shared<ScriptedWindows>();
    // next_win has empty lists of its own, so Mail and Photos can come from the class caches
    // alone. Mail got there although its dialog had closed.
    InstalledAppsDialog next(nullptr, {}, {}, next_win);
    EXPECT_EQ(next.loaders_started(), 0);
    EXPECT_EQ(shown_names(next), (QStringList{"Mail", "Photos"}));
}

TEST_F(InstalledApps, ABatchForADestroyedDialogReachesNothing)
{
    auto win = std::make_shared<ScriptedWindows>();
    win->start_menu = {app("Mail", "C:\\mail.exe")};
    // With both gates closed, the two loaders are sure to be still running when the dialog is
    // deleted.
    win->start_gate.close();
    win->store_gate.close();
    auto *dialog = new InstalledAppsDialog(nullptr, {}, {}, win);
    const QPointer<InstalledAppsDialog> watched(dialog);
    delete dialog;
    const std::weak_ptr<platform::WindowsIntegration> kept = win;
    // The gates have to be opened after the test gives up its own reference. The raw pointer stays
    // valid because the waiting loaders share ownership.
    auto *raw = win.get();
    win.reset();
    EXPECT_FALSE(kept.expired()) << "the loaders hold the platform object";
    // After this gate opens, the Store loader is still held at the other one and keeps the object
    // alive for the next line.
    raw->start_gate.open();
    raw->store_gate.open();
    ASSERT_TRUE(ui::dialogs::wait_for_apps_loaders(5000));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(kept.expired()) << "released with the last loader";
    EXPECT_TRUE(watched.isNull());
}

// ---- merging batches ---------------------------------------------------------------

TEST_F(InstalledApps, BatchesMergeByNameIgnoringCaseAndCountDown)
{
    // Under this profile no loaders run, so the batches fed by hand are the only ones and the
    // merge results do not depend on timing.
    platform::ScopedProfile mac{PlatformProfile::mac};
    auto win = std::make_shared<ScriptedMac>();
    win->apps = {app("beta", "/b1")};
    InstalledAppsDialog dialog(nullptr, {}, {}, win);
    dialog.feedback_lbl->setText(QStringLiteral("Loading installed applications..."));
    // No batch was pending, so the counter goes from no value to 0.
    dialog._on_apps_batch_loaded({}, false);
    EXPECT_EQ(dialog.pending_batches(), 0) << "never below 0";

    struct Step
    {
        QList<AppPick> batch;
        QStringList all;
    };
    // Starting from beta, BETA is dropped as a known name, alpha goes in with /a1, and Alpha is
    // dropped as a repeat within the same batch. Gamma stays although its target equals that of
    // the dropped entry's neighbour list, beta's rival names aside. Sorting ignores case, which is
    // why Gamma comes last and not first. An empty batch changes nothing.
    const Step steps[] = {
        {{app("BETA", "/b2"), app("alpha", "/a1"), app("Alpha", "/a2"), app("Gamma", "/b1")},
         {"alpha", "beta", "Gamma"}},
        {{}, {"alpha", "beta", "Gamma"}},
    };
    for (const Step &step : steps) {
        dialog._on_apps_batch_loaded(step.batch, false);
        EXPECT_EQ(names_of(dialog.all_apps()), step.all);
    }
    EXPECT_EQ(dialog.all_apps()[0].second, QStringLiteral("/a1")) << "the first pair wins";
    EXPECT_EQ(dialog.all_apps()[2].second, QStringLiteral("/b1")) << "same target, other name: kept";
}

TEST_F(InstalledApps, TheLoadingTextFollowsTheBatches)
{
    auto win = std::make_shared<ScriptedWindows>();
    win->start_menu = {app("Mail", "C:\\mail.exe")};
    // The real loaders are held so that the calls below are the only batches and the counter falls
    // 2, 1, 0 in step with them.
    win->start_gate.close();
    win->store_gate.close();
    InstalledAppsDialog dialog(nullptr, {}, {}, win);
    ASSERT_EQ(dialog.pending_batches(), 2);
    dialog._on_apps_batch_loaded({}, false);
    EXPECT_EQ(dialog.feedback_lbl->text(), "Loading Microsoft Store apps...") << "whichever loader it was";
    EXPECT_TRUE(shown_names(dialog).isEmpty()) << "an empty batch leaves the table alone";
    dialog.feedback_lbl->setText(QStringLiteral("\u2713 Added 'X' to desktop"));
    // The loading text is cleared just when it is still showing; a message about an added program
    // has replaced it here and must survive the last batch.
    dialog._on_apps_batch_loaded({app("Mail", "C:\\mail.exe")}, false);
    EXPECT_EQ(dialog.feedback_lbl->text(), "\u2713 Added 'X' to desktop") << "feedback stays";
    EXPECT_EQ(dialog.pending_batches(), 0);
    dialog.close();
    // A closed dialog ignores the batch entirely: Late is not listed and the counter does not
    // move.
    dialog._on_apps_batch_loaded({app("Late", "C:\\late.exe")}, false);
    EXPECT_EQ(names_of(dialog.all_apps()), QStringList{"Mail"});
    EXPECT_EQ(dialog.pending_batches(), 0);
    // Lets the held loaders finish, otherwise the wait in TearDown would run into its time limit.
    win->start_gate.open();
    win->store_gate.open();
}

// ---- filter, table, icons ------------------------------------------------------------

class AppsList : public InstalledApps
{
protected:
    void SetUp() override
    {
        m_win = std::make_shared<ScriptedMac>();
        m_win->apps = {app("Code", "C:\\Tools\\code.exe"), app("Notepad", "C:\\Windows\\notepad.exe"),
                       app("Paint", "C:\\Windows\\mspaint.exe"),
                       app("Weather", "explorer.exe shell:AppsFolder\\Microsoft.Weather!App")};
        // Code is passed in as already added through its lower-case target, so row 0 starts as
        // added and the other three as available.
        m_dialog = std::make_unique<InstalledAppsDialog>(nullptr, QSet<QString>{QStringLiteral("c:\\tools\\code.exe")},
                                                         QSet<QString>{}, m_win);
    }

    // A member, so it is in force before SetUp builds the dialog, which then loads with one call.
    // It is declared before the dialog and therefore outlives it.
    platform::ScopedProfile m_mac{PlatformProfile::mac};
    std::shared_ptr<ScriptedMac> m_win;
    std::unique_ptr<InstalledAppsDialog> m_dialog;
};

struct FilterRow
{
    const char *name;
    const char *query;
    QStringList shown;
};

void PrintTo(const FilterRow &row, std::ostream *os) { *os << row.name; }

// The query is trimmed and compared without case against the name and the last part of the path.
// So "mspaint" finds Paint through mspaint.exe, while "windows" occurs just in the folders and
// finds nothing. A Store target is not searched, so "microsoft" misses Weather.
const FilterRow kFilterRows[] = {
    {"capitals_and_blanks", "  PAINT ", {"Paint"}},
    {"by_last_path_part", "mspaint", {"Paint"}},
    {"folder_part_is_not_searched", "windows", {}},
    {"store_target_only_by_name", "microsoft", {}},
    {"store_by_name", "weath", {"Weather"}},
    {"blanks_show_all", "   ", {"Code", "Notepad", "Paint", "Weather"}},
    {"nothing", "zzz", {}},
};

class AppsFilter : public AppsList, public ::testing::WithParamInterface<FilterRow>
{
};

TEST_P(AppsFilter, Shows)
{
    // Switched after SetUp has loaded the list, so it affects how paths are split and not how the
    // programs were loaded.
    platform::ScopedProfile windows{PlatformProfile::windows}; // backslash paths
    m_dialog->search_input->setText(QString::fromUtf8(GetParam().query));
    EXPECT_EQ(shown_names(*m_dialog), GetParam().shown);
    EXPECT_EQ(names_of(m_dialog->current_filtered_apps()), GetParam().shown);
    // Filling icons is pointless without rows, so an empty result must leave the timer stopped.
    EXPECT_EQ(m_dialog->icon_timer()->isActive(), !GetParam().shown.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Rows, AppsFilter, ::testing::ValuesIn(kFilterRows),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AppsList, RowsShowStatusAndTarget)
{
    const QAbstractItemModel &model = *m_dialog->model;
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Program Name");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Status");
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Location / Target");
    EXPECT_EQ(model.index(0, 1).data().toString(), "Added \u2713");
    EXPECT_EQ(model.index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor("#10B981"));
    EXPECT_TRUE(model.index(0, 1).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(model.index(1, 1).data().toString(), "Available");
    EXPECT_EQ(model.index(1, 1).data(Qt::ForegroundRole).value<QColor>(), QColor("#64748B"));
    EXPECT_EQ(model.index(1, 1).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // A Store target is a shell command and not a location, so the column shows a fixed text and
    // the tooltip keeps the full target.
    EXPECT_EQ(model.index(3, 2).data().toString(), "Microsoft Store / Windows App");
    EXPECT_EQ(model.index(3, 2).data(Qt::ToolTipRole).toString(),
              Qt::convertFromPlainText("explorer.exe shell:AppsFolder\\Microsoft.Weather!App", Qt::WhiteSpaceNormal));
    EXPECT_EQ(model.index(1, 2).data().toString(), "C:\\Windows\\notepad.exe");
    EXPECT_EQ(model.index(1, 2).data(Qt::ForegroundRole).value<QColor>(), QColor("#94A3B8"));
    EXPECT_EQ(model.index(1, 0).data(Qt::UserRole).value<AppPick>(), app("Notepad", "C:\\Windows\\notepad.exe"));
    // The exact flag set also rules out editing, dragging and checking in the three columns.
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(model.flags(model.index(1, column)), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

TEST_F(AppsList, ATargetThatLooksLikeMarkupIsShownAsWritten)
{
    m_dialog->set_applications({app("<b>Tool</b>", "/opt/<i>tool</i>")});
    const QString tip = m_dialog->model->index(0, 2).data(Qt::ToolTipRole).toString();
    // Qt guesses whether a tooltip is rich text, so the target has to be escaped to appear as
    // written. The feedback label gets the same result by being fixed to plain text.
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;i&gt;tool&lt;/i&gt;"))) << tip.toStdString();
    m_dialog->_on_row_double_clicked(m_dialog->model->index(0, 0));
    EXPECT_EQ(m_dialog->feedback_lbl->textFormat(), Qt::PlainText);
    EXPECT_EQ(m_dialog->feedback_lbl->text(), "\u2713 Added '<b>Tool</b>' to desktop");
}

TEST_F(AppsList, IconsFillEightRowsPerTick)
{
    QList<AppPick> many;
    // 17 is two full ticks of eight and one row over. The numbers are padded to two digits so that
    // sorting by name keeps this order.
    for (int i = 0; i < 17; ++i)
        many.append({QStringLiteral("App %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("/a/%1").arg(i)});
    m_dialog->set_applications(many);
    ASSERT_TRUE(m_dialog->icon_timer()->isActive());
    EXPECT_EQ(m_dialog->icon_timer()->interval(), 12);
    QList<int> rows_after_tick;
    QList<bool> running_after_tick;
    for (int tick = 0; tick < 3; ++tick) {
        // Called directly; no events are processed in between, so the running timer adds no ticks
        // of its own. The queue row goes 8, 16, 17 and the timer stops with the last row.
        m_dialog->_load_next_icon_batch();
        rows_after_tick << m_dialog->icon_queue_row();
        running_after_tick << m_dialog->icon_timer()->isActive();
    }
    EXPECT_EQ(rows_after_tick, (QList<int>{8, 16, 17}));
    EXPECT_EQ(running_after_tick, (QList<bool>{true, true, false}));
    m_dialog->search_input->setText(QStringLiteral("app"));
    EXPECT_EQ(m_dialog->icon_queue_row(), 0) << "a rebuild starts again from the top";
}

// ---- adding --------------------------------------------------------------------------

TEST_F(AppsList, DoubleClickAddsOnceAndMarksTheRow)
{
    // Shown so that the visibility check at the end can tell whether adding closed the dialog.
    m_dialog->show();
    QSignalSpy picked(m_dialog.get(), &InstalledAppsDialog::apps_selected);
    QStringList status_during;
    // The connection is direct, so the lambda runs inside the emit and captures the status that a
    // receiver would see at that moment.
    QObject::connect(m_dialog.get(), &InstalledAppsDialog::apps_selected, m_dialog.get(),
            [&] { status_during << status_of(*m_dialog, 1); });
    // The index lies in the target column, the later one in the name column; a double click counts
    // for the whole row.
    m_dialog->_on_row_double_clicked(m_dialog->model->index(1, 2));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].value<QList<AppPick>>(), QList<AppPick>{app("Notepad", "C:\\Windows\\notepad.exe")});
    EXPECT_EQ(status_during, QStringList{"Added \u2713"}) << "marked before the hand-over";
    EXPECT_EQ(m_dialog->feedback_lbl->text(), "\u2713 Added 'Notepad' to desktop");
    EXPECT_EQ(m_dialog->feedback_lbl->styleSheet(), "font-size: 12px; font-weight: 600; color: #34D399;");

    // The second double click on the same row must change the message and emit nothing.
    m_dialog->_on_row_double_clicked(m_dialog->model->index(1, 0));
    EXPECT_EQ(picked.count(), 1);
    EXPECT_EQ(m_dialog->feedback_lbl->text(), "\u2139 'Notepad' is already on this workspace desktop.");
    EXPECT_EQ(m_dialog->feedback_lbl->styleSheet(), "font-size: 12px; font-weight: 600; color: #FBBF24;");

    // Filtering and clearing rebuilds the rows, so the mark has to come from the dialog's sets and
    // not from the old cells.
    m_dialog->search_input->setText(QStringLiteral("note"));
    m_dialog->search_input->clear();
    EXPECT_EQ(status_of(*m_dialog, 1), "Added \u2713") << "after filtering again";
    EXPECT_TRUE(m_dialog->isVisible()) << "the dialog stays open";
}

struct AddRow
{
    const char *name;
    QList<AppPick> apps;
    QList<int> rows;
    // The names expected in the one signal; an empty list means that no signal may be sent.
    QStringList handed;
    const char *feedback;
    const char *colour;
};

void PrintTo(const AddRow &row, std::ostream *os) { *os << row.name; }

// Just Code matches the fixture's added target; the short targets of the others are new to the
// dialog.
const QList<AppPick> kFour{app("Code", "C:\\Tools\\code.exe"), app("Notepad", "C:\\n.exe"), app("Paint", "C:\\p.exe"),
                           app("Weather", "C:\\w.exe")};

// In three_one_present, Code is skipped and counted, and Notepad and Paint are handed over, which
// gives "2 programs" and "1 already present". A single new program is named instead of counted. In
// the last row Tool is registered before TOOL is looked at, so the second counts as present
// although its target differs.
const AddRow kAddRows[] = {
    {"three_one_present", kFour, {0, 1, 2}, {"Notepad", "Paint"},
     "\u2713 Added 2 programs to desktop (1 already present)", "#34D399"},
    {"two_one_present", kFour, {0, 2}, {"Paint"}, "\u2713 Added 'Paint' to desktop (1 already present)", "#34D399"},
    {"one_new", kFour, {3}, {"Weather"}, "\u2713 Added 'Weather' to desktop", "#34D399"},
    {"only_present", kFour, {0}, {}, "\u2139 Selected program(s) are already on this desktop.", "#FBBF24"},
    {"nothing_selected", kFour, {}, {}, "Please select one or more programs from the list first.", "#94A3B8"},
    {"names_differing_in_case", {app("Tool", "/t1"), app("TOOL", "/t2")}, {0, 1}, {"Tool"},
     "\u2713 Added 'Tool' to desktop (1 already present)", "#34D399"},
};

class AppsAdd : public AppsList, public ::testing::WithParamInterface<AddRow>
{
};

TEST_P(AppsAdd, FromTheSelection)
{
    const AddRow &row = GetParam();
    m_dialog->show();
    m_dialog->set_applications(row.apps);
    QSignalSpy picked(m_dialog.get(), &InstalledAppsDialog::apps_selected);
    QItemSelectionModel *selection = m_dialog->table->selectionModel();
    // Select without Clear adds to the selection, so rows that are not adjacent can be chosen
    // together.
    for (const int r : row.rows)
        selection->select(m_dialog->model->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_dialog->btn_add->click();
    if (row.handed.isEmpty()) {
        EXPECT_EQ(picked.count(), 0);
    } else {
        ASSERT_EQ(picked.count(), 1) << "one hand-over for the whole selection";
        EXPECT_EQ(names_of(picked[0][0].value<QList<AppPick>>()), row.handed);
    }
    EXPECT_EQ(m_dialog->feedback_lbl->text(), QString::fromUtf8(row.feedback));
    EXPECT_TRUE(m_dialog->feedback_lbl->styleSheet().contains(QString::fromLatin1(row.colour)));
    EXPECT_TRUE(m_dialog->isVisible()) << "the dialog stays open";
}

INSTANTIATE_TEST_SUITE_P(Rows, AppsAdd, ::testing::ValuesIn(kAddRows),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the Linux desktop -------------------------------------------------------------

TEST_F(InstalledApps, FiveHundredDesktopEntriesAreListedSortedOnce)
{
    test::DesktopFolders folders;
    for (int i = 0; i < 500; ++i) {
        // File i carries the number 499 - i, so p0 is Program 499 and p499 is Program 000. Names
        // run against file numbers, and the order seen in the table has to come from sorting by
        // name.
        const QByteArray name = QStringLiteral("Program %1").arg(499 - i, 3, 10, QLatin1Char('0')).toUtf8();
        folders.put(QStringLiteral("1/p%1.desktop").arg(i), test::app_entry(name.constData()));
    }
    InstalledAppsDialog dialog(nullptr, {}, {});
    ASSERT_EQ(dialog.model->rowCount(), 500);
    EXPECT_EQ(dialog.model->index(0, 0).data().toString(), "Program 000");
    EXPECT_EQ(dialog.model->index(499, 0).data().toString(), "Program 499");
    EXPECT_TRUE(dialog.model->index(0, 2).data().toString().endsWith(QStringLiteral("/p499.desktop")));
    EXPECT_EQ(dialog.loaders_started(), 0);
    // The names read "Program 120" and so on, where "p12" does not occur, so a match must come
    // from the file name.
    dialog.search_input->setText(QStringLiteral("p12"));
    // p12.desktop and p120..p129.desktop: found by the entry's file name.
    QStringList expected;
    // Listed by falling file number because that is rising name order: p129 is Program 370, p120
    // is Program 379 and p12 is Program 487.
    for (const int i : {129, 128, 127, 126, 125, 124, 123, 122, 121, 120, 12})
        expected << QStringLiteral("Program %1").arg(499 - i, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(shown_names(dialog), expected);
}

TEST_F(InstalledApps, HostileDesktopEntriesAreSkipped)
{
    test::DesktopFolders folders;
    folders.put(QStringLiteral("1/good.desktop"), test::app_entry("Good"));
    // A well-formed entry followed by 300 KiB of filler, so its size is what sets it apart from
    // the good one.
    folders.put(QStringLiteral("1/huge.desktop"), test::app_entry("Huge") + QByteArray(300 * 1024, 'x'));
    // The keys stand without the [Desktop Entry] group header that they belong under.
    folders.put(QStringLiteral("1/nogroup.desktop"), QByteArray("Name=Loose\nType=Application\n"));
    // The bytes ff fe are not valid UTF-8, which desktop entries must use.
    folders.put(QStringLiteral("1/binary.desktop"), QByteArray("[Desktop Entry]\nType=Application\nName=\xff\xfe\n"));
    folders.put(QStringLiteral("1/hidden.desktop"), test::app_entry("Hidden", "NoDisplay=true\n"));
    // Markup in a name is no reason to skip an entry. It is listed as written and sorts before
    // Good because "<" comes before the letters.
    folders.put(QStringLiteral("2/other.desktop"), test::app_entry("<b>Other</b>"));
    InstalledAppsDialog dialog(nullptr, {}, {});
    EXPECT_EQ(shown_names(dialog), (QStringList{"<b>Other</b>", "Good"}));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
