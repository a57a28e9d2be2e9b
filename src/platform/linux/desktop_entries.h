#pragma once

// Desktop entries of the Linux desktop: the ".desktop" files through which
// installed applications announce themselves in the XDG application
// folders. The platform object lists them as installed applications, finds
// the system tools among them and draws their icons. Reading never fails:
// a file that cannot be used reports why, and the caller decides what to
// log.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace kestrune::platform::desktop {

// The keys of an entry's main group that the program reads. `name` is the
// plain Name= value; `translated_names` holds the Name[locale]= values by
// their locale ("sv_SE", "sr@latin", "de").
struct DesktopEntry
{
    QString type;
    QString name;
    QHash<QString, QString> translated_names;
    QString icon;
    bool no_display = false;
    bool hidden = false;
};

enum class EntryProblem { none, unreadable, malformed };

struct EntryReading
{
    std::optional<DesktopEntry> entry;
    EntryProblem problem = EntryProblem::none;
    // Why the entry was refused, for the log.
    QString reason;
};

// Reads the main group ("[Desktop Entry]") of the file at `path`. A file
// that cannot be opened or is no regular file once links are followed (a
// pipe, a terminal, a device) is unreadable, and is read no further; one
// that is too large, not UTF-8, has no main group first, or lacks Type= or
// Name= is malformed. Never waits on the file.
EntryReading read_desktop_entry(const QString &path);

// The name to show for `locale` (lang_COUNTRY.ENCODING@MODIFIER, as in
// LC_MESSAGES): the first translation of lang_COUNTRY@MODIFIER,
// lang_COUNTRY, lang@MODIFIER and lang, else the plain name. The encoding
// plays no part.
QString localized_name(const DesktopEntry &entry, const QString &locale);

// The locale messages are shown in: LC_ALL, else LC_MESSAGES, else LANG;
// empty when none is set.
QString message_locale();

// Under the linux profile, the localized name of the desktop entry at
// `path` (a ".desktop" file, in any letter case) for message_locale();
// nothing under the other profiles, for other files, and when the entry
// cannot be read.
std::optional<QString> launcher_name(const QString &path);

// What a launcher becomes wherever a path turns into an item: the native
// desktop import, a path sent on the command line, a drop on the canvas, a
// fence or a folder window, and the add dialogs. Under the linux profile a
// readable desktop entry is a program named by launcher_name(); its picture
// is the entry's Icon=, which the icon lookup reads from the target, so
// nothing else is stored. Nothing under the other profiles, for a relative
// path, for other files and for an entry that cannot be read, which stays a
// plain file.
struct LauncherItem
{
    QString item_type; // "APP"
    QString name;
};
std::optional<LauncherItem> launcher_item(const QString &path);

// An application the menus would show: Type=Application, neither
// NoDisplay=true nor Hidden=true.
bool is_listed_application(const DesktopEntry &entry);

// The XDG application folders in the order they are searched:
// xdg::data_home()/applications (~/.local/share by default), then
// "applications" in each folder of $XDG_DATA_DIRS (/usr/local/share and
// /usr/share by default). Relative folders are ignored, as the XDG rules
// ask.
QStringList application_dirs();

// The desktop-file id of an entry below an application folder: its path
// relative to that folder with "/" read as "-".
QString desktop_file_id(const QString &applications_dir, const QString &entry_path);

// The first entry with this desktop-file id, looked for in
// application_dirs() order, provided it is a listed application; nothing
// when the first entry of that id is missing, unusable or not listed (a
// Hidden=true entry in the user's folder masks the system's).
struct ListedApplication
{
    QString path;
    DesktopEntry entry;
};
std::optional<ListedApplication> find_listed_application(const QString &id);

// Every listed application of the application folders as (name, entry
// path), unsorted: the first entry of a desktop-file id stands for it, also
// when it hides the application or cannot be read. An entry that cannot be
// read or makes no sense is logged and left out; the scan always goes on.
QList<std::pair<QString, QString>> listed_applications();

} // namespace kestrune::platform::desktop
