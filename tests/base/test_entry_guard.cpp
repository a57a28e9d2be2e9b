#include "base/entry_guard.h"

#include "support/logs/category_log.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

namespace {

Q_LOGGING_CATEGORY(lcGuardTest, "kestrune.test.guard")

using kestrune::core::guard_entry;
using kestrune::core::guarded;

TEST(EntryGuard, ErrorsStopAtTheGuardAndAreLoggedOnce)
{
    struct Row
    {
        const char *name;
        void (*body)();
        const char *logged;
    };
    const Row rows[] = {
        {"std error", [] { throw std::runtime_error("disk\nfull"); }, "Unhandled error in slot : disk\\nfull"},
        {"anything else", [] { throw 42; }, "Unhandled error in slot : unknown error"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        kestrune::test::CategoryLog log("kestrune.test.guard");
        EXPECT_FALSE(guarded(lcGuardTest(), "slot", row.body));
        ASSERT_EQ(log.captured().size(), 1);
        EXPECT_EQ(log.captured().at(0), QString::fromUtf8(row.logged));
    }
}

TEST(EntryGuard, BodyThatReturnsRunsOnceAndLogsNothing)
{
    kestrune::test::CategoryLog log("kestrune.test.guard");
    int runs = 0;
    EXPECT_TRUE(guarded(lcGuardTest(), "slot", [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(log.captured().isEmpty());
}

TEST(EntryGuard, WrappedCallableTakesItsArgumentsAndSwallowsTheError)
{
    kestrune::test::CategoryLog log("kestrune.test.guard");
    int seen = 0;
    auto entry = guard_entry(lcGuardTest(), "timer", [&](int value) {
        seen = value;
        throw std::logic_error("late");
    });
    static_assert(noexcept(entry(1)));
    entry(7);
    EXPECT_EQ(seen, 7);
    ASSERT_EQ(log.captured().size(), 1);
    EXPECT_EQ(log.captured().at(0), QStringLiteral("Unhandled error in timer : late"));
}

TEST(EntryGuard, BodyWithoutArgumentsServesASignalThatSendsSome)
{
    kestrune::test::CategoryLog log("kestrune.test.guard");
    int runs = 0;
    auto entry = guard_entry(lcGuardTest(), "action", [&] { ++runs; });
    entry(true);
    entry();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(log.captured().isEmpty());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
