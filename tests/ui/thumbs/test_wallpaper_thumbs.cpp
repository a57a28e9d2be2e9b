#include "ui/thumbs/wallpaper_thumbs.h"

#include "base/config.h"
#include "platform/windows.h"
#include "support/test_env.h"
#include "support/test_pictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QThread>

#include <atomic>
#include <cmath>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::ui;
using kestrune::test::jpeg_bytes;
using kestrune::test::makeTempDir;
using kestrune::test::png_declaring;
using kestrune::test::readFile;
using kestrune::test::writeFile;

namespace {

// Encodes in memory, so a test can plant the bytes under a name of its choice. The default JPG is
// lossy, which is why colours are later compared with a margin; pass "PNG" when exact pixel values
// matter.
QByteArray encode(const QImage &image, const char *format = "JPG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Rows go from black at the top to white at the bottom, so the grey of a
// thumbnail row tells which part of the picture it was cut from.
QImage verticalGradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Spreads 0 to 255 over the rows: with height 3000, row 0 gives 0 and row 2999 gives 255.
        // A height of 1 would divide by zero, so it gets black.
        const int grey = height > 1 ? y * 255 / (height - 1) : 0;
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(grey, grey, grey));
    }
    return image;
}

QImage solid(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Writes the bytes as they are, so the suffix in name need not match their format. The name may
// include a subfolder, as in thumbs/dunes.jpg. A failed write is reported but does not stop the
// test.
QString picture(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(writeFile(path, bytes));
    return path;
}

// Hidden files are listed too, so a leftover with a dot name would also break the exact
// comparisons. The list is sorted by name, and it is empty when the folder does not exist yet.
QStringList cacheFiles()
{
    return QDir(_get_user_thumb_cache_dir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The name depends on the wallpaper's current size and modification second, so call this while the
// file exists and in the state whose cache file is wanted.
QString cacheFileOf(const QString &path)
{
    return _get_user_thumb_cache_dir() + QLatin1Char('/') + wallpaper_cache_file_name(path);
}

// One pixel of the middle column is enough, because every row of the gradient has a single grey.
int greyAt(const QImage &image, int y)
{
    return qGray(image.pixel(image.width() / 2, y));
}

// Samples the centre pixel with wide margins, since JPEG encoding and smooth scaling can shift
// pure red (255, 0, 0) a little.
bool isMostlyRed(const QImage &image)
{
    const QRgb pixel = image.pixel(image.width() / 2, image.height() / 2);
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

// Both are globals because qInstallMessageHandler takes a plain function pointer, which cannot
// carry captured state. A test clears g_messages, installs the collector, and puts the previous
// handler back before it checks the list.
QtMessageHandler g_previousHandler = nullptr;
QStringList g_messages;

void collectMessages(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_messages << text;
}

// -- decode size and cut ------------------------------------------------------

struct DecodeRow
{
    const char *name;
    QSize source;
    QSize decode;
};

// GoogleTest finds this overload through the row's namespace and prints the readable name instead
// of raw bytes when a row fails.
void PrintTo(const DecodeRow &row, std::ostream *os)
{
    *os << row.name;
}

class WallpaperDecodeSize : public ::testing::TestWithParam<DecodeRow>
{
};

TEST_P(WallpaperDecodeSize, CoversTheMasterWithRoomToSmooth)
{
    EXPECT_EQ(wallpaper_decode_size(GetParam().source), GetParam().decode);
}

// The decode must cover 960x540, one and a half times the master, and is not enlarged. For
// 4000x3000 the larger of 960/4000 = 0.24 and 540/3000 = 0.18 wins, giving 960x720. The panorama
// takes 540/1080 = 0.5 and stays 3840 wide. 800x600 would need a factor of 1.2, so it is decoded
// whole.
INSTANTIATE_TEST_SUITE_P(Rows, WallpaperDecodeSize,
                         ::testing::Values(DecodeRow{"photo_4000x3000", {4000, 3000}, {960, 720}},
                                           DecodeRow{"full_hd", {1920, 1080}, {960, 540}},
                                           DecodeRow{"uhd", {3840, 2160}, {960, 540}},
                                           DecodeRow{"small_800x600_whole", {800, 600}, {800, 600}},
                                           DecodeRow{"tiny_300x200_whole", {300, 200}, {300, 200}},
                                           DecodeRow{"panorama", {7680, 1080}, {3840, 540}}));

struct CutRow
{
    const char *name;
    int width;
    int height;
    double top;      // fraction of the picture's height shown in the top row
    double bottom;   // ... and in the bottom row
};

void PrintTo(const CutRow &row, std::ostream *os)
{
    *os << row.name;
}

class WallpaperMasterCut : public ::testing::TestWithParam<CutRow>
{
};

TEST_P(WallpaperMasterCut, IsExactlyTheMasterSizeCutFromTheMiddle)
{
    const CutRow &row = GetParam();
    // PNG keeps the greys exact, so only the scaling and the position of the cut can move them.
    const QString path = picture(makeTempDir(), QStringLiteral("wall.png"),
                                 encode(verticalGradient(row.width, row.height), "PNG"));
    const QImage master = decode_wallpaper_master(path);
    ASSERT_EQ(master.size(), QSize(640, 360));
    // The four grey levels of tolerance absorb smoothing and rounding. For a cut at row 60 of 480,
    // the top row should be about 60 / 480 * 255 = 32 and the bottom about 419 / 480 * 255 = 223.
    EXPECT_NEAR(greyAt(master, 0), row.top * 255, 4);
    EXPECT_NEAR(greyAt(master, 359), row.bottom * 255, 4);
}

// The bottom fraction uses the last row shown, cut + 359. For 300x200, width 640 gives a height of
// 426, the cut starts at (426 - 360) / 2 = 33, and the last row is 33 + 359 = 392.
INSTANTIATE_TEST_SUITE_P(Rows, WallpaperMasterCut,
                         ::testing::Values(
                             // 960x720 decode, 640x480, cut at (0, 60)
                             CutRow{"photo_4000x3000", 4000, 3000, 60.0 / 480, 419.0 / 480},
                             // 960x540 decode, no cut
                             CutRow{"full_hd", 1920, 1080, 0.0, 1.0},
                             // whole, 640x480, cut at (0, 60)
                             CutRow{"small_800x600", 800, 600, 60.0 / 480, 419.0 / 480},
                             // whole, enlarged to 640x426, cut at (0, 33)
                             CutRow{"tiny_300x200", 300, 200, 33.0 / 426, 392.0 / 426}));

// -- master thumbnails --------------------------------------------------------

TEST(WallpaperThumbs, MasterIsDecodedOnceAndWrittenToTheCacheFile)
{
    // The extra dot in the name checks that only the last suffix is dropped: the cache file begins
    // with "Sunset.Beach_", not "Sunset_".
    const QString path = picture(makeTempDir(), QStringLiteral("Sunset.Beach.jpg"), jpeg_bytes(1920, 1080));
    const QPixmap master = get_wallpaper_master_pixmap(path);
    ASSERT_FALSE(master.isNull());
    EXPECT_EQ(master.size(), QSize(640, 360));

    // The name carries the path key, size and modification second.
    const QFileInfo info(path);
    // Rebuilds the hashed text independently of the code under test. The path is lower-cased here,
    // while the visible part of the cache file name keeps its capitals.
    const QString content = path.toLower() + QLatin1Char(':') + QString::number(info.size()) + QLatin1Char(':')
                            + QString::number(info.lastModified().toSecsSinceEpoch());
    // The first 16 hex digits are 8 of the 20 bytes of the SHA-1 digest.
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(content.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
    EXPECT_EQ(cacheFiles(), QStringList{QStringLiteral("Sunset.Beach_") + digest + QStringLiteral(".jpg")});
    EXPECT_EQ(QImage(cacheFileOf(path)).size(), QSize(640, 360));
    EXPECT_EQ(_get_user_thumb_cache_dir(), kestrune::config::get_app_data_dir() + QStringLiteral("/thumbs"));
}

TEST(WallpaperThumbs, SpellingsOfOnePathShareOneMasterWithoutTouchingTheFile)
{
    const QString folder = makeTempDir(QStringLiteral("Walls"));
    const QString path = picture(folder, QStringLiteral("Lake.jpg"), jpeg_bytes(800, 450));
    const QPixmap first = get_wallpaper_master_pixmap(path);
    ASSERT_FALSE(first.isNull());
    const QPixmap preview = get_wallpaper_preview_pixmap(path, 132, 74, 2.0);
    // With the file gone, the lookups below can succeed only from what is already cached, and no
    // changed spelling can reach it on disk.
    ASSERT_TRUE(QFile::remove(path));

    const QString upper = path.toUpper();
    QString backslashed = path;
    backslashed.replace(QLatin1Char('/'), QLatin1Char('\\'));
    for (const QString &spelling : {upper, backslashed, path, QStringLiteral("  ") + path + QStringLiteral("\t")}) {
        // Equal cache keys mean the very same pixmap data came back, which is stricter than equal
        // sizes or colours.
        EXPECT_EQ(get_wallpaper_master_pixmap(spelling).cacheKey(), first.cacheKey()) << qPrintable(spelling);
        EXPECT_EQ(get_wallpaper_preview_pixmap(spelling, 132, 74, 2.0).cacheKey(), preview.cacheKey());
    }
    // A new size is still made from the master kept in memory.
    EXPECT_EQ(get_wallpaper_preview_pixmap(upper, 116, 56).size(), QSize(232, 112));
    EXPECT_EQ(_wallpaper_thumb_cache_counts().masters, 1);
}

TEST(WallpaperThumbs, MissingFilesAndEmptyPathsGiveNothingAndAreLookedAtAgain)
{
    const QString folder = makeTempDir();
    const QString path = folder + QStringLiteral("/later.jpg");
    EXPECT_TRUE(get_wallpaper_master_pixmap(QString()).isNull());
    EXPECT_TRUE(get_wallpaper_preview_pixmap(QString(), 132, 74).isNull());
    EXPECT_TRUE(get_wallpaper_master_pixmap(path).isNull());
    // Padded with blanks, a path is only found through the cache.
    picture(folder, QStringLiteral("later.jpg"), jpeg_bytes(640, 360));
    // This must come before the plain request. Once the master is in memory, the padded spelling
    // would find it, because the lookup key ignores surrounding blanks.
    EXPECT_TRUE(get_wallpaper_master_pixmap(QLatin1Char(' ') + path).isNull());
    // The same path gave nothing earlier, so this succeeds only if a miss is not remembered.
    EXPECT_FALSE(get_wallpaper_master_pixmap(path).isNull());
    EXPECT_TRUE(cacheFiles().size() == 1);
}

TEST(WallpaperThumbs, ShippedThumbnailBesideTheWallpaperIsTakenAsItIs)
{
    const QString folder = makeTempDir();
    const QString path = picture(folder, QStringLiteral("dunes.png"), jpeg_bytes(1920, 1080));
    // The shipped thumbnail is matched by base name, with a .jpg suffix even though the wallpaper
    // ends in .png. Its 320x180 size and red colour both differ from a master made from the
    // wallpaper itself.
    picture(folder, QStringLiteral("thumbs/dunes.jpg"), encode(solid(320, 180, Qt::red)));
    const QPixmap master = get_wallpaper_master_pixmap(path);
    EXPECT_EQ(master.size(), QSize(320, 180));
    EXPECT_TRUE(isMostlyRed(master.toImage()));
    // A shipped thumbnail already is the small file, so no second copy goes to the user's cache
    // folder.
    EXPECT_TRUE(cacheFiles().isEmpty());
    // Previews are still exactly their size.
    EXPECT_EQ(get_wallpaper_preview_pixmap(path, 70, 36, 2.0).size(), QSize(140, 72));
}

TEST(WallpaperThumbs, CacheFileIsReusedInTheNextRun)
{
    const QString path = picture(makeTempDir(), QStringLiteral("forest.jpg"), jpeg_bytes(1280, 720));
    ASSERT_FALSE(get_wallpaper_master_pixmap(path).isNull());
    // Stand-in content shows where the next run's master comes from.
    ASSERT_TRUE(writeFile(cacheFileOf(path), encode(solid(640, 360, Qt::red))));
    // Without this the first master would be served from memory and the red file would not be
    // read. The wallpaper is untouched, so its cache file name is still the same.
    _clear_wallpaper_thumb_memory_caches();
    const QPixmap master = get_wallpaper_master_pixmap(path);
    EXPECT_TRUE(isMostlyRed(master.toImage()));
    EXPECT_EQ(cacheFiles().size(), 1);
}

TEST(WallpaperThumbs, DamagedCacheFileIsRebuilt)
{
    const QString path = picture(makeTempDir(), QStringLiteral("river.jpg"), jpeg_bytes(1280, 720));
    const QString cacheFile = cacheFileOf(path);
    // The damaged file is planted under the valid name before the first request, so the lookup
    // finds a file that exists but cannot be decoded, and has to fall back to the wallpaper.
    ASSERT_TRUE(writeFile(cacheFile, "not a picture"));
    const QPixmap master = get_wallpaper_master_pixmap(path);
    EXPECT_EQ(master.size(), QSize(640, 360));
    EXPECT_EQ(QImage(cacheFile).size(), QSize(640, 360));
}

TEST(WallpaperThumbs, ChangedWallpaperGetsANewCacheFileAndTheOldOneStays)
{
    const QString path = picture(makeTempDir(), QStringLiteral("peak.jpg"), jpeg_bytes(1280, 720));
    ASSERT_FALSE(get_wallpaper_master_pixmap(path).isNull());
    // Taken before the rewrite, because afterwards the same path yields the new name. The file
    // size is part of the name, so a different size changes it even when both writes fall within
    // one second.
    const QString before = wallpaper_cache_file_name(path);
    ASSERT_TRUE(writeFile(path, jpeg_bytes(1600, 900)));
    _clear_wallpaper_thumb_memory_caches();
    ASSERT_FALSE(get_wallpaper_master_pixmap(path).isNull());
    const QString after = wallpaper_cache_file_name(path);
    EXPECT_NE(before, after);
    QStringList both{before, after};
    both.sort();
    EXPECT_EQ(cacheFiles(), both);
}

TEST(WallpaperThumbs, UndecodableFileGivesNothingAndWritesNothing)
{
    const QString path = picture(makeTempDir(), QStringLiteral("broken.jpg"), "garbage");
    EXPECT_TRUE(get_wallpaper_master_pixmap(path).isNull());
    EXPECT_TRUE(get_wallpaper_preview_pixmap(path, 132, 74).isNull());
    EXPECT_TRUE(cacheFiles().isEmpty());
    // A failed decode must not leave a null master behind, or a repaired file would stay hidden by
    // it.
    EXPECT_EQ(_wallpaper_thumb_cache_counts().masters, 0);
}

TEST(WallpaperThumbs, NetworkPathIsRefusedBeforeAnyFileAccess)
{
    // Under POSIX "//x" names the same file as "/x", so a path of network
    // form here points at a real picture: only the refusal keeps it unread.
    const QString path = picture(makeTempDir(), QStringLiteral("share.jpg"), jpeg_bytes(1280, 720));
    const QString networkForm = QLatin1Char('/') + path;
    // Proves that the file is reachable under this spelling, so the null results below cannot come
    // from a missing file.
    ASSERT_TRUE(QFileInfo::exists(networkForm));
    EXPECT_TRUE(get_wallpaper_master_pixmap(networkForm).isNull());
    EXPECT_TRUE(get_wallpaper_preview_pixmap(networkForm, 132, 74).isNull());
    QString unc = networkForm;
    unc.replace(QLatin1Char('/'), QLatin1Char('\\'));
    EXPECT_TRUE(get_wallpaper_master_pixmap(unc).isNull());
    EXPECT_TRUE(cacheFiles().isEmpty());
    EXPECT_EQ(_wallpaper_thumb_cache_counts().masters, 0);
    // The same file loads under its ordinary path, so the picture was good and the refusals left
    // nothing behind that blocks it.
    EXPECT_FALSE(get_wallpaper_master_pixmap(path).isNull());
}

TEST(WallpaperThumbs, OversizePictureIsRefusedNotDecoded)
{
    const QString folder = makeTempDir();
    const QString path = picture(folder, QStringLiteral("bomb.png"), png_declaring(40000, 40000));
    // Confirms that the header really announces 40000x40000, which is 1.6 billion pixels or about
    // 6.4 GB at four bytes each. Otherwise the nulls below might only mean an unreadable file.
    ASSERT_EQ(QImageReader(path).size(), QSize(40000, 40000));
    // Refused from its header: no decoder ever starts on it, so none
    // complains about the missing pixels.
    g_messages.clear();
    g_previousHandler = qInstallMessageHandler(collectMessages);
    const QImage decoded = decode_wallpaper_master(path);
    const QImage read = read_picture_limited(path);
    qInstallMessageHandler(g_previousHandler);
    EXPECT_TRUE(decoded.isNull());
    EXPECT_TRUE(read.isNull());
    EXPECT_TRUE(g_messages.isEmpty()) << qPrintable(g_messages.join('\n'));
    EXPECT_TRUE(get_wallpaper_master_pixmap(path).isNull());
    EXPECT_TRUE(cacheFiles().isEmpty());
    // A shipped thumbnail is read under the same limit.
    const QString wall = picture(folder, QStringLiteral("calm.jpg"), jpeg_bytes(1280, 720));
    picture(folder, QStringLiteral("thumbs/calm.jpg"), png_declaring(40000, 40000));
    // An oversize shipped thumbnail does not make the request fail: the master is made from the
    // wallpaper instead, hence 640x360.
    EXPECT_EQ(get_wallpaper_master_pixmap(wall).size(), QSize(640, 360));
}

// -- previews -------------------------------------------------------------------

struct PreviewRow
{
    const char *name;
    int width;
    int height;
    std::optional<double> ratio;
    QSize pixels;
    double reported;
};

void PrintTo(const PreviewRow &row, std::ostream *os)
{
    *os << row.name;
}

class WallpaperPreview : public ::testing::TestWithParam<PreviewRow>
{
};

TEST_P(WallpaperPreview, HasExactlyTheDevicePixelsOfItsRatio)
{
    const PreviewRow &row = GetParam();
    // The content is JPEG under a .png name, so the rows also need the format to be recognised
    // from the content.
    const QString path = picture(makeTempDir(), QStringLiteral("card.png"), jpeg_bytes(1920, 1080));
    const QPixmap preview = get_wallpaper_preview_pixmap(path, row.width, row.height, row.ratio);
    EXPECT_EQ(preview.size(), row.pixels);
    EXPECT_DOUBLE_EQ(preview.devicePixelRatio(), row.reported);
}

// Ratios below 2 are raised to 2, so 132x74 at 1.0 still gives 264x148. Halves round to the even
// number: 33 * 2.5 = 82.5 becomes 82 and 21 * 2.5 = 52.5 becomes 52, where rounding up would give
// 83x53. A zero size is lifted to one pixel so that the pixmap is not null.
INSTANTIATE_TEST_SUITE_P(
    Rows, WallpaperPreview,
    ::testing::Values(PreviewRow{"dialog_card", 132, 74, 2.0, {264, 148}, 2.0},
                      PreviewRow{"small_card_cut", 70, 36, 2.0, {140, 72}, 2.0},
                      PreviewRow{"compact_card_cut", 116, 56, 2.0, {232, 112}, 2.0},
                      PreviewRow{"ratio_one_is_raised", 132, 74, 1.0, {264, 148}, 2.0},
                      PreviewRow{"no_ratio_uses_the_screen_raised", 132, 74, std::nullopt, {264, 148}, 2.0},
                      PreviewRow{"ratio_three", 70, 36, 3.0, {210, 108}, 3.0},
                      PreviewRow{"half_goes_to_even", 33, 21, 2.5, {82, 52}, 2.5},
                      PreviewRow{"zero_size_is_one_pixel", 0, 0, 2.0, {1, 1}, 2.0}));

// The ratio is part of the preview key after raising and rounding to two places. 2.004 becomes
// 2.00 and 1.0 is raised to 2.0, so both share the first entry; 2.01 stays distinct and makes the
// second image.
TEST(WallpaperThumbs, RatiosThatAgreeToTwoPlacesShareAPreview)
{
    const QString path = picture(makeTempDir(), QStringLiteral("pair.jpg"), jpeg_bytes(1280, 720));
    const qint64 key = get_wallpaper_preview_pixmap(path, 132, 74, 2.0).cacheKey();
    EXPECT_EQ(get_wallpaper_preview_pixmap(path, 132, 74, 2.004).cacheKey(), key);
    EXPECT_EQ(get_wallpaper_preview_pixmap(path, 132, 74, 1.0).cacheKey(), key);
    EXPECT_NE(get_wallpaper_preview_pixmap(path, 132, 74, 2.01).cacheKey(), key);
    EXPECT_EQ(_wallpaper_thumb_cache_counts().images, 2);
}

TEST(WallpaperThumbs, PreparedImageIsConvertedWithoutReadingAnyFile)
{
    const QString absent = makeTempDir() + QStringLiteral("/gone.jpg");
    // Plants the image that a background pass would have left. The request below names no ratio,
    // so it hits this key only if its default also ends up as 2.0.
    scaled_wallpaper_image_cache().insert(wallpaper_preview_key(absent, 132, 74, 2.0), solid(264, 148, Qt::red));
    const QPixmap preview = get_wallpaper_preview_pixmap(absent, 132, 74);
    EXPECT_EQ(preview.size(), QSize(264, 148));
    EXPECT_DOUBLE_EQ(preview.devicePixelRatio(), 2.0);
    EXPECT_TRUE(isMostlyRed(preview.toImage()));
    const WallpaperThumbCacheCounts counts = _wallpaper_thumb_cache_counts();
    // No master means the missing wallpaper was not needed, and the single image shows that
    // converting it to a pixmap leaves it in the cache.
    EXPECT_EQ(counts.masters, 0);
    EXPECT_EQ(counts.images, 1);
}

// -- atomic save ------------------------------------------------------------------

TEST(WallpaperThumbs, AtomicSaveReplacesAndLeavesNoTemporaryFile)
{
    const QString folder = makeTempDir();
    const QString dest = folder + QStringLiteral("/thumb.jpg");
    ASSERT_TRUE(writeFile(dest, "old"));
    EXPECT_TRUE(_save_thumb_atomic(solid(640, 360, Qt::blue), dest));
    EXPECT_EQ(QImage(dest).size(), QSize(640, 360));
    // Both failures must return false and leave nothing behind: a null image has no pixels to
    // encode, and the folder "missing" is not created for the caller. The listing below includes
    // hidden files to catch temporaries.
    EXPECT_FALSE(_save_thumb_atomic(QImage(), folder + QStringLiteral("/null.jpg")));
    EXPECT_FALSE(_save_thumb_atomic(solid(8, 8, Qt::blue), folder + QStringLiteral("/missing/x.jpg")));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("thumb.jpg")});
}

// Four threads replace the same file five times each, so 4 * 5 = 20 saves must all report success.
// The threads only read the shared image, count through an atomic, and are joined before any
// result is checked.
TEST(WallpaperThumbs, ConcurrentSavesOfOneFileLeaveOneCompletePicture)
{
    const QString folder = makeTempDir();
    const QString dest = folder + QStringLiteral("/same.jpg");
    const QImage image = verticalGradient(640, 360);
    std::atomic<int> saved{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i) {
        writers.emplace_back([&] {
            for (int n = 0; n < 5; ++n)
                saved += _save_thumb_atomic(image, dest) ? 1 : 0;
        });
    }
    for (std::thread &writer : writers)
        writer.join();
    EXPECT_EQ(saved.load(), 20);
    EXPECT_EQ(QImage(dest).size(), QSize(640, 360));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("same.jpg")});
}

// -- the pre-warm -------------------------------------------------------------------

struct PrewarmFolder
{
    QString folder = makeTempDir(QStringLiteral("builtin"));
    QString plain = picture(folder, QStringLiteral("kestrune_plain.jpg"), jpeg_bytes(1920, 1080));
    QString shipped = picture(folder, QStringLiteral("kestrune_shipped.jpg"), jpeg_bytes(1920, 1080));
    QString shippedThumb =
        picture(folder, QStringLiteral("thumbs/kestrune_shipped.jpg"), encode(solid(640, 360, Qt::red)));

    // Four entries of which two are usable. The absent file and the network form of plain sit
    // between them, so a pass that stopped at a bad entry would not reach the shipped picture.
    QList<BuiltInWallpaper> items() const
    {
        return {{QStringLiteral("Plain"), plain},
                {QStringLiteral("Missing"), folder + QStringLiteral("/absent.jpg")},
                {QStringLiteral("Remote"), QLatin1Char('/') + plain},
                {QStringLiteral("Shipped"), shipped}};
    }
};

// Swaps in a wallpaper source and restores the previous one on scope exit, even when an ASSERT
// leaves the test early. Declare it after everything its lambda captures by reference, so that it
// is destroyed first and no dangling source stays installed.
class ScopedSource
{
public:
    explicit ScopedSource(BuiltInWallpaperSource source)
        : m_previous(_set_built_in_wallpaper_source(std::move(source)))
    {
    }
    ~ScopedSource() { _set_built_in_wallpaper_source(std::move(m_previous)); }

private:
    BuiltInWallpaperSource m_previous;
};

TEST(WallpaperPrewarm, RunsOnceOnItsOwnThreadAndFillsBothCaches)
{
    const PrewarmFolder walls;
    std::atomic<int> calls{0};
    // Written on the worker thread without a lock, so it may be read only after the wait below has
    // succeeded.
    QString threadName;
    ScopedSource source([&] {
        ++calls;
        threadName = QThread::currentThread()->objectName();
        return walls.items();
    });
    g_messages.clear();
    g_previousHandler = qInstallMessageHandler(collectMessages);

    prewarm_wallpaper_thumbnails_async();
    // The second call comes straight after the first and must not start another pass; calls stays
    // at 1. This needs the one-time start to be still unused when the test begins.
    prewarm_wallpaper_thumbnails_async();
    ASSERT_TRUE(_wait_for_wallpaper_prewarm(60000));
    qInstallMessageHandler(g_previousHandler);

    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(threadName, QStringLiteral("Kestrune-ThumbPrewarm"));
    // Two card images for each of the two local pictures, no master in
    // memory, and never a pixmap: Qt raised no complaint.
    const WallpaperThumbCacheCounts counts = _wallpaper_thumb_cache_counts();
    EXPECT_EQ(counts.images, 4);
    EXPECT_EQ(counts.masters, 0);
    // Qt warns when a pixmap is used outside the GUI thread, and that text names QPixmap.
    // Filtering for it keeps unrelated messages from failing the test.
    EXPECT_TRUE(g_messages.filter(QStringLiteral("QPixmap")).isEmpty()) << qPrintable(g_messages.join('\n'));
    // Only the picture without a shipped thumbnail got a cache file.
    EXPECT_EQ(cacheFiles(), QStringList{wallpaper_cache_file_name(walls.plain)});

    // Later calls, even with empty caches, start nothing.
    _clear_wallpaper_thumb_memory_caches();
    prewarm_wallpaper_thumbnails_async();
    ASSERT_TRUE(_wait_for_wallpaper_prewarm(60000));
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(_wallpaper_thumb_cache_counts().images, 0);
}

// small is expected for the 70x36 card and large for 132x74. At ratio 3 these are 210x108 and
// 396x222.
struct PassRow
{
    const char *name;
    double dpr;
    QSize small;
    QSize large;
};

void PrintTo(const PassRow &row, std::ostream *os)
{
    *os << row.name;
}

class WallpaperPrewarmPass : public ::testing::TestWithParam<PassRow>
{
};

TEST_P(WallpaperPrewarmPass, PreparesBothCardSizes)
{
    const PassRow &row = GetParam();
    const PrewarmFolder walls;
    ScopedSource source([&] { return walls.items(); });
    // Runs the pass directly on the test's thread, so its results can be checked as soon as it
    // returns. The empty second argument means nobody asks it to stop.
    _prewarm_pass(row.dpr, {});
    const double key = row.dpr;
    for (const QString &path : {walls.plain, walls.shipped}) {
        EXPECT_EQ(scaled_wallpaper_image_cache().value(wallpaper_preview_key(path, 70, 36, key)).size(), row.small);
        EXPECT_EQ(scaled_wallpaper_image_cache().value(wallpaper_preview_key(path, 132, 74, key)).size(), row.large);
    }
    // The shipped thumbnail is what the shipped picture's cards show.
    EXPECT_TRUE(isMostlyRed(scaled_wallpaper_image_cache().value(wallpaper_preview_key(walls.shipped, 70, 36, key))));
    // Two sizes for each of two usable pictures; the absent and network entries must add none.
    EXPECT_EQ(scaled_wallpaper_image_cache().size(), 4);
}

INSTANTIATE_TEST_SUITE_P(Rows, WallpaperPrewarmPass,
                         ::testing::Values(PassRow{"ratio_two", 2.0, {140, 72}, {264, 148}},
                                           PassRow{"ratio_three", 3.0, {210, 108}, {396, 222}}));

TEST(WallpaperPrewarm, DialogCardsAreServedFromThePass)
{
    const PrewarmFolder walls;
    ScopedSource source([&] { return walls.items(); });
    _prewarm_pass(2.0, {});

    // A card size the pass prepared needs no file at all...
    const QString moved = walls.plain + QStringLiteral(".moved");
    // With the wallpaper away from its path, a preview can come only from the prepared image. The
    // zero master count confirms that no other route was taken.
    ASSERT_TRUE(QFile::rename(walls.plain, moved));
    EXPECT_EQ(get_wallpaper_preview_pixmap(walls.plain, 132, 74).size(), QSize(264, 148));
    EXPECT_EQ(_wallpaper_thumb_cache_counts().masters, 0);

    // ...another size is cut from the master the pass left on disk.
    ASSERT_TRUE(QFile::rename(moved, walls.plain));
    ASSERT_TRUE(writeFile(cacheFileOf(walls.plain), encode(solid(640, 360, Qt::red))));
    const QPixmap compact = get_wallpaper_preview_pixmap(walls.plain, 116, 56);
    EXPECT_EQ(compact.size(), QSize(232, 112));
    EXPECT_TRUE(isMostlyRed(compact.toImage()));
}

// Unlike a direct master request, which rebuilds a damaged cache file, the pass makes no image for
// that picture and leaves the bytes on disk unchanged.
TEST(WallpaperPrewarm, DamagedCacheFileIsSkippedAndLeftAlone)
{
    const PrewarmFolder walls;
    ScopedSource source([&] { return QList<BuiltInWallpaper>{{QStringLiteral("Plain"), walls.plain}}; });
    const QString cacheFile = cacheFileOf(walls.plain);
    ASSERT_TRUE(writeFile(cacheFile, "damaged"));
    _prewarm_pass(2.0, {});
    EXPECT_EQ(scaled_wallpaper_image_cache().size(), 0);
    EXPECT_EQ(readFile(cacheFile), QByteArray("damaged"));
}

TEST(WallpaperPrewarm, KeysAlreadyPreparedAreNotComputedAgain)
{
    const PrewarmFolder walls;
    ScopedSource source([&] { return QList<BuiltInWallpaper>{{QStringLiteral("Plain"), walls.plain}}; });
    const WallpaperPreviewKey small = wallpaper_preview_key(walls.plain, 70, 36, 2.0);
    // Red marks the planted entry: recomputing it from the wallpaper would replace the colour.
    // Only the 132x74 image is still to be made, which brings the cache to two entries.
    scaled_wallpaper_image_cache().insert(small, solid(140, 72, Qt::red));
    _prewarm_pass(2.0, {});
    EXPECT_TRUE(isMostlyRed(scaled_wallpaper_image_cache().value(small)));
    EXPECT_EQ(scaled_wallpaper_image_cache().size(), 2);
}

TEST(WallpaperPrewarm, StopsBetweenItemsWhenAsked)
{
    const PrewarmFolder walls;
    ScopedSource source([&] { return walls.items(); });
    // Asked to stop once the first picture is done: the pass takes no other.
    int asked = 0;
    // The first picture adds its two card images, so the callback starts to answer true at size 2,
    // before the next entry is taken. Counting the questions shows that the pass asks more often
    // than once between pictures.
    _prewarm_pass(2.0, [&] {
        ++asked;
        return scaled_wallpaper_image_cache().size() >= 2;
    });
    EXPECT_EQ(scaled_wallpaper_image_cache().size(), 2);
    EXPECT_GT(asked, 2) << "asked inside the decode too";
}

TEST(WallpaperPrewarm, WalksThePlatformsListByDefault)
{
    EXPECT_EQ(built_in_wallpapers(), kestrune::platform::platform_class().discover_built_in_wallpapers());
    const QString folder = makeTempDir();
    // Restored by hand rather than through ScopedSource, because the last check needs the default
    // source back while the test is still running. The lambda refers to folder, so it must not
    // stay installed after the test ends.
    const BuiltInWallpaperSource previous =
        _set_built_in_wallpaper_source([&] { return QList<BuiltInWallpaper>{{QStringLiteral("A"), folder}}; });
    EXPECT_EQ(built_in_wallpapers().size(), 1);
    _set_built_in_wallpaper_source(previous);
    EXPECT_EQ(built_in_wallpapers(), kestrune::platform::platform_class().discover_built_in_wallpapers());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
