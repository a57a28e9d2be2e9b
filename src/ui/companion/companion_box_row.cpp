#include "ui/companion/companion_box_row.h"

#include <QLayout>
#include <QMetaObject>
#include <QResizeEvent>
#include <QSizePolicy>

#include <algorithm>
#include <utility>

namespace kestrune::ui {

namespace {

// Room is counted in 1/256 px while it is shared, each part rounded half
// up as the parts add up.
constexpr qint64 kRowSubpixels = 256;

int round_subpixels(qint64 subpixels)
{
    return static_cast<int>(subpixels % kRowSubpixels < kRowSubpixels / 2 ? subpixels / kRowSubpixels
                                                                           : 1 + subpixels / kRowSubpixels);
}

} // namespace

CompanionRowItem companion_row_item(const QWidget &widget)
{
    const QSizePolicy policy = widget.sizePolicy();
    CompanionRowItem item;
    const QSize asked = widget.sizeHint().expandedTo(widget.minimumSizeHint());
    item.hint = asked.boundedTo(widget.maximumSize()).expandedTo(widget.minimumSize());
    item.most = widget.maximumSize();
    const QSize held = asked.expandedTo(widget.minimumSize());
    if (item.most.width() == QWIDGETSIZE_MAX && !(policy.horizontalPolicy() & QSizePolicy::GrowFlag))
        item.most.setWidth(held.width());
    if (item.most.height() == QWIDGETSIZE_MAX && !(policy.verticalPolicy() & QSizePolicy::GrowFlag))
        item.most.setHeight(held.height());
    item.expanding = policy.expandingDirections();
    if (const QLayout *layout = widget.layout()) {
        const Qt::Orientations inner = layout->expandingDirections();
        if ((policy.horizontalPolicy() & QSizePolicy::GrowFlag) && (inner & Qt::Horizontal))
            item.expanding |= Qt::Horizontal;
        if ((policy.verticalPolicy() & QSizePolicy::GrowFlag) && (inner & Qt::Vertical))
            item.expanding |= Qt::Vertical;
    }
    return item;
}

std::vector<int> companion_row_widths(const std::vector<CompanionRowItem> &items, int room)
{
    const auto count = static_cast<qsizetype>(items.size());
    std::vector<int> widths(items.size(), 0);
    std::vector<bool> held(items.size(), false);
    qsizetype open = count;
    qsizetype growing = std::count_if(items.begin(), items.end(),
                                      [](const CompanionRowItem &item) { return bool(item.expanding & Qt::Horizontal); });
    const auto hold = [&](qsizetype i, int width) {
        widths[i] = width;
        held[i] = true;
        room -= width;
        if (items[i].expanding & Qt::Horizontal)
            --growing;
        --open;
    };
    for (qsizetype i = 0; i < count; ++i) {
        if (items[i].most.width() <= items[i].hint.width())
            hold(i, items[i].hint.width());
    }
    int surplus = 0;
    int deficit = 0;
    do {
        surplus = deficit = 0;
        const qint64 subpixels = room * kRowSubpixels;
        qint64 shared = 0;
        for (qsizetype i = 0; i < count; ++i) {
            if (held[i])
                continue;
            if (growing > 0)
                shared += (items[i].expanding & Qt::Horizontal) ? subpixels / growing : 0;
            else
                shared += subpixels / open;
            const int width = round_subpixels(shared);
            widths[i] = width;
            shared -= width * kRowSubpixels;
            if (width < items[i].hint.width())
                deficit += items[i].hint.width() - width;
            else if (width > items[i].most.width())
                surplus += width - items[i].most.width();
        }
        if (deficit > 0 && surplus <= deficit) {
            for (qsizetype i = 0; i < count; ++i) {
                if (!held[i] && widths[i] < items[i].hint.width())
                    hold(i, items[i].hint.width());
            }
        }
        if (surplus > 0 && surplus >= deficit) {
            for (qsizetype i = 0; i < count; ++i) {
                if (!held[i] && widths[i] > items[i].most.width())
                    hold(i, items[i].most.width());
            }
        }
    } while (open > 0 && surplus != deficit);
    return widths;
}

CompanionBoxRow::CompanionBoxRow(QWidget *parent)
    : QWidget(parent)
{
    // The row paints nothing of its own and its widgets stay where they
    // stand, so growing it only needs the room it gains painted, which is
    // off screen while boxes join beyond the viewport.
    setAttribute(Qt::WA_StaticContents);
}

void CompanionBoxRow::append(QWidget *widget)
{
    // Its style sheets first: they set the margins its size hint counts.
    widget->ensurePolished();
    const CompanionRowItem item = companion_row_item(*widget);
    const bool shared = shares_room();
    const Qt::Orientations expanding = m_expanding;
    const int tallest = m_tallest;
    const int height_before = height();

    m_widgets.append(widget);
    m_items.push_back(item);
    m_hinted_width += (m_items.size() > 1 ? kCompanionRowSpacing : 0) + item.hint.width();
    m_tallest = std::max(m_tallest, item.hint.height());
    m_expanding |= item.expanding;
    // Grown at once: the scroll area would only hear of the new size hint
    // on a later pass, and until then cut off what stands beyond the edge.
    m_appending = true;
    resize(size().expandedTo(sizeHint()));
    m_appending = false;

    const bool changed_kind = expanding != m_expanding;
    const bool every_height = changed_kind || m_tallest != tallest || height() != height_before;
    place(changed_kind || shared || shares_room() ? 0 : m_widgets.size() - 1, every_height);
    if (height() != height_before)
        paint_whole_soon();
    updateGeometry();
    // Shown where it stands: never at the row's origin, over the first box.
    widget->show();
}

void CompanionBoxRow::clear()
{
    for (QWidget *widget : std::exchange(m_widgets, {})) {
        widget->hide();
        widget->deleteLater();
    }
    m_items.clear();
    m_hinted_width = 0;
    m_tallest = 0;
    m_expanding = {};
    updateGeometry();
}

QSize CompanionBoxRow::sizeHint() const
{
    return {m_hinted_width + 2 * kCompanionRowMargin, m_tallest + 2 * kCompanionRowMargin};
}

QSize CompanionBoxRow::minimumSizeHint() const
{
    return sizeHint();
}

void CompanionBoxRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_appending || m_widgets.isEmpty())
        return;
    const QSize before = event->oldSize();
    const QSize now = event->size();
    const int hinted = sizeHint().width();
    const bool widths = !before.isValid()
                        || ((m_expanding & Qt::Horizontal) && before.width() != now.width()
                            && std::max(before.width(), now.width()) > hinted);
    const bool heights = !before.isValid() || ((m_expanding & Qt::Vertical) && before.height() != now.height());
    if (widths)
        place(0, true);
    else if (heights)
        place(m_widgets.size(), true);
    if (before.isValid() && before.height() != now.height())
        paint_whole_soon();
}

