#include "ui/dialogs/sharing/import_review_view.h"

#include <QKeyEvent>
#include <QResizeEvent>

namespace kestrune::ui::dialogs {

ImportReviewView::ImportReviewView(QWidget *parent)
    : QListView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Rows differ in height (a card's first and last rows carry its
    // margins) and scroll by the pixel, as the content of a scroll area.
    setUniformItemSizes(false);
    // A long list is laid out a batch at a time between turns of the event
    // loop, so opening a review of many thousand rows never holds the
    // window up (each row counts the lines of its text); a list of two
    // thousand is laid out at once.
    setLayoutMode(QListView::Batched);
    setBatchSize(2048);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrap(false);
    // A hovered box lights its indicator.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
}

void ImportReviewView::keyPressEvent(QKeyEvent *event)
{
    // Keys that work the list show the focus ring, as a Tab does: the
    // current box must be visible to the one moving it.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Space:
        if (!window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            window()->setAttribute(Qt::WA_KeyboardFocusChange);
            viewport()->update();
        }
        break;
    default:
        break;
    }
    m_keyed = true;
    QListView::keyPressEvent(event);
    m_keyed = false;
}

void ImportReviewView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    if (!m_keyed || !current.isValid() || !isVisible())
        return;
    // A box reached by the keyboard comes into view with the heading or
    // note above it and the notes that close its card below it; the box
    // itself wins when they do not all fit.
    int first = current.row();
    while (first > 0 && !is_box(first - 1))
        --first;
    int last = current.row();
    while (last + 1 < model()->rowCount() && !is_box(last + 1))
        ++last;
    if (last != current.row())
        scrollTo(model()->index(last, 0));
    if (first != current.row())
        scrollTo(model()->index(first, 0));
    scrollTo(current);
}

void ImportReviewView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Word wrap stays off: the list would wait a tenth of a second before
    // laying the rows out again, and show them cut meanwhile.
    if (event->size().width() != event->oldSize().width())
        scheduleDelayedItemsLayout();
}

bool ImportReviewView::is_box(int row) const
{
    return model()->flags(model()->index(row, 0)) & Qt::ItemIsUserCheckable;
}

QModelIndex ImportReviewView::box_from(int row, int step) const
{
    const QAbstractItemModel *rows = model();
    if (!rows)
        return QModelIndex();
    for (; row >= 0 && row < rows->rowCount(); row += step) {
        if (is_box(row))
            return rows->index(row, 0);
    }
    return QModelIndex();
}

QModelIndex ImportReviewView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model() || model()->rowCount() == 0)
        return box_from(0, 1);
    const int last = model()->rowCount() - 1;
    QModelIndex next;
    switch (action) {
    case MoveDown:
    case MoveNext:
        next = box_from(current.row() + 1, 1);
        break;
    case MoveUp:
    case MovePrevious:
        next = box_from(current.row() - 1, -1);
        break;
    case MoveHome:
        next = box_from(0, 1);
        break;
    case MoveEnd:
        next = box_from(last, -1);
        break;
    case MovePageDown:
    case MovePageUp: {
        // A page as the list turns it, then the nearest box that way.
        const QModelIndex paged = QListView::moveCursor(action, modifiers);
        const int step = action == MovePageDown ? 1 : -1;
        const int from = paged.isValid() ? paged.row() : (step > 0 ? last : 0);
        next = box_from(from, step);
        if (!next.isValid())
            next = box_from(from, -step);
        break;
    }
    default:
        break;
    }
    return next.isValid() ? next : current;
}

} // namespace kestrune::ui::dialogs
