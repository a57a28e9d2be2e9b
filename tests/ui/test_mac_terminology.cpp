// The wording filter on real widget trees: what a window shows is in Mac
// wording from its first paint under the mac profile, in Linux wording under
// the linux profile, and left as written under the windows profile.

#include "ui/mac_terminology.h"

#include "base/profile.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace KESTRUNE_TEST_FILE {

using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;
using namespace kestrune::ui;

namespace {

// The cast gives null unless the running instance is a full QApplication, so the tests need one
// created before any of them starts.
QApplication *application()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance());
}

// Counts the change events a setter sends, to see whether it was called.
class ChangeCounter : public QObject
{
public:
    // Counting starts here, so changes made to the target earlier are not included. The target is
    // not owned; the tests declare the counter after the window, so the counter is destroyed first
    // and Qt drops the filter with it.
    ChangeCounter(QObject *target, QEvent::Type type)
        : m_type(type)
    {
        target->installEventFilter(this);
    }
    int count = 0;

protected:
    // Returning false passes the event on to the target. Returning true would swallow it, and the
    // counter would change the behaviour it is meant to observe.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

class ShowCounter : public QDialog
{
public:
    int shows = 0;

protected:
    // The call to the base class keeps QDialog's own show handling in place while the count is
    // taken.
    void showEvent(QShowEvent *event) override
    {
        ++shows;
        QDialog::showEvent(event);
    }
};

// SetUp runs before each test, so a single test process calls install many times on one
// application. That works only because a repeated install keeps the existing filter, which
// SecondInstallKeepsTheOneFilter checks.
class MacTerminologyTest : public ::testing::Test
{
protected:
    void SetUp() override { install_mac_terminology(application()); }
};

// A dialog with one widget of each converted kind, plus a hidden one and a
// menu hanging off a tool button.
struct Dialog
{
    // Only the window is held by a smart pointer. The other widgets become its children through
    // the layout, the menu is a child of the tool button and the submenu a child of the menu, so
    // deleting the window deletes them all.
    std::unique_ptr<QDialog> window = std::make_unique<QDialog>();
    QLabel *label = new QLabel(QStringLiteral("Empty the Recycle Bin"));
    QPushButton *button = new QPushButton(QStringLiteral("Reveal in Windows Explorer"));
    QCheckBox *check = new QCheckBox(QStringLiteral("Start with Windows"));
    QGroupBox *group = new QGroupBox(QStringLiteral("Windows System Icons"));
    QLabel *hidden = new QLabel(QStringLiteral("This PC"));
    QWidget *plain = new QWidget;
    QToolButton *tool = new QToolButton;
    // Members are initialised in declaration order, so tool has to stay above menu, and menu above
    // submenu, because each is passed as the parent of the next.
    QMenu *menu = new QMenu(tool);
    QMenu *submenu = new QMenu(QStringLiteral("Windows Native Menu"), menu);
    QAction *entry = nullptr;
    QAction *subentry = nullptr;

