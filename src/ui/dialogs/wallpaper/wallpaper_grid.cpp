/*
 * Shows a long picture list as a scrolling grid in which the rows near the viewport hold card
 * widgets and the other entries are plain data. Scroll bar signals call show_view, which turns
 * pixels into a band of rows; place_cards then takes cards from rows that left the band and gives
 * them to rows that came in. Entries, the bound range and the spares are the shared state: a card
 * in use belongs to one entry of the range, a free one waits among the spares. The list may arrive
 * after the scroll area is built, so the chosen background is kept and matched against each new
 * list. Clicks and arrow keys report a choice through the callback and leave the active marks to
 * apply_selection.
 */
#include "ui/dialogs/wallpaper/wallpaper_grid.h"

#include "core/wallpaper/wallpaper_refs.h"
#include "ui/common.h"
#include "ui/dialogs/wallpaper/compact_wallpaper_card.h"
#include "ui/dialogs/wallpaper/wallpaper_caption.h"
#include "ui/thumbs/wallpaper_list_request.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace kestrune::ui::dialogs {

namespace {

// Takes both kinds of separator, so the later of the two counts: "a/b\c.jpg" gives "c.jpg". With
// no separator lastIndexOf returns -1 and mid(0) keeps the whole text; a path ending in a
// separator gives an empty name.
QString picture_file_name(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

// Hands the picture list to `fill`: at once when it is known, else when
// the scan ends. A dialog closed before then keeps its empty grid, and one
// already destroyed is never reached.
void fill_when_listed(QDialog *dialog, WallpaperGridView *view, BuiltInWallpapersDone fill)
{
    // Stands for the pending request. It goes with the view as its child, when the dialog
    // finishes, or when the list arrives, whichever comes first.
    auto *wait = new QObject(view);
    wait->setObjectName(QStringLiteral("_picture_list_wait"));
    // Both lambdas may try to delete the wait object. The guarded pointer turns null once it is
    // gone, and deleting null does nothing.
    const QPointer<QObject> waiting(wait);
    if (dialog)
        QObject::connect(dialog, &QDialog::finished, view, [waiting] { delete waiting.data(); });
    request_built_in_wallpapers(wait, [waiting, fill = std::move(fill)](const QList<BuiltInWallpaper> &pictures) {
        delete waiting.data();
        fill(pictures);
    });
}

} // namespace

WallpaperSelectionMatcher::WallpaperSelectionMatcher(const QString &selected_type, const QString &selected_value)
    : m_image(selected_type == QLatin1StringView("IMAGE") && !selected_value.isEmpty())
{
    // For other types both strings stay empty and matches() answers false before it looks at them.
    if (!m_image)
        return;
    m_norm_value = CompactWallpaperCard::normalised_path(selected_value);
    // Kept in lower case because matches() lowers the card's file name too.
    m_builtin_name = core::extract_builtin_wallpaper_name(selected_value).toLower();
}

bool WallpaperSelectionMatcher::matches(const QString &card_norm_path) const
{
    if (!m_image)
        return false;
    if (m_norm_value == card_norm_path)
        return true;
    // The empty test matters: a choice that is no program picture has no name here, and a card
    // path without a file name would otherwise match it.
    return !m_builtin_name.isEmpty() && m_builtin_name == picture_file_name(card_norm_path).toLower();
}

// Works the choice out again on each call, so it suits a single card; apply_selection builds one
// matcher for the whole list.
bool _matches_selected_wallpaper(const QString &selected_type, const QString &selected_value,
                                 const QString &card_norm_path)
{
    return WallpaperSelectionMatcher(selected_type, selected_value).matches(card_norm_path);
}

// With 10 cards in 4 columns, 5 goes to 6, 4, 9 and 1 for Right, Left, Down and Up. Moves stop at
// the ends instead of wrapping: Down from 8 lands on the last card, 9, and Up from 2 lands on 0,
// so a step may change the column. An empty list gives -1.
int wallpaper_arrow_target(int key, int current, int count, int cols)
{
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return -1;
    if (count <= 0)
        return -1;
    // With nothing active, whichever arrow is pressed picks the first card.
    if (current < 0)
        return 0;
    cols = std::max(1, cols);
    switch (key) {
    case Qt::Key_Right:
        return std::min(count - 1, current + 1);
    case Qt::Key_Left:
        return std::max(0, current - 1);
    case Qt::Key_Down:
        return std::min(count - 1, current + cols);
    // Up is what remains, since other keys were turned away at the top.
    default:
        return std::max(0, current - cols);
    }
}

// ---- the view ---------------------------------------------------------------------

WallpaperGridView::WallpaperGridView(const QList<std::pair<QString, QString>> &pictures, int cols,
                                     WallpaperSelectCallback on_select, QWidget *parent)
    : QWidget(parent)
    , m_cols(std::max(1, cols))
    , m_on_select(std::move(on_select))
{
    setStyleSheet(QStringLiteral("background: transparent;"));
    set_pictures(pictures);
}

void WallpaperGridView::set_pictures(const QList<std::pair<QString, QString>> &pictures)
{
    // Cards must leave their entries before the entries are cleared. The entries hold the pointers
    // to cards in use, so a card left there would stay visible in the view but could not be handed
    // out again.
    for (int i = m_bound_first; i < std::min(m_bound_end, count()); ++i)
        release_card(i);
    // An empty range keeps the next place_cards from releasing entries of the new list by the old
    // list's indexes.
    m_bound_first = m_bound_end = 0;
    m_entries.clear();
    m_entries.reserve(static_cast<std::size_t>(pictures.size()));
    for (const auto &[title, path] : pictures) {
        Entry entry;
        entry.path = path;
        entry.title = title;
        entry.norm_path = CompactWallpaperCard::normalised_path(path);
        m_entries.push_back(std::move(entry));
    }
    // Rounds up: 10 pictures in 4 columns make (10 + 3) / 4 = 3 rows, with two gaps between them.
    const int rows = (count() + m_cols - 1) / m_cols;
    // Covers the rows without cards as well. The scroll area does not shrink the view below this
    // height, so it gives the scroll bar its range.
    setMinimumHeight(rows == 0 ? 0
                               : kMarginTop + kMarginBottom + rows * CompactWallpaperCard::kHeight
                                     + (rows - 1) * kSpacing);
    apply_selection(m_selected_type, m_selected_value);
}

// The index is not checked. The reference points into the entry and lasts until set_pictures
// replaces the list. A flag marks the caption as made, so one that comes out empty is not worked
// out again.
const QString &WallpaperGridView::label(int index) const
{
    const Entry &entry = m_entries[static_cast<std::size_t>(index)];
    if (!entry.label_made) {
        entry.label = _clean_wallpaper_label(entry.title, picture_file_name(entry.path));
        entry.label_made = true;
    }
    return entry.label;
}

// Several entries can be active, since a program picture matches by file name in more than one
// folder; the first is where the arrow keys start.
int WallpaperGridView::first_active() const
{
    for (int i = 0; i < count(); ++i) {
        if (m_entries[static_cast<std::size_t>(i)].active)
            return i;
    }
    return -1;
}

// Walks the whole list, but repaints just the cards in use; an entry without a card passes its
// mark on in place_card. set_pictures hands in the kept members themselves, which makes the two
// assignments self-assignments, and QString allows those.
void WallpaperGridView::apply_selection(const QString &selected_type, const QString &selected_value)
{
    m_selected_type = selected_type;
    m_selected_value = selected_value;
    const WallpaperSelectionMatcher matcher(m_selected_type, m_selected_value);
    for (Entry &entry : m_entries) {
        entry.active = matcher.matches(entry.norm_path);
        if (entry.card)
            entry.card->set_active(entry.active);
    }
}

CompactWallpaperCard *WallpaperGridView::card(int index) const
{
    return index >= 0 && index < count() ? m_entries[static_cast<std::size_t>(index)].card : nullptr;
}

QList<CompactWallpaperCard *> WallpaperGridView::built_cards() const
{
    QList<CompactWallpaperCard *> cards;
    for (int i = m_bound_first; i < std::min(m_bound_end, count()); ++i) {
        if (CompactWallpaperCard *held = m_entries[static_cast<std::size_t>(i)].card)
            cards.append(held);
    }
    return cards;
}

// An even share of the width left after margins and gaps, but no narrower than a card. For 4
// columns at width 834 that is 834 - 6 - 8 - 30 = 790, so 197 each unless a card is wider.
int WallpaperGridView::column_width() const
{
    const int free = width() - kMarginLeft - kMarginRight - (m_cols - 1) * kSpacing;
    return std::max(CompactWallpaperCard::kWidth, free / m_cols);
}

// In 4 columns index 9 sits in row 2, column 1. The card keeps its fixed size at the left of its
// column, so a wider view spreads the cards apart instead of stretching them.
QRect WallpaperGridView::cell_rect(int index) const
{
    const int row = index / m_cols;
    const int col = index % m_cols;
    return {kMarginLeft + col * (column_width() + kSpacing), kMarginTop + row * (CompactWallpaperCard::kHeight + kSpacing),
            CompactWallpaperCard::kWidth, CompactWallpaperCard::kHeight};
}

// Both ends are inclusive, and the gap below a row counts as part of that row. A band starting
// above the grid is cut to row 0; the last row is not held to the list's length, which place_cards
// does.
std::pair<int, int> WallpaperGridView::rows_meeting(int top, int bottom) const
{
    const int pitch = CompactWallpaperCard::kHeight + kSpacing;
    const int first_row = std::max(0, (top - kMarginTop) / pitch);
    const int last_row = std::max(first_row, (bottom - kMarginTop) / pitch);
    return {first_row, last_row};
}

void WallpaperGridView::build_rows_in(int top, int bottom)
{
    place_cards(top, bottom, top, bottom);
}

void WallpaperGridView::show_view(int top, int height)
{
    const int pitch = CompactWallpaperCard::kHeight + kSpacing;
    // The shown band ends at its last pixel, hence the -1. A height of 0 counts as 1, so the band
    // does not end above its start.
    place_cards(top - pitch, top + height + pitch, top, top + std::max(1, height) - 1);
}

void WallpaperGridView::place_cards(int band_top, int band_bottom, int shown_top, int shown_bottom)
{
    const auto [first_row, last_row] = rows_meeting(band_top, band_bottom);
    const int first = std::min(count(), first_row * m_cols);
    const int end = std::min(count(), (last_row + 1) * m_cols);
    // Released first, so the rows coming in find these cards among the spares. In 4 columns,
    // moving from rows 0-3 to rows 1-4 frees the cards of entries 0-3 for entries 16-19 and makes
    // no new ones.
    for (int i = m_bound_first; i < std::min(m_bound_end, count()); ++i) {
        if (i < first || i >= end)
            release_card(i);
    }
    m_bound_first = first;
    m_bound_end = end;
    // The rows on screen first, top down, then those below and those above:
    // the order their thumbnails are made in.
    const auto [shown_first, shown_last] = rows_meeting(shown_top, shown_bottom);
    // The clamps keep the shown part inside [first, end), so the three loops below visit each
    // entry of the band once. With first 4, end 20 and rows 2-3 on screen, entries 8-15 get ranks
    // 0-7, 16-19 get 8-11 and 4-7 get 12-15.
    const int shown_begin = std::clamp(shown_first * m_cols, first, end);
    const int shown_end = std::clamp((shown_last + 1) * m_cols, shown_begin, end);
    int rank = 0;
    for (int i = shown_begin; i < shown_end; ++i)
        place_card(i, rank++);
    for (int i = shown_end; i < end; ++i)
        place_card(i, rank++);
    for (int i = first; i < shown_begin; ++i)
        place_card(i, rank++);
}

void WallpaperGridView::place_card(int index, int rank)
{
    Entry &entry = m_entries[static_cast<std::size_t>(index)];
    // A card that stays in the band keeps its picture and place; just its turn in the thumbnail
    // order changes.
    if (entry.card) {
        entry.card->set_rank(rank);
        return;
    }
    CompactWallpaperCard *card = nullptr;
    if (m_spares.empty()) {
        // The view is the card's parent and owns it; entries and spares hold plain pointers. The
        // click is connected once, here, and stays connected when the card is reused for another
        // picture.
        card = new CompactWallpaperCard(label(index), entry.path, entry.active, this);
        ++m_cards_made;
        // The card reports its current picture; the entry is looked up then.
        connect(card, &CompactWallpaperCard::clicked, this, [this, card] {
            for (int i = m_bound_first; i < std::min(m_bound_end, count()); ++i) {
                if (m_entries[static_cast<std::size_t>(i)].card == card) {
                    choose(i);
                    return;
                }
            }
        });
    } else {
        card = m_spares.back();
        m_spares.pop_back();
        card->show_picture(label(index), entry.path, entry.active);
    }
    entry.card = card;
    card->setGeometry(cell_rect(index));
    card->show();
    if (card->load_thumbnail(rank))
        ++m_thumbnail_requests;
}

// An entry without a card is left alone, so a range can be released without checking it first.
void WallpaperGridView::release_card(int index)
{
    Entry &entry = m_entries[static_cast<std::size_t>(index)];
    if (!entry.card)
        return;
    entry.card->hide();
    entry.card->release();
    m_spares.push_back(entry.card);
    entry.card = nullptr;
}

void WallpaperGridView::choose(int index)
{
    // The active mark does not move here; it changes when the callback's owner calls
    // apply_selection.
    if (index < 0 || index >= count() || !m_on_select)
        return;
    // Copies: the callback may rebuild what the references point into.
    const QString path = file_path(index);
    const QString caption = label(index);
    m_on_select(path, caption);
}

void WallpaperGridView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Moves the cards in use. The others need nothing, since place_card works out their cell when
    // they are handed out.
    for (int i = m_bound_first; i < std::min(m_bound_end, count()); ++i) {
        if (CompactWallpaperCard *built = m_entries[static_cast<std::size_t>(i)].card)
            built->setGeometry(cell_rect(i));
    }
}

