// The history popover's frame on its own, with an injected clock: its
// window and widget tree, the closing rules (presses, keys, deactivation),
// the application-wide filter that lives only while it is shown, and the
// live refresh on the notifier's history signal.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/worlds/engine_fixture.h"
#include "support/logs/flight_log.h"
#include "ui/desktop/changes/file_change_ui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::desktop::FileChangeHistoryPopover;
using ui::desktop::FileChangeNotifier;

namespace {

// Counts the filter's calls for one probe object, so a test can tell
// whether the popover still filters the application's events.
class ProbedPopover : public FileChangeHistoryPopover
{
public:
    using FileChangeHistoryPopover::FileChangeHistoryPopover;

    // A bare object with no parent and no handlers. The popover can learn of its events only
    // through a filter on the whole application, not through any parent or child relation.
    QObject probe;
    int probe_calls = 0;

    // The number of filter calls one event sent to the probe causes.
    int calls_for_one_probe_event()
    {
        const int before = probe_calls;
        QEvent ping(QEvent::User);
        QCoreApplication::sendEvent(&probe, &ping);
        return probe_calls - before;
    }

protected:
    // Counts, then hands on every event, the probe's included, and returns the base class's
    // verdict. The tests thus run the popover's real filter, and swallowing an event here would
    // change what they measure.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &probe)
            ++probe_calls;
        return FileChangeHistoryPopover::eventFilter(watched, event);
    }
};

// Builds a notifier without a canvas, the popover, a stand-by bell button and an unrelated window.
// All timing goes through m_now, so no test has to wait.
class PopoverFrame : public test::EngineFixture
{
protected:
    void SetUp() override
    {
        // Comes before the popover, which is given its pointer.
        m_notifier = std::make_unique<FileChangeNotifier>(m_db, &m_engine, nullptr);
        // The clock reads m_now at each call, so a test moves the popover's time by adding to the
        // member.
        m_popover = std::make_unique<ProbedPopover>(m_notifier.get(), nullptr, [this] { return m_now; });
        // The three windows must not overlap. The popover is shown at x 600 and is 496 wide, so it
        // ends near 1096 and starts at y 100. The anchor ends near y 50, above it, and the other
        // window ends near x 140, to its left.
        m_anchor.setFixedSize(40, 30);
        m_anchor.move(900, 20);
        m_other.setFixedSize(120, 80);
        m_other.move(20, 600);
        m_other.show();
        m_anchor.show();
        m_popover->set_anchor_button(&m_anchor);
        // Parks the cursor away from the bell. A cursor resting on the anchor keeps a deactivated
        // popover open, which would spoil the closing tests.
        QCursor::setPos(5, 5);
    }

    void TearDown() override
    {
        // Destroys the popover while the anchor and the other window still exist. Left to the
        // destructors these two would go first, being declared later, perhaps with the popover
        // still shown. The notifier goes last, since the popover uses it.
        m_popover.reset();
        m_notifier.reset();
    }

    // Shown at a fixed place, with the clock moved past the grace.
    void open(double after_show = 1.0)
    {
        m_popover->move(600, 100);
        m_popover->show();
        // An ASSERT in a helper ends only the helper. The failure is recorded, but the calling
        // test runs on.
        ASSERT_TRUE(m_popover->isVisible());
        // The default of 1.0 lies well beyond the grace after a show, during which a deactivation
        // is ignored. Tests of the grace itself pass smaller values.
        m_now += after_show;
        // Drops what the show logged, so close_line() finds only a close that happens after this
        // call.
        m_log.reset();
    }

    // Gives the first close entry since the last reset without its "EVENT|" prefix, which is 6
    // characters long: "EVENT|bell_popover_close | reason=hide" becomes "bell_popover_close |
    // reason=hide". An empty string means that no close was logged.
    QString close_line() const
    {
        for (const QString &line : m_log.lines()) {
            if (line.startsWith(QLatin1String("EVENT|bell_popover_close")))
                return line.mid(6);
        }
        return {};
    }

    // Starts away from zero because a hide time of 0.0 means that no hide was stamped. A clock
    // starting at 0 could not tell the two apart.
    double m_now = 500.0;
    std::unique_ptr<FileChangeNotifier> m_notifier;
    std::unique_ptr<ProbedPopover> m_popover;
    QPushButton m_anchor{QStringLiteral("bell")};
    QWidget m_other;
    test::FlightLogReader m_log;
};

