// Workspace files and full backups on a real database: the exact text an
// export writes, the clean-up of incoming rows, and what the analysis of
// a file makes of it, hostile files included.

#include "base/profile.h"
#include "core/sharing/backup.h"
#include "core/sharing/backup_json.h"
#include "core/sharing/backup_rows.h"
#include "core/sharing/backup_values.h"
#include "support/logs/category_log.h"
#include "support/worlds/engine_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using json = nlohmann::ordered_json;

class Backup : public test::EngineFixture
{
protected:
    // Tests start without workspaces, so the counts, the display order and the free names they
    // expect depend on the rows they insert themselves.
    Backup() { exec(QStringLiteral("DELETE FROM workspaces")); }

    // The name may hold folders, as in "deep/er/full.json"; nothing is created here.
    QString path(const char *name) const { return m_dir + QLatin1Char('/') + QString::fromLatin1(name); }

    // Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
    // function that returns one. A file that cannot be opened fails the test and reads as empty.
    QByteArray bytes(const QString &file_path)
    {
        QFile file(file_path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // The ordered JSON type keeps the members as they stand in the file, which the check of the
    // full backup's member order needs. Text that is not JSON throws and fails the test.
    json read(const QString &file_path) { return json::parse(bytes(file_path).toStdString()); }

    void write(const QString &file_path, const QByteArray &bytes)
    {
        QFile file(file_path);
        // The file is closed when this function returns, so the content is on disk before an
        // analysis opens it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void write(const QString &file_path, const json &document)
    {
        write(file_path, QByteArray::fromStdString(document.dump(2)));
    }

    // A default-constructed QVariant as uuid stores NULL. The row id is read on the same
    // connection within the transaction, so it belongs to this insert.
    qint64 workspace(const QString &name, const QVariant &uuid, int order)
    {
        return m_db->transaction([&](core::Connection &conn) {
            conn.execute(QStringLiteral("INSERT INTO workspaces (uuid, name, display_order) VALUES (?, ?, ?)"),
                         {uuid, name, order});
            return conn.last_insert_rowid();
        });
    }

    // Every row of every table the import and the restore write, in order.
    QString dump()
    {
        // Gives one line per row, the table name followed by the values with bars between them.
        // NULL is spelled out so that it differs from an empty text, and the rowid order makes two
        // dumps of the same data equal.
        QString text;
        for (const char *table : {"workspaces", "virtual_folders", "virtual_folder_items", "indexed_files",
                                  "workspace_desktop_items", "smart_rules", "user_settings"}) {
            m_db->connection([&](core::Connection &conn) {
                for (const core::Row &row :
                     conn.query_all(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QString::fromLatin1(table)))) {
                    text += QString::fromLatin1(table);
                    for (int i = 0; i < row.size(); ++i)
                        text += QLatin1Char('|') + (row.at(i).isNull() ? QStringLiteral("NULL") : row.at(i).toString());
                    text += QLatin1Char('\n');
                }
            });
        }
        return text;
    }

    // Each call overwrites the same file, whose path the log checks repeat. No value means the
    // file was refused; an empty list means it was accepted but holds no usable workspace.
    std::optional<QList<core::WorkspaceDiff>> analyse(const json &document)
    {
        write(path("in.kestrune"), document);
        return m_backup.analyze_kestrune_file(path("in.kestrune"));
    }

    // Initialized after the base class, which supplies m_db, and before the constructor body
    // empties the table.
    core::BackupManager m_backup{m_db};
};

// The whole text of a workspace file, byte for byte, but its time stamp.
TEST_F(Backup, AWorkspaceFileIsWrittenInItsExactTextForm)
{
    const qint64 id = workspace(QString::fromUtf8("B\u00fcro"), QStringLiteral("11111111-2222-4333-8444-555555555555"), 1);
    const qint64 folder = addFolder(id, QStringLiteral("Docs"));
    // The 3 comes back as manual_order in the expected text. The file identifies the entry by path
    // and name, not by its row id.
    linkEntry(folder, insertEntry(QStringLiteral("/d/a.txt"), QStringLiteral("a.txt"), QStringLiteral("txt")), 3);
    exec(QStringLiteral("INSERT INTO smart_rules (virtual_folder_id, field, operator, value) VALUES (?, 'extension',"
                        " 'EQUALS', 'pdf')"),
         {folder});
    // The target names the folder by its local id. The export adds the folder's name next to it,
    // "Docs" here, so that the link can be matched where ids differ.
    const qint64 item = insertItem(id, QStringLiteral("Docs"), QStringLiteral("virtual://%1").arg(folder));
    const qint64 rule = scalar(QStringLiteral("SELECT MAX(id) FROM smart_rules")).toLongLong();

    ASSERT_TRUE(m_backup.export_workspaces_kestrune(path("w.kestrune")));
    QString text = QString::fromUtf8(bytes(path("w.kestrune")));
    // The time stamp changes from run to run, so its value is replaced with "T" before the texts
    // are compared.
    text.replace(QRegularExpression(QStringLiteral("\"created_at\": \"[^\"]*\"")), QStringLiteral("\"created_at\": \"T\""));
    // The markers stand for the ids of the workspace (%1), folder (%2), desktop item (%3) and rule
    // (%4). Chained arg() calls replace the lowest marker left, so their order must follow these
    // numbers; a marker used several times is filled in one call.
    const QString expected = QString::fromUtf8(R"({
  "format": "kestrune_workspace",
  "version": 1,
  "created_at": "T",
  "workspaces": [
    {
      "id": %1,
      "uuid": "11111111-2222-4333-8444-555555555555",
      "name": "Büro",
      "description": null,
      "icon": "workspace_default",
      "color": "#4A90E2",
      "display_order": 1,
      "wallpaper_type": "COLOR",
      "wallpaper_value": "#0D0F18"
    }
  ],
  "virtual_folders": [
    {
      "id": %2,
      "workspace_id": %1,
      "parent_id": null,
      "name": "Docs",
      "folder_type": "MANUAL",
      "icon": "folder_default",
      "color": "#607D8B",
      "display_order": 0,
      "is_expanded": 0,
      "fence_width": 360,
      "fence_height": 270,
      "workspace_uuid": "11111111-2222-4333-8444-555555555555",
      "workspace_name": "Büro"
    }
  ],
  "virtual_folder_items": [
    {
      "virtual_folder_id": %2,
      "manual_order": 3,
      "original_path": "/d/a.txt",
      "filename": "a.txt",
      "virtual_folder_name": "Docs"
    }
  ],
  "desktop_items": [
    {
      "id": %3,
      "workspace_id": %1,
      "item_type": "FILE",
      "name": "Docs",
      "target_path": "virtual://%2",
      "pos_x": 40,
      "pos_y": 40,
      "icon_path": null,
      "workspace_uuid": "11111111-2222-4333-8444-555555555555",
      "workspace_name": "Büro",
      "virtual_folder_name": "Docs"
    }
  ],
  "smart_rules": [
    {
      "id": %4,
      "virtual_folder_id": %2,
      "field": "extension",
      "operator": "EQUALS",
      "value": "pdf",
      "is_enabled": 1,
      "virtual_folder_name": "Docs"
    }
  ]
})")
                               .arg(id)
                               .arg(folder)
                               .arg(item)
                               .arg(rule);
    EXPECT_EQ(text.toStdString(), expected.toStdString());
    EXPECT_TRUE(bytes(path("w.kestrune")).contains("B\xc3\xbcro")) << "written as itself, not escaped";
    EXPECT_FALSE(bytes(path("w.kestrune")).endsWith('\n'));
}

TEST_F(Backup, AnExportTakesTheWorkspacesInDisplayOrderAndOnlyThoseThatExist)
{
    // Inserted as B, A, C with display orders 2, 1, 3, so neither insertion order nor id order
    // would give the expected A first.
    const qint64 b = workspace(QStringLiteral("B"), QStringLiteral("b"), 2);
    workspace(QStringLiteral("A"), QStringLiteral("a"), 1);
    workspace(QStringLiteral("C"), QStringLiteral("c"), 3);
    ASSERT_TRUE(m_backup.export_workspaces_kestrune(path("all.kestrune")));
    const json all = read(path("all.kestrune"));
    ASSERT_EQ(all["workspaces"].size(), 3u);
    EXPECT_EQ(all["workspaces"][0]["name"], "A");
    EXPECT_EQ(all["workspaces"][2]["name"], "C");
    for (const char *list : {"virtual_folders", "virtual_folder_items", "desktop_items", "smart_rules"})
        EXPECT_EQ(all[list], json::array()) << list;

    // Created after the first export, so it captures the line of the second one alone. Id 5000
    // does not exist: it is left out without failing the export, and the logged count is that of
    // the workspaces written.
    const test::CategoryLog log("kestrune.core.backup");
    ASSERT_TRUE(m_backup.export_workspaces_kestrune(path("two.kestrune"), QList<qint64>{5000, b}));
    EXPECT_EQ(read(path("two.kestrune"))["workspaces"].size(), 1u);
    EXPECT_EQ(log.captured(), QStringList{QStringLiteral("Exported 1 workspace(s) to ") + path("two.kestrune")});

    // An empty list is not the same as no list: leaving the argument out exports all workspaces,
    // while an empty list selects none and fails. No file is left behind, though its folder
    // already exists by then.
    EXPECT_FALSE(m_backup.export_workspaces_kestrune(path("sub/none.kestrune"), QList<qint64>{}));
    EXPECT_FALSE(QFile::exists(path("sub/none.kestrune")));
    EXPECT_TRUE(QDir(path("sub")).exists()) << "the folder is made first";
    EXPECT_FALSE(m_backup.export_workspaces_kestrune(path("none.kestrune"), QList<qint64>{5000}));
    EXPECT_FALSE(QFile::exists(path("none.kestrune")));
}

// Both writers give a workspace without uuid a fresh one in the file alone.
TEST_F(Backup, AWorkspaceWithoutUuidGetsAnotherOneInEachFile)
{
    const qint64 id = workspace(QStringLiteral("Loose"), QVariant(), 1);
    insertItem(id, QStringLiteral("N"), QStringLiteral("/n"));
    // Exports with the chosen writer and returns the uuid found in the file. The two names are
    // reused for both writers, so the second round overwrites the files of the first.
    const auto uuid_of = [&](const char *name, bool full) {
        if (full)
            EXPECT_TRUE(m_backup.export_backup_json(path(name)));
        else
            EXPECT_TRUE(m_backup.export_workspaces_kestrune(path(name)));
        return read(path(name))["workspaces"][0]["uuid"].get<std::string>();
    };
    for (bool full : {false, true}) {
        const std::string first = uuid_of("one", full);
        // 36 is the length of a uuid in text form, 32 hex digits and 4 hyphens.
        EXPECT_EQ(first.size(), 36u);
        EXPECT_NE(first, uuid_of("two", full));
    }
    EXPECT_TRUE(scalar(QStringLiteral("SELECT uuid FROM workspaces WHERE id = ?"), {id}).isNull());
}

TEST_F(Backup, AFullBackupHoldsAllNineMembersAlsoWhenEmpty)
{
    // Without this the settings member could hold rows, and the checks for an empty object below
    // would not apply.
    exec(QStringLiteral("DELETE FROM user_settings"));
    ASSERT_TRUE(m_backup.export_backup_json(path("deep/er/full.json")));
    const json full = read(path("deep/er/full.json"));
    std::vector<std::string> keys;
    for (const auto &[key, value] : full.items())
        keys.push_back(key);
    // Compares the order as well as the names of the members, which works because the parsed
    // document keeps the file's order.
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "created_at", "workspaces", "virtual_folders",
                                              "virtual_folder_items", "desktop_items", "smart_rules", "user_settings"}));
    EXPECT_EQ(full["user_settings"], json::object());
    // Empty lists are written as "[]" and empty settings as "{}", neither left out nor null. The
    // text ends at the closing brace without a line feed.
    EXPECT_TRUE(bytes(path("deep/er/full.json")).contains("\"workspaces\": [],"));
    EXPECT_TRUE(bytes(path("deep/er/full.json")).endsWith("\"user_settings\": {}\n}"));
}

