#pragma once

// The look of a workspace button as a value: what update_style applies,
// from the theme, the button's state and what lies behind the dock.

#include "ui/widgets/smooth_button.h"

#include <QString>

#include <optional>

namespace kestrune::ui {

struct WorkspaceButtonLook
{
    QString icon_color;
    // Glass pill (liquid-glass theme) or the plain looks (every other).
    bool glass = false;
    QString glass_mode;
    QString glass_text_color;
    std::optional<QString> glass_accent;
    LookTable looks;
    double radius = 7.0;
    // The label's declarations: the glass text style, or the plain one with
    // its colour.
    QString text_qss;
    QString hover_text_color;
};

// `color` is the workspace colour already checked; `light_backdrop` counts
// only under glass and is false when the button is not inside a dock.
WorkspaceButtonLook workspace_button_look(bool glass_theme, bool is_active, bool light_backdrop,
                                          const QString &color);

} // namespace kestrune::ui
