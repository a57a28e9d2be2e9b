// Test entry point. Every test process gets its own sandbox folder that
// stands in for the user's home, data, config and runtime folders, so tests
// never read or write the real account and can run in parallel.

#include <gtest/gtest.h>

#include "core/blackbox.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string makeSandbox()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrune-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

void prepareEnvironment(const std::string &root)
{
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
}

} // namespace

int main(int argc, char **argv)
{
    const std::string sandbox = makeSandbox();
    prepareEnvironment(sandbox);
    // A development build would copy every flight-log line into the source
    // tree; tests must leave that tree alone.
    kestrune::core::BlackboxLogger::set_development_root(std::nullopt);

    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all(sandbox, ignored);
    return result;
}
