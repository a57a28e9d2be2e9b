#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::Connection;
using kestrune::core::DatabaseManager;
using kestrune::core::Row;
using kestrune::core::VirtualEngine;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;

namespace {

// A real database file holding two workspaces, two folders and the items
// and entries each case names.
class EngineLabels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_db = std::make_shared<DatabaseManager>(kestrune::test::makeTempDir(QStringLiteral("labels"))
                                                 + QStringLiteral("/kestrune.db"));
        exec(QStringLiteral("DELETE FROM workspaces"));
        exec(QStringLiteral("INSERT INTO workspaces (id, uuid, name) VALUES (1, 'u1', 'Home'), (2, 'u2', 'Work')"));
        exec(QStringLiteral("INSERT INTO virtual_folders (id, workspace_id, name) VALUES (10, 1, 'Docs'), "
                            "(11, 2, 'Refs')"));
    }

    VirtualEngine engine() const { return VirtualEngine(m_db); }

    void exec(const QString &sql, const QVariantList &params = {}) const
    {
        m_db->transaction([&](Connection &conn) { conn.execute(sql, params); });
    }

    QStringList texts(const QString &sql) const
    {
        QStringList all;
        m_db->connection([&](Connection &conn) {
            for (const Row &row : conn.query_all(sql))
                all.append(row.at(0).isNull() ? QStringLiteral("<null>") : row.at(0).toString());
        });
        return all;
    }

    void addItem(qint64 workspaceId, const QString &name, const QString &target) const
    {
        exec(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path) "
                            "VALUES (?, 'FILE', ?, ?)"),
             {workspaceId, name, target});
    }

    qint64 addEntry(const QString &path, const QString &filename, const QString &status = QStringLiteral("ACTIVE")) const
    {
        return m_db->transaction([&](Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, size_bytes, "
                                        "mtime, ctime, status) VALUES (?, ?, 'txt', 0, 0, 0, ?)"),
                         {path, filename, status});
            return conn.last_insert_rowid();
        });
    }

    void link(qint64 folderId, qint64 fileId) const
    {
        exec(QStringLiteral("INSERT INTO virtual_folder_items (virtual_folder_id, file_id) VALUES (?, ?)"),
             {folderId, fileId});
    }

    // Three desktop items in two workspaces and one entry linked into both
    // folders, all of /d/report.txt; beside them rows that must stay alone.
    void seedSharedTarget() const
    {
        addItem(1, QStringLiteral("report"), QStringLiteral("/d/report.txt"));
        addItem(1, QStringLiteral("My report"), QStringLiteral("/d/report.txt"));
        addItem(2, QStringLiteral("report"), QStringLiteral("/d/report.txt"));
        addItem(2, QStringLiteral("inside"), QStringLiteral("/d/report.txt/inner"));
        addItem(2, QStringLiteral("other"), QStringLiteral("/d/other.txt"));
        const qint64 entry = addEntry(QStringLiteral("/d/report.txt"), QStringLiteral("report.txt"),
                                      QStringLiteral("MISSING"));
        link(10, entry);
        link(11, entry);
        addEntry(QStringLiteral("/d/other.txt"), QStringLiteral("other.txt"));
    }

    QStringList itemNames() const { return texts(QStringLiteral("SELECT name FROM workspace_desktop_items ORDER BY id")); }
    QStringList entryNames() const { return texts(QStringLiteral("SELECT filename FROM indexed_files ORDER BY id")); }
    QStringList itemMarkers() const
    {
        return texts(QStringLiteral("SELECT missing_silenced_path FROM workspace_desktop_items ORDER BY id"));
    }
    QStringList entryMarkers() const
    {
        return texts(QStringLiteral("SELECT missing_silenced_path FROM indexed_files ORDER BY id"));
    }

    std::shared_ptr<DatabaseManager> m_db;
};

// ---- labels ----------------------------------------------------------------

TEST_F(EngineLabels, LabelRenamesEveryItemAndEntryOfThePathInEveryWorkspace)
{
    seedSharedTarget();
    EXPECT_EQ(engine().apply_suggested_label(QStringLiteral(" /d/report.txt "), QStringLiteral("  Q3 report  ")), 4);
    EXPECT_EQ(itemNames(), (QStringList{QStringLiteral("Q3 report"), QStringLiteral("Q3 report"),
                                        QStringLiteral("Q3 report"), QStringLiteral("inside"), QStringLiteral("other")}));
    EXPECT_EQ(entryNames(), (QStringList{QStringLiteral("Q3 report"), QStringLiteral("other.txt")}));
    // A folder's own name is no target's label.
    EXPECT_EQ(texts(QStringLiteral("SELECT name FROM virtual_folders ORDER BY id")),
              (QStringList{QStringLiteral("Docs"), QStringLiteral("Refs")}));
    // Markers are left alone.
    EXPECT_EQ(itemMarkers().count(QStringLiteral("<null>")), 5);
}

TEST_F(EngineLabels, BlankPathOrLabelRenamesNothing)
{
    seedSharedTarget();
    struct Case
    {
        const char *label;
        QString path;
        QString newLabel;
    } const cases[] = {
        {"blank label", QStringLiteral("/d/report.txt"), QStringLiteral(" \t ")},
        {"empty label", QStringLiteral("/d/report.txt"), QString()},
        {"blank path", QStringLiteral("   "), QStringLiteral("x")},
        {"empty path", QString(), QStringLiteral("x")},
        {"folder of the targets", QStringLiteral("/d"), QStringLiteral("x")},
        {"no such target", QStringLiteral("/nowhere"), QStringLiteral("x")},
    };
    const QStringList items = itemNames();
    const QStringList entries = entryNames();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(engine().apply_suggested_label(c.path, c.newLabel), 0);
        EXPECT_EQ(itemNames(), items);
        EXPECT_EQ(entryNames(), entries);
    }
}

