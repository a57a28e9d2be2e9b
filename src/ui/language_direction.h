#pragma once

// The application's layout direction follows the language: right to left
// for a language written so, left to right for every other. Qt then mirrors
// menus, dialogs and laid-out rows; the program's painted rows read
// layoutDirection() themselves. The canvas's grid and the dock's order are
// placed by the program and stay as they are.

#include <QStringView>
#include <Qt>

namespace kestrune::core {
class I18nManager;
} // namespace kestrune::core

namespace kestrune::ui {

Qt::LayoutDirection language_layout_direction(QStringView lang_code);

// Sets the application's direction for the manager's current language, and
// again at each of its language changes for as long as the manager lives.
// Calling it again for the same manager adds no second connection.
void follow_language_direction(core::I18nManager *i18n);

} // namespace kestrune::ui
