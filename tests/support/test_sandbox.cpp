#include "support/test_sandbox.h"

#include "base/blackbox.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace kestrune::test {

namespace {

std::string makePrivateFolder(const std::string &path)
{
    std::filesystem::create_directories(path);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// HOME, XDG_* and the runtime folder below `base`.
void pointHomeAt(const std::string &base)
{
    setenv("HOME", makePrivateFolder(base + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", makePrivateFolder(base + "/home/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", makePrivateFolder(base + "/home/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", makePrivateFolder(base + "/home/.cache").c_str(), 1);
    setenv("XDG_STATE_HOME", makePrivateFolder(base + "/home/.local/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", makePrivateFolder(base + "/runtime").c_str(), 1);
}

} // namespace

std::string enterSandbox()
{
    std::string root = (std::filesystem::temp_directory_path() / "kestrune-test-XXXXXX").string();
    if (!mkdtemp(root.data()))
        std::abort();

    setenv("KESTRUNE_TEST_SANDBOX", root.c_str(), 1);
    pointHomeAt(root);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // A development build would copy every flight-log line into the source
    // tree; tests must leave that tree alone. The variable reaches the
    // programs that tests start, which send their copy into the sandbox.
    setenv("KESTRUNE_DEVELOPMENT_LOG_ROOT", makePrivateFolder(root + "/development").c_str(), 1);
    // No test reaches the real update server: a dock that lives long enough
    // for its silent check (and any program a test starts) finds an empty
    // manifest address and gives up before any request. Update tests hand
    // the check a configuration of their own.
    setenv("KESTRUNE_UPDATE_URL", "", 1);
    // The runtime folder moved, so a user bus is not found there: with no
    // address at all, libdbus would start a bus for the X server (where
    // DISPLAY is set and dbus-launch installed) that outlives the tests.
    // An address where no bus listens is refused at once instead; the X11
    // tests give theirs a bus of its own (support/x11/x11_session.h).
    if (!getenv("DBUS_SESSION_BUS_ADDRESS"))
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root + "/runtime/bus").c_str(), 1);
    core::BlackboxLogger::set_development_root(std::nullopt);
    // The process-wide logger makes its logs folder when it is built: build
    // it here, in the sandbox's own home, not in the first case's fresh one.
    core::BlackboxLogger::get_instance();
    return root;
}

void leaveSandbox(const std::string &root)
{
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void enterFreshHome()
{
    static std::atomic<int> counter{0};
    const char *root = getenv("KESTRUNE_TEST_SANDBOX");
    if (!root)
        std::abort();
    // Inside a folder of their own: makeTempDir() names its folders
    // "<hint>-<n>" beside it, which could otherwise be a case's home.
    pointHomeAt(std::string(root) + "/homes/" + std::to_string(counter.fetch_add(1)));
}

} // namespace kestrune::test
