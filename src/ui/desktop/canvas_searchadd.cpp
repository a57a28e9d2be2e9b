// Results of the search-and-add dialog become desktop items.

#include "ui/desktop/canvas.h"

using namespace kestrune;

void KestruneCanvas::_open_search_add_dialog()
{
    // Arrives with the search-and-add dialog.
}

void KestruneCanvas::_on_search_items_added(const QList<std::tuple<QString, QString, QString>> &)
{
    // Arrives with the search-and-add dialog.
}

void KestruneCanvas::_on_search_item_added(const QString &, const QString &, const QString &)
{
    // Arrives with the search-and-add dialog.
}
