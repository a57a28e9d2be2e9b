#pragma once

// Prompts that a test scripts: a queue of the prompts it expects, in order,
// each with the answer to give, and a record of every prompt asked. A prompt
// the script did not expect (none left, or another kind than the next one)
// is reported through the failure handler and answered the safe way: Cancel
// on a box that offers it (else its default button), nothing from an input
// dialog or a picker. A scripted answer no user could give (a button the box
// does not offer, an item a fixed list does not hold) is reported too, and
// so is an expected prompt still unasked when the script is destroyed.

#include "ui/prompts.h"

#include <QList>

#include <functional>

namespace kestrune::ui {

// What the scripted user does with one prompt.
struct PromptAnswer
{
    // Message boxes: the button pressed. NoButton presses the box's default
    // button; when it names none, its first accepting button (Ok, Save,
    // Yes, ...), else its first button.
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    // Input dialogs: the text typed or the item chosen; nothing cancels.
    std::optional<QString> text;
    // Pickers: the paths chosen; none cancels.
    QStringList paths;
    // Boxes with buttons of their own: the index of the one pressed.
    std::optional<int> choice;

    static PromptAnswer press(QMessageBox::StandardButton button);
    static PromptAnswer enter(const QString &text);
    static PromptAnswer choose(const QStringList &paths);
    // Presses the box's own button at `index`.
    static PromptAnswer pick(int index);
    // Cancel on a box, nothing typed or chosen elsewhere.
    static PromptAnswer cancel();
};

// One prompt as it was asked.
struct AskedPrompt
{
    PromptKind kind = PromptKind::Information;
    QString title{};  // the window title or the picker's caption
    QString text{};   // the box text or the input dialog's label
    QMessageBox::StandardButtons buttons{};
    QMessageBox::StandardButton default_button = QMessageBox::NoButton;
    QStringList items{};    // the item choice's items
    bool editable = false;  // whether the item choice takes any text
    QString initial{};      // the initial text or current item, the picker's folder
    QString filter{};       // the picker's name filter
    QMessageBox::Icon icon = QMessageBox::NoIcon;  // a choice box's symbol
    QStringList choices{};  // a choice box's own buttons, "text|role number"
    bool keep_links = false; // whether a picked link is answered as itself
};

class ScriptedPrompts final : public Prompts
{
public:
    using FailureHandler = std::function<void(const QString &failure)>;

    // Without a handler a failure ends the process with the failure text:
    // a test that forgot to pass one must not pass by a silent cancel.
    explicit ScriptedPrompts(FailureHandler on_failure = {});
    ~ScriptedPrompts() override;

    ScriptedPrompts(const ScriptedPrompts &) = delete;
    ScriptedPrompts &operator=(const ScriptedPrompts &) = delete;

    // Expects the next prompt to be of `kind`, answered with `answer`.
    ScriptedPrompts &expect(PromptKind kind, PromptAnswer answer = {});

    // Every prompt asked so far, expected or not, in order.
    const QList<AskedPrompt> &asked() const;
    // Expected prompts not asked yet.
    qsizetype pending() const;

    Button information(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                       Button default_button) override;
    Button warning(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                   Button default_button) override;
    Button critical(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                    Button default_button) override;
    Button question(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                    Button default_button) override;
    // A scripted choice presses one of the box's own buttons or a standard
    // one it offers; an answer naming neither closes the box as Esc does:
    // Cancel when offered, else no answer.
    ChoiceAnswer choice(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                        const QList<PromptChoice> &choices, Buttons buttons) override;
    std::optional<QString> text(QWidget *parent, const QString &title, const QString &label,
                                const QString &initial) override;
    std::optional<QString> item(QWidget *parent, const QString &title, const QString &label,
                                const QStringList &items, int current, bool editable) override;
    QString open_file(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
                      bool keep_links) override;
    QStringList open_files(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
                           bool keep_links) override;
    QString save_file(QWidget *parent, const QString &caption, const QString &directory,
                      const QString &filter) override;
    QString existing_folder(QWidget *parent, const QString &caption, const QString &directory) override;
    // The scripted text is the colour chosen (any form QColor reads); no
    // text cancels. The starting colour is recorded as the initial text.
    QColor color(QWidget *parent, const QColor &initial, const QString &title) override;

private:
    struct Expected
    {
        PromptKind kind;
        PromptAnswer answer;
    };

    // Records the prompt and takes the answer scripted for it; nothing when
    // it was not expected (already reported).
    std::optional<PromptAnswer> take(AskedPrompt prompt);
    Button box(AskedPrompt prompt);
    std::optional<QString> input(AskedPrompt prompt);
    QStringList picked(AskedPrompt prompt);
    void fail(const QString &failure);

    FailureHandler m_onFailure;
    QList<Expected> m_script;
    QList<AskedPrompt> m_asked;
};

} // namespace kestrune::ui
