#include "core/update/update_download.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>

namespace kestrune::core {
namespace {

bool is_package_name_char(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') || c == U'.'
        || c == U'_' || c == U'-';
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes "%" with two hex digits; any other "%" stays as it is (Qt's own
// decoder takes the two characters after every "%", hex or not).
QByteArray percent_decoded(const QByteArray &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int high = text.at(i) == '%' && i + 2 < text.size() ? hex_value(text.at(i + 1)) : -1;
        const int low = high >= 0 ? hex_value(text.at(i + 2)) : -1;
        if (low >= 0) {
            bytes.append(char(high * 16 + low));
            i += 2;
        } else {
            bytes.append(text.at(i));
        }
    }
    return bytes;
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
    const QString decoded = QString::fromUtf8(percent_decoded(before_query.toUtf8()));
    QString safe;
    for (const char32_t c : last_named_component(decoded).toUcs4())
        safe += is_package_name_char(c) ? QChar(c) : QLatin1Char('_');
    if (safe.isEmpty() || safe == QLatin1String(".") || safe == QLatin1String(".."))
        return QStringLiteral("Kestrune-update-%1.bin").arg(latest_version);
    return safe;
}

bool is_package_part_name(std::string_view file_name)
{
    constexpr std::string_view suffix = ".part";
    if (file_name.size() <= suffix.size() || file_name.substr(file_name.size() - suffix.size()) != suffix)
        return false;
    const std::string_view name = file_name.substr(0, file_name.size() - suffix.size());
    return name != "." && name != ".."
        && std::all_of(name.begin(), name.end(), [](char c) { return is_package_name_char(char32_t(c)); });
}

} // namespace kestrune::core
