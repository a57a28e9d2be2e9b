#include "ui/desktop/save_as_arming.h"

#include "core/engine/engine.h"
#include "base/netpath.h"
#include "ui/desktop/icon/icon_services.h"
#include "ui/desktop/icon/icon_records.h"

#include <QApplication>
#include <QFileInfo>
#include <QWidget>

namespace kestrune::ui::desktop {

namespace {

IconActions *canvas_above(QWidget *widget)
{
    for (QWidget *up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (IconActions *host = icon_services_of(up))
            return host;
    }
    return nullptr;
}

// With several canvases (tests, a second database) the one on the
// launching view's own database is the one whose folders these are.
IconActions *top_level_canvas(const core::VirtualEngine *engine)
{
    QList<QWidget *> candidates;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (icon_services_of(widget))
            candidates << widget;
    }
    if (candidates.isEmpty())
        return nullptr;
    if (engine && engine->db()) {
        for (QWidget *widget : std::as_const(candidates)) {
            if (icon_services_of(widget)->icon_records().keeps_items_in(engine->db().get()))
                return icon_services_of(widget);
        }
    }
    for (QWidget *widget : std::as_const(candidates)) {
        if (widget->isVisible())
            return icon_services_of(widget);
    }
    return icon_services_of(candidates.constLast());
}

} // namespace

void arm_virtual_folder_save_as_watch(QWidget *widget, core::VirtualEngine *engine, qint64 folder_id,
                                      const QString &launched_path)
{
    if (core::is_network_path(launched_path))
        return;
    IconActions *canvas = canvas_above(widget);
    if (!canvas)
        canvas = top_level_canvas(engine);
    if (!canvas)
        return;
    qint64 workspace_id = 1;
    if (const std::optional<core::VirtualFolder> folder =
            engine ? engine->get_virtual_folder(folder_id) : std::nullopt) {
        workspace_id = folder->workspace_id;
    } else if (canvas->active_workspace().id) {
        workspace_id = *canvas->active_workspace().id;
    }
    // Text only: the document was just opened from this local path.
    const QFileInfo document(launched_path);
    canvas->watch_source_folder_for_save_as(document.absolutePath(), workspace_id, document.fileName(), folder_id);
}

} // namespace kestrune::ui::desktop
