// Whether an entry's target is missing, asked for every tile a fence shows
// on each reload. The platform's answer is a chain of text rules about the
// target (is it a Store app, a local absolute path, a Windows target with a
// macOS counterpart) followed by one existence test; the rules cost more
// than the test and give the same answer for the same text every time, so
// they are kept per target and only the existence test runs again.

#include "ui/dialogs/folder_window.h"

#include "platform/macos.h"
#include "platform/paths.h"
#include "platform/profile.h"

#include <QFile>
#include <QHash>
#include <QString>

#include <cerrno>

#include <sys/stat.h>

namespace kestrune::ui::dialogs {

namespace {

// What the rules say about a target.
enum class MissingTest : unsigned char {
    // Never missing (a web address, a shell location, a relative path...).
    never,
    // Missing when nothing is at the path.
    presence,
    // A Store application: the platform asks whether it is installed.
    store_app,
};

MissingTest missing_test_for(const QString &target_path)
{
    namespace paths = platform::paths;
    if (paths::is_store_app_target(target_path))
        return MissingTest::store_app;
    // The rules of paths::is_local_target_missing before its stat.
    if (!paths::is_local_fs_target(QStringLiteral("FILE"), target_path))
        return MissingTest::never;
    if (platform::takes_mac_branch() && platform::macos::translate_windows_target(target_path) != target_path)
        return MissingTest::never;
    // A NUL would make the system test a shorter path: it cannot tell.
    if (target_path.contains(QChar(u'\0')))
        return MissingTest::never;
    return MissingTest::presence;
}

// The rules' answers by target, for the profile they were worked out under.
// Bounded: a desktop holds far fewer targets, and starting again costs one
// round of rules.
class MissingTestMemo
{
public:
    MissingTest test_for(const QString &target_path)
    {
        const platform::PlatformProfile profile = platform::current_profile();
        if (profile != m_profile || m_tests.size() >= kCapacity) {
            m_tests.clear();
            m_profile = profile;
        }
        const auto found = m_tests.constFind(target_path);
        if (found != m_tests.cend())
            return *found;
        const MissingTest test = missing_test_for(target_path);
        m_tests.insert(target_path, test);
        return test;
    }

private:
    static constexpr qsizetype kCapacity = 8192;
    platform::PlatformProfile m_profile = platform::current_profile();
    QHash<QString, MissingTest> m_tests;
};

// One stat() that follows links, as the platform's existence test: only a
// genuine absence (no such entry, a component on the way that is no folder,
// a dangling or looping link) counts; anything else cannot tell.
bool nothing_at(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return false;
    return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
}

} // namespace

bool _is_entry_missing(const QString &target_path)
{
    // Per thread, though only the GUI thread asks today: no lock to take.
    thread_local MissingTestMemo memo;
    switch (memo.test_for(target_path)) {
    case MissingTest::never:
        return false;
    case MissingTest::presence:
        return nothing_at(target_path);
    case MissingTest::store_app:
        return platform::paths::is_target_missing(QStringLiteral("APP"), target_path);
    }
    return false;
}

} // namespace kestrune::ui::dialogs
