#include "core/engine/engine_link_batch.h"
#include "core/storage/sqlite.h"
#include "support/worlds/folder_engine_fixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <unistd.h>

#include <variant>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::FileRecord;
using kestrune::core::FileStatus;
using kestrune::core::VirtualFolder;
using kestrune::test::makeTempDir;
using kestrune::test::writeFile;

namespace {

const QString kRollbackLine = QStringLiteral("Transaction rolled back due to error");

// Collects the log lines of the program's own categories.
class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }

    int count(QtMsgType type, const QString &prefix) const
    {
        int n = 0;
        for (const auto &[lineType, text] : s_lines)
            n += (lineType == type && text.startsWith(prefix)) ? 1 : 0;
        return n;
    }
    QString all() const
    {
        QStringList texts;
        for (const auto &line : s_lines)
            texts.append(line.second);
        return texts.join(u'\n');
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (QString::fromUtf8(context.category).startsWith(QStringLiteral("kestrune.core.")))
            s_lines.append({type, message});
    }

    static inline QList<std::pair<QtMsgType, QString>> s_lines;
    QtMessageHandler m_previous = nullptr;
};

class EngineLinks : public kestrune::test::FolderEngineFixture
{
protected:
    void SetUp() override
    {
        FolderEngineFixture::SetUp();
        m_folder = *m_engine->create_virtual_folder(1, QStringLiteral("F")).id;
        m_files = makeTempDir(QStringLiteral("files"));
    }

    QList<qint64> idsIn(qint64 folder)
    {
        QList<qint64> ids;
        for (const FileRecord &record : m_engine->get_files_in_virtual_folder(folder))
            ids.append(*record.id);
        return ids;
    }

    QVariant orderOf(qint64 folder, qint64 file)
    {
        return scalar(QStringLiteral("SELECT manual_order FROM virtual_folder_items "
                                     "WHERE virtual_folder_id = ? AND file_id = ?"),
                      {folder, file});
    }

    std::optional<FileRecord> entry(qint64 id)
    {
        for (const FileRecord &record : m_engine->get_files_in_virtual_folder(m_folder)) {
            if (record.id == id)
                return record;
        }
        return std::nullopt;
    }

    QVariant column(qint64 id, const QString &name)
    {
        return scalar(QStringLiteral("SELECT ") + name + QStringLiteral(" FROM indexed_files WHERE id = ?"), {id});
    }

    QString file(const QString &name, const QByteArray &content = "data")
    {
        const QString path = m_files + u'/' + name;
        EXPECT_TRUE(writeFile(path, content));
        return path;
    }

    qint64 m_folder = 0;
    QString m_files;
};

// ---- adding, removing and ordering links ------------------------------------------

TEST_F(EngineLinks, AddAppendsAfterTheLargestOrder)
{
    addIndexed(10, QStringLiteral("/a"));
    addIndexed(20, QStringLiteral("/b"));
    addIndexed(30, QStringLiteral("/c"));
    EXPECT_TRUE(m_engine->add_file_to_virtual_folder(m_folder, 10));
    EXPECT_EQ(orderOf(m_folder, 10).toLongLong(), 1);
    exec(QStringLiteral("UPDATE virtual_folder_items SET manual_order = 4"));
    EXPECT_TRUE(m_engine->add_file_to_virtual_folder(m_folder, 20));
    EXPECT_EQ(orderOf(m_folder, 20).toLongLong(), 5);

    EXPECT_FALSE(m_engine->add_file_to_virtual_folder(m_folder, 20));
    EXPECT_EQ(orderOf(m_folder, 20).toLongLong(), 5);
}

TEST_F(EngineLinks, AddAfterAReorderContinuesFromIt)
{
    for (const qint64 id : {10, 20, 30}) {
        addIndexed(id, QStringLiteral("/p%1").arg(id));
        m_engine->add_file_to_virtual_folder(m_folder, id);
    }
    EXPECT_TRUE(m_engine->reorder_virtual_folder_items(m_folder));
    addIndexed(40, QStringLiteral("/p40"));
    EXPECT_TRUE(m_engine->add_file_to_virtual_folder(m_folder, 40));
    EXPECT_EQ(orderOf(m_folder, 40).toLongLong(), 3);
    EXPECT_EQ(idsIn(m_folder), (QList<qint64>{10, 20, 30, 40}));
}

TEST_F(EngineLinks, AddToAMissingFolderOrEntryIsFalse)
{
    addIndexed(10, QStringLiteral("/a"));
    LogCapture log;
    EXPECT_FALSE(m_engine->add_file_to_virtual_folder(999, 10));
    EXPECT_FALSE(m_engine->add_file_to_virtual_folder(m_folder, 999));
    EXPECT_EQ(log.count(QtCriticalMsg, kRollbackLine), 2);
    EXPECT_EQ(count(QStringLiteral("virtual_folder_items")), 0);
}

TEST_F(EngineLinks, RemoveTakesTheLinkButNotTheEntry)
{
    addIndexed(10, QStringLiteral("/a"));
    m_engine->add_file_to_virtual_folder(m_folder, 10);
    EXPECT_FALSE(m_engine->remove_file_from_virtual_folder(m_folder, 20));
    EXPECT_TRUE(m_engine->remove_file_from_virtual_folder(m_folder, 10));
    EXPECT_FALSE(m_engine->remove_file_from_virtual_folder(m_folder, 10));
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 1);
}

// ---- moving a link between folders, and out onto the desktop ----------------------

struct MoveCase
{
    const char *name;
    bool in_target_already;
    bool leave_source_when_present;
    bool moved;
    QList<qint64> source_after;
    QList<qint64> target_after;
};

