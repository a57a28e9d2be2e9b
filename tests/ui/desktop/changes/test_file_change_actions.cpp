/*
 * Checks which buttons a file change event offers and what pressing them does to the history
 * entry, its toast and the desktop items. A case builds buttons through a real notifier on the
 * fixture's database, runs a callback or the handler behind it, and then reads the database rows,
 * the calls the recording host noted and the resolution lines in the flight log. The host's
 * overrides and the history_changed signal write into one list of steps, so the order of closing,
 * reloading and recounting can be compared as text. The last cases take the notifier or the host
 * away while buttons still exist.
 */
#include "ui/desktop/changes/file_change_ui.h"

#include "core/text/i18n.h"
#include "base/profile.h"
#include "support/worlds/engine_fixture.h"
#include "support/logs/flight_log.h"
#include "support/doubles/recording_change_host.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <functional>
#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::ui::desktop;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;
using Json = nlohmann::ordered_json;

namespace {

// The recording host, also noting the closing steps in the order they
// came, with whether the entry under test was resolved at each reload.
class StepHost : public kestrune::test::RecordingChangeHost
{
public:
    // Filled by the four overrides below and by the fixture's badge slot. Other host calls, such
    // as locating or flashing an item, leave no step, so an empty list does not mean that the host
    // was never asked.
    QStringList steps;
    // Must hold a function at all times, since the reload step calls it unchecked and an empty
    // std::function would throw. The default makes a reload read as open until the fixture puts in
    // its own test.
    std::function<bool()> entry_resolved = [] { return false; };

    // Default arguments are picked by the static type at the call, not by the override that runs,
    // so these defaults count only for calls made through StepHost itself.
    bool dismiss_toast_for_event(qint64 event_id = 0, const QString &target_path = QString()) override
    {
        steps << QStringLiteral("dismiss(%1,%2)").arg(event_id).arg(target_path);
        return RecordingChangeHost::dismiss_toast_for_event(event_id, target_path);
    }

    void load_workspace_icons(bool sync_watcher = true) override
    {
        // The state is read at the moment of the call, which is how a case can tell a reload
        // before the entry was settled from one after it.
        steps << (entry_resolved() ? QStringLiteral("reload(resolved)") : QStringLiteral("reload(open)"));
        RecordingChangeHost::load_workspace_icons(sync_watcher);
    }

    int relink_missing_to_candidate(const QString &old_path, const QString &new_path) override
    {
        // The paths are left out of the step; cases that care about them read the base class's
        // relinks list.
        steps << QStringLiteral("relink");
        return RecordingChangeHost::relink_missing_to_candidate(old_path, new_path);
    }

    std::optional<kestrune::core::DesktopItem> add_external_item_to_workspace(qint64 workspace_id,
                                                                            const QString &target_path,
                                                                            bool skip_dna_check = false) override
    {
        // As with a relink, only the fact goes into the steps. Workspace, path and flag are read
        // from the adds list.
        steps << QStringLiteral("add");
        return RecordingChangeHost::add_external_item_to_workspace(workspace_id, target_path, skip_dna_check);
    }
};

class FileChangeActions : public kestrune::test::EngineFixture
{
protected:
    // The host has to exist before the notifier, which is given its bare pointer.
    FileChangeActions()
    {
        m_host = std::make_unique<StepHost>();
        m_notifier = std::make_unique<FileChangeNotifier>(m_db, &m_engine, m_host.get());
        QObject::connect(m_notifier.get(), &FileChangeNotifier::history_changed, [this](int count) {
            // One case destroys the host while the notifier goes on recounting, so the slot must
            // cope with a missing host.
            if (m_host)
                m_host->steps << QStringLiteral("badge(%1)").arg(count);
        });
        // Reads m_entry when it is called, not when it is set, so a case may open its entry later.
        // With m_entry at 0 a reload is noted as open.
        m_host->entry_resolved = [this] { return m_entry != 0 && resolved(m_entry); };
    }

    // An open history entry of the kind, the one the steps watch.
    qint64 openEntry(const QString &kind, const QString &old_path, const QString &new_path = QString(),
                     const Json &payload = Json::object())
    {
        // The newest call takes over the watch. A case that wants no entry watched sets m_entry
        // back to 0 afterwards.
        m_entry = m_engine.record_file_change_event(kind, old_path, new_path, QString(), QString(), {}, {},
                                                    &payload, false);
        return m_entry;
    }

    bool resolved(qint64 id)
    {
        // Asks the database and not the notifier, so it still answers after the notifier is
        // destroyed.
        return scalar(QStringLiteral("SELECT is_resolved FROM file_change_events WHERE id = ?"), {id}).toInt() == 1;
    }

    // Only builds the buttons; no toast is shown and nothing runs until a callback is called. An
    // id of 0 stands for an event without a history entry.
    QList<ToastAction> actions(const QString &kind, const QString &old_path, const QString &new_path,
                               const Json &payload, qint64 id = 0, const QString &source = QStringLiteral("toast"))
    {
        return m_notifier->_build_actions_for_event(kind, old_path, new_path, payload, id, source);
    }

    // Runs the action with that label; fails the case when there is none.
    void press(const QList<ToastAction> &list, const QString &label)
    {
        for (const ToastAction &action : list) {
            if (action.label == label) {
                // A failed assertion leaves only this helper, not the test that called it, so
                // checks after a failed press still run and may fail as a result.
                ASSERT_TRUE(action.callback);
                action.callback();
                return;
            }
        }
        FAIL() << "no action " << label.toStdString();
    }

    // Covers the lines since the log was last reset, so a case that counts them in a loop resets
    // the log on each turn.
    QStringList resolveLines() const
    {
        return m_log.lines().filter(QStringLiteral("file_change_resolve"));
    }

