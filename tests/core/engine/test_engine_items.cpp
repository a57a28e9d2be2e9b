/*
 * Exercises the engine's desktop items from capture to restore: trimming and storing them,
 * tracking the files behind them, listing, moving, editing and deleting. Many tests call m_engine
 * and then read the table with plain SQL, so what a call returns and what it stored are checked
 * apart. Tracking data is captured inside the call or later by a back-fill service, one instance
 * for the whole process; tests wait until it is idle before reading such data and compare its
 * submission counter with an earlier reading. A scoped platform profile decides which tracking
 * data exists, and Windows calls are answered in-process.
 */
#include "base/config.h"
#include "core/engine/fingerprint.h"
#include "core/engine/metadata_backfill.h"
#include "base/uuid_text.h"
#include "platform/linux/file_identity.h"
#include "platform/native/shell/com_runtime_standin.h"
#include "platform/native/shell/shell_links_standin.h"
#include "platform/native/win32/win32_files_standin.h"
#include "base/profile.h"
#include "support/logs/sql_statement_log.h"
#include "support/worlds/engine_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::DatabaseError;
using core::DesktopItem;
using core::DesktopItemSpec;
using core::MetadataBackfillService;
using core::TrackingMetadata;
using core::VirtualEngine;
using platform::PlatformProfile;
using platform::ScopedProfile;
namespace native = platform::native;

namespace {

// Upper bound for waiting on the back-fill, in milliseconds. The waits sit inside assertions, so a
// back-fill that does not finish in time fails the test instead of hanging it.
constexpr int kIdleTimeoutMs = 20000;

// Asks the configuration anew on each call, so the path follows the application data folder in
// force at that moment.
QString linksDir()
{
    return config::get_app_data_dir() + QStringLiteral("/links");
}

bool linksDirExists()
{
    return QFileInfo(linksDir()).isDir();
}

// Uses EXPECT_TRUE because the ASSERT macros can only be used in functions returning void. The
// path is therefore returned even if the write failed, and the test goes on with that failure
// recorded.
QString makeFile(const QString &dir, const QString &name, const QByteArray &bytes = "content")
{
    const QString path = dir + QLatin1Char('/') + name;
    EXPECT_TRUE(test::writeFile(path, bytes));
    return path;
}

// Computes the expected fingerprint with the engine's own functions. Comparing with it shows that
// the right file was fingerprinted and the result stored, not what a fingerprint has to contain.
std::optional<QString> fingerprintOf(const QString &path)
{
    return core::serialize_dna(core::compute_dna(path));
}

// The Windows shell and kernel calls answered in-process, for the windows
// profile.
struct WindowsStandIns
{
    WindowsStandIns()
        : profile(PlatformProfile::windows)
        , files(std::make_shared<native::StandInWin32FileApi>())
        , links(std::make_shared<native::StandInShellLinkApi>())
    {
        native::set_win32_file_api(files);
        native::set_shell_link_api(links);
        native::set_com_runtime_api(std::make_shared<native::StandInComRuntime>());
    }
    // The setters are free functions, so what they registered is not tied to this object and has
    // to be taken back here. The body runs before the members are destroyed, so the profile is
    // still windows while that happens.
    ~WindowsStandIns()
    {
        native::set_win32_file_api(nullptr);
        native::set_shell_link_api(nullptr);
        native::set_com_runtime_api(nullptr);
    }

    ScopedProfile profile;
    // The same objects that were registered are kept here, so a test can steer them while the
    // engine uses them, as with set_creation_failure on links.
    std::shared_ptr<native::StandInWin32FileApi> files;
    std::shared_ptr<native::StandInShellLinkApi> links;
};

// Gives each test one workspace and a temporary folder of its own. GoogleTest constructs a new
// fixture object per test, so the m_files initialiser runs again every time.
class EngineItems : public test::EngineFixture
{
protected:
    void SetUp() override { m_ws = addWorkspace(QStringLiteral("Desk")); }

    // Needed between a deferred batch and any look at its rows, since the tracking data may be
    // written after the call has returned. The service is shared, so this waits for all of its
    // work, not just one batch.
    bool waitForBackfill() { return MetadataBackfillService::instance().wait_for_idle(kIdleTimeoutMs); }

    qint64 m_ws = 0;
    QString m_files = test::makeTempDir(QStringLiteral("files"));
};

} // namespace

// ---- tracking capture ------------------------------------------------------

TEST(CaptureLocalMetadata, TargetsWithoutLocalFileGiveNothingAndCreateNoFolder)
{
    const QString folder = test::makeTempDir(QStringLiteral("folder"));
    struct Row
    {
        const char *name;
        QString item_type;
        QString target;
    };
    const Row rows[] = {
        {"web link", QStringLiteral("LINK"), QStringLiteral("https://example.com")},
        {"workspace shortcut", QStringLiteral("VIRTUAL_WORKSPACE"), QStringLiteral("workspace://3")},
        {"workspace prefix as file", QStringLiteral("FILE"), QStringLiteral("workspace://3")},
        {"virtual folder type on an existing folder", QStringLiteral("VIRTUAL_FOLDER"), folder},
        {"relative path", QStringLiteral("FILE"), QStringLiteral("docs/a.txt")},
        {"absolute path with nothing behind it", QStringLiteral("FILE"), folder + QStringLiteral("/missing.txt")},
        {"dangling symbolic link", QStringLiteral("FILE"), folder + QStringLiteral("/dangling")},
    };
    // The link is created after the table is filled, which is fine because the rows hold only path
    // texts. Nothing exists under the name "gone", so the link is present but leads nowhere.
    QFile::link(folder + QStringLiteral("/gone"), folder + QStringLiteral("/dangling"));
    for (const PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::linux}) {
        ScopedProfile scoped(profile);
        for (const Row &row : rows) {
            SCOPED_TRACE(row.name);
            const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
            // A uuid and a final true are passed, the combination that does create the links
            // folder for a real file. An empty result without that folder shows that the target is
            // rejected before any shortcut work.
            EXPECT_EQ(VirtualEngine::_capture_local_metadata(row.target, row.item_type, uuid, true), TrackingMetadata{});
            EXPECT_FALSE(linksDirExists());
        }
    }
}

TEST(CaptureLocalMetadata, MacProfileTakesOnlyTheFingerprint)
{
    ScopedProfile mac(PlatformProfile::mac);
    const QString dir = test::makeTempDir(QStringLiteral("files"));
    const QString file = makeFile(dir, QStringLiteral("a.txt"));
    const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

    // Type, uuid and shortcut flag are left at their defaults. Without a uuid there is no name for
    // a shortcut, so the links folder must not appear either.
    const TrackingMetadata withoutUuid = VirtualEngine::_capture_local_metadata(file);
    EXPECT_EQ(withoutUuid, (TrackingMetadata{std::nullopt, std::nullopt, fingerprintOf(file)}));
    // Two absent fingerprints would also compare equal above, so the presence of a value is
    // checked separately.
    ASSERT_TRUE(withoutUuid.dna.has_value());
    EXPECT_FALSE(linksDirExists());

    // Now a uuid is given but the flag is false, which must be enough to leave the links folder
    // uncreated. This has to run before the call with true, because that one creates the folder.
    const TrackingMetadata noShortcut = VirtualEngine::_capture_local_metadata(file, QStringLiteral("FILE"), uuid, false);
    EXPECT_EQ(noShortcut.dna, fingerprintOf(file));
    EXPECT_FALSE(linksDirExists());

    // The folder is asked for before the shortcut, which macOS never writes.
    const TrackingMetadata withUuid = VirtualEngine::_capture_local_metadata(file, QStringLiteral("FILE"), uuid, true);
    EXPECT_EQ(withUuid, withoutUuid);
    EXPECT_TRUE(linksDirExists());
    EXPECT_FALSE(QFileInfo::exists(linksDir() + QLatin1Char('/') + uuid + QStringLiteral(".lnk")));
}

