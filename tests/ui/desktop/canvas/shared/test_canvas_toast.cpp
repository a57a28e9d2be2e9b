/*
 * Drives the toast card directly, without the canvas front around it. A fixture places one card on
 * a plain shown widget; tests show it, mostly through a helper that fills ShowToastOptions, then
 * read its texts, geometry, timer, buttons and event binding. The parent widget owns the card, so
 * the raw pointer to it is good only while that widget lives. Two parameterized suites build on
 * the same fixture: one maps severities to accent colours, the other renders the card to an image
 * and compares it under two themes. Tests that need old buttons gone flush Qt's deferred deletions
 * themselves.
 */
#include "support/logs/category_log.h"
#include "support/event_wait.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/styles/palette.h"
#include "ui/desktop/canvas/toast_probe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QPointer>
#include <QRegularExpression>
#include <QImage>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QPainter>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::desktop::KestruneToast;
using kestrune::ui::desktop::ShowToastOptions;
using kestrune::ui::desktop::ToastAction;
namespace styles = kestrune::ui::styles;

namespace {

// The condition is never met, so events are handled until the time limit ends the wait. That gives
// a timer which should be dead the chance to fire, and so lets a test prove that nothing happens.
void settleFor(int ms)
{
    kestrune::test::run_events_until([] { return false; }, ms);
}

class ToastTest : public ::testing::Test
{
protected:
    // The order matters: showing a parent also shows the children that were not hidden explicitly,
    // so the hide comes last and each test starts without a card on screen. The canvas itself has
    // to be shown, because a child of a hidden widget never reports isVisible().
    ToastTest()
        : m_canvas(std::make_unique<QWidget>())
        , m_toast(new KestruneToast(m_canvas.get()))
    {
        m_canvas->resize(1200, 800);
        m_canvas->show();
        m_toast->hide();
    }

    // The buttons of the action row, in row order (the trailing Close of a
    // persistent toast included).
    QList<QPushButton *> shownActions() const { return kestrune::test::action_buttons(*m_toast); }

    // A time-out of 0 makes the card persistent and adds a Close button to the row: one action
    // with 0 gives two buttons, one action with 10000 gives one. Event id and path keep their
    // defaults here, so tests of the binding fill the options themselves.
    void show(const QString &title, const QString &message, QList<ToastAction> actions = {}, int timeout_ms = 10000,
              const QString &severity = QStringLiteral("info"))
    {
        ShowToastOptions options;
        // An empty list still counts as a list given, which is not the same as leaving the field
        // unset.
        options.actions = std::move(actions);
        options.timeout_ms = timeout_ms;
        options.severity = severity;
        m_toast->show_toast(title, message, options);
    }

