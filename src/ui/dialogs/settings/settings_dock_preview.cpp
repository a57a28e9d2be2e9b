#include "ui/dialogs/settings/settings_dock_preview.h"

#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/dock_preview.h"
#include "ui/styles/palette.h"

#include <QHBoxLayout>

#include <algorithm>

namespace kestrune::ui::dialogs {

namespace {

// The stage keeps its colours under every theme: it stands for the desktop
// behind the dock, not for the window.
QString preview_stage_qss()
{
    const QString keep = QLatin1Char(' ') + styles::KEEP_COLOR;
    return QStringLiteral("QFrame#dockPreviewStage { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                          "stop:0 #13254A, stop:1 #0E3B3A)")
           + keep + QStringLiteral("; border: 1px solid rgba(255, 255, 255, 0.12)") + keep
           + QStringLiteral("; border-radius: 10px; }");
}

core::Workspace preview_sample(const char *name, const char *icon, const char *color)
{
    core::Workspace workspace;
    workspace.name = QString::fromLatin1(name);
    workspace.icon = QString::fromLatin1(icon);
    workspace.color = QString::fromLatin1(color);
    return workspace;
}

} // namespace

DockLivePreviewWidget::DockLivePreviewWidget(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("dockPreviewStage"));
    setFixedHeight(HEIGHT);
    setStyleSheet(preview_stage_qss());
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(12, 0, 12, 0);
    m_layout->setAlignment(Qt::AlignCenter);
}

QList<core::Workspace> DockLivePreviewWidget::sample_workspaces()
{
    return {preview_sample("Main Desktop", "desktop_layers", "#3B82F6"), preview_sample("Dev Lab", "code", "#8B5CF6")};
}

QList<core::Workspace> DockLivePreviewWidget::shown_workspaces(const QString &density_mode,
                                                               const QList<core::Workspace> &workspaces)
{
    if (workspaces.isEmpty())
        return sample_workspaces();
    const int limit = density_mode == QLatin1StringView("icon_only") ? ICON_ONLY_LIMIT : TITLED_LIMIT;
    return workspaces.first(std::min<qsizetype>(limit, workspaces.size()));
}

void DockLivePreviewWidget::set_preview_state(const QString &theme_key, const QString &density_mode,
                                              const QList<core::Workspace> &workspaces)
{
    if (m_capsule) {
        m_layout->removeWidget(m_capsule);
        // Hidden at once so the stage never paints two capsules; deleted
        // through the event loop, as a handler of its own may still be on
        // the stack.
        m_capsule->hide();
        m_capsule->deleteLater();
    }
    m_capsule = build_dock_preview(theme_key, density_mode == QLatin1StringView("icon_only"),
                                   shown_workspaces(density_mode, workspaces));
    m_layout->addWidget(m_capsule);
}

} // namespace kestrune::ui::dialogs
