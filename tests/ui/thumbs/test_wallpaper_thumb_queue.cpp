// The pieces that keep the wallpaper grids bounded, on their own: the one
// memory cache (bounded by bytes, least recently used first, a pixmap that
// shares its image's pixels), the thumbnail queue (order, withdrawal,
// shut-down) and the reduced decode of photographs too large to decode
// whole.

#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/test_pictures.h"
#include "ui/thumbs/wallpaper_thumb_queue.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QObject>
#include <QPixmap>

#include <memory>
#include <optional>
#include <vector>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::WallpaperImageCache;
using ui::WallpaperThumbQueue;
using ui::WallpaperThumbTicket;

QString picture(const QString &dir, const QString &name, const QImage &image, const char *format = nullptr)
{
    const QString path = QDir(dir).filePath(name);
    EXPECT_TRUE(image.save(path, format)) << path.toStdString();
    return path;
}

QColor centre_of(const QImage &image)
{
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 4 && std::abs(a.green() - b.green()) <= 4
           && std::abs(a.blue() - b.blue()) <= 4;
}

ui::WallpaperPreviewKey key_of(int i)
{
    return ui::wallpaper_preview_key(QStringLiteral("/p/%1.jpg").arg(i), 132, 74, 2.0);
}

// ---- the memory cache ------------------------------------------------------------

// 100 x 100 RGB32 images of 40 000 bytes in a budget of three of them.
class BoundedCache : public ::testing::Test
{
protected:
    static QImage image(int i) { return test::filled(100, 100, QColor::fromHsv(i * 40, 200, 200)); }
    WallpaperImageCache m_cache{3 * 40000};
};

TEST_F(BoundedCache, KeepsWithinItsBytesDroppingTheLeastRecentlyUsedFirst)
{
    for (int i = 0; i < 3; ++i)
        m_cache.insert(key_of(i), image(i));
    EXPECT_EQ(m_cache.bytes(), 3 * 40000);
    // A look at the first makes the second the least recently used.
    EXPECT_FALSE(m_cache.value(key_of(0)).isNull());
    m_cache.insert(key_of(3), image(3));
    EXPECT_LE(m_cache.bytes(), m_cache.budget());
    EXPECT_TRUE(m_cache.contains(key_of(0)));
    EXPECT_FALSE(m_cache.contains(key_of(1)));
    EXPECT_TRUE(m_cache.contains(key_of(2)));
    EXPECT_TRUE(m_cache.contains(key_of(3)));

    // Ahead of need, an image is kept only where room is free.
    EXPECT_FALSE(m_cache.offer(key_of(4), image(4)));
    EXPECT_FALSE(m_cache.contains(key_of(4)));
    // One larger than the whole budget is not kept, and pushes nothing out.
    m_cache.insert(key_of(5), test::filled(400, 400, Qt::red));
    EXPECT_FALSE(m_cache.contains(key_of(5)));
    EXPECT_EQ(m_cache.size(), 3);
    // A smaller budget drops what no longer fits.
    m_cache.set_budget(40000);
    EXPECT_EQ(m_cache.size(), 1);
    EXPECT_LE(m_cache.bytes(), 40000);
    m_cache.clear();
    EXPECT_TRUE(m_cache.offer(key_of(4), image(4)));
}

