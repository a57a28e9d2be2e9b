#pragma once

// The plain text form of a loosely typed value, as the flight log and the
// placeholder filler of translated texts show it: text unchanged, whole
// numbers in decimal, truth values as "True"/"False", the absent value as
// "None" and other numbers in their shortest round-trip form.

#include <QString>

class QVariant;

namespace kestrune::core {

QString plain_text(const QVariant &value);

} // namespace kestrune::core
