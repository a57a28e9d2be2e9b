// The Prompts service: the scripted prompts answer and record as scripted
// and report every departure from the script; the scoped override swaps the
// process-wide service and puts it back; the Qt implementation shows Qt's
// own dialogs with the titles, texts and buttons it is given.

#include "ui/prompts.h"
#include "ui/scripted_prompts.h"

#include "support/prompts/prompt_script.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::PromptAnswer;
using ui::PromptKind;
using ui::Prompts;
using ui::ScriptedPrompts;

namespace {

// A scripted prompts whose failures are collected for the test to read.
struct Collected
{
    // Declared before `prompts` and so destroyed after it: ScriptedPrompts still reports expected
    // prompts that were never asked while it is being destroyed, and the list must exist then.
    QStringList failures;
    // The handler holds `this`, so a Collected has to stay where it was built; the handler of a
    // copy would still write to the first object.
    ScriptedPrompts prompts{[this](const QString &failure) { failures << failure; }};
};

// ------------------------------------------------------------ scripted

// One prompt asked through the process-wide service, its scripted answer
// and what the asker gets back, written as text so one table holds them all.
struct AskRow
{
    const char *name;
    PromptKind kind;
    // An empty PromptAnswer leaves the choice to the scripted prompts, which then press the
    // default button or, without one, a button picked by its role.
    PromptAnswer answer;
    // Gives text whatever the prompt returns: buttons pass through button_text(), optional strings
    // through optional_text(), and several files are joined with semicolons.
    std::function<QString(Prompts &)> ask;
    QString returned;
    QString title;
    QString text;
};

// gtest finds this function by argument-dependent lookup and prints the row's name in its messages
// instead of the bytes of the struct.
void PrintTo(const AskRow &row, std::ostream *os)
{
    *os << row.name;
}

QString button_text(Prompts::Button button)
{
    // Hexadecimal, like the values in Qt's own enum: QMessageBox::Ok is 0x400 and gives "400".
    return QString::number(int(button), 16);
}

QString optional_text(const std::optional<QString> &text)
{
    // The angle brackets keep an empty text that was entered, "<>", apart from a prompt that was
    // cancelled.
    return text ? QStringLiteral("<%1>").arg(*text) : QStringLiteral("cancelled");
}

class ScriptedAskRows : public ::testing::TestWithParam<AskRow>
{
};

TEST_P(ScriptedAskRows, AnswersAsScriptedAndRecordsTheAsking)
{
    const AskRow &row = GetParam();
    test::PromptScript script;
    script->expect(row.kind, row.answer);

    // Asks through ui::prompts() and not through the script object, so the row takes the same way
    // as code that knows nothing of the script.
    EXPECT_EQ(row.ask(ui::prompts()), row.returned);

    // Must hold before the first entry is read below.
    ASSERT_EQ(script->asked().size(), 1);
    const ui::AskedPrompt &asked = script->asked()[0];
    EXPECT_EQ(asked.kind, row.kind);
    EXPECT_EQ(asked.title, row.title);
    EXPECT_EQ(asked.text, row.text);
    // The scripted answer was used up, so nothing is left for the script to report when it ends.
    EXPECT_EQ(script->pending(), 0);
}

// Both texts stand at namespace scope, so the lambdas in the tables can use them without capturing
// anything.
const QString kTitle = QStringLiteral("Remove Fence");
const QString kText = QStringLiteral("Remove the fence \"Work\"?");

// The row names become part of the test names, where gtest accepts letters, digits and
// underscores. File prompts have no optional result: choosing nothing, as in save_file_cancelled,
// comes back as an empty string.
INSTANTIATE_TEST_SUITE_P(
    Rows, ScriptedAskRows,
    ::testing::Values(
        AskRow{"information_ok", PromptKind::Information, PromptAnswer::press(QMessageBox::Ok),
               [](Prompts &p) { return button_text(p.information(nullptr, kTitle, kText)); },
               button_text(QMessageBox::Ok), kTitle, kText},
        AskRow{"warning_default_button_pressed_by_no_button", PromptKind::Warning, PromptAnswer{},
               [](Prompts &p) {
                   // Two buttons are offered and the answer names neither, so the default passed
                   // last, Discard, is the one pressed.
                   return button_text(p.warning(nullptr, kTitle, kText, QMessageBox::Save | QMessageBox::Discard,
                                                QMessageBox::Discard));
               },
               button_text(QMessageBox::Discard), kTitle, kText},
        AskRow{"critical_without_default_presses_the_accepting_button", PromptKind::Critical, PromptAnswer{},
               [](Prompts &p) {
                   // There is no default here. Retry has an accepting role in Qt and Abort a
                   // rejecting one, so Retry is pressed although Abort is written first.
                   return button_text(p.critical(nullptr, kTitle, kText, QMessageBox::Abort | QMessageBox::Retry));
               },
               button_text(QMessageBox::Retry), kTitle, kText},
        AskRow{"warning_without_default_or_accepting_button_presses_the_first", PromptKind::Warning, PromptAnswer{},
               [](Prompts &p) {
                   // Neither button accepts. Flags joined with | keep no order, so the first is
                   // the one with the lower value: No is 0x10000 and Abort 0x40000, which gives
                   // No.
                   return button_text(p.warning(nullptr, kTitle, kText, QMessageBox::Abort | QMessageBox::No));
               },
               button_text(QMessageBox::No), kTitle, kText},
        AskRow{"question_no", PromptKind::Question, PromptAnswer::press(QMessageBox::No),
               [](Prompts &p) { return button_text(p.question(nullptr, kTitle, kText)); },
               button_text(QMessageBox::No), kTitle, kText},
        AskRow{"text_entered", PromptKind::Text, PromptAnswer::enter(QStringLiteral("Projects")),
               [](Prompts &p) { return optional_text(p.text(nullptr, kTitle, QStringLiteral("Name:"), "Old")); },
               QStringLiteral("<Projects>"), kTitle, QStringLiteral("Name:")},
        AskRow{"text_entered_empty", PromptKind::Text, PromptAnswer::enter(QString()),
               [](Prompts &p) { return optional_text(p.text(nullptr, kTitle, QStringLiteral("Name:"))); },
               QStringLiteral("<>"), kTitle, QStringLiteral("Name:")},
        AskRow{"text_cancelled", PromptKind::Text, PromptAnswer::cancel(),
               [](Prompts &p) { return optional_text(p.text(nullptr, kTitle, QStringLiteral("Name:"))); },
               QStringLiteral("cancelled"), kTitle, QStringLiteral("Name:")},
        AskRow{"item_chosen", PromptKind::Item, PromptAnswer::enter(QStringLiteral("Media")),
               [](Prompts &p) {
                   // The list is fixed, so the scripted "Media" has to be one of its items.
                   return optional_text(p.item(nullptr, kTitle, QStringLiteral("Move to:"),
                                               {QStringLiteral("Work"), QStringLiteral("Media")}));
               },
               QStringLiteral("<Media>"), kTitle, QStringLiteral("Move to:")},
        AskRow{"item_typed_into_an_editable_list", PromptKind::Item, PromptAnswer::enter(QStringLiteral("New")),
               [](Prompts &p) {
                   // The last argument makes the list editable, which lets "New" through although
                   // the list holds just "Work". With a fixed list such an answer is a departure,
                   // as item_not_in_a_fixed_list shows.
                   return optional_text(
                       p.item(nullptr, kTitle, QStringLiteral("Move to:"), {QStringLiteral("Work")}, 0, true));
               },
               QStringLiteral("<New>"), kTitle, QStringLiteral("Move to:")},
        AskRow{"open_file_chosen", PromptKind::OpenFile, PromptAnswer::choose({QStringLiteral("/w/set.kestrune")}),
               [](Prompts &p) { return p.open_file(nullptr, QStringLiteral("Import"), "/w", "*.kestrune"); },
               QStringLiteral("/w/set.kestrune"), QStringLiteral("Import"), QString()},
        AskRow{"open_files_chosen", PromptKind::OpenFiles,
               PromptAnswer::choose({QStringLiteral("/w/a.png"), QStringLiteral("/w/b.png")}),
               [](Prompts &p) { return p.open_files(nullptr, QStringLiteral("Add")).join(u';'); },
               QStringLiteral("/w/a.png;/w/b.png"), QStringLiteral("Add"), QString()},
        AskRow{"save_file_cancelled", PromptKind::SaveFile, PromptAnswer::choose({}),
               [](Prompts &p) { return p.save_file(nullptr, QStringLiteral("Export")); }, QString(),
               QStringLiteral("Export"), QString()},
        AskRow{"folder_chosen", PromptKind::ExistingFolder, PromptAnswer::choose({QStringLiteral("/w/pics")}),
               [](Prompts &p) { return p.existing_folder(nullptr, QStringLiteral("Watch Folder")); },
               QStringLiteral("/w/pics"), QStringLiteral("Watch Folder"), QString()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ScriptedPrompts, RecordsWhatEachKindOfPromptOffered)
{
    test::PromptScript script;
    // expect() can be chained, and the prompts below are asked in the same order in which they are
    // expected here.
    script->expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Yes))
        .expect(PromptKind::Item, PromptAnswer::enter(QStringLiteral("b")))
        .expect(PromptKind::SaveFile, PromptAnswer::choose({QStringLiteral("/w/out.kestrune")}));

    // The default is Cancel while the script presses Yes, so the record can be seen to hold what
    // was offered and not what was answered.
    ui::prompts().question(nullptr, kTitle, kText, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel);
    ui::prompts().item(nullptr, kTitle, QStringLiteral("Pick:"), {QStringLiteral("a"), QStringLiteral("b")}, 1);
    ui::prompts().save_file(nullptr, QStringLiteral("Export"), QStringLiteral("/w"), QStringLiteral("*.kestrune"));

    ASSERT_EQ(script->asked().size(), 3);
    const ui::AskedPrompt &question = script->asked()[0];
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    EXPECT_EQ(question.default_button, QMessageBox::Cancel);
    const ui::AskedPrompt &item = script->asked()[1];
    EXPECT_EQ(item.items, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // The record holds the text of the preselected item, not its index: index 1 of {"a", "b"} is
    // "b".
    EXPECT_EQ(item.initial, QStringLiteral("b"));
    EXPECT_FALSE(item.editable);
    const ui::AskedPrompt &save = script->asked()[2];
    // For a file prompt the same field holds the folder the dialog would start in.
    EXPECT_EQ(save.initial, QStringLiteral("/w"));
    EXPECT_EQ(save.filter, QStringLiteral("*.kestrune"));
}

// Each departure from the script is reported once and answered the safe
// way, so the flow under test does not go on as if the user had agreed.
struct DepartureRow
{
    const char *name;
    // Runs before the prompt is asked and sets up the expectation that the prompt then departs
    // from; it stays empty when nothing is expected.
    std::function<void(ScriptedPrompts &)> script;
    std::function<QString(Prompts &)> ask;
    QString returned;
    QString failure;  // the start of the reported failure
};

void PrintTo(const DepartureRow &row, std::ostream *os)
{
    *os << row.name;
}

class DepartureRows : public ::testing::TestWithParam<DepartureRow>
{
};

TEST_P(DepartureRows, AreReportedAndAnsweredTheSafeWay)
{
    const DepartureRow &row = GetParam();
    Collected collected;
    row.script(collected.prompts);
    QString returned;
    {
        // The override ends with this block. `returned` is declared outside it so that the checks
        // can run once the former service is back.
        ui::ScopedPrompts scope(collected.prompts);
        returned = row.ask(ui::prompts());
    }
    EXPECT_EQ(returned, row.returned);
    // One departure must not be reported twice. All collected failures are added to the message,
    // so an extra one can be read when this fails.
    ASSERT_EQ(collected.failures.size(), 1) << collected.failures.join(u'\n').toStdString();
    EXPECT_TRUE(collected.failures[0].startsWith(row.failure)) << collected.failures[0].toStdString();
    // The prompt is recorded even when the script did not foresee it.
    EXPECT_EQ(collected.prompts.asked().size(), 1);
}

// What counts as the safe way depends on the prompt: the unexpected question answers Cancel, the
// one that offers no Cancel answers its default No, and the text and item prompts come back as
// cancelled.
INSTANTIATE_TEST_SUITE_P(
    Rows, DepartureRows,
    ::testing::Values(
        DepartureRow{"nothing_expected", [](ScriptedPrompts &) {},
                     [](Prompts &p) { return button_text(p.question(nullptr, kTitle, kText, QMessageBox::Yes | QMessageBox::Cancel)); },
                     button_text(QMessageBox::Cancel),
                     QStringLiteral("Unexpected prompt: question \"Remove Fence\": Remove the fence \"Work\"?")},
        DepartureRow{"another_kind_expected",
                     [](ScriptedPrompts &s) { s.expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Ok)); },
                     [](Prompts &p) { return optional_text(p.text(nullptr, kTitle, QStringLiteral("Name:"))); },
                     QStringLiteral("cancelled"), QStringLiteral("Expected a warning prompt, was asked: text")},
        DepartureRow{"button_not_offered",
                     [](ScriptedPrompts &s) { s.expect(PromptKind::Question, PromptAnswer::press(QMessageBox::Save)); },
                     [](Prompts &p) {
                         // The script wants Save, but the box has just Yes and No, so the press
                         // cannot be carried out and No is returned.
                         return button_text(p.question(nullptr, kTitle, kText, QMessageBox::Yes | QMessageBox::No,
                                                       QMessageBox::No));
                     },
                     button_text(QMessageBox::No), QStringLiteral("The script presses a button the box does not offer")},
        DepartureRow{"item_not_in_a_fixed_list",
                     [](ScriptedPrompts &s) { s.expect(PromptKind::Item, PromptAnswer::enter(QStringLiteral("Zed"))); },
                     [](Prompts &p) {
                         // "Zed" is not in the list, and the list is not editable, so the answer
                         // is refused instead of being returned as typed.
                         return optional_text(p.item(nullptr, kTitle, QStringLiteral("Pick:"), {QStringLiteral("A")}));
                     },
                     QStringLiteral("cancelled"), QStringLiteral("The script chooses an item the list does not hold")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ScriptedPrompts, AnExpectedPromptNeverAskedIsReportedAtTheEnd)
{
    // Declared outside the block because the failure is reported when `prompts` is destroyed at
    // its end; the list has to outlive it.
    QStringList failures;
    {
        ScriptedPrompts prompts([&failures](const QString &failure) { failures << failure; });
        // Expectations without an answer: the information box then presses its button by itself.
        prompts.expect(PromptKind::Information).expect(PromptKind::OpenFile);
        // Declared after `prompts` and so destroyed first; the service is restored before the
        // object it pointed to goes away.
        ui::ScopedPrompts scope(prompts);
        ui::prompts().information(nullptr, kTitle, kText);
        // Of the two expected prompts one was asked, which leaves the open file prompt to be
        // reported when the block ends.
        EXPECT_EQ(prompts.pending(), 1);
    }
    EXPECT_EQ(failures, QStringList{QStringLiteral("Expected open file prompt was never asked")});
}

TEST(ScriptedPromptsDeathTest, WithoutAHandlerAnUnexpectedPromptEndsTheProcess)
{
    // In this style gtest starts the test program anew for the death check instead of going on in
    // a forked copy, which would carry over the calling thread alone and could hang on a lock held
    // by another.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The ScriptedPrompts inside has no failure handler. gtest looks for the text below in what
    // the dying process writes to stderr.
    EXPECT_DEATH(
        {
            ScriptedPrompts prompts;
            prompts.warning(nullptr, kTitle, kText, QMessageBox::Ok, QMessageBox::NoButton);
        },
        "Unexpected prompt: warning");
}

// ------------------------------------------------------------- override

TEST(PromptsService, TheQtDialogsUnlessAScopeOverridesThemAndEachScopeRestores)
{
    // The address is kept because the last check asks for the very same object, not just for
    // another QtPrompts.
    Prompts *const qt = &ui::prompts();
    EXPECT_NE(dynamic_cast<ui::QtPrompts *>(qt), nullptr);
    {
        Collected outer;
        // Each scope is declared after the prompts it installs, so it is undone before they are
        // destroyed.
        ui::ScopedPrompts outer_scope(outer.prompts);
        EXPECT_EQ(&ui::prompts(), &outer.prompts);
        {
            Collected inner;
            ui::ScopedPrompts inner_scope(inner.prompts);
            EXPECT_EQ(&ui::prompts(), &inner.prompts);
        }
        // The inner scope puts back what it found, the outer prompts, and not the Qt dialogs;
        // scopes therefore nest like a stack.
        EXPECT_EQ(&ui::prompts(), &outer.prompts);
    }
    EXPECT_EQ(&ui::prompts(), qt);
}

// ------------------------------------------------------------------ Qt

// Runs `act` on the first modal dialog of type T that shows up, once.
template<class T>
class DialogHand : public QObject
{
public:
    // Build the hand before opening the dialog. The call that opens it blocks in an event loop of
    // its own, the timer fires inside that loop, and `act` has to close the dialog or the call
    // never returns.
    explicit DialogHand(std::function<void(T *)> act)
        : m_act(std::move(act))
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The cast gives null for a modal widget of another type, so the hand leaves that one
            // alone and goes on waiting.
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            // A dialog may already be the active modal widget before it is shown; the next tick,
            // 10 ms later, looks again.
            if (!dialog || !dialog->isVisible())
                return;
            // Stopped before acting, so that events handled while `act` runs cannot bring the
            // timer back for a second go.
            m_timer.stop();
            seen = true;
            m_act(dialog);
        });
        // Starting here is early enough and harmless: a timeout is delivered by a running event
        // loop, which the dialog provides.
        m_timer.start();
    }

    // Lets a test tell that the dialog really came up; otherwise values that `act` should have
    // filled in could be compared while still unset.
    bool seen = false;

