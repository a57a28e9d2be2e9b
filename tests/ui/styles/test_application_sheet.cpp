// Replacing the application's style sheet: what a sheet's rules can reach,
// read from their selectors, and the widgets that end styled by the new
// rules at once while the rest are left alone.

#include "ui/styles/application_sheet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::reaches;
using kestrune::ui::set_application_sheet;
using kestrune::ui::sheet_reach;

// ---- what a sheet reaches ---------------------------------------------------------------

// Widgets a selector may be read against, each inside the parents its
// name says.
std::unique_ptr<QWidget> make_tree(const std::string &kind, QWidget *&probe)
{
    if (kind == "label in box") {
        auto box = std::make_unique<QMessageBox>();
        probe = new QLabel(box.get());
        return box;
    }
    auto dialog = std::make_unique<QDialog>();
    if (kind == "label in dialog")
        probe = new QLabel(dialog.get());
    else if (kind == "button in dialog")
        probe = new QPushButton(dialog.get());
    else if (kind == "line edit in dialog")
        probe = new QLineEdit(dialog.get());
    else if (kind == "label in frame in dialog")
        probe = new QLabel(new QFrame(dialog.get()));
    else
        probe = dialog.get();
    return dialog;
}

struct ReachRow
{
    const char *name;
    const char *sheet;
    const char *widget;
    bool every_widget;
    bool reached;
};

void PrintTo(const ReachRow &row, std::ostream *os)
{
    *os << row.name;
}

class SheetReachTable : public ::testing::TestWithParam<ReachRow>
{
};

TEST_P(SheetReachTable, FindsEveryWidgetARuleAppliesTo)
{
    const ReachRow &row = GetParam();
    QWidget *probe = nullptr;
    const std::unique_ptr<QWidget> tree = make_tree(row.widget, probe);
    const kestrune::ui::SheetReach reach = sheet_reach(QString::fromUtf8(row.sheet));
    EXPECT_EQ(reach.every_widget, row.every_widget);
    EXPECT_EQ(reaches(reach, probe), row.reached);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SheetReachTable,
    ::testing::Values(
        ReachRow{"its_class", "QLabel { color: #111111; }", "label in dialog", false, true},
        ReachRow{"another_class", "QLabel { color: #111111; }", "button in dialog", false, false},
        ReachRow{"a_base_class", "QFrame { color: #111111; }", "label in dialog", false, true},
        ReachRow{"class_selector", ".QFrame { color: #111111; }", "label in dialog", false, true},
        ReachRow{"any_case", "qlabel { color: #111111; }", "label in dialog", false, true},
        ReachRow{"name_and_state_passed_over", "QPushButton#ok:hover { color: #111111; }", "button in dialog", false,
                 true},
        ReachRow{"property_passed_over", "QPushButton[flat=\"true\"] { color: #111111; }", "button in dialog",
                 false, true},
        ReachRow{"descendant_with_the_ancestor", "QMessageBox QLabel { color: #111111; }", "label in box", false,
                 true},
        ReachRow{"descendant_without_it", "QMessageBox QLabel { color: #111111; }", "label in dialog", false,
                 false},
        ReachRow{"ancestor_further_up", "QDialog QLabel { color: #111111; }", "label in frame in dialog", false,
                 true},
        ReachRow{"child_of", "QDialog > QLabel { color: #111111; }", "label in dialog", false, true},
        ReachRow{"second_of_a_list", "QToolTip, QLineEdit { color: #111111; }", "line edit in dialog", false,
                 true},
        ReachRow{"comma_inside_a_value_test", "QLabel[text=\"a, QLineEdit\"] { color: #111111; }",
                 "line edit in dialog", false, false},
        ReachRow{"commented_out", "/* QLabel { color: #111111; } */ QPushButton { color: #111111; }",
                 "label in dialog", false, false},
        ReachRow{"no_rule", "", "label in dialog", false, false},
        ReachRow{"star", "* { color: #111111; }", "label in dialog", true, true},
        ReachRow{"part_without_class", "QLabel, #title { color: #111111; }", "button in dialog", true, true},
        ReachRow{"state_alone", ":hover { color: #111111; }", "button in dialog", true, true},
        ReachRow{"bare_declarations", "color: #111111;", "button in dialog", true, true},
        ReachRow{"at_rule", "@media screen { color: #111111; }", "button in dialog", true, true},
        ReachRow{"open_bracket", "QLabel[text=\"a\" { color: #111111; }", "button in dialog", true, true},
        ReachRow{"open_brace", "QLabel { color: #111111;", "button in dialog", true, true}),
    [](const auto &info) { return std::string(info.param.name); });

