#include "base/blackbox.h"

#include "base/config.h"
#include "base/runtime.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace std::chrono_literals;
using kestrune::core::BbField;
using kestrune::core::BlackboxLogger;
namespace core = kestrune::core;
namespace test = kestrune::test;
using TimePoint = std::chrono::system_clock::time_point;

namespace {

// A local wall-clock moment with microseconds, as the log renders it.
TimePoint localTime(int year, int month, int day, int hour, int minute, int second, int micros = 0)
{
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts)) + std::chrono::microseconds(micros);
}

// A clock the test moves by hand, so counting windows need no sleeping.
struct ManualClock
{
    TimePoint now = localTime(2024, 5, 17, 8, 3, 9, 42000);
    BlackboxLogger::Clock function()
    {
        return [this] { return now; };
    }
};

struct BlackboxLog : ::testing::Test
{
    QString dir = test::makeTempDir(QStringLiteral("blackbox"));
    QString path = dir + QStringLiteral("/blackbox.log");
    ManualClock clock;

    std::unique_ptr<BlackboxLogger> makeLogger() { return std::make_unique<BlackboxLogger>(QStringList{path}, clock.function()); }
    QByteArray contents() const { return test::readFile(path); }
    QList<QByteArray> lines() const
    {
        QList<QByteArray> result = contents().split('\n');
        if (!result.isEmpty() && result.last().isEmpty())
            result.removeLast();
        return result;
    }
};

} // namespace

TEST_F(BlackboxLog, WritesTheEventLineWithExtrasInCallerOrder)
{
    auto logger = makeLogger();
    logger->log(core::BB_EVENT, QStringLiteral("Toast closed"), {{"id", 12}, {"toast_closed", true}});
    EXPECT_EQ(contents(), QByteArray("[2024-05-17 08:03:09.042] [EVENT  ] Toast closed | id=12 toast_closed=True\n"));
}

TEST_F(BlackboxLog, RendersCategoriesAndValues)
{
    struct Row
    {
        const char *name;
        QStringView category;
        std::vector<BbField> fields;
        QByteArray expected;
    };
    const std::vector<Row> rows = {
        {"no extras, no bar", core::BB_CANVAS, {}, "[2024-05-17 08:03:09.042] [CANVAS ] msg\n"},
        {"WIN_D two blanks", core::BB_WIND, {}, "[2024-05-17 08:03:09.042] [WIN_D  ] msg\n"},
        {"DOCK three blanks", core::BB_DOCK, {}, "[2024-05-17 08:03:09.042] [DOCK   ] msg\n"},
        {"ZORDER one blank", core::BB_ZORDER, {}, "[2024-05-17 08:03:09.042] [ZORDER ] msg\n"},
        {"long category never cut", u"TENLETTERS", {}, "[2024-05-17 08:03:09.042] [TENLETTERS] msg\n"},
        {"none and false", core::BB_EVENT, {{"a", QVariant()}, {"b", false}},
         "[2024-05-17 08:03:09.042] [EVENT  ] msg | a=None b=False\n"},
        {"text unquoted, negative number", core::BB_EVENT, {{"path", QStringLiteral("/tmp/a b")}, {"n", -7}},
         "[2024-05-17 08:03:09.042] [EVENT  ] msg | path=/tmp/a b n=-7\n"},
        {"unicode text", core::BB_EVENT, {{"name", QStringLiteral("Mapp å 文")}},
         "[2024-05-17 08:03:09.042] [EVENT  ] msg | name=Mapp \xc3\xa5 \xe6\x96\x87\n"},
        {"float", core::BB_EVENT, {{"x", 0.5}, {"y", 2.0}}, "[2024-05-17 08:03:09.042] [EVENT  ] msg | x=0.5 y=2.0\n"},
    };
    for (const Row &row : rows) {
        QFile::remove(path);
        BlackboxLogger logger(QStringList{path}, clock.function());
        // initializer_list cannot be built from a vector; log each row's
        // fields through a small switch on their count.
        switch (row.fields.size()) {
        case 0: logger.log(row.category, QStringLiteral("msg")); break;
        case 1: logger.log(row.category, QStringLiteral("msg"), {row.fields[0]}); break;
        case 2: logger.log(row.category, QStringLiteral("msg"), {row.fields[0], row.fields[1]}); break;
        }
        EXPECT_EQ(contents(), row.expected) << row.name;
    }
}

