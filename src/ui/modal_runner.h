#pragma once

// Every add dialog the canvas opens runs its modal loop through here, so a
// test can stand in for the user: a scoped runner gets the dialog instead of
// its loop, fills it in as the user would and returns the result code.

#include <functional>

class QDialog;

namespace kestrune::ui::dialogs {

// Takes the place of QDialog::exec: gets the built dialog and returns its
// result code.
using ModalRunner = std::function<int(QDialog &dialog)>;

// The dialog's own modal loop, unless a ScopedModalRunner is alive.
int run_modal(QDialog &dialog);

// Puts `runner` in place of the modal loop for its own lifetime and
// restores what was there before. GUI thread only; scopes nest.
class ScopedModalRunner
{
public:
    explicit ScopedModalRunner(ModalRunner runner);
    ~ScopedModalRunner();

    ScopedModalRunner(const ScopedModalRunner &) = delete;
    ScopedModalRunner &operator=(const ScopedModalRunner &) = delete;

private:
    ModalRunner m_previous;
};

} // namespace kestrune::ui::dialogs
