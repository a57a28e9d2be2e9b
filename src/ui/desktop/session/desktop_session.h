#pragma once

// DesktopSession: the running desktop as one object, and the one place
// that builds its parts, says who talks to whom and stops them again. It
// makes the engine, the platform object and the backup manager, lets the
// canvas set up its window, makes the Save-As watch, target sync and the
// file-change notifier, then the dock, wires them, does the first load
// and queues the deferred start-up work.
//
// The program holds one session, which owns the canvas; the canvas in
// turn holds what the session built for it (its accessors are how the
// rest of the desktop reaches the engine and the services). A canvas of
// its own (tests) is built and assembled by the same steps.
//
// Order is behaviour here: the dock sees no canvas while it is made, the
// first load does not synchronise the watcher, and every connection is in
// place before the first load.

#include <functional>
#include <memory>

class KestruneCanvas;

namespace kestrune::core {
class DatabaseManager;
} // namespace kestrune::core

namespace kestrune::ui::desktop {

class DesktopSession
{
public:
    // Builds the canvas and everything around it and does the first load;
    // an error ends construction and goes to the caller with nothing left
    // running.
    explicit DesktopSession(std::shared_ptr<kestrune::core::DatabaseManager> db_manager);
    ~DesktopSession();

    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    ::KestruneCanvas &canvas() const { return *m_canvas; }

    // A canvas and everything around it, with its first load done; an
    // error goes to the caller, and the canvas goes with it, stopping what
    // was started (the dock included).
    static std::unique_ptr<::KestruneCanvas> build_canvas(std::shared_ptr<kestrune::core::DatabaseManager> db_manager);
    // The steps of construction, run on a canvas just made (a widget with
    // nothing of it set up yet).
    static void assemble(::KestruneCanvas &canvas, std::shared_ptr<kestrune::core::DatabaseManager> db_manager);
    // The stop sequence: harmless when repeated (it runs on every close).
    static void stop(::KestruneCanvas &canvas);

    // A test seam: runs inside construction right after the dock is made.
    static void set_after_dock_hook(std::function<void(::KestruneCanvas &)> hook);

private:
    static void build_window_parts(::KestruneCanvas &canvas);
    static void build_core(::KestruneCanvas &canvas, std::shared_ptr<kestrune::core::DatabaseManager> db_manager);
    static void build_services(::KestruneCanvas &canvas);
    static void wire_services(::KestruneCanvas &canvas);
    static void build_dock(::KestruneCanvas &canvas);
    static void wire_dock(::KestruneCanvas &canvas);
    static void start(::KestruneCanvas &canvas);

    std::unique_ptr<::KestruneCanvas> m_canvas;
};

} // namespace kestrune::ui::desktop
