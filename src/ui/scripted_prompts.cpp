/*
 * Plays the user's part for code that asks through the Prompts interface, so no dialog opens. Each
 * override packs its arguments into an AskedPrompt and hands it on: message boxes to box(), text,
 * item and colour dialogs to input(), pickers to picked(), while choice() does its own checks. All
 * four go through take(), which logs the prompt in m_asked and removes the head of m_script when
 * the kinds match. Answers must be queued with expect() before the code under test asks, and in
 * the order it will ask. fail() returns when a handler is set, so its callers still have to
 * produce an answer.
 */
#include "ui/scripted_prompts.h"

#include <QtGlobal>

#include <utility>

namespace kestrune::ui {

namespace {

// The button Enter presses on a box that names no default: as QMessageBox
// does, the first one that accepts (Ok, Save, Yes, Retry, ...), else the
// first one offered, in the order of the standard buttons.
QMessageBox::StandardButton default_of(QMessageBox::StandardButtons buttons)
{
    const QMessageBox::StandardButtons accepting = QMessageBox::Ok | QMessageBox::Save | QMessageBox::Open
                                                   | QMessageBox::SaveAll | QMessageBox::Retry | QMessageBox::Ignore
                                                   | QMessageBox::Yes | QMessageBox::YesToAll;
    QMessageBox::StandardButton first = QMessageBox::NoButton;
    // Standard buttons are single bits, so shifting visits them in ascending value. With No and
    // Retry offered, No is met first and only remembered, then Retry accepts and is returned. With
    // Close and Cancel nothing accepts, so Close, the lower bit, is the result.
    for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
        const auto button = QMessageBox::StandardButton(bit);
        if (!buttons.testFlag(button))
            continue;
        if (accepting.testFlag(button))
            return button;
        if (first == QMessageBox::NoButton)
            first = button;
    }
    return first;
}

QString describe(const AskedPrompt &prompt)
{
    // One arg() call with three strings fills the places in a single pass, so a title that itself
    // holds "%3" is not replaced by the text.
    return QStringLiteral("%1 \"%2\": %3").arg(prompt_kind_name(prompt.kind), prompt.title, prompt.text);
}

} // namespace

PromptAnswer PromptAnswer::press(QMessageBox::StandardButton button)
{
    PromptAnswer answer;
    answer.button = button;
    return answer;
}

// An empty string is still an answer: input() tells a set text from an unset one, so enter("")
// confirms an empty field and does not cancel.
PromptAnswer PromptAnswer::enter(const QString &text)
{
    PromptAnswer answer;
    answer.text = text;
    return answer;
}

PromptAnswer PromptAnswer::choose(const QStringList &paths)
{
    PromptAnswer answer;
    answer.paths = paths;
    return answer;
}

// The index is checked only in choice(), since the number of buttons is not known until the box is
// asked.
PromptAnswer PromptAnswer::pick(int index)
{
    PromptAnswer answer;
    answer.choice = index;
    return answer;
}

// One value serves all kinds of prompt because each reads its own field: boxes see the Cancel
// button, input() finds no text and picked() finds no paths. On a box without Cancel it is
// reported as a button not offered.
PromptAnswer PromptAnswer::cancel()
{
    return PromptAnswer::press(QMessageBox::Cancel);
}

ScriptedPrompts::ScriptedPrompts(FailureHandler on_failure)
    : m_onFailure(std::move(on_failure))
{
}

// Entries left in m_script are reported one by one in script order. A handler has to outlive this
// object, and must not throw from here, as destructors are noexcept.
ScriptedPrompts::~ScriptedPrompts()
{
    for (const Expected &expected : std::as_const(m_script))
        fail(QStringLiteral("Expected %1 prompt was never asked").arg(prompt_kind_name(expected.kind)));
}

// Appends at the back while take() removes from the front. Returning the object lets a test chain
// its expectations in the order they will be asked.
ScriptedPrompts &ScriptedPrompts::expect(PromptKind kind, PromptAnswer answer)
{
    m_script.append({kind, std::move(answer)});
    return *this;
}

