// The predefined workspaces and applying a choice of them.

#include "core/workspace/workspace_presets.h"

#include "base/profile.h"
#include "base/textnum.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "core/workspace/starter_items.h"
#include "core/storage/wallpaper_catalog.h"
#include "platform/linux/linux_desktop_catalogue.h"
#include "platform/macos.h"
#include "platform/paths.h"
#include "platform/windows.h"

#include <QDir>
#include <QHash>

namespace kestrune::core {

using L = QLatin1String;

// The names serve as keys and are compared in lower case, so two rows may not differ by case
// alone. Once a row is renamed, workspaces under the old name no longer count as presets and are
// not removed by a later choice. The array size has to follow the rows: dropping a row without
// lowering it leaves a blank preset at the end.
const std::array<WorkspacePreset, 12> PREDEFINED_WORKSPACE_PRESETS{{
    {L("Work"), L("briefcase"), L("#3B82F6"), L("kestrune_work_sculptural.jpg"),
     L("Executive focus, office & daily tasks"), true},
    {L("Project"), L("folder"), L("#F59E0B"), L("kestrune_office.jpg"), L("Active projects, client files & sprints"),
     true},
    {L("Gaming"), L("gamepad"), L("#06B6D4"), L("kestrune_gaming.jpg"), L("Games, launchers & streaming setup"), false},
    {L("Developer"), L("code"), L("#10B981"), L("kestrune_developer.jpg"), L("IDEs, terminals, repos & dev tools"),
     false},
    {L("Design"), L("palette"), L("#EC4899"), L("kestrune_design.jpg"), L("Creative suite, assets & mockups"), false},
    {L("Media"), L("play_circle"), L("#F43F5E"), L("kestrune_media.jpg"), L("Music, video, editing & entertainment"),
     true},
    {L("Personal"), L("desktop_layers"), L("#10B981"), L("kestrune_home_2.jpg"),
     L("Personal files, notes & everyday links"), true},
    {L("AI & Tools"), L("sparkle"), L("#8B5CF6"), L("kestrune_server_room.jpg"), L("AI assistants, prompts & utilities"),
     true},
    {L("Study"), L("book"), L("#EAB308"), L("kestrune_study.jpg"), L("Courses, research papers & study notes"), false},
    {L("Travel"), L("compass"), L("#0EA5E9"), L("kestrune_travel.jpg"), L("Trips, itineraries & bookings"), false},
    {L("Sport"), L("bolt"), L("#3B82F6"), L("kestrune_sport.jpg"), L("Training plans, fitness & routines"), false},
    {L("Focus"), L("eye"), L("#14B8A6"), L("kestrune_focus_zen.jpg"), L("Minimalist distraction-free space"), false},
}};

// Chosen when the selection is empty. It is not in the table above, so preset_workspace_names and
// unchosen_presets_with_content spell its name out in lower case; a change of name has to reach
// them too.
const WorkspacePreset FALLBACK_WORKSPACE_PRESET{L("Main Desktop"), L("desktop_layers"), L("#3B82F6"),
                                                L("kestrune_work_sculptural.jpg"), L(""), false};

namespace {

QString preset_case_fold(const QString &path)
{
    // Only Windows file systems ignore letter case; macOS keeps it as the
    // user wrote it and Linux tells "Notes" from "notes".
    if (platform::current_profile() == platform::PlatformProfile::windows)
        return kestrune::textnum::lower(path);
    return path;
}

// The desktop entry that stands for a macOS system application on the
// Linux desktop, as the canvas picks it when it seeds.
std::optional<QString> presets_linux_app(const QList<platform::SystemIconDescriptor> &catalogue, const QString &mac_app)
{
    QString id;
    if (mac_app == QLatin1String("Utilities/Terminal"))
        id = QStringLiteral("mac_terminal");
    else if (mac_app == QLatin1String("Utilities/Activity Monitor"))
        id = QStringLiteral("mac_activity");
    else if (mac_app == QLatin1String("Calculator"))
        id = QStringLiteral("mac_calculator");
    for (const platform::SystemIconDescriptor &entry : catalogue) {
        // An application without a mapping leaves the id empty, and the first test keeps it from
        // matching a catalogue entry that has an empty id. "Utilities/Terminal" becomes
        // "mac_terminal" and yields that entry's target.
        if (!id.isEmpty() && entry.id == id)
            return entry.target;
    }
    // Nothing here makes the planner leave the application out.
    return std::nullopt;
}

StarterTable presets_starter_table()
{
    // There is no default label, so a compiler can warn when a profile is added and not handled
    // here.
    switch (platform::current_profile()) {
    case platform::PlatformProfile::windows:
        return StarterTable::windows;
    case platform::PlatformProfile::mac:
        return StarterTable::mac;
    case platform::PlatformProfile::linux:
        break;
    }
    return StarterTable::linux_desktop;
}

// What the canvas seeds into a workspace of each preset name, so that the
// starter items of this desktop never count as the user's.
void add_planned_starter_targets(const platform::WindowsIntegration &win, QSet<QString> &seeded)
{
    // folder_exists stays empty, so the plan also keeps known folders that are not on the disk,
    // and their targets still count as seeded.
    StarterSources sources;
    sources.table = presets_starter_table();
    sources.home = QDir::homePath();
    sources.known_folder = [&win](const QString &key) { return win.get_known_folder_path(key); };
    if (sources.table == StarterTable::linux_desktop) {
        // Copies of the function share this one slot. The catalogue is built at the first question
        // and then reused for all the names planned below.
        auto catalogue = std::make_shared<std::optional<QList<platform::SystemIconDescriptor>>>();
        sources.system_app = [catalogue](const QString &name) {
            if (!*catalogue)
                *catalogue = platform::linux_desktop_catalogue();
            return presets_linux_app(**catalogue, name);
        };
    } else {
        sources.system_app = [](const QString &name) -> std::optional<QString> {
            return platform::macos::system_app(name);
        };
    }
    sources.classify = [](const QString &target) { return platform::paths::classify_path(target); };
    // The plan depends on words in the name, so each name is planned: "Media" brings the picture
    // and video folders, "Project" the terminal.
    QStringList names{QString(FALLBACK_WORKSPACE_PRESET.name)};
    for (const WorkspacePreset &preset : PREDEFINED_WORKSPACE_PRESETS)
        names << QString(preset.name);
    for (const QString &name : names) {
        // The height only decides x and y, and nothing but the target is read here.
        for (const StarterItem &item : plan_starter_items(name, 800, sources)) {
            // Stripped and normalized just as _is_seeded_default_item does for its second look-up;
            // the two have to stay alike or the targets stop matching.
            seeded.insert(presets_normalized_path(kestrune::textnum::strip(item.target)));
        }
    }
}

} // namespace

// The names are held in lower case, "AI & Tools" as "ai & tools", so a caller has to lower a name
// before looking it up.
QSet<QString> preset_workspace_names()
{
    QSet<QString> names{QStringLiteral("main desktop")};
    for (const WorkspacePreset &preset : PREDEFINED_WORKSPACE_PRESETS)
        names.insert(kestrune::textnum::lower(QString(preset.name)));
    return names;
}

QString presets_normalized_path(const QString &path)
{
    if (path.isEmpty())
        return path;
    // Works on the text alone and resolves no links: "/home/x/Docs/../Music/" becomes
    // "/home/x/Music". On Windows "C:/Data/Music/" becomes "c:\data\music".
    QString clean = QDir::cleanPath(path);
    if (platform::current_profile() == platform::PlatformProfile::windows)
        clean = QDir::toNativeSeparators(clean);
    return preset_case_fold(clean);
}

QSet<QString> _seeded_default_targets(const platform::WindowsIntegration *win)
{
    // Owns the integration made when the caller passes none; it has to live as long as win is
    // used, hence the function's scope.
    std::unique_ptr<platform::WindowsIntegration> own;
    if (!win) {
        own = platform::create_platform_integration();
        win = own.get();
    }
    const QString home = QDir::homePath();
    // The shell targets are entered in lower case because _is_seeded_default_item looks up the
    // lowered target first. The home folder is found by the normalized look-up instead.
    QSet<QString> seeded{QStringLiteral("explorer.exe shell:mycomputerfolder"),
                         QStringLiteral("explorer.exe shell:recyclebinfolder"), presets_normalized_path(home)};
    for (const char *program :
         {"C:\\Windows\\System32\\cmd.exe", "C:\\Windows\\System32\\Taskmgr.exe", "C:\\Windows\\System32\\calc.exe"})
        seeded.insert(preset_case_fold(QString::fromLatin1(program)));
    for (const char *key : {"documents", "pictures", "videos", "downloads"}) {
        // The try sits inside the loop, so one folder that fails does not cost the others.
        try {
            const QString folder = win->get_known_folder_path(QString::fromLatin1(key));
            if (!folder.isEmpty())
                seeded.insert(presets_normalized_path(folder));
        } catch (const std::exception &) {
            // A folder the platform cannot name seeds nothing.
        }
    }
    // A single try covers the whole group: a failure at one step skips the steps after it.
    try {
        seeded.insert(QString::fromLatin1(platform::macos::MAC_COMPUTER));
        seeded.insert(QString::fromLatin1(platform::macos::MAC_TRASH));
        seeded.insert(presets_normalized_path(home + QStringLiteral("/Movies")));
        for (const char *app : {"Utilities/Terminal", "Utilities/Activity Monitor", "Calculator"})
            seeded.insert(presets_normalized_path(platform::macos::system_app(QString::fromLatin1(app))));
        // The Windows table needs no planning, as its targets are all entered above. Those from
        // the Linux catalogue are only found by running the plan.
        if (platform::current_profile() != platform::PlatformProfile::windows)
            add_planned_starter_targets(*win, seeded);
    } catch (const std::exception &) {
        // What was added before the failure stays.
    }
    return seeded;
}

bool _is_seeded_default_item(const QString &target_path, const QSet<QString> &seeded)
{
    const QString target = kestrune::textnum::strip(target_path);
    // An item with a blank target is not a default one, so it counts as the user's content.
    if (target.isEmpty())
        return false;
    // Two look-ups, because the set mixes lowered commands with normalized paths. "explorer.exe
    // shell:RecycleBinFolder" is found here, while "/home/x/Documents" keeps its capitals and is
    // found by the second.
    if (seeded.contains(kestrune::textnum::lower(target)))
        return true;
    return seeded.contains(presets_normalized_path(target));
}

int _workspace_user_content_count(const VirtualEngine &engine, qint64 workspace_id, const QSet<QString> &seeded)
{
    // Each virtual folder counts as user content, and each item whose target is not seeded adds
    // one: two folders, the Trash and one own file make 3.
    int count = int(engine.get_virtual_folders(workspace_id).size());
    // Only the targets decide, so only they are read: the whole records of
    // a workspace of thousands of items cost ten times as much.
    const QStringList targets = engine.db()->connection([&](Connection &conn) {
        QStringList read;
        conn.query_each(QStringLiteral("SELECT target_path FROM workspace_desktop_items WHERE workspace_id = ?"),
                        {workspace_id}, [&](const RowReader &row) { read << row.text(0); });
        return read;
    });
    for (const QString &target : targets) {
        if (!_is_seeded_default_item(target, seeded))
            ++count;
    }
    return count;
}

QList<QPair<QString, int>> unchosen_presets_with_content(const VirtualEngine &engine, const QStringList &selected_names,
                                                         const QSet<QString> &seeded)
{
    QSet<QString> kept;
    for (const QString &name : selected_names)
        kept.insert(kestrune::textnum::lower(name));
    // An empty selection stands for the main desktop, matching the fallback that
    // apply_workspace_presets chooses.
    if (kept.isEmpty())
        kept.insert(QStringLiteral("main desktop"));
    const QSet<QString> presets = preset_workspace_names();
    QList<QPair<QString, int>> content;
    for (const Workspace &workspace : engine.list_workspaces()) {
        const QString lowered = kestrune::textnum::lower(workspace.name);
        // A workspace whose name is not a preset's belongs to the user and is not reported,
        // whatever it holds. The removal in apply_workspace_presets passes over the same ones.
        if (!workspace.id || !presets.contains(lowered) || kept.contains(lowered))
            continue;
        const int count = _workspace_user_content_count(engine, *workspace.id, seeded);
        if (count > 0)
            content.append({workspace.name, count});
    }
    return content;
}

void apply_workspace_presets(const std::shared_ptr<DatabaseManager> &db, const QStringList &selected_names,
                             bool remove_non_empty)
{
    // Creating comes before removing, since the last workspace is kept. With only "Work" there and
    // "Media" chosen, "Media" is added first and "Work" can then go; the other way round "Work"
    // would stay.
    const VirtualEngine engine(db);
    QSet<QString> existing;
    for (const Workspace &workspace : engine.list_workspaces())
        existing.insert(kestrune::textnum::lower(workspace.name));
    // Points into the constant table, which lives as long as the program, so the pointers stay
    // valid.
    QHash<QString, const WorkspacePreset *> index;
    for (const WorkspacePreset &preset : PREDEFINED_WORKSPACE_PRESETS)
        index.insert(kestrune::textnum::lower(QString(preset.name)), &preset);
    // Gathered once and used for each count below, since it asks the platform for folders and
    // applications.
    const QSet<QString> seeded = _seeded_default_targets();

    QList<const WorkspacePreset *> chosen;
    if (selected_names.isEmpty()) {
        chosen.append(&FALLBACK_WORKSPACE_PRESET);
    } else {
        for (const QString &name : selected_names) {
            // A name that is not in the table gives a null pointer and is passed over without an
            // error.
            if (const WorkspacePreset *preset = index.value(kestrune::textnum::lower(name)))
                chosen.append(preset);
        }
    }
    QSet<QString> kept;
    for (const WorkspacePreset *preset : chosen)
        kept.insert(kestrune::textnum::lower(QString(preset->name)));

    for (const WorkspacePreset *preset : chosen) {
        // A workspace already there under that name, in any letter case, keeps its own icon,
        // colour and wallpaper.
        if (existing.contains(kestrune::textnum::lower(QString(preset->name))))
            continue;
        engine.create_workspace(QString(preset->name), QString(), QString(preset->icon), QString(preset->color),
                                QStringLiteral("IMAGE"),
                                QString::fromLatin1(BUILTIN_WALLPAPER_SCHEME) + QString(preset->picture));
    }

    const QSet<QString> presets = preset_workspace_names();
    // Listed again so that the new workspaces are included. The loop walks this one list, so
    // deleting on the way does not disturb it.
    for (const Workspace &workspace : engine.list_workspaces()) {
        // Counted afresh before each one: the last workspace always stays.
        if (engine.list_workspaces().size() <= 1)
            break;
        const QString lowered = kestrune::textnum::lower(workspace.name);
        if (!workspace.id || !presets.contains(lowered) || kept.contains(lowered))
            continue;
        // With remove_non_empty set, the content is not even counted. Otherwise a single folder or
        // item of the user's keeps the workspace.
        if (remove_non_empty || _workspace_user_content_count(engine, *workspace.id, seeded) == 0)
            engine.delete_workspace(*workspace.id);
    }

    // Written last: if a step above throws, the choice is not marked as made.
    db->set_setting(QString::fromLatin1(WORKSPACE_PRESETS_CONFIGURED), QStringLiteral("true"));
}

} // namespace kestrune::core
