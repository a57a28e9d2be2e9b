/*
 * Checks how the engine takes desktop items and folder links out of the database: by one exact
 * path, by sweeping a workspace for targets that no longer exist, and by a deleted path together
 * with what lies below it. The tests insert rows, make the call and compare the returned counts
 * with what is left in the tables. Common to the three calls is that an index entry stays as a row
 * and gets the status MISSING, while its links go. Path matching depends on the active platform
 * profile, so a scoped profile is set before the call where that rule matters.
 */
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "platform/linux/file_identity.h"
#include "platform/native/win32/win32_files.h"
#include "platform/native/win32/win32_files_standin.h"
#include "base/profile.h"
#include "platform/volumes.h"
#include "support/worlds/tracking_db.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::DeletedPathRemoval;
using kestrune::core::MissingRemoval;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;
namespace volumes = kestrune::platform::volumes;
namespace native = kestrune::platform::native;

namespace {

// A drive of the stand-in that answers only its type.
native::StandInDrive driveOf(unsigned type)
{
    native::StandInDrive drive;
    drive.type = type;
    return drive;
}

class Removal : public kestrune::test::TrackingDb
{
protected:
    // Builds an absolute path under a directory that no test here creates. The target is absent
    // while the fixture's own directory exists, which separates a deleted file from one on an
    // unplugged volume.
    QString gone(const QString &name) const { return dir() + QStringLiteral("/gone/") + name; }
};

// ---- remove_items_by_path -------------------------------------------------

TEST_F(Removal, ItemsOfAPathGoFromEveryWorkspace)
{
    const QString path = QStringLiteral("/data/Plan.pdf");
    const qint64 ws1 = addWorkspace(QStringLiteral("A"));
    const qint64 ws2 = addWorkspace(QStringLiteral("B"));
    // The extra fields get distinctive values because the removal hands back the rows it removed:
    // the silenced path and volume serial 3 are read from the result further down, when the row
    // itself is gone.
    const qint64 a = addItem(ws1, Item{.item_type = QStringLiteral("APP"), .name = QStringLiteral("Plan"),
                                       .target_path = path, .dna = QStringLiteral("{}"),
                                       .missing_silenced_path = path, .vol_serial = 3, .file_index = 4});
    const qint64 b = addItem(ws2, QStringLiteral("FILE"), QStringLiteral("Plan too"), path);
    // Starts with the requested path but goes on with .bak. It must survive, since this call
    // compares whole paths and does not match by prefix.
    const qint64 other = addItem(ws2, QStringLiteral("FILE"), QStringLiteral("Other"), QStringLiteral("/data/Plan.pdf.bak"));
    const qint64 f1 = addFolder(ws1, QStringLiteral("F1"));
    const qint64 f2 = addFolder(ws2, QStringLiteral("F2"));
    const qint64 entry = addEntry(path, QStringLiteral("Plan.pdf"), QStringLiteral("pdf"));
    link(f1, entry);
    link(f2, entry);

    // Blanks in front of the requested path are trimmed before matching. No workspace is passed,
    // so the removal spans both of them: 2 items (a and b) and 2 links (from f1 and f2), although
    // the links belong to a single entry.
    const kestrune::core::PathRemoval removal = engine().remove_items_by_path(QStringLiteral("  ") + path);
    EXPECT_EQ(removal.desktop_count, 2);
    EXPECT_EQ(removal.link_count, 2);
    ASSERT_EQ(removal.removed_items.size(), 2);
    EXPECT_EQ(removal.removed_items[0].id, a);
    EXPECT_EQ(removal.removed_items[0].workspace_id, ws1);
    EXPECT_EQ(removal.removed_items[0].item_type, QStringLiteral("APP"));
    EXPECT_EQ(removal.removed_items[0].missing_silenced_path, path);
    EXPECT_EQ(removal.removed_items[0].vol_serial, 3);
    EXPECT_EQ(removal.removed_items[1].id, b);
    EXPECT_TRUE(itemExists(other));
    EXPECT_EQ(entryStatus(entry), QStringLiteral("MISSING"));
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 1);
}

