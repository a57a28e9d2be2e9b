// What the dock reads from a drag: a workspace button's id, a fence tile's
// entry, the local paths of a file drag, and the desktop folders.

#include "support/test_env.h"
#include "ui/desktop/dock/shared/dock_mime.h"
#include "ui/desktop/fence/fence.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMimeData>
#include <QUrl>

#include <optional>
#include <ostream>
#include <vector>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

// ---- workspace payloads ----------------------------------------------------

struct WsRow
{
    // Ends the test's name through the lambda below, so it must be unique and hold only letters,
    // digits and underscores.
    const char *name;
    QByteArray payload;
    std::optional<qint64> id;
};

void PrintTo(const WsRow &row, std::ostream *os)
{
    *os << row.name;
}

class WorkspacePayload : public ::testing::TestWithParam<WsRow>
{
};

// Checks only the text's form: one integer with optional white space around it. 0 and -4 come
// through here, while a tile payload refuses numbers below 1.
TEST_P(WorkspacePayload, ReadsOneDecimalIntegerOrNothing)
{
    QMimeData mime;
    mime.setData(QString::fromLatin1(ui::DOCK_WS_MIME), GetParam().payload);
    EXPECT_EQ(ui::read_dock_ws_id(&mime), GetParam().id);
}

// The not_utf8 literal is split because a hex escape takes every hex digit after it and would
// swallow the 7. The length of 3 counts the resulting bytes.
INSTANTIATE_TEST_SUITE_P(Rows, WorkspacePayload,
                         ::testing::Values(WsRow{"digit", "7", 7}, WsRow{"white_space_around", " 7\n", 7},
                                           WsRow{"several_digits", "123", 123}, WsRow{"zero_comes_through", "0", 0},
                                           WsRow{"negative_comes_through", "-4", -4},
                                           WsRow{"empty", "", std::nullopt}, WsRow{"letters", "abc", std::nullopt},
                                           WsRow{"two_numbers", "7 8", std::nullopt},
                                           WsRow{"not_utf8", QByteArray("\xff\xfe""7", 3), std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

// A "7" stored as text/plain gives nothing, since the reader looks only at its own format. Null
// mime data is a permitted input and also gives nothing.
TEST(WorkspacePayloadFormat, IsTheIdDigitsAloneAndNeedsItsFormat)
{
    EXPECT_EQ(ui::dock_ws_payload(42), QByteArray("42"));
    EXPECT_EQ(ui::dock_ws_payload(7), QByteArray("7"));
    QMimeData other;
    other.setData(QStringLiteral("text/plain"), "7");
    EXPECT_EQ(ui::read_dock_ws_id(&other), std::nullopt);
    EXPECT_EQ(ui::read_dock_ws_id(nullptr), std::nullopt);
}

// ---- fence tile payloads ---------------------------------------------------

struct TileRow
{
    const char *name;
    QByteArray payload;
    // Folder first, then file, so "3:12" is {3, 12}; nullopt means the payload is refused.
    std::optional<std::pair<qint64, qint64>> tile;
};

void PrintTo(const TileRow &row, std::ostream *os)
{
    *os << row.name;
}

class TilePayload : public ::testing::TestWithParam<TileRow>
{
};

// One colon must part two integers, each at least 1: "0:5" and "3:0" fail on the zero, "3:12:9" on
// the extra part.
TEST_P(TilePayload, ReadsTwoPositiveIntegersOrNothing)
{
    QMimeData mime;
    mime.setData(QString::fromLatin1(ui::desktop::FENCE_TILE_MIME), GetParam().payload);
    EXPECT_EQ(ui::read_fence_tile_payload(&mime), GetParam().tile);
}

using Tile = std::pair<qint64, qint64>;

INSTANTIATE_TEST_SUITE_P(Rows, TilePayload,
                         ::testing::Values(TileRow{"pair", "3:12", Tile{3, 12}},
                                           TileRow{"white_space_around", " 3:12 ", Tile{3, 12}},
                                           TileRow{"no_colon", "3", std::nullopt},
                                           TileRow{"file_not_a_number", "3:x", std::nullopt},
                                           TileRow{"three_parts", "3:12:9", std::nullopt},
                                           TileRow{"folder_zero", "0:5", std::nullopt},
                                           TileRow{"file_zero", "3:0", std::nullopt},
                                           TileRow{"negative_folder", "-1:2", std::nullopt},
                                           TileRow{"empty", "", std::nullopt},
                                           TileRow{"not_utf8", QByteArray("3:\xff", 3), std::nullopt}),
                         [](const auto &info) { return std::string(info.param.name); });

// Holds the dock's reader to the fence's parser instead of to fixed results: a rule changed in
// only one of them fails here if a payload below shows it, but the same change in both passes.
TEST(TilePayloadRule, TheDockReadsEveryPayloadAsTheFencesDo)
{
    // Literals are split where the next character would join an escape: 3 after \xbf is a hex
    // digit, 2 after \0 an octal one. The length of 5 keeps the NUL and the 2 behind it, which
    // reading up to the first NUL would lose. The long run of nines does not fit in qint64.
    const QByteArray payloads[] = {"3:12", "\n3:12\r\n", " 3 : 12 ", "+3:+12", "3:", ":12", "3::12", "-3:12",
                                   "3:-12", "0:0", "3:12x", "3 4:12", "99999999999999999999:1",
                                   QByteArray("\xef\xbb\xbf" "3:12"), QByteArray("3:1\0" "2", 5)};
    for (const QByteArray &payload : payloads) {
        SCOPED_TRACE(payload.toStdString());
        QMimeData mime;
        mime.setData(QString::fromLatin1(ui::desktop::FENCE_TILE_MIME), payload);
        EXPECT_EQ(ui::read_fence_tile_payload(&mime), ui::desktop::parse_fence_tile_mime(&mime));
    }
    EXPECT_EQ(ui::read_fence_tile_payload(nullptr), std::nullopt);
}

// ---- file drags ------------------------------------------------------------

enum class Url { file_a, file_b, folder, deleted, web, share_path, share_url, shared_existing };

// Rows name places instead of paths because the temporary folder exists only once SetUp has run;
// the test then turns them into URLs and expected paths.
struct PathsRow
{
    const char *name;
    std::vector<Url> urls;
    std::vector<Url> expected; // empty: refused
};

void PrintTo(const PathsRow &row, std::ostream *os)
{
    *os << row.name;
}

class FileDragPaths : public ::testing::TestWithParam<PathsRow>
{
protected:
    // gone.txt is not written, so Url::deleted is a well-formed local path with nothing behind it.
    // The asserts stop a row whose own files could not be made, which might otherwise be refused
    // for the wrong reason.
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("dock-mime"));
        ASSERT_TRUE(test::writeFile(path(Url::file_a), "a"));
        ASSERT_TRUE(test::writeFile(path(Url::file_b), "b"));
        ASSERT_TRUE(QDir().mkpath(path(Url::folder)));
    }

    QString path(Url url) const
    {
        switch (url) {
        case Url::file_a:
            return m_dir + QStringLiteral("/a.txt");
        case Url::file_b:
            return m_dir + QStringLiteral("/b.txt");
        case Url::folder:
            return m_dir + QStringLiteral("/Folder");
        case Url::deleted:
            return m_dir + QStringLiteral("/gone.txt");
        case Url::share_path:
            return QStringLiteral("//fileserver/share/report.pdf");
        case Url::shared_existing:
            // An existing local file written the way a share is named: the
            // place decides, not whether something answers there.
            return QLatin1Char('/') + m_dir + QStringLiteral("/a.txt");
        // The web page and the share URL have no path here: url() answers them itself, and their
        // rows expect an empty list.
        default:
            return {};
        }
    }

    QUrl url(Url which) const
    {
        if (which == Url::web)
            return QUrl(QStringLiteral("https://example.com/page"));
        if (which == Url::share_url)
            return QUrl(QStringLiteral("file://fileserver/share/report.pdf"));
        // fromLocalFile reads a leading // as a host name, so share_path becomes a file URL with
        // the host fileserver, much like share_url.
        return QUrl::fromLocalFile(path(which));
    }

    QString m_dir;
};

// One bad entry empties the whole result. Otherwise order and repeats are kept: b, a stays b, a,
// and a, a stays two paths.
TEST_P(FileDragPaths, AreAllLocalExistingPathsOrNone)
{
    QList<QUrl> urls;
    for (Url which : GetParam().urls)
        urls << url(which);
    QMimeData mime;
    mime.setUrls(urls);
    QStringList expected;
    for (Url which : GetParam().expected)
        expected << path(which);
    EXPECT_EQ(ui::desktop_paths_from_mime(&mime), expected);
}

// The deleted, web and share rows put a good file beside the bad entry, so a reader that merely
// skipped bad entries would return one path and fail.
INSTANTIATE_TEST_SUITE_P(
    Rows, FileDragPaths,
    ::testing::Values(PathsRow{"two_files_in_order", {Url::file_b, Url::file_a}, {Url::file_b, Url::file_a}},
                      PathsRow{"repeats_stay", {Url::file_a, Url::file_a}, {Url::file_a, Url::file_a}},
                      PathsRow{"a_folder", {Url::folder}, {Url::folder}},
                      PathsRow{"one_deleted_refuses_all", {Url::file_a, Url::deleted}, {}},
                      PathsRow{"one_web_address_refuses_all", {Url::file_a, Url::web}, {}},
                      PathsRow{"a_share_path_refuses_all", {Url::file_a, Url::share_path}, {}},
                      PathsRow{"a_share_url_refuses_all", {Url::share_url, Url::file_a}, {}},
                      PathsRow{"an_existing_file_named_as_a_share", {Url::shared_existing}, {}},
                      PathsRow{"no_urls", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FileDragPathsNone, NoMimeDataGivesNothing)
{
    EXPECT_TRUE(ui::desktop_paths_from_mime(nullptr).isEmpty());
}

// ---- desktop folders -------------------------------------------------------

struct FoldersRow
{
    const char *name;
    // nullopt removes PUBLIC and an empty array sets it to nothing; both must leave only the home
    // folder's Desktop.
    std::optional<QByteArray> shared;
    // May be true only where shared has a value, since the test then dereferences shared to build
    // the second path.
    bool second;
};

void PrintTo(const FoldersRow &row, std::ostream *os)
{
    *os << row.name;
}

// PUBLIC belongs to the whole process, so each row puts back what it found; otherwise later tests
// would see the row's value.
class DesktopFolders : public ::testing::TestWithParam<FoldersRow>
{
protected:
    // qgetenv gives an empty array for an unset variable and for an empty one, so the separate
    // check is needed to restore the right state.
    void SetUp() override { m_saved = qEnvironmentVariableIsSet("PUBLIC") ? std::optional(qgetenv("PUBLIC")) : std::nullopt; }
    void TearDown() override
    {
        if (m_saved)
            qputenv("PUBLIC", *m_saved);
        else
            qunsetenv("PUBLIC");
    }
    std::optional<QByteArray> m_saved;
};

TEST_P(DesktopFolders, HomeDesktopFirstThenTheSharedOne)
{
    // A PUBLIC inherited from the machine could add a second folder, so the unset row has to
    // remove it, not just leave it alone.
    if (GetParam().shared)
        qputenv("PUBLIC", *GetParam().shared);
    else
        qunsetenv("PUBLIC");
    QStringList expected{QDir::homePath() + QStringLiteral("/Desktop")};
    if (GetParam().second)
        expected << QString::fromUtf8(*GetParam().shared) + QStringLiteral("/Desktop");
    // Comparing lists checks order as well: /srv/public must give the home Desktop first, then
    // /srv/public/Desktop.
    EXPECT_EQ(ui::windows_desktop_folders(), expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, DesktopFolders,
                         ::testing::Values(FoldersRow{"unset", std::nullopt, false},
                                           FoldersRow{"empty", QByteArray(""), false},
                                           FoldersRow{"set", QByteArray("/srv/public"), true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune
