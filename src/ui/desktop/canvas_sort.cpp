// Sorting a workspace's icons and the sort commands.

#include "ui/desktop/canvas.h"

using namespace kestrune;

bool KestruneCanvas::is_workspace_auto_sort_enabled(std::optional<qint64>) const
{
    // Auto-sort arrives with the sorting feature.
    return false;
}

QString KestruneCanvas::get_workspace_sort_by(std::optional<qint64>) const
{
    return QStringLiteral("NAME");
}

bool KestruneCanvas::toggle_workspace_auto_sort(std::optional<qint64>)
{
    // Arrives with the sorting feature.
    return false;
}

bool KestruneCanvas::_compute_and_persist_sorted_positions(qint64, const QString &, bool)
{
    // Arrives with the sorting feature.
    return false;
}

void KestruneCanvas::_align_icons_to_grid(const QString &, bool)
{
    // Arrives with the sorting feature.
}
