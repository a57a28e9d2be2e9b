// What the history popover and its cards put on screen: the card's body,
// strip and outline read back pixel by pixel, the panel and its shadow
// under a plain theme and under glass, the height fitting, the header
// bell's tone and the empty state.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/worlds/engine_fixture.h"
#include "ui/desktop/changes/file_change_ui.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <vector>
#include <memory>
#include <ostream>
#include <string>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::desktop::CardStyleSpec;
using ui::desktop::EventCard;
using ui::desktop::FileChangeHistoryPopover;
using ui::desktop::FileChangeNotifier;

namespace {

// The image starts fully transparent, and passing DrawChildren alone drops Qt's default window
// background flag. Alpha 0 in the result therefore means that nothing was painted there, which the
// corner, shadow and coverage checks below rely on. The widget needs no window on screen, but it
// must be resized first, because the image takes its size.
QImage paint_widget(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// QColor equality compares the colour spec as well as the channels, so the value is brought to RGB
// before it is matched against colours built from RGB numbers. Coordinates must lie inside the
// image, otherwise Qt hands back an invalid colour.
QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y).toRgb();
}

// ---- the card -----------------------------------------------------------------------------

// Opaque, far-apart colours so every pixel tells which part painted it.
CardStyleSpec opaque_spec()
{
    // The body has no green and the strip is white, so a pixel shared by the two can be read from
    // its green channel alone. The normal and hover colours differ in both body and outline, while
    // one strip colour serves both states.
    CardStyleSpec spec;
    spec.fill = QColor(200, 0, 0);
    spec.fill_hover = QColor(0, 200, 0);
    spec.border = QColor(0, 0, 200);
    spec.border_hover = QColor(200, 200, 0);
    spec.strip = QColor(255, 255, 255);
    return spec;
}

