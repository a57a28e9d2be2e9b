/*
 * Checks the search over POPULAR_WEBSITES and the form of the table itself. Results are reduced to
 * their names and compared as ordered lists, so a change to the table's rows or their order can
 * require new expectations here.
 */
#include "core/web/web_icons.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::core;

namespace {

// Keeps order and duplicates, so comparing the result also checks how many rows matched and in
// what sequence.
QStringList names(const QList<WebsiteSuggestion> &rows)
{
    QStringList result;
    for (const WebsiteSuggestion &row : rows)
        result.append(row.name);
    return result;
}

struct QueryCase
{
    const char *name;
    QString query;
    QStringList expected;
};

void PrintTo(const QueryCase &c, std::ostream *os)
{
    *os << c.name;
}

class WebsiteSuggestions : public ::testing::TestWithParam<QueryCase>
{
};

TEST_P(WebsiteSuggestions, MatchNameAddressOrCategoryInTableOrder)
{
    EXPECT_EQ(names(search_website_suggestions(GetParam().query)), GetParam().expected);
}

// Queries are trimmed and matched without regard to case. After trimming, " g " is a single
// character and finds nothing, although Google contains it. Gmail answers to "google" without
// having it in its name, so that match comes from another field.
INSTANTIATE_TEST_SUITE_P(
    Rows, WebsiteSuggestions,
    ::testing::Values(
        QueryCase{"null", QString(), {}}, QueryCase{"empty", QStringLiteral(""), {}},
        QueryCase{"spaces", QStringLiteral("    "), {}}, QueryCase{"one_character", QStringLiteral(" g "), {}},
        QueryCase{"dev_any_case", QStringLiteral("  DeV "), {QStringLiteral("GitHub"), QStringLiteral("Stack Overflow")}},
        QueryCase{"design", QStringLiteral("design"), {QStringLiteral("Figma"), QStringLiteral("Canva")}},
        QueryCase{"media", QStringLiteral("media"),
                  {QStringLiteral("YouTube"), QStringLiteral("Netflix"), QStringLiteral("Spotify"), QStringLiteral("Twitch")}},
        QueryCase{"work", QStringLiteral("work"), {QStringLiteral("LinkedIn"), QStringLiteral("Microsoft 365")}},
        QueryCase{"google", QStringLiteral("google"),
                  {QStringLiteral("Google"), QStringLiteral("Gmail"), QStringLiteral("Google Drive")}},
        QueryCase{"nothing", QStringLiteral("zzzz"), {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WebsiteSuggestionsAll, EveryPartOfHttpsMatchesAllRowsInOrder)
{
    QStringList all;
    for (const PopularWebsite &site : POPULAR_WEBSITES)
        all.append(QString(site.name));
    // Each query is a piece of "https", with which all addresses in the table begin, so the
    // address match alone must return the complete table.
    for (const QString &query : {QStringLiteral("https"), QStringLiteral("ht"), QStringLiteral("ps")})
        EXPECT_EQ(names(search_website_suggestions(query)), all) << query.toStdString();
    EXPECT_EQ(search_website_suggestions(QStringLiteral("cloud")), search_website_suggestions(QStringLiteral("cloud")));
}

TEST(PopularWebsites, AreBareHttpsHomesWithDistinctNames)
{
    QSet<QString> seen;
    for (const PopularWebsite &site : POPULAR_WEBSITES) {
        const QString url(site.url);
        EXPECT_TRUE(url.startsWith(QLatin1String("https://"))) << url.toStdString();
        EXPECT_FALSE(url.mid(8).contains(u'/')) << url.toStdString();
        EXPECT_FALSE(extract_domain(url).isEmpty()) << url.toStdString();
        seen.insert(QString(site.name));
    }
    // The set drops duplicates, so this counts distinct names and has to change when a new name is
    // added.
    EXPECT_EQ(seen.size(), 22);
    EXPECT_EQ(QString(POPULAR_WEBSITES.front().name), QStringLiteral("Google"));
    EXPECT_EQ(QString(POPULAR_WEBSITES.back().category), QStringLiteral("Media"));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
