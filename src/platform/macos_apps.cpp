// Installed applications on macOS (application bundles in the application
// folders) and on the Linux desktop (desktop entries in the XDG application
// folders), for the installed-applications picker.

#include "platform/macos.h"
#include "platform/macos_log.h"

#include "core/plain_text.h"
#include "core/textnum.h"
#include "platform/desktop_entries.h"
#include "platform/profile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <utility>

namespace kestrune::platform {

namespace {

const QDir::Filters kAllEntries = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool is_bundle(const QFileInfo &info)
{
    return info.suffix().toLower() == QLatin1String("app");
}

// Collects bundles; the first bundle met under a name (any letter case)
// wins, and uninstallers and helpers are never offered.
class BundleList
{
public:
    void add(const QFileInfo &bundle)
    {
        const QString name = path_stem(bundle.fileName());
        const QString low = textnum::lower(name);
        if (m_seen.contains(low) || low.contains(QLatin1String("uninstall")) || low.contains(QLatin1String("helper")))
            return;
        m_seen.insert(low);
        m_apps.append({name, bundle.filePath()});
    }
    QList<ApplicationEntry> take() { return std::move(m_apps); }

private:
    QSet<QString> m_seen;
    QList<ApplicationEntry> m_apps;
};

// One level into a group folder, in the order the file system gives.
void add_group(const QString &folder, BundleList &list)
{
    QDirIterator it(folder, kAllEntries);
    while (it.hasNext()) {
        it.next();
        if (is_bundle(it.fileInfo()))
            list.add(it.fileInfo());
    }
}

void add_root(const QString &root, BundleList &list)
{
    QDir dir(root);
    if (!dir.exists())
        return;
    QFileInfoList entries = dir.entryInfoList(kAllEntries, QDir::Unsorted);
    std::sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return textnum::code_point_less(a.fileName(), b.fileName());
    });
    for (const QFileInfo &entry : std::as_const(entries)) {
        const QString name = entry.fileName();
        if (is_bundle(entry))
            list.add(entry);
        else if (entry.isDir() && !name.startsWith(QLatin1Char('.')) && name != QLatin1String("Utilities"))
            add_group(entry.filePath(), list);
    }
}

QList<ApplicationEntry> application_bundles()
{
    BundleList list;
    for (const QString &root : macos::application_roots())
        add_root(root, list);
    return list.take();
}

// The entries below one application folder, by desktop-file id.
QList<std::pair<QString, QString>> entries_below(const QString &dir)
{
    QList<std::pair<QString, QString>> entries;
    QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries.append({desktop::desktop_file_id(dir, path), path});
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return textnum::code_point_less(a.first, b.first); });
    return entries;
}

// One entry that cannot be read or makes no sense is logged and left out;
// the scan always goes on.
void add_desktop_entry(const QString &path, QList<ApplicationEntry> &apps)
{
    const desktop::EntryReading reading = desktop::read_desktop_entry(path);
    if (reading.problem == desktop::EntryProblem::unreadable) {
        qCWarning(macos::lcMacos).noquote()
            << QStringLiteral("Skipped unreadable desktop entry %1: %2").arg(core::escape_line_breaks(path), reading.reason);
        return;
    }
    if (reading.problem == desktop::EntryProblem::malformed) {
        qCWarning(macos::lcMacos).noquote()
            << QStringLiteral("Skipped malformed desktop entry %1: %2").arg(core::escape_line_breaks(path), reading.reason);
        return;
    }
    if (reading.entry && desktop::is_listed_application(*reading.entry))
        apps.append({reading.entry->name, path});
}

QList<ApplicationEntry> desktop_applications()
{
    QSet<QString> seen_ids;
    QList<ApplicationEntry> apps;
    for (const QString &dir : desktop::application_dirs()) {
        for (const auto &[id, path] : entries_below(dir)) {
            // The first entry of an id stands for it, also when it hides
            // the entry or cannot be read.
            if (seen_ids.contains(id))
                continue;
            seen_ids.insert(id);
            add_desktop_entry(path, apps);
        }
    }
    return apps;
}

} // namespace

namespace macos {

QStringList application_roots()
{
    const QString root = system_root();
    return {root + QStringLiteral("/Applications"), root + QStringLiteral("/Applications/Utilities"),
            root + QStringLiteral("/System/Applications"), root + QStringLiteral("/System/Applications/Utilities"),
            QDir::homePath() + QStringLiteral("/Applications")};
}

} // namespace macos

QList<ApplicationEntry> MacIntegration::get_installed_applications(const InstalledApplicationsOptions &)
{
    const QList<ApplicationEntry> found =
        current_profile() == PlatformProfile::linux ? desktop_applications() : application_bundles();
    // Each name is lowered once, not at every comparison.
    QList<std::pair<QString, qsizetype>> keys;
    keys.reserve(found.size());
    for (qsizetype i = 0; i < found.size(); ++i)
        keys.append({textnum::lower(found.at(i).first), i});
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return textnum::code_point_less(a.first, b.first); });
    QList<ApplicationEntry> apps;
    apps.reserve(found.size());
    for (const auto &key : std::as_const(keys))
        apps.append(found.at(key.second));
    return apps;
}

} // namespace kestrune::platform
