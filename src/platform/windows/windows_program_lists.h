#pragma once

// The class caches behind the program lists, shared by the Start Menu scan,
// the Store walk and the merged list. Each class keeps its own (the
// Windows class and the macOS class); a cache is published as one whole
// value with its time stamp, under a lock, and readers take a copy, so no
// reader ever sees a list without its stamp or a half-built list.

#include "platform/windows.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

namespace kestrune::platform::windows::detail {

struct StartMenuScan
{
    QList<ApplicationEntry> apps;
    // Normalised program target -> the Start Menu shortcut it came from.
    QHash<QString, QString> lnk_map;
    // Monotonic seconds at the end of the scan.
    double ts = 0.0;
};

struct StoreList
{
    QList<ApplicationEntry> apps;
    double ts = 0.0;
};

// What one class has published; a null pointer where nothing was yet.
struct ProgramLists
{
    std::shared_ptr<const StartMenuScan> start_menu;
    std::shared_ptr<const StoreList> store;
};

ProgramLists read_program_lists(bool windows_class);
void publish_start_menu(bool windows_class, StartMenuScan scan);
void publish_store(bool windows_class, StoreList list);
// Empties the caches of both classes (tests).
void reset_program_lists();

// Sorts by name in lower case, keeping the order of equal names.
void sort_by_lower_name(QList<ApplicationEntry> &apps);

// A program target as the lists compare it: separators, "." and ".."
// collapsed on the text, then under windows lower-cased with "\" as the
// separator; unchanged otherwise.
QString normalised_program_target(const QString &target);

} // namespace kestrune::platform::windows::detail
