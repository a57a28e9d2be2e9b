// The icon's image: which source each kind of item takes it from, the
// canvas-wide cache (one picture per source, bounded by bytes, and the
// items' keys with their first-in-first-out bound), dimming of missing
// targets, the favicon swap of web links, and fitting system icons to size.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/web/web_favicon_worker.h"
#include "core/web/web_icons.h"
#include "platform/icon_sources.h"
#include "support/doubles/recording_icon_host.h"
#include "support/doubles/solid_icon_platform.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/icon/icon_pixmap_cache.h"
#include "ui/icons/web_tiles.h"

#include "support/test_pictures.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QThread>

#include <memory>
#include <optional>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using Icon = ui::desktop::DraggableDesktopIcon;
using ui::desktop::IconCacheKey;

namespace {

// Samples by device pixels, so it works at any pixel ratio. A solid test icon has one colour
// throughout, which makes the middle pixel enough to tell which source it came from.
QColor centreOf(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Equal colours up to the rounding of a half-transparent pixel.
bool sameRgb(const QColor &a, const QColor &b)
{
    // Alpha is left out of the comparison and checked separately. The slack of 2 covers
    // premultiplied storage: a channel of 101 at alpha 128 is kept as 51 and comes back as 101 or
    // 102.
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
           && std::abs(a.blue() - b.blue()) <= 2;
}

// Shared ground for the icon tests. gtest builds a new fixture for each test, so the platform's
// log of calls and the host's cache start out empty, and the counts in a test cover its own icons
// alone.
class IconImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("icon-images"));
        // Nothing here may reach the network.
        core::set_favicon_fetching_enabled(false);
    }
    // The switch is global to the process, so it is turned back on here; otherwise tests that run
    // later would inherit the disabled state.
    void TearDown() override { core::set_favicon_fetching_enabled(true); }

    // Constructing the icon already loads its image, so a test must prepare files and platform
    // icons before calling this, and some tests call it just to count the questions asked. The id
    // is 1 for each item, so whatever keeps two icons apart in the cache must come from type,
    // name, target or missing state.
    Icon *make(const QString &type, const QString &name, const QString &target)
    {
        core::DesktopItem item;
        item.id = 1;
        item.item_type = type;
        item.name = name;
        item.target_path = target;
        return new Icon(item, &m_platform, &m_host);
    }

    QString existingFile(const QString &name)
    {
        const QString path = QDir(m_dir).filePath(name);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(test::writeFile(path, "x"));
        return path;
    }

    QString m_dir;
    // Answers icon questions with solid colours and logs each one in `calls`. The tests use that
    // log to tell a cache hit from a fresh request.
    test::SolidIconPlatform m_platform;
    // Stands in for the canvas; icons built with it share the cache it hands out.
    test::RecordingIconHost m_host;
};

// ---- sources by item kind ----------------------------------------------------

struct RuleRow
{
    // Also becomes the suffix of the generated test name, so it must be unique in the list and
    // hold just letters, digits and underscores.
    const char *name;
    const char *type;
    // Matters for some kinds: a virtual folder or a network panel shortcut is recognised by its
    // name.
    QString item_name;
    // "+name": an existing file, "-name": a path that does not exist,
    // "/name": an existing folder; anything else as it stands.
    QString target;
    // Paths whose system icon is null ("%1" is the target).
    QStringList null_icons;
    // The solid colour of the expected source. File and panel icons share one colour, so for those
    // rows it is `calls` that shows which path was used.
    QColor colour;
    // The icon questions asked, in order ("%1" is the target).
    QStringList calls;
    // Stands for two checks: the icon reports its target as missing, and its image has half the
    // alpha.
    bool dimmed;
};

// gtest calls this to describe the parameter in its output; without it a struct like this is shown
// as raw bytes.
void PrintTo(const RuleRow &row, std::ostream *os)
{
    *os << row.name;
}

// IconImage already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ImageRule : public IconImage, public ::testing::WithParamInterface<RuleRow>
{
};

// Turns the row's shorthand into real paths under the temp folder, builds one icon, then checks
// its image, its missing state and the exact list of questions put to the platform.
TEST_P(ImageRule, TakesTheImageFromTheSourceOfItsKind)
{
    const RuleRow &row = GetParam();
    // A copy, since the parameter is const and the real path is known only once the temp folder
    // exists.
    QString target = row.target;
    if (target.startsWith(QLatin1Char('+')))
        target = existingFile(target.mid(1));
    else if (target.startsWith(QLatin1Char('-')))
        target = QDir(m_dir).filePath(target.mid(1));
    else if (target.startsWith(QLatin1Char('/'))) {
        // The folder has to exist before the icon is built, or the row would test the missing case
        // instead.
        target = QDir(m_dir).filePath(target.mid(1));
        ASSERT_TRUE(QDir().mkpath(target));
    }
    // A null QIcon stored for a path makes the platform answer with no icon for it, which drives
    // the fallback rows.
    for (const QString &path : row.null_icons)
        m_platform.icons_by_path.insert(QString(path).replace(QStringLiteral("%1"), target), QIcon());
    QStringList calls;
    for (const QString &call : row.calls)
        calls << QString(call).replace(QStringLiteral("%1"), target);

    Icon *icon = make(QString::fromLatin1(row.type), row.item_name, target);
    const QPixmap shown = icon->_image();
    ASSERT_FALSE(shown.isNull());
    // The logical size is compared, so the check holds whatever pixel ratio the pixmap carries.
    EXPECT_EQ(shown.deviceIndependentSize(), QSizeF(44, 44));
    const QColor centre = centreOf(shown);
    EXPECT_TRUE(sameRgb(centre, row.colour)) << centre.name().toStdString();
    // Half of 255 is 127.5, so a dimmed pixel may come out as 127 or 128; the tolerance of 1
    // accepts both.
    EXPECT_NEAR(centre.alpha(), row.dimmed ? 128 : 255, 1);
    EXPECT_EQ(icon->_is_missing(), row.dimmed);
    // Comparing the whole list also fails on an extra question or a changed order, not just on a
    // wrong source.
    EXPECT_EQ(m_platform.calls, calls);
}