void PrintTo(const MoveCase &c, std::ostream *os)
{
    *os << c.name;
}

class MoveBetweenFolders : public EngineLinks, public ::testing::WithParamInterface<MoveCase>
{
};

TEST_P(MoveBetweenFolders, MovesTheLinkOrChangesNothing)
{
    const MoveCase &c = GetParam();
    const qint64 target = *m_engine->create_virtual_folder(1, QStringLiteral("T")).id;
    addIndexed(10, QStringLiteral("/a"));
    addIndexed(20, QStringLiteral("/b"));
    m_engine->add_file_to_virtual_folder(m_folder, 10);
    m_engine->add_file_to_virtual_folder(target, 20);
    if (c.in_target_already)
        m_engine->add_file_to_virtual_folder(target, 10);

    EXPECT_EQ(m_engine->move_file_between_virtual_folders(m_folder, target, 10, c.leave_source_when_present),
              c.moved);
    EXPECT_EQ(idsIn(m_folder), c.source_after);
    EXPECT_EQ(idsIn(target), c.target_after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveBetweenFolders,
    ::testing::Values(MoveCase{"to_the_end_of_the_target", false, false, true, {}, {20, 10}},
                      MoveCase{"already_there_changes_nothing", true, false, false, {10}, {20, 10}},
                      MoveCase{"already_there_merged_leaves_the_source", true, true, true, {}, {20, 10}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EngineLinks, AMoveOfAnEntryNotInTheSourceOrIntoItselfChangesNothing)
{
    const qint64 target = *m_engine->create_virtual_folder(1, QStringLiteral("T")).id;
    addIndexed(10, QStringLiteral("/a"));
    m_engine->add_file_to_virtual_folder(m_folder, 10);
    EXPECT_FALSE(m_engine->move_file_between_virtual_folders(target, m_folder, 10));
    EXPECT_FALSE(m_engine->move_file_between_virtual_folders(m_folder, m_folder, 10));
    EXPECT_EQ(idsIn(m_folder), QList<qint64>{10});
    EXPECT_TRUE(idsIn(target).isEmpty());
}

// A failure in either step of a move undoes the other: the entry is never
// in both folders, nor in neither.
TEST_F(EngineLinks, AMoveThatFailsHalfwayIsRolledBackWhole)
{
    const qint64 target = *m_engine->create_virtual_folder(1, QStringLiteral("T")).id;
    addIndexed(10, QStringLiteral("/a"));
    m_engine->add_file_to_virtual_folder(m_folder, 10);
    LogCapture log;

    // The target is gone: the insert fails its foreign key.
    EXPECT_THROW(m_engine->move_file_between_virtual_folders(m_folder, 999, 10), kestrune::core::DatabaseError);
    EXPECT_EQ(idsIn(m_folder), QList<qint64>{10});

    // The insert succeeds and the removal from the source fails.
    exec(QStringLiteral("CREATE TRIGGER refuse_unlink BEFORE DELETE ON virtual_folder_items "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_THROW(m_engine->move_file_between_virtual_folders(m_folder, target, 10), kestrune::core::DatabaseError);
    EXPECT_EQ(idsIn(m_folder), QList<qint64>{10});
    EXPECT_TRUE(idsIn(target).isEmpty());

    // Out onto the desktop: the new item goes with the failed removal.
    const qint64 items_before = count(QStringLiteral("workspace_desktop_items"));
    kestrune::core::DesktopItemSpec item;
    item.workspace_id = 1;
    item.name = QStringLiteral("a");
    item.target_path = QStringLiteral("/a");
    EXPECT_THROW(m_engine->move_file_out_to_desktop(m_folder, 10, item), kestrune::core::DatabaseError);
    EXPECT_EQ(count(QStringLiteral("workspace_desktop_items")), items_before);
    EXPECT_EQ(idsIn(m_folder), QList<qint64>{10});
    EXPECT_EQ(log.count(QtCriticalMsg, kRollbackLine), 3);
}

TEST_F(EngineLinks, AMoveOutAddsTheItemAndTakesTheLinkTogether)
{
    addIndexed(10, QStringLiteral("/a"));
    m_engine->add_file_to_virtual_folder(m_folder, 10);
    const qint64 items_before = count(QStringLiteral("workspace_desktop_items"));
    kestrune::core::DesktopItemSpec item;
    item.workspace_id = 1;
    item.name = QStringLiteral("a");
    item.target_path = QStringLiteral("/a");

    EXPECT_TRUE(m_engine->move_file_out_to_desktop(m_folder, 10, item));
    EXPECT_TRUE(idsIn(m_folder).isEmpty());
    EXPECT_EQ(count(QStringLiteral("workspace_desktop_items")), items_before + 1);
    // Without a link to take, the item still comes, and the answer says so.
    EXPECT_FALSE(m_engine->move_file_out_to_desktop(m_folder, 10, item));
    EXPECT_EQ(count(QStringLiteral("workspace_desktop_items")), items_before + 2);
}

struct ReorderCase
{
    const char *name;
    QVariantList request;
    QList<qint64> expected;
};

void PrintTo(const ReorderCase &c, std::ostream *os)
{
    *os << c.name;
}

class Reorder : public EngineLinks, public ::testing::WithParamInterface<ReorderCase>
{
};

TEST_P(Reorder, PutsTheNamedFirstAndKeepsTheRest)
{
    for (const qint64 id : {10, 20, 30}) {
        addIndexed(id, QStringLiteral("/p%1").arg(id));
        link(m_folder, id, id / 10);
    }
    EXPECT_TRUE(m_engine->reorder_virtual_folder_items(m_folder, GetParam().request));
    EXPECT_EQ(idsIn(m_folder), GetParam().expected);
    for (qsizetype i = 0; i < GetParam().expected.size(); ++i)
        EXPECT_EQ(orderOf(m_folder, GetParam().expected[i]).toLongLong(), i);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Reorder,
    ::testing::Values(ReorderCase{"two_named", {30, 10}, {30, 10, 20}},
                      ReorderCase{"unknown_and_repeat", {20, 99, 20, 10}, {20, 10, 30}},
                      ReorderCase{"not_a_number_skipped", {QStringLiteral("abc"), QStringLiteral(" 30 "), 2.9, 10.7},
                                  {30, 10, 20}},
                      ReorderCase{"empty", {}, {10, 20, 30}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EngineLinks, ReorderWithAnEmptyListNumbersTiesByFileId)
{
    for (const qint64 id : {30, 10, 20}) {
        addIndexed(id, QStringLiteral("/p%1").arg(id), QStringLiteral("same"));
        link(m_folder, id, 7);
    }
    EXPECT_TRUE(m_engine->reorder_virtual_folder_items(m_folder, QList<qint64>{}));
    EXPECT_EQ(orderOf(m_folder, 10).toLongLong(), 0);
    EXPECT_EQ(orderOf(m_folder, 20).toLongLong(), 1);
    EXPECT_EQ(orderOf(m_folder, 30).toLongLong(), 2);
    EXPECT_FALSE(m_engine->reorder_virtual_folder_items(999, QList<qint64>{1}));
}

// ---- reading -------------------------------------------------------------------------

TEST_F(EngineLinks, FolderListingShowsActiveEntriesInOrder)
{
    EXPECT_TRUE(m_engine->get_files_in_virtual_folder(999).isEmpty());
    EXPECT_TRUE(m_engine->get_files_in_virtual_folder(m_folder).isEmpty());

    addIndexed(1, QStringLiteral("/lower"), QStringLiteral("apple"));
    addIndexed(2, QStringLiteral("/upper"), QStringLiteral("Zebra"));
    addIndexed(3, QStringLiteral("/null"), QStringLiteral("zzz"));
    addIndexed(4, QStringLiteral("/gone"), QStringLiteral("aaa"), QStringLiteral("MISSING"));
    addIndexed(5, QStringLiteral("/err"), QStringLiteral("aab"), QStringLiteral("ERROR"));
    link(m_folder, 1, 1);
    link(m_folder, 2, 1);
    link(m_folder, 3, QVariant());
    link(m_folder, 4, 0);
    link(m_folder, 5, 0);
    EXPECT_EQ(idsIn(m_folder), (QList<qint64>{3, 2, 1}));

    const auto record = entry(1);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->original_path, QStringLiteral("/lower"));
    EXPECT_EQ(record->status, FileStatus::ACTIVE);
    EXPECT_EQ(record->item_uuid, QStringLiteral(""));
    EXPECT_FALSE(record->dna.has_value());
    EXPECT_FALSE(record->missing_silenced_path.has_value());
    EXPECT_TRUE(record->last_verified_at.has_value());
}

// Each stored column of an entry reaches its own field of the record read
// from the folder listing: every column holds a value no other one holds.
TEST_F(EngineLinks, FolderListingReadsEveryColumnIntoItsField)
{
    exec(QStringLiteral("INSERT INTO indexed_files (id, original_path, filename, extension, size_bytes, mtime, "
                        "ctime, last_verified_at, status, content_hash, item_uuid, vol_serial, file_index, dna, "
                        "missing_silenced_path) VALUES (41, '/p/one.txt', 'one.txt', 'txt', 4242, 1.25, 2.5, "
                        "'2024-03-04 05:06:07', 'ACTIVE', 'hash-c', 'uuid-u', 77, 88, '{\"d\":1}', '/silenced')"));
    link(m_folder, 41, 1);
    const auto record = entry(41);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->id, 41);
    EXPECT_EQ(record->original_path, QStringLiteral("/p/one.txt"));
    EXPECT_EQ(record->filename, QStringLiteral("one.txt"));
    EXPECT_EQ(record->extension, QStringLiteral("txt"));
    EXPECT_EQ(record->size_bytes, 4242);
    EXPECT_EQ(record->mtime, 1.25);
    EXPECT_EQ(record->ctime, 2.5);
    ASSERT_TRUE(record->last_verified_at.has_value());
    ASSERT_TRUE(std::holds_alternative<QDateTime>(*record->last_verified_at));
    EXPECT_EQ(std::get<QDateTime>(*record->last_verified_at), QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7), Qt::UTC));
    EXPECT_EQ(record->status, FileStatus::ACTIVE);
    EXPECT_EQ(record->content_hash, QStringLiteral("hash-c"));
    EXPECT_EQ(record->item_uuid, QStringLiteral("uuid-u"));
    EXPECT_EQ(record->vol_serial, 77);
    EXPECT_EQ(record->file_index, 88);
    EXPECT_EQ(record->dna, QStringLiteral("{\"d\":1}"));
    EXPECT_EQ(record->missing_silenced_path, QStringLiteral("/silenced"));
}

TEST_F(EngineLinks, FoldersOfAnEntryComeFromEveryWorkspaceByName)
{
    const qint64 other = *m_engine->create_virtual_folder(2, QStringLiteral("Other")).id;
    const qint64 lower = *m_engine->create_virtual_folder(2, QStringLiteral("alpha")).id;
    addIndexed(7, QStringLiteral("/gone"), QStringLiteral("g"), QStringLiteral("MISSING"));
    for (const qint64 folder : {lower, m_folder, other})
        link(folder, 7, 1);
    QStringList names;
    for (const VirtualFolder &folder : m_engine->get_virtual_folders_for_file(7))
        names.append(folder.name);
    EXPECT_EQ(names, (QStringList{QStringLiteral("F"), QStringLiteral("Other"), QStringLiteral("alpha")}));
    EXPECT_TRUE(m_engine->get_virtual_folders_for_file(8).isEmpty());
}

// ---- linking paths ---------------------------------------------------------------------

TEST_F(EngineLinks, LinkingTwiceKeepsOneLinkInItsPlace)
{
    const QString a = file(QStringLiteral("a.txt"));
    const QString b = file(QStringLiteral("b.txt"));
    const auto first = m_engine->link_path_to_virtual_folder(m_folder, a);
    const auto second = m_engine->link_path_to_virtual_folder(m_folder, b);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(m_engine->link_path_to_virtual_folder(m_folder, a), first);
    EXPECT_EQ(idsIn(m_folder), (QList<qint64>{*first, *second}));
    EXPECT_EQ(orderOf(m_folder, *first).toLongLong(), 1);
    EXPECT_EQ(count(QStringLiteral("virtual_folder_items")), 2);
}

TEST_F(EngineLinks, OneTargetInTwoFoldersSharesItsEntry)
{
    const qint64 second = *m_engine->create_virtual_folder(2, QStringLiteral("G")).id;
    const QString path = file(QStringLiteral("shared.txt"));
    const auto id1 = m_engine->link_path_to_virtual_folder(m_folder, path);
    const auto id2 = m_engine->link_path_to_virtual_folder(second, path, QStringLiteral("  Named  "));
    ASSERT_TRUE(id1.has_value());
    EXPECT_EQ(id1, id2);
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 1);
    for (const qint64 folder : {m_folder, second}) {
        const auto files = m_engine->get_files_in_virtual_folder(folder);
        ASSERT_EQ(files.size(), 1);
        EXPECT_EQ(files.first().filename, QStringLiteral("Named"));
    }

    // Without a name the stored one stays; a stored empty one is replaced.
    m_engine->link_path_to_virtual_folder(m_folder, path);
    EXPECT_EQ(column(*id1, QStringLiteral("filename")).toString(), QStringLiteral("Named"));
    exec(QStringLiteral("UPDATE indexed_files SET filename = ''"));
    m_engine->link_path_to_virtual_folder(m_folder, path, QStringLiteral("   "));
    EXPECT_EQ(column(*id1, QStringLiteral("filename")).toString(), QStringLiteral("shared.txt"));
}

TEST_F(EngineLinks, RelinkingRevivesAMissingSilencedEntry)
{
    const QString path = file(QStringLiteral("back.txt"), "12345");
    addIndexed(5, path, QStringLiteral("old"), QStringLiteral("MISSING"), QStringLiteral("old"));
    exec(QStringLiteral("UPDATE indexed_files SET ctime = 42.0, size_bytes = 1, missing_silenced_path = ?, "
                        "item_uuid = 'keep-me'"),
         {path});
    EXPECT_EQ(m_engine->link_path_to_virtual_folder(m_folder, path), std::optional<qint64>(5));
    EXPECT_EQ(column(5, QStringLiteral("status")).toString(), QStringLiteral("ACTIVE"));
    EXPECT_TRUE(column(5, QStringLiteral("missing_silenced_path")).isNull());
    EXPECT_EQ(column(5, QStringLiteral("ctime")).toDouble(), 42.0);
    EXPECT_EQ(column(5, QStringLiteral("size_bytes")).toLongLong(), 5);
    EXPECT_EQ(column(5, QStringLiteral("extension")).toString(), QStringLiteral("txt"));
    EXPECT_NE(column(5, QStringLiteral("mtime")).toDouble(), 1.0);
    EXPECT_EQ(column(5, QStringLiteral("item_uuid")).toString(), QStringLiteral("keep-me"));
    EXPECT_EQ(column(5, QStringLiteral("filename")).toString(), QStringLiteral("old"));
}

TEST_F(EngineLinks, NewEntriesGetACanonicalUuid)
{
    const auto id = m_engine->link_path_to_virtual_folder(m_folder, file(QStringLiteral("u.txt")));
    const QString uuid = column(*id, QStringLiteral("item_uuid")).toString();
    EXPECT_EQ(uuid.size(), 36);
    EXPECT_EQ(uuid[14], u'4');
}

TEST_F(EngineLinks, LinkingIntoAMissingFolderWritesNothing)
{
    LogCapture log;
    EXPECT_FALSE(m_engine->link_path_to_virtual_folder(999, file(QStringLiteral("x.txt"))).has_value());
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("Cannot link item to deleted virtual folder ID 999")), 1);
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 0);
}

