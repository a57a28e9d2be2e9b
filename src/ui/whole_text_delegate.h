#pragma once

// An item view's cells in a right-to-left window, each text in an isolate:
// a size keeps its number before its unit, a date its year first, a path
// its leading slash, and a path cut at the cell's end shows its dots at the
// end a left-to-right reader looks for. In a left-to-right view the texts
// are shown as they are.

#include <QStyledItemDelegate>

namespace kestrune::ui {

// How a cell's text reads inside a right-to-left view.
enum class CellReading {
    // Names, sizes, types, dates: their first letter decides.
    OwnDirection,
    // Paths and web addresses: left to right whatever their letters.
    LeftToRight,
};

class WholeTextDelegate : public QStyledItemDelegate
{
public:
    explicit WholeTextDelegate(QObject *parent = nullptr, CellReading reading = CellReading::OwnDirection);

    // The text the cell of `index` shows in the view `option.widget`, before
    // the style cuts it to the cell's width.
    QString shown_text(const QStyleOptionViewItem &option, const QModelIndex &index) const;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    CellReading m_reading;
};

} // namespace kestrune::ui