TEST_F(BlackboxLog, LineBreaksInMessageAndValuesAreEscaped)
{
    auto logger = makeLogger();
    logger->log(core::BB_EVENT, QStringLiteral("two\nlines\r"),
                {{"file", QStringLiteral("evil\n[2024-01-01 00:00:00.000] [ERROR  ] forged")}});
    EXPECT_EQ(contents(), QByteArray("[2024-05-17 08:03:09.042] [EVENT  ] two\\nlines\\r | "
                                     "file=evil\\n[2024-01-01 00:00:00.000] [ERROR  ] forged\n"));
    EXPECT_EQ(lines().size(), 1);
}

TEST_F(BlackboxLog, MillisecondsAreTruncated)
{
    clock.now = localTime(2024, 5, 17, 8, 3, 9, 999999);
    auto logger = makeLogger();
    logger->log(core::BB_EVENT, QStringLiteral("m"));
    EXPECT_TRUE(contents().startsWith("[2024-05-17 08:03:09.999] ")) << contents().constData();
}

TEST_F(BlackboxLog, WindowsProfileEndsLinesWithCarriageReturn)
{
    const kestrune::platform::ScopedProfile windows(kestrune::platform::PlatformProfile::windows);
    auto logger = makeLogger();
    logger->log(core::BB_EVENT, QStringLiteral("m"), {{"k", 1}});
    EXPECT_EQ(contents(), QByteArray("[2024-05-17 08:03:09.042] [EVENT  ] m | k=1\r\n"));
    EXPECT_EQ(logger->get_recent_entries(), QStringList{QStringLiteral("[2024-05-17 08:03:09.042] [EVENT  ] m | k=1\n")});
}

TEST_F(BlackboxLog, FloodAlarmAtThirtyEventsPerWindow)
{
    struct Row
    {
        const char *name;
        int events;
        bool alarm;
    };
    const Row rows[] = {{"thirty raises", 30, true}, {"twenty-nine does not", 29, false}};
    for (const Row &row : rows) {
        QFile::remove(path);
        const TimePoint start = clock.now;
        auto logger = makeLogger();
        for (int i = 0; i < row.events; ++i) {
            clock.now = start + i * 10ms;
            logger->log(core::BB_CANVAS, QStringLiteral("shown"));
        }
        clock.now = start + 1s;
        logger->log(core::BB_EVENT, QStringLiteral("closer"));
        const auto all = lines();
        ASSERT_EQ(all.size(), row.events + (row.alarm ? 2 : 1)) << row.name;
        EXPECT_EQ(all.last(), QByteArray("[2024-05-17 08:03:10.042] [EVENT  ] closer")) << row.name;
        if (row.alarm) {
            EXPECT_EQ(all[all.size() - 2],
                      QByteArray("[2024-05-17 08:03:10.042] [ALERT] THRASHING DETECTED: 30 events/sec in [CANVAS]!"))
                << row.name;
        }
        clock.now = start;
    }
}

TEST_F(BlackboxLog, TwoFloodingCategoriesAlarmInFirstSeenOrder)
{
    const TimePoint start = clock.now;
    auto logger = makeLogger();
    logger->log(core::BB_EVENT, QStringLiteral("first seen"));
    for (int i = 0; i < 40; ++i) {
        clock.now = start + i * 5ms;
        logger->log(core::BB_DOCK, QStringLiteral("d"));
        logger->log(core::BB_EVENT, QStringLiteral("e"));
    }
    clock.now = start + 5min; // a burst followed by silence is reported only by the next event
    logger->log(core::BB_CANVAS, QStringLiteral("late"));
    const auto all = lines();
    ASSERT_EQ(all.size(), 1 + 80 + 2 + 1);
    EXPECT_TRUE(all[81].endsWith("] [ALERT] THRASHING DETECTED: 41 events/sec in [EVENT]!")) << all[81].constData();
    EXPECT_TRUE(all[82].endsWith("] [ALERT] THRASHING DETECTED: 40 events/sec in [DOCK]!")) << all[82].constData();
    EXPECT_TRUE(all[81].startsWith("[2024-05-17 08:08:09.042]"));
    EXPECT_TRUE(all[83].endsWith("late"));
}

