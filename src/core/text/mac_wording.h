#pragma once

// Interface texts are written in Windows wording ("Recycle Bin",
// "Ctrl+Shift+F5"). On the macOS branch the same texts are shown in Mac
// wording, produced from them by one fixed, ordered table of 31 pairs.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <utility>

namespace kestrune::core {

// The same pair type as the shared rewriter takes (core/text/wording_rewriter.h).
using MacTerm = std::pair<QStringView, QStringView>; // Windows wording, Mac wording

// The table in match order: at any one position a longer phrase comes before
// the shorter terms it contains, so the phrase wins.
extern const std::array<MacTerm, 31> MAC_TERMS;

// Rewrites every Windows wording of the table into its Mac wording in one
// left-to-right pass: at each position the first entry in table order that
// occurs there wins, and replaced text is never looked at again. Matching is
// case-sensitive and ignores word boundaries. Safe from any thread.
QString macify(const QString &text);
std::optional<QString> macify(const std::optional<QString> &text);

} // namespace kestrune::core
