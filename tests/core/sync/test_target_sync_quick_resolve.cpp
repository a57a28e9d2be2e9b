// The quick look-up of a missing target at a click: the program rule, the
// file identity and the tracking shortcut, in that order, under the Windows
// stand-ins (drive E on a host folder; old targets are "E:\..." paths that
// never exist here). Elsewhere every look-up answers absent.

#include "core/sync/target_sync.h"

#include "platform/linux/file_identity.h"
#include "platform/paths.h"
#include "base/profile.h"
#include "support/test_env.h"
#include "core/sync/windows_drive_stage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::QuickResolveQuery;
using core::TargetSyncService;
using platform::PlatformProfile;
using platform::ScopedProfile;
namespace native = platform::native;
namespace win = platform::windows;

namespace {

// Names the tracking shortcut file through tracking_lnk_path, so a query that carries this uuid
// can reach the shortcut a test has created for it.
const QString kUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// The members are built in declaration order, and that order matters: the Windows profile is in
// force before the stage and the service are made, the directory exists before the stage that
// takes it, and m_files is a reference into the stage. The service has no engine, so an answer can
// come only from the query and the files.
class QuickResolve : public ::testing::Test
{
protected:
    QString host(const QString &relative) const { return m_dir + QLatin1Char('/') + relative; }

    // A host file with a tracking shortcut, then moved to `moved_to`; its
    // identity goes into `query`.
    void moveTracked(const QString &name, const QString &moved_to, QuickResolveQuery &query)
    {
        // An ASSERT here returns from this helper only and the calling test runs on, so a failed
        // step can show up again as a later mismatch.
        const QString original = host(name);
        ASSERT_TRUE(test::writeFile(original, "data"));
        const auto fileId = win::get_file_id(original);
        ASSERT_TRUE(fileId);
        // Identity and shortcut have to be taken while the file still stands at its first path.
        // The uuid is not put into the query, so a test that passes the query on as it is can be
        // answered by identity alone.
        query.vol_serial = fileId->vol_serial;
        query.file_index = static_cast<qint64>(fileId->file_index);
        ASSERT_TRUE(win::create_tracking_lnk(original, *win::tracking_lnk_path(kUuid)));
        ASSERT_TRUE(QFile::rename(original, moved_to));
    }

