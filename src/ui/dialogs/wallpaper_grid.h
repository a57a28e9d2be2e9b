#pragma once

// The editor's scrolling grid of picture cards: one card per listed picture,
// the cards of the chosen background marked active, and the arrow keys
// walking the choice through the grid.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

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

// Walks the active card with the arrow keys. Installed on the scroll area
// and its viewport, so the keys work whichever holds the focus. Reads the
// grid's own card list at every key press.
class WallpaperArrowNavFilter : public QObject
{
    Q_OBJECT

public:
    WallpaperArrowNavFilter(QScrollArea *scroll_area, const QList<CompactWallpaperCard *> *cards, int cols,
                            WallpaperSelectCallback on_select);

    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    QScrollArea *m_scroll;
    const QList<CompactWallpaperCard *> *m_cards;
    int m_cols;
    WallpaperSelectCallback m_on_select;
};

// The index an arrow key moves to from `current` (-1: none active) among
// `count` cards in `cols` columns; -1 for a key that is no arrow.
int wallpaper_arrow_target(int key, int current, int count, int cols);

// Builds the grid, appending every card to `cards_out` (which must outlive
// the returned scroll area's filter: the dialog's own list). Thumbnails are
// loaded off the GUI thread by a loader owned by the scroll area.
QScrollArea *_build_wallpaper_grid_scroll(QDialog *parent_dialog, QList<CompactWallpaperCard *> &cards_out,
                                          const QString &selected_type, const QString &selected_value,
                                          WallpaperSelectCallback on_select, int cols = 4);

} // namespace kestrune::ui::dialogs
