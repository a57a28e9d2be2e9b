// Benchmark entry point: the private sandbox home of the tests, so a
// benchmark never writes into the real account.

#include <benchmark/benchmark.h>

#include "support/test_sandbox.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    const std::string sandbox = kestrune::test::enterSandbox();
    {
        QCoreApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    kestrune::test::leaveSandbox(sandbox);
    return 0;
}