    // Leaves an empty file behind, closed when the local QFile goes. That is enough where a relink
    // candidate only has to exist.
    QString makeFile(const QString &name)
    {
        const QString path = m_dir + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    // Counts over all workspaces and matches the path exactly, so a duplicate restore shows up as
    // 2.
    qint64 itemsOf(const QString &target)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM workspace_desktop_items WHERE target_path = ?"), {target})
            .toLongLong();
    }

    kestrune::test::FlightLogReader m_log;
    // Members are destroyed in reverse order, so the notifier below goes before the host it points
    // to. Swapping the two lines would leave it with a dead host during teardown.
    std::unique_ptr<StepHost> m_host;
    std::unique_ptr<FileChangeNotifier> m_notifier;
    qint64 m_entry = 0;
};

// The label under the profile the tests run with.
QString recycleBin()
{
    return kestrune::core::t(QStringLiteral("sync.btn_open_recycle_bin"), QStringLiteral("Open Recycle Bin"));
}

// Keeps order and count, so comparing the result also catches a button that is extra, missing or
// out of place.
QStringList labelsOf(const QList<ToastAction> &list)
{
    QStringList labels;
    for (const ToastAction &action : list)
        labels << action.label;
    return labels;
}

// keptLabel("New") gives an object whose custom_label_kept list has one record, with id 3 and
// suggested_name "New". The notifier takes the name it offers from the first record of that list.
Json keptLabel(const char *suggested)
{
    return Json{{"custom_label_kept", Json::array({{{"table", "workspace_desktop_items"}, {"id", 3},
                                                    {"suggested_name", suggested}}})}};
}

// ---- which actions an event offers ------------------------------------------

struct ListRow
{
    const char *label;
    const char *kind;
    const char *new_path;
    Json payload;
    // Empty: the same for a toast and a card.
    const char *only_source;
    QStringList expected;
};

// The rows pin down when a button appears. "Use new name" needs a new path and a suggestion that
// is not empty in the first record; a usable one in the second record does not count. "Open
// folder" appears only for a move with a new path. A payload of the wrong shape costs the extra
// buttons but not "Show".
TEST_F(FileChangeActions, EachKindOffersItsActionsInTheirFixedOrder)
{
    const QStringList show_folder_name{"Show", "Open folder", "Use new name"};
    const QStringList show_folder{"Show", "Open folder"};
    const ListRow rows[] = {
        {"renamed plain", "renamed", "/d/New.txt", Json::object(), "", {"Show"}},
        {"renamed with a suggestion", "renamed", "/d/New.txt", keptLabel("New"), "", {"Show", "Use new name"}},
        {"renamed suggestion without new path", "renamed", "", keptLabel("New"), "", {"Show"}},
        {"moved without new path", "moved", "", keptLabel("New"), "", {"Show"}},
        {"moved with new path", "moved", "/e/New.txt", Json::object(), "", show_folder},
        {"moved with a suggestion", "moved", "/e/New.txt", keptLabel("New"), "", show_folder_name},
        {"kept labels not a list", "moved", "/e/New.txt", Json{{"custom_label_kept", "New"}}, "", show_folder},
        {"kept labels empty", "moved", "/e/New.txt", Json{{"custom_label_kept", Json::array()}}, "", show_folder},
        {"first record without suggestion", "moved", "/e/New.txt",
         Json{{"custom_label_kept", Json::array({{{"id", 1}}, {{"suggested_name", "Late"}}})}}, "", show_folder},
        {"empty suggestion", "moved", "/e/New.txt", keptLabel(""), "", show_folder},
        {"retargeted program never opens a folder", "app_retargeted", "/Apps/Tool.app", Json::object(), "", {"Show"}},
        {"retargeted program with a suggestion", "app_retargeted", "/Apps/Tool.app", keptLabel("Tool"), "",
         {"Show", "Use new name"}},
        {"missing", "missing", "", Json::object(), "", {"Locate…", "Remove icon", recycleBin()}},
        {"uninstalled", "app_uninstalled", "", Json::object(), "", {"Remove icon", "Locate…", "Keep"}},
        {"auto-removed with nothing to restore", "app_auto_removed", "", Json::object(), "", {"Undo"}},
        {"auto-removed not yet undone", "app_auto_removed", "", Json{{"undone", false}}, "", {"Undo"}},
        {"auto-removed and undone", "app_auto_removed", "", Json{{"snapshots", Json::array()}, {"undone", true}}, "",
         {}},
        {"relink offer", "relink_offer", "/f/Found.txt", Json::object(), "", {"Relink", "Add as new"}},
        {"summary on a toast", "reconcile_summary", "", Json::object(), "toast", {"Review"}},
        {"summary on a card", "reconcile_summary", "", Json::object(), "bell", {}},
        {"restored", "restored", "/d/Back.txt", Json::object(), "", {}},
        {"unknown kind", "exploded", "/d/x", Json::object(), "", {}},
        {"payload not an object", "renamed", "/d/New.txt", Json::array({1}), "", {"Show"}},
    };
    for (const ListRow &row : rows) {
        for (const char *source : {"toast", "bell"}) {
            // An empty only_source starts with the terminating zero, so the test is false and the
            // row runs for both sources.
            if (*row.only_source && QLatin1String(row.only_source) != QLatin1String(source))
                continue;
            SCOPED_TRACE(std::string(row.label) + " / " + source);
            // No entry with id 7 is ever recorded here: the list has to come from the arguments
            // alone.
            EXPECT_EQ(labelsOf(actions(row.kind, "/d/Old.txt", row.new_path, row.payload, 7, source)), row.expected);
        }
    }
}

TEST_F(FileChangeActions, TheRecycleBinLabelFollowsTheSystemsWording)
{
    const struct
    {
        PlatformProfile profile;
        const char *expected;
    } rows[] = {{PlatformProfile::windows, "Open Recycle Bin"},
                {PlatformProfile::mac, "Open Trash"},
                {PlatformProfile::linux, "Open Trash"}};
    for (const auto &row : rows) {
        // Has to be in force before the list is built, because the label is stored in the action
        // as finished text.
        ScopedProfile profile(row.profile);
        SCOPED_TRACE(row.expected);
        const QList<ToastAction> list = actions("missing", "/d/Gone.txt", "", Json::object());
        // Stops the case when the list is shorter, since the next line reads its third element.
        ASSERT_EQ(list.size(), 3);
        EXPECT_EQ(list[2].label, QString::fromUtf8(row.expected));
    }
}

// ---- what the canvas-only actions ask, and that they settle nothing ---------

TEST_F(FileChangeActions, CanvasActionsReachTheHostWithTheirBuildTimeValuesAndLeaveTheEntryOpen)
{
    const qint64 id = openEntry("moved", "/d/Old.txt", "/e/New.txt");
    const Json places{{"workspaces", Json::array({"Home", "Work"})}, {"virtual_folders", Json::array({"Docs", "X"})}};

    // The payload is changed after the buttons are built and before they are pressed. The flash
    // must still name "Home" and not "Changed", so the callback may not hold a reference to the
    // caller's payload.
    Json later = places;
    const QList<ToastAction> moved = actions("moved", "/d/Old.txt", "/e/New.txt", later, id, "bell");
    later["workspaces"] = Json::array({"Changed"});
    press(moved, "Show");
    press(moved, "Open folder");
    press(actions("renamed", "/d/Old.txt", "/d/Bare.txt", Json::object(), id), "Show");
    press(actions("missing", "/d/Old.txt", "", Json::object(), id), recycleBin());
    press(actions("reconcile_summary", "", "", Json::object(), id), "Review");

    using Flash = std::tuple<QString, QString, QString>;
    // Each flash carries the path, the first workspace and the first virtual folder: "Home" out of
    // Home and Work, "Docs" out of Docs and X. The renamed event has an empty payload, so both
    // names are empty.
    EXPECT_EQ(m_host->flashes, (QList<Flash>{{"/e/New.txt", "Home", "Docs"}, {"/d/Bare.txt", "", ""}}));
    EXPECT_EQ(m_host->revealed, QStringList{"/e/New.txt"});
    EXPECT_EQ(m_host->recycle_bin_opens, 1);
    EXPECT_EQ(m_host->popover_opens, 1);
    EXPECT_FALSE(resolved(id));
    // None of these five presses may close a toast, reload the icons or recount the badge, since
    // the event is still waiting for a decision.
    EXPECT_TRUE(m_host->steps.isEmpty()) << m_host->steps.join(' ').toStdString();
    EXPECT_TRUE(resolveLines().isEmpty());
}

// ---- where the handler actions go, with their source ------------------------

// Presses one button of an open entry, once as on a toast and once as on a
// card: each press resolves the entry and its resolution line names where
// the press came from.
class HandlerTargets : public FileChangeActions
{
protected:
    qint64 workspace = 0;