TEST_F(Removal, ItemsOfAPathMatchByTheProfilesCaseRule)
{
    struct Row
    {
        const char *label;
        PlatformProfile profile;
        QString stored;
        QString asked;
        bool removed;
    };
    // Folding in this call covers ASCII letters only: on mac /D/REPORT.TXT finds /d/Report.txt,
    // but été.txt does not find Été.txt. remove_deleted_path differs here, as its own table shows
    // with é and É. Trimming is one-sided: the asked path loses its outer blanks, while a stored
    // path that ends in a blank keeps it and so does not equal /d/x.
    const Row rows[] = {
        {"linux: same spelling", PlatformProfile::linux, QStringLiteral("/d/Report.txt"), QStringLiteral("/d/Report.txt"), true},
        {"linux: other case is another file", PlatformProfile::linux, QStringLiteral("/d/Report.txt"),
         QStringLiteral("/d/report.txt"), false},
        {"mac: ASCII case folds", PlatformProfile::mac, QStringLiteral("/d/Report.txt"), QStringLiteral("/D/REPORT.TXT"), true},
        {"mac: non-ASCII case does not", PlatformProfile::mac, QStringLiteral("/d/Été.txt"), QStringLiteral("/d/été.txt"), false},
        {"windows: ASCII case folds", PlatformProfile::windows, QStringLiteral("C:\\D\\R.txt"), QStringLiteral("c:\\d\\r.TXT"), true},
        {"folder shortcut target", PlatformProfile::linux, QStringLiteral("virtual://7"), QStringLiteral("virtual://7"), true},
        {"stored blanks are not trimmed", PlatformProfile::linux, QStringLiteral("/d/x "), QStringLiteral("/d/x"), false},
    };
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 folder = addFolder(ws, QStringLiteral("F"));
    for (const Row &row : rows) {
        // The workspace and folder are shared by the rows, so items and entries left from the
        // previous row have to go first or they could add to the counts.
        exec(QStringLiteral("DELETE FROM workspace_desktop_items"));
        exec(QStringLiteral("DELETE FROM indexed_files"));
        const qint64 item = addItem(ws, QStringLiteral("FILE"), QStringLiteral("i"), row.stored);
        const qint64 entry = addEntry(row.stored, QStringLiteral("e"), QStringLiteral("txt"));
        link(folder, entry);
        const ScopedProfile profile(row.profile);
        const kestrune::core::PathRemoval removal = engine().remove_items_by_path(row.asked);
        EXPECT_EQ(removal.desktop_count, row.removed ? 1 : 0) << row.label;
        EXPECT_EQ(removal.link_count, row.removed ? 1 : 0) << row.label;
        EXPECT_EQ(itemExists(item), !row.removed) << row.label;
    }
}

TEST_F(Removal, ItemsOfAPathPreferTheEntrySpelledAsAsked)
{
    const ScopedProfile mac(PlatformProfile::mac);
    const qint64 folder = addFolder(addWorkspace(QStringLiteral("W")), QStringLiteral("F"));
    // The two paths are equal under the mac rule, yet they are two entries. When one of them is
    // spelled exactly as asked, it alone is used: the call removes 1 link, marks a.txt and leaves
    // A.txt active.
    const qint64 upper = addEntry(QStringLiteral("/d/A.txt"), QStringLiteral("A"), QStringLiteral("txt"));
    const qint64 lower = addEntry(QStringLiteral("/d/a.txt"), QStringLiteral("a"), QStringLiteral("txt"));
    link(folder, upper);
    link(folder, lower);
    EXPECT_EQ(engine().remove_items_by_path(QStringLiteral("/d/a.txt")).link_count, 1);
    EXPECT_EQ(entryStatus(lower), QStringLiteral("MISSING"));
    EXPECT_EQ(entryStatus(upper), QStringLiteral("ACTIVE"));
}

