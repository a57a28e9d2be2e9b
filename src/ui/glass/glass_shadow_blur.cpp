#include "ui/glass/glass_shadow_blur.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kestrune::ui {

namespace {

// Qt's smooth scaling keeps positions in 16.16 fixed point and blends
// neighbours with 8-bit weights when enlarging; the same arithmetic here
// puts every sample where Qt puts it.
ResizeAxis enlarging_axis(int from, int to)
{
    ResizeAxis axis(static_cast<size_t>(to));
    std::int64_t val = 0x8000LL * from / to - 0x8000;
    const std::int64_t inc = (static_cast<std::int64_t>(from) << 16) / to;
    for (ResizeTaps &taps : axis) {
        const std::int64_t pos = val >> 16;
        const int frac = (pos < 0 || pos >= from - 1) ? 0 : static_cast<int>((val >> 8) & 0xff);
        taps.first = static_cast<int>(std::max<std::int64_t>(0, pos));
        if (frac == 0)
            taps.weights = {1.0f};
        else
            taps.weights = {(256 - frac) / 256.0f, frac / 256.0f};
        val += inc;
    }
    return axis;
}

// Shrinking averages the input span each output sample covers, with 14-bit
// weights: a part of the first sample, whole ones, then what remains.
ResizeAxis shrinking_axis(int from, int to)
{
    ResizeAxis axis(static_cast<size_t>(to));
    const std::int64_t inc = (static_cast<std::int64_t>(from) << 16) / to;
    const int whole = static_cast<int>(((static_cast<std::int64_t>(to) << 14) + from - 1) / from);
    std::int64_t val = 0;
    for (ResizeTaps &taps : axis) {
        taps.first = static_cast<int>(val >> 16);
        const int part = static_cast<int>(((0x10000 - (val & 0xffff)) * whole) >> 16);
        std::vector<int> weights{part};
        int left = (1 << 14) - part;
        for (; left > whole; left -= whole)
            weights.push_back(whole);
        weights.push_back(left);
        // The last span can reach one sample past the end; it weighs on
        // the last sample instead.
        while (taps.first + static_cast<int>(weights.size()) > from && weights.size() > 1) {
            const int extra = weights.back();
            weights.pop_back();
            weights.back() += extra;
        }
        for (const int weight : weights)
            taps.weights.push_back(static_cast<float>(weight) / (1 << 14));
        val += inc;
    }
    return axis;
}

// One run [begin, end) of an output row along y: the weighted input rows,
// then, with `truncate`, Qt's whole steps. Qt keeps whole 8-bit steps after
// every resize, cutting off the fraction: a little under half a step lost
// on average on each axis whose inputs were not all equal, and the rest at
// the end. Flat stretches stay exact, as they do in Qt.
void resize_run(const ResizeTaps &taps, const float *top, const unsigned char *top_varies, int width, int begin,
                int end, bool truncate, float *out, unsigned char *lost)
{
    std::fill(lost + begin, lost + end, 0);
    for (size_t k = 0; k < taps.weights.size(); ++k) {
        const float *in = top + k * width;
        const unsigned char *in_varies = top_varies + k * width;
        const float weight = taps.weights[k];
        for (int x = begin; x < end; ++x) {
            out[x] += weight * in[x];
            // Bit 0: the inputs along x differed; bit 1: those along y.
            lost[x] |= static_cast<unsigned char>(in_varies[x] | ((in[x] != top[x]) << 1));
        }
    }
    if (!truncate)
        return;
    for (int x = begin; x < end; ++x) {
        const int axes = (lost[x] & 1) + (lost[x] >> 1);
        // Truncating a value made non-negative is its floor.
        out[x] = static_cast<float>(static_cast<int>(std::max(out[x] - 0.35f * static_cast<float>(axes) + 1e-3f, 0.0f)));
    }
}

} // namespace

ResizeAxis _smooth_axis(int from, int to)
{
    from = std::max(1, from);
    to = std::max(1, to);
    if (to == from) {
        ResizeAxis same(static_cast<size_t>(to));
        for (int i = 0; i < to; ++i)
            same[static_cast<size_t>(i)] = {i, {1.0f}};
        return same;
    }
    return to > from ? enlarging_axis(from, to) : shrinking_axis(from, to);
}

