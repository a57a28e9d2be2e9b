// The notifier's frame on a real database: its switches, the test that
// picks between a toast and the tray, the dispatch of sync events by kind,
// the slot's own error boundary, the bell count and the closing of an
// event's toast.

#include "core/sync/target_event.h"
#include "support/logs/category_log.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/desktop/changes/notifier_stage.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <memory>
#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::desktop::FileChangeNotifier;

namespace {

// The setting keys these tests write. The fixture deletes all four before each test, so a switch a
// test does not write is read without a row and takes its default.
const QString kMaster = QStringLiteral("notify_file_changes");
const QString kUpdates = QStringLiteral("notify_file_updates");
const QString kMissing = QStringLiteral("notify_file_missing");
const QString kAuto = QStringLiteral("auto_remove_uninstalled_apps");

// Adds a known settings state to the stage, which supplies the database, engine, notifier,
// recording host and captured badges used below. The test suites in this file use it directly or
// derive from it.
class NotifierFrame : public kestrune::test::NotifierStage
{
protected:
    // Runs after the stage is built and before the test body. A row left in place by the set-up
    // would otherwise decide the answers of the tests that rely on defaults.
    NotifierFrame()
    {
        for (const QString &key : {kMaster, kUpdates, kMissing, kAuto})
            m_db->delete_setting(key);
    }
};

// ---- switches --------------------------------------------------------------------------

struct SwitchRow
{
    const char *name;
    // Rows to write before asking. A key left out keeps its default, and an empty list tests the
    // defaults alone.
    QList<std::pair<QString, QString>> settings;
    // The effective answers, not the stored ones: with the master off, updates and missing read
    // false even when their own rows say true. Removal does not depend on the master.
    bool master, updates, missing, auto_remove;
};

// GoogleTest finds this overload through the argument's type and prints the row's name in a
// failure instead of a dump of the struct's bytes.
void PrintTo(const SwitchRow &row, std::ostream *os)
{
    *os << row.name;
}

class NotifierSwitches : public NotifierFrame, public ::testing::WithParamInterface<SwitchRow>
{
};

TEST_P(NotifierSwitches, OnlyTheExactTextTrueTurnsASwitchOn)
{
    // The notifier already exists when the rows are written, so the answers below cannot come from
    // values it read while being built.
    for (const auto &[key, value] : GetParam().settings)
        m_db->set_setting(key, value);
    EXPECT_EQ(m_notifier.is_master_enabled(), GetParam().master);
    EXPECT_EQ(m_notifier.is_updates_enabled(), GetParam().updates);
    EXPECT_EQ(m_notifier.is_missing_enabled(), GetParam().missing);
    EXPECT_EQ(m_notifier.is_auto_remove_apps_enabled(), GetParam().auto_remove);
}

// In the capital_True_is_off row the stored "True" is not the text "true", so the master is off.
// Updates and missing have no rows and would default to on, yet the master pulls both to false. In
// padded_true_is_off only the missing switch carries bad text, so the other two stay on.
INSTANTIATE_TEST_SUITE_P(
    Rows, NotifierSwitches,
    ::testing::Values(
        SwitchRow{"no_rows_take_the_defaults", {}, true, true, true, false},
        SwitchRow{"master_off_silences_both_but_not_removal",
                  {{kMaster, "false"}, {kUpdates, "true"}, {kMissing, "true"}, {kAuto, "true"}},
                  false, false, false, true},
        SwitchRow{"capital_True_is_off", {{kMaster, "True"}}, false, false, false, false},
        SwitchRow{"one_is_off", {{kMaster, "1"}}, false, false, false, false},
        SwitchRow{"empty_is_off", {{kMaster, ""}}, false, false, false, false},
        SwitchRow{"padded_true_is_off", {{kMissing, " true"}}, true, true, false, false},
        SwitchRow{"updates_alone_off", {{kUpdates, "false"}}, true, false, true, false},
        SwitchRow{"removal_needs_exact_true", {{kAuto, "TRUE"}}, true, true, true, false},
        SwitchRow{"removal_on", {{kAuto, "true"}}, true, true, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the visibility test -----------------------------------------------------------------

struct VisibilityRow
{
    const char *name;
    Qt::ApplicationState state;
    bool shown;
    // Three states: no value means there is no dock yet, true lets the toast be seen, and false
    // puts the dock on the native desktop, which is enough to make the answer false.
    std::optional<bool> dock;
    bool virtual_active;
    bool in_tray;
    bool expected;
};

void PrintTo(const VisibilityRow &row, std::ostream *os)
{
    *os << row.name;
}

class NotifierVisibility : public NotifierFrame, public ::testing::WithParamInterface<VisibilityRow>
{
};

TEST_P(NotifierVisibility, AToastIsSeenOnlyWhileTheVirtualDesktopIsInFront)
{
    const VisibilityRow &row = GetParam();
    // The application state comes from this stage variable, so a row can claim that another
    // program is in front without touching real window focus.
    m_state = row.state;
    m_host.setVisible(row.shown);
    m_host.dock_state = row.dock;
    m_host.virtual_active = row.virtual_active;
    m_host.in_tray = row.in_tray;
    EXPECT_EQ(m_notifier._is_kestrune_visible_to_user(), row.expected);
}

// The first two rows are the ones that expect true. Each later row changes one input of one of
// them, so a wrong answer points at the condition that was missed. For example, minimised_to_tray
// differs from in_front_with_the_dock only in in_tray.
INSTANTIATE_TEST_SUITE_P(
    Rows, NotifierVisibility,
    ::testing::Values(
        VisibilityRow{"in_front_before_the_dock", Qt::ApplicationActive, true, std::nullopt, true, false, true},
        VisibilityRow{"in_front_with_the_dock", Qt::ApplicationActive, true, true, true, false, true},
        VisibilityRow{"another_app_active", Qt::ApplicationInactive, true, true, true, false, false},
        VisibilityRow{"app_hidden", Qt::ApplicationHidden, true, std::nullopt, true, false, false},
        VisibilityRow{"canvas_not_shown", Qt::ApplicationActive, false, true, true, false, false},
        VisibilityRow{"dock_on_native_desktop", Qt::ApplicationActive, true, false, true, false, false},
        VisibilityRow{"canvas_on_native_desktop", Qt::ApplicationActive, true, true, false, false, false},
        VisibilityRow{"minimised_to_tray", Qt::ApplicationActive, true, true, true, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NotifierFrame, WithoutACanvasEverythingCountsAsSeen)
{
    FileChangeNotifier bare(m_db, &m_engine, nullptr);
    // An inactive application would make the answer false if there were a canvas. Getting true
    // here shows that the lack of a host is decided before the state counts.
    bare._set_app_state([] { return Qt::ApplicationInactive; });
    EXPECT_TRUE(bare._is_kestrune_visible_to_user());

    // A host whose widget is gone is no host.
    auto host = std::make_unique<kestrune::test::RecordingChangeHost>();
    FileChangeNotifier orphan(m_db, &m_engine, host.get());
    orphan._set_app_state([] { return Qt::ApplicationInactive; });
    EXPECT_EQ(orphan.canvas(), host.get());
    // The control case: with the host alive, the same inactive state gives false. The true after
    // the reset can then come only from the host being gone.
    EXPECT_FALSE(orphan._is_kestrune_visible_to_user());
    // The notifier does not own its host, so the host may die first. The notifier has to notice
    // this, since a plain stored address would still be non-null here and would dangle.
    host.reset();
    EXPECT_EQ(orphan.canvas(), nullptr);
    EXPECT_TRUE(orphan._is_kestrune_visible_to_user());
}

// ---- dispatch ------------------------------------------------------------------------------

class IgnoredKinds : public NotifierFrame, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(IgnoredKinds, AnUnknownKindDoesNothingAtAllNotEvenARecount)
{
    // Both paths and a non-empty payload are given, so the kind is the one thing that can make the
    // notifier drop the event.
    m_notifier.handle_sync_event(QString::fromLatin1(GetParam()), QStringLiteral("/data/a.txt"),
                                 QStringLiteral("/data/b.txt"), QVariantMap{{QStringLiteral("changed"), 1}});
    // The counter goes up for ignored events too. It shows that the event arrived and was turned
    // down, so the empty results below are not due to an event that never came.
    EXPECT_EQ(m_notifier.handled_events(), 1);
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(m_badges.isEmpty());
    EXPECT_TRUE(m_host.toasts.isEmpty());
    EXPECT_TRUE(eventLines().isEmpty()) << eventLines().join(QLatin1Char('\n')).toStdString();
}

// Kinds are matched exactly: "Renamed" fails on its capital and " missing" on its leading space,
// although "renamed" and "missing" are kinds used elsewhere in these tests.
INSTANTIATE_TEST_SUITE_P(Kinds, IgnoredKinds,
                         ::testing::Values("deleted", "", "Renamed", "app_auto_removed", " missing"));

struct PayloadRow
{
    const char *name;
    QVariant extra;
};

void PrintTo(const PayloadRow &row, std::ostream *os)
{
    *os << row.name;
}

class NonMapPayloads : public NotifierFrame, public ::testing::WithParamInterface<PayloadRow>
{
};

// The slot takes any variant as its payload. One that is no map must neither throw nor drop the
// event: the entry is still stored, with empty location lists.
TEST_P(NonMapPayloads, AreHandledAsAnEmptyPayload)
{
    const QString path = QStringLiteral("/data/plans.txt");
    m_notifier.handle_sync_event(QStringLiteral("missing"), path, QString(), GetParam().extra);
    const auto stored = events();
    ASSERT_EQ(stored.size(), 1);
    // The engine's own look-up named it: the payload carried nothing usable.
    EXPECT_EQ(stored[0].message, QStringLiteral("plans.txt was deleted or moved and can't be found."));
    EXPECT_EQ(stored[0].payload_json, QStringLiteral(R"({"workspaces": [], "virtual_folders": []})"));
    EXPECT_EQ(m_badges, QList<int>{1});
}

// The list row wraps a map and the array row goes through the same conversion as a real payload.
// Neither may be unpacked in search of usable keys, and the text row may not be taken for the key
// it spells.
INSTANTIATE_TEST_SUITE_P(
    Rows, NonMapPayloads,
    ::testing::Values(PayloadRow{"absent", QVariant()}, PayloadRow{"text", QVariant(QStringLiteral("locations"))},
                      PayloadRow{"list", QVariant(QVariantList{QVariantMap{{QStringLiteral("silenced"), true}}})},
                      PayloadRow{"json_array", core::to_variant(core::SyncPayload::array({1, 2}))}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(NotifierFrame, AMapPayloadReachesItsHandlerInEitherForm)
{
    // The first event carries a plain Qt map and the second, below, a converted sync payload. Both
    // forms have to reach the same handler with their nested locations intact.
    const QVariantMap locations{{QStringLiteral("workspaces"), QStringList{QStringLiteral("Work")}},
                                {QStringLiteral("primary_name"), QStringLiteral("Budget")}};
    m_notifier.handle_sync_event(QStringLiteral("missing"), QStringLiteral("/data/a.xlsx"), QString(),
                                 QVariantMap{{QStringLiteral("locations"), locations}});
    core::SyncPayload silenced = core::SyncPayload::object();
    silenced["locations"] = {{"silenced", true}};
    m_notifier.handle_sync_event(QStringLiteral("missing"), QStringLiteral("/data/b.xlsx"), QString(),
                                 core::to_variant(silenced));

    const auto stored = events();
    ASSERT_EQ(stored.size(), 1) << "the silenced target stores nothing";
    // The name comes from primary_name in the payload, so the message says Budget and not a.xlsx.
    EXPECT_EQ(stored[0].message, QStringLiteral("Budget was deleted or moved and can't be found."));
    EXPECT_EQ(stored[0].workspaces_json, QStringLiteral(R"(["Work"])"));
}

// An entry for a restored target stores one path in both columns: the new path if there is one,
// else the old one. In the second event /data/x.txt is therefore not kept.
TEST_F(NotifierFrame, RestoredTakesTheOldPathWhenTheNewOneIsEmpty)
{
    m_notifier.handle_sync_event(QStringLiteral("restored"), QStringLiteral("/data/old.txt"), QString(), {});
    m_notifier.handle_sync_event(QStringLiteral("restored"), QStringLiteral("/data/x.txt"),
                                 QStringLiteral("/data/new.txt"), {});
    const auto stored = events();
    ASSERT_EQ(stored.size(), 2);
    // The entries come back newest first, so index 1 is the first event sent and index 0 the
    // second.
    EXPECT_EQ(stored[1].old_path, QStringLiteral("/data/old.txt"));
    EXPECT_EQ(stored[1].new_path, QStringLiteral("/data/old.txt"));
    EXPECT_EQ(stored[0].old_path, QStringLiteral("/data/new.txt"));
    EXPECT_EQ(stored[0].new_path, QStringLiteral("/data/new.txt"));
}

TEST_F(NotifierFrame, AFailingHandlerStopsThereAndTheSlotCarriesOn)
{
    kestrune::test::CategoryLog warnings("kestrune.ui.desktop.file_changes");
    // The trigger aborts only inserts of the summary kind. Other kinds still go in, which lets the
    // end of the test show that the slot works after the failure.
    exec(QStringLiteral("CREATE TRIGGER refuse_summary BEFORE INSERT ON file_change_events "
                        "WHEN NEW.kind = 'reconcile_summary' BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    core::SyncPayload summary = core::SyncPayload::object();
    summary["updated"] = core::SyncPayload::array();
    // One missing target gives the summary an entry of its own to write, so the test can tell
    // whether that entry is rolled back along with the refused summary.
    summary["missing"] = core::SyncPayload::array({core::SyncPayload::object({{"target_path", "/data/gone.txt"}})});

    EXPECT_NO_THROW(m_notifier.handle_sync_event(QStringLiteral("reconcile_summary"), QString(), QString(),
                                                 core::to_variant(summary)));
    // Has to hold before the checks below, which expect nothing to have been stored or shown. They
    // would also pass if the summary had simply not been worked through yet.
    ASSERT_TRUE(summariesHandled());

    // The summary goes in one write block with the last of its entries:
    // its one missing target went with it.
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(m_badges.isEmpty()) << "the handler ended before its recount";
    EXPECT_TRUE(m_host.toasts.isEmpty());
    ASSERT_EQ(warnings.captured().size(), 1) << warnings.captured().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.captured()[0].contains(QLatin1String("reconcile_summary")));

    // The next event is handled normally.
    m_notifier.handle_sync_event(QStringLiteral("missing"), QStringLiteral("/data/other.txt"), QString(), {});
    EXPECT_EQ(events().size(), 1);
    EXPECT_EQ(m_badges, QList<int>{1});
}

// ---- bell count and toast closing -------------------------------------------------------

TEST_F(NotifierFrame, TheBadgeCountsUnreadOrOpenEntriesAndSwallowsAFailingCount)
{
    // Recorded with a final false that the renamed entry below leaves at its default. Both count
    // while unread, giving 2. After everything is marked read one entry still counts as open,
    // giving 1.
    m_engine.record_file_change_event(QStringLiteral("missing"), QStringLiteral("/a"), {}, {}, {}, {}, {}, nullptr,
                                      false);
    m_engine.record_file_change_event(QStringLiteral("renamed"), QStringLiteral("/b"));
    m_notifier.emit_badge_count();
    m_engine.mark_all_file_change_events_read();
    m_notifier.emit_badge_count();
    EXPECT_EQ(m_badges, (QList<int>{2, 1}));

    // Makes the next count query fail. It comes last because no later step could read or store an
    // entry without the table.
    exec(QStringLiteral("DROP TABLE file_change_events"));
    EXPECT_NO_THROW(m_notifier.emit_badge_count());
    EXPECT_EQ(m_badges.size(), 2) << "the bell keeps what it shows";
}

TEST_F(NotifierFrame, DismissingAnEventsToastAlwaysLogsTheRequest)
{
    // Without arguments the request carries id 0 and an empty path and is logged as "resolve". The
    // host is still asked, and its answer, false until the test changes it, is the return value.
    EXPECT_FALSE(m_notifier.dismiss_event_toast());
    ASSERT_EQ(m_host.dismissals.size(), 1);
    EXPECT_EQ(m_host.dismissals[0], std::make_pair(qint64(0), QString()));

    m_host.dismiss_answer = true;
    EXPECT_TRUE(m_notifier.dismiss_event_toast(7, QStringLiteral("/data/a.txt"), QStringLiteral("bell")));

    // With no host there is nobody to ask, so the result is false, but the log line is written all
    // the same.
    FileChangeNotifier bare(m_db, &m_engine, nullptr);
    EXPECT_FALSE(bare.dismiss_event_toast(9, QString(), QStringLiteral("desktop_delete")));

    EXPECT_EQ(eventLines(), (QStringList{QStringLiteral("file_change_resolve | id=0 via=resolve toast_closed=False"),
                                         QStringLiteral("file_change_resolve | id=7 via=bell toast_closed=True"),
                                         QStringLiteral("file_change_resolve | id=9 via=desktop_delete toast_closed=False")}));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