    // Has to stay declared before m_toast: members are initialised in declaration order, and the
    // toast takes this widget as its parent.
    std::unique_ptr<QWidget> m_canvas;
    // Owned by the canvas through Qt's parent link, so there is no delete in the fixture and the
    // pointer dangles once m_canvas is reset.
    KestruneToast *m_toast;
};

// No show comes first, so these are the values the card has from its construction. The geometry
// tests further down build on two of them, the width of 456 and the least height of 112.
TEST_F(ToastTest, StartsAsAHiddenInfoCardOfFixedWidth)
{
    EXPECT_EQ(m_toast->objectName(), QStringLiteral("KestruneToast"));
    EXPECT_EQ(m_toast->parentWidget(), m_canvas.get());
    EXPECT_EQ(m_toast->frameShape(), QFrame::NoFrame);
    // Counts when the card is a window of its own: showing it must not take activation from the
    // window in use.
    EXPECT_TRUE(m_toast->testAttribute(Qt::WA_ShowWithoutActivating));
    // Equal minimum and maximum fix the width, while the height has only a lower bound and can
    // grow with the message.
    EXPECT_EQ(m_toast->minimumWidth(), 456);
    EXPECT_EQ(m_toast->maximumWidth(), 456);
    EXPECT_EQ(m_toast->minimumHeight(), 112);
    EXPECT_EQ(m_toast->severity(), QStringLiteral("info"));
    EXPECT_EQ(KestruneToast::_SHADOW_MARGIN, 6);
    EXPECT_EQ(m_toast->current_event_id(), 0);
    EXPECT_EQ(m_toast->current_event_path(), QString());

    ASSERT_NE(m_toast->lbl_title(), nullptr);
    EXPECT_EQ(m_toast->lbl_title()->objectName(), QStringLiteral("ToastTitle"));
    EXPECT_FALSE(m_toast->lbl_title()->wordWrap());
    EXPECT_EQ(m_toast->lbl_message()->objectName(), QStringLiteral("ToastMessage"));
    EXPECT_TRUE(m_toast->lbl_message()->wordWrap());
    QPushButton *close = m_toast->btn_close();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->objectName(), QStringLiteral("ToastCloseBtn"));
    EXPECT_EQ(close->text(), QStringLiteral("\u2715"));
    EXPECT_EQ(close->size(), QSize(24, 24));
    EXPECT_EQ(close->toolTip(), QStringLiteral("Close"));
    EXPECT_TRUE(m_toast->_hide_timer()->isSingleShot());
    EXPECT_EQ(m_toast->layout()->contentsMargins(), QMargins(22, 17, 20, 18));
    EXPECT_EQ(m_toast->layout()->spacing(), 7);
    EXPECT_EQ(m_toast->actions_layout()->contentsMargins(), QMargins(0, 3, 0, 0));
    EXPECT_EQ(m_toast->actions_layout()->spacing(), 6);
}

// Runs short, long, short on the same card, so the last show proves that a grown card shrinks
// again and keeps nothing of the long layout.
TEST_F(ToastTest, CardSizeHoldsShortAndLongMessages)
{
    show(QStringLiteral("Saved"), QStringLiteral("Done."));
    EXPECT_EQ(m_toast->size(), QSize(456, 112));

    // Twenty repeats of 26 characters make 520, far more than one line of a 456 wide card can
    // hold.
    show(QStringLiteral("Moved"), QString(QStringLiteral("a long message that wraps ")).repeated(20),
         {{QStringLiteral("Open"), {}}}, 0);
    EXPECT_EQ(m_toast->width(), 456);
    EXPECT_GT(m_toast->height(), 112);
    // The whole message and the action row fit inside the card, above the
    // shadow band.
    EXPECT_LE(m_toast->lbl_message()->geometry().bottom(), m_toast->height() - KestruneToast::_SHADOW_MARGIN);
    // One action plus the Close that a time-out of 0 adds, so row[1] is Close.
    const QList<QPushButton *> row = shownActions();
    ASSERT_EQ(row.size(), 2);
    EXPECT_LE(row[1]->geometry().bottom(), m_toast->height() - KestruneToast::_SHADOW_MARGIN);
    EXPECT_GT(row[0]->y(), m_toast->lbl_message()->geometry().bottom());

    // Shorter again: back to the least height.
    show(QStringLiteral("Saved"), QStringLiteral("Done."));
    EXPECT_EQ(m_toast->size(), QSize(456, 112));
}