// ---- a drop's many links: read first, then written in one block ----------------------

// Each target is prepared as linking it alone would store it.
TEST_F(EngineLinks, PreparedLinksStoreWhatSingleLinksStore)
{
    const QString doc = file(QStringLiteral("doc.txt"), "hello");
    const qint64 single_folder = *m_engine->create_virtual_folder(1, QStringLiteral("Single")).id;
    const qint64 single = *m_engine->link_path_to_virtual_folder(single_folder, doc);
    const QVariant single_dna = column(single, QStringLiteral("dna"));
    exec(QStringLiteral("DELETE FROM virtual_folder_items"));
    exec(QStringLiteral("DELETE FROM indexed_files"));

    QList<kestrune::core::PreparedLink> links;
    for (const QString &target : {doc, QStringLiteral("https://Example.com/Page"), m_files + QStringLiteral("/gone")}) {
        const bool web = target.startsWith(QLatin1String("https://"));
        if (auto link = web ? kestrune::core::prepare_web_link(target)
                            : kestrune::core::prepare_path_link(*m_engine, target))
            links << *link;
    }
    ASSERT_EQ(links.size(), 2) << "a target that is not there is left out";
    EXPECT_EQ(links[1].web_address, QStringLiteral("https://Example.com/Page"));
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 0) << "preparing writes nothing";

    const QList<qint64> ids = kestrune::core::write_prepared_links(*m_engine, m_folder, links);
    ASSERT_EQ(ids.size(), 2);
    EXPECT_EQ(idsIn(m_folder), ids);
    EXPECT_EQ(column(ids[0], QStringLiteral("filename")).toString(), QStringLiteral("doc.txt"));
    EXPECT_EQ(column(ids[0], QStringLiteral("size_bytes")).toLongLong(), 5);
    EXPECT_EQ(column(ids[0], QStringLiteral("dna")), single_dna);
    EXPECT_EQ(column(ids[1], QStringLiteral("original_path")).toString(), QStringLiteral("https://Example.com/Page"));
}