// ---- window and widget tree --------------------------------------------------------

TEST_F(PopoverFrame, IsAFramelessToolWindowOfFixedWidthAndBoundedHeight)
{
    FileChangeHistoryPopover &p = *m_popover;
    // Compares the whole set of flags, so an added flag fails as surely as a lost one.
    EXPECT_EQ(p.windowFlags(),
              Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(p.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(p.testAttribute(Qt::WA_NoSystemBackground));
    EXPECT_EQ(p.objectName(), QStringLiteral("FileChangeHistoryPopover"));
    // Equal minimum and maximum fix the width. The height may move between 140 and 520.
    EXPECT_EQ(p.minimumWidth(), 496);
    EXPECT_EQ(p.maximumWidth(), 496);
    EXPECT_EQ(p.minimumHeight(), 140);
    EXPECT_EQ(p.maximumHeight(), 520);
    EXPECT_FALSE(p.isVisible()) << "the constructor shows nothing";
    EXPECT_FALSE(p._app_filter_installed());

    auto *outer = qobject_cast<QVBoxLayout *>(p.layout());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->contentsMargins(), QMargins(20, 16, 20, 26));
    EXPECT_EQ(outer->spacing(), 10);
    ASSERT_EQ(outer->count(), 3);
    auto *header = qobject_cast<QHBoxLayout *>(outer->itemAt(0)->layout());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->spacing(), 6);
    auto *divider = qobject_cast<QFrame *>(outer->itemAt(1)->widget());
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->objectName(), QStringLiteral("PopoverDivider"));
    EXPECT_EQ(divider->maximumHeight(), 1);
    EXPECT_EQ(divider->minimumHeight(), 1);
    EXPECT_EQ(outer->itemAt(2)->widget(), p.scroll());
    // The scroll area alone is checked for stretch: it takes the spare height, while the divider
    // is held at one pixel.
    EXPECT_EQ(outer->stretch(2), 1);

    // The header, in order, with a stretch between the texts and the buttons.
    const QList<QWidget *> expected{p.hdr_icon_lbl(), p.title_lbl(), p.count_badge(), nullptr,
                                    p.btn_mark_read(), p.btn_clear(), p.btn_close()};
    // Has to stop the test on a mismatch, since itemAt() returns null past the end and the loop
    // would then dereference it.
    ASSERT_EQ(header->count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(header->itemAt(i)->widget(), expected[i]) << "header item " << i;
    }
    EXPECT_NE(header->itemAt(3)->spacerItem(), nullptr);
}

TEST_F(PopoverFrame, HeaderWidgetsCarryTheirTextsRolesAndSizes)
{
    FileChangeHistoryPopover &p = *m_popover;
    EXPECT_EQ(p.hdr_icon_lbl()->size(), QSize(26, 26));
    EXPECT_EQ(p.hdr_icon_lbl()->alignment(), Qt::AlignCenter);
    EXPECT_TRUE(p.hdr_icon_lbl()->text().isEmpty()) << "no number on the bell";

    EXPECT_EQ(p.title_lbl()->text(), QStringLiteral("Recent File Changes"));
    EXPECT_TRUE(p.title_lbl()->styleSheet().contains(QLatin1String("font-weight: 700")));
    // A layout does not shrink a widget below its minimum width, so the title keeps room for its
    // full text however wide the buttons are.
    EXPECT_GE(p.title_lbl()->minimumWidth(), p.title_lbl()->sizeHint().width()) << "buttons never squeeze it";
    // Keeps the check above from passing on two zeros.
    EXPECT_GT(p.title_lbl()->minimumWidth(), 0);

    EXPECT_EQ(p.count_badge()->objectName(), QStringLiteral("PopoverCountBadge"));
    EXPECT_EQ(p.count_badge()->text(), QStringLiteral("0"));
    // isHidden() tells a badge that was hidden on purpose from one that is merely not on screen
    // because its window is not. isVisible() would be false in both cases, as the popover has not
    // been shown.
    EXPECT_TRUE(p.count_badge()->isHidden());

    struct ButtonRow
    {
        QPushButton *button;
        const char *text;
        const char *role;
    };
    for (const ButtonRow &row : {ButtonRow{p.btn_mark_read(), "Mark all read", "hdr"},
                                 ButtonRow{p.btn_clear(), "Clear resolved", "hdr"},
                                 ButtonRow{p.btn_close(), "\u2715", "close"}}) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.button->text(), QString::fromUtf8(row.text));
        // The style sheet picks its button rules by this property. A wrong role leaves the button
        // without its look and raises no error.
        EXPECT_EQ(row.button->property("btnRole").toString(), QLatin1String(row.role));
        EXPECT_EQ(row.button->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_TRUE(row.button->isEnabled());
    }
    EXPECT_EQ(p.btn_close()->size(), QSize(24, 24));
    EXPECT_EQ(p.btn_close()->toolTip(), QStringLiteral("Close"));
}

