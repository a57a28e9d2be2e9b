// The program's entry: the whole start-up lives in app/startup.

#include "app/console.h"
#include "app/startup.h"
#include "core/wallpaper/large_buffers.h"
#include "platform/native/session_bus.h"

#include <QLoggingCategory>

#include <exception>

int main(int argc, char **argv)
{
    kestrune::core::return_large_buffers_to_the_system();
    kestrune::core::share_few_allocator_arenas();
    // Before any thread runs: the start-up's warm-up and Qt connect to the
    // session bus, which must not start one of its own.
    kestrune::platform::native::do_without_unannounced_session_bus();
    try {
        return kestrune::app::run(argc, argv);
    } catch (const std::exception &error) {
        // A step whose failure start-up does not handle itself: end with a
        // failing status and say why, rather than abort without a word.
        kestrune::app::print_console_line(QStringLiteral("Start-up failed: ") + QString::fromUtf8(error.what()));
        qCritical("Start-up failed: %s", error.what());
        return 1;
    }
}
