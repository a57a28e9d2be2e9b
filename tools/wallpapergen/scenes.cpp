/*
 * Paints one wallpaper from its spec: the file name seeds a random generator, the scene value
 * picks one of six painters and the palette supplies the colours. render_wallpaper scales a
 * painter so that the scenes work in fixed 1920 x 1080 units on a 16-bit image, then dithers the
 * result to 8 bits. The scenes paint from back to front with shared helpers and finish with a
 * vignette. They take their variation from one generator passed by reference, so adding, removing
 * or moving a draw changes whatever is drawn later in that scene. Image, painter and generator are
 * local to each call, which lets several threads render at once.
 */
#include "scenes.h"

#include "wallpaper_list.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace kestrune::tools {

namespace {

// Units of the scene code, not pixels. At 3840 x 2160 the scale is 2, so a pen of width 2.2 comes
// out 4.4 pixels wide.
constexpr double kCanvasWidth = 1920.0;
constexpr double kCanvasHeight = 1080.0;

// A small generator with a fixed, documented sequence (splitmix64), so the
// pictures do not depend on the standard library's distributions.
class Rng
{
public:
    // Zero is as good a seed as another, since next() adds its constant before it mixes.
    explicit Rng(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        // Unsigned arithmetic wraps modulo 2^64, which the sequence relies on. The added constant
        // is odd, so the state passes through all 2^64 values before it repeats.
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }

    // Uniform in [low, high).
    double range(double low, double high)
    {
        // The top 53 bits fill a double's precision exactly, so the unit runs from 0 to 1 - 2^-53.
        // One call uses up one number, whatever the bounds are.
        const double unit = static_cast<double>(next() >> 11) * 0x1.0p-53;
        return low + (high - low) * unit;
    }

private:
    // The generator's entire state. A copied Rng would repeat the same numbers, which is why the
    // scenes and swell take it by reference.
    std::uint64_t m_state;
};

// FNV-1a over the UTF-8 name: the picture's fixed seed.
std::uint64_t seed_from_name(const QString &name)
{
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char byte : name.toUtf8()) {
        // Without the cast, a byte of 0x80 or more would be sign-extended where char is signed and
        // flip the upper bits of the hash, giving another seed for non-ASCII names.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

// Straight blend per channel: t = 0 gives from, t = 1 gives to, and 0 to 200 at 0.25 gives 50.
// Callers keep t within 0 to 1, as channels beyond 0 to 255 make no valid QColor. The result is
// opaque, because the alpha of both inputs is dropped.
QColor mix(const QColor &from, const QColor &to, double t)
{
    const auto channel = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                  channel(from.blue(), to.blue()));
}

QColor with_alpha(QColor colour, double alpha)
{
    // Replaces the colour's alpha rather than multiplying it, and the clamp keeps it within the
    // range setAlphaF accepts.
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

void fill_linear(QPainter &painter, QPointF from, QPointF to,
                 const std::vector<std::pair<double, QColor>> &stops)
{
    // Covers the entire canvas even when the two points span less of it: beyond them the gradient
    // continues with its first or last colour.
    QLinearGradient gradient(from, to);
    for (const auto &[at, colour] : stops)
        gradient.setColorAt(at, colour);
    painter.fillRect(QRectF(0, 0, kCanvasWidth, kCanvasHeight), gradient);
}

// A light source with no hard edge: full strength in the centre, nothing at
// the radius.
void soft_glow(QPainter &painter, QPointF centre, double radius, const QColor &colour, double strength)
{
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0.0, with_alpha(colour, strength));
    gradient.setColorAt(0.35, with_alpha(colour, strength * 0.55));
    gradient.setColorAt(0.7, with_alpha(colour, strength * 0.15));
    gradient.setColorAt(1.0, with_alpha(colour, 0.0));
    // Pen and brush stay changed after the call, so code that draws next has to set its own.
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius, radius);
}