    void SetUp() override
    {
        workspace = addWorkspace(QStringLiteral("Desk"));
        // The host reports this as the active workspace. "Add as new" needs one, as without it the
        // host is not asked to add anything.
        m_host->workspace.id = workspace;
    }

    // `closes`: the path the press looks the event's toast up by.
    void runRow(const char *label, const char *kind, const char *button, const QString &old_path,
                const QString &new_path, const QString &closes, const Json &payload,
                const std::function<void()> &check)
    {
        for (const char *source : {"toast", "bell"}) {
            SCOPED_TRACE(std::string(label) + " / " + source);
            // Drops the lines of the press before, so that exactly one resolution line can be
            // demanded below.
            m_log.reset();
            // A new entry for each source: the first press has already resolved its own, so a
            // reused one would prove nothing about the second.
            const qint64 id = openEntry(kind, old_path, new_path, payload);
            // The label is read as UTF-8 because "Locate…" ends in a character outside ASCII.
            press(actions(kind, old_path, new_path, payload, id, source), QString::fromUtf8(button));
            EXPECT_TRUE(resolved(id));
            ASSERT_FALSE(m_host->dismissals.isEmpty());
            EXPECT_EQ(m_host->dismissals.constLast(), std::make_pair(id, closes));
            const QStringList lines = resolveLines();
            ASSERT_EQ(lines.size(), 1);
            // The space at the end closes the source word, so a longer word that merely starts
            // with it does not match.
            EXPECT_TRUE(lines[0].contains(QStringLiteral("id=%1 via=%2 ").arg(id).arg(source)))
                << lines[0].toStdString();
            // Runs once after each of the two presses. It must hold both times, and it has to undo
            // whatever would disturb the second round.
            check();
        }
    }
};

TEST_F(HandlerTargets, UseNewNameRenamesEveryItemOfTheNewTarget)
{
    // The item already carries the new path, because the press changes only the label: "My label"
    // becomes "Report v2". It is the only item, so the query needs no path.
    insertItem(workspace, QStringLiteral("My label"), QStringLiteral("/e/Report v2.pdf"));
    runRow("use new name", "renamed", "Use new name", "/e/Report.pdf", "/e/Report v2.pdf", "/e/Report v2.pdf",
           keptLabel("Report v2"), [&] {
               EXPECT_EQ(scalar(QStringLiteral("SELECT name FROM workspace_desktop_items")).toString(),
                         QStringLiteral("Report v2"));
           });
}

TEST_F(HandlerTargets, LocateAsksTheCanvasAndTellsItWhenTheTargetIsAProgram)
{
    // With a false answer the locate counts as cancelled and the entry stays open, which would
    // fail the resolved check in runRow.
    m_host->locate_answer = true;
    runRow("missing", "missing", "Locate…", "/d/Gone.txt", "", "/d/Gone.txt", Json::object(), [&] {
        ASSERT_FALSE(m_host->locates.isEmpty());
        EXPECT_EQ(m_host->locates.constLast().first, QStringLiteral("/d/Gone.txt"));
        EXPECT_FALSE(m_host->locates.constLast().second.is_app_hint);
    });
    runRow("uninstalled", "app_uninstalled", "Locate…", "/Apps/Tool", "", "/Apps/Tool", Json::object(), [&] {
        EXPECT_EQ(m_host->locates.constLast().first, QStringLiteral("/Apps/Tool"));
        // The hint follows the kind of event: app_uninstalled sets it, while missing leaves it
        // off.
        EXPECT_TRUE(m_host->locates.constLast().second.is_app_hint);
    });
}

TEST_F(HandlerTargets, RemoveAndKeepWorkOnTheOldTarget)
{
    // The first press takes the item; the second finds none and settles
    // its entry all the same.
    insertItem(workspace, QStringLiteral("Gone"), QStringLiteral("/d/Gone.txt"));
    runRow("remove", "missing", "Remove icon", "/d/Gone.txt", "", "/d/Gone.txt", Json::object(), [&] {
        EXPECT_EQ(itemsOf(QStringLiteral("/d/Gone.txt")), 0);
    });
    // The item from the first half has been removed by now, so this is the only row and the query
    // below needs no path to find it.
    insertItem(workspace, QStringLiteral("Tool"), QStringLiteral("/Apps/Tool"), QStringLiteral("APP"));
    runRow("keep", "app_uninstalled", "Keep", "/Apps/Tool", "", "/Apps/Tool", Json::object(), [&] {
        EXPECT_EQ(scalar(QStringLiteral("SELECT missing_silenced_path FROM workspace_desktop_items")).toString(),
                  QStringLiteral("/Apps/Tool"));
    });
}

TEST_F(HandlerTargets, RelinkAndAddAsNewHandTheCandidateToTheCanvas)
{
    // The candidate must be a real file, because a relink to one that is gone is refused and
    // leaves the entry open.
    const QString found = makeFile(QStringLiteral("Found.txt"));
    runRow("relink", "relink_offer", "Relink", "/d/Lost.txt", found, "/d/Lost.txt", Json::object(), [&] {
        EXPECT_EQ(m_host->relinks.constLast(), std::make_pair(QStringLiteral("/d/Lost.txt"), found));
    });
    runRow("add as new", "relink_offer", "Add as new", "/d/Lost.txt", found, "/d/Lost.txt", Json::object(), [&] {
        // The last value is what was passed as skip_dna_check. The toast, on the other hand, is
        // looked up by the old path and not by the file that was added.
        EXPECT_EQ(m_host->adds.constLast(), std::make_tuple(workspace, found, true));
    });
}

TEST_F(HandlerTargets, UndoPutsTheSnapshotsAndLinksBack)
{
    // The new id is read inside the transaction, on the connection that did the insert, because
    // last_insert_rowid belongs to a connection.
    const qint64 folder = m_db->transaction([&](kestrune::core::Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, name) VALUES (?, 'Tools')"),
                     {workspace});
        return conn.last_insert_rowid();
    });
    const qint64 entry = insertEntry(QStringLiteral("/Apps/Tool"), QStringLiteral("Tool"), QString(),
                                     QStringLiteral("MISSING"));
    const Json payload{{"snapshots", Json::array({{{"workspace_id", workspace}, {"item_type", "APP"},
                                                   {"name", "Tool"}, {"target_path", "/Apps/Tool"},
                                                   {"pos_x", 200}, {"pos_y", 120}}})},
                       {"vf_links", Json::array({{{"virtual_folder_id", folder}, {"file_id", entry},
                                                  {"manual_order", 4}, {"original_path", "/Apps/Tool"}}})}};
    // The path to close by is empty: an undo looks for the event's toast by its id alone.
    runRow("undo", "app_auto_removed", "Undo", "/Apps/Tool", "", "", payload, [&] {
        EXPECT_EQ(itemsOf(QStringLiteral("/Apps/Tool")), 1);
        EXPECT_EQ(scalar(QStringLiteral("SELECT manual_order FROM virtual_folder_items WHERE file_id = ?"), {entry})
                      .toLongLong(),
                  4);
        // Takes the restored rows away again before the second press. That press has a new entry
        // and restores once more, so the count would otherwise reach 2.
        exec(QStringLiteral("DELETE FROM workspace_desktop_items"));
        exec(QStringLiteral("DELETE FROM virtual_folder_items"));
    });
}

