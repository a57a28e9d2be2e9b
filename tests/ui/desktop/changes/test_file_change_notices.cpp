// The notices of each sync-event kind on a real database: what is stored
// (texts, lists, payload text, open or resolved), the flight-log line, the
// toast or tray message the switches and the visibility test allow, and
// the bell recount. Bursts of renames run on an injected clock.

#include "core/sync/target_event.h"
#include "base/profile.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/desktop/changes/notifier_stage.h"

#include <gtest/gtest.h>

#include <QVariantMap>

#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::desktop::FileChangeNotifier;
using Json = nlohmann::ordered_json;

namespace {

// Holds one captured call of the tray sink. The fixture fills it with a braced list in the order
// title, message, icon, timeout, so reordering the fields breaks that append.
struct TrayMessage
{
    QString title;
    QString message;
    QSystemTrayIcon::MessageIcon icon;
    int timeout_ms;
};

// A retarget result as target sync sends it; a negative `changed` leaves it out.
Json retarget(qint64 changed, qint64 nested = 0, bool extension_changed = false)
{
    // A count of 0 and a left-out count are different payloads: retarget(0, 4) still carries
    // "changed": 0, while retarget(-1, 4) has no such key. The message rows below expect 5 icons
    // from both, so both shapes need to stay expressible here.
    Json payload = Json::object();
    if (changed >= 0)
        payload["changed"] = changed;
    payload["nested_count"] = nested;
    payload["extension_changed"] = extension_changed;
    return payload;
}

// Base of the fixtures in this file. It swaps the notifier's clock and tray output for members of
// the fixture, so a test controls time by adding to m_now and reads tray messages from m_tray,
// with no waiting and no real tray icon. GoogleTest builds a new fixture for each test and each
// parameter row, so neither time, messages nor burst state carry over.
class Notices : public kestrune::test::NotifierStage
{
protected:
    Notices()
    {
        // The lambda reads m_now at the moment of the call rather than copying it, so adding to
        // m_now between two sends is enough to move the notifier's time.
        m_notifier._set_clock([this] { return m_now; });
        m_notifier._set_tray_sink([this](const QString &title, const QString &message,
                                         QSystemTrayIcon::MessageIcon icon, int timeout_ms) {
            m_tray.append({title, message, icon, timeout_ms});
        });
    }

    // Feeds one event through the notifier's entry point, converting the JSON to a variant first.
    // With the default empty object the notifier gets no counts and no locations, which is how the
    // tests reach its fallbacks: one icon for a rename, a name found by the engine for a missing
    // target.
    void send(const QString &kind, const QString &old_path, const QString &new_path = QString(),
              const Json &payload = Json::object())
    {
        m_notifier.handle_sync_event(kind, old_path, new_path, core::to_variant(payload));
    }

    // Sets the application state that stands for "in front". Toasts are expected with Active; with
    // Inactive a missing target goes to the tray instead and the other kinds show nothing.
    void setFront(bool in_front) { m_state = in_front ? Qt::ApplicationActive : Qt::ApplicationInactive; }

    // Builds the "locations" part of a payload through ItemLocations::to_json, so the tests follow
    // its key names instead of spelling them out. Setting `silenced` marks the target as one the
    // user is not to be warned about, which stops missing and app_uninstalled but not restored.
    static Json locations(const QStringList &workspaces, const QStringList &folders = {},
                          const QString &primary_name = QString(), bool silenced = false)
    {
        core::ItemLocations where;
        where.workspaces = workspaces;
        where.virtual_folders = folders;
        where.primary_name = primary_name;
        where.silenced = silenced;
        Json payload = Json::object();
        payload["locations"] = where.to_json();
        return payload;
    }

    // Seconds on the injected clock. The start lies far above 0.0, the window end of a notifier
    // that has seen no rename, so a first event at 1000.0 can't fall inside a window by accident.
    double m_now = 1000.0;
    QList<TrayMessage> m_tray;
};

// Both paths share a folder, so going from one to the other is a plain rename, and the expected
// texts can name them by their last components, a.txt and b.txt.
const QString kA = QStringLiteral("/data/desk/a.txt");
const QString kB = QStringLiteral("/data/desk/b.txt");

// ---- renames, moves and their bursts ---------------------------------------------------

TEST_F(Notices, ARenameIsStoredResolvedWithItsPayloadInOrder)
{
    // The sent payload differs from the stored one on purpose. "affected_workspaces" and
    // "affected_virtual_folders" come back as "workspaces" and "virtual_folders", while "changed"
    // and "layer" are not stored at all.
    Json payload = retarget(1);
    payload["affected_workspaces"] = {"Work"};
    payload["affected_virtual_folders"] = {"Docs"};
    payload["custom_label_kept"] = Json::array({Json::object({{"table", "workspace_desktop_items"}, {"id", 4}})});
    payload["layer"] = 1;
    send(QStringLiteral("renamed"), kA, kB, payload);

    const auto stored = events();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].kind, QStringLiteral("renamed"));
    EXPECT_EQ(stored[0].title, QStringLiteral("Item Renamed"));
    // The expected subject comes from the same helper the user interface offers, called with
    // folders first and workspaces second. This test therefore pins the words after the subject,
    // and a change to the subject's own format does not fail it.
    const QString subject = ui::desktop::_format_subject(QStringLiteral("a.txt"), QStringList{QStringLiteral("Docs")},
                                                         QStringList{QStringLiteral("Work")});
    EXPECT_EQ(stored[0].message, subject + QStringLiteral(" was renamed to b.txt. Its icon was updated."));
    EXPECT_TRUE(stored[0].is_resolved);
    EXPECT_EQ(stored[0].workspaces_json, QStringLiteral(R"(["Work"])"));
    EXPECT_EQ(stored[0].virtual_folders_json, QStringLiteral(R"(["Docs"])"));
    // Compares the text byte for byte, so key order and the blanks after colons and commas are
    // part of the check. The order is that of the stored form, not of the sent payload, where
    // nested_count was set before extension_changed.
    EXPECT_EQ(stored[0].payload_json,
              QStringLiteral(R"({"workspaces": ["Work"], "virtual_folders": ["Docs"], "custom_label_kept": )"
                             R"([{"table": "workspace_desktop_items", "id": 4}], "extension_changed": false, )"
                             R"("nested_count": 0})"));
    ASSERT_EQ(m_host.toasts.size(), 1);
    const auto &toast = m_host.toasts[0];
    EXPECT_EQ(toast.options.timeout_ms, 8000);
    EXPECT_EQ(toast.options.severity, QStringLiteral("info"));
    EXPECT_EQ(toast.options.event_id, 0) << "a rename's toast is not bound";
    EXPECT_TRUE(toast.options.actions.has_value());
    EXPECT_EQ(eventLines(), QStringList{QStringLiteral("file_change_notify | kind=renamed count=1")});
    // The entry is stored resolved and the bell still shows 1, because an unread entry counts even
    // when it asks for nothing.
    EXPECT_EQ(m_badges, QList<int>{1});
    // The burst remembers the row it stored. A rename that joins later rewrites that row, so this
    // id has to be the one in the database.
    EXPECT_EQ(m_notifier._burst_last_event_id(), *stored[0].id);
}

