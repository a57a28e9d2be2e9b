#pragma once

// How the import review paints its rows. Each workspace is a card and each
// row paints its own slice of it, so a card of thousands of items costs
// only the rows on screen; the check boxes are painted as the window's
// sheet draws a check box, without a widget per row. A text longer than its
// row's width goes on over more lines, broken between words and inside a
// long name or path only where no break between words fits: every row
// shows its whole text at any width of the list.

#include <QAbstractItemDelegate>
#include "ui/dialogs/sharing/import_review_lines.h"

#include <QFont>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QRect>
#include <QStringList>

#include <vector>

class QTextLayout;

namespace kestrune::ui::dialogs {

class ImportReviewModel;

class ImportReviewDelegate : public QAbstractItemDelegate
{
public:
    // Where a row's parts lie, in the coordinates of the row's rectangle.
    struct Places
    {
        // The whole card; it reaches past the row where the card goes on.
        QRect card;
        // The row's place in the card's column: a box or a label.
        QRect content;
        // A box's indicator (16 px inside its 2 px border), text and the
        // part a click or the focus ring covers; empty for a label.
        QRect indicator;
        QRect text;
        QRect focus;
    };

    ImportReviewDelegate(const ImportReviewModel *model, QWidget *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    Places places(const QRect &rect, int row) const;
    // The lines of the row's text as painted in `places`, first to last.
    QStringList shown_lines(int row, const Places &places) const;

private:
    const QFont &font_of(int row) const;
    // The width the row's text has in a row `row_width` wide, and the
    // height it takes there; a width below 0 counts one line.
    int text_width(int row, int row_width) const;
    int text_height(int row, int width) const;
    int content_height(int row, int row_width) const;
    // The text's width on one line, measured once per row.
    int natural_width(int row) const;

    // The row's text broken into lines of `width`, one line step apart,
    // each aligned to the side the list reads from.
    void lay_out_text(QTextLayout &layout, int row, int width) const;
    void paint_card(QPainter *painter, const QRect &card) const;
    void paint_indicator(QPainter *painter, const QRect &indicator, bool checked, bool hovered) const;

    const ImportReviewModel *m_model;
    // The four faces the rows use: 13 px bold, 12 px, 11 px, 11 px bold;
    // the height of a line of each and the distance from line to line.
    QFont m_fonts[4];
    int m_heights[4] = {};
    int m_line_steps[4] = {};
    // Per face, the lines a text takes, told from its characters' advances.
    ReviewLineCount m_line_counts[4];
    // Per row, -1 until measured: a row's focus ring is as wide as its text.
    mutable std::vector<int> m_natural_widths;
    QIcon m_tick;
    QPersistentModelIndex m_pressed;
};

} // namespace kestrune::ui::dialogs
