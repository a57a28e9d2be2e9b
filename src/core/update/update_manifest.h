#pragma once

// The update manifest's version rules and its resolution into the record
// for one platform. Pure functions: nothing is stored or fetched here.

#include "core/update/update_info.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace kestrune::core {

class JsonValue;

// The numeric components of a version text, at least three: leading "v"
// and "V" dropped, cut at the first "-", each component's digits read as a
// number (0 when it has none). An empty text counts as 0.0.0.
QList<qint64> parse_version(QStringView text);

// Whether `candidate` orders strictly above `current` (the running program
// when absent). A suffix after "-" never counts.
bool is_newer_version(QStringView candidate, const std::optional<QString> &current = std::nullopt);

// Three runs of digits separated by ".", optionally "-" and a suffix of
// letters, digits and dots, after trimming.
bool is_version_text(QStringView text);

// The key of the running build's platform: "macos-arm64" under the mac
// profile, "windows-x64" under windows, "linux-x64" under linux.
QString get_current_platform_key();

// A key that begins with "macos" (case-sensitive).
bool is_macos_platform_key(QStringView key);

// Turns a parsed manifest into the record for one platform. An absent
// `current_version` means the running program's; an absent or empty
// `platform_key` the running build's. Throws InvalidUpdateError for a
// manifest that is no object or whose versions are not version texts.
// The record is not marked as verified: only the update check does that.
UpdateInfo resolve_manifest_for_platform(const JsonValue &manifest,
                                         const std::optional<QString> &current_version = std::nullopt,
                                         const std::optional<QString> &platform_key = std::nullopt);

// A manifest value as text: a text is itself, anything else its canonical
// JSON text.
QString manifest_text_form(const JsonValue &value);

// The announced package size as an integer: whole numbers and texts of an
// integer as they are, a fraction cut towards zero, true as 1; 0 for what
// does not convert (and for a value outside the 64-bit range).
qint64 manifest_size_value(const JsonValue *value);

} // namespace kestrune::core
