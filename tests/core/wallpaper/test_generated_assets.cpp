// The built-in wallpapers are painted at build time. These tests check what
// the build left behind and that the painter gives the same bytes each run,
// which is what lets the build system skip it when nothing changed.

#include <gtest/gtest.h>

#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <ostream>

namespace KESTRUNE_TEST_FILE {

namespace {

using kestrune::test::makeTempDir;
using kestrune::test::readFile;
using kestrune::test::writeFile;

// The thumbnail is a sixth of the picture in both directions, 3840 / 6 = 640 and 2160 / 6 = 360,
// so the proportions are the same.
const QSize kPictureSize(3840, 2160);
const QSize kThumbnailSize(640, 360);

QString generatedWallpapersDir()
{
    // The folder is joined to the macro by the compiler, so the macro must expand to a plain
    // string literal.
    return QStringLiteral(KESTRUNE_GENERATED_ASSETS_DIR "/wallpapers");
}

// The meaningful lines of the real list, in order.
QStringList listLines()
{
    QStringList lines;
    const QString text = QString::fromUtf8(readFile(QStringLiteral(KESTRUNE_WALLPAPER_LIST)));
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Only a leading # makes a comment. The colours further along a line start with # too and
        // must survive.
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            lines << line;
    }
    return lines;
}

QStringList listedNames()
{
    QStringList names;
    // The name is everything before the first white space. The lines are already trimmed, so field
    // 0 cannot be empty.
    for (const QString &line : listLines())
        names << line.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
    return names;
}

QString thumbnailPath(const QString &dir, const QString &name)
{
    // Only the last suffix is replaced, so a name with further dots keeps them: a.b.jpg becomes
    // thumbs/a.b.jpg.
    return dir + QStringLiteral("/thumbs/") + QFileInfo(name).completeBaseName() + QStringLiteral(".jpg");
}

struct RunResult
{
    // Stays -1 when the generator could not be started, crashed or ran out of time, so such a run
    // passes for neither success (0) nor a refused list (2).
    int exitCode = -1;
    QString errors;
};

RunResult runGenerator(const QString &listPath, const QString &outDir)
{
    QProcess process;
    process.start(QStringLiteral(KESTRUNE_WALLPAPERGEN_PATH), {listPath, outDir});
    // waitForFinished() also returns false when the program never started. The limit is two
    // minutes; if it passes, the QProcess destructor kills the program on return.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

void expectJpegOfSize(const QString &path, const QSize &size)
{
    QImageReader reader(path);
    // The format and the size are asked for before read(), as they describe the picture about to
    // be read. read() then decodes it, which a good header alone would not survive.
    EXPECT_EQ(reader.format(), QByteArray("jpeg")) << path.toStdString();
    EXPECT_EQ(reader.size(), size) << path.toStdString();
    EXPECT_FALSE(reader.read().isNull()) << path.toStdString();
}

// The pictures the program asks for by name today.
struct RequiredPicture
{
    // Becomes part of the test name, so it may hold only letters, digits and underscores and must
    // be unique in its table.
    const char *label;
    const char *fileName;
};

const RequiredPicture kRequired[] = {
    {"work", "kestrune_work_sculptural.jpg"},
    {"project", "kestrune_office.jpg"},
    {"media", "kestrune_media.jpg"},
    {"personal", "kestrune_home_2.jpg"},
    {"ai_tools", "kestrune_server_room.jpg"},
    {"lookup_default", "kestrune_work_focus.jpg"},
};

// Short names for the rows in test output.
void PrintTo(const RequiredPicture &row, std::ostream *os)
{
    *os << row.label;
}

class RequiredPictureTest : public ::testing::TestWithParam<RequiredPicture> {};

// Being in the list and being built are checked separately: a file left by an earlier build does
// not make up for a missing list line.
TEST_P(RequiredPictureTest, IsListedAndBuiltWithItsThumbnail)
{
    const QString name = QString::fromLatin1(GetParam().fileName);
    EXPECT_TRUE(listedNames().contains(name));
    expectJpegOfSize(generatedWallpapersDir() + QLatin1Char('/') + name, kPictureSize);
    expectJpegOfSize(thumbnailPath(generatedWallpapersDir(), name), kThumbnailSize);
}

INSTANTIATE_TEST_SUITE_P(GeneratedAssets, RequiredPictureTest, ::testing::ValuesIn(kRequired),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(GeneratedAssets, EveryListedPictureIsBuilt)
{
    const QStringList names = listedNames();
    // Without this an empty or unreadable list would let the loop pass with nothing checked.
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        expectJpegOfSize(generatedWallpapersDir() + QLatin1Char('/') + name, kPictureSize);
        expectJpegOfSize(thumbnailPath(generatedWallpapersDir(), name), kThumbnailSize);
    }
}

// Mean absolute difference per channel, 0..255.
double meanDifference(const QImage &a, const QImage &b)
{
    // The loops follow the size of a, so b must be at least as large. If the red channel differs
    // by 30 everywhere and the others agree, the result is 30 / 3 = 10.
    double total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return total / (3.0 * a.width() * a.height());
}

// The standard deviation of the grey values, found in one pass as the root of the mean square
// minus the squared mean. An even picture gives 0; one that is half black and half white gives
// sqrt(32512.5 - 16256.25) = 127.5.
double lightnessSpread(const QImage &image)
{
    double sum = 0;
    double squares = 0;
    const double count = double(image.width()) * image.height();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double v = qGray(image.pixel(x, y));
            sum += v;
            squares += v * v;
        }
    }
    const double mean = sum / count;
    return std::sqrt(squares / count - mean * mean);
}