    static constexpr std::uint32_t kSerial = test::WindowsDriveStage::kSerial;
    ScopedProfile m_profile{PlatformProfile::windows};
    QString m_dir = test::makeTempDir(QStringLiteral("quick"));
    test::WindowsDriveStage m_stage{m_dir};
    std::shared_ptr<test::CountingFiles> &m_files = m_stage.files;
    TargetSyncService m_sync{nullptr, 20, 2.5};
};

TEST_F(QuickResolve, IdentityThenTrackingShortcut)
{
    const QString moved = host(QStringLiteral("moved.txt"));
    QuickResolveQuery tracked;
    moveTracked(QStringLiteral("a.txt"), moved, tracked);
    const qint64 index = *tracked.file_index;

    // `lookups` is the number of identity look-ups expected, which tells an answer found by
    // identity from one that came through the shortcut with the same path.
    struct Row
    {
        const char *name;
        std::optional<qint64> serial;
        std::optional<qint64> index;
        QString uuid;
        std::optional<QString> answer;
        int lookups;
    };
    // Serial 0 counts as no identity and costs no look-up, while index 0 is a value to ask for: it
    // costs one look-up, finds nothing, and the shortcut then answers. The uuid with a leading
    // blank names no shortcut file, so that row stays without an answer.
    const Row rows[] = {
        {"identity finds it", kSerial, index, QString(), moved, 1},
        {"serial 0 goes straight to the shortcut", 0, index, kUuid, moved, 0},
        {"index 0 is asked, then the shortcut", kSerial, 0, kUuid, moved, 1},
        {"no identity and no uuid", std::nullopt, std::nullopt, QString(), std::nullopt, 0},
        {"uuid without a shortcut file", std::nullopt, std::nullopt, QStringLiteral("11111111-2222-4333-8444-555555555555"),
         std::nullopt, 0},
        {"uuid is used untrimmed", std::nullopt, std::nullopt, QLatin1Char(' ') + kUuid, std::nullopt, 0},
    };
    for (const Row &row : rows) {
        // The counter belongs to the stage that the rows share, so it is set back for each row.
        m_files->lookups = 0;
        const QuickResolveQuery query{QStringLiteral("FILE"), row.serial, row.index, row.uuid, std::nullopt};
        EXPECT_EQ(m_sync.try_quick_resolve_item(QStringLiteral("E:\\a.txt"), query), row.answer) << row.name;
        EXPECT_EQ(m_files->lookups, row.lookups) << row.name;
    }
}

TEST_F(QuickResolve, TheItemTypeAloneSaysWhetherAFolderIsExpected)
{
    const QString folder = host(QStringLiteral("photos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto fileId = win::get_file_id(folder);
    ASSERT_TRUE(fileId);
    const QString moved = host(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().rename(folder, moved));

    // The uuid and the source shortcut are left out, so identity alone can answer. The lower-case
    // type has to be accepted as a folder.
    QuickResolveQuery query{QStringLiteral("folder"), fileId->vol_serial, static_cast<qint64>(fileId->file_index)};
    EXPECT_EQ(m_sync.try_quick_resolve_item(QStringLiteral("E:\\photos"), query), moved);
    // Identity still leads to the same directory. Only the expected kind has changed, and a
    // directory is no answer for a file.
    query.item_type = QStringLiteral("FILE");
    EXPECT_EQ(m_sync.try_quick_resolve_item(QStringLiteral("E:\\photos"), query), std::nullopt);
}

TEST_F(QuickResolve, ProgramsAreFoundOnlyThroughTheirSourceShortcut)
{
    const QString exe = host(QStringLiteral("v2/tool.exe"));
    ASSERT_TRUE(QDir().mkpath(host(QStringLiteral("v2"))));
    ASSERT_TRUE(test::writeFile(exe, "exe"));
    const QString lnk = *win::tracking_lnk_path(kUuid);
    ASSERT_TRUE(win::create_tracking_lnk(exe, lnk));
    const QString oldTarget = QStringLiteral("E:\\old\\tool.exe");
    // Guards the premise: if this path did not count as a program target, the look-ups below would
    // take the way of ordinary files and prove nothing about programs.
    ASSERT_TRUE(platform::paths::is_uninstalled_program_target(QStringLiteral("APP"), oldTarget));

    // A source shortcut answers what it names, even the old target itself.
    QuickResolveQuery withSource{QStringLiteral("APP"), kSerial, 1, kUuid, QStringLiteral(" ") + lnk};
    // The leading blank before the source path is tolerated, unlike the one before a uuid.
    EXPECT_EQ(m_sync.try_quick_resolve_item(oldTarget, withSource), exe);
    EXPECT_EQ(m_sync.try_quick_resolve_item(exe, withSource), exe);

    // Without one, nothing is looked up, though identity and uuid are there.
    QuickResolveQuery noSource{QStringLiteral("APP"), kSerial, 1, kUuid, std::nullopt};
    // The shortcut for kUuid exists and names the tool, so falling through to the tracking step
    // would return a path here. The empty answer and the count of 0 show that the program rule
    // ends the search.
    m_files->lookups = 0;
    EXPECT_EQ(m_sync.try_quick_resolve_item(oldTarget, noSource), std::nullopt);
    EXPECT_EQ(m_files->lookups, 0);
}

TEST_F(QuickResolve, AnAppItemThatIsNoProgramTargetIsLookedUpLikeAFile)
{
    const QString moved = host(QStringLiteral("moved-doc.txt"));
    QuickResolveQuery query;
    moveTracked(QStringLiteral("doc.txt"), moved, query);
    query.item_type = QStringLiteral("APP");
    // The type alone does not make a program: with a .txt target the rule does not apply, and the
    // identity stored by moveTracked finds the file.
    ASSERT_FALSE(platform::paths::is_uninstalled_program_target(query.item_type, QStringLiteral("E:\\doc.txt")));
    EXPECT_EQ(m_sync.try_quick_resolve_item(QStringLiteral("E:\\doc.txt"), query), moved);
}

TEST_F(QuickResolve, TheAnswerIsTheSameAfterStop)
{
    const QString moved = host(QStringLiteral("later.txt"));
    QuickResolveQuery query;
    moveTracked(QStringLiteral("b.txt"), moved, query);
    // The query is complete before the stop, so the look-up has to work on a service that is
    // already stopped.
    m_sync.stop();
    EXPECT_EQ(m_sync.try_quick_resolve_item(QStringLiteral("E:\\b.txt"), query), moved);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
