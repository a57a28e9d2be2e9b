// Pictures that wait on disk: the file keeps every pixel and the colour
// profile, refuses what it cannot give back, and the picture tables take a
// waiting picture back from it as from memory, in a folder only the user may
// enter and that goes with the tables.

#include "support/test_env.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_picture_tables.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_spill.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::desktop::PictureKey;
using ui::desktop::WallpaperPictureTables;

// Gives each channel its own rule, so a swapped channel, a shifted row or a wrong line length
// shows up as unequal pixels. Pixel (3, 2) gets red 111, green 22 and blue 5; its alpha is 15 in
// ARGB32 and 255 in the other formats.
QImage pattern(int w, int h, QImage::Format format)
{
    QImage image(w, h, format);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba((x * 37) & 255, (y * 11) & 255, (x + y) & 255, format == QImage::Format_ARGB32 ? (x * 5) & 255 : 255));
    }
    return image;
}

// The second field is fixed, so keys made here differ only by path and size. A test that needs
// another value there builds its PictureKey by hand.
PictureKey key_of(const QString &path, int w, int h)
{
    return PictureKey{path, 1000.25, w, h};
}

class WallpaperSpill : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = makeTempDir(QStringLiteral("wallpaper-spill")); }

    // Only joins the path and creates nothing, so a test can also name a file that must stay
    // absent or a folder the tables are to make.
    QString file(const QString &name) const { return m_dir + u'/' + name; }

    QString m_dir;
};

TEST_F(WallpaperSpill, APictureComesBackAsItWent)
{
    struct Row
    {
        const char *label;
        QImage image;
    };
    // Setting the colour space only tags the image and converts no pixels. This row therefore has
    // the same pixels as the first one and differs in the profile alone.
    QImage profiled = pattern(33, 7, QImage::Format_RGB888);
    profiled.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    // QImage pads each line to a multiple of four bytes: 33 pixels of three bytes are 99, stored
    // as 100. The odd width brings that padding into play.
    const Row rows[] = {
        {"three bytes a pixel, odd width", pattern(33, 7, QImage::Format_RGB888)},
        {"with alpha", pattern(16, 9, QImage::Format_ARGB32)},
        {"with a colour profile", profiled},
    };
    for (const Row &row : rows) {
        const QString path = file(QString::fromLatin1(row.label));
        ASSERT_TRUE(ui::desktop::write_spilled_picture(path, row.image)) << row.label;
        const std::optional<QImage> back = ui::desktop::read_spilled_picture(path, row.image.size());
        ASSERT_TRUE(back.has_value()) << row.label;
        EXPECT_EQ(*back, row.image) << row.label;
        EXPECT_EQ(back->format(), row.image.format()) << row.label;
        EXPECT_EQ(back->colorSpace(), row.image.colorSpace()) << row.label;
        // No row is 33 by 8, so this size is wrong for each of them and the read has to come back
        // empty instead of fitting the pixels to it.
        EXPECT_FALSE(ui::desktop::read_spilled_picture(path, QSize(33, 8)).has_value()) << "another size: " << row.label;
    }
}

