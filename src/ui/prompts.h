#pragma once

// Every modal question the program asks (message boxes, input dialogs, file
// and folder pickers) goes through one Prompts service. The program installs
// the Qt implementation; a test swaps in a scripted one for a scope, so a
// flow that asks the user something runs to its end without a screen.
//
// Prompts are asked on the GUI thread only, and so is the service swapped.

#include <QColor>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace kestrune::ui {

enum class PromptKind {
    Information,
    Warning,
    Critical,
    Question,
    Text,
    Item,
    OpenFile,
    OpenFiles,
    SaveFile,
    ExistingFolder,
    Choice,
    Color,
};

// The kind's name as tests and log lines show it ("question", "open file").
QString prompt_kind_name(PromptKind kind);

// A button of a message box beyond the standard ones: its text and the
// role that places it among the others.
struct PromptChoice
{
    QString text;
    QMessageBox::ButtonRole role = QMessageBox::ActionRole;
};

// Which button closed a box with buttons of its own: the index of one of
// its own buttons, or else a standard button. Neither when the box closed
// with no button (Esc without a Cancel, or its parent widget went away).
struct ChoiceAnswer
{
    std::optional<int> choice{};
    QMessageBox::StandardButton button = QMessageBox::NoButton;

    bool operator==(const ChoiceAnswer &) const = default;
};

class Prompts
{
public:
    using Button = QMessageBox::StandardButton;
    using Buttons = QMessageBox::StandardButtons;

    virtual ~Prompts();

    // Message boxes; each returns the button that closed it. The defaults
    // are those of QMessageBox's own static functions.
    virtual Button information(QWidget *parent, const QString &title, const QString &text,
                               Buttons buttons = QMessageBox::Ok, Button default_button = QMessageBox::NoButton) = 0;
    virtual Button warning(QWidget *parent, const QString &title, const QString &text,
                           Buttons buttons = QMessageBox::Ok, Button default_button = QMessageBox::NoButton) = 0;
    virtual Button critical(QWidget *parent, const QString &title, const QString &text,
                            Buttons buttons = QMessageBox::Ok, Button default_button = QMessageBox::NoButton) = 0;
    virtual Button question(QWidget *parent, const QString &title, const QString &text,
                            Buttons buttons = Buttons(QMessageBox::Yes | QMessageBox::No),
                            Button default_button = QMessageBox::NoButton) = 0;

    // A message box with buttons of its own (in the given order, placed by
    // their roles) beside the standard `buttons`. The text is shown as
    // plain text, never as markup: it often holds names and paths. The box
    // closes with no answer when its parent widget is destroyed or moved
    // to another parent while it is open, since what it asked about is gone.
    virtual ChoiceAnswer choice(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                                const QList<PromptChoice> &choices,
                                Buttons buttons = QMessageBox::NoButton) = 0;

    // Input dialogs; nothing when the user cancelled.
    virtual std::optional<QString> text(QWidget *parent, const QString &title, const QString &label,
                                        const QString &initial = QString()) = 0;
    virtual std::optional<QString> item(QWidget *parent, const QString &title, const QString &label,
                                        const QStringList &items, int current = 0, bool editable = false) = 0;

    // File and folder pickers; an empty answer when the user cancelled.
    // With `keep_links` a picked symbolic link is answered as the link
    // itself, not as what it points at.
    virtual QString open_file(QWidget *parent, const QString &caption, const QString &directory = QString(),
                              const QString &filter = QString(), bool keep_links = false) = 0;
    virtual QStringList open_files(QWidget *parent, const QString &caption, const QString &directory = QString(),
                                   const QString &filter = QString(), bool keep_links = false) = 0;
    virtual QString save_file(QWidget *parent, const QString &caption, const QString &directory = QString(),
                              const QString &filter = QString()) = 0;
    virtual QString existing_folder(QWidget *parent, const QString &caption,
                                    const QString &directory = QString()) = 0;
    // A colour picker without an alpha channel; an invalid colour when the
    // user cancelled. Services that ask no colours need not offer one: the
    // default answers as a cancel.
    virtual QColor color(QWidget *parent, const QColor &initial, const QString &title);
};

// Qt's own dialogs, called exactly as the program called them before the
// service existed; the application-wide message-box polish styles them.
class QtPrompts final : public Prompts
{
public:
    Button information(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                       Button default_button) override;
    Button warning(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                   Button default_button) override;
    Button critical(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                    Button default_button) override;
    Button question(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                    Button default_button) override;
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
    QColor color(QWidget *parent, const QColor &initial, const QString &title) override;
};

// The process-wide service: the Qt dialogs unless a ScopedPrompts is alive.
Prompts &prompts();

// Puts `replacement` in place of the process-wide service for its own
// lifetime and restores what was there before. Overrides nest; they must end
// in the reverse order of their start, as scopes do.
class ScopedPrompts
{
public:
    explicit ScopedPrompts(Prompts &replacement);
    ~ScopedPrompts();

    ScopedPrompts(const ScopedPrompts &) = delete;
    ScopedPrompts &operator=(const ScopedPrompts &) = delete;

private:
    Prompts *m_previous;
};

} // namespace kestrune::ui

namespace kestrune::ui {

// `text` in the form that message boxes and input-dialog labels show
// exactly as written. Both guess rich text from the content, so a file or
// folder name such as "<b>x</b>" would otherwise be shown as markup; the
// result is escaped rich text that keeps line breaks and runs of spaces.
QString plain_prompt_text(const QString &text);

// The name filter of a file picker that offers every file. "*.*" names
// only files with a dot in the name, which on Linux leaves out many (a
// Makefile, a script, a README); there the filter is "*".
QString all_files_filter();

} // namespace kestrune::ui
