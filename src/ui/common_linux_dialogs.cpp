#include "ui/linux_dialogs.h"

#include "base/profile.h"
#include "ui/styles/palette.h"

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QPalette>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kestrune::ui {

namespace {

// Set on a dialog this file placed, so the message box's final sizing pass
// knows to centre it again.
constexpr char kSettledProp[] = "_kestrune_dialog_settled";

QColor opaque_theme_colour(const char *base, QAnyStringView theme)
{
    // See-through themes lower the alpha of their surfaces; a dialog window
    // is opaque, and a translucent palette colour would show black there.
    QColor color = styles::theme_qcolor(QColor(QLatin1StringView(base)), theme);
    color.setAlpha(255);
    return color;
}

void centre_on_canvas_screen(QWidget *window)
{
    const QScreen *screen = canvas_screen();
    if (!screen)
        return;
    window->move(_centred_on(window->frameGeometry().size(), screen->availableGeometry()).topLeft());
}

} // namespace

QScreen *canvas_screen()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->inherits("KestruneCanvas") && window->screen())
            return window->screen();
    }
    return QGuiApplication::primaryScreen();
}

QRect _centred_on(const QSize &size, const QRect &available)
{
    const int x = available.x() + (available.width() - size.width()) / 2;
    const int y = available.y() + (available.height() - size.height()) / 2;
    return QRect(std::max(available.x(), x), std::max(available.y(), y), size.width(), size.height());
}

QPalette dialog_palette(QAnyStringView theme)
{
    struct Role
    {
        QPalette::ColorRole role;
        const char *base;
    };
    // The colours of the shared dialog sheets (common_sheets.cpp).
    static constexpr Role kRoles[] = {
        {QPalette::Window, "#181A24"},        {QPalette::WindowText, "#F1F5F9"},
        {QPalette::Base, "#12141F"},          {QPalette::AlternateBase, "#161824"},
        {QPalette::Text, "#F1F5F9"},          {QPalette::Button, "#1E2438"},
        {QPalette::ButtonText, "#F1F5F9"},    {QPalette::BrightText, "#FFFFFF"},
        {QPalette::Highlight, "#2563EB"},     {QPalette::HighlightedText, "#FFFFFF"},
        {QPalette::ToolTipBase, "#1A1C2A"},   {QPalette::ToolTipText, "#F8FAFC"},
        {QPalette::PlaceholderText, "#94A3B8"}, {QPalette::Link, "#60A5FA"},
        {QPalette::LinkVisited, "#A78BFA"},   {QPalette::Light, "#475569"},
        {QPalette::Midlight, "#334155"},      {QPalette::Mid, "#2D3748"},
        {QPalette::Dark, "#11121C"},          {QPalette::Shadow, "#0A0D14"},
    };
    QPalette palette;
    for (const Role &row : kRoles)
        palette.setColor(row.role, opaque_theme_colour(row.base, theme));
    const QColor disabled = opaque_theme_colour("#64748B", theme);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

void settle_linux_dialog(QDialog *dialog)
{
    if (!dialog || !dialog->isWindow() || platform::current_profile() != platform::PlatformProfile::linux)
        return;
    // A dialog with a sheet of its own draws its own colours; the palette
    // only fills what no sheet covers.
    if (dialog->styleSheet().isEmpty())
        dialog->setPalette(dialog_palette());
    // Qt places a dialog over its parent in the dialog's own show handling,
    // which comes after this, unless the window was moved (and then clears
    // the mark again). A dialog that placed itself keeps its place; one
    // placed here is placed here again at its next show.
    if (dialog->testAttribute(Qt::WA_Moved) && !dialog->property(kSettledProp).toBool())
        return;
    dialog->setProperty(kSettledProp, true);
    centre_on_canvas_screen(dialog);
}

void recentre_settled_dialog(QWidget *window)
{
    if (window && window->property(kSettledProp).toBool())
        centre_on_canvas_screen(window);
}

} // namespace kestrune::ui
