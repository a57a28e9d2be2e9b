/*
 * Presents an ImportReview to Qt's item views and keeps no state of its own beyond the shared
 * pointer. review_row turns a row's place into colour, size and indent, and data hands out parts
 * of that along with the text and the tick. Ticks go through setData straight into the shared
 * review, so each holder of that pointer sees them. setData relies on flags, and flags on is_box,
 * to tell which rows take a tick.
 */
#include "ui/dialogs/sharing/import_review_model.h"

#include <QFont>

namespace kestrune::ui::dialogs {

namespace {

const QColor kNewColour(QStringLiteral("#34D399"));
const QColor kExistingColour(QStringLiteral("#60A5FA"));
const QColor kNoteColour(QStringLiteral("#FBBF24"));
const QColor kPlainColour(QStringLiteral("#E2E8F0"));
const QColor kRemoveColour(QStringLiteral("#FCA5A5"));
const QColor kRemoveHeading(QStringLiteral("#F87171"));
const QColor kMatchColour(QStringLiteral("#94A3B8"));

} // namespace

ImportReviewModel::ImportReviewModel(const QList<core::WorkspaceDiff> &diffs, QObject *parent)
    : ImportReviewModel(ImportReview::lay_out(diffs), parent)
{
}

// Replaces a null review with an empty one, so m_review is never null and the other methods use it
// unchecked.
ImportReviewModel::ImportReviewModel(std::shared_ptr<ImportReview> review, QObject *parent)
    : QAbstractListModel(parent)
    , m_review(review ? std::move(review) : ImportReview::lay_out({}))
{
}

// Needs a row in range: place() indexes without a check of its own, which is why data() tests the
// row first.
ImportReviewModel::ReviewRow ImportReviewModel::review_row(int row) const
{
    const ImportReview::Place place = m_review->place(row);
    const bool is_new = m_review->diffs().at(place.diff).status == QLatin1String("NEW");
    ReviewRow shown;
    shown.kind = place.kind;
    shown.diff = place.diff;
    shown.list = place.list;
    shown.key = place.key;
    shown.first_in_card = place.first_in_card;
    shown.last_in_card = place.last_in_card;
    shown.checked = is_box(row) && m_review->checked(row);
    switch (place.kind) {
    case Kind::Workspace:
        shown.colour = is_new ? kNewColour : kExistingColour;
        shown.font_px = 13;
        shown.bold = true;
        shown.indent = 4;
        break;
    case Kind::Note:
        shown.colour = place.wallpaper_note ? kNoteColour : kMatchColour;
        shown.font_px = place.wallpaper_note ? 11 : 12;
        shown.indent = 24;
        break;
    case Kind::Heading:
        shown.colour = place.list == List::Add ? kNewColour : place.list == List::Update ? kExistingColour : kRemoveHeading;
        shown.font_px = 11;
        shown.bold = true;
        shown.indent = 16;
        break;
    case Kind::Entry:
        // A removal is red whatever its target; among the others, Program and Network targets
        // share the amber of the wallpaper note. The font stays at the default 12 pixels, not
        // bold.
        shown.colour = place.list == List::Remove                              ? kRemoveColour
                       : m_review->risk(row) == ImportReview::Risk::None ? kPlainColour
                                                                               : kNoteColour;
        shown.indent = is_new ? 22 : 24;
        break;
    }
    return shown;
}

int ImportReviewModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : m_review->row_count();
}

QVariant ImportReviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // The painter wraps a long name or path inside the card: the row
        // shows its whole text, and needs no tip.
        return row_text(index.row());
    case Qt::ForegroundRole:
        return review_row(index.row()).colour;
    case Qt::FontRole: {
        const ReviewRow row = review_row(index.row());
        QFont font;
        font.setPixelSize(row.font_px);
        font.setBold(row.bold);
        return font;
    }
    case Qt::CheckStateRole:
        if (is_box(index.row()))
            return m_review->checked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    default:
        return QVariant();
    }
}

bool ImportReviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    // Only the value of Qt::Checked, 2, ticks the box. A bool true converts to 1 and would untick
    // it, so pass a Qt::CheckState.
    m_review->set_checked(index.row(), value.toInt() == Qt::Checked);
    // One row is enough: ticking a workspace leaves the boxes of its entries as they are.
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ImportReviewModel::flags(const QModelIndex &index) const
{
    // Notes and headings are only painted: the keyboard and the mouse pass
    // over them to the boxes.
    if (!index.isValid() || !is_box(index.row()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

bool ImportReviewModel::is_box(int row) const
{
    // Tested before place() is asked, so a row such as -1 gives false here.
    if (row < 0 || row >= rowCount())
        return false;
    const Kind kind = m_review->place(row).kind;
    return kind == Kind::Workspace || kind == Kind::Entry;
}

} // namespace kestrune::ui::dialogs