TEST_F(Removal, UnlinkedEntryIsMarkedAndHistoryResolvedEvenWithNothingRemoved)
{
    const QString path = QStringLiteral("/d/old.txt");
    const qint64 entry = addEntry(path, QStringLiteral("old"), QStringLiteral("txt"));
    exec(QStringLiteral("INSERT INTO file_change_events (kind, old_path) VALUES ('missing', ?)"), {path});
    exec(QStringLiteral("INSERT INTO file_change_events (kind, new_path) VALUES ('missing', '/d/other.txt')"));

    // The result is empty because there was no item or link to remove, but the call still has
    // effects: the entry is marked and its history event resolved. An empty result therefore does
    // not mean that nothing changed.
    EXPECT_EQ(engine().remove_items_by_path(path), (kestrune::core::PathRemoval{}));
    EXPECT_EQ(entryStatus(entry), QStringLiteral("MISSING"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_resolved + is_read FROM file_change_events WHERE old_path = ?"), {path})
                  .toLongLong(),
              2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_resolved FROM file_change_events WHERE new_path = '/d/other.txt'"))
                  .toLongLong(),
              0);

    // This event is given neither path. A blank request must not be taken to mean such a row:
    // afterwards 2 events are still unresolved, this one and the one for /d/other.txt.
    exec(QStringLiteral("INSERT INTO file_change_events (kind) VALUES ('missing')"));
    EXPECT_EQ(engine().remove_items_by_path(QStringLiteral(" \t")), (kestrune::core::PathRemoval{}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM file_change_events WHERE is_resolved = 0")).toLongLong(), 2)
        << "a blank path resolves nothing";
}

TEST_F(Removal, RemovedItemsLoseTheirTrackingShortcuts)
{
    const QString uuid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    const QString keptUuid = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    const QString links = kestrune::platform::windows::get_tracking_links_dir();
    const QString shortcut = links + u'/' + uuid + QStringLiteral(".lnk");
    const QString keptShortcut = links + u'/' + keptUuid + QStringLiteral(".lnk");
    ASSERT_TRUE(kestrune::test::writeFile(shortcut, QByteArrayLiteral("lnk")));
    ASSERT_TRUE(kestrune::test::writeFile(keptShortcut, QByteArrayLiteral("lnk")));
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    addItem(ws, Item{.name = QStringLiteral("a"), .target_path = QStringLiteral("/a"), .item_uuid = uuid});
    // An empty uuid means there is no shortcut file to delete. The item shares the target /a, so
    // one call has to cope with a row that has a shortcut and one that has none; both count,
    // giving 2.
    addItem(ws, Item{.name = QStringLiteral("b"), .target_path = QStringLiteral("/a"), .item_uuid = QStringLiteral("")});
    addItem(ws, Item{.name = QStringLiteral("c"), .target_path = QStringLiteral("/c"), .item_uuid = keptUuid});

    EXPECT_EQ(engine().remove_items_by_path(QStringLiteral("/a")).desktop_count, 2);
    EXPECT_FALSE(QFile::exists(shortcut));
    EXPECT_TRUE(QFile::exists(keptShortcut));
}

// ---- remove_missing_items_in_workspace ------------------------------------

TEST_F(Removal, MissingItemsGoOthersStay)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 other = addWorkspace(QStringLiteral("Other"));
    struct Row
    {
        const char *label;
        QString type;
        QString target;
        bool removed;
    };
    // A target is swept if it is a local absolute path that can be looked up and is not there, be
    // the item a FILE, an APP or a FOLDER. Web, virtual, shell and store targets are not file
    // paths, a network share may just be unreachable, and a relative path has no fixed base, so
    // their absence cannot be concluded. Three of the eleven rows are expected to go.
    const QList<Row> rows = {
        {"missing file", QStringLiteral("FILE"), gone(QStringLiteral("a.txt")), true},
        {"missing bundle", QStringLiteral("APP"), gone(QStringLiteral("Tool.app")), true},
        {"missing folder", QStringLiteral("FOLDER"), gone(QStringLiteral("dir")), true},
        {"present file", QStringLiteral("FILE"), makeFile(QStringLiteral("here.txt")), false},
        {"web link", QStringLiteral("LINK"), QStringLiteral("https://example.com"), false},
        {"folder icon", QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("virtual://4"), false},
        {"workspace shortcut", QStringLiteral("VIRTUAL_WORKSPACE"), QStringLiteral("workspace://2"), false},
        {"shell target", QStringLiteral("APP"), QStringLiteral("shell:Downloads"), false},
        {"store target", QStringLiteral("APP"), QStringLiteral("shell:AppsFolder\\Vendor.App_123!App"), false},
        {"network path", QStringLiteral("FILE"), QStringLiteral("//server/share/gone.txt"), false},
        {"relative path", QStringLiteral("FILE"), QStringLiteral("gone.txt"), false},
    };
    QList<qint64> ids;
    for (const Row &row : rows)
        ids.append(addItem(ws, row.type, QString::fromLatin1(row.label), row.target));
    // The same missing target in another workspace. The sweep is bounded by the workspace id, so
    // this item must outlive the call.
    const qint64 elsewhere = addItem(other, QStringLiteral("FILE"), QStringLiteral("x"), gone(QStringLiteral("a.txt")));

    EXPECT_EQ(engine().remove_missing_items_in_workspace(ws), (MissingRemoval{.desktop_count = 3, .link_count = 0}));
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(itemExists(ids[i]), !rows[i].removed) << rows[i].label;
    EXPECT_TRUE(itemExists(elsewhere));
}

TEST_F(Removal, MissingLinksGoAndTheirEntriesAreMarked)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 other = addWorkspace(QStringLiteral("Other"));
    const qint64 top = addFolder(ws, QStringLiteral("Top"));
    const qint64 sub = addFolder(ws, QStringLiteral("Sub"), top);
    const qint64 foreign = addFolder(other, QStringLiteral("Foreign"));
    const qint64 lost = addEntry(gone(QStringLiteral("lost.pdf")), QStringLiteral("lost.pdf"), QStringLiteral("pdf"));
    const qint64 web = addEntry(QStringLiteral("https://example.com"), QStringLiteral("Example"), QStringLiteral("url"));
    const qint64 store =
        addEntry(QStringLiteral("shell:AppsFolder\\Vendor.App_1!App"), QStringLiteral("Store"), QStringLiteral("app"));
    const qint64 present = addEntry(makeFile(QStringLiteral("kept.pdf")), QStringLiteral("kept"), QStringLiteral("pdf"));
    for (const qint64 file : {lost, web, store, present})
        link(top, file);
    // With this and the next line the lost entry has 3 links: two in folders of the swept
    // workspace, one of them nested in Top, and one in the other workspace. The sweep takes the
    // first two, hence link_count 2, while the entry's status changes for the database as a whole.
    link(sub, lost);
    link(foreign, lost);

    EXPECT_EQ(engine().remove_missing_items_in_workspace(ws), (MissingRemoval{.desktop_count = 0, .link_count = 2}));
    EXPECT_EQ(linkCount(lost), 1) << "the other workspace keeps its link";
    EXPECT_EQ(entryStatus(lost), QStringLiteral("MISSING"));
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 4) << "entries are never deleted";
    for (const qint64 file : {web, store, present}) {
        EXPECT_EQ(linkCount(file), 1);
        EXPECT_EQ(entryStatus(file), QStringLiteral("ACTIVE"));
    }
    EXPECT_TRUE(engine().get_item_locations(gone(QStringLiteral("lost.pdf"))).file_ids.isEmpty())
        << "a marked entry is no longer listed anywhere";
}