// A QLabel left at its default format guesses rich text from tags, so a file name with markup
// would be drawn as markup. The strings carry a tag, an image and a lone ampersand, and must come
// back unchanged.
TEST_F(ToastTest, TitleAndMessageArePlainText)
{
    const QString title = QStringLiteral("<b>Report</b>.docx");
    const QString message = QStringLiteral("Moved <img src=x> & <a href='y'>link</a>");
    show(title, message);

    EXPECT_TRUE(m_toast->isVisible());
    EXPECT_EQ(m_toast->title_text(), title);
    EXPECT_EQ(m_toast->message_text(), message);
    // Goes through every label under the card, so a label added later is held to the same rule.
    for (QLabel *label : m_toast->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

// When a parent is hidden, Qt hides its children without marking them as explicitly hidden, and
// would bring them back with the parent. The card therefore has to turn this into a hide of its
// own, which also drops the binding and the timer.
TEST_F(ToastTest, HiddenWithItsCanvasItStaysHiddenWhenTheCanvasReturns)
{
    ShowToastOptions options;
    // Any id other than 0 will do: 0 is the unbound state the test looks for afterwards.
    options.event_id = 7;
    m_toast->show_toast(QStringLiteral("t"), QStringLiteral("m"), options);
    ASSERT_TRUE(m_toast->isVisible());

    m_canvas->hide();
    EXPECT_EQ(m_toast->current_event_id(), 0);
    m_canvas->show();

    EXPECT_FALSE(m_toast->isVisible()) << "it would come back unbound and without its time-out";
    EXPECT_FALSE(m_toast->_hide_timer()->isActive());
}

struct AccentRow
{
    // Becomes the ending of the test's name, where GoogleTest accepts only letters, digits and
    // underscores, each name once per suite.
    const char *name;
    const char *severity;
    // Written as upper-case #RRGGBB, the form the test brings the colour into before comparing.
    const char *accent;
};

// GoogleTest finds this by argument lookup, so it has to be in the namespace of the type. Without
// it a failing parameter would be printed as raw bytes.
void PrintTo(const AccentRow &row, std::ostream *os)
{
    *os << row.name;
}

// TEST_P needs a fixture that also carries the parameter; joining the two bases gives every row a
// fresh canvas and card.
class ToastAccent : public ToastTest, public ::testing::WithParamInterface<AccentRow>
{
};

// The severity is kept as given; only the accent falls back to "info".
TEST_P(ToastAccent, SeverityPicksTheAccent)
{
    const AccentRow &row = GetParam();
    show(QStringLiteral("t"), QStringLiteral("m"), {}, 10000, QString::fromLatin1(row.severity));
    EXPECT_EQ(m_toast->severity(), QLatin1String(row.severity));
    // QColor::name() writes its hex digits in lower case, hence the toUpper() before comparing.
    EXPECT_EQ(KestruneToast::_severity_colors(m_toast->severity()).name(QColor::HexRgb).toUpper(),
              QLatin1String(row.accent));
}

// The lookup is exact and minds letter case: "warning" gives #F59E0B, while "WARNING", "error" and
// the empty string all get #3B82F6, the colour of "info".
INSTANTIATE_TEST_SUITE_P(Severities, ToastAccent,
                         ::testing::Values(AccentRow{"info", "info", "#3B82F6"},
                                           AccentRow{"success", "success", "#10B981"},
                                           AccentRow{"warning", "warning", "#F59E0B"},
                                           AccentRow{"question", "question", "#8B5CF6"},
                                           AccentRow{"error_is_unknown", "error", "#3B82F6"},
                                           AccentRow{"upper_case_is_unknown", "WARNING", "#3B82F6"},
                                           AccentRow{"empty", "", "#3B82F6"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The sheet is read before the first show and again after a warning, so a sheet rebuilt per
// severity would differ. Passing it through theme_qss for each theme must then return it
// unchanged.
TEST_F(ToastTest, OneStyleSheetKeepsEveryColourUnderEveryTheme)
{
    const QString sheet = m_toast->styleSheet();
    show(QStringLiteral("t"), QStringLiteral("m"), {}, 10000, QStringLiteral("warning"));
    EXPECT_EQ(m_toast->styleSheet(), sheet) << "the same for every severity";
    EXPECT_EQ(sheet, KestruneToast::style_sheet());
    for (const QString &theme : styles::theme_keys())
        EXPECT_EQ(styles::theme_qss(sheet, theme), sheet) << theme.toStdString();
    // Every colour value carries the marker.
    static const QRegularExpression colour(QStringLiteral("(#[0-9A-Fa-f]{6}|rgba\\([^)]*\\))(?! /\\*keep-color\\*/)"));
    // The pattern finds a hex or rgba() colour that is not followed by one space and the marker. A
    // match is thus a failure, and the message names the first colour without it.
    EXPECT_FALSE(colour.match(sheet).hasMatch()) << colour.match(sheet).captured(0).toStdString();
}

// In a button's text a single ampersand is not drawn but turns the next letter into a shortcut, so
// "R&D" would appear as "RD". The card has to double it.
TEST_F(ToastTest, ActionLabelsShowAmpersandsAsThemselves)
{
    show(QStringLiteral("t"), QStringLiteral("m"), {ToastAction{QStringLiteral("R&D"), [] {}}});
    const QList<QPushButton *> shown = shownActions();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->text(), QStringLiteral("R&&D")); // shows "R&D", no shortcut letter
}

TEST_F(ToastTest, ActionRunsItsOwnCallbackOnceAfterTheToastHid)
{
    int first = 0;
    int second = 0;
    bool hidden_when_run = false;
    // The callbacks capture locals by reference, which holds because click() runs them before it
    // returns.
    const QList<ToastAction> actions{{QStringLiteral("First"), [&] { ++first; }},
                                     {QStringLiteral("Second"), [&] {
                                          ++second;
                                          // Read inside the callback, since only there does it
                                          // tell the order: hide first, then run.
                                          hidden_when_run = m_toast->isHidden();
                                      }}};
    // Shown twice: the buttons of the first show must be gone, not hold a
    // second connection.
    show(QStringLiteral("t"), QStringLiteral("m"), actions);
    show(QStringLiteral("t"), QStringLiteral("m"), actions);
    const QList<QPushButton *> shown = shownActions();
    ASSERT_EQ(shown.size(), 2);

    shown[1]->click();

    EXPECT_EQ(first, 0);
    // A connection left over from the first show would make this 2.
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(hidden_when_run);
    EXPECT_FALSE(m_toast->isVisible());
}

TEST_F(ToastTest, ButtonsOfAnEarlierShowAreDeleted)
{
    // Two actions and a time-out of 0 give three buttons, Close included.
    show(QStringLiteral("t"), QStringLiteral("m"), {{QStringLiteral("A"), {}}, {QStringLiteral("B"), {}}}, 0);
    // A QPointer turns null when its object is destroyed, so it may still be asked after the
    // deletion; a plain pointer could not.
    QList<QPointer<QPushButton>> first;
    for (QPushButton *button : shownActions())
        first << button;
    ASSERT_EQ(first.size(), 3);
    show(QStringLiteral("t"), QStringLiteral("m"), {{QStringLiteral("C"), {}}});
    // Objects given to deleteLater() go only when their deferred delete event is delivered. No
    // event loop runs here, so the test delivers it itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QPointer<QPushButton> &button : first)
        EXPECT_TRUE(button.isNull());
    // Searches by object name under the whole card, so a button that left the row but still exists
    // would be counted too.
    EXPECT_EQ(m_toast->findChildren<QPushButton *>(QStringLiteral("ToastActionBtn")).size(), 1);
}

// The empty callback must be skipped rather than called, and the click still hides the card.
TEST_F(ToastTest, ActionWithoutCallbackJustHides)
{
    show(QStringLiteral("t"), QStringLiteral("m"), {ToastAction{QStringLiteral("OK"), {}}});
    const QList<QPushButton *> shown = shownActions();
    ASSERT_EQ(shown.size(), 1);
    shown[0]->click();
    EXPECT_FALSE(m_toast->isVisible());
}

// This is the card's own corner button, not the Close in the action row. Both sides of the change
// are checked: bound and counting before the click, id 0, empty path and stopped timer after it.
TEST_F(ToastTest, CloseButtonHidesAndUnbinds)
{
    ShowToastOptions options;
    options.event_id = 7;
    options.event_path = QStringLiteral("/a/f.txt");
    m_toast->show_toast(QStringLiteral("t"), QStringLiteral("m"), options);
    EXPECT_EQ(m_toast->current_event_id(), 7);
    EXPECT_TRUE(m_toast->_hide_timer()->isActive());

    m_toast->btn_close()->click();

    EXPECT_FALSE(m_toast->isVisible());
    EXPECT_EQ(m_toast->current_event_id(), 0);
    EXPECT_EQ(m_toast->current_event_path(), QString());
    EXPECT_FALSE(m_toast->_hide_timer()->isActive());
}

// Qt does not support exceptions passing through its signal and event code, so the card has to
// catch them. That click() returns at all is half of the proof; the log entry is the other half.
TEST_F(ToastTest, ThrowingCallbackIsCaughtLoggedAndTheCardHides)
{
    // Has to exist before the click, or the message would pass uncaptured.
    kestrune::test::CategoryLog log("kestrune.ui.desktop.toast");
    show(QStringLiteral("t"), QStringLiteral("m"),
         {ToastAction{QStringLiteral("Boom"), [] { throw std::runtime_error("callback failed"); }}});
    const QList<QPushButton *> shown = shownActions();
    ASSERT_EQ(shown.size(), 1);

    shown[0]->click();

    EXPECT_FALSE(m_toast->isVisible());
    EXPECT_TRUE(log.captured().join(QLatin1Char('\n')).contains(QStringLiteral("callback failed")));
}

// The hide comes before the callback, so a card shown by the callback is the newer state. Nothing
// done after the callback may hide it, stop its timer or remove its buttons.
TEST_F(ToastTest, ActionThatShowsANewCardKeepsIt)
{
    int later = 0;
    show(QStringLiteral("Deleted"), QStringLiteral("1 item"),
         {ToastAction{QStringLiteral("Undo"), [&] {
              // Deletes the button whose click runs this very callback.
              show(QStringLiteral("Restored"), QStringLiteral("1 item"),
                   {ToastAction{QStringLiteral("OK"), [&] { ++later; }}});
          }}});
    QList<QPushButton *> shown = shownActions();
    ASSERT_EQ(shown.size(), 1);

    shown[0]->click();
    // Delivers the pending deletion of the clicked button, now that its click has returned, to
    // show that the new card's button survives it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(m_toast->isVisible());
    EXPECT_EQ(m_toast->title_text(), QStringLiteral("Restored"));
    EXPECT_TRUE(m_toast->_hide_timer()->isActive());
    shown = shownActions();
    ASSERT_EQ(shown.size(), 1);
    shown[0]->click();
    // Clicking the new button proves that its callback was kept beyond the one that created it.
    EXPECT_EQ(later, 1);
    EXPECT_FALSE(m_toast->isVisible());
}

// The callback destroys the canvas, and with it the card and the very button being clicked. Code
// that runs after the callback has to notice that the card is gone.
TEST_F(ToastTest, ActionThatDeletesTheCanvasDoesNotTouchTheToastAfterwards)
{
    show(QStringLiteral("t"), QStringLiteral("m"), {ToastAction{QStringLiteral("Quit"), [&] { m_canvas.reset(); }}});
    const QList<QPushButton *> shown = shownActions();
    ASSERT_EQ(shown.size(), 1);
    shown[0]->click();
    // The only thing left to check, as m_toast and shown[0] now point to destroyed objects.
    EXPECT_EQ(m_canvas, nullptr);
}

TEST_F(ToastTest, HidesAfterItsTimeoutAndTheTimeoutDiesWithTheHide)
{
    show(QStringLiteral("t"), QStringLiteral("m"), {}, 30);
    EXPECT_TRUE(m_toast->isVisible());
    // Waits up to 2000 ms for a 30 ms timer, so a slow machine does not fail the test.
    EXPECT_TRUE(kestrune::test::run_events_until([this] { return !m_toast->isVisible(); }, 2000));

    // Hidden by hand before its time-out: a later persistent toast is not
    // taken down by the old timer.
    show(QStringLiteral("t"), QStringLiteral("m"), {}, 30);
    m_toast->hide();
    show(QStringLiteral("t"), QStringLiteral("stays"), {}, 0);
    // Four times the 30 ms of the stopped timer, enough for it to fire if the hide had left it
    // running.
    settleFor(120);
    EXPECT_TRUE(m_toast->isVisible());
}

TEST_F(ToastTest, PlacementFollowsTheParentAlsoAsAWindowOfItsOwn)
{
    // On the 1200 by 800 parent the expected corner works out to 1200 - 456 - 28 = 716 and 800 -
    // 112 - 28 = 660.
    show(QStringLiteral("t"), QStringLiteral("m"));
    // A plain parent: its height stands for the icon area.
    EXPECT_EQ(m_toast->pos(), QPoint(1200 - 456 - 28, 800 - 112 - 28));

    // As a window of its own over a shown parent: at the parent's origin
    // plus the same offsets.
    m_canvas->move(40, 30);
    // Changing the flags makes the card a top-level window, whose pos() is in screen coordinates;
    // hence the mapToGlobal() below.
    m_toast->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_toast->reposition();
    EXPECT_EQ(m_toast->pos(), m_canvas->mapToGlobal(QPoint(0, 0)) + QPoint(1200 - 456 - 28, 800 - 112 - 28));

    // Over a parent too small to hold it: the primary screen's corner.
    m_canvas->resize(90, 90);
    m_toast->reposition();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is left + width - 1, so an area 1920 wide from 0 gives x = 1919 - 456 - 28 =
    // 1435. The maxima keep the card at least 12 from the left and 60 from the top of a small
    // screen.
    EXPECT_EQ(m_toast->pos(), QPoint(std::max(area.left() + 12, area.right() - 456 - 28),
                                     std::max(area.top() + 60, area.bottom() - m_toast->height() - 28)));

    // Without a parent it stays where it is.
    KestruneToast orphan(nullptr);
    orphan.move(5, 7);
    orphan.reposition();
    EXPECT_EQ(orphan.pos(), QPoint(5, 7));
}

struct CardRow
{
    const char *name;
    const char *severity;
    // How many of the three fixed labels in shot_under() are used, counted from the front.
    int actions;
    int timeout_ms;
    bool long_message;
};

void PrintTo(const CardRow &row, std::ostream *os)
{
    *os << row.name;
}

class ToastLook : public ToastTest, public ::testing::WithParamInterface<CardRow>
{
protected:
    // The active theme outlives a single test, so it is cleared here and the next test does not
    // inherit "oled_black".
    void TearDown() override { styles::set_active_theme(std::nullopt); }

    // Sets the theme before the card is built, so whatever the card takes from the theme at
    // construction would show in the picture.
    QImage shot_under(const QString &theme)
    {
        styles::set_active_theme(theme);
        const CardRow &row = GetParam();
        QList<ToastAction> actions;
        for (const char *label : {"Open", "Show in Folder", "Remove icon"}) {
            if (actions.size() < row.actions)
                actions << ToastAction{QString::fromLatin1(label), [] {}};
        }
        const QString message = row.long_message
                                    ? QStringLiteral("Kestrune followed the file to \u201cReport final.docx\u201d in "
                                                     "Documents. ")
                                          .repeated(5)
                                    : QStringLiteral("Kestrune followed the file to \u201cReport final.docx\u201d.");
        // A fresh toast per theme, as a restart after a theme change makes.
        delete m_toast;
        // The fixture's pointer is replaced as well, because show() and the canvas go on with this
        // card. The deleted one has already left the canvas's list of children.
        m_toast = new KestruneToast(m_canvas.get());
        show(QStringLiteral("Report.docx was renamed"), message, actions, row.timeout_ms,
             QString::fromLatin1(row.severity));
        QImage shot(m_toast->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the test reads the alpha of places the card
        // does not paint.
        shot.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image is returned.
            QPainter painter(&shot);
            // DrawChildren alone leaves out the window background that render() paints by default,
            // so pixels outside the card keep alpha 0.
            m_toast->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        }
        return shot;
    }

    // Does nothing unless KESTRUNE_SHOT_DIR is set, so the pictures are an extra for the eye and
    // no check depends on them.
    void save(const QImage &shot, const QString &theme)
    {
        const QByteArray dir = qgetenv("KESTRUNE_SHOT_DIR");
        if (dir.isEmpty())
            return;
        // Leaves 20 pixels on each side over a flat colour, on which the half-transparent shadow
        // can be seen.
        QImage framed(shot.size() + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
        framed.fill(QColor(0x5B, 0x6B, 0x8C));
        QPainter(&framed).drawImage(20, 20, shot);
        QDir().mkpath(QString::fromLocal8Bit(dir));
        // The oled_black picture of the row "info" becomes toast_oled_black_info.png.
        framed.save(QString::fromLocal8Bit(dir)
                    + QStringLiteral("/toast_%1_%2.png").arg(theme, QLatin1String(GetParam().name)));
    }
};

// The card lies inside the shadow band, carries its accent bar at its left
// edge, and looks the same under every theme.
TEST_P(ToastLook, CardIsPaintedInsideTheBandAndAlikeUnderEveryTheme)
{
    const QImage glass = shot_under(QStringLiteral("liquid_glass"));
    save(glass, QStringLiteral("liquid_glass"));
    const QImage oled = shot_under(QStringLiteral("oled_black"));
    save(oled, QStringLiteral("oled_black"));

    // Both size checks are assertions because the pixel reads below need these bounds.
    ASSERT_EQ(glass.width(), 456);
    ASSERT_GE(glass.height(), 112);
    const int m = KestruneToast::_SHADOW_MARGIN;
    // The outermost pixels at the left and top must be fully transparent, while two pixels inside
    // the 6 wide band, at y = 8, the card is nearly opaque.
    EXPECT_EQ(glass.pixelColor(0, glass.height() / 2).alpha(), 0);
    EXPECT_EQ(glass.pixelColor(glass.width() / 2, 0).alpha(), 0);
    EXPECT_GT(glass.pixelColor(glass.width() / 2, m + 2).alpha(), 200);
    // The accent bar: the severity's colour in the card's first pixels.
    const QColor bar = glass.pixelColor(m + 1, glass.height() / 2);
    const QColor accent = KestruneToast::_severity_colors(QString::fromLatin1(GetParam().severity));
    // A tolerance of 40 per channel leaves room for blending at the edge. The sample lies at x =
    // 7, one pixel into the card.
    EXPECT_NEAR(bar.red(), accent.red(), 40);
    EXPECT_NEAR(bar.green(), accent.green(), 40);
    EXPECT_NEAR(bar.blue(), accent.blue(), 40);
    // Past the bar: the dark card.
    EXPECT_LT(glass.pixelColor(m + 8, glass.height() / 2).lightness(), 80);

    // QImage compares size and every pixel, so one differing pixel fails.
    EXPECT_EQ(glass, oled) << "the toast's colours do not follow the theme";
}

// The second row gives the fullest action row: three actions plus the Close of a persistent card.
INSTANTIATE_TEST_SUITE_P(Cards, ToastLook,
                         ::testing::Values(CardRow{"info", "info", 0, 10000, false},
                                           CardRow{"warning_three_close", "warning", 3, 0, false},
                                           CardRow{"long_message", "success", 1, 10000, true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