// ---- each handler's steps in order ------------------------------------------

TEST_F(FileChangeActions, HandlersCloseTheEventInTheirOwnOrder)
{
    const qint64 workspace = addWorkspace(QStringLiteral("Desk"));
    m_host->workspace.id = workspace;
    const QString found = makeFile(QStringLiteral("Found.txt"));
    const Json one_snapshot{{"snapshots", Json::array({{{"workspace_id", workspace}, {"item_type", "FILE"},
                                                        {"name", "A"}, {"target_path", "/d/A.txt"}}})}};

    struct StepRow
    {
        const char *label;
        std::function<void(qint64 id)> run;
        // %1 stands for the entry's id.
        QStringList expected;
        // False only for the cancelled locate, which must leave the entry as it was and give no
        // step at all, not even a recount.
        bool resolved;
    };
    const StepRow rows[] = {
        {"use new name, rows changed",
         [&](qint64 id) {
             insertItem(workspace, "Old", "/d/Target.txt");
             m_notifier->_apply_use_new_name("/d/Target.txt", "New", id, "bell");
         },
         {"reload(open)", "dismiss(%1,/d/Target.txt)", "badge(0)"}, true},
        {"use new name, no row",
         [&](qint64 id) { m_notifier->_apply_use_new_name("/d/Nobody.txt", "New", id); },
         {"dismiss(%1,/d/Nobody.txt)", "badge(0)"}, true},
        {"remove, items removed",
         [&](qint64 id) {
             // Only a path with an item behind it brings a reload. The row after this one removes
             // an unknown path, and its steps go straight from the dismissal to the badge.
             insertItem(workspace, "Gone", "/d/Gone.txt");
             m_notifier->_trigger_remove("/d/Gone.txt", id);
         },
         {"dismiss(%1,/d/Gone.txt)", "reload(resolved)", "badge(0)"}, true},
        {"remove of an unknown path",
         [&](qint64 id) { m_notifier->_trigger_remove("/d/Unknown.txt", id); },
         {"dismiss(%1,/d/Unknown.txt)", "badge(0)"}, true},
        {"keep", [&](qint64 id) { m_notifier->_trigger_keep("/Apps/Tool", id); },
         {"dismiss(%1,/Apps/Tool)", "badge(0)"}, true},
        {"undo with items",
         [&](qint64 id) {
             m_notifier->_trigger_undo_remove(one_snapshot["snapshots"], id, "toast", Json::array());
         },
         {"dismiss(%1,)", "reload(resolved)", "badge(0)"}, true},
        {"undo with empty lists",
         [&](qint64 id) { m_notifier->_trigger_undo_remove(Json::array(), id); },
         {"dismiss(%1,)", "badge(0)"}, true},
        {"locate found",
         [&](qint64 id) {
             m_host->locate_answer = true;
             m_notifier->_trigger_locate("/d/Lost.txt", id);
         },
         {"dismiss(%1,/d/Lost.txt)", "badge(0)"}, true},
        {"locate cancelled",
         [&](qint64 id) {
             m_host->locate_answer = false;
             m_notifier->_trigger_locate("/d/Lost.txt", id);
         },
         {}, false},
        {"relink",
         [&](qint64 id) { m_notifier->_trigger_accept_relink("/d/Lost.txt", found, id); },
         {"relink", "dismiss(%1,/d/Lost.txt)", "badge(0)"}, true},
        {"relink that changed nothing",
         [&](qint64 id) {
             // Stays 0 for the rows that follow, neither of which relinks. A relink that changes
             // nothing still closes the event.
             m_host->relink_answer = 0;
             m_notifier->_trigger_accept_relink("/d/Lost.txt", found, id);
         },
         {"relink", "dismiss(%1,/d/Lost.txt)", "badge(0)"}, true},
        {"add as new",
         [&](qint64 id) { m_notifier->_trigger_add_as_new(found, id, "/d/Lost.txt"); },
         {"add", "dismiss(%1,/d/Lost.txt)", "badge(0)"}, true},
        {"add as new without an active workspace",
         [&](qint64 id) {
             // Without an active workspace there is no "add" step, yet the event is closed. The
             // old path is left out as well, so the toast is looked up by an empty path.
             m_host->workspace = {};
             m_notifier->_trigger_add_as_new(found, id);
         },
         {"dismiss(%1,)", "badge(0)"}, true},
    };
    for (const StepRow &row : rows) {
        SCOPED_TRACE(row.label);
        // Only the entry of the current row may exist, so that the badge comes out as 0 once it is
        // resolved.
        exec(QStringLiteral("DELETE FROM file_change_events"));
        m_host->steps.clear();
        // Set again on each turn, because a row may clear the workspace.
        m_host->workspace.id = workspace;
        // The kind is the same for all rows, though the handlers belong to different kinds: they
        // find the entry by its id.
        const qint64 id = openEntry("missing", "/d/Lost.txt");
        // The entry is read, so the badge counts only what stays open.
        exec(QStringLiteral("UPDATE file_change_events SET is_read = 1"));
        row.run(id);
        QStringList expected;
        // Takes a copy, since replace changes the string in place. With id 12, "dismiss(%1,)"
        // becomes "dismiss(12,)".
        for (QString step : row.expected)
            expected << step.replace(QStringLiteral("%1"), QString::number(id));
        EXPECT_EQ(m_host->steps, expected);
        EXPECT_EQ(resolved(id), row.resolved);
    }
    // One add in total, from the row with a workspace; the row without one did not reach the host.
    EXPECT_TRUE(m_host->adds.size() == 1 && std::get<0>(m_host->adds[0]) == workspace);
}

