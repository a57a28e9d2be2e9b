// The workspace button's look: glass pills under the liquid-glass theme,
// tinted rounded rectangles under the others.

#include "ui/desktop/dock/dock_workspace_button_style.h"

#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/icons/icons.h"
#include "ui/glass/liquid_glass.h"
#include "ui/styles/palette.h"

namespace kestrune::ui {

namespace {

// Names no colour, unlike the two plain styles below: under glass the text colour depends on the
// backdrop and travels separately in `glass_text_color`.
const QString kGlassTextStyle = QStringLiteral("font-size: 12px; font-weight: 600; padding: 4px 10px; text-align: center;");
const QString kActiveTextStyle =
    QStringLiteral("color: #FFFFFF; font-size: 12px; font-weight: 600; padding: 4px 10px; text-align: center;");
const QString kRestTextStyle =
    QStringLiteral("color: #D1D5DB; font-size: 12px; font-weight: 600; padding: 4px 10px; text-align: center;");
const QString kWhite = QStringLiteral("#FFFFFF");

// Hover keeps the RGB values of the normal state and raises only the alphas, here 0.25 to 0.35 and
// 0.55 to 0.75.
LookTable active_looks()
{
    return {{QStringLiteral("normal"), {QStringLiteral("rgba(37, 99, 235, 0.25)"), QStringLiteral("rgba(96, 165, 250, 0.55)")}},
            {QStringLiteral("hover"), {QStringLiteral("rgba(37, 99, 235, 0.35)"), QStringLiteral("rgba(96, 165, 250, 0.75)")}}};
}

LookTable rest_looks()
{
    return {{QStringLiteral("normal"), {QStringLiteral("rgba(255, 255, 255, 0.05)"), QStringLiteral("rgba(255, 255, 255, 0.08)")}},
            {QStringLiteral("hover"), {QStringLiteral("rgba(255, 255, 255, 0.12)"), QStringLiteral("rgba(255, 255, 255, 0.18)")}}};
}

} // namespace

// Reads no widget or theme state, so equal arguments give equal looks. Each branch fills only its
// own group of fields and leaves the other at its defaults; callers must test `glass` before using
// either.
WorkspaceButtonLook workspace_button_look(bool glass_theme, bool is_active, bool light_backdrop, const QString &color)
{
    WorkspaceButtonLook look;
    if (glass_theme) {
        look.glass = true;
        // White needs a dark backdrop to stand out: an active "#60A5FA" workspace over a light one
        // keeps its "#60A5FA" icon.
        look.icon_color = is_active && !light_backdrop ? kWhite : color;
        look.glass_mode = is_active ? QStringLiteral("active") : QStringLiteral("rest");
        look.glass_text_color = QString::fromLatin1(light_backdrop ? TEXT_ON_LIGHT : TEXT_ON_DARK);
        if (is_active)
            look.glass_accent = color;
        look.text_qss = kGlassTextStyle;
        return look;
    }
    look.icon_color = is_active ? kWhite : color;
    look.looks = is_active ? active_looks() : rest_looks();
    look.text_qss = is_active ? kActiveTextStyle : kRestTextStyle;
    // The resting label brightens from #D1D5DB on hover; an active one is white already, so its
    // hover colour stays empty.
    if (!is_active)
        look.hover_text_color = kWhite;
    return look;
}

// `set_active` only stores its flag, so a change shows once this has run.
void DockWorkspaceButton::update_style()
{
    const bool glass = styles::active_theme() == THEME_KEY;
    // The walk up the parents is needed only for the glass backdrop; without a dock the backdrop
    // counts as dark.
    const KestruneDock *dock = glass ? _find_top_dock() : nullptr;
    const WorkspaceButtonLook look =
        workspace_button_look(glass, m_is_active, dock && dock->glass_is_light(), workspace_color());
    setIcon(render_svg_icon(m_workspace.icon, look.icon_color, workspace_icon_size()));
    if (look.glass)
        set_glass(look.glass_mode, look.glass_text_color, look.glass_accent, look.text_qss);
    else
        set_look(look.looks, look.radius, look.text_qss, look.hover_text_color);
}

} // namespace kestrune::ui
