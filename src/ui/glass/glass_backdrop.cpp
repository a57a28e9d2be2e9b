#include "ui/glass/glass_backdrop.h"

#include "base/models.h"
#include "platform/mac/glass_sources.h"
#include "ui/glass/glass_color.h"
#include "ui/glass/glass_sheet.h"
#include "ui/glass/liquid_glass.h"

#include <QApplication>
#include <QColor>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>

namespace kestrune::ui {

namespace {

// The colour of the canvas without a workspace, and of any colour
// wallpaper whose value names no colour.
constexpr auto kFallbackWallpaper = "#0D0F18";
// Shrinking a body never goes below a tenth of the rectangle nor above this.
constexpr int kBodyMaxSmall = 48;

quint64 next_serial()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

// A tenth (body) or an eighth (deep image) of a side, 1..48.
int shrunk_side(int side, int divisor)
{
    return std::min(kBodyMaxSmall, std::max(1, side / divisor));
}

QScreen *screen_for(const QRect &global_rect)
{
    if (QScreen *screen = QGuiApplication::screenAt(global_rect.center()))
        return screen;
    return QGuiApplication::primaryScreen();
}

SystemWallpaperMemo &wallpaper_memo()
{
    static SystemWallpaperMemo memo;
    return memo;
}

// What a canvas that offers nothing of its own reads as: no workspace, no
// wallpaper pixmap.
class NoCanvasSource final : public CanvasGlassSource
{
public:
    const core::Workspace *glass_active_workspace() const override { return nullptr; }
    QPixmap glass_cached_pixmap() const override { return {}; }
    QString glass_cached_pixmap_path() const override { return {}; }
};

// The centred part of `wall` that covers sw x sh.
QImage cover_crop(const QImage &wall, int sw, int sh)
{
    const QImage img = wall.scaled(sw, sh, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const int x = std::max(0, (img.width() - sw) / 2);
    const int y = std::max(0, (img.height() - sh) / 2);
    return img.copy(x, y, std::min(sw, img.width()), std::min(sh, img.height()));
}

// What an image made from a sheet depends on besides the sheet: the part
// of the sheet it is cut from, its tone and the sizes it passes through.
// Backdrops at nearby places cut the same part of the small sheet, so a
// dock that moves or is shown again gets the same images, and the glass
// layers drawn from them (keyed on the images) are kept too.
struct SheetCut
{
    int tone = 0; // 0 deep, 1 light, 2 dark
    QRect part;
    QSize through;
    QSize size;
    int veil = 0;

    bool operator==(const SheetCut &other) const = default;
};

struct KeptCut
{
    std::weak_ptr<const WallpaperGlass> sheet;
    SheetCut cut;
    QImage image;
};

// A body and a deep image for each of a few surfaces; the largest are
// about half a megabyte.
constexpr std::size_t kKeptCuts = 8;

std::deque<KeptCut> &kept_cuts()
{
    static std::deque<KeptCut> kept;
    return kept;
}

QImage cut_of(const std::shared_ptr<const WallpaperGlass> &sheet, const SheetCut &cut,
              const std::function<QImage()> &make)
{
    auto &kept = kept_cuts();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        // A sheet that has gone leaves an expired pointer, never a match.
        if (it->cut == cut && it->sheet.lock() == sheet) {
            KeptCut hit = *it;
            kept.erase(it);
            kept.push_front(hit);
            return hit.image;
        }
    }
    QImage image = make();
    kept.push_front({sheet, cut, image});
    while (kept.size() > kKeptCuts)
        kept.pop_back();
    return image;
}

} // namespace

BodyPlan _body_plan(const QRect &clipped)
{
    const int w = std::max(1, clipped.width());
    const int h = std::max(1, clipped.height());
    // The rim of what lies behind must not tint the middle of the glass.
    const int mx = std::min(6, w / 10);
    const int my = std::min(4, h / 10);
    return {clipped.adjusted(mx, my, -mx, -my), QSize(shrunk_side(w, 10), shrunk_side(h, 10)),
            QSize(std::max(1, w / 4), std::max(1, h / 4)), QSize(w, h)};
}

QSize _deep_small_size(const QSize &size)
{
    return {shrunk_side(size.width(), 8), shrunk_side(size.height(), 8)};
}

namespace {

// Two smooth enlargements, through a quarter of the size, read as a blur
// without a blur pass.
QImage enlarged(const QImage &small, const BodyPlan &plan)
{
    return _scaled(_scaled(small, plan.through.width(), plan.through.height()), plan.size.width(),
                   plan.size.height());
}

} // namespace

// ---- Backdrop over an image of its own ------------------------------------

Backdrop::Backdrop(const QImage &raw)
    : m_serial(next_serial())
    , m_size(raw.size())
    , m_raw(raw.convertToFormat(QImage::Format_RGB32))
{
}

Backdrop::Backdrop(const QSize &size)
    : m_serial(next_serial())
    , m_size(size)
{
}

Backdrop::~Backdrop() = default;

QRect Backdrop::clipped(const QRectF &rect, const QRect &bounds) const
{
    return rect.toAlignedRect().intersected(bounds);
}

Backdrop::Key Backdrop::key_of(const QRect &rect)
{
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

double Backdrop::_rect_lum(const QRectF &rect) const
{
    const QRect r = clipped(rect, m_raw.rect());
    const Key key = key_of(r);
    if (const auto it = m_lums.find(key); it != m_lums.end())
        return it->second;
    const double lum = r.isEmpty() ? 0.0 : _luminance(m_raw.copy(r));
    m_lums.emplace(key, lum);
    return lum;
}

bool Backdrop::is_light(const QRectF &rect) const
{
    return _rect_lum(rect) > LIGHT_ABOVE;
}

std::pair<QImage, double> Backdrop::body(const QRectF &rect) const
{
    const QRect r = clipped(rect, m_raw.rect());
    const Key key = key_of(r);
    if (const auto it = m_bodies.find(key); it != m_bodies.end())
        return it->second;
    const BodyPlan plan = _body_plan(r);
    // A rectangle that clips to nothing copies what Qt's copy gives for it
    // (the whole image for the null rectangle); callers never ask for one.
    QImage small = _scaled(m_raw.copy(plan.inner), plan.small.width(), plan.small.height());
    if (small.isNull()) {
        small = QImage(1, 1, QImage::Format_RGB32);
        small.fill(Qt::black);
    }
    const double lum = _luminance(small);
    // The body's own measure answers is_light from now on.
    m_lums[key] = lum;
    QImage out;
    if (lum > LIGHT_ABOVE) {
        out = _recolor(small, _light_pixel);
    } else {
        const double shade = _dark_shade(lum);
        out = _recolor(small, [shade](double hh, double s, double v) {
            return QColor::fromHsvF(float(hh), float(std::min(1.0, s * 1.35)), float(_dark_value(v, shade)));
        });
    }
    auto result = std::pair{enlarged(out, plan), lum};
    m_bodies.emplace(key, result);
    return result;
}

QImage Backdrop::deep() const
{
    if (m_deep.isNull()) {
        const QSize small = _deep_small_size(m_raw.size());
        m_deep = _scaled(_recolor(_scaled(m_raw, small.width(), small.height()), _shadow_pixel), m_raw.width(),
                         m_raw.height());
    }
    return m_deep;
}

// ---- Backdrop over a wallpaper sheet ---------------------------------------

CroppedBackdrop::CroppedBackdrop(std::shared_ptr<const WallpaperGlass> sheet, const QPoint &origin, const QSize &size)
    : Backdrop(QSize(std::max(1, size.width()), std::max(1, size.height())))
    , m_sheet(std::move(sheet))
    , m_origin(origin)
{
}

QRect CroppedBackdrop::local_bounds() const
{
    return {QPoint(0, 0), size()};
}

QRect CroppedBackdrop::_full_rect(const QRect &local_rect) const
{
    return {m_origin.x() + local_rect.x(), m_origin.y() + local_rect.y(), std::max(1, local_rect.width()),
            std::max(1, local_rect.height())};
}

double CroppedBackdrop::_rect_lum(const QRectF &rect) const
{
    const QRect r = clipped(rect, local_bounds());
    const Key key = key_of(r);
    if (const auto it = m_lums.find(key); it != m_lums.end())
        return it->second;
    // Never empty: the mapped rectangle always holds at least one pixel.
    const double lum = _luminance(m_sheet->raw_small.copy(m_sheet->map_rect(_full_rect(r))));
    m_lums.emplace(key, lum);
    return lum;
}

bool CroppedBackdrop::is_light(const QRectF &rect) const
{
    return _rect_lum(rect) > LIGHT_ABOVE;
}

std::pair<QImage, double> CroppedBackdrop::body(const QRectF &rect) const
{
    const QRect r = clipped(rect, local_bounds());
    const Key key = key_of(r);
    if (const auto it = m_bodies.find(key); it != m_bodies.end())
        return it->second;
    const BodyPlan plan = _body_plan(r);
    const double lum = _rect_lum(rect);
    const bool light = lum > LIGHT_ABOVE;
    const QRect part = m_sheet->map_rect(_full_rect(plan.inner));
    const int alpha = _veil_alpha(lum);
    const QImage image = cut_of(m_sheet, {light ? 1 : 2, part, plan.through, plan.size, alpha}, [&] {
        // The sheet is already small: only the part under the inset is copied.
        const QImage sheet = light ? m_sheet->light_sheet() : m_sheet->dark_sheet();
        QImage body = enlarged(sheet.copy(part), plan);
        // The dark sheet is recoloured at the darkest-backdrop shade; a veil
        // brings a mid-dark backdrop down to its own.
        if (alpha > 0) {
            QPainter painter(&body);
            painter.fillRect(body.rect(), QColor(0, 0, 0, alpha));
        }
        return body;
    });
    auto result = std::pair{image, lum};
    m_bodies.emplace(key, result);
    return result;
}

QImage CroppedBackdrop::deep() const
{
    if (m_deep.isNull()) {
        const QRect part = m_sheet->map_rect(QRect(m_origin, size()));
        m_deep = cut_of(m_sheet, {0, part, {}, size(), 0},
                        [&] { return _scaled(m_sheet->deep_sheet().copy(part), size().width(), size().height()); });
    }
    return m_deep;
}

double _dark_shade(double lum)
{
    if (lum <= 0.35)
        return 0.94;
    return std::max(0.5, 0.94 - (lum - 0.35) * 0.8);
}

int _veil_alpha(double lum)
{
    if (lum <= 0.35 || lum > LIGHT_ABOVE)
        return 0;
    return int((1.0 - _dark_shade(lum) / 0.94) * 255);
}

// ---- Sources ----------------------------------------------------------------

QWidget *_find_canvas()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        if (qstrcmp(widget->metaObject()->className(), "KestruneCanvas") == 0 && widget->isVisible())
            return widget;
    }
    return nullptr;
}

