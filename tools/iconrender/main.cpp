// Renders the program's SVG icon into the PNG sizes of the icon theme at
// build time, so no picture that the SVG already describes is kept twice.
//
//   kestrune_iconrender <svg file> <output folder> <name> <size>...
//
// For every size it writes "<output folder>/<size>x<size>/apps/<name>.png",
// the layout of the hicolor theme. The output depends only on the SVG and
// this program, so a rebuild gives the same bytes.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>

namespace {

void report(const QString &message)
{
    std::fprintf(stderr, "kestrune_iconrender: %s\n", qPrintable(message));
}

QImage render(QSvgRenderer &svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    svg.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image;
}

// Written under a temporary name and renamed into place, so an interrupted
// build never leaves a half-written picture that looks up to date.
bool write_png(const QImage &image, const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).path())) {
        report(QStringLiteral("cannot create the folder of %1").arg(path));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        report(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        report(QStringLiteral("cannot encode %1: %2").arg(path, writer.errorString()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        report(QStringLiteral("cannot save %1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 5) {
        report(QStringLiteral("usage: kestrune_iconrender <svg file> <output folder> <name> <size>..."));
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QDir output(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    QSvgRenderer svg(source);
    if (!svg.isValid()) {
        report(QStringLiteral("%1 is not a picture the SVG renderer can draw").arg(source));
        return 1;
    }
    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || size < 8 || size > 1024) {
            report(QStringLiteral("%1 is not an icon size").arg(QString::fromLatin1(argv[i])));
            return 2;
        }
        const QString path =
            output.filePath(QStringLiteral("%1x%1/apps/%2.png").arg(QString::number(size), name));
        if (!write_png(render(svg, size), path))
            return 1;
    }
    return 0;
}
