// The note of drops a folder window left unwritten as the program quit: kept
// beside the database, it names each folder once, in the order noted, and
// is taken away when its notice is taken, so the notice is told once.

#include "support/test_env.h"
#include "ui/dialogs/folder_window/unfinished_drops.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <optional>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::note_unfinished_drops;
using ui::dialogs::take_unfinished_drops_notice;

constexpr const char *kNoteName = "unfinished_drops.json";

TEST(UnfinishedDropsNote, NamesEachFolderOnceAndIsToldOnce)
{
    struct Case
    {
        const char *name;
        QStringList noted;
        // What the note holds before anything is noted, when anything.
        std::optional<QByteArray> on_disk;
        // The folders the message names; nothing when no notice is due.
        std::optional<QString> where;
    };
    const Case cases[] = {
        {"nothing noted", {}, std::nullopt, std::nullopt},
        {"one folder", {"Reading"}, std::nullopt, QStringLiteral(" dropped into 'Reading'")},
        {"the same folder twice", {"Reading", "Reading"}, std::nullopt, QStringLiteral(" dropped into 'Reading'")},
        {"two folders in the order noted", {"Work", "Reading"}, std::nullopt,
         QStringLiteral(" dropped into 'Work', 'Reading'")},
        {"a name with markup, as it is", {"<b>Work</b>"}, std::nullopt, QStringLiteral(" dropped into '<b>Work</b>'")},
        {"an empty list", {}, QByteArray("[]"), std::nullopt},
        {"a note that is no list", {}, QByteArray("{\"folders\": 1}"), QString()},
        {"a note cut short", {}, QByteArray("[\"Read"), QString()},
        {"an unreadable note noted over", {"Reading"}, QByteArray("not json"), QStringLiteral(" dropped into 'Reading'")},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        const QString dir = makeTempDir(QStringLiteral("drops-note"));
        const QString db_path = QDir(dir).filePath(QStringLiteral("kestrune.db"));
        const QString note = QDir(dir).filePath(QString::fromLatin1(kNoteName));
        if (each.on_disk)
            writeFile(note, *each.on_disk);
        for (const QString &folder : each.noted)
            note_unfinished_drops(db_path, folder);

        const auto notice = take_unfinished_drops_notice(db_path);
        ASSERT_EQ(notice.has_value(), each.where.has_value());
        if (notice) {
            EXPECT_EQ(notice->title.toStdString(), "Dropped Items Not Added");
            EXPECT_EQ(notice->message.toStdString(),
                      (QStringLiteral("Kestrune quit before it had added the items") + *each.where
                       + QStringLiteral(", so none of them were added. Drop them again to add them."))
                          .toStdString());
        }
        EXPECT_FALSE(QFile::exists(note)) << "taken away with its notice";
        EXPECT_FALSE(take_unfinished_drops_notice(db_path)) << "told once";
    }
}

TEST(UnfinishedDropsNote, ADatabaseWithoutAFileKeepsNoNote)
{
    note_unfinished_drops(QStringLiteral(":memory:"), QStringLiteral("Reading"));
    EXPECT_FALSE(take_unfinished_drops_notice(QStringLiteral(":memory:")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QString::fromLatin1(kNoteName))));
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
