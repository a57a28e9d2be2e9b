// Draws every glyph of the icon set into one PNG sheet, so the artwork can
// be checked by eye: each glyph at 24 and 48 pixels with its key below, once
// light on a dark panel and once dark on a light panel, followed by the
// brand emblem at the sizes the program shows it.
//
// With --brand-assets <folder> it instead writes the brand pictures the
// program ships (the monogram and the logo) into that folder.
//
// Usage: kestrune_glyphsheet <sheet.png>
//        kestrune_glyphsheet --brand-assets <folder>

#include "ui/icons/icons.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextStream>

#include <string_view>

namespace {

constexpr int kColumns = 6;
constexpr int kCellWidth = 200;
constexpr int kCellHeight = 92;
constexpr int kMargin = 16;
constexpr int kHeader = 36;

// Colours and heading of one half of the sheet. glyphColor stays a string because drawCell hands
// it on to render_svg_pixmap, while the painter uses the other two colours directly.
struct Panel
{
    QColor background;
    QColor caption;
    QString glyphColor;
    QString title;
};

QString qs(std::string_view text)
{
    // The length goes along with the pointer because a string_view need not end in a zero byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int rows()
{
    // Division rounded up, so a partly filled last row still gets its height: 13 glyphs give (13 +
    // 5) / 6 = 3 rows.
    return static_cast<int>((kestrune::ui::SVG_PATHS.size() + kColumns - 1) / kColumns);
}

QSize panelSize()
{
    // drawPanel places its cells with the same constants, so size and layout move together. The
    // width is 6 * 200 + 2 * 16 = 1232.
    return {kColumns * kCellWidth + 2 * kMargin, kHeader + rows() * kCellHeight + kMargin};
}

void drawCell(QPainter &painter, const QRect &cell, const QString &key, const Panel &panel)
{
    painter.setPen(QColor(panel.caption.red(), panel.caption.green(), panel.caption.blue(), 40));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the rectangle's width and height, hence -3
    // against 2: the frame keeps two free pixels on all four sides of the cell.
    painter.drawRect(cell.adjusted(2, 2, -3, -3));

    const QPixmap large = kestrune::ui::render_svg_pixmap(key, panel.glyphColor, 48);
    const QPixmap small = kestrune::ui::render_svg_pixmap(key, panel.glyphColor, 24);
    const int top = cell.top() + 10;
    painter.drawPixmap(cell.left() + 40, top, large);
    // (48 - 24) / 2 = 12 puts the small glyph on the middle line of the large one.
    painter.drawPixmap(cell.left() + 120, top + 12, small);

    painter.setPen(panel.caption);
    painter.drawText(QRect(cell.left(), cell.bottom() - 26, cell.width(), 20), Qt::AlignCenter, key);
}

void drawPanel(QPainter &painter, const QPoint &origin, const Panel &panel)
{
    const QSize size = panelSize();
    painter.fillRect(QRect(origin, size), panel.background);
    painter.setPen(panel.caption);
    QFont title = painter.font();
    title.setBold(true);
    // The bold font is confined to this save and restore, so the keys that drawCell writes
    // afterwards appear in the painter's ordinary font.
    painter.save();
    painter.setFont(title);
    painter.drawText(QRect(origin.x() + kMargin, origin.y() + 8, size.width(), 22), Qt::AlignLeft | Qt::AlignVCenter,
                     panel.title);
    painter.restore();

    int index = 0;
    for (const kestrune::ui::SvgGlyph &glyph : kestrune::ui::SVG_PATHS) {
        // Cells fill row by row in array order: index 7 lands in column 1 of row 1, 216 right of
        // and 128 below the panel's origin.
        const QRect cell(origin.x() + kMargin + (index % kColumns) * kCellWidth,
                         origin.y() + kHeader + (index / kColumns) * kCellHeight, kCellWidth, kCellHeight);
        drawCell(painter, cell, qs(glyph.key), panel);
        ++index;
    }
}

void drawBrandStrip(QPainter &painter, const QRect &strip)
{
    painter.fillRect(strip, QColor("#0B1020"));
    int x = strip.left() + kMargin;
    const int baseline = strip.bottom() - 12;
    for (const int size : {16, 24, 48, 96}) {
        const QPixmap monogram = kestrune::ui::get_kestrune_monogram_pixmap(size, 2.0);
        // Subtracting the size stands all four monograms on one common bottom line.
        painter.drawPixmap(x, baseline - size, monogram);
        x += size + 24;
    }
    kestrune::ui::paint_kestrune_ribbon_k(painter, QRectF(x, strip.top() + 12, 200, 200), true);
    x += 224;
    // Half as high as its neighbour and 50 lower, so both are centred 112 below the strip's top.
    kestrune::ui::paint_kestrune_ribbon_k(painter, QRectF(x, strip.top() + 62, 200, 100), false);
    x += 224;
    painter.fillRect(QRect(x, strip.top() + 12, 200, 200), QColor("#F3F4F6"));
    kestrune::ui::paint_kestrune_ribbon_k(painter, QRectF(x + 20, strip.top() + 32, 160, 160), true);
}

int writeSheet(const QString &outPath)
{
    const Panel dark{QColor("#111827"), QColor("#D1D5DB"), QStringLiteral("#F3F4F6"),
                     QStringLiteral("#F3F4F6 on dark")};
    const Panel light{QColor("#F8FAFC"), QColor("#374151"), QStringLiteral("#1D4ED8"),
                      QStringLiteral("#1D4ED8 on light")};
    const QSize panel = panelSize();
    const int brandHeight = 236;
    QImage sheet(panel.width() * 2, panel.height() + brandHeight, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is saved; the monogram and logo below
        // are handled the same way.
        QPainter painter(&sheet);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        drawPanel(painter, QPoint(0, 0), dark);
        drawPanel(painter, QPoint(panel.width(), 0), light);
        drawBrandStrip(painter, QRect(0, panel.height(), sheet.width(), brandHeight));
    }
    // QImage::save picks the format from the file suffix, so an unknown suffix fails here just
    // like an unwritable path.
    if (!sheet.save(outPath)) {
        QTextStream(stderr) << "cannot write " << outPath << '\n';
        return 1;
    }
    return 0;
}

int writeBrandAssets(const QString &folder)
{
    QDir().mkpath(folder);

    QImage monogram(512, 512, QImage::Format_ARGB32_Premultiplied);
    monogram.fill(Qt::transparent);
    {
        QPainter painter(&monogram);
        kestrune::ui::paint_kestrune_ribbon_k(painter, QRectF(30, 30, 452, 452), true);
    }

    // The logo: the emblem beside the program's name, on a transparent ground.
    QImage logo(1200, 360, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    {
        QPainter painter(&logo);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        kestrune::ui::paint_kestrune_ribbon_k(painter, QRectF(24, 24, 312, 312), true);
        QFont font(QStringLiteral("DejaVu Sans"));
        // A size in pixels keeps the lettering independent of the screen's resolution. Qt
        // substitutes another font where this one is not installed, which changes the letter
        // shapes and widths.
        font.setPixelSize(150);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor("#1E3A8A"));
        painter.drawText(QRect(360, 0, 840, 360), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Kestrune"));
    }

    // The && stops at the first failure: when the monogram cannot be saved, the logo is not
    // written either.
    const bool ok = monogram.save(folder + QStringLiteral("/kestrune_k_monogram.png"))
                 && logo.save(folder + QStringLiteral("/kestrune_brand_logo.png"));
    if (!ok)
        QTextStream(stderr) << "cannot write the brand pictures into " << folder << '\n';
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Pixmaps and text need the application object, although no window is opened.
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments().mid(1);
    if (args.size() == 2 && args[0] == QStringLiteral("--brand-assets"))
        return writeBrandAssets(args[1]);
    // A lone --brand-assets without its folder must not become a sheet of that name, so it falls
    // through to the usage text. Exit code 2 means wrong arguments, 1 a failed write.
    if (args.size() == 1 && !args[0].startsWith(QStringLiteral("--")))
        return writeSheet(args[0]);
    QTextStream(stderr) << "usage: kestrune_glyphsheet <sheet.png> | --brand-assets <folder>\n";
    return 2;
}
