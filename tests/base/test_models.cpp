#include "base/models.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QVariant>

#include <cmath>
#include <filesystem>
#include <limits>
#include <type_traits>

#include <time.h>
#include <unistd.h>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::core;
namespace test = kestrune::test;

// ---- human_size ------------------------------------------------------------

TEST(ModelsHumanSize, UnitsOfBase1024WithOneDecimal)
{
    constexpr qint64 KiB = 1024;
    constexpr qint64 MiB = KiB * KiB;
    constexpr qint64 GiB = MiB * KiB;
    constexpr qint64 TiB = GiB * KiB;
    constexpr qint64 PiB = TiB * KiB;
    const struct { const char *name; qint64 size; const char *text; } rows[] = {
        {"zero", 0, "0 B"},
        {"just below a kilobyte", KiB - 1, "1023 B"},
        {"one kilobyte", KiB, "1.0 KB"},
        {"one and a half", KiB + KiB / 2, "1.5 KB"},
        {"rounds up to 1024.0 below the step", MiB - 1, "1024.0 KB"},
        {"one megabyte", MiB, "1.0 MB"},
        {"a tie goes to even", 5 * GiB + GiB / 4, "5.2 GB"},
        {"just below a petabyte", PiB - 1, "1024.0 TB"},
        {"one petabyte", PiB, "1.0 PB"},
        {"no unit above petabytes", PiB * KiB, "1024.0 PB"},
        {"negative byte", -1, "-1 B"},
        {"negative kilobytes", -2 * KiB, "-2.0 KB"},
    };
    for (const auto &row : rows) {
        const FileRecord record{.id = std::nullopt, .original_path = QStringLiteral("/x"), .filename = QStringLiteral("x"),
                                .extension = QString(), .size_bytes = row.size};
        EXPECT_EQ(record.human_size(), QLatin1String(row.text)) << row.name;
    }
}

// ---- modified_datetime -------------------------------------------------------

TEST(ModelsModifiedDatetime, EpochInAZoneOneHourEast)
{
    qputenv("TZ", "XST-1");
    tzset();
    const FileRecord record{.mtime = 0.0};
    const QDateTime local = record.modified_datetime();
    EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(local.date(), QDate(1970, 1, 1));
    EXPECT_EQ(local.time(), QTime(1, 0, 0));
}

TEST(ModelsModifiedDatetime, KeepsTheFractionAndRefusesTimesOutOfRange)
{
    qputenv("TZ", "UTC0");
    tzset();
    EXPECT_EQ(FileRecord{.mtime = 1700000000.2504}.modified_datetime().time().msec(), 250);
    EXPECT_EQ(FileRecord{.mtime = -0.5}.modified_datetime(), QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 500), Qt::LocalTime));
    for (const double bad : {1e20, -1e20, 300000000000.0, std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity()})
        EXPECT_THROW(FileRecord{.mtime = bad}.modified_datetime(), std::out_of_range) << bad;
}

// ---- path_obj and normalized_path -------------------------------------------

TEST(ModelsPaths, PathObjIsTheTextUnchanged)
{
    const FileRecord record{.original_path = QStringLiteral("relative//a/../b.txt")};
    EXPECT_EQ(record.path_obj().native(), "relative//a/../b.txt");
    EXPECT_EQ(FileRecord{.original_path = QStringLiteral("https://example.org")}.path_obj().native(), "https://example.org");
}

