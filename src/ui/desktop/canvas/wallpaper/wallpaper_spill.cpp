/*
 * Stores an image as a raw file and restores it with the same pixels, format and colour profile.
 * The layout is a tag, five little-endian 32-bit fields, the profile if there is one, then the
 * scan lines. The reader checks the header and the exact file length before it reads pixels, and
 * gives no value on a mismatch. Writer and reader must change together, as must the folder
 * template and the clean-up that recognises its names.
 */
#include "ui/desktop/canvas/wallpaper/wallpaper_spill.h"

#include <QColorSpace>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtEndian>

#include <array>
#include <cstring>

namespace kestrune::ui::desktop {

namespace {

constexpr char kSpillTag[8] = {'K', 'W', 'P', 'I', 'C', '1', '\n', '\0'};
// Width, height, pixel format, bytes per line, bytes of the colour profile.
constexpr qsizetype kSpillFields = 5;
// 8 bytes of tag and 5 fields of 4 bytes make 28.
constexpr qsizetype kSpillHeaderBytes = qsizetype(sizeof(kSpillTag)) + kSpillFields * 4;
const QString kSpillSuffix = QStringLiteral(".kwpic");
const QString kSpillFolderStem = QStringLiteral("wallpapers-");
// QTemporaryDir puts six characters in place of the Xs.
constexpr qsizetype kSpillFolderRandom = 6;

} // namespace

QString spill_parent()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
}

QString spill_folder_template()
{
    return kSpillFolderStem + QString(kSpillFolderRandom, QLatin1Char('X'));
}

// Call it before a spill folder is made below this parent: one in use matches the pattern as well
// and would be removed.
void remove_spill_leftovers(const QString &parent)
{
    if (parent.isEmpty())
        return;
    const QDir dir(parent);
    const QStringList names =
        dir.entryList({kSpillFolderStem + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : names) {
        // The stem has 11 characters, so only names of 17 match; "wallpapers-old", with 14, is
        // left alone.
        if (name.size() == kSpillFolderStem.size() + kSpillFolderRandom)
            QDir(dir.filePath(name)).removeRecursively();
    }
}

QString spilled_picture_name(const PictureKey &key)
{
    const auto &[path, mtime, w, h] = key;
    // 17 significant digits tell any two doubles apart, so a changed file time gives another name.
    // The line breaks keep 1 and 23 from reading like 12 and 3.
    const QByteArray text = path.toUtf8() + '\n' + QByteArray::number(mtime, 'g', 17) + '\n' + QByteArray::number(w)
                            + '\n' + QByteArray::number(h);
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex()) + kSpillSuffix;
}

bool can_spill(const QImage &image)
{
    // Only what the lines and the profile give back whole: no colour table,
    // one pixel per pixel.
    return !image.isNull() && image.colorCount() == 0 && image.devicePixelRatio() == 1.0;
}

bool write_spilled_picture(const QString &file, const QImage &image)
{
    if (!can_spill(image))
        return false;
    // Without a valid colour space the profile is empty, its size is stored as 0, and the reader
    // sets none.
    const QByteArray profile = image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();
    // Includes the padding Qt adds to align lines to 4 bytes: a 24-bit image 5 pixels wide has 15
    // bytes of pixels but a line of 16.
    const qsizetype line = image.bytesPerLine();
    QByteArray header(kSpillHeaderBytes, Qt::Uninitialized);
    std::memcpy(header.data(), kSpillTag, sizeof(kSpillTag));
    const std::array<qint32, kSpillFields> fields{image.width(), image.height(), qint32(image.format()), qint32(line),
                                             qint32(profile.size())};
    for (qsizetype index = 0; index < kSpillFields; ++index)
        qToLittleEndian(fields[size_t(index)], header.data() + sizeof(kSpillTag) + index * 4);
    // Made readable by its owner only. A write cut short leaves a file the
    // read refuses by its size.
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    bool written = out.write(header) == header.size() && out.write(profile) == profile.size();
    for (int y = 0; written && y < image.height(); ++y)
        written = out.write(reinterpret_cast<const char *>(image.constScanLine(y)), line) == line;
    // Closing flushes what is still buffered, so a disk that fills at the end shows up in error()
    // only after this.
    out.close();
    if (!written || out.error() != QFileDevice::NoError) {
        out.remove();
        return false;
    }
    return true;
}

std::optional<QImage> read_spilled_picture(const QString &file, const QSize &size)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = in.read(kSpillHeaderBytes);
    if (header.size() != kSpillHeaderBytes || std::memcmp(header.constData(), kSpillTag, sizeof(kSpillTag)) != 0)
        return std::nullopt;
    std::array<qint32, kSpillFields> fields{};
    for (qsizetype index = 0; index < kSpillFields; ++index)
        fields[size_t(index)] = qFromLittleEndian<qint32>(header.constData() + sizeof(kSpillTag) + index * 4);
    const auto [w, h, format, line, profile_size] = fields;
    // The format is checked before it is cast to the enum, and the size must be the one in the
    // caller's key.
    if (QSize(w, h) != size || format <= QImage::Format_Invalid || format >= QImage::NImageFormats || profile_size < 0)
        return std::nullopt;
    QImage image(w, h, QImage::Format(format));
    // At 1920 x 1080 with 4 bytes a pixel and no profile, the file must have 28 + 7680 * 1080 =
    // 8294428 bytes. The product is taken in 64 bits so that it cannot overflow.
    if (image.isNull() || image.bytesPerLine() != line
        || in.size() != kSpillHeaderBytes + qint64(profile_size) + qint64(line) * h)
        return std::nullopt;
    if (profile_size > 0) {
        const QByteArray profile = in.read(profile_size);
        if (profile.size() != profile_size)
            return std::nullopt;
        // This only labels the image; the pixel values are not converted.
        image.setColorSpace(QColorSpace::fromIccProfile(profile));
    }
    for (int y = 0; y < h; ++y) {
        if (in.read(reinterpret_cast<char *>(image.scanLine(y)), line) != line)
            return std::nullopt;
    }
    return image;
}

} // namespace kestrune::ui::desktop
