// What the drop worker reads of a drop of files before the GUI thread
// carries it out: the workspace's targets and the missing items once per
// drop however many files it brings, each file's stored form and kind, and
// the missing items it looks like, best first. Real files, a real database.

#include "ui/desktop/drops/drop_prepare.h"

#include "core/engine/engine.h"
#include "core/engine/fingerprint.h"
#include "support/worlds/engine_fixture.h"
#include "support/logs/sql_statement_log.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::desktop::PreparedDrop;
using ui::desktop::prepare_desktop_drop;

// Each test gets real files under one folder and a workspace to drop them on; tests differ only in
// which items they insert before calling prepare_desktop_drop.
class DropPrepare : public test::EngineFixture
{
protected:
    // The canonical form has links resolved, so a path built from it can be compared as plain text
    // with the stored form. It is empty for a folder that does not exist, so m_dir must be there
    // first.
    DropPrepare()
        : m_files(QFileInfo(m_dir).canonicalFilePath() + QStringLiteral("/files"))
    {
        QDir().mkpath(m_files);
        m_ws = addWorkspace(QStringLiteral("Desk"));
    }

    QString file(const QString &name, const QByteArray &bytes = "content")
    {
        const QString path = m_files + QLatin1Char('/') + name;
        EXPECT_TRUE(test::writeFile(path, bytes));
        return path;
    }

    // A tracked item whose target is gone and whose fingerprint is that of
    // `like`.
    qint64 missing_like(const QString &name, const QString &like)
    {
        // Nothing creates the "gone" folder, so the item's target cannot exist.
        const qint64 id = insertItem(m_ws, name, m_files + QStringLiteral("/gone/") + name);
        // The fingerprint is computed from `like` on the spot and dereferenced unchecked, so that
        // file must already be written.
        m_engine.update_item_tracking_metadata(id, std::nullopt, std::nullopt,
                                               core::serialize_dna(*core::compute_dna(like)));
        return id;
    }

    QString m_files;
    qint64 m_ws = 0;
};

TEST_F(DropPrepare, TheTrackedItemsAreReadOnceForTheWholeDrop)
{
    missing_like(QStringLiteral("old.txt"), file(QStringLiteral("template.txt")));
    QStringList paths;
    // Sizes run from 1 to 20 bytes, so no two dropped files have the same content.
    for (int i = 0; i < 20; ++i)
        paths << file(QStringLiteral("drop-%1.txt").arg(i), QByteArray(i + 1, 'x'));

    // Started after the set-up, so the inserts above are not counted as writes of the drop.
    const test::SqlStatementLog log(*m_db);
    const PreparedDrop prepared = prepare_desktop_drop(m_engine, m_ws, paths, true);

    EXPECT_EQ(prepared.paths.size(), 20);
    EXPECT_TRUE(prepared.offer_relink);
    EXPECT_EQ(log.count(QStringLiteral("missing_silenced_path FROM workspace_desktop_items WHERE dna IS NOT NULL")), 1);
    EXPECT_EQ(log.write_blocks(), 0) << "reading a drop writes nothing";
    for (const QString &path : paths) {
        // Stops the test before the next line dereferences an empty optional.
        ASSERT_TRUE(prepared.paths.value(path).stored) << path.toStdString();
        EXPECT_EQ(*prepared.paths.value(path).stored, path);
        EXPECT_EQ(prepared.paths.value(path).item_type, QStringLiteral("FILE"));
    }
}

TEST_F(DropPrepare, MatchesComeBestFirstAndOfEqualScoresTheEnginesFirst)
{
    const QString candidate = file(QStringLiteral("photo.jpg"), QByteArray(4096, 'p'));
    // Both items carry the candidate's own fingerprint, so their scores tie and only the engine's
    // order, here first before second, can decide.
    missing_like(QStringLiteral("first.jpg"), candidate);
    missing_like(QStringLiteral("second.jpg"), candidate);
    missing_like(QStringLiteral("unlike.txt"), file(QStringLiteral("other.txt"), "o"));

    const PreparedDrop prepared = prepare_desktop_drop(m_engine, m_ws, {candidate}, true);

    const QList<ui::desktop::RelinkMatch> matches = prepared.paths.value(candidate).matches;
    // Two of three: unlike.txt, fingerprinted from a single byte, must not appear.
    ASSERT_EQ(matches.size(), 2);
    EXPECT_EQ(matches[0].missing_name, QStringLiteral("first.jpg"));
    EXPECT_EQ(matches[1].missing_name, QStringLiteral("second.jpg"));
    EXPECT_GE(matches[0].score, core::RELINK_OFFER_THRESHOLD);
}

TEST_F(DropPrepare, NothingIsFingerprintedWhenNoneIsMissingOrTheFileIsShownAlready)
{
    const QString shown = file(QStringLiteral("shown.txt"));
    insertItem(m_ws, QStringLiteral("shown.txt"), shown);
    const QString fresh = file(QStringLiteral("fresh.txt"));

    PreparedDrop prepared = prepare_desktop_drop(m_engine, m_ws, {shown, fresh}, true);
    // Offers were asked for, yet the only tracked item still has its file.
    EXPECT_FALSE(prepared.offer_relink);
    EXPECT_TRUE(prepared.known.has_path(shown));
    EXPECT_FALSE(prepared.known.has_path(fresh));

    // This item has the fingerprint of shown.txt itself, so the empty match list below can only
    // come from the path being on the desktop already.
    missing_like(QStringLiteral("gone.txt"), shown);
    prepared = prepare_desktop_drop(m_engine, m_ws, {shown}, true);
    EXPECT_TRUE(prepared.offer_relink);
    EXPECT_TRUE(prepared.paths.value(shown).matches.isEmpty()) << "a duplicate is never offered";
    // The caller may ask for no offers at all.
    prepared = prepare_desktop_drop(m_engine, m_ws, {fresh}, false);
    // gone.txt is still missing here, so the false comes from the last argument alone.
    EXPECT_FALSE(prepared.offer_relink);
}

TEST_F(DropPrepare, ARemoteOrBrokenPathIsLeftOutAndAStopEndsTheRead)
{
    const QString a = file(QStringLiteral("a.txt"));
    const QString remote = QStringLiteral("//server/share/b.txt");
    // The remote path goes first, so finding a.txt stored also shows that a skipped path does not
    // end the loop.
    PreparedDrop prepared = prepare_desktop_drop(m_engine, m_ws, {remote, a}, true);
    EXPECT_FALSE(prepared.paths.value(remote).stored);
    EXPECT_TRUE(prepared.paths.value(a).stored);

    // The same file was read a moment ago; a stop that is true from its first call leaves not even
    // an entry for it.
    prepared = prepare_desktop_drop(m_engine, m_ws, {a}, true, [] { return true; });
    EXPECT_TRUE(prepared.paths.isEmpty());
}

} // namespace
} // namespace kestrune
