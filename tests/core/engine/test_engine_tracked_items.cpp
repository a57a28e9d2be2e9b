/*
 * Seeds a test database with workspaces, desktop items, folders and linked entries, then checks
 * what the engine reads from it and what its tracking writes leave behind. Several tests also put
 * real files on disk, since whether a target exists and how large it is changes the answers. Where
 * path rules matter, a ScopedProfile must be alive while the engine call runs, because the rule is
 * taken from the profile current at that moment. Checks by index rely on the order of the reads,
 * with desktop items ahead of linked entries. Writes are mostly verified with separate SQL rather
 * than through the engine's own reads.
 */
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/engine/fingerprint.h"
#include "base/profile.h"
#include "platform/path_rules.h"
#include "support/logs/sql_statement_log.h"
#include "support/worlds/tracking_db.h"

#include <gtest/gtest.h>

#include <QSet>

#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::ItemLocations;
using kestrune::core::TrackedItemEntry;
using kestrune::core::WatchableTarget;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;

namespace {

// Parses to a JSON object that has fields, which is what an item needs to be listed as missing.
// One test reads the size of 1 back out of it, so changing the text means changing that check too.
const QString kDna = QStringLiteral(R"({"name":"a.txt","size":1})");

// The empty subclass gives these tests their own suite name; the database, the seeding helpers and
// engine() come from the base. TrackingBatch further down derives from it in turn.
class TrackedItems : public kestrune::test::TrackingDb
{
};

// ---- get_all_tracked_items ------------------------------------------------

TEST_F(TrackedItems, EmptyDatabaseGivesEmptyResults)
{
    // The three reads are separate queries with different result types, so an empty database is
    // tried on each of them.
    EXPECT_TRUE(engine().get_all_tracked_items().isEmpty());
    EXPECT_TRUE(engine().get_watchable_local_targets().isEmpty());
    EXPECT_TRUE(engine().get_all_watched_local_targets().isEmpty());
}

TEST_F(TrackedItems, DesktopEntryCarriesEveryTrackingColumn)
{
    const qint64 ws = addWorkspace(QStringLiteral("Work"));
    // The serial 7 and the index 9 differ on purpose: if a read mixed up the two columns, the
    // comparison with the expected entry would fail.
    const qint64 id = addItem(ws, Item{.item_type = QStringLiteral("FOLDER"),
                                       .name = QStringLiteral("Docs"),
                                       .target_path = QStringLiteral("/home/u/Docs"),
                                       .dna = kDna,
                                       .missing_silenced_path = QStringLiteral("/home/u/Docs"),
                                       .item_uuid = QStringLiteral("u-1"),
                                       .vol_serial = 7,
                                       .file_index = 9,
                                       .source_lnk_path = QStringLiteral("/x.lnk")});

    const QList<TrackedItemEntry> entries = engine().get_all_tracked_items();
    ASSERT_EQ(entries.size(), 1);
    // The folder lists are not named here and keep their defaults, since a desktop item is not
    // reached through a folder. The size is 0 because the item was stored without one and this
    // read does not take it from disk.
    const TrackedItemEntry expected{.table = QStringLiteral("workspace_desktop_items"),
                                    .id = id,
                                    .workspace_id = ws,
                                    .workspace_name = QStringLiteral("Work"),
                                    .item_type = QStringLiteral("FOLDER"),
                                    .name = QStringLiteral("Docs"),
                                    .target_path = QStringLiteral("/home/u/Docs"),
                                    .item_uuid = QStringLiteral("u-1"),
                                    .vol_serial = 7,
                                    .file_index = 9,
                                    .dna = kDna,
                                    .source_lnk_path = QStringLiteral("/x.lnk"),
                                    .missing_silenced_path = QStringLiteral("/home/u/Docs"),
                                    .size_bytes = 0};
    EXPECT_EQ(entries.first(), expected);

    const QVariantMap map = entries.first().to_variant_map();
    EXPECT_EQ(map.value(QStringLiteral("table")).toString(), QStringLiteral("workspace_desktop_items"));
    EXPECT_EQ(map.value(QStringLiteral("vol_serial")).toLongLong(), 7);
    // The count catches a key that is added to or dropped from the map even when its value is not
    // looked at. The expected entry above names fourteen fields, and the two folder lists bring
    // them to sixteen.
    EXPECT_EQ(map.size(), 16);
}

TEST_F(TrackedItems, NullUuidReadsAsEmptyTextAndOrphanWorkspaceAsEmptyName)
{
    // The foreign key would refuse an item of an unknown workspace, so the
    // orphan is written on a connection that has the check switched off.
    kestrune::core::Connection conn = m_db->create_connection();
    conn.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // Workspace 99 was never added, so there is no name to join to. The uuid and the fingerprint
    // are missing from the column list and therefore stay unset.
    conn.execute(QStringLiteral("INSERT INTO workspace_desktop_items (workspace_id, item_type, name, target_path) "
                                "VALUES (99, 'FILE', 'a', '/a')"));
    // Without the commit, closing the connection would roll the insert back and the engine's read
    // would find no row.
    conn.commit();
    conn.close();

    const QList<TrackedItemEntry> entries = engine().get_all_tracked_items();
    ASSERT_EQ(entries.size(), 1);
    // A null QString compares equal to an empty one, so the two text checks accept either form.
    // The fingerprint is an optional instead, and an unset column has to leave it without a value.
    EXPECT_EQ(entries.first().workspace_name, QStringLiteral(""));
    EXPECT_EQ(entries.first().item_uuid, QStringLiteral(""));
    EXPECT_FALSE(entries.first().dna.has_value());
}

TEST_F(TrackedItems, FileInThreeFoldersIsOneEntryWithEveryFolder)
{
    const qint64 ws = addWorkspace(QStringLiteral("Work"));
    const qint64 a = addFolder(ws, QStringLiteral("Reports"));
    const qint64 b = addFolder(ws, QStringLiteral("Other"));
    // The third folder repeats the name of the first and sits inside it. That makes three folder
    // ids but just two different names.
    const qint64 c = addFolder(ws, QStringLiteral("Reports"), a);
    const qint64 file = addEntry(Entry{.original_path = QStringLiteral("/r/q1.pdf"),
                                       .filename = QStringLiteral("q1.pdf"),
                                       .extension = QStringLiteral("pdf"),
                                       .size_bytes = 1234});
    link(a, file);
    link(b, file);
    link(c, file);

    const QList<TrackedItemEntry> entries = engine().get_all_tracked_items();
    ASSERT_EQ(entries.size(), 1);
    const TrackedItemEntry &entry = entries.first();
    EXPECT_EQ(entry.table, QStringLiteral("indexed_files"));
    EXPECT_EQ(entry.id, file);
    EXPECT_EQ(entry.workspace_name, QStringLiteral("Work"));
    EXPECT_EQ(entry.virtual_folder_ids, (QList<qint64>{a, b, c}));
    // A repeated name is listed once, at its first place, while the ids stay complete. The two
    // lists therefore do not run in parallel: here there are three ids and two names, so an index
    // into one must not be used on the other.
    EXPECT_EQ(entry.virtual_folder_names, (QStringList{QStringLiteral("Reports"), QStringLiteral("Other")}));
    EXPECT_EQ(entry.size_bytes, 1234);
    EXPECT_FALSE(entry.source_lnk_path.has_value());
}

TEST_F(TrackedItems, FileLinkedInTwoWorkspacesBelongsToItsFirstLink)
{
    const qint64 ws1 = addWorkspace(QStringLiteral("One"));
    const qint64 ws2 = addWorkspace(QStringLiteral("Two"));
    const qint64 f1 = addFolder(ws1, QStringLiteral("F"));
    const qint64 f2 = addFolder(ws2, QStringLiteral("G"));
    const qint64 file = addEntry(QStringLiteral("/x"), QStringLiteral("x"), QStringLiteral(""));
    // The folder created second is linked first. If the lowest folder id or workspace id decided
    // the owner, the result would be "One"; the expected "Two" shows that the order of linking
    // decides.
    link(f2, file);
    link(f1, file);

    const QList<TrackedItemEntry> entries = engine().get_all_tracked_items();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().workspace_id, ws2);
    EXPECT_EQ(entries.first().workspace_name, QStringLiteral("Two"));
    // The ids follow the order of the links as well, so the folder made later comes first.
    EXPECT_EQ(entries.first().virtual_folder_ids, (QList<qint64>{f2, f1}));
}

