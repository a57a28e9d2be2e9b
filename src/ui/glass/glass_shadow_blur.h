#pragma once

// The shadow's blur worked out on small planes of coverage instead of on
// full-size images. The blur shrinks and enlarges the shape's coverage with
// smooth scaling three times over; every step is linear and works on each
// axis on its own, so an enlargement followed by a shrink folds into one
// small resize, and only the last enlargement reaches device size. That
// one is worked out just for the pixels the caller asks for.

#include <QSize>

#include <utility>
#include <vector>

class QImage;
class QPainterPath;
class QRect;
class QRegion;

namespace kestrune::ui {

// One output sample of a resize along one axis: the weights of the input
// samples from `first` on.
struct ResizeTaps
{
    int first = 0;
    std::vector<float> weights;
};
using ResizeAxis = std::vector<ResizeTaps>;

// The weights with which Qt's smooth scaling (QImage::scaled with
// Qt::SmoothTransformation) resizes `from` samples to `to` along one axis:
// area averages when shrinking, centre-aligned linear steps when
// enlarging. Both sizes at least 1.
ResizeAxis _smooth_axis(int from, int to);

// `first` followed by `second`, as one resize.
ResizeAxis _then(const ResizeAxis &first, const ResizeAxis &second);

// Coverage values 0..255, row by row.
struct CoveragePlane
{
    int width = 0;
    int height = 0;
    std::vector<float> values;

    float at(int x, int y) const { return values[static_cast<size_t>(y) * width + x]; }
};

// `plane` resized along x by `across` and along y by `down`. With
// `truncate`, the result is brought to whole steps the way Qt's 8-bit
// smooth scaling leaves them when it enlarges and then shrinks. With
// `wanted` (one flag per output sample, row by row), only the flagged
// samples are worked out and the others are left at 0.
CoveragePlane _resize_plane(const CoveragePlane &plane, const ResizeAxis &across, const ResizeAxis &down,
                            bool truncate = false, const std::vector<unsigned char> *wanted = nullptr);

// The shadow shape's coverage at device size, blurred as the shadow asks:
// shrunk by `steps.first` and enlarged twice, then shrunk by `steps.second`
// and enlarged once, each resize with smooth scaling. `shape` is in logical
// pixels and `ratio` the device pixel ratio. Only the device pixels in
// `area` can be filled afterwards.
class ShadowCoverage
{
public:
    ShadowCoverage(const QPainterPath &shape, double ratio, QSize device, std::pair<int, int> steps,
                   const QRegion &area);

    // Writes white at the blurred coverage into `area` (device pixels,
    // inside the area given when it was made) of `mask`, a premultiplied
    // image of the device size.
    void fill(QImage &mask, const QRect &area) const;

private:
    QSize m_device;
    CoveragePlane m_small;
    ResizeAxis m_up_x;
    ResizeAxis m_up_y;
    // m_up_x flattened for the per-pixel loop: the left sample of each
    // device column and the weight of the one to its right.
    std::vector<int> m_left;
    std::vector<float> m_right_weight;
};

} // namespace kestrune::ui
