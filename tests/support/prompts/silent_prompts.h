#pragma once

// Prompts for tests that script a prompt or two by hand: every prompt a
// subclass does not take over answers at once with nothing chosen. And what
// a message box shows for a text, which it takes as rich text when the
// text looks like markup.

#include "ui/prompts.h"

#include <QTextDocument>

namespace kestrune::test {

class SilentPrompts : public ui::Prompts
{
public:
    Button information(QWidget *, const QString &, const QString &, Buttons, Button) override { return {}; }
    Button warning(QWidget *, const QString &, const QString &, Buttons, Button) override { return {}; }
    Button critical(QWidget *, const QString &, const QString &, Buttons, Button) override { return {}; }
    Button question(QWidget *, const QString &, const QString &, Buttons, Button) override { return {}; }
    ui::ChoiceAnswer choice(QWidget *, QMessageBox::Icon, const QString &, const QString &,
                            const QList<ui::PromptChoice> &, Buttons) override
    {
        return {};
    }
    std::optional<QString> text(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> item(QWidget *, const QString &, const QString &, const QStringList &, int, bool) override
    {
        return {};
    }
    QString open_file(QWidget *, const QString &, const QString &, const QString &, bool) override { return {}; }
    QStringList open_files(QWidget *, const QString &, const QString &, const QString &, bool) override { return {}; }
    QString save_file(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString existing_folder(QWidget *, const QString &, const QString &) override { return {}; }
};

inline QString shown_in_message_box(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

} // namespace kestrune::test