TEST_F(TrackedItems, EntryKindsBecomeItemTypes)
{
    struct Row
    {
        const char *extension;
        const char *type;
    };
    // The extension is compared without regard to case, and whatever is neither "folder" nor "url"
    // becomes FILE, the empty extension included. An "app" entry is also a FILE here; the type APP
    // is seen in this document on desktop items alone.
    const Row rows[] = {{"folder", "FOLDER"}, {"Folder", "FOLDER"}, {"url", "LINK"},
                        {"URL", "LINK"},      {"app", "FILE"},      {"pdf", "FILE"},
                        {"", "FILE"}};
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 folder = addFolder(ws, QStringLiteral("F"));
    for (const Row &row : rows) {
        const QString ext = QString::fromLatin1(row.extension);
        // Putting the extension into the path gives the seven entries seven different paths,
        // "/k/folder-x" and "/k/Folder-x" among them, so none stands in for another.
        link(folder, addEntry(QStringLiteral("/k/") + ext + QStringLiteral("-x"), QStringLiteral("n"), ext));
    }
    const QList<TrackedItemEntry> entries = engine().get_all_tracked_items();
    // This has to be a fatal assertion, because the loop below uses the number of entries to index
    // rows. It pairs them by position, which works since entries come back in the order they were
    // linked.
    ASSERT_EQ(entries.size(), std::size(rows));
    for (qsizetype i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].item_type, QString::fromLatin1(rows[i].type)) << rows[i].extension;
}

TEST_F(TrackedItems, EmptyFilenameTakesLastPathComponent)
{
    const qint64 folder = addFolder(addWorkspace(QStringLiteral("W")), QStringLiteral("F"));
    // The replacement name is the text after the last slash with its dots kept:
    // "/data/Report.final.txt" gives "Report.final.txt", not "Report".
    link(folder, addEntry(QStringLiteral("/data/Report.final.txt"), QString(""), QStringLiteral("txt")));
    const QList<TrackedItemEntry> entries = engine().get_all_tracked_items();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().name, QStringLiteral("Report.final.txt"));
}

TEST_F(TrackedItems, OnlyActiveLinkedEntriesAndDesktopItemsFirst)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 folder = addFolder(ws, QStringLiteral("F"));
    const qint64 linked = addEntry(QStringLiteral("/linked"), QStringLiteral("linked"), QStringLiteral(""));
    link(folder, linked);
    // This entry is left without a link on purpose. It has the same default status as the linked
    // one, so the lack of a folder is what keeps it out of the result.
    addEntry(QStringLiteral("/unlinked"), QStringLiteral("unlinked"), QStringLiteral(""));
    const qint64 missing = addEntry(Entry{.original_path = QStringLiteral("/gone"), .filename = QStringLiteral("g"),
                                          .status = QStringLiteral("MISSING")});
    link(folder, missing);
    const qint64 error = addEntry(Entry{.original_path = QStringLiteral("/err"), .filename = QStringLiteral("e"),
                                        .status = QStringLiteral("ERROR")});
    link(folder, error);
    // The desktop item is written last and points at the same path as the linked entry. It still
    // comes first, and both are returned: this read does not merge rows of the two tables that
    // share a path.
    const qint64 item = addItem(ws, QStringLiteral("FILE"), QStringLiteral("later"), QStringLiteral("/linked"));

    const QList<TrackedItemEntry> entries = engine().get_all_tracked_items();
    // Five rows were stored. The unlinked, MISSING and ERROR entries drop out, which leaves two.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].table, QStringLiteral("workspace_desktop_items"));
    EXPECT_EQ(entries[0].id, item);
    EXPECT_EQ(entries[1].id, linked);
}

// ---- get_watchable_local_targets -----------------------------------------

TEST_F(TrackedItems, WatchableTargetsLeaveOutWhatCannotBeWatched)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    // The file really exists and holds five bytes. The program item below points at it too, so
    // that item is left out for its type and not for a bad path.
    const QString file = makeFile(QStringLiteral("watch/a.txt"), QByteArrayLiteral("12345"));
    struct Row
    {
        const char *label;
        QString type;
        QString target;
    };
    // The first four rows have a type that is not watched. The others are plain FILE items, so it
    // is the text of their target that rules them out, even for a program folder stored under the
    // type FILE.
    const QList<Row> excluded = {
        {"program item", QStringLiteral("APP"), file},
        {"web link", QStringLiteral("LINK"), QStringLiteral("https://example.com")},
        {"folder shortcut", QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("virtual://1")},
        {"workspace shortcut", QStringLiteral("VIRTUAL_WORKSPACE"), QStringLiteral("workspace://2")},
        {"empty target", QStringLiteral("FILE"), QStringLiteral("")},
        {"relative path", QStringLiteral("FILE"), QStringLiteral("docs/a.txt")},
        {"network share", QStringLiteral("FILE"), QStringLiteral("//server/share/a.txt")},
        {"program folder", QStringLiteral("FILE"), QStringLiteral("/Applications/Tool.app")},
        {"shell target", QStringLiteral("FILE"), QStringLiteral("shell:Downloads")},
    };
    for (const Row &row : excluded)
        addItem(ws, row.type, QString::fromLatin1(row.label), row.target);
    // The blanks around the path must be trimmed before the disk is asked for the size. With them
    // still in place the file would not be found, and the expected size of 5 could not come out.
    addItem(ws, QStringLiteral("FILE"), QStringLiteral("kept"), QStringLiteral("  ") + file + QStringLiteral(" "));

    const QList<WatchableTarget> targets = engine().get_watchable_local_targets();
    ASSERT_EQ(targets.size(), 1);
    EXPECT_EQ(targets.first(), (WatchableTarget{.item_type = QStringLiteral("FILE"), .target_path = file, .size_bytes = 5}));
}

TEST_F(TrackedItems, SameTargetInTwoWorkspacesIsWatchedOnce)
{
    const QString file = makeFile(QStringLiteral("twice.txt"));
    addItem(addWorkspace(QStringLiteral("A")), QStringLiteral("FOLDER"), QStringLiteral("1"), file);
    // The added "/." normalises away, so both rows have one key although their texts differ.
    addItem(addWorkspace(QStringLiteral("B")), QStringLiteral("FILE"), QStringLiteral("2"), file + QStringLiteral("/."));
    const QList<WatchableTarget> targets = engine().get_watchable_local_targets();
    ASSERT_EQ(targets.size(), 1);
    // The type is copied from the first stored row and not worked out from the disk: the target is
    // an ordinary file, yet FOLDER is reported.
    EXPECT_EQ(targets.first().item_type, QStringLiteral("FOLDER")) << "the first entry wins";
}

TEST_F(TrackedItems, LetterCaseSeparatesTargetsExceptUnderWindows)
{
    struct Row
    {
        const char *label;
        PlatformProfile profile;
        QString first;
        QString second;
        qsizetype expected;
    };
    // The mac row expects two targets although mac path look-ups elsewhere in these tests ignore
    // the case of ASCII letters; targets to watch are kept apart there. The Windows pair also
    // differs in its separators and drive letter, and still folds into one.
    const Row rows[] = {
        {"mac", PlatformProfile::mac, QStringLiteral("/d/A.txt"), QStringLiteral("/d/a.txt"), 2},
        {"linux", PlatformProfile::linux, QStringLiteral("/d/A.txt"), QStringLiteral("/d/a.txt"), 2},
        {"windows", PlatformProfile::windows, QStringLiteral("C:\\D\\A.txt"), QStringLiteral("c:/d/a.txt"), 1},
    };
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    for (const Row &row : rows) {
        // The table is emptied for each row, as targets left over from the previous profile would
        // add to the count.
        exec(QStringLiteral("DELETE FROM workspace_desktop_items"));
        addItem(ws, QStringLiteral("FILE"), QStringLiteral("1"), row.first);
        addItem(ws, QStringLiteral("FILE"), QStringLiteral("2"), row.second);
        // The profile is put in place after the rows are stored and ends with the loop body, so it
        // covers the engine call and does not leak into the next round.
        const ScopedProfile profile(row.profile);
        EXPECT_EQ(engine().get_watchable_local_targets().size(), row.expected) << row.label;
    }
}