TEST(BackupValues, TheTimeStampDropsZeroMicroseconds)
{
    // The result depends on the machine's time zone, so the test checks its shape and not its
    // digits. Ten characters of date, one separator and eight of time make 19, which leaves no
    // room for a zone offset; 5 microseconds are padded to six digits.
    EXPECT_FALSE(core::iso_local_time(1700000000, 0).contains(QLatin1Char('.')));
    EXPECT_TRUE(core::iso_local_time(1700000000, 5).endsWith(QStringLiteral(".000005")));
    EXPECT_EQ(core::iso_local_time(1700000000, 0).size(), 19);
}

// A missing or false-like value takes the default before any conversion. Other values are turned
// into an integer and then clamped, and those that cannot be converted fall back to the default
// too.
TEST(BackupRows, FenceStateIsClampedAndDefaultsOnlyWhenMissingOrFalse)
{
    // The number 0 counts as missing and gives 360, but the text "0" is a value: it converts to 0
    // and is clamped to 240. Numbers lose their fraction (300.9 gives 300), while the text "300.5"
    // is no integer and gives the default. For is_expanded a non-empty text or list counts as
    // true, even "false" and [0].
    const struct
    {
        const char *row;
        // In the order expanded, width, height. Widths are held within 240 to 1200 and heights
        // within 170 to 900; the defaults are 0, 360 and 270.
        core::FenceDims dims;
    } rows[] = {
        {R"({})", {0, 360, 270}},
        {R"({"fence_width": 0})", {0, 360, 270}},
        {R"({"fence_width": 1})", {0, 240, 270}},
        {R"({"fence_width": "0"})", {0, 240, 270}},
        {R"({"fence_width": 5000, "fence_height": 2000})", {0, 1200, 900}},
        {R"({"fence_width": -20, "fence_height": 100})", {0, 240, 170}},
        {R"({"fence_width": 300.9})", {0, 300, 270}},
        {R"({"fence_width": " 300 "})", {0, 300, 270}},
        {R"({"fence_width": "300.5", "fence_height": [1]})", {0, 360, 270}},
        {R"({"fence_width": true})", {0, 240, 270}},
        {R"({"is_expanded": "false"})", {1, 360, 270}},
        {R"({"is_expanded": "0"})", {1, 360, 270}},
        {R"({"is_expanded": 0})", {0, 360, 270}},
        {R"({"is_expanded": null})", {0, 360, 270}},
        {R"({"is_expanded": [0]})", {1, 360, 270}},
        // Beyond the 64-bit range: still truncated, then clamped.
        {R"({"fence_width": 1e20, "fence_height": -1e20})", {0, 1200, 170}},
        {R"({"fence_width": -99999999999999999999, "fence_height": 99999999999999999999})", {0, 240, 900}},
        {R"({"fence_width": 18446744073709551615, "fence_height": 9223372036854775807})", {0, 1200, 900}},
        {R"({"fence_width": " 99999999999999999999 ", "fence_height": "-9_223_372_036_854_775_809"})", {0, 1200, 170}},
        {R"({"fence_width": "99999999999999999999.5", "fence_height": "1e30"})", {0, 360, 270}},
    };
    // The large values in the table catch wrap-around: 18446744073709551615 squeezed into a signed
    // 64-bit integer would be -1 and clamp to 240 instead of 1200. Integer texts of that size may
    // also have blanks around them and underscores between digits.
    for (const auto &row : rows)
        EXPECT_EQ(core::_normalize_fence_dims(json::parse(row.row)), row.dims) << row.row;
}

