#pragma once

// A scripted Prompts installed as the process-wide service for one test's
// scope. A prompt the script did not expect, a wrong answer and an expected
// prompt that was never asked each fail the running test.

#include "ui/prompts.h"
#include "ui/scripted_prompts.h"
#include "support/silent_prompts.h"

#include <gtest/gtest.h>

namespace kestrune::test {

class PromptScript
{
public:
    PromptScript()
        : m_prompts([](const QString &failure) { ADD_FAILURE() << failure.toStdString(); })
        , m_scope(m_prompts)
    {
    }

    ui::ScriptedPrompts &operator*() { return m_prompts; }
    ui::ScriptedPrompts *operator->() { return &m_prompts; }

    // "title|text" of every prompt asked, for comparing against a list.
    QStringList asked() const
    {
        QStringList lines;
        for (const ui::AskedPrompt &prompt : m_prompts.asked())
            lines << prompt.title + QLatin1Char('|') + prompt.text;
        return lines;
    }

private:
    // Declared first so that it outlives the scope that points at it.
    ui::ScriptedPrompts m_prompts;
    ui::ScopedPrompts m_scope;
};

// "title|shown text" of every prompt asked, the text as a message box
// shows it.
inline QStringList shown_prompts(const PromptScript &script)
{
    QStringList lines;
    for (const QString &line : script.asked()) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'));
        lines << line.left(bar + 1) + shown_in_message_box(line.mid(bar + 1));
    }
    return lines;
}

} // namespace kestrune::test