// One rename or move and the texts it should produce. `count` is checked twice, against the burst
// counter and against the count in the flight-log line, which must agree.
struct MessageRow
{
    const char *name;
    const char *kind;
    Json payload;
    const char *title;
    QString message;
    int count;
};

// GoogleTest finds this overload by the argument's type, so it has to stay in the same namespace
// as the struct. Without it a failing row is printed as raw bytes instead of its name. The
// overloads for the other row types serve the same purpose.
void PrintTo(const MessageRow &row, std::ostream *os)
{
    *os << row.name;
}

class RenameMessages : public Notices, public ::testing::WithParamInterface<MessageRow>
{
};

TEST_P(RenameMessages, FirstMatchingTextWins)
{
    const MessageRow &row = GetParam();
    // Folder, base name and extension all differ between the two paths, so the expected text shows
    // which part was used: New.md for a rename, the whole /data/arch/New.md for a move of one
    // icon.
    send(QString::fromLatin1(row.kind), QStringLiteral("/data/desk/Old.txt"), QStringLiteral("/data/arch/New.md"),
         row.payload);
    const auto stored = events();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].kind, QString::fromLatin1(row.kind));
    EXPECT_EQ(stored[0].title, QString::fromUtf8(row.title));
    EXPECT_EQ(stored[0].message, row.message);
    EXPECT_EQ(m_notifier._burst_count(), row.count);
    EXPECT_EQ(eventLines(), QStringList{QStringLiteral("file_change_notify | kind=%1 count=%2")
                                            .arg(QString::fromLatin1(row.kind))
                                            .arg(row.count)});
}

// The rows cover how the icon count is found. With "changed" left out or 0 it is the nested count
// plus one, so 4 gives 5; a positive "changed" wins, so 7 beats 4 + 1; an empty payload gives 1.
// Above one icon both kinds share the text with "renamed" and the last component, and only the
// title tells a move apart. The row name becomes part of the test name, so it must be unique and
// free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Rows, RenameMessages,
    ::testing::Values(
        MessageRow{"move_names_the_whole_new_path", "moved", retarget(1), "Item Moved",
                   QStringLiteral("Old.txt was moved to /data/arch/New.md. Its icon was updated."), 1},
        MessageRow{"extension_note_after_one_blank", "renamed", retarget(1, 0, true), "Item Renamed",
                   QStringLiteral("Old.txt was renamed to New.md. Its icon was updated. "
                                  "It now opens with a different app."),
                   1},
        MessageRow{"nested_without_changed_counts_one_more", "renamed", retarget(-1, 4), "Item Renamed",
                   QStringLiteral("Old.txt was renamed to New.md \u2014 5 icons updated."), 5},
        MessageRow{"changed_zero_counts_the_same", "moved", retarget(0, 4), "Item Moved",
                   QStringLiteral("Old.txt was renamed to New.md \u2014 5 icons updated."), 5},
        MessageRow{"changed_wins_when_given", "renamed", retarget(7, 4), "Item Renamed",
                   QStringLiteral("Old.txt was renamed to New.md \u2014 7 icons updated."), 7},
        MessageRow{"empty_payload_counts_one", "renamed", Json::object(), "Item Renamed",
                   QStringLiteral("Old.txt was renamed to New.md. Its icon was updated."), 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Notices, RenamesCloserThanTheWindowMergeIntoOneEntry)
{
    send(QStringLiteral("renamed"), kA, kB, retarget(1));
    // The first event at 1000.0 keeps the window open until 1002.0, and 1001.5 lies inside it, so
    // the second event rewrites the first entry instead of adding one.
    m_now += 1.5;
    send(QStringLiteral("renamed"), QStringLiteral("/data/c.txt"), QStringLiteral("/data/d.txt"), retarget(1));

    const auto stored = events();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].title, QStringLiteral("Item Renamed"));
    EXPECT_EQ(stored[0].message, QStringLiteral("2 items on your desktops were renamed or moved. Icons updated."));
    EXPECT_EQ(stored[0].old_path, kA) << "the joining event's paths are stored nowhere";
    ASSERT_EQ(m_host.toasts.size(), 2);
    // Stops the test if the optional is empty, since the next line dereferences it.
    ASSERT_TRUE(m_host.toasts[1].options.actions.has_value());
    EXPECT_TRUE(m_host.toasts[1].options.actions->isEmpty()) << "a merged toast offers no actions";
    EXPECT_EQ(m_host.toasts[1].options.timeout_ms, 8000);
    EXPECT_EQ(m_host.toasts[1].message, stored[0].message);
    // Two recounts with the same result: the merge added no entry, so one unread entry remains.
    // The extra parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    EXPECT_EQ(m_badges, (QList<int>{1, 1}));
    EXPECT_EQ(eventLines().size(), 2) << "every event gets its line, merged or not";
}

TEST_F(Notices, TheWindowSlidesWithEveryEventThatJoins)
{
    // The events fall at 1000.0, 1001.9, 1003.8, 1005.7 and 1007.6. A window fixed at the first
    // event would close at 1002.0 and the third would start a new entry. The clock stays put after
    // the last send, so the final check can compare the window's end with m_now + 2.0.
    for (int i = 0; i < 5; ++i) {
        send(QStringLiteral("renamed"), kA + QString::number(i), kB + QString::number(i), retarget(1));
        if (i < 4)
            m_now += 1.9;
    }
    const auto stored = events();
    ASSERT_EQ(stored.size(), 1) << "the last came 7.6 s after the first";
    EXPECT_EQ(stored[0].message, QStringLiteral("5 items on your desktops were renamed or moved. Icons updated."));
    EXPECT_EQ(m_notifier._burst_count(), 5);
    EXPECT_DOUBLE_EQ(m_notifier._burst_window_until(), m_now + 2.0);
}

TEST_F(Notices, AnEventExactlyAtTheWindowsEndJoinsAndALaterOneStartsANewEntry)
{
    send(QStringLiteral("renamed"), kA, kB, retarget(1));
    // 1000.0 and 2.0 are exact in binary, so the event lands precisely on the window's end at
    // 1002.0. This pins the comparison as inclusive.
    m_now += 2.0;
    send(QStringLiteral("moved"), QStringLiteral("/data/c.txt"), QStringLiteral("/x/c.txt"), retarget(2));
    EXPECT_EQ(events().size(), 1);
    // The burst adds up icons, not events: 1 from the rename and 2 from the move.
    EXPECT_EQ(m_notifier._burst_count(), 3);

    // The joining move pushed the window's end to 1004.0. At 1004.001 the next event is just past
    // it, so it gets its own entry and the counter starts again at 1.
    m_now += 2.001;
    send(QStringLiteral("moved"), QStringLiteral("/data/e.txt"), QStringLiteral("/x/e.txt"), retarget(1));
    // Entries that share the same open or resolved state are expected newest first, so index 0 is
    // the later move and index 1 the finished burst.
    const auto stored = events();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].kind, QStringLiteral("moved"));
    EXPECT_EQ(stored[0].title, QStringLiteral("Item Moved"));
    EXPECT_EQ(stored[1].message, QStringLiteral("3 items on your desktops were renamed or moved. Icons updated."))
        << "the previous entry keeps its last texts";
    EXPECT_EQ(m_notifier._burst_count(), 1);
    EXPECT_EQ(m_notifier._burst_last_event_id(), *stored[0].id);
}

