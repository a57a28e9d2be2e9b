#include "base/config.h"
#include "base/profile.h"
#include "base/runtime.h"
#include "core/update/update_apply.h"
#include "core/update/update_download.h"
#include "core/update/update_info.h"
#include "core/update/update_scripts.h"
#include "core/update/zip_reader.h"
#include "platform/macos.h"
#include "platform/native/command_runner.h"
#include "platform/native/win32/package_identity.h"
#include "platform/native/process_spawn.h"
#include "support/net/zip_writer.h"
#include "support/read_only_folder.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::ApplyResult;
using core::PackageToApply;
using core::RunningProgram;
using core::UpdatePackageError;
using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::native::CommandResult;
using platform::native::StandInProcessSpawner;

namespace {

// Creates missing parent folders and replaces existing content. The assertion returns only from
// this helper, so after a failed open the calling test records the failure and still carries on.
void write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// A file that cannot be opened reads as "<missing>", which keeps it apart from an empty file and
// shows up plainly in a failed comparison.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Gives the digest as 64 lower-case hex digits.
QString sha_of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Without a name this is the staging folder itself, otherwise a path below it. It only builds the
// path and creates nothing.
QString staging(const QString &name = {})
{
    const QString dir = QDir(config::get_app_data_dir()).filePath(QStringLiteral("updates"));
    return name.isEmpty() ? dir : QDir(dir).filePath(name);
}

// The macOS tools as this system has them: ditto unpacks with the
// program's own zip reader, codesign answers what the test scripts.
class MacTools final : public platform::native::CommandRunnerApi
{
public:
    // Notes each call before deciding its outcome, so failing calls are listed too. Only the file
    // name of the program is kept, giving entries such as "codesign --verify --deep --strict
    // <bundle>".
    CommandResult run(const QString &program, const QStringList &arguments, std::chrono::milliseconds) override
    {
        const std::lock_guard lock(m_mutex);
        m_runs.append(QFileInfo(program).fileName() + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
        if (program.endsWith(QLatin1String("/codesign")))
            return codesign;
        // The unpack call has the form -x -k archive folder, so the indexes 2 and 3 used below
        // exist only with four arguments. Another program or form gets a default result and
        // unpacks nothing.
        if (!program.endsWith(QLatin1String("/ditto")) || arguments.size() != 4)
            return {};
        // The padding and line break around the message are deliberate: the refusal test expects
        // the text without them.
        if (ditto_fails)
            return {true, 1, {}, "  ditto: bad archive \n"};
        // The mutex is still held here, and std::mutex is not recursive, so the hook must not call
        // runs().
        if (before_unpack)
            before_unpack();
        core::extract_zip_file(arguments[2], arguments[3]);
        return {true, 0, {}, {}};
    }
    // Returns the list by value under the lock, so the caller's copy does not change when later
    // commands are recorded.
    QStringList runs() const
    {
        const std::lock_guard lock(m_mutex);
        return m_runs;
    }

    // The answer given to codesign calls; exit status 0 unless a test sets another, which stands
    // for a signature that holds.
    CommandResult codesign{true, 0, {}, {}};
    bool ditto_fails = false;
    // Runs as ditto starts, after the apply checked the package.
    std::function<void()> before_unpack;

private:
    // Mutable so that the const runs() can lock it.
    mutable std::mutex m_mutex;
    QStringList m_runs;
};

// The profile, the tools and the spawner for one case; the program sits
// in a temporary Applications folder.
class ApplyWorld
{
public:
    explicit ApplyWorld(PlatformProfile profile) : m_profile(profile)
    {
        platform::native::set_command_runner_api(tools);
        platform::native::set_process_spawn_api(spawner);
        // Appears again in the expected scripts, which wait for this process id to end.
        program.pid = 31337;
        // The bundle layout is used under the Windows and Linux profiles as well; tests that need
        // another location overwrite this path.
        program.executable = m_root.filePath(QStringLiteral("Applications/Kestrune.app/Contents/MacOS/Kestrune"));
        program.packaged = true;
        // The content "exe" lets a test tell the installed program from the "new exe" in the
        // package.
        write_file(program.executable, "exe");
    }
    ~ApplyWorld()
    {
        platform::native::set_command_runner_api(nullptr);
        platform::native::set_process_spawn_api(nullptr);
    }

