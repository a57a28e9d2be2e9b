#pragma once

// Interface texts are written in Windows wording ("Recycle Bin",
// "Reveal in Windows Explorer"). On the Linux desktop they are shown in
// Linux wording, produced from them by one fixed, ordered table, in the same
// single pass as the Mac wording.
//
// Key names are left as written: the program's window shortcuts are Qt's
// Ctrl and Alt, which on this desktop are the Ctrl and Alt keys, and its
// global hot keys are grabbed with Control and Shift. Only the Windows key
// is renamed, to Super, the name the X server gives it, and the Mac's
// Command and Option glyphs ("[⌘Z]") read as the Ctrl and Alt they stand for.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

namespace kestrune::core {

using LinuxTerm = std::pair<QStringView, QStringView>; // Windows wording, Linux wording

// The table in match order: at any one position a longer phrase comes before
// the shorter terms it contains, so the phrase wins.
extern const std::array<LinuxTerm, 43> LINUX_TERMS;

// Rewrites every Windows wording of the table into its Linux wording in one
// left-to-right pass: at each position the first entry in table order that
// occurs there wins, and replaced text is never looked at again. Matching is
// case-sensitive and ignores word boundaries. Safe from any thread.
QString linuxify(const QString &text);
std::optional<QString> linuxify(const std::optional<QString> &text);

} // namespace kestrune::core
