// The settings window's on/off switch: its state, its knob animation (driven
// through the animation's own current time, never the wall clock) and its
// painted colours.

#include "ui/dialogs/settings/toggle_switch.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::ToggleSwitch;

// Only what the switch paints, on a transparent ground.
QImage painted(ToggleSwitch &toggle)
{
    QImage image(toggle.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    toggle.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Moves the running slide to `ms` of its 140 ms.
void slide_to(ToggleSwitch &toggle, int ms)
{
    toggle._animation()->setCurrentTime(ms);
}

TEST(ToggleSwitch, BuiltOnStandsAtTheRightAtOnceAndSaysNothing)
{
    ToggleSwitch toggle(true, QStringLiteral("Auto-hide dock"));
    QSignalSpy toggled(&toggle, &ToggleSwitch::toggled);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_DOUBLE_EQ(toggle._get_knob_pos(), 1.0);
    EXPECT_EQ(toggle._animation()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(toggle.size(), QSize(40, 22));
    EXPECT_EQ(toggle.text(), QStringLiteral("Auto-hide dock"));
    EXPECT_EQ(toggled.count(), 0);

    const ToggleSwitch plain;
    EXPECT_FALSE(plain.isChecked());
    EXPECT_DOUBLE_EQ(plain._get_knob_pos(), 0.0);
    EXPECT_TRUE(plain.text().isEmpty());
}

TEST(ToggleSwitch, AClickSlidesSteadilyAndASecondClickTurnsBackFromWhereTheKnobStands)
{
    ToggleSwitch toggle;
    QSignalSpy toggled(&toggle, &ToggleSwitch::toggled);
    toggle.click();
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_TRUE(toggle.isChecked());
    QAbstractAnimation *anim = toggle._animation();
    EXPECT_EQ(anim->duration(), 140);
    double last = toggle._get_knob_pos();
    for (int ms = 10; ms <= 60; ms += 10) {
        slide_to(toggle, ms);
        EXPECT_GT(toggle._get_knob_pos(), last) << ms;
        EXPECT_LE(toggle._get_knob_pos(), 1.0) << ms;
        last = toggle._get_knob_pos();
    }

    toggle.click();
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_FALSE(toggle.isChecked());
    // The way back starts where the knob stood and takes the full time.
    EXPECT_DOUBLE_EQ(toggle._get_knob_pos(), last);
    slide_to(toggle, 70);
    EXPECT_LT(toggle._get_knob_pos(), last);
    EXPECT_GT(toggle._get_knob_pos(), 0.0);
    slide_to(toggle, 140);
    EXPECT_DOUBLE_EQ(toggle._get_knob_pos(), 0.0);
}

struct SetRow
{
    const char *name;
    bool from;
    bool to;
    bool blocked;
    int signals;
    bool animates;
};

void PrintTo(const SetRow &row, std::ostream *os)
{
    *os << row.name;
}

class ToggleSwitchSet : public ::testing::TestWithParam<SetRow>
{
};

TEST_P(ToggleSwitchSet, ChangesStateAndKnobAsItsThreeStepsSay)
{
    const SetRow &row = GetParam();
    ToggleSwitch toggle(row.from);
    QSignalSpy toggled(&toggle, &ToggleSwitch::toggled);
    toggle.blockSignals(row.blocked);
    toggle.setChecked(row.to);
    toggle.blockSignals(false);

    EXPECT_EQ(toggle.isChecked(), row.to);
    EXPECT_EQ(toggled.count(), row.signals);
    EXPECT_EQ(toggle._animation()->state() == QAbstractAnimation::Running, row.animates);
    // A running slide keeps writing the knob until it reaches the same end.
    slide_to(toggle, 140);
    EXPECT_DOUBLE_EQ(toggle._get_knob_pos(), row.to ? 1.0 : 0.0);
}

INSTANTIATE_TEST_SUITE_P(Rows, ToggleSwitchSet,
                         ::testing::Values(SetRow{"off_to_on", false, true, false, 1, true},
                                           SetRow{"on_to_off", true, false, false, 1, true},
                                           SetRow{"same_state", true, true, false, 0, false},
                                           SetRow{"blocked_jumps", false, true, true, 0, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Through a base pointer Qt changes the state itself: it still animates,
// and the knob gets to the end by the slide alone.
TEST(ToggleSwitch, SetThroughTheBaseClassAnimatesToTheEnd)
{
    ToggleSwitch toggle;
    QAbstractButton *base = &toggle;
    base->setChecked(true);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_DOUBLE_EQ(toggle._get_knob_pos(), 0.0);
    ASSERT_EQ(toggle._animation()->state(), QAbstractAnimation::Running);
    slide_to(toggle, 140);
    EXPECT_DOUBLE_EQ(toggle._get_knob_pos(), 1.0);
}

TEST(ToggleSwitch, AKnobPositionOutsideItsTravelIsKeptAndPainted)
{
    ToggleSwitch toggle;
    toggle.setProperty("knobPos", 1.5);
    EXPECT_DOUBLE_EQ(toggle._get_knob_pos(), 1.5);
    const QImage image = painted(toggle);
    // Left edge 3 + 1.5 x 18 = 30: the knob's middle sits at x 38.
    EXPECT_EQ(image.pixelColor(38, 11), QColor(QStringLiteral("#FFFFFF")));
}

struct PaintRow
{
    const char *name;
    bool checked;
    bool enabled;
    const char *theme;
    const char *track;
    // Whether the track colour follows the theme.
    bool themed;
    int knob_x;
};

void PrintTo(const PaintRow &row, std::ostream *os)
{
    *os << row.name;
}

class ToggleSwitchPaint : public ::testing::TestWithParam<PaintRow>
{
protected:
    void TearDown() override { ui::styles::set_active_theme(QStringLiteral("liquid_glass")); }
};

// The track's middle beside the knob shows the fill; disabled paints at
// 0.45 over the transparent background.
TEST_P(ToggleSwitchPaint, PaintsTheTrackAndTheKnobOfItsState)
{
    const PaintRow &row = GetParam();
    ui::styles::set_active_theme(QString::fromLatin1(row.theme));
    ToggleSwitch toggle(row.checked);
    toggle.setEnabled(row.enabled);
    const QImage image = painted(toggle);
    const int track_x = row.checked ? 8 : 32;
    const QColor fill = image.pixelColor(track_x, 11);
    const QColor raw(QString::fromLatin1(row.track));
    const QColor want = row.themed ? ui::styles::theme_qcolor(raw, row.theme) : raw;
    const int alpha = row.enabled ? 255 : qRound(255 * 0.45);
    EXPECT_NEAR(fill.alpha(), alpha, 1) << fill.name(QColor::HexArgb).toStdString();
    EXPECT_NEAR(fill.red(), want.red(), 2) << fill.name().toStdString();
    EXPECT_NEAR(fill.green(), want.green(), 2) << fill.name().toStdString();
    EXPECT_NEAR(fill.blue(), want.blue(), 2) << fill.name().toStdString();
    // The knob lies over the track: disabled, both at 0.45, they add up
    // to 0.45 + 0.45 x 0.55 of cover.
    const QColor knob = image.pixelColor(row.knob_x, 11);
    if (row.enabled) {
        EXPECT_EQ(knob, QColor(QStringLiteral("#FFFFFF")));
    } else {
        EXPECT_NEAR(knob.alpha(), qRound(255 * (0.45 + 0.45 * 0.55)), 1);
        EXPECT_GT(knob.red(), fill.red() + 60);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ToggleSwitchPaint,
    ::testing::Values(PaintRow{"on", true, true, "liquid_glass", "#2563EB", false, 29},
                      PaintRow{"on_disabled", true, false, "liquid_glass", "#1D4ED8", false, 29},
                      PaintRow{"off", false, true, "liquid_glass", "#1E2433", true, 11},
                      PaintRow{"off_disabled", false, false, "liquid_glass", "#1E2433", true, 11},
                      PaintRow{"off_mica", false, true, "mica_dark", "#1E2433", true, 11},
                      PaintRow{"on_mica_unchanged", true, true, "mica_dark", "#2563EB", false, 29}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
