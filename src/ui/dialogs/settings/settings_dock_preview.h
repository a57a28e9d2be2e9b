#pragma once

// The settings window's live dock preview: a dark rounded stage, 54 px
// high, showing an inert miniature of the dock's capsule in the theme and
// density the window holds, with the user's first workspaces (or two
// samples when there are none). Every change throws the miniature away and
// has the dock build a new one, so the preview is the dock's own look.

#include "base/models.h"

#include <QFrame>
#include <QList>
#include <QString>

class QHBoxLayout;

namespace kestrune::ui {
class DockCapsuleFrame;
}

namespace kestrune::ui::dialogs {

class DockLivePreviewWidget : public QFrame
{
    Q_OBJECT

public:
    static constexpr int HEIGHT = 54;
    // How many workspaces fit the miniature in each density.
    static constexpr int ICON_ONLY_LIMIT = 5;
    static constexpr int TITLED_LIMIT = 3;

    explicit DockLivePreviewWidget(QWidget *parent = nullptr);

    // Replaces the miniature. A density other than "icon_only" counts as the
    // titled one; the key goes to the dock's builder as it is.
    void set_preview_state(const QString &theme_key, const QString &density_mode,
                           const QList<core::Workspace> &workspaces = {});

    // The miniature shown, null until the first set_preview_state.
    DockCapsuleFrame *capsule() const { return m_capsule; }

    // What the miniature shows for `workspaces`: the first few that fit the
    // density, or the samples for none.
    static QList<core::Workspace> shown_workspaces(const QString &density_mode,
                                                   const QList<core::Workspace> &workspaces);
    // "Main Desktop" and "Dev Lab", without ids.
    static QList<core::Workspace> sample_workspaces();

private:
    QHBoxLayout *m_layout = nullptr;
    DockCapsuleFrame *m_capsule = nullptr;
};

} // namespace kestrune::ui::dialogs
