// Catalog wallpapers on the canvas: resolved at once when on disk, fetched
// from a loopback content server on a thread of their own when missing, the
// cool-down after a failed fetch on an injected clock, late results, and the
// pre-warm of the first workspaces' pictures.

#include "core/wallpaper/assets.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/storage/sqlite.h"
#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_tiers.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "support/net/http_test_server.h"
#include "support/test_env.h"
#include "support/test_pictures.h"
#include "ui/desktop/canvas/canvas_render.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/canvas/wallpaper/wallpaper_image_loader.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QStandardPaths>

#include <functional>
#include <memory>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using core::DatabaseManager;
using core::VirtualEngine;
using ui::desktop::cover_decodes_started;

// The colour seen while no picture can be shown. SetUp() stores the same colour in every
// workspace, so a painted corner that differs from it shows that a picture has been drawn.
const QColor kFallback = QColor::fromString("#0D0F18");

// Catalog names are unique in the process: the wallpaper cache outlives a
// single case.
QString unique_catalog_name()
{
    static int next = 0;
    return QStringLiteral("kestrune_case%1.jpg").arg(++next);
}

// Each case runs on its own database, an empty asset folder, a loopback server and a clock that
// moves only by assignment. Work on other threads is brought to its end by settle(), so a case
// decides when results arrive.
class CanvasWallpaper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("canvas-wallpaper"));
        m_db = std::make_shared<DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        // Read through an engine of its own, since the canvas is not built yet.
        m_workspace = *VirtualEngine(m_db).get_active_workspace().id;
        // Every workspace starts with a plain colour, so nothing is fetched
        // before the case asks for it.
        m_db->transaction([](core::Connection &conn) {
            // Written before make_canvas(), so the canvas already starts from the plain colour.
            return conn.execute(
                QStringLiteral("UPDATE workspaces SET wallpaper_type = 'COLOR', wallpaper_value = '#0D0F18'"));
        });
        make_canvas();
    }

    void TearDown() override { m_canvas.reset(); }

    void make_canvas()
    {
        // The old canvas is destroyed before the new one is built. Assigning directly would keep
        // both alive for a moment, since the right-hand side is made first.
        m_canvas.reset();
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        // The clock reads m_now at each call, so a case moves time by assigning to it. It has to
        // be set again for every canvas made.
        m_canvas->painter().wallpaper().set_clock([this] { return m_now; });
    }

    // A new engine over the shared database on each call, so that checks read what is stored and
    // not what the canvas holds.
    VirtualEngine engine() const { return VirtualEngine(m_db); }

    // Stores the wallpaper exactly as given, as an older version may have
    // left it (the engine would store it normalised).
    void store(qint64 workspace, const QString &type, const QString &value)
    {
        m_db->transaction([&](core::Connection &conn) {
            return conn.execute(
                QStringLiteral("UPDATE workspaces SET wallpaper_type = ?, wallpaper_value = ? WHERE id = ?"),
                {type, value, workspace});
        });
    }

    // The raw write in store() goes past the canvas, so the switch is what makes it load the new
    // value, even when that workspace is already the active one.
    void show(qint64 workspace, const QString &type, const QString &value)
    {
        store(workspace, type, value);
        m_canvas->navigator()._switch_to_workspace(workspace);
    }

    core::Workspace stored(qint64 workspace) const { return engine().get_workspace(workspace).value(); }

    qint64 add_workspace(const QString &name) const { return engine().create_workspace(name).id.value(); }

    // The content server offers the picture under both screen tiers.
    QByteArray serve(const QString &name)
    {
        const QByteArray picture = test::jpeg_bytes(320, 200);
        // The case does not have to know which tier the canvas picks for its screen;
        // requests_for() adds up both for the same reason.
        for (const char *tier : {"big", "small"})
            m_server.route("/_kz_cdn/w/" + QByteArray(tier) + "/" + name.toUtf8(), 200, picture, "image/jpeg");
        return picture;
    }

    int requests_for(const QString &name) const
    {
        // The sum over both tiers: 1 means that a single request was made, whichever tier it went
        // to.
        int count = 0;
        for (const char *tier : {"big", "small"})
            count += m_server.request_count("/_kz_cdn/w/" + QByteArray(tier) + "/" + name.toUtf8());
        return count;
    }

    // The picture already in the wallpaper cache, under both tiers.
    QString put_in_cache(const QString &name)
    {
        // Ends as the path under the tier written last, "small".
        QString path;
        for (const char *tier : {"big", "small"}) {
            path = core::get_user_wallpapers_cache_dir() + "/" + tier + "/" + name;
            EXPECT_TRUE(test::writeFile(path, test::jpeg_bytes(320, 200)));
        }
        return path;
    }

    QString local_picture(const QString &name, int w = 64, int h = 48)
    {
        // The bytes are PNG data whatever suffix the name has.
        const QString path = QDir(m_dir).filePath(name);
        EXPECT_TRUE(test::writeFile(path, test::png_bytes(w, h)));
        return path;
    }

    QColor paint() const { return test::painted_corner(*m_canvas); }

    // Lets every wallpaper thread end and delivers what they sent.
    void settle() { test::settle_wallpaper(*m_canvas); }

    // A paint that may ask for the picture's decode, and the paint after
    // the decode that shows it.
    QColor paint_decoded()
    {
        // The order matters: the first paint asks for the decode, settle() waits for it and
        // delivers the image, and the last paint draws it. When the picture must be downloaded
        // first, a paint and a settle() for the fetch have to come before this.
        paint();
        settle();
        return paint();
    }

    // Gives the canvas a fixed size of 1440 x 900, the size that the pre-warm cases look for in
    // the keys.
    test::ScopedCanvasScreen m_screen{QSize(1440, 900)};
    // No shipped pictures: a catalog picture is on disk only where a case
    // puts it, or comes from the loopback server.
    QString m_assets = test::makeTempDir(QStringLiteral("no-assets"));
    core::ScopedAssetFolders m_asset_folders{core::AssetFolders{std::nullopt, m_assets, QString(), QString()}};
    test::HttpTestServer m_server;
    // Needs the server's address, so it must stay declared after m_server: members are initialised
    // in the order of their declaration.
    core::ScopedContentServerAddresses m_addresses{
        {m_server.base_url() + "/_kz_cdn", m_server.base_url() + "/_kz_cdn/w"}};
    // With a start at 1000, a fetch that fails at once may be tried again from 1030 on.
    double m_now = 1000.0;
    QString m_dir;
    std::shared_ptr<DatabaseManager> m_db;
    std::unique_ptr<KestruneCanvas> m_canvas;
    qint64 m_workspace = 0;
};