TEST_F(Notices, ARenameJoiningAMoveRetitlesItButKeepsItsKindPathsAndState)
{
    send(QStringLiteral("moved"), kA, QStringLiteral("/data/arch/a.txt"), retarget(1));
    // Marks the entry read straight in the engine, between the two events and without a recount by
    // the notifier. The second badge is therefore 0: the rewrite keeps the entry read, and a
    // resolved, read entry counts for nothing.
    m_engine.mark_all_file_change_events_read();
    m_now += 0.5;
    send(QStringLiteral("renamed"), kB, QStringLiteral("/data/desk/c.txt"), retarget(1));

    const auto stored = events();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].kind, QStringLiteral("moved"));
    // The title follows the event that joined last while the kind column keeps the first one, so
    // the two can disagree within one row. Code that needs the kind of a merged entry must not
    // take it from the title.
    EXPECT_EQ(stored[0].title, QStringLiteral("Item Renamed"));
    EXPECT_EQ(stored[0].old_path, kA);
    EXPECT_EQ(stored[0].new_path, QStringLiteral("/data/arch/a.txt"));
    EXPECT_TRUE(stored[0].is_read) << "the rewrite leaves a read entry read";
    EXPECT_TRUE(stored[0].is_resolved);
    EXPECT_EQ(m_badges, (QList<int>{1, 0}));
}

TEST_F(Notices, AFailedRewriteLeavesTheEntryAndTheBurstGoesOn)
{
    send(QStringLiteral("renamed"), kA, kB, retarget(1));
    // This SQLite trigger aborts an UPDATE that sets the title and leaves inserts and reads
    // working. It is created after the first send so that the entry itself can be stored and the
    // rewrite alone fails.
    exec(QStringLiteral("CREATE TRIGGER refuse_rewrite BEFORE UPDATE OF title ON file_change_events "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    m_now += 1.0;
    send(QStringLiteral("renamed"), kB, kA, retarget(1));

    const auto stored = events();
    ASSERT_EQ(stored.size(), 1);
    // The stored text stays that of the first rename, although the burst has moved on: the count
    // is 2, the window has slid, and the second toast and recount still happen. A failed rewrite
    // costs the merged text and nothing else.
    EXPECT_EQ(stored[0].message, QStringLiteral("a.txt was renamed to b.txt. Its icon was updated."));
    EXPECT_EQ(m_notifier._burst_count(), 2);
    EXPECT_DOUBLE_EQ(m_notifier._burst_window_until(), m_now + 2.0);
    EXPECT_EQ(m_host.toasts.size(), 2);
    EXPECT_EQ(m_badges.size(), 2);
}

TEST_F(Notices, AFailedStoreLeavesTheBurstAsItWas)
{
    // With the table gone the insert itself fails. No entry exists that a later rename could join,
    // so count and window must stay at their initial values, and with nothing stored there is no
    // toast and no recount.
    exec(QStringLiteral("DROP TABLE file_change_events"));
    send(QStringLiteral("renamed"), kA, kB, retarget(1));
    EXPECT_EQ(m_notifier._burst_count(), 0);
    EXPECT_EQ(m_notifier._burst_window_until(), 0.0);
    EXPECT_TRUE(m_host.toasts.isEmpty());
    EXPECT_TRUE(m_badges.isEmpty());
}

// One reason for showing nothing: a setting with the value to give it, and whether the application
// is in front.
struct QuietRow
{
    const char *name;
    const char *setting;
    const char *value;
    bool in_front;
};

void PrintTo(const QuietRow &row, std::ostream *os)
{
    *os << row.name;
}

class QuietRenames : public Notices, public ::testing::WithParamInterface<QuietRow>
{
};

TEST_P(QuietRenames, StillStoreMergeAndRecountButShowNothing)
{
    m_db->set_setting(QString::fromLatin1(GetParam().setting), QString::fromLatin1(GetParam().value));
    setFront(GetParam().in_front);
    send(QStringLiteral("renamed"), kA, kB, retarget(1));
    m_now += 1.0;
    send(QStringLiteral("moved"), kB, kA, retarget(1));
    // The rename and the move merge into one entry, and the program event is stored apart from
    // them. That makes two entries and a burst count of 2, but three recounts, one per event.
    send(QStringLiteral("app_retargeted"), QStringLiteral("/Applications/Old.app"),
         QStringLiteral("/Applications/New.app"));

    EXPECT_EQ(events().size(), 2);
    EXPECT_EQ(m_notifier._burst_count(), 2);
    EXPECT_EQ(m_badges.size(), 3);
    EXPECT_TRUE(m_host.toasts.isEmpty());
    EXPECT_TRUE(m_tray.isEmpty());
}

// The last row turns the updates switch on, so that being out of front is the only cause of
// silence there. The tray sink is in place in all three rows, so an empty tray list shows that
// updates are not passed on to the tray.
INSTANTIATE_TEST_SUITE_P(Rows, QuietRenames,
                         ::testing::Values(QuietRow{"updates_off", "notify_file_updates", "false", true},
                                           QuietRow{"master_off", "notify_file_changes", "false", true},
                                           QuietRow{"not_in_front", "notify_file_updates", "true", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Notices, ARetargetedProgramIsASeparateMoveThatLeavesTheBurstAlone)
{
    send(QStringLiteral("renamed"), kA, kB, retarget(1));
    // The burst's state is captured before the program event and compared afterwards. Window,
    // count and id must be unchanged, even though the event arrives within the open window.
    const double until = m_notifier._burst_window_until();
    const qint64 burst_id = m_notifier._burst_last_event_id();
    m_now += 0.5;
    // The payload claims three icons, but the expected text is the one for a single icon, the log
    // says count=1 and the stored payload is empty: the counts of a program's retarget are not
    // used. The kind is stored as "moved" under the title "Item Renamed", while the log line keeps
    // the kind that was sent.
    send(QStringLiteral("app_retargeted"), QStringLiteral("/Applications/Old.app"),
         QStringLiteral("/Applications/New.app"), retarget(3));

    const auto stored = events();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].kind, QStringLiteral("moved"));
    EXPECT_EQ(stored[0].title, QStringLiteral("Item Renamed"));
    EXPECT_EQ(stored[0].message, QStringLiteral("Old.app was moved to New.app. Its icon was updated."));
    EXPECT_EQ(stored[0].payload_json, QStringLiteral("{}"));
    EXPECT_EQ(stored[1].message, QStringLiteral("a.txt was renamed to b.txt. Its icon was updated."));
    EXPECT_EQ(m_notifier._burst_window_until(), until);
    EXPECT_EQ(m_notifier._burst_count(), 1);
    EXPECT_EQ(m_notifier._burst_last_event_id(), burst_id);
    ASSERT_EQ(m_host.toasts.size(), 2);
    EXPECT_EQ(m_host.toasts[1].options.timeout_ms, 6000);
    EXPECT_EQ(eventLines().last(), QStringLiteral("file_change_notify | kind=app_retargeted count=1"));
}

// ---- missing targets and gone programs ---------------------------------------------------

TEST_F(Notices, AMissingTargetIsAnOpenEntryWithAPersistentBoundWarning)
{
    send(QStringLiteral("missing"), kA, QString(), locations({QStringLiteral("Work")}, {}, QStringLiteral("Plan")));

    const auto stored = events();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].kind, QStringLiteral("missing"));
    EXPECT_FALSE(stored[0].is_resolved);
    EXPECT_EQ(stored[0].title, QStringLiteral("Item Missing"));
    EXPECT_EQ(stored[0].message, QStringLiteral("Plan was deleted or moved and can't be found."));
    EXPECT_EQ(stored[0].payload_json, QStringLiteral(R"({"workspaces": ["Work"], "virtual_folders": []})"));
    ASSERT_EQ(m_host.toasts.size(), 1);
    const auto &options = m_host.toasts[0].options;
    EXPECT_EQ(options.severity, QStringLiteral("warning"));
    // A timeout of 0 keeps the toast up until it is closed. It is bound to the entry's id and
    // path, which lets a later event for the same path close it, as the restored case does.
    EXPECT_EQ(options.timeout_ms, 0);
    EXPECT_EQ(options.event_id, *stored[0].id);
    EXPECT_EQ(options.event_path, kA);
    EXPECT_TRUE(m_tray.isEmpty());
    EXPECT_EQ(eventLines(), QStringList{QStringLiteral("file_change_notify | kind=missing count=1")});
    EXPECT_EQ(m_badges, QList<int>{1});
}

