#include "support/test_sandbox.h"

#include "core/blackbox.h"

#include <cstdlib>
#include <filesystem>

namespace kestrune::test {

std::string enterSandbox()
{
    std::string root = (std::filesystem::temp_directory_path() / "kestrune-test-XXXXXX").string();
    if (!mkdtemp(root.data()))
        std::abort();

    const auto sub = [&root](const char *name) {
        const std::string path = root + "/" + name;
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    };
    setenv("KESTRUNE_TEST_SANDBOX", root.c_str(), 1);
    setenv("HOME", sub("home").c_str(), 1);
    setenv("XDG_DATA_HOME", sub("home/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", sub("home/.config").c_str(), 1);
    setenv("XDG_CACHE_HOME", sub("home/.cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", sub("runtime").c_str(), 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // A development build would copy every flight-log line into the source
    // tree; tests must leave that tree alone.
    core::BlackboxLogger::set_development_root(std::nullopt);
    return root;
}

void leaveSandbox(const std::string &root)
{
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

} // namespace kestrune::test
