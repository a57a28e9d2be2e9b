// The collapsed dock's tab: its outline (square top hanging from the screen
// edge, rounded bottom corners), its colours as painted, and the darker fill
// while the pointer is over it or over one of its labels. With
// KESTRUNE_SHOTS_DIR set, the collapsed dock is saved there as PNG files
// (normal and hovered, under two themes) to be looked at.

#include "support/event_wait.h"
#include "ui/desktop/dock/shared/dock_collapsed_tab.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/styles/palette.h"

#include <QCursor>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainterPath>
#include <QStackedLayout>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::DockCollapsedTab;

const QColor kOutline(0x3B, 0x82, 0xF6);
const QColor kFill(0x25, 0x63, 0xEB);
const QColor kFillHovered(0x1D, 0x4E, 0xD8);

// Painted colours may differ by rounding in the last bit.
::testing::AssertionResult near(const QImage &image, QPoint at, const QColor &want)
{
    const QColor got = image.pixelColor(at);
    const bool close = std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2
        && std::abs(got.blue() - want.blue()) <= 2 && std::abs(got.alpha() - want.alpha()) <= 2;
    if (close)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << at.x() << ", " << at.y() << ") is "
                                         << got.name(QColor::HexArgb).toStdString() << ", want "
                                         << want.name(QColor::HexArgb).toStdString();
}

TEST(DockCollapsedTabShape, HangsFromTheTopEdgeWithRoundedBottomCorners)
{
    const QPainterPath path = DockCollapsedTab::shape_path(QRectF(0, 0, 200, 22));
    EXPECT_EQ(path.boundingRect(), QRectF(0.5, -1.0, 199.0, 22.5));
    // Square top: straight from corner to corner one pixel above the widget.
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(0.5, -1.0));
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(199.5, -1.0));
    // The right side runs straight down to 12 px above the bottom.
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(199.5, 9.5));
    struct Probe
    {
        const char *name;
        QPointF at;
        bool inside;
    };
    const QPointF right_centre(187.5, 9.5);
    const QPointF left_centre(12.5, 9.5);
    const QPointF diagonal(0.7071, 0.7071);
    const Probe probes[] = {
        {"top-left corner is square", {0.6, -0.9}, true},
        {"top-right corner is square", {199.4, -0.9}, true},
        {"right side above the arc", {199.4, 9.4}, true},
        {"bottom-right corner is cut", {199.3, 21.3}, false},
        {"bottom-left corner is cut", {0.7, 21.3}, false},
        {"inside the right arc", right_centre + diagonal * 11.5, true},
        {"outside the right arc", right_centre + diagonal * 12.5, false},
        {"inside the left arc", left_centre + QPointF(-0.7071, 0.7071) * 11.5, true},
        {"outside the left arc", left_centre + QPointF(-0.7071, 0.7071) * 12.5, false},
        {"middle of the bottom", {100, 21.4}, true},
        {"below the bottom", {100, 21.6}, false},
    };
    for (const Probe &probe : probes)
        EXPECT_EQ(path.contains(probe.at), probe.inside) << probe.name;
}

TEST(DockCollapsedTabShape, RadiusIsTwelveOrTheWholeHeightOfALowTab)
{
    struct Row
    {
        qreal height;
        qreal r;
    };
    // The shape is half a pixel taller than the widget; a tab lower than
    // that takes its whole height as the radius, so its sides are all curve.
    for (const Row &row : {Row{22, 12}, Row{40, 12}, Row{12, 12}, Row{11, 11.5}, Row{8, 8.5}}) {
        SCOPED_TRACE(row.height);
        const QPainterPath path = DockCollapsedTab::shape_path(QRectF(0, 0, 100, row.height));
        EXPECT_EQ(path.boundingRect(), QRectF(0.5, -1.0, 99.0, row.height + 0.5));
        const qreal bottom = row.height - 0.5;
        const QPointF right_centre(99.5 - row.r, bottom - row.r);
        const QPointF left_centre(0.5 + row.r, bottom - row.r);
        const QPointF down_right(0.7071, 0.7071);
        const QPointF down_left(-0.7071, 0.7071);
        EXPECT_TRUE(path.contains(right_centre + down_right * (row.r - 0.3)));
        EXPECT_FALSE(path.contains(right_centre + down_right * (row.r + 0.3)));
        EXPECT_TRUE(path.contains(left_centre + down_left * (row.r - 0.3)));
        EXPECT_FALSE(path.contains(left_centre + down_left * (row.r + 0.3)));
    }
}

class DockCollapsedTabLook : public test::DockStage
{
protected:
    ui::KestruneDock &collapsed()
    {
        set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
        ui::KestruneDock &d = dock();
        d.collapse_dock();
        // The pointer of the offscreen screen rests at its top edge, where
        // the edge poll would bring the bar back on a slow machine.
        d._edge_timer()->stop();
        return d;
    }