TEST_F(Removal, UnknownWorkspaceChangesNothing)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    addItem(ws, QStringLiteral("FILE"), QStringLiteral("a"), gone(QStringLiteral("a")));
    EXPECT_EQ(engine().remove_missing_items_in_workspace(ws + 100), MissingRemoval{});
    EXPECT_EQ(count(QStringLiteral("workspace_desktop_items")), 1);
}

TEST_F(Removal, TargetsOnUnpluggedVolumesStay)
{
    const QString media = dir() + QStringLiteral("/media");
    const QString mnt = dir() + QStringLiteral("/mnt");
    // None of the files named below exist, but those on a volume that is not mounted must be kept,
    // since they may be back once it is plugged in. The setup names the directories that hold
    // volumes and reports what is mounted now: the root and ann/USB.
    volumes::VolumeSetup setup;
    setup.linux_roots = {media, mnt};
    setup.mac_roots = {dir() + QStringLiteral("/Volumes")};
    setup.mount_points = [media]() -> std::optional<QSet<QString>> {
        return QSet<QString>{QStringLiteral("/"), media + QStringLiteral("/ann/USB")};
    };
    const volumes::ScopedVolumeSetup scoped(setup);

    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 folder = addFolder(ws, QStringLiteral("F"));
    const qint64 onMounted = addItem(ws, QStringLiteral("FILE"), QStringLiteral("m"), media + QStringLiteral("/ann/USB/a.txt"));
    const qint64 onUnplugged = addItem(ws, QStringLiteral("FILE"), QStringLiteral("u"), media + QStringLiteral("/ann/Disk/a.txt"));
    const qint64 onMnt = addItem(ws, QStringLiteral("FOLDER"), QStringLiteral("n"), mnt + QStringLiteral("/backup/photos"));
    const qint64 entryUnplugged = addEntry(mnt + QStringLiteral("/backup/b.txt"), QStringLiteral("b"), QStringLiteral("txt"));
    const qint64 entryMounted = addEntry(media + QStringLiteral("/ann/USB/c.txt"), QStringLiteral("c"), QStringLiteral("txt"));
    link(folder, entryUnplugged);
    link(folder, entryMounted);

    // One item and one link go, those under ann/USB, where the volume is mounted and the file is
    // missing. ann/Disk and mnt/backup lie under a volume root without a matching mount point, so
    // their targets are left alone.
    EXPECT_EQ(engine().remove_missing_items_in_workspace(ws), (MissingRemoval{.desktop_count = 1, .link_count = 1}));
    EXPECT_FALSE(itemExists(onMounted));
    EXPECT_TRUE(itemExists(onUnplugged));
    EXPECT_TRUE(itemExists(onMnt));
    EXPECT_EQ(linkCount(entryUnplugged), 1);
    EXPECT_EQ(entryStatus(entryUnplugged), QStringLiteral("ACTIVE"));
    EXPECT_EQ(linkCount(entryMounted), 0);

    // The volume setup is still in force, but the mac profile goes by mac_roots. /Volumes/Ext lies
    // under that root and counts as unplugged; boot.txt lies outside it, so it is really missing
    // and its item goes.
    const ScopedProfile mac(PlatformProfile::mac);
    const qint64 macWs = addWorkspace(QStringLiteral("Mac"));
    const qint64 onVolume = addItem(macWs, QStringLiteral("FILE"), QStringLiteral("v"), dir() + QStringLiteral("/Volumes/Ext/a"));
    const qint64 onBoot = addItem(macWs, QStringLiteral("FILE"), QStringLiteral("b"), gone(QStringLiteral("boot.txt")));
    EXPECT_EQ(engine().remove_missing_items_in_workspace(macWs).desktop_count, 1);
    EXPECT_TRUE(itemExists(onVolume));
    EXPECT_FALSE(itemExists(onBoot));
}