TEST_F(PopoverFrame, TheListScrollsVerticallyInsideATransparentArea)
{
    FileChangeHistoryPopover &p = *m_popover;
    QScrollArea *scroll = p.scroll();
    EXPECT_EQ(scroll->objectName(), QStringLiteral("PopoverScroll"));
    // Lets the scroll area resize the list to its viewport. Together with the horizontal bar being
    // off, this makes cards fit the width and scroll only up and down.
    EXPECT_TRUE(scroll->widgetResizable());
    EXPECT_EQ(scroll->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The rule names the area by its id, so it does not spill over to the widgets inside it.
    EXPECT_EQ(scroll->styleSheet(),
              QStringLiteral("QScrollArea#PopoverScroll { background: transparent; border: none; }"));
    // This name and the container's are the ones the popover's style sheet uses to make both
    // transparent. Renaming either here or there alone would bring back an opaque background.
    EXPECT_EQ(scroll->viewport()->objectName(), QStringLiteral("EventScrollViewport"));
    EXPECT_EQ(scroll->widget(), p.list_container());
    EXPECT_EQ(p.list_container()->objectName(), QStringLiteral("EventListContainer"));
    EXPECT_EQ(p.list_container()->layout(), p.list_layout());
    EXPECT_EQ(p.list_layout()->contentsMargins(), QMargins(0, 0, 4, 2));
    EXPECT_EQ(p.list_layout()->spacing(), 8);
    // Keeps a short list at the top instead of spreading its cards over the height.
    EXPECT_EQ(p.list_layout()->alignment(), Qt::AlignTop);
    EXPECT_EQ(p.list_layout()->count(), 0) << "the constructor lists nothing";
}

TEST_F(PopoverFrame, TheStyleSheetCoversEverySurfaceAndHeaderButtonRole)
{
    const QString sheet = m_popover->styleSheet();
    // The first two literals have no comma between them and join into one selector list. The
    // search is for exact text, so even a change of spacing in the sheet has to be made here too.
    const char *selectors[] = {
        "QFrame#FileChangeHistoryPopover, QWidget#EventListContainer, QWidget#EventScrollViewport,"
        " QWidget#PopoverEmptyBox, QFrame#EventCard { background: transparent; border: none; }",
        "QLabel { color: #E2E8F0;", "QFrame#PopoverDivider {", "QLabel#PopoverCountBadge {",
        "QLabel#PopoverCountBadge[badgeTone=\"slate\"] {", "QPushButton[btnRole=\"hdr\"] {",
        "QPushButton[btnRole=\"hdr\"]:hover {", "QPushButton[btnRole=\"hdr\"]:pressed {",
        "QPushButton[btnRole=\"hdr\"]:disabled {", "QPushButton[btnRole=\"close\"] {",
        "QPushButton[btnRole=\"close\"]:hover {"};
    for (const char *selector : selectors)
        EXPECT_TRUE(sheet.contains(QLatin1String(selector))) << selector;
    // The cards paint their parts and buttons: no rule of the sheet reaches them.
    for (const char *selector : {"QLabel#Card", "btnRole=\"primary\"", "btnRole=\"secondary\"", "btnRole=\"danger\""})
        EXPECT_FALSE(sheet.contains(QLatin1String(selector))) << selector;
    EXPECT_TRUE(sheet.endsWith(ui::desktop::_POPOVER_SCROLLBAR_QSS)) << "the scroll bar's rules come last";
    for (const char *selector : {"QScrollBar:vertical {", "QScrollBar::handle:vertical {",
                                 "QScrollBar::handle:vertical:hover {",
                                 "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {",
                                 "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {"})
        EXPECT_TRUE(ui::desktop::_POPOVER_SCROLLBAR_QSS.contains(QLatin1String(selector))) << selector;

    // Qt reads the sheet: the thin bar it asks for is what the list gets.
    m_popover->ensurePolished();
    m_popover->scroll()->verticalScrollBar()->ensurePolished();
    EXPECT_EQ(m_popover->scroll()->verticalScrollBar()->sizeHint().width(), 6);
}

// ---- anchor --------------------------------------------------------------------

TEST_F(PopoverFrame, TheAnchorZoneIsTheShownAnchorEdgesIncluded)
{
    const QPoint top_left = m_anchor.mapToGlobal(QPoint(0, 0));
    EXPECT_TRUE(m_popover->_point_in_anchor(top_left));
    // The anchor is 40 by 30, so (39, 29) is its last pixel and still inside, while x 40 is the
    // first one beyond it and x -1 the last one before it.
    EXPECT_TRUE(m_popover->_point_in_anchor(top_left + QPoint(39, 29)));
    EXPECT_FALSE(m_popover->_point_in_anchor(top_left + QPoint(40, 10)));
    EXPECT_FALSE(m_popover->_point_in_anchor(top_left + QPoint(-1, 10)));

    m_anchor.hide();
    EXPECT_FALSE(m_popover->_point_in_anchor(top_left)) << "a hidden anchor is no anchor";
    // Shown again so that the last check of this test rests on the cleared anchor, not on a hidden
    // one.
    m_anchor.show();
    {
        // Lives only to the end of this block. The popover does not own its anchor and has to see
        // it disappear.
        auto gone = std::make_unique<QWidget>();
        gone->setGeometry(0, 0, 50, 50);
        gone->show();
        m_popover->set_anchor_button(gone.get());
        EXPECT_TRUE(m_popover->_point_in_anchor(gone->mapToGlobal(QPoint(1, 1))));
    }
    EXPECT_EQ(m_popover->anchor_button(), nullptr) << "a destroyed anchor reads as absent";
    // The point lies where the destroyed window was, so neither its old place nor its old address
    // may still be in use.
    EXPECT_FALSE(m_popover->_point_in_anchor(QPoint(1, 1)));
    m_popover->set_anchor_button(nullptr);
    EXPECT_FALSE(m_popover->_point_in_anchor(top_left));
}

// ---- every way it closes ---------------------------------------------------------

struct HideRow
{
    const char *name;
    // Does the closing. It gets the popover and the unrelated window, and ignores the one it does
    // not need.
    std::function<void(ProbedPopover &, QWidget &other)> close;
    const char *reason;
    bool stamped; // the hide records its time for the opener's reopen guard
};

void PrintTo(const HideRow &row, std::ostream *os)
{
    *os << row.name;
}

class PopoverHides : public PopoverFrame, public ::testing::WithParamInterface<HideRow>
{
};

// Checks what each way of closing leaves behind: the filter removed, one logged reason, a stamp
// where the row expects one, and the one-time reason and suppression reset for the next hide.
TEST_P(PopoverHides, LogsTheReasonStampsAndDropsTheFilter)
{
    const HideRow &row = GetParam();
    // The second round shows that a closed popover can be opened and closed again with its filter
    // back in place. Stamped rows record 501 in the first round and 503 in the second, so a stale
    // stamp cannot pass.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        open();
        ASSERT_TRUE(m_popover->_app_filter_installed());
        // A count of 1 shows that the filter is really at work, which the flag checked above only
        // claims. It also makes the 0 after the hide meaningful.
        ASSERT_EQ(m_popover->calls_for_one_probe_event(), 1) << "filters once while shown";

        row.close(*m_popover, m_other);

        ASSERT_FALSE(m_popover->isVisible());
        EXPECT_FALSE(m_popover->_app_filter_installed());
        EXPECT_EQ(m_popover->calls_for_one_probe_event(), 0) << "the filter is gone after the hide";
        EXPECT_EQ(close_line(), QStringLiteral("bell_popover_close | reason=%1").arg(QLatin1String(row.reason)));
        // Exact comparison of doubles is fine here: the clock stands still between the close and
        // this line. Rows without a stamp stay at the initial 0.0 in both rounds.
        EXPECT_EQ(m_popover->_last_hide_monotonic(), row.stamped ? m_now : 0.0);
        EXPECT_TRUE(m_popover->_last_hide_reason().isEmpty());
        EXPECT_FALSE(m_popover->_suppress_hide_debounce());
        m_now += 1.0;
    }
}