// Darkened corners keep desktop icons readable near the screen edges.
void vignette(QPainter &painter, double strength)
{
    // The radius is 1190, and the centre stays clear out to 0.55 of it, about 655 units. The
    // middles of the top and bottom edges, 540 away, are untouched; the corners, about 1101 away,
    // get some 83 percent of the strength. It has to be painted last to darken the finished scene.
    QRadialGradient gradient(QPointF(kCanvasWidth / 2, kCanvasHeight / 2), kCanvasWidth * 0.62);
    gradient.setColorAt(0.0, QColor(0, 0, 0, 0));
    gradient.setColorAt(0.55, QColor(0, 0, 0, 0));
    gradient.setColorAt(1.0, with_alpha(Qt::black, strength));
    painter.fillRect(QRectF(0, 0, kCanvasWidth, kCanvasHeight), gradient);
}

// A closed band under a smooth curve y(x), sampled across the canvas.
QPainterPath band_under(const std::function<double(double)> &curve, double left, double right, double bottom)
{
    QPainterPath path;
    path.moveTo(left, bottom);
    for (double x = left; x <= right; x += 8.0)
        path.lineTo(x, curve(x));
    // The loop stops short of the right side when the width is no multiple of 8; this point closes
    // the gap.
    path.lineTo(right, curve(right));
    path.lineTo(right, bottom);
    path.closeSubpath();
    return path;
}

// A sum of two sines: soft, never repeating visibly across one screen.
std::function<double(double)> swell(double base, double amplitude, double wavelength, double phase, Rng &rng)
{
    // The second sine adds at most 0.45 of the amplitude, so the curve stays within 1.45
    // amplitudes of its base. These three numbers are drawn once, here; the returned function
    // holds copies and gives the same y for the same x, so a band and its edge line match.
    const double second = rng.range(0.25, 0.45) * amplitude;
    const double ratio = rng.range(1.7, 2.6);
    const double phase2 = rng.range(0.0, 2 * std::numbers::pi);
    const double k = 2 * std::numbers::pi / wavelength;
    return [=](double x) {
        return base + amplitude * std::sin(k * x + phase) + second * std::sin(k * ratio * x + phase2);
    };
}

void paint_folds(QPainter &painter, const Palette &p, Rng &rng)
{
    fill_linear(painter, {0, 0}, {kCanvasWidth, kCanvasHeight},
                {{0.0, mix(p.deep, p.middle, 0.35)}, {0.6, p.deep}, {1.0, mix(p.deep, Qt::black, 0.3)}});
    soft_glow(painter, {rng.range(1250, 1650), rng.range(120, 320)}, 1000, p.light, 0.35);

    // Broad ribbons laid diagonally, lit along their crest and falling into
    // shadow below, like folded paper under a window.
    painter.save();
    // Read together, these three calls turn the drawing about the canvas centre instead of its top
    // left corner.
    painter.translate(kCanvasWidth / 2, kCanvasHeight / 2);
    painter.rotate(rng.range(-22, -14));
    painter.translate(-kCanvasWidth / 2, -kCanvasHeight / 2);
    const int layers = 7;
    for (int i = 0; i < layers; ++i) {
        const double t = static_cast<double>(i) / (layers - 1);
        // Bases step from -120 to 1080. The jitter of 30 either way is far below the step of 200,
        // so the ribbons keep their order.
        const double base = -120 + i * 200 + rng.range(-30, 30);
        const double amplitude = rng.range(60, 150);
        const auto crest = swell(base, amplitude, rng.range(1400, 2600), rng.range(0, 6.28), rng);
        // The band reaches well beyond the canvas because the tilt of up to 22 degrees would
        // otherwise bring its ends into view.
        const QPainterPath band = band_under(crest, -600, 2520, 1900);

        // The shading follows each ribbon. With base 280 and amplitude 100 it runs from 180 to
        // 620, and the bright part has given way to the second colour by about 259.
        QLinearGradient shade(QPointF(0, base - amplitude), QPointF(0, base + 340));
        shade.setColorAt(0.0, mix(p.light, p.middle, 0.25 + 0.6 * t));
        shade.setColorAt(0.18, mix(p.middle, p.deep, 0.15 + 0.5 * t));
        shade.setColorAt(1.0, mix(p.deep, Qt::black, 0.15 + 0.35 * t));
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        painter.drawPath(band);

        // An open path along the crest only; stroking the band itself would also outline its sides
        // and bottom.
        QPainterPath edge;
        edge.moveTo(-600, crest(-600));
        for (double x = -600; x <= 2520; x += 8.0)
            edge.lineTo(x, crest(x));
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(with_alpha(p.accent, 0.35 - 0.2 * t), 2.2));
        painter.drawPath(edge);
    }
    // Undoes the tilt first, so the vignette covers the canvas squarely.
    painter.restore();
    vignette(painter, 0.45);
}

