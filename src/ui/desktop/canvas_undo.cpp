// The per-workspace undo stacks of removals, moves and renames.

#include "ui/desktop/canvas.h"

#include "core/engine.h"
#include "core/i18n.h"
#include "core/textnum.h"

using namespace kestrune;

namespace {

// The limit holds for each workspace separately, not for all stacks together.
constexpr int kUndoDepth = 30;

} // namespace

QHash<QString, QVariantMap> KestruneCanvas::_capture_orphaning_vf_snapshots(const QList<DesktopItem> &) const
{
    // Snapshots of virtual folders whose last link goes arrive with the
    // virtual-folder deletion workflow.
    return {};
}

// An entry given no workspace goes to the active one; with no active workspace either, it is
// dropped silently.
void KestruneCanvas::_push_undo_entry(std::optional<qint64> workspace_id, const UndoEntry &entry)
{
    const std::optional<qint64> ws = workspace_id ? workspace_id : m_active_workspace.id;
    if (!ws)
        return;
    // The subscript creates an empty stack the first time a workspace records something.
    QList<UndoEntry> &stack = m_undo_stacks[*ws];
    stack.append(entry);
    // The oldest entries leave from the front: the 31st push discards the first, while undo takes
    // from the back.
    while (stack.size() > kUndoDepth)
        stack.removeFirst();
}

// The coordinates must be those from before the move, because _undo_move_items() writes them back
// unchanged.
void KestruneCanvas::_record_move_undo(const QList<std::tuple<qint64, int, int>> &moved_entries)
{
    if (!m_active_workspace.id || moved_entries.isEmpty())
        return;
    QVariantList moves;
    moves.reserve(moved_entries.size());
    // The order id, x, y is a contract with _undo_move_items(), which reads the three by index and
    // skips a list of any other length.
    for (const auto &[item_id, x, y] : moved_entries)
        moves.append(QVariant(QVariantList{item_id, x, y}));
    _push_undo_entry(m_active_workspace.id,
                     {{QStringLiteral("kind"), QStringLiteral("move_items")}, {QStringLiteral("moves"), moves}});
}

void KestruneCanvas::_record_rename_undo(std::optional<qint64> item_id, const QString &old_name,
                                        const QString &new_name, std::optional<qint64> vf_id)
{
    if (!m_active_workspace.id || old_name == new_name)
        return;
    // A missing id is stored as an invalid QVariant, so that _undo_rename_item() can tell it from
    // a real number.
    const auto id_value = [](const std::optional<qint64> &id) { return id ? QVariant(*id) : QVariant(); };
    // The label carries the new name, the one the user sees at that moment: renaming "A" to "B"
    // gives "Undo Rename 'B'" in the fallback text.
    _push_undo_entry(m_active_workspace.id,
                     {{QStringLiteral("kind"), QStringLiteral("rename_item")},
                      {QStringLiteral("label"), core::t(QStringLiteral("canvas.undo_rename"),
                                                        QStringLiteral("Undo Rename '{name}'"),
                                                        {{QStringLiteral("name"), new_name}})},
                      {QStringLiteral("item_id"), id_value(item_id)},
                      {QStringLiteral("vf_id"), id_value(vf_id)},
                      {QStringLiteral("old_name"), old_name},
                      {QStringLiteral("new_name"), new_name}});
}

// Looks the stack up with find(), so asking about a workspace without history does not create an
// empty stack for it.
bool KestruneCanvas::can_undo_workspace_action(std::optional<qint64> workspace_id) const
{
    const std::optional<qint64> ws = workspace_id ? workspace_id : m_active_workspace.id;
    if (!ws)
        return false;
    const auto found = m_undo_stacks.find(*ws);
    return found != m_undo_stacks.end() && !found->second.isEmpty();
}

// Empty when there is nothing to undo, and also for an entry stored without a label, as
// _record_move_undo() does. An empty label therefore does not mean that undo is unavailable.
QString KestruneCanvas::get_undo_action_label(std::optional<qint64> workspace_id) const
{
    const std::optional<qint64> ws = workspace_id ? workspace_id : m_active_workspace.id;
    if (!ws || !can_undo_workspace_action(ws))
        return QString();
    // at() and last() both need a stack with content, which the check above has established.
    return m_undo_stacks.at(*ws).last().value(QStringLiteral("label")).toString();
}

