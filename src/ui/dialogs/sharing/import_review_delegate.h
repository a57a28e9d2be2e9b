#pragma once

// How the import review paints its rows. Each workspace is a card and each
// row paints its own slice of it, so a card of thousands of items costs
// only the rows on screen; the check boxes are painted as the window's
// sheet draws a check box, without a widget per row.

#include <QAbstractItemDelegate>
#include <QFont>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QRect>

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
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    Places places(const QRect &rect, int row) const;

private:
    const QFont &font_of(int row) const;
    int content_height(int row) const;
    // The text as it fits its place, cut at the end when it does not.
    QString shown_text(int row, const Places &places) const;
    void paint_card(QPainter *painter, const QRect &card) const;
    void paint_indicator(QPainter *painter, const QRect &indicator, bool checked, bool hovered) const;

    const ImportReviewModel *m_model;
    // The four faces the rows use: 13 px bold, 12 px, 11 px, 11 px bold.
    QFont m_fonts[4];
    int m_heights[4] = {};
    QIcon m_tick;
    QPersistentModelIndex m_pressed;
};

} // namespace kestrune::ui::dialogs
