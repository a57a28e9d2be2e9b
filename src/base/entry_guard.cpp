#include "base/entry_guard.h"

#include "base/plain_text.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace kestrune::core {

QString error_type_name(const std::exception &error)
{
    const char *mangled = typeid(error).name();
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                               &std::free);
    return QString::fromLatin1(status == 0 && readable ? readable.get() : mangled);
}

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
