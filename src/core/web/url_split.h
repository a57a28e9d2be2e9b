#pragma once

// Splitting an address into its generic parts (scheme, network location,
// path, query, fragment) without judging them, the way a generic URL
// splitter does: leading control characters and spaces are dropped, ASCII
// tab, carriage return and line feed are removed everywhere, the scheme is
// lower-cased. A network location with unbalanced brackets, or brackets
// around text that is no IPv6 address, makes the split fail.

#include <QString>

#include <optional>

namespace kestrune::core {

struct UrlParts
{
    QString scheme{};
    QString netloc{};
    QString path{};
    QString query{};
    QString fragment{};
};

std::optional<UrlParts> split_url(const QString &url);

// The host of a network location: after the last "@", without the brackets
// of an IPv6 literal, before the port; lower-cased. Nothing when empty.
std::optional<QString> url_hostname(const UrlParts &parts);

} // namespace kestrune::core
