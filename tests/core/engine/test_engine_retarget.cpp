/*
 * Checks how the engine points stored paths at a new location after a rename or move.
 * retarget_path_detailed rewrites desktop items and index entries stored under the old path,
 * carries along what lies below it, renames labels derived from the old file name and returns
 * counts together with the labels it left alone; retarget_path returns just a count. The active
 * platform profile decides which spellings are equal, so several tests loop over profiles and
 * clear the tables in between. The later tests cover what is read from disk, the rollback after a
 * failed statement and the JSON form of the result.
 */
#include "base/config.h"
#include "core/engine/fingerprint.h"
#include "platform/native/shell/com_runtime_standin.h"
#include "platform/native/shell/shell_links_standin.h"
#include "platform/native/win32/win32_files_standin.h"
#include "base/profile.h"
#include "support/worlds/engine_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::DatabaseError;
using core::KeptLabel;
using core::RetargetResult;
using platform::PlatformProfile;
using platform::ScopedProfile;
namespace native = platform::native;

namespace {

constexpr PlatformProfile kAllProfiles[] = {PlatformProfile::mac, PlatformProfile::windows, PlatformProfile::linux};

class Retarget : public test::EngineFixture
{
protected:
    // Runs before the test body, so the workspace exists when items are inserted. Its name is the
    // one that the checks of affected_workspaces expect.
    void SetUp() override { m_ws = addWorkspace(QStringLiteral("Desk")); }

    QString targetOf(qint64 id) { return itemColumn(id, QStringLiteral("target_path")).toString(); }
    QString nameOf(qint64 id) { return itemColumn(id, QStringLiteral("name")).toString(); }

    QVariant entryColumn(qint64 id, const QString &column)
    {
        // A column name cannot be bound as a parameter, so it is put into the text with arg(),
        // while the id is bound. Pass names written in the test, not data.
        return scalar(QStringLiteral("SELECT %1 FROM indexed_files WHERE id = ?").arg(column), {id});
    }

    // folder id -> manual order of the entry's links
    QMap<qint64, qint64> linksOf(qint64 file_id)
    {
        // Keyed by folder, so whole link sets can be compared without regard to row order. A
        // folder that linked the entry twice would show up once, with the order read last.
        return m_db->connection([&](core::Connection &conn) {
            QMap<qint64, qint64> links;
            for (const core::Row &row :
                 conn.query_all(QStringLiteral("SELECT virtual_folder_id, manual_order FROM virtual_folder_items "
                                               "WHERE file_id = ?"),
                                {file_id}))
                links.insert(row.at(0).toLongLong(), row.at(1).toLongLong());
            return links;
        });
    }

    static QStringList sorted(QStringList names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }

    qint64 m_ws = 0;
};

QString profileName(PlatformProfile profile)
{
    return platform::profile_name(profile);
}

} // namespace

// ---- labels --------------------------------------------------------------------