TEST_F(Removal, WindowsTargetsOnAbsentDrivesStay)
{
    const auto standIn = std::make_shared<native::StandInWin32FileApi>();
    standIn->set_drive(u'C', driveOf(native::drive_type::fixed));
    native::set_win32_file_api(standIn);
    const ScopedProfile windows(PlatformProfile::windows);

    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 onFixed = addItem(ws, QStringLiteral("FILE"), QStringLiteral("c"), QStringLiteral("C:\\Users\\gone.txt"));
    const qint64 onAbsent = addItem(ws, QStringLiteral("FILE"), QStringLiteral("e"), QStringLiteral("E:\\photos\\x.jpg"));
    const MissingRemoval removal = engine().remove_missing_items_in_workspace(ws);
    native::set_win32_file_api(nullptr);

    EXPECT_EQ(removal, (MissingRemoval{.desktop_count = 1, .link_count = 0}));
    EXPECT_FALSE(itemExists(onFixed));
    EXPECT_TRUE(itemExists(onAbsent));
}

// ---- remove_deleted_path --------------------------------------------------

TEST_F(Removal, DeletedPathTakesItsSubtreeAndNothingBeside)
{
    struct Row
    {
        const char *label;
        PlatformProfile profile;
        QString deleted;
        QString target;
        bool removed;
    };
    // A match is the path itself or something after a separator, so /a/b takes /a/b/c/d but not
    // /a/bc. Given as /a/b/, it leaves the folder itself out and takes its contents. Under windows
    // both separators are equal; under linux and mac a backslash is part of a name. Unlike
    // remove_items_by_path, this call trims stored targets as well and, on mac, folds É with é.
    const Row rows[] = {
        {"the path itself", PlatformProfile::linux, QStringLiteral("/a/b"), QStringLiteral("/a/b"), true},
        {"below it", PlatformProfile::linux, QStringLiteral("/a/b"), QStringLiteral("/a/b/c/d"), true},
        {"a sibling sharing the prefix", PlatformProfile::linux, QStringLiteral("/a/b"), QStringLiteral("/a/bc"), false},
        {"backslash child on POSIX", PlatformProfile::linux, QStringLiteral("/a/b"), QStringLiteral("/a/b\\c"), false},
        {"trailing separator spares the folder", PlatformProfile::linux, QStringLiteral("/a/b/"), QStringLiteral("/a/b"), false},
        {"trailing separator takes the subtree", PlatformProfile::linux, QStringLiteral("/a/b/"), QStringLiteral("/a/b/c"), true},
        {"stored with blanks", PlatformProfile::linux, QStringLiteral(" /a/b "), QStringLiteral("  /a/b/c "), true},
        {"linux: other case is another path", PlatformProfile::linux, QStringLiteral("/a/b"), QStringLiteral("/A/B/c"), false},
        {"mac: ASCII case folds", PlatformProfile::mac, QStringLiteral("/a/b"), QStringLiteral("/A/B/c"), true},
        {"mac: non-ASCII case folds", PlatformProfile::mac, QStringLiteral("/a/é"), QStringLiteral("/a/É"), true},
        {"mac: backslash child", PlatformProfile::mac, QStringLiteral("/a/b"), QStringLiteral("/a/b\\c"), false},
        {"windows: either separator", PlatformProfile::windows, QStringLiteral("C:\\A\\B"), QStringLiteral("c:/a/b/x.txt"), true},
        {"windows: trailing slash", PlatformProfile::windows, QStringLiteral("c:/a/b/"), QStringLiteral("C:\\A\\B\\x"), true},
        {"windows: sibling", PlatformProfile::windows, QStringLiteral("C:\\A\\B"), QStringLiteral("C:\\A\\BC"), false},
    };
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    const qint64 folder = addFolder(ws, QStringLiteral("F"));
    for (const Row &row : rows) {
        exec(QStringLiteral("DELETE FROM workspace_desktop_items"));
        exec(QStringLiteral("DELETE FROM indexed_files"));
        const qint64 item = addItem(ws, QStringLiteral("FILE"), QStringLiteral("item"), row.target);
        const qint64 entry = addEntry(row.target, QStringLiteral("entry"), QStringLiteral("txt"));
        link(folder, entry);
        const ScopedProfile profile(row.profile);
        const DeletedPathRemoval removal = engine().remove_deleted_path(row.deleted);
        EXPECT_EQ(removal.desktop_count, row.removed ? 1 : 0) << row.label;
        EXPECT_EQ(removal.link_count, row.removed ? 1 : 0) << row.label;
        EXPECT_EQ(itemExists(item), !row.removed) << row.label;
        EXPECT_EQ(entryStatus(entry), row.removed ? QStringLiteral("MISSING") : QStringLiteral("ACTIVE")) << row.label;
    }
}