std::shared_ptr<Backdrop> _canvas_backdrop(QWidget &canvas, const CanvasGlassSource &source,
                                           const QRect &global_rect)
{
    const core::Workspace *ws = source.glass_active_workspace();
    const QRect area(canvas.mapToGlobal(QPoint(0, 0)), canvas.size());
    const QString wp_type = ws ? ws->wallpaper_type : QStringLiteral("COLOR");
    const QString wp_val = ws ? ws->wallpaper_value : QLatin1String(kFallbackWallpaper);
    const QPixmap cached_pm = source.glass_cached_pixmap();
    const QString cached_path = source.glass_cached_pixmap_path();
    const bool has_pm = !cached_pm.isNull();
    const CanvasSheetKey key{ws ? ws->id : std::nullopt,
                             wp_type,
                             cached_path.isEmpty() ? wp_val : cached_path,
                             area.width(),
                             area.height(),
                             has_pm};
    const auto [sw, sh] = _small_dims(area.size());
    const auto make_canvas_small = [&]() -> QImage {
        const bool is_image = wp_type == QLatin1String("IMAGE");
        if (is_image && has_pm)
            return cached_pm.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::FastTransformation).toImage();
        if (!is_image) {
            // One flat colour needs no more pixels than this, whatever the
            // area's size.
            QImage flat(16, 16, QImage::Format_RGB32);
            const QColor colour(wp_val);
            flat.fill(colour.isValid() ? colour : QColor(QLatin1String(kFallbackWallpaper)));
            return flat;
        }
        // The wallpaper is still loading: take the canvas as it looks now.
        // The key says "pending", so the loaded pixmap makes a new sheet.
        return _scaled(canvas.grab().toImage(), sw, sh);
    };
    const auto sheet = _cached_sheet(key, area.size(), make_canvas_small);
    if (!sheet)
        return nullptr;
    return std::make_shared<CroppedBackdrop>(sheet, global_rect.topLeft() - area.topLeft(), global_rect.size());
}

