#pragma once

// The risk of a target that came in with someone else's file: "network"
// for a place on another machine, "program" for something that runs code
// when it is opened, the empty text otherwise. An imported target with a
// risk is recorded in `imported_untrusted_targets` (a JSON list of target
// texts) and asks the user before its first launch.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <set>

namespace kestrune::core {

inline constexpr auto IMPORTED_UNTRUSTED_TARGETS_KEY = "imported_untrusted_targets";

inline constexpr std::array<const char *, 50> _RISKY_EXEC_EXTS{
    ".exe", ".bat", ".cmd", ".ps1", ".vbs", ".vbe", ".js", ".jse", ".wsf", ".wsh",
    ".ws", ".hta", ".cpl", ".reg", ".msc", ".inf", ".sct", ".msi", ".msp", ".scr",
    ".pif", ".com", ".lnk", ".url", ".jar", ".py", ".pyw", ".rb", ".sh", ".command",
    ".app", ".scf", ".chm", ".rdp", ".wsb", ".diagcab", ".appinstaller", ".msix", ".appx", ".search-ms",
    ".settingcontent-ms", ".application", ".appref-ms", ".library-ms", ".iso", ".vhd", ".vhdx", ".docm", ".xlsm",
    ".pptm"};

// "network", "program" or "".
QString classify_import_target_risk(const QString &target_path, const QString &item_type = QString());
// A value of a file: anything that is no text is classified as empty text.
QString classify_import_target_risk(const nlohmann::ordered_json &target_path, const nlohmann::ordered_json &item_type);

// Whether an incoming picture wallpaper cannot be shown on this machine.
bool _is_incoming_wallpaper_missing(const nlohmann::ordered_json &wp_type, const nlohmann::ordered_json &wp_val);

// The setting's text for `targets`: a JSON list with ", " between the
// entries and every character outside ASCII as a \u escape.
QString untrusted_targets_text(const QStringList &targets);

class Connection;
// Adds `targets` to the stored setting of untrusted targets, keeping those
// already listed (a stored text that is no list counts as none), sorted by
// code point.
void store_untrusted_targets(Connection &conn, const std::set<QString> &targets);

} // namespace kestrune::core
