#pragma once

// The hints a manual relink of a missing target goes by: what kind of entry
// to look for, the fingerprint a candidate should match and the item to
// fall back on when no other item names the old path.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace kestrune::ui::desktop {

// The hints of KestruneCanvas::locate_and_relink_path.
struct RelinkOptions
{
    std::optional<bool> is_folder_hint{};
    bool is_app_hint = false;
    std::optional<QString> expected_dna{};
    QString item_name{};
    std::optional<qint64> fallback_item_id{};
};

} // namespace kestrune::ui::desktop
