#pragma once

// The rows of the import review over the analysed diffs, which it holds
// without a copy: per workspace the first row of its card and what the
// card shows, and one byte a row for its box and its target's risk. A
// row's text is made only when it is shown, so a file of a hundred
// thousand rows costs a few bytes a row beyond the diffs themselves.
//
// Laid out on the worker that analysed the file (nothing here touches a
// widget), then handed whole to the window on the GUI thread.

#include "core/sharing/backup.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace kestrune::core {
class DatabaseManager;
struct ImportRead;
class WorkWatch;
}

namespace kestrune::ui::dialogs {

class ImportReview
{
public:
    enum class Kind { Workspace, Note, Heading, Entry };
    enum class List { None, Add, Update, Remove };
    enum class Risk : quint8 { None, Program, Network };

    // What stands at one row.
    struct Place
    {
        int diff = -1;
        Kind kind = Kind::Note;
        List list = List::None;
        // The position in `to_add`/`to_update`, or the local item id.
        qint64 key = -1;
        bool first_in_card = false;
        bool last_in_card = false;
        // Which note a note row is.
        bool wallpaper_note = false;
    };

    // Lays the cards out in the order of `diffs`; nothing when `watch`
    // asks to stop meanwhile (it is looked at every thousand rows).
    static std::shared_ptr<ImportReview> lay_out(QList<core::WorkspaceDiff> diffs, core::WorkWatch *watch = nullptr);

    const QList<core::WorkspaceDiff> &diffs() const { return m_diffs; }
    int row_count() const { return int(m_marks.size()); }
    int card_count() const { return int(m_cards.size()); }

    Place place(int row) const;
    bool checked(int row) const { return m_marks[size_t(row)] & kChecked; }
    void set_checked(int row, bool on);
    Risk risk(int row) const { return Risk((m_marks[size_t(row)] & kRiskBits) >> kRiskShift); }
    // The row's text, as the file and the analysis give it.
    QString text(int row) const;
    // The same as the window paints it: each name and note in an isolate
    // of its own direction and each path in a left-to-right one, so that
    // neither their letters nor a direction mark in someone's name can
    // reorder the rest of the row (a path read backwards, a tag moved).
    QString shown_text(int row) const;
    // The row of a box: a workspace's (list None) or one of its items'; -1
    // when there is none.
    int row_of(int diff, List list, qint64 key) const;
    // Every workspace with all four keys, from the boxes as they are.
    core::ImportSelections selections() const;

private:
    // Sixteen bytes a workspace: a file may bring a hundred thousand.
    struct Card
    {
        int first_row = 0;
        int rows = 0;
        // The positions in `to_remove` of the entries with an id (only
        // those get a box) when some have none: an index into
        // m_removable; -1 when every entry has one.
        int removable = -1;
        bool is_new = false;
        bool wallpaper_note = false;
        bool match_note = false;
    };
    static constexpr quint8 kChecked = 1;
    static constexpr int kRiskShift = 1;
    static constexpr quint8 kRiskBits = 3 << kRiskShift;

    bool lay_out_card(int index, core::WorkWatch *watch);
    QString composed_text(int row, bool isolated) const;
    void add_entries(const nlohmann::ordered_json &entries, core::WorkWatch *watch, bool &stopped);
    // The card holding `row`.
    int card_of(int row) const;
    // The row of a card's first entry of `list`; -1 when it has none.
    int first_entry_row(int index, List list) const;
    // The removals with a box: how many, and the position in `to_remove`
    // of the n-th.
    int removal_count(int index) const;
    int removal_position_at(int index, int n) const;
    // The position in `to_remove` of a removal's row.
    int removal_position(int index, int row) const;
    qint64 remove_id(int diff, int position) const;

    QList<core::WorkspaceDiff> m_diffs;
    std::vector<Card> m_cards;
    std::vector<std::vector<int>> m_removable;
    std::vector<quint8> m_marks;
};

// The worker's step after the read of a file to import: the analysis,
// which takes the document apart, and the rows of its review, left in
// `read.prepared` as a std::shared_ptr<ImportReview>; null when the file
// gave nothing to review or the watch stopped the work.
void prepare_import_review(const std::shared_ptr<core::DatabaseManager> &db, const QString &path,
                           core::ImportRead &read, core::WorkWatch *watch);
// What that step left in a read; null when it found nothing or did not run.
std::shared_ptr<ImportReview> prepared_import_review(const core::ImportRead &read);

} // namespace kestrune::ui::dialogs
