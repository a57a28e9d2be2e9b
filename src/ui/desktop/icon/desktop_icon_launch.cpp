// Opening an item by its type, and the manual relink of a missing target.
//
// Every launch decides afresh from the item and the file system; the icon's
// missing flag from construction is not consulted. The import check and the
// Item Missing box run nested loops during which the canvas may reload and
// retire this icon: after each, the icon checks that it still exists and
// still sits on its canvas before it acts on the answer.

#include "ui/desktop/icon/desktop_icon.h"

#include "core/text/i18n.h"
#include "base/netpath.h"
#include "core/sync/target_sync.h"
#include "platform/macos.h"
#include "platform/paths.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "ui/desktop/icon/icon_actions.h"
#include "ui/desktop/icon/icon_records.h"
#include "ui/import_trust.h"
#include "ui/prompts.h"
#include "core/storage/item_schemes.h"

#include <QFileInfo>
#include <QPointer>

#include <array>

namespace kestrune::ui::desktop {

namespace {

namespace paths = platform::paths;


// Targets the platform object opens although no file of that name need
// exist. Compared case-sensitively, as stored.
constexpr std::array<QLatin1String, 7> kSpecialPrefixes{
    QLatin1String("shell:"), QLatin1String("ms-settings:"), QLatin1String("::{"), QLatin1String("control"),
    QLatin1String("calc"),   QLatin1String("explorer"),     QLatin1String("mac:")};

bool is_workspace_type(const QString &item_type)
{
    return item_type == QLatin1String("VIRTUAL_WORKSPACE") || item_type == QLatin1String("WORKSPACE");
}

bool has_special_prefix(const QString &target)
{
    for (const QLatin1String &prefix : kSpecialPrefixes) {
        if (target.startsWith(prefix))
            return true;
    }
    return false;
}

bool is_web_target(const QString &item_type, const QString &target)
{
    return item_type == QLatin1String("LINK") || target.startsWith(QLatin1String("http://"))
           || target.startsWith(QLatin1String("https://")) || target.startsWith(QLatin1String("www."));
}

// Whether an entry exists at the target taken as a path. The empty text
// names the working folder, which exists: an item without a target counts
// as present and goes to the platform open, which refuses it. (QFileInfo
// would call the empty path missing and send it to the relink.)
bool entry_exists(const QString &target)
{
    return target.isEmpty() || QFileInfo::exists(target);
}

bool is_regular_file(const QString &target)
{
    return !target.isEmpty() && QFileInfo(target).isFile();
}

// A Windows target with a counterpart on this system.
bool has_translation(const QString &target)
{
    return platform::takes_mac_branch() && platform::macos::translate_windows_target(target) != target;
}

// Whether the path's last component has a suffix: a dot that is neither its
// first nor its last character.
bool has_suffix(const QString &target)
{
    qsizetype end = target.size();
    while (end > 1 && target.at(end - 1) == u'/')
        --end;
    const QString name = target.left(end).section(u'/', -1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 && dot < name.size() - 1;
}

// The icon was on a canvas and the canvas has let it go (a reload ran in a
// nested loop of this icon): its answers no longer apply to anything shown.
bool retired(const QPointer<DraggableDesktopIcon> &self, bool had_host)
{
    return !self || (had_host && self->actions() == nullptr);
}

// The launch consent: asked of the canvas's records, or with nothing
// stored to consult when the icon sits on no canvas.
bool launch_allowed(DraggableDesktopIcon *icon, IconActions *canvas, const QString &target)
{
    return canvas ? canvas->icon_records().confirm_launch(icon, target)
                  : confirm_imported_target_launch(icon, nullptr, target);
}

} // namespace

void DraggableDesktopIcon::_launch_item()
{
    const BusyScope busy(this);
    // A copy: the icon may be retired by a nested loop below, and the
    // sequence then must not read it again.
    const core::DesktopItem item = m_item;
    const QString &target = item.target_path;
    const QString &item_type = item.item_type;

    if (is_workspace_type(item_type) || target.startsWith(core::WORKSPACE_PREFIX)) {
        // A shortcut whose id does not read goes on to be judged as any
        // other target, and so ends in the Item Missing box.
        if (const std::optional<qint64> id = parse_item_id(QString(target).remove(core::WORKSPACE_PREFIX))) {
            Q_EMIT open_workspace(*id);
            return;
        }
    }
    if (item_type == QLatin1String("VIRTUAL_FOLDER") || target.startsWith(core::VIRTUAL_PREFIX)) {
        Q_EMIT open_virtual_folder(parse_item_id(QString(target).remove(core::VIRTUAL_PREFIX)).value_or(0), item.name);
        return;
    }
    if (is_web_target(item_type, target)) {
        const bool has_scheme =
            target.startsWith(QLatin1String("http://")) || target.startsWith(QLatin1String("https://"));
        if (m_win)
            m_win->open_file(has_scheme ? target : QStringLiteral("https://") + target);
        return;
    }

    const bool store = paths::is_store_app_target(target);
    // A Store application counts as openable unless known to be gone.
    bool special = store ? !paths::is_target_missing(item_type, target) : has_special_prefix(target);
    const bool exists = entry_exists(target);
    if (!exists && !special && has_translation(target))
        special = true;

    QPointer<DraggableDesktopIcon> self(this);
    if ((!store && exists) || special) {
        IconActions *canvas = actions();
        const bool had_host = canvas != nullptr;
        const bool allowed = launch_allowed(this, canvas, target);
        // Retired while the question was open: end here rather than act for
        // an icon that is no longer shown.
        if (retired(self, had_host) || !allowed)
            return;
        canvas = actions();
        const bool program = item_type == QLatin1String("APP") || paths::is_program_path(target);
        if (canvas && !special && !store && !program)
            canvas->icon_records().refresh_fingerprint(target);
        if (m_win)
            m_win->open_file(target);
        if (canvas && !program && is_regular_file(target)) {
            const QFileInfo file(target);
            canvas->watch_source_folder_for_save_as(file.absolutePath(), item.workspace_id, file.fileName(),
                                                    std::nullopt);
        }
        return;
    }

    IconActions *canvas = actions();
    if (canvas && !store) {
        const core::QuickResolveQuery query{item_type, item.vol_serial, item.file_index, item.item_uuid,
                                            item.source_lnk_path};
        const std::optional<QString> found = canvas->icon_records().find_moved_target(target, query);
        // An answer on another machine is not looked at: the existence
        // test alone could stall on an unreachable server.
        if (found && !found->isEmpty() && !core::is_network_path(*found) && QFileInfo::exists(*found)) {
            // The target moved without the user: it must pass the same
            // check as at its old place before anything is relinked or
            // opened, or a moved imported script would run unasked.
            const bool allowed = launch_allowed(this, canvas, target);
            if (retired(self, true) || !allowed)
                return;
            canvas = actions();
            platform::WindowsIntegration *win = m_win;
            canvas->icon_records().follow_moved_target(target, *found);
            // Retires this icon; it stays alive until control is back in
            // the main loop, but is not read again.
            canvas->load_workspace_icons(true);
            if (win)
                win->open_file(*found);
            return;
        }
    }

    if (canvas && paths::is_uninstalled_program_target(item_type, target)) {
        canvas->handle_uninstalled_app_click(item);
        return;
    }

    enum Choice { Locate, Remove };
    const QList<PromptChoice> choices{
        {core::t(QStringLiteral("sync.btn_locate"), QStringLiteral("Locate\u2026")), QMessageBox::ActionRole},
        {core::t(QStringLiteral("sync.btn_remove_icon"), QStringLiteral("Remove icon")), QMessageBox::DestructiveRole},
    };
    const bool had_host = canvas != nullptr;
    const ChoiceAnswer answer = prompts().choice(
        this, QMessageBox::Warning, core::t(QStringLiteral("sync.missing_title"), QStringLiteral("Item Missing")),
        core::t(QStringLiteral("sync.missing_dialog_text"), QStringLiteral("{name} can't be found on disk:\n\n{path}"),
                {{QStringLiteral("name"), item.name}, {QStringLiteral("path"), target}}),
        choices, QMessageBox::Cancel);
    if (retired(self, had_host) || !answer.choice)
        return;
    if (*answer.choice == Locate) {
        _locate_missing_item();
    } else if (*answer.choice == Remove && item.id) {
        if (IconActions *now = actions())
            now->icon_records().resolve_changes(target);
        Q_EMIT deleted(*item.id);
    }
}

void DraggableDesktopIcon::_locate_missing_item()
{
    const BusyScope busy(this);
    IconActions *canvas = actions();
    if (!canvas)
        return;
    const QString target = m_item.target_path;
    const bool is_app = m_item.item_type == QLatin1String("APP");
    RelinkOptions options;
    options.is_folder_hint = m_item.item_type == QLatin1String("FOLDER") || (!has_suffix(target) && !is_app);
    options.is_app_hint = is_app;
    options.expected_dna = m_item.dna;
    options.item_name = m_item.name;
    options.fallback_item_id = m_item.id;
    canvas->locate_and_relink_path(target, options);
}

} // namespace kestrune::ui::desktop
