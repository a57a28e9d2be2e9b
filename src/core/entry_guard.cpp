#include "core/entry_guard.h"

#include "core/plain_text.h"

namespace kestrune::core {

void log_escaped_error(const QLoggingCategory &category, const char *where, const std::exception *error) noexcept
{
    try {
        const QString what = error ? QString::fromUtf8(error->what()) : QStringLiteral("unknown error");
        qCCritical(category).noquote() << "Unhandled error in" << where << ":" << escape_line_breaks(what);
    } catch (...) {
        // Logging itself failed (out of memory); nothing more can be done.
    }
}

} // namespace kestrune::core
