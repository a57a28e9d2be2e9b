#pragma once

// What the user reads and sees of a change event: the item's subject with
// the places that hold it, the age of a history entry, a path short enough
// for one line, the look of a history card's action buttons and the
// colours and icon of the card. All of it is computed from the arguments
// alone, so the notices, the event list and the cards agree on one wording.

#include "core/sync/change_subject.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrune::ui::desktop {

// How an action button of a history card looks ("primary", "danger" or
// "secondary", set as the button's `btnRole` property) and whether the
// popover hides before the action runs.
struct ButtonRole
{
    QString role;
    bool close_after = true;

    bool operator==(const ButtonRole &) const = default;
};

// Colours and icon of a history card. The four fills and outlines carry
// their alpha; `strip` is opaque. The icon texts go into a style sheet.
struct CardStyleSpec
{
    QColor fill;
    QColor fill_hover;
    QColor border;
    QColor border_hover;
    QColor strip;
    QString icon_name;
    QString icon_fg;
    QString icon_bg;
    QString icon_bd;
};

// The item's name with the places that hold it (see core/sync/change_subject.h).
inline QString _format_subject(const QString &name, const std::optional<QStringList> &virtual_folders,
                               const std::optional<QStringList> &workspaces = std::nullopt)
{
    return core::format_change_subject(name, virtual_folders, workspaces);
}

// A short age of a stored creation time ("5m ago"), measured against
// `now_utc`; "" when the text is absent, blank or not a date and time.
QString _format_relative_time(const std::optional<QString> &created_at, const QDateTime &now_utc);
// The same against the current time.
QString _format_relative_time(const std::optional<QString> &created_at);

// The path shortened to at most `max_len` characters, keeping its root, the
// containing folder and the name when they fit, else cutting the middle.
QString _compact_path(const std::optional<QString> &path_str, int max_len = 56);

// The look of the action at zero-based position `idx` of an event of the
// stored kind `kind`.
ButtonRole _classify_action(const QString &kind, int idx);

// The card's colours and icon for the stored kind and resolved state.
CardStyleSpec _card_style_spec(const QString &kind, bool is_resolved);

} // namespace kestrune::ui::desktop
