#pragma once

// The editor's scrolling grid of picture cards: one entry per listed
// picture, the entries of the chosen background marked active, and the arrow
// keys walking the choice through the grid. Cards are painted widgets made
// only for the rows that come on screen, so a list of thousands of pictures
// opens as fast as one of a dozen; their thumbnails are made off the GUI
// thread.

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
class WallpaperThumbLoader;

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
    // choice; cards are made again by build_rows_in.
    void set_pictures(const QList<std::pair<QString, QString>> &pictures);
    // The built card of an entry, or null.
    CompactWallpaperCard *card(int index) const;
    // The built cards in grid order.
    QList<CompactWallpaperCard *> built_cards() const;
    // Where an entry's card sits in the view.
    QRect cell_rect(int index) const;
    // Builds the cards of the rows that meet the given band of the view.
    void build_rows_in(int top, int bottom);
    WallpaperThumbLoader *loader() const { return m_loader; }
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

    void build_card(int index);
    int column_width() const;

    std::vector<Entry> m_entries;
    QString m_selected_type;
    QString m_selected_value;
    int m_cols;
    WallpaperSelectCallback m_on_select;
    WallpaperThumbLoader *m_loader;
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