TEST(BackupRows, ANewFileRecordTakesItsNameAndExtensionFromThePath)
{
    // A web address is kept whole and has the extension "url", whatever the case of its scheme.
    // Otherwise the last path part is the name and the text after its last dot the lower-case
    // extension, except that ".profile" and "dot." have none. A name that ends in ".app" loses
    // that suffix, but not when a slash follows it.
    const struct
    {
        json path;
        // A name given in the record wins once trimmed, as " Mine " does. Null, false and blanks
        // count as no name, and the path decides.
        json name;
        const char *filename;
        const char *extension;
        // Decides which separators count. Under mac a path with backslashes is one single name,
        // though its extension is still found; under windows both slashes split and a drive prefix
        // is dropped. Roots such as "C:\\" have no last part and stay whole.
        platform::PlatformProfile profile = platform::PlatformProfile::linux;
    } rows[] = {
        {"https://x.example/a.app", nullptr, "https://x.example/a.app", "url"},
        {"HTTP://x.example/", nullptr, "HTTP://x.example/", "url"},
        {"/Applications/Editor.app", nullptr, "Editor", "app"},
        {"/Applications/Editor.APP", nullptr, "Editor", "app"},
        {"/Applications/Editor.app/", nullptr, "Editor.app", "app"},
        {"/home/u/Report.PDF", nullptr, "Report.PDF", "pdf"},
        {"/home/u/.profile", nullptr, ".profile", ""},
        {"/home/u/dot.", nullptr, "dot.", ""},
        {"/home/u/a.tar.gz", nullptr, "a.tar.gz", "gz"},
        {"/home/u/Folder/", nullptr, "Folder", ""},
        {"  /home/u/x.txt  ", "   ", "x.txt", "txt"},
        {"/home/u/x.txt", " Mine ", "Mine", "txt"},
        {"", nullptr, "", ""},
        {nullptr, false, "", ""},
        {"C:\\Users\\u\\Report.PDF", nullptr, "C:\\Users\\u\\Report.PDF", "pdf", platform::PlatformProfile::mac},
        {"C:\\Users\\u\\Report.PDF", nullptr, "Report.PDF", "pdf", platform::PlatformProfile::windows},
        {"C:\\Apps\\Editor.APP", nullptr, "Editor", "app", platform::PlatformProfile::windows},
        {"C:\\Users\\u\\Folder\\", nullptr, "Folder", "", platform::PlatformProfile::windows},
        {"D:/mixed\\separators//a.tar.gz", nullptr, "a.tar.gz", "gz", platform::PlatformProfile::windows},
        {"C:notes.txt", nullptr, "notes.txt", "txt", platform::PlatformProfile::windows},
        {"\\\\server\\share\\notes.txt", nullptr, "notes.txt", "txt", platform::PlatformProfile::windows},
        {"\\\\server\\share\\", nullptr, "\\\\server\\share\\", "", platform::PlatformProfile::windows},
        {"C:\\", nullptr, "C:\\", "", platform::PlatformProfile::windows},
        {"/home/u/Report.PDF", nullptr, "Report.PDF", "pdf", platform::PlatformProfile::windows},
    };
    for (const auto &row : rows) {
        // Has to be in place before the call. Each row sets its own profile, so the result does
        // not depend on the system the test runs on.
        const platform::ScopedProfile profile(row.profile);
        const auto [filename, extension] = core::_derive_indexed_file_meta(row.path, row.name);
        EXPECT_EQ(filename, QString::fromUtf8(row.filename)) << row.path.dump() << " " << int(row.profile);
        EXPECT_EQ(extension, QString::fromUtf8(row.extension)) << row.path.dump() << " " << int(row.profile);
    }
}