void paint_planes(QPainter &painter, const Palette &p, Rng &rng)
{
    fill_linear(painter, {0, 0}, {0, kCanvasHeight},
                {{0.0, mix(p.deep, p.middle, 0.3)}, {1.0, p.deep}});
    soft_glow(painter, {rng.range(1250, 1700), rng.range(180, 380)}, 1100, p.light, 0.4);
    soft_glow(painter, {rng.range(150, 500), rng.range(800, 1000)}, 800, p.middle, 0.35);

    // Translucent panes of glass at one common tilt, largest at the back.
    struct Pane { QPointF centre; QSizeF size; double angle; double strength; double hue; };
    std::vector<Pane> panes;
    const double tilt = rng.range(-34, -24);
    for (int i = 0; i < 10; ++i) {
        // Braced lists are evaluated from left to right, so the draws come in the order written.
        // Centres may lie outside the canvas, which lets panes run off its edges.
        panes.push_back({{rng.range(-100, 2020), rng.range(-80, 1160)},
                         {rng.range(520, 1300), rng.range(240, 620)},
                         tilt + rng.range(-5, 5), rng.range(0.18, 0.5), rng.range(0, 1)});
    }
    // Panes of equal area keep the order in which they were drawn from the generator, so the
    // result does not hang on the library's sorting method.
    std::stable_sort(panes.begin(), panes.end(), [](const Pane &a, const Pane &b) {
        return a.size.width() * a.size.height() > b.size.width() * b.size.height();
    });
    for (const Pane &pane : panes) {
        painter.save();
        // Move first, then turn: the rectangle is centred on the origin, so it rotates about its
        // own middle, and its gradient turns with it.
        painter.translate(pane.centre);
        painter.rotate(pane.angle);
        const QRectF rect(-pane.size.width() / 2, -pane.size.height() / 2, pane.size.width(), pane.size.height());
        QLinearGradient fill(rect.topLeft(), rect.bottomRight());
        // The hue is a blend weight from 0 to 1, not an angle. A pane of strength 0.4 fades from
        // 0.4 through 0.22 to 0.08.
        fill.setColorAt(0.0, with_alpha(mix(p.accent, p.light, pane.hue), pane.strength));
        fill.setColorAt(0.55, with_alpha(mix(p.middle, p.accent, pane.hue * 0.5), pane.strength * 0.55));
        fill.setColorAt(1.0, with_alpha(p.deep, pane.strength * 0.2));
        painter.setBrush(fill);
        painter.setPen(QPen(with_alpha(p.light, 0.22), 1.6));
        painter.drawRoundedRect(rect, 26, 26);
        painter.restore();
    }
    vignette(painter, 0.4);
}

