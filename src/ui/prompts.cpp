#include "ui/prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>

namespace kestrune::ui {

namespace {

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

QString QtPrompts::open_file(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

QStringList QtPrompts::open_files(QWidget *parent, const QString &caption, const QString &directory,
                                  const QString &filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, directory, filter);
}

QString QtPrompts::save_file(QWidget *parent, const QString &caption, const QString &directory, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

QString QtPrompts::existing_folder(QWidget *parent, const QString &caption, const QString &directory)
{
    return QFileDialog::getExistingDirectory(parent, caption, directory);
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

} // namespace kestrune::ui
