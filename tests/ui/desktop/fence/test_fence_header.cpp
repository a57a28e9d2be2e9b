// The header's live behaviour: hover actions with their hide delay, the
// badge giving way on narrow fences, the fitted title and the move buttons.

#include "support/event_wait.h"
#include "support/shots.h"
#include "ui/icons/icons.h"
#include "ui/styles/palette.h"

#include "fence_frame_world.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTest>
#include <QTimer>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

namespace {

using Fence = ui::desktop::DesktopFenceWidget;

// Fixture for the header tests. shown_fence returns a fence that is on screen and laid out, enter
// and leave hand it the hover events without moving the real pointer, and actions_shown reads the
// outcome. What follows a leave depends on a timer, so the tests run the event loop between
// sending an event and judging its late effects.
class FenceHeader : public test::FenceWorld
{
protected:
    // Waits until the title label is wider than 4 px, because at 4 px or less the title is not
    // fitted at all and the text checks would mean nothing. The extra processEvents handles what
    // the layout has queued by then. The caller owns the fence.
    std::unique_ptr<Fence> shown_fence(const QString &name, int width = 360, int entries = 2)
    {
        auto made = fence_with(name, entries, width);
        made->show();
        test::run_events_until([&] { return made->title_label()->width() > 4; });
        QCoreApplication::processEvents();
        return made;
    }

    // sendEvent delivers at once, so the fence has already reacted when this returns. Qt also sets
    // WA_UnderMouse on the widget while it delivers an Enter, unless another window's popup is
    // open.
    static void enter(Fence *fence)
    {
        QEnterEvent event(QPointF(20, 10), QPointF(20, 10), fence->mapToGlobal(QPointF(20, 10)));
        QCoreApplication::sendEvent(fence, &event);
    }

    // Qt clears WA_UnderMouse as it delivers a Leave, so a fence left this way counts as having no
    // pointer over it.
    static void leave(Fence *fence)
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(fence, &event);
    }

    // isVisible is true only if the parents are shown too, so this answers false for any fence
    // that has not been shown.
    static bool actions_shown(const Fence *fence) { return fence->actions_container()->isVisible(); }
};

// Follows one leave through its whole course: the actions stay, the timer runs for 120 ms, and
// only its firing hides them.
TEST_F(FenceHeader, LeavingHidesTheActionsAfterTheDelay)
{
    const auto made = shown_fence(QStringLiteral("Hover"));
    enter(made.get());
    EXPECT_TRUE(actions_shown(made.get()));
    leave(made.get());
    // No events run between the leave and this check, so the timer cannot have fired yet and only
    // an immediate hide would fail here.
    EXPECT_TRUE(actions_shown(made.get())) << "hidden at once";
    EXPECT_TRUE(made->hover_hide_timer()->isActive());
    EXPECT_EQ(made->hover_hide_timer()->interval(), 120);
    EXPECT_TRUE(test::run_events_until([&] { return !actions_shown(made.get()); }));
    // At 360 px the badge has room beside the actions, so it is expected to be visible both before
    // and after they go.
    EXPECT_TRUE(made->count_badge()->isVisible());
}

// A second enter must stop the pending hide, not merely show the actions again, or they would
// vanish under the pointer a moment later.
TEST_F(FenceHeader, ComingBackWithinTheDelayKeepsThem)
{
    const auto made = shown_fence(QStringLiteral("Back"));
    enter(made.get());
    leave(made.get());
    enter(made.get());
    EXPECT_FALSE(made->hover_hide_timer()->isActive());
    // 250 ms is more than twice the 120 ms delay, so a timer left running would have fired by now.
    test::run_events_for(250);
    EXPECT_TRUE(actions_shown(made.get()));
}