// Each picture has shapes and light in it, and no two look alike.
TEST(GeneratedAssets, PicturesAreNeitherFlatNorAlike)
{
    const QStringList names = listedNames();
    std::vector<QImage> thumbs;
    for (const QString &name : names) {
        thumbs.emplace_back(thumbnailPath(generatedWallpapersDir(), name));
        // Must stop the test here: a null image has no pixels, and the spread would divide zero by
        // zero.
        ASSERT_FALSE(thumbs.back().isNull()) << name.toStdString();
        EXPECT_GT(lightnessSpread(thumbs.back()), 8.0) << name.toStdString();
    }
    for (std::size_t i = 0; i < thumbs.size(); ++i) {
        // Starting at i + 1 takes each pair once and never compares a picture with itself, which
        // would give 0. The thumbs are in the order of the names, so one index serves both in the
        // message.
        for (std::size_t j = i + 1; j < thumbs.size(); ++j)
            EXPECT_GT(meanDifference(thumbs[i], thumbs[j]), 12.0)
                << names[int(i)].toStdString() << " vs " << names[int(j)].toStdString();
    }
}

// Two runs give the same bytes, and the same bytes as the build's own run.
TEST(GeneratedAssets, GeneratorIsDeterministic)
{
    const QStringList lines = listLines();
    ASSERT_GE(lines.size(), 2);
    const QString listPath = makeTempDir(QStringLiteral("list")) + QStringLiteral("/wallpapers.txt");
    // Only the first two lines are painted, which keeps the runs short. The comparison with the
    // build's files below therefore also requires that a picture depends on its own line and not
    // on the rest of the list.
    ASSERT_TRUE(writeFile(listPath, (lines.mid(0, 2).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()));

    const QString first = makeTempDir(QStringLiteral("first"));
    const QString second = makeTempDir(QStringLiteral("second"));
    ASSERT_EQ(runGenerator(listPath, first).exitCode, 0);
    ASSERT_EQ(runGenerator(listPath, second).exitCode, 0);

    // listedNames() keeps the order of listLines(), so these are the names of the two lines
    // written above.
    for (const QString &name : listedNames().mid(0, 2)) {
        const QStringList relative{name, QStringLiteral("thumbs/") + QFileInfo(name).completeBaseName() + ".jpg"};
        for (const QString &file : relative) {
            const QByteArray one = readFile(first + QLatin1Char('/') + file);
            // Two empty reads would compare as equal, so the first one has to hold something
            // before the comparison means anything.
            ASSERT_FALSE(one.isEmpty()) << file.toStdString();
            EXPECT_EQ(one, readFile(second + QLatin1Char('/') + file)) << file.toStdString();
            EXPECT_EQ(one, readFile(generatedWallpapersDir() + QLatin1Char('/') + file)) << file.toStdString();
        }
    }
    // Only the pictures and their thumbnails: no temporary files left over.
    EXPECT_EQ(QDir(first).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QDir(first + QStringLiteral("/thumbs")).entryList(QDir::Files).size(), 2);
}

struct BadList
{
    const char *label;
    const char *text;
};

// Apart from the last, each row spoils one thing in an otherwise valid form: a .jpg name, a scene
// and four colours of six digits. The repeated name has a different scene the second time, so the
// name alone is enough to refuse it. A list with nothing but comments is an error as well, not an
// empty success.
const BadList kBadLists[] = {
    {"parent_folder", "../escaped.jpg folds #000000 #111111 #222222 #333333\n"},
    {"sub_folder", "sub/escaped.jpg folds #000000 #111111 #222222 #333333\n"},
    {"absolute", "/tmp/escaped.jpg folds #000000 #111111 #222222 #333333\n"},
    {"hidden", ".escaped.jpg folds #000000 #111111 #222222 #333333\n"},
    {"not_jpeg", "escaped.png folds #000000 #111111 #222222 #333333\n"},
    {"unknown_scene", "escaped.jpg spirals #000000 #111111 #222222 #333333\n"},
    {"short_colour", "escaped.jpg folds #00000 #111111 #222222 #333333\n"},
    {"named_colour", "escaped.jpg folds red #111111 #222222 #333333\n"},
    {"missing_colour", "escaped.jpg folds #000000 #111111 #222222\n"},
    {"listed_twice", "escaped.jpg folds #000000 #111111 #222222 #333333\n"
                     "escaped.jpg orbs #000000 #111111 #222222 #333333\n"},
    {"only_comments", "# nothing here\n\n"},
};

// Must stay in the namespace of BadList, because GoogleTest finds it by argument-dependent lookup.
void PrintTo(const BadList &row, std::ostream *os)
{
    *os << row.label;
}

class BadListTest : public ::testing::TestWithParam<BadList> {};

// A bad line fails the whole run before anything is written: a name is a
// path inside the output folder and must never reach outside it.
TEST_P(BadListTest, IsRefusedAndNothingIsWritten)
{
    const QString root = makeTempDir(QStringLiteral("bad"));
    const QString listPath = root + QStringLiteral("/wallpapers.txt");
    ASSERT_TRUE(writeFile(listPath, QByteArray(GetParam().text)));
    // Neither out nor out/wallpapers exists beforehand, so the generator would have to create
    // both, and any trace of them shows that it began to write.
    const QString outDir = root + QStringLiteral("/out/wallpapers");

    const RunResult result = runGenerator(listPath, outDir);
    EXPECT_EQ(result.exitCode, 2);
    // The message has to name the list file, so that a failed build points to the file to correct.
    EXPECT_TRUE(result.errors.contains(QStringLiteral("wallpapers.txt"))) << result.errors.toStdString();
    // Checking the upper folder also covers "../escaped.jpg", which would land in out/ beside the
    // wallpapers folder.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/out")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/escaped.jpg")));
}

INSTANTIATE_TEST_SUITE_P(GeneratedAssets, BadListTest, ::testing::ValuesIn(kBadLists),
                         [](const auto &info) { return std::string(info.param.label); });

TEST(GeneratedAssets, MissingListIsRefused)
{
    const QString root = makeTempDir(QStringLiteral("missing"));
    const RunResult result = runGenerator(root + QStringLiteral("/absent.txt"), root + QStringLiteral("/out"));
    // A list that cannot be read ends with the same exit code as a bad one, and again before the
    // output folder is made.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/out")));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