TEST_F(EngineLinks, PreparedLinksAreWrittenWholeOrNotAtAll)
{
    QList<kestrune::core::PreparedLink> links;
    for (const char *name : {"a.txt", "b.txt"})
        links << *kestrune::core::prepare_path_link(*m_engine, file(QString::fromLatin1(name)));

    EXPECT_TRUE(kestrune::core::write_prepared_links(*m_engine, 999, links).isEmpty());
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 0);

    // The second link fails: the first goes with it.
    exec(QStringLiteral("CREATE TRIGGER refuse_second BEFORE INSERT ON virtual_folder_items "
                        "WHEN (SELECT COUNT(*) FROM virtual_folder_items) >= 1 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    LogCapture log;
    EXPECT_THROW(kestrune::core::write_prepared_links(*m_engine, m_folder, links), kestrune::core::DatabaseError);
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 0);
    EXPECT_TRUE(idsIn(m_folder).isEmpty());
}

// The list call answers per target, in the list's order, as the single
// call would have: refused targets get nothing, the others their entry.
TEST_F(EngineLinks, ManyTargetsLinkInOneCallAnsweringPerTarget)
{
    const QString doc = file(QStringLiteral("doc.txt"), "hello");
    const QString notes = file(QStringLiteral("notes.md"));
    const qint64 linked_before = *m_engine->link_path_to_virtual_folder(m_folder, notes);
    struct Row
    {
        const char *name;
        QString target;
        bool linked;
    };
    const Row rows[] = {
        {"a file", doc, true},
        {"a path that is gone", m_files + QStringLiteral("/gone.txt"), false},
        {"a place on another machine", QStringLiteral("//server/share/x.txt"), false},
        {"a web address", QStringLiteral("https://Example.com/Page"), true},
        {"blank", QStringLiteral("   "), false},
        {"the same file again", doc, true},
        {"a file linked before", notes, true},
    };
    QStringList targets;
    for (const Row &row : rows)
        targets << row.target;
    const QList<std::optional<qint64>> ids = m_engine->link_paths_to_virtual_folder(m_folder, targets);
    ASSERT_EQ(ids.size(), std::size(rows));
    for (qsizetype at = 0; at < ids.size(); ++at)
        EXPECT_EQ(ids.at(at).has_value(), rows[at].linked) << rows[at].name;
    EXPECT_EQ(ids.at(5), ids.at(0)) << "one entry for one path";
    EXPECT_EQ(ids.at(6), std::optional(linked_before)) << "an existing link answers with its entry";
    EXPECT_EQ(idsIn(m_folder), (QList<qint64>{linked_before, *ids.at(0), *ids.at(3)}))
        << "each linked once, at the end, in the list's order";
    EXPECT_EQ(column(*ids.at(0), QStringLiteral("filename")).toString(), QStringLiteral("doc.txt"));
    EXPECT_EQ(column(*ids.at(0), QStringLiteral("size_bytes")).toLongLong(), 5);
    EXPECT_FALSE(column(*ids.at(0), QStringLiteral("dna")).isNull()) << "fingerprinted as a single link is";
    EXPECT_EQ(column(*ids.at(3), QStringLiteral("extension")).toString(), QStringLiteral("url"));
}