// ---- resolution -----------------------------------------------------------------

enum class Source { cache, server };

struct ResolveRow
{
    const char *name;
    const char *stored; // %1: the catalog name
    Source source;
    bool rewritten;     // the stored value becomes builtin://<name>
};

void PrintTo(const ResolveRow &row, std::ostream *os)
{
    *os << row.name;
}

class Resolution : public CanvasWallpaper, public ::testing::WithParamInterface<ResolveRow>
{
};

TEST_P(Resolution, ResolvesOrFetchesAndStoresTheNormalForm)
{
    const ResolveRow &row = GetParam();
    const QString name = unique_catalog_name();
    const QString value = QString::fromLatin1(row.stored).arg(name);
    if (row.source == Source::cache)
        put_in_cache(name);
    else
        serve(name);
    // Stored without a switch, so that the workspace can be read as it was before the canvas
    // resolves anything.
    store(m_workspace, "IMAGE", value);
    const core::Workspace before = stored(m_workspace);
    m_canvas->navigator()._switch_to_workspace(m_workspace);

    const QColor first = paint();

    // The colour until the picture is decoded (and, before that, fetched).
    EXPECT_EQ(first, kFallback);
    // A picture on disk needs one round of waiting, for its decode. A picture from the server
    // needs two: the first settle() delivers the download, and paint_decoded() then asks for the
    // decode and waits for it.
    if (row.source == Source::cache) {
        EXPECT_EQ(m_canvas->painter().wallpaper().fetches_started(), 0);
        settle();
        EXPECT_NE(paint(), kFallback);
    } else {
        EXPECT_EQ(m_canvas->painter().wallpaper().fetches_started(), 1);
        settle();
        EXPECT_NE(paint_decoded(), kFallback);
        EXPECT_EQ(requests_for(name), 1);
    }
    const QString normal = "builtin://" + name;
    // The normal form has to reach the database and the canvas's own copy of the workspace alike;
    // if the copy kept the old value, the two would disagree.
    if (row.rewritten) {
        EXPECT_EQ(stored(m_workspace).wallpaper_value, normal);
        EXPECT_EQ(m_canvas->active_workspace().wallpaper_value, normal);
    } else {
        // Compares the whole workspace, so a write that touched any compared field would show, not
        // just one to the wallpaper.
        EXPECT_EQ(stored(m_workspace), before);
    }
    EXPECT_TRUE(m_canvas->painter().wallpaper().pending_fetches().isEmpty());
    // Only the file name is compared, because the folder depends on the tier that was picked.
    EXPECT_EQ(QFileInfo(m_canvas->painter().cached_pixmap_path()).fileName(), name);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Resolution,
    ::testing::Values(ResolveRow{"builtin_on_disk_writes_nothing", "builtin://%1", Source::cache, false},
                      ResolveRow{"scheme_in_capitals", "BUILTIN://%1", Source::cache, true},
                      ResolveRow{"legacy_path_found_in_the_cache", "/old/place/wallpapers/%1", Source::cache, true},
                      ResolveRow{"legacy_path_fetched", "/old/place/wallpapers/%1", Source::server, true},
                      ResolveRow{"builtin_fetched", "builtin://%1", Source::server, true}),
    [](const auto &info) { return std::string(info.param.name); });