    Dialog()
    {
        window->setWindowTitle(QStringLiteral("Recycle Bin"));
        auto *layout = new QVBoxLayout(window.get());
        // A braced list in a range-for needs a single element type, hence the casts; plain is
        // already a QWidget pointer. Adding a widget to the layout also makes the window its
        // parent.
        for (QWidget *w : {static_cast<QWidget *>(label), static_cast<QWidget *>(button),
                           static_cast<QWidget *>(check), static_cast<QWidget *>(group),
                           static_cast<QWidget *>(hidden), plain, static_cast<QWidget *>(tool)})
            layout->addWidget(w);
        // An explicit hide survives the window's show(), so this label is never on screen. Its row
        // passes only if conversion covers hidden widgets too.
        hidden->hide();
        plain->setToolTip(QStringLiteral("Copy with Ctrl+C"));
        // These tests never pop the menus up. The rows for their entries hold only if showing the
        // window also converts the menus below its widgets, submenus included.
        entry = menu->addAction(QStringLiteral("Open in Explorer"));
        subentry = submenu->addAction(QStringLiteral("Restart (Ctrl+Shift+F5)"));
        // addMenu and setMenu do not take ownership; the parents given in the member initialisers
        // do that.
        menu->addMenu(submenu);
        tool->setMenu(menu);
    }
};

// One text to check. The rows are built before any Dialog exists, so read is a function that picks
// the text out of whichever Dialog the test has just made. The text as written is not stored here;
// it comes from Dialog itself.
struct TextRow
{
    const char *name;
    std::function<QString(const Dialog &)> read;
    QString mac;
    QString linux;
};

// GoogleTest finds this overload by argument type and prints the row's name in failure messages
// instead of a dump of its bytes.
void PrintTo(const TextRow &row, std::ostream *os)
{
    *os << row.name;
}

class MacTerminologyTexts : public MacTerminologyTest, public ::testing::WithParamInterface<TextRow>
{
};

TEST_P(MacTerminologyTexts, ShownWindowReadsInMacWording)
{
    // The profile has to be set before show(), because the wording is chosen while the window is
    // being shown. No event loop runs before the text is read, so the conversion must be finished
    // when show() returns.
    ScopedProfile profile(PlatformProfile::mac);
    Dialog dialog;
    dialog.window->show();
    EXPECT_EQ(GetParam().read(dialog), GetParam().mac);
}

TEST_P(MacTerminologyTexts, ShownWindowReadsInLinuxWording)
{
    ScopedProfile profile(PlatformProfile::linux);
    Dialog dialog;
    dialog.window->show();
    EXPECT_EQ(GetParam().read(dialog), GetParam().linux);
}

// The text is read before and after the show and must be the same. The last check guards the table
// itself: if a row's Mac wording equalled the written text, the Mac test would pass for it without
// any conversion. There is no such check for Linux, where the tooltip and submenu_entry rows
// rightly keep their Ctrl shortcuts.
TEST_P(MacTerminologyTexts, WindowsProfileLeavesTheTextAsWritten)
{
    ScopedProfile profile(PlatformProfile::windows);
    Dialog dialog;
    const QString before = GetParam().read(dialog);
    dialog.window->show();
    EXPECT_EQ(GetParam().read(dialog), before);
    EXPECT_NE(before, GetParam().mac);
}

// Ten rows run through three tests give thirty cases. Shortcuts are not swapped one for one:
// Ctrl+C becomes Cmd+C, but Ctrl+Shift+F5 becomes fn+Control+Shift+F5. Phrases can convert as a
// whole, as "Windows Native Menu" becomes "Finder Menu". The final lambda names the cases, so row
// names must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, MacTerminologyTexts,
    ::testing::Values(
        TextRow{"window_title", [](const Dialog &d) { return d.window->windowTitle(); }, QStringLiteral("Trash"),
                QStringLiteral("Trash")},
        TextRow{"label", [](const Dialog &d) { return d.label->text(); }, QStringLiteral("Empty the Trash"),
                QStringLiteral("Empty the Trash")},
        TextRow{"push_button", [](const Dialog &d) { return d.button->text(); }, QStringLiteral("Reveal in Finder"),
                QStringLiteral("Reveal in File Manager")},
        TextRow{"check_box", [](const Dialog &d) { return d.check->text(); }, QStringLiteral("Open at Login"),
                QStringLiteral("Start at Login")},
        TextRow{"group_box", [](const Dialog &d) { return d.group->title(); }, QStringLiteral("macOS System Icons"),
                QStringLiteral("System Icons")},
        TextRow{"hidden_label", [](const Dialog &d) { return d.hidden->text(); }, QStringLiteral("Computer"),
                QStringLiteral("Computer")},
        TextRow{"tooltip", [](const Dialog &d) { return d.plain->toolTip(); }, QStringLiteral("Copy with Cmd+C"),
                QStringLiteral("Copy with Ctrl+C")},
        TextRow{"child_menu_entry", [](const Dialog &d) { return d.entry->text(); }, QStringLiteral("Open in Finder"),
                QStringLiteral("Open in File Manager")},
        TextRow{"submenu_title", [](const Dialog &d) { return d.submenu->menuAction()->text(); },
                QStringLiteral("Finder Menu"), QStringLiteral("File Manager Menu")},
        TextRow{"submenu_entry", [](const Dialog &d) { return d.subentry->text(); },
                QStringLiteral("Restart (fn+Control+Shift+F5)"), QStringLiteral("Restart (Ctrl+Shift+F5)")}),
    [](const auto &info) { return std::string(info.param.name); });

// Texts the program writes in Windows wording, one label each.
const QStringList kProgramTexts = {
    QStringLiteral("Show Native Windows Desktop"),
    QStringLiteral("Toggle between Native Windows Desktop and Virtual Workspace Desktop (Esc)"),
    QStringLiteral("🔍 Reveal in Windows Explorer"),
    QStringLiteral("Show Windows Native Menu on right-click (Advanced — affects real disk files)"),
    QStringLiteral("Start Kestrune automatically when Windows starts"),
    QStringLiteral("Windows + D Shortcut Behavior (in Virtual Workspace)"),
    QStringLiteral("Restart Kestrune  [Ctrl+Shift+F5]"),
    QStringLiteral("Click or move cursor to top edge to expand Kestrune Dock (Ctrl+Alt+D)"),
    QStringLiteral("Windows Accent Color"),
    QStringLiteral("Installed Programs on This PC"),
};