// Qt styles the tooltip's label by the rules for QToolTip alone.
TEST(SheetReach, TheTooltipLabelIsAToolTip)
{
    QWidget owner;
    owner.show();
    QToolTip::showText(owner.mapToGlobal(QPoint(4, 4)), QStringLiteral("tip"), &owner);
    QWidget *tip = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qstrcmp(top->metaObject()->className(), "QTipLabel") == 0)
            tip = top;
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(reaches(sheet_reach(QStringLiteral("QToolTip { color: #111111; }")), tip));
    EXPECT_FALSE(reaches(sheet_reach(QStringLiteral("QLabel { color: #111111; }")), tip));
    QToolTip::hideText();
}

// ---- replacing the application sheet -----------------------------------------------------

// Counts the restyles Qt announces to one widget.
class RestyleCount : public QObject
{
public:
    explicit RestyleCount(QWidget *w) { w->installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
};

class ApplicationSheet : public ::testing::Test
{
protected:
    void TearDown() override { qApp->setStyleSheet(QString()); }

    // A box with a text in it, as the rules below name them.
    static std::unique_ptr<QGroupBox> make_box()
    {
        auto box = std::make_unique<QGroupBox>(QStringLiteral("Title"));
        (new QLabel(QStringLiteral("Text"), box.get()))->setObjectName(QStringLiteral("text"));
        return box;
    }

    // The box on screen, and a window with a few nested levels that no
    // rule of the test's sheets names. The program dresses its message
    // boxes with a sheet of their own as they show, whatever the
    // application's rules; a group box stands for what those rules reach.
    void show_windows()
    {
        m_box = make_box();
        m_box->show();
        m_window = std::make_unique<QWidget>();
        QWidget *level = m_window.get();
        for (int depth = 0; depth < 4; ++depth) {
            auto *inner = new QFrame(level);
            (new QVBoxLayout(level))->addWidget(inner);
            level = inner;
        }
        m_deep = new QPushButton(QStringLiteral("Deep"), level);
        m_window->show();
    }

    QLabel *box_text() const { return m_box->findChild<QLabel *>(QStringLiteral("text")); }

    // The colours a box built now under the current sheet takes.
    static QPalette fresh_box_palette()
    {
        const std::unique_ptr<QGroupBox> fresh = make_box();
        fresh->ensurePolished();
        return fresh->palette();
    }

