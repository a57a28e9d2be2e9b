// Files handed to the workspace import and the restore that must be refused
// before they are copied or merged: documents nested deeper than the limit
// (the copy recursed once per level and overflowed the stack), and names
// that are no regular file (a link to /dev/zero filled memory, a FIFO
// blocked the read for ever). Real files in a temporary folder, a real
// database behind the backup manager.

#include "core/sharing/backup.h"
#include "core/sharing/import_file.h"
#include "core/sharing/import_reader.h"
#include "support/event_wait.h"
#include "support/logs/category_log.h"
#include "support/worlds/engine_fixture.h"

#include <QFile>

#include <optional>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using json = nlohmann::ordered_json;

// `levels` containers in all: the top object, the workspace list, then
// arrays or objects inside its one entry.
QByteArray nested(int levels, bool objects, const QByteArray &format = "kestrune_workspace")
{
    const QByteArray open = objects ? QByteArrayLiteral("{\"a\":") : QByteArrayLiteral("[");
    const QByteArray close = objects ? QByteArrayLiteral("}") : QByteArrayLiteral("]");
    const QByteArray inner = objects ? QByteArrayLiteral("{}") : QByteArrayLiteral("[]");
    const QByteArray entry = open.repeated(levels - 3) + inner + close.repeated(levels - 3);
    return "{\"format\": \"" + format + "\", \"workspaces\": [" + entry + "]}";
}

class ImportFile : public test::EngineFixture
{
protected:
    QString path(const char *name) const { return m_dir + QLatin1Char('/') + QString::fromLatin1(name); }

    void write(const QString &file_path, const QByteArray &bytes)
    {
        QFile file(file_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    core::BackupManager m_backup{m_db};
};

struct DepthRow
{
    const char *name;
    int levels;
    bool objects;
    bool accepted;
};

void PrintTo(const DepthRow &row, std::ostream *os)
{
    *os << row.name;
}

class ImportDepth : public ImportFile, public ::testing::WithParamInterface<DepthRow>
{
};

TEST_P(ImportDepth, IsReadUpToTheLimitAndRefusedPastIt)
{
    write(path("deep.kestrune"), nested(GetParam().levels, GetParam().objects));

    const core::ImportRead read = core::read_import_file(path("deep.kestrune"));
    EXPECT_EQ(read.document.has_value(), GetParam().accepted);
    EXPECT_EQ(read.refusal, GetParam().accepted ? QString()
                                                : QStringLiteral("The file is nested more than 64 levels deep."));
    // The analysis copies the workspace list: on a refused file it must
    // not run at all.
    const auto diffs = m_backup.analyze_kestrune_file(path("deep.kestrune"));
    EXPECT_EQ(diffs.has_value(), GetParam().accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, ImportDepth,
    ::testing::Values(DepthRow{"arrays_at_the_limit", 64, false, true}, DepthRow{"objects_at_the_limit", 64, true, true},
                      DepthRow{"arrays_one_past", 65, false, false}, DepthRow{"objects_one_past", 65, true, false},
                      DepthRow{"arrays_100000_deep", 100000, false, false},
                      DepthRow{"objects_100000_deep", 100000, true, false}),
    [](const auto &info) { return std::string(info.param.name); });

// A deep backup is refused before the restore's transaction: no row and
// no setting of the database changes.
TEST_F(ImportFile, ADeepBackupRestoresNothing)
{
    const qint64 mine = addWorkspace(QStringLiteral("Mine"));
    insertItem(mine, QStringLiteral("Notes"), QStringLiteral("/home/u/notes.txt"));
    const qint64 workspaces = countRows(QStringLiteral("workspaces"));
    QByteArray text = nested(100000, false, "kestrune_backup");
    text.insert(1, "\"user_settings\": {\"dock_theme\": \"oled_black\"}, ");
    write(path("deep.json"), text);

    EXPECT_FALSE(m_backup.import_backup_json(path("deep.json")));
    EXPECT_EQ(countRows(QStringLiteral("workspaces")), workspaces);
    EXPECT_EQ(countRows(QStringLiteral("workspace_desktop_items")), 1);
    EXPECT_EQ(m_db->get_setting(QStringLiteral("dock_theme")), std::nullopt);
}

enum class Kind { Fifo, LinkToDevZero, LinkToFifo, Folder, LinkToFile };

struct KindRow
{
    const char *name;
    Kind kind;
    bool accepted;
};

void PrintTo(const KindRow &row, std::ostream *os)
{
    *os << row.name;
}

class ImportKind : public ImportFile, public ::testing::WithParamInterface<KindRow>
{
protected:
    // The name the import is given.
    QString make(Kind kind)
    {
        const QString name = path("x.kestrune");
        const QByteArray fifo = QFile::encodeName(path("pipe"));
        const QByteArray file = QFile::encodeName(path("real.kestrune"));
        write(path("real.kestrune"), R"({"format": "kestrune_workspace", "workspaces": [{"name": "A"}]})");
        switch (kind) {
        case Kind::Fifo:
            EXPECT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
            break;
        case Kind::LinkToDevZero:
            EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), name));
            break;
        case Kind::LinkToFifo:
            EXPECT_EQ(::mkfifo(fifo.constData(), 0600), 0);
            EXPECT_TRUE(QFile::link(path("pipe"), name));
            break;
        case Kind::Folder:
            EXPECT_EQ(::mkdir(QFile::encodeName(name).constData(), 0700), 0);
            break;
        case Kind::LinkToFile:
            EXPECT_TRUE(QFile::link(path("real.kestrune"), name));
            break;
        }
        return name;
    }
};

