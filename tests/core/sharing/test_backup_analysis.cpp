// The analysis of files made to hurt it: which one workspace a folder, an
// item, an entry or a rule lands in when the file's keys repeat, free names
// for many workspaces of one name, and a stop that ends the analysis (and
// the reader that runs it) at its next check.

#include "core/sharing/backup.h"
#include "core/sharing/backup_analysis_index.h"
#include "core/sharing/backup_values.h"
#include "core/sharing/import_reader.h"
#include "core/sharing/work_watch.h"
#include "support/logs/category_log.h"
#include "support/worlds/engine_fixture.h"
#include "support/event_wait.h"
#include "support/worlds/hostile_workspace_files.h"

#include <QFile>

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using json = nlohmann::ordered_json;
using Diffs = std::optional<QList<core::WorkspaceDiff>>;

class Analysis : public test::EngineFixture
{
protected:
    Analysis() { exec(QStringLiteral("DELETE FROM workspaces")); }

    QString path(const char *name) const { return m_dir + QLatin1Char('/') + QString::fromLatin1(name); }

    Diffs analyse(const json &document, core::WorkWatch *watch = nullptr)
    {
        return m_backup.analyze_kestrune_document(document, path("in.kestrune"), watch);
    }

    QString hostile(const QByteArray &bytes)
    {
        const QString file = path("hostile.kestrune");
        EXPECT_TRUE(test::write_bytes(file, bytes));
        return file;
    }

    core::BackupManager m_backup{m_db};
};

// Where the item named "it" landed: the index of the one diff that holds
// it, -1 for none, -2 when more than one does.
int landed_in(const QList<core::WorkspaceDiff> &diffs)
{
    int found = -1;
    for (int i = 0; i < diffs.size(); ++i)
        for (const json &item : diffs.at(i).to_add)
            if (item.value("name", "") == "it")
                found = found == -1 ? i : -2;
    return found;
}

// One desktop item against the workspaces of a file: it lands in one
// workspace at most, by its uuid first, then by its id; a key that several
// workspaces share cannot say which.
TEST_F(Analysis, EachItemLandsInOneWorkspaceByItsUuidThenItsId)
{
    const struct
    {
        const char *name;
        const char *workspaces;
        const char *item;
        int workspace; // -1: none
    } rows[] = {
        {"uuid", R"([{"id": 1, "uuid": "a"}, {"id": 2, "uuid": "b"}])", R"({"workspace_uuid": "b"})", 1},
        {"id", R"([{"id": 1, "uuid": "a"}, {"id": 2, "uuid": "b"}])", R"({"workspace_id": 2})", 1},
        {"both_agree", R"([{"id": 1, "uuid": "a"}, {"id": 2, "uuid": "b"}])",
         R"({"workspace_uuid": "a", "workspace_id": 1})", 0},
        {"uuid_before_id", R"([{"id": 1, "uuid": "a"}, {"id": 2, "uuid": "b"}])",
         R"({"workspace_uuid": "a", "workspace_id": 2})", 0},
        {"unknown_uuid_then_id", R"([{"id": 1, "uuid": "a"}, {"id": 2, "uuid": "b"}])",
         R"({"workspace_uuid": "z", "workspace_id": 2})", 1},
        {"shared_id_links_nothing", R"([{"id": 1, "uuid": "a"}, {"id": 1, "uuid": "b"}])", R"({"workspace_id": 1})", -1},
        {"shared_id_by_uuid", R"([{"id": 1, "uuid": "a"}, {"id": 1, "uuid": "b"}])",
         R"({"workspace_uuid": "b", "workspace_id": 1})", 1},
        {"shared_id_without_uuids", R"([{"id": 1}, {"id": 1}, {"id": 2}])", R"({"workspace_id": 1})", -1},
        {"shared_uuid_names_the_first", R"([{"id": 1, "uuid": "a"}, {"id": 2, "uuid": "a"}])",
         R"({"workspace_uuid": "a"})", 0},
        {"shared_uuid_before_id", R"([{"id": 1, "uuid": "a"}, {"id": 2, "uuid": "a"}])",
         R"({"workspace_uuid": "a", "workspace_id": 2})", 0},
        {"trimmed_uuid", R"([{"id": 1, "uuid": " a "}])", R"({"workspace_uuid": "a"})", 0},
        {"uuid_is_exact", R"([{"id": 1, "uuid": "a"}])", R"({"workspace_uuid": "A"})", -1},
        {"uuid_number_as_text", R"([{"uuid": 5}])", R"({"workspace_uuid": "5"})", 0},
        {"uuid_number_is_no_text", R"([{"uuid": 5}])", R"({"workspace_uuid": 5})", -1},
        {"id_float_equals_integer", R"([{"id": 3}])", R"({"workspace_id": 3.0})", 0},
        {"id_text_is_not_a_number", R"([{"id": 3}])", R"({"workspace_id": "3"})", -1},
        {"id_true_is_not_one", R"([{"id": 1}])", R"({"workspace_id": true})", -1},
        {"null_id_links_nothing", R"([{"id": null}])", R"({"workspace_id": null})", -1},
        {"no_keys", R"([{"id": 1, "uuid": "a"}])", R"({})", -1},
    };
    for (const auto &row : rows) {
        json item = json::parse(row.item);
        item["name"] = "it";
        const Diffs diffs = analyse(json{{"format", "kestrune_workspace"},
                                         {"workspaces", json::parse(row.workspaces)},
                                         {"desktop_items", json::array({item})}});
        ASSERT_TRUE(diffs) << row.name;
        EXPECT_EQ(landed_in(*diffs), row.workspace) << row.name;
    }
}