TEST(CaptureLocalMetadata, FolderGivesTheFolderFingerprint)
{
    ScopedProfile mac(PlatformProfile::mac);
    const QString dir = test::makeTempDir(QStringLiteral("tree"));
    makeFile(dir, QStringLiteral("one.txt"));
    makeFile(dir, QStringLiteral("two.txt"));
    // A folder is fingerprinted too. The text is compared first; then it is parsed back and
    // compared with a fresh computation, which shows that nothing is lost on the way through the
    // stored form. The assertion before that guards the dereference.
    const TrackingMetadata captured = VirtualEngine::_capture_local_metadata(dir, QStringLiteral("FOLDER"));
    ASSERT_TRUE(captured.dna.has_value());
    EXPECT_EQ(captured.dna, fingerprintOf(dir));
    EXPECT_EQ(core::parse_dna(*captured.dna), core::compute_dna(dir));
}

// Windows targets carry a drive letter; a file literally named like one in
// the working folder lets the Windows branch run against a real file.
class WindowsCapture : public ::testing::Test
{
protected:
    // On a Unix system the backslashes are ordinary characters, so C:\data\a.txt is one file name
    // relative to the working folder. The old folder is saved before anything can fail, because
    // TearDown runs even after a fatal failure here.
    void SetUp() override
    {
        m_previousCwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_cwd));
        ASSERT_TRUE(test::writeFile(m_cwd + QStringLiteral("/") + m_target, "windows content"));
    }
    // The working folder belongs to the whole process, so leaving it changed would alter relative
    // paths in the tests that follow.
    void TearDown() override { QDir::setCurrent(m_previousCwd); }

    QString m_cwd = test::makeTempDir(QStringLiteral("cwd"));
    QString m_target = QStringLiteral("C:\\data\\a.txt");
    QString m_uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    QString m_previousCwd;
};

TEST_F(WindowsCapture, TakesIdentityShortcutAndFingerprint)
{
    WindowsStandIns standIns;
    const TrackingMetadata captured =
        VirtualEngine::_capture_local_metadata(m_target, QStringLiteral("FILE"), m_uuid, true);
    const auto identity = platform::windows::get_file_id(m_target);
    ASSERT_TRUE(identity.has_value());
    // The expected numbers come from asking for the identity of the same path a second time. They
    // are cast to qint64, the signed form in which the tracking data holds them.
    EXPECT_EQ(captured.vol_serial, qint64(identity->vol_serial));
    EXPECT_EQ(captured.file_index, qint64(identity->file_index));
    EXPECT_TRUE(captured.dna.has_value());
    EXPECT_TRUE(QFileInfo::exists(linksDir() + QLatin1Char('/') + m_uuid + QStringLiteral(".lnk")));
}

TEST_F(WindowsCapture, IdentitySurvivesAFailedShortcut)
{
    WindowsStandIns standIns;
    // Set before the capture so that creating the shortcut fails. The three tracking values do not
    // depend on the shortcut and must all be there, while no .lnk file is left behind.
    standIns.links->set_creation_failure(native::kE_FAIL);
    const TrackingMetadata captured =
        VirtualEngine::_capture_local_metadata(m_target, QStringLiteral("FILE"), m_uuid, true);
    EXPECT_TRUE(captured.vol_serial.has_value());
    EXPECT_TRUE(captured.file_index.has_value());
    EXPECT_TRUE(captured.dna.has_value());
    EXPECT_FALSE(QFileInfo::exists(linksDir() + QLatin1Char('/') + m_uuid + QStringLiteral(".lnk")));
}

// ---- adding one item ---------------------------------------------------------

TEST_F(EngineItems, AddTrimsNameAndTargetAndReadsBackTheSame)
{
    ScopedProfile mac(PlatformProfile::mac);
    const QString file = makeFile(m_files, QStringLiteral("Report.txt"));
    // Blanks and the tab around the texts are cut: "  Report  " becomes "Report", and the target
    // becomes the bare path. No position is given, so both coordinates take the default 40.
    const DesktopItem added =
        m_engine.add_desktop_item(m_ws, QStringLiteral("FILE"), QStringLiteral("  Report  "), QStringLiteral(" ") + file + QStringLiteral("\t"));

    EXPECT_EQ(added.name, QStringLiteral("Report"));
    EXPECT_EQ(added.target_path, file);
    EXPECT_EQ(added.pos_x, 40);
    EXPECT_EQ(added.pos_y, 40);
    EXPECT_FALSE(added.icon_path.has_value());
    EXPECT_FALSE(added.source_lnk_path.has_value());
    EXPECT_TRUE(core::is_canonical_uuid(added.item_uuid));
    // macOS has no file identity: the fingerprint is the only tracking datum.
    EXPECT_FALSE(added.vol_serial.has_value());
    EXPECT_FALSE(added.file_index.has_value());
    // The fingerprint matches that of the bare path, so the trimming has to come before the
    // capture.
    EXPECT_EQ(added.dna, fingerprintOf(file));
    EXPECT_FALSE(added.created_at.has_value());

    auto stored = m_engine.get_desktop_item_by_id(*added.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->created_at.has_value());
    // The creation time is absent from the item that add returns but present when the row is read.
    // It is dropped from the copy so that all other fields can be compared at once.
    stored->created_at.reset();
    EXPECT_EQ(*stored, added);
    // An invalid QVariant stands for NULL, so optional texts that were not given are stored as
    // NULL and not as empty text.
    EXPECT_FALSE(itemColumn(*added.id, QStringLiteral("icon_path")).isValid());
    EXPECT_FALSE(itemColumn(*added.id, QStringLiteral("source_lnk_path")).isValid());
}

TEST_F(EngineItems, AddKeepsPositionsAndOptionalTexts)
{
    // The negative coordinate must be stored as given, without being raised to zero, and the
    // optional texts must come back unchanged.
    const DesktopItem added = m_engine.add_desktop_item(m_ws, QStringLiteral("APP"), QStringLiteral("Tool"),
                                                        QStringLiteral("/Applications/Tool.app"), 200, -5,
                                                        QStringLiteral("icon.png"), QStringLiteral("/x/Tool.lnk"));
    const auto stored = m_engine.get_desktop_item_by_id(*added.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->pos_x, 200);
    EXPECT_EQ(stored->pos_y, -5);
    EXPECT_EQ(stored->icon_path, QStringLiteral("icon.png"));
    EXPECT_EQ(stored->source_lnk_path, QStringLiteral("/x/Tool.lnk"));
}

TEST_F(EngineItems, WebLinkGetsAUuidButNoTrackingData)
{
    const DesktopItem added =
        m_engine.add_desktop_item(m_ws, QStringLiteral("LINK"), QStringLiteral("Site"), QStringLiteral("https://example.com"));
    // The uuid is made for every item type tried here, whether or not there is a file to track.
    // The three tracking columns stay NULL for a web address.
    EXPECT_TRUE(core::is_canonical_uuid(added.item_uuid));
    EXPECT_FALSE(itemColumn(*added.id, QStringLiteral("vol_serial")).isValid());
    EXPECT_FALSE(itemColumn(*added.id, QStringLiteral("file_index")).isValid());
    EXPECT_FALSE(itemColumn(*added.id, QStringLiteral("dna")).isValid());
    EXPECT_FALSE(linksDirExists());
}