TEST_F(Notices, WithoutLocationsInThePayloadTheEngineNamesTheItem)
{
    const qint64 ws = addWorkspace(QStringLiteral("Studio"));
    // The payload has no locations, so both the name in the message and the workspace list have to
    // come from this icon. The icon's label differs from the file name, which shows that the label
    // is what is used.
    insertItem(ws, QStringLiteral("Quarterly"), kA);
    send(QStringLiteral("missing"), kA);
    const auto stored = events();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].message, QStringLiteral("Quarterly was deleted or moved and can't be found."));
    EXPECT_EQ(stored[0].workspaces_json, QStringLiteral(R"(["Studio"])"));
}

// `open_kind` and `open_path` describe an entry that already exists; `sent_kind` is then sent for
// kA. The path is a separate field because the mac rows store it in another letter case.
struct BlockRow
{
    const char *name;
    const char *open_kind;
    QString open_path;
    platform::PlatformProfile profile;
    const char *sent_kind;
};

void PrintTo(const BlockRow &row, std::ostream *os)
{
    *os << row.name;
}

class OpenEntriesBlock : public Notices, public ::testing::WithParamInterface<BlockRow>
{
};

TEST_P(OpenEntriesBlock, ASecondNoticeForThePath)
{
    // The profile applies as long as this object lives, so it has to be a named local that covers
    // both the recording and the send.
    const platform::ScopedProfile profile(GetParam().profile);
    // Records the open entry directly in the engine, past the notifier. The first entry thus
    // causes no toast, recount or log line, and anything found in those lists below would come
    // from the second event.
    m_engine.record_file_change_event(QString::fromLatin1(GetParam().open_kind), GetParam().open_path, {}, {}, {},
                                      {}, {}, nullptr, false);
    send(QString::fromLatin1(GetParam().sent_kind), kA, QString(), locations({QStringLiteral("Work")}));
    EXPECT_EQ(events().size(), 1);
    EXPECT_TRUE(m_host.toasts.isEmpty());
    EXPECT_TRUE(m_badges.isEmpty()) << "a dropped event does not recount";
    EXPECT_TRUE(eventLines().isEmpty());
}

