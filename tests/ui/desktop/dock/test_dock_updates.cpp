// The dock's silent update check as the timers run it: which kind of check
// runs, what a found version does to the bar, the update window it opens,
// and what becomes of a check that hangs when the dock goes.

#include "support/event_wait.h"
#include "support/net/update_checker_standin.h"
#include "platform/native/win32/package_identity.h"
#include "platform/native/store/winrt_runtime_standin.h"
#include "base/profile.h"
#include "ui/desktop/dock/dock_drag_handle.h"
#include "ui/desktop/dock/shared/dock_update_check.h"
#include "ui/modal_runner.h"
#include "ui/dialogs/update/update_dialogs.h"
#include "ui/desktop/dock/dock_stage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::KestruneDock;
using platform::PlatformProfile;

// The Store's update query as the Store stand-in logs it.
const QString kStoreQuery = QStringLiteral("StoreContext.GetAppAndOptionalStorePackageUpdatesAsync");

// A Store list entry with this version ("" for none) and flag.
platform::native::StandInUpdateEntry store_entry(const QString &version, bool mandatory)
{
    platform::native::StandInUpdateEntry entry;
    entry.mandatory = mandatory;
    const QStringList parts = version.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() == 4)
        entry.version = {parts[0].toUShort(), parts[1].toUShort(), parts[2].toUShort(), parts[3].toUShort()};
    return entry;
}

class DockUpdateCheck : public test::DockStage
{
protected:
    void SetUp() override
    {
        test::DockStage::SetUp();
        core::set_update_checker(m_checker);
    }

    void TearDown() override
    {
        m_checker->release();
        ui::SilentUpdateService::instance().wait_until_idle(20000);
        test::DockStage::TearDown();
        ui::SilentUpdateService::instance()._restart_after_shutdown();
    }

    // Runs one tick's check to its end and delivers what it found.
    void tick()
    {
        dock()._check_updates_silently();
        ASSERT_TRUE(ui::SilentUpdateService::instance().wait_until_idle(20000));
        QCoreApplication::processEvents();
    }

    // A Store-managed build under the windows profile.
    void storeBuild()
    {
        m_profile.emplace(PlatformProfile::windows);
        platform::native::set_package_identity_api(std::make_shared<platform::native::StandInPackageIdentity>(true));
    }

    std::shared_ptr<test::StandInUpdateChecker> m_checker = std::make_shared<test::StandInUpdateChecker>();
    std::optional<platform::ScopedProfile> m_profile;
};

// ---- what a manifest check's answer leaves on the dock -----------------------

struct ManifestRow
{
    const char *name;
    bool available;
    const char *version;
    const char *failure; // non-null: the check fails with it
    std::optional<QString> known;
};

