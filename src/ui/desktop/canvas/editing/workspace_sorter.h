#pragma once

// Sorting a workspace's icons and the two per-workspace sort settings (the
// sort key and the auto-sort switch).

#include <QString>

#include <optional>

namespace kestrune::core {
class FileFacts;
} // namespace kestrune::core

namespace kestrune::ui::desktop {

class EditingCanvas;

class WorkspaceSorter
{
public:
    explicit WorkspaceSorter(EditingCanvas &canvas) : m_canvas(canvas) {}

    // Each takes the active workspace when no id is given.
    bool is_workspace_auto_sort_enabled(std::optional<qint64> workspace_id = std::nullopt) const;
    QString get_workspace_sort_by(std::optional<qint64> workspace_id = std::nullopt) const;
    bool toggle_workspace_auto_sort(std::optional<qint64> workspace_id = std::nullopt);
    // Writes the places that changed; whether any did.
    bool _compute_and_persist_sorted_positions(qint64 workspace_id, const QString &sort_by = QStringLiteral("NAME"),
                                               bool reverse = false);
    // Arranges the active workspace and keeps a known key as its choice.
    void _align_icons_to_grid(const QString &sort_by = QStringLiteral("NAME"), bool reverse = false);
    // Where arranging learns a target's size, time and folder state: the
    // disk unless a test gives its own (null puts the disk back). The
    // object must outlive its use.
    void _set_sort_file_facts(const kestrune::core::FileFacts *facts) { m_sort_file_facts = facts; }

private:
    // The given id, else the active workspace's; nothing without either.
    std::optional<qint64> sort_workspace_id(std::optional<qint64> workspace_id) const;
    const kestrune::core::FileFacts &sort_file_facts() const;

    EditingCanvas &m_canvas;
    const kestrune::core::FileFacts *m_sort_file_facts = nullptr;
};

} // namespace kestrune::ui::desktop