    // A package in the staging folder, as the download leaves it.
    QString stored_package(const QString &name, const QByteArray &bytes, PackageToApply *package)
    {
        // The package record gets the real checksum of these bytes and version 1.9.3, which is
        // where names such as mac_stage_1.9.3 and extracted_1.9.3 come from. The mode is left as
        // the caller set it, and a test that wants a mismatch changes the file or the checksum
        // afterwards.
        const QString path = staging(name);
        QDir().mkpath(staging());
        write_file(path, bytes);
        package->sha256 = sha_of(bytes);
        package->latest_version = QStringLiteral("1.9.3");
        return path;
    }

    // Fixed to the constructor's location: it does not follow a test that points
    // program.executable elsewhere.
    QString bundle() const { return m_root.filePath(QStringLiteral("Applications/Kestrune.app")); }
    QString root() const { return m_root.path(); }

    // Shared with the registered command runner, so a test can change its answers and read its
    // calls while the apply uses the same object.
    std::shared_ptr<MacTools> tools = std::make_shared<MacTools>();
    std::shared_ptr<StandInProcessSpawner> spawner = std::make_shared<StandInProcessSpawner>();
    RunningProgram program;

private:
    // Deleted with its contents when the world ends.
    QTemporaryDir m_root;
    ScopedProfile m_profile;
};

// The smallest archive the macOS path accepts: Kestrune.app at the top level with an executable
// inside. Built once and shared, so tests compare against the same bytes.
const QByteArray &mac_archive()
{
    static const QByteArray archive =
        test::zip_archive({{"Kestrune.app/", ""}, {"Kestrune.app/Contents/MacOS/Kestrune", "new exe", true}});
    return archive;
}

// Separates refusals that are thrown from those that are returned: an apply that returns normally
// gives "<no error>", even when its result is not ok. Other exception types pass through and fail
// the test.
QString apply_error(const PackageToApply &package, const QString &path, const RunningProgram &program)
{
    try {
        core::apply_package(package, path, program);
    } catch (const UpdatePackageError &error) {
        return error.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(UpdateApplyMac, UnpacksChecksTheSignatureAndStartsTheSwapScript)
{
    ApplyWorld world(PlatformProfile::mac);
    PackageToApply package;
    const QString path = world.stored_package(QStringLiteral("Kestrune-mac.zip"), mac_archive(), &package);

    const ApplyResult result = core::apply_package(package, path, world.program);

    EXPECT_EQ(result, (ApplyResult{true, QStringLiteral("Updating Kestrune.app and restarting...")}));
    const QString stage = staging(QStringLiteral("mac_stage_1.9.3"));
    const QString fresh = QDir(stage).filePath(QStringLiteral("Kestrune.app"));
    // ditto reads a copy of the package in a private folder, gone once unpacked.
    const QStringList runs = world.tools->runs();
    ASSERT_EQ(runs.size(), 2);
    // The path of the private copy is not known in advance, so it is cut out of the recorded
    // command: what remains between this fixed head and the stage folder at the end is the copy's
    // path.
    const QString head = QStringLiteral("ditto -x -k "), tail = QLatin1Char(' ') + stage;
    ASSERT_TRUE(runs[0].startsWith(head) && runs[0].endsWith(tail)) << runs[0].toStdString();
    const QString copy = runs[0].mid(head.size(), runs[0].size() - head.size() - tail.size());
    // Only the beginning of the folder name is compared, since the rest is not fixed here; the
    // package's own file name must survive the copy.
    EXPECT_TRUE(copy.startsWith(staging(QStringLiteral("mac_package_")))) << copy.toStdString();
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("Kestrune-mac.zip"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(copy).absolutePath()));
    // The signature is checked after unpacking and on the staged bundle, before it can take the
    // place of the installed one.
    EXPECT_EQ(runs[1], QStringLiteral("codesign --verify --deep --strict ") + fresh);
    const QString script = staging(QStringLiteral("run_mac_update.sh"));
    EXPECT_EQ(world.spawner->spawns(), (QList<StandInProcessSpawner::Spawn>{{QStringLiteral("/bin/bash"), {script}, true}}));
    const QByteArray text = read_file(script);
    // The signal number 0 sends nothing and only asks whether the process exists, so the script
    // waits in steps of 0.3 seconds until the old program has ended.
    EXPECT_TRUE(text.startsWith("#!/bin/bash\nwhile kill -0 31337 2>/dev/null; do sleep 0.3; done\n"));
    // A backup left by an earlier update has to go first, as mv would otherwise move the bundle
    // into that existing folder instead of renaming it.
    EXPECT_TRUE(text.contains("rm -rf \"" + world.bundle().toUtf8() + ".bak\"\n"));
    EXPECT_TRUE(text.contains("if mv \"" + fresh.toUtf8() + "\" \"" + world.bundle().toUtf8() + "\"; then\n"));
    EXPECT_TRUE(QFileInfo(script).permissions().testFlag(QFile::ExeOwner));
    // The installed program is untouched until the script runs.
    EXPECT_EQ(read_file(world.program.executable), "exe");
}

// These refusals come back as a result with ok false rather than as an exception. The rows follow
// the apply from the checks on the program's location through unpacking to the signature, so each
// one stops at a different point or for a different reason.
TEST(UpdateApplyMac, RefusalsAnswerWithTheirMessage)
{
    struct Row {
        const char *name;
        const char *executable; // below the world's root
        bool ditto_fails;
        QByteArray archive;
        int codesign_status;
        QString message; // "<bundle>" stands for the bundle's full path
        // Whether the stage folder is still there afterwards. A failed unpack or a missing bundle
        // leaves it, a failed signature check removes it, and the location checks stop before it
        // is made.
        bool stage_left;
        bool read_only_folder = false; // the folder that holds the bundle
    };
    const QString moved = QStringLiteral(
        "Kestrune is currently running from a read-only disk image or Gatekeeper AppTranslocation.\n\nPlease move "
        "Kestrune.app into your /Applications folder first, or download the .dmg installer.");
    const Row rows[] = {
        {"no bundle around the program", "dev/build/kestrune", false, mac_archive(), 0, moved, false},
        {"translocated", "private/AppTranslocation/X/d/Kestrune.app/Contents/MacOS/Kestrune", false, mac_archive(), 0, moved,
         false},
        {"ditto fails", "Applications/Kestrune.app/Contents/MacOS/Kestrune", true, mac_archive(), 0,
         QStringLiteral("Failed to unpack macOS update archive: ditto: bad archive"), true},
        {"bundle in a subfolder", "Applications/Kestrune.app/Contents/MacOS/Kestrune", false,
         test::zip_archive({{"inner/Kestrune.app/Contents/x", "x"}}), 0,
         QStringLiteral("Update archive did not contain a valid Kestrune.app bundle."), true},
        {"codesign fails", "Applications/Kestrune.app/Contents/MacOS/Kestrune", false, mac_archive(), 3,
         QStringLiteral("Update code signature verification failed: code object is not signed"), false},
        {"bundle's folder not writable", "Volumes/Kestrune/Kestrune.app/Contents/MacOS/Kestrune", false, mac_archive(), 0,
         QStringLiteral("Kestrune does not have write permission to update <bundle>.\n\nPlease download the latest "
                        ".dmg installer."),
         false, true},
    };
    for (const Row &row : rows) {
        ApplyWorld world(PlatformProfile::mac);
        // Joined to the world's own root so that the folders really exist and their permissions
        // can be changed.
        world.program.executable = QDir(world.root()).filePath(QString::fromLatin1(row.executable));
        write_file(world.program.executable, "exe");
        world.tools->ditto_fails = row.ditto_fails;
        // The error text is set for every row but matters only where the status is not 0.
        world.tools->codesign = {true, row.codesign_status, {}, "code object is not signed\n"};
        PackageToApply package;
        const QString path = world.stored_package(QStringLiteral("m.zip"), row.archive, &package);
        // Empty when the program sits in no bundle; the message expected for that row has no
        // "<bundle>" to fill in.
        const QString bundle = core::get_macos_app_bundle_path(world.program.executable).value_or(QString());
        std::optional<test::ReadOnlyFolder> read_only;
        // Locked only now, because the executable had to be written below this folder first.
        if (row.read_only_folder) {
            read_only.emplace(QFileInfo(bundle).absolutePath());
            // A row that cannot be set up counts as a failure instead of being passed over in
            // silence, and the remaining rows still run.
            if (!read_only->locked()) {
                ADD_FAILURE() << "could not make the bundle's folder read-only here";
                continue;
            }
        }

        const ApplyResult result = core::apply_package(package, path, world.program);
        // Ends the lock as soon as the apply is over, ahead of the checks and of the temporary
        // folder's removal.
        read_only.reset();

        EXPECT_EQ(result, (ApplyResult{false, QString(row.message).replace(QStringLiteral("<bundle>"), bundle)}))
            << row.name;
        // Reads as an implication: if the folder is read-only, no tool may have been run, so the
        // refusal comes before any unpacking.
        EXPECT_TRUE(world.tools->runs().isEmpty() || !row.read_only_folder) << row.name;
        EXPECT_EQ(QFileInfo::exists(staging(QStringLiteral("mac_stage_1.9.3"))), row.stage_left) << row.name;
        EXPECT_TRUE(world.spawner->spawns().isEmpty()) << row.name;
        // Without this, the stage left by the row where ditto fails would still be there for rows
        // that expect none.
        QDir(staging()).removeRecursively();
    }
}

TEST(UpdateApplyMac, ASecondApplyStartsFromAnEmptyStage)
{
    ApplyWorld world(PlatformProfile::mac);
    // Uses the version of the stored package, so the leftover lies in the very folder the apply is
    // about to use.
    write_file(staging(QStringLiteral("mac_stage_1.9.3/Old.app/left")), "from the first try");
    PackageToApply package;
    const QString path = world.stored_package(QStringLiteral("m.zip"), mac_archive(), &package);

    ASSERT_TRUE(core::apply_package(package, path, world.program).ok);

    // Lists the top level only; Old.app would appear beside the new bundle if the stage had been
    // reused as it was.
    EXPECT_EQ(QDir(staging(QStringLiteral("mac_stage_1.9.3"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Kestrune.app")});
}

// ditto reads its archive by path: a package replaced on disk once it was
// checked must not be what is unpacked.
TEST(UpdateApplyMac, APackageReplacedAfterItsCheckIsNotWhatIsUnpacked)
{
    ApplyWorld world(PlatformProfile::mac);
    PackageToApply package;
    const QString path = world.stored_package(QStringLiteral("Kestrune-mac.zip"), mac_archive(), &package);
    world.tools->before_unpack = [&] {
        write_file(path, test::zip_archive({{"Kestrune.app/", ""}, {"Kestrune.app/Contents/MacOS/Kestrune", "swapped", true}}));
    };

    ASSERT_TRUE(core::apply_package(package, path, world.program).ok);

    EXPECT_EQ(read_file(staging(QStringLiteral("mac_stage_1.9.3/Kestrune.app/Contents/MacOS/Kestrune"))), "new exe");
}

// The record of this process: its id, its executable with links resolved
// and the build's packaged setting, which decides how the Windows patch
// starts the program again. A test build is never packaged, so the record
// is read again while this process stands for a packaged build and for an
// unpackaged one: each is recorded as it is.
TEST(UpdateApply, TheRunningProgramIsThisProcessAsItWasBuilt)
{
    const RunningProgram program = RunningProgram::from_process();

    EXPECT_EQ(program.pid, qint64(::getpid()));
    // On Linux /proc/self/exe is a link to the running executable; resolving it gives the path the
    // record must hold.
    EXPECT_EQ(program.executable, QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    EXPECT_EQ(program.packaged, runtime::is_frozen());

    const platform::macos::RunningBuild builds[] = {
        {true, QStringLiteral("/opt/kestrune/bin/kestrune")},
        {false, QStringLiteral("/home/dev/kestrune/build/kestrune")},
    };
    for (const platform::macos::RunningBuild &build : builds) {
        SCOPED_TRACE(build.packaged ? "packaged" : "unpackaged");
        // Stands for one pass of the loop, so the next build starts from a fresh setting.
        const platform::macos::ScopedRunningBuild standing(build);
        const RunningProgram recorded = RunningProgram::from_process();
        EXPECT_EQ(recorded.packaged, build.packaged);
        EXPECT_EQ(recorded.executable, build.executable);
        EXPECT_EQ(recorded.pid, qint64(::getpid()));
    }
}

// The same refusal is expected under all three profiles, so the checksum has to be compared before
// any work particular to a system, and even before Linux says that it cannot replace itself.
TEST(UpdateApply, APackageAlteredAfterItsDownloadIsNeitherUnpackedNorStarted)
{
    const QString refused = QStringLiteral("Update package failed SHA-256 verification immediately before installation.");
    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::windows, PlatformProfile::linux}) {
        ApplyWorld world(profile);
        PackageToApply package;
        const QString path = world.stored_package(QStringLiteral("Kestrune-1.9.3.zip"), mac_archive(), &package);
        // The replacement is a well-formed archive with the bundle's executable in it, so it is
        // the checksum and not a failed unpack that stops it.
        write_file(path, test::zip_archive({{"Kestrune.app/Contents/MacOS/Kestrune", "tampered"}}));

        EXPECT_EQ(apply_error(package, path, world.program), refused) << platform::profile_name(profile).toStdString();
        package.sha256 = QString(64, QLatin1Char('0'));
        EXPECT_EQ(apply_error(package, path, world.program), refused);
        package.sha256.clear();
        // A record without a checksum is refused just like one with a wrong checksum.
        EXPECT_EQ(apply_error(package, path, world.program), refused);

        // Checked after all three attempts, so none of them may have run a tool or started a
        // process.
        EXPECT_TRUE(world.tools->runs().isEmpty());
        EXPECT_TRUE(world.spawner->spawns().isEmpty());
        EXPECT_FALSE(QFileInfo::exists(staging(QStringLiteral("extracted_1.9.3"))));
        EXPECT_FALSE(QFileInfo::exists(staging(QStringLiteral("mac_stage_1.9.3"))));
    }
}

TEST(UpdateApply, LinuxRefusesOnceTheChecksumHeld)
{
    ApplyWorld world(PlatformProfile::linux);
    PackageToApply package;
    const QString path = world.stored_package(QStringLiteral("p.zip"), mac_archive(), &package);

    const ApplyResult result = core::apply_package(package, path, world.program);

    // With the checksum in order the refusal is a returned result, not an exception, and its text
    // can be shown to the user.
    EXPECT_EQ(result, (ApplyResult{false, QStringLiteral("Kestrune cannot replace itself on this system.\n\n"
                                                         "Please install the new version the way you installed "
                                                         "this one.")}));
    EXPECT_TRUE(world.tools->runs().isEmpty());
    EXPECT_TRUE(world.spawner->spawns().isEmpty());
    // Nothing unpacked or staged beside the package, which stays as it came.
    EXPECT_EQ(QDir(staging()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("p.zip")});
    EXPECT_EQ(QFileInfo(path).size(), qint64(mac_archive().size()));
}

TEST(UpdateApplyWindows, InstallerModeStartsTheInstallerScript)
{
    struct Row {
        const char *name;
        const char *file;
        const char *mode;
    };
    // Either sign is enough for the installer route: the reinstall mode with a file not named
    // .exe, or an .exe in any letter case with another mode.
    const Row rows[] = {{"mode reinstall", "Kestrune-Setup.bin", "reinstall"}, {"capital EXE", "Kestrune-Setup.EXE", "files"}};
    for (const Row &row : rows) {
        ApplyWorld world(PlatformProfile::windows);
        PackageToApply package;
        package.mode = QString::fromLatin1(row.mode);
        const QString path = world.stored_package(QString::fromLatin1(row.file), "MZ installer", &package);

        const ApplyResult result = core::apply_package(package, path, world.program);

        EXPECT_EQ(result, (ApplyResult{true, QStringLiteral("Launching Kestrune installer...")})) << row.name;
        // The script waits two seconds before the start. The empty quotes after start are the
        // window title; without them cmd.exe would take the quoted path for the title and launch
        // nothing. The path is copied before its separators are replaced, since replace changes
        // the string in place.
        const QString script = staging(QStringLiteral("run_win_reinstall.bat"));
        // cmd.exe is given the package's path in Windows' own separators.
        EXPECT_EQ(read_file(script), "@echo off\r\ntimeout /t 2 /nobreak >nul\r\nstart \"\" \""
                                         + QString(path).replace(u'/', u'\\').toUtf8() + "\"\r\n")
            << row.name;
        // The script is passed to cmd.exe with /c, which runs it and then exits.
        EXPECT_EQ(world.spawner->spawns(),
                  (QList<StandInProcessSpawner::Spawn>{
                      {QStringLiteral("C:\\Windows\\System32\\cmd.exe"), {QStringLiteral("/c"), script}, true}}))
            << row.name;
    }
}

#ifdef KESTRUNE_RESTART_CHILD_PATH

// The real spawn, keeping the ids of its children so the test can reap them.
class ReapingSpawner final : public platform::native::ProcessSpawnApi
{
public:
    // Both kinds of spawn go through keep(), so reap_all() knows the children of either.
    platform::native::SpawnResult spawn(const QString &program, const QStringList &arguments) override
    {
        return keep(platform::native::spawn_without_inherited_descriptors(program, arguments));
    }
    platform::native::SpawnResult spawn_detached(const QString &program, const QStringList &arguments) override
    {
        return keep(platform::native::spawn_detached_without_inherited_descriptors(program, arguments));
    }
    // Waits for every child to end; false when one is still running at the guard.
    bool reap_all()
    {
        // One deadline for all children together, not 20 seconds for each.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (const pid_t pid : m_children) {
            int status = 0;
            // With WNOHANG the call returns 0 while the child runs, its id once it has ended, and
            // -1 on an error; the last two both end the wait for this child.
            while (::waitpid(pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline)
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        // Reaped ids may be reused by the system, so they must not be waited for again.
        m_children.clear();
        return true;
    }

private:
    platform::native::SpawnResult keep(platform::native::SpawnResult result)
    {
        // A failed spawn has no child to wait for.
        if (result.ok())
            m_children.push_back(result.pid);
        return result;
    }
    std::vector<pid_t> m_children;
};

// The helper's report: its arguments, its descriptors and their targets,
// its session.
struct ChildReport
{
    QStringList arguments;
    std::map<int, QString> descriptors;
    // Stays -1 until a sid line is read.
    qint64 session = -1;
};

// Polls every 5 milliseconds until the report file exists and gives up after 20 seconds, so a
// script that never starts the helper leads to nullopt instead of a hanging test.
std::optional<ChildReport> wait_for_child_report(const QString &path)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!QFileInfo::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ChildReport report;
    // Each line begins with its kind, for example "arg -n", "fd 0 /dev/null" or "sid 4711"; lines
    // of another kind are ignored.
    for (const QString &line : QString::fromUtf8(read_file(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("arg "))) {
            report.arguments << line.mid(4);
        } else if (line.startsWith(QLatin1String("fd "))) {
            const QString rest = line.mid(3);
            // Splits at the first space only, so a target with spaces stays whole: "0 /dev/null"
            // gives descriptor 0 and target /dev/null.
            const qsizetype space = rest.indexOf(QLatin1Char(' '));
            report.descriptors[rest.left(space).toInt()] = rest.mid(space + 1);
        } else if (line.startsWith(QLatin1String("sid "))) {
            report.session = line.mid(4).toLongLong();
        }
    }
    return report;
}

// The swap script runs for real: it finds no process of the old id, puts
// the new bundle in place and starts it with `open`, here the helper,
// which reports what the script passed on. The test holds a descriptor
// that any child would inherit; the script must start with only its
// standard streams (on /dev/null) and in a session of its own, so that
// nothing of the program stays open or tied to its terminal.
TEST(UpdateApplyMac, TheSwapScriptStartsWithOnlyItsStandardStreamsInASessionOfItsOwn)
{
    ApplyWorld world(PlatformProfile::mac);
    // Takes the place of the recording spawner, so the script becomes a real child process.
    auto spawner = std::make_shared<ReapingSpawner>();
    platform::native::set_process_spawn_api(spawner);
    world.program.pid = 0x7ffffff0; // no process has it: the script goes ahead at once
    QTemporaryDir tools;
    // The helper is linked under the name open and its folder is put first in PATH, so the
    // script's call finds it before a system command of that name.
    ASSERT_TRUE(QFile::link(QStringLiteral(KESTRUNE_RESTART_CHILD_PATH), tools.filePath(QStringLiteral("open"))));
    const QByteArray path_before = qgetenv("PATH");
    // Put back on every way out, a failed assertion included.
    const auto restore_path = qScopeGuard([&] { qputenv("PATH", path_before); });
    qputenv("PATH", QFile::encodeName(tools.path()) + ':' + path_before);
    // Open without close-on-exec, as a library may leave a file.
    const int leaked = ::open("/dev/null", O_RDONLY);
    // Numbers 0 to 2 are the standard streams. A lower number here would mean that one of them was
    // closed, and the descriptor would not stand out in the report.
    ASSERT_GE(leaked, 3);
    PackageToApply package;
    const QString path = world.stored_package(QStringLiteral("Kestrune-mac.zip"), mac_archive(), &package);

    const ApplyResult result = core::apply_package(package, path, world.program);
    const std::optional<ChildReport> report =
        wait_for_child_report(QDir::homePath() + QStringLiteral("/restart-child.txt"));

    ::close(leaked);
    // Done before the assertions below, which can leave the test early, so that no child is left
    // behind. It also means the script has ended before the installed file is read.
    EXPECT_TRUE(spawner->reap_all());
    platform::native::set_process_spawn_api(nullptr);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    ASSERT_TRUE(report.has_value()) << "the swap script did not start the new version";
    // The first argument is the name the helper was called by; -n asks open for a new instance of
    // the bundle.
    EXPECT_EQ(report->arguments, (QStringList{QStringLiteral("open"), QStringLiteral("-n"), world.bundle()}));
    std::map<int, QString> expected;
    for (const int fd : {0, 1, 2})
        expected[fd] = QStringLiteral("/dev/null");
    // The whole map is compared, so an inherited descriptor fails the test as an additional entry.
    EXPECT_EQ(report->descriptors, expected);
    EXPECT_NE(report->session, qint64(::getsid(0)));
    // The fixture wrote "exe" at this path, so "new exe" shows that the swap really took place.
    EXPECT_EQ(read_file(world.program.executable), "new exe");
}

#endif

TEST(UpdateApplyWindows, PatchModeUnpacksTheCheckedBytesAndStartsThePatchScript)
{
    // A packaged build starts its executable again; a development run
    // starts the program's package through it.
    const struct
    {
        bool packaged;
        const char *restart_tail;
    } rows[] = {{true, ""}, {false, " -m kestrune"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.packaged ? "packaged" : "development run");
        ApplyWorld world(PlatformProfile::windows);
        world.program.packaged = row.packaged;
        // Left from an earlier attempt at the same version; if the folder were not cleared, xcopy
        // would carry this file into the program's folder.
        write_file(staging(QStringLiteral("extracted_1.9.3/stale.dll")), "left over");
        PackageToApply package;
        // The last entry climbs out of the target folder: resolved from extracted_1.9.3 it would
        // land in the staging folder, which is where the check below looks for it.
        const QByteArray archive =
            test::zip_archive({{"Kestrune.exe", "new exe", true}, {"lib/a.dll", "dll"}, {"../outside.dll", "no"}});
        const QString path = world.stored_package(QStringLiteral("patch.zip"), archive, &package);

        const ApplyResult result = core::apply_package(package, path, world.program);

        EXPECT_EQ(result, (ApplyResult{true, QStringLiteral("Applying update patch and restarting Kestrune...")}));
        const QString extracted = staging(QStringLiteral("extracted_1.9.3"));
        EXPECT_EQ(read_file(QDir(extracted).filePath(QStringLiteral("Kestrune.exe"))), "new exe");
        EXPECT_EQ(read_file(QDir(extracted).filePath(QStringLiteral("lib/a.dll"))), "dll");
        EXPECT_FALSE(QFileInfo::exists(QDir(extracted).filePath(QStringLiteral("stale.dll"))));
        EXPECT_FALSE(QFileInfo::exists(staging(QStringLiteral("outside.dll"))));
        // The script cmd.exe runs, every path in Windows' own separators.
        const auto windows = [](QString path) { return path.replace(u'/', u'\\').toUtf8(); };
        // The lambda above takes its path by value because replace works in place, so the
        // program's own record keeps its forward slashes.
        const QByteArray executable = windows(world.program.executable);
        // The loop asks tasklist for the old process id; find sets errorlevel 0 while it is
        // listed, so "if not errorlevel 1" holds and the script waits another second. Only then
        // does xcopy overwrite the files, which Windows keeps locked while the program runs. /E
        // takes subfolders along, /Y answers the overwrite question and /I treats the target as a
        // folder.
        const QByteArray expected = "@echo off\r\n"
                                    ":waitloop\r\n"
                                    "tasklist /FI \"PID eq 31337\" 2>NUL | find /I \"31337\" >NUL\r\n"
                                    "if not errorlevel 1 (\r\n"
                                    "    timeout /t 1 /nobreak >nul\r\n"
                                    "    goto waitloop\r\n"
                                    ")\r\n"
                                    "xcopy /E /Y /I \""
                                    + windows(extracted) + "\\*\" \""
                                    + windows(QFileInfo(world.program.executable).absolutePath())
                                    + "\\\" >nul\r\n"
                                      "start \"\" \""
                                    + executable + "\"" + row.restart_tail + "\r\n";
        EXPECT_EQ(read_file(staging(QStringLiteral("run_win_patch.bat"))).toStdString(), expected.toStdString());
        EXPECT_EQ(world.spawner->spawns().size(), 1);
    }
}

TEST(UpdateApplyWindows, APathTheScriptCannotHoldStopsBeforeAnythingIsUnpacked)
{
    ApplyWorld world(PlatformProfile::windows);
    // A percent sign begins a variable in a batch file, so this path could not be written into the
    // script as it is.
    world.program.executable = QDir(world.root()).filePath(QStringLiteral("100% Kestrune/Kestrune.exe"));
    PackageToApply package;
    const QString path = world.stored_package(QStringLiteral("patch.zip"), test::zip_archive({{"Kestrune.exe", "new"}}), &package);

    EXPECT_THROW(core::apply_package(package, path, world.program), UpdatePackageError);

    // A folder that does not exist counts as empty too, so this holds whether or not the folder
    // was created.
    EXPECT_TRUE(QDir(staging(QStringLiteral("extracted_1.9.3"))).isEmpty());
    EXPECT_TRUE(world.spawner->spawns().isEmpty());
}

TEST(UpdateApplyWindows, ASpawnFailureIsAnError)
{
    ApplyWorld world(PlatformProfile::windows);
    world.spawner->set_failure(QStringLiteral("no cmd.exe here"));
    PackageToApply package;
    package.mode = QStringLiteral("reinstall");
    const QString path = world.stored_package(QStringLiteral("Setup.exe"), "MZ", &package);

    // Only the spawner's reason has to appear somewhere in the message; the wording around it is
    // left open.
    EXPECT_NE(apply_error(package, path, world.program).indexOf(QLatin1String("no cmd.exe here")), -1);
}

TEST(MacBundlePath, NearestAppFolderAndTranslocation)
{
    struct Row {
        const char *executable;
        const char *bundle; // "" for none
    };
    // The nearest enclosing .app wins, so the inner bundle is found and not Outer.app. The suffix
    // is case-sensitive, and a folder named just .app has no name before it and does not count.
    const Row rows[] = {
        {"/Applications/Kestrune.app/Contents/MacOS/Kestrune", "/Applications/Kestrune.app"},
        {"/A/Outer.app/Contents/Inner.app/Contents/MacOS/x", "/A/Outer.app/Contents/Inner.app"},
        {"/A/Kestrune.APP/Contents/MacOS/x", ""},
        {"/A/.app/x", ""},
        {"/home/u/src/build/kestrune", ""},
    };
    for (const Row &row : rows) {
        const auto bundle = core::get_macos_app_bundle_path(QString::fromLatin1(row.executable));
        EXPECT_EQ(bundle.value_or(QString()), QString::fromLatin1(row.bundle)) << row.executable;
    }
    EXPECT_TRUE(core::is_macos_app_translocated(QStringLiteral("/private/var/folders/x/AppTranslocation/Y/d/Kestrune.app")));
    EXPECT_FALSE(core::is_macos_app_translocated(QStringLiteral("/Applications/Kestrune.app")));
}

// Covers the entry point that takes an UpdateInfo: the version must be newer than the running one,
// so an equal version is refused, and the record must come from a verified manifest. One condition
// alone is not enough.
TEST(UpdateApply, OnlyASignedNewerRecordIsInstalled)
{
    struct Row {
        const char *name;
        bool signed_manifest;
        const char *latest;
        bool installed;
    };
    const Row rows[] = {
        {"newer and signed", true, "1.9.3", true},
        {"the running version again", true, "1.9.2", false},
        {"an older version", true, "1.9.1", false},
        {"not from a signed manifest", false, "1.9.3", false},
    };
    for (const Row &row : rows) {
        ApplyWorld world(PlatformProfile::mac);
        PackageToApply package;
        const QString path = world.stored_package(QStringLiteral("m.zip"), mac_archive(), &package);
        core::UpdateInfo info;
        info.latest_version = QString::fromLatin1(row.latest);
        // The checksum is correct in every row, so a refusal can come only from the version or the
        // manifest flag.
        info.sha256 = package.sha256;
        info.mode = QStringLiteral("reinstall");
        info.from_verified_manifest = row.signed_manifest;

        if (row.installed) {
            EXPECT_TRUE(core::apply_update_and_restart(info, path, world.program).ok) << row.name;
        } else {
            // Refused by exception, and before any tool or script is started.
            EXPECT_THROW(core::apply_update_and_restart(info, path, world.program), UpdatePackageError) << row.name;
            EXPECT_TRUE(world.tools->runs().isEmpty()) << row.name;
            EXPECT_TRUE(world.spawner->spawns().isEmpty()) << row.name;
        }
        // Each row begins without the package, stage or script of the one before.
        QDir(staging()).removeRecursively();
    }
}

TEST(UpdateApplyWindows, AStoreBuildInstallsNothing)
{
    ApplyWorld world(PlatformProfile::windows);
    // Makes the process count as installed from a store package; the rest is an ordinary reinstall
    // that would otherwise start its script.
    platform::native::set_package_identity_api(std::make_shared<platform::native::StandInPackageIdentity>(true));
    PackageToApply package;
    package.mode = QStringLiteral("reinstall");
    const QString path = world.stored_package(QStringLiteral("Setup.exe"), "MZ", &package);

    EXPECT_EQ(apply_error(package, path, world.program), QStringLiteral("Updates are managed by the Microsoft Store."));
    // ApplyWorld does not reset this setting, so the test has to do it itself.
    platform::native::set_package_identity_api(nullptr);
    EXPECT_TRUE(world.spawner->spawns().isEmpty());
    // The refusal comes before the script is written, not merely before it is started.
    EXPECT_FALSE(QFileInfo::exists(staging(QStringLiteral("run_win_reinstall.bat"))));
}

} // namespace KESTRUNE_TEST_FILE
