#pragma once

// Texts that keep their own reading order inside a text of the other
// direction. A path, a key sequence or a Latin text shown in an Arabic
// window would otherwise lose its leading slash, closing bracket or
// trailing dots to the other side: the bidirectional algorithm gives the
// neutral characters at its ends to the surrounding direction. Wrapped in
// an isolate, the run is laid out on its own and moves as one piece; an
// override or embedding inside it ends with it.

#include <QString>
#include <QStringView>

namespace kestrune::core {

// Whether one isolate (U+2066, U+2067 or U+2068) opens the text at its
// first character and its pop (U+2069) closes it at its last.
bool is_bidi_isolated(QStringView text);

// A path, a key sequence or a Latin text in a left-to-right isolate
// (U+2066 ... U+2069): it reads left to right whatever its letters are, so
// a path with Arabic folder names keeps its folders in order. Empty and
// already isolated texts stay as they are; a pop (U+2069) that matches no
// isolate of the text is left out, as it would end the isolate early.
QString isolate_left_to_right(const QString &text);

// A text of its own direction (a sentence, a name) in a first-strong
// isolate (U+2068 ... U+2069): its first letter decides, so an English
// sentence reads left to right and an Arabic one right to left, each
// whole. Empty and already isolated texts stay as they are; stray pops are
// left out as above.
QString isolate_own_direction(const QString &text);

} // namespace kestrune::core
