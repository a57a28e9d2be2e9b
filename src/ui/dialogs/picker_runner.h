#pragma once

// How the canvas runs its pickers (search-and-add, installed applications,
// system icons): modally with exec(), unless a test has put a runner of its
// own in place. The runner gets the dialog fully wired, so a test drives it
// the way a user would (its add actions, its apply button) and returns,
// and the dialog never shows.

#include <functional>

class QDialog;

namespace kestrune::ui::dialogs {

using PickerRunner = std::function<void(QDialog &)>;

// exec(), or the runner in place. GUI thread only.
void run_picker(QDialog &dialog);

// Puts `runner` in place for its own lifetime and restores the previous one.
class ScopedPickerRunner
{
public:
    explicit ScopedPickerRunner(PickerRunner runner);
    ~ScopedPickerRunner();

    ScopedPickerRunner(const ScopedPickerRunner &) = delete;
    ScopedPickerRunner &operator=(const ScopedPickerRunner &) = delete;

private:
    PickerRunner m_previous;
};

} // namespace kestrune::ui::dialogs