// Any of the three open kinds blocks a later missing event, and an open relink offer also blocks
// app_uninstalled. On the mac profile an entry for the path in capitals blocks as well, because
// paths are compared there without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenEntriesBlock,
    ::testing::Values(
        BlockRow{"missing_then_missing", "missing", kA, platform::PlatformProfile::linux, "missing"},
        BlockRow{"uninstalled_then_missing", "app_uninstalled", kA, platform::PlatformProfile::linux, "missing"},
        BlockRow{"offer_then_missing", "relink_offer", kA, platform::PlatformProfile::linux, "missing"},
        BlockRow{"offer_then_uninstalled", "relink_offer", kA, platform::PlatformProfile::linux, "app_uninstalled"},
        BlockRow{"case_differs_on_mac", "missing", kA.toUpper(), platform::PlatformProfile::mac, "missing"},
        BlockRow{"case_differs_uninstalled_on_mac", "app_uninstalled", kA.toUpper(), platform::PlatformProfile::mac,
                 "app_uninstalled"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Notices, OnceTheOpenEntryIsResolvedTheNextEventStoresAgain)
{
    send(QStringLiteral("missing"), kA);
    // Only open entries block a repeat. Once this call resolves the first one, the same path is
    // news again and gets a second entry and a second toast.
    m_engine.resolve_file_change_events_for_path(kA);
    send(QStringLiteral("missing"), kA);
    EXPECT_EQ(events().size(), 2);
    EXPECT_EQ(m_host.toasts.size(), 2);
}

TEST_F(Notices, ASilencedTargetStoresNothingOnAnyPath)
{
    // The setting picks the branch for app_uninstalled: on removes the icons, off stores a
    // warning. The test sends with both values, plus a missing event, so all three branches meet a
    // silenced target.
    m_db->set_setting(QStringLiteral("auto_remove_uninstalled_apps"), QStringLiteral("true"));
    const qint64 ws = addWorkspace(QStringLiteral("Studio"));
    // Gives the removal something to remove. Without this icon the first app_uninstalled would do
    // nothing even if the silenced flag were ignored.
    insertItem(ws, QStringLiteral("Mail"), QStringLiteral("/Applications/Mail.app"), QStringLiteral("APP"));
    const Json silenced = locations({QStringLiteral("Work")}, {}, QString(), true);
    send(QStringLiteral("missing"), kA, QString(), silenced);
    send(QStringLiteral("app_uninstalled"), QStringLiteral("/Applications/Mail.app"), QString(), silenced);
    m_db->set_setting(QStringLiteral("auto_remove_uninstalled_apps"), QStringLiteral("false"));
    send(QStringLiteral("app_uninstalled"), QStringLiteral("/Applications/Mail.app"), QString(), silenced);

    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(countRows(QStringLiteral("workspace_desktop_items")), 1) << "silenced blocks the removal too";
    EXPECT_TRUE(m_badges.isEmpty());
    EXPECT_EQ(m_host.reloads, 0);
}

// `toasts` and `tray_messages` count the outcome of two events, one missing target and one
// uninstalled program, so the values are 0 or 2. `tray` tells whether a tray sink is installed.
struct OpenNoticeRow
{
    const char *name;
    QList<std::pair<QString, QString>> settings;
    bool in_front;
    bool tray;
    int toasts;
    int tray_messages;
};

void PrintTo(const OpenNoticeRow &row, std::ostream *os)
{
    *os << row.name;
}

class OpenNotices : public Notices, public ::testing::WithParamInterface<OpenNoticeRow>
{
};

TEST_P(OpenNotices, AreShownWhereTheSwitchesAndTheFrontAllow)
{
    const OpenNoticeRow &row = GetParam();
    for (const auto &[key, value] : row.settings)
        m_db->set_setting(key, value);
    setFront(row.in_front);
    // An empty sink plays a system without a tray icon. The notice is then dropped rather than
    // shown as a toast, while the entry and the recount remain.
    if (!row.tray)
        m_notifier._set_tray_sink({});
    send(QStringLiteral("missing"), kA);
    send(QStringLiteral("app_uninstalled"), QStringLiteral("/Applications/Mail.app"));

    const auto stored = events();
    ASSERT_EQ(stored.size(), 2) << "stored whatever the switches say";
    EXPECT_FALSE(stored[0].is_resolved);
    EXPECT_EQ(m_badges, (QList<int>{1, 2}));
    EXPECT_EQ(m_host.toasts.size(), row.toasts);
    ASSERT_EQ(m_tray.size(), row.tray_messages);
    for (const TrayMessage &message : m_tray) {
        EXPECT_EQ(message.icon, QSystemTrayIcon::Warning);
        EXPECT_EQ(message.timeout_ms, 8000);
    }
    if (row.tray_messages == 2) {
        EXPECT_EQ(m_tray[0].title, QStringLiteral("Item Missing"));
        EXPECT_EQ(m_tray[1].title, QStringLiteral("Program May Be Uninstalled"));
        // The engine names a target nothing uses by its last component.
        EXPECT_EQ(m_tray[1].message, QStringLiteral("Mail.app can't be found \u2014 it may have been uninstalled."));
    }
}

// The missing switch and the master switch each silence both notices, in front or not. The updates
// switch has no say here. A notice takes one way or the other, never both: toast in front, tray
// message out of front.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenNotices,
    ::testing::Values(OpenNoticeRow{"in_front_toasts", {}, true, true, 2, 0},
                      OpenNoticeRow{"not_in_front_goes_to_the_tray", {}, false, true, 0, 2},
                      OpenNoticeRow{"no_tray_icon_shows_nothing", {}, false, false, 0, 0},
                      OpenNoticeRow{"missing_switch_off", {{"notify_file_missing", "false"}}, true, true, 0, 0},
                      OpenNoticeRow{"missing_switch_off_not_in_front", {{"notify_file_missing", "false"}}, false, true, 0, 0},
                      OpenNoticeRow{"master_off", {{"notify_file_changes", "false"}}, false, true, 0, 0},
                      OpenNoticeRow{"updates_off_does_not_matter", {{"notify_file_updates", "false"}}, true, true, 2,
                                    0}),
    [](const auto &info) { return std::string(info.param.name); });

struct ProgramNameRow
{
    const char *name;
    QString path;
    QString primary_name;
    QString expected;
    // Defaults to linux, so a row names a profile only where the path rules of another platform
    // matter.
    platform::PlatformProfile profile = platform::PlatformProfile::linux;
};

void PrintTo(const ProgramNameRow &row, std::ostream *os)
{
    *os << row.name;
}

class ProgramNames : public Notices, public ::testing::WithParamInterface<ProgramNameRow>
{
};

TEST_P(ProgramNames, TheUninstalledMessageUsesThePlainName)
{
    const platform::ScopedProfile profile(GetParam().profile);
    send(QStringLiteral("app_uninstalled"), GetParam().path, QString(),
         locations({QStringLiteral("Work")}, {QStringLiteral("Tools")}, GetParam().primary_name));
    const auto stored = events();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].kind, QStringLiteral("app_uninstalled"));
    EXPECT_EQ(stored[0].message, GetParam().expected + QStringLiteral(" can't be found \u2014 it may have been uninstalled."));
    EXPECT_EQ(stored[0].payload_json, QStringLiteral(R"({"workspaces": ["Work"], "virtual_folders": ["Tools"]})"));
}

// Only the last suffix is cut, so tool.v2.bin gives tool.v2, and a leading dot does not start a
// suffix, so .tool stays whole. A primary name is taken as it is. The backslash separates folders
// on the windows profile only; elsewhere it belongs to the file name, so odd\name.bin becomes
// odd\name.
INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramNames,
    ::testing::Values(ProgramNameRow{"bundle_loses_its_suffix", "/Applications/Mail.app", {}, "Mail"},
                      ProgramNameRow{"only_the_last_suffix", "/opt/tool.v2.bin", {}, "tool.v2"},
                      ProgramNameRow{"no_suffix", "/usr/bin/gimp", {}, "gimp"},
                      ProgramNameRow{"dot_file_keeps_its_name", "/opt/.tool", {}, ".tool"},
                      ProgramNameRow{"primary_name_wins", "/Applications/Mail.app", "Apple Mail", "Apple Mail"},
                      ProgramNameRow{"windows_separators", "C:\\Program Files\\Tool\\tool.exe", {}, "tool",
                                     platform::PlatformProfile::windows},
                      ProgramNameRow{"backslash_is_a_letter_elsewhere", "/opt/odd\\name.bin", {}, "odd\\name"}),
    [](const auto &info) { return std::string(info.param.name); });

// Sets up one program with three traces: an icon in each of two workspaces and one link in a
// virtual folder. The automatic removal is switched on, so an app_uninstalled event for kApp
// should clear all three and keep enough to put them back.
class AutoRemoval : public Notices
{
protected:
    AutoRemoval()
    {
        m_db->set_setting(QStringLiteral("auto_remove_uninstalled_apps"), QStringLiteral("true"));
        const qint64 work = addWorkspace(QStringLiteral("Studio"));
        const qint64 home = addWorkspace(QStringLiteral("Garage"));
        m_first = insertItem(work, QStringLiteral("Mail"), kApp, QStringLiteral("APP"),
                             QStringLiteral("uuid-1"));
        // Gives the first icon a position and a dna value of its own, so the test can tell from
        // the snapshot that the real columns were copied rather than defaults.
        exec(QStringLiteral("UPDATE workspace_desktop_items SET pos_x = 120, pos_y = 260, dna = 'd' WHERE id = ?"),
             {m_first});
        insertItem(home, QStringLiteral("Mail"), kApp, QStringLiteral("APP"));
        const qint64 entry = insertEntry(kApp, QStringLiteral("Mail.app"), QStringLiteral("app"));
        m_folder = addFolder(work, QStringLiteral("Tools"));
        linkEntry(m_folder, entry, 3);
        m_entry = entry;
    }