TEST_F(EngineItems, SameTargetTwiceGivesTwoUuids)
{
    // The target is no key: adding it again neither fails nor returns the first item, but makes a
    // second row. Separate uuids matter because shortcut files are named after them.
    const QString file = makeFile(m_files, QStringLiteral("a.txt"));
    const DesktopItem first = m_engine.add_desktop_item(m_ws, QStringLiteral("FILE"), QStringLiteral("a"), file);
    const DesktopItem second = m_engine.add_desktop_item(m_ws, QStringLiteral("FILE"), QStringLiteral("a"), file);
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.item_uuid, second.item_uuid);
}

TEST_F(EngineItems, BlankNameAndTargetAreStoredAsEmptyText)
{
    // The name is blank and the target is a null QString. Both must end up as empty text, since
    // add turns a null target into a value the table can hold.
    const DesktopItem added = m_engine.add_desktop_item(m_ws, QStringLiteral("FILE"), QStringLiteral("   "), QString());
    EXPECT_EQ(itemColumn(*added.id, QStringLiteral("name")).toString(), QStringLiteral(""));
    // Reading a NULL column with toString would also give an empty text, so it is the validity
    // that tells empty text and NULL apart.
    EXPECT_TRUE(itemColumn(*added.id, QStringLiteral("target_path")).isValid());
}

