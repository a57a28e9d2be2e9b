// The picture page's grid: one card per picture the platform lists, plus the
// picture on the desktop now when the list lacks it, four to a row. Cards
// are made for the rows near the screen and kept once made.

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
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

#include <filesystem>
#include <system_error>

namespace kestrune::ui::dialogs {

namespace {

constexpr int kGridColumns = 4;
// A card's fixed height, and a row's with the 10 px below it.
constexpr int kCardHeight = 104;
constexpr int kRowPitch = kCardHeight + 10;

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

void WallpaperSelectionDialog::clear_wallpaper_grid()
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
    for (int row = 0; row < wp_grid->rowCount(); ++row)
        wp_grid->setRowMinimumHeight(row, 0);
    thumbnail_cards.clear();
    m_grid_cards.clear();
    m_grid_entries.clear();
}

QList<std::pair<QString, QString>> with_desktop_picture(QList<std::pair<QString, QString>> entries,
                                                         const std::optional<QString> &current)
{
    // The desktop's own picture is outside data: a network path is left
    // alone before it is resolved.
    if (!current || current->isEmpty() || core::is_network_path(*current))
        return entries;
    const QString current_resolved = grid_resolved_path(*current);
    const bool listed = std::any_of(entries.cbegin(), entries.cend(), [&](const platform::WallpaperEntry &entry) {
        return !core::is_network_path(entry.second) && grid_resolved_path(entry.second) == current_resolved;
    });
    if (!listed) {
        const qsizetype at = !entries.isEmpty() && entries.first().first.toLower().contains(QLatin1String("img31")) ? 1 : 0;
        entries.insert(at, {QStringLiteral("Windows Desktop"), *current});
    }
    return entries;
}

void WallpaperSelectionDialog::fill_wallpaper_grid(QList<std::pair<QString, QString>> entries)
{
    clear_wallpaper_grid();

    const QString builtin_name = core::extract_builtin_wallpaper_name(selected_value).toLower();
    const QString chosen_name = grid_file_name(selected_value);
    const bool image = selected_type == QLatin1String("IMAGE");
    m_card_marked = [image, builtin_name, chosen_name](const QString &path) {
        const QString name = grid_file_name(path);
        return image && ((!builtin_name.isEmpty() && builtin_name == name) || chosen_name == name);
    };
    m_grid_entries = std::move(entries);
    m_grid_cards.assign(static_cast<std::size_t>(m_grid_entries.size()), nullptr);
    // Every row takes its height before its cards exist, so the page
    // scrolls as far as the whole list. A grid spaces only rows that hold
    // something, so the 10 px between rows are part of each row but the
    // last, and a card sits at the top of its row.
    const int rows = static_cast<int>((m_grid_entries.size() + kGridColumns - 1) / kGridColumns);
    for (int row = 0; row < rows; ++row)
        wp_grid->setRowMinimumHeight(row, row + 1 < rows ? kRowPitch : kCardHeight);
    build_grid_rows_on_screen();
}

void WallpaperSelectionDialog::build_grid_rows_on_screen()
{
    if (m_grid_entries.isEmpty())
        return;
    // The page is never taller than the window, which is as tall as it
    // gets before the page is laid out.
    int top = 0;
    int height = window()->height();
    if (m_grid_scroll) {
        top = m_grid_scroll->verticalScrollBar()->value();
        height = std::max(height, m_grid_scroll->viewport()->height());
    }
    // A row more on either side, so a short scroll finds its cards made.
    const qsizetype first = qsizetype(std::max(0, top / kRowPitch - 1)) * kGridColumns;
    const qsizetype end = std::min(m_grid_entries.size(), qsizetype((top + height) / kRowPitch + 2) * kGridColumns);
    bool made = false;
    for (qsizetype i = first; i < end; ++i) {
        if (!m_grid_cards[static_cast<std::size_t>(i)]) {
            build_grid_card(static_cast<int>(i));
            made = true;
        }
    }
    if (!made)
        return;
    thumbnail_cards.clear();
    for (wallpaper_dlg::WallpaperThumbnailCard *card : m_grid_cards) {
        if (card)
            thumbnail_cards.append(card);
    }
}

void WallpaperSelectionDialog::build_grid_card(int index)
{
    const auto &[label, path] = m_grid_entries[index];
    auto *card = new wallpaper_dlg::WallpaperThumbnailCard(wallpaper_card_caption(label), path, m_card_marked(path));
    connect(card, &wallpaper_dlg::WallpaperThumbnailCard::clicked, this,
            core::guard_entry(lcWallpaperDlg(), "wallpaper card", [this](const QString &picked) { _select_image(picked); }));
    m_grid_cards[static_cast<std::size_t>(index)] = card;
    wp_grid->addWidget(card, index / kGridColumns, index % kGridColumns, Qt::AlignTop);
}

bool WallpaperSelectionDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (m_grid_scroll && watched == m_grid_scroll->viewport() && event->type() == QEvent::Resize)
        core::guarded(lcWallpaperDlg(), "wallpaper grid rows", [this] { build_grid_rows_on_screen(); });
    return QDialog::eventFilter(watched, event);
}

} // namespace kestrune::ui::dialogs