// The panel's path as the icon asks for it, whichever way the item itself spells the panel.
const QString kPanel = QStringLiteral("C:\\Windows\\System32\\ncpa.cpl");

INSTANTIATE_TEST_SUITE_P(
    Kinds, ImageRule,
    ::testing::Values(
        RuleRow{"workspace_shortcut", "VIRTUAL_WORKSPACE", QStringLiteral("Work"), QStringLiteral("workspace://2"),
                {}, test::kDesktopColour, {QStringLiteral("desktop")}, false},
        RuleRow{"workspace_alias", "WORKSPACE", QStringLiteral("Work"), QStringLiteral("workspace://2"), {},
                test::kDesktopColour, {QStringLiteral("desktop")}, false},
        RuleRow{"workspace_target_on_a_file", "FILE", QStringLiteral("Odd"), QStringLiteral("workspace://5"), {},
                test::kDesktopColour, {QStringLiteral("desktop")}, false},
        RuleRow{"folder_named_desktop", "VIRTUAL_FOLDER", QStringLiteral("My DESKTOP things"),
                QStringLiteral("virtual://3"), {}, test::kDesktopColour, {QStringLiteral("desktop")}, false},
        RuleRow{"folder_named_workspace", "VIRTUAL_FOLDER", QStringLiteral("old Workspace"),
                QStringLiteral("virtual://3"), {}, test::kDesktopColour, {QStringLiteral("desktop")}, false},
        RuleRow{"plain_virtual_folder", "VIRTUAL_FOLDER", QStringLiteral("Projects"), QStringLiteral("virtual://3"),
                {}, test::kStockFolderColour, {QStringLiteral("stock:folder")}, false},
        RuleRow{"missing_folder", "FOLDER", QStringLiteral("Gone"), QStringLiteral("-gone"), {},
                test::kStockFolderColour, {QStringLiteral("stock:folder")}, true},
        RuleRow{"present_folder", "FOLDER", QStringLiteral("Here"), QStringLiteral("/here"), {},
                test::kFileIconColour, {QStringLiteral("file:%1")}, false},
        RuleRow{"present_file", "FILE", QStringLiteral("a.txt"), QStringLiteral("+a.txt"), {},
                test::kFileIconColour, {QStringLiteral("file:%1")}, false},
        RuleRow{"missing_file", "FILE", QStringLiteral("b.txt"), QStringLiteral("-b.txt"), {},
                test::kFileIconColour, {QStringLiteral("file:%1")}, true},
        RuleRow{"network_panel_by_name", "APP", QStringLiteral("Network Connections"),
                QStringLiteral("control ncpa.cpl"), {}, test::kFileIconColour, {QStringLiteral("file:") + kPanel},
                false},
        RuleRow{"network_panel_by_target", "APP", QStringLiteral("Adapters"), QStringLiteral("NCPA.CPL"), {},
                test::kFileIconColour, {QStringLiteral("file:") + kPanel}, false},
        RuleRow{"network_panel_without_icon", "FILE", QStringLiteral("network connections"),
                QStringLiteral("+net.txt"), {kPanel}, test::kFileIconColour,
                {QStringLiteral("file:") + kPanel, QStringLiteral("file:%1")}, false},
        RuleRow{"system_icon_null", "APP", QStringLiteral("Tool"), QStringLiteral("+tool.sh"), {QStringLiteral("%1")},
                test::kStockFileColour, {QStringLiteral("file:%1"), QStringLiteral("stock:file")}, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct SizeRow
{
    const char *name;
    // The size of the pixmap the system icon holds, before fitting.
    QSize system_size;
    // The expected logical size: the longer side becomes 44 and the other follows in proportion.
    QSize shown;
};

void PrintTo(const SizeRow &row, std::ostream *os)
{
    *os << row.name;
}

class SystemIconSize : public IconImage, public ::testing::WithParamInterface<SizeRow>
{
};

TEST_P(SystemIconSize, IsFittedToFortyFourKeepingItsAspect)
{
    // Replaced before the icon is built, because the constructor is what asks for it.
    m_platform.file_icon = test::solid_icon(test::kFileIconColour, GetParam().system_size);
    Icon *icon = make(QStringLiteral("APP"), QStringLiteral("Tool"), QStringLiteral("tool"));
    EXPECT_EQ(icon->_image().deviceIndependentSize(), QSizeF(GetParam().shown));
}

// Small icons are scaled up as well as large ones down. For 10x20 the factor is 44/20 = 2.2,
// giving 22x44; for 64x32 it is 44/64, giving 44x22.
INSTANTIATE_TEST_SUITE_P(Sizes, SystemIconSize,
                         ::testing::Values(SizeRow{"small_square", {32, 32}, {44, 44}},
                                           SizeRow{"exact", {44, 44}, {44, 44}},
                                           SizeRow{"large_square", {256, 256}, {44, 44}},
                                           SizeRow{"wide", {64, 32}, {44, 22}},
                                           SizeRow{"small_tall", {10, 20}, {22, 44}}),
                         [](const auto &info) { return std::string(info.param.name); });

// A null image must not be stored, or a source that fails once would leave later icons blank even
// after it recovers.
TEST_F(IconImage, ANullDesktopIconShowsNothingAndIsNotCached)
{
    m_platform.desktop_icon = QIcon();
    Icon *icon = make(QStringLiteral("VIRTUAL_WORKSPACE"), QStringLiteral("Work"), QStringLiteral("workspace://2"));
    EXPECT_TRUE(icon->_image().isNull());
    EXPECT_EQ(m_host.cache().size(), 0);

    // The second icon has the same key as the first. Had the null result been cached, the platform
    // would have been asked once instead of twice.
    make(QStringLiteral("VIRTUAL_WORKSPACE"), QStringLiteral("Work"), QStringLiteral("workspace://2"));
    EXPECT_EQ(m_platform.calls, QStringList({QStringLiteral("desktop"), QStringLiteral("desktop")}));
}

// A web tile is drawn without the platform object, so a link still has a picture when there is
// none, while a file ends up with a null image instead of a crash.
TEST_F(IconImage, WithoutAPlatformObjectOnlyWebTilesShow)
{
    core::DesktopItem item;
    item.item_type = QStringLiteral("FILE");
    item.target_path = QStringLiteral("a");
    EXPECT_TRUE(Icon(item, nullptr, &m_host)._image().isNull());
    item.item_type = QStringLiteral("LINK");
    item.target_path = QStringLiteral("https://example.com");
    EXPECT_FALSE(Icon(item, nullptr, &m_host)._image().isNull());
}

// ---- the cache -----------------------------------------------------------------

TEST_F(IconImage, MissingAndPresentTargetsAreCachedApart)
{
    // The order matters: the file has to exist while the first icon is built and be gone before
    // the second is.
    const QString path = existingFile(QStringLiteral("report.pdf"));
    Icon *present = make(QStringLiteral("FILE"), QStringLiteral("report.pdf"), path);
    QFile::remove(path);
    Icon *missing = make(QStringLiteral("FILE"), QStringLiteral("report.pdf"), path);

    const IconCacheKey present_key{QStringLiteral("FILE"), path, QString(), false};
    const IconCacheKey missing_key{QStringLiteral("FILE"), path, QString(), true};
    // Checked after the file was removed, yet the first icon still reports a present target: its
    // key reflects the state at loading and does not follow the disk.
    EXPECT_EQ(present->_icon_cache_key(), present_key);
    EXPECT_EQ(missing->_icon_cache_key(), missing_key);
    // The list comes back in the order of storing, so this checks the order of the entries as well
    // as their content.
    EXPECT_EQ(m_host.cache().keys(), QList<IconCacheKey>({present_key, missing_key}));
    EXPECT_EQ(centreOf(m_host.cache().find(present_key)).alpha(), 255);
    EXPECT_NEAR(centreOf(m_host.cache().find(missing_key)).alpha(), 128, 1);
    EXPECT_EQ(m_platform.calls.size(), 2);
}

// Both folders have the same type and target, so the name alone can separate them. Without it in
// the key, the renamed folder would hit the old entry and go on showing the desktop icon.
TEST_F(IconImage, AFolderRenamedAwayFromDesktopGetsItsOwnKeyAndTheFolderIcon)
{
    Icon *before = make(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Desktop"), QStringLiteral("virtual://4"));
    Icon *after = make(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("Projects"), QStringLiteral("virtual://4"));

    EXPECT_EQ(before->_icon_cache_key().vf_name, QStringLiteral("Desktop"));
    EXPECT_EQ(after->_icon_cache_key().vf_name, QStringLiteral("Projects"));
    EXPECT_EQ(m_host.cache().size(), 2);
    EXPECT_TRUE(sameRgb(centreOf(before->_image()), test::kDesktopColour));
    EXPECT_TRUE(sameRgb(centreOf(after->_image()), test::kStockFolderColour));
}

// For other kinds the name does not affect the picture, and putting it in the key would give items
// with the same target needless separate entries. The file is called "Desktop" on purpose, as that
// name matters for a virtual folder.
TEST_F(IconImage, OnlyVirtualFoldersPutTheirNameInTheKey)
{
    EXPECT_EQ(make(QStringLiteral("FILE"), QStringLiteral("Desktop"), QStringLiteral("a"))->_icon_cache_key().vf_name,
              QString());
    EXPECT_EQ(make(QStringLiteral("LINK"), QStringLiteral("Site"), QStringLiteral("https://example.com"))
                  ->_icon_cache_key()
                  .vf_name,
              QString());
}

TEST_F(IconImage, AHitServesTheStoredImageWithoutAskingTheSystem)
{
    Icon *first = make(QStringLiteral("APP"), QStringLiteral("Tool"), QStringLiteral("tool"));
    Icon *second = make(QStringLiteral("APP"), QStringLiteral("Tool"), QStringLiteral("tool"));
    EXPECT_EQ(m_platform.calls, QStringList({QStringLiteral("file:tool")}));
    // Equal cacheKey values mean that both QPixmaps refer to the same pixel data, not merely to
    // pictures that look alike.
    EXPECT_EQ(second->_image().cacheKey(), first->_image().cacheKey());
}

TEST_F(IconImage, IconsOfDifferentTargetsWithTheSameImageShareOneCopy)
{
    // Every file of one kind shows the same system image, though the system
    // hands out a copy of its own each time: one copy of its pixels serves
    // them all, while each target keeps its own cache entry.
    const QString a = existingFile(QStringLiteral("a.txt"));
    const QString b = existingFile(QStringLiteral("b.txt"));
    m_platform.icons_by_path.insert(a, test::solid_icon(test::kFileIconColour));
    m_platform.icons_by_path.insert(b, test::solid_icon(test::kFileIconColour));
    // Guards the premise: the two system pixmaps must start out as separate copies, or the shared
    // key checked further down would prove nothing about the cache.
    ASSERT_NE(m_platform.icons_by_path[a].pixmap(44).cacheKey(), m_platform.icons_by_path[b].pixmap(44).cacheKey());
    Icon *first = make(QStringLiteral("FILE"), QStringLiteral("a.txt"), a);
    Icon *second = make(QStringLiteral("FILE"), QStringLiteral("b.txt"), b);
    // A dimmed image (missing target) has other pixels and is not shared.
    const QString gone = existingFile(QStringLiteral("c.txt"));
    QFile::remove(gone);
    Icon *missing = make(QStringLiteral("FILE"), QStringLiteral("c.txt"), gone);

    // Three targets lead to three questions and three keys, but just two sets of pixels: the
    // opaque one shared by a.txt and b.txt, and the dimmed one.
    EXPECT_EQ(m_platform.calls.size(), 3);
    EXPECT_EQ(m_host.cache().size(), 3);
    EXPECT_EQ(second->_image().cacheKey(), first->_image().cacheKey());
    EXPECT_NE(missing->_image().cacheKey(), first->_image().cacheKey());
    EXPECT_EQ(m_host.cache().distinct_images(), 2);
    EXPECT_TRUE(sameRgb(centreOf(second->_image()), test::kFileIconColour));
}

// Here the saving comes earlier than in the test above: the platform gives the three paths one
// type key, so the picture is found by type before a second question is asked. Sharing by equal
// pixels still costs one question per file.
TEST_F(IconImage, FilesOfOneTypeShowOnePictureAskedOfTheSystemOnce)
{
    QList<Icon *> icons;
    for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
        const QString path = existingFile(QString::fromLatin1(name));
        // Registered before the icon is built, since the constructor already looks up the source.
        m_platform.type_keys.insert(path, QStringLiteral("file:text/plain"));
        icons << make(QStringLiteral("FILE"), QString::fromLatin1(name), path);
    }
    EXPECT_EQ(m_platform.calls.size(), 1) << m_platform.calls.join(u' ').toStdString();
    EXPECT_EQ(m_host.cache().size(), 3) << "each item keeps its key";
    // ASSERT, because the next line takes the first element and constFirst on an empty list is
    // undefined.
    ASSERT_EQ(m_host.cache().pictures(), 1);
    const ui::desktop::IconPictureKey key = m_host.cache().picture_keys().constFirst();
    EXPECT_EQ(key.source, (ui::desktop::IconSource{ui::desktop::IconSource::Kind::TypeIcon, QStringLiteral("file:text/plain")}));
    for (const Icon *icon : std::as_const(icons)) {
        EXPECT_EQ(icon->_image().cacheKey(), m_host.cache().picture(key).cacheKey());
        EXPECT_EQ(icon->_picture_key(), key);
    }
}

TEST_F(IconImage, WithoutACacheEveryIconAsksAgain)
{
    // The host now offers no cache, so the icon has to manage without one; the host's own cache
    // stays readable and must remain empty.
    m_host.with_cache = false;
    make(QStringLiteral("APP"), QStringLiteral("Tool"), QStringLiteral("tool"));
    make(QStringLiteral("APP"), QStringLiteral("Tool"), QStringLiteral("tool"));
    EXPECT_EQ(m_platform.calls.size(), 2);
    EXPECT_EQ(m_host.cache().size(), 0);
}

// Tells first-in-first-out from least-recently-used. After tool-0 is read again, an LRU cache
// would drop tool-1 to make room for tool-256; this one must drop tool-0.
TEST_F(IconImage, TheKeyStoredFirstLeavesFirstEvenRightAfterAHit)
{
    auto build = [this](int index) {
        // The icon is deleted at once, which shows that an entry outlives the icon that created
        // it.
        delete make(QStringLiteral("APP"), QStringLiteral("Tool"), QStringLiteral("tool-%1").arg(index));
    };
    // Fills the cache exactly to its bound with tool-0 to tool-255, so the next new key has to
    // push one out.
    for (int index = 0; index < 256; ++index)
        build(index);
    ASSERT_EQ(m_host.cache().size(), 256);
    const int asked = int(m_platform.calls.size());

    build(0); // a hit: read just now, yet still the oldest entry
    EXPECT_EQ(m_platform.calls.size(), asked);
    build(256);

    const QList<IconCacheKey> keys = m_host.cache().keys();
    ASSERT_EQ(keys.size(), 256);
    EXPECT_EQ(keys.first().target, QStringLiteral("tool-1"));
    EXPECT_EQ(keys.last().target, QStringLiteral("tool-256"));
    EXPECT_FALSE(m_host.cache().contains(IconCacheKey{QStringLiteral("APP"), QStringLiteral("tool-0"), {}, false}));
}

// ---- web links -----------------------------------------------------------------

class WebLinkImage : public IconImage
{
protected:
    // Favicons are kept on disk and would carry over from one test to the next. The whole folder
    // goes, so that the tests start from the fallback tile for any domain.
    void SetUp() override
    {
        IconImage::SetUp();
        QDir(QFileInfo(core::_favicon_cache_path(QStringLiteral("example.com"))).absolutePath()).removeRecursively();
    }

    // Puts the file where the favicon lookup expects it but sends no notice, so a test can tell
    // the effect of the file from that of the notice.
    static void storeFavicon(const QString &domain)
    {
        ASSERT_TRUE(
            test::writeFile(core::_favicon_cache_path(domain), test::solid_favicon_png(32, 32, Qt::red)));
    }

    // The notice as the worker sends it: from another thread.
    static void announce(const QString &domain)
    {
        std::unique_ptr<QThread> worker(
            QThread::create([domain] { Q_EMIT core::get_web_icon_events()->favicon_ready(domain); }));
        // Waiting for the thread makes sure the signal has been emitted. A receiver living in the
        // main thread gets it as a queued event, so nothing changes until processEvents delivers
        // it.
        worker->start();
        worker->wait();
        QCoreApplication::processEvents();
    }

    // Compares by content: two QImages are equal when their pixels are, even if the pixmaps behind
    // them are separate.
    static QImage imageOf(const Icon *icon) { return icon->_image().toImage(); }
};

TEST_F(WebLinkImage, TheFallbackTileGivesWayToTheFaviconOfExactlyItsDomain)
{
    // The address has a www prefix and a path, yet the notice that counts is the one for
    // example.com.
    const QString url = QStringLiteral("https://www.example.com/page");
    Icon *link = make(QStringLiteral("LINK"), QStringLiteral("Example"), url);
    // Has the same target and so the same cache entry as the first link; both widgets must still
    // change when the notice comes.
    Icon *sibling = make(QStringLiteral("LINK"), QStringLiteral("Example too"), url);
    const QImage fallback = ui::create_fallback_web_pixmap(44).toImage();
    EXPECT_EQ(imageOf(link), fallback);
    EXPECT_EQ(m_host.cache().find(link->_icon_cache_key()).toImage(), fallback);
    EXPECT_TRUE(m_platform.calls.isEmpty());

    storeFavicon(QStringLiteral("example.com"));
    // The favicon is on disk by now, so a reload set off by either notice would show it. That the
    // fallback stays proves that an unrelated domain, and even a subdomain, is ignored.
    announce(QStringLiteral("other.org"));
    announce(QStringLiteral("mail.example.com"));
    EXPECT_EQ(imageOf(link), fallback);

    announce(QStringLiteral("example.com"));
    const std::optional<QPixmap> tile = ui::get_web_icon_pixmap(url, 44);
    ASSERT_TRUE(tile.has_value());
    // Makes sure the stored favicon gives a tile that differs from the fallback; otherwise the
    // comparisons below would pass without any swap.
    EXPECT_NE(tile->toImage(), fallback);
    EXPECT_EQ(imageOf(link), tile->toImage());
    EXPECT_EQ(imageOf(sibling), tile->toImage());
    // The cached entry has to change too, or icons built later for this address would bring the
    // fallback back.
    EXPECT_EQ(m_host.cache().find(link->_icon_cache_key()).toImage(), tile->toImage());
}

// A notice may still be on its way when the canvas deletes the icon.
TEST_F(WebLinkImage, ANoticeForADeletedIconGoesNowhere)
{
    Icon *link = make(QStringLiteral("LINK"), QStringLiteral("Example"), QStringLiteral("https://example.com"));
    storeFavicon(QStringLiteral("example.com"));
    std::unique_ptr<QThread> worker(QThread::create(
        [] { Q_EMIT core::get_web_icon_events()->favicon_ready(QStringLiteral("example.com")); }));
    // The signal is emitted while the icon is alive, so its event is already queued when the icon
    // is deleted. Qt discards events posted to a destroyed object, and processEvents then finds
    // nothing to deliver to it.
    worker->start();
    worker->wait();
    delete link;
    QCoreApplication::processEvents();
    // The deleted icon's entry was not dropped by a late notice.
    EXPECT_EQ(m_host.cache().size(), 1);
}

TEST_F(WebLinkImage, AStoredFaviconShowsAtOnce)
{
    // Stored before the icon is built, so no notice is needed: the constructor finds the file
    // itself.
    storeFavicon(QStringLiteral("example.com"));
    Icon *link = make(QStringLiteral("LINK"), QStringLiteral("Example"), QStringLiteral("https://example.com"));
    // The bare domain and the full address lead to the same tile.
    const std::optional<QPixmap> tile = ui::get_web_icon_pixmap(QStringLiteral("example.com"), 44);
    ASSERT_TRUE(tile.has_value());
    EXPECT_EQ(imageOf(link), tile->toImage());
}

TEST_F(WebLinkImage, OtherIconsIgnoreTheNotice)
{
    // A FILE item with a web address as its target: the type decides whether a notice concerns the
    // icon, not the look of the target.
    Icon *file = make(QStringLiteral("FILE"), QStringLiteral("example.com"), QStringLiteral("https://example.com"));
    const qint64 before = file->_image().cacheKey();
    storeFavicon(QStringLiteral("example.com"));

    // Called directly, so the handler itself is tested whether or not such an icon is connected to
    // the signal. A reload would show up below as a second platform call.
    file->_on_favicon_domain_ready(QStringLiteral("example.com"));
    EXPECT_EQ(file->_image().cacheKey(), before);
    EXPECT_TRUE(m_host.cache().contains(file->_icon_cache_key()));
    EXPECT_EQ(m_platform.calls.size(), 1);
}

TEST_F(WebLinkImage, ANoticeWithoutACanvasStillSwapsTheTile)
{
    core::DesktopItem item;
    item.item_type = QStringLiteral("LINK");
    item.target_path = QStringLiteral("https://example.com");
    // No host is passed, so there is no cache to update and the icon has to change its own
    // picture.
    Icon link(item, &m_platform);
    storeFavicon(QStringLiteral("example.com"));
    link._on_favicon_domain_ready(QStringLiteral("example.com"));
    const std::optional<QPixmap> tile = ui::get_web_icon_pixmap(QStringLiteral("example.com"), 44);
    ASSERT_TRUE(tile.has_value());
    EXPECT_EQ(imageOf(&link), tile->toImage());
}

// ---- fitting and dimming -------------------------------------------------------

QPixmap pixmapOf(QSize pixels, qreal ratio)
{
    QPixmap pixmap(pixels);
    pixmap.fill(Qt::blue);
    // Sets just the ratio and leaves the pixels alone: 88x88 pixels at ratio 2 measure 44x44 in
    // logical units.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

struct NeedsFitRow
{
    const char *name;
    // Device pixels; dividing by the ratio gives the logical size that is compared with 44.
    QSize pixels;
    qreal ratio;
    bool needs_fit;
};

void PrintTo(const NeedsFitRow &row, std::ostream *os)
{
    *os << row.name;
}

class NeedsFit : public ::testing::TestWithParam<NeedsFitRow>
{
};

TEST_P(NeedsFit, ComparesTheRoundedLogicalSize)
{
    EXPECT_EQ(ui::desktop::_needs_fit(pixmapOf(GetParam().pixels, GetParam().ratio), 44), GetParam().needs_fit);
}

// The half rows fix rounding to the even neighbour: 87/2 = 43.5 becomes 44 and 89/2 = 44.5 also
// becomes 44, so neither needs fitting. Rounding halves up would make the second one 45. With 91/2
// = 45.5 the result is not 44 either way. One side off is enough to need fitting.
INSTANTIATE_TEST_SUITE_P(Sizes, NeedsFit,
                         ::testing::Values(NeedsFitRow{"exact", {44, 44}, 1.0, false},
                                           NeedsFitRow{"exact_at_ratio_two", {88, 88}, 2.0, false},
                                           NeedsFitRow{"half_rounds_up_to_even", {87, 88}, 2.0, false},
                                           NeedsFitRow{"half_rounds_down_to_even", {89, 88}, 2.0, false},
                                           NeedsFitRow{"half_to_odd_neighbour", {91, 88}, 2.0, true},
                                           NeedsFitRow{"small", {32, 32}, 1.0, true},
                                           NeedsFitRow{"one_side_off", {44, 45}, 1.0, true}),
                         [](const auto &info) { return std::string(info.param.name); });

struct FitRow
{
    const char *name;
    QSize pixels;
    qreal ratio;
    // Device pixels again, so the longer side is 44 times the resulting ratio.
    QSize fitted_pixels;
    qreal fitted_ratio;
};

void PrintTo(const FitRow &row, std::ostream *os)
{
    *os << row.name;
}

class FitIcon : public ::testing::TestWithParam<FitRow>
{
};

TEST_P(FitIcon, LongerSideBecomesTheSizeInLogicalPixels)
{
    const FitRow &row = GetParam();
    const QPixmap fitted = ui::desktop::_fit_icon(pixmapOf(row.pixels, row.ratio), 44);
    EXPECT_EQ(fitted.size(), row.fitted_pixels);
    EXPECT_EQ(fitted.devicePixelRatio(), row.fitted_ratio);
}

// The ratio is kept, so sharp icons stay sharp: 32x64 at ratio 2 is 16x32 logical, grows to 22x44,
// and is stored as 44x88 pixels. At 1.5 the side is 44 * 1.5 = 66. A ratio below 1 is raised to 1,
// so 100x100 at 0.5 comes out as 44x44 pixels.
INSTANTIATE_TEST_SUITE_P(Sizes, FitIcon,
                         ::testing::Values(FitRow{"small_up", {32, 32}, 1.0, {44, 44}, 1.0},
                                           FitRow{"ratio_two", {64, 64}, 2.0, {88, 88}, 2.0},
                                           FitRow{"wide_keeps_aspect", {64, 32}, 1.0, {44, 22}, 1.0},
                                           FitRow{"tall_at_ratio_two", {32, 64}, 2.0, {44, 88}, 2.0},
                                           FitRow{"ratio_below_one_counts_as_one", {100, 100}, 0.5, {44, 44}, 1.0},
                                           FitRow{"fractional_ratio", {40, 40}, 1.5, {66, 66}, 1.5}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DimPixmap, HalvesTheAlphaKeepingSizeAndRatio)
{
    // Ratio 2 is chosen because a painter works in logical units: a mistake with the ratio shows
    // up here, whereas at ratio 1 it would go unseen.
    const QPixmap source = pixmapOf(QSize(88, 88), 2.0);
    const QPixmap dimmed = ui::desktop::dim_pixmap(source, 0.5);
    EXPECT_EQ(dimmed.size(), source.size());
    EXPECT_EQ(dimmed.devicePixelRatio(), 2.0);
    const QImage image = dimmed.toImage();
    // Every pixel, corners included: the whole picture is drawn, not a
    // quarter of it at the wrong ratio.
    for (const QPoint point : {QPoint(0, 0), QPoint(87, 87), QPoint(44, 44)}) {
        EXPECT_NEAR(image.pixelColor(point).alpha(), 128, 1);
        // The colour must survive; just the alpha is halved, so blue is back at 255 once
        // premultiplication is undone.
        EXPECT_EQ(image.pixelColor(point).blue(), 255);
    }
    EXPECT_TRUE(ui::desktop::dim_pixmap(QPixmap(), 0.5).isNull());
}

// ---- pictures by source ----------------------------------------------------------

using ui::desktop::IconPictureKey;
using ui::desktop::IconPixmapCache;
using ui::desktop::IconSource;

// Builds a new pixmap on each call, so two results with one cacheKey can only have been made to
// share by the cache.
QPixmap solid(const QColor &colour, int side = 44)
{
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    return pixmap;
}

// The defaults describe one base picture, which lets a test change a single part of the key and
// leave the rest equal.
IconPictureKey type_picture(const QString &type, bool dimmed = false, int size = 44, qreal ratio = 1.0)
{
    return IconPictureKey{IconSource{IconSource::Kind::TypeIcon, type}, dimmed, size, ratio};
}

struct KeyRow
{
    const char *name;
    // Differs from the base key, type "text" at size 44 and ratio 1, in one part.
    IconPictureKey other;
};

void PrintTo(const KeyRow &row, std::ostream *os)
{
    *os << row.name;
}

class PictureKeys : public ::testing::TestWithParam<KeyRow>
{
};

// Each part of a picture's key keeps it apart: the same source at another
// size, ratio or dimmed is another picture.
TEST_P(PictureKeys, EveryPartOfTheKeyKeepsPicturesApart)
{
    IconPixmapCache cache;
    cache.store(type_picture(QStringLiteral("text")), solid(Qt::red));
    // Looked up before it is stored: a part left out of the key comparison would return the red
    // picture here.
    EXPECT_TRUE(cache.picture(GetParam().other).isNull());
    cache.store(GetParam().other, solid(Qt::blue));
    EXPECT_EQ(cache.pictures(), 2);
    EXPECT_EQ(cache.picture(type_picture(QStringLiteral("text"))).toImage().pixelColor(5, 5), QColor(Qt::red));
}

// The last row uses the same string under another kind, so the kind of source has to count as part
// of the key too.
INSTANTIATE_TEST_SUITE_P(
    Parts, PictureKeys,
    ::testing::Values(KeyRow{"another_type", type_picture(QStringLiteral("pdf"))},
                      KeyRow{"dimmed", type_picture(QStringLiteral("text"), true)},
                      KeyRow{"another_size", type_picture(QStringLiteral("text"), false, 32)},
                      KeyRow{"another_ratio", type_picture(QStringLiteral("text"), false, 44, 2.0)},
                      KeyRow{"a_file_icon_of_that_name",
                             IconPictureKey{IconSource{IconSource::Kind::FileIcon, QStringLiteral("text")}, false, 44, 1.0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IconPixmapCache, PicturesOfTheSamePixelsShareOnePixmapAndItsBytes)
{
    IconPixmapCache cache;
    // The pixmap returned by store is the one to keep, since it may be an earlier copy with the
    // same pixels instead of the one passed in.
    const QPixmap first = cache.store(type_picture(QStringLiteral("text")), solid(Qt::red));
    const qsizetype one = cache.picture_bytes();
    const QPixmap second = cache.store(type_picture(QStringLiteral("log")), solid(Qt::red));
    EXPECT_EQ(second.cacheKey(), first.cacheKey());
    EXPECT_EQ(cache.distinct_images(), 1);
    // 44 * 44 * 4 = 7744 bytes is the size of one picture at four bytes per pixel, so growth below
    // that means the pixels were not counted twice.
    EXPECT_LT(cache.picture_bytes() - one, 44 * 44 * 4) << "the second picture costs its key, not its pixels";
}

TEST(IconPixmapCache, PastTheByteBoundThePicturesStoredFirstGo)
{
    // Room for three distinct pictures and their keys, not for four.
    IconPixmapCache cache(IconPixmapCache::DEFAULT_CAPACITY, 3 * (44 * 44 * 4 + 200));
    // The colours must differ, because equal pictures would share their pixels and never reach the
    // bound. The bound is 3 * (7744 + 200) = 23832 bytes, while the pixels of four pictures alone
    // take 30976.
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow};
    // Holds on to the pixmaps the way icons do, so that eviction can be seen to leave them intact.
    QList<QPixmap> held;
    for (int index = 0; index < colours.size(); ++index)
        held << cache.store(type_picture(QString::number(index)), solid(colours[index]));
    EXPECT_EQ(cache.pictures(), 3);
    EXPECT_TRUE(cache.picture(type_picture(QStringLiteral("0"))).isNull());
    EXPECT_FALSE(cache.picture(type_picture(QStringLiteral("3"))).isNull());
    EXPECT_LE(cache.picture_bytes(), cache.byte_bound());
    // An icon keeps the picture it took.
    EXPECT_EQ(held[0].toImage().pixelColor(5, 5), QColor(Qt::red));
    // A new picture with the pixels of the one that went is not shared with it.
    EXPECT_NE(cache.store(type_picture(QStringLiteral("again")), solid(Qt::red)).cacheKey(), held[0].cacheKey());
}

TEST(IconPixmapCache, AReplacedPictureIsAnnouncedOnceWithItsKey)
{
    IconPixmapCache cache;
    QList<IconPictureKey> announced;
    cache.set_replaced_listener([&](const IconPictureKey &key, const QPixmap &) { announced << key; });
    // Storing is not announced, only replacing is. Both keys start with the same gray pixels and
    // so share one pixmap, which makes the later check on "other" meaningful: replacing one key
    // must not change a picture shared with another.
    cache.store(type_picture(QStringLiteral("site")), solid(Qt::gray));
    cache.store(type_picture(QStringLiteral("other")), solid(Qt::gray));

    cache.replace(type_picture(QStringLiteral("site")), solid(Qt::red));
    ASSERT_EQ(announced, QList<IconPictureKey>{type_picture(QStringLiteral("site"))});
    EXPECT_EQ(cache.picture(type_picture(QStringLiteral("site"))).toImage().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(cache.picture(type_picture(QStringLiteral("other"))).toImage().pixelColor(5, 5), QColor(Qt::gray));

    // The same pixels again (every icon of a site hears of its favicon).
    cache.replace(type_picture(QStringLiteral("site")), solid(Qt::red));
    EXPECT_EQ(announced.size(), 1);
    // Replacing reuses the existing entry, so the count stays at two.
    EXPECT_EQ(cache.pictures(), 2);
}

TEST(IconPixmapCache, AnItemsKeyServesThePictureOfItsSource)
{
    IconPixmapCache cache;
    const IconCacheKey item{QStringLiteral("FILE"), QStringLiteral("/a.txt"), {}, false};
    // Links the item's key to a picture's key, not to a pixmap. The link may therefore come before
    // the picture, and contains can be true while find still gives a null pixmap.
    cache.remember(item, type_picture(QStringLiteral("text")));
    EXPECT_TRUE(cache.contains(item));
    EXPECT_TRUE(cache.find(item).isNull()) << "no picture stored yet";
    cache.store(type_picture(QStringLiteral("text")), solid(Qt::red));
    EXPECT_EQ(cache.find(item).toImage().pixelColor(5, 5), QColor(Qt::red));
    // The item's key is not remembered again: find goes through the picture's key and so picks up
    // the new picture by itself.
    cache.replace(type_picture(QStringLiteral("text")), solid(Qt::blue));
    EXPECT_EQ(cache.find(item).toImage().pixelColor(5, 5), QColor(Qt::blue));
}

// ---- on the canvas ------------------------------------------------------------------

TEST(CanvasIconImages, AReloadTakesEveryImageFromTheCache)
{
    // This test does not use the fixture, so it switches fetching off itself and back on at the
    // end.
    core::set_favicon_fetching_enabled(false);
    // The canvas's own platform object, with system icons that always exist.
    QStringList asked;
    // Must be set before the canvas is built, so that the canvas gets this provider and not the
    // real system icons. The factory and the provider refer to `asked`, which is declared first so
    // that it outlives them.
    platform::set_file_icon_provider_factory([&asked] { return std::make_unique<test::SolidIconProvider>(&asked); });
    const QString dir = test::makeTempDir(QStringLiteral("canvas-images"));
    auto db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
    auto canvas = kestrune::ui::desktop::DesktopSession::build_canvas(db);
    // Works on the same database as the canvas; the items it adds show up when the canvas next
    // loads its icons.
    core::VirtualEngine engine(db);
    const qint64 workspace = *canvas->active_workspace().id;
    const QString file = dir + QStringLiteral("/notes.txt");
    ASSERT_TRUE(test::writeFile(file, "x"));
    engine.add_desktop_item(workspace, QStringLiteral("FILE"), QStringLiteral("notes"), file);
    // The path is never created, so this item covers a dimmed image next to a present file and a
    // web link.
    engine.add_desktop_item(workspace, QStringLiteral("FILE"), QStringLiteral("gone"), dir + QStringLiteral("/gone"));
    engine.add_desktop_item(workspace, QStringLiteral("LINK"), QStringLiteral("site"),
                            QStringLiteral("https://example.com"));
    canvas->load_workspace_icons(false);

    // Keyed by item name, which works because the three names differ; with equal names the size
    // check below would fail.
    QHash<QString, qint64> first;
    for (Icon *icon : canvas->_icon_widgets()) {
        ASSERT_FALSE(icon->_image().isNull()) << icon->item().name.toStdString();
        EXPECT_TRUE(canvas->icon_services()._icon_pixmap_cache()->contains(icon->_icon_cache_key()));
        first.insert(icon->item().name, icon->_image().cacheKey());
    }
    canvas->load_workspace_icons(false);
    // Checked before the loop, as a reload that produced no widgets would otherwise pass without
    // comparing anything.
    ASSERT_EQ(canvas->_icon_widgets().size(), first.size());
    for (Icon *icon : canvas->_icon_widgets())
        EXPECT_EQ(icon->_image().cacheKey(), first.value(icon->item().name));
    // The canvas goes first, while the provider's list still exists; then the factory is cleared
    // so that later tests get the default icons again.
    canvas.reset();
    platform::set_file_icon_provider_factory({});
    core::set_favicon_fetching_enabled(true);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
