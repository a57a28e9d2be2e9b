// Painting tall scroll bars a band of rows at a time: how an area is cut,
// and that a bar painted so gives the pixels its style gives painting it
// whole, at its start, middle and end.

#include "ui/short_band_paint.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <memory>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::ShortBands;

TEST(ShortPaintBands, CoverTheAreaOnceWithShortBandsAtTheRims)
{
    struct Case
    {
        const char *name;
        QRect area;
        ShortBands cut;
        QList<int> heights;
    };
    const Case cases[] = {
        {"rims and a middle", QRect(5, 10, 30, 70), ShortBands{8, 24, 4}, {4, 4, 24, 24, 6, 4, 4}},
        {"rims taller than half", QRect(0, 0, 10, 10), ShortBands{8, 24, 4}, {4, 4, 2}},
        {"no rim", QRect(0, 0, 10, 50), ShortBands{0, 16, 4}, {16, 16, 16, 2}},
        {"one band", QRect(0, 0, 10, 12), ShortBands{0, 16, 4}, {12}},
        {"empty", QRect(0, 0, 10, 0), ShortBands{4, 16, 4}, {}},
    };
    for (const Case &c : cases) {
        const std::vector<QRect> bands = ui::short_paint_bands(c.area, c.cut, c.area);
        QList<int> heights;
        int next = c.area.top();
        for (const QRect &band : bands) {
            heights << band.height();
            EXPECT_EQ(band.top(), next) << c.name;
            EXPECT_EQ(band.left(), c.area.left()) << c.name;
            EXPECT_EQ(band.width(), c.area.width()) << c.name;
            next = band.bottom() + 1;
        }
        EXPECT_EQ(heights, c.heights) << c.name;
    }
}

TEST(ShortPaintBands, ListOnlyTheBandsThatMeetWhatIsNeeded)
{
    const QRect area(0, 0, 20, 100);
    const std::vector<QRect> bands = ui::short_paint_bands(area, ShortBands{0, 10, 4}, QRect(0, 25, 20, 20));
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands.front(), QRect(0, 20, 20, 10));
    EXPECT_EQ(bands.back(), QRect(0, 40, 20, 10));
}

TEST(BandPaintedScrollBars, LookAsTheStyleDrawsThem)
{
    // Two scroll areas with content taller and wider than they are, one
    // with its bars painted in bands.
    std::unique_ptr<QScrollArea> areas[2];
    for (auto &area : areas) {
        area = std::make_unique<QScrollArea>();
        auto *content = new QWidget;
        content->setFixedSize(1400, 2000);
        area->setWidget(content);
        area->resize(400, 600);
        area->show();
    }
    ui::paint_scroll_bars_in_bands(areas[1].get());
    for (const int value : {0, 700, 1400}) {
        for (auto &area : areas) {
            area->verticalScrollBar()->setValue(value);
            area->horizontalScrollBar()->setValue(value / 2);
        }
        EXPECT_EQ(areas[1]->verticalScrollBar()->grab().toImage(), areas[0]->verticalScrollBar()->grab().toImage())
            << value;
        EXPECT_EQ(areas[1]->horizontalScrollBar()->grab().toImage(),
                  areas[0]->horizontalScrollBar()->grab().toImage())
            << value;
        EXPECT_EQ(areas[1]->grab().toImage(), areas[0]->grab().toImage()) << value;
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