struct NeverFetchedRow
{
    const char *name;
    QString value; // "%1": the test's folder
};

void PrintTo(const NeverFetchedRow &row, std::ostream *os)
{
    *os << row.name;
}

class NeverFetched : public CanvasWallpaper, public ::testing::WithParamInterface<NeverFetchedRow>
{
};

TEST_P(NeverFetched, PaintsTheFallbackAndAsksNoServer)
{
    // The folder is filled in here and not in the table, since it is made in SetUp(), after the
    // rows exist.
    show(m_workspace, "IMAGE", GetParam().value.arg(m_dir));

    EXPECT_EQ(paint(), kFallback);
    EXPECT_EQ(m_canvas->painter().wallpaper().fetches_started(), 0);
    EXPECT_TRUE(m_canvas->painter().wallpaper().pending_fetches().isEmpty());
    // No settle() is needed before this: with no fetch started and none pending, there is no
    // thread that could still send a request.
    EXPECT_EQ(m_server.total_requests(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Values, NeverFetched,
    ::testing::Values(NeverFetchedRow{"a_missing_picture_of_the_users_own", "%1/holiday.jpg"},
                      NeverFetchedRow{"a_parent_step_in_the_name", "builtin://../kestrune_escape.jpg"},
                      NeverFetchedRow{"a_separator_in_the_name", "builtin://sub/kestrune_nested.jpg"},
                      NeverFetchedRow{"an_encoded_separator", "builtin://kestrune_a%2Fb.jpg"},
                      NeverFetchedRow{"a_scheme_and_nothing_else", "builtin://"},
                      NeverFetchedRow{"not_a_picture_suffix", "builtin://kestrune_notes.txt"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasWallpaper, RepeatedPaintsStartOneThreadPerName)
{
    const QString first = unique_catalog_name();
    const QString second = unique_catalog_name();
    serve(first);
    serve(second);
    const qint64 other = add_workspace("Other");
    store(other, "IMAGE", "builtin://" + second);
    show(m_workspace, "IMAGE", "builtin://" + first);

    // There is no settle() between the paints, so the first result has not been delivered and the
    // name stays pending; that is when a repeated paint could start a second fetch.
    for (int paints = 0; paints < 3; ++paints)
        paint();
    EXPECT_EQ(m_canvas->painter().wallpaper().fetches_started(), 1);
    EXPECT_EQ(m_canvas->painter().wallpaper().pending_fetches(), QSet<QString>{first});

    m_canvas->navigator()._switch_to_workspace(other);
    paint();
    paint();
    EXPECT_EQ(m_canvas->painter().wallpaper().fetches_started(), 2);
    // Leaving a workspace does not drop its fetch: both names are pending side by side.
    EXPECT_EQ(m_canvas->painter().wallpaper().pending_fetches(), (QSet<QString>{first, second}));

    settle();
    EXPECT_EQ(requests_for(first), 1);
    EXPECT_EQ(requests_for(second), 1);
    EXPECT_TRUE(m_canvas->painter().wallpaper().pending_fetches().isEmpty());
}

TEST_F(CanvasWallpaper, AFailedFetchWaitsOutItsCoolDown)
{
    const QString name = unique_catalog_name(); // the server does not have it
    show(m_workspace, "IMAGE", "builtin://" + name);
    struct Step
    {
        const char *name;
        std::function<void()> before;
        // The total since the canvas was built, not the fetches of this step alone.
        int fetches;
    };
    // The failure at 1000 blocks the name until 1030: 1029.9 is still too early, and 1030.0 itself
    // counts as over. The second failure blocks it until 1060, so 1031 starts nothing. The
    // workspace switch lifts the block, and the third fetch starts although the clock still says
    // 1031.
    const Step steps[] = {
        {"first paint", [] {}, 1},
        {"at once again", [] {}, 1},
        {"just before the end", [&] { m_now = 1029.9; }, 1},
        {"at the end", [&] { m_now = 1030.0; }, 2},
        {"cooling down again", [&] { m_now = 1031.0; }, 2},
        {"after a workspace switch", [&] { m_canvas->navigator()._switch_to_workspace(m_workspace); }, 3},
    };
    for (const Step &step : steps) {
        step.before();
        EXPECT_EQ(paint(), kFallback) << step.name;
        EXPECT_EQ(m_canvas->painter().wallpaper().fetches_started(), step.fetches) << step.name;
        // Delivers the failure before the next step, so that the step meets a name that is cooling
        // down and not one still pending.
        settle();
        EXPECT_TRUE(m_canvas->painter().wallpaper().failed_retry_after().contains(name)) << step.name;
    }
    // Counted from the third failure at 1031, not from the end of the earlier cool-down, so the
    // name is free again at 1061.
    EXPECT_EQ(m_canvas->painter().wallpaper().failed_retry_after().value(name), 1031.0 + 30.0);
    EXPECT_EQ(requests_for(name), 3);
    // A failed fetch leaves the stored choice alone, so a later attempt can still find the
    // picture.
    EXPECT_EQ(stored(m_workspace).wallpaper_value, "builtin://" + name);
}

// ---- a new choice -------------------------------------------------------------

struct ApplyRow
{
    const char *name;
    bool apply_to_all;
};

void PrintTo(const ApplyRow &row, std::ostream *os)
{
    *os << row.name;
}

class ApplyWallpaper : public CanvasWallpaper, public ::testing::WithParamInterface<ApplyRow>
{
};

TEST_P(ApplyWallpaper, StoresTheChoiceAndForgetsWhatWasResolvedOrFailed)
{
    const ApplyRow &row = GetParam();
    const qint64 other = add_workspace("Other");
    // A colour unlike the fallback, so that it is plain below whether the choice reached this
    // workspace.
    store(other, "COLOR", "#123456");
    const QString failed = unique_catalog_name(); // the server does not have it
    show(m_workspace, "IMAGE", "builtin://" + failed);
    paint();
    settle();
    // Without a recorded failure the check for an empty list below would prove nothing.
    ASSERT_TRUE(m_canvas->painter().wallpaper().failed_retry_after().contains(failed));
    const QString own = local_picture("chosen.png");

    m_canvas->pickers()._apply_wallpaper("IMAGE", own, row.apply_to_all);

    // These three are checked before any paint: applying a choice must itself drop the old state,
    // or the next paint could still use it.
    EXPECT_TRUE(m_canvas->painter().wallpaper().failed_retry_after().isEmpty());
    EXPECT_TRUE(m_canvas->painter().wallpaper().resolved_paths().isEmpty());
    EXPECT_TRUE(m_canvas->painter().cached_pixmap().isNull());
    EXPECT_EQ(m_canvas->active_workspace().wallpaper_value, own);
    EXPECT_EQ(stored(m_workspace).wallpaper_value, own);
    EXPECT_EQ(stored(other).wallpaper_value, row.apply_to_all ? own : QStringLiteral("#123456"));
    EXPECT_NE(paint_decoded(), kFallback);
    EXPECT_EQ(m_canvas->painter().cached_pixmap_path(), own);
}

INSTANTIATE_TEST_SUITE_P(Rows, ApplyWallpaper,
                         ::testing::Values(ApplyRow{"active_only", false}, ApplyRow{"every_workspace", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasWallpaper, ALateResultForAnotherWorkspaceIsStoredButNotPainted)
{
    const QString name = unique_catalog_name();
    serve(name);
    const qint64 fetched = add_workspace("Fetched");
    const QString own = local_picture("own.png");
    store(m_workspace, "IMAGE", own);
    // Stored as a legacy path on purpose: its change to the normal form is the visible sign that
    // the late result was handled.
    show(fetched, "IMAGE", "/old/place/" + name);
    paint();
    ASSERT_EQ(m_canvas->painter().wallpaper().fetches_started(), 1);

    // The user goes back before the download ends.
    m_canvas->navigator()._switch_to_workspace(m_workspace);
    paint();
    // The canvas's own copy is kept for comparison, since the late result belongs to another
    // workspace and must not alter it.
    const core::Workspace shown = m_canvas->active_workspace();
    // Delivers two things at once: the download for the workspace that was left and the decode of
    // the picture now shown. The paint after it must take the second.
    settle();
    paint();

    EXPECT_EQ(stored(fetched).wallpaper_value, "builtin://" + name);
    EXPECT_EQ(m_canvas->active_workspace(), shown);
    EXPECT_FALSE(m_canvas->painter().cached_pixmap().isNull());
    EXPECT_EQ(m_canvas->painter().cached_pixmap_path(), own);

    // Its first paints find the picture without fetching again.
    m_canvas->navigator()._switch_to_workspace(fetched);
    // One round is enough now, because the download has already put the picture on disk; the count
    // of fetches therefore stays at 1.
    EXPECT_NE(paint_decoded(), kFallback);
    EXPECT_EQ(QFileInfo(m_canvas->painter().cached_pixmap_path()).fileName(), name);
    EXPECT_EQ(m_canvas->painter().wallpaper().fetches_started(), 1);
}

struct NewerChoiceRow
{
    const char *name;
    QString type;
    // A function and not a plain value, because one row needs the folder of the running case,
    // which does not exist yet when the rows are made.
    std::function<QString(const QString &dir)> value;
};

void PrintTo(const NewerChoiceRow &row, std::ostream *os)
{
    *os << row.name;
}

class NewerChoice : public CanvasWallpaper, public ::testing::WithParamInterface<NewerChoiceRow>
{
};

TEST_P(NewerChoice, IsNotOverwrittenByALateFetch)
{
    const NewerChoiceRow &row = GetParam();
    const QString name = unique_catalog_name();
    serve(name);
    // Written for every row, though only the last one names it; the variable itself is not needed,
    // just the file.
    const QString own = local_picture("chosen.png");
    Q_UNUSED(own);
    show(m_workspace, "IMAGE", "builtin://" + name);
    paint();
    ASSERT_EQ(m_canvas->painter().wallpaper().fetches_started(), 1);

    // Chosen while the download runs, as the wallpaper dialog stores it.
    const QString newer = row.value(m_dir);
    // Goes through a separate engine, so the canvas still holds the earlier choice when the
    // download ends. The late result must neither replace the newer value in the database nor
    // change the canvas's copy.
    engine().update_workspace_wallpaper(m_workspace, row.type, newer);
    const core::Workspace chosen = stored(m_workspace);
    const core::Workspace shown = m_canvas->active_workspace();
    settle();

    EXPECT_EQ(stored(m_workspace), chosen);
    EXPECT_EQ(m_canvas->active_workspace(), shown);
    EXPECT_TRUE(m_canvas->painter().wallpaper().pending_fetches().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Choices, NewerChoice,
    ::testing::Values(NewerChoiceRow{"a_colour", "COLOR", [](const QString &) { return QString("#112233"); }},
                      NewerChoiceRow{"another_catalog_picture", "IMAGE",
                                     [](const QString &) { return QString("builtin://kestrune_other_choice.jpg"); }},
                      NewerChoiceRow{"a_picture_of_the_users_own", "IMAGE",
                                     [](const QString &dir) { return QDir(dir).filePath("chosen.png"); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(CanvasWallpaper, AFailureWhileResolvingEndsOnlyThatPaint)
{
    const QString name = unique_catalog_name();
    show(m_workspace, "IMAGE", "builtin://" + name);
    // Lets running wallpaper threads end before the environment is changed, since changing it
    // while other threads read it is not safe.
    settle();
    {
        // The wallpaper cache folder cannot be made: a file stands in its way.
        const QString data = test::makeTempDir(QStringLiteral("blocked-data"));
        ASSERT_TRUE(test::writeFile(data + "/Kestrune/wallpapers", "not a folder"));
        // Holds for this block only. The paint after it sees the usual folders again and must work
        // as if nothing had happened.
        test::ScopedEnv blocked("XDG_DATA_HOME", data.toUtf8());

        // The failure to make the folder must stay inside the paint; an exception leaving a paint
        // handler is something Qt does not support.
        EXPECT_NO_THROW(paint());
    }
    EXPECT_EQ(paint(), kFallback);
}

// ---- pre-warm -------------------------------------------------------------------

TEST_F(CanvasWallpaper, PrewarmsTheFirstEightWorkspacesOnly)
{
    QStringList pictures;
    const QList<core::Workspace> existing = engine().list_workspaces();
    QList<qint64> ids;
    for (const core::Workspace &workspace : existing)
        ids << *workspace.id;
    // Nine workspaces are one more than the pre-warm takes, however many the database starts with.
    while (ids.size() < 9)
        ids << add_workspace(QStringLiteral("Space %1").arg(ids.size() + 1));
    // Every workspace gets a picture of its own, so the paths in the keys tell which workspaces
    // were warmed.
    for (qsizetype index = 0; index < ids.size(); ++index) {
        pictures << local_picture(QStringLiteral("picture%1.png").arg(index));
        store(ids[index], "IMAGE", pictures.last());
    }
    ASSERT_EQ(engine().list_workspaces().size(), 9);

    m_canvas->painter().wallpaper().prewarm();
    settle();

    QStringList warmed;
    // A key holds the picture's path first and the width and height it was scaled for in its third
    // and fourth places.
    for (const KestruneCanvas::WallpaperKey &key : m_canvas->painter().wallpaper().prewarmed_keys()) {
        EXPECT_EQ(std::get<2>(key), 1440);
        EXPECT_EQ(std::get<3>(key), 900);
        warmed << std::get<0>(key);
    }
    // Both lists are sorted, so the comparison does not depend on the order in which the keys are
    // given.
    warmed.sort();
    QStringList first_eight = pictures.mid(0, 8);
    first_eight.sort();
    EXPECT_EQ(warmed, first_eight);
    EXPECT_FALSE(warmed.contains(pictures[8]));
}

TEST_F(CanvasWallpaper, APictureSharedByTwoWorkspacesIsDecodedOnce)
{
    const QString shared = local_picture("shared.png", 400, 300);
    const qint64 other = add_workspace("Other");
    store(m_workspace, "IMAGE", shared);
    store(other, "IMAGE", shared);
    // The count is not tied to this canvas and may already include decodes of earlier cases, so
    // only the difference is checked.
    const int decodes = cover_decodes_started();

    m_canvas->painter().wallpaper().prewarm();
    settle();

    EXPECT_EQ(cover_decodes_started(), decodes + 1);
    ASSERT_EQ(m_canvas->painter().wallpaper().prewarmed_keys().size(), 1);

    // Both workspaces' first paints use it: taken once, then cached.
    for (const qint64 workspace : {m_workspace, other}) {
        m_canvas->navigator()._switch_to_workspace(workspace);
        // A single paint without settle() has to show the picture: the warmed image is ready and
        // no decode is waited for.
        EXPECT_NE(paint(), kFallback);
    }
    EXPECT_EQ(cover_decodes_started(), decodes + 1);
    // The first paint moves the image from the warmed ones to the cache. The second workspace has
    // the same picture at the same size, so it finds that one cache entry.
    EXPECT_TRUE(m_canvas->painter().wallpaper().prewarmed_keys().isEmpty());
    EXPECT_EQ(m_canvas->painter().wallpaper().cache_keys().size(), 1);
}

// The spill folders below the user's cache folder.
QStringList spill_folders()
{
    // Gives full paths. A cache folder that does not exist simply yields an empty list.
    const QDir cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
    QStringList folders;
    for (const QString &name : cache.entryList({QStringLiteral("wallpapers-*")}, QDir::Dirs | QDir::NoDotAndDotDot))
        folders << cache.filePath(name);
    return folders;
}

// A picture warmed for another workspace waits on disk, not in memory, and
// is shown from there as a decode would show it; its folder goes with the
// canvas.
TEST_F(CanvasWallpaper, APictureWarmedForAnotherWorkspaceWaitsOnDisk)
{
    const QString picture = local_picture("waiting.png", 400, 300);
    const qint64 other = add_workspace("Other");
    store(other, "IMAGE", picture);
    const int decodes = cover_decodes_started();
    m_canvas->painter().wallpaper().prewarm();
    settle();
    ASSERT_EQ(cover_decodes_started(), decodes + 1);
    ASSERT_EQ(m_canvas->painter().wallpaper().prewarmed_keys().size(), 1);
    const QStringList folders = spill_folders();
    // Exactly one folder, that of this canvas, so the checks on folders[0] look at the right
    // place.
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(QDir(folders[0]).entryList(QDir::Files).size(), 1);

    m_canvas->navigator()._switch_to_workspace(other);
    EXPECT_NE(paint(), kFallback);
    const QImage from_disk = test::rendered(*m_canvas);
    EXPECT_EQ(cover_decodes_started(), decodes + 1) << "taken from its file, not decoded again";
    // The file is used up by the paint that shows it, so the image is not kept on disk as well.
    EXPECT_TRUE(QDir(folders[0]).entryList(QDir::Files).isEmpty());

    // Destroys the canvas, and its folder with it, and builds one that has warmed nothing. The
    // picture must then come from a decode, which gives the reference for the comparison below.
    make_canvas();
    EXPECT_TRUE(spill_folders().isEmpty());
    m_canvas->navigator()._switch_to_workspace(other);
    paint_decoded();
    // Holds only if writing the image to disk and reading it back loses nothing.
    EXPECT_EQ(test::rendered(*m_canvas), from_disk) << "every pixel as the decode shows it";
}

TEST_F(CanvasWallpaper, ImagesPrewarmedForAnotherSizeAreNotUsed)
{
    // Warmed while the canvas had another size; the switch shows the canvas
    // fitted to its 1440 x 900 screen.
    m_canvas->resize(1280, 800);
    store(m_workspace, "IMAGE", local_picture("sized.png", 400, 300));
    m_canvas->painter().wallpaper().prewarm();
    settle();
    ASSERT_EQ(m_canvas->painter().wallpaper().prewarmed_keys().size(), 1);
    const int decodes = cover_decodes_started();

    m_canvas->navigator()._switch_to_workspace(m_workspace);
    // Makes sure that the switch really changed the size, or the warmed image would fit after all.
    ASSERT_EQ(m_canvas->size(), QSize(1440, 900));
    EXPECT_NE(paint_decoded(), kFallback);

    // The size is part of the key, so the image warmed for 1280 x 800 does not match and the
    // picture is decoded again for 1440 x 900.
    EXPECT_EQ(cover_decodes_started(), decodes + 1);
    const QList<KestruneCanvas::WallpaperKey> warm = m_canvas->painter().wallpaper().prewarmed_keys();
    // The image that did not fit stays among the warmed ones; it is neither used nor dropped by
    // the paint.
    ASSERT_EQ(warm.size(), 1);
    EXPECT_EQ(std::get<2>(warm[0]), 1280);
    EXPECT_EQ(m_canvas->painter().cached_pixmap().size(), QSize(1440, 900));
}

struct NoPrewarmRow
{
    const char *name;
    QSize canvas;
    bool catalog; // a catalog picture that is not on disk
};

void PrintTo(const NoPrewarmRow &row, std::ostream *os)
{
    *os << row.name;
}

class NoPrewarm : public CanvasWallpaper, public ::testing::WithParamInterface<NoPrewarmRow>
{
};

// A side of 100 pixels is too small for a pre-warm, even when the other side is large enough, and
// a catalog picture that is not on disk is passed over, not fetched.
TEST_P(NoPrewarm, DecodesAndFetchesNothing)
{
    const NoPrewarmRow &row = GetParam();
    const QString name = unique_catalog_name();
    // The server does have the picture, so a fetch made by mistake would succeed and be counted.
    serve(name);
    store(m_workspace, "IMAGE", row.catalog ? "builtin://" + name : local_picture("small.png"));
    m_canvas->resize(row.canvas);
    const int decodes = cover_decodes_started();

    m_canvas->painter().wallpaper().prewarm();
    settle();
    // There is no second attempt, even at a size that would do.
    m_canvas->resize(1440, 900);
    // The first call used up the only attempt, although it warmed nothing, so this one does
    // nothing at a size that is large enough.
    m_canvas->painter().wallpaper().prewarm();
    settle();

    EXPECT_EQ(cover_decodes_started(), decodes);
    EXPECT_TRUE(m_canvas->painter().wallpaper().prewarmed_keys().isEmpty());
    EXPECT_EQ(m_canvas->painter().wallpaper().fetches_started(), 0);
    EXPECT_EQ(m_server.total_requests(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoPrewarm,
                         ::testing::Values(NoPrewarmRow{"width_100", {100, 900}, false},
                                           NoPrewarmRow{"height_100", {1440, 100}, false},
                                           NoPrewarmRow{"catalog_picture_not_downloaded", {1440, 900}, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- shut-down ------------------------------------------------------------------

TEST_F(CanvasWallpaper, ACanvasGoesWhileItsWorkersRun)
{
    const QString name = unique_catalog_name();
    serve(name);
    // Pictures of 3000 x 2000 take long enough to decode that workers are likely still busy when
    // the canvas is destroyed.
    for (int index = 0; index < 3; ++index)
        store(index == 0 ? m_workspace : add_workspace(QStringLiteral("Big %1").arg(index)), "IMAGE",
              local_picture(QStringLiteral("big%1.jpg").arg(index), 3000, 2000));
    m_canvas->painter().wallpaper().prewarm();
    // The paint's decode worker at a size the pre-warm does not make.
    m_canvas->navigator()._switch_to_workspace(m_workspace);
    // The pre-warm was started for the former size, so the paint cannot use its image and has to
    // start a decode of its own.
    m_canvas->resize(1280, 800);
    paint();
    // Makes sure that a decode is under way; together with the fetch checked below, the canvas
    // then goes with different kinds of work open.
    ASSERT_TRUE(m_canvas->painter().wallpaper().decode_pending());
    const qint64 fetching = add_workspace("Fetching");
    show(fetching, "IMAGE", "builtin://" + name);
    paint();
    ASSERT_EQ(m_canvas->painter().wallpaper().fetches_started(), 1);

    // Joins every kind of worker; what they send afterwards reaches nothing.
    m_canvas.reset();
    // Delivers whatever the workers had posted. An event that still reached the destroyed canvas
    // would show up here and not in some later case.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(stored(fetching).wallpaper_value, "builtin://" + name);
}

} // namespace
} // namespace kestrune