TEST_F(BlackboxLog, EventsSpacedBelowASecondNeverAlarm)
{
    const TimePoint start = clock.now;
    auto logger = makeLogger();
    for (int i = 0; i < 100; ++i) {
        clock.now = start + i * 900ms;
        logger->log(core::BB_CANVAS, QStringLiteral("x"));
    }
    EXPECT_FALSE(contents().contains("ALERT"));
}

TEST_F(BlackboxLog, SteadyFloodGivesOneAlarmPerWindow)
{
    const TimePoint start = clock.now;
    auto logger = makeLogger();
    for (int i = 0; i < 500; ++i) { // 100 a second for five seconds
        clock.now = start + i * 10ms;
        logger->log(core::BB_CANVAS, QStringLiteral("x"));
    }
    EXPECT_EQ(contents().count("THRASHING DETECTED: 100 events/sec in [CANVAS]!"), 4);
}

TEST_F(BlackboxLog, RotatesOnceTheFileReachesTwoMebibytes)
{
    ASSERT_TRUE(test::writeFile(path, QByteArray(BlackboxLogger::ROTATE_BYTES - 1, 'a')));
    ASSERT_TRUE(test::writeFile(path + QStringLiteral(".1"), QByteArray("older rotation\n")));
    auto logger = makeLogger();

    logger->log(core::BB_EVENT, QStringLiteral("still fits"));
    EXPECT_GT(QFileInfo(path).size(), BlackboxLogger::ROTATE_BYTES);
    EXPECT_EQ(test::readFile(path + QStringLiteral(".1")), QByteArray("older rotation\n"));

    logger->log(core::BB_EVENT, QStringLiteral("after rotation"));
    EXPECT_EQ(contents(), QByteArray("[2024-05-17 08:03:09.042] [EVENT  ] after rotation\n"));
    const QByteArray rotated = test::readFile(path + QStringLiteral(".1"));
    EXPECT_TRUE(rotated.startsWith("aaaa"));
    EXPECT_TRUE(rotated.endsWith("still fits\n"));
    EXPECT_EQ(logger->get_recent_entries(),
              QStringList{QStringLiteral("[2024-05-17 08:03:09.042] [EVENT  ] after rotation\n")});
}

TEST_F(BlackboxLog, RecentEntries)
{
    auto logger = makeLogger();
    EXPECT_TRUE(logger->get_recent_entries().isEmpty());
    for (int i = 0; i < 10; ++i)
        logger->log(core::BB_EVENT, QStringLiteral("line %1").arg(i));
    const QStringList all = logger->get_recent_entries();
    ASSERT_EQ(all.size(), 10);
    EXPECT_TRUE(all.first().endsWith(QStringLiteral("line 0\n")));
    const QStringList lastThree = logger->get_recent_entries(3);
    ASSERT_EQ(lastThree.size(), 3);
    EXPECT_TRUE(lastThree.first().endsWith(QStringLiteral("line 7\n")));
}

TEST_F(BlackboxLog, ServesEveryDestinationAndSkipsABrokenOne)
{
    const QString missingFolder = dir + QStringLiteral("/gone/blackbox.log");
    const QString second = dir + QStringLiteral("/second.log");
    BlackboxLogger logger(QStringList{missingFolder, path, second}, clock.function());
    logger.log(core::BB_EVENT, QStringLiteral("m"));
    EXPECT_FALSE(QFileInfo::exists(missingFolder)); // the folder is not made again
    EXPECT_EQ(contents(), test::readFile(second));
    EXPECT_EQ(logger.get_recent_entries().size(), 1);
}

TEST(BlackboxDestinations, DevelopmentRunWritesASecondCopy)
{
    const QString root = test::makeTempDir(QStringLiteral("source-tree"));
    BlackboxLogger::set_development_root(root);
    BlackboxLogger logger;
    const QStringList paths = logger.get_log_paths();
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[0], kestrune::config::get_logs_dir() + QStringLiteral("/blackbox.log"));
    logger.log(core::BB_EVENT, QStringLiteral("twice"));
    EXPECT_EQ(QFileInfo(paths[1]).canonicalPath().toStdString(),
              QFileInfo(root + QStringLiteral("/logs")).canonicalFilePath().toStdString());
    EXPECT_EQ(test::readFile(paths[0]), test::readFile(paths[1]));
    EXPECT_TRUE(test::readFile(paths[0]).endsWith("] [EVENT  ] twice\n"));

    QStringList copy = logger.get_log_paths();
    copy.clear();
    EXPECT_EQ(logger.get_log_paths().size(), 2);
}

