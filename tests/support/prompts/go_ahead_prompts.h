#pragma once

// Prompts of a user who goes ahead on a launch's boxes — Yes on a warning,
// the second choice (relink or remove) on a missing item — after running
// `during` inside the box's nested loop, where a reload may retire the
// caller's view or its parent may go.

#include "support/prompts/silent_prompts.h"

#include <functional>

namespace kestrune::test {

class GoAheadPrompts final : public SilentPrompts
{
public:
    std::function<void()> during;
    int asked = 0;

    Button warning(QWidget *, const QString &, const QString &, Buttons, Button) override
    {
        hit();
        return QMessageBox::Yes;
    }
    ui::ChoiceAnswer choice(QWidget *, QMessageBox::Icon, const QString &, const QString &,
                            const QList<ui::PromptChoice> &, Buttons) override
    {
        hit();
        return ui::ChoiceAnswer{1, QMessageBox::NoButton};
    }

private:
    void hit()
    {
        ++asked;
        if (during)
            during();
    }
};

} // namespace kestrune::test