TEST_F(Removal, DeletedPathListsEachNameOnce)
{
    const qint64 ws1 = addWorkspace(QStringLiteral("A"));
    const qint64 ws2 = addWorkspace(QStringLiteral("B"));
    const qint64 folder = addFolder(ws2, QStringLiteral("F"));
    // Report, REPORT and the entry named report are one name once case is ignored. The list keeps
    // the first spelling met, which is the one of this item.
    addItem(ws1, QStringLiteral("FILE"), QStringLiteral("Report"), QStringLiteral("/d/r1"));
    addItem(ws2, QStringLiteral("FILE"), QStringLiteral("REPORT"), QStringLiteral("/d/r2"));
    // An empty name is replaced by the last part of the target, here unnamed.txt. The three blanks
    // on the next item are not empty, so they get no such replacement; they are not listed either,
    // though that item counts as removed.
    addItem(ws2, QStringLiteral("FILE"), QStringLiteral(""), QStringLiteral("/d/sub/unnamed.txt"));
    addItem(ws2, QStringLiteral("FILE"), QStringLiteral("   "), QStringLiteral("/d/blank"));
    // This target and the next lie under /d, but items of type LINK and VIRTUAL_FOLDER are spared
    // by this removal.
    const qint64 shortcut = addItem(ws2, QStringLiteral("LINK"), QStringLiteral("Link"), QStringLiteral("/d/link"));
    const qint64 folderIcon = addItem(ws2, QStringLiteral("VIRTUAL_FOLDER"), QStringLiteral("VF"), QStringLiteral("/d/vf"));
    const qint64 linked = addEntry(QStringLiteral("/d/report"), QStringLiteral("report"), QStringLiteral(""));
    const qint64 unnamed = addEntry(QStringLiteral("/d/x/entry.bin"), QStringLiteral(""), QStringLiteral("bin"));
    const qint64 unlinked = addEntry(QStringLiteral("/d/lonely.txt"), QStringLiteral("Lonely"), QStringLiteral("txt"));
    const qint64 marked = addEntry(Entry{.original_path = QStringLiteral("/d/old"), .filename = QStringLiteral("Old"),
                                         .status = QStringLiteral("MISSING")});
    link(folder, linked);
    link(folder, unnamed);
    link(folder, marked);

    const DeletedPathRemoval removal = engine().remove_deleted_path(QStringLiteral("/d"));
    // The 4 items are r1, r2, sub/unnamed.txt and blank. The 3 links belong to report, x/entry.bin
    // and old, the last of which counts although its entry was marked beforehand. Lonely has no
    // link and so is not named.
    EXPECT_EQ(removal.desktop_count, 4);
    EXPECT_EQ(removal.link_count, 3);
    EXPECT_EQ(removal.names, (QStringList{QStringLiteral("Report"), QStringLiteral("unnamed.txt"),
                                          QStringLiteral("entry.bin"), QStringLiteral("Old")}));
    EXPECT_TRUE(itemExists(shortcut));
    EXPECT_TRUE(itemExists(folderIcon));
    EXPECT_EQ(entryStatus(unlinked), QStringLiteral("MISSING")) << "marked even without links";
    EXPECT_EQ(count(QStringLiteral("indexed_files")), 4);
}

TEST_F(Removal, BlankDeletedPathChangesNothing)
{
    const qint64 ws = addWorkspace(QStringLiteral("W"));
    // An empty target would equal a blank request if the two were compared, and /b on the next
    // item would lie below an empty path followed by a slash. Both items must stay.
    addItem(ws, QStringLiteral("FILE"), QStringLiteral("a"), QStringLiteral(""));
    addItem(ws, QStringLiteral("FILE"), QStringLiteral("b"), QStringLiteral("/b"));
    // A null string, an empty one and one that is empty after trimming are treated alike, as no
    // path given.
    for (const QString &blank : {QString(), QStringLiteral(""), QStringLiteral(" \t\n")})
        EXPECT_EQ(engine().remove_deleted_path(blank), DeletedPathRemoval{});
    EXPECT_EQ(count(QStringLiteral("workspace_desktop_items")), 2);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
