// The replaceable modal run of the canvas's pickers.

#include "ui/dialogs/picker_runner.h"

#include <QDialog>

#include <utility>

namespace kestrune::ui::dialogs {

namespace {

PickerRunner &current_runner()
{
    static PickerRunner runner;
    return runner;
}

} // namespace

void run_picker(QDialog &dialog)
{
    if (const PickerRunner &runner = current_runner())
        runner(dialog);
    else
        dialog.exec();
}

ScopedPickerRunner::ScopedPickerRunner(PickerRunner runner)
    : m_previous(std::exchange(current_runner(), std::move(runner)))
{
}

ScopedPickerRunner::~ScopedPickerRunner()
{
    current_runner() = std::move(m_previous);
}

} // namespace kestrune::ui::dialogs