TEST_F(TrackedItems, SizeComesFromDiskOnlyForRegularFilesWithoutOne)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 folder = addFolder(ws, QStringLiteral("F"));
    const QString diskFile = makeFile(QStringLiteral("s/disk.bin"), QByteArray(300, 'x'));
    const QString indexedFile = makeFile(QStringLiteral("s/indexed.bin"), QByteArray(10, 'x'));
    // This local hides the fixture's dir() helper for the rest of the test, so the path of the
    // vanished file below is built from the new folder and not from the test's root.
    const QString dir = makeFile(QStringLiteral("s/dir/"));
    // A stored size of 0 counts as not known, so the 300 bytes on disk are reported.
    link(folder, addEntry(Entry{.original_path = diskFile, .filename = QStringLiteral("d"), .size_bytes = 0}));
    // The stored 77 is kept even though the file on disk holds 10 bytes. A size that is already
    // known is not checked against the disk.
    link(folder, addEntry(Entry{.original_path = indexedFile, .filename = QStringLiteral("i"), .size_bytes = 77}));
    link(folder, addEntry(Entry{.original_path = dir, .filename = QStringLiteral("dir"), .extension = QStringLiteral("folder")}));
    // Nothing exists at this path, yet it is still a target and reports its stored 42. Being
    // present on disk is not a condition for being watchable.
    link(folder, addEntry(Entry{.original_path = dir + QStringLiteral("/vanished"), .filename = QStringLiteral("v"), .size_bytes = 42}));

    const QList<WatchableTarget> targets = engine().get_watchable_local_targets();
    ASSERT_EQ(targets.size(), 4);
    EXPECT_EQ(targets[0].size_bytes, 300);
    EXPECT_EQ(targets[1].size_bytes, 77);
    // A folder stays at 0, as the disk is asked for the size of regular files alone.
    EXPECT_EQ(targets[2].size_bytes, 0);
    EXPECT_EQ(targets[2].item_type, QStringLiteral("FOLDER"));
    EXPECT_EQ(targets[3].size_bytes, 42);
}

// ---- get_watchable_local_targets_at --------------------------------------

// What a read of every row gives for the targets with the keys of `paths`.
QList<WatchableTarget> wholeReadOf(kestrune::core::VirtualEngine &engine, const QStringList &paths)
{
    using kestrune::platform::path_rules::apply_case_rule;
    using kestrune::platform::path_rules::normalise;
    // The profile is read once and used for both the paths asked about and the stored targets.
    // Keys made under two different profiles would not be comparable.
    const PlatformProfile profile = kestrune::platform::current_profile();
    // Using a set means a path given twice, or in two spellings, picks out its target once, which
    // is also what the look-up by path must do.
    QSet<QString> keys;
    for (const QString &path : paths)
        keys.insert(apply_case_rule(normalise(path.trimmed(), profile), profile));
    QList<WatchableTarget> wanted;
    for (const WatchableTarget &target : engine.get_watchable_local_targets()) {
        if (keys.contains(apply_case_rule(normalise(target.target_path, profile), profile)))
            wanted.append(target);
    }
    return wanted;
}

// Turns targets into sorted lines of type, path and size, such as "FILE /x/plain.txt 5", so that
// two lists can be compared whatever their order. Duplicates survive the sort, so a target
// returned twice would still show up as a difference.
QStringList described(const QList<WatchableTarget> &targets)
{
    QStringList lines;
    for (const WatchableTarget &target : targets)
        lines.append(QStringLiteral("%1 %2 %3").arg(target.item_type, target.target_path).arg(target.size_bytes));
    lines.sort();
    return lines;
}

TEST_F(TrackedItems, WatchableTargetsAtPathsAreWhatAWholeReadGivesForThem)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 folder = addFolder(ws, QStringLiteral("F"));
    const QString plain = makeFile(QStringLiteral("at/plain.txt"), QByteArrayLiteral("12345"));
    const QString slashed = makeFile(QStringLiteral("at/slashed/"));
    const QString shared = makeFile(QStringLiteral("at/shared.txt"), QByteArrayLiteral("123"));
    const QString linked = makeFile(QStringLiteral("at/linked.txt"), QByteArrayLiteral("1"));
    const QString program = makeFile(QStringLiteral("at/tool.desktop"));
    const QString inactive = makeFile(QStringLiteral("at/inactive.txt"));
    addItem(ws, QStringLiteral("FILE"), QStringLiteral("plain"), plain);
    // The stored text has one separator more than the path asked about below, so a look-up by
    // exact text would miss this row.
    addItem(ws, QStringLiteral("FOLDER"), QStringLiteral("slashed"), slashed + QStringLiteral("/"));
    // Two rows of one target: the desktop item is met first, the link's
    // stored size loses to the disk's.
    link(folder, addEntry(Entry{.original_path = shared, .filename = QStringLiteral("s"), .size_bytes = 99}));
    addItem(ws, QStringLiteral("FILE"), QStringLiteral("shared"), shared);
    link(folder, addEntry(Entry{.original_path = linked, .filename = QStringLiteral("l"), .size_bytes = 77}));
    addItem(ws, QStringLiteral("APP"), QStringLiteral("tool"), program);
    link(folder, addEntry(Entry{.original_path = inactive, .filename = QStringLiteral("i"),
                                .status = QStringLiteral("MISSING")}));
    QStringList many;
    // Of the 600 paths asked about, those with an index divisible by 3 are stored, 0 to 597, which
    // makes 200. The other 400 test that paths without a row add nothing. None of these files is
    // created, and the stored ones still count as targets.
    for (int index = 0; index < 600; ++index) {
        const QString path = dir() + QStringLiteral("/at/many-%1.txt").arg(index);
        if (index % 3 == 0)
            addItem(ws, QStringLiteral("FILE"), QStringLiteral("m"), path);
        many.append(path);
    }

    const struct
    {
        const char *label;
        QStringList paths;
        // Counts the targets returned, not the paths asked about: three spellings of one file give
        // 1, and four paths with a program among them give 3.
        qsizetype expected;
    } rows[] = {
        {"as stored", {plain}, 1},
        {"another spelling of it", {dir() + QStringLiteral("/at/./x/../plain.txt/")}, 1},
        {"stored with a trailing separator", {slashed}, 1},
        {"desktop item and link on one target", {shared}, 1},
        {"a link alone", {linked}, 1},
        {"a program only", {program}, 0},
        {"an entry no longer active", {inactive}, 0},
        {"nothing stored there", {dir() + QStringLiteral("/at/none.txt")}, 0},
        {"one target given twice", {plain, plain + QStringLiteral("/."), QStringLiteral(" ") + plain}, 1},
        {"several at once", {plain, linked, shared, program}, 3},
        {"more than one look-up holds", many, 200},
    };
    for (const auto &row : rows) {
        const QList<WatchableTarget> targets = engine().get_watchable_local_targets_at(row.paths);
        // The fixed number is needed beside the comparison below, which would also pass if both
        // reads were empty or wrong in the same way.
        EXPECT_EQ(targets.size(), row.expected) << row.label;
        EXPECT_EQ(described(targets), described(wholeReadOf(engine(), row.paths))) << row.label;
    }
    // value(0) gives a default target when the list is empty, so a failed look-up shows up as a
    // failed check and not as an access past the end.
    EXPECT_EQ(engine().get_watchable_local_targets_at({shared}).value(0).size_bytes, 3) << "the desktop item wins";
}

