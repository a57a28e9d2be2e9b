// The helpers every view of virtual-folder entries shares: what a target is,
// its icon, and the one entry context menu.

#include "core/web/web_icons.h"
#include "platform/paths.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "support/test_env.h"
#include "ui/desktop/icon/icon_pixmap_cache.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/icons/web_tiles.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::ui::dialogs;

namespace {

// ------------------------------------------------------------------ web addresses

struct WebRow
{
    // Becomes the last part of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char *name;
    QString path;
    bool web;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failing row would be shown as the raw bytes of the struct.
void PrintTo(const WebRow &row, std::ostream *os)
{
    *os << row.name;
}

class WebUrl : public ::testing::TestWithParam<WebRow>
{
};

TEST_P(WebUrl, OnlyHttpAndHttpsCountWhateverTheirCaseAndBlanks)
{
    EXPECT_EQ(_is_web_url(GetParam().path), GetParam().web);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WebUrl,
    ::testing::Values(WebRow{"https", QStringLiteral("https://example.com"), true},
                      WebRow{"http", QStringLiteral("http://example.com/a"), true},
                      WebRow{"blanks_and_capitals", QStringLiteral("  \tHTTPS://Example.com"), true},
                      WebRow{"ftp", QStringLiteral("ftp://example.com"), false},
                      WebRow{"bare_domain", QStringLiteral("example.com"), false},
                      WebRow{"www_without_scheme", QStringLiteral("www.example.com"), false},
                      WebRow{"scheme_only_later", QStringLiteral("/tmp/https://x"), false},
                      WebRow{"empty", QString(), false}, WebRow{"blank", QStringLiteral("   "), false},
                      WebRow{"scheme_alone", QStringLiteral("http://"), true},
                      WebRow{"cut_short", QStringLiteral("https:/"), false},
                      WebRow{"blank_inside_scheme", QStringLiteral("http ://example.com"), false},
                      // Trimming takes every Unicode blank, not only ASCII ones.
                      WebRow{"no_break_space_before", QStringLiteral("\u00A0\u2003https://example.com"), true},
                      // Letters that fold to an ASCII one under case-blind
                      // comparison but do not lower-case to it.
                      WebRow{"long_s", QStringLiteral("httpſ://example.com"), false},
                      WebRow{"kelvin_sign", QStringLiteral("\u212Attp://example.com"), false},
                      WebRow{"fullwidth_letters", QStringLiteral("\uFF48ttp://example.com"), false}),
    [](const auto &info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ targets

class SolidPlatform final : public platform::WindowsIntegration
{
public:
    // Each path the platform was asked about, in order. An empty list proves that an icon came
    // from somewhere else.
    QStringList asked;
    QIcon get_icon_for_file(const QString &path) override
    {
        asked << path;
        // The same size the tests read back, so no scaling blends the green before a pixel is
        // compared.
        QPixmap pixmap(44, 44);
        pixmap.fill(Qt::green);
        return QIcon(pixmap);
    }
};

class EntryTargets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The icon questions never reach out for a favicon.
        core::set_favicon_fetching_enabled(false);
        // A directory made anew for each test, so a file one test writes cannot make another
        // test's "lost" path exist.
        m_dir = test::makeTempDir(QStringLiteral("entry-helpers"));
    }
    void TearDown() override
    {
        // The cache outlives the fixture. Emptying it keeps pixmaps made here from answering a
        // later test's question.
        ui::clear_pixmap_cache();
        // The switch is not part of the fixture, so what SetUp turned off has to be turned on
        // again for the tests that follow.
        core::set_favicon_fetching_enabled(true);
    }

    // Puts a small red PNG where the favicon cache looks for `domain`, as if it had been fetched.
    // A failed ASSERT leaves only this helper, not the calling test, so the caller still has to
    // check that the icon is found.
    static void cache_favicon(const QString &domain)
    {
        QImage favicon(16, 16, QImage::Format_ARGB32);
        favicon.fill(Qt::red);
        // Text is stored beside the pixels: the file grows beyond what a plain red square
        // compresses to, and the picture stays the same.
        favicon.setText(QStringLiteral("Comment"), QString(200, u'x'));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The format has to be named, since a buffer has no file name whose ending could tell it.
        favicon.save(&buffer, "PNG");
        ASSERT_TRUE(test::writeFile(core::_favicon_cache_path(domain), bytes));
    }

    QString m_dir;
    SolidPlatform m_win;
};

TEST_F(EntryTargets, AWebEntryShowsTheGlobeUntilItsFaviconIsCached)
{
    const QString url = QStringLiteral("https://entry-icon.example/x");
    // Asked before anything is cached for this domain, so the globe is the only picture there can
    // be.
    const QIcon globe = _get_item_icon(&m_win, url);
    EXPECT_EQ(globe.pixmap(44, 44).toImage(), ui::create_fallback_web_pixmap(44).toImage());
    // The size argument reaches the drawing: the globe is compared with one made at 30, not with
    // the 44 one scaled down.
    EXPECT_EQ(_get_item_icon(&m_win, url, 30).pixmap(30, 30).toImage(), ui::create_fallback_web_pixmap(30).toImage());
    EXPECT_TRUE(m_win.asked.isEmpty()) << "a web entry never asks the platform";

    // Cached only after the globe was already given for this address, so the last check also shows
    // that the earlier answer does not stick.
    cache_favicon(QStringLiteral("entry-icon.example"));
    const std::optional<QPixmap> tile = ui::get_web_icon_pixmap(url, 44);
    // Stops the test here if the favicon was not picked up, because the tile is dereferenced
    // below.
    ASSERT_TRUE(tile.has_value());
    EXPECT_EQ(_get_item_icon(&m_win, url).pixmap(44, 44).toImage(), tile->toImage());
}

TEST_F(EntryTargets, OtherEntriesTakeThePlatformsIconUnchanged)
{
    // The file is never created: the icon is asked for by path alone.
    const QString path = QDir(m_dir).filePath(QStringLiteral("a.txt"));
    const QIcon icon = _get_item_icon(&m_win, path);
    // Comparing the whole list shows the platform was asked exactly once, with the path unaltered.
    EXPECT_EQ(m_win.asked, QStringList{path});
    EXPECT_EQ(icon.pixmap(44, 44).toImage().pixelColor(10, 10), QColor(Qt::green));
    // With no platform to ask, a file entry gets a null icon instead of a crash.
    EXPECT_TRUE(_get_item_icon(nullptr, path).isNull());
}

TEST_F(EntryTargets, MissingAndRevealableFollowTheTargetsKind)
{
    const QString here = QDir(m_dir).filePath(QStringLiteral("here.txt"));
    ASSERT_TRUE(test::writeFile(here, "x"));
    const QString lost = QDir(m_dir).filePath(QStringLiteral("lost.txt"));
    const QString store = QStringLiteral("shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App");
    const QString shell = QStringLiteral("shell:RecycleBinFolder");
    const QString web = QStringLiteral("https://example.com");

    EXPECT_FALSE(_is_entry_missing(here));
    EXPECT_TRUE(_is_entry_missing(lost));
    // Web and shell targets are not looked up as files, so they never count as missing here.
    EXPECT_FALSE(_is_entry_missing(web));
    EXPECT_FALSE(_is_entry_missing(shell));

    EXPECT_FALSE(_can_reveal_entry(store));
    EXPECT_FALSE(_can_reveal_entry(shell));
    // Revealing depends on the kind of target, not on whether it exists: the lost file is missing
    // and can still be revealed.
    EXPECT_TRUE(_can_reveal_entry(lost));
    EXPECT_TRUE(_can_reveal_entry(here));
    EXPECT_TRUE(_can_reveal_entry(web));
}

// The fence asks for every tile on each reload and keeps the text rules per
// target; the answer must stay the platform's under every profile, the
// second time too, and follow the disk when a file goes and comes back.
TEST_F(EntryTargets, MissingAgreesWithThePlatformForEveryKindOfTarget)
{
    const QDir dir(m_dir);
    const QString here = dir.filePath(QStringLiteral("here.txt"));
    ASSERT_TRUE(test::writeFile(here, "x"));
    const QString folder = dir.filePath(QStringLiteral("sub"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // The link itself exists but leads nowhere, so a check that follows links and one that does
    // not would disagree on it.
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere")), dangling));
    // Besides plain files, these cover a path that runs through a file as if it were a folder,
    // leading blanks, an embedded null character, a relative path, drive and network paths,
    // addresses, shell targets and the empty string.
    const QStringList targets{
        here,
        dir.filePath(QStringLiteral("lost.txt")),
        folder,
        here + QStringLiteral("/under-a-file.txt"),
        dangling,
        QStringLiteral("  ") + dir.filePath(QStringLiteral("lost.txt")),
        dir.filePath(QStringLiteral("tools/calc.exe")),
        dir.filePath(QStringLiteral("nul\u0000inside")),
        QStringLiteral("relative/lost.txt"),
        QStringLiteral("C:\\Users\\someone\\lost.txt"),
        QStringLiteral("\\\\server\\share\\lost.txt"),
        QStringLiteral("file://server/share/lost.txt"),
        QStringLiteral("https://example.com/lost"),
        QStringLiteral("shell:RecycleBinFolder"),
        QStringLiteral("shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App"),
        QStringLiteral("explorer.exe shell:AppsFolder\\Some.App_1234!App"),
        QString(),
    };
    for (const auto profile :
         {platform::PlatformProfile::linux, platform::PlatformProfile::mac, platform::PlatformProfile::windows}) {
        // Holds for one pass of the loop and is undone at its end, so each profile is tried by
        // itself.
        platform::ScopedProfile scoped(profile);
        SCOPED_TRACE(platform::profile_name(profile).toStdString());
        // The first round meets each target fresh under this profile; the second would expose a
        // kept answer that differs from the first.
        for (int round = 0; round < 2; ++round) {
            for (const QString &target : targets) {
                SCOPED_TRACE(target.toStdString());
                // The platform's check is told the type, while the helper gets only the target.
                // The type is therefore worked out here, with store apps as the one special case.
                const QString type =
                    platform::paths::is_store_app_target(target) ? QStringLiteral("APP") : QStringLiteral("FILE");
                // The platform's own answer is the expected value, so no row has to say what is
                // missing under which profile.
                EXPECT_EQ(_is_entry_missing(target), platform::paths::is_target_missing(type, target));
            }
        }
    }

    platform::ScopedProfile linux(platform::PlatformProfile::linux);
    // Asking once while the file is there matters: the checks after it then show that an earlier
    // "not missing" does not hide the removal.
    ASSERT_FALSE(_is_entry_missing(here));
    ASSERT_TRUE(QFile::remove(here));
    EXPECT_TRUE(_is_entry_missing(here)) << "the file went";
    ASSERT_TRUE(test::writeFile(here, "x"));
    EXPECT_FALSE(_is_entry_missing(here)) << "the file came back";
}

TEST(DimPixmap, KeepsSizeAndDensityAndFadesToTheOpacity)
{
    QPixmap dense(88, 88);
    // 88 device pixels at a ratio of 2 make a 44 by 44 picture in layout units, which is what lets
    // a mix-up of the two sizes show.
    dense.setDevicePixelRatio(2.0);
    dense.fill(Qt::blue);
    const QPixmap dim = ui::desktop::dim_pixmap(dense, 0.45);
    EXPECT_EQ(dim.devicePixelRatio(), 2.0);
    EXPECT_EQ(dim.size(), QSize(88, 88));
    const QImage image = dim.toImage();
    // 255 * 0.45 is 114.75, rounded to 115, so 113 to 117 pass. The far corner is read because a
    // copy drawn at the wrong density could leave it unpainted.
    EXPECT_NEAR(qAlpha(image.pixel(87, 87)), qRound(255 * 0.45), 2);
    EXPECT_NEAR(qAlpha(image.pixel(0, 0)), qRound(255 * 0.45), 2);
    EXPECT_EQ(qAlpha(dense.toImage().pixel(0, 0)), 255) << "the source stays as it was";
    // A null pixmap comes back null.
    EXPECT_TRUE(ui::desktop::dim_pixmap(QPixmap(), 0.45).isNull());
}

// ------------------------------------------------------------------ the entry menu

struct MenuRow
{
    const char *name;
    bool web;
    bool can_reveal;
    // How many extra entries the test adds, named "Extra 1" onwards.
    int extras;
    // Entry texts in order, "---" for the separator, and the callback each
    // entry runs.
    QStringList texts;
    // One item for each entry that is not a separator, so it is one shorter than `texts`.
    QStringList runs;
};

void PrintTo(const MenuRow &row, std::ostream *os)
{
    *os << row.name;
}

class EntryMenu : public ::testing::TestWithParam<MenuRow>
{
};

const QString kSep = QStringLiteral("---");

TEST_P(EntryMenu, HoldsItsEntriesInOrderAndEachRunsItsAction)
{
    const MenuRow &row = GetParam();
    // The wording of the reveal entry depends on the platform, so the profile is fixed to the one
    // the expected texts are written for.
    platform::ScopedProfile linux(platform::PlatformProfile::linux);
    QWidget parent;
    QStringList ran;
    ItemMenuOptions options;
    options.is_web = row.web;
    options.can_reveal = row.can_reveal;
    options.on_open = [&] { ran << QStringLiteral("open"); };
    options.on_reveal = [&] { ran << QStringLiteral("reveal"); };
    options.on_copy = [&] { ran << QStringLiteral("copy"); };
    options.on_rename = [&] { ran << QStringLiteral("rename"); };
    options.on_remove = [&] { ran << QStringLiteral("remove"); };
    options.remove_label = QStringLiteral("❌ Remove it");
    // `i` is captured by value because it changes with each pass and is gone when the entry is
    // triggered; `ran` outlives the menu's use and is captured by reference.
    for (int i = 1; i <= row.extras; ++i)
        options.extra_actions.append(
            {QStringLiteral("Extra %1").arg(i), [&ran, i] { ran << QStringLiteral("extra%1").arg(i); }});

    QPointer<ui::SmoothMenu> menu = _build_item_context_menu(&parent, options);
    ASSERT_TRUE(menu);
    // The parent owns the menu and deletes it when the test ends, so nothing here deletes it.
    EXPECT_EQ(menu->parent(), &parent);
    // Building the menu does not show it; that is left to the caller.
    EXPECT_FALSE(menu->isVisible());
    EXPECT_TRUE(menu->styleSheet().contains(QStringLiteral("#1E1E28")));

    QStringList texts;
    QStringList runs;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            texts << kSep;
            continue;
        }
        texts << action->text();
        // Emptied before each trigger, so what is joined below belongs to this entry alone. An
        // entry that ran two callbacks would read "open+copy", and one that ran none would be an
        // empty string.
        ran.clear();
        action->trigger();
        runs << ran.join(QLatin1Char('+'));
    }
    EXPECT_EQ(texts, row.texts);
    EXPECT_EQ(runs, row.runs);
}

const QString kOpen = QStringLiteral("⚡ Open / Launch");
// The Linux desktop says "File Manager" where the Mac says "Finder".
const QString kReveal = QStringLiteral("🔍 Reveal in File Manager");
const QString kCopyPath = QStringLiteral("📋 Copy Original Path");
const QString kBrowser = QStringLiteral("🌐 Open in Browser");
const QString kCopyUrl = QStringLiteral("📋 Copy URL");
const QString kRename = QStringLiteral("✏️ Rename Website Shortcut");
const QString kRemoveIt = QStringLiteral("❌ Remove it");

// Web entries never offer a reveal, so the first two rows expect the same menu whatever
// `can_reveal` says. Extras come after the fixed entries and before the separator, and removal is
// last: two extras on a web entry give seven actions, of which six run something.
INSTANTIATE_TEST_SUITE_P(
    Rows, EntryMenu,
    ::testing::Values(
        MenuRow{
            "web", true, true, 0, {kBrowser, kCopyUrl, kRename, kSep, kRemoveIt}, {"open", "copy", "rename", "remove"}},
        MenuRow{"web_cannot_reveal",
                true,
                false,
                0,
                {kBrowser, kCopyUrl, kRename, kSep, kRemoveIt},
                {"open", "copy", "rename", "remove"}},
        MenuRow{"web_with_extras",
                true,
                true,
                2,
                {kBrowser, kCopyUrl, kRename, QStringLiteral("Extra 1"), QStringLiteral("Extra 2"), kSep, kRemoveIt},
                {"open", "copy", "rename", "extra1", "extra2", "remove"}},
        MenuRow{
            "file", false, true, 0, {kOpen, kReveal, kCopyPath, kSep, kRemoveIt}, {"open", "reveal", "copy", "remove"}},
        MenuRow{"file_cannot_reveal", false, false, 0, {kOpen, kCopyPath, kSep, kRemoveIt}, {"open", "copy", "remove"}},
        MenuRow{"file_with_extra",
                false,
                true,
                1,
                {kOpen, kReveal, kCopyPath, QStringLiteral("Extra 1"), kSep, kRemoveIt},
                {"open", "reveal", "copy", "extra1", "remove"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(EntryMenuWording, TheRevealEntryNamesTheFileManagerOfThePlatform)
{
    const std::pair<platform::PlatformProfile, QString> rows[] = {
        {platform::PlatformProfile::mac, QStringLiteral("🔍 Reveal in Finder")},
        {platform::PlatformProfile::linux, QStringLiteral("🔍 Reveal in File Manager")}};
    for (const auto &[profile, text] : rows) {
        platform::ScopedProfile scoped(profile);
        QWidget parent;
        ItemMenuOptions options;
        // Declared after `parent`, so it is destroyed first and takes itself off the parent's
        // children. In the other order the parent would delete the menu and the pointer would
        // delete it again.
        std::unique_ptr<ui::SmoothMenu> menu(_build_item_context_menu(&parent, options));
        // Guards the access to the second action below.
        ASSERT_GE(menu->actions().size(), 2);
        // The options are left at their defaults, which describe a file that can be revealed, so
        // the reveal entry stands second, after the open one.
        EXPECT_EQ(menu->actions().at(1)->text(), text);
    }
}

TEST(EntryMenuActions, AnEntryWithoutAnActionDoesNothingWhenChosen)
{
    QWidget parent;
    // No callback is set, so triggering the entries below has nothing to call and must simply
    // return.
    ItemMenuOptions options;
    options.remove_label = QStringLiteral("Remove");
    std::unique_ptr<ui::SmoothMenu> menu(_build_item_context_menu(&parent, options));
    for (QAction *action : menu->actions())
        action->trigger();
    // Open, reveal, copy, the separator and remove: an entry without a callback is still listed,
    // not dropped.
    EXPECT_EQ(menu->actions().size(), 5);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