    // The constructor body uses this member although it is declared further down. That works
    // because default member initializers run before the body.
    const QString kApp = QStringLiteral("/Applications/Mail.app");
    qint64 m_first = 0;
    qint64 m_folder = 0;
    qint64 m_entry = 0;
};

TEST_F(AutoRemoval, RemovesEveryIconAndLinkAndKeepsThemForUndo)
{
    // An open entry for the same path does not hold back a removal, unlike a second warning. The
    // removal gets its own entry and resolves this one.
    m_engine.record_file_change_event(QStringLiteral("app_uninstalled"), kApp, {}, {}, {}, {}, {}, nullptr, false);
    send(QStringLiteral("app_uninstalled"), kApp);

    EXPECT_EQ(countRows(QStringLiteral("workspace_desktop_items")), 0);
    EXPECT_EQ(countRows(QStringLiteral("virtual_folder_items")), 0);
    // One reload covers all removed icons and links together.
    EXPECT_EQ(m_host.reloads, 1);
    const auto stored = events();
    ASSERT_EQ(stored.size(), 2);
    for (const auto &event : stored)
        EXPECT_TRUE(event.is_resolved) << event.kind.toStdString() << ": the removal resolves the open entry";
    const core::FileChangeEvent removed = stored[0];
    EXPECT_EQ(removed.kind, QStringLiteral("app_auto_removed"));
    EXPECT_EQ(removed.old_path, kApp);
    EXPECT_EQ(removed.title, QStringLiteral("Uninstalled Program Removed"));
    EXPECT_EQ(removed.message, QStringLiteral("Mail was uninstalled \u2014 icon removed."));
    EXPECT_EQ(removed.workspaces_json, QStringLiteral("[]"));

    const Json payload = Json::parse(removed.payload_json.toStdString());
    std::vector<std::string> keys;
    for (const auto &item : payload.items())
        keys.push_back(item.key());
    // The ordered JSON type keeps keys as they appear in the stored text, so comparing the vectors
    // checks the order along with the names.
    EXPECT_EQ(keys, (std::vector<std::string>{"snapshots", "vf_links"}));
    ASSERT_EQ(payload["snapshots"].size(), 2u);
    std::vector<std::string> snapshot_keys;
    for (const auto &item : payload["snapshots"][0].items())
        snapshot_keys.push_back(item.key());
    EXPECT_EQ(snapshot_keys, (std::vector<std::string>{"workspace_id", "item_type", "name", "target_path", "pos_x",
                                                       "pos_y", "icon_path", "item_uuid", "vol_serial", "file_index",
                                                       "dna", "source_lnk_path"}));
    const Json &first = payload["snapshots"][0];
    EXPECT_EQ(first["pos_x"], 120);
    EXPECT_EQ(first["pos_y"], 260);
    EXPECT_EQ(first["item_uuid"], "uuid-1");
    EXPECT_EQ(first["dna"], "d");
    // A column without a value is written as null rather than left out, so each snapshot has the
    // full set of keys.
    EXPECT_TRUE(first["vol_serial"].is_null());
    // The link is kept with its folder, entry and manual order 3, plus the entry's path.
    EXPECT_EQ(payload["vf_links"],
              Json::array({Json::object({{"virtual_folder_id", m_folder},
                                         {"file_id", m_entry},
                                         {"manual_order", 3},
                                         {"original_path", kApp.toStdString()}})}));
    // The count adds icons and links: 2 + 1 = 3.
    EXPECT_EQ(eventLines(), QStringList{QStringLiteral("file_change_notify | kind=app_auto_removed count=3")});
    ASSERT_EQ(m_host.toasts.size(), 1);
    EXPECT_EQ(m_host.toasts[0].options.severity, QStringLiteral("info"));
    EXPECT_EQ(m_host.toasts[0].options.timeout_ms, 8000);
    EXPECT_EQ(m_host.toasts[0].options.event_id, 0);
    EXPECT_EQ(m_badges, QList<int>{1});
}

struct RemovalNoticeRow
{
    const char *name;
    const char *updates;
    bool in_front;
    int toasts;
};

void PrintTo(const RemovalNoticeRow &row, std::ostream *os)
{
    *os << row.name;
}

class AutoRemovalNotice : public AutoRemoval, public ::testing::WithParamInterface<RemovalNoticeRow>
{
};

TEST_P(AutoRemovalNotice, IsAnInfoToastOnlyWithUpdatesOnAndInFront)
{
    m_db->set_setting(QStringLiteral("notify_file_updates"), QString::fromLatin1(GetParam().updates));
    // The missing switch is on in all rows. A removal that followed it, as the uninstall warning
    // does, would show a toast in the updates_off row and fail there.
    m_db->set_setting(QStringLiteral("notify_file_missing"), QStringLiteral("true"));
    setFront(GetParam().in_front);
    send(QStringLiteral("app_uninstalled"), kApp);
    EXPECT_EQ(events().size(), 1);
    EXPECT_EQ(m_host.toasts.size(), GetParam().toasts);
    EXPECT_TRUE(m_tray.isEmpty()) << "a removal never goes to the tray";
}