TEST_F(WallpaperSpill, WhatCannotComeBackWholeIsNotWrittenOrRead)
{
    // The pixels stay unset because nothing reads them: the write is expected to refuse the image.
    QImage indexed(8, 8, QImage::Format_Indexed8);
    indexed.setColorCount(2);
    QImage scaled = pattern(8, 8, QImage::Format_RGB888);
    scaled.setDevicePixelRatio(2.0);
    EXPECT_FALSE(ui::desktop::write_spilled_picture(file("indexed"), indexed));
    EXPECT_FALSE(ui::desktop::write_spilled_picture(file("scaled"), scaled));
    // A refused write must not leave a file behind under that name either.
    EXPECT_FALSE(QFileInfo::exists(file("indexed")));

    const QImage image = pattern(8, 8, QImage::Format_RGB888);
    ASSERT_TRUE(ui::desktop::write_spilled_picture(file("whole"), image));
    QFile whole(file("whole"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    // The bytes of a good file are the base for the damaged ones, so each has one known thing
    // wrong and the rest of the layout needs no copy here.
    const QByteArray bytes = whole.readAll();
    struct Damage
    {
        const char *label;
        QByteArray bytes;
    };
    // One byte less and one byte more both have to fail, so the length must match exactly. The tag
    // row swaps the first four bytes and keeps the length, which leaves the tag as the only reason
    // to refuse it.
    const Damage damaged[] = {
        {"cut short", bytes.left(bytes.size() - 1)},
        {"one byte more", bytes + 'x'},
        {"another tag", QByteArray("JPEG") + bytes.mid(4)},
        {"empty", QByteArray()},
    };
    for (const Damage &row : damaged) {
        QFile out(file(QString::fromLatin1(row.label)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(row.bytes);
        // Closing flushes the buffered bytes; without it the read below could meet a shorter file
        // than the row describes.
        out.close();
        EXPECT_FALSE(ui::desktop::read_spilled_picture(out.fileName(), image.size()).has_value()) << row.label;
    }
    EXPECT_FALSE(ui::desktop::read_spilled_picture(file("absent"), image.size()).has_value());
}

TEST(WallpaperSpillNames, EachKeyHasItsOwnName)
{
    const QString name = ui::desktop::spilled_picture_name(key_of("/w/a.jpg", 1280, 800));
    // The same key has to give the same name each time, because the file is found again by working
    // its name out from the key.
    EXPECT_EQ(name, ui::desktop::spilled_picture_name(key_of("/w/a.jpg", 1280, 800)));
    EXPECT_NE(name, ui::desktop::spilled_picture_name(key_of("/w/a.jpg", 1920, 1080)));
    EXPECT_NE(name, ui::desktop::spilled_picture_name(key_of("/w/b.jpg", 1280, 800)));
    // 1000.25 and 1000.5 share the whole part 1000, so a name built from the rounded-down number
    // would fail here.
    EXPECT_NE(name, ui::desktop::spilled_picture_name(PictureKey{"/w/a.jpg", 1000.5, 1280, 800}));
    // No part of the picture's own path shows in the name.
    EXPECT_FALSE(ui::desktop::spilled_picture_name(key_of("/w/../../etc/a.jpg", 8, 8)).contains(u'/'));
    EXPECT_FALSE(name.contains(QStringLiteral("a.jpg")));
}

TEST_F(WallpaperSpill, AWaitingPictureIsTakenBackFromItsFile)
{
    const PictureKey key = key_of("/w/a.jpg", 40, 30);
    const QImage image = pattern(40, 30, QImage::Format_RGB888);
    // Both paths are declared outside the block so that they can still be checked once the tables
    // are destroyed.
    QString folder;
    QString on_disk;
    {
        WallpaperPictureTables tables;
        tables.set_spill_parent(file("cache"));
        tables.put_waiting(key, image);
        folder = tables.spill_folder();
        // A folder that is not empty tells that the picture went to disk; the fallback to memory
        // leaves it empty.
        ASSERT_FALSE(folder.isEmpty());
        EXPECT_TRUE(folder.startsWith(file("cache/"))) << folder.toStdString();
        on_disk = folder + u'/' + ui::desktop::spilled_picture_name(key);
        EXPECT_TRUE(QFileInfo::exists(on_disk));
        // With its pixels on disk the picture still counts as held and prewarmed, so callers need
        // not know where it waits.
        EXPECT_TRUE(tables.holds(key));
        EXPECT_TRUE(tables.is_prewarmed(key));
        EXPECT_EQ(tables.prewarmed_keys(), QList<PictureKey>{key});

        const std::optional<QImage> taken = tables.take_prewarmed(key);
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(*taken, image);
        EXPECT_FALSE(tables.holds(key));
        EXPECT_FALSE(QFileInfo::exists(on_disk)) << "in memory again, the file goes";

        tables.put_waiting(key_of("/w/b.jpg", 40, 30), image);
        // One file means that the first picture's file is gone and the second went into the same
        // folder, which outlives a take.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
    }
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the folder goes with the tables";
}

TEST_F(WallpaperSpill, OnlyTheOwnerMayEnterTheFolderOrReadItsFiles)
{
    WallpaperPictureTables tables;
    tables.set_spill_parent(file("cache"));
    const PictureKey key = key_of("/w/a.jpg", 8, 8);
    tables.put_waiting(key, pattern(8, 8, QImage::Format_RGB888));
    // All six rights of group and others. Masking the permissions with them must leave nothing,
    // for the folder and for the file inside it.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther
                                            | QFileDevice::ExeOther;
    const QString folder = tables.spill_folder();
    ASSERT_FALSE(folder.isEmpty());
    const QString on_disk = folder + u'/' + ui::desktop::spilled_picture_name(key);
    for (const QString &path : {folder, on_disk}) {
        const QFileInfo info(path);
        ASSERT_TRUE(info.exists()) << path.toStdString();
        EXPECT_EQ(info.permissions() & others, QFileDevice::Permissions()) << path.toStdString();
        EXPECT_TRUE(info.permissions() & QFileDevice::ReadOwner) << path.toStdString();
    }
}

TEST_F(WallpaperSpill, WithoutAFolderOrAFileAWaitingPictureStaysInMemory)
{
    const PictureKey key = key_of("/w/a.jpg", 4, 4);
    QImage indexed(4, 4, QImage::Format_Indexed8);
    // The one colour and the fill give every pixel a defined value, since this image is compared
    // after it comes back.
    indexed.setColorCount(1);
    indexed.fill(0);
    struct Row
    {
        const char *label;
        QString folder;
        QImage image;
    };
    // The second parent lies below a plain file, which is created before the loop, so no folder
    // can be made there. The third parent is usable and only the picture is refused.
    const Row rows[] = {
        {"no folder", QString(), pattern(4, 4, QImage::Format_RGB888)},
        {"folder cannot be made", file("plain-file/cache"), pattern(4, 4, QImage::Format_RGB888)},
        {"picture the file cannot hold", file("cache"), indexed},
    };
    QFile plain(file("plain-file"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    for (const Row &row : rows) {
        WallpaperPictureTables tables;
        tables.set_spill_parent(row.folder);
        tables.put_waiting(key, row.image);
        EXPECT_TRUE(tables.spill_folder().isEmpty()) << row.label;
        // An empty optional is unequal to any image, so this also fails when the picture was
        // dropped.
        EXPECT_EQ(tables.take_prewarmed(key), row.image) << row.label;
    }
}

TEST_F(WallpaperSpill, OnlyLeftSpillFoldersAreSweptAway)
{
    const QString parent = file("cache");
    // The two swept names have six characters after the dash, while "keep" has four and stays. The
    // path with "inner" creates both levels, so a folder with something in it has to go as well.
    for (const char *name : {"wallpapers-a1B2c3", "wallpapers-keep", "thumbnails", "wallpapers-Zz9yY8/inner"})
        ASSERT_TRUE(QDir().mkpath(parent + u'/' + QString::fromLatin1(name)));
    QFile inside(parent + QStringLiteral("/wallpapers-a1B2c3/left.kwpic"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    // This name has the shape of a spill folder but belongs to a plain file, which the sweep must
    // leave alone.
    QFile plain(parent + QStringLiteral("/wallpapers-f1le00"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    ui::desktop::remove_spill_leftovers(parent);
    QStringList left = QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    left.sort();
    EXPECT_EQ(left, (QStringList{"thumbnails", "wallpapers-f1le00", "wallpapers-keep"}));

    // A folder the tables make is one the sweep takes.
    {
        WallpaperPictureTables tables;
        tables.set_spill_parent(parent);
        tables.put_waiting(key_of("/w/a.jpg", 4, 4), pattern(4, 4, QImage::Format_RGB888));
        ASSERT_FALSE(tables.spill_folder().isEmpty());
        // The tables are still alive here, and the sweep takes their folder all the same. It must
        // not run on a parent whose tables still need their files.
        ui::desktop::remove_spill_leftovers(parent);
        EXPECT_FALSE(QFileInfo::exists(tables.spill_folder()));
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