TEST(EventCardPaint, BodyStripAndOutlineSitOnTheHalfPixelRectangle)
{
    // At 400 by 90 the half-pixel rectangle runs from 0.5 to 399.5 and from 0.5 to 89.5. A 1 px
    // pen centred on it fills columns 0 and 399 and rows 0 and 89 completely, so those pixels can
    // be compared exactly instead of with a tolerance.
    EventCard card(opaque_spec());
    card.resize(400, 90);
    EXPECT_EQ(card.objectName(), QStringLiteral("EventCard"));
    EXPECT_EQ(card.frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(card.testAttribute(Qt::WA_Hover));
    EXPECT_TRUE(card.testAttribute(Qt::WA_TranslucentBackground));
    const QImage image = paint_widget(card);

    EXPECT_EQ(pixel(image, 200, 45), QColor(200, 0, 0)) << "body";
    EXPECT_EQ(pixel(image, 1, 45), QColor(255, 255, 255)) << "strip";
    EXPECT_EQ(pixel(image, 2, 45), QColor(255, 255, 255)) << "strip";
    // The strip ends at 3.7: its last pixel is mostly strip, the next is body.
    EXPECT_GT(pixel(image, 3, 45).green(), 150);
    // Pixel 3 is covered by the strip from 3.0 to 3.7, so its green is about 0.7 * 255 = 178,
    // above the limit of 150. Pixel 4 has no strip left and must be pure body colour.
    EXPECT_EQ(pixel(image, 4, 45), QColor(200, 0, 0));
    // The 1 px outline on the half-pixel rectangle covers the edge pixels
    // exactly, over the strip too.
    for (const QPoint at : {QPoint(200, 0), QPoint(200, 89), QPoint(0, 45), QPoint(399, 45)})
        EXPECT_EQ(pixel(image, at.x(), at.y()), QColor(0, 0, 200)) << at.x() << "," << at.y();
    // Radius 10: the corners stay clear, strip corners included.
    EXPECT_EQ(pixel(image, 0, 0).alpha(), 0);
    // The corner arc is centred at (10.5, 10.5). The middle of pixel (1, 1) is 9 px away on both
    // axes, about 12.7 px in all, which is beyond the outline's outer radius of 10.5. A
    // square-cornered strip would show up here and at (1, 88).
    EXPECT_EQ(pixel(image, 1, 1).alpha(), 0);
    EXPECT_EQ(pixel(image, 399, 89).alpha(), 0);
    EXPECT_EQ(pixel(image, 1, 88).alpha(), 0);
    // Nothing outside the rounded outline is painted at the side midpoints.
    EXPECT_EQ(pixel(image, 200, 1), QColor(200, 0, 0)) << "just inside the top edge";
}

TEST(EventCardPaint, HoverSwapsBodyAndOutlineButKeepsTheStrip)
{
    EventCard card(opaque_spec());
    card.resize(400, 90);
    // The event is delivered straight to the card, so hovering does not depend on a real cursor or
    // a visible window. The assertion on hovered() stops the test early, since the hover colours
    // mean nothing if the state was not taken.
    QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
    QCoreApplication::sendEvent(&card, &enter);
    ASSERT_TRUE(card.hovered());
    QImage image = paint_widget(card);
    EXPECT_EQ(pixel(image, 200, 45), QColor(0, 200, 0));
    EXPECT_EQ(pixel(image, 200, 0), QColor(200, 200, 0));
    EXPECT_EQ(pixel(image, 1, 45), QColor(255, 255, 255));

    // Leaving must restore both normal colours on the same card, which shows that hovering did not
    // overwrite its style.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&card, &leave);
    EXPECT_FALSE(card.hovered());
    image = paint_widget(card);
    EXPECT_EQ(pixel(image, 200, 45), QColor(200, 0, 0));
    EXPECT_EQ(pixel(image, 200, 0), QColor(0, 0, 200));
    EXPECT_EQ(pixel(image, 1, 45), QColor(255, 255, 255));
}

TEST(EventCardPaint, TwoStylesDifferOnlyInColour)
{
    // Both cards come from the same status and differ in the flag alone. The loop demands that
    // they cover the same pixels, so a style cannot change the geometry, while at least one pixel
    // must differ in colour.
    EventCard amber(ui::desktop::_card_style_spec(QStringLiteral("missing"), false));
    EventCard slate(ui::desktop::_card_style_spec(QStringLiteral("missing"), true));
    amber.resize(400, 90);
    slate.resize(400, 90);
    const QImage a = paint_widget(amber);
    const QImage b = paint_widget(slate);
    int painted = 0;
    bool colours_differ = false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool in_a = a.pixelColor(x, y).alpha() > 0;
            ASSERT_EQ(in_a, b.pixelColor(x, y).alpha() > 0) << x << "," << y;
            painted += in_a;
            colours_differ |= a.pixel(x, y) != b.pixel(x, y);
        }
    }
    // Two blank images would pass the coverage comparison, so at least 90 percent of the 36000
    // pixels, more than 32400, must be painted. Rounding with radius 10 removes fewer than 100
    // pixels, well inside that allowance.
    EXPECT_GT(painted, 400 * 90 * 9 / 10);
    EXPECT_TRUE(colours_differ);
    // The strip takes each style's own colour.
    EXPECT_NE(a.pixel(1, 45), b.pixel(1, 45));
}

TEST(EventCardPaint, ThemesDoNotEnterTheCard)
{
    // One card is painted three times with nothing but the theme or the enabled state changed in
    // between. The disabled picture is taken under mica_dark and compared with the one from
    // liquid_glass, so that comparison spans both changes.
    EventCard card(opaque_spec());
    card.resize(200, 60);
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    const QImage glass = paint_widget(card);
    ui::styles::set_active_theme(QStringLiteral("mica_dark"));
    const QImage mica = paint_widget(card);
    card.setEnabled(false);
    const QImage disabled = paint_widget(card);
    EXPECT_EQ(glass, mica);
    EXPECT_EQ(glass, disabled);
}

// ---- the card's measures -------------------------------------------------------------------

