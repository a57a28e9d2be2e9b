#pragma once

// Registry and path helpers the Windows class's shell registrations share.

#include "platform/native/win32/registry.h"

#include <QString>
#include <QStringList>

namespace kestrune::platform::windows_detail {

// Deletes `key` with everything below it, children first. Registry errors
// end the walk for that key quietly; a child that cannot be deleted stays
// and the walk steps past it. True when the key is gone.
bool delete_key_recursive(native::RegistryApi &registry, native::RegistryHive hive, const QString &key, int depth = 0);

// Deletes the current user's keys with everything below them; true when
// none of them is left (a key that never existed counts as gone).
bool delete_keys(const QStringList &keys);

// Deletes the keys of one registration with delete_keys; a key that stays,
// or any other error, is logged after `failure` (the line's opening words)
// and gives false.
bool remove_registration(const QStringList &keys, const char *failure);

// A path as the Windows shell writes it: backslashes for separators.
QString shell_path(const QString &path);

// `text` in double quotes.
QString quoted(const QString &text);

} // namespace kestrune::platform::windows_detail