ResizeAxis _then(const ResizeAxis &first, const ResizeAxis &second)
{
    ResizeAxis joined;
    joined.reserve(second.size());
    for (const ResizeTaps &outer : second) {
        int lowest = std::numeric_limits<int>::max();
        int highest = std::numeric_limits<int>::min();
        for (size_t k = 0; k < outer.weights.size(); ++k) {
            const ResizeTaps &inner = first[static_cast<size_t>(outer.first) + k];
            lowest = std::min(lowest, inner.first);
            highest = std::max(highest, inner.first + static_cast<int>(inner.weights.size()) - 1);
        }
        ResizeTaps taps{lowest, std::vector<float>(static_cast<size_t>(highest - lowest + 1), 0.0f)};
        for (size_t k = 0; k < outer.weights.size(); ++k) {
            const ResizeTaps &inner = first[static_cast<size_t>(outer.first) + k];
            for (size_t j = 0; j < inner.weights.size(); ++j)
                taps.weights[static_cast<size_t>(inner.first - lowest) + j] += outer.weights[k] * inner.weights[j];
        }
        joined.push_back(std::move(taps));
    }
    return joined;
}

CoveragePlane _resize_plane(const CoveragePlane &plane, const ResizeAxis &across, const ResizeAxis &down,
                            bool truncate, const std::vector<unsigned char> *wanted)
{
    const int width = static_cast<int>(across.size());
    const int height = static_cast<int>(down.size());
    const size_t wide_size = static_cast<size_t>(width) * plane.height;
    // Along x first, into a plane as high as the input, noting where the
    // inputs were not all the same.
    CoveragePlane wide{width, plane.height, std::vector<float>(wide_size)};
    std::vector<unsigned char> varies(wide_size, 0);
    for (int y = 0; y < plane.height; ++y) {
        const float *in = plane.values.data() + static_cast<size_t>(y) * plane.width;
        const size_t row = static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const ResizeTaps &taps = across[static_cast<size_t>(x)];
            const float *from = in + taps.first;
            float sum = 0.0f;
            unsigned char differ = 0;
            for (size_t k = 0; k < taps.weights.size(); ++k) {
                sum += taps.weights[k] * from[k];
                differ |= static_cast<unsigned char>(from[k] != from[0]);
            }
            wide.values[row + x] = sum;
            varies[row + x] = differ;
        }
    }
    CoveragePlane result{width, height, std::vector<float>(static_cast<size_t>(width) * height, 0.0f)};
    // Then along y, a whole row at a time, over the runs of wanted samples.
    std::vector<unsigned char> lost(static_cast<size_t>(width));
    std::vector<std::pair<int, int>> runs;
    for (int y = 0; y < height; ++y) {
        runs.clear();
        if (wanted) {
            const unsigned char *flags = wanted->data() + static_cast<size_t>(y) * width;
            for (int x = 0; x < width;) {
                if (!flags[x]) {
                    ++x;
                    continue;
                }
                const int begin = x;
                while (x < width && flags[x])
                    ++x;
                runs.emplace_back(begin, x);
            }
        } else {
            runs.emplace_back(0, width);
        }
        const ResizeTaps &taps = down[static_cast<size_t>(y)];
        const size_t first = static_cast<size_t>(taps.first) * width;
        const float *top = wide.values.data() + first;
        float *out = result.values.data() + static_cast<size_t>(y) * width;
        for (const auto &[begin, end] : runs)
            resize_run(taps, top, varies.data() + first, width, begin, end, truncate, out, lost.data());
    }
    return result;
}

