// The program's entry: the whole start-up lives in app/startup.

#include "app/console.h"
#include "app/startup.h"

#include <QLoggingCategory>

#include <exception>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Pictures (screen-sized wallpapers, decoded files, their scaled copies)
// are large buffers that come and go. glibc raises its mapping threshold
// after the first such buffer is freed and then serves the next ones from
// the heap, where a freed picture stays resident (about 10 MB after the
// start's decodes). A fixed threshold keeps each large buffer in a mapping
// of its own, handed back to the system when the picture goes.
void return_freed_pictures_to_the_system()
{
#if defined(__GLIBC__)
    constexpr int LARGE_BUFFER_BYTES = 256 * 1024;
    mallopt(M_MMAP_THRESHOLD, LARGE_BUFFER_BYTES);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    return_freed_pictures_to_the_system();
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
