#pragma once

// One number for every style sheet that reaches a widget: its own, each
// parent's and the application's. A size kept for a widget is good only as
// long as this number stays the same.

#include <QApplication>
#include <QHash>
#include <QWidget>

namespace kestrune::ui {

inline size_t sheet_chain_hash(const QWidget &widget)
{
    size_t sheets = qHash(qApp->styleSheet());
    for (const QWidget *on = &widget; on; on = on->parentWidget())
        sheets = qHashMulti(sheets, on->styleSheet());
    return sheets;
}

} // namespace kestrune::ui
