// The dock as its constructor leaves it: the behaviour read from the
// settings rows, the window it configures, the two-page widget tree, the
// repair of old workspace icons, and the close with its update check.

#include "support/event_wait.h"
#include "core/storage/database.h"
#include "core/storage/sqlite.h"
#include "core/web/web_icons.h"
#include "ui/common.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/shared/dock_collapsed_tab.h"
#include "ui/desktop/dock/shared/dock_update_check.h"
#include "support/net/update_checker_standin.h"
#include "ui/desktop/dock/dock_stage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QThreadPool>
#include <QTimer>
#include <QVariantAnimation>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::KestruneDock;

// ---- behaviour flags read from the settings rows ---------------------------

struct FlagKey
{
    // First half of the generated test name, so it may hold only letters, digits and underscores
    // and must differ from the other rows.
    const char *name;
    const char *key;
    // The answer expected when the settings table has no row for the key. An empty row is not the
    // same as no row: it reads as false even where this is true.
    bool when_absent;
    // Asks the finished dock for the flag. The web_icons row ignores its argument because that
    // switch belongs to the process, but passing dock() still builds the dock first, and that is
    // what sets the switch.
    std::function<bool(KestruneDock &)> read;
};

// The tests address these rows by index and take the range from std::size, so a row added here is
// tested against every stored text without further changes.
const FlagKey kFlagKeys[] = {
    {"autohide", "dock_autohide", false, [](KestruneDock &d) { return d.is_auto_hide_enabled(); }},
    {"always_on_top", "dock_always_on_top", false, [](KestruneDock &d) { return d.is_always_on_top(); }},
    {"lock_center", "dock_lock_center", true, [](KestruneDock &d) { return d.is_lock_center_enabled(); }},
    {"web_icons", "fetch_web_icons_online", true, [](KestruneDock &) { return core::is_favicon_fetching_enabled(); }},
};

// One possible content of a settings row. The window flag and update switch tests below use the
// same type with their own lists of values.
struct StoredValue
{
    const char *name;
    // nullopt means that no row is written at all, while "" writes a row with empty text.
    std::optional<const char *> text;
};

// Only the exact text "true" switches on; absent means the default.
const StoredValue kStoredValues[] = {
    {"exact_true", "true"}, {"capital", "True"}, {"leading_blank", " true"}, {"digit", "1"},
    {"false", "false"},     {"empty", ""},       {"absent", std::nullopt},
};

// The parameter is a pair of indexes, first into kFlagKeys, then into kStoredValues.
class DockSettingsRow : public test::DockStage, public ::testing::WithParamInterface<std::tuple<int, int>>
{
protected:
    // The favicon switch outlives the fixture, and half the cases leave it in a state other tests
    // do not expect, so it is put back on before the stage goes down.
    void TearDown() override
    {
        core::set_favicon_fetching_enabled(true);
        test::DockStage::TearDown();
    }
};

TEST_P(DockSettingsRow, OnlyTheExactTextTrueSwitchesOn)
{
    const FlagKey &flag = kFlagKeys[std::get<0>(GetParam())];
    const StoredValue &stored = kStoredValues[std::get<1>(GetParam())];
    // The process-wide favicon switch starts opposite to what is expected.
    const bool expected = stored.text ? QString::fromLatin1(*stored.text) == QStringLiteral("true") : flag.when_absent;
    // Without this a constructor that never touched the switch could pass by luck. For web_icons
    // with "1" the expected value is false, so the switch starts true and the constructor has to
    // turn it off.
    core::set_favicon_fetching_enabled(!expected);
    if (stored.text)
        set(QString::fromLatin1(flag.key), QString::fromLatin1(*stored.text));

    // The row has to be stored before this first call to dock(), because the constructor is what
    // reads it.
    EXPECT_EQ(flag.read(dock()), expected);
    // Read back after construction: a stored text must be unchanged, and an absent row must still
    // be absent, so the default may not be written into the table.
    EXPECT_EQ(setting(QString::fromLatin1(flag.key)),
              stored.text ? std::optional<QString>(QString::fromLatin1(*stored.text)) : std::nullopt)
        << "the constructor writes no setting";
}