TEST_F(Retarget, RenameRelabelsOldNamesAndReportsOwnLabels)
{
    struct Row
    {
        PlatformProfile profile;
        QString oldPath;
        QString newPath;
    };
    const Row rows[] = {
        {PlatformProfile::mac, QStringLiteral("/Docs/Report.txt"), QStringLiteral("/Docs/Summary.txt")},
        {PlatformProfile::linux, QStringLiteral("/Docs/Report.txt"), QStringLiteral("/Docs/Summary.txt")},
        {PlatformProfile::windows, QStringLiteral("C:\\Docs\\Report.txt"), QStringLiteral("C:\\Docs\\Summary.txt")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(profileName(row.profile).toStdString());
        ScopedProfile scoped(row.profile);
        exec(QStringLiteral("DELETE FROM workspace_desktop_items"));
        // Four labels on one target. The first two equal the full old name, the second apart from
        // case, and the third equals the name without its suffix; they become Summary.txt,
        // Summary.txt and Summary. Q3 figures matches neither form, so it is kept and reported,
        // but its target is rewritten too, which makes 4 changes.
        const qint64 exact = insertItem(m_ws, QStringLiteral("Report.txt"), row.oldPath);
        const qint64 otherCase = insertItem(m_ws, QStringLiteral("report.TXT"), row.oldPath);
        const qint64 stem = insertItem(m_ws, QStringLiteral("Report"), row.oldPath);
        const qint64 own = insertItem(m_ws, QStringLiteral("Q3 figures"), row.oldPath);

        const RetargetResult result = m_engine.retarget_path_detailed(row.oldPath, row.newPath);

        EXPECT_EQ(result.changed, 4);
        EXPECT_EQ(result.nested_count, 0);
        EXPECT_EQ(nameOf(exact), QStringLiteral("Summary.txt"));
        // Label comparison ignores case under linux as well, although paths that differ in case
        // are different files there.
        EXPECT_EQ(nameOf(otherCase), QStringLiteral("Summary.txt"));
        EXPECT_EQ(nameOf(stem), QStringLiteral("Summary"));
        EXPECT_EQ(nameOf(own), QStringLiteral("Q3 figures"));
        for (const qint64 id : {exact, otherCase, stem, own})
            EXPECT_EQ(targetOf(id), row.newPath);
        EXPECT_EQ(result.custom_label_kept,
                  (QList<KeptLabel>{{QStringLiteral("workspace_desktop_items"), own, QStringLiteral("Q3 figures"),
                                     QStringLiteral("Summary.txt"), row.newPath}}));
        EXPECT_EQ(result.affected_workspaces, QStringList{QStringLiteral("Desk")});
        EXPECT_TRUE(result.affected_virtual_folders.isEmpty());
        // Suffixes in the result carry their dot; the extension column of an entry, checked
        // further down, does not.
        EXPECT_EQ(result.old_ext, QStringLiteral(".txt"));
        EXPECT_EQ(result.new_ext, QStringLiteral(".txt"));
        EXPECT_FALSE(result.extension_changed);
    }
}

TEST_F(Retarget, MoveKeepsEveryLabelSilently)
{
    // The file is called Report.txt before and after, so there is no new name to suggest. That is
    // why Mine, though it differs from the file name, is not put in custom_label_kept as it would
    // be after a rename.
    const qint64 named = insertItem(m_ws, QStringLiteral("Report.txt"), QStringLiteral("/Docs/Report.txt"));
    const qint64 own = insertItem(m_ws, QStringLiteral("Mine"), QStringLiteral("/Docs/Report.txt"));
    const RetargetResult result =
        m_engine.retarget_path_detailed(QStringLiteral("/Docs/Report.txt"), QStringLiteral("/Archive/Report.txt"));
    EXPECT_EQ(result.changed, 2);
    EXPECT_EQ(nameOf(named), QStringLiteral("Report.txt"));
    EXPECT_EQ(nameOf(own), QStringLiteral("Mine"));
    EXPECT_EQ(targetOf(own), QStringLiteral("/Archive/Report.txt"));
    EXPECT_TRUE(result.custom_label_kept.isEmpty());
}

TEST_F(Retarget, ShortcutAndBundleNamesSuggestTheStem)
{
    const qint64 stem = insertItem(m_ws, QStringLiteral("Tool"), QStringLiteral("/Apps/Tool.lnk"));
    const qint64 full = insertItem(m_ws, QStringLiteral("Tool.lnk"), QStringLiteral("/Apps/Tool.lnk"));
    // For a .lnk target the suggestion drops the suffix, giving Util, where a .txt rename suggests
    // the full Summary.txt. A label that had the suffix keeps it: Tool.lnk becomes Util.lnk.
    const qint64 own = insertItem(m_ws, QStringLiteral("My tool"), QStringLiteral("/Apps/Tool.lnk"));
    const RetargetResult result =
        m_engine.retarget_path_detailed(QStringLiteral("/Apps/Tool.lnk"), QStringLiteral("/Apps/Util.lnk"));
    EXPECT_EQ(nameOf(stem), QStringLiteral("Util"));
    EXPECT_EQ(nameOf(full), QStringLiteral("Util.lnk"));
    EXPECT_EQ(nameOf(own), QStringLiteral("My tool"));
    ASSERT_EQ(result.custom_label_kept.size(), 1);
    EXPECT_EQ(result.custom_label_kept[0].suggested_name, QStringLiteral("Util"));
}

TEST_F(Retarget, LabelWithBlanksIsNeitherRelabelledNorReported)
{
    // The label equals the old name only after trimming. It is therefore not replaced, as an exact
    // name would be, and not reported as the user's own either; the target is still rewritten,
    // hence 1 change.
    const qint64 spaced = insertItem(m_ws, QStringLiteral(" Report.txt "), QStringLiteral("/Docs/Report.txt"));
    const RetargetResult result =
        m_engine.retarget_path_detailed(QStringLiteral("/Docs/Report.txt"), QStringLiteral("/Docs/Summary.txt"));
    EXPECT_EQ(nameOf(spaced), QStringLiteral(" Report.txt "));
    EXPECT_TRUE(result.custom_label_kept.isEmpty());
    EXPECT_EQ(result.changed, 1);
}

// ---- matching by profile -----------------------------------------------------

TEST_F(Retarget, FolderRenameCarriesItsContentsAlong)
{
    struct Expected
    {
        QString target;
        QString after;
    };
    struct Row
    {
        PlatformProfile profile;
        QString oldPath;
        QString newPath;
        QList<Expected> items;
        // Counts the direct match and the nested ones together, while the next field counts just
        // those below the folder. With one direct match per row, it is one more than nested.
        qint64 changed;
        qint64 nested;
    };
    // Under mac the folder itself is the direct match, projects/x.txt and Projects/sub/y.txt are
    // nested, and ProjectsOld/z.txt merely shares leading letters, which gives 3 and 2. The folder
    // part is replaced by the new spelling and the rest is kept. Under windows the rest is also
    // written with backslashes, so C:/Users/a/Projects/fwd.txt ends as C:\Users\a\Work\fwd.txt.
    const Row rows[] = {
        {PlatformProfile::mac,
         QStringLiteral("/Users/a/Projects"),
         QStringLiteral("/Users/a/Work"),
         {{QStringLiteral("/Users/a/Projects"), QStringLiteral("/Users/a/Work")},
          {QStringLiteral("/Users/a/projects/x.txt"), QStringLiteral("/Users/a/Work/x.txt")},
          {QStringLiteral("/Users/a/Projects/sub/y.txt"), QStringLiteral("/Users/a/Work/sub/y.txt")},
          {QStringLiteral("/Users/a/ProjectsOld/z.txt"), QStringLiteral("/Users/a/ProjectsOld/z.txt")}},
         3,
         2},
        // Linux file systems tell "projects" from "Projects".
        {PlatformProfile::linux,
         QStringLiteral("/Users/a/Projects"),
         QStringLiteral("/Users/a/Work"),
         {{QStringLiteral("/Users/a/Projects"), QStringLiteral("/Users/a/Work")},
          {QStringLiteral("/Users/a/projects/x.txt"), QStringLiteral("/Users/a/projects/x.txt")},
          {QStringLiteral("/Users/a/Projects/sub/y.txt"), QStringLiteral("/Users/a/Work/sub/y.txt")},
          {QStringLiteral("/Users/a/ProjectsOld/z.txt"), QStringLiteral("/Users/a/ProjectsOld/z.txt")}},
         2,
         1},
        // Windows targets are written with backslashes, sometimes with
        // slashes; both follow the folder.
        {PlatformProfile::windows,
         QStringLiteral("C:\\Users\\a\\Projects"),
         QStringLiteral("C:\\Users\\a\\Work"),
         {{QStringLiteral("C:\\Users\\a\\Projects"), QStringLiteral("C:\\Users\\a\\Work")},
          {QStringLiteral("C:\\Users\\a\\projects\\x.txt"), QStringLiteral("C:\\Users\\a\\Work\\x.txt")},
          {QStringLiteral("C:\\Users\\a\\Projects\\sub\\y.txt"), QStringLiteral("C:\\Users\\a\\Work\\sub\\y.txt")},
          {QStringLiteral("C:/Users/a/Projects/fwd.txt"), QStringLiteral("C:\\Users\\a\\Work\\fwd.txt")},
          {QStringLiteral("C:\\Users\\a\\ProjectsOld\\z.txt"), QStringLiteral("C:\\Users\\a\\ProjectsOld\\z.txt")}},
         4,
         3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(profileName(row.profile).toStdString());
        ScopedProfile scoped(row.profile);
        exec(QStringLiteral("DELETE FROM workspace_desktop_items"));
        QList<qint64> ids;
        for (const Expected &item : row.items)
            ids.append(insertItem(m_ws, QStringLiteral("item"), item.target));

        const RetargetResult result = m_engine.retarget_path_detailed(row.oldPath, row.newPath);

        EXPECT_EQ(result.changed, row.changed);
        EXPECT_EQ(result.nested_count, row.nested);
        for (int i = 0; i < ids.size(); ++i)
            EXPECT_EQ(targetOf(ids[i]), row.items[i].after) << row.items[i].target.toStdString();
    }
}

TEST_F(Retarget, CaseOnlySiblingsFollowOnlyWhereCaseIsIgnored)
{
    struct Row
    {
        PlatformProfile profile;
        qint64 changed;
        QString siblingAfter;
    };
    // Under linux report.txt is a separate file, so just the first item moves. Under mac both
    // spellings mean the renamed file, so the sibling ends at the same new path and the count is
    // 2.
    const Row rows[] = {
        {PlatformProfile::linux, 1, QStringLiteral("/d/report.txt")},
        {PlatformProfile::mac, 2, QStringLiteral("/d/Summary.txt")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(profileName(row.profile).toStdString());
        ScopedProfile scoped(row.profile);
        exec(QStringLiteral("DELETE FROM workspace_desktop_items"));
        const qint64 renamed = insertItem(m_ws, QStringLiteral("a"), QStringLiteral("/d/Report.txt"));
        const qint64 sibling = insertItem(m_ws, QStringLiteral("b"), QStringLiteral("/d/report.txt"));
        EXPECT_EQ(m_engine.retarget_path(QStringLiteral("/d/Report.txt"), QStringLiteral("/d/Summary.txt")), row.changed);
        EXPECT_EQ(targetOf(renamed), QStringLiteral("/d/Summary.txt"));
        EXPECT_EQ(targetOf(sibling), row.siblingAfter);
    }
}

TEST_F(Retarget, TrailingSlashMatchesDirectlyOnlyTheSameSpelling)
{
    // The direct match takes the old path literally, slash included: the slashed item becomes
    // /Users/a/Work and the bare one stays. The search below the folder does not demand a second
    // separator, so x.txt is found and lands at Work/x.txt. That makes 2 changes, 1 of them
    // nested.
    const qint64 bare = insertItem(m_ws, QStringLiteral("p"), QStringLiteral("/Users/a/Projects"));
    const qint64 slashed = insertItem(m_ws, QStringLiteral("p"), QStringLiteral("/Users/a/Projects/"));
    const qint64 inside = insertItem(m_ws, QStringLiteral("x"), QStringLiteral("/Users/a/Projects/x.txt"));
    const RetargetResult result =
        m_engine.retarget_path_detailed(QStringLiteral("/Users/a/Projects/"), QStringLiteral("/Users/a/Work"));
    EXPECT_EQ(targetOf(bare), QStringLiteral("/Users/a/Projects"));
    EXPECT_EQ(targetOf(slashed), QStringLiteral("/Users/a/Work"));
    EXPECT_EQ(targetOf(inside), QStringLiteral("/Users/a/Work/x.txt"));
    EXPECT_EQ(result.changed, 2);
    EXPECT_EQ(result.nested_count, 1);
}

TEST_F(Retarget, WorkspacesAreListedOnceInTheSpellingFirstMet)
{
    // Two workspaces whose names differ only in case. Both hold a matching item, but the affected
    // list ignores case and keeps HOME, the spelling met first.
    const qint64 upper = addWorkspace(QStringLiteral("HOME"));
    const qint64 lower = addWorkspace(QStringLiteral("home"));
    insertItem(upper, QStringLiteral("a"), QStringLiteral("/d/a.txt"));
    insertItem(lower, QStringLiteral("a"), QStringLiteral("/d/a.txt"));
    insertItem(m_ws, QStringLiteral("n"), QStringLiteral("/d/n.txt"));
    // Desk enters the list through this nested target, since /d/n.txt does not match. The 3
    // changes are the two items at /d/a.txt and this one.
    insertItem(m_ws, QStringLiteral("in"), QStringLiteral("/d/a.txt/inner"));
    const RetargetResult result = m_engine.retarget_path_detailed(QStringLiteral("/d/a.txt"), QStringLiteral("/d/b.txt"));
    EXPECT_EQ(result.affected_workspaces, (QStringList{QStringLiteral("HOME"), QStringLiteral("Desk")}));
    EXPECT_EQ(result.changed, 3);
}

// ---- file-index entries --------------------------------------------------------

TEST_F(Retarget, EntriesMergeIntoTheOneOfTheNewPath)
{
    const qint64 oldEntry = insertEntry(QStringLiteral("/Docs/Report.txt"), QStringLiteral("Report.txt"), QStringLiteral("txt"));
    // An entry already stands at the new path, so rewriting the old one would leave two entries
    // for one path. They are merged instead, and the one at the new path survives.
    const qint64 newEntry = insertEntry(QStringLiteral("/Docs/Summary.txt"), QStringLiteral("Other"), QStringLiteral("txt"),
                                        QStringLiteral("MISSING"));
    const qint64 f1 = addFolder(m_ws, QStringLiteral("F1"));
    const qint64 f2 = addFolder(m_ws, QStringLiteral("F2"));
    // F2 links both entries, with orders 0 and 5. The survivor already has its place there, so 5
    // stays and 0 is dropped; F1 links only the old entry, so that link passes over with its order
    // 3.
    linkEntry(f1, oldEntry, 3);
    linkEntry(f2, oldEntry, 0);
    linkEntry(f2, newEntry, 5);

    const RetargetResult result =
        m_engine.retarget_path_detailed(QStringLiteral("/Docs/Report.txt"), QStringLiteral("/Docs/Summary.txt"));

    EXPECT_EQ(countRows(QStringLiteral("indexed_files")), 1);
    EXPECT_EQ((linksOf(newEntry)), (QMap<qint64, qint64>{{f1, 3}, {f2, 5}}));
    // The survivor keeps its own name, and the merge does not report that name as a kept label.
    // Its status does change, from MISSING to ACTIVE, because the relink now leads to it.
    EXPECT_EQ(entryColumn(newEntry, QStringLiteral("filename")).toString(), QStringLiteral("Other"));
    EXPECT_EQ(entryColumn(newEntry, QStringLiteral("status")).toString(), QStringLiteral("ACTIVE"));
    EXPECT_EQ(result.changed, 1);
    EXPECT_EQ(sorted(result.affected_virtual_folders), (QStringList{QStringLiteral("F1"), QStringLiteral("F2")}));
    EXPECT_TRUE(result.custom_label_kept.isEmpty());
}

TEST_F(Retarget, EntryOfTheNewPathAloneIsLeftAlone)
{
    const qint64 entry = insertEntry(QStringLiteral("/Docs/Summary.txt"), QStringLiteral("Other"), QStringLiteral("txt"),
                                     QStringLiteral("MISSING"));
    // Sets marks that a refresh would wipe. With no row stored under the old path there is nothing
    // to relink, so the entry at the new path keeps its status, silenced path and name, unlike in
    // the merge above.
    exec(QStringLiteral("UPDATE indexed_files SET missing_silenced_path = 'x', dna = 'd' WHERE id = ?"), {entry});
    const RetargetResult result =
        m_engine.retarget_path_detailed(QStringLiteral("/Docs/Report.txt"), QStringLiteral("/Docs/Summary.txt"));
    EXPECT_EQ(result.changed, 0);
    EXPECT_EQ(entryColumn(entry, QStringLiteral("status")).toString(), QStringLiteral("MISSING"));
    EXPECT_EQ(entryColumn(entry, QStringLiteral("missing_silenced_path")).toString(), QStringLiteral("x"));
    EXPECT_EQ(entryColumn(entry, QStringLiteral("filename")).toString(), QStringLiteral("Other"));
}

TEST_F(Retarget, EntryIsRewrittenAndItsOwnNameReported)
{
    const qint64 named = insertEntry(QStringLiteral("/Docs/Report.txt"), QStringLiteral("Report.txt"), QStringLiteral("txt"),
                                     QStringLiteral("MISSING"));
    const qint64 own = insertEntry(QStringLiteral("/Docs/Plan.txt"), QStringLiteral("Quarterly"), QStringLiteral("txt"));
    // There is no WHERE clause, so both entries get the value. The relink has to clear it to NULL
    // on the entry it rewrites.
    exec(QStringLiteral("UPDATE indexed_files SET missing_silenced_path = 'x'"));
    const qint64 folder = addFolder(m_ws, QStringLiteral("Reading"));
    linkEntry(folder, own, 1);

    RetargetResult result =
        m_engine.retarget_path_detailed(QStringLiteral("/Docs/Report.txt"), QStringLiteral("/Docs/Summary.md"));
    EXPECT_EQ(result.changed, 1);
    EXPECT_EQ(entryColumn(named, QStringLiteral("original_path")).toString(), QStringLiteral("/Docs/Summary.md"));
    EXPECT_EQ(entryColumn(named, QStringLiteral("filename")).toString(), QStringLiteral("Summary.md"));
    EXPECT_EQ(entryColumn(named, QStringLiteral("extension")).toString(), QStringLiteral("md"));
    EXPECT_EQ(entryColumn(named, QStringLiteral("status")).toString(), QStringLiteral("ACTIVE"));
    EXPECT_FALSE(entryColumn(named, QStringLiteral("missing_silenced_path")).isValid());
    // An entry stands for the path: a changed suffix counts as changed.
    EXPECT_TRUE(result.extension_changed);

    // Overwrites result, so the checks from here on describe the second entry. Quarterly is not
    // the old file name and is kept; the report gives indexed_files as its table, where a desktop
    // item gives workspace_desktop_items.
    result = m_engine.retarget_path_detailed(QStringLiteral("/Docs/Plan.txt"), QStringLiteral("/Docs/Budget.txt"));
    EXPECT_EQ(entryColumn(own, QStringLiteral("filename")).toString(), QStringLiteral("Quarterly"));
    EXPECT_EQ(result.affected_virtual_folders, QStringList{QStringLiteral("Reading")});
    EXPECT_EQ(result.custom_label_kept,
              (QList<KeptLabel>{{QStringLiteral("indexed_files"), own, QStringLiteral("Quarterly"),
                                 QStringLiteral("Budget.txt"), QStringLiteral("/Docs/Budget.txt")}}));
}

TEST_F(Retarget, NestedEntriesMoveOrMergeByProfile)
{
    struct Row
    {
        PlatformProfile profile;
        qint64 entriesAfter;
        QString caseSiblingAfter; // original path of the entry that was /P/b.txt, empty when merged away
    };
    const Row rows[] = {
        {PlatformProfile::mac, 2, QString()},
        {PlatformProfile::linux, 3, QStringLiteral("/W/b.txt")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(profileName(row.profile).toStdString());
        ScopedProfile scoped(row.profile);
        exec(QStringLiteral("DELETE FROM indexed_files"));
        exec(QStringLiteral("DELETE FROM virtual_folders"));
        const qint64 moved = insertEntry(QStringLiteral("/P/a.txt"), QStringLiteral("a.txt"), QStringLiteral("txt"));
        const qint64 sibling = insertEntry(QStringLiteral("/P/b.txt"), QStringLiteral("b.txt"), QStringLiteral("txt"));
        // Decides what happens to b.txt. Under mac its new path /W/b.txt equals this one, so the
        // two merge: 3 entries become 2, and the link with order 4 passes to this entry. Under
        // linux they are different files, so 3 entries remain and this one gets no link.
        const qint64 existing = insertEntry(QStringLiteral("/W/B.txt"), QStringLiteral("B.txt"), QStringLiteral("txt"),
                                            QStringLiteral("MISSING"));
        const qint64 folder = addFolder(m_ws, QStringLiteral("F1"));
        linkEntry(folder, sibling, 4);

        const RetargetResult result = m_engine.retarget_path_detailed(QStringLiteral("/P"), QStringLiteral("/W"));

        // A merged entry counts like a moved one, so both profiles report 2 changes. Both are
        // nested, as no row is stored for /P itself.
        EXPECT_EQ(result.changed, 2);
        EXPECT_EQ(result.nested_count, 2);
        EXPECT_EQ(result.affected_virtual_folders, QStringList{QStringLiteral("F1")});
        EXPECT_EQ(countRows(QStringLiteral("indexed_files")), row.entriesAfter);
        EXPECT_EQ(entryColumn(moved, QStringLiteral("original_path")).toString(), QStringLiteral("/W/a.txt"));
        if (row.caseSiblingAfter.isEmpty()) {
            EXPECT_EQ(linksOf(existing), (QMap<qint64, qint64>{{folder, 4}}));
            EXPECT_EQ(entryColumn(existing, QStringLiteral("status")).toString(), QStringLiteral("ACTIVE"));
        } else {
            EXPECT_EQ(entryColumn(sibling, QStringLiteral("original_path")).toString(), row.caseSiblingAfter);
            EXPECT_TRUE(linksOf(existing).isEmpty());
        }
    }
}

// Items under a moved folder are found whatever their spelling; names that
// only start like the folder's, and spellings the profile tells apart,
// stay. Every row checks a desktop item and an indexed entry.
TEST_F(Retarget, NestedTargetsAreFoundUnderEverySpelling)
{
    struct Row
    {
        const char *what;
        PlatformProfile profile;
        QString oldPath;
        QString newPath;
        QString stored;
        QString after;
    };
    // U+212A lower-cases to a plain k, so under mac and windows a stored Kelvin sign matches the k
    // of kate. A search narrowed by the ASCII spelling alone would miss such a row.
    const QString kelvin(QChar(0x212A));
    // U+0130 lower-cases to two units, i and the combining dot U+0307. The stored folder
    // /Users/a/İtems has 14 units and its lower-cased form 15, so the part to keep cannot be cut
    // off at the length of the folder as given; its start has to be found in the stored text.
    const QString dottedI(QChar(0x0130));
    const QString macOld = QStringLiteral("/Users/a/Reports");
    const QString macNew = QStringLiteral("/Users/a/Archive");
    // The siblings tried with this folder sit around the separator in byte order: '.' is 0x2E, '/'
    // is 0x2F and '0' is 0x30. A range search for what starts with Reports/ must begin after
    // Reports.old and stop before Reports0.
    const QString linOld = QStringLiteral("/home/a/Reports");
    const QString linNew = QStringLiteral("/home/a/Archive");
    const QString winOld = QStringLiteral("C:\\Users\\a\\Reports");
    const QString winNew = QStringLiteral("C:\\Users\\a\\Archive");
    // Where the last two values of a row are equal, the path must stay. The characters %, _, [, *
    // and ? have a meaning in SQLite's LIKE or GLOB but are ordinary in a folder name: read as a
    // GLOB class, /d/[ab] would wrongly take /d/a/x.txt. Under linux a backslash is no separator,
    // so Reports\x.txt is a name beside the folder and not a file in it.
    const Row rows[] = {
        {"mixed case", PlatformProfile::mac, macOld, macNew, QStringLiteral("/users/A/REPORTS/x.txt"),
         QStringLiteral("/Users/a/Archive/x.txt")},
        {"longer sibling", PlatformProfile::mac, macOld, macNew, QStringLiteral("/Users/a/Reports2/x.txt"),
         QStringLiteral("/Users/a/Reports2/x.txt")},
        {"non-ASCII folder, other case", PlatformProfile::mac, QStringLiteral("/Users/a/Ünterlagen"), macNew,
         QStringLiteral("/Users/a/üNTERLAGEN/x.txt"), QStringLiteral("/Users/a/Archive/x.txt")},
        {"non-ASCII sibling", PlatformProfile::mac, QStringLiteral("/Users/a/Ünterlagen"), macNew,
         QStringLiteral("/Users/a/Ünterlagen2/x.txt"), QStringLiteral("/Users/a/Ünterlagen2/x.txt")},
        {"Kelvin sign lower-cases to k", PlatformProfile::mac, QStringLiteral("/Users/kate/Reports"),
         QStringLiteral("/Users/kate/Archive"),
         QStringLiteral("/Users/") + kelvin + QStringLiteral("ate/Reports/x.txt"),
         QStringLiteral("/Users/kate/Archive/x.txt")},
        {"dotted capital I", PlatformProfile::mac,
         QStringLiteral("/Users/a/i") + QChar(0x0307) + QStringLiteral("tems"),
         macNew, QStringLiteral("/Users/a/") + dottedI + QStringLiteral("tems/sub/x.txt"),
         QStringLiteral("/Users/a/Archive/sub/x.txt")},
        {"dotted capital I in the folder", PlatformProfile::mac,
         QStringLiteral("/Users/a/") + dottedI + QStringLiteral("tems"),
         macNew, QStringLiteral("/users/a/i") + QChar(0x0307) + QStringLiteral("tems/x.txt"),
         QStringLiteral("/Users/a/Archive/x.txt")},
        {"pattern characters", PlatformProfile::mac, QStringLiteral("/d/50%_[Off]*?"), QStringLiteral("/d/Sale"),
         QStringLiteral("/D/50%_[OFF]*?/x.txt"), QStringLiteral("/d/Sale/x.txt")},
        {"pattern characters read literally", PlatformProfile::mac, QStringLiteral("/d/50%_[Off]"),
         QStringLiteral("/d/Sale"), QStringLiteral("/d/50%_o/x.txt"), QStringLiteral("/d/50%_o/x.txt")},
        {"same spelling", PlatformProfile::linux, linOld, linNew, QStringLiteral("/home/a/Reports/sub/x.txt"),
         QStringLiteral("/home/a/Archive/sub/x.txt")},
        {"other case stays", PlatformProfile::linux, linOld, linNew, QStringLiteral("/home/a/reports/x.txt"),
         QStringLiteral("/home/a/reports/x.txt")},
        {"longer sibling", PlatformProfile::linux, linOld, linNew, QStringLiteral("/home/a/Reports2/x.txt"),
         QStringLiteral("/home/a/Reports2/x.txt")},
        {"sibling one letter past the separator", PlatformProfile::linux, linOld, linNew,
         QStringLiteral("/home/a/Reports0/x.txt"), QStringLiteral("/home/a/Reports0/x.txt")},
        {"sibling sorting before the separator", PlatformProfile::linux, linOld, linNew,
         QStringLiteral("/home/a/Reports.old/x.txt"), QStringLiteral("/home/a/Reports.old/x.txt")},
        {"folder starting outside ASCII", PlatformProfile::linux, QStringLiteral("übung"), QStringLiteral("/d/sale"),
         QStringLiteral("übung/x.txt"), QStringLiteral("/d/sale/x.txt")},
        {"backslash is part of a name", PlatformProfile::linux, linOld, linNew,
         QStringLiteral("/home/a/Reports\\x.txt"),
         QStringLiteral("/home/a/Reports\\x.txt")},
        {"non-ASCII folder", PlatformProfile::linux, QStringLiteral("/home/jürgen/Docs"),
         QStringLiteral("/home/jürgen/Papers"),
         QStringLiteral("/home/jürgen/Docs/x.txt"), QStringLiteral("/home/jürgen/Papers/x.txt")},
        {"non-ASCII folder, other case", PlatformProfile::linux, QStringLiteral("/home/jürgen/Docs"),
         QStringLiteral("/home/jürgen/Papers"), QStringLiteral("/home/JÜRGEN/Docs/x.txt"),
         QStringLiteral("/home/JÜRGEN/Docs/x.txt")},
        {"pattern characters", PlatformProfile::linux, QStringLiteral("/d/50%_[off]*?"), QStringLiteral("/d/sale"),
         QStringLiteral("/d/50%_[off]*?/x.txt"), QStringLiteral("/d/sale/x.txt")},
        {"pattern characters read literally", PlatformProfile::linux, QStringLiteral("/d/[ab]"),
         QStringLiteral("/d/sale"),
         QStringLiteral("/d/a/x.txt"), QStringLiteral("/d/a/x.txt")},
        {"slashes and other case", PlatformProfile::windows, winOld, winNew, QStringLiteral("c:/users/A/reports/x.txt"),
         QStringLiteral("C:\\Users\\a\\Archive\\x.txt")},
        {"both separators", PlatformProfile::windows, winOld, winNew,
         QStringLiteral("C:\\Users\\a\\Reports/sub\\y.txt"),
         QStringLiteral("C:\\Users\\a\\Archive\\sub\\y.txt")},
        {"folder given with slashes", PlatformProfile::windows, QStringLiteral("C:/Users/a/Reports"), winNew,
         QStringLiteral("C:\\USERS\\a\\Reports\\x.txt"), QStringLiteral("C:\\Users\\a\\Archive\\x.txt")},
        {"longer sibling", PlatformProfile::windows, winOld, winNew, QStringLiteral("C:\\Users\\a\\Reports2\\x.txt"),
         QStringLiteral("C:\\Users\\a\\Reports2\\x.txt")},
        {"non-ASCII folder, other case", PlatformProfile::windows, QStringLiteral("C:\\Users\\Jürgen\\Docs"), winNew,
         QStringLiteral("c:/users/JÜRGEN/docs/x.txt"), QStringLiteral("C:\\Users\\a\\Archive\\x.txt")},
        {"Kelvin sign lower-cases to k", PlatformProfile::windows, QStringLiteral("C:\\Users\\kate"), winNew,
         QStringLiteral("C:\\Users\\") + kelvin + QStringLiteral("ATE\\x.txt"),
         QStringLiteral("C:\\Users\\a\\Archive\\x.txt")},
        {"pattern characters", PlatformProfile::windows, QStringLiteral("C:\\d\\50%_[Off]"), winNew,
         QStringLiteral("c:\\D\\50%_[off]\\x.txt"), QStringLiteral("C:\\Users\\a\\Archive\\x.txt")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(profileName(row.profile).toStdString() + ": " + row.what);
        ScopedProfile scoped(row.profile);
        exec(QStringLiteral("DELETE FROM workspace_desktop_items"));
        exec(QStringLiteral("DELETE FROM indexed_files"));
        const qint64 item = insertItem(m_ws, QStringLiteral("x.txt"), row.stored);
        const qint64 entry = insertEntry(row.stored, QStringLiteral("x.txt"), QStringLiteral("txt"));

        const RetargetResult result = m_engine.retarget_path_detailed(row.oldPath, row.newPath);

        // The item and the entry both lie below the folder, and nothing is stored for the folder
        // itself. The total and the nested count are therefore the same: 2 when the path moves, 0
        // when it stays.
        const qint64 moved = row.after == row.stored ? 0 : 2;
        EXPECT_EQ(result.nested_count, moved);
        EXPECT_EQ(result.changed, moved);
        EXPECT_EQ(targetOf(item), row.after);
        EXPECT_EQ(entryColumn(entry, QStringLiteral("original_path")).toString(), row.after);
    }
}

// SQLite refuses very long match patterns; a folder with a name longer than
// any it would take still relinks what lies under it.
TEST_F(Retarget, FolderWithAVeryLongPathStillRelinksItsContents)
{
    for (const PlatformProfile profile : kAllProfiles) {
        SCOPED_TRACE(profileName(profile).toStdString());
        ScopedProfile scoped(profile);
        exec(QStringLiteral("DELETE FROM workspace_desktop_items"));
        // The folder path is 30,003 characters long. The sibling's folder has the same characters
        // and one b more, so a comparison that cut the long path short would confuse the two.
        const QString folder = QStringLiteral("/d/") + QString(30000, u'a');
        const qint64 inside = insertItem(m_ws, QStringLiteral("x"), folder + QStringLiteral("/x.txt"));
        const qint64 sibling = insertItem(m_ws, QStringLiteral("y"), folder + QStringLiteral("b/y.txt"));

        const RetargetResult result = m_engine.retarget_path_detailed(folder, QStringLiteral("/d/short"));

        EXPECT_EQ(result.nested_count, 1);
        // What follows the folder is joined with the profile's own separator, even if the new
        // folder was given with slashes: windows yields /d/short\x.txt.
        const QString separator = profile == PlatformProfile::windows ? QStringLiteral("\\") : QStringLiteral("/");
        EXPECT_EQ(targetOf(inside), QStringLiteral("/d/short") + separator + QStringLiteral("x.txt"));
        EXPECT_EQ(targetOf(sibling), folder + QStringLiteral("b/y.txt"));
    }
}

// The nested search leaves to the database only the head of a folder's key
// up to its first non-ASCII character, trusting that no other character
// lower-cases to an ASCII one except "İ" (to "i" and a combining dot) and
// the Kelvin sign (to "k"). A new Unicode table in Qt could add one.
TEST(RetargetLowerCasing, OnlyTwoNonAsciiCharactersLowerCaseToAscii)
{
    QMap<char32_t, QString> toAscii;
    for (char32_t cp = 0x80; cp <= 0x10FFFF; ++cp) {
        // Surrogate values are halves of a UTF-16 pair and not characters on their own, so the
        // scan leaves them out.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const QString lowered = QString::fromUcs4(&cp, 1).toLower();
        // Lower-casing one character can give several units. Those above U+FFFF appear as
        // surrogate pairs, whose units are far above 0x80 and cannot be mistaken for ASCII.
        if (std::any_of(lowered.begin(), lowered.end(), [](QChar c) { return c.unicode() < 0x80; }))
            toAscii.insert(cp, lowered);
    }
    // QMap returns its keys in ascending order, so a fixed list can be compared. If this fails
    // with another Qt, the nested search must learn the new character too; extending the list here
    // alone would hide rows that the search then misses.
    ASSERT_EQ(toAscii.keys(), (QList<char32_t>{0x0130, 0x212A}));
    EXPECT_EQ(toAscii.value(0x212A), QStringLiteral("k"));
    const QString dotted = toAscii.value(0x0130);
    ASSERT_FALSE(dotted.isEmpty());
    EXPECT_EQ(dotted.front(), u'i');
    EXPECT_TRUE(std::all_of(dotted.begin() + 1, dotted.end(), [](QChar c) { return c.unicode() >= 0x80; }));
}

TEST_F(Retarget, MigratingLinksKeepsTheDestinationsOwn)
{
    const qint64 from = insertEntry(QStringLiteral("/a"), QStringLiteral("a"), QStringLiteral(""));
    const qint64 to = insertEntry(QStringLiteral("/b"), QStringLiteral("b"), QStringLiteral(""));
    const qint64 f1 = addFolder(m_ws, QStringLiteral("F1"));
    const qint64 f2 = addFolder(m_ws, QStringLiteral("F2"));
    linkEntry(f1, from, 3);
    linkEntry(f2, from, 0);
    linkEntry(f2, to, 5);
    // Calls the helper by itself to show that it copies links: f1 is added to the destination with
    // order 3, f2 keeps the destination's 5, and the source still has both of its own. Removing
    // the source is a separate step, seen in the merge test above as the old entry disappearing.
    m_db->transaction([&](core::Connection &conn) { core::VirtualEngine::_migrate_vf_links(conn, from, to); });
    EXPECT_EQ(linksOf(to), (QMap<qint64, qint64>{{f1, 3}, {f2, 5}}));
    EXPECT_EQ(linksOf(from), (QMap<qint64, qint64>{{f1, 3}, {f2, 0}}));
}

// ---- the disk's part -------------------------------------------------------------

TEST_F(Retarget, SamePathRefreshesWhatItMatches)
{
    ScopedProfile mac(PlatformProfile::mac);
    const QString dir = test::makeTempDir(QStringLiteral("same"));
    const QString file = dir + QStringLiteral("/a.txt");
    ASSERT_TRUE(test::writeFile(file, "a"));
    const qint64 item = insertItem(m_ws, QStringLiteral("Own"), file);
    const qint64 entry = insertEntry(file, QStringLiteral("a.txt"), QStringLiteral("txt"), QStringLiteral("MISSING"));
    exec(QStringLiteral("UPDATE workspace_desktop_items SET missing_silenced_path = 'x', dna = 'old'"));

    // Old and new path are equal, and this acts as a refresh, not as an early exit: the item and
    // the entry make 2 changes, the silenced path becomes NULL and dna is computed anew. The file
    // name stays the same, so Own is neither replaced nor reported.
    const RetargetResult result = m_engine.retarget_path_detailed(file, file);

    EXPECT_EQ(result.changed, 2);
    EXPECT_EQ(targetOf(item), file);
    EXPECT_EQ(nameOf(item), QStringLiteral("Own"));
    EXPECT_FALSE(itemColumn(item, QStringLiteral("missing_silenced_path")).isValid());
    EXPECT_EQ(itemColumn(item, QStringLiteral("dna")).toString(), core::serialize_dna(core::compute_dna(file)).value());
    EXPECT_EQ(entryColumn(entry, QStringLiteral("status")).toString(), QStringLiteral("ACTIVE"));
    EXPECT_TRUE(result.custom_label_kept.isEmpty());
}

TEST_F(Retarget, OnlyDirectMatchesTakeTheNewTrackingData)
{
    ScopedProfile mac(PlatformProfile::mac);
    const QString root = test::makeTempDir(QStringLiteral("moved"));
    const QString oldDir = root + QStringLiteral("/Old");
    const QString newDir = root + QStringLiteral("/New");
    // Just the new place exists on disk, as after a finished move. x.txt is there too, so the
    // nested item keeps its old dna by rule and not for lack of a file.
    ASSERT_TRUE(test::writeFile(newDir + QStringLiteral("/x.txt"), "x"));
    const qint64 folder = insertItem(m_ws, QStringLiteral("Old"), oldDir, QStringLiteral("FOLDER"));
    const qint64 inside = insertItem(m_ws, QStringLiteral("x"), oldDir + QStringLiteral("/x.txt"));
    exec(QStringLiteral("UPDATE workspace_desktop_items SET dna = 'old'"));

    const RetargetResult result = m_engine.retarget_path_detailed(oldDir, newDir);

    EXPECT_EQ(nameOf(folder), QStringLiteral("New"));
    EXPECT_EQ(itemColumn(folder, QStringLiteral("dna")).toString(),
              core::serialize_dna(core::compute_dna(newDir)).value());
    // The nested item gets its new path but keeps its dna; the fingerprint belongs to the path
    // that was passed, so it is stored on the direct match alone.
    EXPECT_EQ(itemColumn(inside, QStringLiteral("dna")).toString(), QStringLiteral("old"));
    EXPECT_EQ(targetOf(inside), newDir + QStringLiteral("/x.txt"));
    EXPECT_EQ(result.old_ext, QStringLiteral(""));
    EXPECT_EQ(result.new_ext, QStringLiteral(""));
}

TEST_F(Retarget, MissingNewPathStillRelinksAndKeepsTrackingData)
{
    const qint64 item = insertItem(m_ws, QStringLiteral("a"), QStringLiteral("/gone/a.txt"));
    // Sets the values that must outlast the call. Nothing exists at /gone/b.md to take a
    // fingerprint or volume serial from, so the relink changes the path and leaves the earlier
    // tracking data in place.
    exec(QStringLiteral("UPDATE workspace_desktop_items SET dna = 'kept', vol_serial = 5"));
    const RetargetResult result =
        m_engine.retarget_path_detailed(QStringLiteral("/gone/a.txt"), QStringLiteral("/gone/b.md"));
    EXPECT_EQ(targetOf(item), QStringLiteral("/gone/b.md"));
    EXPECT_EQ(itemColumn(item, QStringLiteral("dna")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(itemColumn(item, QStringLiteral("vol_serial")).toLongLong(), 5);
    EXPECT_EQ(result.new_ext, QStringLiteral(".md"));
    // Not a regular file and no entry: the suffix rule alone decides.
    EXPECT_TRUE(result.extension_changed);
}

TEST_F(Retarget, SuffixesAreWorkedOutEvenWhenNothingMatches)
{
    const QString dir = test::makeTempDir(QStringLiteral("suffix"));
    ASSERT_TRUE(test::writeFile(dir + QStringLiteral("/a.md"), "a"));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/Photos.2024")));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/Bar.app")));
    struct Row
    {
        const char *name;
        QString oldPath;
        QString newPath;
        QString oldExt;
        QString newExt;
        bool changed;
    };
    // No rows are stored, so the counts stay 0 and the suffixes come from the names and the disk.
    // The old paths do not exist, so theirs is read from the name, even .2023. A new path that is
    // a directory on disk has no suffix: Photos.2024 and Bar.app give an empty one, and that is
    // not reported as a change. A leading dot or a final one makes no suffix either.
    const Row rows[] = {
        {"file renamed to another suffix", dir + QStringLiteral("/a.txt"), dir + QStringLiteral("/a.md"),
         QStringLiteral(".txt"), QStringLiteral(".md"), true},
        {"folder with a dot in its name", dir + QStringLiteral("/Photos.2023"), dir + QStringLiteral("/Photos.2024"),
         QStringLiteral(".2023"), QStringLiteral(""), false},
        {"application bundle", dir + QStringLiteral("/Foo.app"), dir + QStringLiteral("/Bar.app"), QStringLiteral(".app"),
         QStringLiteral(""), false},
        {"dotfile and trailing dot", dir + QStringLiteral("/.profile"), dir + QStringLiteral("/notes."), QStringLiteral(""),
         QStringLiteral(""), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const RetargetResult result = m_engine.retarget_path_detailed(row.oldPath, row.newPath);
        EXPECT_EQ(result.changed, 0);
        EXPECT_EQ(result.nested_count, 0);
        EXPECT_EQ(result.old_ext, row.oldExt);
        EXPECT_EQ(result.new_ext, row.newExt);
        EXPECT_EQ(result.extension_changed, row.changed);
        EXPECT_TRUE(result.affected_workspaces.isEmpty());
    }
}

TEST_F(Retarget, ApplicationBundleEntryTakesTheStem)
{
    const QString dir = test::makeTempDir(QStringLiteral("apps"));
    ASSERT_TRUE(QDir().mkpath(dir + QStringLiteral("/Bar.app")));
    // Both labels end as Bar: for a bundle entry the name without suffix is used even if the old
    // label had one. A .lnk item behaves differently, since Tool.lnk became Util.lnk.
    for (const QString &label : {QStringLiteral("Foo"), QStringLiteral("Foo.app")}) {
        SCOPED_TRACE(label.toStdString());
        exec(QStringLiteral("DELETE FROM indexed_files"));
        const qint64 entry = insertEntry(dir + QStringLiteral("/Foo.app"), label, QStringLiteral("app"));
        const RetargetResult result =
            m_engine.retarget_path_detailed(dir + QStringLiteral("/Foo.app"), dir + QStringLiteral("/Bar.app"));
        EXPECT_EQ(entryColumn(entry, QStringLiteral("filename")).toString(), QStringLiteral("Bar"));
        // The column still says app, although new_ext in the result is empty because Bar.app is a
        // directory.
        EXPECT_EQ(entryColumn(entry, QStringLiteral("extension")).toString(), QStringLiteral("app"));
        EXPECT_EQ(result.new_ext, QStringLiteral(""));
        EXPECT_TRUE(result.custom_label_kept.isEmpty());
    }
}

TEST_F(Retarget, TrackingShortcutsFollowTheNewPath)
{
    ScopedProfile windows(PlatformProfile::windows);
    auto links = std::make_shared<native::StandInShellLinkApi>();
    native::set_shell_link_api(links);
    native::set_com_runtime_api(std::make_shared<native::StandInComRuntime>());
    const QString dir = test::makeTempDir(QStringLiteral("lnk"));
    const QString newFile = dir + QStringLiteral("/b.txt");
    ASSERT_TRUE(test::writeFile(newFile, "b"));
    const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    insertItem(m_ws, QStringLiteral("a"), dir + QStringLiteral("/a.txt"), QStringLiteral("FILE"), uuid);

    m_engine.retarget_path_detailed(dir + QStringLiteral("/a.txt"), newFile);

    const QString lnk = config::get_app_data_dir() + QStringLiteral("/links/") + uuid + QStringLiteral(".lnk");
    // The file holds the target's name in the encoding that QFile uses for file names, so
    // searching its bytes for b.txt shows that the shortcut leads to the new file.
    EXPECT_TRUE(test::readFile(lnk).contains(QFile::encodeName(QStringLiteral("b.txt"))));
    native::set_shell_link_api(nullptr);
    native::set_com_runtime_api(nullptr);
}

// ---- failure and result form ---------------------------------------------------

TEST_F(Retarget, AFailedStepUndoesTheWholeRelink)
{
    const qint64 item = insertItem(m_ws, QStringLiteral("Report.txt"), QStringLiteral("/Docs/Report.txt"));
    insertEntry(QStringLiteral("/Docs/Report.txt"), QStringLiteral("Report.txt"), QStringLiteral("txt"));
    // Makes updates of entries fail while items can still be updated. ABORT in SQLite undoes the
    // failing statement alone and leaves the transaction open, so the relink itself has to roll
    // back for the item to return to its old path and name.
    exec(QStringLiteral("CREATE TRIGGER refuse_entry_update BEFORE UPDATE ON indexed_files "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_THROW(m_engine.retarget_path_detailed(QStringLiteral("/Docs/Report.txt"), QStringLiteral("/Docs/Summary.txt")),
                 DatabaseError);
    EXPECT_EQ(targetOf(item), QStringLiteral("/Docs/Report.txt"));
    EXPECT_EQ(nameOf(item), QStringLiteral("Report.txt"));
}

TEST(RetargetResultJson, KeysKeepTheirOrder)
{
    RetargetResult result;
    result.changed = 2;
    // The accented letter shows that the dump writes UTF-8 bytes, C3 A9, and not an escape
    // sequence.
    result.affected_workspaces = {QStringLiteral("Désk")};
    result.custom_label_kept = {{QStringLiteral("indexed_files"), 7, QStringLiteral("Mine"), QStringLiteral("New.txt"),
                                 QStringLiteral("/d/New.txt")}};
    result.old_ext = QStringLiteral(".txt");
    result.new_ext = QStringLiteral(".md");
    result.extension_changed = true;
    result.nested_count = 1;
    // Compares text, as a comparison of parsed objects would not notice the key order. A plain
    // nlohmann::json object sorts its keys and would put affected_virtual_folders first; here
    // changed has to lead. The folder list was not filled and must still appear, as an empty
    // array.
    EXPECT_EQ(result.to_json().dump(),
              "{\"changed\":2,\"affected_workspaces\":[\"D\xC3\xA9sk\"],\"affected_virtual_folders\":[],"
              "\"custom_label_kept\":[{\"table\":\"indexed_files\",\"id\":7,\"current_label\":\"Mine\","
              "\"suggested_name\":\"New.txt\",\"target_path\":\"/d/New.txt\"}],\"extension_changed\":true,"
              "\"old_ext\":\".txt\",\"new_ext\":\".md\",\"nested_count\":1}");
}

} // namespace KESTRUNE_TEST_FILE
