/*
 * Keeps a JSON array of folder names in a file beside the database, so that drops cut short by
 * quitting can be reported on a later start. One call adds a name, another takes it out, and a
 * third reads the list, deletes the file and words the notice. They share no state in memory: each
 * reads the file afresh, and a change writes the whole list back.
 */
#include "ui/dialogs/folder_window/unfinished_drops.h"

#include "base/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcUnfinishedDrops, "kestrune.ui.dialogs.folder_window")

using Json = nlohmann::ordered_json;

// A note is a few folder names; anything larger is no note of ours.
constexpr qint64 kMaxNoteBytes = 64 * 1024;

std::optional<QString> note_path(const QString &db_path)
{
    if (db_path.isEmpty() || db_path == QLatin1String(":memory:"))
        return std::nullopt;
    // A database at /data/k.db gives /data/unfinished_drops.json, so databases kept in the same
    // folder share one note.
    return QFileInfo(db_path).absoluteDir().filePath(QStringLiteral("unfinished_drops.json"));
}

// The folder names noted, in the order noted; nothing when the note cannot
// be read as a list of names.
std::optional<QStringList> read_note(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxNoteBytes)
        return std::nullopt;
    // With exceptions off, malformed text parses to a discarded value, which is no array and so
    // fails the next test.
    const Json names = Json::parse(file.readAll().toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!names.is_array())
        return std::nullopt;
    QStringList read;
    for (const Json &name : names) {
        // One entry of another type rejects the whole list; a partial list is never returned.
        if (!name.is_string())
            return std::nullopt;
        read << QString::fromStdString(name.get<std::string>());
    }
    return read;
}

QString quoted_list(const QStringList &names)
{
    QStringList quoted;
    for (const QString &name : names)
        quoted << QLatin1Char('\'') + name + QLatin1Char('\'');
    return quoted.join(QStringLiteral(", "));
}

} // namespace

namespace {

void write_note(const QString &path, const QStringList &names)
{
    Json note = Json::array();
    for (const QString &name : names)
        note.push_back(name.toStdString());
    QString error;
    // A failed write is only logged, so the callers cannot tell that the note was not stored.
    if (!core::write_file_atomically(path, QByteArray::fromStdString(note.dump()), &error))
        qCWarning(lcUnfinishedDrops).noquote() << "The unfinished drops could not be noted:" << error;
}

} // namespace

bool note_unfinished_drops(const QString &db_path, const QString &folder_name)
{
    const std::optional<QString> path = note_path(db_path);
    if (!path)
        return false;
    // A note that cannot be read counts as empty here and is replaced by one naming just this
    // folder.
    QStringList names = QFileInfo::exists(*path) ? read_note(*path).value_or(QStringList()) : QStringList();
    if (names.contains(folder_name))
        return false;
    names << folder_name;
    write_note(*path, names);
    return true;
}

void forget_unfinished_drops(const QString &db_path, const QString &folder_name)
{
    const std::optional<QString> path = note_path(db_path);
    if (!path || !QFileInfo::exists(*path))
        return;
    std::optional<QStringList> names = read_note(*path);
    // Names are added without duplicates, so removing one occurrence is enough. An unreadable note
    // stays as it is, for the notice to report.
    if (!names || !names->removeOne(folder_name))
        return;
    if (names->isEmpty())
        QFile::remove(*path);
    else
        write_note(*path, *names);
}

std::optional<UnfinishedDropsNotice> take_unfinished_drops_notice(const QString &db_path)
{
    const std::optional<QString> path = note_path(db_path);
    if (!path || !QFileInfo::exists(*path))
        return std::nullopt;
    const std::optional<QStringList> names = read_note(*path);
    if (!QFile::remove(*path))
        // Told once or not at all: a note that stays would come back on
        // every start.
        return std::nullopt;
    if (names && names->isEmpty())
        return std::nullopt;
    // For Work and Music this gives " dropped into 'Work', 'Music'"; without readable names the
    // sentence simply closes up.
    const QString where = names ? QStringLiteral(" dropped into ") + quoted_list(*names) : QString();
    return UnfinishedDropsNotice{
        QStringLiteral("Dropped Items Not Added"),
        QStringLiteral("Kestrune quit before it had added the items") + where
            + QStringLiteral(", so none of them were added. Drop them again to add them.")};
}

} // namespace kestrune::ui::dialogs