void PrintTo(const ManifestRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockManifestAnswer : public DockUpdateCheck, public ::testing::WithParamInterface<ManifestRow>
{
};

TEST_P(DockManifestAnswer, KeepsOnlyANewerVersionWithANumber)
{
    const ManifestRow &row = GetParam();
    m_checker->answer({row.available, QString::fromLatin1(row.version)});
    if (row.failure)
        m_checker->fail(row.failure);

    tick();
    EXPECT_EQ(m_checker->started(), 1);
    EXPECT_EQ(m_checker->store_checks(), 0) << "not a Store build";
    EXPECT_EQ(dock()._available_update_version(), row.known);
    EXPECT_FALSE(dock()._available_store_update().isValid());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DockManifestAnswer,
    ::testing::Values(ManifestRow{"newer", true, "1.9.3", nullptr, QStringLiteral("1.9.3")},
                      ManifestRow{"newer_without_number", true, "", nullptr, std::nullopt},
                      ManifestRow{"up_to_date", false, "1.9.3", nullptr, std::nullopt},
                      ManifestRow{"no_network", true, "1.9.3", "network unreachable", std::nullopt},
                      ManifestRow{"bad_signature", true, "1.9.3", "Update manifest signature verification failed.",
                                  std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// A failed or empty later check leaves the known version alone.
TEST_F(DockUpdateCheck, AKnownVersionStaysThroughFailedAndEmptyChecks)
{
    m_checker->answer({true, QStringLiteral("1.9.3")});
    tick();
    m_checker->fail("network unreachable");
    tick();
    m_checker->answer({false, QString()});
    tick();
    EXPECT_EQ(m_checker->started(), 3);
    EXPECT_EQ(dock()._available_update_version(), QStringLiteral("1.9.3"));
}

// The bar is rebuilt for a new version only: the same version found again
// 12 hours later leaves it as it is.
TEST_F(DockUpdateCheck, TheSameVersionTwiceRebuildsTheBarOnce)
{
    KestruneDock &d = dock();
    const QPointer<ui::DockDragHandle> first = d.brand_handle();
    d._on_silent_update_found(QStringLiteral("1.9.3"));
    const QPointer<ui::DockDragHandle> second = d.brand_handle();
    EXPECT_NE(second.data(), first.data()) << "a new version rebuilds the bar";

    d._on_silent_update_found(QStringLiteral("1.9.3"));
    EXPECT_EQ(d.brand_handle(), second.data());
    d._on_silent_update_found(QString());
    EXPECT_EQ(d.brand_handle(), second.data());
    EXPECT_EQ(d._available_update_version(), QStringLiteral("1.9.3"));

    d._on_silent_update_found(QStringLiteral("2.0.0"));
    EXPECT_NE(d.brand_handle(), second.data());
}

// The setting is read at every tick: switched off, the timers run on but
// nothing is checked; switched on again, the next tick checks.
TEST_F(DockUpdateCheck, TheSwitchIsReadAtEveryTick)
{
    set(QStringLiteral("auto_check_updates"), QStringLiteral("false"));
    tick();
    EXPECT_EQ(m_checker->started(), 0);
    set(QStringLiteral("auto_check_updates"), QStringLiteral("true"));
    tick();
    EXPECT_EQ(m_checker->started(), 1);
    m_db->delete_setting(QStringLiteral("auto_check_updates"));
    tick();
    EXPECT_EQ(m_checker->started(), 2);
}

// Both timers end in a check: shortened here by restarting them, not slept.
TEST_F(DockUpdateCheck, EachTimerRunsACheckWhenItFires)
{
    KestruneDock &d = dock();
    d._startup_update_timer()->start(1);
    ASSERT_TRUE(test::run_events_until([&] { return m_checker->started() == 1; }, 20000));
    ASSERT_TRUE(ui::SilentUpdateService::instance().wait_until_idle(20000));
    EXPECT_FALSE(d._startup_update_timer()->isActive()) << "single shot";

    d._update_check_timer()->start(1);
    ASSERT_TRUE(test::run_events_until([&] { return m_checker->started() >= 2; }, 20000));
    EXPECT_TRUE(d._update_check_timer()->isActive()) << "repeating";
    d._update_check_timer()->stop();
}

// ---- the Store build ---------------------------------------------------------

struct StorePathRow
{
    const char *name;
    PlatformProfile profile;
    bool packaged;
    bool store_check;
};

void PrintTo(const StorePathRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockCheckKind : public DockUpdateCheck, public ::testing::WithParamInterface<StorePathRow>
{
};

// Only a packaged program under Windows asks the Store.
TEST_P(DockCheckKind, AsksTheStoreOnlyOnAStoreBuild)
{
    const platform::ScopedProfile profile(GetParam().profile);
    platform::native::set_package_identity_api(
        std::make_shared<platform::native::StandInPackageIdentity>(GetParam().packaged));
    tick();
    EXPECT_EQ(m_checker->started(), 1);
    EXPECT_EQ(m_checker->store_checks(), GetParam().store_check ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Builds, DockCheckKind,
                         ::testing::Values(StorePathRow{"windows_packaged", PlatformProfile::windows, true, true},
                                           StorePathRow{"windows_unpackaged", PlatformProfile::windows, false, false},
                                           StorePathRow{"mac_packaged", PlatformProfile::mac, true, false},
                                           StorePathRow{"linux_packaged", PlatformProfile::linux, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Through the Store stand-in: an update without a number reads "Store" and
// is announced once; another version found later is announced again.
TEST_F(DockUpdateCheck, AStoreUpdateWithoutANumberIsAnnouncedOnceThenANewOneAgain)
{
    storeBuild();
    core::set_update_checker(nullptr);
    const auto store = std::make_shared<platform::native::StandInWinRt>();
    platform::native::set_combase_api(store);
    store->script().entries = {store_entry(QString(), false)};
    QSignalSpy announced(&dock(), &KestruneDock::store_update_available);

    tick();
    tick();
    EXPECT_EQ(store->count(kStoreQuery), 2);
    EXPECT_EQ(dock()._available_update_version(), QStringLiteral("Store"));
    ASSERT_EQ(announced.count(), 1);
    const std::optional<core::StoreUpdateCheckResult> first = ui::dialogs::store_result_of(announced.at(0).at(0));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->update_available);
    EXPECT_EQ(first->latest_version, QString());

    store->script().entries = {store_entry(QString(), false), store_entry(QStringLiteral("2.1.0.0"), true)};
    tick();
    EXPECT_EQ(dock()._available_update_version(), QStringLiteral("2.1.0.0"));
    ASSERT_EQ(announced.count(), 2);
    EXPECT_EQ(ui::dialogs::store_result_of(dock()._available_store_update())->mandatory, true);
}

// Readers that know only maps (the menu's update entry) see the fields.
TEST_F(DockUpdateCheck, AKnownStoreResultReadsAsAMapOfItsFields)
{
    dock()._on_store_update_found(
        QVariant::fromValue(core::StoreUpdateCheckResult{true, true, QStringLiteral("2.0.1.0"), {}}));
    const QVariantMap fields = dock()._available_store_update().toMap();
    EXPECT_EQ(fields.value(QStringLiteral("update_available")), QVariant(true));
    EXPECT_EQ(fields.value(QStringLiteral("mandatory")), QVariant(true));
    EXPECT_EQ(fields.value(QStringLiteral("latest_version")), QVariant(QStringLiteral("2.0.1.0")));
}

// A Store that cannot be asked, or has nothing, leaves no update behind.
TEST_F(DockUpdateCheck, AFailedOrEmptyStoreCheckLeavesNothing)
{
    storeBuild();
    core::set_update_checker(nullptr);
    const auto store = std::make_shared<platform::native::StandInWinRt>();
    platform::native::set_combase_api(store);
    QSignalSpy announced(&dock(), &KestruneDock::store_update_available);

    store->script().query_start = platform::native::kE_FAIL;
    tick();
    store->script().query_start = platform::native::kS_OK;
    store->script().entries = {};
    tick();
    EXPECT_EQ(store->count(kStoreQuery), 2);
    EXPECT_FALSE(dock()._available_update_version().has_value());
    EXPECT_FALSE(dock()._available_store_update().isValid());
    EXPECT_EQ(announced.count(), 0);
}

// ---- the update window ---------------------------------------------------------

struct DialogRow
{
    const char *name;
    PlatformProfile profile;
    bool packaged;
    bool store_result_known;
    bool store_dialog;
};

void PrintTo(const DialogRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockUpdateWindow : public DockUpdateCheck, public ::testing::WithParamInterface<DialogRow>
{
};

// The window is the Store's on a Store build and gets the dock's Store
// result as it is; elsewhere it is the direct window. It is deleted after.
TEST_P(DockUpdateWindow, OpensTheBuildsWindowWithTheKnownStoreResult)
{
    const DialogRow &row = GetParam();
    const platform::ScopedProfile profile(row.profile);
    platform::native::set_package_identity_api(std::make_shared<platform::native::StandInPackageIdentity>(row.packaged));
    const core::StoreUpdateCheckResult found{true, false, QStringLiteral("3.0.0.0"), {}};
    if (row.store_result_known)
        dock()._on_store_update_found(QVariant::fromValue(found));

    QPointer<QDialog> shown;
    std::optional<std::optional<core::StoreUpdateCheckResult>> preloaded;
    QWidget *parent = nullptr;
    {
        const ui::dialogs::ScopedModalRunner runner([&](QDialog &dialog) {
            shown = &dialog;
            parent = dialog.parentWidget();
            if (auto *store = qobject_cast<ui::dialogs::StoreUpdateDialog *>(&dialog))
                preloaded = store->preloaded_result();
            return int(QDialog::Rejected);
        });
        dock()._open_update_dialog();
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(parent, &dock());
    EXPECT_EQ(qobject_cast<ui::dialogs::StoreUpdateDialog *>(shown.data()) != nullptr, row.store_dialog);
    EXPECT_EQ(qobject_cast<ui::dialogs::UpdateKestruneDialog *>(shown.data()) != nullptr, !row.store_dialog);
    if (row.store_dialog) {
        ASSERT_TRUE(preloaded);
        EXPECT_EQ(*preloaded, row.store_result_known ? std::optional(found) : std::nullopt);
    }
    EXPECT_TRUE(test::run_events_until(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return shown.isNull();
        },
        10000));
}

INSTANTIATE_TEST_SUITE_P(
    Builds, DockUpdateWindow,
    ::testing::Values(DialogRow{"store_build_with_result", PlatformProfile::windows, true, true, true},
                      DialogRow{"store_build_without_result", PlatformProfile::windows, true, false, true},
                      DialogRow{"direct_windows", PlatformProfile::windows, false, false, false},
                      DialogRow{"linux", PlatformProfile::linux, false, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A version or error text from outside is shown as it stands, never as markup.
TEST_F(DockUpdateCheck, TheStoreWindowShowsOutsideTextsAsPlainText)
{
    const ui::dialogs::StoreUpdateDialog dialog(nullptr, core::StoreUpdateCheckResult{false, false, {}, QStringLiteral("<b>x</b>")});
    EXPECT_EQ(dialog.status_label()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(dialog.status_label()->text().contains(QStringLiteral("(<b>x</b>)")));
    EXPECT_EQ(dialog.title_label()->text(), QStringLiteral("Microsoft Store Check Unavailable"));
}

// ---- a check that hangs when the dock goes ------------------------------------

// The close gives a hung check half a second, then goes on; the dock goes,
// the check is told to stop, and its late answer reaches nothing.
TEST_F(DockUpdateCheck, ADockClosedWhileTheCheckHangsClosesAtOnceAndTheLateResultReachesNothing)
{
    m_checker->hold(/*ignore_stop=*/true);
    dock()._check_updates_silently();
    ASSERT_TRUE(m_checker->wait_started(1));
    // Should the close wait for the check, it is let go after 5 s and the
    // close's time shows it.
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    std::thread rescue([&, checker = m_checker] {
        std::unique_lock lock(mutex);
        if (!changed.wait_for(lock, std::chrono::seconds(5), [&] { return closed; }))
            checker->release();
    });

    QElapsedTimer clock;
    clock.start();
    dock().close();
    const qint64 took = clock.elapsed();
    {
        const std::lock_guard lock(mutex);
        closed = true;
    }
    changed.notify_all();
    EXPECT_LT(took, 3000);
    EXPECT_FALSE(dock()._update_check_timer()->isActive());
    EXPECT_FALSE(dock()._startup_update_timer()->isActive());

    m_dock.reset();
    m_checker->answer({true, QStringLiteral("9.9.9")});
    m_checker->release();
    rescue.join();
    ASSERT_TRUE(ui::SilentUpdateService::instance().wait_until_idle(20000));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();

    // A new dock starts without the answer meant for the old one.
    EXPECT_FALSE(dock()._available_update_version().has_value());
}

// At shut-down the service stops a hung check and joins its thread; no new
// check starts after that.
TEST_F(DockUpdateCheck, ShutDownStopsAndJoinsAHungCheck)
{
    m_checker->hold();
    dock()._check_updates_silently();
    ASSERT_TRUE(m_checker->wait_started(1));

    ui::SilentUpdateService::instance().shutdown();
    EXPECT_EQ(m_checker->stopped(), 1);
    EXPECT_TRUE(ui::SilentUpdateService::instance().wait_until_idle(0)) << "joined";

    m_checker->release();
    dock()._check_updates_silently();
    EXPECT_TRUE(ui::SilentUpdateService::instance().wait_until_idle(20000));
    EXPECT_EQ(m_checker->started(), 1) << "refused after shut-down";
    QCoreApplication::processEvents();
    EXPECT_FALSE(dock()._available_update_version().has_value());
}

// A dock that goes while its check waits on the network tells it to stop.
TEST_F(DockUpdateCheck, ADockThatGoesStopsItsCheck)
{
    m_checker->hold();
    dock()._check_updates_silently();
    ASSERT_TRUE(m_checker->wait_started(1));
    m_dock.reset();
    EXPECT_TRUE(ui::SilentUpdateService::instance().wait_until_idle(20000));
    EXPECT_EQ(m_checker->stopped(), 1);
}

} // namespace
} // namespace kestrune

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

class DockUpdateWindowLooks : public DockUpdateCheck, public ::testing::WithParamInterface<const char *>
{
};

// The window the badge opens, the direct one and the Store's with a found
// update, under each theme; with a shots folder set the grabs are kept.
TEST_P(DockUpdateWindowLooks, ShowsTheInstalledVersionAndWhatIsKnown)
{
    const QString theme = QString::fromLatin1(GetParam());
    ui::styles::set_active_theme(theme);
    ui::dialogs::UpdateKestruneDialog direct(nullptr);
    ui::dialogs::StoreUpdateDialog store(nullptr, core::StoreUpdateCheckResult{true, false, QStringLiteral("2.1.0.0"), {}});
    EXPECT_EQ(store.title_label()->text(), QStringLiteral("Microsoft Store Update Available (v2.1.0.0)"));
    EXPECT_EQ(direct.windowTitle(), QStringLiteral("Kestrune Software Update"));
    QString dir = qEnvironmentVariable("KESTRUNE_SHOT_DIR");
    if (dir.isEmpty())
        dir = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    for (const auto &[name, dialog] : {std::pair<const char *, QDialog *>{"direct", &direct}, {"store", &store}}) {
        dialog->adjustSize();
        const QPixmap shot = dialog->grab();
        EXPECT_GE(shot.width(), 420);
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            EXPECT_TRUE(shot.save(dir + QStringLiteral("/dock_update_window_%1_%2.png").arg(QString::fromLatin1(name), theme)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Themes, DockUpdateWindowLooks, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace kestrune
