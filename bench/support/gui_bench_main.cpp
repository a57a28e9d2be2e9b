// Benchmark entry point for widget benchmarks: the sandbox of the core
// benchmarks with a QApplication, offscreen unless a display is asked for.

#include <benchmark/benchmark.h>

#include "core/blackbox.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char **argv)
{
    std::string root = (std::filesystem::temp_directory_path() / "kestrune-bench-XXXXXX").string();
    if (!mkdtemp(root.data()))
        return 1;
    const std::string home = root + "/home";
    const std::string runtime = root + "/runtime";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("KESTRUNE_TEST_SANDBOX", root.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kestrune::core::BlackboxLogger::set_development_root(std::nullopt);

    {
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return 0;
}