// Each refused at once with the same sentence; none blocks or reads on.
TEST_P(ImportKind, OnlyARegularFileIsRead)
{
    const QString name = make(GetParam().kind);

    const core::ImportRead read = core::read_import_file(name);
    EXPECT_EQ(read.document.has_value(), GetParam().accepted);
    EXPECT_EQ(read.refusal, GetParam().accepted ? QString() : QStringLiteral("This is not a regular file."));
    EXPECT_EQ(m_backup.analyze_kestrune_file(name).has_value(), GetParam().accepted);
    EXPECT_FALSE(m_backup.import_backup_json(name));
}

INSTANTIATE_TEST_SUITE_P(Names, ImportKind,
                         ::testing::Values(KindRow{"fifo", Kind::Fifo, false},
                                           KindRow{"link_to_dev_zero", Kind::LinkToDevZero, false},
                                           KindRow{"link_to_fifo", Kind::LinkToFifo, false},
                                           KindRow{"folder", Kind::Folder, false},
                                           KindRow{"link_to_a_regular_file", Kind::LinkToFile, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Measured before it is read: a sparse file one byte past the cap costs
// nothing to make and must not be read.
TEST_F(ImportFile, AFilePastTheSizeCapIsRefusedUnread)
{
    const QString name = path("huge.kestrune");
    write(name, "{}");
    ASSERT_EQ(::truncate(QFile::encodeName(name).constData(), core::kMaxImportFileBytes + 1), 0);

    const core::ImportRead read = core::read_import_file(name);
    EXPECT_FALSE(read.document.has_value());
    EXPECT_EQ(read.refusal, QStringLiteral("The file is larger than 64 MB."));
}

// The largest file taken, all of it "[": refused for its depth as soon as
// the parse passes the limit, with the sentence and log line of any deep
// file, and nothing restored.
TEST_F(ImportFile, AFileOfBracketsAtTheSizeCapIsRefusedForItsDepth)
{
    const QString name = path("brackets.kestrune");
    write(name, QByteArray(int(core::kMaxImportFileBytes), '['));
    const qint64 workspaces = countRows(QStringLiteral("workspaces"));

    const core::ImportRead read = core::read_import_file(name);
    EXPECT_FALSE(read.document.has_value());
    EXPECT_EQ(read.refusal, QStringLiteral("The file is nested more than 64 levels deep."));
    EXPECT_EQ(read.error, QStringLiteral("Nested too deeply, not imported"));
    EXPECT_FALSE(m_backup.analyze_kestrune_file(name).has_value());
    const test::CategoryLog log("kestrune.core.backup");
    EXPECT_FALSE(m_backup.import_backup_json(name));
    EXPECT_EQ(log.captured().value(0),
              QStringLiteral("Unreadable backup file ") + name + QStringLiteral(": Nested too deeply, not imported"));
    EXPECT_EQ(countRows(QStringLiteral("workspaces")), workspaces);
}

// The file comes to the parser in chunks: a document far larger than one
// chunk, with texts and numbers across the chunk edges, reads as the same
// document as its bytes parsed whole.
TEST_F(ImportFile, AFileLargerThanAChunkReadsWhole)
{
    json workspaces = json::array();
    for (int i = 0; i < 5000; ++i)
        workspaces.push_back({{"id", i}, {"name", "Workspace \u00e9 " + std::to_string(i)}, {"display_order", i * 0.5}});
    const json document = {{"format", "kestrune_workspace"}, {"workspaces", workspaces}};
    const std::string text = document.dump();
    ASSERT_GT(text.size(), 4u * 64 * 1024);
    write(path("large.kestrune"), QByteArray::fromStdString(text));

    const core::ImportRead read = core::read_import_file(path("large.kestrune"));
    ASSERT_TRUE(read.document.has_value()) << read.error.toStdString();
    EXPECT_EQ(*read.document, document);
    EXPECT_EQ(*read.document, core::parse_import_bytes(QByteArray::fromStdString(text), QString()).document);

    write(path("cut.kestrune"), QByteArray::fromStdString(text.substr(0, text.size() - 1)));
    const core::ImportRead cut = core::read_import_file(path("cut.kestrune"));
    EXPECT_FALSE(cut.document.has_value());
    EXPECT_TRUE(cut.error.contains(QStringLiteral("unexpected end of input"))) << cut.error.toStdString();
    const std::atomic_bool stop{true};
    EXPECT_FALSE(core::read_import_file(path("large.kestrune"), &stop).document.has_value());
}

TEST_F(ImportFile, AMissingOrForeignFileIsNoRefusalToExplain)
{
    write(path("text.kestrune"), "not json");
    for (const QString &name : {path("gone.kestrune"), path("text.kestrune")}) {
        const core::ImportRead read = core::read_import_file(name);
        EXPECT_FALSE(read.document.has_value()) << name.toStdString();
        EXPECT_TRUE(read.refusal.isEmpty()) << name.toStdString();
    }
}

// The step after the read (an analysis, a restore) that throws: the caller
// still hears of the file, as one that could not be read, with nothing left
// to take apart again on its own thread. A window waiting busy for it would
// otherwise wait for ever.
TEST_F(ImportFile, AStepAfterTheReadThatThrowsStillHandsTheReadBackAsUnreadable)
{
    write(path("ours.kestrune"), R"({"format": "kestrune_workspace", "workspaces": []})");
    core::ImportFileReader reader;
    QObject asker;
    std::optional<core::ImportRead> handed;
    reader.read(
        path("ours.kestrune"), &asker, [&](const QString &, const core::ImportRead &read) { handed = read; },
        [](const QString &, core::ImportRead &) { throw std::runtime_error("database is locked"); });

    test::run_events_until([&] { return handed.has_value(); }, 10000);
    ASSERT_TRUE(handed.has_value()) << "the read was never handed back";
    EXPECT_FALSE(handed->document.has_value());
    EXPECT_FALSE(handed->prepared.has_value());
    EXPECT_EQ(handed->failure, core::ImportRead::Failure::Unreadable);
    EXPECT_EQ(handed->error, QStringLiteral("database is locked"));
}

} // namespace
} // namespace kestrune