// An active popover loses the activation to the other window; one that is
// not active hears of the change alone.
void deactivate_window(ProbedPopover &p, QWidget &other)
{
    if (p.isActiveWindow()) {
        QApplication::setActiveWindow(&other);
        ASSERT_FALSE(p.isActiveWindow());
        return;
    }
    // Qt sends this event both when a window gains the activation and when it loses it. As the
    // popover is not active here, it has to read it as a loss.
    QEvent change(QEvent::ActivationChange);
    QCoreApplication::sendEvent(&p, &change);
}

// The close button and Escape are the two ways that leave no stamp, so the bell may reopen the
// popover at once. The other rows stamp the time. A plain hide() and a close() name no reason of
// their own and are both logged as "hide".
INSTANTIATE_TEST_SUITE_P(
    Rows, PopoverHides,
    ::testing::Values(
        HideRow{"close_btn", [](ProbedPopover &p, QWidget &) { p.btn_close()->click(); }, "close_btn", false},
        HideRow{"escape", [](ProbedPopover &p, QWidget &) { QTest::keyClick(&p, Qt::Key_Escape); }, "escape", false},
        HideRow{"press_on_another_window",
                [](ProbedPopover &, QWidget &other) { QTest::mousePress(&other, Qt::LeftButton, {}, QPoint(10, 10)); },
                "click_outside", true},
        HideRow{"non_client_press_outside",
                [](ProbedPopover &, QWidget &other) {
                    const QPoint global = other.mapToGlobal(QPoint(3, 3));
                    // A press on a window's frame or title bar arrives as this separate event
                    // type, so a filter that knew only the ordinary press would miss it.
                    QMouseEvent press(QEvent::NonClientAreaMouseButtonPress, QPointF(3, 3), QPointF(global),
                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(&other, &press);
                },
                "click_outside", true},
        HideRow{"application_deactivates",
                [](ProbedPopover &, QWidget &) {
                    // Goes to the application object, where the popover can see it only through
                    // its application-wide filter.
                    QEvent deactivate(QEvent::ApplicationDeactivate);
                    QCoreApplication::sendEvent(qApp, &deactivate);
                },
                "app_deactivate", true},
        HideRow{"window_deactivates", deactivate_window, "window_deactivate", true},
        HideRow{"plain_hide", [](ProbedPopover &p, QWidget &) { p.hide(); }, "hide", true},
        HideRow{"close", [](ProbedPopover &p, QWidget &) { p.close(); }, "hide", true}),
    [](const auto &info) { return std::string(info.param.name); });

// Hiding the active popover moves the activation away while it goes; that
// deactivation must not rename the close in progress nor arm the guard.
TEST_P(PopoverHides, ClosingTheActivePopoverKeepsItsOwnReason)
{
    const HideRow &row = GetParam();
    open();
    QApplication::setActiveWindow(m_popover.get());
    ASSERT_TRUE(m_popover->isActiveWindow());

    row.close(*m_popover, m_other);

    ASSERT_FALSE(m_popover->isVisible());
    EXPECT_EQ(close_line(), QStringLiteral("bell_popover_close | reason=%1").arg(QLatin1String(row.reason)));
    // For the close button and Escape this must still be 0.0. The deactivation that follows would
    // otherwise stamp the time and hold up the next click on the bell.
    EXPECT_EQ(m_popover->_last_hide_monotonic(), row.stamped ? m_now : 0.0);
}

TEST_F(PopoverFrame, HidingOrClosingAHiddenPopoverDoesNothingMore)
{
    open();
    m_popover->hide();
    const double stamp = m_popover->_last_hide_monotonic();
    m_log.reset();
    // Moves the clock so that a second stamp would differ from the first. Without this step a
    // repeated hide could stamp again unnoticed.
    m_now += 1.0;
    m_popover->hide();
    m_popover->close();
    // The hide has already removed the filter, so this second removal must do nothing.
    m_popover->_remove_app_filter();
    EXPECT_TRUE(close_line().isEmpty()) << m_log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(m_popover->_last_hide_monotonic(), stamp);
    EXPECT_FALSE(m_popover->_app_filter_installed());
}

TEST_F(PopoverFrame, AShowClearsAReasonLeftBehindAndRestartsTheGrace)
{
    // Puts the popover in the state of an announced close that never took place. Left alone, this
    // reason and suppression would attach to the next, unrelated hide.
    m_popover->set_last_hide_reason(QStringLiteral("toggle"));
    m_popover->set_suppress_hide_debounce(true);
    // With no time added, the moment of the show equals m_now and can be compared exactly.
    open(0.0);
    EXPECT_TRUE(m_popover->_last_hide_reason().isEmpty());
    EXPECT_FALSE(m_popover->_suppress_hide_debounce());
    EXPECT_EQ(m_popover->_last_show_monotonic(), m_now);
    m_popover->hide();
    EXPECT_EQ(close_line(), QStringLiteral("bell_popover_close | reason=hide"));
    EXPECT_EQ(m_popover->_last_hide_monotonic(), m_now) << "the stale suppression did not survive the show";
}

// ---- presses ----------------------------------------------------------------------------

struct PressRow
{
    const char *name;
    // Sends the press; `p` is shown at (600, 100).
    std::function<void(ProbedPopover &p, QWidget &anchor, QWidget &other)> press;
    bool closes;
};

void PrintTo(const PressRow &row, std::ostream *os)
{
    *os << row.name;
}

class PopoverPresses : public PopoverFrame, public ::testing::WithParamInterface<PressRow>
{
};

// Presses arrive a full second after the show, so the rows differ only in where and what is sent.
// The negation turns visibility into "it closed", to compare with the row.
TEST_P(PopoverPresses, OnlyAPressOutsideThePopoverAndItsAnchorClosesIt)
{
    open();
    GetParam().press(*m_popover, m_anchor, m_other);
    EXPECT_EQ(!m_popover->isVisible(), GetParam().closes);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PopoverPresses,
    ::testing::Values(PressRow{"another_window",
                               [](ProbedPopover &, QWidget &, QWidget &other) {
                                   QTest::mousePress(&other, Qt::LeftButton, {}, {5, 5});
                               },
                               true},
                      PressRow{"transparent_top_left_margin",
                               [](ProbedPopover &p, QWidget &, QWidget &) {
                                   // The outer layout leaves margins of 20, 16, 20 and 26 pixels,
                                   // so this point lies in a part that looks like background. It
                                   // belongs to the popover's window all the same and counts as
                                   // inside.
                                   QTest::mousePress(&p, Qt::LeftButton, {}, {1, 1});
                               },
                               false},
                      PressRow{"transparent_bottom_margin",
                               [](ProbedPopover &p, QWidget &, QWidget &) {
                                   // The last pixel of the window, at the corner opposite the one
                                   // above, to cover the far edges of the inside test.
                                   QTest::mousePress(&p, Qt::LeftButton, {}, {p.width() - 1, p.height() - 1});
                               },
                               false},
                      PressRow{"panel_body",
                               [](ProbedPopover &p, QWidget &, QWidget &) {
                                   QTest::mousePress(&p, Qt::LeftButton, {}, {p.width() / 2, p.height() / 2});
                               },
                               false},
                      PressRow{"the_anchor",
                               [](ProbedPopover &, QWidget &anchor, QWidget &) {
                                   // The bell has a click action of its own in use. If the press
                                   // closed the popover first, the click that follows could find
                                   // it hidden and open it again.
                                   QTest::mousePress(&anchor, Qt::LeftButton, {}, {1, 1});
                               },
                               false},
                      PressRow{"press_without_a_position",
                               [](ProbedPopover &, QWidget &, QWidget &) {
                                   // Only a plain object takes such an event: a widget
                                   // would read it as a mouse event.
                                   QObject target;
                                   // Has the type of a mouse press but is no QMouseEvent. The
                                   // filter has to check that before it asks for a position, and
                                   // without a position it leaves the popover open.
                                   QEvent bare(QEvent::MouseButtonPress);
                                   QCoreApplication::sendEvent(&target, &bare);
                               },
                               false},
                      PressRow{"a_release_is_no_press",
                               [](ProbedPopover &, QWidget &, QWidget &other) {
                                   QTest::mouseRelease(&other, Qt::LeftButton, {}, {5, 5});
                               },
                               false}),
    [](const auto &info) { return std::string(info.param.name); });

// The filter watches the press but must not consume it. If it did, the first click outside would
// only close the popover and the user would have to click the button again.
TEST_F(PopoverFrame, TheClosingPressStillReachesItsTarget)
{
    QPushButton target(QStringLiteral("other"));
    // Stays clear of the popover, which starts at x 600, so the press counts as outside.
    target.setGeometry(20, 400, 80, 30);
    target.show();
    bool pressed = false;
    QObject::connect(&target, &QPushButton::pressed, [&pressed] { pressed = true; });
    open();
    QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(m_popover->isVisible());
    EXPECT_TRUE(pressed);
}

// ---- keys ---------------------------------------------------------------------------------

TEST_F(PopoverFrame, EscapeClosesAndIsAcceptedOtherKeysPassOn)
{
    open();
    for (const Qt::Key key : {Qt::Key_A, Qt::Key_Return, Qt::Key_Space}) {
        QKeyEvent other(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(m_popover.get(), &other);
        // A new event starts out accepted, so a false here shows that a handler ignored it on
        // purpose and that the key was not quietly swallowed.
        EXPECT_FALSE(other.isAccepted()) << "key " << key << " goes on to the base class, which ignores it";
        EXPECT_TRUE(m_popover->isVisible());
    }
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the popover, which tests its key handler alone. How the key competes with a
    // shortcut is the subject of the next test.
    QCoreApplication::sendEvent(m_popover.get(), &esc);
    EXPECT_TRUE(esc.isAccepted());
    EXPECT_FALSE(m_popover->isVisible());
    EXPECT_EQ(close_line(), QStringLiteral("bell_popover_close | reason=escape"));
}

TEST_F(PopoverFrame, EscapeBelongsToThePopoverBeforeItsParentsShortcut)
{
    // The opener makes the dock the parent, and the dock has an Esc
    // shortcut of its own that would switch the desktop away.
    QWidget dock;
    int dock_escapes = 0;
    // The shortcut works for the dock's window, and Qt keeps it working while a tool window that
    // is a child of the dock is active. The popover is such a window, so it has to claim Escape
    // before the shortcut fires.
    QShortcut esc(QKeySequence(QStringLiteral("Esc")), &dock);
    QObject::connect(&esc, &QShortcut::activated, [&dock_escapes] { ++dock_escapes; });
    dock.setGeometry(0, 0, 300, 40);
    dock.show();
    // Declared after the dock so that it is destroyed first. In the other order the dock would try
    // to delete this child, which lives on the stack.
    FileChangeHistoryPopover popover(m_notifier.get(), &dock, [this] { return m_now; });
    popover.move(600, 100);
    popover.show();
    QApplication::setActiveWindow(&popover);
    ASSERT_TRUE(popover.isActiveWindow());
    m_now += 1.0;
    m_log.reset();

    // A real key goes to the widget that has the focus, which may be a button inside the popover.
    // The popover itself is used when nothing has the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &popover, Qt::Key_Escape);

    EXPECT_EQ(dock_escapes, 0);
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(close_line(), QStringLiteral("bell_popover_close | reason=escape"));
    EXPECT_EQ(popover._last_hide_monotonic(), 0.0);

    // With the popover gone the dock's shortcut works as before.
    QApplication::setActiveWindow(&dock);
    QTest::keyClick(&dock, Qt::Key_Escape);
    EXPECT_EQ(dock_escapes, 1);
}

// ---- deactivation ----------------------------------------------------------------------------

struct DeactivationRow
{
    const char *name;
    bool whole_application; // else the popover's own window
    // Clock time between the show and the event, to be compared with the grace.
    double after_show;
    bool cursor_on_anchor;
    bool dialog_active;
    bool closes;
};

void PrintTo(const DeactivationRow &row, std::ostream *os)
{
    *os << row.name;
}

class PopoverDeactivation : public PopoverFrame, public ::testing::WithParamInterface<DeactivationRow>
{
};

// Sets up the row's situation first and sends one deactivation last, so the dialog and the cursor
// are in place when the popover decides.
TEST_P(PopoverDeactivation, ClosesOnlyAfterTheGraceAwayFromTheBellAndDialogs)
{
    const DeactivationRow &row = GetParam();
    QDialog dialog;
    // Opened before the dialog is activated, so the dialog is the active window at the moment of
    // the event.
    open(row.after_show);
    if (row.dialog_active) {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_EQ(QApplication::activeWindow(), &dialog);
    }
    if (row.cursor_on_anchor)
        QCursor::setPos(m_anchor.mapToGlobal(QPoint(20, 15)));
    // The window rows depend on this: an activation change means a loss only for a popover that is
    // not active.
    ASSERT_FALSE(m_popover->isActiveWindow());

    if (row.whole_application) {
        QEvent deactivate(QEvent::ApplicationDeactivate);
        QCoreApplication::sendEvent(qApp, &deactivate);
    } else {
        QEvent change(QEvent::ActivationChange);
        QCoreApplication::sendEvent(m_popover.get(), &change);
    }

    EXPECT_EQ(!m_popover->isVisible(), row.closes);
    if (row.closes) {
        EXPECT_EQ(close_line(),
                  QStringLiteral("bell_popover_close | reason=%1")
                      .arg(QLatin1String(row.whole_application ? "app_deactivate" : "window_deactivate")));
        // A close by deactivation is stamped in both forms, for the window and for the whole
        // application.
        EXPECT_EQ(m_popover->_last_hide_monotonic(), m_now);
    }
}

// A deactivation 0.10 after the show is ignored and one at 0.15 closes, so the grace ends at 0.15.
// A cursor on the bell prevents both kinds. An active dialog prevents only the window kind: when
// the whole application loses the activation, the popover closes despite the dialog.
INSTANTIATE_TEST_SUITE_P(
    Rows, PopoverDeactivation,
    ::testing::Values(DeactivationRow{"window_within_the_grace", false, 0.10, false, false, false},
                      DeactivationRow{"window_at_the_grace", false, 0.15, false, false, true},
                      DeactivationRow{"window_later", false, 2.0, false, false, true},
                      DeactivationRow{"window_cursor_on_the_bell", false, 2.0, true, false, false},
                      DeactivationRow{"window_to_a_dialog", false, 2.0, false, true, false},
                      DeactivationRow{"application_within_the_grace", true, 0.10, false, false, false},
                      DeactivationRow{"application_at_the_grace", true, 0.15, false, false, true},
                      DeactivationRow{"application_cursor_on_the_bell", true, 2.0, true, false, false},
                      DeactivationRow{"application_with_a_dialog", true, 2.0, false, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PopoverFrame, OtherChangeEventsLeaveItOpen)
{
    open();
    // These types reach a widget through the same handler as an activation change. A handler that
    // did not look at the type would close the popover on a mere change of font or style.
    for (const QEvent::Type type : {QEvent::EnabledChange, QEvent::FontChange, QEvent::StyleChange}) {
        QEvent change(type);
        QCoreApplication::sendEvent(m_popover.get(), &change);
        EXPECT_TRUE(m_popover->isVisible()) << type;
    }
}

TEST_F(PopoverFrame, AHiddenPopoverIgnoresDeactivation)
{
    QEvent change(QEvent::ActivationChange);
    QCoreApplication::sendEvent(m_popover.get(), &change);
    EXPECT_TRUE(close_line().isEmpty()) << "no hide of a window never shown";
}

// ---- live refresh ----------------------------------------------------------------------------

struct RefreshRow
{
    const char *name;
    bool shown;
    bool held_back;
    // The increase expected after two signals: 2 means one rebuild for each, with no merging and
    // no delay.
    int rebuilds_per_two_signals;
};

void PrintTo(const RefreshRow &row, std::ostream *os)
{
    *os << row.name;
}

class PopoverLiveRefresh : public PopoverFrame, public ::testing::WithParamInterface<RefreshRow>
{
};

TEST_P(PopoverLiveRefresh, RebuildsOncePerSignalOnlyWhileShownAndNotHeldBack)
{
    const RefreshRow &row = GetParam();
    if (row.shown)
        open();
    m_popover->set_suppress_live_refresh(row.held_back);
    // Read after the show, so a rebuild made by opening the popover does not count.
    const int before = m_popover->refresh_count();
    // The signal's number does not matter to the popover: both 3 and 0 have to cause a rebuild.
    // The count is read right after the signals without running an event loop, so the rebuild must
    // happen during the signal itself.
    Q_EMIT m_notifier->history_changed(3);
    Q_EMIT m_notifier->history_changed(0);
    EXPECT_EQ(m_popover->refresh_count() - before, row.rebuilds_per_two_signals);
}

INSTANTIATE_TEST_SUITE_P(Rows, PopoverLiveRefresh,
                         ::testing::Values(RefreshRow{"shown", true, false, 2}, RefreshRow{"hidden", false, false, 0},
                                           RefreshRow{"held_back_by_the_opener", true, true, 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PopoverFrame, AGoneNotifierLeavesThePopoverWorking)
{
    // The reverse of the order in TearDown. The popover has to see its notifier as null from here
    // on, and opening and closing must cope with that. The later reset in TearDown then finds
    // nothing left to delete.
    m_notifier.reset();
    EXPECT_EQ(m_popover->notifier(), nullptr);
    open();
    m_popover->btn_close()->click();
    EXPECT_FALSE(m_popover->isVisible());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
