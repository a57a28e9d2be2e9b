#include "core/update/update_apply.h"

#include "base/profile.h"
#include "core/update/update_checks.h"
#include "core/update/update_download.h"
#include "core/update/update_info.h"
#include "core/update/update_scripts.h"
#include "core/update/zip_reader.h"
#include "platform/macos.h"
#include "platform/native/command_runner.h"
#include "platform/native/process_spawn.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace kestrune::core {
namespace {

using Kind = UpdatePackageError::Kind;
using platform::native::CommandResult;

// ditto and codesign may take long on a big bundle; they get no limit of
// their own beyond this.
constexpr std::chrono::hours kToolTimeout{1};
constexpr int kScriptMode = 0755;

const auto kBash = QStringLiteral("/bin/bash");
const auto kDitto = QStringLiteral("/usr/bin/ditto");
const auto kCodesign = QStringLiteral("/usr/bin/codesign");
const auto kCmd = QStringLiteral("C:\\Windows\\System32\\cmd.exe");

// Hashes through the open handle the apply then reads, so the bytes that
// are installed are the bytes that were checked.
void verify_open_package(QFile &package, const QString &expected_sha256)
{
    const QString expected = comparable_sha256(expected_sha256);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const bool usable = !expected.isEmpty();
    if (usable && !hash.addData(&package))
        throw UpdatePackageError(Kind::io, package.errorString());
    if (!usable || QString::fromLatin1(hash.result().toHex()) != expected || !package.seek(0))
        throw UpdatePackageError(Kind::invalid,
                                 QStringLiteral("Update package failed SHA-256 verification immediately before installation."));
}

QString tool_error(const CommandResult &result)
{
    return QString::fromUtf8(result.standard_error).trimmed();
}

// The script outlives this process: it starts in a session of its own,
// and with none of this process's files open, so that nothing of the old
// instance (its database, its single-instance channel) stays held by it.
void start_detached(const QString &program, const QStringList &arguments)
{
    const platform::native::SpawnResult started =
        platform::native::process_spawn_api()->spawn_detached(program, arguments);
    // The spawn's error names the program and the system's reason.
    if (!started.ok())
        throw UpdatePackageError(Kind::io, started.error.isEmpty() ? QStringLiteral("Could not start %1").arg(program)
                                                                   : started.error);
}

QString staging_entry(const QString &name)
{
    return QDir(get_updates_staging_dir()).filePath(name);
}

// A fresh, empty folder of that name in the staging folder.
QString fresh_staging_folder(const QString &name)
{
    const QString folder = staging_entry(name);
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder))
        throw UpdatePackageError(Kind::io, QStringLiteral("Could not create %1").arg(folder));
    return folder;
}

// A copy of the package in a folder of the staging folder that only this
// user may enter, made fresh for one apply and removed with it. ditto reads
// its archive by path: hashed and unpacked there, the package cannot be
// swapped between the check and the unpacking.
class PrivatePackageCopy
{
public:
    explicit PrivatePackageCopy(const QString &package_path)
        : m_folder(QDir(get_updates_staging_dir()).filePath(QStringLiteral("mac_package_XXXXXX")))
    {
        // QTemporaryDir makes its folder with mode 0700 under a name no one
        // could have made before it.
        if (!m_folder.isValid())
            throw UpdatePackageError(Kind::io, QStringLiteral("Could not create a private folder for the update: %1")
                                                   .arg(m_folder.errorString()));
        m_path = m_folder.filePath(QFileInfo(package_path).fileName());
        QFile source(package_path);
        if (!source.copy(m_path))
            throw UpdatePackageError(Kind::io, QStringLiteral("Could not copy %1: %2").arg(package_path, source.errorString()));
    }
    const QString &path() const { return m_path; }

private:
    QTemporaryDir m_folder;
    QString m_path;
};

std::optional<QString> first_app_entry(const QString &stage)
{
    const QStringList names = QDir(stage).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QString &name : names) {
        if (name.endsWith(QLatin1String(".app")))
            return QDir(stage).filePath(name);
    }
    return std::nullopt;
}

QString backup_path_of(const QString &bundle)
{
    return bundle.left(bundle.size() - 4) + QStringLiteral(".app.bak");
}

ApplyResult apply_mac(const PackageToApply &package, const QString &package_path, const RunningProgram &program)
{
    const std::optional<QString> bundle = get_macos_app_bundle_path(program.executable);
    if (!bundle || is_macos_app_translocated(*bundle))
        return {false, QStringLiteral("Kestrune is currently running from a read-only disk image or Gatekeeper "
                                      "AppTranslocation.\n\nPlease move Kestrune.app into your /Applications folder "
                                      "first, or download the .dmg installer.")};
    const QString parent = QFileInfo(*bundle).absolutePath();
    if (::access(QFile::encodeName(parent).constData(), W_OK) != 0)
        return {false, QStringLiteral("Kestrune does not have write permission to update %1.\n\nPlease download the "
                                      "latest .dmg installer.")
                           .arg(*bundle)};

    const QString stage = fresh_staging_folder(QStringLiteral("mac_stage_") + package.latest_version);
    auto runner = platform::native::command_runner_api();
    const CommandResult unpacked = runner->run(kDitto, {QStringLiteral("-x"), QStringLiteral("-k"), package_path, stage}, kToolTimeout);
    if (!unpacked.finished || unpacked.exit_code != 0)
        return {false, QStringLiteral("Failed to unpack macOS update archive: %1").arg(tool_error(unpacked))};
    const std::optional<QString> fresh = first_app_entry(stage);
    if (!fresh)
        return {false, QStringLiteral("Update archive did not contain a valid Kestrune.app bundle.")};
    const CommandResult signature = runner->run(
        kCodesign, {QStringLiteral("--verify"), QStringLiteral("--deep"), QStringLiteral("--strict"), *fresh}, kToolTimeout);
    if (!signature.finished || signature.exit_code != 0) {
        QDir(stage).removeRecursively();
        return {false, QStringLiteral("Update code signature verification failed: %1").arg(tool_error(signature))};
    }

    const QString script = staging_entry(QString::fromLatin1(MAC_UPDATE_SCRIPT));
    write_update_script(script, mac_update_script({program.pid, *bundle, backup_path_of(*bundle), *fresh}), kScriptMode);
    start_detached(kBash, {script});
    return {true, QStringLiteral("Updating Kestrune.app and restarting...")};
}

