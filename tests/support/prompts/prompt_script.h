#pragma once

// A scripted Prompts installed as the process-wide service for one test's
// scope. A prompt the script did not expect, a wrong answer and an expected
// prompt that was never asked each fail the running test.

#include "ui/prompts.h"
#include "ui/scripted_prompts.h"
#include "support/prompts/silent_prompts.h"

#include <gtest/gtest.h>

#include <QDir>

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

// Whether a picker given the name filter `filter` ("Text (*.txt);;All Files
// (*)") lists a file called `name`: the patterns in parentheses of any of
// its entries match it, as the file dialog reads them.
inline bool name_filter_offers(const QString &filter, const QString &name)
{
    for (const QString &entry : filter.split(QStringLiteral(";;"))) {
        const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
        const qsizetype close = entry.lastIndexOf(QLatin1Char(')'));
        const QString patterns = open >= 0 && close > open ? entry.mid(open + 1, close - open - 1) : entry;
        if (QDir::match(patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts), name))
            return true;
    }
    return false;
}

} // namespace kestrune::test
