/*
 * Flattens a list of workspace differences into one run of painted rows and turns the ticks on
 * them back into an import selection. The constructor builds the rows once, through add_new or
 * add_existing and then add_entries; afterwards only the tick of a row changes, through setData.
 * Each row carries the index of its workspace, a list and a key, and these three lead from a row
 * back to the entry it stands for. A view reads the rows through data and flags, and selections
 * walks them at the end.
 */
#include "ui/dialogs/import_review_model.h"

#include "core/backup_values.h"
#include "core/import_risk.h"

#include <QFont>

namespace kestrune::ui::dialogs {

namespace {

using json = nlohmann::ordered_json;

const QColor kNewColour(QStringLiteral("#34D399"));
const QColor kExistingColour(QStringLiteral("#60A5FA"));
// Also the text colour of an incoming entry that carries a risk, so such rows stand out from the
// plain ones.
const QColor kNoteColour(QStringLiteral("#FBBF24"));
const QColor kPlainColour(QStringLiteral("#E2E8F0"));
const QColor kRemoveColour(QStringLiteral("#FCA5A5"));
const QColor kRemoveHeading(QStringLiteral("#F87171"));
const QColor kMatchColour(QStringLiteral("#94A3B8"));

// A value of the file shown as text; the dialog trusts the analysis but
// never fails on an odd value.
QString shown(const json &entry, const char *key, const QString &fallback)
{
    // A value that is no JSON object has no keys, so find gives end() for it as well and the
    // fallback is shown. An explicit null counts as absent.
    const auto found = entry.find(key);
    if (found == entry.end() || found->is_null())
        return fallback;
    return core::display_text(*found);
}

QString risk_of(const json &entry)
{
    // Missing fields are passed on as empty text. An empty answer means no risk: add_entries tests
    // for that and for the words "network" and "program".
    return core::classify_import_target_risk(core::value_or(entry, "target_path", ""), core::value_or(entry, "item_type", ""));
}

} // namespace

// The differences are held by reference, not copied: the caller's list must outlive the model and
// keep its order and size, since rows point into it by index.
ImportReviewModel::ImportReviewModel(const QList<core::WorkspaceDiff> &diffs, QObject *parent)
    : QAbstractListModel(parent)
    , m_diffs(diffs)
{
    for (int i = 0; i < m_diffs.size(); ++i) {
        // Both builders append a workspace row before anything else, so the row at first exists
        // and last() belongs to the same card. A new workspace with two items and no wallpaper
        // note, built from row 0, takes rows 0 to 2: row 0 opens the card and row 2 closes it.
        // With no items, one row does both.
        const qsizetype first = m_rows.size();
        if (m_diffs.at(i).status == QLatin1String("NEW"))
            add_new(i, m_diffs.at(i));
        else
            add_existing(i, m_diffs.at(i));
        m_rows[first].first_in_card = true;
        m_rows.last().last_in_card = true;
    }
}

void ImportReviewModel::add_new(int index, const core::WorkspaceDiff &diff)
{
    QString text = QString::fromUtf8("\u2795 New Workspace: ") + diff.resolved_name + QStringLiteral(" (")
                   + QString::number(diff.to_add.size()) + QStringLiteral(" items)");
    if (diff.resolved_name != diff.incoming_name)
        text += QStringLiteral("  [renamed from '") + diff.incoming_name + QStringLiteral("' to avoid name clash]");
    // The values follow the field order of ReviewRow: 13 px, bold, indent 4, ticked, then the
    // workspace's index. List None with key -1 marks a row that stands for no single item.
    m_rows.append({Kind::Workspace, text, kNewColour, 13, true, 4, true, index, List::None, -1});
    if (diff.wallpaper_warning && !diff.wallpaper_warning->isEmpty())
        m_rows.append({Kind::Note,
                       QString::fromUtf8("\u26A0\uFE0F Note: ") + *diff.wallpaper_warning
                           + QString::fromUtf8(" \u2014 using default background."),
                       kNoteColour, 11, false, 24, false, index, List::None, -1});
    // The mark ends in an opening quote, which add_entries closes after the name for a new
    // workspace. The marks for adding to or updating an existing one have no quote.
    add_entries(index, diff.to_add, List::Add, QStringLiteral("+ Add '"));
}

void ImportReviewModel::add_existing(int index, const core::WorkspaceDiff &diff)
{
    // Decides both the title's wording and whether the note that all items match appears, so the
    // two cannot disagree.
    const bool any = !diff.to_add.empty() || !diff.to_update.empty() || !diff.to_remove.empty();
    m_rows.append({Kind::Workspace,
                   QString::fromUtf8("\U0001F504 Workspace: ") + diff.resolved_name + QString::fromUtf8(" \u2014 ")
                       + (any ? QStringLiteral("Updates available") : QStringLiteral("Already up to date")),
                   kExistingColour, 13, true, 4, true, index, List::None, -1});
    if (diff.wallpaper_warning && !diff.wallpaper_warning->isEmpty())
        m_rows.append({Kind::Note,
                       QString::fromUtf8("\u26A0\uFE0F Note: ") + *diff.wallpaper_warning
                           + QString::fromUtf8(" \u2014 keeping your current wallpaper."),
                       kNoteColour, 11, false, 24, false, index, List::None, -1});
    if (!any)
        m_rows.append({Kind::Note, QString::fromUtf8("\u2713 All items in this workspace match the file."), kMatchColour,
                       12, false, 24, false, index, List::None, -1});
    if (!diff.to_add.empty()) {
        m_rows.append({Kind::Heading, QStringLiteral("Add to workspace:"), kNewColour, 11, true, 16, false, index,
                       List::None, -1});
        add_entries(index, diff.to_add, List::Add, QStringLiteral("+ "));
    }
    if (!diff.to_update.empty()) {
        m_rows.append({Kind::Heading, QStringLiteral("Update existing items:"), kExistingColour, 11, true, 16, false,
                       index, List::None, -1});
        add_entries(index, diff.to_update, List::Update, QStringLiteral("~ "));
    }
    if (!diff.to_remove.empty()) {
        m_rows.append({Kind::Heading,
                       QStringLiteral("Not in file (tick to remove from your workspace, or leave unticked to keep):"),
                       kRemoveHeading, 11, true, 16, false, index, List::None, -1});
        add_entries(index, diff.to_remove, List::Remove, QString::fromUtf8("\u2212 Remove '"));
    }
}

void ImportReviewModel::add_entries(int index, const json &entries, List list, const QString &mark)
{
    const bool new_workspace = m_diffs.at(index).status == QLatin1String("NEW");
    for (size_t position = 0; position < entries.size(); ++position) {
        const json &entry = entries[position];
        const QString name = shown(entry, "name", QStringLiteral("Item"));
        const QString target = shown(entry, "target_path", QString());
        // Removal rows show no risk and start unticked: nothing local is removed unless the user
        // asks for it.
        if (list == List::Remove) {
            const auto id = entry.find("id");
            // The key of a removal is the local item id, so an entry without a whole-number id
            // could not be named in the selection and gets no row.
            if (id == entry.end() || !id->is_number_integer())
                continue;
            m_rows.append({Kind::Entry, mark + name + QStringLiteral("'  (") + target + QLatin1Char(')'), kRemoveColour,
                           12, false, 24, false, index, list, id->get<qint64>()});
            continue;
        }
        // Every incoming entry shows its risk, also in a new workspace: a
        // target on another machine starts unticked.
        const QString risk = risk_of(entry);
        // A risk with any other name gets no tag, but still the note colour, as the colour depends
        // only on whether the risk is empty.
        const QString tag = risk == QLatin1String("network")   ? QString::fromUtf8(" [Network Path \u2014 Blocked]")
                            : risk == QLatin1String("program") ? QStringLiteral(" [Program/Script]")
                                                               : QString();
        // An entry "Notes" with target "/a/n.txt" and no risk reads "+ Add 'Notes'  (/a/n.txt)" in
        // a new workspace and "+ Notes  (/a/n.txt)" when added to an existing one.
        const QString text = new_workspace ? mark + name + QLatin1Char('\'') + tag + QStringLiteral("  (") + target + QLatin1Char(')')
                                           : mark + name + tag + QStringLiteral("  (") + target + QLatin1Char(')');
        // The key is the position in the list handed in, not the row number: the third entry has
        // key 2 wherever its row lands. A program is tagged but starts ticked; only a network
        // target does not.
        m_rows.append({Kind::Entry, text, risk.isEmpty() ? kPlainColour : kNoteColour, 12, false, new_workspace ? 22 : 24,
                       risk != QLatin1String("network"), index, list, qint64(position)});
    }
}

int ImportReviewModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a row has no children, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ImportReviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const ReviewRow &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.text;
    case Qt::ForegroundRole:
        return row.colour;
    case Qt::FontRole: {
        QFont font;
        font.setPixelSize(row.font_px);
        font.setBold(row.bold);
        return font;
    }
    case Qt::CheckStateRole:
        if (row.kind == Kind::Workspace || row.kind == Kind::Entry)
            return row.checked ? Qt::Checked : Qt::Unchecked;
        // An invalid value, unlike Unchecked, tells the view that the row has no box at all.
        return QVariant();
    case Qt::ToolTipRole:
        // The painter cuts a long name or path to the card's width and then
        // shows the whole text as a tip.
        return row.text;
    default:
        return QVariant();
    }
}