// ---- keys -----------------------------------------------------------------------

WallpaperArrowNavFilter::WallpaperArrowNavFilter(QScrollArea *scroll_area, WallpaperGridView *grid, int cols,
                                                 WallpaperSelectCallback on_select)
    : QObject(scroll_area)
    , m_scroll(scroll_area)
    , m_grid(grid)
    , m_cols(std::max(1, cols))
    , m_on_select(std::move(on_select))
{
    setObjectName(QStringLiteral("_arrow_nav_filter"));
}

bool WallpaperArrowNavFilter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || m_grid->count() == 0)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    // The start is read from the active marks at each press, so the walk advances only when the
    // callback leads to apply_selection.
    const int target = wallpaper_arrow_target(key, m_grid->first_active(), m_grid->count(), m_cols);
    if (target < 0)
        return false;
    // The callback may destroy the grid. The grid lives inside the scroll area, so while it is
    // still there m_scroll can be used as well.
    const QPointer<WallpaperGridView> grid(m_grid);
    if (m_on_select)
        m_on_select(QString(m_grid->file_path(target)), QString(m_grid->label(target)));
    if (grid) {
        const QRect cell = grid->cell_rect(target);
        // Margins of half a cell plus 10 bring the whole card into view with a small rim. The
        // scrolling this causes runs show_view, which gives the target a card if it had none.
        m_scroll->ensureVisible(cell.center().x(), cell.center().y(), cell.width() / 2 + 10, cell.height() / 2 + 10);
    }
    // Consumes the key, so the scroll area does not scroll by it a second time.
    return true;
}