// Every label's text after the window was shown under the given profile.
QStringList shownTexts(PlatformProfile shownUnder)
{
    // Each call builds new labels from the unchanged list, so wording converted under one profile
    // cannot leak into a later call. The window is declared after the profile and is therefore
    // destroyed before the profile's scope ends.
    ScopedProfile profile(shownUnder);
    QDialog window;
    auto *layout = new QVBoxLayout(&window);
    for (const QString &text : kProgramTexts)
        layout->addWidget(new QLabel(text));
    window.show();
    QStringList texts;
    for (const QLabel *label : window.findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

TEST_F(MacTerminologyTest, LinuxWindowSpeaksNeitherMacNorWindows)
{
    const QStringList texts = shownTexts(PlatformProfile::linux);
    // Without this check an empty list would pass the loop below without testing a single text.
    ASSERT_EQ(texts.size(), kProgramTexts.size());
    for (const QString &text : texts) {
        // The search is case-sensitive. "Control+" does not match a Linux shortcut such as
        // Ctrl+Shift+F5, which must stay as it is.
        for (const char *word : {"Finder", "macOS", "Cmd", "Option", "fn+", "Control+", "Windows", "Explorer", "PC"})
            EXPECT_FALSE(text.contains(QLatin1String(word))) << text.toStdString();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Show Native Desktop")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Restart Kestrune  [Ctrl+Shift+F5]")));
}

TEST_F(MacTerminologyTest, SwitchingBackToMacShowsMacWordingAgain)
{
    // The Linux pass comes first so that any wording the filter kept from it would show up in the
    // Mac results below.
    ASSERT_EQ(shownTexts(PlatformProfile::linux).size(), kProgramTexts.size());
    const QStringList texts = shownTexts(PlatformProfile::mac);
    ASSERT_EQ(texts.size(), kProgramTexts.size());
    EXPECT_TRUE(texts.contains(QStringLiteral("Show macOS Desktop")));
    EXPECT_TRUE(texts.contains(QStringLiteral("🔍 Reveal in Finder")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Restart Kestrune  [fn+Control+Shift+F5]")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Click or move cursor to top edge to expand Kestrune Dock (Cmd+Option+D)")));
}

TEST_F(MacTerminologyTest, LinuxMenuBuiltOnTheFlyIsConvertedWhenItPopsUp)
{
    ScopedProfile profile(PlatformProfile::linux);
    QMenu menu;
    QAction *entry = menu.addAction(QStringLiteral("Empty Recycle Bin"));
    QMenu *sub = menu.addMenu(QStringLiteral("Windows Native Menu"));
    QAction *deep = sub->addAction(QStringLiteral("Reveal in Windows Explorer (Ctrl+Alt+R)"));

    // popup() returns at once, unlike exec(), so the texts can be checked while the menu is open.
    // The submenu is never opened, yet its entry must already be converted.
    menu.popup(QPoint(10, 10));
    EXPECT_EQ(entry->text(), QStringLiteral("Empty Trash"));
    EXPECT_EQ(sub->menuAction()->text(), QStringLiteral("File Manager Menu"));
    EXPECT_EQ(deep->text(), QStringLiteral("Reveal in File Manager (Ctrl+Alt+R)"));
    menu.hide();
}