// The reference is to the live list, so it also shows prompts asked later. A reference to a single
// entry may not survive the next prompt, which can move the list's storage.
const QList<AskedPrompt> &ScriptedPrompts::asked() const
{
    return m_asked;
}

qsizetype ScriptedPrompts::pending() const
{
    return m_script.size();
}

void ScriptedPrompts::fail(const QString &failure)
{
    // qFatal does not return, so the fallback answers in the callers matter only when a handler is
    // set. The "%s" keeps percent signs in a prompt's text from being read as format directives.
    if (m_onFailure)
        m_onFailure(failure);
    else
        qFatal("%s", qPrintable(failure));
}

std::optional<PromptAnswer> ScriptedPrompts::take(AskedPrompt prompt)
{
    // Recorded before any check, so that asked() also holds the prompts that fail below.
    m_asked.append(prompt);
    if (m_script.isEmpty()) {
        fail(QStringLiteral("Unexpected prompt: ") + describe(prompt));
        return std::nullopt;
    }
    // On a mismatch the entry stays at the head of the script. With Warning then Text expected, a
    // Question is reported and both entries remain, so a Warning asked next still gets its answer.
    if (m_script.constFirst().kind != prompt.kind) {
        fail(QStringLiteral("Expected a %1 prompt, was asked: %2")
                 .arg(prompt_kind_name(m_script.constFirst().kind), describe(prompt)));
        return std::nullopt;
    }
    return m_script.takeFirst().answer;
}

// Settles a message box with standard buttons. The result is the scripted button if offered,
// otherwise the fallback, except that an unexpected prompt prefers Cancel.
Prompts::Button ScriptedPrompts::box(AskedPrompt prompt)
{
    const Buttons offered = prompt.buttons;
    const Button fallback = prompt.default_button != QMessageBox::NoButton ? prompt.default_button
                                                                            : default_of(offered);
    // Described now because take() is given the prompt by move, and the text is needed if the
    // scripted button turns out not to be offered.
    const QString what = describe(prompt);
    const std::optional<PromptAnswer> answer = take(std::move(prompt));
    if (!answer)
        return offered.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : fallback;
    if (answer->button == QMessageBox::NoButton)
        return fallback;
    if (!offered.testFlag(answer->button)) {
        fail(QStringLiteral("The script presses a button the box does not offer: ") + what);
        return fallback;
    }
    return answer->button;
}

// Shared by text(), item() and color(). The prompt is copied into take() because its kind, items
// and description are still needed afterwards.
std::optional<QString> ScriptedPrompts::input(AskedPrompt prompt)
{
    const std::optional<PromptAnswer> answer = take(prompt);
    if (!answer || !answer->text)
        return std::nullopt;
    // A fixed list offers nothing but its items; a test that picks another
    // would pass on an answer no user could give.
    if (prompt.kind == PromptKind::Item && !prompt.items.contains(*answer->text) && !prompt.editable) {
        fail(QStringLiteral("The script chooses an item the list does not hold: ") + describe(prompt));
        return std::nullopt;
    }
    return answer->text;
}

// Returns an empty list both for an unexpected prompt and for an answer without paths, so either
// looks like a cancelled picker to the caller.
QStringList ScriptedPrompts::picked(AskedPrompt prompt)
{
    const std::optional<PromptAnswer> answer = take(std::move(prompt));
    return answer ? answer->paths : QStringList();
}

Prompts::Button ScriptedPrompts::information(QWidget *, const QString &title, const QString &text, Buttons buttons,
                                             Button default_button)
{
    return box({.kind = PromptKind::Information, .title = title, .text = text, .buttons = buttons,
                .default_button = default_button});
}

Prompts::Button ScriptedPrompts::warning(QWidget *, const QString &title, const QString &text, Buttons buttons,
                                         Button default_button)
{
    return box({.kind = PromptKind::Warning, .title = title, .text = text, .buttons = buttons,
                .default_button = default_button});
}

Prompts::Button ScriptedPrompts::critical(QWidget *, const QString &title, const QString &text, Buttons buttons,
                                          Button default_button)
{
    return box({.kind = PromptKind::Critical, .title = title, .text = text, .buttons = buttons,
                .default_button = default_button});
}

