#pragma once

// What screen readers see of a desktop icon: the icon itself (named after
// its item, as the widget's accessible name says) and, on a folder
// reference, one child for the painted fence zone: a button named
// "Expand to Desktop Fence" whose press action opens the fence.

namespace kestrune::ui::desktop {

// Registers the icon's accessible interface with Qt once per process.
void install_icon_accessibility();

} // namespace kestrune::ui::desktop
