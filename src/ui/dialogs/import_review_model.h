#pragma once

// The rows of the import review: per incoming workspace its own box, its
// notes and headings, and one box per desktop item to add, update or
// remove. A file may bring thousands of items, so the rows are a model
// painted by one view: only the rows on screen cost anything.

#include "core/backup.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>

namespace kestrune::ui::dialogs {

class ImportReviewModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Kind { Workspace, Note, Heading, Entry };
    enum class List { None, Add, Update, Remove };

    struct ReviewRow
    {
        Kind kind = Kind::Note;
        QString text;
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

    explicit ImportReviewModel(const QList<core::WorkspaceDiff> &diffs, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QList<ReviewRow> &review_rows() const { return m_rows; }
    int card_count() const { return int(m_diffs.size()); }
    // Whether the row is a check box (a workspace's or an item's).
    bool is_box(int row) const;
    // The row of a check box: a workspace (list None) or one of its items.
    int row_of(int diff, List list, qint64 key) const;
    core::ImportSelections selections() const;

private:
    void add_new(int index, const core::WorkspaceDiff &diff);
    void add_existing(int index, const core::WorkspaceDiff &diff);
    void add_entries(int index, const nlohmann::ordered_json &entries, List list, const QString &mark);

    const QList<core::WorkspaceDiff> &m_diffs;
    QList<ReviewRow> m_rows;
};

} // namespace kestrune::ui::dialogs
