// The command runner the platform object asks system tools through: real
// processes, started by absolute path only, killed at their time-out.

#include "platform/native/command_runner.h"

#include <gtest/gtest.h>

namespace KESTRUNE_TEST_FILE {

using namespace std::chrono_literals;
using kestrune::platform::native::command_runner_api;
using kestrune::platform::native::CommandResult;

namespace {

// Runs real programs and checks the CommandResult: a tool that ends by itself counts as finished
// whatever its exit code, while one that was not started or ran too long does not.
TEST(CommandRunner, RunsAToolAndReadsWhatItPrinted)
{
    const CommandResult result = command_runner_api()->run("/bin/sh", {"-c", "printf 'out'; printf 'err' >&2; exit 3"}, 10s);
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.standard_output, "out");
    EXPECT_EQ(result.standard_error, "err");
}

TEST(CommandRunner, ArgumentsReachTheToolUnchanged)
{
    // No shell sits in between, so $HOME is not expanded and "; ls" stays plain text; echo joins
    // its arguments with single spaces.
    const CommandResult result = command_runner_api()->run("/bin/echo", {"a b", "$HOME", "; ls"}, 10s);
    EXPECT_EQ(result.standard_output, "a b $HOME ; ls\n");
}

TEST(CommandRunner, BareNamesAndMissingToolsAreNotRun)
{
    // The same tool runs by absolute path in the test above, so it is the bare name that is
    // refused.
    EXPECT_FALSE(command_runner_api()->run("echo", {"hi"}, 10s).finished);
    EXPECT_TRUE(command_runner_api()->run("echo", {"hi"}, 10s).standard_output.isEmpty());
    EXPECT_FALSE(command_runner_api()->run("/no/such/tool", {}, 10s).finished);
}

TEST(CommandRunner, AToolPastItsTimeOutIsStopped)
{
    // The 30 s sleep far exceeds the 100 ms allowed.
    const CommandResult result = command_runner_api()->run("/bin/sleep", {"30"}, 100ms);
    EXPECT_FALSE(result.finished);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
