#pragma once

// Writes a property list in its XML form, laid out as the system's own tools
// write it (tab indentation, one element per line), so files the program
// writes for the system read like the system's own.

#include <QByteArray>

namespace kestrune::core {

struct PlistValue;

// Dictionary keys must be text; a dictionary entry with another key and a
// Null or Uid value (which the XML form cannot hold) are left out.
QByteArray write_xml_plist(const PlistValue &root);

} // namespace kestrune::core
