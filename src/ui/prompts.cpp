#include "ui/prompts.h"

#include "base/profile.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace kestrune::ui {

namespace {

QFileDialog::Options picker_options(bool keep_links)
{
    return keep_links ? QFileDialog::DontResolveSymlinks : QFileDialog::Options();
}

Prompts *&installed()
{
    static Prompts *current = nullptr;
    return current;
}

QtPrompts &qt_prompts()
{
    static QtPrompts instance;
    return instance;
}

std::optional<QString> accepted(bool ok, const QString &answer)
{
    if (!ok)
        return std::nullopt;
    return answer;
}

// Notices that the widget a box was asked for has been moved to another
// parent (a reload detaches the widgets it replaces) and closes the box
// without an answer. Removed with itself when it goes out of scope.
class ParentWatch final : public QObject
{
public:
    ParentWatch(QWidget *parent, QMessageBox *box)
        : m_box(box)
    {
        if (parent)
            parent->installEventFilter(this);
    }

    bool parent_left() const { return m_parent_left; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ParentChange && !m_parent_left) {
            m_parent_left = true;
            if (m_box)
                m_box->reject();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QMessageBox> m_box;
    bool m_parent_left = false;
};

} // namespace

QString prompt_kind_name(PromptKind kind)
{
    switch (kind) {
    case PromptKind::Information:
        return QStringLiteral("information");
    case PromptKind::Warning:
        return QStringLiteral("warning");
    case PromptKind::Critical:
        return QStringLiteral("critical");
    case PromptKind::Question:
        return QStringLiteral("question");
    case PromptKind::Text:
        return QStringLiteral("text");
    case PromptKind::Item:
        return QStringLiteral("item");
    case PromptKind::OpenFile:
        return QStringLiteral("open file");
    case PromptKind::OpenFiles:
        return QStringLiteral("open files");
    case PromptKind::SaveFile:
        return QStringLiteral("save file");
    case PromptKind::ExistingFolder:
        return QStringLiteral("existing folder");
    case PromptKind::Choice:
        return QStringLiteral("choice");
    case PromptKind::Color:
        return QStringLiteral("color");
    }
    return QStringLiteral("unknown");
}

Prompts::~Prompts() = default;

Prompts::Button QtPrompts::information(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                                       Button default_button)
{
    return QMessageBox::information(parent, title, text, buttons, default_button);
}

Prompts::Button QtPrompts::warning(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                                   Button default_button)
{
    return QMessageBox::warning(parent, title, text, buttons, default_button);
}

Prompts::Button QtPrompts::critical(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                                    Button default_button)
{
    return QMessageBox::critical(parent, title, text, buttons, default_button);
}

Prompts::Button QtPrompts::question(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                                    Button default_button)
{
    return QMessageBox::question(parent, title, text, buttons, default_button);
}

ChoiceAnswer QtPrompts::choice(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                               const QList<PromptChoice> &choices, Buttons buttons)
{
    // On the heap and watched: a box on the stack would be deleted a second
    // time if its parent went while it is open.
    QPointer<QMessageBox> box = new QMessageBox(icon, title, text, buttons, parent);
    box->setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> own;
    for (const PromptChoice &entry : choices)
        own << box->addButton(entry.text, entry.role);
    const ParentWatch watch(parent, box);
    box->exec();
    if (!box)
        return {};
    ChoiceAnswer answer;
    QAbstractButton *clicked = box->clickedButton();
    if (!watch.parent_left() && clicked) {
        // Compared by identity: a text may stand on two buttons.
        const qsizetype index = own.indexOf(clicked);
        if (index >= 0)
            answer.choice = int(index);
        else
            answer.button = box->standardButton(clicked);
    }
    delete box.data();
    return answer;
}

std::optional<QString> QtPrompts::text(QWidget *parent, const QString &title, const QString &label,
                                       const QString &initial)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, initial, &ok);
    return accepted(ok, answer);
}

std::optional<QString> QtPrompts::item(QWidget *parent, const QString &title, const QString &label,
                                       const QStringList &items, int current, bool editable)
{
    bool ok = false;
    const QString answer = QInputDialog::getItem(parent, title, label, items, current, editable, &ok);
    return accepted(ok, answer);
}

QString QtPrompts::open_file(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
                            bool keep_links)
{
    return QFileDialog::getOpenFileName(parent, caption, directory, filter, nullptr, picker_options(keep_links));
}

QStringList QtPrompts::open_files(QWidget *parent, const QString &caption, const QString &directory,
                                  const QString &filter, bool keep_links)
{
    return QFileDialog::getOpenFileNames(parent, caption, directory, filter, nullptr, picker_options(keep_links));
}

QString QtPrompts::save_file(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

QString QtPrompts::existing_folder(QWidget *parent, const QString &caption, const QString &directory)
{
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

QColor Prompts::color(QWidget *, const QColor &, const QString &)
{
    return {};
}

QColor QtPrompts::color(QWidget *parent, const QColor &initial, const QString &title)
{
    return QColorDialog::getColor(initial, parent, title);
}

Prompts &prompts()
{
    Prompts *current = installed();
    return current ? *current : qt_prompts();
}

ScopedPrompts::ScopedPrompts(Prompts &replacement)
    : m_previous(installed())
{
    installed() = &replacement;
}

ScopedPrompts::~ScopedPrompts()
{
    installed() = m_previous;
}

} // namespace kestrune::ui

namespace kestrune::ui {

QString plain_prompt_text(const QString &text)
{
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QString all_files_filter()
{
    return platform::current_profile() == platform::PlatformProfile::linux ? QStringLiteral("All Files (*)")
                                                                          : QStringLiteral("All Files (*.*)");
}

} // namespace kestrune::ui