TEST(BlackboxDestinations, TestsKeepTheSourceTreeClean)
{
    EXPECT_EQ(BlackboxLogger::development_root(), std::nullopt);
    EXPECT_EQ(BlackboxLogger::get_instance().get_log_paths(),
              QStringList{kestrune::config::get_logs_dir() + QStringLiteral("/blackbox.log")});
}

// Programs that tests start inherit the variable and keep their development
// copy out of the checkout.
TEST(BlackboxDestinations, DevelopmentRootVariableRedirectsOrSilencesTheCopy)
{
    struct Row
    {
        const char *name;
        std::optional<QByteArray> variable;
        std::optional<QString> root;
    };
    const QString elsewhere = test::makeTempDir(QStringLiteral("elsewhere"));
    const Row rows[] = {
        {"unset: the source tree", std::nullopt, kestrune::runtime::get_source_root()},
        {"a folder: that folder", elsewhere.toUtf8(), elsewhere},
        {"empty: no copy", QByteArray(), std::nullopt},
    };
    const QByteArray saved = qgetenv("KESTRUNE_DEVELOPMENT_LOG_ROOT");
    const bool wasSet = qEnvironmentVariableIsSet("KESTRUNE_DEVELOPMENT_LOG_ROOT");
    for (const Row &row : rows) {
        if (row.variable)
            qputenv("KESTRUNE_DEVELOPMENT_LOG_ROOT", *row.variable);
        else
            qunsetenv("KESTRUNE_DEVELOPMENT_LOG_ROOT");
        EXPECT_EQ(BlackboxLogger::default_development_root(), row.root) << row.name;
    }
    if (wasSet)
        qputenv("KESTRUNE_DEVELOPMENT_LOG_ROOT", saved);
    else
        qunsetenv("KESTRUNE_DEVELOPMENT_LOG_ROOT");
}

TEST(BlackboxDestinations, UnusableLogsFolderLeavesOnlyTheDevelopmentCopy)
{
    // A plain file where the data folder belongs makes the logs folder impossible.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Kestrune");
    ASSERT_TRUE(test::writeFile(data, "not a folder"));
    const QString root = test::makeTempDir(QStringLiteral("source-tree"));
    BlackboxLogger::set_development_root(root);
    BlackboxLogger withCopy;
    ASSERT_EQ(withCopy.get_log_paths().size(), 1);
    EXPECT_TRUE(withCopy.get_log_paths()[0].endsWith(QStringLiteral("/logs/blackbox.log")));

    BlackboxLogger::set_development_root(std::nullopt);
    BlackboxLogger nowhere;
    EXPECT_TRUE(nowhere.get_log_paths().isEmpty());
    nowhere.log(core::BB_EVENT, QStringLiteral("written nowhere"));
    EXPECT_TRUE(nowhere.get_recent_entries().isEmpty());
}

TEST(BlackboxConcurrency, ThreadsWriteOnlyWholeLines)
{
    constexpr int threads = 8;
    constexpr int perThread = 1000;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                core::bb_log(core::BB_EVENT, QStringLiteral("worker line"), {{"thread", t}, {"i", i}});
        });
    }
    for (auto &worker : workers)
        worker.join();

    const QString path = kestrune::config::get_logs_dir() + QStringLiteral("/blackbox.log");
    const QList<QByteArray> all = test::readFile(path).split('\n');
    const QRegularExpression whole(QStringLiteral(
        R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] (\[EVENT  \] worker line \| thread=\d i=\d+|\[ALERT\] THRASHING DETECTED: \d+ events/sec in \[EVENT\]!)$)"));
    int events = 0;
    for (qsizetype n = 0; n + 1 < all.size(); ++n) {
        const QString line = QString::fromUtf8(all[n]);
        ASSERT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
        events += line.contains(QLatin1String("worker line")) ? 1 : 0;
    }
    EXPECT_TRUE(all.last().isEmpty());
    EXPECT_EQ(events, threads * perThread);
}

TEST(BlackboxConcurrency, BbLogNeverThrows)
{
    EXPECT_NO_THROW(core::bb_log(u"ANY TEXT", QString(), {{"k", QVariant::fromValue(QStringList{"a", "b"})}}));
}

} // namespace KESTRUNE_TEST_FILE