// Folders link as items do; an entry or a rule follows its folder's id,
// which folders of two workspaces cannot share.
TEST_F(Analysis, EntriesAndRulesFollowTheOneWorkspaceOfTheirFolder)
{
    const Diffs diffs = analyse(json::parse(R"({"format": "kestrune_backup",
        "workspaces": [{"id": 1, "name": "A"}, {"id": 1, "name": "B"}, {"id": 2, "name": "C"}, {"id": 3, "name": "D"}],
        "virtual_folders": [{"id": 10, "workspace_id": 1}, {"id": 20, "workspace_id": 2}, {"id": 20, "workspace_id": 2},
                            {"id": 30, "workspace_id": 2}, {"id": 30, "workspace_id": 3}],
        "virtual_folder_items": [{"virtual_folder_id": 10, "original_path": "/a"},
                                 {"virtual_folder_id": 20, "original_path": "/c"},
                                 {"virtual_folder_id": 30, "original_path": "/shared"}],
        "smart_rules": [{"virtual_folder_id": 20.0, "field": "name"}, {"virtual_folder_id": 30, "field": "name"}]})"));
    ASSERT_TRUE(diffs);
    ASSERT_EQ(diffs->size(), 4);
    EXPECT_TRUE(diffs->at(0).virtual_folders.empty()) << "an id two workspaces share links no folder";
    EXPECT_TRUE(diffs->at(1).virtual_folders.empty());
    EXPECT_EQ(diffs->at(2).virtual_folders.size(), 3u);
    ASSERT_EQ(diffs->at(2).virtual_folder_items.size(), 1u) << "two folders of one workspace with one id: once";
    EXPECT_EQ(diffs->at(2).virtual_folder_items[0]["original_path"], "/c");
    EXPECT_EQ(diffs->at(2).smart_rules.size(), 1u);
    EXPECT_EQ(diffs->at(3).virtual_folders.size(), 1u);
    EXPECT_TRUE(diffs->at(3).virtual_folder_items.empty()) << "folders of two workspaces with one id: neither";
    EXPECT_TRUE(diffs->at(3).smart_rules.empty());
}

// The file that took 9.5 GiB: its items name an id that every workspace
// carries, so they land nowhere. Given each item's uuid, each lands once.
TEST_F(Analysis, AFileWhoseWorkspacesShareOneIdGivesEachItemOneWorkspace)
{
    const QString file = hostile(test::shared_id_workspace_file());
    const Diffs shared = m_backup.analyze_kestrune_file(file);
    ASSERT_TRUE(shared);
    ASSERT_EQ(shared->size(), 1000);
    for (const core::WorkspaceDiff &diff : *shared)
        ASSERT_TRUE(diff.to_add.empty()) << diff.resolved_name.toStdString();

    hostile(test::shared_id_workspace_file(1000, 10000, true));
    const Diffs linked = m_backup.analyze_kestrune_file(file);
    ASSERT_TRUE(linked);
    ASSERT_EQ(linked->size(), 1000);
    for (int i = 0; i < linked->size(); ++i) {
        const json &items = linked->at(i).to_add;
        ASSERT_EQ(items.size(), 10u) << i;
        for (const json &item : items)
            ASSERT_EQ(item["id"].get<int>() % 1000, i) << "the workspace its uuid names";
    }
}

// Free names continue where the last search for their base ended: the same
// names as the rule gives, one at a time.
TEST(AnalysisNames, FreeNamesAreThoseTheRuleGivesOneAfterAnother)
{
    const QStringList taken{QStringLiteral("work"), QStringLiteral("work (3)"), QStringLiteral("Home (2)")};
    const QStringList desired{QStringLiteral("Work"), QStringLiteral("work"), QStringLiteral(" WORK "),
                              QStringLiteral("Work (2)"), QStringLiteral("Home"), QStringLiteral("home"),
                              QStringLiteral("home"), QStringLiteral(""), QStringLiteral("Workspace"),
                              QStringLiteral("Work"), QStringLiteral("Büro"), QStringLiteral("BÜRO")};
    core::FreeNames names;
    QSet<QString> lowered;
    for (const QString &name : taken) {
        names.take(name);
        lowered.insert(core::text_lower(name));
    }
    for (const QString &name : desired) {
        const QString expected = core::BackupManager::_disambiguate_name(name, lowered);
        EXPECT_EQ(names.claim(name), expected) << name.toStdString();
        lowered.insert(core::text_lower(expected));
    }
}

