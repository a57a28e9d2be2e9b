#pragma once

// The application's layout direction follows the language: right to left
// for a language written so, left to right for every other. Qt then mirrors
// menus, dialogs and laid-out rows; the program's painted rows read
// layoutDirection() themselves. The canvas's grid and the dock's order are
// placed by the program and stay as they are.

#include <QString>
#include <QStringView>
#include <Qt>

class QWidget;

namespace kestrune::core {
class I18nManager;
} // namespace kestrune::core

namespace kestrune::ui {

Qt::LayoutDirection language_layout_direction(QStringView lang_code);

// Sets the application's direction for the manager's current language, and
// again at each of its language changes for as long as the manager lives.
// Calling it again for the same manager adds no second connection.
void follow_language_direction(core::I18nManager *i18n);

// A path or a key sequence as `in` (the application when null) shows it:
// in a right-to-left layout isolated to read left to right, whole;
// unchanged in a left-to-right one.
QString shown_left_to_right(const QString &text, const QWidget *in = nullptr);

// A Latin text or a name as `in` (the application when null) shows it: in
// a right-to-left layout isolated to read in its own direction, so an
// English label keeps its dots and brackets at its end; unchanged in a
// left-to-right one.
QString shown_in_own_direction(const QString &text, const QWidget *in = nullptr);

// A key sequence ("Ctrl+Shift+F5") for a text's {keys}: in the platform's
// key names and isolated as above, so that in a right-to-left entry it
// reads whole at the entry's end.
QString shown_keys(const QString &keys);

} // namespace kestrune::ui
