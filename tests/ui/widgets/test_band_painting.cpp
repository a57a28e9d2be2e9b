// Painting tall styled frames and scroll bars a band of rows at a time:
// how an area is cut, and that a frame or a scroll bar painted so gives
// the pixels Qt gives painting it whole, over a translucent backdrop, at a
// second look set on the sheet and with much of it out of sight.

#include "ui/widgets/band_painted_frame.h"
#include "ui/widgets/short_band_paint.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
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

TEST(ShortPaintBands, ATallAreaGivesTheBandsOfItsWholeCutThatMeetWhatIsNeeded)
{
    // Far taller than any screen, as a box of ten thousand entries is.
    const QRect area(3, -7, 40, 320079);
    const ShortBands cut{20, 24, 4};
    const std::vector<QRect> whole = ui::short_paint_bands(area, cut, area);
    const QRect needed_cases[] = {
        QRect(3, -7, 40, 5),        // in the top rim
        QRect(3, 10, 40, 30),       // across the top rim's end
        QRect(3, 160000, 40, 600),  // a screen in the middle
        QRect(3, 160013, 40, 1),    // one row
        QRect(3, 320040, 40, 100),  // the bottom rim and past the end
        QRect(3, -50, 40, 20),      // above the area
        QRect(3, 400000, 40, 20),   // below it
    };
    for (const QRect &needed : needed_cases) {
        std::vector<QRect> expected;
        for (const QRect &band : whole) {
            if (band.intersects(needed))
                expected.push_back(band);
        }
        EXPECT_EQ(ui::short_paint_bands(area, cut, needed), expected) << needed.y() << "+" << needed.height();
    }
}

// Two windows side by side in all but their frames: one with a plain
// QFrame, one with a frame painted in bands, each over the same
// translucent parent, the frame far taller than the window shows.
class BandPaintedFrames : public ::testing::Test
{
protected:
    static constexpr auto kSheet = "QFrame#Box { background-color: rgba(18, 18, 26, 0.82); "
                                   "border: 1px solid rgba(255, 255, 255, 0.15); border-radius: 12px; }";

    struct Window
    {
        std::unique_ptr<QWidget> top;
        QFrame *frame = nullptr;
    };

    static Window make(QFrame *frame, const QSize &frame_size)
    {
        Window window{std::make_unique<QWidget>(), frame};
        window.top->setAttribute(Qt::WA_TranslucentBackground);
        window.top->setObjectName(QStringLiteral("Back"));
        window.top->setStyleSheet(QStringLiteral("QWidget#Back { background-color: rgba(15, 15, 22, 0.94); }"));
        window.top->resize(360, 420);
        frame->setParent(window.top.get());
        frame->setObjectName(QStringLiteral("Box"));
        frame->setStyleSheet(QString::fromLatin1(kSheet));
        frame->setGeometry(QRect(QPoint(20, 30), frame_size));
        window.top->show();
        return window;
    }

    // The window painted into an image, where a frame paints in bands as
    // in a backing store (grab() paints into a pixmap, where it paints
    // whole, as Qt does).
    static QImage shot(const Window &window)
    {
        QImage image(window.top->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        window.top->render(&image);
        return image;
    }
};

TEST_F(BandPaintedFrames, PaintThePixelsQtPaintsWholeAtEveryLookAndPlace)
{
    const QSize tall(300, 900);
    const Window plain = make(new QFrame, tall);
    auto *banded_frame = new ui::BandPaintedFrame;
    const Window banded = make(banded_frame, tall);
    EXPECT_TRUE(banded_frame->_paints_background());
    EXPECT_FALSE(banded_frame->testAttribute(Qt::WA_StyledBackground));
    const int band_paints = banded_frame->_band_paints();
    EXPECT_EQ(shot(banded), shot(plain)) << "first look, top of the frame";
    EXPECT_GT(banded_frame->_band_paints(), band_paints);

    // Its bottom corners come into sight.
    for (const Window *window : {&plain, &banded})
        window->frame->move(20, -560);
    EXPECT_EQ(shot(banded), shot(plain)) << "bottom of the frame";
    // Out of sight on the left and right too.
    for (const Window *window : {&plain, &banded}) {
        window->frame->resize(500, 900);
        window->frame->move(-80, -200);
    }
    EXPECT_EQ(shot(banded), shot(plain)) << "cut on every side";

    // Another sheet: the frame takes the new background over again.
    const QString other = QStringLiteral("QFrame#Box { background-color: rgba(90, 30, 60, 0.5); "
                                         "border: 2px solid rgba(200, 220, 255, 0.4); border-radius: 16px; }");
    for (const Window *window : {&plain, &banded})
        window->frame->setStyleSheet(other);
    EXPECT_TRUE(banded_frame->_paints_background());
    EXPECT_FALSE(banded_frame->testAttribute(Qt::WA_StyledBackground));
    EXPECT_EQ(shot(banded), shot(plain)) << "second look";
    EXPECT_EQ(banded_frame->styleSheet(), other);
}

TEST_F(BandPaintedFrames, StandingOnAWindowThatPaintsNothingMatchQtOverItsClearedPixels)
{
    const QSize tall(300, 900);
    Window plain = make(new QFrame, tall);
    auto *banded_frame = new ui::BandPaintedFrame;
    banded_frame->set_on_cleared_window(true);
    Window banded = make(banded_frame, tall);
    for (Window *window : {&plain, &banded})
        window->top->setStyleSheet(QString());
    const int band_paints = banded_frame->_band_paints();
    EXPECT_EQ(shot(banded), shot(plain)) << "top of the frame";
    EXPECT_GT(banded_frame->_band_paints(), band_paints);
    for (const Window *window : {&plain, &banded})
        window->frame->move(20, -560);
    EXPECT_EQ(shot(banded), shot(plain)) << "bottom of the frame";
}

TEST_F(BandPaintedFrames, MatchQtOnceTheSheetPaintsNoBackground)
{
    auto *banded_frame = new ui::BandPaintedFrame;
    const Window banded = make(banded_frame, QSize(200, 300));
    banded_frame->setStyleSheet(QStringLiteral("QFrame#Box { color: white; }"));
    const Window plain = make(new QFrame, QSize(200, 300));
    plain.frame->setStyleSheet(banded_frame->styleSheet());
    EXPECT_EQ(shot(banded), shot(plain));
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