private:
    std::function<void(T *)> m_act;
    QTimer m_timer;
};

struct QtBoxRow
{
    const char *name;
    std::function<Prompts::Button(Prompts &)> ask;
    QString title;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    // NoButton means that the row makes no claim about the default, and the test then skips that
    // comparison.
    QMessageBox::StandardButton default_button;
};

void PrintTo(const QtBoxRow &row, std::ostream *os)
{
    *os << row.name;
}

class QtBoxRows : public ::testing::TestWithParam<QtBoxRow>
{
};

TEST_P(QtBoxRows, ShowsQtsBoxAsGivenAndReturnsTheButtonPressed)
{
    const QtBoxRow &row = GetParam();
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    // The box does not outlive the call that shows it, so its properties are copied out here and
    // compared afterwards.
    DialogHand<QMessageBox> hand([&](QMessageBox *box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        // defaultButton() is null when none was set; the local then keeps NoButton.
        if (box->defaultButton())
            default_button = box->standardButton(box->defaultButton());
        // The last offered button, so the answer differs from the default.
        QList<QAbstractButton *> offered = box->buttons();
        ASSERT_FALSE(offered.isEmpty());
        QAbstractButton *press = offered.constFirst();
        for (QAbstractButton *button : offered) {
            // Compares enum values, so the layout of the box plays no part. For Save | Discard
            // these are 0x800 and 0x800000: Discard is pressed while the default is Save.
            if (box->standardButton(button) > box->standardButton(press))
                press = button;
        }
        // The click ends the box's event loop, which lets the blocked call below return.
        press->click();
    });

    ui::QtPrompts qt;
    const Prompts::Button pressed = row.ask(qt);

    // Without a box the captured values would still be the initial ones, so nothing further is
    // compared.
    ASSERT_TRUE(hand.seen);
    EXPECT_EQ(title, row.title);
    EXPECT_EQ(text, kText);
    EXPECT_EQ(icon, row.icon);
    EXPECT_EQ(buttons, row.buttons);
    if (row.default_button != QMessageBox::NoButton) {
        EXPECT_EQ(default_button, row.default_button);
    }
    int highest = 0;
    // Works out from the row which button the hand pressed. The loop passes the flags from low to
    // high and the last one found wins: for Save | Discard it stops over 0x800 first and ends with
    // 0x800000.
    for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        highest = row.buttons.testFlag(QMessageBox::StandardButton(bit)) ? bit : highest;
    EXPECT_EQ(pressed, QMessageBox::StandardButton(highest));
}