TEST_F(EngineItems, AddRefusedByTheTableStoresNothing)
{
    struct Row
    {
        const char *name;
        qint64 workspace_id;
        QString item_type;
    };
    // A workspace id of -1 stands for the fixture's own workspace, so that the second row has
    // nothing wrong but its type. The id 9999 is used as it is and has no row in the workspaces
    // table.
    const Row rows[] = {
        {"workspace without a row", 9999, QStringLiteral("FILE")},
        {"item type outside the allowed six", -1, QStringLiteral("DOCUMENT")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const qint64 workspace = row.workspace_id < 0 ? m_ws : row.workspace_id;
        EXPECT_THROW(m_engine.add_desktop_item(workspace, row.item_type, QStringLiteral("x"), QStringLiteral("/x")),
                     DatabaseError);
        // Counted after each refusal, so a row left by the first case would not be hidden by the
        // second.
        EXPECT_EQ(countRows(QStringLiteral("workspace_desktop_items")), 0);
    }
}

// ---- item specs --------------------------------------------------------------

TEST(DesktopItemSpecConversion, LooseValuesFollowTheRules)
{
    struct Row
    {
        const char *name;
        QVariantMap map;
        DesktopItemSpec expected;
    };
    // Missing keys take the defaults: type FILE, empty name and target, position 40, 40. Whole
    // numbers are accepted as text, even with blanks around them, so " -7 " gives -7. Numeric
    // fractions are cut toward zero: 2.9 gives 2 and -3.7 gives -3. Name and type keep their
    // blanks here, as trimming the name is left to the call that adds the item.
    const Row rows[] = {
        {"workspace id as text, defaults elsewhere",
         {{"workspace_id", "3"}, {"target_path", "/a.txt"}},
         {3, QStringLiteral("FILE"), QStringLiteral(""), QStringLiteral("/a.txt"), 40, 40, std::nullopt, std::nullopt}},
        {"position as text",
         {{"workspace_id", 1}, {"pos_x", "12"}, {"pos_y", " -7 "}},
         {1, QStringLiteral("FILE"), QStringLiteral(""), QStringLiteral(""), 12, -7, std::nullopt, std::nullopt}},
        {"fractions cut toward zero",
         {{"workspace_id", 2.9}, {"pos_x", -3.7}},
         {2, QStringLiteral("FILE"), QStringLiteral(""), QStringLiteral(""), -3, 40, std::nullopt, std::nullopt}},
        {"own uuid and unknown keys ignored, type kept as given",
         {{"workspace_id", 4}, {"item_uuid", "mine"}, {"colour", "red"}, {"item_type", " app "}, {"name", " N "}},
         {4, QStringLiteral(" app "), QStringLiteral(" N "), QStringLiteral(""), 40, 40, std::nullopt, std::nullopt}},
        {"optional texts",
         {{"workspace_id", 5}, {"icon_path", "i.png"}, {"source_lnk_path", "s.lnk"}},
         {5, QStringLiteral("FILE"), QStringLiteral(""), QStringLiteral(""), 40, 40, QStringLiteral("i.png"),
          QStringLiteral("s.lnk")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const DesktopItemSpec spec = DesktopItemSpec::from_variant_map(row.map);
        EXPECT_EQ(spec.workspace_id, row.expected.workspace_id);
        EXPECT_EQ(spec.item_type, row.expected.item_type);
        EXPECT_EQ(spec.name, row.expected.name);
        EXPECT_EQ(spec.target_path, row.expected.target_path);
        EXPECT_EQ(spec.pos_x, row.expected.pos_x);
        EXPECT_EQ(spec.pos_y, row.expected.pos_y);
        EXPECT_EQ(spec.icon_path, row.expected.icon_path);
        EXPECT_EQ(spec.source_lnk_path, row.expected.source_lnk_path);
    }
}

TEST(DesktopItemSpecConversion, UnusableIntegersAreRefused)
{
    // A workspace id has no default, so leaving it out is refused just like a null value or a
    // word. The text "12.5" is refused although the number -3.7 is accepted above: a fraction is
    // cut only when it arrives as a number.
    const QVariantMap rows[] = {
        {{"target_path", "/a"}},
        {{"workspace_id", "three"}},
        {{"workspace_id", QVariant()}},
        {{"workspace_id", 1}, {"pos_x", "12.5"}},
        {{"workspace_id", 1}, {"pos_y", QVariantList{}}},
    };
    for (const QVariantMap &row : rows)
        EXPECT_THROW(DesktopItemSpec::from_variant_map(row), std::invalid_argument);
}

// ---- batches -----------------------------------------------------------------

TEST_F(EngineItems, EmptyBatchDoesNothing)
{
    // The counter covers the whole process and may already have moved in earlier tests, so it is
    // compared with this reading and not with zero.
    const int before = MetadataBackfillService::instance().submitted_count();
    // The overload for specs and the one for maps are called in turn. The lists are written with
    // their types because a bare {} would fit both.
    EXPECT_TRUE(m_engine.add_desktop_items_batch(QList<DesktopItemSpec>{}).isEmpty());
    EXPECT_TRUE(m_engine.add_desktop_items_batch(QList<QVariantMap>{}).isEmpty());
    EXPECT_EQ(MetadataBackfillService::instance().submitted_count(), before);
}

TEST_F(EngineItems, BatchStoresEveryRowInOrder)
{
    // The three maps mix loose values: a workspace id as text, blanks around name and target, a
    // position as text, and a uuid of the caller's own, which must be replaced by a fresh one.
    const QList<QVariantMap> specs{
        {{"workspace_id", QString::number(m_ws)}, {"target_path", " /x/a.txt "}, {"name", " a "}},
        {{"workspace_id", m_ws}, {"item_type", "LINK"}, {"target_path", "https://example.com"}, {"pos_x", "12"}},
        {{"workspace_id", m_ws}, {"item_type", "FOLDER"}, {"target_path", "/x/dir"}, {"item_uuid", "fixed"}},
    };
    const QList<DesktopItem> added = m_engine.add_desktop_items_batch(specs);
    ASSERT_EQ(added.size(), 3);
    EXPECT_EQ(added[0].name, QStringLiteral("a"));
    EXPECT_EQ(added[0].target_path, QStringLiteral("/x/a.txt"));
    EXPECT_EQ(added[0].item_type, QStringLiteral("FILE"));
    EXPECT_EQ(added[1].pos_x, 12);
    EXPECT_NE(added[2].item_uuid, QStringLiteral("fixed"));
    EXPECT_TRUE(core::is_canonical_uuid(added[2].item_uuid));
    EXPECT_LT(*added[0].id, *added[1].id);
    EXPECT_LT(*added[1].id, *added[2].id);
    // Without this wait the back-fill could still be at work while the rows are read. Nothing is
    // expected to exist under /x, so it finds nothing to add, and the rows should equal the
    // returned items in all but the creation time.
    ASSERT_TRUE(waitForBackfill());
    // The list comes back by rising id. As the ids were just checked to rise in the order of the
    // specs, index by index comparison is enough.
    const QList<DesktopItem> stored = m_engine.get_desktop_items(m_ws);
    ASSERT_EQ(stored.size(), 3);
    for (int i = 0; i < 3; ++i) {
        DesktopItem copy = stored[i];
        copy.created_at.reset();
        EXPECT_EQ(copy, added[i]);
    }
}

TEST_F(EngineItems, OneBadSpecStoresNoneAndStartsNoBackfill)
{
    // A real file, so that the batch would have had something to track if it had been stored. With
    // an untrackable target, an unchanged counter would prove nothing.
    const QString file = makeFile(m_files, QStringLiteral("a.txt"));
    struct Row
    {
        const char *name;
        QList<QVariantMap> specs;
        // Selects the expected exception. A missing workspace id already fails while the map is
        // converted, with std::invalid_argument; the other two cases convert well and are refused
        // by the table, with DatabaseError.
        bool databaseRefuses;
    };
    const Row rows[] = {
        {"second spec without workspace",
         {{{"workspace_id", m_ws}, {"target_path", file}},
          {{"target_path", file}},
          {{"workspace_id", m_ws}, {"target_path", file}}},
         false},
        {"second spec with a type outside the six",
         {{{"workspace_id", m_ws}, {"target_path", file}},
          {{"workspace_id", m_ws}, {"target_path", file}, {"item_type", "DOCUMENT"}},
          {{"workspace_id", m_ws}, {"target_path", file}}},
         true},
        {"third spec in a workspace without a row",
         {{{"workspace_id", m_ws}, {"target_path", file}},
          {{"workspace_id", m_ws}, {"target_path", file}},
          {{"workspace_id", 9999}, {"target_path", file}}},
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const int before = MetadataBackfillService::instance().submitted_count();
        if (row.databaseRefuses)
            EXPECT_THROW(m_engine.add_desktop_items_batch(row.specs), DatabaseError);
        else
            EXPECT_THROW(m_engine.add_desktop_items_batch(row.specs), std::invalid_argument);
        // In the last case two good specs come before the bad one. None of the three may remain,
        // so the batch has to be written as a whole or not at all.
        EXPECT_EQ(countRows(QStringLiteral("workspace_desktop_items")), 0);
        EXPECT_EQ(MetadataBackfillService::instance().submitted_count(), before);
    }
}

TEST_F(EngineItems, DeferredBatchIsTrackedAfterwards)
{
    ScopedProfile mac(PlatformProfile::mac);
    QList<DesktopItemSpec> specs;
    QStringList files;
    for (const char *name : {"one.txt", "two.txt", "three.txt"}) {
        // Each file holds its own name as content, so the files differ in both name and bytes and
        // a fingerprint given to the wrong item can show up.
        files.append(makeFile(m_files, QString::fromLatin1(name), QByteArray(name)));
        specs.append({m_ws, QStringLiteral("FILE"), QString::fromLatin1(name), files.last()});
    }
    // Goes in last, at index 3, as the one item of the batch that must stay without tracking data.
    specs.append({m_ws, QStringLiteral("LINK"), QStringLiteral("Site"), QStringLiteral("https://example.com")});

    const int before = MetadataBackfillService::instance().submitted_count();
    const QList<DesktopItem> added = m_engine.add_desktop_items_batch(specs);
    ASSERT_EQ(added.size(), 4);
    // In a deferred batch the returned items carry no tracking data, whether or not the back-fill
    // has already reached their rows. Callers who need it have to read the item again later.
    for (const DesktopItem &item : added) {
        EXPECT_FALSE(item.vol_serial.has_value());
        EXPECT_FALSE(item.file_index.has_value());
        EXPECT_FALSE(item.dna.has_value());
    }
    // Four items, three of them trackable, make one submission: the service is given the batch,
    // not single items.
    EXPECT_EQ(MetadataBackfillService::instance().submitted_count(), before + 1);
    ASSERT_TRUE(waitForBackfill());

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(itemColumn(*added[i].id, QStringLiteral("dna")).toString(), fingerprintOf(files[i]).value());
        EXPECT_FALSE(itemColumn(*added[i].id, QStringLiteral("vol_serial")).isValid());
    }
    EXPECT_FALSE(itemColumn(*added[3].id, QStringLiteral("dna")).isValid());
}

TEST_F(EngineItems, BatchOfUntrackableItemsStartsNoBackfill)
{
    const int before = MetadataBackfillService::instance().submitted_count();
    // A web address, a workspace target and a relative path. When no item of a batch can be
    // tracked, no job is handed over at all, so the counter must stand still.
    const QList<DesktopItemSpec> specs{
        {m_ws, QStringLiteral("LINK"), QStringLiteral("a"), QStringLiteral("https://a.example")},
        {m_ws, QStringLiteral("VIRTUAL_WORKSPACE"), QStringLiteral("w"), QStringLiteral("workspace://1")},
        {m_ws, QStringLiteral("FILE"), QStringLiteral("r"), QStringLiteral("relative/path.txt")},
    };
    EXPECT_EQ(m_engine.add_desktop_items_batch(specs).size(), 3);
    EXPECT_EQ(MetadataBackfillService::instance().submitted_count(), before);
}

TEST_F(EngineItems, UndeferredBatchCapturesBeforeWriting)
{
    ScopedProfile mac(PlatformProfile::mac);
    const QString file = makeFile(m_files, QStringLiteral("a.txt"));
    const int before = MetadataBackfillService::instance().submitted_count();
    // The final false turns deferring off. The fingerprint is then captured within the call, so it
    // is already in the returned item as well as in the row, and nothing is submitted.
    const QList<DesktopItem> added = m_engine.add_desktop_items_batch(
        QList<DesktopItemSpec>{{m_ws, QStringLiteral("FILE"), QStringLiteral("a"), file}}, false);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].dna, fingerprintOf(file));
    EXPECT_EQ(itemColumn(*added[0].id, QStringLiteral("dna")).toString(), added[0].dna.value());
    EXPECT_EQ(MetadataBackfillService::instance().submitted_count(), before);
}

// ---- the back-fill's own rules (run directly, so the order of events is
// fixed rather than raced) -----------------------------------------------------

class Backfill : public EngineItems
{
protected:
    // All jobs share one uuid. That is harmless under the mac profile, where no shortcut files are
    // written that could replace one another.
    core::BackfillJob jobFor(qint64 item_id, const QString &target)
    {
        return core::BackfillJob{item_id, target, QStringLiteral("FILE"), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")};
    }

    // As a member it is set before SetUp runs and holds for the whole test, so the captures give a
    // fingerprint but no file identity.
    ScopedProfile m_mac{PlatformProfile::mac};
};

TEST_F(Backfill, RenameBeforeTheWriteIsNotOverwritten)
{
    // Both rows start with the same target, so after the update the only thing that separates
    // their jobs is whether the row still has the path the job was made for.
    const QString oldFile = makeFile(m_files, QStringLiteral("old.txt"), "old");
    const qint64 renamed = insertItem(m_ws, QStringLiteral("old"), oldFile);
    const qint64 untouched = insertItem(m_ws, QStringLiteral("other"), oldFile);
    // The job was made for the old path; a retarget then moved one row to
    // a new path with data of its own before the back-fill wrote.
    const QList<core::BackfillJob> jobs{jobFor(renamed, oldFile), jobFor(untouched, oldFile)};
    exec(QStringLiteral("UPDATE workspace_desktop_items SET target_path = ?, dna = 'new-dna' WHERE id = ?"),
         {m_files + QStringLiteral("/new.txt"), renamed});

    // Runs in the test's own thread and has finished when it returns, so no waiting is needed. The
    // write has to depend on id and target together: the first row now names new.txt and keeps
    // 'new-dna', the second still names old.txt and gets its fingerprint.
    VirtualEngine::_backfill_metadata(jobs, m_db);

    EXPECT_EQ(itemColumn(renamed, QStringLiteral("dna")).toString(), QStringLiteral("new-dna"));
    EXPECT_EQ(itemColumn(renamed, QStringLiteral("target_path")).toString(), m_files + QStringLiteral("/new.txt"));
    EXPECT_EQ(itemColumn(untouched, QStringLiteral("dna")).toString(), fingerprintOf(oldFile).value());
}

TEST_F(Backfill, VanishedTargetAndDeletedRowAreLeftAlone)
{
    const QString kept = makeFile(m_files, QStringLiteral("kept.txt"));
    const QString gone = makeFile(m_files, QStringLiteral("gone.txt"));
    const qint64 keptId = insertItem(m_ws, QStringLiteral("kept"), kept);
    const qint64 goneId = insertItem(m_ws, QStringLiteral("gone"), gone);
    const qint64 deletedId = insertItem(m_ws, QStringLiteral("deleted"), kept);
    // The jobs are made while all files and rows are still there. Only afterwards does one file
    // vanish and one row get deleted, as could happen while a back-fill waits its turn.
    const QList<core::BackfillJob> jobs{jobFor(keptId, kept), jobFor(goneId, gone), jobFor(deletedId, kept)};
    QFile::remove(gone);
    ASSERT_TRUE(m_engine.delete_desktop_item(deletedId));

    VirtualEngine::_backfill_metadata(jobs, m_db);

    EXPECT_EQ(itemColumn(keptId, QStringLiteral("dna")).toString(), fingerprintOf(kept).value());
    EXPECT_FALSE(itemColumn(goneId, QStringLiteral("dna")).isValid());
    EXPECT_FALSE(m_engine.get_desktop_item_by_id(deletedId).has_value());
    // The job for the deleted row must not bring it back: three rows less one leaves two.
    EXPECT_EQ(countRows(QStringLiteral("workspace_desktop_items")), 2);
}

TEST_F(Backfill, PresentValuesReplaceAndAbsentOnesKeepTheStoredData)
{
    const QString file = makeFile(m_files, QStringLiteral("a.txt"));
    const QString missing = m_files + QStringLiteral("/missing.txt");
    const qint64 withIdentity = insertItem(m_ws, QStringLiteral("a"), file);
    const qint64 withDna = insertItem(m_ws, QStringLiteral("m"), missing);
    exec(QStringLiteral("UPDATE workspace_desktop_items SET vol_serial = 7, file_index = 8, dna = 'stale' WHERE id = ?"),
         {withIdentity});
    exec(QStringLiteral("UPDATE workspace_desktop_items SET dna = 'kept' WHERE id = ?"), {withDna});

    // Each value is replaced only if the capture found one. For the first row that is the
    // fingerprint alone, so 'stale' goes while 7 and 8 stay. For the second the file is missing,
    // nothing is captured, and 'kept' survives.
    VirtualEngine::_backfill_metadata({jobFor(withIdentity, file), jobFor(withDna, missing)}, m_db);

    // macOS captures no identity: the stored pair stays, the fingerprint is new.
    EXPECT_EQ(itemColumn(withIdentity, QStringLiteral("vol_serial")).toLongLong(), 7);
    EXPECT_EQ(itemColumn(withIdentity, QStringLiteral("file_index")).toLongLong(), 8);
    EXPECT_EQ(itemColumn(withIdentity, QStringLiteral("dna")).toString(), fingerprintOf(file).value());
    EXPECT_EQ(itemColumn(withDna, QStringLiteral("dna")).toString(), QStringLiteral("kept"));
}

TEST_F(Backfill, RemovedDatabaseFileIsNotCreatedAgain)
{
    const QString file = makeFile(m_files, QStringLiteral("a.txt"));
    const qint64 id = insertItem(m_ws, QStringLiteral("a"), file);
    // The write-ahead log and shared memory files go along with the main file, so that nothing of
    // the database is left.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(m_dbPath + QString::fromLatin1(suffix));
    ASSERT_FALSE(QFileInfo::exists(m_dbPath));

    // Opening a missing SQLite file normally creates an empty one. The back-fill has to notice
    // that the file is gone and end quietly, without an exception and without leaving a new
    // database.
    VirtualEngine::_backfill_metadata({jobFor(id, file)}, m_db);

    EXPECT_FALSE(QFileInfo::exists(m_dbPath));
}

TEST_F(Backfill, StopRequestEndsWithoutWriting)
{
    const QString file = makeFile(m_files, QStringLiteral("a.txt"));
    const qint64 id = insertItem(m_ws, QStringLiteral("a"), file);
    // The last argument is asked whether to stop and says yes from the first time on. The file
    // exists and the row matches, so the request is the only reason why no fingerprint is written.
    VirtualEngine::_backfill_metadata({jobFor(id, file)}, m_db, [] { return true; });
    EXPECT_FALSE(itemColumn(id, QStringLiteral("dna")).isValid());
}

TEST(BackfillInMemory, WritesThroughItsOwnConnection)
{
    ScopedProfile mac(PlatformProfile::mac);
    // In SQLite each connection to :memory: normally opens a separate, empty database. The
    // back-fill must therefore work through the connection of this manager; opening another by
    // path would not find the row.
    auto db = std::make_shared<core::DatabaseManager>(QStringLiteral(":memory:"));
    VirtualEngine engine(db);
    // The row id has to be read inside the block, on the connection that made the insert, because
    // SQLite keeps the last id per connection.
    const qint64 ws = db->transaction([](core::Connection &conn) {
        conn.execute(QStringLiteral("INSERT INTO workspaces (name) VALUES ('Mem')"));
        return conn.last_insert_rowid();
    });
    const QString file = makeFile(test::makeTempDir(QStringLiteral("files")), QStringLiteral("a.txt"));
    const QList<DesktopItem> added =
        engine.add_desktop_items_batch(QList<DesktopItemSpec>{{ws, QStringLiteral("FILE"), QStringLiteral("a"), file}});
    ASSERT_TRUE(MetadataBackfillService::instance().wait_for_idle(kIdleTimeoutMs));
    const auto stored = engine.get_desktop_item_by_id(*added[0].id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->dna, fingerprintOf(file));
}

TEST(BackfillService, RefusesWorkAfterShutdown)
{
    auto &service = MetadataBackfillService::instance();
    EXPECT_TRUE(service.shutdown(1000));
    auto db = std::make_shared<core::DatabaseManager>(QStringLiteral(":memory:"));
    // Late work is turned away with false, not with an exception, so a caller can go on without
    // tracking data. The refused job must not count as pending either, or the wait below would run
    // out.
    EXPECT_FALSE(service.submit({core::BackfillJob{1, QStringLiteral("/a"), QStringLiteral("FILE"), QString()}}, db));
    EXPECT_TRUE(service.wait_for_idle(1000));
}

// ---- queries -----------------------------------------------------------------

TEST_F(EngineItems, MissingItemsAndEmptyWorkspacesGiveNothing)
{
    const qint64 id = insertItem(m_ws, QStringLiteral("a"), QStringLiteral("/a"));
    // One id had a row that is now gone and the other was not used here; both must give an empty
    // result and no exception. The same holds for a workspace that is there but empty and one that
    // does not exist.
    ASSERT_TRUE(m_engine.delete_desktop_item(id));
    EXPECT_FALSE(m_engine.get_desktop_item_by_id(id).has_value());
    EXPECT_FALSE(m_engine.get_desktop_item_by_id(424242).has_value());
    EXPECT_TRUE(m_engine.get_desktop_items(m_ws).isEmpty());
    EXPECT_TRUE(m_engine.get_desktop_items(424242).isEmpty());
}

TEST_F(EngineItems, ItemsAreListedByIdAlone)
{
    const qint64 other = addWorkspace(QStringLiteral("Other"));
    const qint64 a = insertItem(m_ws, QStringLiteral("zeta"), QStringLiteral("/z"));
    insertItem(other, QStringLiteral("elsewhere"), QStringLiteral("/e"));
    const qint64 b = insertItem(m_ws, QStringLiteral("mu"), QStringLiteral("/m"));
    const qint64 c = insertItem(m_ws, QStringLiteral("alpha"), QStringLiteral("/a"));
    // Positions fall as ids rise: ids 1, 3 and 4 would get 999, 997 and 996. The names run
    // backwards through the alphabet too, so sorting by place or by name would give the reverse of
    // what is expected.
    exec(QStringLiteral("UPDATE workspace_desktop_items SET pos_x = 1000 - id, pos_y = 1000 - id"));

    QList<qint64> ids;
    for (const DesktopItem &item : m_engine.get_desktop_items(m_ws))
        ids.append(*item.id);
    EXPECT_EQ(ids, (QList<qint64>{a, b, c}));

    // A restored item takes a new, larger id and comes last.
    const auto removed = m_engine.get_desktop_item_by_id(a);
    ASSERT_TRUE(m_engine.delete_desktop_item(a));
    const auto restored = m_engine.restore_desktop_item(*removed);
    ASSERT_TRUE(restored.has_value());
    ids.clear();
    for (const DesktopItem &item : m_engine.get_desktop_items(m_ws))
        ids.append(*item.id);
    EXPECT_EQ(ids, (QList<qint64>{b, c, *restored->id}));
}

// The lean read gives what the full one does of each item, in its order,
// and nothing of another workspace.
TEST_F(EngineItems, PlacesAreTheItemsTargetsAndPlacesInTheirOrder)
{
    const qint64 other = addWorkspace(QStringLiteral("Other"));
    insertItem(m_ws, QStringLiteral("zeta"), QStringLiteral(" /z "), QStringLiteral("FILE"));
    insertItem(other, QStringLiteral("elsewhere"), QStringLiteral("/e"));
    insertItem(m_ws, QStringLiteral("web"), QStringLiteral("https://example.com"), QStringLiteral("LINK"));
    insertItem(m_ws, QStringLiteral("blank"), QStringLiteral(""), QStringLiteral("FOLDER"));
    // The two coordinates follow different rules, one falling and one rising with the id, so
    // swapped columns or a list sorted by pos_x would be noticed.
    exec(QStringLiteral("UPDATE workspace_desktop_items SET pos_x = 1000 - id, pos_y = 7 * id"));

    // The expectation is built from the full read, in its order. Blank and padded targets are
    // among the rows and must come through without being trimmed or skipped.
    QList<kestrune::core::DesktopItemPlace> expected;
    for (const DesktopItem &item : m_engine.get_desktop_items(m_ws))
        expected.append({*item.id, item.item_type, item.target_path, item.pos_x, item.pos_y});
    // Makes sure there is something to compare, as two empty lists would be equal as well.
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(m_engine.get_desktop_item_places(m_ws), expected);
    EXPECT_TRUE(m_engine.get_desktop_item_places(424242).isEmpty());
}

TEST_F(EngineItems, StoredValuesComeBackAsStored)
{
    // Writes the row without the engine's trimming, so the blanks are really in the table. Reading
    // must hand them on as they are.
    const qint64 id = insertItem(m_ws, QStringLiteral("  spaced  "), QStringLiteral(" /t "), QStringLiteral("FILE"));
    const auto item = m_engine.get_desktop_item_by_id(id);
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->name, QStringLiteral("  spaced  "));
    EXPECT_EQ(item->target_path, QStringLiteral(" /t "));
    EXPECT_EQ(item->item_uuid, QStringLiteral("")); // NULL uuid
    // An empty and a null QString compare equal, so this is checked on its own: a NULL uuid is
    // read as empty text, unlike the optional fields, which stay without a value.
    EXPECT_FALSE(item->item_uuid.isNull());
    EXPECT_FALSE(item->dna.has_value());
    EXPECT_FALSE(item->missing_silenced_path.has_value());
}

// A list of items is read by column position, looked up once per query:
// every field must come from its own column, in a workspace of many rows
// as for one item.
TEST_F(EngineItems, EveryFieldComesFromItsOwnColumn)
{
    // A plain row in front puts the item under test at index 1, so the list holds more than one
    // row when its columns are read.
    const qint64 first = insertItem(m_ws, QStringLiteral("first"), QStringLiteral("/first"));
    const qint64 id = insertItem(m_ws, QStringLiteral("Name"), QStringLiteral("/target"), QStringLiteral("APP"),
                                 QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // Every column gets a value that differs from the others, so a field read from a neighbouring
    // column cannot pass by chance.
    exec(QStringLiteral("UPDATE workspace_desktop_items SET pos_x = 11, pos_y = 22, icon_path = 'icon.png', "
                        "created_at = '2024-03-04 05:06:07', vol_serial = 33, file_index = 44, dna = 'dna', "
                        "source_lnk_path = 'source.lnk', missing_silenced_path = '/silenced' WHERE id = ?"),
         {id});
    const QList<DesktopItem> listed = m_engine.get_desktop_items(m_ws);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].id, first);
    const std::optional<DesktopItem> alone = m_engine.get_desktop_item_by_id(id);
    ASSERT_TRUE(alone.has_value());
    // The row from the list and the row read alone go through the same checks, so both ways of
    // reading have to agree on every field.
    for (const DesktopItem &item : {listed[1], *alone}) {
        EXPECT_EQ(item.id, id);
        EXPECT_EQ(item.workspace_id, m_ws);
        EXPECT_EQ(item.item_type, QStringLiteral("APP"));
        EXPECT_EQ(item.name, QStringLiteral("Name"));
        EXPECT_EQ(item.target_path, QStringLiteral("/target"));
        EXPECT_EQ(item.pos_x, 11);
        EXPECT_EQ(item.pos_y, 22);
        EXPECT_EQ(item.icon_path, QStringLiteral("icon.png"));
        ASSERT_TRUE(item.created_at.has_value());
        // The stored text carries no zone and must be read as UTC; taken as local time it would
        // shift with the machine's settings.
        EXPECT_EQ(std::get<QDateTime>(*item.created_at), QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7), Qt::UTC));
        EXPECT_EQ(item.item_uuid, QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        EXPECT_EQ(item.vol_serial, 33);
        EXPECT_EQ(item.file_index, 44);
        EXPECT_EQ(item.dna, QStringLiteral("dna"));
        EXPECT_EQ(item.source_lnk_path, QStringLiteral("source.lnk"));
        EXPECT_EQ(item.missing_silenced_path, QStringLiteral("/silenced"));
    }
}