    std::unique_ptr<QGroupBox> m_box;
    std::unique_ptr<QWidget> m_window;
    QPushButton *m_deep = nullptr;
};

const QString kDark = QStringLiteral(
    "QToolTip { background-color: #1A1C2A; }\n"
    "QGroupBox { background-color: #1E1E24; color: #E5E7EB; }\n"
    "QGroupBox QLabel { color: #2A2A30; }\n");
const QString kGrey = QStringLiteral(
    "QToolTip { background-color: #282828; }\n"
    "QGroupBox { background-color: #272727; color: #E5E7EB; }\n"
    "QGroupBox QLabel { color: #303030; }\n");

TEST_F(ApplicationSheet, RecolouredRulesReachTheOpenBoxAtOnce)
{
    qApp->setStyleSheet(kDark);
    show_windows();
    ASSERT_EQ(m_box->palette().color(QPalette::Window), QColor(0x1E, 0x1E, 0x24));
    ASSERT_NE(box_text(), nullptr);
    const RestyleCount box(m_box.get());
    const RestyleCount text(box_text());
    const RestyleCount deep(m_deep);

    set_application_sheet(kGrey);

    EXPECT_EQ(qApp->styleSheet(), kGrey);
    EXPECT_EQ(m_box->palette().color(QPalette::Window), QColor(0x27, 0x27, 0x27));
    EXPECT_EQ(box_text()->palette().color(QPalette::WindowText), QColor(0x30, 0x30, 0x30));
    EXPECT_EQ(m_box->palette(), fresh_box_palette());
    // Each reached widget is styled once; what no rule names, not at all.
    EXPECT_EQ(box.count, 1);
    EXPECT_EQ(text.count, 1);
    EXPECT_EQ(deep.count, 0);
}

// Widgets the switch meets in other states than shown and styled: each
// ends with the new rules once it is on screen.
enum class Late { LabelAddedAfter, HiddenAtTheSwitch, NeverShownBefore };

class ApplicationSheetLate : public ApplicationSheet, public ::testing::WithParamInterface<Late>
{
};

TEST_P(ApplicationSheetLate, TakesTheNewRulesWhenShown)
{
    qApp->setStyleSheet(kDark);
    const std::unique_ptr<QGroupBox> box = make_box();
    QLabel *label = box->findChild<QLabel *>(QStringLiteral("text"));
    if (GetParam() != Late::NeverShownBefore) {
        box->show();
        ASSERT_EQ(box->palette().color(QPalette::Window), QColor(0x1E, 0x1E, 0x24));
        ASSERT_EQ(label->palette().color(QPalette::WindowText), QColor(0x2A, 0x2A, 0x30));
    }
    if (GetParam() == Late::HiddenAtTheSwitch)
        box->hide();

    set_application_sheet(kGrey);
    if (GetParam() == Late::LabelAddedAfter)
        label = new QLabel(QStringLiteral("Later"), box.get());
    box->show();
    label->show();
    QCoreApplication::processEvents();

    EXPECT_EQ(box->palette(), fresh_box_palette());
    EXPECT_EQ(box->palette().color(QPalette::Window), QColor(0x27, 0x27, 0x27));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0x30, 0x30, 0x30));
}

INSTANTIATE_TEST_SUITE_P(States, ApplicationSheetLate,
                         ::testing::Values(Late::LabelAddedAfter, Late::HiddenAtTheSwitch,
                                           Late::NeverShownBefore),
                         [](const auto &info) {
                             switch (info.param) {
                             case Late::LabelAddedAfter:
                                 return std::string("label_added_after");
                             case Late::HiddenAtTheSwitch:
                                 return std::string("hidden_at_the_switch");
                             case Late::NeverShownBefore:
                                 return std::string("never_shown_before");
                             }
                             return std::string();
                         });

// A widget the old rules reached and the new ones do not drops them.
TEST_F(ApplicationSheet, RulesThatGoLeaveTheirWidgetsAsWithoutThem)
{
    qApp->setStyleSheet(kDark);
    show_windows();
    const QString tooltip_only = QStringLiteral("QToolTip { background-color: #282828; }");

    set_application_sheet(tooltip_only);

    EXPECT_EQ(qApp->styleSheet(), tooltip_only);
    EXPECT_NE(m_box->palette().color(QPalette::Window), QColor(0x1E, 0x1E, 0x24));
    EXPECT_EQ(m_box->palette(), fresh_box_palette());
}

// A rule for any widget restyles every widget, as Qt's own way does.
TEST_F(ApplicationSheet, ARuleForEveryWidgetReachesThemAll)
{
    qApp->setStyleSheet(QStringLiteral("QWidget { color: #2A2A30; }"));
    show_windows();

    set_application_sheet(QStringLiteral("* { color: #303030; }"));

    EXPECT_EQ(m_deep->palette().color(QPalette::WindowText), QColor(0x30, 0x30, 0x30));
    EXPECT_EQ(m_box->palette().color(QPalette::WindowText), QColor(0x30, 0x30, 0x30));
}

// The first sheet and the removal of the sheet are Qt's own.
TEST_F(ApplicationSheet, FirstAndNoSheet)
{
    show_windows();
    set_application_sheet(kDark);
    EXPECT_EQ(qApp->styleSheet(), kDark);
    EXPECT_EQ(m_box->palette().color(QPalette::Window), QColor(0x1E, 0x1E, 0x24));

    set_application_sheet(QString());
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(m_box->palette(), fresh_box_palette());
}

} // namespace KESTRUNE_TEST_FILE