TEST(BackupRows, StrippingDropsTheTrackingKeysAndLeavesTheRowAlone)
{
    const json row = json::parse(R"({"name": "A", "dna": "x", "vol_serial": 1, "file_index": 2, "item_uuid": "u",
                                     "source_lnk_path": "/l", "missing_silenced_path": "/m", "target_path": "/t"})");
    // A copy to compare with afterwards, since the function must return a new object instead of
    // erasing keys from its argument.
    const json before = row;
    EXPECT_EQ(core::_strip_private_tracking_fields(row), json::parse(R"({"name": "A", "target_path": "/t"})"));
    EXPECT_EQ(row, before);
    EXPECT_EQ(core::_strip_private_tracking_fields(json::parse(R"({"a": 1})")), json::parse(R"({"a": 1})"));
}

TEST(BackupNames, AFreeNameCountsUpFromTwoIgnoringCase)
{
    // The taken names are in lower case, and the wanted name is compared without regard to case
    // but keeps its own spelling. "HOME" finds "home" and "home (2)" taken and becomes "HOME (3)".
    // Blanks are trimmed first, and a blank name turns into "Workspace", which is taken as well.
    const QSet<QString> taken{QStringLiteral("work"), QStringLiteral("home"), QStringLiteral("home (2)"),
                              QStringLiteral("workspace")};
    const struct
    {
        const char *desired;
        const char *free;
    } rows[] = {{"Work", "Work (2)"}, {"HOME", "HOME (3)"}, {"  Play ", "Play"}, {"  ", "Workspace (2)"}};
    for (const auto &row : rows)
        EXPECT_EQ(core::BackupManager::_disambiguate_name(QString::fromUtf8(row.desired), taken),
                  QString::fromUtf8(row.free));
}

