/*
 * Checks the icon set from its tables to the finished pictures, and the brand artwork beside it. A
 * stored value is mapped to a key of the set, and the key, colour, size and ratio then lead to a
 * cached pixmap or icon. Two kinds of comparison recur: equal cache keys show that two calls share
 * one entry, while equal images show the same pixels whatever the entry. The caches outlive a
 * single test, so a test that needs a fresh picture empties them first. The logo tests point the
 * asset folders at a temporary directory for as long as their scoped object lives.
 */
#include "ui/icons/icons.h"

#include "core/wallpaper/assets.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::ui;

namespace {

QString qs(std::string_view text)
{
    // A string_view need not end in a zero byte, so the length is passed along. Reading as UTF-8
    // keeps the emoji values intact.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool hasVisiblePixels(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Any alpha above zero counts, even a faint antialiased edge. A picture without pixels
            // gives false.
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

QImage transparentImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without the fill, the checks for transparent pixels
    // would read garbage.
    image.fill(Qt::transparent);
    return image;
}

QImage imageOf(const QPixmap &pixmap)
{
    // Two QImages of different formats do not compare equal, so both sides of a comparison are
    // brought to this one format.
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// ---- The tables -------------------------------------------------------------

TEST(IconSet, HoldsSixtySixDistinctKeysInTheirOrder)
{
    // An assertion, not an expectation, because the checks below read the front, index 2 and the
    // back of the table.
    ASSERT_EQ(SVG_PATHS.size(), 66u);
    QSet<QString> keys;
    for (const SvgGlyph &glyph : SVG_PATHS) {
        const QString key = qs(glyph.key);
        EXPECT_FALSE(keys.contains(key)) << key.toStdString();
        keys.insert(key);
        // Lower-case words joined by single underscores: "cloud_sync" passes, while a digit, a
        // capital, a leading underscore or a double one fails.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z]+(_[a-z]+)*$")).match(key).hasMatch())
            << key.toStdString();
    }
    EXPECT_EQ(qs(SVG_PATHS.front().key), QStringLiteral("kestrune_logo"));
    EXPECT_EQ(qs(SVG_PATHS[2].key), QStringLiteral("desktop_layers"));
    EXPECT_EQ(qs(SVG_PATHS.back().key), QStringLiteral("keyboard"));
}

TEST(IconSet, MarkupIsColouredOnlyThroughThePlaceholder)
{
    for (const SvgGlyph &glyph : SVG_PATHS) {
        QString markup = qs(glyph.markup);
        SCOPED_TRACE(glyph.key);
        EXPECT_TRUE(markup.contains(QStringLiteral("{color}")));
        // With the exact placeholder gone, a brace that is left over belongs to a misspelt one,
        // which would stay in the SVG uncoloured.
        markup.remove(QStringLiteral("{color}"));
        EXPECT_FALSE(markup.contains(QLatin1Char('{')) || markup.contains(QLatin1Char('}')));
        // The brand mark's white highlight is the set's only fixed colour.
        const bool fixedWhite = markup.contains(QStringLiteral("#FFFFFF"));
        // Works both ways: the logo must keep its white, and a white in another glyph fails, since
        // that part would ignore the colour asked for.
        EXPECT_EQ(fixedWhite, glyph.key == "kestrune_logo");
        EXPECT_FALSE(markup.contains(QStringLiteral("<g")));
    }
}

TEST(IconSet, LegacyTableMapsFortyValuesToKeysOfTheSet)
{
    ASSERT_EQ(LEGACY_EMOJI_MAP.size(), 40u);
    // A legacy value that pointed at a key without markup would map to an icon that cannot be
    // drawn.
    for (const LegacyIconValue &entry : LEGACY_EMOJI_MAP)
        EXPECT_TRUE(svg_markup(qs(entry.key)).has_value()) << entry.key;
}

// ---- Mapping stored values --------------------------------------------------

struct MapRow
{
    const char *name;
    // A QString rather than a literal, so that the null string of "absent" and the empty one of
    // "empty" are separate inputs.
    QString raw;
    const char *expected;
};

// GoogleTest finds this overload through the type's namespace and prints the row's name in a
// failure instead of its raw bytes.
void PrintTo(const MapRow &row, std::ostream *os)
{
    *os << row.name;
}

class MapIconKey : public ::testing::TestWithParam<MapRow>
{
};

TEST_P(MapIconKey, GivesAKeyOfTheSet)
{
    EXPECT_EQ(map_icon_key(GetParam().raw), QString::fromUtf8(GetParam().expected));
}

// The rows trace the lookup. Space around the value goes, the no-break kind too, and case does not
// count: "FOLDER" gives folder. "Work" is no key itself but is found lower-cased among the legacy
// values and gives briefcase. The tools emoji gives the same key with and without the U+FE0F
// selector. What neither table knows, such as "refresh", ends at desktop_layers, as an empty value
// does.
INSTANTIATE_TEST_SUITE_P(
    Values, MapIconKey,
    ::testing::Values(
        MapRow{"absent", QString(), "desktop_layers"},
        MapRow{"empty", QStringLiteral(""), "desktop_layers"},
        MapRow{"spaces_only", QStringLiteral("   "), "desktop_layers"},
        MapRow{"no_break_space_only", QStringLiteral("\u00A0\u2003"), "desktop_layers"},
        MapRow{"key", QStringLiteral("folder"), "folder"},
        MapRow{"key_with_spaces", QStringLiteral("  folder \t"), "folder"},
        MapRow{"key_upper_case", QStringLiteral("FOLDER"), "folder"},
        MapRow{"word_found_lower_cased", QStringLiteral("Work"), "briefcase"},
        MapRow{"x_lower", QStringLiteral("x"), "close"},
        MapRow{"x_upper", QStringLiteral("X"), "close"},
        MapRow{"tools_with_selector", QString::fromUtf8("\U0001F6E0\uFE0F"), "admin_shield"},
        MapRow{"tools_without_selector", QString::fromUtf8("\U0001F6E0"), "admin_shield"},
        MapRow{"gear_with_selector", QString::fromUtf8("\u2699\uFE0F"), "admin_shield"},
        MapRow{"desktop_emoji", QString::fromUtf8("\U0001F5A5\uFE0F"), "desktop_layers"},
        MapRow{"robot", QString::fromUtf8("\U0001F916"), "sparkle"},
        MapRow{"globe_with_meridians", QString::fromUtf8("\U0001F310"), "network_nodes"},
        MapRow{"globe_americas", QString::fromUtf8("\U0001F30E"), "compass"},
        MapRow{"laptop", QString::fromUtf8("\U0001F4BB"), "terminal"},
        MapRow{"high_voltage", QString::fromUtf8("\u26A1"), "sliders"},
        MapRow{"floppy", QString::fromUtf8("\U0001F4BE"), "cloud_sync"},
        MapRow{"heavy_plus", QString::fromUtf8("\u2795"), "add"},
        MapRow{"emoji_with_spaces", QString::fromUtf8(" \U0001F4C1 "), "folder"},
        MapRow{"bank_upper", QStringLiteral("BANK"), "finance"},
        MapRow{"ai_mixed", QStringLiteral("Ai"), "sparkle"},
        MapRow{"browsing", QStringLiteral("browsing"), "compass"},
        MapRow{"growth_word", QStringLiteral("growth"), "growth"},
        MapRow{"in_neither_table", QStringLiteral("refresh"), "desktop_layers"},
        MapRow{"settings_word", QStringLiteral("settings"), "desktop_layers"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MapIconKeyTable, EveryLegacyValueMapsAsListed)
{
    // Walks the whole table, so an entry added later is covered without a row of its own above.
    for (const LegacyIconValue &entry : LEGACY_EMOJI_MAP) {
        // A value that is itself a key of the set maps to itself first.
        const QString value = qs(entry.value);
        const QString expected = svg_markup(value) ? value : qs(entry.key);
        EXPECT_EQ(map_icon_key(value), expected) << entry.value;
    }
}

// ---- Rendering --------------------------------------------------------------

TEST(RenderSvgPixmap, EveryKeyDrawsSomethingAtEverySize)
{
    for (const SvgGlyph &glyph : SVG_PATHS) {
        for (const int size : {16, 24, 48}) {
            const QPixmap pixmap = render_svg_pixmap(qs(glyph.key), QStringLiteral("#60A5FA"), size);
            SCOPED_TRACE(std::string(glyph.key) + " @" + std::to_string(size));
            ASSERT_FALSE(pixmap.isNull());
            // No ratio is passed, so the default of 1.0 applies and the side in pixels equals the
            // size asked for.
            EXPECT_EQ(pixmap.size(), QSize(size, size));
            EXPECT_TRUE(hasVisiblePixels(imageOf(pixmap)));
        }
    }
}

TEST(RenderSvgPixmap, EveryKeyHasItsOwnArtworkExceptTheTwoRisingLines)
{
    // Maps the raw pixels of each picture to the key that drew it, so that a clash can name the
    // other glyph.
    QHash<QByteArray, QString> seen;
    for (const SvgGlyph &glyph : SVG_PATHS) {
        const QImage image = imageOf(render_svg_pixmap(qs(glyph.key), QStringLiteral("#FFFFFF"), 48));
        // The constructor copies the bytes, so the entry outlives the image. At 48 pixels of 4
        // bytes a line takes 192 bytes and has no padding that could differ between equal
        // pictures.
        const QByteArray bytes(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
        if (glyph.key == "trending_up") {
            // Needs "growth" to come before "trending_up" in the table; in the other order the
            // lookup would give an empty name and fail.
            EXPECT_EQ(seen.value(bytes), QStringLiteral("growth"));
            continue;
        }
        EXPECT_FALSE(seen.contains(bytes)) << glyph.key << " looks like " << seen.value(bytes).toStdString();
        seen.insert(bytes, qs(glyph.key));
    }
}

TEST(RenderSvgPixmap, UnknownNameWithDefaultsIsTheCachedWhiteFallback)
{
    const QPixmap unknown = render_svg_pixmap(QStringLiteral("no_such_glyph"));
    EXPECT_EQ(unknown.size(), QSize(20, 20));
    EXPECT_EQ(unknown.devicePixelRatio(), 1.0);
    const QPixmap fallback = render_svg_pixmap(QStringLiteral("desktop_layers"), QStringLiteral("#FFFFFF"), 20, 1.0);
    // The same cache key shows that the unknown name was replaced by the fallback before the cache
    // was asked, so it takes no entry of its own.
    EXPECT_EQ(unknown.cacheKey(), fallback.cacheKey());

    // White strokes: every opaque pixel is white.
    const QImage image = unknown.toImage().convertToFormat(QImage::Format_ARGB32);
    bool anyOpaque = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            // Fully opaque pixels only: at the soft edges, undoing the premultiplication can round
            // a channel away from 255.
            if (qAlpha(px) == 255) {
                anyOpaque = true;
                EXPECT_EQ(qRgb(qRed(px), qGreen(px), qBlue(px)), qRgb(255, 255, 255));
            }
        }
    }
    // Without this, a picture with no opaque pixel would pass the loop unchecked.
    EXPECT_TRUE(anyOpaque);
}

struct EdgeRow
{
    const char *name;
    int size;
    double ratio;
    // The expected side in device pixels, after rounding and the lower limit of 1.
    int edge;
};

void PrintTo(const EdgeRow &row, std::ostream *os)
{
    *os << row.name;
}

class PixelEdge : public ::testing::TestWithParam<EdgeRow>
{
};

TEST_P(PixelEdge, IsSizeTimesRatioRoundedHalfToEven)
{
    const QPixmap pixmap = render_svg_pixmap(QStringLiteral("folder"), QStringLiteral("#FFFFFF"), GetParam().size,
                                             GetParam().ratio);
    EXPECT_EQ(pixmap.width(), GetParam().edge);
    EXPECT_EQ(pixmap.height(), GetParam().edge);
    // The ratio stays as asked even where the side was rounded: 15 at 1.5 gives 22 pixels, not
    // 22.5, and still reports 1.5.
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), GetParam().ratio);
}

// A tie goes to the even number: 15 * 1.5 = 22.5 becomes 22, while 25 * 1.5 = 37.5 becomes 38.
// Rounding halves up would give 23 in the first case. Sizes 0 and -4 end at 1 pixel, so the caller
// still gets a pixmap that is not null.
INSTANTIATE_TEST_SUITE_P(Sizes, PixelEdge,
                         ::testing::Values(EdgeRow{"plain", 20, 1.0, 20},
                                           EdgeRow{"quarter_up", 20, 1.25, 25},
                                           EdgeRow{"half_to_even_down", 15, 1.5, 22},
                                           EdgeRow{"half_to_even_up", 25, 1.5, 38},
                                           EdgeRow{"double", 24, 2.0, 48},
                                           EdgeRow{"zero_size", 0, 1.0, 1},
                                           EdgeRow{"negative_size", -4, 1.0, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RenderSvgPixmap, RatiosEqualToTwoDecimalsShareOneEntry)
{
    const QPixmap first = render_svg_pixmap(QStringLiteral("bell"), QStringLiteral("#FFFFFF"), 20, 2.0);
    // 2.004 is 2.00 to two decimals and finds the entry made just before; 2.01 below is a
    // different number and gets its own.
    const QPixmap second = render_svg_pixmap(QStringLiteral("bell"), QStringLiteral("#FFFFFF"), 20, 2.004);
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    // The caller gets the ratio of the shared entry, not the 2.004 it passed.
    EXPECT_EQ(second.devicePixelRatio(), 2.0);
    const QPixmap other = render_svg_pixmap(QStringLiteral("bell"), QStringLiteral("#FFFFFF"), 20, 2.01);
    EXPECT_NE(first.cacheKey(), other.cacheKey());
}

TEST(RenderSvgPixmap, ColourTextAndNameEnterTheCacheAsDescribed)
{
    const QPixmap lower = render_svg_pixmap(QStringLiteral("folder"), QStringLiteral("#60a5fa"), 24);
    const QPixmap upper = render_svg_pixmap(QStringLiteral("folder"), QStringLiteral("#60A5FA"), 24);
    // The colour is part of the cache key as written, so two spellings of one colour make two
    // entries with equal pixels.
    EXPECT_NE(lower.cacheKey(), upper.cacheKey());
    EXPECT_EQ(imageOf(lower), imageOf(upper));

    const QPixmap capital = render_svg_pixmap(QStringLiteral("Folder"), QStringLiteral("#60A5FA"), 24);
    // The name, unlike the colour, is mapped to its key first, so "Folder" and "folder" meet in
    // one entry.
    EXPECT_EQ(capital.cacheKey(), upper.cacheKey());
}

TEST(RenderSvgPixmap, GrowthAndTrendingUpDrawTheSameGlyph)
{
    EXPECT_EQ(imageOf(render_svg_pixmap(QStringLiteral("growth"), QStringLiteral("#22C55E"), 32)),
              imageOf(render_svg_pixmap(QStringLiteral("trending_up"), QStringLiteral("#22C55E"), 32)));
}

TEST(RenderSvgPixmap, ResetEmptiesTheCache)
{
    // This copy shares the pixels with the cache and keeps them alive after the reset, so the two
    // pictures can still be compared below.
    const QPixmap before = render_svg_pixmap(QStringLiteral("mail"));
    _reset_icon_caches();
    const QPixmap after = render_svg_pixmap(QStringLiteral("mail"));
    EXPECT_NE(before.cacheKey(), after.cacheKey());
    EXPECT_EQ(imageOf(before), imageOf(after));
}

TEST(RenderSvgIcon, NamesOfOneKeyShareOneIconOfTheGlyphsSize)
{
    const QIcon key = render_svg_icon(QStringLiteral("briefcase"), QStringLiteral("#FFFFFF"), 18);
    const QIcon word = render_svg_icon(QStringLiteral("Work"), QStringLiteral("#FFFFFF"), 18);
    const QIcon emoji = render_svg_icon(QString::fromUtf8("\U0001F4BC"), QStringLiteral("#FFFFFF"), 18);
    // The key, a legacy word and an emoji all map to briefcase before the icon cache is asked, so
    // one icon serves the three names.
    EXPECT_EQ(key.cacheKey(), word.cacheKey());
    EXPECT_EQ(key.cacheKey(), emoji.cacheKey());
    EXPECT_FALSE(key.isNull());

    EXPECT_EQ(key.availableSizes(QIcon::Normal), QList<QSize>{QSize(18, 18)});
    EXPECT_EQ(key.availableSizes(QIcon::Active), QList<QSize>{QSize(18, 18)});
    EXPECT_EQ(key.availableSizes(QIcon::Selected), QList<QSize>{QSize(18, 18)});
    // No size is listed for the disabled mode, although an icon does give a greyed pixmap when
    // asked for one.
    EXPECT_TRUE(key.availableSizes(QIcon::Disabled).isEmpty());

    const QPixmap shared = render_svg_pixmap(QStringLiteral("briefcase"), QStringLiteral("#FFFFFF"), 18, 1.0);
    EXPECT_EQ(imageOf(key.pixmap(QSize(18, 18), 1.0)), imageOf(shared));

    const QIcon otherSize = render_svg_icon(QStringLiteral("briefcase"), QStringLiteral("#FFFFFF"), 20);
    // The size is part of the icon's cache key too; otherwise the icon made first would be handed
    // out for both sizes.
    EXPECT_NE(key.cacheKey(), otherSize.cacheKey());
}

// What an icon of a 16-pixel glyph gives for a request: the SVG drawn at
// the requested ratio, never the 1x glyph stretched, and never grown past
// the glyph's size (more room is transparent around it).
struct IconRequest
{
    const char *name;
    int logical;       // the side asked for
    double ratio;      // the ratio asked for
    int device_side;   // the pixmap's side in device pixels
    int glyph_logical; // the glyph drawn inside, in logical pixels
};

void PrintTo(const IconRequest &row, std::ostream *os)
{
    *os << row.name;
}

class IconAtRatio : public ::testing::TestWithParam<IconRequest>
{
};

TEST_P(IconAtRatio, IsTheGlyphDrawnAtThatRatio)
{
    const IconRequest &row = GetParam();
    const QIcon icon = render_svg_icon(QStringLiteral("folder"), QStringLiteral("#60A5FA"), 16);
    const QPixmap pixmap = icon.pixmap(QSize(row.logical, row.logical), row.ratio);
    EXPECT_EQ(pixmap.size(), QSize(row.device_side, row.device_side));
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), row.ratio);

    const QPixmap glyph = render_svg_pixmap(QStringLiteral("folder"), QStringLiteral("#60A5FA"), row.glyph_logical, row.ratio);
    // The border on each side in device pixels. For moreRoomAt2x the pixmap is 48 wide and the
    // glyph 16 * 2 = 32, which leaves 8; in the other rows the glyph fills the pixmap and this is
    // 0.
    const int inset = (row.device_side - glyph.width()) / 2;
    EXPECT_EQ(imageOf(pixmap).copy(inset, inset, glyph.width(), glyph.height()), imageOf(glyph));
    // At 2x the glyph is not the 1x one scaled up.
    if (row.ratio == 2.0) {
        // What enlarging the 1x glyph would give, at the same pixel size as the real one, so the
        // comparison below is about content and not size.
        const QImage stretched = imageOf(render_svg_pixmap(QStringLiteral("folder"), QStringLiteral("#60A5FA"),
                                                           row.glyph_logical, 1.0))
                                     .scaled(glyph.size());
        EXPECT_NE(imageOf(glyph), stretched);
    }
}

// The glyph follows the smaller of the request and its own 16: asked for 12 it is drawn at 12,
// which is 24 pixels at 2x; asked for 24 it stays at 16.
INSTANTIATE_TEST_SUITE_P(Requests, IconAtRatio,
                         ::testing::Values(IconRequest{"itsSizeAt1x", 16, 1.0, 16, 16},
                                           IconRequest{"itsSizeAt2x", 16, 2.0, 32, 16},
                                           IconRequest{"itsSizeAt1_5x", 16, 1.5, 24, 16},
                                           IconRequest{"smallerAt2x", 12, 2.0, 24, 12},
                                           IconRequest{"moreRoomAt2x", 24, 2.0, 48, 16}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RenderSvgIcon, MoreRoomAt1xGivesTheGlyphAtItsSize)
{
    const QIcon icon = render_svg_icon(QStringLiteral("folder"), QStringLiteral("#60A5FA"), 16);
    // At ratio 1 a larger request gives the bare 16-pixel glyph, whereas at ratio 2 it gives a
    // pixmap of the full size with a border, as the moreRoomAt2x row expects.
    EXPECT_EQ(icon.pixmap(QSize(24, 24), 1.0).size(), QSize(16, 16));
    EXPECT_EQ(icon.actualSize(QSize(24, 24)), QSize(16, 16));
    // The glyph is square, so the shorter side of the request decides: 10 by 12 gives 10 by 10.
    EXPECT_EQ(icon.actualSize(QSize(10, 12)), QSize(10, 10));
}

// Painted straight onto a picture of ratio 2, the icon draws the glyph at 2x
// in the middle of the rectangle.
TEST(RenderSvgIcon, PaintsAtThePaintDevicesRatio)
{
    const QIcon icon = render_svg_icon(QStringLiteral("folder"), QStringLiteral("#60A5FA"), 16);
    // 48 device pixels at ratio 2 are 24 logical ones, just the rectangle painted below.
    QImage target(48, 48, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(2.0);
    target.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the picture's ratio is changed and its pixels
        // are read.
        QPainter painter(&target);
        icon.paint(&painter, QRect(0, 0, 24, 24));
    }
    target.setDevicePixelRatio(1.0);
    const QImage glyph = imageOf(render_svg_pixmap(QStringLiteral("folder"), QStringLiteral("#60A5FA"), 16, 2.0));
    // A 16-pixel glyph centred in 24 leaves 4 logical pixels on each side, which is 8 device
    // pixels at 2x; the glyph itself is 32 wide.
    EXPECT_EQ(target.copy(8, 8, 32, 32).convertToFormat(glyph.format()), glyph);
}

TEST(RenderSvgIcon, DisabledIsTheGreyedGlyphAtTheAskedRatio)
{
    const QIcon icon = render_svg_icon(QStringLiteral("folder"), QStringLiteral("#60A5FA"), 16);
    const QPixmap normal = icon.pixmap(QSize(16, 16), 2.0, QIcon::Normal);
    const QPixmap disabled = icon.pixmap(QSize(16, 16), 2.0, QIcon::Disabled);
    EXPECT_EQ(disabled.size(), QSize(32, 32));
    EXPECT_DOUBLE_EQ(disabled.devicePixelRatio(), 2.0);
    // Two checks are needed: the disabled picture must differ from the normal one, and the next
    // line makes sure it does not differ merely by being empty.
    EXPECT_NE(imageOf(disabled), imageOf(normal));
    EXPECT_TRUE(hasVisiblePixels(imageOf(disabled)));
    // The active mode adds no highlight; it gives the normal pixels.
    EXPECT_EQ(imageOf(icon.pixmap(QSize(16, 16), 2.0, QIcon::Active)), imageOf(normal));
}

// ---- Colour text never reaches the markup unchecked -------------------------

struct ColorRow
{
    const char *name;
    QString color;
    const char *written; // what goes into the markup
};

void PrintTo(const ColorRow &row, std::ostream *os)
{
    *os << row.name;
}

class SafeColor : public ::testing::TestWithParam<ColorRow>
{
};

TEST_P(SafeColor, IsWrittenAsPlainHexOrTheDefault)
{
    EXPECT_EQ(_svg_safe_color(GetParam().color), QString::fromLatin1(GetParam().written));
}

TEST_P(SafeColor, DocumentCarriesNothingButTheGlyph)
{
    // This side starts from the row's text and passes it through the check, the other from the
    // expected hex. Equal documents show that nothing else of the text got into the markup.
    const QByteArray document = _svg_document(QStringLiteral("folder"), _svg_safe_color(GetParam().color));
    QByteArray expected = _svg_document(QStringLiteral("folder"), QString::fromLatin1(GetParam().written));
    EXPECT_EQ(document, expected);
    EXPECT_FALSE(document.contains("script"));
    EXPECT_FALSE(document.contains("url("));
    EXPECT_FALSE(document.contains("<image"));
    EXPECT_EQ(document.count('<'), 3); // svg, path, end tag
}

TEST_P(SafeColor, DrawsLikeTheColourItStandsFor)
{
    const QPixmap drawn = render_svg_pixmap(QStringLiteral("folder"), GetParam().color, 24);
    const QPixmap reference = render_svg_pixmap(QStringLiteral("folder"), QString::fromLatin1(GetParam().written), 24);
    // Compared by pixels, since text and hex may sit in different cache entries. Where both are
    // the same text they share one, which is why the check below is skipped for such rows.
    EXPECT_EQ(imageOf(drawn), imageOf(reference));
    // The cache keeps the text as passed.
    if (GetParam().color != QString::fromLatin1(GetParam().written)) {
        EXPECT_NE(drawn.cacheKey(), reference.cacheKey());
    }
}

// Six-digit hex keeps its letter case; other forms that Qt can read come out as lower-case hex.
// "#abc" doubles each digit to "#aabbcc", and "#8000FF00" has its alpha first, so dropping 80
// leaves "#00ff00". The whole text has to be a colour: a valid start with a tail, as in
// "#60A5FA;x", gives the default white, and so does the rgb() form.
INSTANTIATE_TEST_SUITE_P(
    Texts, SafeColor,
    ::testing::Values(ColorRow{"hex_upper", QStringLiteral("#60A5FA"), "#60A5FA"},
                      ColorRow{"hex_lower", QStringLiteral("#60a5fa"), "#60a5fa"},
                      ColorRow{"short_hex", QStringLiteral("#abc"), "#aabbcc"},
                      ColorRow{"colour_name", QStringLiteral("red"), "#ff0000"},
                      ColorRow{"alpha_hex_drops_alpha", QStringLiteral("#8000FF00"), "#00ff00"},
                      ColorRow{"empty", QStringLiteral(""), "#FFFFFF"},
                      ColorRow{"five_digits", QStringLiteral("#12345"), "#FFFFFF"},
                      ColorRow{"not_hex", QStringLiteral("#GGGGGG"), "#FFFFFF"},
                      ColorRow{"quote_and_script", QStringLiteral("\"/><script>alert(1)</script><path d=\""),
                               "#FFFFFF"},
                      ColorRow{"attribute_break", QStringLiteral("red\" onload=\"x"), "#FFFFFF"},
                      ColorRow{"image_element", QStringLiteral("#000\"/><image href=\"/etc/passwd\"/>"), "#FFFFFF"},
                      ColorRow{"url_paint", QStringLiteral("url(#evil)"), "#FFFFFF"},
                      ColorRow{"rgb_function", QStringLiteral("rgb(1,2,3)"), "#FFFFFF"},
                      ColorRow{"placeholder_itself", QStringLiteral("{color}"), "#FFFFFF"},
                      ColorRow{"hex_with_tail", QStringLiteral("#60A5FA;x"), "#FFFFFF"},
                      ColorRow{"entity", QStringLiteral("&#35;fff"), "#FFFFFF"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Brand artwork ----------------------------------------------------------

QImage paintedEmblem(bool withShadow)
{
    QImage image = transparentImage(200, 200);
    QPainter painter(&image);
    paint_kestrune_ribbon_k(painter, QRectF(0, 0, 200, 200), withShadow);
    // The painter has to let go of the image before the image is handed back to the caller.
    painter.end();
    return image;
}

TEST(BrandEmblem, ShadowShowsOnlyBelowTheStrokes)
{
    const QImage plain = paintedEmblem(false);
    const QImage shadowed = paintedEmblem(true);
    // Just below the stem's foot (y 90..92.8 in the emblem frame) only the
    // shadow paints, in its dark tint.
    const QRgb under = shadowed.pixel(52, 183);
    // The emblem frame is 100 units wide and drawn at 200 pixels, so row 183 lies at about 91.5
    // units, within the strip that the shadow alone reaches.
    EXPECT_EQ(qAlpha(plain.pixel(52, 183)), 0);
    EXPECT_GT(qAlpha(under), 60);
    EXPECT_LT(qBlue(under), 60);
    // Inside the stem the stroke covers its shadow.
    EXPECT_EQ(plain.pixel(52, 100), shadowed.pixel(52, 100));
}

TEST(BrandEmblem, EmptyRectanglePaintsNothingAndKeepsThePainter)
{
    QImage image = transparentImage(40, 40);
    QPainter painter(&image);
    // Pen, brush and transform are set to values a new painter does not have, so a reset to the
    // defaults would show as well as a leftover change.
    painter.setPen(QPen(Qt::red, 3));
    painter.setBrush(Qt::green);
    painter.translate(3, 4);
    const QTransform before = painter.transform();
    // No width, no height and a negative width; each must return before a scale is worked out from
    // the rectangle.
    for (const QRectF &rect : {QRectF(0, 0, 0, 30), QRectF(0, 0, 30, 0), QRectF(0, 0, -10, 30)})
        paint_kestrune_ribbon_k(painter, rect);
    EXPECT_EQ(painter.transform(), before);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
    EXPECT_EQ(painter.brush().color(), QColor(Qt::green));
    painter.end();
    EXPECT_FALSE(hasVisiblePixels(image));
}

TEST(BrandEmblem, PainterStateIsRestoredAfterPainting)
{
    QImage image = transparentImage(40, 40);
    QPainter painter(&image);
    // Turned off explicitly, so that a hint switched on for the emblem and not put back is seen
    // below.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::red, 3));
    const QTransform before = painter.transform();
    paint_kestrune_ribbon_k(painter, QRectF(2, 2, 36, 36));
    EXPECT_EQ(painter.transform(), before);
    EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
    EXPECT_FALSE(painter.testRenderHint(QPainter::Antialiasing));
    EXPECT_FALSE(painter.hasClipping());
    painter.end();
    // Shows that the emblem was really painted; an early return would also leave the painter's
    // state as it was.
    EXPECT_TRUE(hasVisiblePixels(image));
}

// The frame's 100 units become 200 pixels across and 100 down, so x doubles and y stays. Pixel
// (160, 87) is therefore unit (80, 87), on the leg's foot. An emblem that kept its proportions in
// the middle would end at pixel 150 and leave that point empty.
TEST(BrandEmblem, WideRectangleStretchesTheEmblem)
{
    QImage image = transparentImage(200, 100);
    QPainter painter(&image);
    paint_kestrune_ribbon_k(painter, QRectF(0, 0, 200, 100), false);
    painter.end();
    // The leg's foot reaches x 80 of 100 near the bottom: far right in the
    // wide picture.
    EXPECT_GT(qAlpha(image.pixel(160, 87)), 0);
    EXPECT_EQ(qAlpha(image.pixel(100, 5)), 0);
}

struct MonogramRow
{
    const char *name;
    int size;
    // Without a value the ratio comes from the screen.
    std::optional<double> ratio;
    int edge;
    double expectedRatio;
};

void PrintTo(const MonogramRow &row, std::ostream *os)
{
    *os << row.name;
}

class MonogramPixmap : public ::testing::TestWithParam<MonogramRow>
{
};

// A ratio below 2 is raised to 2 before the side is worked out: 24 at 1.5 gives 48 pixels and not
// 36. A larger one is kept, so 24 at 3.0 gives 72.
TEST_P(MonogramPixmap, HasRatioAtLeastTwo)
{
    const QPixmap pixmap = get_kestrune_monogram_pixmap(GetParam().size, GetParam().ratio);
    EXPECT_EQ(pixmap.width(), GetParam().edge);
    EXPECT_EQ(pixmap.height(), GetParam().edge);
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), GetParam().expectedRatio);
}

// The offscreen test screen has ratio 1.0.
INSTANTIATE_TEST_SUITE_P(Sizes, MonogramPixmap,
                         ::testing::Values(MonogramRow{"screen_ratio_raised", 24, std::nullopt, 48, 2.0},
                                           MonogramRow{"caller_three", 24, 3.0, 72, 3.0},
                                           MonogramRow{"caller_one_and_half_raised", 24, 1.5, 48, 2.0},
                                           MonogramRow{"small_tab", 16, 2.0, 32, 2.0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(MonogramPixmapCache, SecondCallReturnsTheSamePixmap)
{
    const QPixmap first = get_kestrune_monogram_pixmap(24, 2.0);
    // As with the glyphs, 2.004 counts as 2.00 and meets the entry made by the first call.
    const QPixmap second = get_kestrune_monogram_pixmap(24, 2.004);
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_TRUE(hasVisiblePixels(imageOf(first)));
    _reset_monogram_cache();
    // `first` still holds the old pixmap, so a different key means the monogram was drawn anew
    // after the reset.
    EXPECT_NE(get_kestrune_monogram_pixmap(24, 2.0).cacheKey(), first.cacheKey());
}

TEST(MonogramPixmapCache, TooSmallForItsInsetIsTransparent)
{
    const QPixmap tiny = get_kestrune_monogram_pixmap(2, 2.0);
    // The pixmap keeps the size asked for, 2 * 2.0 = 4 pixels a side. A caller gets an empty
    // picture and not a null one.
    EXPECT_EQ(tiny.size(), QSize(4, 4));
    EXPECT_FALSE(hasVisiblePixels(imageOf(tiny)));
}

kestrune::core::AssetFolders foldersAt(const QString &root)
{
    kestrune::core::AssetFolders folders;
    // Just the source root is set; the other folders keep the defaults of a new AssetFolders.
    folders.source_root = root;
    return folders;
}

TEST(BrandLogoPixmap, FallsBackToASquareMonogramWithoutThePicture)
{
    const QString root = kestrune::test::makeTempDir(QStringLiteral("nologo"));
    // Has to stay alive until the logo has been asked for, because the override ends with this
    // object.
    kestrune::core::ScopedAssetFolders scoped(foldersAt(root));
    const QPixmap logo = get_kestrune_brand_logo_pixmap();
    EXPECT_EQ(logo.deviceIndependentSize(), QSizeF(240, 240));
    // The fallback takes the monogram's floor of 2, although the offscreen screen has 1.0: 240
    // logical pixels are 480 device pixels here.
    EXPECT_EQ(logo.devicePixelRatio(), 2.0);
}

TEST(BrandLogoPixmap, FallsBackWhenThePictureIsUnreadable)
{
    const QString root = kestrune::test::makeTempDir(QStringLiteral("badlogo"));
    // The file exists, so finding its path succeeds and the fallback has to come from the failed
    // decoding.
    ASSERT_TRUE(kestrune::test::writeFile(root + QStringLiteral("/assets/kestrune_brand_logo.png"), "not a picture"));
    kestrune::core::ScopedAssetFolders scoped(foldersAt(root));
    // The 1.0 asked for is raised to 2 on this path, so a width of 100 gives 200 pixels. A picture
    // that can be read keeps the caller's ratio.
    EXPECT_EQ(get_kestrune_brand_logo_pixmap(100, 1.0).size(), QSize(200, 200));
}

TEST(BrandLogoPixmap, ScalesTheShippedPictureToTheWidth)
{
    const QString root = kestrune::test::makeTempDir(QStringLiteral("logo"));
    // QImage::save() does not create missing folders, so the assets folder has to be there first.
    QDir().mkpath(root + QStringLiteral("/assets"));
    QImage picture(300, 100, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(root + QStringLiteral("/assets/kestrune_brand_logo.png")));
    kestrune::core::ScopedAssetFolders scoped(foldersAt(root));

    const QPixmap doubled = get_kestrune_brand_logo_pixmap(240, 2.0);
    // The width leads: 240 * 2.0 = 480 pixels, and the height follows the picture's 3 to 1 shape,
    // 480 / 3 = 160.
    EXPECT_EQ(doubled.size(), QSize(480, 160));
    EXPECT_EQ(doubled.devicePixelRatio(), 2.0);
    // The screen's ratio (1.0 offscreen) is taken unchanged, without a floor.
    const QPixmap plain = get_kestrune_brand_logo_pixmap();
    EXPECT_EQ(plain.size(), QSize(240, 80));
    EXPECT_EQ(plain.devicePixelRatio(), 1.0);
    // Not cached: each call reads the picture again.
    EXPECT_NE(get_kestrune_brand_logo_pixmap().cacheKey(), plain.cacheKey());
}

TEST(BrandLogoPixmap, ShippedArtworkIsFound)
{
    // No scoped folders here: this looks in the folders of the running test itself, so the artwork
    // must be reachable from there.
    EXPECT_FALSE(kestrune::core::get_kestrune_brand_logo_path().isEmpty());
    EXPECT_FALSE(kestrune::core::get_kestrune_monogram_path().isEmpty());
    // A path alone does not prove that the file can be decoded, so both pictures are loaded as
    // well.
    EXPECT_FALSE(QPixmap(kestrune::core::get_kestrune_brand_logo_path()).isNull());
    EXPECT_FALSE(QPixmap(kestrune::core::get_kestrune_monogram_path()).isNull());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