TEST_F(FileChangeActions, WithoutAnEntryNothingIsResolvedButTheToastIsLookedUpAndTheBadgeRecounted)
{
    // Open and unread, so each recount comes to 1. A handler called with id 0 must not resolve
    // this entry instead.
    const qint64 other = openEntry("missing", "/d/Else.txt");
    // openEntry has just put the watch on the other entry; this takes it off.
    m_entry = 0;
    m_notifier->_trigger_remove("/d/Gone.txt", 0);
    m_notifier->_trigger_keep("/d/Kept.txt", 0);
    m_notifier->_trigger_undo_remove(Json::array(), 0);
    EXPECT_EQ(m_host->steps, (QStringList{"dismiss(0,/d/Gone.txt)", "badge(1)", "dismiss(0,/d/Kept.txt)", "badge(1)",
                                          "dismiss(0,)", "badge(1)"}));
    EXPECT_FALSE(resolved(other));
    const QStringList lines = resolveLines();
    ASSERT_EQ(lines.size(), 3);
    // No toast was shown, so the lookup finds none and the line says that nothing was closed. The
    // calls name no source, and the log shows the default, toast.
    EXPECT_TRUE(lines[0].contains(QStringLiteral("id=0 via=toast toast_closed=False"))) << lines[0].toStdString();
}

TEST_F(FileChangeActions, AToastOfTheEventIsClosedEvenWhenTheCardActed)
{
    const qint64 id = openEntry("missing", "/d/Gone.txt");
    // Ties a shown toast to the entry by id and path, so that the lookup during the press has
    // something to find.
    ShowToastOptions bound;
    bound.event_id = id;
    bound.event_path = QStringLiteral("/d/Gone.txt");
    m_host->show_toast(QStringLiteral("Missing"), QStringLiteral("Gone.txt"), bound);
    press(actions("missing", "/d/Gone.txt", "", Json::object(), id, "bell"), "Remove icon");
    const QStringList lines = resolveLines();
    ASSERT_EQ(lines.size(), 1);
    // The source is the card, but the toast on screen offers the same event and has to go with it.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("id=%1 via=bell toast_closed=True").arg(id)))
        << lines[0].toStdString();
}