TEST_F(TrackedItems, WatchedTargetSetKeepsProgramsAndSpellings)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    // A program is kept in this set, whereas get_watchable_local_targets leaves it out. Code that
    // moves from one read to the other has to allow for that.
    addItem(ws, QStringLiteral("APP"), QStringLiteral("Tool"), QStringLiteral("/Applications/Tool.app"));
    // The trailing blank is part of the stored text and has to come back with it. This row and the
    // next would normalise to one path, but the set holds targets as they are stored.
    addItem(ws, QStringLiteral("FILE"), QStringLiteral("a"), QStringLiteral("/d/a.txt "));
    addItem(ws, QStringLiteral("FILE"), QStringLiteral("b"), QStringLiteral("/d//a.txt"));
    addItem(ws, QStringLiteral("LINK"), QStringLiteral("web"), QStringLiteral("https://example.com"));
    addItem(ws, QStringLiteral("FILE"), QStringLiteral("net"), QStringLiteral("//server/share/x"));
    const qint64 folder = addFolder(ws, QStringLiteral("F"));
    link(folder, addEntry(QStringLiteral("/e/b.txt"), QStringLiteral("b"), QStringLiteral("txt")));
    link(folder, addEntry(QStringLiteral("https://example.org"), QStringLiteral("org"), QStringLiteral("url")));
    link(folder, addEntry(Entry{.original_path = QStringLiteral("/e/gone.txt"), .filename = QStringLiteral("g"),
                                .status = QStringLiteral("MISSING")}));
    addEntry(QStringLiteral("/e/unlinked.txt"), QStringLiteral("u"), QStringLiteral("txt"));

    // Nine rows go in and four targets come out. The two web links, the network share, the MISSING
    // entry and the entry without a folder are dropped.
    EXPECT_EQ(engine().get_all_watched_local_targets(),
              (QSet<QString>{QStringLiteral("/Applications/Tool.app"), QStringLiteral("/d/a.txt "),
                             QStringLiteral("/d//a.txt"), QStringLiteral("/e/b.txt")}));
}

// ---- get_missing_items_with_dna ------------------------------------------

TEST_F(TrackedItems, MissingItemsNeedAFingerprintObject)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    // No file is created here, so the target is gone for all of the rows and the fingerprint alone
    // decides whether an item is listed.
    const QString gone = dir() + QStringLiteral("/gone.txt");
    struct Row
    {
        const char *label;
        std::optional<QString> dna;
    };
    // Being valid JSON is not enough: "[1,2]" and "3" parse but are not objects, and "{}" is an
    // object with nothing in it to compare. None of the six may be listed.
    const Row unusable[] = {
        {"absent", std::nullopt},
        {"empty text", QStringLiteral("")},
        {"not JSON", QStringLiteral("{oops")},
        {"array", QStringLiteral("[1,2]")},
        {"number", QStringLiteral("3")},
        {"empty object", QStringLiteral("{}")},
    };
    for (const Row &row : unusable)
        addItem(ws, Item{.name = QString::fromLatin1(row.label), .target_path = gone, .dna = row.dna});
    EXPECT_TRUE(engine().get_missing_items_with_dna().isEmpty());
}

TEST_F(TrackedItems, MissingItemsListOnlyLocalTargetsThatAreGone)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const QString present = makeFile(QStringLiteral("here.txt"));
    const QString gone = dir() + QStringLiteral("/gone.txt");
    addItem(ws, Item{.name = QStringLiteral("present"), .target_path = present, .dna = kDna});
    // The marker equals the target, so this item is silenced, yet it is expected in the result. A
    // caller that wants to respect silencing has to look at the entry itself.
    const qint64 silenced = addItem(ws, Item{.name = QStringLiteral("silenced"), .target_path = gone, .dna = kDna,
                                             .missing_silenced_path = gone});
    // From here to the shell target, the items carry a usable fingerprint but have no local path
    // whose presence could be tested. They must not be reported as gone.
    addItem(ws, Item{.item_type = QStringLiteral("LINK"), .name = QStringLiteral("web"),
                     .target_path = QStringLiteral("https://example.com"), .dna = kDna});
    addItem(ws, Item{.item_type = QStringLiteral("VIRTUAL_FOLDER"), .name = QStringLiteral("vf"),
                     .target_path = QStringLiteral("virtual://3"), .dna = kDna});
    addItem(ws, Item{.name = QStringLiteral("net"), .target_path = QStringLiteral("//srv/share/gone"), .dna = kDna});
    addItem(ws, Item{.name = QStringLiteral("shell"), .target_path = QStringLiteral("shell:Downloads"), .dna = kDna});
    const qint64 folder = addFolder(ws, QStringLiteral("F"));
    const qint64 file = addEntry(Entry{.original_path = dir() + QStringLiteral("/gone-dir"),
                                       .filename = QStringLiteral("gone-dir"),
                                       .extension = QStringLiteral("folder"),
                                       .dna = kDna});
    link(folder, file);

    const QList<kestrune::core::MissingTrackedItem> missing = engine().get_missing_items_with_dna();
    ASSERT_EQ(missing.size(), 2);
    EXPECT_EQ(missing[0].entry.id, silenced);
    // The entry keeps the fingerprint as stored text, and dna_dict holds the same text parsed, so
    // callers can score it without parsing it again.
    EXPECT_EQ(missing[0].dna_dict, kestrune::core::DnaRecord::parse(kDna.toStdString()));
    EXPECT_EQ(missing[0].entry.dna, kDna);
    EXPECT_EQ(missing[1].entry.id, file);
    // In the variant map the parsed fingerprint is a nested map, from which the size of 1 in kDna
    // can be read.
    EXPECT_EQ(missing[1].to_variant_map().value(QStringLiteral("dna_dict")).toMap().value(QStringLiteral("size")).toInt(), 1);

    // Presence is tested on each call and not remembered. Writing the file back takes the list
    // from two items to one, and what remains is the linked folder entry.
    kestrune::test::writeFile(gone, QByteArrayLiteral("back"));
    EXPECT_EQ(engine().get_missing_items_with_dna().size(), 1) << "a returning target leaves the list";
}

// A relink offer is looked for on every new file: the read goes through
// the items with a fingerprint alone, and the thousands of items an import
// brings without one are never read.
TEST_F(TrackedItems, MissingItemsAreReadThroughTheItemsWithAFingerprintOnly)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    // These 300 targets do not exist either, so the lack of a fingerprint is the one thing that
    // keeps them off the list.
    for (int i = 0; i < 300; ++i) {
        addItem(ws, Item{.name = QStringLiteral("imported %1").arg(i),
                         .target_path = dir() + QStringLiteral("/gone/%1").arg(i)});
    }
    const qint64 printed = addItem(
        ws, Item{.name = QStringLiteral("printed"), .target_path = dir() + QStringLiteral("/gone.txt"), .dna = kDna});
    // The log is created after the seeding, so the statements it holds are those of the two reads
    // that follow.
    kestrune::test::SqlStatementLog log(*m_db);
    const QList<kestrune::core::MissingTrackedItem> missing = engine().get_missing_items_with_dna();
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing[0].entry.id, printed);
    // The overload with a candidate has a statement of its own. Its result does not matter here;
    // the call is made so that its statement gets logged and its plan can be checked as well.
    engine().get_missing_items_with_dna(kestrune::core::DnaRecord::parse(kDna.toStdString()));
    const QStringList reads = log.statements().filter(QStringLiteral("FROM workspace_desktop_items"));
    // Two calls must leave exactly two reads of this table. A look-up per item would raise the
    // number.
    ASSERT_EQ(reads.size(), 2);
    for (const QString &read : reads) {
        QStringList details;
        m_db->connection([&](kestrune::core::Connection &conn) {
            // One dummy value is bound for each placeholder; its content does not matter, because
            // EXPLAIN QUERY PLAN describes the statement without running it. The parentheses
            // matter: with braces the list would hold the count and the text as two elements.
            const QVariantList params(read.count(u'?'), QStringLiteral("x"));
            for (const kestrune::core::Row &row : conn.query_all(QStringLiteral("EXPLAIN QUERY PLAN ") + read, params))
                details << row.value(u"detail").toString();
        });
        // A plan has one row per step, so the steps are joined and the index is looked for in the
        // whole text.
        const QString plan = details.join(u';');
        EXPECT_TRUE(plan.contains(QLatin1String("USING INDEX idx_wdi_fingerprinted"))) << plan.toStdString();
    }
}

