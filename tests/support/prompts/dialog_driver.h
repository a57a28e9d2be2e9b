#pragma once

// Stands in for the user of a dialog the canvas runs modally: the test's
// hands fill the built dialog in (they may ASSERT, so they return nothing)
// and the dialog's own result code goes back to the caller. The hands may
// also take the dialog's owner away, and the dialog with it: that counts as
// a rejected dialog.

#include "ui/modal_runner.h"

#include <QDialog>
#include <QPointer>

#include <functional>

namespace kestrune::test {

inline ui::dialogs::ModalRunner driving(std::function<void(QDialog &)> hands)
{
    return [hands = std::move(hands)](QDialog &dialog) {
        const QPointer<QDialog> alive(&dialog);
        hands(dialog);
        return alive ? alive->result() : int(QDialog::Rejected);
    };
}

} // namespace kestrune::test
