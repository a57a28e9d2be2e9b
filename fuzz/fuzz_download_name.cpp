// Fuzzes the rule that turns a package address from the update manifest
// into the name the package is stored under in the staging folder. Any
// text as an address must give a name that stays inside that folder:
// never empty, never "." or "..", and nothing but ASCII letters, digits,
// ".", "_" and "-".

#include "core/update/update_download.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool is_allowed(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'.' || u == u'_'
        || u == u'-';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString url = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = kestrune::core::safe_package_name(url, QStringLiteral("1.9.3"));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        std::abort();
    for (const QChar c : name) {
        if (!is_allowed(c))
            std::abort();
    }
    return 0;
}
