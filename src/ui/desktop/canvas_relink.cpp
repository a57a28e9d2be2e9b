// Relinking a moved or missing target: from a notice, by locating it, or
// when a new path matches its fingerprint; and showing an item on its
// workspace.

#include "ui/desktop/canvas.h"

#include "core/database.h"
#include "core/engine.h"
#include "core/i18n.h"
#include "core/netpath.h"
#include "core/target_sync.h"
#include "core/textnum.h"
#include "ui/import_trust.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>

using namespace kestrune;

void KestruneCanvas::switch_and_flash_item(const QString &, const QString &, const QString &)
{
    // Arrives with the file-change notices.
}

int KestruneCanvas::relink_missing_to_candidate(const QString &, const QString &)
{
    // Arrives with the relink workflow.
    return 0;
}

bool KestruneCanvas::locate_and_relink_path(const QString &old_path, const ui::desktop::RelinkOptions &options)
{
    const QString old_target = textnum::strip(old_path);
    if (old_target.isEmpty())
        return false;
    QString name = options.item_name;
    if (name.isEmpty())
        name = m_engine->get_item_locations(old_target).primary_name;
    // The picker opens at the nearest folder of the old path that is still
    // there: the target usually moved only a little way.
    // A share is not looked at: an unreachable server would stall here.
    QString start = QDir::homePath();
    if (!core::is_network_path(old_target)) {
        QString folder = QFileInfo(old_target).absolutePath();
        while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != folder)
            folder = QFileInfo(folder).absolutePath();
        if (QFileInfo(folder).isDir())
            start = folder;
    }
    const QString caption = core::t(QStringLiteral("sync.locate_title"), QStringLiteral("Locate {name}"),
                                    {{QStringLiteral("name"), name}});
    const bool pick_folder = options.is_folder_hint.value_or(false) && !options.is_app_hint;
    const QString chosen = pick_folder ? ui::prompts().existing_folder(this, caption, start)
                                       : ui::prompts().open_file(this, caption, start);
    const QString new_target = textnum::strip(chosen);
    // A location on another machine is never relinked to: every later
    // launch, watch and fingerprint of it would reach out to that machine.
    if (new_target.isEmpty() || core::is_network_path(new_target))
        return false;

    m_target_sync->mark_self_change(new_target);
    const core::RetargetResult result = m_engine->retarget_path_detailed(old_target, new_target);
    if (result.changed == 0 && options.fallback_item_id)
        m_engine->update_desktop_item(*options.fallback_item_id, std::nullopt, new_target);
    // An imported target the user has not agreed to run stays unagreed
    // under its new path.
    ui::move_untrusted_marks(*m_db, old_target, new_target);
    load_workspace_icons(true);
    return true;
}

bool KestruneCanvas::_maybe_offer_dna_relink(const QString &)
{
    // Arrives with the relink workflow.
    return false;
}
