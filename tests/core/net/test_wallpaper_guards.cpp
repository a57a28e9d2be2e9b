/*
 * Drives the wallpaper guards with tables of inputs and expected verdicts: file names, picture
 * bytes, server addresses and the resource URLs built from them. Small helpers make names,
 * pictures and pages of a chosen size, so that a row sits just inside or just outside a limit. The
 * address tests share process-wide state: an environment object sets two variables before the
 * first test runs, the defaults take their values from them once, and scoped overrides lay other
 * addresses over those defaults. A test that needs different defaults has to use an override,
 * since changing the variables later has no effect.
 */
#include "core/net/wallpaper_guards.h"

#include "support/test_pictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QJsonValue>
#include <QRandomGenerator>
#include <QSet>
#include <QString>

#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::core;

namespace {

// ---- names -----------------------------------------------------------------

struct NameRow
{
    // Becomes the test's name once its other characters are turned into underscores, so two labels
    // must still differ after that; gtest refuses duplicate parameter names.
    const char *name;
    QString fname;
    bool safe;
};

// The length includes the suffix: 200 with ".png" gives 196 letters and 4 characters of suffix. It
// must not be below the suffix's own size.
QString nameOfLength(int length, const QString &suffix)
{
    return QString(length - suffix.size(), QLatin1Char('a')) + suffix;
}

// Characters count, not UTF-16 units: each of these takes two units.
QString emojiName(int emojis)
{
    QString name;
    for (int i = 0; i < emojis; ++i)
        name += QStringLiteral("\U0001F600");
    // emojiName(196) has 196 + 4 = 200 characters but 2 * 196 + 4 = 396 UTF-16 units, so a limit
    // checked with QString::size() would refuse a name that has to pass.
    return name + QStringLiteral(".png");
}

// Rows come in near pairs that pin a rule from both sides: 200 and 201 characters, "COM10" and
// "Com1", "CONSOLE" and "con". "Com1.final.png" shows that a device name counts up to the first
// dot, not the last, and in any letter case.
const NameRow kNameRows[] = {
    {"program picture", QStringLiteral("kestrune_work.jpg"), true},
    {"upper case jpeg", QStringLiteral("Photo.JPEG"), true},
    {"inner dot", QStringLiteral("a.b.png"), true},
    {"webp", QStringLiteral("sunset.webp"), true},
    {"reserved word as prefix", QStringLiteral("CONSOLE.jpg"), true},
    {"two digit device", QStringLiteral("COM10.jpg"), true},
    {"device zero", QStringLiteral("COM0.jpg"), true},
    {"reserved word before underscore", QStringLiteral("nul_x.png"), true},
    {"exactly 200 characters", nameOfLength(200, QStringLiteral(".png")), true},
    {"200 characters outside the basic plane", emojiName(196), true},
    {"201 characters outside the basic plane", emojiName(197), false},
    {"character 127 passes", QStringLiteral("a\x7f.jpg"), true},
    {"hidden stem", QStringLiteral(".hidden.jpg"), true},
    {"empty", QString(), false},
    {"blanks only", QStringLiteral("   "), false},
    {"blank before", QStringLiteral(" a.jpg"), false},
    {"blank after", QStringLiteral("a.jpg "), false},
    {"201 characters", nameOfLength(201, QStringLiteral(".png")), false},
    {"tab", QStringLiteral("a\tb.jpg"), false},
    {"line feed", QStringLiteral("a\nb.jpg"), false},
    {"ends in a dot", QStringLiteral("name.jpg."), false},
    {"parent folder", QStringLiteral("../a.jpg"), false},
    {"folder part", QStringLiteral("a/b.jpg"), false},
    {"backslash", QStringLiteral("a\\b.jpg"), false},
    {"drive", QStringLiteral("C:a.jpg"), false},
    {"double dot inside", QStringLiteral("a..b.jpg"), false},
    {"device name lower case", QStringLiteral("con.jpg"), false},
    {"device name with two suffixes", QStringLiteral("Com1.final.png"), false},
    {"printer device", QStringLiteral("LPT9.webp"), false},
    {"gif", QStringLiteral("picture.gif"), false},
    {"no suffix", QStringLiteral("picture"), false},
    {"suffix only", QStringLiteral(".jpg"), false},
};

class SafeNameTest : public ::testing::TestWithParam<NameRow>
{
};

TEST_P(SafeNameTest, JudgesName)
{
    const NameRow &row = GetParam();
    // The plain string and the same text wrapped in a JSON value must get the same verdict.
    EXPECT_EQ(_is_safe_wallpaper_filename(row.fname), row.safe) << qPrintable(row.fname);
    EXPECT_EQ(_is_safe_wallpaper_filename(QJsonValue(row.fname)), row.safe);
}

INSTANTIATE_TEST_SUITE_P(Names, SafeNameTest, ::testing::ValuesIn(kNameRows),
                         [](const auto &info) {
                             std::string name = info.param.name;
                             // gtest takes no blanks in parameter names, so "two digit device"
                             // becomes "two_digit_device". The cast matters because std::isalnum
                             // is undefined for a negative char.
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(SafeNameValues, ValuesThatAreNotTextAreRefused)
{
    EXPECT_FALSE(_is_safe_wallpaper_filename(QJsonValue(42)));
    EXPECT_FALSE(_is_safe_wallpaper_filename(QJsonValue(true)));
    EXPECT_FALSE(_is_safe_wallpaper_filename(QJsonValue()));
    // Undefined is what QJsonObject::value() returns for a missing key, which makes it a different
    // case from the JSON null above.
    EXPECT_FALSE(_is_safe_wallpaper_filename(QJsonValue(QJsonValue::Undefined)));
}

TEST(SafeNameValues, ReservedDeviceNamesAreTheTwentyTwo)
{
    const QSet<QString> &names = RESERVED_WIN_NAMES();
    // 22 is four plain device names plus COM1 to COM9 and LPT1 to LPT9. The checks below hold the
    // digit range at both ends: 9 is in, 0 and 10 are out.
    EXPECT_EQ(names.size(), 22);
    EXPECT_TRUE(names.contains(QStringLiteral("COM9")));
    EXPECT_TRUE(names.contains(QStringLiteral("LPT1")));
    EXPECT_FALSE(names.contains(QStringLiteral("COM0")));
    EXPECT_FALSE(names.contains(QStringLiteral("COM10")));
}

// ---- picture bytes ---------------------------------------------------------

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save() needs a device open for writing, and the format has to be named because a
    // buffer has no file suffix to take it from.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A small picture of noise, so it does not compress to nothing.
QByteArray smallPng()
{
    QImage image(7, 7, QImage::Format_RGB32);
    // The fixed seed gives the same pixels in each run, so the size of the encoded picture, on
    // which other rows depend, does not vary between runs. The mask below sets the alpha byte to
    // opaque.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    return encoded(image, "PNG");
}

QByteArray stripPng(int width)
{
    // One pixel high, so that a picture as wide as the side limit stays cheap to build and its
    // width is what decides the verdict.
    QImage image(width, 1, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return encoded(image, "PNG");
}

QByteArray htmlPage(int length)
{
    QByteArray page = "<!DOCTYPE html><html><head><title>404 Not Found</title></head><body>";
    // The 14 are the bytes of the closing tags. The page reaches at least the asked length and may
    // pass it by up to 15 bytes: for 300 it goes from 68 to 292 bytes, then ends at 306.
    while (page.size() < length - 14)
        page += "<p>Not found</p>";
    page += "</body></html>";
    return page;
}

// Guards the table below, where this picture must meet the minimum of 100 bytes and miss the one
// of 512. If an encoder change moved its size out of that range, this test would say so first.
TEST(ValidateImageBytes, SmallPngFixture)
{
    const QByteArray png = smallPng();
    ASSERT_GE(png.size(), 100);
    ASSERT_LT(png.size(), 512);
}

struct BytesRow
{
    const char *name;
    QByteArray data;
    qint64 minBytes;
    bool valid;
};

std::vector<BytesRow> bytesRows()
{
    const QByteArray png = smallPng();
    QImage photo(64, 48, QImage::Format_RGB32);
    photo.fill(Qt::darkYellow);
    // Longer than the minimum of 100 bytes, so its length cannot be the reason for the refusal.
    const QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
        "<rect width=\"64\" height=\"64\" fill=\"red\"/></svg>"
        "<!-- padding padding padding padding padding padding padding padding -->";
    // Refused rows are sized so that the intended check decides. Half of the small PNG is at least
    // 50 bytes, so with a minimum of 10 it passes on length and has to fail as a picture. The two
    // strips differ by one pixel around IMAGE_MAX_SIDE_PIXELS.
    return {
        {"empty with default minimum", QByteArray(), 100, false},
        {"empty with zero minimum", QByteArray(), 0, false},
        {"small png with default minimum", png, 100, true},
        {"small png below thumbnail minimum", png, 512, false},
        {"jpeg", encoded(photo, "JPEG"), 100, true},
        {"short html page", htmlPage(300), 100, false},
        {"long html page", htmlPage(200000), 1024, false},
        {"svg document", svg, 100, false},
        {"png header claiming huge dimensions", kestrune::test::png_declaring(100000, 100000), 100, false},
        {"widest accepted strip", stripPng(IMAGE_MAX_SIDE_PIXELS), 100, true},
        {"strip wider than accepted", stripPng(IMAGE_MAX_SIDE_PIXELS + 1), 100, false},
        {"truncated png", png.left(png.size() / 2), 10, false},
    };
}

TEST(ValidateImageBytes, Table)
{
    for (const BytesRow &row : bytesRows())
        EXPECT_EQ(_validate_image_bytes(row.data, row.minBytes), row.valid) << row.name;
}

TEST(ValidateImageBytes, BodyOfExactlyTheLimitIsDecodedOneByteMoreIsNot)
{
    QByteArray body = smallPng();
    // Bytes after the end chunk are ignored by the decoder, so the padded
    // body is still a valid picture: only its length can refuse it.
    body.append(QByteArray(MAX_IMAGE_BYTES - body.size(), '\0'));
    // The padding has to land exactly on the limit, or the two verdicts below would not lie on
    // either side of it.
    ASSERT_EQ(body.size(), MAX_IMAGE_BYTES);
    EXPECT_TRUE(_validate_image_bytes(body));
    body.append('\0');
    EXPECT_FALSE(_validate_image_bytes(body));
}

// ---- addresses -------------------------------------------------------------

struct AddressRow
{
    const char *name;
    bool packaged;
    // No value means the variable is not set, while an empty string means it is set to nothing.
    // The results differ: the first falls back to the production base, the second gives an empty
    // base and "/w".
    std::optional<QString> cdnVariable;
    std::optional<QString> wallpaperVariable;
    QString cdn;
    QString wallpapers;
};

TEST(ContentServerAddresses, Table)
{
    const QString prod = PROD_CDN_BASE_URL();
    // A given base is returned untouched, but its trailing slashes go before "/w" is added:
    // ".../cdn//" stays as the base and gives ".../cdn/w". A wallpaper address given directly
    // keeps its trailing slash.
    const AddressRow rows[] = {
        {"development without variables", false, std::nullopt, std::nullopt, prod, prod + "/w"},
        {"development with base ending in slashes", false, QStringLiteral("http://127.0.0.1:8080/cdn//"),
         std::nullopt, QStringLiteral("http://127.0.0.1:8080/cdn//"), QStringLiteral("http://127.0.0.1:8080/cdn/w")},
        {"development with wallpaper variable kept as is", false, std::nullopt,
         QStringLiteral("http://localhost/w/"), prod, QStringLiteral("http://localhost/w/")},
        {"development with empty base", false, QString(), std::nullopt, QString(), QStringLiteral("/w")},
        {"packaged ignores both", true, QStringLiteral("http://evil/"), QStringLiteral("http://evil/w"), prod,
         prod + "/w"},
    };
    for (const AddressRow &row : rows) {
        const ContentServerAddresses addresses =
            content_server_addresses(row.packaged, row.cdnVariable, row.wallpaperVariable);
        EXPECT_EQ(addresses.cdn_base, row.cdn) << row.name;
        EXPECT_EQ(addresses.wallpaper_base, row.wallpapers) << row.name;
    }
}

TEST(ContentServerAddresses, ProductionBaseIsHttpsUnderTheContentPath)
{
    const QString prod = PROD_CDN_BASE_URL();
    EXPECT_TRUE(prod.startsWith(QStringLiteral("https://")));
    // This also rules out a trailing slash, which the rows above rely on when they expect prod +
    // "/w".
    EXPECT_TRUE(prod.endsWith(QStringLiteral("/_kz_cdn")));
}

// The defaults are read once per process, on first use: the variables are
// set before any test runs, whichever test reads them first.
class AddressVariables : public ::testing::Environment
{
public:
    void SetUp() override
    {
        qputenv("KESTRUNE_CDN_BASE_URL", "http://127.0.0.1:9/base/");
        qputenv("KESTRUNE_WALLPAPER_URL", "http://127.0.0.1:9/pictures/");
    }
};
// The initializer registers the environment before main() runs the tests. gtest owns the object
// from then on, so nothing here may delete it.
[[maybe_unused]] ::testing::Environment *const kAddressVariables =
    ::testing::AddGlobalTestEnvironment(new AddressVariables);

TEST(ContentServerAddresses, DevelopmentRunReadsTheVariablesOnce)
{
    EXPECT_EQ(DEFAULT_CDN_BASE_URL(), QStringLiteral("http://127.0.0.1:9/base/"));
    EXPECT_EQ(DEFAULT_WALLPAPER_BASE_URL(), QStringLiteral("http://127.0.0.1:9/pictures/"));
    // The reads above have fixed the defaults, so these new values must not show. They stay in the
    // environment for the rest of the process.
    qputenv("KESTRUNE_CDN_BASE_URL", "http://elsewhere/");
    qputenv("KESTRUNE_WALLPAPER_URL", "http://elsewhere/w");
    EXPECT_EQ(DEFAULT_CDN_BASE_URL(), QStringLiteral("http://127.0.0.1:9/base/"));
    EXPECT_EQ(DEFAULT_WALLPAPER_BASE_URL(), QStringLiteral("http://127.0.0.1:9/pictures/"));
}

TEST(ContentServerAddresses, ScopedAddressesNestAndRestore)
{
    {
        const ScopedContentServerAddresses outer({QStringLiteral("http://outer"), QStringLiteral("http://outer/w")});
        {
            const ScopedContentServerAddresses inner({QStringLiteral("http://inner"), QStringLiteral("http://inner/w")});
            EXPECT_EQ(DEFAULT_CDN_BASE_URL(), QStringLiteral("http://inner"));
            EXPECT_EQ(DEFAULT_WALLPAPER_BASE_URL(), QStringLiteral("http://inner/w"));
        }
        EXPECT_EQ(DEFAULT_CDN_BASE_URL(), QStringLiteral("http://outer"));
    }
    // With both overrides gone the default from the environment is back. This holds whether or not
    // the test above ran first, since either order reads the variables before they change.
    EXPECT_EQ(DEFAULT_CDN_BASE_URL(), QStringLiteral("http://127.0.0.1:9/base/"));
}

TEST(ContentServerAddresses, ClientHeadersInOrder)
{
    ASSERT_EQ(KESTRUNE_CLIENT_HEADERS.size(), 2u);
    EXPECT_STREQ(KESTRUNE_CLIENT_HEADERS[0].name, "User-Agent");
    EXPECT_STREQ(KESTRUNE_CLIENT_HEADERS[0].value, "Kestrune-Client/1.6");
    EXPECT_STREQ(KESTRUNE_CLIENT_HEADERS[1].name, "X-Kestrune-Client");
    EXPECT_STREQ(KESTRUNE_CLIENT_HEADERS[1].value, "1");
}

TEST(ResourceAddresses, Table)
{
    const QString base = QStringLiteral("https://cdn.example/_kz_cdn/w//");
    const struct
    {
        const char *name;
        QString url;
        QString expected;
    } rows[] = {
        {"catalog", wallpaper_catalog_url(base), QStringLiteral("https://cdn.example/_kz_cdn/w/catalog.json")},
        {"thumbnail", wallpaper_thumbnail_url(base, QStringLiteral("kestrune_work.jpg")),
         QStringLiteral("https://cdn.example/_kz_cdn/w/thumbs/kestrune_work.jpg")},
        {"tier picture", wallpaper_tier_url(base, QStringLiteral("big"), QStringLiteral("kestrune_work.jpg")),
         QStringLiteral("https://cdn.example/_kz_cdn/w/big/kestrune_work.jpg")},
        {"query and fragment characters stay in the name",
         wallpaper_tier_url(base, QStringLiteral("small"), QStringLiteral("a?x=1#b%2F c.jpg")),
         QStringLiteral("https://cdn.example/_kz_cdn/w/small/a%3Fx%3D1%23b%252F%20c.jpg")},
        {"non-ascii name", wallpaper_thumbnail_url(base, QStringLiteral("caf\u00e9.png")),
         QStringLiteral("https://cdn.example/_kz_cdn/w/thumbs/caf%C3%A9.png")},
        {"slash in a segment cannot add a level", url_with_segment(QStringLiteral("http://h/b"), QStringLiteral("../x")),
         QStringLiteral("http://h/b/..%2Fx")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.url, row.expected) << row.name;
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
