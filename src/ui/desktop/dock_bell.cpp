// The dock's bell as the anchor of the file-change history popover.

#include "ui/desktop/dock.h"

#include "ui/smooth_button.h"

namespace kestrune::ui {

SmoothButton *KestruneDock::btn_changes_bell() const
{
    return m_bell;
}

} // namespace kestrune::ui
