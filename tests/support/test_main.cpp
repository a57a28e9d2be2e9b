// Test entry point for the core and platform tests. Every test process gets
// its own sandbox folder that stands in for the user's home, data, config
// and runtime folders, so tests never touch the real account and can run in
// parallel.

#include "support/test_reset.h"
#include "support/test_sandbox.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    const std::string sandbox = kestrune::test::enterSandbox();
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        ::testing::UnitTest::GetInstance()->listeners().Append(kestrune::test::newIsolationListener());
        result = RUN_ALL_TESTS();
    }
    kestrune::test::leaveSandbox(sandbox);
    return result;
}
