#include "ui/modal_runner.h"

#include <QDialog>

#include <utility>

namespace kestrune::ui::dialogs {

namespace {

ModalRunner &current_runner()
{
    static ModalRunner runner;
    return runner;
}

} // namespace

int run_modal(QDialog &dialog)
{
    // A copy: the runner may open a nested dialog that swaps the runner.
    const ModalRunner runner = current_runner();
    if (runner)
        return runner(dialog);
    return dialog.exec();
}

ScopedModalRunner::ScopedModalRunner(ModalRunner runner)
    : m_previous(std::exchange(current_runner(), std::move(runner)))
{
}

ScopedModalRunner::~ScopedModalRunner()
{
    current_runner() = std::move(m_previous);
}

} // namespace kestrune::ui::dialogs
