// The start-up comparison of the snapshot with the disk: what each kind of
// entry turns into, one look-up per missing path, when the identity and
// the tracking shortcut are asked, the budget, silencing and the stop flag.
// Under the windows profile the identity and shortcut stand-ins find moved
// files on a host folder playing drive E, so targets there are written as
// "E:\..." paths that never exist on this host.

#include "core/sync/target_sync.h"

#include "core/engine/fingerprint.h"
#include "platform/linux/file_identity.h"
#include "base/profile.h"
#include "support/test_env.h"
#include "core/sync/windows_drive_stage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::ReconcileResult;
using core::TargetSyncService;
using core::TrackedItemEntry;
using platform::PlatformProfile;
using platform::ScopedProfile;
namespace native = platform::native;
namespace win = platform::windows;

namespace {

// Ties a written tracking shortcut to its item: the shortcut's path is derived from this uuid, so
// an entry carrying the same `item_uuid` leads the scan to that shortcut.
const QString kUuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Runs the comparison synchronously on a hand-made snapshot. The service gets no engine, so these
// tests judge the scan purely by the result it returns, not by stored rows or emitted events.
class ReconcileScan : public ::testing::Test
{
protected:
    QString host(const QString &relative) const { return m_dir + QLatin1Char('/') + relative; }

    // Identity, fingerprint, uuid and silenced path stay at their defaults, so a test sets just
    // the fields its case depends on.
    TrackedItemEntry entry(qint64 id, const QString &target, const QString &type = QStringLiteral("FILE")) const
    {
        TrackedItemEntry e;
        e.table = QStringLiteral("workspace_desktop_items");
        e.id = id;
        e.item_type = type;
        e.target_path = target;
        return e;
    }

    // `unresolved` holds targets already reported as gone, in the form `_norm_fs_path` gives. The
    // default budget is generous, so that running out of it matters just where a test passes its
    // own value.
    ReconcileResult scan(const QList<TrackedItemEntry> &snapshot, const QSet<QString> &unresolved = {},
                         double budget = 10.0)
    {
        return m_sync._compute_reconcile(snapshot, unresolved, budget);
    }

    QString m_dir = test::makeTempDir(QStringLiteral("scan"));
    TargetSyncService m_sync{nullptr, 20, 2.5};
};

// The windows profile with drive E on a host folder.
class WindowsScan : public ReconcileScan
{
protected:
    // A host file made, identified, then moved: the entry keeps its old
    // "E:\" target and the identity the file still has.
    TrackedItemEntry movedFile(qint64 id, const QString &name, const QString &moved_to)
    {
        const QString original = host(name);
        EXPECT_TRUE(test::writeFile(original, "data"));
        // The identity has to be read before the rename below, while the file still answers to
        // this path. A rename keeps the identity, which is what lets the scan find the file under
        // its new name.
        const auto fileId = win::get_file_id(original);
        EXPECT_TRUE(fileId);
        // `QFile::rename` does not create folders, so a destination such as "archive/" has to
        // exist first.
        EXPECT_TRUE(QDir().mkpath(QFileInfo(moved_to).absolutePath()));
        EXPECT_TRUE(QFile::rename(original, moved_to));
        TrackedItemEntry e = entry(id, QStringLiteral("E:\\") + name);
        // If no identity could be read, the expectation above has already failed the test. The 0
        // merely avoids dereferencing an empty optional.
        e.vol_serial = fileId ? static_cast<qint64>(fileId->vol_serial) : 0;
        e.file_index = fileId ? static_cast<qint64>(fileId->file_index) : 0;
        return e;
    }

    // An entry whose moved target only its tracking shortcut can find.
    TrackedItemEntry shortcutOnly(qint64 id, const QString &name, const QString &moved_to)
    {
        const QString original = host(name);
        EXPECT_TRUE(test::writeFile(original, "data"));
        // The shortcut is written while the original still exists, and the file is moved
        // afterwards. Swapping the two steps would leave the shortcut pointing at a path with no
        // file behind it.
        EXPECT_TRUE(win::create_tracking_lnk(original, *win::tracking_lnk_path(kUuid)));
        EXPECT_TRUE(QFile::rename(original, moved_to));
        // No serial or index is set, so the identity look-up has nothing to ask with and a hit can
        // come from the shortcut alone.
        TrackedItemEntry e = entry(id, QStringLiteral("E:\\") + name);
        e.item_uuid = kUuid;
        return e;
    }

