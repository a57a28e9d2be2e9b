/*
 * Cuts an address into scheme, network location, path, query and fragment, and picks the host out
 * of the network location. The splitter cleans the text, then takes one part after another from a
 * shrinking remainder, so each step relies on the earlier ones having removed theirs. Nothing is
 * percent-decoded and the port is not looked at; the one thing that makes a split fail is square
 * brackets in the network location.
 */
#include "core/web/url_split.h"

#include "core/web/web_guards.h"

namespace kestrune::core {

namespace {

bool isSchemeChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'+' ||
           u == u'-' || u == u'.';
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

QString cleaned(const QString &url)
{
    // Only the front is trimmed: trailing spaces stay in whichever part comes last.
    qsizetype start = 0;
    while (start < url.size() && url[start].unicode() <= 0x20)
        ++start;
    QString text = url.mid(start);
    text.remove(u'\t');
    text.remove(u'\r');
    text.remove(u'\n');
    return text;
}

// Brackets must pair up, and what they hold must be an IPv6 address (a
// future-format literal starting with "v" is let through as written).
bool bracketsAcceptable(const QString &netloc)
{
    const bool open = netloc.contains(u'[');
    const bool close = netloc.contains(u']');
    if (open != close)
        return false;
    if (!open)
        return true;
    // Only brackets in the host part count: "[::1]@host" has a pair, but none after the "@", and
    // is refused.
    const QString host = netloc.section(u'@', -1);
    const qsizetype begin = host.indexOf(u'[');
    const qsizetype end = host.indexOf(u']', begin + 1);
    if (begin < 0 || end < 0)
        return false;
    const QString inside = host.mid(begin + 1, end - begin - 1);
    if (inside.startsWith(u'v') || inside.startsWith(u'V'))
        return inside.size() > 1;
    const auto ip = _parse_ip_literal(inside);
    return ip && ip->is_v6;
}

} // namespace

std::optional<UrlParts> split_url(const QString &url)
{
    QString rest = cleaned(url);
    UrlParts parts;

    const qsizetype colon = rest.indexOf(u':');
    // A colon at 0 or none at all means no scheme, and the test also keeps rest[0] from being read
    // on empty text. "example.com:8080/x" does pass as a scheme: it gives scheme "example.com" and
    // path "8080/x".
    if (colon > 0 && isAsciiLetter(rest[0])) {
        bool valid = true;
        for (qsizetype i = 0; i < colon && valid; ++i)
            valid = isSchemeChar(rest[i]);
        if (valid) {
            parts.scheme = rest.left(colon).toLower();
            rest = rest.mid(colon + 1);
        }
    }

    if (rest.startsWith(QLatin1String("//"))) {
        qsizetype end = rest.size();
        // The nearest of the three ends the network location: in "//h?x=/y" the "?" at 3 comes
        // before the "/" at 6, so it is "h" and "?x=/y" remains.
        for (const QChar stop : {u'/', u'?', u'#'}) {
            const qsizetype at = rest.indexOf(stop, 2);
            if (at >= 0 && at < end)
                end = at;
        }
        parts.netloc = rest.mid(2, end - 2);
        rest = rest.mid(end);
        if (!bracketsAcceptable(parts.netloc))
            return std::nullopt;
    }

    // The fragment is cut before the query because a "?" after "#" belongs to it: "/p#a?b" has
    // fragment "a?b" and no query.
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0) {
        parts.fragment = rest.mid(hash + 1);
        rest.truncate(hash);
    }
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        parts.query = rest.mid(question + 1);
        rest.truncate(question);
    }
    parts.path = rest;
    return parts;
}

std::optional<QString> url_hostname(const UrlParts &parts)
{
    const QString host = parts.netloc.section(u'@', -1);
    QString name;
    if (host.contains(u'[')) {
        const qsizetype begin = host.indexOf(u'[');
        const qsizetype end = host.indexOf(u']', begin + 1);
        // A length of -1 takes everything to the end, for a bracket that is never closed.
        name = host.mid(begin + 1, end < 0 ? -1 : end - begin - 1);
    } else {
        name = host.section(u':', 0, 0);
    }
    if (name.isEmpty())
        return std::nullopt;
    return name.toLower();
}

} // namespace kestrune::core
