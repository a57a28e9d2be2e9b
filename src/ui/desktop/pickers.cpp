#include "ui/desktop/pickers.h"

#include "base/textnum.h"
#include "ui/modal_runner.h"

#include <QDialog>
#include <QPointer>

namespace kestrune::ui::desktop {

namespace {

QString plain_form(const QString &text)
{
    return textnum::lower(textnum::strip(text));
}

} // namespace

PresentOnWorkspace present_on_workspace(const QList<core::DesktopItem> &items)
{
    PresentOnWorkspace present;
    for (const core::DesktopItem &item : items) {
        if (!item.target_path.isEmpty())
            present.targets.insert(plain_form(item.target_path));
        if (!item.name.isEmpty())
            present.names.insert(plain_form(item.name));
    }
    return present;
}

void run_picker(QDialog *picker)
{
    const QPointer<QDialog> watched(picker);
    dialogs::run_modal(*picker);
    delete watched.data();
}

} // namespace kestrune::ui::desktop
