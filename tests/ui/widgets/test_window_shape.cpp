// Translucent windows and the compositor, without an X server: the answer
// is forced, and the mask each window takes follows it.

#include "platform/linux/compositor.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/styles/palette.h"
#include "ui/widgets/window_shape.h"

#include <gtest/gtest.h>

#include <QRegion>
#include <QWidget>

#include <optional>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::platform::CompositorState;
using kestrune::ui::ShapedWindow;

namespace {

// A window whose body is a rounded box inset by its shadow band, as the
// dock and the popovers are.
class Panel final : public QWidget, public ShapedWindow
{
public:
    Panel()
    {
        setAttribute(Qt::WA_TranslucentBackground);
        kestrune::ui::keep_window_shaped(this);
        resize(200, 80);
    }
    QPainterPath window_body() const override
    {
        QPainterPath body;
        body.addRoundedRect(QRectF(body_rect), 12, 12);
        return body;
    }
    // With the 80-pixel height set in the constructor, this leaves y 60 to 79 as the shadow band.
    // Assigning it does not touch the mask; a resize or reshape_window() has to follow.
    QRect body_rect{0, 0, 200, 60};
};

// Forces the compositor's answer for one test and restores it after.
class WindowShape : public ::testing::Test
{
protected:
    // The compositor state is one shared instance, so an override left behind would reach later
    // tests. TearDown also runs when an ASSERT ends a test early.
    void TearDown() override { CompositorState::instance()->set_override(std::nullopt); }
    void compositing(bool on) { CompositorState::instance()->set_override(on); }
};

} // namespace

TEST_F(WindowShape, WithoutACompositorTheWindowIsCutToItsBodyAndWholeWithOne)
{
    // No override is set yet, so this checks the platform's own answer, which the uncut mask below
    // depends on.
    ASSERT_TRUE(kestrune::platform::is_compositing()) << "offscreen composites";
    Panel panel;
    panel.show();
    EXPECT_TRUE(panel.mask().isEmpty());
    EXPECT_TRUE(kestrune::ui::window_shadows_shown());

    compositing(false);
    const QRegion cut = panel.mask();
    EXPECT_FALSE(cut.isEmpty()) << "cut as soon as the compositor leaves";
    EXPECT_TRUE(cut.contains(QPoint(100, 30)));
    // y = 70 is inside the 80-pixel window but below the body, which ends at 60.
    EXPECT_FALSE(cut.contains(QPoint(100, 70))) << "the shadow band is left out";
    EXPECT_FALSE(cut.contains(QPoint(0, 0))) << "and the rounded corner";
    EXPECT_FALSE(kestrune::ui::window_shadows_shown());

    // Set before the resize so that the new cut reads the wider body. x = 250 lies outside the old
    // 200-pixel body, so a stale mask would fail the check.
    panel.body_rect = QRect(0, 0, 300, 60);
    panel.resize(300, 80);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(panel.mask().contains(QPoint(250, 30))) << "cut again after a resize";

    // The window stays 300 x 80, so no resize event prompts a new cut and it is asked for
    // directly.
    panel.body_rect = QRect(0, 0, 100, 20);
    kestrune::ui::reshape_window(&panel);
    EXPECT_FALSE(panel.mask().contains(QPoint(150, 30))) << "and when the body changes alone";

    compositing(true);
    EXPECT_TRUE(panel.mask().isEmpty()) << "whole again with a compositor";
}

TEST_F(WindowShape, ReportsEachChangeOnce)
{
    std::vector<bool> seen;
    // The lambda holds a reference to the local vector, so the link must be cut before the test
    // returns; TearDown sets the override again after that.
    const QMetaObject::Connection link = QObject::connect(
        CompositorState::instance(), &CompositorState::compositing_changed, [&seen](bool on) { seen.push_back(on); });
    // Compositing is already on, so this adds nothing. The first false is recorded, the second is
    // not, and clearing the override returns to the real answer, true: {false, true}.
    compositing(true);
    compositing(false);
    compositing(false);
    CompositorState::instance()->set_override(std::nullopt);
    QObject::disconnect(link);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(WindowShape, AMenuLeavesItsShadowBandOutOfItsBody)
{
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        SCOPED_TRACE(theme);
        kestrune::ui::styles::set_active_theme(QString::fromLatin1(theme));
        kestrune::ui::SmoothMenu menu;
        menu.addAction(QStringLiteral("Open"));
        menu.addAction(QStringLiteral("Rename"));
        // The menu is never shown, so it is polished by hand before its size hint is read.
        menu.ensurePolished();
        menu.resize(menu.sizeHint());
        const QRectF body = menu.window_body().boundingRect();
        EXPECT_GT(body.height(), 0);
        EXPECT_LE(body.bottom(), menu.height());
        if (QLatin1String(theme) == QLatin1String("liquid_glass")) {
            EXPECT_LT(body.bottom(), menu.height() - 4) << "the glass's shadow band lies below its body";
        }
    }
    kestrune::ui::styles::set_active_theme(std::nullopt);
}

} // namespace KESTRUNE_TEST_FILE