// ---- get_missing_items_with_dna(candidate) --------------------------------

// Every stored record that scores the offer threshold against the candidate
// comes through the database's filter, in the unfiltered order, however its
// text is written; a record that cannot score stays out.
TEST_F(TrackedItems, MissingItemsForACandidateKeepEveryRecordThatCanScore)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const QString fileCandidate = makeFile(QStringLiteral("new/Report 1.txt"), QByteArray(5, 'r'));
    const QString folderCandidate = makeFile(QStringLiteral("new/Photos/"));
    // Both pictures have to exist before the folder's fingerprint is computed below, since the
    // folder's children go into it.
    makeFile(QStringLiteral("new/Photos/a.jpg"));
    makeFile(QStringLiteral("new/Photos/b.jpg"));
    const kestrune::core::DnaRecord file = *kestrune::core::compute_dna(fileCandidate);
    const kestrune::core::DnaRecord folder = *kestrune::core::compute_dna(folderCandidate);
    const QString fileText = QString::fromStdString(file.dump());
    // The hash is taken from the computed record so that a stored row can share it under a
    // different folder name.
    const QString hash = QString::fromStdString(folder["children_hash"].get<std::string>());
    struct Row
    {
        const char *label;
        QString dna;
        bool can_score;
    };
    const Row rows[] = {
        {"as written", *kestrune::core::serialize_dna(file), true},
        {"name escaped", QString(fileText).replace(QStringLiteral("Report"), QStringLiteral("\\u0052eport")), true},
        {"spaces after colons", QString(fileText).replace(QStringLiteral("\":"), QStringLiteral("\": ")), true},
        {"other name", QString(fileText).replace(QStringLiteral("Report 1"), QStringLiteral("Notes")), false},
        {"folder, same hash, other name",
         QStringLiteral(R"({"kind":"folder","name":"Old","child_count":2,"children":[],"children_hash":"%1"})").arg(hash),
         true},
        {"folder, other hash", QStringLiteral(R"({"kind":"folder","name":"Old","child_count":2,"children_hash":"0"})"),
         false},
    };
    for (const Row &row : rows) {
        addItem(ws, Item{.name = QString::fromLatin1(row.label), .target_path = dir() + QStringLiteral("/gone/") + row.label,
                         .dna = row.dna});
    }
    // Keeps the names of the items that reach the offer threshold, in list order. Comparing two
    // such lists checks both that no scoring record was lost and that the order is unchanged.
    const auto names_scoring = [](const QList<kestrune::core::MissingTrackedItem> &items,
                                  const kestrune::core::DnaRecord &candidate) {
        QStringList names;
        for (const kestrune::core::MissingTrackedItem &item : items) {
            if (kestrune::core::score_dna(item.dna_dict, candidate) >= kestrune::core::RELINK_OFFER_THRESHOLD)
                names << item.entry.name;
        }
        return names;
    };
    // The read without a candidate serves as the reference. It must return all rows, as their
    // fingerprints are objects with fields and their targets do not exist.
    const QList<kestrune::core::MissingTrackedItem> all = engine().get_missing_items_with_dna();
    ASSERT_EQ(all.size(), qsizetype(std::size(rows)));
    for (const auto *candidate : {&file, &folder}) {
        const QList<kestrune::core::MissingTrackedItem> some = engine().get_missing_items_with_dna(*candidate);
        // Scores are applied to both sides, so the filter may let through a record that falls
        // short of the threshold, but it may not lose one that reaches it.
        EXPECT_EQ(names_scoring(some, *candidate), names_scoring(all, *candidate));
        // Without this check, a filter that left nothing out would pass the comparison above.
        EXPECT_LT(some.size(), all.size()) << "the database leaves out what cannot score";
    }
    QStringList kept;
    for (const kestrune::core::MissingTrackedItem &item : engine().get_missing_items_with_dna(file))
        kept << item.entry.name;
    // The list is not scored first, so it shows what the filter itself lets through for the file:
    // its three spellings, without the other name and without either folder.
    EXPECT_EQ(kept, (QStringList{QStringLiteral("as written"), QStringLiteral("name escaped"),
                                 QStringLiteral("spaces after colons")}));
    // Names that compare without case are not filtered at all.
    const ScopedProfile windows(PlatformProfile::windows);
    EXPECT_EQ(engine().get_missing_items_with_dna(file).size(), engine().get_missing_items_with_dna().size());
    // A candidate without keys goes together with the unfiltered count just above. Callers have to
    // handle the empty optional and must not take it to mean that nothing can match.
    EXPECT_FALSE(kestrune::core::offer_keys(file).has_value());
}

// ---- get_virtual_folder_missing_counts ------------------------------------

TEST_F(TrackedItems, MissingCountsPerFolder)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 other = addWorkspace(QStringLiteral("Other"));
    const qint64 top = addFolder(ws, QStringLiteral("Top"));
    const qint64 sub = addFolder(ws, QStringLiteral("Sub"), top);
    const qint64 clean = addFolder(ws, QStringLiteral("Clean"));
    const qint64 foreign = addFolder(other, QStringLiteral("Foreign"));
    const QString gone = dir() + QStringLiteral("/nothing-here");

    const qint64 goneFile = addEntry(gone + QStringLiteral(".txt"), QStringLiteral("a"), QStringLiteral("txt"));
    const qint64 goneFolder = addEntry(gone + QStringLiteral("-dir"), QStringLiteral("d"), QStringLiteral("folder"));
    const qint64 goneApp = addEntry(gone + QStringLiteral(".app"), QStringLiteral("App"), QStringLiteral("app"));
    // The two web entries are given paths that do not exist on disk. If their type were not
    // checked first, in either letter case, they would be counted as missing.
    const qint64 webLower = addEntry(gone + QStringLiteral("-web1"), QStringLiteral("w"), QStringLiteral("url"));
    const qint64 webUpper = addEntry(gone + QStringLiteral("-web2"), QStringLiteral("W"), QStringLiteral("URL"));
    const qint64 present = addEntry(makeFile(QStringLiteral("present.txt")), QStringLiteral("p"), QStringLiteral("txt"));
    // This entry already has the status MISSING and its file does not exist. It is still not
    // counted, because the count covers active entries whose target is not found.
    const qint64 marked = addEntry(Entry{.original_path = gone + QStringLiteral("-marked"), .filename = QStringLiteral("m"),
                                         .status = QStringLiteral("MISSING")});
    // Six entries go into the top folder and three of them count: the file, the folder and the
    // program.
    for (const qint64 file : {goneFile, goneFolder, goneApp, webLower, webUpper, marked})
        link(top, file);
    link(sub, goneFile);
    link(clean, present);
    link(foreign, goneFile);

    // A folder counts just its own links: adding the subfolder's 1 to its parent would give 4
    // instead of 3. The clean folder does not appear at all, so a caller has to read an absent key
    // as zero.
    EXPECT_EQ(engine().get_virtual_folder_missing_counts(ws), (QMap<qint64, qint64>{{top, 3}, {sub, 1}}));
    EXPECT_EQ(engine().get_virtual_folder_missing_counts(other), (QMap<qint64, qint64>{{foreign, 1}}));
    EXPECT_TRUE(engine().get_virtual_folder_missing_counts(12345).isEmpty());

    // Only the folders asked about are counted, and only in that workspace.
    EXPECT_EQ(engine().get_virtual_folder_missing_counts(ws, {sub, clean}), (QMap<qint64, qint64>{{sub, 1}}));
    EXPECT_EQ(engine().get_virtual_folder_missing_counts(ws, {top, sub}), (QMap<qint64, qint64>{{top, 3}, {sub, 1}}));
    // The folder does hold a missing file, but it belongs to the other workspace. Naming a folder
    // is not enough to have it counted.
    EXPECT_TRUE(engine().get_virtual_folder_missing_counts(ws, {foreign}).isEmpty());
    // An empty set asks for no folders and gets an empty answer. That differs from leaving the
    // argument out, which counts the whole workspace.
    EXPECT_TRUE(engine().get_virtual_folder_missing_counts(ws, QSet<qint64>{}).isEmpty());
}

// ---- update_item_tracking_metadata ----------------------------------------

TEST_F(TrackedItems, UnsupportedTablesAreRefusedBeforeAnyWrite)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 id = addItem(ws, Item{.name = QStringLiteral("a"), .target_path = QStringLiteral("/a"), .dna = kDna});
    // Table names are matched exactly, letter case included, although SQLite itself ignores the
    // case of table names. The last value carries a second statement after a valid name, and it
    // has to be refused as a whole.
    const QString refused[] = {QStringLiteral("virtual_folders"), QStringLiteral(""), QStringLiteral("Indexed_files"),
                               QStringLiteral("WORKSPACE_DESKTOP_ITEMS"),
                               QStringLiteral("workspace_desktop_items; DROP TABLE workspaces")};
    for (const QString &table : refused) {
        try {
            // The id is that of a real desktop item, so a call that was wrongly accepted and
            // written to that table would replace its fingerprint with "{}" and fail the check
            // after the loop.
            engine().update_item_tracking_metadata(id, 1, 2, QStringLiteral("{}"), QStringLiteral("u"), table);
            ADD_FAILURE() << "accepted " << table.toStdString();
        } catch (const std::invalid_argument &error) {
            // The refused name is repeated unchanged in the message, so for the empty name the
            // text ends right after the colon and the blank.
            EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Unsupported table: ") + table);
        }
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT dna FROM workspace_desktop_items WHERE id = ?"), {id}).toString(), kDna);
    // Reading one workspace back shows both that the table still exists and that its row is
    // untouched.
    EXPECT_EQ(count(QStringLiteral("workspaces")), 1);
}

TEST_F(TrackedItems, TrackingMetadataFillsInButNeverClears)
{
    struct Row
    {
        const char *label;
        // In these four fields, no value means "not given", and the stored column is then kept.
        std::optional<qint64> vol;
        std::optional<qint64> index;
        std::optional<QString> dna;
        std::optional<QString> uuid;
        QVariantList expected; // vol_serial, file_index, dna, item_uuid
    };
    // Empty text is treated differently by column: an empty uuid leaves the stored one in place,
    // while an empty fingerprint is a value and replaces the old one. Code that has no fingerprint
    // to offer must pass no value and not "".
    const Row rows[] = {
        {"nothing given", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         {1, 2, QStringLiteral("old"), QStringLiteral("u-old")}},
        {"dna alone", std::nullopt, std::nullopt, QStringLiteral("new"), std::nullopt,
         {1, 2, QStringLiteral("new"), QStringLiteral("u-old")}},
        {"empty uuid keeps", std::nullopt, std::nullopt, std::nullopt, QStringLiteral(""),
         {1, 2, QStringLiteral("old"), QStringLiteral("u-old")}},
        {"empty dna replaces", std::nullopt, std::nullopt, QStringLiteral(""), std::nullopt,
         {1, 2, QStringLiteral(""), QStringLiteral("u-old")}},
        {"everything", 10, 20, QStringLiteral("d"), QStringLiteral("u-new"),
         {10, 20, QStringLiteral("d"), QStringLiteral("u-new")}},
    };
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 folder = addFolder(ws, QStringLiteral("F"));
    // Both supported tables go through the same rows, so the rule for keeping and replacing has to
    // hold equally for desktop items and entries.
    for (const QString &table : {QStringLiteral("workspace_desktop_items"), QStringLiteral("indexed_files")}) {
        for (const Row &row : rows) {
            const bool desktop = table == QLatin1String("workspace_desktop_items");
            // The row starts out with all four columns filled, so a column that was wrongly
            // cleared would show. The label goes into the entry's path to give each entry a path
            // of its own, while the desktop items can share "/a".
            const qint64 id = desktop
                ? addItem(ws, Item{.name = QStringLiteral("a"), .target_path = QStringLiteral("/a"),
                                   .dna = QStringLiteral("old"), .item_uuid = QStringLiteral("u-old"),
                                   .vol_serial = 1, .file_index = 2})
                : addEntry(Entry{.original_path = QStringLiteral("/a/") + QString::fromLatin1(row.label),
                                 .filename = QStringLiteral("a"), .dna = QStringLiteral("old"),
                                 .item_uuid = QStringLiteral("u-old"), .vol_serial = 1, .file_index = 2});
            if (!desktop)
                link(folder, id);
            engine().update_item_tracking_metadata(id, row.vol, row.index, row.dna, row.uuid, table);
            const QVariantList stored = m_db->connection([&](kestrune::core::Connection &conn) {
                const kestrune::core::Row r = *conn.query_one(
                    QStringLiteral("SELECT vol_serial, file_index, dna, item_uuid FROM ") + table
                        + QStringLiteral(" WHERE id = ?"),
                    {id});
                return QVariantList{r.at(0).toLongLong(), r.at(1).toLongLong(), r.at(2).toString(),
                                    r.at(3).toString()};
            });
            QVariantList expected;
            // The number literals in the table are held as int, while the stored side is built
            // from long long values. Converting them gives both lists the same types; text passes
            // through unchanged.
            for (const QVariant &v : row.expected)
                expected.append(v.typeId() == QMetaType::Int ? QVariant(v.toLongLong()) : v);
            EXPECT_EQ(stored, expected) << table.toStdString() << ": " << row.label;
        }
    }
    // An id without a row updates nothing and is not an error. The table argument is left out here
    // as well, which shows that it has a default.
    EXPECT_NO_THROW(engine().update_item_tracking_metadata(9999, 1, 1, QStringLiteral("x")));
}

// ---- update_items_tracking_metadata -----------------------------------------

class TrackingBatch : public TrackedItems
{
protected:
    using Fill = kestrune::core::VirtualEngine::TrackingFill;

    // vol_serial, file_index, dna, item_uuid as stored ("" for NULL)
    QStringList trackingOf(const QString &table, qint64 id)
    {
        // The table name is joined into the text because a placeholder can stand for a value but
        // not for a name. The id must belong to an existing row, since the result is dereferenced
        // straight away.
        return m_db->connection([&](kestrune::core::Connection &conn) {
            const kestrune::core::Row r =
                *conn.query_one(QStringLiteral("SELECT vol_serial, file_index, dna, item_uuid FROM ") + table
                                    + QStringLiteral(" WHERE id = ?"),
                                {id});
            return QStringList{r.at(0).toString(), r.at(1).toString(), r.at(2).toString(), r.at(3).toString()};
        });
    }

    const QString kDesk = QStringLiteral("workspace_desktop_items");
    const QString kIndexed = QStringLiteral("indexed_files");
};

TEST_F(TrackingBatch, StoresWhatOneFillAtATimeWould)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 tracked = addItem(ws, Item{.name = QStringLiteral("a"), .target_path = QStringLiteral("/a"),
                                            .dna = QStringLiteral("old"), .item_uuid = QStringLiteral("u1"),
                                            .vol_serial = 1, .file_index = 2});
    const qint64 bare = addItem(ws, Item{.name = QStringLiteral("b"), .target_path = QStringLiteral("/b")});
    const qint64 untouched = addItem(ws, Item{.name = QStringLiteral("c"), .target_path = QStringLiteral("/c"),
                                              .dna = QStringLiteral("keep")});
    const qint64 entry = addEntry(Entry{.original_path = QStringLiteral("/e"), .filename = QStringLiteral("e"),
                                        .extension = QStringLiteral("txt"), .dna = QStringLiteral("old-e")});

    // The fills mix the two tables, and both fills of the same row are kept apart by others, so
    // grouping them must not change the outcome. Id 9999 has no row; that fill has to be passed
    // over without stopping the rest.
    engine().update_items_tracking_metadata({
        Fill{kDesk, tracked, 4, 5, QStringLiteral("new")},
        Fill{kIndexed, entry, 9, std::nullopt, std::nullopt},
        Fill{kDesk, bare, 3, 4, QStringLiteral("x")},
        // A row filled twice ends with the later values where given.
        Fill{kDesk, tracked, 6, std::nullopt, std::nullopt},
        Fill{kDesk, 9999, 1, 1, QStringLiteral("nobody")},
    });

    // The row starts at 1, 2, "old", goes to 4, 5, "new" and ends at 6, 5, "new". The second fill
    // gave a serial alone, so the index and fingerprint of the first survive, and the uuid was not
    // given by either.
    EXPECT_EQ(trackingOf(kDesk, tracked), (QStringList{"6", "5", "new", "u1"}));
    EXPECT_EQ(trackingOf(kDesk, bare), (QStringList{"3", "4", "x", ""}));
    // No fill names this row. It guards against an update that reaches more rows than those
    // listed.
    EXPECT_EQ(trackingOf(kDesk, untouched), (QStringList{"", "", "keep", ""}));
    // Just the serial was given, so the index stays unset and the old fingerprint is kept.
    EXPECT_EQ(trackingOf(kIndexed, entry), (QStringList{"9", "", "old-e", ""}));
    EXPECT_NO_THROW(engine().update_items_tracking_metadata({}));
}

TEST_F(TrackingBatch, AnyRefusalLeavesEveryRowAsItWas)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 item =
        addItem(ws, Item{.name = QStringLiteral("a"), .target_path = QStringLiteral("/a"), .dna = kDna});
    const qint64 entry = addEntry(Entry{.original_path = QStringLiteral("/e"), .filename = QStringLiteral("e"),
                                        .extension = QStringLiteral("txt")});
    // This fill is valid by itself and is put in front of the refused one in both cases. If a
    // batch were written fill by fill, its values would be left in the row.
    const QList<Fill> good{Fill{kDesk, item, 1, 2, QStringLiteral("{}")}};

    try {
        // The table exists and is still refused: being in the database does not make it one that
        // holds tracking data.
        engine().update_items_tracking_metadata(good + QList<Fill>{Fill{QStringLiteral("workspaces"), 1, 1}});
        ADD_FAILURE() << "accepted an unsupported table";
    } catch (const std::invalid_argument &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("Unsupported table: workspaces"));
    }
    EXPECT_EQ(trackingOf(kDesk, item), (QStringList{"", "", kDna, ""}));

    // A write the database refuses undoes the fills before it.
    exec(QStringLiteral("CREATE TRIGGER refuse_entry_update BEFORE UPDATE ON indexed_files "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The trigger acts on the entry table alone, so the desktop fill can be written before the
    // failure. In SQLite, ABORT takes back just the failing statement, so the unchanged desktop
    // row below shows that the whole batch was rolled back.
    EXPECT_THROW(engine().update_items_tracking_metadata(good + QList<Fill>{Fill{kIndexed, entry, 7}}),
                 kestrune::core::DatabaseError);
    EXPECT_EQ(trackingOf(kDesk, item), (QStringList{"", "", kDna, ""}));
}

// ---- refresh_item_dna -----------------------------------------------------

TEST_F(TrackedItems, RefreshStoresTheNewFingerprintOnEveryRowOfThePath)
{
    const QString file = makeFile(QStringLiteral("refresh/Doc.txt"), QByteArrayLiteral("hello"));
    // The expected text is computed from the same file with the same two functions, so the stored
    // column can be compared as exact text.
    const QString fresh = *kestrune::core::serialize_dna(kestrune::core::compute_dna(file));
    const qint64 ws1 = addWorkspace(QStringLiteral("A"));
    const qint64 ws2 = addWorkspace(QStringLiteral("B"));
    // A program item is included because the refresh goes by path and not by type: this row must
    // get the new fingerprint and keep its type.
    const qint64 item1 = addItem(ws1, Item{.item_type = QStringLiteral("APP"), .name = QStringLiteral("1"),
                                           .target_path = file, .dna = QStringLiteral("old")});
    const qint64 item2 = addItem(ws2, Item{.name = QStringLiteral("2"), .target_path = file});
    QString upper = file;
    upper.replace(QStringLiteral("Doc.txt"), QStringLiteral("DOC.TXT"));
    const qint64 variant = addItem(ws2, Item{.name = QStringLiteral("3"), .target_path = upper});
    // An entry marked MISSING gets the new fingerprint too, but its status has to stay as it is.
    // Refreshing does not bring an entry back to active.
    const qint64 entry = addEntry(Entry{.original_path = file, .filename = QStringLiteral("Doc.txt"),
                                        .status = QStringLiteral("MISSING"), .dna = QStringLiteral("old")});
    link(addFolder(ws1, QStringLiteral("F")), entry);

    // The blanks and the tab around the path are trimmed before it is compared with the stored
    // targets and before the file is read.
    engine().refresh_item_dna(QStringLiteral("  ") + file + QStringLiteral("\t"));

    const auto dnaOf = [&](qint64 id) {
        return scalar(QStringLiteral("SELECT dna FROM workspace_desktop_items WHERE id = ?"), {id});
    };
    EXPECT_EQ(dnaOf(item1).toString(), fresh);
    EXPECT_EQ(dnaOf(item2).toString(), fresh);
    // This item was stored without a fingerprint, so an invalid value means that nothing was
    // written to it.
    EXPECT_FALSE(dnaOf(variant).isValid()) << "linux paths match as spelled";
    EXPECT_EQ(scalar(QStringLiteral("SELECT dna FROM indexed_files WHERE id = ?"), {entry}).toString(), fresh);
    EXPECT_EQ(entryStatus(entry), QStringLiteral("MISSING"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT item_type FROM workspace_desktop_items WHERE id = ?"), {item1}).toString(),
              QStringLiteral("APP"));

    // The mac profile starts after the checks above, which need the case-sensitive match, and
    // lasts to the end of the test.
    const ScopedProfile mac(PlatformProfile::mac);
    engine().refresh_item_dna(file);
    EXPECT_EQ(dnaOf(variant).toString(), fresh) << "mac matches ASCII letters without regard to case";
}

TEST_F(TrackedItems, RefreshWritesNothingForTargetsItCannotFingerprint)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const QString targets[] = {dir() + QStringLiteral("/missing.txt"), QStringLiteral("https://example.com"),
                               QStringLiteral("//server/share/a.txt"), QStringLiteral(""), QStringLiteral("   "),
                               QStringLiteral("relative.txt")};
    for (const QString &target : targets) {
        // The stored target is exactly the text that is asked about, blanks included, so a write
        // would have a row to land on. That "old" survives shows that nothing was written, not
        // even an empty fingerprint.
        const qint64 id = addItem(ws, Item{.name = QStringLiteral("x"), .target_path = target, .dna = QStringLiteral("old")});
        engine().refresh_item_dna(target);
        EXPECT_EQ(scalar(QStringLiteral("SELECT dna FROM workspace_desktop_items WHERE id = ?"), {id}).toString(),
                  QStringLiteral("old"))
            << target.toStdString();
    }
}

// ---- get_item_locations ---------------------------------------------------

TEST_F(TrackedItems, UnusedOrBlankPathGivesEmptyLocations)
{
    const ItemLocations unused = engine().get_item_locations(QStringLiteral(" /nowhere/thing.txt "));
    // An unused path still gets a name, taken from its last part after trimming: "
    // /nowhere/thing.txt " gives "thing.txt".
    EXPECT_EQ(unused, (ItemLocations{.primary_name = QStringLiteral("thing.txt")}));
    // The type is checked by itself because the comparison above uses the struct's own default and
    // would follow along if that default changed.
    EXPECT_EQ(unused.item_type, QStringLiteral("FILE"));
    EXPECT_EQ(engine().get_item_locations(QStringLiteral("  ")), ItemLocations{});
}

TEST_F(TrackedItems, LocationsListDesktopsFoldersAndNames)
{
    const QString path = QStringLiteral("/p/Report.pdf");
    const qint64 work = addWorkspace(QStringLiteral("Work"));
    // This workspace differs from the first in letter case alone, as the second folder does from
    // its parent. Names are meant to be listed once without regard to case, in the spelling met
    // first.
    const qint64 workUpper = addWorkspace(QStringLiteral("WORK"));
    const qint64 home = addWorkspace(QStringLiteral("Home"));
    const qint64 a = addItem(work, QStringLiteral("FILE"), QStringLiteral("First"), path);
    const qint64 b = addItem(work, QStringLiteral("APP"), QStringLiteral(""), path);
    const qint64 c = addItem(workUpper, QStringLiteral("FILE"), QStringLiteral("Last"), path);
    addItem(home, QStringLiteral("FILE"), QStringLiteral("Other"), QStringLiteral("/p/other.pdf"));
    const qint64 f1 = addFolder(home, QStringLiteral("Reports"));
    const qint64 f2 = addFolder(home, QStringLiteral("reports"), f1);
    const qint64 entry = addEntry(path, QStringLiteral("Report file.pdf"), QStringLiteral("pdf"));
    link(f1, entry);
    link(f2, entry);

    const ItemLocations locations = engine().get_item_locations(path);
    EXPECT_EQ(locations.workspaces, QStringList{QStringLiteral("Work")});
    EXPECT_EQ(locations.virtual_folders, QStringList{QStringLiteral("Reports")});
    // The id lists are not shortened like the names: all three desktop items are listed, even
    // though the workspaces show up as one name.
    EXPECT_EQ(locations.desktop_item_ids, (QList<qint64>{a, b, c}));
    EXPECT_EQ(locations.file_ids, QList<qint64>{entry});
    // The item names in order are "First", empty and "Last", and the name of the last item is the
    // one reported. The type is FILE although the item in the middle is a program.
    EXPECT_EQ(locations.primary_name, QStringLiteral("Last")) << "a desktop item's name wins over a file name";
    EXPECT_EQ(locations.item_type, QStringLiteral("FILE"));
    EXPECT_FALSE(locations.silenced);

    const nlohmann::ordered_json json = locations.to_json();
    // An ordered_json keeps its keys in the order they were inserted, so comparing the dumped text
    // pins the order of the fields as well as their values. The ids are put in at run time because
    // the database assigns them.
    EXPECT_EQ(json.dump(), R"({"workspaces":["Work"],"virtual_folders":["Reports"],"desktop_item_ids":[)"
                               + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c)
                               + R"(],"file_ids":[)" + std::to_string(entry)
                               + R"(],"primary_name":"Last","item_type":"FILE","silenced":false})");
}

TEST_F(TrackedItems, FolderOnlyPathsAreFilesNamedByTheirEntry)
{
    const QString url = QStringLiteral("https://example.com/");
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 folder = addFolder(ws, QStringLiteral("Links"));
    const qint64 entry = addEntry(url, QStringLiteral("Example"), QStringLiteral("url"));
    link(folder, entry);
    const qint64 gone = addEntry(Entry{.original_path = QStringLiteral("/gone"), .filename = QStringLiteral("G"),
                                       .status = QStringLiteral("MISSING")});
    link(folder, gone);

    const ItemLocations locations = engine().get_item_locations(url);
    EXPECT_TRUE(locations.workspaces.isEmpty());
    EXPECT_EQ(locations.virtual_folders, QStringList{QStringLiteral("Links")});
    EXPECT_EQ(locations.file_ids, QList<qint64>{entry});
    EXPECT_EQ(locations.primary_name, QStringLiteral("Example"));
    // The entry has the extension "url", which the tracked-item list reports as LINK. Here the
    // type is FILE, because no desktop item supplies another one.
    EXPECT_EQ(locations.item_type, QStringLiteral("FILE"));

    // The name is "gone", from the path, and not the stored "G". The result is the same as for a
    // path that is not in the database.
    EXPECT_EQ(engine().get_item_locations(QStringLiteral("/gone")), (ItemLocations{.primary_name = QStringLiteral("gone")}))
        << "a MISSING entry contributes nothing";
}

TEST_F(TrackedItems, UnnamedProgramTakesItsNameFromThePath)
{
    // With no name stored, the last part of the path is used with its ".app" ending, while the
    // type still comes from the desktop item.
    addItem(addWorkspace(QStringLiteral("W")), QStringLiteral("APP"), QStringLiteral(""), QStringLiteral("/Apps/Tool.app"));
    const ItemLocations locations = engine().get_item_locations(QStringLiteral("/Apps/Tool.app"));
    EXPECT_EQ(locations.primary_name, QStringLiteral("Tool.app"));
    EXPECT_EQ(locations.item_type, QStringLiteral("APP"));
}

TEST_F(TrackedItems, SilencedFollowsTheProfilesPathRule)
{
    // The entry is stored under one path and asked for with another, and the marker is the path it
    // was silenced for. An entry has to be found before its marker counts, so a row that is not
    // found cannot be silenced.
    struct Row
    {
        const char *label;
        PlatformProfile profile;
        QString stored;
        QString asked;
        QString marker;
        bool found;
        bool silenced;
    };
    // In the third linux row the marker equals the stored path, but the path asked for differs in
    // case, so nothing is found or silenced. On mac, "/a/b.txt" finds "/a/B.txt" and the marker
    // "/A/B.TXT" matches too, but "é" does not match "É", since just ASCII letters are folded.
    const Row rows[] = {
        {"linux same spelling", PlatformProfile::linux, QStringLiteral("/a/B.txt"), QStringLiteral("/a/B.txt"),
         QStringLiteral("/a/B.txt"), true, true},
        {"linux marker in other case", PlatformProfile::linux, QStringLiteral("/a/B.txt"), QStringLiteral("/a/B.txt"),
         QStringLiteral("/A/b.txt"), true, false},
        {"linux path in other case", PlatformProfile::linux, QStringLiteral("/a/B.txt"), QStringLiteral("/a/b.txt"),
         QStringLiteral("/a/B.txt"), false, false},
        {"mac marker in other case", PlatformProfile::mac, QStringLiteral("/a/B.txt"), QStringLiteral("/a/b.txt"),
         QStringLiteral("/A/B.TXT"), true, true},
        {"mac marker of another path", PlatformProfile::mac, QStringLiteral("/a/B.txt"), QStringLiteral("/a/B.txt"),
         QStringLiteral("/a/C.txt"), true, false},
        {"mac non-ASCII case is another path", PlatformProfile::mac, QStringLiteral("/a/É.txt"),
         QStringLiteral("/a/é.txt"), QStringLiteral("/a/É.txt"), false, false},
    };
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 folder = addFolder(ws, QStringLiteral("F"));
    for (const Row &row : rows) {
        // Both tables that can match a path are emptied before each row, as an entry from an
        // earlier row could otherwise be found again. The workspace and the folder are kept and
        // reused.
        exec(QStringLiteral("DELETE FROM workspace_desktop_items"));
        exec(QStringLiteral("DELETE FROM indexed_files"));
        const qint64 entry = addEntry(Entry{.original_path = row.stored, .filename = QStringLiteral("B"),
                                            .missing_silenced_path = row.marker});
        link(folder, entry);
        // The profile has to be in place before the look-up below, because it decides how both the
        // path and the marker are compared.
        const ScopedProfile profile(row.profile);
        const ItemLocations locations = engine().get_item_locations(row.asked);
        EXPECT_EQ(locations.file_ids.size(), row.found ? 1 : 0) << row.label;
        EXPECT_EQ(locations.silenced, row.silenced) << row.label;
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
