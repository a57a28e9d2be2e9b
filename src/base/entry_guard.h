#pragma once

// The one guard for every place where Qt or a thread calls into our code: a
// slot, an event handler, a timer, a pool task or a thread entry. An error
// that escapes there would end the program (Qt does not carry exceptions
// through the event loop, and std::terminate ends a thread that lets one
// go), so it is caught, logged with the caller's category and the program
// carries on.

#include <QLoggingCategory>
#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

namespace kestrune::core {

// The readable name of an error's type ("std::runtime_error"), as log lines
// name the kind of a failure.
QString error_type_name(const std::exception &error);

// Logs an error caught at an entry point. `where` names the entry point.
void log_escaped_error(const QLoggingCategory &category, const char *where, const std::exception *error) noexcept;

// Runs `body`; returns false when it failed with an error, which is logged.
template <typename Body>
bool guarded(const QLoggingCategory &category, const char *where, Body &&body) noexcept
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (const std::exception &error) {
        log_escaped_error(category, where, &error);
    } catch (...) {
        log_escaped_error(category, where, nullptr);
    }
    return false;
}

// Calls `body` with `args`, or with none when it takes none. A template
// of its own so that the call not taken is never checked: clang checks a
// call written inside a lambda in guard_entry as soon as guard_entry is
// instantiated, whichever branch it stands in.
template <typename Body, typename... Args>
void call_with_or_without(Body &body, Args &&...args)
{
    if constexpr (std::is_invocable_v<Body &, Args...>)
        body(std::forward<Args>(args)...);
    else
        body();
}

// Wraps a callable so that calling it runs under the guard: for connect(),
// QTimer::singleShot and pool tasks, whose callables must not throw. As with
// a plain slot, a body that takes no arguments may serve a signal that sends
// some (QAction::triggered(bool)); the arguments are then left out.
template <typename Body>
auto guard_entry(const QLoggingCategory &category, const char *where, Body body)
{
    return [&category, where, body = std::move(body)](auto &&...args) mutable noexcept {
        guarded(category, where, [&] { call_with_or_without(body, std::forward<decltype(args)>(args)...); });
    };
}

} // namespace kestrune::core
