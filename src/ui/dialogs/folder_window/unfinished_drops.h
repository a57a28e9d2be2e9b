#pragma once

// Drops a folder window could not finish before the program quit: none of
// their links were written, and the user is told so once, on the next
// start. The note is a small file beside the database (in the data folder),
// not a setting: a backup made meanwhile must not bring it back.

#include <QString>

#include <optional>

namespace kestrune::ui::dialogs {

// Adds the folder, by its name, to the note beside the database at
// `db_path`; true when the note did not name it yet. Nothing is noted for
// a database without a file.
bool note_unfinished_drops(const QString &db_path, const QString &folder_name);

// Takes the folder out of the note again (its drops were finished after
// all); the note goes when it names no folder.
void forget_unfinished_drops(const QString &db_path, const QString &folder_name);

struct UnfinishedDropsNotice
{
    QString title;
    // Names the folders as plain text.
    QString message;
};

// The notice of the folders noted so far, the note taken away with it, so
// it is told once; nothing when none was noted. An unreadable note is
// taken away and told without the folders' names.
std::optional<UnfinishedDropsNotice> take_unfinished_drops_notice(const QString &db_path);

} // namespace kestrune::ui::dialogs