// Acts on the active workspace only and returns whether the handler for the entry's kind reports
// success.
bool KestruneCanvas::undo_last_workspace_action()
{
    if (!m_active_workspace.id || !can_undo_workspace_action())
        return false;
    const qint64 ws = *m_active_workspace.id;
    // The entry leaves the stack before it is applied, so one whose handler returns false, or
    // whose kind is unknown, is not offered again.
    const UndoEntry entry = m_undo_stacks[ws].takeLast();
    const QString kind = entry.value(QStringLiteral("kind")).toString();
    if (kind == QLatin1String("delete_items"))
        return _undo_delete_items(ws, entry);
    if (kind == QLatin1String("move_items"))
        return _undo_move_items(ws, entry);
    if (kind == QLatin1String("rename_item"))
        return _undo_rename_item(ws, entry);
    return false;
}

// Adds each item anew from its stored type, name, target and position. A key absent from the map
// reads as empty text or 0.
bool KestruneCanvas::_undo_delete_items(qint64 ws, const UndoEntry &entry)
{
    for (const QVariant &value : entry.value(QStringLiteral("items")).toList()) {
        const QVariantMap item = value.toMap();
        m_engine->add_desktop_item(ws, item.value(QStringLiteral("item_type")).toString(),
                                   item.value(QStringLiteral("name")).toString(),
                                   item.value(QStringLiteral("target_path")).toString(),
                                   item.value(QStringLiteral("pos_x")).toLongLong(),
                                   item.value(QStringLiteral("pos_y")).toLongLong());
    }
    // One reload after the loop rebuilds the icons once, however many items came back.
    load_workspace_icons();
    return true;
}

// The workspace argument is unused because the stored item ids are enough to address the rows.
bool KestruneCanvas::_undo_move_items(qint64, const UndoEntry &entry)
{
    const QVariantList moves = entry.value(QStringLiteral("moves")).toList();
    for (const QVariant &value : moves) {
        const QVariantList move = value.toList();
        if (move.size() != 3)
            continue;
        // An item removed since changes no row; the others go back.
        m_engine->update_desktop_item_pos(move[0].toLongLong(), move[1].toLongLong(), move[2].toLongLong());
    }
    if (moves.isEmpty())
        return false;
    load_workspace_icons();
    return true;
}

// Prefers the virtual folder when the entry has a folder id other than 0, and otherwise renames
// the desktop item.
bool KestruneCanvas::_undo_rename_item(qint64, const UndoEntry &entry)
{
    // A blank old name is refused before anything is written or reloaded.
    const QString name = textnum::strip(entry.value(QStringLiteral("old_name")).toString());
    if (name.isEmpty())
        return false;
    const QVariant vf_id = entry.value(QStringLiteral("vf_id"));
    const QVariant item_id = entry.value(QStringLiteral("item_id"));
    const bool has_item = item_id.isValid() && !item_id.isNull();
    if (vf_id.isValid() && !vf_id.isNull() && vf_id.toLongLong() != 0) {
        try {
            m_engine->rename_virtual_folder(vf_id.toLongLong(), name);
        } catch (const std::exception &error) {
            // The folder store refuses the old name now (a sibling took
            // it): the shortcut alone gets it back.
            qCInfo(lcCanvas).noquote() << "Restoring the folder name failed, restoring the item's:" << error.what();
            if (has_item)
                m_engine->update_desktop_item(item_id.toLongLong(), name);
        }
    } else if (has_item) {
        m_engine->update_desktop_item(item_id.toLongLong(), name);
    }
    load_workspace_icons();
    ui::desktop::ShowToastOptions options;
    options.timeout_ms = 2500;
    show_toast(core::t(QStringLiteral("canvas.undone_title"), QStringLiteral("Undone")),
               QStringLiteral("Restored name '%1'.").arg(name), options);
    return true;
}