INSTANTIATE_TEST_SUITE_P(Rows, AutoRemovalNotice,
                         ::testing::Values(RemovalNoticeRow{"updates_on_in_front", "true", true, 1},
                                           RemovalNoticeRow{"updates_off", "false", true, 0},
                                           RemovalNoticeRow{"not_in_front", "true", false, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AutoRemoval, WithNothingLeftToRemoveDoesNothingAtAll)
{
    // Clears icons and links beforehand, so the event finds nothing to remove. It must not fall
    // back to the uninstall warning either: no entry, reload or recount. The log reset that
    // follows keeps the lines of this preparation out of the last check.
    m_engine.remove_items_by_path(kApp);
    m_log.reset();
    send(QStringLiteral("app_uninstalled"), kApp);
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(m_host.toasts.isEmpty());
    EXPECT_TRUE(m_badges.isEmpty());
    EXPECT_EQ(m_host.reloads, 0);
    EXPECT_TRUE(eventLines().isEmpty());
}

// ---- restored targets, relink offers and the start-up summary --------------------------

TEST_F(Notices, ARestoredTargetClosesItsWarningAndConfirms)
{
    send(QStringLiteral("missing"), kA);
    // Resolves the warning in the engine before the restored event is sent, so both entries are
    // resolved when they are read. The log is then reset to leave only the lines of the restored
    // event.
    m_engine.resolve_file_change_events_for_path(kA);
    m_log.reset();
    send(QStringLiteral("restored"), kA, kA, locations({QStringLiteral("Work")}, {}, QStringLiteral("Plan"), true));

    const auto stored = events();
    ASSERT_EQ(stored.size(), 2) << "a silenced target is reported like any other";
    EXPECT_EQ(stored[0].kind, QStringLiteral("restored"));
    EXPECT_TRUE(stored[0].is_resolved);
    EXPECT_EQ(stored[0].old_path, kA);
    EXPECT_EQ(stored[0].new_path, kA);
    EXPECT_EQ(stored[0].title, QStringLiteral("Item Restored"));
    EXPECT_EQ(stored[0].message, QStringLiteral("Plan is back. Its icon works again."));
    EXPECT_EQ(stored[0].payload_json, QStringLiteral("{}"));
    ASSERT_EQ(m_host.dismissals.size(), 1);
    // The warning's toast is closed by path, with 0 in place of an entry id, which is why the log
    // line below says id=0. The notify line is expected before the resolve line.
    EXPECT_EQ(m_host.dismissals[0], std::make_pair(qint64(0), kA));
    EXPECT_EQ(eventLines(), (QStringList{QStringLiteral("file_change_notify | kind=restored count=1"),
                                         QStringLiteral("file_change_resolve | id=0 via=restore toast_closed=True")}));
    ASSERT_EQ(m_host.toasts.size(), 2);
    const auto &options = m_host.toasts[1].options;
    EXPECT_EQ(options.severity, QStringLiteral("success"));
    EXPECT_EQ(options.timeout_ms, 6000);
    ASSERT_TRUE(options.actions.has_value());
    EXPECT_TRUE(options.actions->isEmpty());
    EXPECT_EQ(options.event_id, 0);
    EXPECT_TRUE(options.event_path.isEmpty());
}

TEST_F(Notices, ARestoredTargetShowsNothingWithUpdatesOffOrOutOfFront)
{
    // The first event has the switch off while in front, the second has the switch on while out of
    // front. Either condition alone is enough to keep the confirmation away; both entries are
    // still stored and recounted.
    m_db->set_setting(QStringLiteral("notify_file_updates"), QStringLiteral("false"));
    send(QStringLiteral("restored"), kA, kA);
    m_db->set_setting(QStringLiteral("notify_file_updates"), QStringLiteral("true"));
    setFront(false);
    send(QStringLiteral("restored"), kB, kB);
    EXPECT_EQ(events().size(), 2);
    EXPECT_TRUE(m_host.toasts.isEmpty());
    EXPECT_TRUE(m_tray.isEmpty());
    EXPECT_EQ(m_badges.size(), 2);
}

TEST_F(Notices, ARelinkOfferIsAnOpenQuestionBoundToItsEntry)
{
    Json offer = Json::object();
    offer["score"] = 87;
    offer["name"] = "Budget";
    send(QStringLiteral("relink_offer"), kA, kB, offer);
    // A second offer for the same missing path, this time without a payload. It is stored despite
    // the open first one, and the gaps are filled with score 0 and the last component of the old
    // path, a.txt. Being newer, it is at index 0 below.
    send(QStringLiteral("relink_offer"), kA, QStringLiteral("/data/c.txt"));

    const auto stored = events();
    ASSERT_EQ(stored.size(), 2) << "every offer is stored";
    EXPECT_FALSE(stored[1].is_resolved);
    EXPECT_EQ(stored[1].new_path, kB);
    EXPECT_EQ(stored[1].title, QStringLiteral("Match Found"));
    EXPECT_EQ(stored[1].message, QStringLiteral("This looks like your missing Budget (87% match). Relink the old icon "
                                                "instead of adding a new one?"));
    EXPECT_EQ(stored[1].payload_json, QStringLiteral(R"({"score": 87, "name": "Budget"})"));
    EXPECT_EQ(stored[0].payload_json, QStringLiteral(R"({"score": 0, "name": "a.txt"})"));
    EXPECT_TRUE(stored[0].message.contains(QLatin1String("missing a.txt (0% match)")));
    ASSERT_EQ(m_host.toasts.size(), 2);
    const auto &options = m_host.toasts[0].options;
    EXPECT_EQ(options.severity, QStringLiteral("question"));
    EXPECT_EQ(options.timeout_ms, 0);
    EXPECT_EQ(options.event_id, *stored[1].id);
    EXPECT_EQ(options.event_path, kA);
    EXPECT_EQ(m_badges, (QList<int>{1, 2}));
}

struct OfferSwitchRow
{
    const char *name;
    const char *key;
    bool in_front;
    int toasts;
};

void PrintTo(const OfferSwitchRow &row, std::ostream *os)
{
    *os << row.name;
}

class OfferSwitches : public Notices, public ::testing::WithParamInterface<OfferSwitchRow>
{
};

TEST_P(OfferSwitches, OnlyTheMasterSwitchAndTheFrontGateAnOffer)
{
    m_db->set_setting(QString::fromLatin1(GetParam().key), QStringLiteral("false"));
    setFront(GetParam().in_front);
    send(QStringLiteral("relink_offer"), kA, kB);
    EXPECT_EQ(events().size(), 1);
    EXPECT_EQ(m_badges, QList<int>{1});
    EXPECT_EQ(m_host.toasts.size(), GetParam().toasts);
    EXPECT_TRUE(m_tray.isEmpty()) << "an offer never goes to the tray";
}

// The setting named in a row is turned off. In the last row that is the updates switch, which the
// second row shows to have no effect on offers, so the missing toast there is due to the front
// alone.
INSTANTIATE_TEST_SUITE_P(Rows, OfferSwitches,
                         ::testing::Values(OfferSwitchRow{"master_off", "notify_file_changes", true, 0},
                                           OfferSwitchRow{"updates_off", "notify_file_updates", true, 1},
                                           OfferSwitchRow{"missing_off", "notify_file_missing", true, 1},
                                           OfferSwitchRow{"not_in_front", "notify_file_updates", false, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

// Builds the payload of a start-up summary. The moves are all alike because the tests check only
// how many there were. The optional extra entry has no target_path, to check that such an item is
// skipped and not counted.
Json summary(int updated, const QStringList &missing_targets, bool add_entry_without_target = false)
{
    Json moves = Json::array();
    for (int i = 0; i < updated; ++i)
        moves.push_back(Json::object({{"old_path", "/o"}, {"new_path", "/n"}}));
    Json lost = Json::array();
    for (const QString &target : missing_targets)
        lost.push_back(Json::object({{"target_path", target.toStdString()}, {"item_type", "FILE"}}));
    if (add_entry_without_target)
        lost.push_back(Json::object({{"item_type", "FILE"}}));
    Json payload = Json::object();
    payload["updated"] = std::move(moves);
    payload["missing"] = std::move(lost);
    return payload;
}

TEST_F(Notices, TheSummaryStoresOnlyNewlyMissingTargetsAndCountsThem)
{
    const QString known = QStringLiteral("/data/known.txt");
    const QString quiet = QStringLiteral("/data/quiet.txt");
    const QString fresh = QStringLiteral("/data/fresh.txt");
    // Of the four items reported missing, this one already has an open entry, `quiet` is silenced
    // and one has no path. Only `fresh` is new, so the text says 1 missing and the table holds
    // three entries: known, fresh and the summary.
    m_engine.record_file_change_event(QStringLiteral("missing"), known, {}, {}, {}, {}, {}, nullptr, false);
    const qint64 ws = addWorkspace(QStringLiteral("Studio"));
    const qint64 silenced = insertItem(ws, QStringLiteral("Quiet"), quiet);
    // An icon is silenced for a particular path: the column holds the target it was silenced for,
    // here its current one.
    exec(QStringLiteral("UPDATE workspace_desktop_items SET missing_silenced_path = ? WHERE id = ?"),
         {quiet, silenced});
    insertItem(ws, QStringLiteral("Fresh"), fresh);

    send(QStringLiteral("reconcile_summary"), QString(), QString(), summary(0, {known, quiet, fresh}, true));
    // The summary tests check this before they read any result, while the other kinds are read
    // right after the send. Keep it in front of the checks in new summary tests.
    ASSERT_TRUE(summariesHandled());

    const auto stored = events();
    ASSERT_EQ(stored.size(), 3);
    const auto opened = std::find_if(stored.begin(), stored.end(), [&](const auto &e) { return e.old_path == fresh; });
    ASSERT_NE(opened, stored.end());
    EXPECT_EQ(opened->kind, QStringLiteral("missing"));
    EXPECT_FALSE(opened->is_resolved);
    EXPECT_EQ(opened->message, QStringLiteral("Fresh was deleted or moved and can't be found."));
    EXPECT_EQ(opened->workspaces_json, QStringLiteral(R"(["Studio"])"));
    // Entries opened by a summary carry an empty payload, unlike those from a single missing
    // event, which store the workspaces and folders there. The workspace column is filled in both
    // cases.
    EXPECT_EQ(opened->payload_json, QStringLiteral("{}"));
    // The summary was stored last and yet is read from the end of the list: it is resolved, while
    // the two missing entries are open and come before it.
    const core::FileChangeEvent &closing = stored.last();
    EXPECT_EQ(closing.kind, QStringLiteral("reconcile_summary"));
    EXPECT_TRUE(closing.is_resolved);
    EXPECT_TRUE(closing.old_path.isEmpty());
    EXPECT_EQ(closing.title, QStringLiteral("While Kestrune Was Closed"));
    EXPECT_EQ(closing.message, QStringLiteral("While Kestrune was closed: 0 item(s) updated, 1 missing."));
    // The newly opened entry gets no log line or toast of its own; the summary speaks for all of
    // them.
    EXPECT_EQ(eventLines(), QStringList{QStringLiteral("file_change_notify | kind=reconcile_summary count=1")});
    ASSERT_EQ(m_host.toasts.size(), 1);
    EXPECT_EQ(m_host.toasts[0].options.event_id, *closing.id);
    EXPECT_TRUE(m_host.toasts[0].options.event_path.isEmpty());
}

TEST_F(Notices, ASummaryWithNothingNewStoresNothingButRecounts)
{
    m_engine.record_file_change_event(QStringLiteral("missing"), kA, {}, {}, {}, {}, {}, nullptr, false);
    send(QStringLiteral("reconcile_summary"), QString(), QString(), summary(0, {kA}));
    ASSERT_TRUE(summariesHandled());
    EXPECT_EQ(events().size(), 1);
    EXPECT_TRUE(m_host.toasts.isEmpty());
    EXPECT_TRUE(eventLines().isEmpty());
    // The recount happens although nothing was stored, and finds the one entry that was open
    // before.
    EXPECT_EQ(m_badges, QList<int>{1});
}

// One start-up summary and its expected notice. An empty `toast` means that none may appear;
// otherwise it holds severity and timeout, where 0 stays until closed.
struct SummaryRow
{
    const char *name;
    int updated;
    int missing;
    bool in_front;
    const char *missing_switch;
    const char *updates_switch;
    std::optional<std::pair<const char *, int>> toast; // severity, timeout
    int tray_messages;
};

void PrintTo(const SummaryRow &row, std::ostream *os)
{
    *os << row.name;
}

class SummaryNotices : public Notices, public ::testing::WithParamInterface<SummaryRow>
{
};

TEST_P(SummaryNotices, FollowTheCountsTheSwitchesAndTheFront)
{
    const SummaryRow &row = GetParam();
    m_db->set_setting(QStringLiteral("notify_file_missing"), QString::fromLatin1(row.missing_switch));
    m_db->set_setting(QStringLiteral("notify_file_updates"), QString::fromLatin1(row.updates_switch));
    setFront(row.in_front);
    QStringList targets;
    // Numbers the paths so that they differ. Equal paths would count as one target already open,
    // and the expected number of entries would no longer fit.
    for (int i = 0; i < row.missing; ++i)
        targets << QStringLiteral("/data/gone-%1.txt").arg(i);
    send(QStringLiteral("reconcile_summary"), QString(), QString(), summary(row.updated, targets));
    ASSERT_TRUE(summariesHandled());

    EXPECT_EQ(events().size(), row.missing + 1);
    // The log count covers updated and missing together, for example 2 + 1 = 3, even when the
    // switches allow no notice.
    EXPECT_EQ(eventLines(), QStringList{QStringLiteral("file_change_notify | kind=reconcile_summary count=%1")
                                            .arg(row.updated + row.missing)});
    if (row.toast) {
        ASSERT_EQ(m_host.toasts.size(), 1);
        EXPECT_EQ(m_host.toasts[0].options.severity, QString::fromLatin1(row.toast->first));
        EXPECT_EQ(m_host.toasts[0].options.timeout_ms, row.toast->second);
    } else {
        EXPECT_TRUE(m_host.toasts.isEmpty());
    }
    ASSERT_EQ(m_tray.size(), row.tray_messages);
    if (!m_tray.isEmpty()) {
        EXPECT_EQ(m_tray[0].title, QStringLiteral("While Kestrune Was Closed"));
        EXPECT_EQ(m_tray[0].icon, QSystemTrayIcon::Warning);
        EXPECT_EQ(m_tray[0].timeout_ms, 8000);
    }
    EXPECT_EQ(m_badges, QList<int>{row.missing + 1}) << "open entries and the unread summary";
}

// Missing targets decide the severity, the switches decide whether anything shows. With 2 updated
// and 1 missing, the updates switch alone lets the toast through and it is still a warning that
// stays. With nothing updated, the missing switch off means silence. Out of front, missing targets
// lead to one tray message, while a summary of updates alone shows nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, SummaryNotices,
    ::testing::Values(
        SummaryRow{"missing_in_front_warns_and_stays", 0, 2, true, "true", "true", std::pair{"warning", 0}, 0},
        SummaryRow{"updated_only_in_front_informs", 3, 0, true, "true", "true", std::pair{"info", 8000}, 0},
        SummaryRow{"both_with_missing_off_still_warns", 2, 1, true, "false", "true", std::pair{"warning", 0}, 0},
        SummaryRow{"missing_off_updated_none", 0, 1, true, "false", "true", std::nullopt, 0},
        SummaryRow{"updated_only_with_updates_off", 2, 0, true, "true", "false", std::nullopt, 0},
        SummaryRow{"missing_out_of_front_goes_to_the_tray", 1, 1, false, "true", "true", std::nullopt, 1},
        SummaryRow{"missing_out_of_front_with_missing_off", 0, 1, false, "false", "true", std::nullopt, 0},
        SummaryRow{"updated_only_out_of_front_shows_nothing", 4, 0, false, "true", "true", std::nullopt, 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