// Each refusal leaves its own line and no result.
TEST_F(Backup, ARefusedFileAnswersNothingWithItsLogLine)
{
    // The rows follow the stages of reading. First the file must exist, then be readable as UTF-8
    // JSON without a byte order mark, then be an object whose format matches exactly, letter case
    // and blanks included. The last two rows pass all that and fail on a value of the wrong type
    // inside a record.
    const struct
    {
        const char *name;
        QByteArray content; // empty: no file, "dir": a folder
        // The start of the expected log line; the file's path must follow it directly.
        const char *line;
    } rows[] = {
        {"missing", "", "Workspace file not found: "},
        {"folder", "dir", "Unreadable workspace file "},
        {"bom", "\xEF\xBB\xBF{\"format\": \"kestrune_workspace\"}", "Unreadable workspace file "},
        {"bad_utf8", "{\"format\": \"kestrune_workspace\", \"x\": \"\xC3\x28\"}", "Unreadable workspace file "},
        {"not_json", "{\"format\": ", "Unreadable workspace file "},
        {"array", "[1, 2]", "Invalid workspace file format in "},
        {"no_format", "{\"workspaces\": []}", "Invalid workspace file format in "},
        {"format_case", "{\"format\": \"Kestrune_workspace\"}", "Invalid workspace file format in "},
        {"format_blank", "{\"format\": \"kestrune_workspace \"}", "Invalid workspace file format in "},
        {"name_not_text", R"({"format": "kestrune_workspace", "workspaces": [{"id": 1, "uuid": "u"}],
             "desktop_items": [{"workspace_id": 1, "target_path": 5}]})",
         "Invalid workspace file "},
        {"folder_id_array", R"({"format": "kestrune_backup", "virtual_folders": [{"id": [1]}]})",
         "Invalid workspace file "},
    };
    for (const auto &row : rows) {
        const QString file = path(row.name);
        if (row.content == "dir")
            QDir().mkpath(file);
        else if (!row.content.isEmpty())
            write(file, row.content);
        // A new capture for each row, opened after the file is prepared, so that exactly one line
        // is expected from the analysis.
        const test::CategoryLog log("kestrune.core.backup");
        EXPECT_FALSE(m_backup.analyze_kestrune_file(file).has_value()) << row.name;
        ASSERT_EQ(log.captured().size(), 1) << row.name;
        EXPECT_TRUE(log.captured().first().startsWith(QString::fromUtf8(row.line) + file)) << log.captured().first().toStdString();
    }
}