    static void save_shot(const QImage &image, const QString &name)
    {
        const QString dir = qEnvironmentVariable("KESTRUNE_SHOTS_DIR");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
        // Four times as large, to see the corners and the outline pixel by pixel.
        EXPECT_TRUE(image.scaled(image.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                        .save(dir + QLatin1Char('/') + name + QStringLiteral("_x4.png")));
    }
};

TEST_F(DockCollapsedTabLook, PaintsTheBlueTabWithoutATopOutline)
{
    ui::KestruneDock &d = collapsed();
    DockCollapsedTab *tab = d.collapsed_tab();
    ASSERT_EQ(d.root_layout()->currentWidget(), tab);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ASSERT_EQ(tab->size(), QSize(d.width(), 22));
    // The dock's window: the tab fills it and the corners show what lies behind.
    const QImage image = d.grab().toImage();
    const int w = image.width();
    ASSERT_EQ(image.height(), 22);
    const QColor clear(0, 0, 0, 0);
    struct Probe
    {
        const char *name;
        QPoint at;
        QColor want;
    };
    const Probe probes[] = {
        {"top row is fill, not outline", {20, 0}, kFill},
        {"top row at the right", {w - 20, 0}, kFill},
        {"body", {20, 11}, kFill},
        {"left outline", {0, 6}, kOutline},
        {"left outline reaches the top", {0, 0}, kOutline},
        {"right outline", {w - 1, 6}, kOutline},
        {"bottom outline", {w / 2 - 90, 21}, kOutline},
        {"bottom-left corner is rounded away", {0, 21}, clear},
        {"bottom-right corner is rounded away", {w - 1, 21}, clear},
        {"inside the left corner's curve", {1, 19}, clear},
    };
    for (const Probe &probe : probes)
        EXPECT_TRUE(near(image, probe.at, probe.want)) << probe.name;
    // The radius is 12: the outline leaves the left edge about 12 px above the bottom.
    EXPECT_FALSE(near(image, {0, 15}, kOutline));

    // The product name in the tab's own light grey.
    const QImage label = d.tab_label()->grab().toImage();
    bool light_text = false;
    for (int y = 0; y < label.height() && !light_text; ++y)
        for (int x = 0; x < label.width() && !light_text; ++x)
            light_text = near(label, {x, y}, QColor(0xE5, 0xE7, 0xEB));
    EXPECT_TRUE(light_text);
    EXPECT_EQ(d.tab_label()->text(), QStringLiteral("KESTRUNE"));
}

TEST_F(DockCollapsedTabLook, ShotsOfTheCollapsedDockNormalAndHovered)
{
    for (const QString &theme : {QStringLiteral("liquid_glass"), QStringLiteral("mica_dark")}) {
        SCOPED_TRACE(theme.toStdString());
        m_dock.reset();
        ui::styles::set_active_theme(theme);
        set(QStringLiteral("dock_theme"), theme);
        ui::KestruneDock &d = collapsed();
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        DockCollapsedTab *tab = d.collapsed_tab();
        const QImage normal = d.grab().toImage();
        EXPECT_TRUE(near(normal, {20, 11}, kFill));
        save_shot(normal, QStringLiteral("tab_%1_normal").arg(theme));
        // The hovered look without the pointer, which would expand the dock.
        tab->setAttribute(Qt::WA_UnderMouse, true);
        const QImage hovered = d.grab().toImage();
        tab->setAttribute(Qt::WA_UnderMouse, false);
        EXPECT_TRUE(near(hovered, {20, 11}, kFillHovered));
        save_shot(hovered, QStringLiteral("tab_%1_hovered").arg(theme));
    }
}

// The pointer over a label of the tab still counts as over the tab.
TEST(DockCollapsedTabHover, FillDarkensWhileThePointerIsOverTheTabOrItsLabels)
{
    QWidget window;
    window.setGeometry(100, 100, 300, 60);
    auto *tab = new DockCollapsedTab(&window);
    tab->setGeometry(0, 0, 300, 22);
    auto *row = new QHBoxLayout(tab);
    row->setContentsMargins(14, 2, 14, 2);
    row->setAlignment(Qt::AlignCenter);
    auto *label = new QLabel(QStringLiteral("KESTRUNE"), tab);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(label);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto fill = [&] { return tab->grab().toImage().pixelColor(5, 11); };
    const auto global = [&](QWidget *w, QPoint local) { return w->mapToGlobal(local); };
    QCursor::setPos(global(&window, {150, 45}));
    EXPECT_TRUE(test::run_events_until([&] { return !tab->underMouse(); }));
    EXPECT_EQ(fill(), kFill);

    QCursor::setPos(global(label, label->rect().center()));
    EXPECT_TRUE(test::run_events_until([&] { return label->underMouse(); }));
    EXPECT_TRUE(tab->underMouse());
    EXPECT_EQ(fill(), kFillHovered);

    QCursor::setPos(global(tab, {5, 11}));
    EXPECT_TRUE(test::run_events_until([&] { return !label->underMouse(); }));
    EXPECT_EQ(fill(), kFillHovered);

    QCursor::setPos(global(&window, {150, 45}));
    EXPECT_TRUE(test::run_events_until([&] { return !tab->underMouse(); }));
    EXPECT_EQ(fill(), kFill);
}

} // namespace
} // namespace kestrune
