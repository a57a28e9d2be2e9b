// The canvas's background: colour or picture, the cover decode and centre
// cut, the cache of painted pictures, the dock's backdrop refresh and the
// watermark; on a real canvas over a real database, painted offscreen.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "core/net/wallpaper_guards.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "support/event_wait.h"
#include "support/test_env.h"
#include "support/test_pictures.h"
#include "ui/desktop/canvas/canvas_render.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_lifecycle.h"
#include "ui/desktop/canvas/wallpaper/canvas_wallpaper.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_image_loader.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_picture_tables.h"
#include "ui/styles/palette.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImageReader>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>
#include <QRubberBand>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <memory>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::DatabaseManager;
using core::VirtualEngine;
using ui::desktop::cover_cut_image;
using ui::desktop::cover_decode_size;
using ui::desktop::cover_decodes_started;
using ui::desktop::load_cover_image;
using ui::desktop::PictureKey;
using ui::desktop::WallpaperPictureTables;

const QColor kFallback = QColor::fromString("#0D0F18");

// Red grows with the row and green with the column, so a cut shows where it
// was taken from.
QImage gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const int red = h > 1 ? int(qint64(y) * 255 / (h - 1)) : 0;
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(red, w > 1 ? int(qint64(x) * 255 / (w - 1)) : 0, 128);
    }
    return image;
}

QImage noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            line[x] = 0xFF000000u | (state >> 8);
        }
    }
    return image;
}

// A real 7 x 7 BMP whose header claims `width` x `height`: BMP cannot scale
// while decoding, so a reader that trusted it would allocate it whole.
QByteArray bmp_declaring(quint32 width, quint32 height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage(7, 7, QImage::Format_RGB32).save(&buffer, "BMP");
    // The info header's width at 18 and height at 22, little-endian.
    for (int i = 0; i < 4; ++i) {
        bytes[18 + i] = char((width >> (8 * i)) & 0xff);
        bytes[22 + i] = char((height >> (8 * i)) & 0xff);
    }
    return bytes;
}

QString save_picture(const QString &path, const QImage &image)
{
    const bool saved = image.save(path, nullptr, 95);
    EXPECT_TRUE(saved) << path.toStdString();
    return path;
}

// ---- the cover decode of real files -------------------------------------------

struct CoverRow
{
    const char *name;
    QSize source;
    const char *suffix;
    QSize canvas;
    QSize decoded;   // the size the reader is asked for, or the size scaled to
    int cut_top;     // the first row of `decoded` that is kept
};

void PrintTo(const CoverRow &row, std::ostream *os)
{
    *os << row.name;
}

class CoverDecode : public ::testing::TestWithParam<CoverRow>
{
};

TEST_P(CoverDecode, CoversTheCanvasAndCutsAtTheCentre)
{
    const CoverRow &row = GetParam();
    const QString path = save_picture(test::makeTempDir("cover") + "/picture." + row.suffix,
                                      gradient(row.source.width(), row.source.height()));

    EXPECT_EQ(cover_decode_size(row.source, row.canvas.width(), row.canvas.height()), row.decoded);
    const std::optional<QImage> image = load_cover_image(path, row.canvas.width(), row.canvas.height());

    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), row.canvas);
    // The red of the first and last kept rows tells which band was kept.
    const auto red_at = [&](int y) { return qRed(image->pixel(row.canvas.width() / 2, y)); };
    const double scale = 255.0 / (row.decoded.height() - 1);
    EXPECT_NEAR(red_at(0), row.cut_top * scale, 5.0);
    EXPECT_NEAR(red_at(row.canvas.height() - 1), (row.cut_top + row.canvas.height() - 1) * scale, 5.0);
    EXPECT_NEAR(qGreen(image->pixel(row.canvas.width() / 2, row.canvas.height() / 2)), 127.5, 5.0);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, CoverDecode,
    ::testing::Values(CoverRow{"jpeg_4000x3000_on_1440x900", {4000, 3000}, "jpg", {1440, 900}, {1440, 1080}, 90},
                      CoverRow{"png_800x600_upscaled", {800, 600}, "png", {1440, 900}, {1440, 1080}, 90},
                      CoverRow{"jpeg_6000x4000_on_2560x1440", {6000, 4000}, "jpg", {2560, 1440}, {2560, 1707}, 133},
                      CoverRow{"png_6000x4000_on_2560x1440", {6000, 4000}, "png", {2560, 1440}, {2560, 1707}, 133},
                      CoverRow{"portrait_900x1600_on_1440x900", {900, 1600}, "png", {1440, 900}, {1440, 2560}, 830},
                      CoverRow{"exact_size", {1440, 900}, "png", {1440, 900}, {1440, 900}, 0},
                      // 288 MB decoded whole: read straight at the cover size.
                      CoverRow{"png_9000x8000_over_64_megapixels", {9000, 8000}, "png", {1440, 900}, {1440, 1280}, 190}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CoverDecodeSize, RoundsHalvesToTheEvenNeighbour)
{
    // 5 x 1 scaled by 1.5 is 7.5 wide: half to even gives 8, and 3 x 1
    // scaled by 1.5 is 4.5: 4 (a round-half-up port gives 5).
    EXPECT_EQ(cover_decode_size(QSize(5, 2), 6, 3), QSize(8, 3));
    EXPECT_EQ(cover_decode_size(QSize(3, 2), 4, 3), QSize(4, 3));
}

// ---- the cut after decoding ---------------------------------------------------