// A card keeps its texts' measures between layouts; each change that can
// move a part must be measured again: the changed card lays out exactly as
// a card made in the final state at once.
TEST(EventCardMeasure, WhatChangedIsMeasuredAgain)
{
    // This is the starting state of the changed card in each row. It has no resolved tag and a
    // single location, so the longer content adds parts as well as lengthening texts, while the
    // age and the path line stay the same.
    ui::desktop::EventCardContent plain;
    plain.title = QStringLiteral("Item Moved");
    plain.age = QStringLiteral("Just now");
    plain.message = QStringLiteral("Holiday photos was moved.");
    plain.path_line = QStringLiteral("/home/me/Pictures/Holiday photos");
    plain.locations = {QStringLiteral("Home")};
    ui::desktop::EventCardContent longer = plain;
    longer.title = QStringLiteral("Item Moved While Kestrune Was Closed");
    longer.message = QStringLiteral("Holiday photos was moved to the archive on the other disk, together with "
                                    "every folder under it. Its icon was updated.");
    longer.resolved_tag = QStringLiteral("Resolved");
    longer.locations = {QStringLiteral("Home"), QStringLiteral("Work and projects")};

    QFont bigger;
    bigger.setPixelSize(19);
    // Each row describes two ways to the same end state: change acts on a card that already holds
    // plain and has been measured, and make_final sets up a card that has never been measured. A
    // difference between the two points to a measure kept too long.
    struct Row
    {
        const char *name;
        std::function<void(EventCard &)> change;
        std::function<void(EventCard &)> make_final;
    };
    // The inner lambda captures the content by value, so each stored function owns its copy and
    // does not depend on the reference parameter, which is gone once the outer call returns.
    const auto with = [](const ui::desktop::EventCardContent &content) {
        return [content](EventCard &card) { card.set_content(content); };
    };
    // The rename functions take the first action button, so add_action must have run before them;
    // constFirst() on an empty list is invalid. The loop adds the button before calling either
    // function. The font row applies font and content in the opposite order to the changed card,
    // so the order must not matter either.
    const Row rows[] = {
        {"new content", with(longer), with(longer)},
        {"another font", [&](EventCard &card) { card.setFont(bigger); },
         [&](EventCard &card) {
             card.setFont(bigger);
             card.set_content(plain);
         }},
        {"a button renamed", [](EventCard &card) { card.action_buttons().constFirst()->setText(QStringLiteral("Locate it again…")); },
         [&](EventCard &card) {
             card.set_content(plain);
             card.action_buttons().constFirst()->setText(QStringLiteral("Locate it again…"));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EventCard changed(opaque_spec());
        changed.set_content(plain);
        changed.add_action(QStringLiteral("Locate"), QStringLiteral("primary"));
        // Measured once in the first state at the widths a layout asks for.
        for (const int width : {444, 300})
            changed.heightForWidth(width);
        // The results of these calls are dropped; they are made so that measures exist before the
        // change. Without them the changed card would be measured for the first time afterwards,
        // and a stale value could not appear.
        changed.sizeHint();
        row.change(changed);

        EventCard fresh(opaque_spec());
        fresh.add_action(QStringLiteral("Locate"), QStringLiteral("primary"));
        row.make_final(fresh);
        EXPECT_EQ(changed.sizeHint(), fresh.sizeHint());
        // These are the two widths already measured before the change, where an outdated height
        // would be found again. Both cards then get the same size, so any difference in the part
        // positions comes from the measures.
        for (const int width : {444, 300}) {
            EXPECT_EQ(changed.heightForWidth(width), fresh.heightForWidth(width)) << width;
            changed.resize(width, 200);
            fresh.resize(width, 200);
            EXPECT_EQ(changed.parts().message, fresh.parts().message) << width;
            EXPECT_EQ(changed.parts().chips, fresh.parts().chips) << width;
            EXPECT_EQ(changed.parts().buttons, fresh.parts().buttons) << width;
        }
    }
}

// ---- the card's buttons --------------------------------------------------------------------

struct ButtonLookRow
{
    const char *role;
    bool hovered;
    bool pressed;
    QColor fill;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// row type. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ButtonLookRow &row, std::ostream *os)
{
    *os << row.role << (row.hovered ? " hovered" : "") << (row.pressed ? " pressed" : "");
}

class CardButtonLook : public ::testing::TestWithParam<ButtonLookRow>
{
};

// Inside the outline, beside the text, the body shows its role's fill for
// the state: the colours the buttons have always had.
TEST_P(CardButtonLook, TheBodyTakesTheRolesFillForTheState)
{
    const ButtonLookRow &row = GetParam();
    ui::desktop::CardActionButton button(QStringLiteral("Act"), QLatin1String(row.role));
    button.resize(button.sizeHint());
    EXPECT_EQ(button.property("btnRole").toString(), QLatin1String(row.role));
    EXPECT_TRUE(button.styleSheet().isEmpty());
    // Hover and press are set directly on the widget, without mouse events, so each row's
    // combination is reached without a click being triggered.
    button.setAttribute(Qt::WA_UnderMouse, row.hovered);
    button.setDown(row.pressed);
    const QImage image = paint_widget(button);
    // x = 4 at half height is past the outline and still in the padding before the text, so the
    // pixel holds the fill and no glyph.
    const QColor seen = pixel(image, 4, button.height() / 2);
    const QColor wanted = row.fill.toRgb();
    // A faint fill keeps its colour only to the steps its alpha leaves.
    const int slack = 2 + 255 / std::max(1, wanted.alpha());
    // A premultiplied image stores a colour in as many steps as its alpha. Alpha 22 gives a slack
    // of 2 + 255 / 22 = 13, alpha 96 gives 4, and an opaque fill gives 3. The max() keeps a fully
    // transparent fill from dividing by zero.
    EXPECT_NEAR(seen.alpha(), wanted.alpha(), 1);
    EXPECT_NEAR(seen.red(), wanted.red(), slack);
    EXPECT_NEAR(seen.green(), wanted.green(), slack);
    EXPECT_NEAR(seen.blue(), wanted.blue(), slack);
}

// The pressed rows are hovered too, so they also require that the pressed fill wins over the hover
// fill.
INSTANTIATE_TEST_SUITE_P(
    Roles, CardButtonLook,
    ::testing::Values(ButtonLookRow{"primary", false, false, QColor(0x25, 0x63, 0xEB)},
                      ButtonLookRow{"primary", true, false, QColor(0x3B, 0x82, 0xF6)},
                      ButtonLookRow{"primary", true, true, QColor(0x1D, 0x4E, 0xD8)},
                      ButtonLookRow{"secondary", false, false, QColor(255, 255, 255, 22)},
                      ButtonLookRow{"secondary", true, false, QColor(255, 255, 255, 45)},
                      ButtonLookRow{"secondary", true, true, QColor(255, 255, 255, 30)},
                      ButtonLookRow{"danger", false, false, QColor(239, 68, 68, 40)},
                      ButtonLookRow{"danger", true, false, QColor(239, 68, 68, 76)},
                      ButtonLookRow{"danger", true, true, QColor(220, 38, 38, 96)}),
    [](const ::testing::TestParamInfo<ButtonLookRow> &info) {
        // Test names must be unique and free of spaces, so the role is joined with its states, for
        // example primary_hovered_pressed.
        return std::string(info.param.role) + (info.param.hovered ? "_hovered" : "") +
               (info.param.pressed ? "_pressed" : "");
    });

TEST(CardButtonLook, SizedByItsTextAndPaddingAsBefore)
{
    // The sizes the style sheet gave these buttons: text, padding, outline.
    ui::desktop::CardActionButton primary(QStringLiteral("Relink"), QStringLiteral("primary"));
    ui::desktop::CardActionButton secondary(QStringLiteral("Relink"), QStringLiteral("secondary"));
    // The metrics must come from the button's own font, since its DemiBold weight changes the text
    // width. The 2000 px rectangle is far larger than the word, so it does not limit the
    // measurement.
    const QFontMetrics metrics(primary.font());
    const int text = metrics.boundingRect(QRect(0, 0, 2000, 2000), Qt::TextExpandTabs, QStringLiteral("Relink")).width();
    EXPECT_EQ(primary.sizeHint(), QSize(text + 26, metrics.height() + 12));
    // The width is measured once, with the primary button's font, and used for both. The secondary
    // button must therefore carry the text at the same width and be exactly 2 px narrower overall.
    EXPECT_EQ(secondary.sizeHint().width(), text + 24);
    EXPECT_EQ(primary.font().weight(), QFont::DemiBold);
}

// ---- the popover ---------------------------------------------------------------------------

class PopoverPaint : public test::EngineFixture
{
protected:
    // The popover receives a pointer to the notifier and a clock that reads m_now through this.
    // Members are built in declaration order and destroyed in reverse, so m_now and m_notifier
    // must stay declared above m_popover to outlive it.
    PopoverPaint()
        : m_notifier(m_db, &m_engine, nullptr)
        , m_popover(&m_notifier, nullptr, [this] { return m_now; })
    {
    }

    double m_now = 10.0;
    FileChangeNotifier m_notifier;
    FileChangeHistoryPopover m_popover;
};

TEST_F(PopoverPaint, ThePanelSitsInsideTheMarginsOnHalfPixels)
{
    // At 496 by 300 the rectangle is (6.5, 4.5, 483, 281), with its right edge at 489.5 and its
    // bottom at 285.5. The shadow checks below count from these edges. Height is the one thing
    // that varies, and the 19 px taken from it must stay constant.
    for (const int h : {300, 140, 520}) {
        m_popover.resize(496, h);
        EXPECT_EQ(m_popover._panel_rect(), QRectF(6.5, 4.5, 483, h - 19)) << h;
    }
}

TEST_F(PopoverPaint, APlainThemePaintsTheBodyThroughTheThemeWithAShadowInsideTheMargins)
{
    for (const char *theme : {"ultra_glass", "mica_dark", "oled_black"}) {
        SCOPED_TRACE(theme);
        ui::styles::set_active_theme(QString::fromLatin1(theme));
        m_popover.resize(496, 300);
        const QImage image = paint_widget(m_popover);

        const QColor body = ui::styles::theme_qcolor(QColor(QStringLiteral("#131826")));
        // A spot of the panel no child covers: between the header and the
        // divider's end, away from the rim.
        const QColor at_body = pixel(image, 10, 150);
        // An opaque body hides the shadow beneath it and can be matched exactly. A translucent one
        // mixes with the shadow, so its colour shifts and its alpha can merely be bounded from
        // below, with 2 steps left for rounding.
        if (body.alpha() == 255)
            EXPECT_EQ(at_body, body);
        else
            EXPECT_GT(at_body.alpha(), body.alpha() - 2) << "the body over its own shadow";
        // The widest layer reaches 2.0 px past the sides and 7.0 px below.
        EXPECT_GT(pixel(image, 4, 150).alpha(), 0) << "shadow left of the panel";
        // The left edge at 6.5 minus 2.0 gives 4.5, so the shadow half covers pixel 4 and leaves
        // pixel 3 clear. On the right, 489.5 + 2.0 = 491.5 does the same for pixels 491 and 492.
        EXPECT_EQ(pixel(image, 3, 150).alpha(), 0);
        EXPECT_GT(pixel(image, 491, 150).alpha(), 0) << "shadow right of the panel";
        EXPECT_EQ(pixel(image, 492, 150).alpha(), 0);
        // The bottom edge at 285.5 plus 7.0 gives 292.5, so row 292 is half covered and row 293
        // stays clear.
        EXPECT_GT(pixel(image, 248, 292).alpha(), 0) << "shadow below the panel";
        EXPECT_EQ(pixel(image, 248, 293).alpha(), 0);
        EXPECT_EQ(pixel(image, 248, 3).alpha(), 0) << "no shadow above the panel";
        const QColor shadow = pixel(image, 248, 290);
        // The sum may reach 2 instead of 0, which leaves room for rounding when a faint
        // premultiplied pixel is converted back.
        EXPECT_LT(shadow.red() + shadow.green() + shadow.blue(), 3) << "the shadow is black";
    }
    if (::testing::Test::HasFailure())
        return;
    // The loop compares the panel with whatever theme_qcolor returns, so a wrong result there
    // would go unseen. This last check uses the literal channels of #131826 under ultra_glass.
    ui::styles::set_active_theme(QStringLiteral("ultra_glass"));
    EXPECT_EQ(pixel(paint_widget(m_popover), 10, 150), QColor(0x13, 0x18, 0x26)) << "no transform keeps the colour";
}

TEST_F(PopoverPaint, GlassPaintsADarkTintedPanelAndNoShadowBand)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    m_popover.resize(496, 300);
    const QImage glass = paint_widget(m_popover);
    const QColor inside = pixel(glass, 10, 150);
    // A tint of alpha 196 on its own would fail the limit of 200, so passing shows that something
    // is painted beneath it. The bound on red keeps the result dark.
    EXPECT_GT(inside.alpha(), 200) << "the tint of alpha 196 over the glass";
    EXPECT_LT(inside.red(), 90);
    EXPECT_EQ(pixel(glass, 1, 150).alpha(), 0);
    EXPECT_EQ(pixel(glass, 248, 1).alpha(), 0);

    ui::styles::set_active_theme(QStringLiteral("mica_dark"));
    // The same popover is painted again with no call other than the theme switch, so it must
    // notice the new theme by itself.
    EXPECT_NE(paint_widget(m_popover), glass) << "the theme is read at every paint";
}

// The panel is drawn from a kept picture between paints: whatever changed
// since, the next paint must land what a popover painting for the first
// time lands, to the pixel.
TEST_F(PopoverPaint, ThePanelPaintedAgainIsThePanelPaintedAfresh)
{
    struct Row
    {
        const char *name;
        const char *theme;
        int height;
    };
    // The order matters, because each row starts from the picture the previous one left behind.
    // The rows change theme kind, then colour alone, then height alone, then theme and height
    // together, and finally nothing, where the kept picture may be used as it is.
    const Row rows[] = {
        {"glass", "liquid_glass", 300},
        {"glass to a plain theme", "mica_dark", 300},
        {"another plain colour", "oled_black", 300},
        {"taller", "oled_black", 420},
        {"back to glass, shorter", "liquid_glass", 200},
        {"the same again", "liquid_glass", 200},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ui::styles::set_active_theme(QString::fromLatin1(row.theme));
        m_popover.resize(496, row.height);
        const QImage again = paint_widget(m_popover);
        // The comparison popover is new in each round and has no earlier picture to reuse. It
        // shares the notifier and the clock, so both have the same data to show and differ just in
        // their painting history.
        FileChangeHistoryPopover fresh(&m_notifier, nullptr, [this] { return m_now; });
        fresh.resize(496, row.height);
        EXPECT_EQ(again, paint_widget(fresh));
    }
}

TEST_F(PopoverPaint, AHiddenPopoverKeepsNoPictureOfItsPanel)
{
    ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
    // The popover has to be really shown, because Qt sends no hide event to a widget that was not
    // visible. Checking _panel_kept() before hiding proves that there was a picture to release.
    m_popover.show();
    paint_widget(m_popover);
    EXPECT_TRUE(m_popover._panel_kept());
    m_popover.hide();
    EXPECT_FALSE(m_popover._panel_kept());
}

TEST_F(PopoverPaint, APlainThemeTakesNoBackdropAtShow)
{
    ui::styles::set_active_theme(QStringLiteral("mica_dark"));
    m_popover.show();
    // The backdrop is checked while the popover is still visible, so the null result belongs to
    // showing it and not to a cleanup on hide.
    EXPECT_EQ(m_popover._backdrop(), nullptr);
    m_popover.hide();
}

// ---- height fitting -------------------------------------------------------------------------

// A list entry that asks for a given height.
class Sized : public QWidget
{
public:
    explicit Sized(int h, QWidget *parent) : QWidget(parent), m_h(h) {}
    // The hint's width of 100 is deliberately different from the 444 expected later, so an entry
    // reaches that width only if the fitting sets it.
    QSize sizeHint() const override { return {100, m_h}; }

private:
    int m_h;
};

struct FitRow
{
    const char *name;
    // Entry heights; 0 adds a layout item that holds no widget (50 px).
    std::vector<int> entries;
    int scroll_height;
};

void PrintTo(const FitRow &row, std::ostream *os)
{
    *os << row.name;
}

// PopoverPaint already derives from the GoogleTest base class, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second base. Tests written with TEST_F on
// this class have no parameter and must not call GetParam().
class PopoverFit : public PopoverPaint, public ::testing::WithParamInterface<FitRow>
{
};

TEST_P(PopoverFit, TheListAreaFitsItsEntriesWithinItsBounds)
{
    const FitRow &row = GetParam();
    QList<QWidget *> entries;
    for (const int h : row.entries) {
        if (h == 0) {
            // addSpacing() creates a layout item whose widget() is null. The fitting must step
            // over it without dereferencing it or counting its 50 px.
            m_popover.list_layout()->addSpacing(50);
            continue;
        }
        entries << new Sized(h, m_popover.list_container());
        m_popover.list_layout()->addWidget(entries.back());
    }
    m_popover._fit_height();

    // Equal minimum and maximum heights fix the scroll area, so the popover's own layout cannot
    // stretch or squeeze it after the fitting.
    EXPECT_EQ(m_popover.scroll()->minimumHeight(), row.scroll_height);
    EXPECT_EQ(m_popover.scroll()->maximumHeight(), row.scroll_height);
    for (QWidget *entry : entries) {
        EXPECT_EQ(entry->minimumWidth(), 444) << "laid out at the content width";
        EXPECT_EQ(entry->maximumWidth(), 444);
    }
    EXPECT_EQ(m_popover.width(), 496);
    EXPECT_EQ(m_popover.height(), std::clamp(m_popover.layout()->sizeHint().height(), 145, 520));
}

// The height is the sum of the entries, plus 8 between neighbours, plus 6, held between 98 and
// 408. Three entries give 256 + 16 + 6 = 278. With the spacer, 80 + 96 + 8 + 6 = 190. Five entries
// of 100 would need 538 and stop at 408. The pair 200 and 194 reaches 408 exactly, and one pixel
// less gives 407, so the limit does not cut in early.
INSTANTIATE_TEST_SUITE_P(
    Rows, PopoverFit,
    ::testing::Values(FitRow{"three_entries", {80, 96, 80}, 278}, FitRow{"nothing", {}, 98},
                      FitRow{"one_short_entry", {40}, 98}, FitRow{"spacer_is_not_an_entry", {80, 0, 96}, 190},
                      FitRow{"more_than_fits", {100, 100, 100, 100, 100}, 408},
                      FitRow{"just_fits", {200, 194}, 408}, FitRow{"one_pixel_less", {200, 193}, 407}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PopoverFit, AWrappedTextEntryIsMeasuredAtTheContentWidth)
{
    // A wrapping label's height depends on its width, so its plain size hint may belong to another
    // width. The expected value is taken at 444, the width entries are laid out at, and has no
    // spacing because there is one entry.
    auto *label = new QLabel(QString(QStringLiteral("word ")).repeated(120), m_popover.list_container());
    label->setWordWrap(true);
    m_popover.list_layout()->addWidget(label);
    m_popover._fit_height();
    EXPECT_EQ(m_popover.scroll()->height(), std::clamp(label->heightForWidth(444) + 6, 98, 408));
    EXPECT_GT(label->heightForWidth(444), label->fontMetrics().height() * 3) << "it wraps over several lines";
}

TEST_F(PopoverFit, TheEmptyStateAloneGetsNoSpacing)
{
    QWidget *empty = m_popover._build_empty_state();
    m_popover.list_layout()->addWidget(empty);
    m_popover._fit_height();
    // The expected height is the larger of the two measures, since heightForWidth() counts only
    // where the widget supports it. One entry adds the fixed 6 and none of the 8 px spacing.
    const int hint = std::max(empty->hasHeightForWidth() ? empty->heightForWidth(444) : 0, empty->sizeHint().height());
    EXPECT_EQ(m_popover.scroll()->height(), std::clamp(hint + 6, 98, 408));
}

TEST_F(PopoverFit, ThePopoverHeightIsClampedTo145And520)
{
    // The tall widget goes into the popover's outer layout and not into the list, because the list
    // area stops at 408 and would not test the outer limit in the same way.
    auto *tall = new Sized(700, &m_popover);
    m_popover.layout()->addWidget(tall);
    m_popover._fit_height();
    EXPECT_EQ(m_popover.height(), 520);

    // Deleting the widget also takes it out of the layout, so the second half starts without its
    // 700 px.
    delete tall;
    // Only the list left, without margins: the layout asks for less than 145.
    m_popover.layout()->setContentsMargins(0, 0, 0, 0);
    // The casts give the differing label and button pointers one common type for the initializer
    // list. Hidden widgets drop out of the layout's size hint, which is what brings it down.
    for (QWidget *w : {static_cast<QWidget *>(m_popover.hdr_icon_lbl()), static_cast<QWidget *>(m_popover.title_lbl()),
                       static_cast<QWidget *>(m_popover.btn_mark_read()), static_cast<QWidget *>(m_popover.btn_clear()),
                       static_cast<QWidget *>(m_popover.btn_close())})
        w->hide();
    m_popover.findChild<QFrame *>(QStringLiteral("PopoverDivider"))->hide();
    m_popover._fit_height();
    // This guards the setup: if the layout itself asked for 145 or more, the next check could pass
    // or fail without the lower limit being involved.
    ASSERT_LT(m_popover.layout()->sizeHint().height(), 145);
    EXPECT_EQ(m_popover.height(), 145);
}

TEST_F(PopoverFit, EveryShowFitsTheHeight)
{
    for (int i = 0; i < 4; ++i)
        m_popover.list_layout()->addWidget(new Sized(80, m_popover.list_container()));
    m_popover.show();
    // The test does not call _fit_height() itself, so the value must come from show(). It is 320 +
    // 24 + 6 = 350, between 98 and 408, so neither limit can produce it by accident.
    EXPECT_EQ(m_popover.scroll()->height(), 4 * 80 + 3 * 8 + 6);
    m_popover.hide();
}

// ---- the header bell and the empty state -----------------------------------------------------

// The colour of the most opaque pixel of a label's pixmap.
QColor ink_of(const QLabel *label)
{
    // Antialiased edge pixels are partly transparent and less exact in colour, so the most opaque
    // pixel is the best sample of the icon's ink.
    const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > best.alpha())
                best = image.pixelColor(x, y);
    // The alpha is forced to 255 so that the result can be compared with opaque colours. A label
    // without a pixmap yields opaque black, which matches none of the expected tones.
    best.setAlpha(255);
    return best;
}

struct BellRow
{
    int count;
    const char *icon;
    const char *chip_bg;
    const char *chip_border;
};

void PrintTo(const BellRow &row, std::ostream *os)
{
    *os << row.count;
}

class HeaderBell : public PopoverPaint, public ::testing::WithParamInterface<BellRow>
{
};

TEST_P(HeaderBell, TheCountPicksTheToneAndNoNumber)
{
    const BellRow &row = GetParam();
    m_popover._apply_header_bell_badge(row.count);
    QLabel *bell = m_popover.hdr_icon_lbl();
    // The count must show in the tone alone, so the label holds a pixmap and no text.
    EXPECT_TRUE(bell->text().isEmpty());
    EXPECT_EQ(bell->pixmap().size(), QSize(15, 15));
    EXPECT_EQ(ink_of(bell), QColor(QString::fromLatin1(row.icon)));
    EXPECT_EQ(bell->styleSheet(), QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 7px;")
                                      .arg(QLatin1String(row.chip_bg), QLatin1String(row.chip_border)));
}

// The tone switches between 0 and 1: -2 looks like 0, and 57 looks like 1. The cases are named by
// index because a minus sign is not allowed in a test name.
INSTANTIATE_TEST_SUITE_P(
    Tones, HeaderBell,
    ::testing::Values(BellRow{0, "#60A5FA", "rgba(59, 130, 246, 0.18)", "rgba(96, 165, 250, 0.30)"},
                      BellRow{-2, "#60A5FA", "rgba(59, 130, 246, 0.18)", "rgba(96, 165, 250, 0.30)"},
                      BellRow{1, "#EF4444", "rgba(220, 38, 38, 0.22)", "rgba(248, 113, 113, 0.48)"},
                      BellRow{57, "#EF4444", "rgba(220, 38, 38, 0.22)", "rgba(248, 113, 113, 0.48)"}),
    [](const auto &info) { return std::to_string(info.index); });

TEST_F(PopoverPaint, TheConstructorStartsWithTheCalmBell)
{
    // No badge call is made here, so the blue tone must already be set by the constructor.
    EXPECT_EQ(ink_of(m_popover.hdr_icon_lbl()), QColor(QStringLiteral("#60A5FA")));
}

TEST_F(PopoverPaint, TheEmptyStateIsAGreenTickOverOneCentredLine)
{
    QWidget *box = m_popover._build_empty_state();
    // The box is a child of the list container, which therefore owns it, yet it is not placed in
    // the list's layout. A caller has to add it, as the fitting test above does.
    EXPECT_EQ(box->parent(), m_popover.list_container());
    EXPECT_EQ(box->objectName(), QStringLiteral("PopoverEmptyBox"));
    EXPECT_EQ(m_popover.list_layout()->count(), 0) << "the caller adds it";
    auto *layout = qobject_cast<QVBoxLayout *>(box->layout());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->contentsMargins(), QMargins(16, 18, 16, 18));
    EXPECT_EQ(layout->spacing(), 8);
    EXPECT_EQ(layout->alignment(), Qt::AlignCenter);
    // This must hold before the items are read, because itemAt() returns null past the end and the
    // calls on it would crash.
    ASSERT_EQ(layout->count(), 2);

    auto *icon = qobject_cast<QLabel *>(layout->itemAt(0)->widget());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->size(), QSize(36, 36));
    EXPECT_EQ(layout->itemAt(0)->alignment(), Qt::AlignHCenter);
    EXPECT_EQ(icon->pixmap().size(), QSize(20, 20));
    EXPECT_EQ(ink_of(icon), QColor(QStringLiteral("#34D399")));
    // A radius of 18 on the 36 px label makes its background a full circle. The rest of the style
    // string is left open, unlike the text's style, which is compared whole.
    EXPECT_TRUE(icon->styleSheet().contains(QLatin1String("border-radius: 18px;")));

    auto *text = qobject_cast<QLabel *>(layout->itemAt(1)->widget());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("No recent file changes recorded."));
    EXPECT_TRUE(text->wordWrap());
    EXPECT_EQ(text->alignment(), Qt::AlignCenter);
    EXPECT_EQ(text->styleSheet(), QStringLiteral("color: #94A3B8; font-size: 12px; font-weight: 500;"));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
