#pragma once

// Prompts that note, as each message box opens, what else is up at that
// moment: the progress boxes still alive (shown or not), the modal window
// the user would be facing, and whether the flow's owner still says it is
// busy. The answers come from the prompts it stands in front of (usually a
// test's PromptScript), so the script still decides and checks every box.

#include "ui/prompts.h"

#include <QApplication>
#include <QProgressDialog>
#include <QWidget>

#include <functional>
#include <utility>

namespace kestrune::test {

// Every QProgressDialog that exists now, shown or hidden.
inline int progress_boxes_alive()
{
    int count = 0;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (qobject_cast<QProgressDialog *>(widget))
            ++count;
    }
    return count;
}

struct OutcomeMoment
{
    QString title;
    int progress_boxes = 0;
    // The class of the modal window in front, empty when there is none.
    QString modal_in_front;
    bool busy = false;
};

class OutcomePrompts final : public ui::Prompts
{
public:
    // Installs itself in front of the prompts in force now; `busy` asks
    // the flow's owner whether it is still busy.
    explicit OutcomePrompts(std::function<bool()> busy = {})
        : m_inner(ui::prompts())
        , m_busy(std::move(busy))
        , m_scope(*this)
    {
    }

    const QList<OutcomeMoment> &moments() const { return m_moments; }

    Button information(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                       Button default_button) override
    {
        note(title);
        return m_inner.information(parent, title, text, buttons, default_button);
    }
    Button warning(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                   Button default_button) override
    {
        note(title);
        return m_inner.warning(parent, title, text, buttons, default_button);
    }
    Button critical(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                    Button default_button) override
    {
        note(title);
        return m_inner.critical(parent, title, text, buttons, default_button);
    }
    Button question(QWidget *parent, const QString &title, const QString &text, Buttons buttons,
                    Button default_button) override
    {
        note(title);
        return m_inner.question(parent, title, text, buttons, default_button);
    }
    ui::ChoiceAnswer choice(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                            const QList<ui::PromptChoice> &choices, Buttons buttons) override
    {
        note(title);
        return m_inner.choice(parent, icon, title, text, choices, buttons);
    }
    std::optional<QString> text(QWidget *parent, const QString &title, const QString &label,
                                const QString &initial) override
    {
        return m_inner.text(parent, title, label, initial);
    }
    std::optional<QString> item(QWidget *parent, const QString &title, const QString &label,
                                const QStringList &items, int current, bool editable) override
    {
        return m_inner.item(parent, title, label, items, current, editable);
    }
    QString open_file(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
                      bool keep_links) override
    {
        return m_inner.open_file(parent, caption, directory, filter, keep_links);
    }
    QStringList open_files(QWidget *parent, const QString &caption, const QString &directory, const QString &filter,
                           bool keep_links) override
    {
        return m_inner.open_files(parent, caption, directory, filter, keep_links);
    }
    QString save_file(QWidget *parent, const QString &caption, const QString &directory,
                      const QString &filter) override
    {
        return m_inner.save_file(parent, caption, directory, filter);
    }
    QString existing_folder(QWidget *parent, const QString &caption, const QString &directory) override
    {
        return m_inner.existing_folder(parent, caption, directory);
    }

private:
    void note(const QString &title)
    {
        QWidget *modal = QApplication::activeModalWidget();
        m_moments.append({title, progress_boxes_alive(),
                          modal && modal->isVisible() ? QString::fromLatin1(modal->metaObject()->className()) : QString(),
                          m_busy && m_busy()});
    }

    ui::Prompts &m_inner;
    std::function<bool()> m_busy;
    QList<OutcomeMoment> m_moments;
    // Last: in force only once the members it answers from are there.
    ui::ScopedPrompts m_scope;
};

} // namespace kestrune::test