// The information and critical rows pass no buttons and expect a lone Ok, which checks the
// defaults of those calls.
INSTANTIATE_TEST_SUITE_P(
    Rows, QtBoxRows,
    ::testing::Values(
        QtBoxRow{"information", [](Prompts &p) { return p.information(nullptr, kTitle, kText); }, kTitle,
                 QMessageBox::Information, QMessageBox::Ok, QMessageBox::NoButton},
        QtBoxRow{"warning_with_buttons",
                 [](Prompts &p) {
                     return p.warning(nullptr, kTitle, kText, QMessageBox::Save | QMessageBox::Discard,
                                      QMessageBox::Save);
                 },
                 kTitle, QMessageBox::Warning, QMessageBox::Save | QMessageBox::Discard, QMessageBox::Save},
        QtBoxRow{"critical", [](Prompts &p) { return p.critical(nullptr, kTitle, kText); }, kTitle,
                 QMessageBox::Critical, QMessageBox::Ok, QMessageBox::NoButton},
        QtBoxRow{"question_default_no",
                 [](Prompts &p) {
                     return p.question(nullptr, kTitle, kText, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
                 },
                 kTitle, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(QtPrompts, InputDialogsGiveTheTextOrNothingWhenCancelled)
{
    ui::QtPrompts qt;
    {
        QString label;
        DialogHand<QInputDialog> hand([&](QInputDialog *dialog) {
            label = dialog->labelText();
            // Read before the text is replaced, so this checks the initial text that was passed
            // in.
            EXPECT_EQ(dialog->textValue(), QStringLiteral("Old"));
            dialog->setTextValue(QStringLiteral("New name"));
            dialog->accept();
        });
        // The call returns once the hand has accepted the dialog, so `label` is set by the time
        // the next line reads it.
        EXPECT_EQ(qt.text(nullptr, kTitle, QStringLiteral("Name:"), QStringLiteral("Old")), QStringLiteral("New name"));
        EXPECT_EQ(label, QStringLiteral("Name:"));
    }
    {
        DialogHand<QInputDialog> hand([](QInputDialog *dialog) { dialog->reject(); });
        // Cancelling gives nullopt and not an empty string, although the initial text was empty
        // too.
        EXPECT_EQ(qt.text(nullptr, kTitle, QStringLiteral("Name:"), QString()), std::nullopt);
    }
    {
        DialogHand<QInputDialog> hand([](QInputDialog *dialog) {
            EXPECT_EQ(dialog->comboBoxItems(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
            // Index 1 preselects "b". The dialog is accepted unchanged, so the result below is
            // that same item.
            EXPECT_EQ(dialog->textValue(), QStringLiteral("b"));
            dialog->accept();
        });
        EXPECT_EQ(qt.item(nullptr, kTitle, QStringLiteral("Pick:"), {QStringLiteral("a"), QStringLiteral("b")}, 1,
                          false),
                  QStringLiteral("b"));
    }
}

TEST(QtPrompts, FolderPickerGivesTheChosenFolderOrNothing)
{
    const QString folder = test::makeTempDir(QStringLiteral("picker"));
    ui::QtPrompts qt;
    {
        DialogHand<QFileDialog> hand([](QFileDialog *dialog) { dialog->reject(); });
        // This call has no optional result; a cancelled picker gives an empty string, not the
        // folder it started in.
        EXPECT_EQ(qt.existing_folder(nullptr, QStringLiteral("Watch Folder"), folder), QString());
        EXPECT_TRUE(hand.seen);
    }
    {
        QString caption;
        DialogHand<QFileDialog> hand([&](QFileDialog *dialog) {
            caption = dialog->windowTitle();
            // QFileDialog hides its accept(); the dialog's own runs it.
            static_cast<QDialog *>(dialog)->accept();
        });
        // Nothing is selected before accepting, so the picker returns the folder it was opened on.
        EXPECT_EQ(qt.existing_folder(nullptr, QStringLiteral("Watch Folder"), folder), folder);
        EXPECT_EQ(caption, QStringLiteral("Watch Folder"));
    }
}

// ---------------------------------------------------- boxes with own buttons

const QList<ui::PromptChoice> kOwn{{QStringLiteral("Locate\u2026"), QMessageBox::ActionRole},
                                   {QStringLiteral("Remove icon"), QMessageBox::DestructiveRole}};

QString choice_text(const ui::ChoiceAnswer &answer)
{
    // Tested for presence and not for its value, since index 0 is a valid choice. An own button
    // goes first; the standard button matters when there is none.
    if (answer.choice)
        return QStringLiteral("own %1").arg(*answer.choice);
    if (answer.button != QMessageBox::NoButton)
        return QStringLiteral("standard ") + button_text(answer.button);
    return QStringLiteral("none");
}

struct ChoiceRow
{
    const char *name;
    PromptAnswer answer;
    QMessageBox::StandardButtons buttons;
    QString returned;
    QString failure;  // the start of the one failure reported, or empty
};

void PrintTo(const ChoiceRow &row, std::ostream *os)
{
    *os << row.name;
}

class ScriptedChoiceRows : public ::testing::TestWithParam<ChoiceRow>
{
};

TEST_P(ScriptedChoiceRows, AnswerAsScriptedOrTheWayEscWould)
{
    const ChoiceRow &row = GetParam();
    Collected collected;
    collected.prompts.expect(PromptKind::Choice, row.answer);
    ui::ChoiceAnswer answer;
    {
        ui::ScopedPrompts scope(collected.prompts);
        answer = ui::prompts().choice(nullptr, QMessageBox::Warning, kTitle, kText, kOwn, row.buttons);
    }
    EXPECT_EQ(choice_text(answer), row.returned);
    // An empty text cannot go through startsWith(), which it would always pass; it means that no
    // failure at all may be reported.
    if (row.failure.isEmpty()) {
        EXPECT_EQ(collected.failures, QStringList());
    } else {
        ASSERT_EQ(collected.failures.size(), 1);
        EXPECT_TRUE(collected.failures[0].startsWith(row.failure)) << collected.failures[0].toStdString();
    }
    ASSERT_EQ(collected.prompts.asked().size(), 1);
    const ui::AskedPrompt &asked = collected.prompts.asked()[0];
    EXPECT_EQ(asked.icon, QMessageBox::Warning);
    // The record keeps each own button as its text, a bar and the number of its role, in the order
    // in which they were offered.
    EXPECT_EQ(asked.choices, (QStringList{QStringLiteral("Locate\u2026|%1").arg(int(QMessageBox::ActionRole)),
                                          QStringLiteral("Remove icon|%1").arg(int(QMessageBox::DestructiveRole))}));
}

// kOwn holds the indexes 0 and 1, so pick(2) is the first one past the end. The fallback is Cancel
// where the box offers it and no answer where it does not, with or without a failure to report.
INSTANTIATE_TEST_SUITE_P(
    Rows, ScriptedChoiceRows,
    ::testing::Values(
        ChoiceRow{"own_button", PromptAnswer::pick(1), QMessageBox::Cancel, QStringLiteral("own 1"), QString()},
        ChoiceRow{"standard_button", PromptAnswer::press(QMessageBox::Cancel), QMessageBox::Cancel,
                  QStringLiteral("standard ") + button_text(QMessageBox::Cancel), QString()},
        ChoiceRow{"no_answer_is_esc_on_cancel", PromptAnswer{}, QMessageBox::Cancel,
                  QStringLiteral("standard ") + button_text(QMessageBox::Cancel), QString()},
        ChoiceRow{"no_answer_without_cancel_is_none", PromptAnswer{}, QMessageBox::NoButton, QStringLiteral("none"),
                  QString()},
        ChoiceRow{"own_button_out_of_range", PromptAnswer::pick(2), QMessageBox::Cancel,
                  QStringLiteral("standard ") + button_text(QMessageBox::Cancel),
                  QStringLiteral("The script presses a button the box does not offer")},
        ChoiceRow{"standard_button_not_offered", PromptAnswer::press(QMessageBox::Yes), QMessageBox::NoButton,
                  QStringLiteral("none"), QStringLiteral("The script presses a button the box does not offer")}),
    [](const auto &info) { return std::string(info.param.name); });

struct QtChoiceRow
{
    const char *name;
    // Two values match no button text: "second" selects the twin with the destructive role, and
    // "-" selects nothing, so that Esc is sent.
    QString press;  // the text of the button clicked
    QString returned;
};

void PrintTo(const QtChoiceRow &row, std::ostream *os)
{
    *os << row.name;
}

class QtChoiceRows : public ::testing::TestWithParam<QtChoiceRow>
{
};

// Two own buttons with one text: only identity tells them apart.
TEST_P(QtChoiceRows, ShowPlainTextAndAnswerByTheButtonsIdentity)
{
    const QtChoiceRow &row = GetParam();
    const QList<ui::PromptChoice> twins{{QStringLiteral("Same"), QMessageBox::ActionRole},
                                        {QStringLiteral("Same"), QMessageBox::DestructiveRole}};
    // Starts as AutoText, so the PlainText expected below can have come from the box alone.
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    DialogHand<QMessageBox> hand([&](QMessageBox *box) {
        format = box->textFormat();
        text = box->text();
        for (QAbstractButton *button : box->buttons()) {
            const bool destructive = box->buttonRole(button) == QMessageBox::DestructiveRole;
            // The first twin has the other role, so it is passed over for "second"; its text,
            // "Same", would not tell it from the one wanted.
            if (button->text() == row.press || (row.press == QLatin1String("second") && destructive)) {
                button->click();
                // The box is answered by the click; going on would reach the key press below.
                return;
            }
        }
        // Reached when no button matched. sendEvent() delivers at once and does not take
        // ownership, so the event can live on the stack.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &escape);
    });
    ui::QtPrompts qt;
    // The text looks like markup on purpose: it must come through unchanged and be shown as plain
    // text instead of in bold.
    const ui::ChoiceAnswer answer = qt.choice(nullptr, QMessageBox::Warning, kTitle, QStringLiteral("<b>x</b>"),
                                              twins, QMessageBox::Cancel);
    ASSERT_TRUE(hand.seen);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(text, QStringLiteral("<b>x</b>"));
    EXPECT_EQ(choice_text(answer), row.returned);
}

// Esc and a click on Cancel give the same answer, because Cancel is the button Qt ties to Esc
// here.
INSTANTIATE_TEST_SUITE_P(
    Rows, QtChoiceRows,
    ::testing::Values(QtChoiceRow{"second_of_two_twins", QStringLiteral("second"), QStringLiteral("own 1")},
                      QtChoiceRow{"cancel", QStringLiteral("Cancel"), QStringLiteral("standard ")
                                                                          + button_text(QMessageBox::Cancel)},
                      QtChoiceRow{"esc", QStringLiteral("-"),
                                  QStringLiteral("standard ") + button_text(QMessageBox::Cancel)}),
    [](const auto &info) { return std::string(info.param.name); });

// A box whose parent widget is moved elsewhere or destroyed while it is
// open closes without an answer, and is not deleted a second time.
TEST(QtPrompts, AChoiceBoxGoesWithoutAnAnswerWhenItsParentLeaves)
{
    for (const bool destroy : {false, true}) {
        QWidget window;
        // A child of `window`, so that there is a parent to be taken away from in the first pass,
        // where it is moved and not destroyed.
        auto *parent = new QWidget(&window);
        // Turns null by itself when the widget is deleted, so it never dangles in the pass that
        // destroys the parent.
        QPointer<QWidget> watched(parent);
        DialogHand<QMessageBox> hand([&](QMessageBox *) {
            // Runs inside the event loop of the open box, so the parent leaves while choice() is
            // still waiting for an answer.
            if (destroy)
                delete parent;
            else
                parent->setParent(nullptr);
        });
        ui::QtPrompts qt;
        const ui::ChoiceAnswer answer = qt.choice(parent, QMessageBox::Warning, kTitle, kText, kOwn,
                                                  QMessageBox::Cancel);
        ASSERT_TRUE(hand.seen);
        // The box offers Cancel, yet the answer is "none": losing the parent is not treated like
        // Esc, which would have given the standard button.
        EXPECT_EQ(choice_text(answer), QStringLiteral("none")) << (destroy ? "destroyed" : "moved");
        // After setParent(nullptr) `window` no longer owns the widget, so the test deletes it. In
        // the other pass it is already gone.
        if (!destroy)
            delete watched.data();
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
