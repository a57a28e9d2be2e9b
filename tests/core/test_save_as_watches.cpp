// The folders the Save-As monitor is asked to watch.

#include "core/watcher.h"

#include <gtest/gtest.h>

using namespace kestrune;
using core::SaveAsMonitorService;
using core::SaveAsWatch;

namespace {

struct WatchRow
{
    const char *name;
    QString folder;
    bool watched;
};

void PrintTo(const WatchRow &row, std::ostream *os)
{
    *os << row.name;
}

class WatchRows : public ::testing::TestWithParam<WatchRow>
{
};

TEST_P(WatchRows, LocalFoldersOnly)
{
    const WatchRow &row = GetParam();
    SaveAsMonitorService monitor({});
    EXPECT_EQ(monitor.watch_folder(row.folder, 3, QStringLiteral("a.txt")), row.watched);
    EXPECT_EQ(monitor.watches().size(), row.watched ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, WatchRows,
                         ::testing::Values(WatchRow{"local_folder", "/home/u/Documents", true},
                                           WatchRow{"unc_share", "\\\\server\\share\\docs", false},
                                           WatchRow{"posix_double_slash_share", "//server/share", false},
                                           WatchRow{"smb_address", "smb://server/share", false},
                                           WatchRow{"empty", "  ", false},
                                           WatchRow{"relative", "docs", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SaveAsWatches, ALaterWatchOfTheSameFolderReplacesTheEarlierOne)
{
    SaveAsMonitorService monitor({});
    monitor.watch_folder(QStringLiteral("/w/docs"), 1, QStringLiteral("a.txt"));
    monitor.watch_folder(QStringLiteral("/w/other"), 1, QStringLiteral("b.txt"));
    monitor.watch_folder(QStringLiteral(" /w/docs "), 2, QStringLiteral("c.txt"), 5);
    EXPECT_EQ(monitor.watches(),
              (QList<SaveAsWatch>{{QStringLiteral("/w/docs"), 2, QStringLiteral("c.txt"), 5},
                                  {QStringLiteral("/w/other"), 1, QStringLiteral("b.txt"), std::nullopt}}));
}

} // namespace