void CompanionBoxRow::paint_whole_soon()
{
    // A change of height reaches every widget of the row, and a static
    // widget's resize keeps traces of their old edges: the row is painted
    // whole once the resize is through (asked for during it, Qt drops it).
    QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

bool CompanionBoxRow::shares_room() const
{
    return (m_expanding & Qt::Horizontal) && width() > sizeHint().width();
}

int CompanionBoxRow::inner_height() const
{
    // Widgets that expand vertically stretch the row to its full height,
    // else it is as tall as the tallest hint.
    return (m_expanding & Qt::Vertical) ? height() - 2 * kCompanionRowMargin : m_tallest;
}

void CompanionBoxRow::place(qsizetype first, bool every_height)
{
    std::vector<int> shared;
    if (shares_room()) {
        const auto gaps = static_cast<int>(m_items.size() - 1) * kCompanionRowSpacing;
        shared = companion_row_widths(m_items, width() - 2 * kCompanionRowMargin - gaps);
    }
    const int room = inner_height();
    int x = kCompanionRowMargin;
    for (qsizetype i = 0; i < m_widgets.size(); ++i) {
        const CompanionRowItem &item = m_items[i];
        const int cell = shared.empty() ? item.hint.width() : shared[i];
        if (i >= first || every_height) {
            // A widget smaller than its place stands in the middle of it.
            const int width = std::min(cell, item.most.width());
            const int height = std::min(room, item.most.height());
            m_widgets[i]->setGeometry(x + (cell - width) / 2, kCompanionRowMargin + (room - height) / 2, width, height);
        }
        x += cell + kCompanionRowSpacing;
    }
    // While the row shares out room its widgets move at every change, and
    // static contents would leave traces of where they stood.
    setAttribute(Qt::WA_StaticContents, !shares_room());
}

} // namespace kestrune::ui
