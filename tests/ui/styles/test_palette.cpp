/*
 * Checks how dark, weakly saturated colours are rewritten per theme, first as single RGB values,
 * then inside CSS colour text, whole style sheets and QColor objects. The text functions are
 * expected to give the same numbers as _map_rgba, so the worked rows there explain the later ones.
 * Three pieces of process-wide state run through the tests: the platform profile with its Windows
 * version source, the active theme, and a bounded cache of mapped colours. The liquid_glass
 * results depend on the first of these, which is why tests that expect them install a Windows
 * system with glass before calling anything. Tests that count cache entries need the cache to be
 * empty when they begin.
 */
#include "ui/styles/palette.h"

#include "platform/native/win32/windows_version_standin.h"
#include "base/profile.h"

#include <gtest/gtest.h>

#include <QColor>

#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace KESTRUNE_TEST_FILE {

namespace styles = kestrune::ui::styles;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;
using kestrune::platform::native::set_windows_version_api;
using kestrune::platform::native::StandInWindowsVersionApi;
using styles::MappedColor;
using styles::Rgb;

namespace {

// Puts the process on the windows profile with a system that has (or lacks)
// native window glass, and puts everything back afterwards.
class WindowsGlass
{
public:
    // An empty build stands for a system whose version cannot be read. The profile member is
    // initialised before the body installs the version source, so both are in place once
    // construction ends.
    explicit WindowsGlass(std::optional<quint32> build)
        : m_profile(PlatformProfile::windows)
    {
        set_windows_version_api(std::make_shared<StandInWindowsVersionApi>(build));
    }
    ~WindowsGlass() { set_windows_version_api(nullptr); }

private:
    ScopedProfile m_profile;
};

// Gives failure messages the whole colour, since a single wrong channel says little about which
// branch was taken.
std::string describe(const MappedColor &c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", "
        + std::to_string(c.alpha) + ")";
}

// With the default tolerance of 0.0 the alpha must be exactly equal. Rows whose expected alpha is
// a rounded decimal have to pass a tolerance.
void expectMapped(const MappedColor &actual, const MappedColor &expected, double alphaTolerance = 0.0)
{
    EXPECT_EQ(actual.r, expected.r) << describe(actual);
    EXPECT_EQ(actual.g, expected.g) << describe(actual);
    EXPECT_EQ(actual.b, expected.b) << describe(actual);
    // Exact zero is the switch here, not a computed value, so comparing a double with == is sound.
    if (alphaTolerance == 0.0)
        EXPECT_EQ(actual.alpha, expected.alpha) << describe(actual);
    else
        EXPECT_NEAR(actual.alpha, expected.alpha, alphaTolerance) << describe(actual);
}

// The liquid-glass results need the windows profile with glass; the others
// hold under every profile.
constexpr auto LIQUID = "liquid(glass)";

// One colour before and after mapping under one theme. The theme field holds either a real key or
// the LIQUID marker, which the test translates before use.
struct MapRow
{
    const char *name;
    const char *theme;
    Rgb in;
    MappedColor out;
};

// The inputs sit around the limits of "dark neutral". Grey 102 has lightness 102/255 = 0.4 and
// stays, while grey 101 is just below and changes. (29, 11, 11) has saturation 18/40 = 0.45 and
// stays, while (29, 12, 12) has 17/41, about 0.415, and changes. Under liquid glass the darkest
// rows keep their colour with an alpha of 0.3 plus twice the lightness: (17, 24, 39) has lightness
// 56/510, which gives 0.5196078. The lighter dark rows turn into faint white instead.
const std::vector<MapRow> &mapRows()
{
    static const std::vector<MapRow> rows = {
        {"slate smoke", "frosted_smoke", {31, 41, 55}, {41, 50, 57, 1.0}},
        {"slate mica", "mica_dark", {31, 41, 55}, {48, 48, 48, 1.0}},
        {"slate oled", "oled_black", {31, 41, 55}, {21, 23, 27, 1.0}},
        {"slate liquid", LIQUID, {31, 41, 55}, {255, 255, 255, 0.0821765}},
        {"deep liquid keeps colour", LIQUID, {17, 24, 39}, {17, 24, 39, 0.5196078}},
        {"deep smoke", "frosted_smoke", {17, 24, 39}, {25, 34, 41, 1.0}},
        {"deep mica", "mica_dark", {17, 24, 39}, {35, 35, 35, 1.0}},
        {"deep oled", "oled_black", {17, 24, 39}, {9, 10, 13, 1.0}},
        {"black smoke", "frosted_smoke", {0, 0, 0}, {2, 3, 3, 1.0}},
        {"black mica", "mica_dark", {0, 0, 0}, {9, 9, 9, 1.0}},
        {"black oled", "oled_black", {0, 0, 0}, {0, 0, 0, 1.0}},
        {"black liquid", LIQUID, {0, 0, 0}, {0, 0, 0, 0.3}},
        {"grey 0.4 smoke", "frosted_smoke", {102, 102, 102}, {102, 102, 102, 1.0}},
        {"grey 0.4 mica", "mica_dark", {102, 102, 102}, {102, 102, 102, 1.0}},
        {"grey 0.4 oled", "oled_black", {102, 102, 102}, {102, 102, 102, 1.0}},
        {"grey 0.4 liquid", LIQUID, {102, 102, 102}, {102, 102, 102, 1.0}},
        {"grey below smoke", "frosted_smoke", {101, 101, 101}, {96, 114, 127, 1.0}},
        {"grey below mica", "mica_dark", {101, 101, 101}, {102, 102, 102, 1.0}},
        {"grey below oled", "oled_black", {101, 101, 101}, {116, 116, 116, 1.0}},
        {"grey below liquid", LIQUID, {101, 101, 101}, {255, 255, 255, 0.2186471}},
        {"sat 0.45 smoke", "frosted_smoke", {29, 11, 11}, {29, 11, 11, 1.0}},
        {"sat 0.45 mica", "mica_dark", {29, 11, 11}, {29, 11, 11, 1.0}},
        {"sat 0.45 oled", "oled_black", {29, 11, 11}, {29, 11, 11, 1.0}},
        {"sat 0.45 liquid", LIQUID, {29, 11, 11}, {29, 11, 11, 1.0}},
        {"sat below smoke", "frosted_smoke", {29, 12, 12}, {19, 26, 31, 1.0}},
        {"sat below mica", "mica_dark", {29, 12, 12}, {28, 28, 28, 1.0}},
        {"sat below oled", "oled_black", {29, 12, 12}, {7, 5, 5, 1.0}},
        {"sat below liquid", LIQUID, {29, 12, 12}, {29, 12, 12, 0.4607843}},
    };
    return rows;
}

} // namespace