void paint_waves(QPainter &painter, const Palette &p, Rng &rng)
{
    fill_linear(painter, {0, 0}, {0, kCanvasHeight},
                {{0.0, p.deep}, {0.55, mix(p.deep, p.middle, 0.35)}, {1.0, p.deep}});
    soft_glow(painter, {rng.range(300, 700), rng.range(260, 460)}, 900, p.accent, 0.45);
    soft_glow(painter, {rng.range(1300, 1700), rng.range(500, 700)}, 800, p.middle, 0.4);

    // Fine lines first: a ribbon of sound drifting through the middle.
    painter.setBrush(Qt::NoBrush);
    const double ribbonBase = rng.range(420, 520);
    const double ribbonPhase = rng.range(0, 6.28);
    for (int i = 0; i < 28; ++i) {
        // Each line takes a single number from the shared generator and seeds its own with it. The
        // first sine changes evenly from line to line, while the second differs at random, so the
        // strands run together without being parallel.
        Rng lineRng(rng.next());
        const auto curve = swell(ribbonBase + i * 3.0, 90 + i * 2.2, 1500, ribbonPhase + i * 0.045, lineRng);
        QPainterPath line;
        line.moveTo(-40, curve(-40));
        for (double x = -40; x <= 1960; x += 6.0)
            line.lineTo(x, curve(x));
        painter.setPen(QPen(with_alpha(mix(p.light, p.accent, i / 28.0), 0.06 + 0.16 * std::sin(i / 28.0 * 3.14)), 1.4));
        painter.drawPath(line);
    }

    // Then the filled swells, back to front, lit on their crests.
    const int layers = 6;
    for (int i = 0; i < layers; ++i) {
        const double t = static_cast<double>(i) / (layers - 1);
        const double base = 600 + i * 85;
        // Nearer swells are up to 40 percent flatter.
        const double amplitude = rng.range(35, 95) * (1.0 - 0.4 * t);
        const auto crest = swell(base, amplitude, rng.range(900, 1800), rng.range(0, 6.28), rng);
        QLinearGradient shade(QPointF(0, base - amplitude), QPointF(0, kCanvasHeight));
        // The rear swells are the most transparent, 0.75 at the crest against 0.95 in front, so
        // the fine lines still show through them.
        shade.setColorAt(0.0, with_alpha(mix(p.accent, p.middle, t), 0.75 + 0.2 * t));
        shade.setColorAt(0.45, with_alpha(mix(p.middle, p.deep, 0.4 + 0.4 * t), 0.92));
        shade.setColorAt(1.0, p.deep);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        // Sides and bottom lie outside the canvas, which hides the straight edges of the band.
        painter.drawPath(band_under(crest, -40, 1960, 1200));
    }
    vignette(painter, 0.4);
}

void paint_orbs(QPainter &painter, const Palette &p, Rng &rng)
{
    QRadialGradient sky(QPointF(rng.range(500, 1400), rng.range(300, 700)), 1500);
    sky.setColorAt(0.0, mix(p.middle, p.deep, 0.2));
    sky.setColorAt(0.6, mix(p.middle, p.deep, 0.7));
    sky.setColorAt(1.0, p.deep);
    painter.fillRect(QRectF(0, 0, kCanvasWidth, kCanvasHeight), sky);
    soft_glow(painter, {rng.range(1200, 1600), rng.range(250, 450)}, 700, p.light, 0.4);

    // Out-of-focus discs: a flat body with a soft rim, larger ones behind.
    struct Disc { QPointF centre; double radius; double alpha; double hue; };
    std::vector<Disc> discs;
    for (int i = 0; i < 26; ++i) {
        discs.push_back({{rng.range(-100, 2020), rng.range(-100, 1180)},
                         rng.range(24, 250), rng.range(0.08, 0.32), rng.range(0, 1)});
    }
    std::stable_sort(discs.begin(), discs.end(), [](const Disc &a, const Disc &b) { return a.radius > b.radius; });
    painter.setPen(Qt::NoPen);
    for (const Disc &disc : discs) {
        // Two blends joined at the light colour: 0.25 is halfway from accent to light, 0.75
        // halfway from light to middle, and both give light at 0.5, so there is no jump.
        const QColor colour = disc.hue < 0.5 ? mix(p.accent, p.light, disc.hue * 2)
                                             : mix(p.light, p.middle, (disc.hue - 0.5) * 2);
        QRadialGradient body(disc.centre, disc.radius);
        body.setColorAt(0.0, with_alpha(colour, disc.alpha * 0.7));
        // The strongest point lies near the rim, not in the centre: an alpha of 0.2 gives 0.14 in
        // the middle, 0.2 at 0.82 of the radius and nothing at the edge.
        body.setColorAt(0.82, with_alpha(colour, disc.alpha));
        body.setColorAt(0.93, with_alpha(colour, disc.alpha * 0.75));
        body.setColorAt(1.0, with_alpha(colour, 0.0));
        painter.setBrush(body);
        painter.drawEllipse(disc.centre, disc.radius, disc.radius);
    }
    vignette(painter, 0.45);
}

