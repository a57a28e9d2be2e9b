#pragma once

// A fence: one virtual folder shown open on the canvas as a framed panel.
// For now the frame with its folder and opacity; its tiles, header and
// moves arrive with the fence feature.

#include "core/models.h"

#include <QFrame>
#include <QVariant>

namespace kestrune::ui::desktop {

inline constexpr int DEFAULT_FENCE_OPACITY = 77;
inline constexpr int MIN_FENCE_OPACITY = 20;
inline constexpr int MAX_FENCE_OPACITY = 95;

// The percent rounded (halves to even) and limited to 20..95; 77 for
// anything that is not a number.
int clamp_fence_opacity(const QVariant &raw);

class DesktopFenceWidget : public QFrame
{
    Q_OBJECT

public:
    DesktopFenceWidget(const core::DesktopItem &item, const core::VirtualFolder &folder, QWidget *parent);

    std::optional<qint64> folder_id() const { return m_folder.id; }
    const core::DesktopItem &item() const { return m_item; }
    int opacity_pct() const { return m_opacity_pct; }
    // Clamps the percent; repaints only when it changed.
    void set_fence_opacity(int pct);

    // Before the canvas lets its fences go at shut-down: marks the fence
    // disposed and cuts it off from the favicon hub, so a favicon arriving
    // from a worker during shut-down reaches no fence. Harmless when
    // repeated.
    void cleanup_signals();
    bool disposed() const { return m_disposed; }
    // The folder shown, and the drop border shown while desktop icons
    // dragged over the fence would drop into it (repaints only on a change).
    const core::VirtualFolder &folder() const { return m_folder; }
    void set_drop_hovered(bool hovered);
    bool drop_hovered() const { return m_drop_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    core::DesktopItem m_item;
    core::VirtualFolder m_folder;
    int m_opacity_pct = DEFAULT_FENCE_OPACITY;
    bool m_disposed = false;
    bool m_drop_hovered = false;
};

} // namespace kestrune::ui::desktop