std::shared_ptr<Backdrop> desktop_backdrop(const QRect &global_rect)
{
    if (QWidget *canvas = _find_canvas()) {
        static const NoCanvasSource none;
        const auto *source = dynamic_cast<const CanvasGlassSource *>(canvas);
        return _canvas_backdrop(*canvas, source ? *source : none, global_rect);
    }
    const QImage wall = _mac_wallpaper();
    QScreen *screen = screen_for(global_rect);
    if (wall.isNull() || !screen)
        return nullptr;
    const QRect area = screen->geometry();
    const SystemWallpaperMemo &memo = wallpaper_memo();
    const NativeSheetKey key{memo.path, memo.mtime, area.width(), area.height()};
    const auto [sw, sh] = _small_dims(area.size());
    const auto sheet = _cached_sheet(key, area.size(), [&]() { return cover_crop(wall, sw, sh); });
    if (!sheet)
        return nullptr;
    return std::make_shared<CroppedBackdrop>(sheet, global_rect.topLeft() - area.topLeft(), global_rect.size());
}

const SystemWallpaperMemo &_wallpaper_memo()
{
    return wallpaper_memo();
}

QImage _mac_wallpaper()
{
    const std::optional<QString> path = platform::glass_desktop_picture();
    if (!path || path->isEmpty())
        return {};
    const QFileInfo info(*path);
    const double mtime =
        info.exists() ? double(info.lastModified().toMSecsSinceEpoch()) / 1000.0 : 0.0;
    SystemWallpaperMemo &memo = wallpaper_memo();
    // Decoding a desktop-sized picture is the costly part; it happens only
    // when the picture changed, and on the GUI thread. The sheet made from
    // it is at most 64 x 36 pixels, so the picture is decoded no larger
    // than SYSTEM_PICTURE_SIDE on its shorter side: the same colours at a
    // fraction of the cost (JPEG decoders scale while they decode).
    if (*path != memo.path || mtime != memo.mtime) {
        QImageReader reader(*path);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        if (full.isValid() && std::min(full.width(), full.height()) > SYSTEM_PICTURE_SIDE)
            reader.setScaledSize(full.scaled(SYSTEM_PICTURE_SIDE, SYSTEM_PICTURE_SIDE, Qt::KeepAspectRatioByExpanding));
        memo = SystemWallpaperMemo{*path, mtime, reader.read()};
    }
    return memo.image;
}

bool _screen_capture_allowed()
{
    return platform::screen_capture_allowed();
}

std::shared_ptr<Backdrop> screen_backdrop(const QRect &global_rect)
{
    if (!_screen_capture_allowed())
        return nullptr;
    QScreen *screen = screen_for(global_rect);
    if (!screen)
        return nullptr;
    const QPoint local = global_rect.topLeft() - screen->geometry().topLeft();
    const QPixmap grab = screen->grabWindow(0, local.x(), local.y(), global_rect.width(), global_rect.height());
    if (grab.isNull())
        return nullptr;
    return std::make_shared<Backdrop>(
        grab.toImage().scaled(global_rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void _reset_glass_state_for_tests()
{
    _clear_sheet_cache();
    wallpaper_memo() = SystemWallpaperMemo{};
}

} // namespace kestrune::ui