TEST_F(MacTerminologyTest, SecondInstallKeepsTheOneFilter)
{
    // SetUp has already installed the filter, so the call below is the second one. The filter must
    // stay the same object and remain the only one directly under the application.
    MacTerminologyFilter *first = installed_mac_terminology();
    ASSERT_NE(first, nullptr);
    install_mac_terminology(application());
    EXPECT_EQ(installed_mac_terminology(), first);
    EXPECT_EQ(application()->findChildren<MacTerminologyFilter *>(Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(MacTerminologyTest, UnchangedTextsAreNeverWritten)
{
    ScopedProfile profile(PlatformProfile::mac);
    QDialog window;
    auto *label = new QLabel(QStringLiteral("Nothing to convert"), &window);
    label->setToolTip(QStringLiteral("Plain words"));
    // Both counters are attached after the tooltip is set, so that first change is not counted.
    // setToolTip sends its event even for an identical text, so a needless rewrite would show as a
    // count above zero.
    ChangeCounter titles(&window, QEvent::WindowTitleChange);
    ChangeCounter tooltips(label, QEvent::ToolTipChange);

    window.show();
    EXPECT_TRUE(window.windowTitle().isEmpty());
    EXPECT_EQ(titles.count, 0);
    EXPECT_EQ(tooltips.count, 0);
}

TEST_F(MacTerminologyTest, ConvertedTextsAreLeftAloneOnTheNextShow)
{
    ScopedProfile profile(PlatformProfile::mac);
    QDialog window;
    auto *label = new QLabel(QStringLiteral("Recycle Bin"), &window);
    label->setToolTip(QStringLiteral("Open the Recycle Bin"));
    ChangeCounter tooltips(label, QEvent::ToolTipChange);

    window.show();
    window.hide();
    window.show();
    EXPECT_EQ(label->text(), QStringLiteral("Trash"));
    EXPECT_EQ(label->toolTip(), QStringLiteral("Open the Trash"));
    // The first show turns "Open the Recycle Bin" into "Open the Trash", which is one event. The
    // second show finds nothing to convert; rewriting the same text would make the count 2.
    EXPECT_EQ(tooltips.count, 1);
}

TEST_F(MacTerminologyTest, LaterTextsWaitForTheNextShow)
{
    ScopedProfile profile(PlatformProfile::mac);
    QDialog window;
    auto *label = new QLabel(&window);
    window.show();

    // Neither a new text nor a new child triggers a conversion by itself. Both keep the written
    // wording until the window is hidden and shown again.
    label->setText(QStringLiteral("Recycle Bin"));
    auto *late = new QPushButton(QStringLiteral("This PC"), &window);
    EXPECT_EQ(label->text(), QStringLiteral("Recycle Bin"));
    EXPECT_EQ(late->text(), QStringLiteral("This PC"));

    window.hide();
    window.show();
    EXPECT_EQ(label->text(), QStringLiteral("Trash"));
    EXPECT_EQ(late->text(), QStringLiteral("Computer"));
}

TEST_F(MacTerminologyTest, MenuBuiltOnTheFlyIsConvertedWhenItPopsUp)
{
    ScopedProfile profile(PlatformProfile::mac);
    QMenu menu;
    // This title would be converted if it belonged to a submenu, where it is shown as an entry of
    // the parent menu. Here the menu is the one popped up, so its title must stay.
    menu.setTitle(QStringLiteral("Windows"));
    QAction *entry = menu.addAction(QStringLiteral("Empty Recycle Bin"));
    entry->setToolTip(QStringLiteral("Recycle Bin"));
    QMenu *sub = menu.addMenu(QStringLiteral("Explorer"));
    QAction *deep = sub->addAction(QStringLiteral("Win+D"));

    menu.popup(QPoint(10, 10));
    EXPECT_EQ(entry->text(), QStringLiteral("Empty Trash"));
    EXPECT_EQ(sub->menuAction()->text(), QStringLiteral("Finder"));
    EXPECT_EQ(deep->text(), QStringLiteral("Show Desktop"));
    // A menu's own title and its entries' tooltips are not its shown texts.
    EXPECT_EQ(menu.title(), QStringLiteral("Windows"));
    EXPECT_EQ(entry->toolTip(), QStringLiteral("Recycle Bin"));
    menu.hide();
}

// The same words are converted in a label, so these checks show that the kind of widget decides.
// Code that fills combo items, tabs or line edits must supply the right wording itself.
TEST_F(MacTerminologyTest, ListsTabsAndFieldsAreNotConverted)
{
    ScopedProfile profile(PlatformProfile::mac);
    QDialog window;
    auto *combo = new QComboBox(&window);
    combo->addItem(QStringLiteral("Recycle Bin"));
    auto *tabs = new QTabWidget(&window);
    tabs->addTab(new QWidget, QStringLiteral("Windows"));
    auto *field = new QLineEdit(QStringLiteral("This PC"), &window);
    field->setPlaceholderText(QStringLiteral("Explorer"));

    window.show();
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Recycle Bin"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Windows"));
    EXPECT_EQ(field->text(), QStringLiteral("This PC"));
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Explorer"));
}

TEST_F(MacTerminologyTest, ShowStillReachesTheWindow)
{
    ScopedProfile profile(PlatformProfile::mac);
    ShowCounter window;
    window.setWindowTitle(QStringLiteral("Recycle Bin"));
    window.show();
    // A filter that consumed the show event would leave this at 0, and one that sent it again
    // would push it above 1.
    EXPECT_EQ(window.shows, 1);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MacTerminologyTest, WidgetsInsideAWindowDoNotStartAWalk)
{
    ScopedProfile profile(PlatformProfile::mac);
    QDialog window;
    auto *inner = new QLabel(QStringLiteral("Recycle Bin"), &window);
    // Hidden explicitly, the label is not shown along with the window. The later inner->show()
    // therefore delivers a real show event to a widget that is not a window, which is the case
    // under test.
    inner->hide();
    window.show();
    // Converted by the window's walk; showing it alone changes nothing more.
    inner->setText(QStringLiteral("Recycle Bin"));
    inner->show();
    EXPECT_EQ(inner->text(), QStringLiteral("Recycle Bin"));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
