#pragma once

// Installs a downloaded package and restarts on the new version. The
// program cannot replace itself while it runs, so the work is split: here
// the package is checked once more, the new version is prepared in the
// staging folder and a small script is written there and started on its
// own; the script waits for this process to end, swaps the versions and
// starts the new one. After a true result the caller quits promptly.
// Nothing of the installed program changes before the script runs.

#include <QString>

#include <optional>

namespace kestrune::core {

struct UpdateInfo;

struct ApplyResult
{
    bool ok = false;
    QString message;
    bool operator==(const ApplyResult &) const = default;
};

// The fields of an update record the apply reads.
struct PackageToApply
{
    QString sha256;
    QString latest_version;
    QString mode; // "files" or "reinstall"
};

// What the apply knows of the running program; from_process() reads it
// from this process and its build (platform::macos::running_build(), which
// a ScopedRunningBuild may stand in for), tests describe a program of their
// own.
struct RunningProgram
{
    qint64 pid = 0;
    QString executable; // links resolved
    // A packaged build (the build's packaged setting); a development run
    // is started again through the program's package.
    bool packaged = false;

    static RunningProgram from_process();
};

// The ".app" folder nearest above the executable, if any.
std::optional<QString> get_macos_app_bundle_path(const QString &executable);
// Whether macOS runs the bundle from a translocated copy.
bool is_macos_app_translocated(const QString &bundle_path);

// Verifies the package against `package.sha256` (throws UpdatePackageError
// when it no longer matches), then runs the applier of the current
// profile. File-system errors, a tool or script that cannot be started
// and a rejected archive throw.
ApplyResult apply_package(const PackageToApply &package, const QString &package_path, const RunningProgram &program);

// The apply as the program calls it, right after the download: the record
// is checked as for the download, then the package as above.
ApplyResult apply_update_and_restart(const UpdateInfo &info, const QString &package_path,
                                     const RunningProgram &program = RunningProgram::from_process());

} // namespace kestrune::core
