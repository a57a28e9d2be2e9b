/*
 * Checks the tiles drawn for web sites by storing favicon files in the disk cache, asking for
 * tiles and measuring the drawn pixels by colour. Favicons are solid red while the badge and globe
 * are sky blue, so two colour tests are enough to find where each part landed. The fixture empties
 * the disk cache before a case and the memory cache after it. Both are needed, because a tile held
 * in memory is still served once its file is gone.
 */
#include "ui/icons/web_tiles.h"

#include "core/web/web_icons.h"
#include "support/event_wait.h"
#include "support/test_env.h"

#include "support/test_pictures.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QThread>

#include <functional>
#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::ui;

namespace {

// A failed write ends only this helper, since ASSERT_TRUE returns from the function it stands in.
// The calling test is marked failed but carries on.
void cacheFavicon(const QString &domain, const QByteArray &bytes)
{
    ASSERT_TRUE(test::writeFile(core::_favicon_cache_path(domain), bytes));
}

// The smallest rectangle holding every pixel that passes the test.
QRect boundsOf(const QImage &image, const std::function<bool(QColor)> &test)
{
    // A null rectangle adds nothing to a union, so the first match sets the bounds and an image
    // without matches gives an empty result. Matches at (6, 6) and (36, 36) give {6, 6, 31, 31},
    // as both end pixels count.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The margins let slightly blended pixels pass. No pixel can pass both colour tests, as this one
// needs red above 200 and the other below 120. Alpha is not looked at.
bool isRed(QColor c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}

// The globe glyph and the badge outline are sky blue.
bool isSkyBlue(QColor c)
{
    return c.blue() > 120 && c.green() > 80 && c.red() < 120;
}

class WebTiles : public ::testing::Test
{
protected:
    // Every case starts without cached favicons, whatever ran before it.
    void SetUp() override
    {
        // The path only serves to find the directory, which goes as a whole, along with files
        // stored there for other domains.
        QDir(QFileInfo(core::_favicon_cache_path(QStringLiteral("example.com"))).absolutePath()).removeRecursively();
    }
    // Cases share example.com, so a tile left in memory would answer a later case that expects
    // nothing.
    void TearDown() override { clear_pixmap_cache(); }
};

TEST_F(WebTiles, NoCachedFaviconGivesNothingUntilOneIsStored)
{
    // This miss must not be remembered, or the lookup after the file is stored would still give
    // nothing.
    EXPECT_FALSE(get_web_icon_pixmap(QStringLiteral("example.com")));
    cacheFavicon(QStringLiteral("example.com"), test::solid_favicon_png(16, 16, Qt::red));
    const auto tile = get_web_icon_pixmap(QStringLiteral("example.com"));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->size(), QSize(44, 44));
    EXPECT_EQ(tile->devicePixelRatio(), 1.0);
}

TEST_F(WebTiles, TheSameKeyGivesTheSamePixmapAndEachSizeItsOwn)
{
    cacheFavicon(QStringLiteral("example.com"), test::solid_favicon_png(16, 16, Qt::red));
    const auto first = get_web_icon_pixmap(QStringLiteral("https://WWW.Example.COM/page"), 40);
    const auto again = get_web_icon_pixmap(QStringLiteral("example.com"), 40);
    const auto small = get_web_icon_pixmap(QStringLiteral("example.com"), 28);
    ASSERT_TRUE(first && again && small);
    // Copies of a QPixmap share one cache key, so equal keys show the tile was reused and not
    // drawn again.
    EXPECT_EQ(first->cacheKey(), again->cacheKey());
    EXPECT_NE(first->cacheKey(), small->cacheKey());
    EXPECT_EQ(small->size(), QSize(28, 28));

    // Served from memory even after the file went away, until cleared.
    QFile::remove(core::_favicon_cache_path(QStringLiteral("example.com")));
    EXPECT_TRUE(get_web_icon_pixmap(QStringLiteral("example.com"), 40));
    clear_pixmap_cache();
    EXPECT_FALSE(get_web_icon_pixmap(QStringLiteral("example.com"), 40));
}

TEST_F(WebTiles, ClearingMakesANewEqualLookingTile)
{
    cacheFavicon(QStringLiteral("example.com"), test::solid_favicon_png(16, 16, Qt::red));
    const QPixmap before = *get_web_icon_pixmap(QStringLiteral("example.com"));
    clear_pixmap_cache();
    const QPixmap after = *get_web_icon_pixmap(QStringLiteral("example.com"));
    EXPECT_NE(before.cacheKey(), after.cacheKey());
    EXPECT_EQ(before.toImage(), after.toImage());
}

TEST_F(WebTiles, TheFaviconIsFittedCentredWithTheBadgeInTheCorner)
{
    struct Row
    {
        const char *name;
        int size;
        QSize favicon;
        QRect drawn;
        QRect badge;
    };
    // The badge square ends one pixel short of the right and bottom edges: 29 + 14 = 43 in a tile
    // of 44. It covers a corner of the square favicons, but the red bounds keep their full extent
    // because the rest of those edges still shows. The wide favicon keeps its two-to-one shape,
    // give or take rounding.
    const Row rows[] = {
        {"16_in_44", 44, {16, 16}, {6, 6, 31, 31}, {29, 29, 14, 14}},
        {"16_in_40", 40, {16, 16}, {6, 6, 28, 28}, {25, 25, 14, 14}},
        {"16_in_28", 28, {16, 16}, {4, 4, 20, 20}, {13, 13, 14, 14}},
        {"16_in_24", 24, {16, 16}, {3, 3, 17, 17}, {9, 9, 14, 14}},
        {"wide_in_44", 44, {32, 16}, {6, 14, 31, 15}, {29, 29, 14, 14}},
    };
    for (const Row &row : rows) {
        // A domain for each row, such as 16-in-44.example, keeps a row from being served another
        // row's favicon.
        const QString domain = QString::fromLatin1(row.name).replace(u'_', u'-') + QStringLiteral(".example");
        cacheFavicon(domain, test::solid_favicon_png(row.favicon.width(), row.favicon.height(), Qt::red));
        const auto tile = get_web_icon_pixmap(domain, row.size);
        ASSERT_TRUE(tile) << row.name;
        const QImage image = tile->toImage();
        EXPECT_EQ(boundsOf(image, isRed), row.drawn) << row.name;
        // The badge's outline and globe stay inside its square.
        const QRect blue = boundsOf(image, isSkyBlue);
        EXPECT_TRUE(row.badge.adjusted(-1, -1, 1, 1).contains(blue)) << row.name;
        EXPECT_FALSE(blue.isEmpty()) << row.name;
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << row.name;
    }
}

TEST_F(WebTiles, TheGlobeTileIsCachedPerSizeWithTheGlobeCentred)
{
    struct Row
    {
        int size;
        QRect globe;
    };
    for (const Row &row : {Row{44, {10, 10, 24, 24}}, Row{28, {6, 6, 15, 15}}}) {
        const QPixmap tile = create_fallback_web_pixmap(row.size);
        EXPECT_EQ(tile.size(), QSize(row.size, row.size));
        EXPECT_EQ(create_fallback_web_pixmap(row.size).cacheKey(), tile.cacheKey());
        const QImage image = tile.toImage();
        // Leave out the outline (also sky blue), rounded corners included.
        const QImage inner = image.copy(5, 5, row.size - 10, row.size - 10);
        // Moves the bounds back to tile coordinates: pixel (5, 5) of the crop is (10, 10) of the
        // tile.
        const QRect globe = boundsOf(inner, isSkyBlue).translated(5, 5);
        EXPECT_FALSE(globe.isEmpty());
        EXPECT_TRUE(row.globe.contains(globe)) << row.size << " globe drawn in " << globe.x() << "," << globe.y()
                                               << " " << globe.width() << "x" << globe.height();
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        // Two pixels below the top edge, halfway across, lies above the globe's square at both
        // sizes, so this reads the tile's background.
        const QColor fill = image.pixelColor(row.size / 2, 2);
        EXPECT_GT(fill.alpha(), 200);
    }
}

TEST_F(WebTiles, AnUnloadableCacheFileGivesNothingAndIsRemoved)
{
    const QString path = core::_favicon_cache_path(QStringLiteral("example.com"));
    for (const QByteArray &bytes : {QByteArray(500, 'x'),
                                    QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'/>") +
                                        QByteArray(100, ' ')}) {
        // Written anew on each pass, because the lookup before it has removed the file.
        ASSERT_TRUE(test::writeFile(path, bytes));
        EXPECT_FALSE(get_web_icon_pixmap(QStringLiteral("example.com")));
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

TEST_F(WebTiles, NoDomainGivesNothing)
{
    for (const QString &arg : {QString(), QStringLiteral("   "), QStringLiteral("http://localhost.localdomain/"),
                              QStringLiteral("https://10.0.0.1")})
        EXPECT_FALSE(get_web_icon_pixmap(arg)) << arg.toStdString();
}

TEST_F(WebTiles, ARequestedTileArrivesOnTheGuiThreadOnlyWhileItsContextLives)
{
    cacheFavicon(QStringLiteral("example.com"), test::solid_favicon_png(32, 32, Qt::red));
    // Tiles are delivered through the event loop, so nothing arrives until events run. The wait
    // also gives an unwanted delivery time to show up.
    const auto settle = [] { test::run_events_for(100); };

    auto context = std::make_unique<QObject>();
    QList<QSize> tiles;
    QThread *thread = nullptr;
    request_web_icon_pixmap(QStringLiteral("https://example.com/page"), 44, context.get(), [&](const QPixmap &tile) {
        tiles << tile.size();
        thread = QThread::currentThread();
    });
    EXPECT_TRUE(tiles.isEmpty()) << "never from inside the request";
    settle();
    EXPECT_EQ(tiles, QList<QSize>{QSize(44, 44)});
    EXPECT_EQ(thread, qApp->thread());

    // The widget that asked is gone before the answer is delivered.
    request_web_icon_pixmap(QStringLiteral("example.com"), 44, context.get(), [&](const QPixmap &tile) {
        tiles << tile.size();
    });
    // Destroyed before any events run, while the second answer is still pending. The count must
    // therefore stay at the one tile from the first request.
    context.reset();
    settle();
    EXPECT_EQ(tiles.size(), 1);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