TEST(Palette, WorkedColourTransformsOfEveryTheme)
{
    // Must outlive the loop, because the liquid rows are only recoloured while the glass profile
    // is in force.
    const WindowsGlass glass(22621);
    for (const MapRow &row : mapRows()) {
        SCOPED_TRACE(row.name);
        // Compared as std::string, since == on the two char pointers would compare addresses
        // instead of text.
        const bool liquid = std::string(row.theme) == LIQUID;
        const QString theme = liquid ? QStringLiteral("liquid_glass") : QString::fromLatin1(row.theme);
        // The liquid alphas are written with seven decimals, so they may be off by half a unit in
        // the last place, which is 5e-8. The other themes expect exactly 1.0 and get no tolerance.
        expectMapped(styles::_map_rgba(theme, row.in), row.out, liquid ? 5e-8 : 0.0);
    }
}

// Each of the three colours misses the dark-neutral range: the light grey and white by lightness,
// and the blue by both lightness, about 0.6, and saturation, about 0.91. The glass system is
// installed so that liquid_glass is tested with its transform switched on.
TEST(Palette, LightAndSaturatedColoursNeverChange)
{
    const WindowsGlass glass(30000);
    for (const Rgb rgb : {Rgb{229, 231, 235}, Rgb{59, 130, 246}, Rgb{255, 255, 255}}) {
        for (const QString &theme : styles::theme_keys()) {
            SCOPED_TRACE(theme.toStdString());
            expectMapped(styles::_map_rgba(theme, rgb), {rgb.r, rgb.g, rgb.b, 1.0});
        }
    }
}

