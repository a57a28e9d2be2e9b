#pragma once

// The texts of the scripts that finish an update after the program has
// quit: they wait for its process to end, put the new version in place
// and start it. Paths go in as text only: the shell script escapes what
// the shell would act on inside double quotes, and a Windows script
// refuses a path that cmd.exe could read as more than a path.

#include <QByteArray>
#include <QString>

namespace kestrune::core {

inline constexpr auto MAC_UPDATE_SCRIPT = "run_mac_update.sh";
inline constexpr auto WIN_REINSTALL_SCRIPT = "run_win_reinstall.bat";
inline constexpr auto WIN_PATCH_SCRIPT = "run_win_patch.bat";

struct MacSwap
{
    qint64 pid = 0;
    QString bundle;     // the installed Kestrune.app
    QString backup;     // where it is moved aside
    QString new_bundle; // the unpacked new one
};

struct WindowsPatch
{
    qint64 pid = 0;
    QString extraction_folder;
    QString program_folder;
    QString executable;
    // A development run starts the program's package again through the
    // interpreter it runs under.
    bool packaged = true;
};

// `text` between double quotes for bash, with "$", "`", "\"" and "\\"
// escaped so the shell reads every character as itself.
QString bash_double_quoted(const QString &text);

// The shell script, lines ended by a line feed. The new bundle moves in
// only when the old one was moved aside; otherwise the old one restarts.
QByteArray mac_update_script(const MacSwap &swap);

// Both throw UpdatePackageError (invalid) for a path holding a double
// quote, a "%" or a line break. Lines end in CR LF; every path is
// written with backslashes, whatever separators it was given.
QByteArray windows_reinstall_script(const QString &package_path);
QByteArray windows_patch_script(const WindowsPatch &patch);

// Writes `text` to `path` (replacing it) with the given permissions.
// Throws UpdatePackageError (io) when it cannot.
void write_update_script(const QString &path, const QByteArray &text, int mode);

} // namespace kestrune::core
