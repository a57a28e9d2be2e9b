/*
 * Checks that the undo of a recorded file change can be claimed once. The claim is a mark,
 * "undone": true, written into the JSON payload of the entry's row in file_change_events. The
 * tests record entries through the engine, claim them by id and read the stored text back with
 * plain SQL, so a refusal is also checked for what it leaves untouched.
 */
#include "support/worlds/engine_fixture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace KESTRUNE_TEST_FILE {

using Json = nlohmann::ordered_json;

namespace {

class HistoryUndoClaim : public kestrune::test::EngineFixture
{
protected:
    qint64 recordRemoval(const Json &payload)
    {
        return m_engine.record_file_change_event(QStringLiteral("app_auto_removed"), QStringLiteral("/apps/Tool.app"),
                                                 QString(), QStringLiteral("Removed"), QString(), {}, {}, &payload,
                                                 true);
    }

    // Gives the stored text itself, not parsed JSON, so key order and spacing count in the
    // comparisons.
    QString payloadText(qint64 id)
    {
        return scalar(QStringLiteral("SELECT payload_json FROM file_change_events WHERE id = ?"), {id}).toString();
    }
};

TEST_F(HistoryUndoClaim, OnlyTheFirstClaimSucceedsAndTheMarkGoesAfterTheOtherKeys)
{
    const Json payload = {{"snapshots", Json::array({{{"workspace_id", 1}, {"name", "Tool"}}})},
                          {"vf_links", Json::array()}};
    const qint64 id = recordRemoval(payload);
    const qint64 other = recordRemoval(payload);

    // The ordered Json keeps keys in the order they were written, so the mark must come after
    // vf_links, with exactly this spacing.
    const QString claimed =
        QStringLiteral(R"({"snapshots": [{"workspace_id": 1, "name": "Tool"}], "vf_links": [], "undone": true})");
    EXPECT_TRUE(m_engine.claim_file_change_undo(id));
    EXPECT_EQ(payloadText(id), claimed);
    // A payload whose mark is already true is refused, and its text stays as the first claim left
    // it.
    EXPECT_FALSE(m_engine.claim_file_change_undo(id));
    EXPECT_EQ(payloadText(id), claimed);

    // Another entry of the same program keeps its own undo.
    EXPECT_EQ(payloadText(other),
              QStringLiteral(R"({"snapshots": [{"workspace_id": 1, "name": "Tool"}], "vf_links": []})"));
    EXPECT_TRUE(m_engine.claim_file_change_undo(other));
}

TEST_F(HistoryUndoClaim, AnEmptyPayloadIsClaimedAndAFalseMarkIsTurnedInPlace)
{
    const qint64 empty = recordRemoval(Json::object());
    EXPECT_TRUE(m_engine.claim_file_change_undo(empty));
    EXPECT_EQ(payloadText(empty), QStringLiteral(R"({"undone": true})"));

    // A mark of false does not count as a claim: it becomes true and stays the first key.
    const qint64 unmarked = recordRemoval(Json{{"undone", false}, {"snapshots", Json::array()}});
    EXPECT_TRUE(m_engine.claim_file_change_undo(unmarked));
    EXPECT_EQ(payloadText(unmarked), QStringLiteral(R"({"undone": true, "snapshots": []})"));
}

TEST_F(HistoryUndoClaim, NothingIsClaimedForAMissingEntryOrAPayloadThatIsNoObject)
{
    EXPECT_FALSE(m_engine.claim_file_change_undo(0));
    EXPECT_FALSE(m_engine.claim_file_change_undo(4242));
    EXPECT_EQ(countRows(QStringLiteral("file_change_events")), 0);

    const qint64 id = recordRemoval(Json::object());
    // An array, broken JSON and empty text must each be refused without being repaired or
    // replaced.
    for (const QString &stored : {QStringLiteral("[1, 2]"), QStringLiteral("{not json"), QStringLiteral("")}) {
        SCOPED_TRACE(stored.toStdString());
        exec(QStringLiteral("UPDATE file_change_events SET payload_json = ? WHERE id = ?"), {stored, id});
        EXPECT_FALSE(m_engine.claim_file_change_undo(id));
        EXPECT_EQ(payloadText(id), stored);
    }
}

TEST_F(HistoryUndoClaim, TheClaimLeavesResolvedAndReadAlone)
{
    // Recorded with a null payload pointer; the claim must succeed all the same.
    const qint64 id = m_engine.record_file_change_event(QStringLiteral("app_auto_removed"), QStringLiteral("/a"),
                                                        QString(), QString(), QString(), {}, {}, nullptr, false);
    ASSERT_TRUE(m_engine.claim_file_change_undo(id));
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_resolved FROM file_change_events WHERE id = ?"), {id}).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_read FROM file_change_events WHERE id = ?"), {id}).toInt(), 0);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