// ---- undo's snapshot records ------------------------------------------------

TEST_F(FileChangeActions, UndoRestoresEachSnapshotAsANewItemWithItsFields)
{
    const qint64 workspace = addWorkspace(QStringLiteral("Desk"));
    // Three shapes of record: one with zero, null and empty values, one with every field the
    // checks below read, and one with only the four required fields. The first and the last must
    // come out alike where a default steps in.
    const Json snapshots = Json::array({
        {{"workspace_id", workspace}, {"item_type", "FILE"}, {"name", "Zero"}, {"target_path", "/d/zero.txt"},
         {"pos_x", 0}, {"pos_y", 0}, {"icon_path", nullptr}, {"item_uuid", ""}},
        {{"workspace_id", workspace}, {"item_type", "APP"}, {"name", "Kept"}, {"target_path", "/Apps/Kept"},
         {"pos_x", 312}, {"pos_y", 96}, {"icon_path", "/icons/kept.png"}, {"item_uuid", "uuid-kept"},
         {"vol_serial", 7}, {"file_index", 99}, {"dna", "{\"kind\": \"file\"}"}, {"source_lnk_path", "/l/k.lnk"}},
        {{"workspace_id", workspace}, {"item_type", "FILE"}, {"name", "Bare"}, {"target_path", "/d/bare.txt"}},
    });
    m_notifier->_trigger_undo_remove(snapshots, 0);

    // The column name is put into the SQL text because a placeholder can only stand for a value.
    // The target goes in as a bound value.
    const auto col = [&](const char *target, const char *column) {
        return scalar(QStringLiteral("SELECT %1 FROM workspace_desktop_items WHERE target_path = ?").arg(column),
                      {QString::fromUtf8(target)});
    };
    // A position of 0 is treated like a missing one and becomes 40, so an icon stored at 0,0 comes
    // back at 40,40. Other positions, such as 312 and 96 below, are kept.
    EXPECT_EQ(col("/d/zero.txt", "pos_x").toLongLong(), 40);
    EXPECT_EQ(col("/d/zero.txt", "pos_y").toLongLong(), 40);
    EXPECT_TRUE(col("/d/zero.txt", "icon_path").isNull());
    EXPECT_EQ(col("/d/bare.txt", "pos_x").toLongLong(), 40);
    const QString fresh_zero = col("/d/zero.txt", "item_uuid").toString();
    const QString fresh_bare = col("/d/bare.txt", "item_uuid").toString();
    EXPECT_FALSE(fresh_zero.isEmpty());
    EXPECT_FALSE(fresh_bare.isEmpty());
    // An empty and a missing item_uuid each get a new one, and the two must differ. The one that
    // was stored is kept as it is.
    EXPECT_NE(fresh_zero, fresh_bare);

    EXPECT_EQ(col("/Apps/Kept", "item_type").toString(), QStringLiteral("APP"));
    EXPECT_EQ(col("/Apps/Kept", "name").toString(), QStringLiteral("Kept"));
    EXPECT_EQ(col("/Apps/Kept", "pos_x").toLongLong(), 312);
    EXPECT_EQ(col("/Apps/Kept", "pos_y").toLongLong(), 96);
    EXPECT_EQ(col("/Apps/Kept", "icon_path").toString(), QStringLiteral("/icons/kept.png"));
    EXPECT_EQ(col("/Apps/Kept", "item_uuid").toString(), QStringLiteral("uuid-kept"));
    EXPECT_EQ(col("/Apps/Kept", "vol_serial").toLongLong(), 7);
    EXPECT_EQ(col("/Apps/Kept", "file_index").toLongLong(), 99);
    // The dna field is text that merely looks like JSON. It must come back character for
    // character, including the space after the colon.
    EXPECT_EQ(col("/Apps/Kept", "dna").toString(), QStringLiteral("{\"kind\": \"file\"}"));
    EXPECT_EQ(col("/Apps/Kept", "source_lnk_path").toString(), QStringLiteral("/l/k.lnk"));
    // One reload for the whole undo, not one for each of the three items.
    EXPECT_EQ(m_host->reloads, 1);
}

TEST_F(FileChangeActions, UndoSkipsALinkWhoseFolderWasDeletedAndRestoresTheRest)
{
    const qint64 workspace = addWorkspace(QStringLiteral("Desk"));
    const auto folder = [&](const char *name) {
        return m_db->transaction([&](kestrune::core::Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, name) VALUES (?, ?)"),
                         {workspace, QString::fromUtf8(name)});
            return conn.last_insert_rowid();
        });
    };
    const qint64 kept = folder("Kept");
    const qint64 deleted = folder("Deleted");
    const qint64 entry = insertEntry(QStringLiteral("/Apps/Tool"), QStringLiteral("Tool"), QString());
    // Deleted only after its id was taken, so the link below names a folder that did exist and no
    // longer does.
    exec(QStringLiteral("DELETE FROM virtual_folders WHERE id = ?"), {deleted});
    // The dead link comes first: a restore that stopped at it would lose the good one behind it.
    const Json links = Json::array({{{"virtual_folder_id", deleted}, {"file_id", entry}, {"manual_order", 1}},
                                    {{"virtual_folder_id", kept}, {"file_id", entry}, {"manual_order", 2}}});
    const Json snapshots = Json::array(
        {{{"workspace_id", workspace}, {"item_type", "APP"}, {"name", "Tool"}, {"target_path", "/Apps/Tool"}}});
    const qint64 id = openEntry("app_auto_removed", "/Apps/Tool");

    m_notifier->_trigger_undo_remove(snapshots, id, "toast", links);

    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM virtual_folder_items")).toLongLong(), 1);
    // The one link left must be the one to the kept folder, and the item and the resolution are
    // not held up by the link that was skipped.
    EXPECT_EQ(scalar(QStringLiteral("SELECT virtual_folder_id FROM virtual_folder_items")).toLongLong(), kept);
    EXPECT_EQ(itemsOf(QStringLiteral("/Apps/Tool")), 1);
    EXPECT_TRUE(resolved(id));
}

