#pragma once

// Stands in for the user of a dialog the canvas runs modally: the test's
// hands fill the built dialog in (they may ASSERT, so they return nothing)
// and the dialog's own result code goes back to the caller.

#include "ui/dialogs/modal_runner.h"

#include <QDialog>

#include <functional>

namespace kestrune::test {

inline ui::dialogs::ModalRunner driving(std::function<void(QDialog &)> hands)
{
    return [hands = std::move(hands)](QDialog &dialog) {
        hands(dialog);
        return dialog.result();
    };
}

} // namespace kestrune::test
