#include "ui/common.h"

#include "core/runtime.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kestrune::ui {

namespace {

// Kept for the whole run: every themed window asks for the icon, and after
// the first look-up that must cost no more than a null test.
QIcon &cached_app_icon()
{
    static QIcon icon;
    return icon;
}

// The brand letter as one closed outline inside the square (14, 16)-(50, 50)
// of the 64 x 64 tile; the shipped SVG draws the same outline.
QPainterPath brand_letter()
{
    QPainterPath path;
    path.moveTo(17, 16);
    path.lineTo(25, 16);
    path.lineTo(25, 30);
    path.lineTo(38, 16);
    path.lineTo(48, 16);
    path.lineTo(33, 32);
    path.lineTo(49, 50);
    path.lineTo(39, 50);
    path.lineTo(27.5, 36.5);
    path.lineTo(25, 39);
    path.lineTo(25, 50);
    path.lineTo(17, 50);
    path.closeSubpath();
    return path;
}

} // namespace

QStringList _app_icon_folders()
{
    QStringList folders;
    if (const auto bundle = runtime::get_bundle_dir())
        folders << QDir(*bundle).filePath(QStringLiteral("assets"));
    folders << QDir(runtime::get_source_root()).filePath(QStringLiteral("assets"));
    return folders;
}

std::optional<QString> _find_app_icon_file(const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const auto *name : {"kestrune_icon.ico", "kestrune_icon.png"}) {
            const QString candidate = dir.filePath(QString::fromLatin1(name));
            if (QFileInfo::exists(candidate))
                return candidate;
        }
    }
    return std::nullopt;
}

QPixmap _paint_fallback_app_icon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);

    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient gradient(0, 0, 64, 64);
    gradient.setColorAt(0.0, QColor(QStringLiteral("#1E2235")));
    gradient.setColorAt(1.0, QColor(QStringLiteral("#0A0D14")));
    painter.setBrush(gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 45), 1.5));
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 14, 14);

    painter.fillPath(brand_letter(), QColor(QStringLiteral("#38BDF8")));
    painter.end();
    return pixmap;
}

QIcon get_app_icon()
{
    QIcon &cache = cached_app_icon();
    if (!cache.isNull())
        return cache;

    if (const auto file = _find_app_icon_file(_app_icon_folders())) {
        // An unreadable file yields a null icon; it is handed out once and
        // the next call looks again, since a null icon counts as no cache.
        cache = QIcon(*file);
        return cache;
    }
    cache = QIcon(_paint_fallback_app_icon());
    return cache;
}

} // namespace kestrune::ui
