// The picture page's grid: one card per picture the platform lists, plus the
// picture on the desktop now when the list lacks it, four to a row.

#include "ui/dialogs/wallpaper_selection_dialog.h"

#include "base/entry_guard.h"
#include "base/netpath.h"
#include "core/wallpaper_refs.h"
#include "platform/windows.h"
#include "ui/dialogs/wallpaper_dialog_widgets.h"
#include "ui/dialogs/wallpaper_dialog_workers.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLayoutItem>
#include <QWidget>

#include <filesystem>
#include <system_error>

namespace kestrune::ui::dialogs {

namespace {

constexpr int kGridColumns = 4;

QString grid_resolved_path(const QString &path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path.toStdString()), error);
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
    if (error)
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return QString::fromStdString(resolved.string());
}

QString grid_file_name(const QString &path)
{
    QString normalised = path;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normalised.section(QLatin1Char('/'), -1).toLower();
}

} // namespace

QString wallpaper_card_caption(QString label)
{
    label.remove(QStringLiteral("Windows "));
    label.replace(QStringLiteral(" - "), QStringLiteral(" "));
    label.remove(QLatin1Char('('));
    label.remove(QLatin1Char(')'));
    return label.left(18);
}

void WallpaperSelectionDialog::_populate_wallpaper_grid()
{
    while (QLayoutItem *item = wp_grid->takeAt(0)) {
        // Hidden at once: the old card stays until the next turn of the
        // event loop and must not show under its successor meanwhile.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    thumbnail_cards.clear();

    QList<platform::WallpaperEntry> entries = win->discover_built_in_wallpapers();
    const std::optional<QString> current = win->get_current_windows_wallpaper();
    // The desktop's own picture is outside data: a network path is left
    // alone before it is resolved.
    if (current && !current->isEmpty() && !core::is_network_path(*current)) {
        const QString current_resolved = grid_resolved_path(*current);
        const bool listed = std::any_of(entries.cbegin(), entries.cend(), [&](const platform::WallpaperEntry &entry) {
            return !core::is_network_path(entry.second) && grid_resolved_path(entry.second) == current_resolved;
        });
        if (!listed) {
            const qsizetype at = !entries.isEmpty() && entries.first().first.toLower().contains(QLatin1String("img31")) ? 1 : 0;
            entries.insert(at, {QStringLiteral("Windows Desktop"), *current});
        }
    }

    const QString builtin_name = core::extract_builtin_wallpaper_name(selected_value).toLower();
    const QString chosen_name = grid_file_name(selected_value);
    const bool image = selected_type == QLatin1String("IMAGE");
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto &[label, path] = entries[i];
        const QString name = grid_file_name(path);
        const bool active = image && ((!builtin_name.isEmpty() && builtin_name == name) || chosen_name == name);
        auto *card = new wallpaper_dlg::WallpaperThumbnailCard(wallpaper_card_caption(label), path, active);
        connect(card, &wallpaper_dlg::WallpaperThumbnailCard::clicked, this,
                core::guard_entry(lcWallpaperDlg(), "wallpaper card", [this](const QString &picked) { _select_image(picked); }));
        thumbnail_cards.append(card);
        wp_grid->addWidget(card, static_cast<int>(i / kGridColumns), static_cast<int>(i % kGridColumns));
    }
}

} // namespace kestrune::ui::dialogs
