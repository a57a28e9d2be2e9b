// A stand-in until the workspace buttons style themselves (update_style):
// they take the text colour for the glass behind them, as the glass judged
// it. Called by the present glass code and after each rebuild and restyle
// of the bar; goes, with those calls, once the buttons have their body.

#include "ui/desktop/dock.h"

#include "ui/desktop/dock_workspace_button.h"
#include "ui/smooth_button.h"

#include <QRegularExpression>

namespace kestrune::ui {

namespace {

const QString kButtonFont = QStringLiteral("font-size: 12px; font-weight: 600; padding: 0 10px;");

// A stored colour is used only in the forms the program writes.
QString safe_accent(const QString &color)
{
    static const QRegularExpression hex(QStringLiteral("^#(?:[0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"));
    return hex.match(color).hasMatch() ? color : QStringLiteral("#60A5FA");
}

LookTable plain_look(bool current)
{
    if (current)
        return {{QStringLiteral("normal"), {QStringLiteral("rgba(59, 130, 246, 0.30)"), QStringLiteral("rgba(96, 165, 250, 0.70)")}},
                {QStringLiteral("hover"), {QStringLiteral("rgba(59, 130, 246, 0.40)"), QStringLiteral("rgba(96, 165, 250, 0.85)")}}};
    return {{QStringLiteral("normal"), {QStringLiteral("rgba(255, 255, 255, 0.06)"), QStringLiteral("rgba(255, 255, 255, 0.10)")}},
            {QStringLiteral("hover"), {QStringLiteral("rgba(255, 255, 255, 0.12)"), QStringLiteral("rgba(255, 255, 255, 0.18)")}}};
}

QString with_color(const QString &color, const QString &font)
{
    return QStringLiteral("color: ") + color + QStringLiteral("; ") + font;
}

} // namespace

void KestruneDock::apply_looks()
{
    const bool glass = glass_theme();
    const QString text = QString::fromLatin1(glass && glass_is_light() ? TEXT_ON_LIGHT : TEXT_ON_DARK);
    for (DockWorkspaceButton *button : findChildren<DockWorkspaceButton *>()) {
        const bool current = button->is_active();
        if (glass)
            button->set_glass(current ? QStringLiteral("active") : QStringLiteral("rest"), text,
                              safe_accent(button->workspace().color), kButtonFont);
        else
            button->set_look(plain_look(current), 7.0, with_color(text, kButtonFont));
    }
}

} // namespace kestrune::ui
