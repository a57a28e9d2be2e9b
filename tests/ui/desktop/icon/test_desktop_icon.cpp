// The desktop icon as a widget: caption, tooltip, fence button, selection
// styling, hover and flash, on icons the canvas builds from a real database
// and on icons put on a recording parent where the case needs exact control.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/web/web_favicon_worker.h"
#include "core/web/web_icons.h"
#include "platform/native/store/store_apps.h"
#include "base/profile.h"
#include "support/doubles/recording_icon_host.h"
#include "support/doubles/solid_icon_platform.h"
#include "support/test_env.h"
#include "support/worlds/seeded_workspaces.h"
#include "ui/common.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/icon/desktop_icon_caption.h"
#include "ui/desktop/icon/desktop_icon_caption_ahead.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFile>
#include <QFontMetrics>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using Icon = ui::desktop::DraggableDesktopIcon;
using ui::desktop::KestruneCanvas;

namespace {

// Spins a nested event loop for about `ms` milliseconds, so that queued paints, posted events and
// timers are delivered while the test waits. A plain sleep would block this thread and none of
// them would arrive. The single-shot timer is what ends the loop.
void settle(int ms = 30)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Paint events the icon itself receives.
class PaintCounter : public QObject
{
public:
    // The widget must be alive here. The counter may go before the widget does, because Qt drops a
    // destroyed object from the filters it is installed on.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    // Runs ahead of the widget's own handling, so the count rises just before the painting is
    // done. Returning false passes the event on; returning true would swallow the paint and change
    // what is being measured.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Waits until the icon was painted more often than `before`; false when
// no paint came.
bool paintedSince(const PaintCounter &counter, int before, int timeout_ms = 1000)
{
    // A monotonic clock, so a change of the system time cannot stretch or cut the wait.
    QElapsedTimer clock;
    clock.start();
    // Polls in 5 ms steps and stops at the first paint, so a quick repaint costs little and the
    // full timeout is spent only when nothing comes. With `before` at 2, the loop ends as soon as
    // the count reads 3.
    while (counter.count <= before && clock.elapsed() < timeout_ms)
        settle(5);
    // Decided by the count and not by the clock, so a paint delivered during the very last step
    // still counts.
    return counter.count > before;
}

// What a tool tip shows: QToolTip renders text that looks like markup as
// markup and anything else as it stands.
QString shownTooltip(const QString &tip)
{
    // Text without markup is compared as it is; sending it through the document as well could
    // collapse its blanks.
    if (!Qt::mightBeRichText(tip))
        return tip;
    // The round trip through a document turns entities back into characters and breaks into
    // newlines: "a&amp;b<br>c" comes back as "a&b" and "c" on two lines. That lets the cases state
    // plain lines and leave the markup aside.
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// Builds an item in memory that belongs to no database. Items made here share id 1, so the id
// cannot tell two icons apart; the position 140, 176 is what the tile size case expects back from
// the icon.
core::DesktopItem itemOf(const QString &type, const QString &name, const QString &target)
{
    core::DesktopItem item;
    item.id = 1;
    item.workspace_id = 1;
    item.item_type = type;
    item.name = name;
    item.target_path = target;
    item.pos_x = 140;
    item.pos_y = 176;
    return item;
}

// Icons on a recording parent, with solid system icons.
class IconOnHost : public ::testing::Test
{
protected:
    // Runs before each test body, so paths built from `m_dir` have a folder to start from. A
    // derived fixture that overrides it has to call it first.
    void SetUp() override { m_dir = test::makeTempDir(QStringLiteral("icons")); }

    // The icon becomes a child of `m_host`, which deletes it with the fixture, so tests hold plain
    // pointers. The count defaults to 0 and not to an empty optional; a case that wants "no count
    // given" has to pass std::nullopt itself.
    Icon *make(const QString &type, const QString &name, const QString &target,
               std::optional<int> missing_children = 0)
    {
        return new Icon(itemOf(type, name, target), &m_platform, &m_host, missing_children);
    }

    // A failed write is recorded as a test failure, yet the path is still returned and the case
    // runs on.
    QString existingFile(const QString &name)
    {
        const QString path = QDir(m_dir).filePath(name);
        EXPECT_TRUE(test::writeFile(path, "x"));
        return path;
    }

    // Members are destroyed in reverse order, so the host and its icons go first, while the
    // platform the icons were given still exists. Moving `m_host` above `m_platform` would turn
    // that round.
    QString m_dir;
    test::SolidIconPlatform m_platform;
    test::RecordingIconHost m_host;
};

// ---- caption -------------------------------------------------------------

enum class CaptionShape { one_line, two_lines, elided, split_word };

// One name and the form its caption must take. The form is given instead of the exact lines,
// because where a line breaks depends on the font in use.
struct CaptionRow
{
    // Becomes part of the test's name through the lambda in the instantiation, so it must be
    // unique within its suite and hold only letters, digits and underscores, or GoogleTest refuses
    // it.
    const char *name;
    QString item_name;
    CaptionShape shape;
};

// GoogleTest finds this overload through the row's namespace and prints the short name in its
// messages; without it a failure would show the row as raw bytes.
void PrintTo(const CaptionRow &row, std::ostream *os)
{
    *os << row.name;
}

class Caption : public IconOnHost, public ::testing::WithParamInterface<CaptionRow>
{
};

// Expectations are measured with the caption's own font, so they hold
// whatever font the system maps the family to.
TEST_P(Caption, WrapsToTheCaptionWidthInTheCaptionFont)
{
    const CaptionRow &row = GetParam();
    // An empty target keeps the disk out of the case: the caption comes from the name alone.
    Icon *icon = make(QStringLiteral("FILE"), row.item_name, QString());
    const QString caption = icon->caption_text();
    // The unselected variant, which matches an icon that has just been made.
    const QFontMetrics fm(ui::desktop::caption_font(false));
    const int limit = Icon::CAPTION_MAX_WIDTH;
    // Splitting keeps empty parts, so a caption without a break gives exactly one line and
    // `lines[0]` exists even for an empty caption.
    const QStringList lines = caption.split(QLatin1Char('\n'));

    // Checked for every shape before the switch: however the name was broken, no line may be wider
    // than the limit.
    for (const QString &line : lines)
        EXPECT_LE(fm.horizontalAdvance(line), limit) << line.toStdString();
    switch (row.shape) {
    case CaptionShape::one_line:
        // A condition on the test machine's font, not on the icon: if the name were too wide for
        // one line here, the row would not be testing an unbroken caption.
        ASSERT_LE(fm.horizontalAdvance(row.item_name), limit) << "the name must fit one line";
        EXPECT_EQ(caption, row.item_name);
        break;
    case CaptionShape::two_lines:
        // Asserted, not expected, because the lines are then used by index or joined on the
        // strength of there being two.
        ASSERT_EQ(lines.size(), 2);
        // The blank at the break is replaced by the newline, so "Holiday" and "photographs" joined
        // with one space must give the name back with nothing lost.
        EXPECT_EQ(lines.join(QLatin1Char(' ')), row.item_name);
        break;
    case CaptionShape::elided:
        ASSERT_EQ(lines.size(), 2);
        // The first line is an untouched beginning of the name; the cut shows at the end of the
        // second line as a single ellipsis character, U+2026, not as three dots.
        EXPECT_TRUE(row.item_name.startsWith(lines[0]));
        EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
        break;
    case CaptionShape::split_word:
        // Guards the row itself: with a blank in the name, the caption could break there and the
        // splitting of a word would go untested.
        ASSERT_FALSE(row.item_name.contains(QLatin1Char(' ')));
        ASSERT_EQ(lines.size(), 2);
        // Joined with nothing in between, so a hyphen added at the break, or a character dropped
        // there, would fail.
        EXPECT_EQ(lines.join(QString()), row.item_name);
        break;
    }
}

// The markup row expects its eleven characters unchanged, so tags are measured and shown as text
// and not interpreted.
INSTANTIATE_TEST_SUITE_P(
    Names, Caption,
    ::testing::Values(CaptionRow{"short", QStringLiteral("Notes"), CaptionShape::one_line},
                      CaptionRow{"two_words", QStringLiteral("Holiday photographs"), CaptionShape::two_lines},
                      CaptionRow{"many_words",
                                 QStringLiteral("The very long name of a document that goes on and on.txt"),
                                 CaptionShape::elided},
                      CaptionRow{"one_long_word", QStringLiteral("Annualreportdraft2024"), CaptionShape::split_word},
                      CaptionRow{"markup", QStringLiteral("<b>bold</b>"), CaptionShape::one_line}),
    [](const auto &info) { return std::string(info.param.name); });

// Captions laid out and drawn ahead on a worker (the start's first screen)
// must be the very ones the GUI thread makes: another shaping, font or
// rasterisation on the worker would move, cut or smear captions on the
// first screen only.
class CaptionAhead : public IconOnHost, public ::testing::WithParamInterface<CaptionRow>
{
};

TEST_P(CaptionAhead, IsTheGuiThreadsOwnAndTakenOnce)
{
    // A name no other case asks for, so the worker lays it out.
    static int round = 0;
    // The counter is static and so shared by the rows run in one process: the first gives "Notes
    // 1", the second "Holiday photographs 2". `arg` applies to the suffix alone, so a percent sign
    // in an item name would be left as it is.
    const QString name = GetParam().item_name + QStringLiteral(" %1").arg(++round);
    // The reference, laid out directly on this thread. It comes before the count is read, so
    // `waiting` is a baseline that already includes whatever this call may do to the store.
    const ui::desktop::IconCaption expected = ui::desktop::laid_out_caption(name);
    const qsizetype waiting = ui::desktop::_prelaid_caption_count();
    {
        // The worker must be finished before the count is read or the icon is made; otherwise the
        // icon could ask for the caption before it is there.
        QThreadPool worker;
        // The last argument is the pixel ratio the picture is drawn for. It has to agree with the
        // icon's own ratio, which is asserted below before anything is compared.
        ui::desktop::prelay_captions(worker, {name}, 1.0);
        worker.waitForDone();
    }
    ASSERT_EQ(ui::desktop::_prelaid_caption_count(), waiting + 1);

    // Made after the worker is done, with exactly the name that was laid out, so that there is
    // something waiting for it.
    Icon *icon = make(QStringLiteral("FILE"), name, QString());
    icon->resize(Icon::TILE_WIDTH, Icon::TILE_HEIGHT);
    // At another ratio the picture drawn ahead would not fit this icon, and the pixel comparison
    // would say nothing about the worker.
    ASSERT_EQ(icon->devicePixelRatioF(), 1.0);
    // `grab` paints the icon without it being shown, so both the layout and the picture have been
    // asked for by the time it returns.
    const QImage ahead = icon->grab().toImage();
    // Back at the baseline: the icon has taken the entry out of the store and not merely read it,
    // so entries do not pile up behind the icons that used them.
    EXPECT_EQ(ui::desktop::_prelaid_caption_count(), waiting);
    // Text and size are checked apart from the pixels, so a failure tells a different layout from
    // a different drawing.
    EXPECT_EQ(icon->caption_text(), expected.text);
    EXPECT_EQ(icon->_caption_rect().size(), expected.normal);
    // Asks for the same picture by text, size and ratio. Finding none shows that it was handed
    // over, and that the grab above did not just draw its own.
    EXPECT_FALSE(ui::desktop::take_prelaid_caption_picture(expected.text, expected.normal, 1.0))
        << "the icon took the picture drawn ahead";

    // The same icon with a caption picture of its own.
    icon->_drop_caption_pictures();
    // With the pictures dropped, this second grab has to draw the caption on the GUI thread. Icon,
    // size and state are the same as before, so any difference comes from where the caption was
    // drawn.
    const QImage own = icon->grab().toImage();
    // Compared separately, so that a failure tells a different pixel format from different pixels.
    EXPECT_EQ(ahead.format(), own.format());
    EXPECT_TRUE(ahead == own) << "the caption drawn ahead differs from the icon's own";
    // A name already kept is not laid out again.
    QThreadPool worker;
    // The same call as above, which raised the count by one the first time. Now the count must
    // stay where it was, so nothing new was put in the store.
    ui::desktop::prelay_captions(worker, {name}, 1.0);
    worker.waitForDone();
    EXPECT_EQ(ui::desktop::_prelaid_caption_count(), waiting);
}

// Adds scripts where shaping could part ways between threads: right-to-left text with a Latin
// ending, and ideographs without blanks to break at. Each row compares the worker with the GUI
// thread, whichever way the name wraps.
INSTANTIATE_TEST_SUITE_P(
    Names, CaptionAhead,
    ::testing::Values(CaptionRow{"short", QStringLiteral("Notes"), CaptionShape::one_line},
                      CaptionRow{"two_words", QStringLiteral("Holiday photographs"), CaptionShape::two_lines},
                      CaptionRow{"many_words",
                                 QStringLiteral("The very long name of a document that goes on and on.txt"),
                                 CaptionShape::elided},
                      CaptionRow{"one_long_word", QStringLiteral("Annualreportdraft2024"), CaptionShape::split_word},
                      CaptionRow{"right_to_left", QStringLiteral("\u05de\u05e1\u05de\u05da \u05d7\u05e9\u05d5\u05d1.txt"),
                                 CaptionShape::two_lines},
                      CaptionRow{"ideographs", QStringLiteral("\u65e5\u672c\u8a9e\u306e\u30d5\u30a1\u30a4\u30eb.txt"),
                                 CaptionShape::two_lines}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IconOnHost, CaptionIsPlainMediumElevenPixelTextAtMostNinetyFourWide)
{
    // Holds tags as well as a bare ampersand, and is long enough to need more than one line.
    Icon *icon = make(QStringLiteral("FILE"), QStringLiteral("<b>bold</b> & <i>more</i> words to wrap"), QString());
    // The markup stays text: it is drawn as the characters it is.
    EXPECT_TRUE(icon->caption_text().startsWith(QStringLiteral("<b>bold</b>")));
    // `family` gives back the name that was requested, so this holds on systems where the font is
    // not installed and another is drawn instead.
    const QFont font = ui::desktop::caption_font(false);
    EXPECT_EQ(font.family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(font.weight(), QFont::Medium);
    // The argument changes the weight: medium for false, demi-bold for true.
    EXPECT_EQ(ui::desktop::caption_font(true).weight(), QFont::DemiBold);
    // Never wrapped beyond the two lines the name was cut to, centred.
    EXPECT_LE(icon->caption_text().count(QLatin1Char('\n')), 1);
    // The tile is 102 wide, so its middle is at 51. A caption of the full 94 starts at 4, and 4 +
    // 47 is 51; an odd width such as 93 lands half a pixel off, hence the tolerance of one.
    const QRect caption = icon->_caption_rect();
    EXPECT_LE(caption.width(), 94);
    EXPECT_NEAR(caption.left() + caption.width() / 2.0, 51.0, 1.0);
}

TEST_F(IconOnHost, BlanksAroundANameAreDropped)
{
    // Blanks at both ends go, tabs included.
    EXPECT_EQ(make(QStringLiteral("FILE"), QStringLiteral("  Notes \t"), QString())->caption_text(),
              QStringLiteral("Notes"));
    // Qt treats a null and an empty string as equal, so either result passes; what matters is that
    // no placeholder text is put in for a nameless item.
    EXPECT_EQ(make(QStringLiteral("FILE"), QString(), QString())->caption_text(), QString());
}

// Changes an icon goes through before its caption is first looked at or
// painted. The icon that was looked at after every step is the reference:
// the other must end up with the same caption, places and pixels.
enum class CaptionStep { rename_long, rename_short, select, deselect };

struct LateCaptionRow
{
    const char *name;
    // Applied in this order. The same steps in another order are a separate row, since a caption
    // settled late could pick up the wrong one of two changes.
    std::vector<CaptionStep> steps;
};

void PrintTo(const LateCaptionRow &row, std::ostream *os)
{
    *os << row.name;
}

class LateCaption : public IconOnHost, public ::testing::WithParamInterface<LateCaptionRow>
{
protected:
    // Makes one change to one icon. The caller applies it to both icons, so they differ only in
    // whether they were looked at in between.
    static void apply(Icon *icon, CaptionStep step)
    {
        // A copy of the icon's present item, in which only the name is replaced; id, target and
        // position stay, so a rename step tests nothing but the rename.
        core::DesktopItem item = icon->item();
        switch (step) {
        case CaptionStep::rename_long:
            item.name = QStringLiteral("The very long name of a document that goes on and on.txt");
            icon->set_item(item);
            break;
        case CaptionStep::rename_short:
            item.name = QStringLiteral("Notes");
            icon->set_item(item);
            break;
        case CaptionStep::select:
            icon->set_selected(true);
            break;
        case CaptionStep::deselect:
            icon->set_selected(false);
            break;
        }
    }

    // Works on an icon that was never shown, since `render` paints it on demand into the image.
    static QImage rendered(Icon *icon)
    {
        QImage image(icon->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage starts with undefined memory. Without the fill, pixels the icon leaves
        // alone would hold leftovers and two equal icons could compare as different.
        image.fill(Qt::transparent);
        // The empty region means the whole widget. Passing DrawChildren alone leaves out the
        // window background, so the image holds just what the icon paints.
        icon->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

TEST_P(LateCaption, FollowsEveryChangeMadeBeforeItIsShown)
{
    const QString name = QStringLiteral("Holiday photographs");
    Icon *watched = make(QStringLiteral("FILE"), name, QString());
    Icon *late = make(QStringLiteral("FILE"), name, QString());
    // Settles the watched icon's first caption before any step. The late icon must not be asked
    // for its caption here, or it would stop being late.
    ASSERT_FALSE(watched->caption_text().isEmpty());
    for (const CaptionStep step : GetParam().steps) {
        apply(watched, step);
        // The query is the point as much as the check: it makes the watched icon bring its caption
        // up to date after every step, while the late one only collects changes.
        ASSERT_FALSE(watched->_caption_rect().isNull());
        apply(late, step);
    }
    // Painted first, so the paint is what settles the late caption.
    const QImage late_look = rendered(late);
    EXPECT_EQ(late_look, rendered(watched));
    // These getters come after the render on purpose; called earlier, they could settle the late
    // caption and the paint would no longer be tested.
    EXPECT_EQ(late->caption_text(), watched->caption_text());
    EXPECT_EQ(late->_caption_rect(), watched->_caption_rect());
    EXPECT_EQ(late->_image_rect(), watched->_image_rect());
}

// The rows with two or more steps catch a state kept from an earlier step: after rename_long and
// rename_short, for example, both icons must show "Notes" and nothing left of the long name.
INSTANTIATE_TEST_SUITE_P(
    Steps, LateCaption,
    ::testing::Values(LateCaptionRow{"selected", {CaptionStep::select}},
                      LateCaptionRow{"renamed", {CaptionStep::rename_long}},
                      LateCaptionRow{"renamed_twice", {CaptionStep::rename_long, CaptionStep::rename_short}},
                      LateCaptionRow{"renamed_then_selected", {CaptionStep::rename_long, CaptionStep::select}},
                      LateCaptionRow{"selected_then_renamed", {CaptionStep::select, CaptionStep::rename_long}},
                      LateCaptionRow{"selected_renamed_deselected",
                                     {CaptionStep::select, CaptionStep::rename_long, CaptionStep::deselect}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- tooltip -------------------------------------------------------------

struct TipRow
{
    // One tip case: what the item is, whether it counts as missing, and the lines a user should
    // read.
    const char *name;
    const char *type;
    QString item_name;
    // Relative to the case's folder; a leading "+" makes the file exist.
    // Web addresses and empty targets are taken as they stand.
    QString target;
    // Has to agree with the target: a path without the leading "+" is not created, so its row
    // expects true.
    bool missing;
    // The lines shown, "%1" standing for the full target.
    QStringList shown;
};

void PrintTo(const TipRow &row, std::ostream *os)
{
    *os << row.name;
}

class Tooltip : public IconOnHost, public ::testing::WithParamInterface<TipRow>
{
};

TEST_P(Tooltip, ShowsNameAndTargetAsPlainText)
{
    // The target takes one of three ways: "+notes.txt" is written to the folder and becomes its
    // full path, "gone/Report.pdf" becomes a full path that is not created, and an address with
    // "://" or an empty target stays as given.
    const TipRow &row = GetParam();
    QString target = row.target;
    if (target.startsWith(QLatin1Char('+')))
        target = existingFile(target.mid(1));
    else if (!target.isEmpty() && !target.contains(QLatin1String("://")))
        target = QDir(m_dir).filePath(target);
    Icon *icon = make(QString::fromLatin1(row.type), row.item_name, target);

    // Checked first, because the missing state decides which set of lines the tip has.
    EXPECT_EQ(icon->_is_missing(), row.missing);
    // Filled in by `replace` and not by `arg`, since some lines have no "%1" to fill. It works on
    // a copy of the line, as `replace` changes the string it is called on.
    QStringList expected;
    for (const QString &line : row.shown)
        expected << QString(line).replace(QStringLiteral("%1"), target);
    // Compared as the user reads it, so this line covers content and line breaks; the exact markup
    // has a case of its own.
    EXPECT_EQ(shownTooltip(icon->toolTip()), expected.join(QLatin1Char('\n')));
    // Over the caption the icon's own tip shows.
    const QPoint on_caption = icon->_caption_rect().center();
    // Sent straight to the icon, so the case needs neither a pointer nor the delay before a tip.
    // The event carries the position twice, in the icon's coordinates and in the screen's.
    QHelpEvent help(QEvent::ToolTip, on_caption, icon->mapToGlobal(on_caption));
    QCoreApplication::sendEvent(icon, &help);
    EXPECT_EQ(QToolTip::text(), icon->toolTip());
    // The tip belongs to the whole application and not to this icon, so each case puts its own
    // away.
    QToolTip::hideText();
    // Markup in a name or path never reaches the tip as markup.
    EXPECT_FALSE(icon->toolTip().contains(QLatin1String("<b>")));
    EXPECT_FALSE(icon->toolTip().contains(QLatin1String("<img")));
}

// The fixed first and last lines of a missing item's tip, with the path between them. The item's
// name is not part of that tip: the Report.pdf row expects the warning, the path and the hint.
const QString kWarn = QStringLiteral("\u26A0 Not found on disk:");
const QString kHint = QStringLiteral("Right-click to Locate or Remove");

// An empty target counts as present, since there is no path that could be gone, and leaves a tip
// of just the name. With the name empty too, no lines are left and the tip is empty.
INSTANTIATE_TEST_SUITE_P(
    Items, Tooltip,
    ::testing::Values(
        TipRow{"present_file", "FILE", QStringLiteral("notes.txt"), QStringLiteral("+notes.txt"), false,
               {QStringLiteral("notes.txt"), QStringLiteral("%1")}},
        TipRow{"missing_file", "FILE", QStringLiteral("Report.pdf"), QStringLiteral("gone/Report.pdf"), true,
               {kWarn, QStringLiteral("%1"), kHint}},
        TipRow{"missing_folder", "FOLDER", QStringLiteral("Projects"), QStringLiteral("gone/Projects"), true,
               {kWarn, QStringLiteral("%1"), kHint}},
        TipRow{"web_link", "LINK", QStringLiteral("Example"), QStringLiteral("https://example.com/a"), false,
               {QStringLiteral("Example"), QStringLiteral("%1")}},
        TipRow{"empty_target_is_present", "APP", QStringLiteral("Tool"), QString(), false, {QStringLiteral("Tool")}},
        TipRow{"nothing_at_all", "FILE", QString(), QString(), false, {}},
        TipRow{"markup_in_name_and_path", "FILE", QStringLiteral("<b>bold</b>"), QStringLiteral("+<img src=x>.txt"),
               false, {QStringLiteral("<b>bold</b>"), QStringLiteral("%1")}},
        TipRow{"markup_in_missing_path", "FILE", QStringLiteral("x"), QStringLiteral("<img src=x>/gone.txt"), true,
               {kWarn, QStringLiteral("%1"), kHint}}),
    [](const auto &info) { return std::string(info.param.name); });

// Spaces in names and paths show as they are (no collapsing of runs).
TEST_F(IconOnHost, TooltipKeepsRunsOfSpaces)
{
    // Two blanks in the file name and three in the item name, so both lines of the tip are tested.
    const QString path = existingFile(QStringLiteral("two  spaces.txt"));
    Icon *icon = make(QStringLiteral("FILE"), QStringLiteral("a   b"), path);
    // Ordinary HTML would reduce each run to one blank and give "a b".
    EXPECT_EQ(shownTooltip(icon->toolTip()), QStringLiteral("a   b\n") + path);
}

// The tip's markup, character for character: each of the four characters
// HTML reads as markup is escaped, every other is kept, and lines are
// joined by breaks inside one paragraph that keeps its spaces.
TEST_F(IconOnHost, TooltipMarkupIsEscapedAndLinesAreBroken)
{
    // The apostrophe is there as the quote that must come through unchanged, next to the four
    // characters that are escaped.
    const QString path = existingFile(QStringLiteral("a&b \"c\" 'd' <e>.txt"));
    Icon *icon = make(QStringLiteral("FILE"), QStringLiteral("<i>x</i> & \"y\"\n'z'"), path);
    QString shownPath = path;
    // The ampersand has to be replaced first. Done last, it would hit the entities the other steps
    // put in, and "<" would end up as "&amp;lt;" instead of "&lt;".
    shownPath.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    // The newline inside the name becomes a break just like the one between name and path, so this
    // two-line name gives three lines in all.
    EXPECT_EQ(icon->toolTip(), QStringLiteral("<p style='white-space:pre'>&lt;i&gt;x&lt;/i&gt; &amp; &quot;y&quot;<br>'z'<br>")
                                   + shownPath + QStringLiteral("</p>"));
}

// A rich-text tip is laid out to a width of the tool tip's choosing; a long
// path must still show on its own line, not broken at its slashes.
TEST_F(IconOnHost, TooltipLinesAreNeverWrapped)
{
    // The file is never created, so the tip is the one for a missing item.
    const QString path = QDir(m_dir).filePath(QStringLiteral("a/rather/deep/folder/tree/Quarterly report.pdf"));
    Icon *icon = make(QStringLiteral("FILE"), QStringLiteral("Quarterly report.pdf"), path);
    // The count of three below rests on this: a present item would have two lines, name and path.
    ASSERT_TRUE(icon->_is_missing());
    QTextDocument document;
    document.setHtml(icon->toolTip());
    // Far narrower than the path, so any place where the text may wrap would be used.
    document.setTextWidth(120);
    document.size(); // lays the text out
    int lines = 0;
    // Counts lines as laid out and not paragraphs, since breaks inside one paragraph start a new
    // line but no new block. Warning, path and hint make 3; a wrapped path would make more.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    EXPECT_EQ(lines, 3);
}

// ---- favicon notices ---------------------------------------------------------

struct ListenRow
{
    const char *name;
    const char *type;
    const char *target;
    // Whether an icon of this type and target is expected to hold a connection to the favicon
    // notices.
    bool listens;
};

void PrintTo(const ListenRow &row, std::ostream *os)
{
    *os << row.name;
}

class FaviconListener : public IconOnHost, public ::testing::WithParamInterface<ListenRow>
{
protected:
    // The switch is set before any icon is made, as a link icon subscribes while it is being
    // built. The base is called first because it provides the folder.
    void SetUp() override
    {
        IconOnHost::SetUp();
        core::set_favicon_fetching_enabled(false);
    }
    // The switch is shared by the whole process and not held by the fixture, so it is put back for
    // later tests; GoogleTest runs this even after a failed body.
    void TearDown() override { core::set_favicon_fetching_enabled(true); }
};

TEST_P(FaviconListener, OnlyWebLinksListen)
{
    const ListenRow &row = GetParam();
    // The connection, if there is one, is made by the constructor: nothing else is done to the
    // icon before the check.
    Icon *icon = make(QString::fromLatin1(row.type), QStringLiteral("x"), QString::fromLatin1(row.target));
    // Disconnecting tells whether a connection was there.
    EXPECT_EQ(QObject::disconnect(core::get_web_icon_events(), &core::WebIconEvents::favicon_ready, icon,
                                  &Icon::_on_favicon_domain_ready),
              row.listens);
    // Null for signal and slot matches any connection between the two objects. False means none is
    // left, so a link icon had no further connection beyond the one just cut.
    EXPECT_FALSE(QObject::disconnect(core::get_web_icon_events(), nullptr, icon, nullptr));
}

// The last row pairs a file with a web address: the type decides, not the look of the target.
INSTANTIATE_TEST_SUITE_P(Types, FaviconListener,
                         ::testing::Values(ListenRow{"link", "LINK", "https://example.com", true},
                                           ListenRow{"file", "FILE", "/tmp/a.txt", false},
                                           ListenRow{"folder", "FOLDER", "/tmp", false},
                                           ListenRow{"app", "APP", "/usr/bin/true", false},
                                           ListenRow{"virtual_folder", "VIRTUAL_FOLDER", "virtual://3", false},
                                           ListenRow{"workspace", "VIRTUAL_WORKSPACE", "workspace://2", false},
                                           ListenRow{"file_with_web_target", "FILE", "https://example.com", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- fence button ------------------------------------------------------------

struct FenceRow
{
    const char *name;
    const char *type;
    const char *target;
    // The id the button must report, or empty where the icon must not have a button at all.
    std::optional<qint64> folder_id;
};

void PrintTo(const FenceRow &row, std::ostream *os)
{
    *os << row.name;
}

class FenceButton : public IconOnHost, public ::testing::WithParamInterface<FenceRow>
{
};

TEST_P(FenceButton, OnlyFoldersWithAPositiveIdGetOne)
{
    const FenceRow &row = GetParam();
    Icon *icon = make(QString::fromLatin1(row.type), QStringLiteral("Folder"), QString::fromLatin1(row.target));
    // Collects ids in the order they are emitted, so the checks below see how many signals came as
    // well as what they carried. The lambda holds a reference to this local list, so nothing may
    // emit once the body has ended.
    QList<qint64> emitted;
    QObject::connect(icon, &Icon::toggle_fence, icon, [&emitted](qint64 id) { emitted << id; });

    // Qt keeps and owns this interface; the test must not delete it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(icon);
    ASSERT_NE(accessible, nullptr);
    // Without a button there must be no trace of one, neither a zone to click nor an entry for
    // screen readers. The rest of the body needs a zone and an id, so these rows end here.
    if (!row.folder_id) {
        EXPECT_TRUE(icon->_fence_zone().isEmpty());
        EXPECT_EQ(accessible->childCount(), 0);
        EXPECT_TRUE(icon->children().isEmpty()) << "no child widgets at all";
        return;
    }
    // The zone sits in the top right corner, 4 pixels in from both edges: 102 - 4 - 22 gives 76
    // for the left side.
    EXPECT_EQ(icon->_fence_zone(), QRect(76, 4, 22, 22));
    EXPECT_TRUE(icon->children().isEmpty()) << "the zone is painted, not a widget";
    // It tracks the pointer for its hover look.
    EXPECT_TRUE(icon->hasMouseTracking());
    // The button adds mouse tracking but leaves the cursor as on other icons.
    EXPECT_EQ(icon->cursor().shape(), Qt::PointingHandCursor);

    // Its tool tip over the zone, the icon's beside it.
    const QPoint centre = icon->_fence_zone().center();
    QHelpEvent help(QEvent::ToolTip, centre, icon->mapToGlobal(centre));
    QCoreApplication::sendEvent(icon, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Expand to Desktop Fence"));
    QToolTip::hideText();

    // Screen readers see a button of that name that presses like a click.
    ASSERT_EQ(accessible->childCount(), 1);
    // The button is no widget, so its interface comes from the icon's own, as the child at index
    // 0.
    QAccessibleInterface *zone = accessible->child(0);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->role(), QAccessible::Button);
    EXPECT_EQ(zone->text(QAccessible::Name), QStringLiteral("Expand to Desktop Fence"));
    // Child, parent and index must agree with one another, or a screen reader that steps down to
    // the button could not find its way back.
    EXPECT_EQ(zone->parent(), accessible);
    EXPECT_EQ(accessible->indexOfChild(zone), 0);
    // An accessible rectangle is in screen coordinates and moves with the window, so only its size
    // is compared.
    EXPECT_EQ(zone->rect().size(), QSize(22, 22));
    ASSERT_NE(zone->actionInterface(), nullptr);
    // The press takes effect before the call returns, so the id is expected in the list at once,
    // with no wait.
    zone->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Asserted before the list is indexed. Exactly one entry also shows that a press is not
    // reported twice.
    ASSERT_EQ(emitted.size(), 1);
    EXPECT_EQ(emitted[0], *row.folder_id);

    // A left click inside the zone toggles the fence and leaves the icon's
    // selection alone.
    const QPointF at(centre);
    // On a press the left button is listed both as the cause and among the buttons held; on the
    // release below it is still the cause, but no button is held any more.
    QMouseEvent press(QEvent::MouseButtonPress, at, icon->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(icon, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, icon->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(icon, &release);
    // One more entry for the whole click: press and release together toggle once. Two would open
    // the fence and close it again.
    ASSERT_EQ(emitted.size(), 2);
    EXPECT_EQ(emitted[1], *row.folder_id);
    EXPECT_FALSE(icon->_is_selected());
}

INSTANTIATE_TEST_SUITE_P(
    Targets, FenceButton,
    ::testing::Values(FenceRow{"folder_seven", "VIRTUAL_FOLDER", "virtual://7", 7},
                      FenceRow{"folder_zero", "VIRTUAL_FOLDER", "virtual://0", std::nullopt},
                      FenceRow{"folder_negative", "VIRTUAL_FOLDER", "virtual://-2", std::nullopt},
                      FenceRow{"folder_letters", "VIRTUAL_FOLDER", "virtual://abc", std::nullopt},
                      FenceRow{"folder_no_id", "VIRTUAL_FOLDER", "virtual://", std::nullopt},
                      FenceRow{"other_prefix", "VIRTUAL_FOLDER", "folder://7", std::nullopt},
                      FenceRow{"upper_case_prefix", "VIRTUAL_FOLDER", "VIRTUAL://7", std::nullopt},
                      FenceRow{"file_with_folder_target", "FILE", "virtual://7", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- construction ------------------------------------------------------------

struct CountRow
{
    const char *name;
    // Empty stands for a count that was not given, which is different from a given 0 even though
    // both end up as 0.
    std::optional<int> given;
    int kept;
};

void PrintTo(const CountRow &row, std::ostream *os)
{
    *os << row.name;
}

class MissingChildCount : public IconOnHost, public ::testing::WithParamInterface<CountRow>
{
};

// -3 is kept as 0 and 4 stays 4, so code that reads the count need not deal with negative values.
TEST_P(MissingChildCount, NeverBelowZero)
{
    Icon *icon = make(QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("F"), QStringLiteral("virtual://2"),
                      GetParam().given);
    EXPECT_EQ(icon->_missing_child_count(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Counts, MissingChildCount,
                         ::testing::Values(CountRow{"negative", -3, 0}, CountRow{"absent", std::nullopt, 0},
                                           CountRow{"zero", 0, 0}, CountRow{"four", 4, 4}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(IconOnHost, StartsUnselectedUnhoveredAndLeavesShowingToTheCanvas)
{
    // An empty target, so the starting state does not depend on anything on disk.
    Icon *icon = make(QStringLiteral("FILE"), QStringLiteral("a"), QString());
    // Neither shown nor hidden: whether it shows is the canvas's call.
    EXPECT_FALSE(icon->testAttribute(Qt::WA_WState_ExplicitShowHide));
    EXPECT_FALSE(icon->_is_selected());
    EXPECT_FALSE(icon->_is_hovered());
    EXPECT_FALSE(icon->_is_dragging());
    EXPECT_FALSE(icon->_has_moved());
    EXPECT_FALSE(icon->_flash_highlighted());
    EXPECT_TRUE(icon->_initial_positions().empty());
    EXPECT_FALSE(icon->_dock_drop_target_ws_id().has_value());
    EXPECT_EQ(icon->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(icon->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(icon->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_FALSE(icon->acceptDrops());
    // Contrast with a folder that has a fence button, which does track the pointer: a plain icon
    // has no zone whose look would change under it.
    EXPECT_FALSE(icon->hasMouseTracking());
    // Painted, not polished: no sheet and no child widget.
    EXPECT_TRUE(icon->styleSheet().isEmpty());
    EXPECT_TRUE(icon->children().isEmpty());
}

TEST_F(IconOnHost, TileImageAndCaptionSizes)
{
    // Wide enough to press against the caption's limits, so the bounds below are tested with a
    // full caption.
    Icon *icon = make(QStringLiteral("FILE"), QStringLiteral("An extraordinarily wide caption for this tile"),
                      QString());
    EXPECT_EQ(icon->size(), QSize(102, 108));
    // The place comes from the item and is set by the constructor; nothing here moves the icon.
    EXPECT_EQ(icon->pos(), QPoint(140, 176));
    // An image 48 wide centred in a tile of 102 starts at 27, and 27 + 24 is the tile's middle,
    // 51.
    EXPECT_EQ(icon->_image_rect().size(), QSize(48, 48));
    // Centred at the top, inside the 4-pixel margins.
    EXPECT_EQ(icon->_image_rect().top(), 4);
    // (The column is centred as a whole, which may round one pixel.)
    EXPECT_NEAR(icon->_image_rect().left() + 24.0, 51.0, 1.0);
    EXPECT_LE(icon->_caption_rect().width(), 94);
    // The image starts at 4 and is 48 high, so it ends at 52; a gap of 4 puts the caption at 56.
    EXPECT_EQ(icon->_caption_rect().top(), 56);
    // Checks the bottom edge above all: with two lines, the caption must still end within the 108
    // pixels, or it would be cut off.
    EXPECT_TRUE(QRect(0, 0, 102, 108).contains(icon->_caption_rect()));
}

// ---- selection, hover, flash -----------------------------------------------------

class ShownIcon : public IconOnHost
{
protected:
    // A child widget is visible only when its parent is too, and hidden widgets get no paint
    // events, so both are shown. The wait at the end lets the first paints pass, so tests start
    // from a count at rest.
    void SetUp() override
    {
        IconOnHost::SetUp();
        m_icon = make(QStringLiteral("FILE"), QStringLiteral("Shown"), QString());
        m_host.show();
        m_icon->show();
        m_counter = std::make_unique<PaintCounter>(m_icon);
        settle(50);
    }

    // Owned by `m_host`, not by this pointer.
    Icon *m_icon = nullptr;
    std::unique_ptr<PaintCounter> m_counter;
};

// The caption as drawn: the icon rendered alone, cut to the caption.
QImage captionLook(Icon *icon)
{
    // Starts transparent, so the alpha of a pixel tells how much the icon itself has painted
    // there.
    QImage image(icon->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    icon->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // The cut follows the caption's present rectangle, so images taken in different states may
    // differ in size.
    return image.copy(icon->_caption_rect());
}

TEST_F(ShownIcon, SelectingChangesTheCaptionsLookAndRepaints)
{
    // Kept as the reference for the way back: deselecting has to restore exactly this picture.
    const QImage unselected = captionLook(m_icon);
    // The plain look lies on a dark translucent plate.
    EXPECT_GT(qAlpha(unselected.pixel(unselected.width() / 2, 1)), 100);

    int before = m_counter->count;
    m_icon->set_selected(true);
    EXPECT_TRUE(m_icon->_is_selected());
    // Each picture is sampled at its own middle, since the two captions need not be equally wide.
    // Row 1 lies just below the top edge, where the plate shows.
    const QImage selected = captionLook(m_icon);
    // No plate while selected: the selection frame shows through.
    EXPECT_LT(qAlpha(selected.pixel(selected.width() / 2, 1)), qAlpha(unselected.pixel(unselected.width() / 2, 1)));
    EXPECT_NE(selected, unselected);
    EXPECT_TRUE(paintedSince(*m_counter, before));

    before = m_counter->count;
    m_icon->set_selected(false);
    // Equal pixel for pixel, so nothing of the selected state is left behind.
    EXPECT_EQ(captionLook(m_icon), unselected);
    EXPECT_TRUE(paintedSince(*m_counter, before));
}

TEST_F(ShownIcon, SelectingAgainChangesNothing)
{
    // The wait lets the repaint for the first selection arrive before the count is read; otherwise
    // it would be taken for one caused by the second call.
    m_icon->set_selected(true);
    settle(50);
    const int before = m_counter->count;

    m_icon->set_selected(true);
    // Gives an unwanted repaint time to arrive. The absence of a paint can only be seen by
    // waiting, so this pause is always spent in full.
    settle(80);
    EXPECT_EQ(m_counter->count, before);
}

TEST_F(ShownIcon, EnterAndLeaveSetHoverAndRepaint)
{
    int before = m_counter->count;
    // The three points are the local, scene and global positions. Sent directly, the event sets
    // the hover without a real pointer.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(m_icon, &enter);
    EXPECT_TRUE(m_icon->_is_hovered());
    // The flag changes at once, while the repaint comes later through the event loop, so only the
    // second needs a wait.
    EXPECT_TRUE(paintedSince(*m_counter, before));

    before = m_counter->count;
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_icon, &leave);
    EXPECT_FALSE(m_icon->_is_hovered());
    EXPECT_TRUE(paintedSince(*m_counter, before));
}

// When the flag drops, measured from the first call; polled every few
// milliseconds. Timers never fire early, so a stretched highlight cannot
// end before the second call's full period.
TEST_F(ShownIcon, FlashEndsOnTheFirstCallsTimerAndRepaints)
{
    // Started before the first call, so the measured time cannot come out shorter than the time
    // the highlight has really run.
    QElapsedTimer clock;
    clock.start();
    int before = m_counter->count;
    m_icon->flash_highlight();
    EXPECT_TRUE(m_icon->_flash_highlighted());
    EXPECT_TRUE(paintedSince(*m_counter, before));

    // Puts the second call well into the first highlight. The distance is also the slack of the
    // test: a timer that was not restarted may be some 700 ms late before it is mistaken for one
    // that was.
    while (clock.elapsed() < 700)
        settle(10);
    // Read just before the second call, so the limit below is the earliest moment a restarted
    // timer could end.
    const qint64 second_call = clock.elapsed();
    m_icon->flash_highlight();
    EXPECT_TRUE(m_icon->_flash_highlighted());

    before = m_counter->count;
    // The 4000 ms limit makes a flag that never drops fail the check below instead of hanging the
    // run.
    while (m_icon->_flash_highlighted() && clock.elapsed() < 4000)
        settle(5);
    const qint64 ended = clock.elapsed();
    EXPECT_FALSE(m_icon->_flash_highlighted());
    // The two bounds together: not cut short by the second call, and not prolonged by it. With the
    // second call at 705, the end must fall from FLASH_MS up to, but not including, FLASH_MS +
    // 705.
    EXPECT_GE(ended, Icon::FLASH_MS);
    EXPECT_LT(ended, second_call + Icon::FLASH_MS);
    EXPECT_TRUE(paintedSince(*m_counter, before));
}

TEST_F(IconOnHost, FlashTimerOfADeletedIconDoesNothing)
{
    Icon *icon = make(QStringLiteral("FILE"), QStringLiteral("a"), QString());
    icon->flash_highlight();
    // Deleting a child takes it out of its parent's list, so the host does not delete it a second
    // time.
    delete icon;
    // The process would crash here if the timer still called into the icon.
    settle(Icon::FLASH_MS + 100);
    // There is no value to check; reaching this line is the result.
    SUCCEED();
}

// ---- built by the canvas ----------------------------------------------------------

class CanvasIcons : public ::testing::Test
{
protected:
    // The database is marked before the canvas is built on it. Canvas and engine share this one
    // database, so items added through the engine are there for the canvas to read at its next
    // load.
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas-icons"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        test::mark_workspaces_seeded(m_db);
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_workspace = *m_canvas->active_workspace().id;
        m_engine = std::make_unique<core::VirtualEngine>(m_db);
    }

    // The file must exist before it is linked or placed; a failed write is recorded but does not
    // stop the case.
    QString file(const QString &name)
    {
        const QString path = QDir(m_dir).filePath(name);
        EXPECT_TRUE(test::writeFile(path, "x"));
        return path;
    }

    // A folder with `present` entries on disk and `missing` entries that
    // were removed after they were linked.
    qint64 folderWith(const QString &name, int present, int missing)
    {
        // The files are all created and linked first, and the later ones are then removed. For
        // ("Reports", 1, 3) the files Reports-0 to Reports-3 are linked, and 1, 2 and 3 are
        // deleted, which leaves one present and three missing.
        const core::VirtualFolder folder = m_engine->create_virtual_folder(m_workspace, name);
        for (int index = 0; index < present + missing; ++index) {
            const QString path = file(QStringLiteral("%1-%2.txt").arg(name).arg(index));
            // A refused link would lower the count of entries without a word, so it is reported
            // here and not as a puzzling count later.
            EXPECT_TRUE(m_engine->link_path_to_virtual_folder(*folder.id, path).has_value());
            if (index >= present)
                QFile::remove(path);
        }
        return *folder.id;
    }

    // Looks up an icon by the database id of its item. Gives nullptr when the canvas has none,
    // which callers must check before using it.
    Icon *iconOf(qint64 item_id) const
    {
        for (Icon *icon : m_canvas->_icon_widgets()) {
            if (icon->item().id == item_id)
                return icon;
        }
        return nullptr;
    }

    // Canvas and engine are declared after the database, so they are destroyed before the fixture
    // lets go of it.
    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    std::unique_ptr<core::VirtualEngine> m_engine;
    qint64 m_workspace = 0;
};

TEST_F(CanvasIcons, FolderIconsCarryTheirCountOfMissingEntries)
{
    // Both folders are complete, deletions included, before the icons are loaded below, so the
    // counts are taken from the final state on disk.
    const qint64 three_gone = folderWith(QStringLiteral("Reports"), 1, 3);
    const qint64 all_there = folderWith(QStringLiteral("Letters"), 2, 0);
    struct Placed
    {
        const char *name;
        core::DesktopItem item;
        int expected;
    };
    const QList<Placed> placed{
        {"three_missing", m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"),
                                                     QStringLiteral("Reports"),
                                                     QStringLiteral("virtual://%1").arg(three_gone)),
         3},
        {"none_missing", m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"),
                                                    QStringLiteral("Letters"),
                                                    QStringLiteral("virtual://%1").arg(all_there)),
         0},
        {"unparsable_id", m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"),
                                                     QStringLiteral("Broken"), QStringLiteral("virtual://abc")),
         0},
        {"file_naming_the_folder", m_engine->add_desktop_item(m_workspace, QStringLiteral("FILE"),
                                                              QStringLiteral("Odd"),
                                                              QStringLiteral("virtual://%1").arg(three_gone)),
         0},
        {"plain_file", m_engine->add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("a.txt"),
                                                  file(QStringLiteral("a.txt"))),
         0},
    };
    // The items were added through the engine, behind the canvas's back; this load is what builds
    // their icons.
    m_canvas->load_workspace_icons(false);

    for (const Placed &row : placed) {
        Icon *icon = iconOf(*row.item.id);
        // Stops at the first item without an icon, since the next line would otherwise go through
        // a null pointer; the row's name tells which item it was.
        ASSERT_NE(icon, nullptr) << row.name;
        EXPECT_EQ(icon->_missing_child_count(), row.expected) << row.name;
    }
}

TEST_F(CanvasIcons, EveryItemGetsAShownIconOnTheCanvasAtItsPosition)
{
    // The two items differ in type and place, so an icon given a default position or the other
    // item's could not pass.
    const core::DesktopItem a = m_engine->add_desktop_item(m_workspace, QStringLiteral("FILE"), QStringLiteral("a"),
                                                           file(QStringLiteral("a")), 300, 200);
    const core::DesktopItem b = m_engine->add_desktop_item(m_workspace, QStringLiteral("LINK"), QStringLiteral("b"),
                                                           QStringLiteral("https://example.com"), 40, 80);
    m_canvas->load_workspace_icons(false);

    // Measured against the database and not against 2, so the check holds whatever other items the
    // workspace may have, and an icon built twice would show.
    ASSERT_EQ(m_canvas->_icon_widgets().size(), m_engine->get_desktop_items(m_workspace).size());
    for (const core::DesktopItem &item : {a, b}) {
        Icon *icon = iconOf(*item.id);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->parentWidget(), m_canvas.get());
        // What the icon reaches is the canvas's own part for its icons.
        ui::desktop::IconServices &own = m_canvas->icon_services();
        // One object serves as all three parts. Its address can differ from base to base, so it is
        // converted to the very type each getter returns before the pointers are compared.
        EXPECT_EQ(icon->selection(), static_cast<ui::desktop::IconSelection *>(&own));
        EXPECT_EQ(icon->drops(), static_cast<ui::desktop::IconDrops *>(&own));
        EXPECT_EQ(icon->actions(), static_cast<ui::desktop::IconActions *>(&own));
        EXPECT_EQ(icon->win(), m_canvas->win());
        // Asks for the icon's own state. `isVisible` would also depend on the canvas being shown,
        // which this fixture does not do.
        EXPECT_FALSE(icon->isHidden());
        // The item's coordinates are cut to whole pixels, as widget positions are integers.
        EXPECT_EQ(icon->pos(), QPoint(int(item.pos_x), int(item.pos_y)));
        EXPECT_EQ(icon->item().name, item.name);
    }
}

TEST_F(CanvasIcons, OpeningAWorkspaceShortcutSwitchesTheCanvas)
{
    // Creating a workspace through the engine does not go through the canvas; the switch is left
    // to the signal below.
    const core::Workspace other = m_engine->create_workspace(QStringLiteral("Other"));
    const core::DesktopItem shortcut =
        m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_WORKSPACE"), QStringLiteral("Other"),
                                   QStringLiteral("workspace://%1").arg(*other.id));
    m_canvas->load_workspace_icons(false);
    Icon *icon = iconOf(*shortcut.id);
    ASSERT_NE(icon, nullptr);

    // Raised by hand in place of a user's double click, so the case tests the canvas's connection
    // to the signal and not how the icon comes to emit it. The next line reads the result straight
    // away, so the switch must be done when the emit returns.
    Q_EMIT icon->open_workspace(*other.id);
    EXPECT_EQ(m_canvas->active_workspace().id, other.id);
}

// A folder whose target is a Store program the system reports as gone is
// the one way a folder icon counts as missing.
class NoStoreApps final : public platform::native::StoreAppsApi
{
public:
    // A definite "no" for every program asked about. The optional also allows an empty answer,
    // which is not the same as false.
    std::optional<bool> is_installed(const QString &) override { return false; }
};

TEST_F(IconOnHost, AStoreTargetReportedGoneIsMissingUnderWindows)
{
    // The profile holds for this scope, so the case runs the Windows rules on any system and puts
    // the former profile back at the end.
    platform::ScopedProfile windows(platform::PlatformProfile::windows);
    // Put in place before the icon is made, so that the answer is there whenever the icon asks for
    // it.
    platform::native::set_store_apps_api(std::make_shared<NoStoreApps>());
    Icon *icon = make(QStringLiteral("APP"), QStringLiteral("Calc"),
                      QStringLiteral("shell:AppsFolder\\Microsoft.Calc_8wekyb3d8bbwe!App"));
    EXPECT_TRUE(icon->_is_missing());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