// 1.3 MB of {"name":"x"}: every workspace gets the next free number.
TEST_F(Analysis, ManyWorkspacesOfOneNameAreNumberedInFileOrder)
{
    const int count = test::same_name_workspace_count();
    const Diffs diffs = m_backup.analyze_kestrune_file(hostile(test::same_name_workspace_file()));
    ASSERT_TRUE(diffs);
    ASSERT_EQ(diffs->size(), count);
    ASSERT_GT(count, 90000);
    EXPECT_EQ(diffs->at(0).resolved_name, QStringLiteral("x"));
    for (int i = 1; i < count; ++i)
        ASSERT_EQ(diffs->at(i).resolved_name, QStringLiteral("x (%1)").arg(i + 1));
}

// Asked to stop at its first report past the start, the analysis ends at
// its next check: no result, no log line, no report after the stop.
TEST_F(Analysis, AStopEndsTheAnalysisAtItsNextCheck)
{
    const json document = json::parse(test::same_name_workspace_file().toStdString());
    core::WorkWatch watch;
    int stopped_at = -1;
    int reports_after = 0;
    watch.set_listener([&](int percent) {
        if (stopped_at >= 0) {
            ++reports_after;
        } else if (percent > 0) {
            stopped_at = percent;
            watch.stop();
        }
    });
    const test::CategoryLog log("kestrune.core.backup");
    EXPECT_FALSE(analyse(document, &watch));
    EXPECT_GT(stopped_at, 0) << "the analysis reported how far it got";
    EXPECT_EQ(reports_after, 0);
    EXPECT_TRUE(log.captured().isEmpty()) << log.captured().join(QLatin1Char('\n')).toStdString();
}

TEST_F(Analysis, ProgressRisesToAHundred)
{
    core::WorkWatch watch;
    QList<int> heard;
    watch.set_listener([&](int percent) { heard << percent; });
    ASSERT_TRUE(analyse(json::parse(test::shared_id_workspace_file(1000, 10000, true).toStdString()), &watch));
    ASSERT_GT(heard.size(), 10);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    EXPECT_EQ(heard.constLast(), 100);
}

// The reader's worker runs the analysis after the read, as the dock's does.
class AnalysisReader : public Analysis
{
protected:
    struct Run
    {
        std::atomic_bool finished{false};
        std::atomic_bool gave_diffs{false};
    };

    void start(core::ImportFileReader &reader, const QString &file)
    {
        m_watch = std::make_shared<core::WorkWatch>();
        reader.read(
            file, &m_asker, [this](const QString &, const core::ImportRead &) { m_delivered = true; },
            [db = m_db, watch = m_watch, run = m_run](const QString &read_path, core::ImportRead &read) {
                const Diffs diffs =
                    core::BackupManager(db).analyze_kestrune_document(std::move(*read.document), read_path, watch.get());
                read.document.reset();
                run->gave_diffs = diffs.has_value();
                run->finished = true;
            },
            m_watch, [this](int percent) { m_percent = percent; });
    }

    // Until the analysis has got past its start.
    bool running() { return test::run_events_until([this] { return m_percent > 0; }, 60000); }

    QObject m_asker;
    std::shared_ptr<core::WorkWatch> m_watch;
    std::shared_ptr<Run> m_run = std::make_shared<Run>();
    int m_percent = -1;
    bool m_delivered = false;
};

// Stopped by the one waiting, the analysis ends without its result and the
// read is not handed back; the worker is free for the next file.
TEST_F(AnalysisReader, AStopMidAnalysisEndsItAndHandsNothingBack)
{
    const QString file = hostile(test::same_name_workspace_file(3 * 1300 * 1000));
    core::ImportFileReader reader;
    start(reader, file);
    ASSERT_TRUE(running()) << "no progress came";
    m_watch->stop();
    ASSERT_TRUE(test::run_events_until([this] { return m_run->finished.load(); }, 60000)) << "the worker never ended";
    EXPECT_FALSE(m_run->gave_diffs) << "the analysis ran to its end instead of stopping";

    bool next = false;
    reader.read(file, &m_asker, [&](const QString &, const core::ImportRead &) { next = true; });
    ASSERT_TRUE(test::run_events_until([&] { return next; }, 60000));
    EXPECT_FALSE(m_delivered) << "the stopped read was handed back";
}

// A reader going away stops the analysis it runs and joins it: its
// destructor returns with the analysis ended at a check, not finished.
TEST_F(AnalysisReader, AReaderGoingAwayStopsTheAnalysisAndJoinsIt)
{
    const QString file = hostile(test::same_name_workspace_file(3 * 1300 * 1000));
    auto reader = std::make_unique<core::ImportFileReader>();
    start(*reader, file);
    ASSERT_TRUE(running()) << "no progress came";
    reader.reset();
    EXPECT_TRUE(m_run->finished) << "the destructor returned before its worker ended";
    EXPECT_FALSE(m_run->gave_diffs) << "the analysis ran to its end instead of stopping";
    EXPECT_TRUE(m_watch->stopped());
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
