#pragma once

// Reading a toast as the user sees it: the buttons of its action row and
// the label that shows a given text.

#include "ui/desktop/canvas/shared/canvas_toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>

namespace kestrune::test {

// The buttons of the toast's action row and of its overflow row, in row
// order (the trailing Close of a persistent toast included); the rows'
// stretches are left out.
inline QList<QPushButton *> action_buttons(const ui::desktop::KestruneToast &toast)
{
    QList<QPushButton *> buttons;
    for (QHBoxLayout *row : {toast.actions_layout(), toast.actions_overflow_layout()}) {
        for (int i = 0; i < row->count(); ++i) {
            if (auto *button = qobject_cast<QPushButton *>(row->itemAt(i)->widget()))
                buttons << button;
        }
    }
    return buttons;
}

// The toast's label whose text is exactly `text`, or null when none is.
inline const QLabel *label_showing(const ui::desktop::KestruneToast &toast, const QString &text)
{
    const QLabel *shown = nullptr;
    for (const QLabel *label : toast.findChildren<QLabel *>()) {
        if (label->text() == text)
            shown = label;
    }
    return shown;
}

} // namespace kestrune::test
