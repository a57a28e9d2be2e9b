/*
 * Turns the analysed diffs into numbered rows and the ticked rows back into an import selection.
 * lay_out pushes one mark byte per row, card by card, and place and first_entry_row later work out
 * from the same diffs what stands where, so the three must agree on the order of rows: workspace,
 * wallpaper note, match note, then a heading and entries for each list. Texts are composed on
 * request from the JSON entries. On the worker, prepare_import_review runs the analysis and the
 * layout and leaves the result in the read, where prepared_import_review picks it up.
 */
#include "ui/dialogs/sharing/import_review_rows.h"

#include "core/sharing/backup_values.h"
#include "core/sharing/import_file.h"
#include "core/sharing/import_risk.h"
#include "core/sharing/work_watch.h"
#include "core/text/bidi_isolation.h"

#include <algorithm>

namespace kestrune::ui::dialogs {

namespace {

using json = nlohmann::ordered_json;

// A value of the file shown as text; the review trusts the analysis but
// never fails on an odd value.
QString shown(const json &entry, const char *key, const QString &fallback)
{
    // A missing key and a JSON null both give the fallback.
    const auto found = entry.find(key);
    if (found == entry.end() || found->is_null())
        return fallback;
    return core::display_text(*found);
}

ImportReview::Risk risk_of(const json &entry)
{
    const QString risk = core::classify_import_target_risk(core::value_or(entry, "target_path", ""),
                                                           core::value_or(entry, "item_type", ""));
    // Any other answer of the classifier counts as None, so the result always fits the two risk
    // bits of a mark.
    return risk == QLatin1String("network")   ? ImportReview::Risk::Network
           : risk == QLatin1String("program") ? ImportReview::Risk::Program
                                              : ImportReview::Risk::None;
}

QString tag_of(ImportReview::Risk risk)
{
    switch (risk) {
    case ImportReview::Risk::Network:
        return QString::fromUtf8(" [Network Path \u2014 Blocked]");
    case ImportReview::Risk::Program:
        return QStringLiteral(" [Program/Script]");
    case ImportReview::Risk::None:
        break;
    }
    return QString();
}

// Someone's text without its line breaks: a row breaks its lines itself.
QString on_one_line(QString text)
{
    // Each break becomes one space, so the length stays the same and "\r\n" leaves two spaces.
    for (QChar &c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return text;
}

bool any_change(const core::WorkspaceDiff &diff)
{
    return !diff.to_add.empty() || !diff.to_update.empty() || !diff.to_remove.empty();
}

const json &entries_of(const core::WorkspaceDiff &diff, ImportReview::List list)
{
    // Whatever is neither Add nor Update gets the removals, None included, so callers rule None
    // out first.
    return list == ImportReview::List::Add ? diff.to_add : list == ImportReview::List::Update ? diff.to_update : diff.to_remove;
}

} // namespace

// A stopped layout is dropped whole and gives null, while an empty list of diffs gives a valid
// review without rows. The diffs are moved in before the first card because lay_out_card reads
// them from m_diffs.
std::shared_ptr<ImportReview> ImportReview::lay_out(QList<core::WorkspaceDiff> diffs, core::WorkWatch *watch)
{
    auto review = std::make_shared<ImportReview>();
    review->m_diffs = std::move(diffs);
    review->m_cards.reserve(size_t(review->m_diffs.size()));
    for (int i = 0; i < review->m_diffs.size(); ++i)
        if (!review->lay_out_card(i, watch))
            return nullptr;
    return review;
}

bool ImportReview::lay_out_card(int index, core::WorkWatch *watch)
{
    const core::WorkspaceDiff &diff = m_diffs.at(index);
    Card card;
    // Taken before this card pushes a mark: the number of marks so far is the number of its first
    // row.
    card.first_row = row_count();
    card.is_new = diff.status == QLatin1String("NEW");
    card.wallpaper_note = diff.wallpaper_warning && !diff.wallpaper_warning->isEmpty();
    card.match_note = !card.is_new && !any_change(diff);
    // Asked once per card as well, so a file of many tiny workspaces can be stopped without
    // relying on the count in add_entries.
    bool stopped = watch && watch->stopped();
    m_marks.push_back(kChecked);
    if (card.wallpaper_note)
        m_marks.push_back(0);
    if (card.is_new) {
        // A new workspace has no headings: its additions follow the notes directly, and place()
        // counts on that.
        add_entries(diff.to_add, watch, stopped);
    } else {
        if (card.match_note)
            m_marks.push_back(0);
        for (const json *entries : {&diff.to_add, &diff.to_update}) {
            if (entries->empty())
                continue;
            m_marks.push_back(0);
            add_entries(*entries, watch, stopped);
        }
        if (!diff.to_remove.empty()) {
            m_marks.push_back(0);
            std::vector<int> removable;
            // Entries without an integer id get no row, since remove_id() reads that id for each
            // removal row and would throw without it.
            for (size_t position = 0; position < diff.to_remove.size(); ++position) {
                const auto id = diff.to_remove[position].find("id");
                if (id != diff.to_remove[position].end() && id->is_number_integer())
                    removable.push_back(int(position));
            }
            // A zero mark is an unticked box without risk: nothing is removed unless the user
            // ticks it.
            m_marks.insert(m_marks.end(), removable.size(), 0);
            // The positions are kept only when some entry was skipped. With three removals and no
            // id on the middle one, {0, 2} is stored; with all ids present the n-th row is simply
            // position n.
            if (removable.size() != diff.to_remove.size()) {
                card.removable = int(m_removable.size());
                m_removable.push_back(std::move(removable));
            }
        }
    }
    card.rows = row_count() - card.first_row;
    m_cards.push_back(std::move(card));
    return !stopped;
}

void ImportReview::add_entries(const json &entries, core::WorkWatch *watch, bool &stopped)
{
    for (size_t position = 0; position < entries.size() && !stopped; ++position) {
        // Every incoming entry shows its risk, also in a new workspace: a
        // target on another machine starts unticked.
        const Risk risk = risk_of(entries[position]);
        // The lowest bit is the tick and the two above it the risk: a plain target gives 1, a
        // program 1 << 1 | 1 = 3, a network path 2 << 1 = 4, unticked.
        m_marks.push_back(quint8(quint8(risk) << kRiskShift | (risk == Risk::Network ? 0 : kChecked)));
        // Counts the rows of the whole review, not of this list. Once set, the flag also keeps the
        // card's later lists from being added.
        if (watch && m_marks.size() % 1000 == 0)
            stopped = watch->stopped();
    }
}

int ImportReview::card_of(int row) const
{
    // Every card has at least its workspace row, so first rows strictly rise and can be searched
    // by halves. With cards starting at 0, 5 and 9, row 7 finds the card at 9 and steps back to
    // the one at 5.
    const auto after = std::upper_bound(m_cards.begin(), m_cards.end(), row,
                                        [](int wanted, const Card &card) { return wanted < card.first_row; });
    return int(after - m_cards.begin()) - 1;
}

// Finds what a row is by walking its card in the order lay_out_card pushed the marks. The row must
// be in range. A Place starts out as a Note, so the note branches return without setting the kind.
ImportReview::Place ImportReview::place(int row) const
{
    Place place;
    place.diff = card_of(row);
    const Card &card = m_cards[size_t(place.diff)];
    const core::WorkspaceDiff &diff = m_diffs.at(place.diff);
    int offset = row - card.first_row;
    place.first_in_card = offset == 0;
    place.last_in_card = offset == card.rows - 1;
    if (offset == 0) {
        place.kind = Kind::Workspace;
        return place;
    }
    --offset;
    // The decrement runs only when the card has this note, so offset then counts from the row
    // after it.
    if (card.wallpaper_note && offset-- == 0) {
        place.wallpaper_note = true;
        return place;
    }
    if (card.is_new) {
        place.kind = Kind::Entry;
        place.list = List::Add;
        place.key = offset;
        return place;
    }
    if (card.match_note)
        return place;
    // Each non-empty list takes its heading plus its entries. With 2 additions and 3 updates,
    // offset 4 is past the additions, becomes 4 - 3 = 1, and is the first update, key 0.
    for (const List list : {List::Add, List::Update}) {
        const int count = int(entries_of(diff, list).size());
        if (count == 0)
            continue;
        if (offset == 0) {
            place.kind = Kind::Heading;
            place.list = list;
            return place;
        }
        if (offset <= count) {
            place.kind = Kind::Entry;
            place.list = list;
            place.key = offset - 1;
            return place;
        }
        offset -= count + 1;
    }
    place.list = List::Remove;
    if (offset == 0) {
        place.kind = Kind::Heading;
        return place;
    }
    place.kind = Kind::Entry;
    // The key of a removal is its item id, not a position. The position comes from the row itself,
    // because entries without an id have no row.
    place.key = remove_id(place.diff, removal_position(place.diff, row));
    return place;
}

qint64 ImportReview::remove_id(int diff, int position) const
{
    // Throws when the entry has no id, so only pass positions that were given a row.
    return m_diffs.at(diff).to_remove[size_t(position)].at("id").get<qint64>();
}

void ImportReview::set_checked(int row, bool on)
{
    quint8 &mark = m_marks[size_t(row)];
    // Touches the tick bit alone; the risk beside it must survive, as the row's tag and colour are
    // read from it.
    mark = on ? quint8(mark | kChecked) : quint8(mark & ~kChecked);
}

QString ImportReview::text(int row) const
{
    return composed_text(row, false);
}

QString ImportReview::shown_text(int row) const
{
    return composed_text(row, true);
}

// Builds both forms of a row's text. Only names, notes and paths from the data pass through own
// and path; the fixed wording stays outside the isolates. When not isolated, they keep their line
// breaks too.
QString ImportReview::composed_text(int row, bool isolated) const
{
    const auto own = [isolated](const QString &text) {
        return isolated ? core::isolate_own_direction(on_one_line(text)) : text;
    };
    const auto path = [isolated](const QString &text) {
        return isolated ? core::isolate_left_to_right(on_one_line(text)) : text;
    };
    const Place where = place(row);
    const core::WorkspaceDiff &diff = m_diffs.at(where.diff);
    const bool is_new = m_cards[size_t(where.diff)].is_new;
    switch (where.kind) {
    case Kind::Workspace: {
        if (!is_new)
            return QString::fromUtf8("\U0001F504 Workspace: ") + own(diff.resolved_name) + QString::fromUtf8(" \u2014 ")
                   + (any_change(diff) ? QStringLiteral("Updates available") : QStringLiteral("Already up to date"));
        QString text = QString::fromUtf8("\u2795 New Workspace: ") + own(diff.resolved_name) + QStringLiteral(" (")
                       + QString::number(diff.to_add.size()) + QStringLiteral(" items)");
        if (diff.resolved_name != diff.incoming_name)
            text += QStringLiteral("  [renamed from '") + own(diff.incoming_name) + QStringLiteral("' to avoid name clash]");
        return text;
    }
    case Kind::Note:
        if (!where.wallpaper_note)
            return QString::fromUtf8("\u2713 All items in this workspace match the file.");
        return QString::fromUtf8("\u26A0\uFE0F Note: ") + own(diff.wallpaper_warning.value_or(QString()))
               + (is_new ? QString::fromUtf8(" \u2014 using default background.")
                         : QString::fromUtf8(" \u2014 keeping your current wallpaper."));
    case Kind::Heading:
        return where.list == List::Add      ? QStringLiteral("Add to workspace:")
               : where.list == List::Update ? QStringLiteral("Update existing items:")
                                            : QStringLiteral("Not in file (tick to remove from your workspace, or "
                                                             "leave unticked to keep):");
    case Kind::Entry:
        break;
    }
    // For a removal where.key is an id and cannot index the array, so its position is looked up
    // from the row.
    const json &entry = where.list == List::Remove ? diff.to_remove[size_t(removal_position(where.diff, row))]
                                                   : entries_of(diff, where.list)[size_t(where.key)];
    const QString name = own(shown(entry, "name", QStringLiteral("Item")));
    const QString target = QStringLiteral("  (") + path(shown(entry, "target_path", QString())) + QLatin1Char(')');
    if (where.list == List::Remove)
        return QString::fromUtf8("\u2212 Remove '") + name + QLatin1Char('\'') + target;
    const QString tag = tag_of(risk(row));
    if (is_new)
        return QStringLiteral("+ Add '") + name + QLatin1Char('\'') + tag + target;
    return (where.list == List::Add ? QStringLiteral("+ ") : QStringLiteral("~ ")) + name + tag + target;
}

// Repeats the walk of place() from the other side. With first_row 10, a wallpaper note and 2
// additions, the heading is row 12, the additions start at 13, and the first update is row 16
// after its heading at 15.
int ImportReview::first_entry_row(int index, List list) const
{
    const Card &card = m_cards[size_t(index)];
    const core::WorkspaceDiff &diff = m_diffs.at(index);
    int row = card.first_row + 1 + int(card.wallpaper_note);
    if (card.is_new)
        return list == List::Add ? row : -1;
    row += int(card.match_note);
    for (const List each : {List::Add, List::Update}) {
        const int count = int(entries_of(diff, each).size());
        if (count == 0)
            continue;
        if (each == list)
            return row + 1;
        row += 1 + count;
    }
    // Given whenever to_remove has entries, even if none of them has a box; removal_count() tells
    // how many rows really follow.
    return list == List::Remove && !diff.to_remove.empty() ? row + 1 : -1;
}

int ImportReview::removal_count(int index) const
{
    const Card &card = m_cards[size_t(index)];
    return card.removable < 0 ? int(m_diffs.at(index).to_remove.size()) : int(m_removable[size_t(card.removable)].size());
}

int ImportReview::removal_position_at(int index, int n) const
{
    const Card &card = m_cards[size_t(index)];
    return card.removable < 0 ? n : m_removable[size_t(card.removable)][size_t(n)];
}

int ImportReview::removal_position(int index, int row) const
{
    return removal_position_at(index, row - first_entry_row(index, List::Remove));
}

// Additions and updates are found by arithmetic, but a removal's id is searched for one by one,
// and the first match wins.
int ImportReview::row_of(int diff, List list, qint64 key) const
{
    if (diff < 0 || diff >= card_count())
        return -1;
    const Card &card = m_cards[size_t(diff)];
    if (list == List::None)
        return card.first_row;
    const int first = first_entry_row(diff, list);
    if (first < 0)
        return -1;
    if (list != List::Remove)
        return key >= 0 && key < qint64(entries_of(m_diffs.at(diff), list).size()) ? first + int(key) : -1;
    for (int n = 0; n < removal_count(diff); ++n)
        if (remove_id(diff, removal_position_at(diff, n)) == key)
            return first + n;
    return -1;
}

core::ImportSelections ImportReview::selections() const
{
    core::ImportSelections result;
    result.reserve(m_diffs.size());
    for (int i = 0; i < card_count(); ++i) {
        const Card &card = m_cards[size_t(i)];
        const core::WorkspaceDiff &diff = m_diffs.at(i);
        // The sets start out empty but present, since the lines below dereference them. Entries
        // are collected whether or not the workspace's own box is ticked.
        core::WorkspaceImportSelection chosen{checked(card.first_row), QSet<int>(), QSet<int>(), QSet<qint64>()};
        const auto ticked = [&](List list, QSet<int> &into) {
            const int first = first_entry_row(i, list);
            // A list the card does not show has no first row; its count must then be 0, or the
            // marks would be read from -1 on.
            const int count = first < 0 ? 0 : int(entries_of(diff, list).size());
            for (int position = 0; position < count; ++position)
                if (checked(first + position))
                    into.insert(position);
        };
        ticked(List::Add, *chosen.add_indices);
        ticked(List::Update, *chosen.update_indices);
        const int removals = first_entry_row(i, List::Remove);
        for (int n = 0; n < removal_count(i); ++n)
            if (checked(removals + n))
                chosen.remove_ids->insert(remove_id(i, removal_position_at(i, n)));
        result.insert(diff.ws_uuid, std::move(chosen));
    }
    return result;
}

void prepare_import_review(const std::shared_ptr<core::DatabaseManager> &db, const QString &path,
                           core::ImportRead &read, core::WorkWatch *watch)
{
    // The document must be present: it is dereferenced unchecked and moved into the analysis.
    std::optional<QList<core::WorkspaceDiff>> diffs =
        core::BackupManager(db).analyze_kestrune_document(std::move(*read.document), path, watch);
    // What is left of the document goes here, on the worker.
    read.document.reset();
    std::shared_ptr<ImportReview> review;
    if (diffs && !diffs->isEmpty())
        review = ImportReview::lay_out(std::move(*diffs), watch);
    // Stored even when null, so the read then holds an empty pointer of the expected type.
    read.prepared = std::move(review);
}

std::shared_ptr<ImportReview> prepared_import_review(const core::ImportRead &read)
{
    // Cast through a pointer, so a read with nothing prepared, or something of another type, gives
    // null instead of throwing. The caller shares the review with the read.
    const auto *review = std::any_cast<std::shared_ptr<ImportReview>>(&read.prepared);
    return review ? *review : nullptr;
}

} // namespace kestrune::ui::dialogs
