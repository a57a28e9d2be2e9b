#pragma once

// The rows of the import review: per incoming workspace its own box, its
// notes and headings, and one box per desktop item to add, update or
// remove. A file may bring many thousands of items, so the rows are a
// model painted by one view, over an ImportReview that keeps a few bytes a
// row: only the rows on screen cost anything.

#include "core/sharing/backup.h"
#include "ui/dialogs/sharing/import_review_rows.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>

#include <memory>

namespace kestrune::ui::dialogs {

class ImportReviewModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using Kind = ImportReview::Kind;
    using List = ImportReview::List;

    // How one row looks, all but its text (see row_text).
    struct ReviewRow
    {
        Kind kind = Kind::Note;
        QColor colour;
        int font_px = 12;
        bool bold = false;
        // The left padding inside the card's content, as the row's own
        // sheet gives it.
        int indent = 0;
        bool checked = false;
        int diff = -1;
        List list = List::None;
        // The position in `to_add`/`to_update`, or the local item id.
        qint64 key = -1;
        // Where the row stands in its workspace's card, for the painter.
        bool first_in_card = false;
        bool last_in_card = false;
    };

    // Lays the rows out here: for the few diffs a test or a small file has.
    explicit ImportReviewModel(const QList<core::WorkspaceDiff> &diffs, QObject *parent = nullptr);
    // Rows laid out already, on a worker; the review is shared, not copied.
    explicit ImportReviewModel(std::shared_ptr<ImportReview> review, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // The review the rows show, shared with the window that made it.
    const std::shared_ptr<ImportReview> &review() const { return m_review; }
    ReviewRow review_row(int row) const;
    QString row_text(int row) const { return m_review->text(row); }
    // The text as the window paints it (see ImportReview::shown_text).
    QString shown_text(int row) const { return m_review->shown_text(row); }
    int card_count() const { return m_review->card_count(); }
    // Whether the row is a check box (a workspace's or an item's).
    bool is_box(int row) const;
    // The row of a check box: a workspace (list None) or one of its items.
    int row_of(int diff, List list, qint64 key) const { return m_review->row_of(diff, list, key); }
    core::ImportSelections selections() const { return m_review->selections(); }

private:
    std::shared_ptr<ImportReview> m_review;
};

} // namespace kestrune::ui::dialogs
