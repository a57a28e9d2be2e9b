// The history popover's panel, its height fitting, its self-hide on losing
// activation, the tone of its header bell and its empty state.

#include "ui/desktop/file_change_ui.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrune::ui::desktop {

QRectF FileChangeHistoryPopover::_panel_rect() const
{
    return {};
}

void FileChangeHistoryPopover::_fit_height()
{
}

QWidget *FileChangeHistoryPopover::_build_empty_state()
{
    auto *box = new QWidget(m_list_container);
    box->setObjectName(QStringLiteral("PopoverEmptyBox"));
    return box;
}

void FileChangeHistoryPopover::_apply_header_bell_badge(int)
{
}

void FileChangeHistoryPopover::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
}

} // namespace kestrune::ui::desktop
