/*
 * Checks the toast card shown over the canvas: its size, text, severity, action buttons, timeout
 * and painting. Each test calls show_message on one toast that is reused from card to card, then
 * looks at the widget or clicks its buttons. Much of the care goes into what a callback may do
 * while its own click is still running: throw, show another card, or delete the canvas and the
 * toast with it. Tests pass a timeout of 0 where the card must stay until clicked, and run the
 * event loop for a while where time matters.
 */
#include "support/category_log.h"
#include "ui/desktop/canvas_toast.h"
#include "ui/smooth_button.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

using kestrune::ui::SmoothButton;
using kestrune::ui::desktop::KestruneToast;
using kestrune::ui::desktop::ToastAction;
namespace styles = kestrune::ui::styles;

namespace {

// Runs the event loop until `done` holds or `ms` have passed.
template <typename Done>
bool settleUntil(Done done, int ms)
{
    // The condition is tested before the deadline, so one met during the last slice of events
    // still counts, and one that holds at the start returns without running the loop.
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // A slice of at most 5 ms keeps the condition checked often, even when many events are
        // queued.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void settleFor(int ms)
{
    // A condition that never holds turns this into a plain wait with events running; the false
    // result is expected and dropped.
    settleUntil([] { return false; }, ms);
}

// Gives each test a fresh canvas with one hidden toast on it. The canvas owns the toast, so
// resetting m_canvas also deletes what m_toast points to.
class ToastTest : public ::testing::Test
{
protected:
    ToastTest()
        : m_canvas(std::make_unique<QWidget>())
        , m_toast(new KestruneToast(m_canvas.get()))
    {
        m_canvas->resize(1200, 800);
        // A child of a hidden parent never counts as visible, so the isVisible checks need the
        // canvas on screen.
        m_canvas->show();
        // Hides the toast explicitly, so that a later isVisible can only come from show_message.
        m_toast->hide();
    }

    QList<SmoothButton *> shownActions() const
    {
        QList<SmoothButton *> shown;
        for (SmoothButton *button : m_toast->findChildren<SmoothButton *>()) {
            // isHidden asks about the button's own state, where isVisible would also be false for
            // all buttons of a hidden card.
            if (!button->isHidden())
                shown << button;
        }
        // findChildren lists buttons in the order of the child list. Sorting by x gives the order
        // a reader sees, so shown[0] is the leftmost.
        std::sort(shown.begin(), shown.end(), [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
        return shown;
    }

    // Declared before m_toast, because members are initialised in this order and the toast needs
    // its parent.
    std::unique_ptr<QWidget> m_canvas;
    KestruneToast *m_toast;
};

TEST_F(ToastTest, StartsAsAnInfoCardOfFixedWidth)
{
    EXPECT_EQ(m_toast->objectName(), QStringLiteral("KestruneToast"));
    EXPECT_EQ(m_toast->parentWidget(), m_canvas.get());
    EXPECT_EQ(m_toast->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(m_toast->testAttribute(Qt::WA_ShowWithoutActivating));
    // Equal minimum and maximum fix the width at 456, so a long message can only make the card
    // taller.
    EXPECT_EQ(m_toast->minimumWidth(), 456);
    EXPECT_EQ(m_toast->maximumWidth(), 456);
    EXPECT_EQ(m_toast->minimumHeight(), 112);
    EXPECT_EQ(m_toast->severity(), QStringLiteral("info"));
    EXPECT_EQ(KestruneToast::_SHADOW_MARGIN, 6);
}

TEST_F(ToastTest, CardSizeHoldsShortAndLongMessages)
{
    m_toast->show_message(QStringLiteral("Saved"), QStringLiteral("Done."), {}, 0);
    EXPECT_EQ(m_toast->size(), QSize(456, 112));

    // Twenty repeats of 26 characters make 520, far more than one line of the card holds.
    m_toast->show_message(QStringLiteral("Moved"), QString(QStringLiteral("a long message that wraps ")).repeated(20), {}, 0);
    EXPECT_EQ(m_toast->width(), 456);
    EXPECT_GT(m_toast->height(), 112);
    auto *message = m_toast->findChild<QLabel *>(QStringLiteral("toastMessage"));
    ASSERT_NE(message, nullptr);
    // The whole message fits inside the card, above the shadow band.
    EXPECT_LE(message->geometry().bottom(), m_toast->height() - KestruneToast::_SHADOW_MARGIN);
}

TEST_F(ToastTest, TitleAndMessageArePlainText)
{
    // Both texts look like markup, which a QLabel left on its automatic format would render: the
    // tags would vanish and the link would become active.
    const QString title = QStringLiteral("<b>Report</b>.docx");
    const QString message = QStringLiteral("Moved <img src=x> & <a href='y'>link</a>");
    m_toast->show_message(title, message, {}, 0);

    EXPECT_TRUE(m_toast->isVisible());
    EXPECT_EQ(m_toast->title_text(), title);
    EXPECT_EQ(m_toast->message_text(), message);
    for (QLabel *label : m_toast->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

// A severity as the caller gives it and as the toast keeps it: case is ignored, and an unknown or
// empty one becomes info.
struct SeverityRow
{
    const char *name;
    const char *given;
    const char *kept;
};

// GoogleTest finds this overload by the type's namespace and prints the row's name in failures
// instead of its raw bytes.
void PrintTo(const SeverityRow &row, std::ostream *os)
{
    *os << row.name;
}

class ToastSeverity : public ToastTest, public ::testing::WithParamInterface<SeverityRow>
{
};

TEST_P(ToastSeverity, KnownSeveritiesAreKeptOthersAreInfo)
{
    m_toast->show_message(QStringLiteral("t"), QStringLiteral("m"), {}, 0, QString::fromLatin1(GetParam().given));
    EXPECT_EQ(m_toast->severity(), QLatin1String(GetParam().kept));
}

// The row names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Severities, ToastSeverity,
                         ::testing::Values(SeverityRow{"info", "info", "info"},
                                           SeverityRow{"success", "success", "success"},
                                           SeverityRow{"warning", "warning", "warning"},
                                           SeverityRow{"error", "error", "error"},
                                           SeverityRow{"upper_case", "ERROR", "error"},
                                           SeverityRow{"unknown", "fatal", "info"},
                                           SeverityRow{"empty", "", "info"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ToastTest, OffersAtMostThreeActionsInOrder)
{
    QList<ToastAction> actions;
    // One more than the card holds: the fourth is dropped, and the first three keep their order.
    for (const char *label : {"One", "Two", "Three", "Four"})
        actions << ToastAction{QString::fromLatin1(label), [] {}};

    m_toast->show_message(QStringLiteral("t"), QStringLiteral("m"), actions, 0);
    QList<SmoothButton *> shown = shownActions();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0]->text(), QStringLiteral("One"));
    EXPECT_EQ(shown[1]->text(), QStringLiteral("Two"));
    EXPECT_EQ(shown[2]->text(), QStringLiteral("Three"));

    // A later card with fewer actions shows only those.
    m_toast->show_message(QStringLiteral("t"), QStringLiteral("m"), {ToastAction{QStringLiteral("R&D"), [] {}}}, 0);
    shown = shownActions();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->text(), QStringLiteral("R&&D")); // shows "R&D", no shortcut letter

    // An empty list must also hide the button left over from the card before.
    m_toast->show_message(QStringLiteral("t"), QStringLiteral("m"), {}, 0);
    EXPECT_TRUE(shownActions().isEmpty());
}

TEST_F(ToastTest, ActionRunsItsOwnCallbackOnceThenHides)
{
    int first = 0;
    int second = 0;
    const QList<ToastAction> actions{{QStringLiteral("First"), [&] { ++first; }},
                                     {QStringLiteral("Second"), [&] { ++second; }}};
    // Shown twice: the buttons must not collect a connection per showing.
    m_toast->show_message(QStringLiteral("t"), QStringLiteral("m"), actions, 0);
    m_toast->show_message(QStringLiteral("t"), QStringLiteral("m"), actions, 0);
    const QList<SmoothButton *> shown = shownActions();
    ASSERT_EQ(shown.size(), 2);

    shown[1]->click();

    EXPECT_EQ(first, 0);
    // With a connection left from the first showing, one click would count 2 here.
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(m_toast->isVisible());
}

// An empty std::function throws when called, so the toast has to get by without calling it.
TEST_F(ToastTest, ActionWithoutCallbackJustHides)
{
    m_toast->show_message(QStringLiteral("t"), QStringLiteral("m"), {ToastAction{QStringLiteral("OK"), {}}}, 0);
    const QList<SmoothButton *> shown = shownActions();
    ASSERT_EQ(shown.size(), 1);
    shown[0]->click();
    EXPECT_FALSE(m_toast->isVisible());
}

TEST_F(ToastTest, ThrowingCallbackIsCaughtLoggedAndTheCardHides)
{
    // Has to exist before the click to catch what the toast logs during it.
    kestrune::test::CategoryLog log("kestrune.ui.desktop.toast");
    m_toast->show_message(QStringLiteral("t"), QStringLiteral("m"),
                          {ToastAction{QStringLiteral("Boom"), [] { throw std::runtime_error("callback failed"); }}}, 0);
    const QList<SmoothButton *> shown = shownActions();
    ASSERT_EQ(shown.size(), 1);

    // The exception must stop inside the toast: one that escaped would leave click() and fail the
    // test here.
    shown[0]->click();

    EXPECT_FALSE(m_toast->isVisible());
    EXPECT_TRUE(log.captured().join(QLatin1Char('\n')).contains(QStringLiteral("callback failed")));
}

TEST_F(ToastTest, ActionThatShowsANewCardKeepsIt)
{
    int later = 0;
    m_toast->show_message(QStringLiteral("Deleted"), QStringLiteral("1 item"),
                          {ToastAction{QStringLiteral("Undo"), [&] {
                               // Replaces the list that holds this very callback.
                               m_toast->show_message(QStringLiteral("Restored"), QStringLiteral("1 item"),
                                                     {ToastAction{QStringLiteral("OK"), [&] { ++later; }}}, 0);
                           }}},
                          0);
    QList<SmoothButton *> shown = shownActions();
    ASSERT_EQ(shown.size(), 1);

    // The card has to be hidden before the callback runs, not after, or the hide would take the
    // new card away. The callback must also survive the replacing of the list it came from.
    shown[0]->click();

    EXPECT_TRUE(m_toast->isVisible());
    EXPECT_EQ(m_toast->title_text(), QStringLiteral("Restored"));
    shown = shownActions();
    ASSERT_EQ(shown.size(), 1);
    // Clicks the new card's button, which must run the new callback and not "Undo" again.
    shown[0]->click();
    EXPECT_EQ(later, 1);
    EXPECT_FALSE(m_toast->isVisible());
}

TEST_F(ToastTest, ActionThatDeletesTheCanvasDoesNotTouchTheToastAfterwards)
{
    m_toast->show_message(QStringLiteral("t"), QStringLiteral("m"),
                          {ToastAction{QStringLiteral("Quit"), [&] { m_canvas.reset(); }}}, 0);
    const QList<SmoothButton *> shown = shownActions();
    ASSERT_EQ(shown.size(), 1);
    // The callback deletes the toast and the clicked button while this call is still on the stack.
    // Afterwards m_toast and the pointers in shown dangle, so the test looks at m_canvas alone;
    // the main point is that the click returns at all.
    shown[0]->click();
    EXPECT_EQ(m_canvas, nullptr);
}

TEST_F(ToastTest, HidesAfterItsTimeout)
{
    m_toast->show_message(QStringLiteral("t"), QStringLiteral("m"), {}, 30);
    EXPECT_TRUE(m_toast->isVisible());
    // The 2000 ms are just an upper limit for slow machines; the wait ends as soon as the card
    // hides.
    EXPECT_TRUE(settleUntil([this] { return !m_toast->isVisible(); }, 2000));
}

TEST_F(ToastTest, ANewCardRestartsOrCancelsTheTimeout)
{
    m_toast->show_message(QStringLiteral("t"), QStringLiteral("m"), {}, 30);
    // A timeout of 0 means no timeout, and it must also stop the 30 ms still running for the first
    // card.
    m_toast->show_message(QStringLiteral("t"), QStringLiteral("stays"), {}, 0);
    // Four times the first card's timeout, so a timer left running would have fired by now.
    settleFor(120);
    EXPECT_TRUE(m_toast->isVisible());

    // A negative timeout is treated like 0: the card stays.
    m_toast->show_message(QStringLiteral("t"), QStringLiteral("m"), {}, -1);
    settleFor(60);
    EXPECT_TRUE(m_toast->isVisible());
}

struct CardRow
{
    const char *name;
    const char *theme;
    const char *severity;
    // How many action buttons the card shows, from the front of the test's list of three labels.
    int actions;
};

void PrintTo(const CardRow &row, std::ostream *os)
{
    *os << row.name;
}

class ToastLook : public ToastTest, public ::testing::WithParamInterface<CardRow>
{
protected:
    // The active theme is shared by the whole process, so it is reset for the tests that follow.
    void TearDown() override { styles::set_active_theme(std::nullopt); }
};

// The card is painted inside the shadow band; the band's outer edge stays
// clear, so what lies under the toast shows there.
TEST_P(ToastLook, CardLiesInsideTheShadowBand)
{
    const CardRow &row = GetParam();
    // Set before the card is shown, so that it is laid out and painted in the row's theme.
    styles::set_active_theme(QString::fromLatin1(row.theme));
    QList<ToastAction> actions;
    for (const char *label : {"Open", "Show in Folder", "Dismiss"}) {
        if (actions.size() < row.actions)
            actions << ToastAction{QString::fromLatin1(label), [] {}};
    }
    m_toast->show_message(QStringLiteral("Report.docx was renamed"),
                          QStringLiteral("Kestrune followed the file to \u201cReport final.docx\u201d in Documents."),
                          actions, 0, QString::fromLatin1(row.severity));

    // Starts fully transparent, so any alpha found later was painted by the toast.
    QImage shot(m_toast->size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&shot);
        // Without DrawWindowBackground, no widget background is filled in that would cover the
        // clear edge.
        m_toast->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const int m = KestruneToast::_SHADOW_MARGIN;
    EXPECT_EQ(shot.pixelColor(0, shot.height() / 2).alpha(), 0);
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 0).alpha(), 0);
    // With a margin of 6, this samples 8 pixels from the edge, just inside the card. Asking for
    // more than 200 and not 255 leaves room for a slightly translucent card.
    EXPECT_GT(shot.pixelColor(shot.width() / 2, m + 2).alpha(), 200);
    EXPECT_GT(shot.pixelColor(m + 2, shot.height() / 2).alpha(), 200);

    // Pictures for people to look at are written only when the variable names a folder; the checks
    // above do not depend on it.
    if (const QByteArray dir = qgetenv("KESTRUNE_SHOT_DIR"); !dir.isEmpty()) {
        QImage framed(shot.size() + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
        framed.fill(QColor(0x5B, 0x6B, 0x8C));
        // The temporary painter ends with this statement, so the picture is complete before it is
        // saved. The offset of 20 centres the toast in the 40 extra pixels.
        QPainter(&framed).drawImage(20, 20, shot);
        QDir().mkpath(QString::fromLocal8Bit(dir));
        framed.save(QString::fromLocal8Bit(dir) + QStringLiteral("/toast_%1.png").arg(QLatin1String(row.name)));
    }
}

// Pairs each theme with its smallest and fullest row of buttons, one action and three.
INSTANTIATE_TEST_SUITE_P(Cards, ToastLook,
                         ::testing::Values(CardRow{"glass_info_one", "liquid_glass", "info", 1},
                                           CardRow{"glass_error_three", "liquid_glass", "error", 3},
                                           CardRow{"oled_info_one", "oled_black", "info", 1},
                                           CardRow{"oled_error_three", "oled_black", "error", 3}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