TEST_F(FileChangeActions, ABrokenSnapshotEndsTheUndoWithTheItemsBeforeItKeptAndTheEntryOpen)
{
    const qint64 workspace = addWorkspace(QStringLiteral("Desk"));
    // Put in front of the broken record each time, so that the test can see what happens to work
    // done before the failure.
    const Json good{{"workspace_id", workspace}, {"item_type", "FILE"}, {"name", "Good"}, {"target_path", "/d/g"}};
    // The first four records each lack one required field. The fifth has them all but with a
    // workspace id of the wrong type, and the last is not an object.
    const struct
    {
        const char *label;
        Json broken;
    } rows[] = {
        {"no workspace id", Json{{"item_type", "FILE"}, {"name", "B"}, {"target_path", "/d/b"}}},
        {"no item type", Json{{"workspace_id", workspace}, {"name", "B"}, {"target_path", "/d/b"}}},
        {"no name", Json{{"workspace_id", workspace}, {"item_type", "FILE"}, {"target_path", "/d/b"}}},
        {"no target", Json{{"workspace_id", workspace}, {"item_type", "FILE"}, {"name", "B"}}},
        {"workspace id as words",
         Json{{"workspace_id", "one"}, {"item_type", "FILE"}, {"name", "B"}, {"target_path", "/d/b"}}},
        {"record not a map", Json("just text")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        // The good item comes back on each turn, so its count would grow from row to row without
        // this.
        exec(QStringLiteral("DELETE FROM workspace_desktop_items"));
        m_host->steps.clear();
        const qint64 id = openEntry("app_auto_removed", "/d/g");
        // The error leaves the handler and reaches the caller. Items are not rolled back together:
        // the good one before the failure stays in the table.
        EXPECT_ANY_THROW(m_notifier->_trigger_undo_remove(Json::array({good, row.broken}), id));
        EXPECT_EQ(itemsOf(QStringLiteral("/d/g")), 1);
        EXPECT_EQ(itemsOf(QStringLiteral("/d/b")), 0);
        EXPECT_FALSE(resolved(id));
        // The failure comes before the closing steps, so there is no dismissal, no reload and no
        // recount, and the entry stays open.
        EXPECT_TRUE(m_host->steps.isEmpty()) << m_host->steps.join(' ').toStdString();
    }
}

// ---- at most one undo per entry ---------------------------------------------

TEST_F(FileChangeActions, TheCardsUndoAndTheToastsUndoRestoreTheIconsOnce)
{
    const qint64 workspace = addWorkspace(QStringLiteral("Desk"));
    const qint64 folder = m_db->transaction([&](kestrune::core::Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO virtual_folders (workspace_id, name) VALUES (?, 'Tools')"),
                     {workspace});
        return conn.last_insert_rowid();
    });
    const qint64 entry = insertEntry(QStringLiteral("/Apps/Tool"), QStringLiteral("Tool"), QString());
    const Json payload{{"snapshots", Json::array({{{"workspace_id", workspace}, {"item_type", "APP"},
                                                   {"name", "Tool"}, {"target_path", "/Apps/Tool"}}})},
                       {"vf_links", Json::array({{{"virtual_folder_id", folder}, {"file_id", entry}}})}};
    // Recorded with its payload, because that an undo has happened is kept with the stored entry
    // and not in the buttons.
    const qint64 id = m_engine.record_file_change_event("app_auto_removed", "/Apps/Tool", QString(), QString(),
                                                        QString(), {}, {}, &payload, true);
    // Both lists are built before any press, so each still has its "Undo" when the other is used.
    // Hiding the button is not enough; the handler has to check the entry itself.
    const QList<ToastAction> toast = actions("app_auto_removed", "/Apps/Tool", "", payload, id, "toast");
    const QList<ToastAction> card = actions("app_auto_removed", "/Apps/Tool", "", payload, id, "bell");

    press(card, "Undo");
    // Clears the restored link, so that a later press that restored links again would show as a
    // row here. With the link left in place, a repeat could go unnoticed.
    exec(QStringLiteral("DELETE FROM virtual_folder_items"));
    press(card, "Undo");
    press(toast, "Undo");

    // Three presses, but one item, no new link and one reload: only the first did the restoring.
    EXPECT_EQ(itemsOf(QStringLiteral("/Apps/Tool")), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM virtual_folder_items")).toLongLong(), 0);
    EXPECT_EQ(m_host->reloads, 1);
    // Every press still closes the event and recounts.
    EXPECT_EQ(resolveLines().size(), 3);
    EXPECT_EQ(m_host->steps.filter(QStringLiteral("badge")).size(), 3);

    // The stored entry no longer offers it.
    const auto stored = m_engine.list_file_change_events(1);
    ASSERT_EQ(stored.size(), 1);
    const QByteArray text = stored[0].payload_json.toUtf8();
    // The payload is read back from the database, as a card built later would get it. The first
    // undo has marked it there, so the list built from it is empty.
    const Json read_back = Json::parse(text.constBegin(), text.constEnd());
    EXPECT_TRUE(labelsOf(actions(stored[0].kind, stored[0].old_path, "", read_back, id, "bell")).isEmpty());
}

TEST_F(FileChangeActions, AnUndoWithoutAnEntryRestoresEachTime)
{
    const qint64 workspace = addWorkspace(QStringLiteral("Desk"));
    const Json snapshots = Json::array(
        {{{"workspace_id", workspace}, {"item_type", "FILE"}, {"name", "A"}, {"target_path", "/d/a.txt"}}});
    // With id 0 there is no entry that could remember the undo, so both calls restore and the item
    // exists twice. Only calls with an entry are held to one undo.
    m_notifier->_trigger_undo_remove(snapshots, 0);
    m_notifier->_trigger_undo_remove(snapshots, 0);
    EXPECT_EQ(itemsOf(QStringLiteral("/d/a.txt")), 2);
}

// ---- a relink offer whose candidate is gone ---------------------------------

TEST_F(FileChangeActions, ARelinkToACandidateThatIsGoneOrRemoteRelinksNothingAndSaysSo)
{
    // The name contains a tag and an entity on purpose. The toast must show it exactly as it
    // stands, neither escaped nor decoded.
    const QString there = makeFile(QStringLiteral("<b>Found &amp; more.txt"));
    // The name is the part after the last separator, with either kind of slash: the last candidate
    // reads \\server\share\Q3.xlsx and gives "Q3.xlsx".
    const struct
    {
        const char *label;
        QString candidate;
        QString name;
    } rows[] = {
        {"deleted since the offer", m_dir + QStringLiteral("/Vanished.txt"), QStringLiteral("Vanished.txt")},
        // The file is there on this disk, but the path reads as a server's:
        // the network test comes before any look at the disk.
        {"on another machine", QLatin1Char('/') + there, QStringLiteral("<b>Found &amp; more.txt")},
        {"server share", QStringLiteral("//server/share/Report.pdf"), QStringLiteral("Report.pdf")},
        {"server share in backslashes", QStringLiteral("\\\\server\\share\\Q3.xlsx"), QStringLiteral("Q3.xlsx")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.label);
        m_host->toasts.clear();
        m_host->steps.clear();
        m_log.reset();
        const qint64 id = openEntry("relink_offer", "/d/Lost.txt", row.candidate);
        press(actions("relink_offer", "/d/Lost.txt", row.candidate, Json::object(), id, "bell"), "Relink");

        EXPECT_TRUE(m_host->relinks.isEmpty());
        // The entry stays open, since nothing was decided, and the steps and the log must show no
        // trace of a closing either.
        EXPECT_FALSE(resolved(id));
        EXPECT_TRUE(m_host->steps.isEmpty()) << m_host->steps.join(' ').toStdString();
        EXPECT_TRUE(resolveLines().isEmpty());
        ASSERT_EQ(m_host->toasts.size(), 1);
        const kestrune::test::RecordedToast &toast = m_host->toasts[0];
        EXPECT_EQ(toast.title, QStringLiteral("Match Found"));
        EXPECT_EQ(toast.message, row.name + QStringLiteral(" is no longer there, so nothing was relinked."));
        EXPECT_EQ(toast.options.severity, QStringLiteral("warning"));
        // The warning is bound to the entry, so a later action on the same event can find it by
        // this id.
        EXPECT_EQ(toast.options.event_id, id);
        // The list of actions is set and empty, which is not the same as leaving it unset; the
        // test asks for both so that the warning states outright that it has no buttons.
        ASSERT_TRUE(toast.options.actions.has_value());
        EXPECT_TRUE(toast.options.actions->isEmpty());
    }
}

// ---- lifetimes ----------------------------------------------------------------

TEST_F(FileChangeActions, ButtonsOfAGoneNotifierDoNothing)
{
    const qint64 workspace = addWorkspace(QStringLiteral("Desk"));
    insertItem(workspace, QStringLiteral("Gone"), QStringLiteral("/d/Gone.txt"));
    const qint64 id = openEntry("missing", "/d/Gone.txt");
    // Six buttons in all: three for missing, two for moved and one for the summary. Between them
    // they cover actions that only ask the canvas and actions that change the database.
    QList<ToastAction> all = actions("missing", "/d/Gone.txt", "", Json::object(), id);
    all << actions("moved", "/d/Old.txt", "/e/New.txt", Json::object(), id)
        << actions("reconcile_summary", "", "", Json::object(), id);
    // The host stays alive, so a call that still got through would be recorded there. The
    // callbacks have to notice that the notifier is gone before they touch it.
    m_notifier.reset();
    for (const ToastAction &action : all)
        action.callback();
    EXPECT_EQ(itemsOf(QStringLiteral("/d/Gone.txt")), 1);
    EXPECT_FALSE(resolved(id));
    EXPECT_TRUE(m_host->flashes.isEmpty());
    EXPECT_TRUE(m_host->revealed.isEmpty());
    EXPECT_EQ(m_host->recycle_bin_opens + m_host->popover_opens, 0);
}

TEST_F(FileChangeActions, WithTheCanvasGoneTheHandlersStillSettleTheEntry)
{
    const qint64 workspace = addWorkspace(QStringLiteral("Desk"));
    insertItem(workspace, QStringLiteral("Gone"), QStringLiteral("/d/Gone.txt"));
    const qint64 id = openEntry("missing", "/d/Gone.txt");
    const QList<ToastAction> list = actions("missing", "/d/Gone.txt", "", Json::object(), id);
    // Now the other way round: the notifier lives on, although it was given a bare pointer to this
    // host.
    m_host.reset();
    // This button only asks the canvas, so without one it does nothing and writes no resolution
    // line. The single line counted below comes from "Remove icon".
    press(list, recycleBin());
    press(list, "Remove icon");
    // Removing the item and settling the entry happen in the database and need no canvas; only the
    // reload and the toast fall away.
    EXPECT_EQ(itemsOf(QStringLiteral("/d/Gone.txt")), 0);
    EXPECT_TRUE(resolved(id));
    const QStringList lines = resolveLines();
    ASSERT_EQ(lines.size(), 1);
    // Without a canvas no toast can be closed, and the log must say so.
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("toast_closed=False"))) << lines[0].toStdString();
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