struct CutRow
{
    const char *name;
    QSize decoded;
    bool rescaled;
    QPoint cut; // for a picture cut as it is: its top-left corner
};

void PrintTo(const CutRow &row, std::ostream *os)
{
    *os << row.name;
}

class CoverCut : public ::testing::TestWithParam<CutRow>
{
};

TEST_P(CoverCut, CutsWithinTwoPixelsAndRescalesBeyond)
{
    const CutRow &row = GetParam();
    const QImage decoded = noise(row.decoded.width(), row.decoded.height());

    const QImage result = cover_cut_image(decoded, 1440, 900);

    ASSERT_EQ(result.size(), QSize(1440, 900));
    if (row.rescaled) {
        const QImage scaled = decoded.scaled(1440, 900, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QImage expected = scaled.copy((scaled.width() - 1440) / 2, (scaled.height() - 900) / 2, 1440, 900);
        EXPECT_EQ(result, expected);
    } else {
        EXPECT_EQ(result, decoded.copy(QRect(row.cut, QSize(1440, 900))));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CoverCut,
    ::testing::Values(CutRow{"two_wider_and_taller", {1442, 1000}, false, {1, 50}},
                      CutRow{"two_taller_and_wider", {1600, 902}, false, {80, 1}},
                      CutRow{"odd_excess_rounds_down", {1441, 903}, false, {0, 1}},
                      CutRow{"three_over_on_both", {1443, 903}, true, {}},
                      CutRow{"one_narrower", {1439, 1000}, true, {}},
                      CutRow{"one_lower", {2000, 899}, true, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A strip far wider than the canvas is cut to what the canvas shows before
// it is scaled: scaled whole, 16000x2 would need 14.4 million pixels a row
// and gave no picture at all.
TEST(CoverCut, ALongStripCoversTheCanvasFromItsCentrePart)
{
    for (const QSize strip : {QSize(16000, 2), QSize(2, 16000), QSize(16000, 100)}) {
        QImage decoded(strip, QImage::Format_RGB32);
        decoded.fill(QColor(0x20, 0x40, 0x60));
        const QImage result = cover_cut_image(decoded, 1440, 900);
        ASSERT_EQ(result.size(), QSize(1440, 900)) << strip.width() << "x" << strip.height();
        EXPECT_EQ(result.pixelColor(720, 450), QColor(0x20, 0x40, 0x60));
    }
}

// ---- pictures that cannot be read ---------------------------------------------

struct BadPictureRow
{
    const char *name;
    QByteArray bytes;
    QSize canvas;
    bool read_attempted; // false: refused by its announced size alone
};

void PrintTo(const BadPictureRow &row, std::ostream *os)
{
    *os << row.name;
}

class BadPicture : public ::testing::TestWithParam<BadPictureRow>
{
};

TEST_P(BadPicture, GivesNoPictureAndKeepsTheAllocationLimit)
{
    const BadPictureRow &row = GetParam();
    const QString path = test::makeTempDir("bad") + "/picture.png";
    ASSERT_TRUE(test::writeFile(path, row.bytes));
    const int decodes = cover_decodes_started();

    EXPECT_FALSE(load_cover_image(path, row.canvas.width(), row.canvas.height()).has_value());

    if (!row.read_attempted) {
        EXPECT_EQ(cover_decodes_started(), decodes);
    }
    EXPECT_GT(QImageReader::allocationLimit(), 0);
    EXPECT_LE(QImageReader::allocationLimit(), core::IMAGE_ALLOCATION_LIMIT_MIB);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadPicture,
    ::testing::Values(BadPictureRow{"garbage", QByteArray(4096, 'g'), {1440, 900}, true},
                      BadPictureRow{"empty_file", QByteArray(), {1440, 900}, true},
                      BadPictureRow{"truncated_png", test::png_bytes(64, 64).left(60), {1440, 900}, true},
                      BadPictureRow{"declares_100000_square", test::png_declaring(100000, 100000), {1440, 900}, false},
                      // Read at the cover size, then found to hold no pixels.
                      BadPictureRow{"declares_16000_square_decoded_reduced", test::png_declaring(16000, 16000),
                                    {1440, 900}, true},
                      BadPictureRow{"bmp_declares_9000x8000_over_the_limit", bmp_declaring(9000, 8000), {1440, 900},
                                    false},
                      BadPictureRow{"zero_width_canvas", test::png_bytes(64, 64), {0, 900}, false},
                      BadPictureRow{"negative_height_canvas", test::png_bytes(64, 64), {1440, -1}, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(BadPicture, MissingPathGivesNoPicture)
{
    EXPECT_FALSE(load_cover_image(QString(), 1440, 900).has_value());
    EXPECT_FALSE(load_cover_image(test::makeTempDir("none") + "/absent.jpg", 1440, 900).has_value());
}

// ---- the table of painted pictures ----------------------------------------------

struct LruRow
{
    const char *name;
    int chosen_again; // a key chosen again before the thirteenth arrives; -1: none
    int evicted;
};

void PrintTo(const LruRow &row, std::ostream *os)
{
    *os << row.name;
}

class PictureCache : public ::testing::TestWithParam<LruRow>
{
};

PictureKey key_number(int n)
{
    return PictureKey{QStringLiteral("/pictures/%1.jpg").arg(n), 1000.5 + n, 1440, 900};
}

TEST_P(PictureCache, TheThirteenthEvictsTheOneChosenLongestAgo)
{
    const LruRow &row = GetParam();
    WallpaperPictureTables tables;
    for (int n = 0; n < 12; ++n)
        tables.put_cached(key_number(n), QPixmap(2, 2));
    if (row.chosen_again >= 0) {
        // As the paint does: take it out, put it back as the newest.
        const std::optional<QPixmap> again = tables.take_cached(key_number(row.chosen_again));
        ASSERT_TRUE(again.has_value());
        tables.put_cached(key_number(row.chosen_again), *again);
    }
    tables.put_cached(key_number(12), QPixmap(2, 2));

    const QList<PictureKey> keys = tables.cached_keys();
    ASSERT_EQ(keys.size(), 12);
    EXPECT_FALSE(keys.contains(key_number(row.evicted)));
    EXPECT_EQ(keys.last(), key_number(12));
    EXPECT_FALSE(tables.is_cached(key_number(row.evicted)));
    if (row.chosen_again >= 0) {
        EXPECT_EQ(keys[10], key_number(row.chosen_again));
    }
}

INSTANTIATE_TEST_SUITE_P(Choices, PictureCache,
                         ::testing::Values(LruRow{"oldest_goes", -1, 0}, LruRow{"chosen_again_stays", 0, 1},
                                           LruRow{"middle_chosen_again", 5, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PictureTables, PrewarmedImageIsTakenOnce)
{
    WallpaperPictureTables tables;
    tables.put_prewarmed(key_number(1), QImage(4, 4, QImage::Format_RGB32));
    EXPECT_TRUE(tables.holds(key_number(1)));
    EXPECT_TRUE(tables.take_prewarmed(key_number(1)).has_value());
    EXPECT_FALSE(tables.take_prewarmed(key_number(1)).has_value());
    EXPECT_FALSE(tables.holds(key_number(1)));
}

// ---- the canvas -----------------------------------------------------------------

// Wraps the canvas's picture loader: records the thread and file of each
// decode and, when asked to hold, keeps each decode waiting until the test
// lets it go or the worker is told to stop. Shared with the loader, so a
// decode still running when a case ends finds it alive.
struct LoaderProbe
{
    QMutex mutex;
    QList<QThread *> threads;
    QStringList paths;
    QSemaphore entered;
    QSemaphore proceed;
    bool hold = false;
    std::atomic_int finished{0};

    QList<QThread *> decode_threads()
    {
        QMutexLocker lock(&mutex);
        return threads;
    }

    QStringList decoded_paths()
    {
        QMutexLocker lock(&mutex);
        return paths;
    }
};

class CanvasPaint : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas-paint"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        // Every workspace starts with a plain colour, so nothing is decoded
        // before the case asks for it.
        m_db->transaction([](core::Connection &conn) {
            return conn.execute(
                QStringLiteral("UPDATE workspaces SET wallpaper_type = 'COLOR', wallpaper_value = '#0D0F18'"));
        });
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        ASSERT_EQ(m_canvas->size(), QSize(1440, 900));
        m_workspace = *m_canvas->active_workspace().id;
        // Shown, as in the program: a switch then neither shows the canvas
        // nor has the dock take its backdrop by painting the canvas.
        m_canvas->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        if (m_probe)
            m_probe->proceed.release(1000);
        m_canvas.reset();
    }

    VirtualEngine engine() const { return VirtualEngine(m_db); }

    std::shared_ptr<LoaderProbe> install_probe(bool hold)
    {
        m_probe = std::make_shared<LoaderProbe>();
        m_probe->hold = hold;
        m_canvas->painter().wallpaper().set_decode_loader([probe = m_probe](const QString &path, int w, int h) {
            {
                QMutexLocker lock(&probe->mutex);
                probe->threads << QThread::currentThread();
                probe->paths << path;
            }
            probe->entered.release();
            // Held until the case lets it go or the canvas stops its worker.
            const QDeadlineTimer deadline(20000);
            while (probe->hold && !probe->proceed.tryAcquire(1, 5) && !deadline.hasExpired()
                   && !QThread::currentThread()->isInterruptionRequested()) {
            }
            std::optional<QImage> image = kestrune::ui::desktop::WallpaperPainter::_load_scaled_wallpaper_image(path, w, h);
            ++probe->finished;
            return image;
        });
        return m_probe;
    }

    // Stores the wallpaper exactly as given (as an older version or an
    // import may have left it) and makes the canvas show it afresh.
    void show_wallpaper(const QString &type, const QString &value, qint64 workspace = 0)
    {
        const qint64 id = workspace ? workspace : m_workspace;
        m_db->transaction([&](core::Connection &conn) {
            return conn.execute(
                QStringLiteral("UPDATE workspaces SET wallpaper_type = ?, wallpaper_value = ? WHERE id = ?"),
                {type, value, id});
        });
        m_canvas->navigator()._switch_to_workspace(id);
    }

    QImage render() const { return test::rendered(*m_canvas); }

    QString picture(const QString &name, int w, int h)
    {
        return save_picture(QDir(m_dir).filePath(name), gradient(w, h));
    }

    // Lets the decode worker finish the picture a paint asked for and
    // delivers its result to the canvas.
    void wait_for_decode() const
    {
        ASSERT_TRUE(test::run_events_until([&] { return !m_canvas->painter().wallpaper().decode_pending(); }, 20000));
    }

    // A paint that may ask for a decode, the wait for it, and the paint
    // that then shows the picture.
    QImage render_decoded() const
    {
        render();
        wait_for_decode();
        return render();
    }

    test::ScopedCanvasScreen m_screen{QSize(1440, 900)};
    // Nothing here may fetch; should it try, it reaches a closed local port.
    core::ScopedContentServerAddresses m_addresses{{"http://127.0.0.1:9/_kz_cdn", "http://127.0.0.1:9/_kz_cdn/w"}};
    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_workspace = 0;
    std::shared_ptr<LoaderProbe> m_probe;
};

// Gives the file another modification time, as a later save would.
void touch_later(const QString &path, int seconds)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds), QFileDevice::FileModificationTime));
}

struct BackgroundRow
{
    const char *name;
    QString type;
    QString value;
    QColor expected;
    bool remote; // must be painted without any file test
};

void PrintTo(const BackgroundRow &row, std::ostream *os)
{
    *os << row.name;
}

class CanvasBackground : public CanvasPaint, public ::testing::WithParamInterface<BackgroundRow>
{
};

TEST_P(CanvasBackground, FillsWithTheColourOrTheFallback)
{
    const BackgroundRow &row = GetParam();
    show_wallpaper(row.type, row.value);
    const int probes = ui::desktop::wallpaper_file_probes();

    const QImage image = render();

    EXPECT_EQ(QColor(image.pixel(5, 5)), row.expected);
    EXPECT_EQ(QColor(image.pixel(1439, 0)), row.expected);
    if (row.remote) {
        EXPECT_EQ(ui::desktop::wallpaper_file_probes(), probes);
        EXPECT_EQ(m_canvas->painter().wallpaper().fetches_started(), 0);
        EXPECT_FALSE(m_canvas->painter().wallpaper().resolved_paths().contains(row.value));
    }
    EXPECT_TRUE(m_canvas->painter().cached_pixmap().isNull());
}

INSTANTIATE_TEST_SUITE_P(
    Values, CanvasBackground,
    ::testing::Values(
        BackgroundRow{"colour_name", "COLOR", "red", QColor(255, 0, 0), false},
        BackgroundRow{"hex_colour", "COLOR", "#112233", QColor(0x11, 0x22, 0x33), false},
        BackgroundRow{"not_a_colour", "COLOR", "sunset-ish", kFallback, false},
        BackgroundRow{"empty_colour", "COLOR", "", kFallback, false},
        BackgroundRow{"missing_picture", "IMAGE", "/no/such/folder/holiday.jpg", kFallback, false},
        BackgroundRow{"unc_backslashes", "IMAGE", "\\\\fileserver\\share\\kestrune_aurora.jpg", kFallback, true},
        BackgroundRow{"unc_slashes", "IMAGE", "//fileserver/share/holiday.jpg", kFallback, true},
        BackgroundRow{"remote_file_address", "IMAGE", "file://fileserver/share/kestrune_aurora.jpg", kFallback,
                      true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasPaint, PaintsThePictureCanvasSizedAndDecodesItOnce)
{
    const QString path = picture("holiday.png", 800, 600);
    // Counted before the switch: the dock's backdrop may paint the canvas
    // while the switch runs.
    const int decodes = cover_decodes_started();
    show_wallpaper("IMAGE", path);

    const QImage first = render_decoded();
    const QImage second = render();

    EXPECT_EQ(cover_decodes_started(), decodes + 1);
    EXPECT_EQ(m_canvas->painter().wallpaper().decodes_requested(), 1);
    EXPECT_EQ(m_canvas->painter().cached_pixmap_path(), path);
    EXPECT_EQ(m_canvas->painter().cached_pixmap().size(), QSize(1440, 900));
    // Row 0 of the canvas is row 90 of the picture scaled to 1440 x 1080.
    EXPECT_NEAR(qRed(first.pixel(720, 0)), 90 * 255.0 / 1079, 5.0);
    EXPECT_EQ(first, second);
    ASSERT_EQ(m_canvas->painter().wallpaper().cache_keys().size(), 1);
    EXPECT_EQ(std::get<0>(m_canvas->painter().wallpaper().cache_keys()[0]), path);
}

TEST_F(CanvasPaint, ReturningToAPictureTakesItFromTheCache)
{
    const qint64 other = engine().create_workspace("Other").id.value();
    const QString a = picture("a.png", 300, 200);
    const QString b = picture("b.png", 300, 200);
    engine().update_workspace_wallpaper(other, "IMAGE", b);
    const int decodes = cover_decodes_started();
    show_wallpaper("IMAGE", a);

    const QImage shown = render_decoded();
    m_canvas->navigator()._switch_to_workspace(other);
    render_decoded();
    m_canvas->navigator()._switch_to_workspace(m_workspace);
    // At once, with no decode asked for.
    EXPECT_EQ(render(), shown);
    EXPECT_FALSE(m_canvas->painter().wallpaper().decode_pending());

    EXPECT_EQ(cover_decodes_started(), decodes + 2);
    EXPECT_EQ(m_canvas->painter().wallpaper().decodes_requested(), 2);
    const QList<KestruneCanvas::WallpaperKey> keys = m_canvas->painter().wallpaper().cache_keys();
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(std::get<0>(keys[0]), b);
    EXPECT_EQ(std::get<0>(keys[1]), a);
}

TEST_F(CanvasPaint, AReplacedFileShowsOnlyOnceThePictureIsChosenAgain)
{
    const QString path = picture("changing.png", 300, 200);
    show_wallpaper("IMAGE", path);
    render_decoded();
    ASSERT_EQ(m_canvas->painter().wallpaper().cache_keys().size(), 1);

    // Written again with another time stamp and other colours.
    QImage red(300, 200, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();

    EXPECT_NE(QColor(render().pixel(5, 5)), QColor(Qt::red));
    m_canvas->navigator()._switch_to_workspace(m_workspace);
    EXPECT_EQ(QColor(render_decoded().pixel(5, 5)), QColor(Qt::red));
    EXPECT_EQ(m_canvas->painter().wallpaper().cache_keys().size(), 2);
}

TEST_F(CanvasPaint, AnUnreadablePictureIsPaintedAsTheFallbackColour)
{
    for (const QByteArray &bytes : {QByteArray(5000, 'x'), test::png_declaring(100000, 100000)}) {
        const QString path = QDir(m_dir).filePath("broken.png");
        ASSERT_TRUE(test::writeFile(path, bytes));
        show_wallpaper("IMAGE", path);

        const QImage image = render_decoded();

        EXPECT_EQ(QColor(image.pixel(5, 5)), kFallback);
        EXPECT_TRUE(m_canvas->painter().cached_pixmap().isNull());
        EXPECT_TRUE(m_canvas->painter().wallpaper().cache_keys().isEmpty());
    }
}

// ---- decoding off the GUI thread ------------------------------------------------

enum class Miss { first_show, another_size, changed_file };

struct MissRow
{
    const char *name;
    Miss miss;
    QSize canvas;
};

void PrintTo(const MissRow &row, std::ostream *os)
{
    *os << row.name;
}

class PaintMiss : public CanvasPaint, public ::testing::WithParamInterface<MissRow>
{
};

TEST_P(PaintMiss, PaintsTheColourAtOnceAndDecodesOnTheWorker)
{
    const MissRow &row = GetParam();
    const QString path = picture("miss.jpg", 1600, 1000);
    show_wallpaper("IMAGE", path);
    if (row.miss != Miss::first_show)
        render_decoded();
    if (row.miss == Miss::changed_file)
        touch_later(path, 60);
    m_canvas->navigator()._switch_to_workspace(m_workspace);
    // After the switch, which fits the canvas to its screen again.
    if (row.miss == Miss::another_size)
        m_canvas->resize(row.canvas);
    // Held: no result can arrive before the first paint is looked at.
    const std::shared_ptr<LoaderProbe> probe = install_probe(true);

    const QImage first = render();

    EXPECT_EQ(QColor(first.pixel(5, 5)), kFallback);
    EXPECT_TRUE(m_canvas->painter().cached_pixmap().isNull());
    EXPECT_TRUE(m_canvas->painter().wallpaper().decode_pending());
    ASSERT_TRUE(probe->entered.tryAcquire(1, 20000)) << "no decode was started on the worker";
    const QList<QThread *> threads = probe->decode_threads();
    ASSERT_EQ(threads.size(), 1);
    EXPECT_NE(threads[0], QThread::currentThread());

    probe->proceed.release();
    wait_for_decode();
    const QImage shown = render();

    EXPECT_NE(QColor(shown.pixel(5, 5)), kFallback);
    EXPECT_EQ(m_canvas->painter().cached_pixmap_path(), path);
    EXPECT_EQ(m_canvas->painter().cached_pixmap().size(), row.canvas);
    EXPECT_EQ(probe->decode_threads().size(), 1) << "the result was decoded once and taken by the paint";
    EXPECT_TRUE(m_canvas->painter().wallpaper().prewarmed_keys().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Misses, PaintMiss,
                         ::testing::Values(MissRow{"first_show", Miss::first_show, {1440, 900}},
                                           MissRow{"another_size", Miss::another_size, {1280, 800}},
                                           MissRow{"changed_file", Miss::changed_file, {1440, 900}}),
                         [](const auto &info) { return std::string(info.param.name); });

enum class Meanwhile { another_workspace, another_size };

struct LateRow
{
    const char *name;
    Meanwhile meanwhile;
};

void PrintTo(const LateRow &row, std::ostream *os)
{
    *os << row.name;
}

class LateDecode : public CanvasPaint, public ::testing::WithParamInterface<LateRow>
{
};

TEST_P(LateDecode, IsKeptAmongThePrewarmedButPaintsNoWrongPicture)
{
    const LateRow &row = GetParam();
    const qint64 other = engine().create_workspace("Other").id.value();
    engine().update_workspace_wallpaper(other, "COLOR", "#112233");
    const QString path = picture("late.png", 400, 300);
    show_wallpaper("IMAGE", path);
    const std::shared_ptr<LoaderProbe> probe = install_probe(true);
    render();
    ASSERT_TRUE(probe->entered.tryAcquire(1, 20000));

    // Chosen while the picture decodes for 1440 x 900.
    if (row.meanwhile == Meanwhile::another_workspace) {
        m_canvas->navigator()._switch_to_workspace(other);
    } else {
        m_canvas->resize(1280, 800);
    }
    render();
    probe->proceed.release(2);
    wait_for_decode();
    const QImage image = render();

    const QList<KestruneCanvas::WallpaperKey> warm = m_canvas->painter().wallpaper().prewarmed_keys();
    ASSERT_EQ(warm.size(), 1);
    EXPECT_EQ(std::get<0>(warm[0]), path);
    EXPECT_EQ(QSize(std::get<2>(warm[0]), std::get<3>(warm[0])), QSize(1440, 900));
    if (row.meanwhile == Meanwhile::another_workspace) {
        EXPECT_EQ(QColor(image.pixel(5, 5)), QColor(0x11, 0x22, 0x33));
        EXPECT_TRUE(m_canvas->painter().cached_pixmap().isNull());
        // Going back finds it at once.
        m_canvas->navigator()._switch_to_workspace(m_workspace);
        EXPECT_NE(QColor(render().pixel(5, 5)), kFallback);
        EXPECT_FALSE(m_canvas->painter().wallpaper().decode_pending());
        EXPECT_EQ(m_canvas->painter().wallpaper().decodes_requested(), 1);
        EXPECT_TRUE(m_canvas->painter().wallpaper().prewarmed_keys().isEmpty());
    } else {
        EXPECT_EQ(m_canvas->painter().cached_pixmap().size(), QSize(1280, 800));
        EXPECT_EQ(probe->decode_threads().size(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Choices, LateDecode,
                         ::testing::Values(LateRow{"another_workspace", Meanwhile::another_workspace},
                                           LateRow{"another_size", Meanwhile::another_size}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasPaint, ANewerPictureTakesThePlaceOfOneStillWaiting)
{
    const QString a = picture("a.png", 300, 200);
    const QString b = picture("b.png", 300, 200);
    const QString c = picture("c.png", 200, 300);
    const std::shared_ptr<LoaderProbe> probe = install_probe(true);
    show_wallpaper("IMAGE", a);
    render();
    ASSERT_TRUE(probe->entered.tryAcquire(1, 20000));

    // Two choices while the first decodes: only the last one is decoded.
    show_wallpaper("IMAGE", b);
    render();
    show_wallpaper("IMAGE", c);
    render();
    probe->proceed.release(2);
    wait_for_decode();
    render();

    EXPECT_EQ(probe->decoded_paths(), (QStringList{a, c}));
    EXPECT_EQ(m_canvas->painter().cached_pixmap_path(), c);

    // The one passed over is asked for again when it is chosen again.
    show_wallpaper("IMAGE", b);
    probe->proceed.release();
    EXPECT_NE(QColor(render_decoded().pixel(5, 5)), kFallback);
    EXPECT_EQ(m_canvas->painter().cached_pixmap_path(), b);
    EXPECT_EQ(probe->decoded_paths(), (QStringList{a, c, b}));
}

TEST_F(CanvasPaint, APictureThatGaveNoneIsNotAskedForAgainUntilItChanges)
{
    const QString path = QDir(m_dir).filePath("broken.jpg");
    ASSERT_TRUE(test::writeFile(path, QByteArray(5000, 'x')));
    show_wallpaper("IMAGE", path);

    EXPECT_EQ(QColor(render_decoded().pixel(5, 5)), kFallback);
    for (int paints = 0; paints < 3; ++paints)
        EXPECT_EQ(QColor(render().pixel(5, 5)), kFallback);

    EXPECT_EQ(m_canvas->painter().wallpaper().decodes_requested(), 1);
    EXPECT_FALSE(m_canvas->painter().wallpaper().decode_pending());
    const std::optional<PictureKey> key = ui::desktop::picture_key(path, 1440, 900);
    ASSERT_TRUE(key.has_value());
    EXPECT_TRUE(m_canvas->painter().wallpaper().decode_failed(*key));

    // Saved again as a real picture: a new key, decoded anew.
    ASSERT_TRUE(gradient(300, 200).save(path));
    touch_later(path, 60);
    EXPECT_NE(QColor(render_decoded().pixel(5, 5)), kFallback);
    EXPECT_EQ(m_canvas->painter().wallpaper().decodes_requested(), 2);
}

TEST_F(CanvasPaint, DestroyingTheCanvasWaitsForTheDecodeThatRuns)
{
    const std::shared_ptr<LoaderProbe> probe = install_probe(true);
    show_wallpaper("IMAGE", picture("large.jpg", 4000, 3000));
    render();
    ASSERT_TRUE(probe->entered.tryAcquire(1, 20000));

    // The held decode goes on to decode the large picture once told to stop.
    m_canvas.reset();

    EXPECT_EQ(probe->finished.load(), 1) << "the decode thread was joined";
    // Whatever it may have posted reaches nothing.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST_F(CanvasPaint, AfterTheServicesStopAPaintAsksForItsPictureAgain)
{
    const QString path = picture("again.png", 300, 200);
    show_wallpaper("IMAGE", path);
    const std::shared_ptr<LoaderProbe> probe = install_probe(true);
    render();
    ASSERT_TRUE(probe->entered.tryAcquire(1, 20000));

    // Stopped while the decode runs.
    m_canvas->lifecycle().stop_background_services();
    EXPECT_FALSE(m_canvas->painter().wallpaper().decode_pending());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_canvas->painter().wallpaper().prewarmed_keys().isEmpty()) << "a stopped decode sends nothing";

    probe->proceed.release();
    EXPECT_NE(QColor(render_decoded().pixel(5, 5)), kFallback);
    EXPECT_EQ(probe->decoded_paths(), (QStringList{path, path}));
}

// The program decodes the first picture while the canvas is made; held as
// soon as it arrives, it is there for the dock's first glass, which would
// otherwise be cut from a grab of the canvas without it. Only the picture
// the first paint would take is held, and only before that paint.
TEST_F(CanvasPaint, APictureDecodedBeforeTheFirstPaintIsHeldAtOnce)
{
    const QString path = picture("first.png", 300, 200);
    m_db->transaction([&](core::Connection &conn) {
        return conn.execute(QStringLiteral("UPDATE workspaces SET wallpaper_type = 'IMAGE', wallpaper_value = ? WHERE id = ?"),
                            {path, m_workspace});
    });
    m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    const std::optional<PictureKey> shown_key = ui::desktop::picture_key(path, 1440, 900);
    const std::optional<PictureKey> other_size = ui::desktop::picture_key(path, 1280, 800);
    ASSERT_TRUE(shown_key && other_size);
    const std::optional<QImage> picture = ui::desktop::load_cover_image(path, 1440, 900);
    ASSERT_TRUE(picture.has_value());

    m_canvas->painter()._on_wallpaper_decoded(*other_size, *ui::desktop::load_cover_image(path, 1280, 800));
    EXPECT_TRUE(m_canvas->glass_cached_pixmap().isNull()) << "not the size the canvas paints";
    m_canvas->painter()._on_wallpaper_decoded(*shown_key, *picture);
    EXPECT_EQ(m_canvas->glass_cached_pixmap_path(), path);
    EXPECT_EQ(m_canvas->glass_cached_pixmap().size(), QSize(1440, 900));
    EXPECT_EQ(m_canvas->painter().wallpaper().prewarmed_keys(), QList<PictureKey>{*other_size});

    // The first paint shows it without a decode of its own.
    EXPECT_EQ(QColor(render().pixel(5, 5)), QColor(picture->pixel(5, 5)));
    EXPECT_EQ(m_canvas->painter().wallpaper().decodes_requested(), 0);

    // From then on a decoded picture waits for the paint that takes it.
    const qint64 held = m_canvas->glass_cached_pixmap().cacheKey();
    m_canvas->painter()._on_wallpaper_decoded(*shown_key, *picture);
    EXPECT_EQ(m_canvas->glass_cached_pixmap().cacheKey(), held);
    EXPECT_EQ(m_canvas->painter().wallpaper().prewarmed_keys().size(), 2);
}

// The program's first show waits a moment for the picture still decoding
// and takes it then, without the event loop: the first frame and the dock's
// first glass show it. A decode that outlasts the wait, or one asked for
// after the first paint, is left to the event loop.
struct FirstShowRow
{
    const char *name;
    bool painted_first; // the canvas has painted before the show
    bool decode_held;   // the worker is still decoding past the wait
    int wait_ms;
    bool taken;
};

void PrintTo(const FirstShowRow &row, std::ostream *os)
{
    *os << row.name;
}

class FirstShowWait : public CanvasPaint, public ::testing::WithParamInterface<FirstShowRow>
{
};

TEST_P(FirstShowWait, TakesThePictureOnlyBeforeTheFirstPaintAndWithinTheWait)
{
    const FirstShowRow &row = GetParam();
    const QString path = picture("first_show.png", 300, 200);
    m_db->transaction([&](core::Connection &conn) {
        return conn.execute(QStringLiteral("UPDATE workspaces SET wallpaper_type = 'IMAGE', wallpaper_value = ? WHERE id = ?"),
                            {path, m_workspace});
    });
    m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    const std::shared_ptr<LoaderProbe> probe = install_probe(row.decode_held);
    const std::optional<PictureKey> shown_key = ui::desktop::picture_key(path, 1440, 900);
    ASSERT_TRUE(shown_key.has_value());
    if (row.painted_first)
        render();
    else
        m_canvas->painter().wallpaper().request_decode(*shown_key);
    ASSERT_TRUE(probe->entered.tryAcquire(1, 20000));

    m_canvas->painter().await_first_picture(row.wait_ms);

    EXPECT_EQ(!m_canvas->glass_cached_pixmap().isNull(), row.taken);
    if (row.taken) {
        EXPECT_EQ(m_canvas->glass_cached_pixmap_path(), path);
        EXPECT_FALSE(m_canvas->painter().wallpaper().decode_pending());
    }
    // However it went, the picture is shown once the worker is done.
    probe->proceed.release();
    EXPECT_NE(QColor(render_decoded().pixel(5, 5)), kFallback);
    EXPECT_EQ(m_canvas->painter().wallpaper().decodes_requested(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, FirstShowWait,
    ::testing::Values(FirstShowRow{"decoded_within_the_wait", false, false, 20000, true},
                      FirstShowRow{"still_decoding_after_the_wait", false, true, 0, false},
                      FirstShowRow{"after_the_first_paint", true, true, 20000, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasPaint, AsksTheDockForANewBackdropOnlyWhenTheBackgroundChanges)
{
    const qint64 other = engine().create_workspace("Other").id.value();
    const QString path = picture("backdrop.png", 300, 200);
    struct Step
    {
        const char *name;
        std::function<void()> change;
        int requests;
    };
    const Step steps[] = {
        {"first paint", [] {}, 1},
        {"same again", [] {}, 1},
        {"another size", [&] { m_canvas->resize(1280, 800); }, 1},
        {"another workspace", [&] { m_canvas->navigator()._switch_to_workspace(other); }, 2},
        {"back again", [&] { m_canvas->navigator()._switch_to_workspace(m_workspace); }, 3},
        {"picture chosen, colour until decoded", [&] { show_wallpaper("IMAGE", path); }, 4},
        // The backdrop taken at the last step shows the colour, not the picture.
        {"picture decoded", [&] { wait_for_decode(); }, 5},
        {"picture painted again", [] {}, 5},
        {"same colour value, other type", [&] { show_wallpaper("COLOR", path); }, 6},
    };
    for (const Step &step : steps) {
        step.change();
        render();
        EXPECT_EQ(m_canvas->painter()._backdrop_refresh_requests(), step.requests) << step.name;
    }
    ASSERT_TRUE(m_canvas->painter()._last_bg_key().has_value());
    EXPECT_EQ(*m_canvas->painter()._last_bg_key(), kestrune::ui::desktop::WallpaperPainter::BackgroundKey(m_workspace, "COLOR", path));
}

TEST_F(CanvasPaint, DrawsTheWatermarkAtItsBaseline)
{
    engine().rename_workspace(m_workspace, "Studio");
    show_wallpaper("COLOR", "#000000");

    const QImage image = render();

    QImage expected(image.size(), image.format());
    expected.fill(Qt::black);
    {
        QPainter painter(&expected);
        painter.setPen(QColor(255, 255, 255, 30));
        QFont font(QStringLiteral("Segoe UI"), 12);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.drawText(QPoint(1440 - 320, 900 - 25), QStringLiteral("Kestrune \u2014 Studio"));
    }
    const QRect area(1440 - 340, 900 - 60, 340, 60);
    EXPECT_EQ(image.copy(area), expected.copy(area));
    // Something was drawn, faintly, and only right of the start point.
    bool drawn = false;
    for (int x = area.left(); x < area.right(); ++x) {
        for (int y = area.top(); y < area.bottom(); ++y) {
            const QColor colour(image.pixel(x, y));
            if (colour != Qt::black) {
                drawn = true;
                EXPECT_GE(x, 1440 - 320 - 1);
                EXPECT_LE(colour.red(), 40);
            }
        }
    }
    EXPECT_TRUE(drawn);
}

// ---- screenshots ----------------------------------------------------------------

// Renders the canvas with a colour and a picture wallpaper, icons, two
// fences, the rubber band and a toast under two themes into the folder
// KESTRUNE_SHOTS_DIR names; skipped when it is not set.
TEST_F(CanvasPaint, ScreenshotsWhenAsked)
{
    const QString folder = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SHOTS_DIR is not set";
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage scene(1920, 1080, QImage::Format_RGB32);
    {
        QPainter painter(&scene);
        QLinearGradient sky(0, 0, 1920, 1080);
        sky.setColorAt(0, QColor("#1B2A6B"));
        sky.setColorAt(0.55, QColor("#7B3FA0"));
        sky.setColorAt(1, QColor("#F29E4C"));
        painter.fillRect(scene.rect(), sky);
        painter.setBrush(QColor(255, 240, 200, 200));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(1400, 380), 120, 120);
    }
    const QString picture_path = save_picture(QDir(m_dir).filePath("evening.jpg"), scene);
    engine().rename_workspace(m_workspace, "Design Studio");
    for (int index = 0; index < 8; ++index) {
        core::DesktopItemSpec spec;
        spec.workspace_id = m_workspace;
        spec.name = QStringLiteral("Report %1.pdf").arg(index + 1);
        spec.target_path = save_picture(QDir(m_dir).filePath(QStringLiteral("file%1.png").arg(index)), gradient(8, 8));
        spec.pos_x = 40 + 112 * (index / 4);
        spec.pos_y = 80 + 116 * (index % 4);
        engine().add_desktop_items_batch({spec}, false);
    }
    const core::VirtualFolder projects = engine().create_virtual_folder(m_workspace, "Projects");
    const core::VirtualFolder inbox = engine().create_virtual_folder(m_workspace, "Inbox");

    struct Shot
    {
        const char *theme;
        const char *wallpaper;
        QString type;
        QString value;
    };
    const Shot shots[] = {
        {"liquid_glass", "colour", "COLOR", "#1F3A5F"},
        {"liquid_glass", "picture", "IMAGE", picture_path},
        {"mica_dark", "colour", "COLOR", "#1F3A5F"},
        {"mica_dark", "picture", "IMAGE", picture_path},
    };
    for (const Shot &shot : shots) {
        m_canvas.reset();
        ui::styles::set_active_theme(QString::fromLatin1(shot.theme));
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        show_wallpaper(shot.type, shot.value);
        m_canvas->show();
        int column = 0;
        for (const core::VirtualFolder &folder : {projects, inbox}) {
            core::DesktopItem item;
            item.workspace_id = m_workspace;
            item.item_type = QStringLiteral("VIRTUAL_FOLDER");
            item.name = folder.name;
            item.target_path = QStringLiteral("virtual://%1").arg(*folder.id);
            item.pos_x = 200 + 520 * column++;
            item.pos_y = 120;
            ui::desktop::DesktopFenceWidget *fence = m_canvas->fences().create(item, folder);
            fence->move(int(item.pos_x), int(item.pos_y));
            fence->show();
        }
        m_canvas->_restack_canvas_layers();
        m_canvas->_rubber_band()->setGeometry(QRect(150, 300, 420, 260));
        m_canvas->_rubber_band()->show();
        m_canvas->show_toast(QStringLiteral("Moved to Desktop"),
                             QStringLiteral("Placed 'Report 3.pdf' back on the desktop."));
        wait_for_decode();
        test::run_events_for(300);
        const QString file = QStringLiteral("%1/%2_%3.png").arg(folder, QString::fromLatin1(shot.theme),
                                                                  QString::fromLatin1(shot.wallpaper));
        EXPECT_TRUE(m_canvas->grab().save(file)) << file.toStdString();
    }
}

} // namespace
} // namespace kestrune
