// Benchmark entry point for widget benchmarks: the sandbox of the core
// benchmarks with a QApplication, offscreen unless a platform is asked for.

#include <benchmark/benchmark.h>

#include "support/test_sandbox.h"

#include <QApplication>

int main(int argc, char **argv)
{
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
