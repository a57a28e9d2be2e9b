/*
 * Builds a picture of the dock's bar from live widgets set in one row inside a capsule. Each
 * widget has the capsule as its parent, so deleting the capsule frees them all. Input is switched
 * off last, in one pass over the finished tree.
 */
#include "ui/desktop/dock/dock_preview.h"

#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/shared/dock_button_looks.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/dock_drag_handle.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_button.h"

#include <QHBoxLayout>

namespace kestrune::ui {

namespace {

SmoothButton *make_add_button(QWidget *parent)
{
    auto *add = new SmoothButton(parent);
    add->setIcon(render_svg_icon(QStringLiteral("add"), QStringLiteral("#10B981"), 16));
    add->setIconSize(QSize(16, 16));
    add->setFixedSize(32, 32);
    add->set_look(ADD_WORKSPACE_BUTTON_LOOK, 7.0, QStringLiteral("padding: 0;"));
    return add;
}

// The drag handle's own menu and the buttons' tips go too.
void make_inert(QWidget *widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setContextMenuPolicy(Qt::NoContextMenu);
    widget->setToolTip(QString());
}

} // namespace

DockCapsuleFrame *build_dock_preview(const QString &theme_key, bool icon_only, const QList<core::Workspace> &workspaces)
{
    auto *capsule = new DockCapsuleFrame(theme_key);
    // In the order of the dock it shows, in every language.
    capsule->setLayoutDirection(Qt::LeftToRight);
    capsule->setFixedHeight(DOCK_BAR_HEIGHT);
    auto *layout = new QHBoxLayout(capsule);
    // The 32 px grip and add button with 6 px above and below take 44 px of the fixed height.
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(6);

    auto *handle = new DockDragHandle(capsule);
    handle->setFixedHeight(32);
    layout->addWidget(handle);
    // Position alone picks the active look; an empty list leaves just the grip and the add button.
    for (qsizetype i = 0; i < workspaces.size(); ++i)
        layout->addWidget(new DockWorkspaceButton(workspaces[i], i == 0, icon_only, capsule));
    layout->addWidget(make_add_button(capsule));

    make_inert(capsule);
    // The search is recursive, so widgets nested inside the buttons are reached too; one added
    // after this loop would keep its tip and menu.
    for (QWidget *child : capsule->findChildren<QWidget *>())
        make_inert(child);
    return capsule;
}

} // namespace kestrune::ui