// One wall of equipment cabinets seen in perspective from the aisle.
void paint_cabinet_wall(QPainter &painter, const Palette &p, Rng &rng, QPointF vanish, double side)
{
    const double outerX = side < 0 ? -260.0 : kCanvasWidth + 260.0;
    const double top = -120.0;
    const double bottom = kCanvasHeight + 160.0;
    // Projects a point of the wall by pulling it towards the vanishing point: depth 1 leaves it in
    // place, 0 puts it on that point. With the vanishing point at x = 960, x = -260 at depth 0.78
    // lands on 8.4.
    const auto at = [&](double x, double y, double depth) {
        return QPointF(vanish.x() + (x - vanish.x()) * depth, vanish.y() + (y - vanish.y()) * depth);
    };
    double depth = 1.0;
    for (int cabinet = 0; cabinet < 8; ++cabinet) {
        // A constant factor makes equal cabinets shrink evenly with distance. After eight of them
        // the depth is about 0.14, so the wall ends short of the vanishing point and leaves the
        // glow there visible.
        const double next = depth * 0.78;
        QPolygonF face;
        // Corners go round the outline: near top, far top, far bottom, near bottom. The shading
        // below relies on the first two to run from the near to the far edge.
        face << at(outerX, top, depth) << at(outerX, top, next) << at(outerX, bottom, next) << at(outerX, bottom, depth);
        QLinearGradient shade(face.at(0), face.at(1));
        shade.setColorAt(0.0, mix(p.deep, p.middle, 0.25 + 0.1 * cabinet));
        shade.setColorAt(1.0, mix(p.deep, p.middle, 0.45 + 0.05 * cabinet));
        painter.setPen(QPen(with_alpha(p.light, 0.12), 2.0));
        painter.setBrush(shade);
        painter.drawPolygon(face);

        // Status lights in short rows on the cabinet's face.
        painter.setPen(Qt::NoPen);
        for (int row = 0; row < 14; ++row) {
            const double y = top + 120 + row * 82;
            // Staying between 0.15 and 0.85 keeps the light off the cabinet's vertical edges.
            const double along = rng.range(0.15, 0.85);
            const QPointF light = at(outerX, y, depth + (next - depth) * along);
            const double size = 5.0 * depth;
            // About four lights in five take the accent colour. Either choice uses one draw, so a
            // light always takes three numbers and the sequence does not depend on the outcome.
            const QColor colour = rng.range(0, 1) < 0.8 ? p.accent : p.light;
            painter.setBrush(with_alpha(colour, rng.range(0.35, 0.9)));
            painter.drawEllipse(light, size * 1.6, size);
        }
        depth = next;
    }
}

