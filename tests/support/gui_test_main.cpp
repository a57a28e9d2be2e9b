// Test entry point for widget and program tests: the same sandbox as the
// core tests, with a QApplication (offscreen unless a display is asked for).

#include "support/test_sandbox.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char **argv)
{
    const std::string sandbox = kestrune::test::enterSandbox();
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    kestrune::test::leaveSandbox(sandbox);
    return result;
}
