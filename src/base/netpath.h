#pragma once

// The one test for "this value names a location on another machine".
// Every caller asks it before it launches, reveals, watches, fingerprints,
// paints, sorts, restores or imports a target, and leaves the target alone
// when it answers true. It never touches the target or the network, so an
// unreachable server cannot make it block: the text decides, and under the
// linux profile also the mount table for a path below a network file
// system (base/mount_table.h).

#include <QtGlobal>

#include <optional>

class QString;
class QVariant;

namespace kestrune::core {

// A value as it comes from a record, a JSON document or a watcher event:
// an invalid (or null) QVariant is absent and local; a QString gets the text
// test; any other type (bytes, numbers, lists, ...) counts as remote, because
// nothing can be told about it and every caller then refuses it.
bool is_network_path(const QVariant &value);
bool is_network_path(const QString &text);
bool is_network_path(const std::optional<QString> &text);
// A C string is text; a null pointer is absent. Without this overload a
// string literal would be ambiguous between the ones above.
bool is_network_path(const char *utf8);

// The same test under the name the restore, import and path-rule code uses.
// It answers exactly what is_network_path answers for every argument.
bool _is_unc_or_network_path(const QVariant &value);
bool _is_unc_or_network_path(const QString &path_str);
bool _is_unc_or_network_path(const std::optional<QString> &path_str);
bool _is_unc_or_network_path(const char *utf8);

} // namespace kestrune::core