void paint_columns(QPainter &painter, const Palette &p, Rng &rng)
{
    fill_linear(painter, {0, 0}, {0, kCanvasHeight},
                {{0.0, p.deep}, {0.48, mix(p.deep, p.middle, 0.4)}, {1.0, mix(p.deep, Qt::black, 0.3)}});
    const QPointF vanish(kCanvasWidth / 2 + rng.range(-140, 140), rng.range(470, 560));

    // Light strips on the ceiling run to the vanishing point.
    for (int strip = -3; strip <= 3; ++strip) {
        QLinearGradient beam(QPointF(vanish.x() + strip * 360, -20), vanish);
        beam.setColorAt(0.0, with_alpha(p.light, 0.35));
        beam.setColorAt(1.0, with_alpha(p.light, 0.0));
        painter.setPen(QPen(QBrush(beam), 6.0));
        painter.drawLine(QPointF(vanish.x() + strip * 360, -20), vanish);
    }
    soft_glow(painter, vanish, 720, p.accent, 0.45);
    // The second wall continues the same random sequence, so its lights do not mirror the first.
    // Both walls are painted over the ceiling strips and the glow.
    paint_cabinet_wall(painter, p, rng, vanish, -1);
    paint_cabinet_wall(painter, p, rng, vanish, +1);

    // A polished floor picks up the glow at the end of the aisle.
    QPolygonF floor;
    // A trapezoid 80 units wide below the vanishing point, widening to 200 beyond each side at the
    // bottom. It comes after the walls and so tints their lower parts too.
    floor << QPointF(vanish.x() - 40, vanish.y() + 40) << QPointF(vanish.x() + 40, vanish.y() + 40)
          << QPointF(kCanvasWidth + 200, kCanvasHeight) << QPointF(-200, kCanvasHeight);
    QLinearGradient sheen(QPointF(0, vanish.y()), QPointF(0, kCanvasHeight));
    sheen.setColorAt(0.0, with_alpha(p.accent, 0.22));
    sheen.setColorAt(1.0, with_alpha(p.deep, 0.0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sheen);
    painter.drawPolygon(floor);

    // Seams of the floor tiles, running to the vanishing point.
    for (int seam = -6; seam <= 6; ++seam) {
        const QPointF foot(vanish.x() + seam * 300, kCanvasHeight + 40);
        QLinearGradient fade(foot, vanish);
        fade.setColorAt(0.0, with_alpha(p.light, 0.14));
        fade.setColorAt(1.0, with_alpha(p.light, 0.0));
        painter.setPen(QPen(QBrush(fade), 1.5));
        // Seams are 300 apart at the bottom and 6 apart at the far end: seam 2 runs from 600 to 12
        // units right of the vanishing point. They stop 40 below it, at the floor's far edge.
        painter.drawLine(foot, QPointF(vanish.x() + seam * 6, vanish.y() + 40));
    }
    vignette(painter, 0.5);
}

void paint_horizon(QPainter &painter, const Palette &p, Rng &rng)
{
    const double horizon = rng.range(600, 660);
    // The sky ends 60 below the horizon, and the rest of the canvas gets the accent colour until
    // the hills cover it.
    fill_linear(painter, {0, 0}, {0, horizon + 60},
                {{0.0, p.deep}, {0.55, p.middle}, {0.88, mix(p.light, p.accent, 0.55)}, {1.0, p.accent}});
    const QPointF sun(rng.range(620, 1300), horizon - rng.range(70, 140));
    soft_glow(painter, sun, 650, p.accent, 0.55);
    // No pen is set again below, so the hills are drawn without outlines as well.
    painter.setPen(Qt::NoPen);
    QRadialGradient disc(sun, 95);
    disc.setColorAt(0.0, mix(p.accent, Qt::white, 0.55));
    disc.setColorAt(0.9, mix(p.accent, Qt::white, 0.3));
    disc.setColorAt(1.0, with_alpha(p.accent, 0.0));
    painter.setBrush(disc);
    painter.drawEllipse(sun, 95, 95);

    // Ranges of hills, paler with distance, with mist between them.
    const int ranges = 5;
    for (int i = 0; i < ranges; ++i) {
        const double t = static_cast<double>(i) / (ranges - 1);
        const double base = horizon - 30 + i * 95;
        // Ridges grow taller towards the viewer: the factor 1 + t doubles the drawn amplitude for
        // the nearest range.
        const auto ridge = swell(base, rng.range(30, 70) * (1.0 + t), rng.range(1100, 2400), rng.range(0, 6.28), rng);
        QLinearGradient shade(QPointF(0, base - 80), QPointF(0, kCanvasHeight));
        shade.setColorAt(0.0, mix(mix(p.light, p.middle, 0.55), p.deep, t * 0.85));
        shade.setColorAt(1.0, mix(p.middle, p.deep, 0.6 + 0.4 * t));
        painter.setBrush(shade);
        painter.drawPath(band_under(ridge, -40, 1960, 1200));

        QLinearGradient mist(QPointF(0, base - 20), QPointF(0, base + 120));
        mist.setColorAt(0.0, with_alpha(p.light, 0.0));
        // Opacity falls from 0.16 at the farthest range to 0 at the nearest. Each strip is laid
        // over its own hill before the next one is painted, so nearer hills stand in front of the
        // mist.
        mist.setColorAt(0.5, with_alpha(p.light, 0.16 * (1.0 - t)));
        mist.setColorAt(1.0, with_alpha(p.light, 0.0));
        painter.fillRect(QRectF(0, base - 20, kCanvasWidth, 140), mist);
    }
    vignette(painter, 0.35);
}

void paint_scene(QPainter &painter, const WallpaperSpec &spec, Rng &rng)
{
    // There is no default, so compilers can warn when a Scene value has no case. A value without
    // one would leave the plain background fill.
    switch (spec.scene) {
    case Scene::Folds: paint_folds(painter, spec.palette, rng); return;
    case Scene::Planes: paint_planes(painter, spec.palette, rng); return;
    case Scene::Waves: paint_waves(painter, spec.palette, rng); return;
    case Scene::Orbs: paint_orbs(painter, spec.palette, rng); return;
    case Scene::Columns: paint_columns(painter, spec.palette, rng); return;
    case Scene::Horizon: paint_horizon(painter, spec.palette, rng); return;
    }
}

// Gradients are painted at 16 bits per channel; an ordered 4 x 4 dither
// takes them to 8 bits without the visible steps a dark, wide gradient
// would otherwise show on a large screen.
QImage dither_to_rgb32(const QImage &deepImage)
{
    // The pattern repeats every four pixels both ways and holds each of 0 to 15 once, giving
    // thresholds from 8 to 248.
    static constexpr int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    QImage out(deepImage.size(), QImage::Format_RGB32);
    for (int y = 0; y < deepImage.height(); ++y) {
        // Valid only for a 64-bit RGBA image such as render_wallpaper passes in. Alpha is not
        // read, and premultiplied colours equal the plain ones only where the picture is opaque.
        const auto *in = reinterpret_cast<const QRgba64 *>(deepImage.constScanLine(y));
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < deepImage.width(); ++x) {
            const int threshold = bayer[y & 3][x & 3] * 16 + 8; // (0..15 + 0.5) / 16 in 1/256 steps
            // Works in 1/256 of a level. The value 25800 becomes 25699, or level 100 and 99/256;
            // thresholds of 157 or more lift it to 101, which happens in 6 of 16 pixels, so the
            // area averages close to the true level.
            const auto reduce = [threshold](quint16 value) {
                // value / 257 is the exact 8-bit level; add the threshold's fraction, then drop it.
                const int level = (static_cast<int>(value) * 256 / 257 + threshold) >> 8;
                // Full white stays in range: 65535 becomes 65280, and the largest threshold gives
                // 65528, still level 255.
                return std::min(level, 255);
            };
            line[x] = qRgb(reduce(in[x].red()), reduce(in[x].green()), reduce(in[x].blue()));
        }
    }
    return out;
}

} // namespace

// The seed comes from the file name alone, so the composition is the same at any size, while
// renaming a picture changes it. A size that is not 16:9 stretches the scene, as both axes are
// scaled separately.
QImage render_wallpaper(const WallpaperSpec &spec, const QSize &size)
{
    QImage deepImage(size, QImage::Format_RGBA64_Premultiplied);
    deepImage.fill(spec.palette.deep);
    {
        // The scope ends the painter before the pixels are read for dithering.
        QPainter painter(&deepImage);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.scale(size.width() / kCanvasWidth, size.height() / kCanvasHeight);
        Rng rng(seed_from_name(spec.fileName));
        paint_scene(painter, spec, rng);
    }
    QImage picture = dither_to_rgb32(deepImage);
    // Fixed resolution metadata: the encoder writes it into the file.
    picture.setDotsPerMeterX(3780);
    picture.setDotsPerMeterY(3780);
    return picture;
}

} // namespace kestrune::tools
