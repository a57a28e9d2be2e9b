// Installed applications for the installed-applications picker: on macOS
// the application bundles in the application folders; on the Linux desktop
// the desktop entries (desktop_entries.cpp), sorted here alike.

#include "platform/macos.h"

#include "base/textnum.h"
#include "platform/linux/desktop_entries.h"
#include "base/profile.h"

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
        current_profile() == PlatformProfile::linux ? desktop::listed_applications() : application_bundles();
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