TEST_F(Backup, AnyVersionAndAnEmptyOrMissingListGiveAnEmptyResult)
{
    // The version is not checked, whether missing or a text. A workspaces member that is no list
    // counts as empty, and entries that are no objects are skipped without refusing the file.
    for (const char *text : {R"({"format": "kestrune_workspace"})", R"({"format": "kestrune_backup", "version": "x"})",
                             R"({"format": "kestrune_legacy_backup", "workspaces": {"a": 1}})",
                             R"({"format": "kestrune_workspace", "workspaces": [1, "a", null]})"}) {
        const auto diffs = analyse(json::parse(text));
        ASSERT_TRUE(diffs.has_value()) << text;
        EXPECT_TRUE(diffs->isEmpty()) << text;
    }
}

TEST_F(Backup, NewWorkspacesGetFreeNamesAndFreshUuids)
{
    workspace(QStringLiteral("work"), QStringLiteral("l1"), 1);
    workspace(QStringLiteral("Home"), QStringLiteral("l2"), 2);
    workspace(QStringLiteral("home (2)"), QStringLiteral("l3"), 3);
    // Names handed out earlier in the same file count as taken too: the first "Work" meets the
    // local "work" and becomes "Work (2)", the second "Work (3)". A null name and a blank one both
    // start as "Workspace", so the later one gets a number. " x1 " is trimmed and then repeats the
    // first uuid.
    const auto diffs = analyse(json::parse(R"({"format": "kestrune_workspace", "workspaces": [
        {"uuid": "x1", "name": "Work"}, {"uuid": "x2", "name": "Work"}, {"uuid": " x1 ", "name": "HOME"},
        {"name": null}, {"uuid": "", "name": "   "}]})"));
    ASSERT_TRUE(diffs);
    ASSERT_EQ(diffs->size(), 5);
    QStringList names;
    for (const core::WorkspaceDiff &diff : *diffs)
        names << diff.resolved_name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Work (2)"), QStringLiteral("Work (3)"), QStringLiteral("HOME (3)"),
                                  QStringLiteral("Workspace"), QStringLiteral("Workspace (2)")}));
    EXPECT_EQ(diffs->at(0).ws_uuid, QStringLiteral("x1"));
    EXPECT_NE(diffs->at(2).ws_uuid, QStringLiteral("x1")) << "a repeated uuid is replaced";
    EXPECT_EQ(diffs->at(2).ws_uuid.size(), 36);
    EXPECT_EQ(diffs->at(3).ws_uuid.size(), 36);
    EXPECT_EQ(diffs->at(3).incoming_name, QStringLiteral("Workspace"));
    for (const core::WorkspaceDiff &diff : *diffs)
        EXPECT_EQ(diff.status, QStringLiteral("NEW"));
}

