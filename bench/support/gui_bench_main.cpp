// Benchmark entry point for widget benchmarks: the sandbox of the core
// benchmarks with a QApplication, offscreen unless a platform is asked for.

#include <benchmark/benchmark.h>

#include "core/wallpaper/large_buffers.h"
#include "support/test_sandbox.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Memory is measured as the program holds it.
    kestrune::core::return_large_buffers_to_the_system();
    kestrune::core::share_few_allocator_arenas();
    const std::string sandbox = kestrune::test::enterSandbox();
    {
        QApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    kestrune::test::leaveSandbox(sandbox);
    return 0;
}
