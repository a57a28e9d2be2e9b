#include "ui/linux_dialogs.h"

#include "base/profile.h"
#include "ui/common.h"
#include "ui/styles/palette.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace kestrune::ui {

namespace {

// Set on a dialog this file placed, so the message box's final sizing pass
// knows to centre it again.
constexpr char kSettledProp[] = "_kestrune_dialog_settled";
// Set on a file dialog once its columns follow its folders.
constexpr char kFileDialogProp[] = "_kestrune_file_dialog_settled";
// A file dialog opens at least this large, where the screen holds it.
constexpr int kFileDialogWidth = 860;
constexpr int kFileDialogHeight = 500;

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

QString file_dialog_sheet(QAnyStringView theme)
{
    const QPalette palette = dialog_palette(theme);
    const auto colour = [&palette](QPalette::ColorRole role) { return palette.color(role).name(); };
    const QString disabled = palette.color(QPalette::Disabled, QPalette::Text).name();
    // Light texts and the accent stay as written in every theme; the dark
    // surfaces are the palette's, made opaque.
    return QStringLiteral(
               "QFileDialog { background-color: %1; color: %2; }"
               " QFileDialog QLabel { color: %2; background: transparent; }"
               " QFileDialog QPushButton { background-color: %3; color: %2; border: 1px solid %4;"
               " border-radius: 6px; padding: 5px 16px; min-width: 72px; }"
               " QFileDialog QPushButton:hover { background-color: #2563EB; border-color: #60A5FA; color: #FFFFFF; }"
               " QFileDialog QPushButton:focus { border: 2px solid #F8FAFC; padding: 4px 15px; }"
               " QFileDialog QPushButton:disabled { color: %7; }"
               " QFileDialog QToolButton { background-color: %3; color: %2; border: 1px solid %6;"
               " border-radius: 4px; padding: 3px; }"
               " QFileDialog QToolButton:hover, QFileDialog QToolButton:focus { border-color: #60A5FA; }"
               " QFileDialog QLineEdit, QFileDialog QComboBox { background-color: %5; color: %2;"
               " border: 1px solid %4; border-radius: 5px; padding: 4px 6px;"
               " selection-background-color: #2563EB; selection-color: #FFFFFF; }"
               " QFileDialog QLineEdit:focus, QFileDialog QComboBox:focus { border-color: #60A5FA; }"
               " QFileDialog QComboBox QAbstractItemView { background-color: %5; color: %2; border: 1px solid %4;"
               " selection-background-color: #2563EB; selection-color: #FFFFFF; }"
               " QFileDialog QTreeView, QFileDialog QListView { background-color: %5; color: %2;"
               " alternate-background-color: %8; border: 1px solid %6;"
               " selection-background-color: #2563EB; selection-color: #FFFFFF; }"
               " QFileDialog QHeaderView { background-color: %3; border: none; }"
               " QFileDialog QHeaderView::section { background-color: %3; color: %2; border: none;"
               " border-right: 1px solid %6; border-bottom: 1px solid %6; padding: 4px 8px; }"
               " QFileDialog QSplitter::handle { background-color: %1; }\n")
               .arg(colour(QPalette::Window), colour(QPalette::Text), colour(QPalette::Button),
                    colour(QPalette::Light), colour(QPalette::Base), colour(QPalette::Mid), disabled,
                    colour(QPalette::AlternateBase))
           + styles::theme_qss(FLUENT_SCROLLBAR_STYLESHEET, theme);
}

void settle_file_dialog(QFileDialog *dialog)
{
    if (!dialog || !dialog->isWindow())
        return;
    dialog->setPalette(dialog_palette());
    const QString sheet = file_dialog_sheet();
    if (dialog->styleSheet() != sheet)
        dialog->setStyleSheet(sheet);
    if (dialog->property(kFileDialogProp).toInt() > 0)
        return;
    dialog->setProperty(kFileDialogProp, 1);
    keep_file_dialog_texts_whole(dialog);
    if (const QScreen *screen = dialog->screen()) {
        const QSize room = screen->availableGeometry().size();
        dialog->resize(std::max(dialog->width(), std::min(kFileDialogWidth, room.width())),
                       std::max(dialog->height(), std::min(kFileDialogHeight, room.height())));
    }
    // The entries come in on the model's own thread: the columns are fitted
    // once a turn after each folder is read, after rows arrive or change,
    // and after the dialog changes its size.
    auto *fit_timer = new QTimer(dialog);
    fit_timer->setSingleShot(true);
    fit_timer->setInterval(0);
    const QPointer<QFileDialog> guarded(dialog);
    QObject::connect(fit_timer, &QTimer::timeout, dialog, [guarded] {
        // The dialog grows once, by what its columns lack, while the
        // screen has room.
        if (guarded && fit_file_dialog_columns(guarded, guarded->property(kFileDialogProp).toInt() < 2))
            guarded->setProperty(kFileDialogProp, 2);
    });
    refit_file_dialog_on_resize(dialog, fit_timer);
    const auto refit = [fit_timer] { fit_timer->start(); };
    if (auto *model = dialog->findChild<QFileSystemModel *>()) {
        QObject::connect(model, &QFileSystemModel::directoryLoaded, fit_timer, refit);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, fit_timer, refit);
        QObject::connect(model, &QAbstractItemModel::dataChanged, fit_timer, refit);
    }
    fit_timer->start();
}

void fit_dialog_title(QDialog *dialog)
{
    if (!dialog || !dialog->isWindow() || dialog->windowTitle().isEmpty())
        return;
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    int wanted = QFontMetrics(font).horizontalAdvance(dialog->windowTitle()) + kTitleBarAllowance;
    if (const QScreen *screen = dialog->screen())
        wanted = std::min(wanted, screen->availableGeometry().width());
    if (dialog->minimumWidth() < wanted)
        dialog->setMinimumWidth(wanted);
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
