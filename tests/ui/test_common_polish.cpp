/*
 * Tests the polishing of message boxes and standard dialogs, which is set off by showing them once
 * the application-wide filter is installed. A shown message box gets its style at once and its
 * final size in a deferred pass, so the tests must run the event loop before they look at the
 * result. Long texts get a managed label width and a "_msgbox_finalized" property; short ones only
 * have their size frozen. Other tests call the polishing function or the width rule directly,
 * without showing anything.
 */
#include "ui/common.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::NATIVE_MESSAGEBOX_STYLESHEET;
using kestrune::ui::STANDARD_DIALOG_QSS;

namespace {

// Looks the label up by the object name Qt gives it inside a message box. The result is null if
// there is no such child, so callers assert on it first.
QLabel *text_label(QMessageBox &box)
{
    return box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
}

// A property that was never set reads as false, so false means either that the final pass is still
// to come or that the box is not width managed.
bool finalized(const QMessageBox &box)
{
    return box.property("_msgbox_finalized").toBool();
}

// Shows the box and lets the deferred final pass run.
void show_polished(QMessageBox &box)
{
    // The installer comes before show(), because the filter can only react to a show event that it
    // sees.
    kestrune::ui::ensure_messagebox_polish_installed();
    box.show();
    QApplication::processEvents();
    QApplication::processEvents();
}

// The wrapped height of the label's text at `width`; QLabel never reports
// less than its minimum height, so that is lifted while measuring.
int wrapped_height(QLabel *label, int width)
{
    // The old minimum is put back afterwards, so measuring leaves the label as the polishing set
    // it and its minimum can still be checked.
    const int minimum = label->minimumHeight();
    label->setMinimumHeight(0);
    const int height = label->heightForWidth(width);
    label->setMinimumHeight(minimum);
    return height;
}

// Has to measure more than 300 pixels to be managed at all, and at least 377 for the tests that
// expect a label of exactly 385.
QString long_line()
{
    return QStringLiteral("This line is long enough to be wider than three hundred pixels in any font "
                          "the test machine might pick for a message box label.");
}

// Counts the layout requests that get past the application's filters.
class LayoutRequestSpy : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        // Returning false lets the event go on to the box, so the spy counts without changing what
        // happens.
        return false;
    }
};

struct WidthRow
{
    const char *name;
    int widest;
    bool wraps;
    // Without a value the label keeps its own width.
    std::optional<int> expected;
};

TEST(MessageBoxPolish, ManagedLabelWidthFollowsTheWidestLine)
{
    // A managed label gets its widest line plus 8, held between 320 and 385: 301 gives 309 and is
    // raised to 320, 350 gives 358, and 377 gives just 385. A label that already wraps is managed
    // below the threshold as well, so 250 gives 258 and then 320.
    const std::vector<WidthRow> rows = {
        {"exactly 300 is left alone", 300, false, std::nullopt},
        {"301 gets the lower bound", 301, false, 320},
        {"350 plus the extra", 350, false, 358},
        {"377 reaches the upper bound", 377, false, 385},
        {"very long is capped", 900, false, 385},
        {"a wrapping label is always managed", 250, true, 320},
    };
    for (const WidthRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(kestrune::ui::_message_label_width(row.widest, row.wraps), row.expected);
    }
}

TEST(MessageBoxPolish, ButtonsGetOneHeightAndAMinimumWidth)
{
    QMessageBox box;
    box.setText(QStringLiteral("Short"));
    QPushButton *narrow = box.addButton(QStringLiteral("A"), QMessageBox::AcceptRole);
    QPushButton *wide = box.addButton(QStringLiteral("Bbbbbbbbb"), QMessageBox::RejectRole);
    // The box is never shown, so the buttons get their sizes by hand: one narrower than the
    // minimum of 75, one wider, and both taller than the 23 they must end up with.
    narrow->resize(60, 30);
    wide->resize(90, 30);
    kestrune::ui::polish_message_box(&box, false);
    EXPECT_GE(narrow->minimumWidth(), 75);
    EXPECT_EQ(wide->width(), 90);
    EXPECT_EQ(narrow->minimumHeight(), 23);
    EXPECT_EQ(narrow->maximumHeight(), 23);
    EXPECT_EQ(wide->maximumHeight(), 23);

    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->contentsMargins(), QMargins(18, 16, 18, 14));
    EXPECT_EQ(grid->horizontalSpacing(), 14);
    EXPECT_EQ(grid->verticalSpacing(), 14);
    auto *row = box.findChild<QDialogButtonBox *>(QStringLiteral("qt_msgbox_buttonbox"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->contentsMargins(), QMargins(0, 4, 0, 0));
}

struct SheetRow
{
    const char *name;
    QString sheet;
    QString expected;
};

TEST(MessageBoxPolish, ForeignSheetIsReplacedAndASupersetKept)
{
    // Contains the whole standard sheet plus a rule of its own. Such a sheet has to survive, or
    // polishing a box again would wipe out additions made to it.
    const QString superset = NATIVE_MESSAGEBOX_STYLESHEET + QStringLiteral("QLabel { color: red; }");
    const std::vector<SheetRow> rows = {
        {"none", QString(), NATIVE_MESSAGEBOX_STYLESHEET},
        {"foreign", QStringLiteral("QMessageBox { color: red; }"), NATIVE_MESSAGEBOX_STYLESHEET},
        {"superset", superset, superset},
    };
    for (const SheetRow &row : rows) {
        SCOPED_TRACE(row.name);
        QMessageBox box;
        box.setStyleSheet(row.sheet);
        kestrune::ui::polish_message_box(&box, false);
        EXPECT_EQ(box.styleSheet(), row.expected);
    }
}