TEST_F(EngineItems, RowConversionToleratesOnlyTheLaterColumnsMissing)
{
    const qint64 id = insertItem(m_ws, QStringLiteral("a"), QStringLiteral("/a"), QStringLiteral("FILE"),
                                 QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // These columns are filled in the table but left out of the query below. The fields must then
    // be absent, which shows that the conversion uses the given row alone.
    exec(QStringLiteral("UPDATE workspace_desktop_items SET dna = 'd', vol_serial = 1 WHERE id = ?"), {id});
    // The callback returns nothing, which the ASSERT macro inside it needs. A failure there leaves
    // only the callback, not the test.
    m_db->connection([&](core::Connection &conn) {
        // The eight columns from id to icon_path are the least a row may have. From created_at on,
        // a missing column counts as no value, and a missing item_uuid gives empty text.
        const auto eight = conn.query_one(QStringLiteral("SELECT id, workspace_id, item_type, name, target_path, "
                                                         "pos_x, pos_y, icon_path FROM workspace_desktop_items"));
        ASSERT_TRUE(eight.has_value());
        const DesktopItem item = VirtualEngine::_row_to_desktop_item(*eight);
        EXPECT_EQ(item.id, id);
        EXPECT_EQ(item.name, QStringLiteral("a"));
        EXPECT_FALSE(item.created_at.has_value());
        EXPECT_EQ(item.item_uuid, QStringLiteral(""));
        EXPECT_FALSE(item.vol_serial.has_value());
        EXPECT_FALSE(item.dna.has_value());

        const auto emptyUuid = conn.query_one(QStringLiteral("SELECT id, workspace_id, item_type, name, target_path, "
                                                             "pos_x, pos_y, icon_path, '' AS item_uuid FROM workspace_desktop_items"));
        EXPECT_EQ(VirtualEngine::_row_to_desktop_item(*emptyUuid).item_uuid, QStringLiteral(""));

        // One column fewer than the accepted minimum. A NULL icon_path is fine, but a query that
        // does not select it must raise an error and not give an item that looks complete.
        const auto noIcon = conn.query_one(QStringLiteral("SELECT id, workspace_id, item_type, name, target_path, "
                                                          "pos_x, pos_y FROM workspace_desktop_items"));
        EXPECT_THROW(VirtualEngine::_row_to_desktop_item(*noIcon), DatabaseError);
    });
}

// ---- edits -------------------------------------------------------------------

TEST_F(EngineItems, PositionUpdatesReportWhetherARowMatched)
{
    const qint64 id = insertItem(m_ws, QStringLiteral("a"), QStringLiteral("/a"));
    // No row has this id. The answer is false, and the count below shows that the update did not
    // insert a row instead.
    EXPECT_FALSE(m_engine.update_desktop_item_pos(id + 100, 1, 2));
    EXPECT_EQ(countRows(QStringLiteral("workspace_desktop_items")), 1);
    EXPECT_TRUE(m_engine.update_desktop_item_pos(id, 40, 40)); // unchanged values still count
    EXPECT_TRUE(m_engine.update_desktop_item_pos(id, -10, 3000));
    EXPECT_EQ(itemColumn(id, QStringLiteral("pos_x")).toLongLong(), -10);
    EXPECT_EQ(itemColumn(id, QStringLiteral("pos_y")).toLongLong(), 3000);
}

TEST_F(EngineItems, MovesAreStoredInOneBlockOnlyForItemsStillWhereTheyWereRead)
{
    const qint64 kept = insertItem(m_ws, QStringLiteral("a"), QStringLiteral("/a"));
    const qint64 dragged = insertItem(m_ws, QStringLiteral("b"), QStringLiteral("/b"));
    const qint64 gone = insertItem(m_ws, QStringLiteral("c"), QStringLiteral("/c"));
    // Since it was read, one was dragged elsewhere and one removed.
    ASSERT_TRUE(m_engine.update_desktop_item_pos(dragged, 700, 500));
    ASSERT_TRUE(m_engine.delete_desktop_item(gone));

    // The log starts after the drag and the deletion, so that their own writes are not counted
    // among the write blocks.
    test::SqlStatementLog log(*m_db);
    // Each move names the item, the place where it was read and the place it should go to. The
    // first still stands at 40, 40 and moves to 152, 80. The second is at 700, 500 by now and the
    // third has no row, so both are passed over without an error and the result is 1.
    const int moved = m_engine.move_desktop_items({{kept, 40, 40, 152, 80}, {dragged, 40, 40, 264, 80},
                                                   {gone, 40, 40, 376, 80}});

    EXPECT_EQ(moved, 1);
    EXPECT_EQ(log.write_blocks(), 1);
    EXPECT_EQ(itemColumn(kept, QStringLiteral("pos_x")).toLongLong(), 152);
    EXPECT_EQ(itemColumn(kept, QStringLiteral("pos_y")).toLongLong(), 80);
    EXPECT_EQ(itemColumn(dragged, QStringLiteral("pos_x")).toLongLong(), 700) << "the drag's place stays";
    EXPECT_EQ(itemColumn(dragged, QStringLiteral("pos_y")).toLongLong(), 500);
    EXPECT_EQ(countRows(QStringLiteral("workspace_desktop_items")), 2);
    log.clear();
    // An empty list has to return before a write block is opened, which is why the log is cleared
    // first and checked again.
    EXPECT_EQ(m_engine.move_desktop_items({}), 0);
    EXPECT_EQ(log.write_blocks(), 0) << "nothing to move, nothing written";
}

TEST_F(EngineItems, UpdateChangesOnlyTheGivenFields)
{
    const qint64 id = insertItem(m_ws, QStringLiteral("Old"), QStringLiteral("/old"), QStringLiteral("FILE"),
                                 QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    exec(QStringLiteral("UPDATE workspace_desktop_items SET dna = 'd', vol_serial = 3 WHERE id = ?"), {id});
    struct Row
    {
        const char *name;
        // No value means leave the field alone, while an empty or blank text is a value and clears
        // it. The last two rows of the table depend on that difference.
        std::optional<QString> newName;
        std::optional<QString> newTarget;
        QString expectedName;
        QString expectedTarget;
    };
    // The rows run one after another on the same item, so each expectation builds on the row
    // before it: the second still expects "Fresh", and the last two still expect /both. Reordering
    // them means changing the expected texts.
    const Row rows[] = {
        {"name trimmed", QStringLiteral("  Fresh  "), std::nullopt, QStringLiteral("Fresh"), QStringLiteral("/old")},
        {"target only", std::nullopt, QStringLiteral(" /new "), QStringLiteral("Fresh"), QStringLiteral("/new")},
        {"both", QStringLiteral("Both"), QStringLiteral("/both"), QStringLiteral("Both"), QStringLiteral("/both")},
        {"blank name", QStringLiteral("   "), std::nullopt, QStringLiteral(""), QStringLiteral("/both")},
        {"empty name", QStringLiteral(""), std::nullopt, QStringLiteral(""), QStringLiteral("/both")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(m_engine.update_desktop_item(id, row.newName, row.newTarget));
        const auto item = m_engine.get_desktop_item_by_id(id);
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->name, row.expectedName);
        EXPECT_EQ(item->target_path, row.expectedTarget);
        // The tracking data stays even when the target changes. This call does not capture anew,
        // so after a retarget the old fingerprint remains until something else replaces it.
        EXPECT_EQ(item->dna, QStringLiteral("d"));
        EXPECT_EQ(item->vol_serial, 3);
        EXPECT_EQ(item->item_uuid, QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    }
    EXPECT_FALSE(m_engine.update_desktop_item(id + 100, QStringLiteral("x")));
}

TEST_F(EngineItems, UpdateWithNothingToChangeOpensNoConnection)
{
    const qint64 id = insertItem(m_ws, QStringLiteral("a"), QStringLiteral("/a"));
    // Make the database unopenable: a folder where its file was.
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(m_dbPath + QString::fromLatin1(suffix));
    // With a folder in place of the file, any attempt to open the database fails.
    ASSERT_TRUE(QDir().mkpath(m_dbPath));
    // Returning false without an exception shows that the call ends before it needs a connection.
    // The next call, with a name to write, has to throw, which proves that the database really
    // cannot be opened.
    EXPECT_FALSE(m_engine.update_desktop_item(id));
    EXPECT_THROW(m_engine.update_desktop_item(id, QStringLiteral("b")), DatabaseError);
}

TEST_F(EngineItems, DeleteRemovesTheShortcutOnlyForARemovedRowWithAUuid)
{
    WindowsStandIns standIns;
    const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    const QString lnk = linksDir() + QLatin1Char('/') + uuid + QStringLiteral(".lnk");
    // Puts a file where the shortcut of this uuid would be. Its content does not matter, only
    // whether it is still there after each deletion.
    ASSERT_TRUE(test::writeFile(lnk, "{}"));

    // The first three deletions must leave the file alone: one finds no row, one removes a row
    // with a NULL uuid, and one a row whose uuid is nothing but blanks.
    EXPECT_FALSE(m_engine.delete_desktop_item(424242));
    const qint64 noUuid = insertItem(m_ws, QStringLiteral("n"), QStringLiteral("C:\\n"));
    const qint64 blankUuid = insertItem(m_ws, QStringLiteral("b"), QStringLiteral("C:\\b"), QStringLiteral("FILE"),
                                        QStringLiteral("   "));
    EXPECT_TRUE(m_engine.delete_desktop_item(noUuid));
    EXPECT_TRUE(m_engine.delete_desktop_item(blankUuid));
    EXPECT_TRUE(QFileInfo::exists(lnk));

    // The stored uuid has a blank on each side, but the file name has none. The uuid must be
    // trimmed before the path is built, or the shortcut would be left behind.
    const qint64 tracked = insertItem(m_ws, QStringLiteral("t"), QStringLiteral("C:\\t"), QStringLiteral("FILE"),
                                      QStringLiteral(" ") + uuid + QStringLiteral(" "));
    EXPECT_TRUE(m_engine.delete_desktop_item(tracked));
    EXPECT_FALSE(QFileInfo::exists(lnk));
    EXPECT_EQ(countRows(QStringLiteral("workspace_desktop_items")), 0);
}

TEST_F(EngineItems, FailedShortcutRemovalStillReportsTheDeletion)
{
    WindowsStandIns standIns;
    const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    // A non-empty folder under the shortcut's name cannot be removed as a file.
    ASSERT_TRUE(test::writeFile(linksDir() + QLatin1Char('/') + uuid + QStringLiteral(".lnk/inner"), "x"));
    const qint64 id = insertItem(m_ws, QStringLiteral("t"), QStringLiteral("C:\\t"), QStringLiteral("FILE"), uuid);
    // The result speaks for the row, not for the shortcut: the row is gone, so the answer is true
    // although the cleanup failed.
    EXPECT_TRUE(m_engine.delete_desktop_item(id));
    EXPECT_FALSE(m_engine.get_desktop_item_by_id(id).has_value());
}

TEST_F(EngineItems, RestoreTakesANewIdAndKeepsTrackingData)
{
    // Remembers the highest id given out before the table is emptied.
    qint64 lastId = 0;
    for (int i = 0; i < 5; ++i)
        lastId = insertItem(m_ws, QStringLiteral("x"), QStringLiteral("/x"));
    exec(QStringLiteral("DELETE FROM workspace_desktop_items"));

    DesktopItem record;
    // This id is free again after the deletion, yet it must not be reused. The new id has to lie
    // above lastId even though the table is empty, where a plain SQLite row id would start over at
    // 1.
    record.id = 2;
    record.workspace_id = m_ws;
    record.item_type = QStringLiteral("FILE");
    record.name = QStringLiteral(" Kept label ");
    record.target_path = QStringLiteral("/x/a.txt");
    record.pos_x = 7;
    record.pos_y = 9;
    // The uuid is stored without its blanks, whereas the name further up keeps them. Restoring
    // brings a label back as it was and does not trim it as adding does.
    record.item_uuid = QStringLiteral("  0f8fad5b-d9cb-469f-a165-70867728950e ");
    record.vol_serial = 11;
    record.file_index = 12;
    record.dna = QStringLiteral("{\"kind\":\"file\"}");
    record.missing_silenced_path = QStringLiteral("/x/a.txt");

    const auto restored = m_engine.restore_desktop_item(record);
    ASSERT_TRUE(restored.has_value());
    EXPECT_GT(*restored->id, lastId);
    // The record has no creation time, so this one comes from the newly stored row.
    EXPECT_TRUE(restored->created_at.has_value());
    EXPECT_EQ(restored->item_uuid, QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_EQ(restored->name, QStringLiteral(" Kept label "));
    EXPECT_EQ(restored->vol_serial, 11);
    EXPECT_EQ(restored->file_index, 12);
    EXPECT_EQ(restored->dna, record.dna);
    // The tracking values and the silenced path come from the record. There need be no file at the
    // target for them to survive, so restoring must not replace them with the result of a new
    // capture.
    EXPECT_EQ(restored->missing_silenced_path, record.missing_silenced_path);
    EXPECT_EQ(restored->pos_x, 7);

    // The same record twice gives two rows naming the same shortcut.
    const auto again = m_engine.restore_desktop_item(record);
    ASSERT_TRUE(again.has_value());
    EXPECT_NE(again->id, restored->id);
    EXPECT_EQ(again->item_uuid, restored->item_uuid);
}

TEST_F(EngineItems, RestoreWithoutUuidMakesAFreshOneEachTime)
{
    DesktopItem record;
    record.workspace_id = m_ws;
    record.item_type = QStringLiteral("FILE");
    record.name = QStringLiteral("a");
    record.target_path = QStringLiteral("/a");
    // A uuid of blanks counts as none. A fresh one is made per call, so two restores of this
    // record do not share a shortcut name, unlike a record that brings its own uuid.
    record.item_uuid = QStringLiteral("   ");
    const auto first = m_engine.restore_desktop_item(record);
    const auto second = m_engine.restore_desktop_item(record);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(core::is_canonical_uuid(first->item_uuid));
    EXPECT_TRUE(core::is_canonical_uuid(second->item_uuid));
    EXPECT_NE(first->item_uuid, second->item_uuid);
}

TEST_F(EngineItems, RestoreRefusedByTheTableStoresNothing)
{
    // An empty optional is no error: there is nothing to restore, so nothing comes back and the
    // table is not touched.
    EXPECT_FALSE(m_engine.restore_desktop_item(std::optional<DesktopItem>()).has_value());
    DesktopItem record;
    record.workspace_id = m_ws;
    record.item_type = QStringLiteral("FILE");
    record.name = QStringLiteral("a");
    record.target_path = QStringLiteral("/a");
    // The record itself is sound, but its workspace no longer exists, so the table has to refuse
    // the row.
    exec(QStringLiteral("DELETE FROM workspaces WHERE id = ?"), {m_ws});
    EXPECT_THROW(m_engine.restore_desktop_item(record), DatabaseError);

    const qint64 ws = addWorkspace(QStringLiteral("Again"));
    record.workspace_id = ws;
    // Here a null QString reaches the table as NULL and is refused. Adding an item behaves
    // differently and turns missing text into empty text first, so the two calls cannot stand in
    // for each other.
    record.name = QString(); // a NULL label
    EXPECT_THROW(m_engine.restore_desktop_item(record), DatabaseError);
    // Covers both refusals at once, the one for the missing workspace and the one for the label.
    EXPECT_EQ(countRows(QStringLiteral("workspace_desktop_items")), 0);
}

} // namespace KESTRUNE_TEST_FILE