// ---- the scroll area ------------------------------------------------------------

QScrollArea *_build_wallpaper_grid_scroll(QDialog *parent_dialog, const QString &selected_type,
                                          const QString &selected_value, WallpaperSelectCallback on_select, int cols)
{
    cols = std::max(1, cols);
    auto *scroll = new QScrollArea(parent_dialog);
    scroll->setFixedHeight(176);
    scroll->verticalScrollBar()->setStyleSheet(FLUENT_SCROLLBAR_STYLESHEET);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFocusPolicy(Qt::StrongFocus);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; border: 1px solid rgba(255, 255, 255, 0.08); border-radius: 8px; }"));

    // The callback is copied here because the key filter below takes the original by move.
    auto *view = new WallpaperGridView({}, cols, on_select);
    // Set while the list is still empty: the view keeps the choice and set_pictures applies it
    // when the pictures come.
    view->apply_selection(selected_type, selected_value);
    scroll->setWidget(view);
    // The rows on screen, and one more on either side so that scrolling
    // shows cards at once; the rest hold none.
    const auto build_visible = [scroll, view](int height) {
        view->show_view(scroll->verticalScrollBar()->value(), height);
    };
    const auto build_in_viewport = [scroll, build_visible] { build_visible(scroll->viewport()->height()); };
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, view, build_in_viewport);
    // The range can change while the value stays put, as when the view or the viewport changes
    // height, and other rows may then be on screen.
    QObject::connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, view, build_in_viewport);
    fill_when_listed(parent_dialog, view, [scroll, view, build_visible](const QList<BuiltInWallpaper> &pictures) {
        // This leaves the rows without cards, and with the bar still at 0 no valueChanged would
        // follow to fill them, so they are built right after.
        view->set_pictures(pictures);
        // Before the first layout the viewport is not yet its final size.
        build_visible(scroll->height());
    });

    auto *filter = new WallpaperArrowNavFilter(scroll, view, cols, std::move(on_select));
    scroll->installEventFilter(filter);
    scroll->viewport()->installEventFilter(filter);
    return scroll;
}

// Null for a null scroll area and for one that holds another kind of widget.
WallpaperGridView *wallpaper_grid_view(const QScrollArea *scroll)
{
    return scroll ? qobject_cast<WallpaperGridView *>(scroll->widget()) : nullptr;
}

} // namespace kestrune::ui::dialogs