TEST(MessageBoxPolish, ShortTextIsNotManagedButTheBoxIsFrozen)
{
    QMessageBox box;
    box.setText(QStringLiteral("Saved."));
    show_polished(box);
    EXPECT_FALSE(finalized(box));
    // Equal limits mean that the box can't be resized, even though the finalized property stays
    // false for a short text.
    EXPECT_EQ(box.minimumSize(), box.maximumSize());
    EXPECT_EQ(box.styleSheet(), NATIVE_MESSAGEBOX_STYLESHEET);

    LayoutRequestSpy spy;
    box.installEventFilter(&spy);
    QEvent request(QEvent::LayoutRequest);
    QApplication::sendEvent(&box, &request);
    // Filters on the application run before those on the object, so a count of one shows that the
    // application's filter let the request through to an unmanaged box.
    EXPECT_EQ(spy.count, 1);
}

TEST(MessageBoxPolish, LongTextIsWidthManagedAndItsLayoutRequestsConsumed)
{
    QMessageBox box;
    box.setText(long_line());
    show_polished(box);
    ASSERT_TRUE(finalized(box));
    QLabel *label = text_label(box);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_EQ(label->minimumWidth(), 385);
    EXPECT_EQ(label->maximumWidth(), 385);
    // The minimum is the wrapped height at the managed width plus 4 pixels, so the box can't
    // squeeze the last line.
    EXPECT_EQ(label->minimumHeight(), wrapped_height(label, 385) + 4);
    const QSize frozen = box.size();
    EXPECT_EQ(box.minimumSize(), frozen);
    EXPECT_EQ(box.maximumSize(), frozen);

    LayoutRequestSpy spy;
    box.installEventFilter(&spy);
    QEvent request(QEvent::LayoutRequest);
    QApplication::sendEvent(&box, &request);
    // The request is stopped before it reaches the box, which keeps a later layout run from
    // undoing the managed size.
    EXPECT_EQ(spy.count, 0);
    EXPECT_EQ(box.size(), frozen);
}

TEST(MessageBoxPolish, TextChangedAfterShowLaysTheBoxOutAgain)
{
    QMessageBox box;
    box.setText(long_line());
    show_polished(box);
    ASSERT_TRUE(finalized(box));
    const QSize before = box.size();

    // A status box that grows: four long paragraphs instead of one.
    box.setText(QStringList(4, long_line()).join(QStringLiteral("\n\n")));
    // Changing the text starts a new deferred layout, and the extra round leaves time for events
    // that are posted while earlier ones are handled.
    QApplication::processEvents();
    QApplication::processEvents();
    QApplication::processEvents();

    QLabel *label = text_label(box);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(finalized(box));
    EXPECT_EQ(label->minimumHeight(), wrapped_height(label, 385) + 4);
    // The box was frozen at its old size, so it can only grow if those limits are released and
    // computed again for the new text.
    EXPECT_GT(box.height(), before.height());
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}

TEST(MessageBoxPolish, ShowingAgainRunsBothPassesAgain)
{
    QMessageBox box;
    box.setText(long_line());
    show_polished(box);
    ASSERT_TRUE(finalized(box));
    box.hide();
    box.show();
    // Checked before any events run: showing the box must clear the property at once, or the old
    // result would pass for the new one.
    EXPECT_FALSE(finalized(box));
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_TRUE(finalized(box));
    EXPECT_EQ(box.styleSheet(), NATIVE_MESSAGEBOX_STYLESHEET);
}

TEST(MessageBoxPolish, BoxDestroyedBeforeTheFinalPassIsSkipped)
{
    kestrune::ui::ensure_messagebox_polish_installed();
    auto *box = new QMessageBox;
    box->setText(long_line());
    box->show();
    // Deletes the box while its final pass is still pending, so the event rounds below would run
    // that pass on a dead object if it held a plain pointer. Getting to the end without a crash is
    // the result.
    delete box;
    QApplication::processEvents();
    QApplication::processEvents();
    SUCCEED();
}

TEST(MessageBoxPolish, InstallerAddsOneFilterOnly)
{
    kestrune::ui::ensure_messagebox_polish_installed();
    // Counted after the first call, so the test works whether or not an earlier test has installed
    // the filter already.
    const auto children = QCoreApplication::instance()->children().size();
    kestrune::ui::ensure_messagebox_polish_installed();
    kestrune::ui::ensure_messagebox_polish_installed();
    EXPECT_EQ(QCoreApplication::instance()->children().size(), children);
}

TEST(StandardDialogPolish, InputDialogGetsTheDarkSheetInFrontOnce)
{
    kestrune::ui::ensure_messagebox_polish_installed();
    QInputDialog dialog;
    const QString own = QStringLiteral("QInputDialog { color: red; }");
    dialog.setStyleSheet(own);
    // The dialog is shown twice, because adding the sheet on each show without checking for it
    // would put it in front a second time.
    for (int i = 0; i < 2; ++i) {
        dialog.show();
        QApplication::processEvents();
        dialog.hide();
    }
    // The dialog's own sheet comes last, so its rules win over standard ones of equal specificity.
    EXPECT_EQ(dialog.styleSheet(), STANDARD_DIALOG_QSS + QLatin1Char('\n') + own);
    EXPECT_EQ(dialog.windowIcon().cacheKey(), kestrune::ui::get_app_icon().cacheKey());
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_WState_Created));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
