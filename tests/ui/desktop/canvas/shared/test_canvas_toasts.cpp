// The canvas's toast front on a real canvas: the buttons a show makes and
// their roles, persistence and the time-out, placement over the icon area,
// and taking a toast bound to a file-change event down.

#include "core/storage/database.h"
#include "support/event_wait.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/shared/canvas_toast.h"
#include "ui/desktop/canvas/toast_probe.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::desktop::KestruneToast;
using ui::desktop::ShowToastOptions;
using ui::desktop::ToastAction;

namespace {

// Builds a whole canvas on a substitute screen, with a database in its own temporary folder, so
// tests share no stored state. Tests show toasts through the canvas and read the resulting card
// through toast().
class CanvasToasts : public ::testing::Test
{
protected:
    // The screen has to be in place before the canvas is built, because the canvas takes its size
    // from it. SetUp() calls this once per test.
    void build(QSize screen)
    {
        m_screen.emplace(screen);
        m_dir = test::makeTempDir(QStringLiteral("canvas_toasts"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
    }

    void SetUp() override { build(QSize(1920, 1050)); }

    // Releases the canvas while the substitute screen is still there, the reverse of the order in
    // build().
    void TearDown() override
    {
        m_canvas.reset();
        m_screen.reset();
    }

    // The reference is good only while m_canvas lives, so it is fetched anew at each use instead
    // of being stored.
    KestruneToast &toast() const { return *m_canvas->toasts().widget(); }

    // (label, role) of the action row's buttons in row order.
    std::vector<std::pair<std::string, std::string>> row() const
    {
        std::vector<std::pair<std::string, std::string>> buttons;
        for (const QPushButton *button : test::action_buttons(toast())) {
            EXPECT_EQ(button->objectName(), QStringLiteral("ToastActionBtn"));
            // Plain std::string pairs let GoogleTest print a differing row in readable form.
            buttons.emplace_back(button->text().toStdString(), button->property("toastRole").toString().toStdString());
        }
        return buttons;
    }

    // QList::value() returns a null pointer for an index beyond the row, so callers check the
    // result before they click.
    QPushButton *button(int index) const { return test::action_buttons(toast()).value(index); }

    // Leaves the time-out at its default and sets only the binding, the part that dismissing by
    // event looks at.
    void show_bound(qint64 event_id, const QString &path)
    {
        ShowToastOptions options;
        options.event_id = event_id;
        options.event_path = path;
        m_canvas->show_toast(QStringLiteral("Report.docx was moved"), QStringLiteral("m"), options);
    }

    // Optional because the size is known only when build() runs, and so that TearDown() can end it
    // at a chosen moment.
    std::optional<test::ScopedCanvasScreen> m_screen;
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
};

// ---- the buttons of a show --------------------------------------------------

using Row = std::vector<std::pair<std::string, std::string>>;

struct ButtonsRow
{
    const char *name;
    std::optional<QStringList> actions; // nothing = no list at all
    // Whether the single-action form is used, where the caller gives one callback and no label.
    bool on_action;
    // Zero and every negative value mean persistent: no timer, and a Close button at the end of
    // the row.
    int timeout_ms;
    // Label and role of each button in row order, the added Close included.
    Row expected;
    bool timed;
};

void PrintTo(const ButtonsRow &row, std::ostream *os)
{
    *os << row.name;
}

class ToastButtons : public CanvasToasts, public ::testing::WithParamInterface<ButtonsRow>
{
};

// Shows a persistent toast with a button first and the row's toast after it, so the comparison
// also fails if anything of the first row remains.
TEST_P(ToastButtons, ShowBuildsTheRowWithItsRoles)
{
    const ButtonsRow &param = GetParam();
    ShowToastOptions options;
    options.timeout_ms = param.timeout_ms;
    if (param.on_action)
        options.on_action = [] {};
    // With std::nullopt the option stays unset, while an empty list is passed on as a list. The
    // rows expect different results: unset falls back to on_action, an empty list gives no button.
    if (param.actions) {
        QList<ToastAction> actions;
        for (const QString &label : *param.actions)
            actions << ToastAction{label, [] {}};
        options.actions = actions;
    }
    // A previous toast's buttons never stay behind.
    m_canvas->show_toast(QStringLiteral("Before"), QStringLiteral("m"),
                         {.on_action = [] {}, .timeout_ms = 0});

    m_canvas->show_toast(QStringLiteral("Title"), QStringLiteral("Message"), options);

    EXPECT_TRUE(toast().isVisible());
    EXPECT_EQ(row(), param.expected);
    EXPECT_EQ(toast()._hide_timer()->isActive(), param.timed);
    // Checked only for a timed toast; for a persistent one the interval of the idle timer means
    // nothing.
    if (param.timed) {
        EXPECT_EQ(toast()._hide_timer()->interval(), param.timeout_ms);
    }
}

// The values expected in the buttons' toastRole property. A label containing "remove icon" gets
// danger; otherwise the first button is primary and later ones secondary.
const std::string P = "primary";
const std::string S = "secondary";
const std::string D = "danger";

// Only the first three of five actions get a button. The test for "remove icon" ignores letter
// case and surrounding text, yet the label is shown as given, blanks included. In " REMOVE ICON ",
// "Keep" the first becomes danger and "Keep" stays secondary: primary belongs to the first place
// and does not move on. A lone on_action is labelled "OK", and a Close is secondary even when it
// stands alone.
INSTANTIATE_TEST_SUITE_P(
    Rows, ToastButtons,
    ::testing::Values(
        ButtonsRow{"nothing_at_all", std::nullopt, false, 10000, {}, true},
        ButtonsRow{"single_action_form", std::nullopt, true, 10000, {{"OK", P}}, true},
        ButtonsRow{"empty_list_beats_on_action", QStringList{}, true, 10000, {}, true},
        ButtonsRow{"five_actions_give_three",
                   QStringList{"One", "Two", "Three", "Four", "Five"},
                   false,
                   10000,
                   {{"One", P}, {"Two", S}, {"Three", S}},
                   true},
        ButtonsRow{"remove_icon_first_is_danger", QStringList{" REMOVE ICON ", "Keep"}, false, 8000,
                   {{" REMOVE ICON ", D}, {"Keep", S}}, true},
        ButtonsRow{"containing_remove_icon_is_danger", QStringList{"Locate", "Just remove icon now"}, false, 8000,
                   {{"Locate", P}, {"Just remove icon now", D}}, true},
        ButtonsRow{"persistent_zero_adds_close", QStringList{"Undo"}, false, 0, {{"Undo", P}, {"Close", S}}, false},
        ButtonsRow{"persistent_negative_adds_close", std::nullopt, false, -1, {{"Close", S}}, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The first toast differs from the defaults in severity, event id and button, so anything the
// second show failed to reset would be seen.
TEST_F(CanvasToasts, ANewShowRestartsTheTimeoutAndReplacesEverything)
{
    m_canvas->show_toast(QStringLiteral("First"), QStringLiteral("m"),
                         {.on_action = [] {}, .timeout_ms = 8000, .severity = QStringLiteral("warning"), .event_id = 7});
    QPointer<QPushButton> old = button(0);
    ASSERT_FALSE(old.isNull());
    // Lets 60 ms of the first time-out pass, so a timer that was carried over would have less left
    // than a new one.
    test::run_events_until([] { return false; }, 60);

    QElapsedTimer since_second;
    // Started just before the second show, so it has run at least as long as the toast's timer.
    // Subtracting it gives a lower bound that holds on a slow machine too; the extra 1 covers
    // rounding to milliseconds.
    since_second.start();
    m_canvas->show_toast(QStringLiteral("Second"), QStringLiteral("m"), {.timeout_ms = 6000});
    // Delivers the deferred deletion, without which the old button would still exist at the next
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("Second\nm"));
    EXPECT_EQ(toast().severity(), QStringLiteral("info"));
    EXPECT_EQ(toast().current_event_id(), 0);
    EXPECT_EQ(toast()._hide_timer()->interval(), 6000);
    // Counting from the second show, however slow the machine.
    EXPECT_GE(toast()._hide_timer()->remainingTime(), 6000 - since_second.elapsed() - 1);
}

// Repeats the plain text rule through the canvas's front, whose text() joins title and message
// with a line break.
TEST_F(CanvasToasts, NamesShowAsPlainText)
{
    m_canvas->show_toast(QStringLiteral("<b>x</b>"), QStringLiteral("<i>y</i> was moved"));
    EXPECT_EQ(toast().lbl_title()->textFormat(), Qt::PlainText);
    EXPECT_EQ(toast().lbl_message()->textFormat(), Qt::PlainText);
    EXPECT_EQ(m_canvas->toasts().text(), QStringLiteral("<b>x</b>\n<i>y</i> was moved"));
}

// ---- placement ---------------------------------------------------------------

struct PlaceRow
{
    const char *name;
    QSize screen;
    // The card's top left corner in canvas coordinates.
    QPoint expected;
};

void PrintTo(const PlaceRow &row, std::ostream *os)
{
    *os << row.name;
}

class ToastPlacement : public CanvasToasts, public ::testing::WithParamInterface<PlaceRow>
{
protected:
    // Replaces the default size instead of adding to it, so just one canvas is built, on the row's
    // screen.
    void SetUp() override { build(GetParam().screen); }
};

TEST_P(ToastPlacement, SitsAboveTheIconAreaAtTheRight)
{
    ASSERT_EQ(m_canvas->size(), GetParam().screen);
    m_canvas->show_toast(QStringLiteral("Saved"), QStringLiteral("Done."));
    // The expected points hold only for a card of the least size, so a different size ends the
    // test here.
    ASSERT_EQ(toast().size(), QSize(456, 112));
    EXPECT_EQ(toast().pos(), GetParam().expected);
}

// The corner is width - 456 - 28 and height - 112 - 28, but never less than 12 and 60. 1920 by
// 1050 gives 1436 and 910. A width of 300 gives -184 and so 12; a height of 150 gives 10 and so
// 60.
INSTANTIATE_TEST_SUITE_P(Rows, ToastPlacement,
                         ::testing::Values(PlaceRow{"full_hd", QSize(1920, 1050), QPoint(1436, 910)},
                                           PlaceRow{"narrow_keeps_left_margin", QSize(300, 700), QPoint(12, 560)},
                                           PlaceRow{"low_keeps_top_margin", QSize(800, 150), QPoint(316, 60)}),
                         [](const auto &info) { return std::string(info.param.name); });

// There is no second show: the resize alone has to move the card.
TEST_F(CanvasToasts, ResizingTheCanvasMovesTheShownToast)
{
    m_canvas->show_toast(QStringLiteral("Saved"), QStringLiteral("Done."));
    m_canvas->resize(1000, 800);
    // x becomes 516. The vertical place follows the icon area, which is limited here to the new
    // height of 800.
    EXPECT_EQ(toast().pos(), QPoint(1000 - 456 - 28, std::min(800, m_canvas->_icon_area_height()) - 112 - 28));
}

// ---- dismissing by event --------------------------------------------------------

struct DismissRow
{
    const char *name;
    // 0 stands for a toast bound to no event.
    qint64 shown_id;
    const char *shown_path;
    // 0 stands for no id asked, and an empty asked_path for no path asked.
    qint64 asked_id;
    const char *asked_path;
    // Expected both as the return value and as the card being gone; the test checks that the two
    // agree.
    bool closed;
};

void PrintTo(const DismissRow &row, std::ostream *os)
{
    *os << row.name;
}

class ToastDismiss : public CanvasToasts, public ::testing::WithParamInterface<DismissRow>
{
};

TEST_P(ToastDismiss, ClosesOnlyTheBoundToast)
{
    const DismissRow &row = GetParam();
    show_bound(row.shown_id, QString::fromUtf8(row.shown_path));

    EXPECT_EQ(m_canvas->changes().dismiss_toast_for_event(row.asked_id, QString::fromUtf8(row.asked_path)), row.closed);
    EXPECT_EQ(toast().isVisible(), !row.closed);
}

// Either match is enough: id 8 against 7 still closes when the paths agree. Both paths are
// normalised first, so "/a/b/../c//f.txt" meets "/a/c/f.txt", but letter case counts. Empty values
// match nothing: id 0 does not meet id 0, and a toast without a path is not found by one.
INSTANTIATE_TEST_SUITE_P(
    Rows, ToastDismiss,
    ::testing::Values(DismissRow{"same_id", 7, "/a/c/f.txt", 7, "", true},
                      DismissRow{"other_id_without_path", 7, "/a/c/f.txt", 8, "", false},
                      DismissRow{"path_normalised", 7, "/a/c/f.txt", 0, "/a/b/../c//f.txt", true},
                      DismissRow{"bound_path_normalised", 7, "/a/./c/f.txt/", 0, "/a/c/f.txt", true},
                      DismissRow{"other_id_same_path", 7, "/a/c/f.txt", 8, "/a/b/../c//f.txt", true},
                      DismissRow{"letter_case_counts", 7, "/a/c/f.txt", 0, "/A/c/f.txt", false},
                      DismissRow{"other_path", 7, "/a/c/f.txt", 0, "/a/c/g.txt", false},
                      DismissRow{"path_only_toast_unbound", 0, "", 0, "/a/c/f.txt", false},
                      DismissRow{"nothing_asked", 7, "/a/c/f.txt", 0, "", false},
                      DismissRow{"zero_never_matches_an_unbound_id", 0, "/a/c/f.txt", 0, "", false}),
    [](const auto &info) { return std::string(info.param.name); });

// Asks once before any show and once after a hide by hand. The second call names the exact id and
// path, so only the hidden state can make it fail.
TEST_F(CanvasToasts, AHiddenToastIsNeverDismissed)
{
    EXPECT_FALSE(m_canvas->changes().dismiss_toast_for_event(0, QString()));
    show_bound(7, QStringLiteral("/a/f.txt"));
    toast().hide();
    EXPECT_FALSE(m_canvas->changes().dismiss_toast_for_event(7, QStringLiteral("/a/f.txt")));
}

TEST_F(CanvasToasts, AfterItsTimeoutTheEventNoLongerDismisses)
{
    m_canvas->show_toast(QStringLiteral("t"), QStringLiteral("m"),
                         {.timeout_ms = 20, .event_id = 7, .event_path = QStringLiteral("/a/f.txt")});
    // An assertion, because the checks after it mean something only once the time-out has hidden
    // the card.
    ASSERT_TRUE(test::run_events_until([this] { return !toast().isVisible(); }, 2000));
    EXPECT_EQ(toast().current_event_id(), 0);
    EXPECT_FALSE(m_canvas->changes().dismiss_toast_for_event(7, QStringLiteral("/a/f.txt")));
}

TEST_F(CanvasToasts, AnActionRunsAfterTheHideSoDismissingInsideItFindsNothing)
{
    // Stays empty if the callback never runs, which keeps that case apart from a dismissal that
    // returned false.
    std::optional<bool> dismissed;
    // Starts as true, so the test fails unless the callback itself sees the card hidden.
    bool visible_inside = true;
    m_canvas->show_toast(QStringLiteral("t"), QStringLiteral("m"),
                         {.actions = QList<ToastAction>{{QStringLiteral("Undo"), [&] {
                                                             visible_inside = toast().isVisible();
                                                             // The binding to event 7 ended with the hide, so
                                                             // this finds nothing to close.
                                                             dismissed = m_canvas->changes().dismiss_toast_for_event(7);
                                                         }}},
                          .event_id = 7});
    QPushButton *undo = button(0);
    ASSERT_NE(undo, nullptr);
    undo->click();
    EXPECT_FALSE(visible_inside);
    ASSERT_TRUE(dismissed.has_value());
    EXPECT_FALSE(*dismissed);
}

// ---- path normalisation ------------------------------------------------------------

struct PathRow
{
    const char *name;
    const char *given;
    const char *expected;
};

void PrintTo(const PathRow &row, std::ostream *os)
{
    *os << row.name;
}

// Needs no canvas or database: the function under test takes a string and returns a string.
class EventPath : public ::testing::TestWithParam<PathRow>
{
};

// The paths in the rows need not exist, as only their text is worked on.
TEST_P(EventPath, NormalisesAsTextOnly)
{
    EXPECT_EQ(ui::desktop::normalize_event_path(QString::fromUtf8(GetParam().given)),
              QString::fromUtf8(GetParam().expected));
}

// A ".." removes the part before it: "/a/b/../c//f.txt" loses "b" and the doubled separator and
// becomes "/a/c/f.txt". At the root there is nothing to remove and it is dropped, but at the start
// of a relative path it stays, so "../../a/b/.." gives "../../a". Two leading separators are kept,
// three become one. "a/.." ends as ".", while an empty path stays empty.
INSTANTIATE_TEST_SUITE_P(Rows, EventPath,
                         ::testing::Values(PathRow{"empty", "", ""},
                                           PathRow{"plain", "/a/b", "/a/b"},
                                           PathRow{"dot_dot_and_doubles", "/a/b/../c//f.txt", "/a/c/f.txt"},
                                           PathRow{"trailing_separator", "/a/b/", "/a/b"},
                                           PathRow{"single_dots", "/./a/./b/.", "/a/b"},
                                           PathRow{"two_leading_stay", "//host/share/x", "//host/share/x"},
                                           PathRow{"three_leading_are_one", "///a", "/a"},
                                           PathRow{"up_at_root_dropped", "/../a", "/a"},
                                           PathRow{"relative_leading_up_kept", "../../a/b/..", "../../a"},
                                           PathRow{"relative_to_nothing", "a/..", "."},
                                           PathRow{"letter_case_kept", "/A/b/../C", "/A/C"},
                                           PathRow{"root", "/", "/"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