bool ImportReviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Asking flags keeps one rule for what can be ticked: notes and headings are refused here too.
    if (!index.isValid() || role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    // The value must be a Qt::CheckState. Qt::Checked is 2, so a plain true, which converts to 1,
    // would untick the row. Ticking a workspace leaves the boxes of its items as they are.
    m_rows[index.row()].checked = value.toInt() == Qt::Checked;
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
    if (row < 0 || row >= m_rows.size())
        return false;
    const Kind kind = m_rows.at(row).kind;
    return kind == Kind::Workspace || kind == Kind::Entry;
}

int ImportReviewModel::row_of(int diff, List list, qint64 key) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        const ReviewRow &row = m_rows.at(i);
        // Notes and headings also carry List::None, so the kind picks out the workspace's own row
        // and the key is ignored. For items the list must match as well, since key 0 may be both
        // the first addition and the first update.
        if (row.diff == diff && row.list == list && (list == List::None ? row.kind == Kind::Workspace : row.key == key))
            return i;
    }
    return -1;
}

core::ImportSelections ImportReviewModel::selections() const
{
    core::ImportSelections result;
    // Each workspace gets an entry with empty sets first, so one with nothing ticked is still
    // reported, and the inserts below have a set to go into.
    for (int i = 0; i < m_diffs.size(); ++i)
        result.insert(m_diffs.at(i).ws_uuid, core::WorkspaceImportSelection{true, QSet<int>(), QSet<int>(), QSet<qint64>()});
    for (const ReviewRow &row : m_rows) {
        if (row.diff < 0)
            continue;
        // A reference into the result, so the changes below land in the stored entry. Item ticks
        // are collected even where the workspace's own box is unticked; import_workspace carries
        // that choice separately.
        core::WorkspaceImportSelection &chosen = result[m_diffs.at(row.diff).ws_uuid];
        if (row.kind == Kind::Workspace)
            chosen.import_workspace = row.checked;
        else if (row.kind == Kind::Entry && row.checked && row.list == List::Add)
            chosen.add_indices->insert(int(row.key));
        else if (row.kind == Kind::Entry && row.checked && row.list == List::Update)
            chosen.update_indices->insert(int(row.key));
        else if (row.kind == Kind::Entry && row.checked && row.list == List::Remove)
            chosen.remove_ids->insert(row.key);
    }
    return result;
}

} // namespace kestrune::ui::dialogs