bool is_installer(const PackageToApply &package, const QString &package_path)
{
    return package.mode == QLatin1String("reinstall") || QFileInfo(package_path).suffix().toLower() == QLatin1String("exe");
}

ApplyResult apply_windows(const PackageToApply &package, QFile &opened_package, const RunningProgram &program)
{
    const QString package_path = opened_package.fileName();
    if (is_installer(package, package_path)) {
        const QString script = staging_entry(QString::fromLatin1(WIN_REINSTALL_SCRIPT));
        write_update_script(script, windows_reinstall_script(package_path), 0644);
        start_detached(kCmd, {QStringLiteral("/c"), script});
        return {true, QStringLiteral("Launching Kestrune installer...")};
    }
    const QString extraction = fresh_staging_folder(QStringLiteral("extracted_") + package.latest_version);
    WindowsPatch patch{program.pid, extraction, QFileInfo(program.executable).absolutePath(), program.executable,
                       program.packaged};
    // The script text is checked before anything is unpacked.
    const QByteArray text = windows_patch_script(patch);
    try {
        extract_zip(opened_package, extraction);
    } catch (const ZipError &error) {
        throw UpdatePackageError(Kind::invalid, QString::fromUtf8(error.what()));
    }
    const QString script = staging_entry(QString::fromLatin1(WIN_PATCH_SCRIPT));
    write_update_script(script, text, 0644);
    start_detached(kCmd, {QStringLiteral("/c"), script});
    return {true, QStringLiteral("Applying update patch and restarting Kestrune...")};
}

} // namespace

RunningProgram RunningProgram::from_process()
{
    // The build's facts as a restart reads them, so a test that stands for
    // another build reaches the apply too.
    const platform::macos::RunningBuild build = platform::macos::running_build();
    RunningProgram program;
    program.pid = QCoreApplication::applicationPid();
    program.executable = build.executable;
    program.packaged = build.packaged;
    return program;
}

std::optional<QString> get_macos_app_bundle_path(const QString &executable)
{
    const QString resolved = QFileInfo(executable).canonicalFilePath();
    // Walked as text: the folders need not exist where tests describe a
    // program of their own.
    QString folder = QFileInfo(resolved.isEmpty() ? executable : resolved).absolutePath();
    for (;;) {
        const QString name = QFileInfo(folder).fileName();
        if (name.endsWith(QLatin1String(".app")) && name != QLatin1String(".app"))
            return folder;
        const QString parent = QFileInfo(folder).path();
        if (parent == folder || name.isEmpty())
            return std::nullopt;
        folder = parent;
    }
}

bool is_macos_app_translocated(const QString &bundle_path)
{
    return bundle_path.contains(QLatin1String("/AppTranslocation/"));
}

ApplyResult apply_package(const PackageToApply &package, const QString &package_path, const RunningProgram &program)
{
    if (is_store_managed_updates())
        throw UpdatePackageError(Kind::refused, QStringLiteral("Updates are managed by the Microsoft Store."));
    if (platform::current_profile() == platform::PlatformProfile::mac) {
        // ditto unpacks by path: the bytes checked are those of a copy
        // nobody else can reach, and that copy is what is unpacked.
        const PrivatePackageCopy copy(package_path);
        QFile checked(copy.path());
        if (!checked.open(QIODevice::ReadOnly))
            throw UpdatePackageError(Kind::io, checked.errorString());
        verify_open_package(checked, package.sha256);
        checked.close();
        return apply_mac(package, copy.path(), program);
    }
    QFile opened(package_path);
    if (!opened.open(QIODevice::ReadOnly))
        throw UpdatePackageError(Kind::io, opened.errorString());
    verify_open_package(opened, package.sha256);
    switch (platform::current_profile()) {
    case platform::PlatformProfile::mac:
        break; // answered above
    case platform::PlatformProfile::windows:
        return apply_windows(package, opened, program);
    case platform::PlatformProfile::linux:
        break;
    }
    return {false, QStringLiteral("Kestrune cannot replace itself on this system.\n\nPlease install the new version "
                                  "the way you installed this one.")};
}

ApplyResult apply_update_and_restart(const UpdateInfo &info, const QString &package_path, const RunningProgram &program)
{
    if (is_store_managed_updates())
        throw UpdatePackageError(Kind::refused, QStringLiteral("Updates are managed by the Microsoft Store."));
    check_record_may_install(info);
    return apply_package({info.sha256, info.latest_version, info.mode}, package_path, program);
}

} // namespace kestrune::core