    static constexpr std::uint32_t kSerial = test::WindowsDriveStage::kSerial;
    // Members are built in declaration order: the profile is switched before the stage is set up,
    // and it is switched back after the stage is gone. The references below bind to members of the
    // stage and so must follow it.
    ScopedProfile m_profile{PlatformProfile::windows};
    test::WindowsDriveStage m_stage{m_dir};
    std::shared_ptr<test::CountingFiles> &m_files = m_stage.files;
    std::shared_ptr<native::StandInShellLinkApi> &m_links = m_stage.links;
};

TEST_F(ReconcileScan, EmptySnapshotGivesTheEmptyResult)
{
    EXPECT_TRUE(scan({}).empty());
}

TEST_F(ReconcileScan, NonLocalTargetsProduceNothing)
{
    const QStringList targets{QStringLiteral("https://example.com"), QStringLiteral("relative/file.txt"),
                              QStringLiteral("//server/share/a.txt"), QStringLiteral("   ")};
    QList<TrackedItemEntry> snapshot;
    for (const QString &target : targets)
        snapshot.append(entry(snapshot.size() + 1, target));
    // This path is absolute and absent, so as a FILE it would be reported missing. The item type
    // alone keeps it out of the result.
    snapshot.append(entry(9, host(QStringLiteral("gone")), QStringLiteral("VIRTUAL_WORKSPACE")));
    EXPECT_TRUE(scan(snapshot).empty());
}

TEST_F(ReconcileScan, ExistingTargetIsBackFilledOnlyWhereDataIsLacking)
{
    // The mac profile offers no file identity, which is why the back-fill below is expected to
    // carry a fingerprint but no serial.
    ScopedProfile mac(PlatformProfile::mac);
    const QString present = host(QStringLiteral("present.txt"));
    ASSERT_TRUE(test::writeFile(present, "hello"));
    // The blanks around the path must be trimmed before the disk is checked. Taken literally, the
    // target would not exist and would land in `missing`.
    TrackedItemEntry lacking = entry(1, QStringLiteral("  ") + present + QStringLiteral(" "));
    TrackedItemEntry complete = entry(2, present);
    complete.vol_serial = 1;
    complete.file_index = 2;
    // With serial, index and fingerprint all present there is nothing to fill in. The fingerprint
    // need not match the file's real one, as the scan does not refresh a stored value.
    complete.dna = QStringLiteral("{\"kind\":\"file\"}");

    const ReconcileResult result = scan({lacking, complete});

    // Without file identity here only the fingerprint is filled in.
    ASSERT_EQ(result.backfills.size(), 1);
    EXPECT_EQ(result.backfills[0].table, QStringLiteral("workspace_desktop_items"));
    EXPECT_EQ(result.backfills[0].id, 1);
    EXPECT_EQ(result.backfills[0].vol_serial, std::nullopt);
    EXPECT_EQ(result.backfills[0].dna, core::serialize_dna(core::compute_dna(present)));
    EXPECT_TRUE(result.missing.isEmpty());
}

TEST_F(ReconcileScan, MissingAndRestoredTargetsAreListed)
{
    const QString present = host(QStringLiteral("back.txt"));
    ASSERT_TRUE(test::writeFile(present, "x"));
    const QString lost = host(QStringLiteral("lost.txt"));
    TrackedItemEntry back1 = entry(1, present);
    back1.dna = QStringLiteral("{\"kind\":\"file\"}");
    TrackedItemEntry back2 = back1;
    back2.id = 2;

    // Both lists keep snapshot order but count differently. Entries 1 and 2 share a restored path,
    // which is reported once with the first entry, while entries 3 and 4 share a lost path and are
    // each listed.
    const ReconcileResult result =
        scan({back1, entry(3, lost), back2, entry(4, lost)}, {core::_norm_fs_path(present)});

    ASSERT_EQ(result.restored.size(), 1);
    EXPECT_EQ(result.restored[0].target_path, present);
    EXPECT_EQ(result.restored[0].entry.id, 1);
    ASSERT_EQ(result.missing.size(), 2);
    EXPECT_EQ(result.missing[0].id, 3);
    EXPECT_EQ(result.missing[1].id, 4);
}

TEST_F(ReconcileScan, SilencedTargetsAreNeverMissingButStillBackFilled)
{
    for (const PlatformProfile profile : {PlatformProfile::linux, PlatformProfile::mac}) {
        ScopedProfile scoped(profile);
        const QString lost = host(QStringLiteral("Lost.txt"));
        const QString present = host(QStringLiteral("Here.txt"));
        ASSERT_TRUE(test::writeFile(present, "x"));
        TrackedItemEntry silencedLost = entry(1, lost);
        // The leading blank and the upper case show that a silenced path is compared trimmed and
        // without regard to case, even under the linux profile.
        silencedLost.missing_silenced_path = QStringLiteral(" ") + lost.toUpper();
        TrackedItemEntry silencedPresent = entry(2, present);
        silencedPresent.missing_silenced_path = present.toLower();
        TrackedItemEntry otherSilence = entry(3, lost);
        // Silencing belongs to the entry and to the path it names. Entry 3 has the same lost
        // target as entry 1, but its silenced path is a different one, so it is still reported.
        otherSilence.missing_silenced_path = host(QStringLiteral("elsewhere.txt"));

        const ReconcileResult result = scan({silencedLost, silencedPresent, otherSilence});

        ASSERT_EQ(result.missing.size(), 1);
        EXPECT_EQ(result.missing[0].id, 3);
        ASSERT_EQ(result.backfills.size(), 1);
        EXPECT_EQ(result.backfills[0].id, 2);
    }
}

TEST_F(ReconcileScan, StopFlagEndsTheScanBeforeTheNextEntry)
{
    // The flag is set before the scan begins, so even the first entry is not examined. Otherwise
    // its absent target would be listed as missing.
    m_sync.stop();
    EXPECT_TRUE(scan({entry(1, host(QStringLiteral("lost.txt")))}).empty());
}

TEST_F(WindowsScan, MovedFileIsFoundByIdentityOnceForItemsSharingIt)
{
    const QString moved = host(QStringLiteral("archive/report-2.txt"));
    const TrackedItemEntry first = movedFile(1, QStringLiteral("report.txt"), moved);
    TrackedItemEntry second = first;
    second.id = 2;

    const ReconcileResult result = scan({first, second});

    // The second item reuses the answer found for the first. One relink stands for the path,
    // carrying the first entry, and the second item is neither relinked separately nor counted as
    // missing.
    EXPECT_EQ(m_files->lookups, 1);
    ASSERT_EQ(result.retargeted.size(), 1);
    EXPECT_EQ(result.retargeted[0].old_path, first.target_path);
    EXPECT_EQ(result.retargeted[0].new_path, moved);
    // Layer 2 marks a target found by identity; one found through the tracking shortcut carries 3.
    EXPECT_EQ(result.retargeted[0].layer, 2);
    EXPECT_EQ(result.retargeted[0].entry.id, 1);
    EXPECT_TRUE(result.missing.isEmpty());
}

TEST_F(WindowsScan, UnfoundPathIsLookedUpOnceAndEveryItemOnItIsMissing)
{
    TrackedItemEntry a = entry(1, QStringLiteral("E:\\gone.txt"));
    a.vol_serial = kSerial;
    // An index that no file on the stage has, so the look-up is made and comes back empty.
    a.file_index = 987654321;
    TrackedItemEntry b = a;
    b.id = 2;
    b.target_path = QStringLiteral("e:\\GONE.txt"); // the same path under the windows case rule

    const ReconcileResult result = scan({a, b});

    // A failed look-up is remembered too, under the normalised path, so the differently cased
    // spelling does not ask again. Unlike a relink, a miss is reported for each item.
    EXPECT_EQ(m_files->lookups, 1);
    ASSERT_EQ(result.missing.size(), 2);
    EXPECT_TRUE(result.retargeted.isEmpty());
}

TEST_F(WindowsScan, ZeroSerialSkipsTheIdentityButZeroIndexIsAsked)
{
    struct Row
    {
        const char *name;
        std::optional<qint64> serial;
        std::optional<qint64> index;
        int lookups;
    };
    // A serial of 0 means the volume has no usable identity, just like an absent one, whereas an
    // index of 0 is a real value. Testing the index for truth instead of presence would break the
    // second row.
    const Row rows[] = {
        {"serial 0", 0, 5, 0},
        {"index 0", kSerial, 0, 1},
        {"no serial", std::nullopt, 5, 0},
        {"no index", kSerial, std::nullopt, 0},
    };
    for (const Row &row : rows) {
        // The counter belongs to the fixture and would otherwise carry over from row to row.
        m_files->lookups = 0;
        TrackedItemEntry e = entry(1, QStringLiteral("E:\\nothing.txt"));
        e.vol_serial = row.serial;
        e.file_index = row.index;
        const ReconcileResult result = scan({e});
        EXPECT_EQ(m_files->lookups, row.lookups) << row.name;
        EXPECT_EQ(result.missing.size(), 1) << row.name;
    }
}

TEST_F(WindowsScan, StoredFolderFingerprintMakesTheLookUpExpectAFolder)
{
    const QString original = host(QStringLiteral("photos"));
    ASSERT_TRUE(QDir().mkpath(original));
    const auto fileId = win::get_file_id(original);
    ASSERT_TRUE(fileId);
    const QString moved = host(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().rename(original, moved));

    struct Row
    {
        const char *name;
        QString type;
        std::optional<QString> dna;
        bool found;
    };
    // The object on disk is a folder, so a row succeeds when a folder is expected. A readable
    // fingerprint decides that over the item type: FILE with kind "folder" is found, FOLDER with
    // kind "file" is not. Without a readable one the item type decides.
    const Row rows[] = {
        {"file item with folder fingerprint", QStringLiteral("FILE"), QStringLiteral("{\"kind\":\"folder\"}"), true},
        {"file item without fingerprint", QStringLiteral("FILE"), std::nullopt, false},
        {"folder item with unparsable fingerprint", QStringLiteral("FOLDER"), QStringLiteral("not json"), true},
        {"folder item with file fingerprint", QStringLiteral("FOLDER"), QStringLiteral("{\"kind\":\"file\"}"), false},
    };
    for (const Row &row : rows) {
        TrackedItemEntry e = entry(1, QStringLiteral("E:\\photos"), row.type);
        e.vol_serial = fileId->vol_serial;
        e.file_index = static_cast<qint64>(fileId->file_index);
        e.dna = row.dna;
        const ReconcileResult result = scan({e});
        EXPECT_EQ(result.retargeted.size(), row.found ? 1 : 0) << row.name;
        EXPECT_EQ(result.missing.size(), row.found ? 0 : 1) << row.name;
    }
}

TEST_F(WindowsScan, TrackingShortcutFindsWithinTheBudgetOnly)
{
    const QString moved = host(QStringLiteral("renamed.txt"));
    const TrackedItemEntry e = shortcutOnly(1, QStringLiteral("notes.txt"), moved);

    // With nothing left to spend the shortcut is not followed, and the item counts as missing
    // although its file could be found. The scan changes neither entry nor disk, so the same entry
    // serves again below.
    const ReconcileResult spent = scan({e}, {}, 0.0);
    ASSERT_EQ(spent.missing.size(), 1);
    EXPECT_TRUE(spent.retargeted.isEmpty());

    const ReconcileResult within = scan({e});
    ASSERT_EQ(within.retargeted.size(), 1);
    EXPECT_EQ(within.retargeted[0].new_path, moved);
    EXPECT_EQ(within.retargeted[0].layer, 3);
}

TEST_F(WindowsScan, StopDuringALookUpEndsTheScanWithWhatWasGathered)
{
    TrackedItemEntry first = entry(1, QStringLiteral("E:\\first.txt"));
    first.vol_serial = kSerial;
    first.file_index = 11;
    const TrackedItemEntry second = entry(2, QStringLiteral("E:\\second.txt"));
    // Stops the service from inside the first entry's look-up. That entry is still finished and
    // recorded as missing, while the second, whose target is just as absent, is not reached.
    m_files->on_lookup = [this] { m_sync.stop(); };

    const ReconcileResult result = scan({first, second});

    ASSERT_EQ(result.missing.size(), 1);
    EXPECT_EQ(result.missing[0].id, 1);
}

TEST_F(WindowsScan, VanishedProgramsAndStoreApps)
{
    // Any shortcut serves as a program's source shortcut; the tracking one
    // is the shortcut the stand-ins can write.
    const QString lnk = *win::tracking_lnk_path(kUuid);
    const QString newExe = host(QStringLiteral("v2/tool.exe"));
    ASSERT_TRUE(QDir().mkpath(host(QStringLiteral("v2"))));
    ASSERT_TRUE(test::writeFile(newExe, "exe"));
    // The program must already be at its new place, since the shortcut is written to point there.
    ASSERT_TRUE(win::create_tracking_lnk(newExe, lnk));

    TrackedItemEntry relinked = entry(1, QStringLiteral("E:\\old\\tool.exe"), QStringLiteral("APP"));
    relinked.source_lnk_path = lnk;
    TrackedItemEntry gone = entry(2, QStringLiteral("E:\\old\\other.exe"), QStringLiteral("APP"));
    TrackedItemEntry silencedGone = gone;
    silencedGone.id = 3;
    silencedGone.missing_silenced_path = QStringLiteral("e:\\OLD\\other.exe");

    // Vanished programs have lists of their own: one whose source shortcut leads to an existing
    // file is relinked, one without such a shortcut counts as uninstalled, and a silenced one is
    // left out. None of them appears in `missing`.
    const ReconcileResult result = scan({relinked, gone, silencedGone});

    ASSERT_EQ(result.app_retargeted.size(), 1);
    EXPECT_EQ(result.app_retargeted[0].old_path, relinked.target_path);
    EXPECT_EQ(result.app_retargeted[0].new_path, newExe);
    ASSERT_EQ(result.uninstalled.size(), 1);
    EXPECT_EQ(result.uninstalled[0].id, 2);
    EXPECT_TRUE(result.missing.isEmpty());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