TEST(ModelsPaths, NormalizedPathResolvesLeniently)
{
    const QString dir = QDir(test::makeTempDir(QStringLiteral("resolve"))).canonicalPath();
    QDir().mkpath(dir + QStringLiteral("/real/inner"));
    const auto link = [](const QString &target, const QString &at) {
        ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    };
    link(dir + QStringLiteral("/real/inner"), dir + QStringLiteral("/jump"));
    link(QStringLiteral("real"), dir + QStringLiteral("/relative"));
    link(dir + QStringLiteral("/absent-target"), dir + QStringLiteral("/broken"));
    ASSERT_TRUE(QDir::setCurrent(dir));

    const struct { const char *name; QString path; QString resolved; } rows[] = {
        {"relative path", QStringLiteral("real/inner"), dir + QStringLiteral("/real/inner")},
        {"empty path is the current folder", QString(), dir},
        {"through a link", dir + QStringLiteral("/jump/file.txt"), dir + QStringLiteral("/real/inner/file.txt")},
        {"relative link target", QStringLiteral("relative/inner"), dir + QStringLiteral("/real/inner")},
        {"parent taken from the real location", dir + QStringLiteral("/jump/.."), dir + QStringLiteral("/real")},
        {"dot steps and doubled separators", dir + QStringLiteral("/./real//inner/"), dir + QStringLiteral("/real/inner")},
        {"missing steps kept", dir + QStringLiteral("/nope/deeper"), dir + QStringLiteral("/nope/deeper")},
        {"broken link leads to its target", dir + QStringLiteral("/broken"), dir + QStringLiteral("/absent-target")},
        {"root", QStringLiteral("/.."), QStringLiteral("/")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(IndexedRoot({.id = 1, .path = row.path}).normalized_path(), row.resolved) << row.name;
}

TEST(ModelsPaths, NormalizedPathRefusesALinkLoop)
{
    const QString dir = test::makeTempDir(QStringLiteral("loop"));
    ASSERT_EQ(symlink("b", QFile::encodeName(dir + QStringLiteral("/a")).constData()), 0);
    ASSERT_EQ(symlink("a", QFile::encodeName(dir + QStringLiteral("/b")).constData()), 0);
    EXPECT_THROW(IndexedRoot({.id = 1, .path = dir + QStringLiteral("/a/x")}).normalized_path(),
                 std::filesystem::filesystem_error);
}

// ---- enumerations ------------------------------------------------------------

template <typename E>
void expectRoundTrips(std::initializer_list<const char *> texts)
{
    ASSERT_EQ(EnumTexts<E>::members.size(), texts.size());
    auto text = texts.begin();
    for (const E member : EnumTexts<E>::members) {
        EXPECT_EQ(to_text(member), QLatin1String(*text));
        EXPECT_EQ(from_text<E>(to_text(member)), member);
        EXPECT_EQ(require_from_text<E>(to_text(member)), member);
        ++text;
    }
}

TEST(ModelsEnums, TextsRoundTripInDeclarationOrder)
{
    expectRoundTrips<FileStatus>({"ACTIVE", "MISSING", "ERROR"});
    expectRoundTrips<FolderType>({"MANUAL", "SMART"});
    expectRoundTrips<RuleField>({"extension", "filename", "original_path", "size_bytes", "mtime_days"});
    expectRoundTrips<RuleOperator>({"EQUALS", "NOT_EQUALS", "CONTAINS", "STARTS_WITH", "ENDS_WITH", "GREATER_THAN",
                                    "LESS_THAN", "IN_LIST", "REGEX"});
}

TEST(ModelsEnums, MatchIsExactAndCaseSensitive)
{
    EXPECT_EQ(from_text<FileStatus>(u"ACTIVE"), FileStatus::ACTIVE);
    EXPECT_EQ(from_text<RuleField>(u"extension"), RuleField::EXTENSION);
    const struct { const char *name; bool refused; } rows[] = {
        {"active", !from_text<FileStatus>(u"active")},
        {"EXTENSION", !from_text<RuleField>(u"EXTENSION")},
        {"member name that is not the text", !from_text<RuleField>(u"SIZE_BYTES")},
        {"blank around", !from_text<FolderType>(u" SMART")},
        {"empty", !from_text<RuleOperator>(u"")},
    };
    for (const auto &row : rows)
        EXPECT_TRUE(row.refused) << row.name;

    try {
        require_from_text<FileStatus>(u"active");
        FAIL() << "no error";
    } catch (const EnumValueError &error) {
        EXPECT_STREQ(error.what(), "'active' is not a valid FileStatus");
    }
    EXPECT_THROW(require_from_text<RuleField>(u"EXTENSION"), EnumValueError);
}

// ---- records -----------------------------------------------------------------

TEST(ModelsRecords, WorkspaceDefaults)
{
    const Workspace workspace{.id = 1, .name = QStringLiteral("Work")};
    EXPECT_FALSE(workspace.is_active);
    EXPECT_EQ(workspace.display_order, 0);
    EXPECT_EQ(workspace.description, QString());
    EXPECT_EQ(workspace.icon, QStringLiteral("workspace_default"));
    EXPECT_EQ(workspace.color, QStringLiteral("#4A90E2"));
    EXPECT_EQ(workspace.wallpaper_type, QStringLiteral("COLOR"));
    EXPECT_EQ(workspace.wallpaper_value, QStringLiteral("#0D0F18"));
    EXPECT_TRUE(workspace.uuid.isEmpty());
    EXPECT_FALSE(workspace.created_at.has_value());
    EXPECT_FALSE(workspace.updated_at.has_value());
}

TEST(ModelsRecords, DesktopItemDefaults)
{
    const DesktopItem item{.id = std::nullopt, .workspace_id = 3, .item_type = QStringLiteral("FILE"),
                           .name = QStringLiteral("a"), .target_path = QStringLiteral("/a")};
    EXPECT_EQ(item.pos_x, 40);
    EXPECT_EQ(item.pos_y, 40);
    EXPECT_TRUE(item.item_uuid.isEmpty());
    EXPECT_FALSE(item.icon_path || item.created_at || item.vol_serial || item.file_index || item.dna
                 || item.source_lnk_path || item.missing_silenced_path);
}

TEST(ModelsRecords, VirtualFolderDefaults)
{
    const VirtualFolder folder{.id = 1, .workspace_id = 1, .name = QStringLiteral("Docs")};
    EXPECT_FALSE(folder.parent_id.has_value());
    EXPECT_EQ(folder.folder_type, FolderType::MANUAL);
    EXPECT_EQ(folder.icon, QStringLiteral("folder_default"));
    EXPECT_EQ(folder.color, QStringLiteral("#607D8B"));
    EXPECT_EQ(folder.display_order, 0);
    EXPECT_FALSE(folder.is_expanded);
    EXPECT_EQ(folder.fence_width, 360);
    EXPECT_EQ(folder.fence_height, 270);
    EXPECT_FALSE(folder.created_at.has_value());
}

TEST(ModelsRecords, OtherRecordDefaults)
{
    const SmartRule rule{.id = 1, .virtual_folder_id = 2, .field = RuleField::SIZE_BYTES,
                         .operator_ = RuleOperator::GREATER_THAN, .value = QStringLiteral("10")};
    EXPECT_TRUE(rule.is_enabled);

    const IndexedRoot root({.id = std::nullopt, .path = QStringLiteral("/data")});
    EXPECT_TRUE(root.is_recursive());
    EXPECT_TRUE(root.is_enabled());
    EXPECT_FALSE(root.last_scanned_at() || root.created_at());

    const FileRecord file{.id = std::nullopt, .original_path = QStringLiteral("/a.txt"), .filename = QStringLiteral("a.txt"),
                          .extension = QStringLiteral("txt"), .size_bytes = 1, .mtime = 2.0, .ctime = 3.0};
    EXPECT_EQ(file.status, FileStatus::ACTIVE);
    EXPECT_TRUE(file.item_uuid.isEmpty());
    EXPECT_FALSE(file.last_verified_at || file.content_hash || file.vol_serial || file.file_index || file.dna
                 || file.missing_silenced_path);

    const FileChangeEvent event{.id = std::nullopt, .kind = QStringLiteral("moved")};
    EXPECT_EQ(event.workspaces_json, QStringLiteral("[]"));
    EXPECT_EQ(event.virtual_folders_json, QStringLiteral("[]"));
    EXPECT_EQ(event.payload_json, QStringLiteral("{}"));
    EXPECT_TRUE(event.old_path.isEmpty() && event.new_path.isEmpty() && event.title.isEmpty() && event.message.isEmpty());
    EXPECT_FALSE(event.is_resolved || event.is_read || event.created_at);

    const ScanSummary summary{.root_id = 4, .root_path = QStringLiteral("/data")};
    EXPECT_EQ(summary.items_scanned + summary.items_added + summary.items_updated + summary.items_missing, 0);
    EXPECT_EQ(summary.duration_seconds, 0.0);
    EXPECT_EQ(summary.status, QStringLiteral("COMPLETED"));
    EXPECT_FALSE(summary.error_message.has_value());
}

TEST(ModelsRecords, EqualityCoversEveryField)
{
    const DesktopItem a{.id = 1, .workspace_id = 1, .item_type = QStringLiteral("FILE"), .name = QStringLiteral("a"),
                        .target_path = QStringLiteral("/a")};
    DesktopItem b = a;
    EXPECT_EQ(a, b);
    b.pos_x = 41;
    EXPECT_NE(a, b);

    Workspace absentDescription{.id = 1, .name = QStringLiteral("W")};
    Workspace textTimestamp = absentDescription;
    textTimestamp.created_at = Timestamp(QStringLiteral("2024-01-02 03:04:05"));
    EXPECT_NE(absentDescription, textTimestamp);
}

TEST(ModelsRecords, IndexedRootIsImmutableAndHashable)
{
    static_assert(!std::is_assignable_v<decltype(std::declval<IndexedRoot &>().path()), QString>);
    static_assert(!std::is_assignable_v<decltype(std::declval<IndexedRoot &>().id()), qint64>);

    const QDateTime scanned(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC);
    const IndexedRoot first({.id = 7, .path = QStringLiteral("/data"), .is_recursive = false, .last_scanned_at = scanned});
    const IndexedRoot second({.id = 7, .path = QStringLiteral("/data"), .is_recursive = false, .last_scanned_at = scanned});
    const IndexedRoot other({.id = 7, .path = QStringLiteral("/data"), .is_recursive = true, .last_scanned_at = scanned});
    EXPECT_EQ(first, second);
    EXPECT_EQ(qHash(first), qHash(second));
    EXPECT_EQ(qHash(first, 99), qHash(second, 99));
    EXPECT_NE(first, other);

    const QSet<IndexedRoot> roots{first, second, other};
    EXPECT_EQ(roots.size(), 2);
    EXPECT_TRUE(roots.contains(IndexedRoot({.id = 7, .path = QStringLiteral("/data"), .is_recursive = false,
                                            .last_scanned_at = scanned})));
}

TEST(ModelsRecords, TimestampsKeepWhatTheDatabaseGave)
{
    const QDateTime moment(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const struct { const char *name; QVariant value; std::optional<Timestamp> stamp; } rows[] = {
        {"null", QVariant(), std::nullopt},
        {"typed null", QVariant(QMetaType::fromType<QDateTime>()), std::nullopt},
        {"date-time", QVariant(moment), Timestamp(moment)},
        {"text", QVariant(QStringLiteral("2024-01-02 03:04:05")), Timestamp(QStringLiteral("2024-01-02 03:04:05"))},
    };
    for (const auto &row : rows)
        EXPECT_EQ(timestamp_from_value(row.value), row.stamp) << row.name;
}

} // namespace KESTRUNE_TEST_FILE
