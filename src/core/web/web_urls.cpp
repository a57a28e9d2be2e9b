// Web addresses, their domains and suggested titles.

#include "core/web/web_icons.h"

#include "base/textnum.h"
#include "core/web/url_split.h"
#include "core/web/web_guards.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace kestrune::core {

const std::array<std::pair<QLatin1String, QLatin1String>, 34> WELL_KNOWN_TITLES{{
    {QLatin1String("google.com"), QLatin1String("Google")},
    {QLatin1String("github.com"), QLatin1String("GitHub")},
    {QLatin1String("youtube.com"), QLatin1String("YouTube")},
    {QLatin1String("reddit.com"), QLatin1String("Reddit")},
    {QLatin1String("twitter.com"), QLatin1String("X (Twitter)")},
    {QLatin1String("x.com"), QLatin1String("X")},
    {QLatin1String("facebook.com"), QLatin1String("Facebook")},
    {QLatin1String("instagram.com"), QLatin1String("Instagram")},
    {QLatin1String("linkedin.com"), QLatin1String("LinkedIn")},
    {QLatin1String("wikipedia.org"), QLatin1String("Wikipedia")},
    {QLatin1String("openai.com"), QLatin1String("OpenAI")},
    {QLatin1String("chatgpt.com"), QLatin1String("ChatGPT")},
    {QLatin1String("claude.ai"), QLatin1String("Claude")},
    {QLatin1String("notion.so"), QLatin1String("Notion")},
    {QLatin1String("figma.com"), QLatin1String("Figma")},
    {QLatin1String("netflix.com"), QLatin1String("Netflix")},
    {QLatin1String("spotify.com"), QLatin1String("Spotify")},
    {QLatin1String("amazon.com"), QLatin1String("Amazon")},
    {QLatin1String("microsoft.com"), QLatin1String("Microsoft")},
    {QLatin1String("drive.google.com"), QLatin1String("Google Drive")},
    {QLatin1String("docs.google.com"), QLatin1String("Google Docs")},
    {QLatin1String("mail.google.com"), QLatin1String("Gmail")},
    {QLatin1String("outlook.live.com"), QLatin1String("Outlook")},
    {QLatin1String("outlook.com"), QLatin1String("Outlook")},
    {QLatin1String("dropbox.com"), QLatin1String("Dropbox")},
    {QLatin1String("slack.com"), QLatin1String("Slack")},
    {QLatin1String("discord.com"), QLatin1String("Discord")},
    {QLatin1String("zoom.us"), QLatin1String("Zoom")},
    {QLatin1String("gitlab.com"), QLatin1String("GitLab")},
    {QLatin1String("stackoverflow.com"), QLatin1String("Stack Overflow")},
    {QLatin1String("medium.com"), QLatin1String("Medium")},
    {QLatin1String("twitch.tv"), QLatin1String("Twitch")},
    {QLatin1String("canva.com"), QLatin1String("Canva")},
    {QLatin1String("trello.com"), QLatin1String("Trello")},
}};

namespace {

bool startsWithWebScheme(const QString &text)
{
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Last path segments that name a site's front page rather than a page.
bool isFrontPageName(const QString &segment)
{
    // Entries must be lower-case, since the segment is lower-cased before the lookup.
    static const QStringList names{QStringLiteral("index.html"), QStringLiteral("index.php"), QStringLiteral("home"),
                                   QStringLiteral("default.aspx"), QStringLiteral("index")};
    return names.contains(textnum::lower(segment));
}

// First character in title case, the rest in lower case.
QString capitalized(const QString &text)
{
    if (text.isEmpty())
        return text;
    // A character outside the basic plane takes two UTF-16 units and is joined before its case is
    // changed. The size test keeps a lone high surrogate at the end from reading past the text.
    const char32_t first = text.at(0).isHighSurrogate() && text.size() > 1
                               ? QChar::surrogateToUcs4(text.at(0), text.at(1))
                               : char32_t(text.at(0).unicode());
    const qsizetype firstLength = QChar::requiresSurrogates(first) ? 2 : 1;
    const char32_t title = QChar::toTitleCase(first);
    QString result;
    if (QChar::requiresSurrogates(title)) {
        result.append(QChar(QChar::highSurrogate(title)));
        result.append(QChar(QChar::lowSurrogate(title)));
    } else {
        result.append(QChar(char16_t(title)));
    }
    return result + textnum::lower(QStringView(text).mid(firstLength));
}

// The last path segment of the address as the caller typed it, cut at its
// query and fragment; empty when the address has no path segment.
QString lastPathSegment(const QString &url)
{
    QString text = textnum::strip(url);
    // The scheme is cut off first, otherwise "https:" would count as a piece and the host would
    // pass for a path segment.
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    while (text.endsWith(u'/'))
        text.chop(1);
    const QStringList pieces = text.split(u'/', Qt::SkipEmptyParts);
    // The first piece is the host, so a single piece means there is no path.
    if (pieces.size() < 2)
        return {};
    return pieces.last().section(u'?', 0, 0).section(u'#', 0, 0);
}

} // namespace

std::optional<QString> well_known_title(const QString &key)
{
    for (const auto &[host, title] : WELL_KNOWN_TITLES) {
        if (key == host)
            return QString(title);
    }
    return std::nullopt;
}

QString normalize_url(const QString &url)
{
    const QString text = textnum::strip(url);
    if (text.isEmpty())
        return {};
    // Tested before the scheme checks below, which would refuse http and https as well.
    if (startsWithWebScheme(text))
        return text;
    if (text.contains(QLatin1String("://")))
        return {};
    static const QRegularExpression schemePrefix(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.\\-]*:"));
    if (schemePrefix.match(text).hasMatch())
        return {};
    return QStringLiteral("https://") + text;
}

QString extract_domain(const QString &url)
{
    const QString normalized = normalize_url(url);
    if (normalized.isEmpty())
        return {};
    const auto parts = split_url(normalized);
    if (!parts)
        return {};
    const auto hostname = url_hostname(*parts);
    if (!hostname)
        return {};
    QString host = textnum::strip(*hostname);
    if (_is_disallowed_host(host))
        return {};
    if (host.startsWith(QLatin1String("www.")))
        host = host.mid(4);
    if (_is_disallowed_host(host))
        return {};
    return host;
}

QString suggest_title_from_url(const QString &url)
{
    // The domain comes first, so a refused host gets no title even when its path would offer one.
    const QString domain = extract_domain(url);
    if (domain.isEmpty())
        return {};

    // The address as typed is used, so the segment keeps its case and any percent escapes.
    const QString segment = lastPathSegment(url);
    if (!segment.isEmpty() && !isFrontPageName(segment))
        return segment;

    if (const auto title = well_known_title(domain))
        return *title;

    const QStringList labels = domain.split(u'.');
    // For gist.github.com the last two labels give "github.com", so the title is "GitHub Gist".
    // With just two labels the base equals the domain, whose lookup has already failed, and the
    // last line decides.
    if (labels.size() >= 2) {
        const QString base = labels[labels.size() - 2] + u'.' + labels.last();
        if (const auto title = well_known_title(base))
            return *title + u' ' + capitalized(labels.first());
    }
    // "example.org" becomes "Example".
    return capitalized(labels.first());
}

} // namespace kestrune::core