TEST_F(EngineLabels, LetterCaseOfThePathCountsOnlyUnderLinux)
{
    addItem(1, QStringLiteral("a"), QStringLiteral("/d/Report.txt"));
    addItem(1, QStringLiteral("b"), QStringLiteral("/d/Ölbild.png"));
    addEntry(QStringLiteral("/d/Report.txt"), QStringLiteral("Report.txt"));

    struct Case
    {
        const char *label;
        PlatformProfile profile;
        QString path;
        qint64 changed;
    } const cases[] = {
        {"mac, other ASCII case", PlatformProfile::mac, QStringLiteral("/D/REPORT.TXT"), 2},
        {"windows, other ASCII case", PlatformProfile::windows, QStringLiteral("/d/report.txt"), 2},
        {"linux, other ASCII case", PlatformProfile::linux, QStringLiteral("/d/report.txt"), 0},
        {"linux, as spelled", PlatformProfile::linux, QStringLiteral("/d/Report.txt"), 2},
        {"mac, other case of a non-ASCII letter", PlatformProfile::mac, QStringLiteral("/d/ölbild.png"), 0},
        {"mac, non-ASCII as spelled", PlatformProfile::mac, QStringLiteral("/d/Ölbild.png"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const ScopedProfile profile(c.profile);
        EXPECT_EQ(engine().apply_suggested_label(c.path, QStringLiteral("renamed")), c.changed);
        EXPECT_EQ(engine().silence_missing_item(c.path), c.changed);
    }
}

// ---- silencing ---------------------------------------------------------------

TEST_F(EngineLabels, SilencingMarksEveryRowOfThePathAndResolvesItsHistory)
{
    const ScopedProfile profile(PlatformProfile::mac);
    seedSharedTarget();
    const qint64 open = engine().record_file_change_event(QStringLiteral("missing"), QStringLiteral("/d/report.txt"),
                                                          QString(), QString(), QString(), {}, {}, nullptr, false);
    const qint64 other = engine().record_file_change_event(QStringLiteral("missing"), QStringLiteral("/d/other.txt"),
                                                           QString(), QString(), QString(), {}, {}, nullptr, false);

    EXPECT_EQ(engine().silence_missing_item(QStringLiteral("  /D/Report.txt ")), 4);
    // The marker holds the caller's spelling, trimmed.
    const QString marker = QStringLiteral("/D/Report.txt");
    EXPECT_EQ(itemMarkers(), (QStringList{marker, marker, marker, QStringLiteral("<null>"), QStringLiteral("<null>")}));
    EXPECT_EQ(entryMarkers(), (QStringList{marker, QStringLiteral("<null>")}));
    // Silencing is no status change and no rename.
    EXPECT_EQ(texts(QStringLiteral("SELECT status FROM indexed_files ORDER BY id")),
              (QStringList{QStringLiteral("MISSING"), QStringLiteral("ACTIVE")}));
    ASSERT_FALSE(itemNames().isEmpty());
    EXPECT_EQ(itemNames().first(), QStringLiteral("report"));

    EXPECT_FALSE(engine().has_unresolved_missing_event(QStringLiteral("/d/report.txt")));
    EXPECT_TRUE(engine().has_unresolved_missing_event(QStringLiteral("/d/other.txt")));
    EXPECT_TRUE(engine().resolve_file_change_event(open));
    EXPECT_NE(open, other);

    // Silencing again writes the new spelling and counts the rows again.
    EXPECT_EQ(engine().silence_missing_item(QStringLiteral("/d/report.txt")), 4);
    ASSERT_FALSE(entryMarkers().isEmpty());
    EXPECT_EQ(entryMarkers().first(), QStringLiteral("/d/report.txt"));
}

TEST_F(EngineLabels, SilencingAPathNoItemTargetsStillResolvesItsHistory)
{
    engine().record_file_change_event(QStringLiteral("app_uninstalled"), QStringLiteral("/Apps/Gone.app"), QString(),
                                      QString(), QString(), {}, {}, nullptr, false);
    engine().record_file_change_event(QStringLiteral("moved"), QStringLiteral("/old"), QStringLiteral("/Apps/Gone.app"),
                                      QString(), QString(), {}, {}, nullptr, false);
    EXPECT_EQ(engine().silence_missing_item(QStringLiteral("/Apps/Gone.app")), 0);
    EXPECT_EQ(engine().get_unread_or_unresolved_count(), 0);
}

TEST_F(EngineLabels, BlankSilencingTouchesNeitherRowsNorHistory)
{
    seedSharedTarget();
    engine().record_file_change_event(QStringLiteral("missing"), QString(), QString(), QString(), QString(), {}, {},
                                      nullptr, false);
    for (const QString &blank : {QString(), QStringLiteral(""), QStringLiteral(" \n\t ")}) {
        EXPECT_EQ(engine().silence_missing_item(blank), 0);
        EXPECT_EQ(itemMarkers().count(QStringLiteral("<null>")), 5);
        EXPECT_EQ(engine().get_unread_or_unresolved_count(), 1);
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
