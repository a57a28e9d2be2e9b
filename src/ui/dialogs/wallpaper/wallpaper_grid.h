#pragma once

// The editor's scrolling grid of picture cards: one entry per listed
// picture, the entries of the chosen background marked active, and the arrow
// keys walking the choice through the grid. Cards are painted widgets held
// only by the rows near the view: a card whose row leaves is handed to a row
// coming in, so a list of thousands of pictures opens as fast as one of a
// dozen and holds no more cards or pictures while scrolled. Thumbnails are
// made off the GUI thread, the rows on screen first.

#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QDialog;
class QScrollArea;

namespace kestrune::ui::dialogs {

class CompactWallpaperCard;

// Called with a picture's path and caption when the user chooses it.
using WallpaperSelectCallback = std::function<void(const QString &file_path, const QString &label)>;

// Whether a card (its path in CompactWallpaperCard::normalised_path form)
// shows the chosen background: only for "IMAGE", by the whole path, or by a
// program picture's file name wherever that lies.
bool _matches_selected_wallpaper(const QString &selected_type, const QString &selected_value,
                                 const QString &card_norm_path);

// The same rule with the chosen background worked out once, for walking
// many cards.
class WallpaperSelectionMatcher
{
public:
    WallpaperSelectionMatcher(const QString &selected_type, const QString &selected_value);
    bool matches(const QString &card_norm_path) const;

private:
    bool m_image = false;
    QString m_norm_value;
    QString m_builtin_name;
};

// The index an arrow key moves to from `current` (-1: none active) among
// `count` cards in `cols` columns; -1 for a key that is no arrow.
int wallpaper_arrow_target(int key, int current, int count, int cols);

class WallpaperGridView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kSpacing = 10;
    static constexpr int kMarginLeft = 6;
    static constexpr int kMarginTop = 6;
    static constexpr int kMarginRight = 8;
    static constexpr int kMarginBottom = 6;

    WallpaperGridView(const QList<std::pair<QString, QString>> &pictures, int cols, WallpaperSelectCallback on_select,
                      QWidget *parent = nullptr);

    int count() const { return static_cast<int>(m_entries.size()); }
    int columns() const { return m_cols; }
    const QString &file_path(int index) const { return m_entries[static_cast<std::size_t>(index)].path; }
    // The caption, worked out when first asked for: most entries of a long
    // list are never on screen.
    const QString &label(int index) const;
    bool is_active(int index) const { return m_entries[static_cast<std::size_t>(index)].active; }
    // The first active entry in grid order, or -1.
    int first_active() const;
    // Marks every entry (and its card, when built) by the matching rule,
    // and keeps the choice for pictures listed later.
    void apply_selection(const QString &selected_type, const QString &selected_value);
    // Replaces the listed pictures, (title, path) pairs, marked by the kept
    // choice; the cards go back to the spares until build_rows_in or
    // show_view hands them out again.
    void set_pictures(const QList<std::pair<QString, QString>> &pictures);
    // The card of an entry, or null when its row has none.
    CompactWallpaperCard *card(int index) const;
    // The cards the rows hold, in grid order.
    QList<CompactWallpaperCard *> built_cards() const;
    // Every card made, held by a row or spare.
    int cards_made() const { return m_cards_made; }
    // Thumbnails asked of the queue, for tests and benchmarks.
    int thumbnail_requests() const { return m_thumbnail_requests; }
    // Where an entry's card sits in the view.
    QRect cell_rect(int index) const;
    // Gives cards to the rows that meet the band from `top` to `bottom` of
    // the view and takes them from the others.
    void build_rows_in(int top, int bottom);
    // The same for a view showing `height` pixels from `top`, with a row to
    // spare on either side; the rows on screen get their thumbnails first.
    void show_view(int top, int height);
    // Chooses an entry as a click on its card would.
    void choose(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Entry
    {
        QString path;
        QString title;
        mutable QString label;
        mutable bool label_made = false;
        QString norm_path;
        bool active = false;
        CompactWallpaperCard *card = nullptr;
    };

    // Cards for the rows that meet [band_top, band_bottom]; the thumbnails
    // of the rows meeting [shown_top, shown_bottom] are asked first.
    void place_cards(int band_top, int band_bottom, int shown_top, int shown_bottom);
    // The rows from `first` to `last` that meet a band of the view.
    std::pair<int, int> rows_meeting(int top, int bottom) const;
    // Gives an entry a card, a spare one when there is; `rank` orders its
    // thumbnail among those still to come.
    void place_card(int index, int rank);
    void release_card(int index);
    int column_width() const;

    std::vector<Entry> m_entries;
    std::vector<CompactWallpaperCard *> m_spares;
    // The entries that may hold a card.
    int m_bound_first = 0;
    int m_bound_end = 0;
    int m_cards_made = 0;
    int m_thumbnail_requests = 0;
    QString m_selected_type;
    QString m_selected_value;
    int m_cols;
    WallpaperSelectCallback m_on_select;
};

// Walks the active entry with the arrow keys. Installed on the scroll area
// and its viewport, so the keys work whichever holds the focus.
class WallpaperArrowNavFilter : public QObject
{
    Q_OBJECT

public:
    WallpaperArrowNavFilter(QScrollArea *scroll_area, WallpaperGridView *grid, int cols,
                            WallpaperSelectCallback on_select);

    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    QScrollArea *m_scroll;
    WallpaperGridView *m_grid;
    int m_cols;
    WallpaperSelectCallback m_on_select;
};

// Builds the grid in a scroll area parented to `parent_dialog`; the view is
// the scroll area's widget (wallpaper_grid_view()).
QScrollArea *_build_wallpaper_grid_scroll(QDialog *parent_dialog, const QString &selected_type,
                                          const QString &selected_value, WallpaperSelectCallback on_select,
                                          int cols = 4);

WallpaperGridView *wallpaper_grid_view(const QScrollArea *scroll);

} // namespace kestrune::ui::dialogs