ShadowCoverage::ShadowCoverage(const QPainterPath &shape, double ratio, QSize device, std::pair<int, int> steps,
                               const QRegion &area)
    : m_device(device)
{
    const int width = device.width();
    const int height = device.height();
    const QSize first(std::max(1, width / steps.first), std::max(1, height / steps.first));
    const QSize second(std::max(1, width / steps.second), std::max(1, height / steps.second));

    // Shrinking the shape's antialiased coverage averages it over each
    // small pixel's area, which is what antialiasing at the small size
    // gives directly. Its curves are flattened at device size first, as a
    // device-size fill flattens them; flattened at the small size they
    // would come out visibly coarser.
    QImage small(first, QImage::Format_ARGB32_Premultiplied);
    small.fill(0);
    {
        const QPolygonF outline = shape.toFillPolygon(QTransform::fromScale(ratio, ratio));
        QPainter painter(&small);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(static_cast<double>(first.width()) / width, static_cast<double>(first.height()) / height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255));
        painter.drawPolygon(outline);
    }
    CoveragePlane plane{first.width(), first.height(), {}};
    plane.values.reserve(static_cast<size_t>(first.width()) * first.height());
    for (int y = 0; y < first.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(small.constScanLine(y));
        for (int x = 0; x < first.width(); ++x)
            plane.values.push_back(static_cast<float>(qAlpha(row[x])));
    }

    // Each enlargement to device size and the shrink after it fold into
    // one resize of the small plane: the first pass's enlargement with the
    // second's shrink, then the second's enlargement with the last shrink.
    plane = _resize_plane(plane, _then(_smooth_axis(first.width(), width), _smooth_axis(width, first.width())),
                          _then(_smooth_axis(first.height(), height), _smooth_axis(height, first.height())), true);
    m_up_x = _smooth_axis(second.width(), width);
    m_up_y = _smooth_axis(second.height(), height);
    for (const ResizeTaps &taps : m_up_x) {
        m_left.push_back(taps.first);
        m_right_weight.push_back(taps.weights.size() > 1 ? taps.weights[1] : 0.0f);
    }
    // The last small plane is worked out only where the area's pixels
    // read it; the middle of a large surface is never asked for.
    std::vector<unsigned char> wanted(static_cast<size_t>(second.width()) * second.height(), 0);
    for (const QRect &part : area) {
        const QRect clipped = part.intersected(QRect(QPoint(0, 0), device));
        if (clipped.isEmpty())
            continue;
        const ResizeTaps &top = m_up_y[static_cast<size_t>(clipped.top())];
        const ResizeTaps &bottom = m_up_y[static_cast<size_t>(clipped.bottom())];
        const ResizeTaps &left = m_up_x[static_cast<size_t>(clipped.left())];
        const ResizeTaps &right = m_up_x[static_cast<size_t>(clipped.right())];
        const int last_x = right.first + static_cast<int>(right.weights.size());
        for (int y = top.first; y < bottom.first + static_cast<int>(bottom.weights.size()); ++y) {
            unsigned char *row = wanted.data() + static_cast<size_t>(y) * second.width();
            std::fill(row + left.first, row + last_x, 1);
        }
    }
    m_small = _resize_plane(plane, _then(_smooth_axis(first.width(), width), _smooth_axis(width, second.width())),
                            _then(_smooth_axis(first.height(), height), _smooth_axis(height, second.height())), true,
                            &wanted);
}

void ShadowCoverage::fill(QImage &mask, const QRect &area) const
{
    const QRect clipped = area.intersected(QRect(QPoint(0, 0), m_device)).intersected(mask.rect());
    if (clipped.isEmpty())
        return;
    // The last resize only enlarges, so every sample reads one or two
    // neighbours. Only the small columns the area's pixels read are
    // blended down.
    const ResizeTaps &leftmost = m_up_x[static_cast<size_t>(clipped.left())];
    const ResizeTaps &rightmost = m_up_x[static_cast<size_t>(clipped.right())];
    const int from = leftmost.first;
    const int to = rightmost.first + static_cast<int>(rightmost.weights.size());
    std::vector<float> row(static_cast<size_t>(m_small.width));
    std::vector<unsigned char> varies(static_cast<size_t>(m_small.width));
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        const ResizeTaps &down = m_up_y[static_cast<size_t>(y)];
        const float *top = m_small.values.data() + static_cast<size_t>(down.first) * m_small.width;
        if (down.weights.size() == 1) {
            std::copy(top + from, top + to, row.begin() + from);
            std::fill(varies.begin() + from, varies.begin() + to, 0);
        } else {
            const float *bottom = top + m_small.width;
            const float upper = down.weights[0];
            const float lower = down.weights[1];
            for (int x = from; x < to; ++x) {
                row[static_cast<size_t>(x)] = upper * top[x] + lower * bottom[x];
                varies[static_cast<size_t>(x)] = top[x] != bottom[x];
            }
        }
        auto *out = reinterpret_cast<QRgb *>(mask.scanLine(y));
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const auto left = static_cast<size_t>(m_left[static_cast<size_t>(x)]);
            const float right_weight = m_right_weight[static_cast<size_t>(x)];
            // A lone tap reads its sample twice, the second time at weight 0.
            const size_t right = left + (right_weight > 0.0f ? 1 : 0);
            const float sum = (1.0f - right_weight) * row[left] + right_weight * row[right];
            const bool lost = (varies[left] | varies[right]) != 0;
            // Qt blends the two rows first and keeps whole steps, then the
            // two columns, again in whole steps; truncating a value made
            // non-negative is its floor.
            const int alpha = std::min(255, static_cast<int>(std::max(sum - 0.5f * lost + 1e-3f, 0.0f)));
            // Premultiplied white: every channel equals the coverage.
            out[x] = static_cast<QRgb>(alpha) * 0x01010101u;
        }
    }
}

} // namespace kestrune::ui