// The pixmap a widget paints shares the cached image's pixels: one picture,
// not two.
TEST(WallpaperPixmaps, ShareTheCachedImagesPixels)
{
    const QString dir = test::makeTempDir(QStringLiteral("shared"));
    QImage see_through(800, 450, QImage::Format_ARGB32);
    see_through.fill(QColor(20, 120, 200, 128));
    const QString paths[] = {
        picture(dir, QStringLiteral("opaque.jpg"), test::filled(800, 450, QColor("#2563EB"))),
        picture(dir, QStringLiteral("see-through.png"), see_through),
        picture(dir, QStringLiteral("grey.png"), test::filled(800, 450, QColor(128, 128, 128), QImage::Format_Grayscale8)),
    };
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QImage prepared = ui::prepare_wallpaper_preview_image(path, 132, 74, 2.0);
        ASSERT_FALSE(prepared.isNull());
        EXPECT_DOUBLE_EQ(prepared.devicePixelRatio(), 2.0);
        const QPixmap shown = ui::wallpaper_pixmap_of(prepared, 2.0);
        EXPECT_EQ(shown.deviceIndependentSize().toSize(), QSize(132, 74));
        EXPECT_EQ(shown.toImage().constBits(), prepared.constBits()) << "the pixmap copied its image";
        const QPixmap again = ui::cached_wallpaper_preview_pixmap(path, 132, 74);
        EXPECT_EQ(again.toImage().constBits(), prepared.constBits());
    }
}

// ---- the queue ------------------------------------------------------------------

class ThumbQueue : public ::testing::Test
{
protected:
    // `count` small pictures of their own colour.
    QStringList pictures(int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << picture(m_dir, QStringLiteral("pic%1.png").arg(i), test::filled(64, 36, QColor::fromHsv(i * 9, 200, 220)));
        return paths;
    }

    QString m_dir = test::makeTempDir(QStringLiteral("queue"));
    QObject m_receiver;
    WallpaperThumbQueue m_queue{1};
};

TEST_F(ThumbQueue, TakesTheChosenPictureFirstThenTheCardsByRankAndForgetsWhatWasWithdrawnOrReplaced)
{
    const QStringList paths = pictures(6);
    m_queue.hold(true);
    std::vector<std::unique_ptr<WallpaperThumbTicket>> cards;
    QStringList answered;
    for (int i = 0; i < 5; ++i) {
        cards.push_back(std::make_unique<WallpaperThumbTicket>(&m_receiver, WallpaperThumbTicket::Lane::Cards, &m_queue));
        cards.back()->ask(paths[i], QSize(132, 74), 2.0, [&, i](const QImage &) { answered << paths[i]; }, 10 - i);
    }
    WallpaperThumbTicket chosen(&m_receiver, WallpaperThumbTicket::Lane::Chosen, &m_queue);
    chosen.ask(paths[5], QSize(232, 126), 2.0, [&](const QImage &) { answered << paths[5]; }, 99);
    EXPECT_EQ(m_queue.queued_paths(), (QStringList{paths[5], paths[4], paths[3], paths[2], paths[1], paths[0]}));

    // A grid that scrolled: one row left (withdrawn), one came on screen
    // (ranked first), one card was given another picture (asked again).
    cards[3]->withdraw();
    cards[0]->set_rank(0);
    cards[1]->ask(paths[2], QSize(132, 74), 2.0, [&](const QImage &) { answered << QStringLiteral("again"); }, 1);
    EXPECT_EQ(m_queue.queued_paths(), (QStringList{paths[5], paths[0], paths[2], paths[4], paths[2]}));
    cards[2].reset();
    EXPECT_EQ(m_queue.queued(), 4) << "a ticket that goes withdraws its request";
    EXPECT_TRUE(cards[1]->waiting());
    EXPECT_FALSE(cards[3]->waiting());

    m_queue.hold(false);
    ASSERT_TRUE(m_queue.wait_until_idle(20000));
    ASSERT_TRUE(test::run_events_until([&] { return answered.size() == 4; }));
    EXPECT_EQ(answered, (QStringList{paths[5], paths[0], QStringLiteral("again"), paths[4]}));
    EXPECT_EQ(m_queue.taken(), 4);
    EXPECT_FALSE(cards[1]->waiting());
}