// Four keys times seven texts make 28 cases, with names such as autohide_exact_true.
INSTANTIATE_TEST_SUITE_P(KeysAndTexts, DockSettingsRow,
                         ::testing::Combine(::testing::Range(0, int(std::size(kFlagKeys))),
                                            ::testing::Range(0, int(std::size(kStoredValues)))),
                         [](const auto &info) {
                             return std::string(kFlagKeys[std::get<0>(info.param)].name) + "_"
                                    + kStoredValues[std::get<1>(info.param)].name;
                         });

// One stored text for the density or the theme, with what the dock should report for it.
struct TextRow
{
    const char *name;
    const char *key;
    std::optional<const char *> stored;
    // The text the getter should return: the stored one unchanged, or the default when nothing is
    // stored, such as "standard" for the density.
    const char *field;
    bool icon_only;
};

class DockTextSettings : public test::DockStage, public ::testing::WithParamInterface<TextRow>
{
};

// Density and theme keep the stored text as it is; only "icon_only" makes
// the bar icon-only, and an unknown theme key reaches the capsule unchanged.
TEST_P(DockTextSettings, KeepTheStoredTextVerbatim)
{
    const TextRow &row = GetParam();
    if (row.stored)
        set(QString::fromLatin1(row.key), QString::fromLatin1(*row.stored));

    // Both settings share this test, so the key decides which getter is compared with the row.
    const QString field = QString::fromLatin1(row.key) == QStringLiteral("dock_theme") ? dock().dock_theme()
                                                                                       : dock().dock_density();
    EXPECT_EQ(field, QString::fromLatin1(row.field));
    // Checked for theme rows too: they store no density, so the bar must not be icon-only there.
    EXPECT_EQ(dock().is_icon_only(), row.icon_only);
    // Holds for every row, so the density rows also prove that the default theme reaches the
    // capsule.
    EXPECT_EQ(dock().capsule()->theme_key(), dock().dock_theme());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DockTextSettings,
    ::testing::Values(TextRow{"density_absent", "dock_density", std::nullopt, "standard", false},
                      TextRow{"density_icon_only", "dock_density", "icon_only", "icon_only", true},
                      TextRow{"density_other_case", "dock_density", "Icon_Only", "Icon_Only", false},
                      TextRow{"density_unknown", "dock_density", "compact", "compact", false},
                      TextRow{"theme_absent", "dock_theme", std::nullopt, "liquid_glass", false},
                      TextRow{"theme_known", "dock_theme", "mica_dark", "mica_dark", false},
                      TextRow{"theme_unknown", "dock_theme", "Sepia Tone", "Sepia Tone", false}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the window ------------------------------------------------------------

class DockWindowFlags : public test::DockStage, public ::testing::WithParamInterface<StoredValue>
{
};

// The same exact-text rule as for the other flags, but seen on the real window: "True", " true"
// and "1" must all leave the stay-on-top hint off.
TEST_P(DockWindowFlags, FramelessToolAndStaysOnTopOnlyForTrue)
{
    if (GetParam().text)
        set(QStringLiteral("dock_always_on_top"), QString::fromLatin1(*GetParam().text));
    Qt::WindowFlags expected = Qt::FramelessWindowHint | Qt::Tool;
    if (GetParam().text && QString::fromLatin1(*GetParam().text) == QStringLiteral("true"))
        expected |= Qt::WindowStaysOnTopHint;

    // The flags are compared as a whole, so an extra flag fails the test just like a missing one.
    EXPECT_EQ(dock().windowFlags(), expected);
    EXPECT_TRUE(dock().testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(dock().testAttribute(Qt::WA_NoSystemBackground));
    EXPECT_EQ(dock().contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_FALSE(dock().isVisible()) << "the caller shows the dock";
}

INSTANTIATE_TEST_SUITE_P(Texts, DockWindowFlags,
                         ::testing::Values(StoredValue{"exact_true", "true"}, StoredValue{"capital", "True"},
                                           StoredValue{"leading_blank", " true"}, StoredValue{"digit", "1"},
                                           StoredValue{"absent", std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

class DockConstruction : public test::DockStage
{
protected:
    void TearDown() override
    {
        ui::SilentUpdateService::instance().wait_until_idle(20000);
        // The checker is installed for the whole process. Left in place, it would answer the
        // checks of later tests.
        core::set_update_checker(nullptr);
        test::DockStage::TearDown();
    }

    // Counts by key sequence over all descendants of the dock, so a duplicate is found wherever in
    // the widget tree it was created.
    int shortcutsFor(const QString &keys)
    {
        int count = 0;
        for (const QShortcut *shortcut : dock().findChildren<QShortcut *>())
            count += shortcut->key() == QKeySequence(keys) ? 1 : 0;
        return count;
    }
};

// Also with auto-hide on, the dock starts expanded on its bar page, and
// nothing that belongs to later has started yet.
TEST_F(DockConstruction, StartsExpandedOnTheBarPageEvenWithAutoHide)
{
    // Installed before the dock is built, so that a check started by the constructor itself would
    // be counted. The test keeps its own reference to read the count at the end.
    const auto checker = std::make_shared<test::StandInUpdateChecker>();
    core::set_update_checker(checker);
    set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    KestruneDock &d = dock();

    EXPECT_EQ(d.root_layout()->currentWidget(), d.capsule());
    EXPECT_EQ(d.root_layout()->stackingMode(), QStackedLayout::StackOne);
    EXPECT_EQ(d.root_layout()->indexOf(d.capsule()), 0);
    // The page order is bar first, tab second. StackOne shows only the current page, which is why
    // the tab is hidden just below.
    EXPECT_EQ(d.root_layout()->indexOf(d.collapsed_tab()), 1);
    EXPECT_TRUE(d.collapsed_tab()->isHidden());
    EXPECT_FALSE(d.is_collapsed());
    EXPECT_EQ(d.canvas_hwnd(), 0);
    EXPECT_EQ(d.canvas(), nullptr);
    // This timer is idle while the virtual desktop is in front; it runs only after a switch to the
    // native one.
    EXPECT_FALSE(d._zorder_timer()->isActive());
    EXPECT_EQ(d._zorder_timer()->interval(), 200);
    EXPECT_TRUE(d._update_check_timer()->isActive());
    // 43200000 ms is 12 hours (12 × 3600 × 1000). The timer repeats, while the startup timer below
    // fires once, 8 seconds after it starts.
    EXPECT_EQ(d._update_check_timer()->interval(), 43200000);
    EXPECT_FALSE(d._update_check_timer()->isSingleShot());
    EXPECT_TRUE(d._startup_update_timer()->isActive());
    EXPECT_EQ(d._startup_update_timer()->interval(), 8000);
    EXPECT_TRUE(d._startup_update_timer()->isSingleShot());
    EXPECT_EQ(d._glass_anim()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(d._glass_anim()->duration(), 260);
    EXPECT_FALSE(d._available_update_version().has_value());
    // An invalid QVariant stands for no Store result.
    EXPECT_FALSE(d._available_store_update().isValid());
    EXPECT_FALSE(d._is_closing());
    EXPECT_FALSE(d._suppress_hide_restore());
    EXPECT_TRUE(d.is_virtual_desktop_visible());
    EXPECT_EQ(d.changes_badge_count(), 0);
    // Lets queued calls run first, so a check that was merely posted by the constructor would show
    // up in the count as well.
    QCoreApplication::processEvents();
    EXPECT_EQ(checker->started(), 0);
}

TEST_F(DockConstruction, BuildsTheTwoPagesAsLaidOut)
{
    KestruneDock &d = dock();
    EXPECT_EQ(d.styleSheet(),
              ui::FLUENT_TOOLTIP_STYLESHEET + QStringLiteral("\nbackground: transparent; border: none;"));
    EXPECT_TRUE(d.capsule()->live_backdrop());
    EXPECT_EQ(d.capsule_layout()->contentsMargins(), QMargins(14, 0, 14, 0));
    EXPECT_EQ(d.capsule_layout()->spacing(), 6);
    EXPECT_EQ(d.collapsed_tab()->toolTip(),
              QStringLiteral("Click or move cursor to top edge to expand Kestrune Dock (Ctrl+Alt+D)"));
    EXPECT_EQ(d.collapsed_tab()->cursor().shape(), Qt::PointingHandCursor);
    const auto *tab_row = qobject_cast<QHBoxLayout *>(d.collapsed_tab()->layout());
    // The lines below dereference the layout, so the test has to stop here if it is missing or of
    // another kind.
    ASSERT_NE(tab_row, nullptr);
    EXPECT_EQ(tab_row->contentsMargins(), QMargins(14, 2, 14, 2));
    // An assertion rather than an expectation, since itemAt returns null past the end and the next
    // lines dereference its result.
    ASSERT_EQ(tab_row->count(), 3);
    EXPECT_EQ(tab_row->itemAt(0)->widget(), d.tab_chevron());
    EXPECT_EQ(tab_row->itemAt(1)->widget(), d.tab_icon());
    EXPECT_EQ(tab_row->itemAt(2)->widget(), d.tab_label());
    EXPECT_EQ(d.tab_label()->text(), QStringLiteral("KESTRUNE"));
    // Only the leading colour is fixed here; the rest of the label's style may change freely.
    EXPECT_TRUE(d.tab_label()->styleSheet().startsWith(QStringLiteral("color: #E5E7EB;")));
    EXPECT_FALSE(d.tab_chevron()->pixmap().isNull());
    EXPECT_FALSE(d.tab_icon()->pixmap().isNull());
}

// The two keys are made once; a rebuild of the bar or a second auto-hide
// sync must not add a second Esc, or one press would switch twice.
TEST_F(DockConstruction, HasExactlyOneEscAndOneCtrlAltDShortcut)
{
    EXPECT_EQ(shortcutsFor(QStringLiteral("Esc")), 1);
    EXPECT_EQ(shortcutsFor(QStringLiteral("Ctrl+Alt+D")), 1);
    EXPECT_EQ(dock().shortcut_esc()->key(), QKeySequence(QStringLiteral("Esc")));
    EXPECT_EQ(dock().shortcut_toggle()->key(), QKeySequence(QStringLiteral("Ctrl+Alt+D")));

    dock().refresh_dock();
    dock()._sync_autohide_event_filter();
    EXPECT_EQ(shortcutsFor(QStringLiteral("Esc")), 1);
    EXPECT_EQ(shortcutsFor(QStringLiteral("Ctrl+Alt+D")), 1);
}

// ---- the repair of old workspace icons -------------------------------------

const QString kFolderEmoji = QString::fromUtf8("\U0001F4C1");
// Two code points: the desktop sign and the variation selector U+FE0F. Comparing with the sign
// alone would fail, so the selector has to stay.
const QString kDesktopEmoji = QString::fromUtf8("\U0001F5A5\uFE0F");
const QString kRocketEmoji = QString::fromUtf8("\U0001F680");

// Sets up three workspaces: one with the folder emoji that is to be replaced, one with a plain
// icon name and one with another emoji, the last two to prove that they are left alone.
class DockIconRepair : public test::DockStage
{
protected:
    void SetUp() override
    {
        // The base has to run first, because the engine, the database and the two standard
        // workspaces are used right after. No dock is built here, so the icons are in place before
        // its constructor runs.
        test::DockStage::SetUp();
        m_third = *m_engine->create_workspace(QStringLiteral("Play")).id;
        setIcon(m_work, kFolderEmoji);
        setIcon(m_home, QStringLiteral("briefcase"));
        setIcon(m_third, kRocketEmoji);
    }

    // Writes the column with plain SQL, so the row holds exactly the given text whatever the
    // engine would make of it.
    void setIcon(qint64 id, const QString &icon)
    {
        m_db->transaction([&](core::Connection &conn) {
            conn.execute(QStringLiteral("UPDATE workspaces SET icon = ? WHERE id = ?"), {icon, id});
        });
    }

    // The result is dereferenced without a check, so the id must belong to an existing workspace.
    QString iconOf(qint64 id) { return m_engine->get_workspace(id)->icon; }

    qint64 m_third = 0;
};

TEST_F(DockIconRepair, TurnsTheFolderEmojiIntoTheDesktopEmojiOnly)
{
    // Building the dock is the whole action under test: the repair runs in its constructor.
    dock();
    EXPECT_EQ(iconOf(m_work), kDesktopEmoji);
    EXPECT_EQ(iconOf(m_home), QStringLiteral("briefcase"));
    EXPECT_EQ(iconOf(m_third), kRocketEmoji);
}

// A database that refuses the write (a guard in the schema, as a file
// restored from an odd backup may carry) keeps its icons; the dock is built.
TEST_F(DockIconRepair, AFailedRepairLeavesTheIconsAndTheDockIsBuiltAnyway)
{
    // Created after SetUp has stored the icons, so the trigger meets only the dock's own write.
    // RAISE(ABORT) undoes the statement and hands an error to the caller.
    m_db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("CREATE TRIGGER refuse_icon_change BEFORE UPDATE OF icon ON workspaces"
                                    " BEGIN SELECT RAISE(ABORT, 'icons are read-only'); END"));
    });

    EXPECT_NO_THROW(dock());
    // Stops here if construction failed; otherwise the later dock() calls would try to build it
    // again and blur the cause.
    ASSERT_TRUE(m_dock);
    EXPECT_EQ(iconOf(m_work), kFolderEmoji);
    EXPECT_EQ(dock().active_workspace().id, m_work);
    EXPECT_NE(dock().capsule(), nullptr);
}

// ---- the silent update check and the close ---------------------------------

class DockUpdates : public DockConstruction
{
protected:
    void SetUp() override
    {
        DockConstruction::SetUp();
        // Held before it is installed, so no check can slip through and finish before a test has
        // said what it should answer.
        m_held->hold();
        core::set_update_checker(m_held);
    }

    void TearDown() override
    {
        // Released before the wait, since a test may end with a check still held, and the wait
        // would then run to its limit.
        m_held->release();
        ui::SilentUpdateService::instance().wait_until_idle(20000);
        DockConstruction::TearDown();
    }

    static bool waitIdle() { return ui::SilentUpdateService::instance().wait_until_idle(20000); }

    std::shared_ptr<test::StandInUpdateChecker> m_held = std::make_shared<test::StandInUpdateChecker>();
};

TEST_F(DockUpdates, AFoundVersionArrivesOnTheGuiThreadAndIsKept)
{
    dock()._check_updates_silently();
    // Makes sure the check has really begun. The answer is then set before the release, so the
    // check cannot end with a different one.
    ASSERT_TRUE(m_held->wait_started(1));
    m_held->answer({true, QStringLiteral("9.1.0")});
    m_held->release();

    // The result comes from another thread and needs the event loop to be delivered. Just blocking
    // for the service to become idle would not show it.
    EXPECT_TRUE(test::run_events_until([&] { return dock()._available_update_version() == QStringLiteral("9.1.0"); }, 20000));
    EXPECT_FALSE(dock()._available_store_update().isValid());
}

// A tick that finds a check running is dropped, not queued.
TEST_F(DockUpdates, ATickWhileACheckRunsStartsNoSecondOne)
{
    dock()._check_updates_silently();
    ASSERT_TRUE(m_held->wait_started(1));
    // The first check is still held at this point, so this call is certain to meet a running one.
    dock()._check_updates_silently();
    m_held->release();
    EXPECT_TRUE(waitIdle());
    // Counted only after the service is idle, so a second check that had been queued would have
    // started by now and been seen.
    EXPECT_EQ(m_held->started(), 1);

    // Once it has ended, the next tick checks again.
    dock()._check_updates_silently();
    // The count is a running total: 2 means the one check from before plus this new one.
    ASSERT_TRUE(m_held->wait_started(2));
}

class DockUpdateSwitch : public DockUpdates, public ::testing::WithParamInterface<StoredValue>
{
};

TEST_P(DockUpdateSwitch, ChecksOnlyWhenSwitchedOnOrUnset)
{
    if (GetParam().text)
        set(QStringLiteral("auto_check_updates"), QString::fromLatin1(*GetParam().text));
    // An absent row counts as on, but any stored text other than "true" switches the check off,
    // including "1" and the empty text.
    const bool checks = !GetParam().text || QString::fromLatin1(*GetParam().text) == QStringLiteral("true");
    // Released in advance, so a check that does start ends by itself and the wait below can
    // finish.
    m_held->release();

    dock()._check_updates_silently();
    EXPECT_TRUE(waitIdle());
    EXPECT_EQ(m_held->started(), checks ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, DockUpdateSwitch,
                         ::testing::Values(StoredValue{"exact_true", "true"}, StoredValue{"false", "false"},
                                           StoredValue{"capital", "False"}, StoredValue{"digit", "1"},
                                           StoredValue{"empty", ""}, StoredValue{"absent", std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

// A Store result is announced once per version; the same version found
// again only rebuilds the bar.
TEST_F(DockUpdates, AStoreUpdateIsAnnouncedOncePerVersion)
{
    QSignalSpy announced(&dock(), &KestruneDock::store_update_available);
    // Wraps a result the way the dock receives it, as a QVariant holding the Store type.
    const auto store = [](bool available, const char *version) {
        return QVariant::fromValue(core::StoreUpdateCheckResult{available, false, QString::fromLatin1(version), {}});
    };

    // Three inputs that must have no effect: a result without an update, an invalid QVariant, and
    // a map that has the right key but the wrong type.
    dock()._on_store_update_found(store(false, "2.0"));
    dock()._on_store_update_found(QVariant());
    // Only a Store result counts, not anything that looks like one.
    dock()._on_store_update_found(QVariantMap{{QStringLiteral("update_available"), true}});
    EXPECT_EQ(announced.count(), 0);
    EXPECT_FALSE(dock()._available_update_version().has_value());

    dock()._on_store_update_found(store(true, "2.0"));
    dock()._on_store_update_found(store(true, "2.0"));
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(dock()._available_update_version(), QStringLiteral("2.0"));

    // An empty version is kept as "Store". That differs from the "2.0" announced before, so it
    // counts as new and the running total goes from 1 to 2.
    dock()._on_store_update_found(store(true, ""));
    EXPECT_EQ(announced.count(), 2);
    EXPECT_EQ(dock()._available_update_version(), QStringLiteral("Store"));
}

// The close waits a while for a hung check, then goes on without it; the
// check may end later without anyone to report to.
TEST_F(DockUpdates, CloseGivesAHungCheckHalfASecondAndGoesOn)
{
    dock()._check_updates_silently();
    ASSERT_TRUE(m_held->wait_started(1));

    QElapsedTimer clock;
    clock.start();
    dock().close();
    // Slightly under half a second, to leave room for coarse timers. Only the lower bound is
    // checked, as a slow machine may take longer.
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_TRUE(dock()._is_closing());
    // Both timers have to stop with the close, or a later tick could start another check for a
    // closing dock.
    EXPECT_FALSE(dock()._update_check_timer()->isActive());
    EXPECT_FALSE(dock()._startup_update_timer()->isActive());

    // The dock is destroyed while the check is still held, so its answer comes when the receiver
    // is gone. dock() must not be called after this, as that would build a new one.
    m_dock.reset();
    m_held->answer({true, QStringLiteral("9.9.9")});
    m_held->release();
    EXPECT_TRUE(waitIdle());
    // Delivers whatever the finished check has queued; a result still aimed at the destroyed dock
    // would do its damage here.
    QCoreApplication::processEvents();
}

TEST_F(DockUpdates, ASecondCloseIsHarmless)
{
    // With nothing held, the close has no check to wait for.
    m_held->release();
    // Started by hand because it is idle after construction; otherwise the check after the close
    // would pass without proving anything.
    dock()._zorder_timer()->start();
    dock().close();
    EXPECT_FALSE(dock()._zorder_timer()->isActive());
    dock().close();
    EXPECT_TRUE(dock()._is_closing());
    EXPECT_FALSE(dock()._update_check_timer()->isActive());
}

// ---- screenshots -------------------------------------------------------------

class DockLooks : public test::DockStage, public ::testing::WithParamInterface<const char *>
{
};

// The glass theme wants the shadow band below the 48 px bar; other themes
// do not. With KESTRUNE_SHOTS_DIR set the grabs are kept for review.
TEST_P(DockLooks, TheBarIs48PxAndTheWindowTallerOnlyUnderGlass)
{
    const QString theme = QString::fromLatin1(GetParam());
    set(QStringLiteral("dock_theme"), theme);
    KestruneDock &d = dock();
    // Shown first, so the heights are those of a window that has been laid out.
    d.show();
    const bool glass = theme == QStringLiteral("liquid_glass");

    EXPECT_EQ(d.capsule()->height(), ui::DOCK_BAR_HEIGHT);
    // Under glass the window is 62 px: the 48 px bar plus 14 px for the shadow. Other themes get
    // the bar's height alone.
    EXPECT_EQ(d.height(), glass ? 62 : 48);
    const QPixmap shot = d.grab();
    // A pixmap's height counts device pixels and the dock's counts logical ones, so the two are
    // equal at a device pixel ratio of 1.
    EXPECT_EQ(shot.height(), d.height());

    const QString dir = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    // An unset variable reads as empty text, so an ordinary run writes no files.
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        // The theme is part of the file name, for example dock_expanded_mica_dark.png, so the
        // cases do not overwrite each other.
        EXPECT_TRUE(shot.save(dir + QStringLiteral("/dock_expanded_%1.png").arg(theme)));
    }
}

// The theme key itself becomes the test name, so a key added here may contain only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Themes, DockLooks, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace kestrune