TEST_F(EngineLinks, ManyTargetsLinkAllOrNone)
{
    QStringList targets;
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        targets << file(QString::fromLatin1(name));

    LogCapture log;
    const QList<std::optional<qint64>> into_gone = m_engine->link_paths_to_virtual_folder(999, targets);
    EXPECT_EQ(into_gone, QList<std::optional<qint64>>(3)) << "a folder that is gone links none";
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("Cannot link items to deleted virtual folder ID 999")), 1);
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 0);

    // Asked to stop, the call writes nothing.
    int asked = 0;
    EXPECT_TRUE(m_engine->link_paths_to_virtual_folder(m_folder, targets, [&asked] { return ++asked > 1; }).isEmpty());
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 0);

    // The third link fails: the two before it go with it, and nothing is thrown.
    exec(QStringLiteral("CREATE TRIGGER refuse_third BEFORE INSERT ON virtual_folder_items "
                        "WHEN (SELECT COUNT(*) FROM virtual_folder_items) >= 2 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QList<std::optional<qint64>> failed = m_engine->link_paths_to_virtual_folder(m_folder, targets);
    EXPECT_EQ(failed, QList<std::optional<qint64>>(3));
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 0);
    EXPECT_TRUE(idsIn(m_folder).isEmpty());
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Failed to link 3 item(s) to virtual folder")), 1);
}

