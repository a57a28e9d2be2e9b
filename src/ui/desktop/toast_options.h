#pragma once

// What a toast shows beyond its title and message. Apart from the toast
// itself (canvas/canvas_toast.h): the dock and the file changes ask the
// canvas for toasts without seeing the canvas's files.

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kestrune::ui::desktop {

// One action of a toast: the text on its button and what a click runs
// (may be empty: the click then only hides the toast).
struct ToastAction
{
    QString label;
    std::function<void()> callback;
};

// What a toast shows beyond its title and message.
struct ShowToastOptions
{
    // The single-action form: one button, used only when `actions` holds
    // no list and `on_action` is set.
    QString action_text = QStringLiteral("OK");
    std::function<void()> on_action{};
    // Above 0 the toast hides that many ms after the show; 0 or less keeps
    // it until the user closes it.
    int timeout_ms = 10000;
    // A list, even an empty one, replaces the single-action form.
    std::optional<QList<ToastAction>> actions{};
    QString severity = QStringLiteral("info");
    // The file-change event the toast stands for (0 none) and its target.
    qint64 event_id = 0;
    QString event_path{};
};

} // namespace kestrune::ui::desktop
