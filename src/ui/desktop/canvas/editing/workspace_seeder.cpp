// The starter items of a workspace's first load.
//
// Which items and where comes from core::plan_starter_items; this file
// gives it the platform's answers (home, known folders, system
// applications, the path rule) and stores the items.

#include "ui/desktop/canvas/editing/workspace_seeder.h"

#include "ui/desktop/canvas/shared/editing_canvas.h"

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/workspace/starter_items.h"
#include "platform/linux/linux_desktop_catalogue.h"
#include "platform/macos.h"
#include "platform/paths.h"
#include "base/profile.h"
#include "platform/windows.h"

#include <QDir>
#include <QFileInfo>

#include <memory>

using namespace kestrune;

namespace {

core::StarterTable starter_table()
{
    switch (platform::current_profile()) {
    case platform::PlatformProfile::windows:
        return core::StarterTable::windows;
    case platform::PlatformProfile::mac:
        return core::StarterTable::mac;
    case platform::PlatformProfile::linux:
        break;
    }
    return core::StarterTable::linux_desktop;
}

// The catalogue entry that stands for a macOS system application on the
// Linux desktop.
QString catalogue_id_of(const QString &mac_app)
{
    if (mac_app == QLatin1String("Utilities/Terminal"))
        return QStringLiteral("mac_terminal");
    if (mac_app == QLatin1String("Utilities/Activity Monitor"))
        return QStringLiteral("mac_activity");
    if (mac_app == QLatin1String("Calculator"))
        return QStringLiteral("mac_calculator");
    return {};
}

// The Linux desktop's application for a macOS name: the desktop entry the
// system-icon catalogue picks, nothing when the desktop has none. The
// catalogue is read at most once per seeding.
std::function<std::optional<QString>(const QString &)> linux_system_app()
{
    auto catalogue = std::make_shared<std::optional<QList<platform::SystemIconDescriptor>>>();
    return [catalogue](const QString &mac_app) -> std::optional<QString> {
        if (!*catalogue)
            *catalogue = platform::linux_desktop_catalogue();
        const QString id = catalogue_id_of(mac_app);
        for (const platform::SystemIconDescriptor &entry : **catalogue) {
            if (!id.isEmpty() && entry.id == id)
                return entry.target;
        }
        return std::nullopt;
    };
}

} // namespace

QList<core::DesktopItem> ui::desktop::WorkspaceSeeder::_seed_initial_workspace_items()
{
    if (!m_canvas.active_workspace().id)
        return {};
    const qint64 workspace_id = *m_canvas.active_workspace().id;
    core::StarterSources sources;
    sources.table = starter_table();
    sources.home = QDir::homePath();
    sources.known_folder = [this](const QString &key) { return m_canvas.win()->get_known_folder_path(key); };
    if (sources.table == core::StarterTable::linux_desktop)
        sources.system_app = linux_system_app();
    else
        sources.system_app = [](const QString &name) -> std::optional<QString> {
            return platform::macos::system_app(name);
        };
    sources.classify = [](const QString &target) { return platform::paths::classify_path(target); };
    sources.folder_exists = [](const QString &folder) { return QFileInfo(folder).isDir(); };

    QList<core::DesktopItem> added;
    for (const core::StarterItem &item :
        core::plan_starter_items(m_canvas.active_workspace().name, m_canvas._icon_area_height(), sources))
        added.append(m_canvas.engine()->add_desktop_item(workspace_id, item.item_type, item.name, item.target, item.x, item.y));
    return added;
}

QList<core::DesktopItem> ui::desktop::WorkspaceSeeder::_seed_on_first_load(const QList<core::DesktopItem> &items)
{
    if (!m_canvas.active_workspace().id)
        return items;
    const QString key = QStringLiteral("ws_seeded_") + QString::number(*m_canvas.active_workspace().id);
    // Only the exact text counts, so a hand-edited "True" seeds again.
    const bool seeded = m_canvas.db()->get_setting(key) == QStringLiteral("true");
    if (seeded)
        return items;
    QList<core::DesktopItem> shown = items;
    if (items.isEmpty())
        shown = _seed_initial_workspace_items();
    // Set only after the items are stored: a failure above leaves the
    // workspace to be seeded again at its next load.
    m_canvas.db()->set_setting(key, QStringLiteral("true"));
    return shown;
}