TEST_F(ThumbQueue, AnswersNothingForAWidgetThatWentAndHandsBackAPreviewOfTheAskedSize)
{
    const QStringList paths = pictures(2);
    QImage made;
    auto gone = std::make_unique<QObject>();
    WallpaperThumbTicket orphan(gone.get(), WallpaperThumbTicket::Lane::Cards, &m_queue);
    bool orphan_answered = false;
    orphan.ask(paths[0], QSize(132, 74), 2.0, [&](const QImage &) { orphan_answered = true; });
    gone.reset();
    WallpaperThumbTicket ticket(&m_receiver, WallpaperThumbTicket::Lane::Cards, &m_queue);
    ticket.ask(paths[1], QSize(116, 56), 2.0, [&](const QImage &image) { made = image; });
    ASSERT_TRUE(test::run_events_until([&] { return !made.isNull(); }, 20000));
    EXPECT_EQ(made.size(), QSize(232, 112));
    EXPECT_TRUE(near(centre_of(made), QColor::fromHsv(9, 200, 220)));
    ASSERT_TRUE(m_queue.wait_until_idle(20000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(orphan_answered);
}

// Quitting waits behind no queue: what is queued is forgotten unanswered,
// the decode in progress stops at its next read, and later asks are
// forgotten as they come.
TEST_F(ThumbQueue, ShuttingDownForgetsTheQueueAndStopsTheDecodeInProgress)
{
    QImage flat(9000, 8000, QImage::Format_RGB32);
    flat.fill(QColor("#10B981"));
    const QString large = picture(m_dir, QStringLiteral("large.png"), flat);
    flat = QImage();
    const QStringList paths = pictures(40);
    int answers = 0;
    std::vector<std::unique_ptr<WallpaperThumbTicket>> tickets;
    const auto ask = [&](const QString &path) {
        tickets.push_back(std::make_unique<WallpaperThumbTicket>(&m_receiver, WallpaperThumbTicket::Lane::Cards, &m_queue));
        tickets.back()->ask(path, QSize(132, 74), 2.0, [&](const QImage &) { ++answers; }, int(tickets.size()));
    };
    ask(large);
    for (const QString &path : paths)
        ask(path);
    ASSERT_TRUE(test::run_events_until([&] { return m_queue.taken() == 1; }, 20000)) << "the large picture is begun";

    m_queue.shutdown();
    EXPECT_EQ(m_queue.taken(), 1) << "nothing queued was begun";
    EXPECT_EQ(m_queue.queued(), 0);
    EXPECT_TRUE(m_queue.wait_until_idle(0));
    EXPECT_FALSE(QFileInfo::exists(ui::_get_user_thumb_cache_dir() + QLatin1Char('/') + ui::wallpaper_cache_file_name(large)))
        << "the large picture's decode was left part-way";
    ask(paths[0]);
    EXPECT_FALSE(tickets.back()->waiting());
    EXPECT_EQ(m_queue.queued(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, 0);
}

// ---- decoding large photographs -------------------------------------------------------

struct LargeRow
{
    const char *name;
    QSize size;
    const char *format;
    bool decoded;
};

void PrintTo(const LargeRow &row, std::ostream *os)
{
    *os << row.name;
}

class LargePhotograph : public ::testing::TestWithParam<LargeRow>
{
};

// Beyond 64 MP a whole decode needs more than the allocation limit allows;
// JPEG and PNG decode straight to the reduced size instead.
TEST_P(LargePhotograph, IsDecodedReducedWhereTheFormatAllows)
{
    const LargeRow &row = GetParam();
    const QString dir = test::makeTempDir(QStringLiteral("large"));
    QImage flat(row.size, QImage::Format_RGB32);
    flat.fill(QColor("#F97316"));
    const QString path = picture(dir, QStringLiteral("photo.") + QString::fromLatin1(row.format).toLower(), flat, row.format);
    flat = QImage();
    ASSERT_GT(qint64(row.size.width()) * row.size.height() * 4, qint64(ui::WP_DECODE_LIMIT_MB) * 1024 * 1024);

    const QImage master = ui::decode_wallpaper_master(path);
    ASSERT_EQ(!master.isNull(), row.decoded);
    if (!row.decoded)
        return;
    EXPECT_EQ(master.size(), QSize(640, 360));
    EXPECT_TRUE(near(centre_of(master), QColor("#F97316")));
    const QPixmap card = ui::get_wallpaper_preview_pixmap(path, 132, 74);
    EXPECT_EQ(card.deviceIndependentSize().toSize(), QSize(132, 74));
}

INSTANTIATE_TEST_SUITE_P(Rows, LargePhotograph,
                         ::testing::Values(LargeRow{"png_72_megapixels", {9000, 8000}, "PNG", true},
                                           LargeRow{"jpeg_72_megapixels", {9000, 8000}, "JPG", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A format that cannot scale while decoding would allocate the whole picture
// first: past the limit it is still refused, from its header.
TEST(LargePhotograph, AFormatThatCannotScaleIsRefusedPastTheLimitFromItsHeader)
{
    const QString dir = test::makeTempDir(QStringLiteral("bmp"));
    const QString path = picture(dir, QStringLiteral("small.bmp"), test::filled(7, 7, Qt::blue), "BMP");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // BITMAPINFOHEADER: width at 18, height at 22, little-endian.
    const auto put = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    };
    put(18, 9000);
    put(22, 8000);
    file.seek(0);
    file.write(bytes);
    file.close();
    QImageReader reader(path);
    ASSERT_EQ(reader.size(), QSize(9000, 8000));
    ASSERT_FALSE(reader.supportsOption(QImageIOHandler::ScaledSize));
    EXPECT_TRUE(ui::decode_wallpaper_master(path).isNull());
}

TEST(LargePhotograph, APanoramaIsCutToTheFrameBeforeItIsScaledToCoverIt)
{
    EXPECT_EQ(ui::wallpaper_budget_decode_size(QSize(9000, 8000)), QSize(960, 853));
    for (const QSize source : {QSize(1000000, 100), QSize(100, 1000000), QSize(60000, 60000)}) {
        const QSize decode = ui::wallpaper_budget_decode_size(source);
        EXPECT_LE(qint64(decode.width()) * decode.height(), ui::WP_DECODE_PIXEL_BUDGET) << source.width();
        EXPECT_GE(decode.width(), 1);
        EXPECT_GE(decode.height(), 1);
    }
    // 20 000 x 300 covering 640 x 360 would be 24 000 x 360 before the cut;
    // a band of another colour marks its middle.
    QImage panorama(20000, 300, QImage::Format_RGB32);
    panorama.fill(Qt::red);
    for (int y = 0; y < 300; ++y)
        for (int x = 9600; x < 10400; ++x)
            panorama.setPixelColor(x, y, QColor("#2563EB"));
    const QString path = picture(test::makeTempDir(QStringLiteral("wide")), QStringLiteral("wide.png"), panorama);
    const QImage master = ui::decode_wallpaper_master(path);
    ASSERT_EQ(master.size(), QSize(640, 360));
    EXPECT_TRUE(near(centre_of(master), QColor("#2563EB")));
    // The master shows the middle 533 pixels of the 20 000, all of the band.
    EXPECT_TRUE(near(master.pixelColor(0, 180), QColor("#2563EB")));
    EXPECT_TRUE(near(master.pixelColor(639, 180), QColor("#2563EB")));
}

// A decode asked to stop gives no picture and writes no cache file, so a
// half-read photograph never becomes its thumbnail.
TEST(LargePhotograph, ADecodeAskedToStopGivesNothingAndWritesNothing)
{
    const QString dir = test::makeTempDir(QStringLiteral("stop"));
    const QString path = QDir(dir).filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(test::writeFile(path, test::jpeg_bytes(1920, 1080)));
    int reads = 0;
    const ui::DecodeStop after_two = [&] { return ++reads > 2; };
    EXPECT_TRUE(ui::load_wallpaper_master_image(path, after_two).isNull());
    EXPECT_GT(reads, 2);
    EXPECT_TRUE(QDir(ui::_get_user_thumb_cache_dir()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(ui::load_wallpaper_master_image(path).isNull()) << "read whole when not stopped";
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
