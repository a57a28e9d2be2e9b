#include "core/update_download.h"

#include <QByteArray>
#include <QStringList>

namespace kestrune::core {
namespace {

bool is_package_name_char(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'.'
        || c == U'_' || c == U'-';
}

// The last component that names something: empty and "." components are
// not names of their own ("a/./" ends in "a").
QString last_named_component(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (auto part = parts.crbegin(); part != parts.crend(); ++part) {
        if (*part != QLatin1String("."))
            return *part;
    }
    return {};
}

} // namespace

QString safe_package_name(const QString &download_url, const QString &latest_version)
{
    // Decoded after the query is cut, so an escaped "/" separates too.
    const QString before_query = download_url.section(QLatin1Char('?'), 0, 0);
    const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(before_query.toUtf8()));
    QString safe;
    for (const char32_t c : last_named_component(decoded).toUcs4())
        safe += is_package_name_char(c) ? QChar(c) : QLatin1Char('_');
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return QStringLiteral("Kestrune-update-%1.bin").arg(latest_version);
    return safe;
}

} // namespace kestrune::core