// Covers the timer running out although the pointer is over the fence: the timeout handler has to
// look at the pointer itself and not trust the earlier leave.
TEST_F(FenceHeader, TheTimerFiringUnderThePointerKeepsThem)
{
    const auto made = shown_fence(QStringLiteral("Under"));
    enter(made.get());
    leave(made.get());
    // The leave just cleared this flag, so it is set by hand to stage a pointer that is back
    // without an enter event having arrived.
    made->setAttribute(Qt::WA_UnderMouse, true);
    // The timer has to come to rest after firing; a handler that started it anew to look again
    // later would keep it active.
    EXPECT_TRUE(test::run_events_until([&] { return !made->hover_hide_timer()->isActive(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(actions_shown(made.get()));
    made->setAttribute(Qt::WA_UnderMouse, false);
    // Calling the handler directly with the flag off shows that the flag alone made the
    // difference: the same call now hides the actions.
    made->_on_hover_hide_timeout();
    EXPECT_FALSE(actions_shown(made.get()));
}

TEST_F(FenceHeader, TheBadgeGivesWayBelowTwoHundredEighty)
{
    struct Row
    {
        int width;
        bool badge_with_actions;
    };
    // 280 and 279 stand on either side of the limit: at 280 badge and actions show together, at
    // 279 the badge goes. 240 and 500 lie well inside each range.
    for (const Row &row : {Row{280, true}, Row{279, false}, Row{240, false}, Row{500, true}}) {
        SCOPED_TRACE(row.width);
        const auto made = shown_fence(QStringLiteral("Badge%1").arg(row.width), row.width);
        // If a minimum size or the layout changed the width, the row would test another case than
        // the one it names.
        ASSERT_EQ(made->width(), row.width);
        made->set_header_actions_visible(true);
        EXPECT_EQ(made->count_badge()->isVisible(), row.badge_with_actions);
        made->set_header_actions_visible(false);
        // Hiding the actions must bring the badge back at every width, including those where it
        // had given way.
        EXPECT_TRUE(made->count_badge()->isVisible());
    }
}

// The width is read when the actions are shown, not when the fence is resized. At 300 the badge
// stays; shrinking to 250 changes nothing until the next call, which finds 250 below 280 and hides
// it.
TEST_F(FenceHeader, TheBadgeFollowsTheWidthWhenTheActionsWereShown)
{
    const auto made = shown_fence(QStringLiteral("Measured"), 300);
    made->set_header_actions_visible(true);
    EXPECT_TRUE(made->count_badge()->isVisible());
    // Narrower while they show: the badge stays until they are shown anew.
    made->resize(250, made->height());
    EXPECT_TRUE(made->count_badge()->isVisible());
    // The actions are already visible here, so this call must not be skipped as a repeat:
    // measuring the width again depends on it.
    made->set_header_actions_visible(true);
    EXPECT_FALSE(made->count_badge()->isVisible());
}

// Uses a name that is itself valid markup, so a label or tooltip that interpreted it would show a
// bold word without the tags.
TEST_F(FenceHeader, AFittingTitleIsWholeWithItsTooltip)
{
    const auto made = shown_fence(QStringLiteral("<b>Short</b>"));
    // Emptied first, so that the tooltip found below can only come from the call under test.
    made->title_label()->setToolTip(QString());
    made->_update_title_elision();
    EXPECT_EQ(made->title_label()->text(), QStringLiteral("<b>Short</b>"));
    // With QLabel's automatic format the tags would be taken as rich text; the plain format is
    // what keeps them as characters.
    EXPECT_EQ(made->title_label()->textFormat(), Qt::PlainText);
    // The tooltip shows the name as written, never as markup.
    QTextDocument shown;
    // Reading the tooltip through a document gives the text a person would see, so the test does
    // not depend on how the name is escaped.
    shown.setHtml(made->title_label()->toolTip());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("<b>Short</b>"));
}

TEST_F(FenceHeader, ALongTitleIsElidedToItsLabel)
{
    const QString name = QStringLiteral("A rather long folder name that cannot fit in the header");
    // 240 px with the actions showing leaves the title too little room for this name, which forces
    // the cut.
    const auto made = shown_fence(name, 240);
    made->set_header_actions_visible(true);
    QCoreApplication::processEvents();
    const QLabel *title = made->title_label();
    // At 4 px or less the label would hold the whole name and the comparisons below would not
    // apply.
    ASSERT_GT(title->width(), 4);
    // The expected text is computed with the label's own font and width, so the check holds
    // whatever font the machine has.
    EXPECT_EQ(title->text(), title->fontMetrics().elidedText(name, Qt::ElideRight, title->width()));
    // Without this, a name that happened to fit would pass the line above, since elidedText
    // returns a fitting text unchanged.
    EXPECT_NE(title->text(), name);
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->width());
}

TEST_F(FenceHeader, ATinyTitleLabelShowsTheWholeNameAndKeepsItsTooltip)
{
    const QString name = QStringLiteral("Squeezed to nothing at all");
    const auto made = shown_fence(name);
    // 4 is the largest width at which the name is left whole; 0 covers a label squeezed out
    // completely.
    for (const int width : {4, 1, 0}) {
        SCOPED_TRACE(width);
        // Both marker values are ones the fence would not write itself: the text must be replaced,
        // while the tooltip must survive.
        made->title_label()->setToolTip(QStringLiteral("earlier"));
        made->title_label()->setText(QStringLiteral("x"));
        // The label is resized directly and no event loop runs before the call, so the layout gets
        // no chance to restore its width.
        made->title_label()->resize(width, made->title_label()->height());
        made->_update_title_elision();
        EXPECT_EQ(made->title_label()->text(), name);
        EXPECT_EQ(made->title_label()->toolTip(), QStringLiteral("earlier"));
    }
}

// One combination of the directions a fence may move in. The name becomes part of the test's name,
// so it must be unique and hold only letters, digits and underscores.
struct MoveRow
{
    const char *name;
    bool can_up;
    bool can_down;
};

// GoogleTest finds this through the type's namespace and prints the row's name in a failure
// instead of its raw bytes.
void PrintTo(const MoveRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceMoveButtons : public FenceHeader, public ::testing::WithParamInterface<MoveRow>
{
protected:
    // Draws the icon expected on a button: the lighter colour when enabled, the darker one when
    // not. Images are compared pixel by pixel, so key, colour and the 13 px size must all agree
    // with what the fence uses.
    static QImage chevron(const char *key, bool enabled)
    {
        return ui::render_svg_icon(QString::fromLatin1(key),
                                   enabled ? QStringLiteral("#CBD5E1") : QStringLiteral("#475569"), 13)
            .pixmap(13, 13)
            .toImage();
    }
    // QIcon has no equality operator, so the button's icon is turned into an image before
    // comparing.
    static QImage shown_icon(const QPushButton *button) { return button->icon().pixmap(13, 13).toImage(); }
};

TEST_P(FenceMoveButtons, VisibilityStateAndChevronColours)
{
    const MoveRow &row = GetParam();
    const auto made = shown_fence(QStringLiteral("Moves"));
    // Sets the opposite first, so both flags change in the next call. For "alone" that is true,
    // true before false, false; without it that row could pass on the fence's initial state.
    made->set_move_order_enabled(!row.can_up, !row.can_down); // from another state
    made->set_move_order_enabled(row.can_up, row.can_down);
    made->set_header_actions_visible(true);
    // One possible direction is enough to show both buttons and the separator: for "top" the up
    // button is visible but disabled.
    const bool shown = row.can_up || row.can_down;
    EXPECT_EQ(made->btn_move_up()->isVisible(), shown);
    EXPECT_EQ(made->btn_move_down()->isVisible(), shown);
    EXPECT_EQ(made->hdr_sep()->isVisible(), shown);
    EXPECT_EQ(made->btn_move_up()->isEnabled(), row.can_up);
    EXPECT_EQ(made->btn_move_down()->isEnabled(), row.can_down);
    EXPECT_EQ(shown_icon(made->btn_move_up()), chevron("chevron_up", row.can_up));
    EXPECT_EQ(shown_icon(made->btn_move_down()), chevron("chevron_down", row.can_down));
    // Guards the two comparisons above: if both colours drew the same image, they could not tell a
    // wrong state from a right one.
    EXPECT_NE(chevron("chevron_up", true), chevron("chevron_up", false));
    EXPECT_EQ(made->btn_move_up()->iconSize(), QSize(13, 13));
}

INSTANTIATE_TEST_SUITE_P(States, FenceMoveButtons,
                         ::testing::Values(MoveRow{"alone", false, false}, MoveRow{"bottom", true, false},
                                           MoveRow{"top", false, true}, MoveRow{"middle", true, true}),
                         [](const ::testing::TestParamInfo<MoveRow> &info) { return std::string(info.param.name); });

// Cleans up a fence while its actions are showing, then tries each way of changing the header and
// expects all of it to stay as it was.
TEST_F(FenceHeader, AfterCleanupNothingChanges)
{
    const auto made = shown_fence(QStringLiteral("A name long enough to be cut short here"), 240);
    made->set_move_order_enabled(true, false);
    enter(made.get());
    ASSERT_TRUE(actions_shown(made.get()));
    made->cleanup_signals();
    // The values to keep are taken after the cleanup, so anything the cleanup itself changes is
    // not counted as a later change.
    const QString title = made->title_label()->text();
    const QString tip = made->title_label()->toolTip();
    const bool badge = made->count_badge()->isVisible();
    const QImage up = made->btn_move_up()->icon().pixmap(13, 13).toImage();

    // On a live fence this leave would start the hide timer; here it must stay idle.
    leave(made.get());
    EXPECT_FALSE(made->hover_hide_timer()->isActive());
    made->_on_hover_hide_timeout();
    made->set_header_actions_visible(false);
    made->set_move_order_enabled(false, true);
    // At 400 px more of the name would fit, so a title fit that still worked would be seen in the
    // text.
    made->title_label()->resize(400, made->title_label()->height());
    made->_update_title_elision();
    enter(made.get());
    // Longer than the 120 ms delay, so a hide timer started by any of the calls above would show
    // its effect.
    test::run_events_for(200);

    EXPECT_TRUE(actions_shown(made.get()));
    EXPECT_EQ(made->count_badge()->isVisible(), badge);
    // The buttons keep true, false from before the cleanup although false, true was asked for
    // since.
    EXPECT_TRUE(made->btn_move_up()->isEnabled());
    EXPECT_FALSE(made->btn_move_down()->isEnabled());
    EXPECT_EQ(made->btn_move_up()->icon().pixmap(13, 13).toImage(), up);
    EXPECT_EQ(made->title_label()->text(), title);
    EXPECT_EQ(made->title_label()->toolTip(), tip);
}

// ---------------------------------------------------------------- pictures

// The fence over the canvas's plain dark wallpaper, as it sits on a desktop.
QImage on_desktop(QWidget *fence)
{
    // A new QImage holds undefined pixels and render paints on top of what is there, so the fill
    // must come first; it also shows through wherever the fence is translucent.
    QImage image(fence->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x0D, 0x0F, 0x18));
    fence->render(&image, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::DrawWindowBackground);
    return image;
}

// Fences as they look at rest, hovered wide and narrow, and empty, under
// two themes, for a person to look at.
TEST_F(FenceHeader, Pictures)
{
    // The ampersand and the angle brackets make it visible in the picture if the name were treated
    // as markup.
    const core::VirtualFolder web = folder(QStringLiteral("Sites & <Links>"), 420, 300);
    web_entry(*web.id, QStringLiteral("https://example.com/"), QStringLiteral("Example"));
    web_entry(*web.id, QStringLiteral("https://www.kde.org/"), QStringLiteral("KDE"));
    for (int i = 0; i < 5; ++i)
        entry(*web.id, QStringLiteral("Quarterly report %1 final.txt").arg(i));
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        // Set before the fences are built, so each is made under the theme its picture is named
        // after.
        ui::styles::set_active_theme(QString::fromLatin1(theme));
        const QString suffix = QLatin1Char('_') + QString::fromLatin1(theme);

        // Built from the prepared folder instead of by shown_fence, so the wait for the title's
        // width is repeated here.
        auto tiles = fence(place(web), web);
        tiles->show();
        test::run_events_until([&] { return tiles->title_label()->width() > 4; });
        QCoreApplication::processEvents();
        test::save_shot(on_desktop(tiles.get()), QStringLiteral("fence_header_links") + suffix);

        tiles->set_move_order_enabled(true, false);
        enter(tiles.get());
        QCoreApplication::processEvents();
        test::save_shot(on_desktop(tiles.get()), QStringLiteral("fence_hovered_wide") + suffix);

        // 250 px is below the 280 px limit, so this picture shows the hovered header without its
        // badge.
        const auto narrow = shown_fence(QStringLiteral("Narrow fence with a long name%1").arg(theme), 250, 3);
        narrow->set_move_order_enabled(false, true);
        enter(narrow.get());
        QCoreApplication::processEvents();
        test::save_shot(on_desktop(narrow.get()), QStringLiteral("fence_hovered_narrow") + suffix);

        const auto empty = shown_fence(QStringLiteral("Empty%1").arg(theme), 360, 0);
        test::run_events_until([&] { return !empty->reflow_timer()->isActive(); });
        // The empty label may not exist yet, so the pointer is tested before its visibility on
        // each turn of the wait.
        ASSERT_TRUE(test::run_events_until([&] { return empty->empty_label() && empty->empty_label()->isVisible(); }));
        test::save_shot(on_desktop(empty.get()), QStringLiteral("fence_empty") + suffix);
    }
}

// Each header button at rest, under the pointer, pressed and disabled, as
// the actions' sheet draws them: the pointer and the press each lay their
// own lighter box under the glyph, a disabled button none.
TEST_F(FenceHeader, ButtonStatePictures)
{
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        ui::styles::set_active_theme(QString::fromLatin1(theme));
        const auto made = shown_fence(QStringLiteral("Buttons %1").arg(theme), 420, 2);
        made->set_move_order_enabled(true, false);
        enter(made.get());
        QCoreApplication::processEvents();
        ASSERT_TRUE(made->actions_container()->isVisible());
        // A widget shows the pointer over it only in the active window.
        made->activateWindow();
        ASSERT_TRUE(test::run_events_until([&] { return made->isActiveWindow(); }));
        // DrawWindowBackground is left out, so the filled colour stays the backdrop and a
        // difference between two pictures comes from the button's own drawing.
        const auto picture = [](QPushButton *button) {
            QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(0x18, 0x1F, 0x30));
            button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        // The position in this list is the number in the picture's name:
        // fence_button_4_mica_dark_rest is the send-right button. Reordering the list renames the
        // pictures.
        const QList<QPushButton *> buttons{made->btn_move_up(),   made->btn_move_down(),   made->btn_opacity(),
                                           made->btn_add(),       made->btn_send_right(), made->btn_open_window(),
                                           made->btn_collapse()};
        for (int i = 0; i < buttons.size(); ++i) {
            QPushButton *button = buttons.at(i);
            SCOPED_TRACE(i);
            const QString name = QStringLiteral("fence_button_%1_%2").arg(i).arg(QString::fromLatin1(theme));
            // Must be taken before the pointer moves onto the button, as it is the reference for
            // the hovered picture.
            const QImage rest = picture(button);
            test::save_shot(rest, name + QStringLiteral("_rest"));
            QTest::mouseMove(button, button->rect().center());
            QCoreApplication::processEvents();
            const QImage hovered = picture(button);
            // Only upward moves were enabled, so the down button at index 1 takes this branch and
            // gets no hovered or pressed picture.
            if (!button->isEnabled()) {
                EXPECT_EQ(hovered, rest) << "a disabled button shows no pointer";
                continue;
            }
            test::save_shot(hovered, name + QStringLiteral("_hovered"));
            EXPECT_NE(hovered, rest) << "the pointer lays a box under the glyph";
            // setDown changes the look without sending pressed or clicked, so no button carries
            // out its action while its picture is taken.
            button->setDown(true);
            const QImage pressed = picture(button);
            test::save_shot(pressed, name + QStringLiteral("_pressed"));
            EXPECT_NE(pressed, hovered) << "a press shows a lighter box";
            button->setDown(false);
            // Releasing must give back exactly the hovered look, since the pointer has not moved.
            EXPECT_EQ(picture(button), hovered);
        }
    }
    // Gives up the theme chosen in the loop, so that it does not carry over into tests run later
    // in the same process.
    ui::styles::set_active_theme(std::nullopt);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