TEST_F(EngineLinks, NewLinksFollowGapsAndZeros)
{
    addIndexed(1, QStringLiteral("/a"));
    addIndexed(2, QStringLiteral("/b"));
    link(m_folder, 1, 0);
    link(m_folder, 2, 0);
    const auto id = m_engine->link_path_to_virtual_folder(m_folder, file(QStringLiteral("n.txt")));
    EXPECT_EQ(orderOf(m_folder, *id).toLongLong(), 1);
    exec(QStringLiteral("UPDATE virtual_folder_items SET manual_order = 9 WHERE file_id = 2"));
    const auto id2 = m_engine->link_path_to_virtual_folder(m_folder, file(QStringLiteral("m.txt")));
    EXPECT_EQ(orderOf(m_folder, *id2).toLongLong(), 10);
}

TEST_F(EngineLinks, AFailedWriteLeavesNothingAndLogsWithoutSecrets)
{
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON virtual_folder_items "
                        "BEGIN SELECT RAISE(ABORT, 'refused by test'); END"));
    LogCapture log;
    const auto id = m_engine->link_url_to_virtual_folder(m_folder, QStringLiteral("https://me:secret@example.com/x"));
    EXPECT_FALSE(id.has_value());
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 0);
    EXPECT_EQ(log.count(QtCriticalMsg, kRollbackLine), 1);
    EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("Failed to link https://example.com/x to virtual folder %1: ")
                                           .arg(m_folder)),
              1)
        << log.all().toStdString();
    EXPECT_FALSE(log.all().contains(QStringLiteral("secret")));
}

struct RefusedCase
{
    const char *name;
    QString target;
    bool asUrl;
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.name;
}

class RefusedTargets : public EngineLinks, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(RefusedTargets, LinkNothing)
{
    const auto id = GetParam().asUrl ? m_engine->link_url_to_virtual_folder(m_folder, GetParam().target)
                                     : m_engine->link_path_to_virtual_folder(m_folder, GetParam().target);
    EXPECT_FALSE(id.has_value());
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RefusedTargets,
    ::testing::Values(
        RefusedCase{"empty", QString(), false}, RefusedCase{"blank", QStringLiteral("  "), false},
        RefusedCase{"url_space", QStringLiteral("https://exa mple.com"), true},
        RefusedCase{"url_tab", QStringLiteral("https://example.com/a\tb"), true},
        RefusedCase{"url_control", QStringLiteral("https://example.com/\x01"), true},
        RefusedCase{"url_nbsp", QString::fromUtf8("https://example.com/a\u00A0b"), true},
        RefusedCase{"url_line_separator", QString::fromUtf8("https://example.com/\u2028x"), true},
        RefusedCase{"mailto", QStringLiteral("mailto:a@example.com"), true},
        RefusedCase{"ftp", QStringLiteral("ftp://example.com"), true},
        RefusedCase{"javascript", QStringLiteral("javascript:alert(1)"), true},
        RefusedCase{"empty_netloc", QStringLiteral("https://"), true},
        RefusedCase{"empty_netloc_path", QStringLiteral("https:///path"), true},
        RefusedCase{"unbalanced_bracket", QStringLiteral("https://[::1/x"), true},
        RefusedCase{"path_op_web_with_space", QStringLiteral("http://a b.com"), false},
        RefusedCase{"bare_host_as_path", QStringLiteral("example.com"), false},
        RefusedCase{"unc", QStringLiteral("\\\\server\\share\\a.txt"), false},
        RefusedCase{"unc_forward", QStringLiteral("//server/share/a.txt"), false},
        RefusedCase{"file_url_remote", QStringLiteral("file://server/share/a.txt"), false},
        RefusedCase{"file_url_local", QStringLiteral("file:///etc/hostname"), false},
        RefusedCase{"missing_path", QStringLiteral("/no/such/file/here.txt"), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EngineLinks, WebAddressesAreStoredAsNormalised)
{
    const auto bare = m_engine->link_url_to_virtual_folder(m_folder, QStringLiteral("  github.com/owner  "));
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(column(*bare, QStringLiteral("original_path")).toString(), QStringLiteral("https://github.com/owner"));
    EXPECT_EQ(column(*bare, QStringLiteral("filename")).toString(), QStringLiteral("owner"));
    EXPECT_EQ(column(*bare, QStringLiteral("extension")).toString(), QStringLiteral("url"));
    EXPECT_EQ(column(*bare, QStringLiteral("size_bytes")).toLongLong(), 0);

    const auto upper = m_engine->link_path_to_virtual_folder(m_folder, QStringLiteral("HTTPS://GitHub.com/owner"));
    const auto slash = m_engine->link_url_to_virtual_folder(m_folder, QStringLiteral("https://github.com/owner/"));
    EXPECT_NE(upper, bare);
    EXPECT_NE(slash, bare);
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 3);
}

TEST_F(EngineLinks, WebAddressNamesFallBackToHostThenAddress)
{
    const auto titled = m_engine->link_url_to_virtual_folder(m_folder, QStringLiteral("https://www.youtube.com"));
    EXPECT_EQ(column(*titled, QStringLiteral("filename")).toString(), QStringLiteral("YouTube"));
    const auto host = m_engine->link_url_to_virtual_folder(m_folder, QStringLiteral("http://LocalHost:8080/"));
    EXPECT_EQ(column(*host, QStringLiteral("filename")).toString(), QStringLiteral("localhost"));
    const auto address = m_engine->link_url_to_virtual_folder(m_folder, QStringLiteral("https://:80"));
    EXPECT_EQ(column(*address, QStringLiteral("filename")).toString(), QStringLiteral("https://:80"));
    const auto named = m_engine->link_url_to_virtual_folder(m_folder, QStringLiteral("https://a.example"),
                                                            QStringLiteral(" Mine "));
    EXPECT_EQ(column(*named, QStringLiteral("filename")).toString(), QStringLiteral("Mine"));
}

struct KindCase
{
    const char *name;
    QString fileName;
    bool directory;
    QString kind;
    QString displayName;
    bool sized;
};

void PrintTo(const KindCase &c, std::ostream *os)
{
    *os << c.name;
}

class LinkKinds : public EngineLinks, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(LinkKinds, ChooseKindNameAndSize)
{
    const KindCase &c = GetParam();
    const QString path = m_files + u'/' + c.fileName;
    if (c.directory)
        ASSERT_TRUE(QDir().mkpath(path));
    else
        ASSERT_TRUE(writeFile(path, "0123456789"));
    const auto id = m_engine->link_path_to_virtual_folder(m_folder, path);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(column(*id, QStringLiteral("original_path")).toString(), path);
    EXPECT_EQ(column(*id, QStringLiteral("extension")).toString(), c.kind);
    EXPECT_EQ(column(*id, QStringLiteral("filename")).toString(), c.displayName);
    EXPECT_EQ(column(*id, QStringLiteral("size_bytes")).toLongLong(), c.sized ? 10 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LinkKinds,
    ::testing::Values(
        KindCase{"pdf", QStringLiteral("Report.PDF"), false, QStringLiteral("pdf"), QStringLiteral("Report.PDF"), true},
        KindCase{"several_dots", QStringLiteral("a.tar.gz"), false, QStringLiteral("gz"), QStringLiteral("a.tar.gz"), true},
        KindCase{"no_suffix", QStringLiteral("README"), false, QString(""), QStringLiteral("README"), true},
        KindCase{"leading_dot", QStringLiteral(".profile"), false, QString(""), QStringLiteral(".profile"), true},
        KindCase{"trailing_dot", QStringLiteral("notes."), false, QString(""), QStringLiteral("notes."), true},
        KindCase{"lnk_stem", QStringLiteral("Tool.lnk"), false, QStringLiteral("lnk"), QStringLiteral("Tool"), true},
        KindCase{"app_bundle", QStringLiteral("Editor.app"), true, QStringLiteral("app"), QStringLiteral("Editor"), false},
        KindCase{"app_file", QStringLiteral("Odd.APP"), false, QStringLiteral("app"), QStringLiteral("Odd"), false},
        KindCase{"folder", QStringLiteral("Docs"), true, QStringLiteral("folder"), QStringLiteral("Docs"), false},
        KindCase{"folder_named_url", QStringLiteral("links.url"), true, QStringLiteral("folder"),
                 QStringLiteral("links.url"), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EngineLinks, TheRootFolderIsAFolderWithoutName)
{
    const auto id = m_engine->link_path_to_virtual_folder(m_folder, QStringLiteral("/"));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(column(*id, QStringLiteral("original_path")).toString(), QStringLiteral("/"));
    EXPECT_EQ(column(*id, QStringLiteral("extension")).toString(), QStringLiteral("folder"));
    EXPECT_EQ(column(*id, QStringLiteral("filename")).toString(), QString(""));
}

TEST_F(EngineLinks, RelativePathsResolveAgainstTheWorkingFolder)
{
    file(QStringLiteral("rel.txt"));
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_files + QStringLiteral("/..")));
    const QString relative = QDir(m_files).dirName() + QStringLiteral("/./sub/../rel.txt");
    QDir().mkpath(m_files + QStringLiteral("/sub"));
    const auto id = m_engine->link_path_to_virtual_folder(m_folder, relative);
    QDir::setCurrent(previous);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(column(*id, QStringLiteral("original_path")).toString(), m_files + QStringLiteral("/rel.txt"));
}

TEST_F(EngineLinks, SymbolicLinksFollowUnlessTheNameSaysShortcut)
{
    const QString real = file(QStringLiteral("real.txt"), "abc");
    const QString viaLink = m_files + QStringLiteral("/alias.txt");
    ASSERT_EQ(::symlink(real.toLocal8Bit().constData(), viaLink.toLocal8Bit().constData()), 0);
    const auto followed = m_engine->link_path_to_virtual_folder(m_folder, viaLink);
    EXPECT_EQ(column(*followed, QStringLiteral("original_path")).toString(), real);
    EXPECT_EQ(column(*followed, QStringLiteral("filename")).toString(), QStringLiteral("real.txt"));

    const QString appLink = m_files + QStringLiteral("/Tool.app");
    ASSERT_EQ(::symlink(real.toLocal8Bit().constData(), appLink.toLocal8Bit().constData()), 0);
    const auto own = m_engine->link_path_to_virtual_folder(m_folder, appLink);
    EXPECT_EQ(column(*own, QStringLiteral("original_path")).toString(), appLink);
    EXPECT_EQ(column(*own, QStringLiteral("extension")).toString(), QStringLiteral("app"));
    EXPECT_EQ(column(*own, QStringLiteral("filename")).toString(), QStringLiteral("Tool"));
}

TEST_F(EngineLinks, ShellAndStoreTargetsAreApps)
{
    const QString store = QStringLiteral("explorer.exe shell:AppsFolder\\Contoso.Calc_8wekyb3d8bbwe!App");
    const auto storeId = m_engine->link_path_to_virtual_folder(m_folder, QStringLiteral("  ") + store);
    ASSERT_TRUE(storeId.has_value());
    EXPECT_EQ(column(*storeId, QStringLiteral("original_path")).toString(), store);
    EXPECT_EQ(column(*storeId, QStringLiteral("filename")).toString(), QStringLiteral("Contoso.Calc_8wekyb3d8bbwe!App"));
    EXPECT_EQ(column(*storeId, QStringLiteral("extension")).toString(), QStringLiteral("app"));

    const auto mac = m_engine->link_path_to_virtual_folder(m_folder, QStringLiteral("mac:trash"));
    EXPECT_EQ(column(*mac, QStringLiteral("filename")).toString(), QStringLiteral("mac:trash"));
    const auto tool = m_engine->link_path_to_virtual_folder(m_folder, QStringLiteral("calc.exe"), QStringLiteral("Calc"));
    EXPECT_EQ(column(*tool, QStringLiteral("filename")).toString(), QStringLiteral("Calc"));
    EXPECT_EQ(column(*tool, QStringLiteral("size_bytes")).toLongLong(), 0);
}

// ---- web-shortcut files -------------------------------------------------------------

TEST_F(EngineLinks, AShortcutFileLinksItsAddressUnderItsStem)
{
    const QString path = file(QStringLiteral("My Site.URL"), "[InternetShortcut]\nURL=https://site.example/page\n");
    const auto id = m_engine->link_path_to_virtual_folder(m_folder, path);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(column(*id, QStringLiteral("original_path")).toString(), QStringLiteral("https://site.example/page"));
    EXPECT_EQ(column(*id, QStringLiteral("filename")).toString(), QStringLiteral("My Site"));

    // The stem counts as a chosen name, so it renames the existing entry.
    const QString other = file(QStringLiteral("Renamed.url"), "URL=https://site.example/page\n");
    EXPECT_EQ(m_engine->link_path_to_virtual_folder(m_folder, other), id);
    EXPECT_EQ(column(*id, QStringLiteral("filename")).toString(), QStringLiteral("Renamed"));
}

TEST_F(EngineLinks, AShortcutWithoutAddressIsLinkedAsAFile)
{
    const QString path = file(QStringLiteral("empty.url"), "[InternetShortcut]\nURL=\n");
    const auto id = m_engine->link_path_to_virtual_folder(m_folder, path);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(column(*id, QStringLiteral("original_path")).toString(), path);
    EXPECT_EQ(column(*id, QStringLiteral("extension")).toString(), QStringLiteral("url"));
    EXPECT_EQ(column(*id, QStringLiteral("filename")).toString(), QStringLiteral("empty.url"));
    EXPECT_EQ(column(*id, QStringLiteral("size_bytes")).toLongLong(), 24);
    EXPECT_TRUE(m_engine->rename_virtual_folder_item(*id, QStringLiteral("Now named")));

    const QString refused = file(QStringLiteral("mail.url"), "URL=mailto:a@example.com\n");
    const auto refusedId = m_engine->link_path_to_virtual_folder(m_folder, refused);
    EXPECT_EQ(column(*refusedId, QStringLiteral("original_path")).toString(), refused);
}

TEST_F(EngineLinks, BinaryAndXmlWeblocFilesAreRead)
{
    QByteArray binary = "bplist00";
    binary += "\xD1\x01\x02";                           // {ref1: ref2}
    binary += "\x53URL";                                // "URL"
    binary += "\x5F\x10\x14https://bin.example/";       // 20 characters
    binary += QByteArray("\x08\x0B\x0F", 3);            // offsets 8, 11, 15
    binary += QByteArray(6, '\0') + "\x01\x01";
    binary += QByteArray("\0\0\0\0\0\0\0\x03", 8) + QByteArray(8, '\0') + QByteArray("\0\0\0\0\0\0\0\x26", 8);
    const auto id = m_engine->link_path_to_virtual_folder(m_folder, file(QStringLiteral("b.webloc"), binary));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(column(*id, QStringLiteral("original_path")).toString(), QStringLiteral("https://bin.example/"));

    const QByteArray arrayTop = "<?xml version=\"1.0\"?><plist><array><string>https://a.example</string></array></plist>";
    const QString arrayPath = file(QStringLiteral("arr.webloc"), arrayTop);
    const auto fileId = m_engine->link_path_to_virtual_folder(m_folder, arrayPath);
    EXPECT_EQ(column(*fileId, QStringLiteral("original_path")).toString(), arrayPath);
    EXPECT_EQ(column(*fileId, QStringLiteral("extension")).toString(), QStringLiteral("webloc"));
}

// ---- renaming entries ---------------------------------------------------------------------

TEST_F(EngineLinks, OnlyWebLinksCanBeRenamed)
{
    const auto web = m_engine->link_url_to_virtual_folder(m_folder, QStringLiteral("https://a.example/x"));
    const auto plain = m_engine->link_path_to_virtual_folder(m_folder, file(QStringLiteral("p.txt")));
    EXPECT_FALSE(m_engine->rename_virtual_folder_item(*web, QStringLiteral("  ")));
    EXPECT_TRUE(m_engine->rename_virtual_folder_item(*web, QStringLiteral(" New ")));
    EXPECT_EQ(column(*web, QStringLiteral("filename")).toString(), QStringLiteral("New"));
    EXPECT_TRUE(m_engine->rename_virtual_folder_item(*web, QStringLiteral("New")));
    EXPECT_FALSE(m_engine->rename_virtual_folder_item(*plain, QStringLiteral("Other")));
    EXPECT_EQ(column(*plain, QStringLiteral("filename")).toString(), QStringLiteral("p.txt"));
    EXPECT_FALSE(m_engine->rename_virtual_folder_item(9999, QStringLiteral("x")));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