Prompts::Button ScriptedPrompts::question(QWidget *, const QString &title, const QString &text, Buttons buttons,
                                          Button default_button)
{
    return box({.kind = PromptKind::Question, .title = title, .text = text, .buttons = buttons,
                .default_button = default_button});
}

// Unlike box(), an answer that names nothing does not press a default button here; it gives the
// escaped answer.
ChoiceAnswer ScriptedPrompts::choice(QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text,
                                     const QList<PromptChoice> &choices, Buttons buttons)
{
    AskedPrompt prompt{.kind = PromptKind::Choice, .title = title, .text = text, .buttons = buttons, .icon = icon};
    for (const PromptChoice &entry : choices)
        prompt.choices << QStringLiteral("%1|%2").arg(entry.text).arg(int(entry.role));
    const QString what = describe(prompt);
    ChoiceAnswer escaped;
    if (buttons.testFlag(QMessageBox::Cancel))
        escaped.button = QMessageBox::Cancel;
    const std::optional<PromptAnswer> answer = take(std::move(prompt));
    if (!answer)
        return escaped;
    // An index wins over a button when an answer carries both. With three choices, 0 to 2 are
    // valid, while -1 and 3 are reported and end as an escape.
    if (answer->choice) {
        if (*answer->choice < 0 || *answer->choice >= choices.size()) {
            fail(QStringLiteral("The script presses a button the box does not offer: ") + what);
            return escaped;
        }
        return {.choice = answer->choice};
    }
    if (answer->button == QMessageBox::NoButton)
        return escaped;
    if (!buttons.testFlag(answer->button)) {
        fail(QStringLiteral("The script presses a button the box does not offer: ") + what);
        return escaped;
    }
    return {.button = answer->button};
}

// The initial text is only recorded. To accept it unchanged, a script must enter the same text, as
// an answer without text cancels.
std::optional<QString> ScriptedPrompts::text(QWidget *, const QString &title, const QString &label,
                                             const QString &initial)
{
    return input({.kind = PromptKind::Text, .title = title, .text = label, .initial = initial});
}

std::optional<QString> ScriptedPrompts::item(QWidget *, const QString &title, const QString &label,
                                             const QStringList &items, int current, bool editable)
{
    // value() yields an empty string when current is outside the list, so an index such as -1 is
    // recorded as no initial item.
    return input({.kind = PromptKind::Item, .title = title, .text = label, .items = items, .editable = editable,
                  .initial = items.value(current)});
}

QString ScriptedPrompts::open_file(QWidget *, const QString &caption, const QString &directory,
                                   const QString &filter, bool keep_links)
{
    // value(0) takes the first scripted path, or an empty string when there is none.
    return picked({.kind = PromptKind::OpenFile, .title = caption, .initial = directory, .filter = filter,
                   .keep_links = keep_links})
        .value(0);
}

QStringList ScriptedPrompts::open_files(QWidget *, const QString &caption, const QString &directory,
                                        const QString &filter, bool keep_links)
{
    return picked({.kind = PromptKind::OpenFiles, .title = caption, .initial = directory, .filter = filter,
                   .keep_links = keep_links});
}

QString ScriptedPrompts::save_file(QWidget *, const QString &caption, const QString &directory,
                                   const QString &filter)
{
    return picked({.kind = PromptKind::SaveFile, .title = caption, .initial = directory, .filter = filter}).value(0);
}

QString ScriptedPrompts::existing_folder(QWidget *, const QString &caption, const QString &directory)
{
    return picked({.kind = PromptKind::ExistingFolder, .title = caption, .initial = directory}).value(0);
}

QColor ScriptedPrompts::color(QWidget *, const QColor &initial, const QString &title)
{
    // An invalid colour is recorded as an empty string, because its name() would be "#000000" and
    // look like a real black.
    const std::optional<QString> chosen =
        input({.kind = PromptKind::Color, .title = title, .initial = initial.isValid() ? initial.name() : QString()});
    return chosen ? QColor::fromString(*chosen) : QColor();
}

} // namespace kestrune::ui
