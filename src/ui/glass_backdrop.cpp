/*
 * Captures the pixels behind a glass surface and derives from them a light or dark verdict and
 * softened, recoloured images. The two free functions at the end build a Backdrop, one from the
 * visible canvas widget and one from an X11 screen grab, both at one pixel per logical pixel. The
 * raw image is fixed at construction, so the const methods compute each result on first request
 * and keep it in mutable members that are never invalidated. Those members are filled without a
 * lock, so calls on one Backdrop must not overlap between threads.
 */
#include "ui/glass_backdrop.h"

#include "ui/liquid_glass.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QRectF>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <functional>

namespace kestrune::ui {

namespace {

quint64 next_serial()
{
    static std::atomic<quint64> counter{0};
    // Pre-increment makes the first serial 1; the atomic keeps serials distinct when backdrops are
    // built on several threads.
    return ++counter;
}

// Mean BT.601 luma of an image, 0..1.
double luminance(const QImage &image)
{
    if (image.isNull())
        return 0.0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0.0;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            sum += 0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]);
    }
    // The weights add up to 1, so a white pixel contributes 255 and an all-white image gives
    // exactly the upper end, 1.0.
    return sum / (255.0 * rgb.width() * rgb.height());
}

QImage scaled(const QImage &image, int w, int h)
{
    // Callers pass quotients such as 8 / 10, which is 0; without the lower bound the result would
    // be a null image.
    return image.scaled(std::max(1, w), std::max(1, h), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage recolored(const QImage &small, const std::function<QColor(const QColor &)> &pixel)
{
    QImage out = small.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            line[x] = pixel(QColor::fromRgb(line[x])).rgb();
    }
    return out;
}

// Light glass whitens what lies behind it; dark glass deepens it and lifts
// its saturation so colour still shows through.
QColor light_pixel(const QColor &c)
{
    // Greys report a hue of -1, replaced here by 0; their saturation is 0, so the hue doesn't
    // show. Value is squeezed into 0.55 to 1.0: black becomes 0.55 and white stays 1.0.
    return QColor::fromHsvF(c.hsvHueF() < 0 ? 0 : c.hsvHueF(), c.hsvSaturationF() * 0.6,
                            std::min(1.0f, 0.55f + c.valueF() * 0.45f));
}

QColor dark_pixel(const QColor &c)
{
    // Saturation 0.8 would become 1.08, hence the cap; full value drops to 0.45.
    return QColor::fromHsvF(c.hsvHueF() < 0 ? 0 : c.hsvHueF(), std::min(1.0f, c.hsvSaturationF() * 1.35f),
                            c.valueF() * 0.45f);
}

QColor shadow_pixel(const QColor &c)
{
    return QColor::fromHsvF(c.hsvHueF() < 0 ? 0 : c.hsvHueF(), std::min(1.0f, c.hsvSaturationF() * 1.2f),
                            c.valueF() * 0.25f);
}

bool is_canvas(const QWidget *widget)
{
    const QByteArray name(widget->metaObject()->className());
    // The "::" in the suffix accepts the class in any namespace but rejects a longer name that
    // merely ends the same way.
    return name == "KestruneCanvas" || name.endsWith("::KestruneCanvas");
}

QScreen *screen_for(const QRect &global_rect)
{
    if (QScreen *screen = QGuiApplication::screenAt(global_rect.center()))
        return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

Backdrop::Backdrop(const QImage &raw)
    : m_serial(next_serial())
    , m_raw(raw.convertToFormat(QImage::Format_RGB32))
{
}

Backdrop::~Backdrop() = default;

QRect Backdrop::clipped(const QRectF &rect) const
{
    // Rounds outward to whole pixels, so 0.5 to 9.5 covers 0 to 10; a rectangle wholly outside
    // becomes empty.
    return rect.toAlignedRect().intersected(m_raw.rect());
}

Backdrop::Key Backdrop::key_of(const QRect &rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

double Backdrop::_rect_lum(const QRectF &rect) const
{
    const QRect r = clipped(rect);
    const Key key = key_of(r);
    if (const auto it = m_lums.find(key); it != m_lums.end())
        return it->second;
    // The empty case must not reach copy(), which takes a null rectangle to mean the whole image.
    const double lum = r.isEmpty() ? 0.0 : luminance(m_raw.copy(r));
    m_lums.emplace(key, lum);
    return lum;
}

bool Backdrop::is_light(const QRectF &rect) const
{
    return _rect_lum(rect) > LIGHT_ABOVE;
}

std::pair<QImage, double> Backdrop::body(const QRectF &rect) const
{
    const QRect r = clipped(rect);
    const Key key = key_of(r);
    if (const auto it = m_bodies.find(key); it != m_bodies.end())
        return it->second;
    const int w = std::max(1, r.width());
    const int h = std::max(1, r.height());
    const QImage source = r.isEmpty() ? QImage(1, 1, QImage::Format_RGB32) : m_raw.copy(r);
    // A 300 x 40 area shrinks to 30 x 4, and no side exceeds 48, which bounds the per-pixel
    // recolouring and discards fine detail.
    const QImage small = scaled(source, std::min(48, w / 10), std::min(48, h / 10));
    const double lum = luminance(small);
    const QImage tinted = recolored(small, lum > LIGHT_ABOVE ? light_pixel : dark_pixel);
    // Two smooth enlargements read as a blur without a blur pass.
    std::pair<QImage, double> result{scaled(scaled(tinted, w / 4, h / 4), w, h), lum};
    m_bodies.emplace(key, result);
    return result;
}

QImage Backdrop::deep() const
{
    // A null image marks the result as not built yet.
    if (m_deep.isNull()) {
        const int w = m_raw.width();
        const int h = m_raw.height();
        const QImage small = scaled(m_raw, std::min(48, w / 8), std::min(48, h / 8));
        m_deep = scaled(recolored(small, shadow_pixel), w, h);
    }
    return m_deep;
}

std::shared_ptr<Backdrop> desktop_backdrop(const QRect &global_rect)
{
    // Listing top-level widgets needs a full QApplication; a missing or non-widget application
    // ends here.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) || global_rect.isEmpty())
        return nullptr;
    const auto windows = QApplication::topLevelWidgets();
    const auto canvas = std::find_if(windows.cbegin(), windows.cend(),
                                     [](const QWidget *w) { return w->isVisible() && is_canvas(w); });
    if (canvas == windows.cend())
        return nullptr;
    // The canvas draws the wallpaper; what lies beyond it stays black, which
    // counts as dark.
    QImage image(global_rect.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    const QRect canvasArea = (*canvas)->geometry();
    const QRect overlap = canvasArea.intersected(global_rect);
    if (!overlap.isEmpty()) {
        // grab() takes widget coordinates, while the target is relative to the requested area.
        // With the canvas at (100, 50) and an area starting at (80, 60), the overlap starts at
        // (100, 60), is grabbed from (0, 10) and painted at (20, 0).
        const QPixmap part = (*canvas)->grab(overlap.translated(-canvasArea.topLeft()));
        QPainter painter(&image);
        painter.drawPixmap(QRect(overlap.topLeft() - global_rect.topLeft(), overlap.size()), part);
    }
    return std::make_shared<Backdrop>(image);
}

std::shared_ptr<Backdrop> screen_backdrop(const QRect &global_rect)
{
    // X11 lets every client read the screen; other platforms ask the user
    // first, which a popup must never trigger.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || global_rect.isEmpty())
        return nullptr;
    QScreen *screen = screen_for(global_rect);
    if (!screen)
        return nullptr;
    // The grab is relative to its screen: on a screen starting at x = 1920, global x = 2000
    // becomes 80.
    const QPoint local = global_rect.topLeft() - screen->geometry().topLeft();
    const QPixmap grab = screen->grabWindow(0, local.x(), local.y(), global_rect.width(), global_rect.height());
    if (grab.isNull())
        return nullptr;
    // At pixel ratio 2 the grab of a 200 x 100 area can hold 400 x 200 pixels; scaling restores
    // the one-to-one match with logical coordinates that clipping relies on.
    return std::make_shared<Backdrop>(
        grab.toImage().scaled(global_rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace kestrune::ui
