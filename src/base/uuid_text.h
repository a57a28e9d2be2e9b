#pragma once

#include <QStringView>

namespace kestrune::core {

// True for the canonical text form of a UUID as the program writes it:
// 36 characters, lower-case hex digits in groups of 8-4-4-4-12 joined by
// hyphens. Anything built into a file name from a stored uuid is checked
// with this first, so a value carrying separators, "..", an absolute path or
// any other shape can never reach outside its folder.
bool is_canonical_uuid(QStringView text);

} // namespace kestrune::core
