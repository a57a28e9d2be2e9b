#pragma once

// A dark style sheet for a main window: sidebar tree or list, table with
// header, tool bar, push buttons (with a blue primary button named
// "PrimaryButton"), search field, status bar and context menus.

namespace kestrune::ui::styles {

extern const char MODERN_STYLE[];

} // namespace kestrune::ui::styles