TEST(Palette, HlsOfTheWorkedColour)
{
    // Channels go in as fractions of 1. With largest channel 55 and smallest 31, lightness is
    // 86/510 = 0.1686275 and saturation is 24/86 = 0.2790698. Blue is largest, so hue is (4 + (31
    // - 41)/24) / 6 = 0.5972222. The hue is a fraction of a full turn, not degrees.
    const styles::Hls hls = styles::rgb_to_hls(31 / 255.0, 41 / 255.0, 55 / 255.0);
    EXPECT_NEAR(hls.h, 0.5972222, 5e-8);
    EXPECT_NEAR(hls.l, 0.1686275, 5e-8);
    EXPECT_NEAR(hls.s, 0.2790698, 5e-8);
    // The arguments go in the order hue, lightness, saturation; swapping the last two would still
    // compile.
    EXPECT_TRUE(styles::_is_dark_neutral(hls.h, hls.l, hls.s));
}

// A colour exactly on either limit, 0.4 for lightness or 0.45 for saturation, counts as not dark
// neutral. Black has neither lightness nor saturation and does count.
TEST(Palette, DarkNeutralBoundsAreStrict)
{
    struct Row
    {
        const char *name;
        double l;
        double s;
        bool dark;
    } rows[] = {
        {"both inside", 0.39, 0.44, true},
        {"lightness at bound", 0.4, 0.0, false},
        {"saturation at bound", 0.1, 0.45, false},
        {"black", 0.0, 0.0, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The hue plays no part.
        EXPECT_EQ(styles::_is_dark_neutral(0.0, row.l, row.s), row.dark);
        EXPECT_EQ(styles::_is_dark_neutral(0.7, row.l, row.s), row.dark);
    }
}

// Glass needs both the windows profile and a new enough build. The mac and linux rows use build
// 30000 to show that a high number alone does not switch it on, and an unknown build counts as no
// glass.
TEST(Palette, GlassThemesLeaveColoursAloneOutsideWindowsGlass)
{
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        std::optional<quint32> build;
        bool liquidRecolours;
    } rows[] = {
        {"mac", PlatformProfile::mac, 30000, false},
        {"linux", PlatformProfile::linux, 30000, false},
        {"windows 10", PlatformProfile::windows, 19045, false},
        {"windows, build unknown", PlatformProfile::windows, std::nullopt, false},
        {"windows 11 22H2", PlatformProfile::windows, 22621, true},
        {"windows 11 later", PlatformProfile::windows, 26100, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Lives for one pass of the loop, so each row starts from the original profile and not
        // from that of the previous row.
        const ScopedProfile profile(row.profile);
        set_windows_version_api(std::make_shared<StandInWindowsVersionApi>(row.build));
        // The support query, the transform query and the mapping itself are checked together,
        // because they must agree on every system.
        EXPECT_EQ(styles::windows_glass_supported(), row.liquidRecolours);
        EXPECT_EQ(styles::theme_has_transform(u"liquid_glass"), row.liquidRecolours);
        const MappedColor liquid = styles::_map_rgba(u"liquid_glass", {31, 41, 55});
        if (row.liquidRecolours)
            expectMapped(liquid, {255, 255, 255, 0.0821765}, 5e-8);
        else
            expectMapped(liquid, {31, 41, 55, 1.0});
        // ultra_glass and keys that name no theme never recolour.
        for (const char16_t *theme : {u"ultra_glass", u"no_such_theme", u""}) {
            expectMapped(styles::_map_rgba(theme, {31, 41, 55}), {31, 41, 55, 1.0});
            EXPECT_FALSE(styles::theme_has_transform(theme));
        }
        // (30, 30, 36) gets a glass alpha of about 0.0586, and 0.0586 * 255 rounds to 15. Without
        // glass the text comes back as it was written.
        EXPECT_EQ(*styles::theme_css(QStringLiteral("#1E1E24"), styles::LIQUID_GLASS),
            row.liquidRecolours ? QStringLiteral("rgba(255, 255, 255, 15)") : QStringLiteral("#1E1E24"));
        // The three dark themes recolour everywhere.
        EXPECT_TRUE(styles::theme_has_transform(u"mica_dark"));
        expectMapped(styles::_map_rgba(u"mica_dark", {31, 41, 55}), {48, 48, 48, 1.0});
    }
    // The version source is process-wide and is not covered by ScopedProfile, so it is cleared by
    // hand after the last row.
    set_windows_version_api(nullptr);
}

// Reads the initial value, so it holds only while nothing in the process has set a theme before
// it. The list also fixes the order of the keys, not just their presence.
TEST(Palette, ActiveThemeStartsAtTheDefault)
{
    EXPECT_EQ(styles::active_theme(), QStringLiteral("liquid_glass"));
    EXPECT_EQ(styles::theme_keys(),
        (QStringList{"liquid_glass", "ultra_glass", "frosted_smoke", "mica_dark", "oled_black"}));
}

// The return value tells whether the active theme changed, not whether the key was known. An
// absent, empty or unknown key selects the default, so it reports true coming from oled_black and
// false when the default is already active. Keys are case-sensitive: "Mica_Dark" is unknown.
TEST(Palette, SetActiveThemeReportsChanges)
{
    struct Row
    {
        const char *name;
        const char *before;
        std::optional<QString> key;
        bool changed;
        const char *after;
    } rows[] = {
        {"to mica", "liquid_glass", QStringLiteral("mica_dark"), true, "mica_dark"},
        {"mica again", "mica_dark", QStringLiteral("mica_dark"), false, "mica_dark"},
        {"absent while default", "liquid_glass", std::nullopt, false, "liquid_glass"},
        {"empty while default", "liquid_glass", QString(), false, "liquid_glass"},
        {"unknown while default", "liquid_glass", QStringLiteral("solarized"), false, "liquid_glass"},
        {"absent while oled", "oled_black", std::nullopt, true, "liquid_glass"},
        {"empty while oled", "oled_black", QString(), true, "liquid_glass"},
        {"unknown while oled", "oled_black", QStringLiteral("Mica_Dark"), true, "liquid_glass"},
        {"to ultra", "liquid_glass", QStringLiteral("ultra_glass"), true, "ultra_glass"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The result is ignored because the theme may already be the wanted one; the assertion
        // below confirms the starting point.
        styles::set_active_theme(QString::fromLatin1(row.before));
        ASSERT_EQ(styles::active_theme(), QString::fromLatin1(row.before));
        EXPECT_EQ(styles::set_active_theme(row.key), row.changed);
        EXPECT_EQ(styles::active_theme(), QString::fromLatin1(row.after));
    }
}

TEST(Palette, RecolouringFollowsTheActiveTheme)
{
    const QString sheet = QStringLiteral("QWidget { background: #1E1E24; }");
    // Asserting true requires that mica_dark is not already active on entry. The theme stays set
    // when the test ends.
    ASSERT_TRUE(styles::set_active_theme(QStringLiteral("mica_dark")));
    EXPECT_EQ(styles::theme_qss(sheet), QStringLiteral("QWidget { background: #272727; }"));
    ASSERT_TRUE(styles::set_active_theme(QStringLiteral("ultra_glass")));
    // ultra_glass has no transform, so the same sheet comes back. This also shows that the mica
    // result was not kept from the call before.
    EXPECT_EQ(styles::theme_qss(sheet), sheet);
    // An explicit theme wins over the active one.
    EXPECT_EQ(styles::theme_qss(sheet, u"mica_dark"), QStringLiteral("QWidget { background: #272727; }"));
}

// The theme has to be part of the cache key; with the colour alone, the second theme would be
// handed the first one's result. The count of two assumes an empty cache on entry.
TEST(Palette, CacheKeepsThemesApart)
{
    const Rgb slate{31, 41, 55};
    const MappedColor mica = styles::_map_rgba(u"mica_dark", slate);
    const MappedColor smoke = styles::_map_rgba(u"frosted_smoke", slate);
    EXPECT_TRUE(styles::map_rgba_cache_holds(u"mica_dark", slate));
    EXPECT_TRUE(styles::map_rgba_cache_holds(u"frosted_smoke", slate));
    EXPECT_EQ(styles::map_rgba_cache_size(), 2u);
    // Switching back and forth always answers the theme asked for.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(styles::_map_rgba(u"mica_dark", slate), mica);
        EXPECT_EQ(styles::_map_rgba(u"frosted_smoke", slate), smoke);
    }
    // Six more lookups add nothing, so they were answered from the two existing entries.
    EXPECT_EQ(styles::map_rgba_cache_size(), 2u);
}

// Entries are added in index order, so colours[0] is the oldest once the cache is full and
// colours[1] the next. That known order is what lets the test predict which one is dropped.
TEST(Palette, CacheIsBoundedAndDropsTheLeastRecentlyUsed)
{
    // 4096 distinct colours fill the cache exactly.
    std::vector<Rgb> colours;
    // The first channel counts 0 to 63 and the second goes up by one every 64 steps, so 64 * 64
    // gives 4096 different colours without a repeat.
    for (int i = 0; i < 4096; ++i)
        colours.push_back({i % 64, (i / 64) % 64, 7});
    for (const Rgb &c : colours)
        styles::_map_rgba(u"oled_black", c);
    ASSERT_EQ(styles::map_rgba_cache_size(), styles::MAP_RGBA_CACHE_CAPACITY);

    // Using the oldest entry makes it the most recent; the next new colour
    // then pushes out the second oldest instead.
    const MappedColor first = styles::_map_rgba(u"oled_black", colours[0]);
    // This red is too saturated to be recoloured, yet it still takes a slot: results that leave
    // the colour unchanged are cached too.
    styles::_map_rgba(u"oled_black", {200, 10, 10});
    EXPECT_EQ(styles::map_rgba_cache_size(), styles::MAP_RGBA_CACHE_CAPACITY);
    EXPECT_TRUE(styles::map_rgba_cache_holds(u"oled_black", colours[0]));
    EXPECT_FALSE(styles::map_rgba_cache_holds(u"oled_black", colours[1]));
    EXPECT_TRUE(styles::map_rgba_cache_holds(u"oled_black", {200, 10, 10}));

    // An evicted colour is simply worked out again, to the same answer.
    EXPECT_EQ(styles::_map_rgba(u"oled_black", colours[0]), first);
    // Brings back the evicted colour, which pushes out another entry, so the size stays at the
    // limit.
    const MappedColor again = styles::_map_rgba(u"oled_black", colours[1]);
    EXPECT_EQ(again, styles::_map_rgba(u"oled_black", colours[1]));
    EXPECT_EQ(styles::map_rgba_cache_size(), styles::MAP_RGBA_CACHE_CAPACITY);
}

// The expected values are worked out on one thread first; six threads then ask for the same
// colours, two threads per theme, and count differing answers.
TEST(Palette, ConcurrentCallersGetTheSameAnswers)
{
    // Paint code on several threads shares one cache; more colours than it
    // holds keep it evicting while the threads run.
    const QString themes[] = {QStringLiteral("frosted_smoke"), QStringLiteral("mica_dark"), QStringLiteral("oled_black")};
    std::vector<std::vector<MappedColor>> expected(3);
    for (int t = 0; t < 3; ++t) {
        // The second channel wraps after 40 * 40 = 1600 steps, so each theme has 1600 different
        // colours. Three themes make 4800 keys, more than the 4096 slots, and that forces
        // evictions.
        for (int k = 0; k < 3000; ++k)
            expected[t].push_back(styles::_map_rgba(themes[t], {k % 40, (k / 40) % 40, 20}));
    }
    // Sized before any thread starts and given one slot per worker, so no two threads write the
    // same element and no lock is needed.
    std::vector<int> mismatches(6, 0);
    std::vector<std::thread> workers;
    for (int w = 0; w < 6; ++w) {
        // The worker number is captured by value because the loop variable moves on while the
        // thread runs. The rest is shared by reference and must outlive the joins below.
        workers.emplace_back([&, w] {
            const int t = w % 3;
            for (int pass = 0; pass < 3; ++pass) {
                for (int k = 0; k < 3000; ++k) {
                    if (!(styles::_map_rgba(themes[t], {k % 40, (k / 40) % 40, 20}) == expected[t][k]))
                        ++mismatches[w];
                }
            }
        });
    }
    // All workers must be finished before the counts are read and before the captured locals go
    // away.
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(mismatches, std::vector<int>(6, 0));
    EXPECT_EQ(styles::map_rgba_cache_size(), styles::MAP_RGBA_CACHE_CAPACITY);
}

// Themes that change nothing must return before they reach the cache. No glass system is installed
// here, so the liquid_glass line relies on a profile without glass, and the zero relies on an
// empty cache on entry.
TEST(Palette, ThemesWithoutTransformFillNoCache)
{
    styles::_map_rgba(u"ultra_glass", {31, 41, 55});
    styles::_map_rgba(u"liquid_glass", {31, 41, 55});
    styles::theme_qss(QStringLiteral("QWidget { background: #1E1E24; }"), u"ultra_glass");
    EXPECT_EQ(styles::map_rgba_cache_size(), 0u);
}

// ---- recolouring -------------------------------------------------------------

namespace {

// Text before and after recolouring under the named theme; equal texts mean the input must come
// back untouched.
struct TextRow
{
    const char *name;
    const char *theme;
    const char *in;
    const char *out;
};

} // namespace

// Covers which spellings count as a colour and how the result is written. Hex needs exactly three
// or six digits and no letter or hash in front, and an rgb component above 255 leaves the text
// alone. Opaque themes keep the form and alpha text of the input, whereas liquid glass writes
// rgba() with a byte alpha.
TEST(PaletteRecolour, ThemeCssOfSingleColours)
{
    const WindowsGlass glass(22621);
    // For liquid glass the theme's alpha is multiplied by the colour's own. (30, 30, 36) has a
    // factor of about 0.05865, so alpha 0.5 gives 7.48 and prints 7, while byte 128 gives 7.51 and
    // prints 8. "#112" means (17, 17, 34) with factor 0.5; 127.5 is a tie and goes to the even
    // 128.
    const TextRow rows[] = {
        {"hex six", "mica_dark", "#1E1E24", "#272727"},
        {"hex lower case", "mica_dark", "#1e1e24", "#272727"},
        {"hex three", "mica_dark", "#112", "#202020"},
        {"near black", "mica_dark", "#0F0F10", "#171717"},
        {"white unchanged", "mica_dark", "#FFFFFF", "#FFFFFF"},
        {"light grey unchanged", "mica_dark", "#E5E7EB", "#E5E7EB"},
        {"three digit light keeps its form", "mica_dark", "#fff", "#fff"},
        {"rgb", "mica_dark", "rgb(30, 30, 36)", "rgb(39, 39, 39)"},
        {"rgb upper case, spacing dropped", "mica_dark", "RGB( 30 ,30,36 )", "RGB(39, 39, 39)"},
        {"rgba keeps its alpha part", "mica_dark", "rgba(30,30,36,0.5)", "rgba(39, 39, 39,0.5)"},
        {"rgba byte alpha", "mica_dark", "rgba(20, 20, 24, 200)", "rgba(29, 29, 29, 200)"},
        {"leading zeros", "mica_dark", "rgb(030, 030, 036)", "rgb(39, 39, 39)"},
        {"light rgb keeps its text", "mica_dark", "rgb( 229,231, 235 )", "rgb( 229,231, 235 )"},
        {"component above 255", "mica_dark", "rgb(300, 0, 0)", "rgb(300, 0, 0)"},
        {"hex with alpha byte", "mica_dark", "#1E1E24CC", "#1E1E24CC"},
        {"four digits", "mica_dark", "#abcd", "#abcd"},
        {"five digits", "mica_dark", "#12345", "#12345"},
        {"after a letter", "mica_dark", "QFrame#abc", "QFrame#abc"},
        {"after a hash", "mica_dark", "##1E1E24", "##1E1E24"},
        {"percent with blank", "mica_dark", "rgba(30,30,36,50 %)", "rgba(30,30,36,50 %)"},
        {"signed component", "mica_dark", "rgb(-30,30,36)", "rgb(-30,30,36)"},
        {"fifth component", "mica_dark", "rgba(30,30,36,1,1)", "rgba(30,30,36,1,1)"},
        {"every colour in the text", "mica_dark", "#1E1E24 and rgb(30,30,36)", "#272727 and rgb(39, 39, 39)"},
        {"liquid hex", "liquid_glass", "#1E1E24", "rgba(255, 255, 255, 15)"},
        {"liquid tie rounds to even", "liquid_glass", "#112", "rgba(17, 17, 34, 128)"},
        {"liquid fraction alpha", "liquid_glass", "rgba(30,30,36,0.5)", "rgba(255, 255, 255, 7)"},
        {"liquid percent alpha", "liquid_glass", "rgba(30,30,36, 50% )", "rgba(255, 255, 255, 7)"},
        {"liquid byte alpha", "liquid_glass", "rgba(30, 30, 36, 128)", "rgba(255, 255, 255, 8)"},
        {"liquid upper-case name", "liquid_glass", "RGB(30, 30, 36)", "rgba(255, 255, 255, 15)"},
        {"ultra unchanged", "ultra_glass", "#1E1E24", "#1E1E24"},
        {"unknown theme unchanged", "sepia", "#1E1E24", "#1E1E24"},
        {"empty", "mica_dark", "", ""},
    };
    for (const TextRow &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QString> out = styles::theme_css(QString::fromLatin1(row.in), QLatin1StringView(row.theme));
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(out->toStdString(), row.out);
    }
    // No text in gives no text out, which is distinct from the empty string in the last row.
    EXPECT_FALSE(styles::theme_css(std::nullopt, u"mica_dark").has_value());
}

// Liquid glass has to read the alpha as a number to multiply it, so an unreadable one leaves that
// colour alone. The colours after it are still mapped.
TEST(PaletteRecolour, MalformedAlphaLeavesTheColourAsWritten)
{
    const WindowsGlass glass(22621);
    const TextRow rows[] = {
        {"lone point", "liquid_glass", "rgba(30,30,36,.)", "rgba(30,30,36,.)"},
        {"two points", "liquid_glass", "rgba(30,30,36,1.2.3)", "rgba(30,30,36,1.2.3)"},
        {"points and percent", "liquid_glass", "rgba(30,30,36, ..% )", "rgba(30,30,36, ..% )"},
        {"the next colour still maps", "liquid_glass", "rgba(30,30,36,.) #1E1E24", "rgba(30,30,36,.) rgba(255, 255, 255, 15)"},
        // Under a theme with full opacity the alpha text is carried over as written.
        {"opaque theme copies it", "mica_dark", "rgba(30,30,36,1.2.3)", "rgba(39, 39, 39,1.2.3)"},
    };
    for (const TextRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(styles::theme_css(QString::fromLatin1(row.in), QLatin1StringView(row.theme))->toStdString(), row.out);
    }
    EXPECT_EQ(styles::theme_qss(QStringLiteral("QFrame { background: rgba(30,30,36,1.2.3); color: #1E1E24; }"),
                  u"liquid_glass"),
        QStringLiteral("QFrame { background: rgba(30,30,36,1.2.3); color: rgba(255, 255, 255, 15); }"));
}

TEST(PaletteRecolour, ThemeQssRecoloursValuesOnly)
{
    const TextRow rows[] = {
        {"values mapped, light kept", "mica_dark", "QWidget { background: #1E1E24; color: #E5E7EB; }",
            "QWidget { background: #272727; color: #E5E7EB; }"},
        {"keep-color protects its own value only", "mica_dark",
            "QPushButton:hover { background: #2A2A30 /*keep-color*/; border: 1px solid #1E1E24; }",
            "QPushButton:hover { background: #2A2A30 /*keep-color*/; border: 1px solid #272727; }"},
        {"keep-color after the semicolon protects nothing", "mica_dark",
            "QFrame { background: #1E1E24; /*keep-color*/ }", "QFrame { background: #272727; /*keep-color*/ }"},
        {"gradient stops", "mica_dark",
            "QFrame { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #1E1E24, stop:1 #111); }",
            "QFrame { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #272727, stop:1 #191919); }"},
        {"bare colour outside a value", "mica_dark", "#1E1E24", "#1E1E24"},
        {"object name in a selector", "mica_dark", "QFrame#abc { color: #abc; }", "QFrame#abc { color: #abc; }"},
        {"selector hex-like id stays", "mica_dark", "#112 { color: #112; }", "#112 { color: #202020; }"},
        {"value to the end of the text", "mica_dark", "background: #1E1E24", "background: #272727"},
        {"ultra leaves everything", "ultra_glass", "QWidget { background: #1E1E24; }",
            "QWidget { background: #1E1E24; }"},
        {"unknown theme leaves everything", "nope", "QWidget { background: #1E1E24; }",
            "QWidget { background: #1E1E24; }"},
        {"empty", "mica_dark", "", ""},
    };
    for (const TextRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(styles::theme_qss(QString::fromLatin1(row.in), QLatin1StringView(row.theme)).toStdString(), row.out);
    }
    // A null string has to stay null and not become merely empty, which a comparison of the text
    // would not reveal.
    EXPECT_TRUE(styles::theme_qss(QString(), u"mica_dark").isNull());
}

TEST(PaletteRecolour, KeepColorExemptsUnderEveryTheme)
{
    const WindowsGlass glass(22621);
    const QString sheet = QStringLiteral("QDialog { background-color: #0B1120 /*keep-color*/; }");
    for (const QString &theme : styles::theme_keys()) {
        SCOPED_TRACE(theme.toStdString());
        EXPECT_EQ(styles::theme_qss(sheet, theme), sheet);
    }
}

// With mica_dark the alpha passes through unchanged. With liquid glass it is multiplied: (22, 27,
// 40) has a factor of about 0.0539, and 0.0539 * 234 = 12.6 becomes 13. An invalid QColor must
// come back invalid, not as some mapped black.
TEST(PaletteRecolour, ThemeQcolor)
{
    const WindowsGlass glass(22621);
    struct Row
    {
        const char *name;
        const char *theme;
        QColor in;
        QColor out;
        bool valid;
    } rows[] = {
        {"mica keeps alpha", "mica_dark", QColor(22, 27, 40, 234), QColor(37, 37, 37, 234), true},
        {"liquid multiplies alpha", "liquid_glass", QColor(22, 27, 40, 234), QColor(255, 255, 255, 13), true},
        {"from text", "mica_dark", QColor(QStringLiteral("#1E1E24")), QColor(39, 39, 39), true},
        {"light unchanged", "oled_black", QColor(229, 231, 235, 100), QColor(229, 231, 235, 100), true},
        {"ultra unchanged", "ultra_glass", QColor(22, 27, 40, 234), QColor(22, 27, 40, 234), true},
        {"unknown name", "mica_dark", QColor(QStringLiteral("notacolour")), QColor(), false},
        {"malformed text", "liquid_glass", QColor(QStringLiteral("#12")), QColor(), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QColor out = styles::theme_qcolor(row.in, QLatin1StringView(row.theme));
        EXPECT_EQ(out.isValid(), row.valid);
        // Rows with an invalid result have no meaningful channels to compare.
        if (row.valid) {
            EXPECT_EQ(out.rgba(), row.out.rgba()) << out.name(QColor::HexArgb).toStdString();
        }
    }
}

// A percentage is divided by 100, and "128" and "255" are read as bytes out of 255. "1", "1.5" and
// "5." are taken as they stand, and results above 1 are not clamped, as "200%" giving 2.0 shows.
// Text without a readable number gives no value, which differs from an alpha of 0.
TEST(PaletteRecolour, CssAlpha)
{
    struct Row
    {
        const char *text;
        std::optional<double> value;
    } rows[] = {
        {"50%", 0.5},
        {"0.5", 0.5},
        {" 0.35 ", 0.35},
        {"128", 128 / 255.0},
        {"1", 1.0},
        {"0", 0.0},
        {"255", 1.0},
        {"1.5", 1.5},
        {"200%", 2.0},
        {".5", 0.5},
        {"5.", 5.0},
        {".", std::nullopt},
        {"1.2.3", std::nullopt},
        {"%", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        // Compares the optionals directly, so a missing value never equals 0.0, and numbers must
        // match exactly.
        EXPECT_EQ(styles::_css_alpha(QString::fromLatin1(row.text)), row.value);
    }
}

TEST(PaletteRecolour, AlphaTieRoundsToEven)
{
    // The glass factor of (17, 17, 34) is 0.5; with its own alpha of 0.6 the
    // product is 76.5, a tie that goes to the even 76.
    const WindowsGlass glass(22621);
    // Rounding halves upwards would print 77 here.
    EXPECT_EQ(*styles::theme_css(QStringLiteral("rgba(17, 17, 34, 0.6)"), u"liquid_glass"),
        QStringLiteral("rgba(17, 17, 34, 76)"));
}

} // namespace KESTRUNE_TEST_FILE
