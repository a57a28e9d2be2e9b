// The picture page's grid: one card per picture the platform lists, plus the
// picture on the desktop now when the list lacks it, four to a row. Only the
// rows near the screen have cards: a card whose row leaves is handed to a
// row coming in, so scrolling through thousands of pictures keeps a few
// dozen cards and their pictures.

#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"

#include "base/entry_guard.h"
#include "base/netpath.h"
#include "core/wallpaper/wallpaper_refs.h"
#include "platform/windows.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_widgets.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_workers.h"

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
    // Not cut to a number of letters: the card elides it to its own width,
    // so a name that fits is shown whole and a longer one ends in an
    // ellipsis, never cut off mid-word without one.
    return label;
}

void WallpaperSelectionDialog::clear_wallpaper_grid()
{
    // The cards stay for the next list: they are handed its pictures.
    for (qsizetype i = m_bound_first; i < std::min(m_bound_end, qsizetype(m_grid_cards.size())); ++i)
        release_grid_card(i);
    m_bound_first = m_bound_end = 0;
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

WallpaperSelectionDialog::GridBand WallpaperSelectionDialog::grid_band() const
{
    // Before the page is laid out the viewport is not yet its size; the
    // page is never taller than the window, which is as tall as it gets.
    int top = 0;
    int viewport = 0;
    if (m_grid_scroll) {
        top = m_grid_scroll->verticalScrollBar()->value();
        viewport = m_grid_scroll->viewport()->height();
    }
    const int height = std::max(window()->height(), viewport);
    const qsizetype rows = (m_grid_entries.size() + kGridColumns - 1) / kGridColumns;
    // A new, shorter list shows its last rows where the scroll bar will go
    // once the page is laid out again.
    top = int(std::min<qsizetype>(top, std::max<qsizetype>(0, rows * kRowPitch - viewport)));
    GridBand band;
    // A row more on either side, so a short scroll finds its cards made.
    band.end_row = int(std::min<qsizetype>(rows, (top + height) / kRowPitch + 2));
    band.first_row = std::min(band.end_row, std::max(0, top / kRowPitch - 1));
    band.first_shown = std::clamp(top / kRowPitch, band.first_row, band.end_row);
    band.end_shown = std::clamp((top + std::max(1, viewport) - 1) / kRowPitch + 1, band.first_shown, band.end_row);
    return band;
}

void WallpaperSelectionDialog::build_grid_rows_on_screen()
{
    if (m_grid_entries.isEmpty())
        return;
    const GridBand band = grid_band();
    const qsizetype first = qsizetype(band.first_row) * kGridColumns;
    const qsizetype end = std::min(m_grid_entries.size(), qsizetype(band.end_row) * kGridColumns);
    bool changed = false;
    for (qsizetype i = m_bound_first; i < std::min(m_bound_end, m_grid_entries.size()); ++i) {
        if ((i < first || i >= end) && m_grid_cards[static_cast<std::size_t>(i)]) {
            release_grid_card(i);
            changed = true;
        }
    }
    m_bound_first = first;
    m_bound_end = end;
    // The rows on screen first, top down, then the one below and the one
    // above: the order their pictures are decoded in.
    int rank = 0;
    const auto place_rows = [&](int from, int to) {
        for (qsizetype i = qsizetype(from) * kGridColumns; i < std::min(end, qsizetype(to) * kGridColumns); ++i)
            changed = place_grid_card(i, rank++) || changed;
    };
    place_rows(band.first_shown, band.end_shown);
    place_rows(band.end_shown, band.end_row);
    place_rows(band.first_row, band.first_shown);
    if (!changed)
        return;
    thumbnail_cards.clear();
    for (qsizetype i = first; i < end; ++i)
        thumbnail_cards.append(m_grid_cards[static_cast<std::size_t>(i)]);
}

bool WallpaperSelectionDialog::place_grid_card(qsizetype index, int rank)
{
    wallpaper_dlg::WallpaperThumbnailCard *&slot = m_grid_cards[static_cast<std::size_t>(index)];
    if (slot) {
        slot->set_rank(rank);
        return false;
    }
    const auto &[label, path] = m_grid_entries[index];
    const QString caption = wallpaper_card_caption(label);
    if (m_spare_cards.empty()) {
        slot = new wallpaper_dlg::WallpaperThumbnailCard(caption, path, m_card_marked(path));
        slot->set_rank(rank);
        // The card reports the picture it shows at the time of the click.
        connect(slot, &wallpaper_dlg::WallpaperThumbnailCard::clicked, this,
                core::guard_entry(lcWallpaperDlg(), "wallpaper card",
                                  [this](const QString &picked) { _select_image(picked); }));
    } else {
        slot = m_spare_cards.back();
        m_spare_cards.pop_back();
        slot->show_picture(caption, path, m_card_marked(path), rank);
    }
    wp_grid->addWidget(slot, int(index / kGridColumns), int(index % kGridColumns), Qt::AlignTop);
    slot->show();
    return true;
}

void WallpaperSelectionDialog::release_grid_card(qsizetype index)
{
    wallpaper_dlg::WallpaperThumbnailCard *&slot = m_grid_cards[static_cast<std::size_t>(index)];
    if (!slot)
        return;
    // Hidden at once: it must not show at its old place until it has a new.
    slot->hide();
    slot->release();
    wp_grid->removeWidget(slot);
    m_spare_cards.push_back(slot);
    slot = nullptr;
}

bool WallpaperSelectionDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (m_grid_scroll && watched == m_grid_scroll->viewport() && event->type() == QEvent::Resize)
        core::guarded(lcWallpaperDlg(), "wallpaper grid rows", [this] { build_grid_rows_on_screen(); });
    return QDialog::eventFilter(watched, event);
}

} // namespace kestrune::ui::dialogs
