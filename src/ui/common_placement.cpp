#include "ui/common.h"

#include "base/runtime.h"
#include "platform/native/win32/win32_window.h"
#include "ui/window_native_id.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QFileInfo>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace kestrune::ui {

namespace {

// A width or height this small was never set by the window itself.
constexpr int UNSET_EDGE = 100;
constexpr int DEFAULT_WIDTH = 600;
constexpr int DEFAULT_HEIGHT = 450;
constexpr int MIN_WIDTH_LIMIT = 360;
constexpr int MIN_HEIGHT_LIMIT = 320;
constexpr int SIDE_GAP = 10;
constexpr int WIDTH_RESERVE = 20;
constexpr int TOP_RESERVE = 66;
constexpr int BOTTOM_RESERVE = 44;
constexpr int NO_MAXIMUM = QWIDGETSIZE_MAX;

// Python-style floor halving, so a negative span (a window wider than a very
// small screen) still rounds the same way as a positive one.
int half_down(int value)
{
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

// The DWM attributes for a dark title bar: the current number first, then
// the one older Windows 10 builds read.
constexpr quint32 DWMWA_USE_IMMERSIVE_DARK_MODE = 20;
constexpr quint32 DWMWA_USE_IMMERSIVE_DARK_MODE_OLD = 19;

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

QRect _safe_window_geometry(const QSize &current, const QRect &available, int min_top_margin)
{
    const int ax = available.x();
    const int ay = available.y();
    const int aw = available.width();
    const int ah = available.height();

    int w = current.width() > UNSET_EDGE ? current.width() : DEFAULT_WIDTH;
    int h = current.height() > UNSET_EDGE ? current.height() : DEFAULT_HEIGHT;
    w = std::min(w, std::max(MIN_WIDTH_LIMIT, aw - WIDTH_RESERVE));
    h = std::min(h, std::max(MIN_HEIGHT_LIMIT, ah - TOP_RESERVE - BOTTOM_RESERVE));

    const int centred_x = ax + half_down(aw - w);
    const int x = std::max(ax + SIDE_GAP, std::min(centred_x, ax + aw - w - SIDE_GAP));

    const int centred_y = ay + half_down(ah - h);
    int y = 0;
    if (min_top_margin + h + BOTTOM_RESERVE <= ah) {
        y = std::max(ay + min_top_margin, centred_y);
    } else {
        const int y_max = std::max(ay + TOP_RESERVE, ay + ah - h - BOTTOM_RESERVE);
        y = std::max(ay + TOP_RESERVE, std::min(centred_y, y_max));
    }
    return QRect(x, y, w, h);
}

void center_window_safely(QWidget *widget, QWidget *parent, int min_top_margin)
{
    // The parent plays no part: dialogs always open on the primary screen,
    // where the user expects them, even when their parent lies elsewhere.
    Q_UNUSED(parent);
    if (!widget)
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);

    const QSize current = widget->size();
    const QRect geometry = _safe_window_geometry(current, available, min_top_margin);
    const int taken_w = current.width() > UNSET_EDGE ? current.width() : DEFAULT_WIDTH;
    const int taken_h = current.height() > UNSET_EDGE ? current.height() : DEFAULT_HEIGHT;
    const bool clamped = geometry.width() < taken_w || geometry.height() < taken_h;
    if (clamped) {
        // A window's own limits must not keep it larger than the screen.
        const int w = geometry.width();
        const int h = geometry.height();
        if (widget->minimumWidth() > w)
            widget->setMinimumWidth(w);
        if (widget->minimumHeight() > h)
            widget->setMinimumHeight(h);
        if (widget->maximumWidth() < NO_MAXIMUM && widget->maximumWidth() > w)
            widget->setMaximumWidth(w);
        if (widget->maximumHeight() < NO_MAXIMUM && widget->maximumHeight() > h)
            widget->setMaximumHeight(h);
    }
    widget->setGeometry(geometry);
}

void set_dark_title_bar(QWidget *widget)
{
    if (!widget)
        return;
    try {
        // Asking for the handle creates the native window now, on every
        // system, so the attribute lands before the first frame is drawn.
        const quintptr hwnd = native_window_id(widget);
        const auto api = platform::native::win32_window_api();
        const qint32 on = 1;
        // Results are of no use: a system that knows neither attribute
        // simply keeps its light title bar.
        api->dwm_set_window_attribute(hwnd, DWMWA_USE_IMMERSIVE_DARK_MODE, on);
        api->dwm_set_window_attribute(hwnd, DWMWA_USE_IMMERSIVE_DARK_MODE_OLD, on);
    } catch (...) {
        // A missing service must never stop a window from opening.
    }
}

QStringList _app_icon_folders()
{
    QStringList folders;
    if (const auto bundle = runtime::get_bundle_dir())
        folders << QDir(*bundle).filePath(QStringLiteral("assets"));
    if (const auto source_root = runtime::get_source_root())
        folders << QDir(*source_root).filePath(QStringLiteral("assets"));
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