// Links are exact JSON equality: 1 and 1.0 are one id, "1" another.
TEST_F(Backup, RecordsLinkByUuidOrByAnEqualId)
{
    // Folder 10 belongs to A because 1.0 equals 1, and folder 11 to C through its uuid. The item
    // that refers to the text "10" finds no folder and is dropped, as is the desktop item of
    // workspace 7. Items and rules reach their workspace through their folder.
    const auto diffs = analyse(json::parse(R"({"format": "kestrune_backup", "workspaces": [{"id": 1, "name": "A"},
        {"id": "1", "name": "B"}, {"uuid": "u3", "name": "C"}],
      "virtual_folders": [{"id": 10, "workspace_id": 1.0, "name": "F"}, {"id": 11, "workspace_uuid": "u3"}],
      "virtual_folder_items": [{"virtual_folder_id": 10.0, "original_path": "/a"}, {"virtual_folder_id": "10"}],
      "smart_rules": [{"virtual_folder_id": 11}],
      "desktop_items": [{"workspace_id": 1, "name": "one"}, {"workspace_id": "1", "name": "text"},
                        {"workspace_uuid": "u3", "name": "three", "target_path": "virtual://10"},
                        {"workspace_id": 7, "name": "orphan"}]})"));
    ASSERT_TRUE(diffs);
    ASSERT_EQ(diffs->size(), 3);
    EXPECT_EQ(diffs->at(0).to_add.size(), 1u);
    EXPECT_EQ(diffs->at(0).to_add[0]["name"], "one");
    EXPECT_EQ(diffs->at(0).virtual_folders.size(), 1u);
    EXPECT_EQ(diffs->at(0).virtual_folder_items.size(), 1u);
    EXPECT_EQ(diffs->at(1).to_add[0]["name"], "text");
    EXPECT_TRUE(diffs->at(1).virtual_folders.empty());
    EXPECT_EQ(diffs->at(2).smart_rules.size(), 1u);
    // The target is folder 10, which belongs to A while this item belongs to C, so the name is
    // looked up across the whole file.
    EXPECT_EQ(diffs->at(2).to_add[0]["virtual_folder_name"], "F") << "named from the file's folders";
}

class BackupExisting : public Backup
{
protected:
    // One local item for each outcome: Doc can match by target, Editor by type and name, P by the
    // name of its folder, and Gone has no counterpart in the files these tests build.
    BackupExisting()
    {
        m_ws = workspace(QStringLiteral("Mine"), QStringLiteral("u1"), 1);
        m_doc = insertItem(m_ws, QStringLiteral("Doc"), QStringLiteral("/Users/a/Doc.txt"));
        m_app = insertItem(m_ws, QStringLiteral("Editor"), QStringLiteral("/apps/editor"), QStringLiteral("APP"));
        m_gone = insertItem(m_ws, QStringLiteral("Gone"), QStringLiteral("/gone"));
        const qint64 folder = addFolder(m_ws, QStringLiteral("Projects"));
        m_link = insertItem(m_ws, QStringLiteral("P"), QStringLiteral("virtual://%1").arg(folder));
    }

    // Wraps the items in a file whose workspace shares the local uuid but neither its name nor
    // necessarily its id. Items must therefore say workspace_id 9, the id within the file.
    std::optional<QList<core::WorkspaceDiff>> against(const char *items)
    {
        return analyse(json::parse(QByteArray(R"({"format": "kestrune_workspace", "workspaces": [{"id": 9, "uuid": "u1",
            "name": "Other name"}], "desktop_items": [)") + items + "]}"));
    }

    qint64 m_ws = 0, m_doc = 0, m_app = 0, m_gone = 0, m_link = 0;
};

TEST_F(BackupExisting, ItemsMatchByTargetThenByTypeAndNameAndEachLocalItemOnce)
{
    // The first item claims Doc by its target, ignoring case. The second has the same target, but
    // Doc is used up and no item is called "Doc copy", so it is added. Positions are converted
    // before they are compared: "40" and 40.7 both count as the stored 40.
    const auto diffs = against(R"(
        {"workspace_id": 9, "name": "Doc", "target_path": "/users/a/doc.txt"},
        {"workspace_id": 9, "name": "Doc copy", "target_path": "/users/a/doc.txt"},
        {"workspace_id": 9, "name": "editor", "item_type": "APP", "target_path": "/apps/editor2", "pos_x": "40"},
        {"workspace_id": 9, "name": "p", "target_path": "virtual://99", "virtual_folder_name": "PROJECTS", "pos_y": 40.7})");
    ASSERT_TRUE(diffs);
    const core::WorkspaceDiff &diff = diffs->at(0);
    EXPECT_EQ(diff.status, QStringLiteral("EXISTING"));
    // A matched workspace keeps its local name; the file's "Other name" is not taken over.
    EXPECT_EQ(diff.resolved_name, QStringLiteral("Mine"));
    EXPECT_EQ(diff.local_ws_id, m_ws);
    ASSERT_EQ(diff.to_update.size(), 3u);
    EXPECT_EQ(diff.to_update[0]["local_item_id"], m_doc) << "the target differs in letter case";
    EXPECT_EQ(diff.to_update[0]["old_target_path"], "/Users/a/Doc.txt");
    EXPECT_EQ(diff.to_update[1]["local_item_id"], m_app) << "second pass: same type and name";
    EXPECT_EQ(diff.to_update[2]["local_item_id"], m_link) << "folder links match by folder name; only the name differs";
    ASSERT_EQ(diff.to_add.size(), 1u);
    EXPECT_EQ(diff.to_add[0]["name"], "Doc copy");
    // A local item that nothing in the file matched is listed for removal, with its local id.
    ASSERT_EQ(diff.to_remove.size(), 1u);
    EXPECT_EQ(diff.to_remove[0]["id"], m_gone);
}

