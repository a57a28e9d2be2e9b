// The popular websites of the add-website dialog and the search over them.

#include "base/textnum.h"
#include "core/web/web_icons.h"

namespace kestrune::core {

// The order of rows is the order of search results. The row count is part of the type and is
// repeated in the header, so a new row means raising both numbers; a count that is too high leaves
// blank entries at the end.
const std::array<PopularWebsite, 22> POPULAR_WEBSITES{{
    {QLatin1String("Google"), QLatin1String("https://www.google.com"), QLatin1String("Search")},
    {QLatin1String("YouTube"), QLatin1String("https://www.youtube.com"), QLatin1String("Media")},
    {QLatin1String("Gmail"), QLatin1String("https://mail.google.com"), QLatin1String("Email")},
    {QLatin1String("Google Drive"), QLatin1String("https://drive.google.com"), QLatin1String("Cloud")},
    {QLatin1String("ChatGPT"), QLatin1String("https://chatgpt.com"), QLatin1String("AI")},
    {QLatin1String("Claude"), QLatin1String("https://claude.ai"), QLatin1String("AI")},
    {QLatin1String("GitHub"), QLatin1String("https://github.com"), QLatin1String("Dev")},
    {QLatin1String("Reddit"), QLatin1String("https://www.reddit.com"), QLatin1String("Social")},
    {QLatin1String("LinkedIn"), QLatin1String("https://www.linkedin.com"), QLatin1String("Work")},
    {QLatin1String("X (Twitter)"), QLatin1String("https://x.com"), QLatin1String("Social")},
    {QLatin1String("Netflix"), QLatin1String("https://www.netflix.com"), QLatin1String("Media")},
    {QLatin1String("Spotify"), QLatin1String("https://open.spotify.com"), QLatin1String("Media")},
    {QLatin1String("Notion"), QLatin1String("https://www.notion.so"), QLatin1String("Productivity")},
    {QLatin1String("Figma"), QLatin1String("https://www.figma.com"), QLatin1String("Design")},
    {QLatin1String("Canva"), QLatin1String("https://www.canva.com"), QLatin1String("Design")},
    {QLatin1String("Wikipedia"), QLatin1String("https://www.wikipedia.org"), QLatin1String("Reference")},
    {QLatin1String("Amazon"), QLatin1String("https://www.amazon.com"), QLatin1String("Shopping")},
    {QLatin1String("Microsoft 365"), QLatin1String("https://www.office.com"), QLatin1String("Work")},
    {QLatin1String("Outlook"), QLatin1String("https://outlook.live.com"), QLatin1String("Email")},
    {QLatin1String("Dropbox"), QLatin1String("https://www.dropbox.com"), QLatin1String("Cloud")},
    {QLatin1String("Stack Overflow"), QLatin1String("https://stackoverflow.com"), QLatin1String("Dev")},
    {QLatin1String("Twitch"), QLatin1String("https://www.twitch.tv"), QLatin1String("Media")},
}};

// Scans the whole table once and looks for the query as plain text inside each field, so a match
// need not start a word. "ai" gives Gmail, ChatGPT, Claude and Outlook: ChatGPT and Claude through
// their category, the other two through the "ai" inside "Email".
QList<WebsiteSuggestion> search_website_suggestions(const QString &query, double timeout)
{
    Q_UNUSED(timeout)
    const QString needle = textnum::lower(textnum::strip(query));
    // Measured after trimming, so " g " counts as one character and finds nothing. The limit also
    // stops an empty query, which every row would contain.
    if (needle.size() < 2)
        return {};
    QList<WebsiteSuggestion> matches;
    for (const PopularWebsite &site : POPULAR_WEBSITES) {
        // The fields stay in their display case for the result; only the copies being compared are
        // lower-cased.
        const QString name(site.name);
        const QString url(site.url);
        const QString category(site.category);
        // The address is searched with its scheme, so "https" matches every row. One condition
        // covers the three fields, so a site that matches in several of them is still listed once.
        if (textnum::lower(name).contains(needle) || textnum::lower(url).contains(needle) ||
            textnum::lower(category).contains(needle))
            matches.append({name, url, category});
    }
    return matches;
}

void async_search_websites(const QString &query)
{
    // The dialog's live search has no source yet; it listens to
    // suggestions_ready, which nothing emits.
    Q_UNUSED(query)
}

} // namespace kestrune::core
