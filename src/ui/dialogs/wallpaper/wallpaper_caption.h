#pragma once

// Captions of the editor's picture cards and of its background status label.

#include <QString>

class QLabel;

namespace kestrune::ui::dialogs {

// The short caption of one listed picture: a few pictures the system ships
// by their file name, those of its theme and lock-screen folders by the
// folder named in `raw_label`, every other by its cleaned, title-cased stem.
QString _clean_wallpaper_label(const QString &raw_label, const QString &filename);

// Title case as the captions have always been written: a cased letter after
// anything that is not a cased letter starts a word ("2k" -> "2K",
// "o'neil" -> "O'Neil").
QString title_case_words(const QString &text);

// Shows `name` in `label` cut to 120 px at 11 px, the whole name as tooltip.
// The name may come from a file, so it is shown as plain text.
void _set_bg_status(QLabel *label, const QString &name);

} // namespace kestrune::ui::dialogs