TEST_F(BackupExisting, AnUnchangedItemIsInNoListAndABadPositionFailsOnlyWhenRead)
{
    // A different type or icon alone does not make an update. The unreadable position of the new
    // item does no harm because there is no local position to compare it with.
    const auto same = against(R"({"workspace_id": 9, "name": "Doc", "target_path": "/Users/a/Doc.txt",
                                  "item_type": "LINK", "icon_path": "/i.png"},
                                 {"workspace_id": 9, "name": "New", "target_path": "/new", "pos_x": "abc"})");
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->at(0).to_update.empty());
    EXPECT_EQ(same->at(0).to_add.size(), 1u);

    const test::CategoryLog log("kestrune.core.backup");
    // The same bad position on a matched item has to be converted for the comparison, and that
    // failure refuses the whole file rather than this one item.
    EXPECT_FALSE(against(R"({"workspace_id": 9, "name": "Doc", "target_path": "/Users/a/Doc.txt", "pos_x": "abc"})"));
    ASSERT_EQ(log.captured().size(), 1);
    EXPECT_TRUE(log.captured().first().startsWith(QStringLiteral("Invalid workspace file ") + path("in.kestrune")
                                                  + QStringLiteral(": ValueError: ")))
        << log.captured().first().toStdString();
}

// A present null is not a missing key: a null type is "FILE", but a null
// position of a matched item cannot be read.
TEST_F(BackupExisting, ANullIsNotAMissingKey)
{
    EXPECT_TRUE(against(R"({"workspace_id": 9, "name": "Doc", "target_path": "/Users/a/Doc.txt", "item_type": null})"));
    EXPECT_FALSE(against(R"({"workspace_id": 9, "name": "Doc", "target_path": "/Users/a/Doc.txt", "pos_x": null})"));
}

TEST_F(Backup, AMissingPictureWallpaperIsReported)
{
    // The type is compared without regard to case, an empty value gives no warning, and a colour
    // is not looked up as a file. The number 5 leads to a warning and not to a refusal, so all
    // five workspaces stay in the result.
    const auto diffs = analyse(json::parse(R"({"format": "kestrune_workspace", "workspaces": [
        {"name": "A", "wallpaper_type": "image", "wallpaper_value": "/no/such/picture.png"},
        {"name": "B", "wallpaper_type": "IMAGE", "wallpaper_value": ""},
        {"name": "C", "wallpaper_type": "COLOR", "wallpaper_value": "/no/such"},
        {"name": "D", "wallpaper_type": "IMAGE", "wallpaper_value": "//server/share/p.png"},
        {"name": "E", "wallpaper_type": "IMAGE", "wallpaper_value": 5}]})"));
    ASSERT_TRUE(diffs);
    const std::optional<QString> missing = QStringLiteral("wallpaper not found");
    EXPECT_EQ(diffs->at(0).wallpaper_warning, missing);
    EXPECT_EQ(diffs->at(1).wallpaper_warning, std::nullopt);
    EXPECT_EQ(diffs->at(2).wallpaper_warning, std::nullopt);
    EXPECT_EQ(diffs->at(3).wallpaper_warning, missing);
    EXPECT_EQ(diffs->at(4).wallpaper_warning, missing);
}

// Whatever a file holds, reading it changes nothing.
TEST_F(Backup, TheAnalysisChangesNothing)
{
    // The local workspace shares its uuid with one of the two in the file, so both the path for a
    // known workspace and the one for a new workspace run between the two dumps.
    const qint64 id = workspace(QStringLiteral("Mine"), QStringLiteral("u1"), 1);
    insertItem(id, QStringLiteral("Doc"), QStringLiteral("/doc"));
    const QString before = dump();
    analyse(json::parse(R"({"format": "kestrune_workspace", "workspaces": [{"uuid": "u1"}, {"name": "N"}],
                            "desktop_items": [{"workspace_uuid": "u1", "target_path": "/x"}]})"));
    EXPECT_EQ(dump(), before);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
