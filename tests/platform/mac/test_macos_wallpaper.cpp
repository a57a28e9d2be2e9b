// The desktop picture, the accent colour and the wallpaper list of the
// macOS class: the wallpaper store below a temporary home, the tools the
// class asks through a recording command runner, and system picture
// folders of our own.

#include "platform/macos.h"
#include "platform/native/command_runner.h"
#include "base/profile.h"

#include "core/wallpaper/assets.h"
#include "base/plist_reader.h"
#include "core/wallpaper/wallpaper_catalog_fetch.h"

#include "support/binary_plists.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace std::chrono_literals;
using platform::MacIntegration;
using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::WallpaperEntry;
using platform::native::CommandResult;
using platform::native::StandInCommandRunner;

namespace {

// Tests how the macOS class finds the desktop picture, the accent colour and its wallpaper list.
// The helpers write real files and build property lists around their paths, since a path to a
// missing file counts as no answer. RunnerScope replaces the command runner, so the tests script
// what a tool printed and read back which commands were asked for. MacWallpaperWorld does the same
// for the picture folders and clears the caches shared by the class. Both undo their global
// setting on destruction, so they must stay alive until the last question to the object.
const QByteArray kPictureBytes(2048, 'p');

// Built on each call, so the path follows the home folder in force when the test runs.
QString store_path()
{
    return QDir::homePath() + "/Library/Application Support/com.apple.wallpaper/Store/Index.plist";
}

// The bytes are filler and no real image, so a lookup that accepts this path judges by name and
// existence, not by decoding.
QString picture(const QString &name)
{
    const QString path = test::makeTempDir("pictures") + "/" + name;
    // ASSERT_TRUE needs a void function, so a failed write is only recorded here and the test goes
    // on with the path.
    EXPECT_TRUE(test::writeFile(path, kPictureBytes));
    return path;
}

// The body goes in verbatim; text with markup characters must be escaped first, as string_node
// does.
QByteArray xml_plist(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

QByteArray string_node(const QString &text)
{
    return "<string>" + text.toHtmlEscaped().toUtf8() + "</string>";
}

// `inner` wrapped in `levels` arrays: a string at depth `levels`.
QByteArray nested(const QByteArray &inner, int levels)
{
    // Two levels around <string>x</string> give <array><array><string>x</string></array></array>;
    // zero levels return `inner` unchanged.
    QByteArray out = inner;
    for (int i = 0; i < levels; ++i)
        out = "<array>" + out + "</array>";
    return out;
}

std::optional<QString> search(const QByteArray &xml)
{
    const core::PlistValue::Ptr root = core::parse_plist(xml);
    EXPECT_TRUE(root) << xml.toStdString();
    // A document that does not parse has already failed the test above; returning nullopt only
    // avoids dereferencing a null root.
    return root ? platform::macos::find_store_picture(*root) : std::nullopt;
}

QString file_url(const QString &path)
{
    return "file://" + QString::fromUtf8(QUrl::toPercentEncoding(path, "/"));
}

class RunnerScope
{
public:
    RunnerScope() : runner(std::make_shared<StandInCommandRunner>()) { platform::native::set_command_runner_api(runner); }
    // Sets null instead of an earlier runner, so these scopes are not meant to be nested.
    ~RunnerScope() { platform::native::set_command_runner_api(nullptr); }
    std::shared_ptr<StandInCommandRunner> runner;
};

// A successful answer needs both finished and exit code 0; the failure rows change one of these
// and keep the output.
CommandResult printed(const QByteArray &output)
{
    CommandResult result;
    result.finished = true;
    result.exit_code = 0;
    result.standard_output = output;
    return result;
}

TEST(MacWallpaperStore, SearchFindsThePictureByTheRules)
{
    const QString sea = picture("Sea.JPG");
    const QString other = picture("other.png");
    const QString notes = picture("notes.txt");
    // Percent encoding leaves a dot alone, so the escape is put in by hand: the suffix can be
    // recognised only after %2E has been decoded.
    const QByteArray sea_url = string_node(file_url(sea)).replace("Sea.JPG", "Sea%2EJPG");
    // Depth counts the containers around a value, so a string inside 30 arrays is at depth 30. An
    // embedded list continues the count: with the data at 28, its own array is at 29 and the
    // string at 30, which is still found; with the data at 29 the string lands at 31 and is not.
    // In the stored-order row the first picture lies five arrays deeper than the second and still
    // wins.
    const struct
    {
        const char *name;
        QByteArray xml;
        std::optional<QString> expected;
    } rows[] = {
        {"percent escapes decoded, suffix case ignored", xml_plist("<dict><key>a</key>" + sea_url + "</dict>"), sea},
        {"host localhost dropped",
         xml_plist(string_node("file://localhost" + QString::fromUtf8(QUrl::toPercentEncoding(other, "/")))), other},
        {"query and fragment dropped", xml_plist(string_node(file_url(other) + "?x=1#top")), other},
        {"other suffix", xml_plist(string_node(file_url(notes))), std::nullopt},
        {"missing file", xml_plist(string_node(file_url(other + ".gone.png"))), std::nullopt},
        {"scheme is case-sensitive", xml_plist(string_node("FILE://" + other)), std::nullopt},
        {"plain path is no address", xml_plist(string_node(other)), std::nullopt},
        {"dictionary key is never looked at",
         xml_plist("<dict><key>" + file_url(other).toUtf8() + "</key><integer>1</integer></dict>"), std::nullopt},
        {"depth 30 is found", xml_plist(nested(string_node(file_url(other)), 30)), other},
        {"depth 31 is not", xml_plist(nested(string_node(file_url(other)), 31)), std::nullopt},
        {"depth-first in stored order",
         xml_plist("<dict><key>first</key>" + nested(string_node(file_url(sea)), 5) + "<key>second</key>"
                   + string_node(file_url(other)) + "</dict>"),
         sea},
        {"embedded binary list",
         xml_plist("<array><data>" + test::binary_array_of(file_url(other).toUtf8()).toBase64() + "</data></array>"), other},
        {"embedded list one level deeper: data at 29, string at 31",
         xml_plist(nested("<data>" + test::binary_array_of(file_url(other).toUtf8()).toBase64() + "</data>", 29)), std::nullopt},
        {"embedded list within reach: data at 28, string at 30",
         xml_plist(nested("<data>" + test::binary_array_of(file_url(other).toUtf8()).toBase64() + "</data>", 28)), other},
        {"unreadable embedded data is passed over",
         xml_plist("<array><data>" + QByteArray("bplist00garbage").toBase64() + "</data>" + string_node(file_url(other))
                   + "</array>"),
         other},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(search(row.xml), row.expected);
    }
}

// 25 levels stay below the depth limit of 30, so that limit cannot be what ends the search.
// Following each reference anew would mean 2^25 = 33,554,432 walks to the bottom, and the failure
// would show as a run that hardly ends, not as a wrong answer.
TEST(MacWallpaperStore, SharedSubTreesCannotExplodeTheSearch)
{
    // Each level of a binary list refers twice to the level below: 2^25
    // paths through 26 objects, none of which names a picture.
    const QByteArray out = test::binary_shared_levels(25);
    const core::PlistValue::Ptr root = core::parse_plist(out);
    // The parser has to accept shared objects too; a null root must stop the test before it is
    // dereferenced below.
    ASSERT_TRUE(root);
    EXPECT_EQ(platform::macos::find_store_picture(*root), std::nullopt);
}

// Takes one store through three states: it names an existing picture, it names a removed one, and
// it cannot be parsed. The last two give no answer instead of passing the question on to a tool.
TEST(MacCurrentWallpaper, StoreAnswerIsFinal)
{
    ScopedProfile profile(PlatformProfile::mac);
    RunnerScope scope;
    const QString sea = picture("sea.heic");
    ASSERT_TRUE(test::writeFile(store_path(), xml_plist("<dict><key>d</key>" + string_node(file_url(sea)) + "</dict>")));
    MacIntegration object;
    EXPECT_EQ(MacIntegration::_wallpaper_from_store(), sea);
    EXPECT_EQ(object.get_current_windows_wallpaper(), sea);
    EXPECT_EQ(object.get_current_wallpaper(), sea);

    // The store still names the picture; only the file is gone. The same object now answers
    // differently, so the earlier answer was not kept.
    ASSERT_TRUE(QFile::remove(sea));
    EXPECT_EQ(object.get_current_windows_wallpaper(), std::nullopt);
    ASSERT_TRUE(test::writeFile(store_path(), "not a property list"));
    EXPECT_EQ(object.get_current_windows_wallpaper(), std::nullopt);
    // The runner has recorded since the start of the test, so this covers the successful lookups
    // as well as the two failed ones.
    EXPECT_TRUE(scope.runner->runs().isEmpty()) << "the fallback is not tried while a store exists";
}

// Needs a home folder without a store file, because an existing store keeps the tool from being
// asked at all.
TEST(MacCurrentWallpaper, WithoutAStoreTheDesktopIsAsked)
{
    RunnerScope scope;
    const QString bmp = picture("desk.bmp");
    const QString osascript = "/usr/bin/osascript";
    // The first row shows that surrounding blanks and the newline are trimmed. The timed-out row
    // carries the path of an existing picture, so it fails if the output is used without looking
    // at `finished`.
    const struct
    {
        const char *name;
        CommandResult result;
        std::optional<QString> expected;
    } rows[] = {
        {"any existing file, suffix not tested", printed("  " + bmp.toUtf8() + "\n"), bmp},
        {"missing file", printed("/no/such/picture.jpg\n"), std::nullopt},
        {"silent", printed(""), std::nullopt},
        {"relative answer", printed("desk.bmp\n"), std::nullopt},
        {"timed out", CommandResult{false, -1, bmp.toUtf8(), {}}, std::nullopt},
    };
    ScopedProfile profile(PlatformProfile::mac);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The answer has to be scripted before the object is asked, as the lookup runs the tool
        // during the call.
        scope.runner->script(osascript, row.result);
        EXPECT_EQ(MacIntegration().get_current_windows_wallpaper(), row.expected);
    }
    // Pins the absolute tool path, the exact arguments and the time-out together; a change to one
    // of them in the class has to be made here too.
    const StandInCommandRunner::Run expected_run{
        osascript, {"-e", "tell application \"System Events\" to get picture of current desktop"}, 4000ms};
    // last() on an empty list is undefined, so the test has to stop here if nothing was run.
    ASSERT_FALSE(scope.runner->runs().isEmpty());
    EXPECT_EQ(scope.runner->runs().last(), expected_run);
}

TEST(MacCurrentWallpaper, LinuxDesktopAnswersThroughGsettings)
{
    ScopedProfile profile(PlatformProfile::linux);
    RunnerScope scope;
    const QString path = picture("My Hills.png");
    const QString gsettings = "/usr/bin/gsettings";
    // gsettings prints a string value in single quotes. The quotes, the newline, the file scheme
    // and the %20 in "My%20Hills.png" must all be undone to arrive at the plain path.
    scope.runner->script(gsettings, printed("'" + file_url(path).toUtf8() + "'\n"));
    EXPECT_EQ(MacIntegration().get_current_windows_wallpaper(), path);
    const StandInCommandRunner::Run expected_run{
        gsettings, {"get", "org.gnome.desktop.background", "picture-uri"}, 4000ms};
    // Compares the whole list, so a second command or a different tool would fail as well.
    EXPECT_EQ(scope.runner->runs(), QList<StandInCommandRunner::Run>{expected_run});

    // Two quotes with nothing between them are an unset picture, which must become no answer and
    // not an empty path.
    scope.runner->script(gsettings, printed("''\n"));
    EXPECT_EQ(MacIntegration().get_current_windows_wallpaper(), std::nullopt);
    scope.runner->script(gsettings, CommandResult{});
    EXPECT_EQ(MacIntegration().get_current_windows_wallpaper(), std::nullopt);
    // A tool that fails has not answered, whatever it printed.
    CommandResult failed = printed("'" + file_url(path).toUtf8() + "'\n");
    // Only the exit code differs from the answer accepted at the top of this test.
    failed.exit_code = 1;
    scope.runner->script(gsettings, failed);
    EXPECT_EQ(MacIntegration().get_current_windows_wallpaper(), std::nullopt);
}

TEST(MacAccentColour, DefaultsValueMapsThroughTheTable)
{
    ScopedProfile profile(PlatformProfile::mac);
    RunnerScope scope;
    const QString defaults = "/usr/bin/defaults";
    // The rows cover trimming (" \t3 \n" counts as 3), the negative value -1, and the fallback:
    // empty output, the unlisted 7 and unfinished runs all give "#007AFF", the same colour as 4.
    // The last row prints "3" without finishing, so using its output would wrongly give "#62BA46".
    const struct
    {
        CommandResult result;
        const char *colour;
    } rows[] = {
        {printed(""), "#007AFF"},       {printed("-1\n"), "#8E8E93"}, {printed("0"), "#FF5257"},
        {printed("1"), "#F7821B"},      {printed("2"), "#FFC600"},    {printed(" \t3 \n"), "#62BA46"},
        {printed("4"), "#007AFF"},      {printed("5"), "#A550A7"},    {printed("6\n"), "#F74F9E"},
        {printed("7"), "#007AFF"},      {CommandResult{}, "#007AFF"}, {CommandResult{false, -1, "3", {}}, "#007AFF"},
    };
    // One object serves all rows, so a colour remembered from an earlier row would show up as a
    // mismatch.
    MacIntegration object;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.result.standard_output.toStdString());
        scope.runner->script(defaults, row.result);
        EXPECT_EQ(object.get_windows_accent_color(), row.colour);
        EXPECT_EQ(object.get_accent_color(), row.colour);
    }
    const StandInCommandRunner::Run expected_run{defaults, {"read", "-g", "AppleAccentColor"}, 2000ms};
    ASSERT_FALSE(scope.runner->runs().isEmpty());
    EXPECT_EQ(scope.runner->runs().first(), expected_run);
}

// Under this profile the colour is a constant, and no tool may be started to get it.
TEST(MacAccentColour, LinuxDesktopAsksNothing)
{
    ScopedProfile profile(PlatformProfile::linux);
    RunnerScope scope;
    EXPECT_EQ(MacIntegration().get_windows_accent_color(), "#007AFF");
    EXPECT_TRUE(scope.runner->runs().isEmpty());
}

// System picture folders of our own, an empty asset folder and empty
// class caches.
class MacWallpaperWorld
{
public:
    // Members are initialised in the order of their declaration, so `assets_root` must stay
    // declared before `m_assets`, which is built from it.
    MacWallpaperWorld()
        : system(test::makeTempDir("system")), library(test::makeTempDir("library")), assets_root(test::makeTempDir("assets"))
        , m_assets(core::AssetFolders{std::nullopt, assets_root, QString(), QString()})
    {
        // The wallpaper list is cached for the whole class; without the reset, a list from an
        // earlier test could be returned here.
        platform::WindowsIntegration::reset_class_state();
        // The third folder does not exist: scanning has to pass over it without losing the
        // pictures of the other two.
        platform::macos::set_system_picture_folders(QStringList{system, library, system + "/missing"});
    }
    // nullopt removes the override, after which the folders come from the profile again.
    ~MacWallpaperWorld() { platform::macos::set_system_picture_folders(std::nullopt); }

    // `relative` may contain folders, as in "Abstract/Blue Wave.heic".
    QString put(const QString &folder, const QString &relative)
    {
        const QString path = folder + "/" + relative;
        EXPECT_TRUE(test::writeFile(path, kPictureBytes));
        return path;
    }

    QString system;
    QString library;
    QString assets_root;

private:
    // Held as a member so that the asset folders stay redirected for as long as the world lives.
    core::ScopedAssetFolders m_assets;
};

// Folders are taken in the order they were set, and paths are sorted within each. The sort is
// case-sensitive: "A.jpg", "B.png", then "a/Z.TIFF", because capitals come before small letters.
// "Blue Wave" comes last since its folder is the second one. Titles use the bare file name, so
// "a/Z.TIFF" becomes "macOS - Z".
TEST(MacWallpaperList, SystemPicturesFollowTheBaseListInPathOrder)
{
    ScopedProfile profile(PlatformProfile::mac);
    MacWallpaperWorld world;
    const QString shipped = world.put(world.assets_root + "/assets/wallpapers", "kestrune_design.jpg");
    const QString blue = world.put(world.library, "Abstract/Blue Wave.heic");
    const QString b = world.put(world.system, "B.png");
    const QString a_sub = world.put(world.system, "a/Z.TIFF");
    const QString upper_a = world.put(world.system, "A.jpg");
    world.put(world.system, ".hidden.jpg");
    world.put(world.system, ".Thumbnails/inner.jpg");
    world.put(world.system, "anim.gif");
    // A folder whose name ends like a picture: neither the folder nor the text file in it may be
    // listed.
    world.put(world.system, "Folder.jpg/inside.txt");
    // The same picture again through a link, and a link to the base entry.
    ASSERT_TRUE(QFile::link(b, world.library + "/again.png"));
    ASSERT_TRUE(QFile::link(shipped, world.library + "/Shipped.JPG"));

    const QList<WallpaperEntry> list = MacIntegration().discover_built_in_wallpapers();
    const QList<WallpaperEntry> expected{
        {"Kestrune Design Studio", QFileInfo(shipped).canonicalFilePath()},
        {"macOS - A", upper_a},
        {"macOS - B", b},
        {"macOS - Z", a_sub},
        {"macOS - Blue Wave", blue},
    };
    // Exact equality also shows that the hidden files, the gif and both links were left out.
    EXPECT_EQ(list, expected);
}

TEST(MacWallpaperList, BaseTitlesTakeTheNewProductName)
{
    ScopedProfile profile(PlatformProfile::mac);
    MacWallpaperWorld world;
    ASSERT_TRUE(test::writeFile(core::catalog_cache_file_path(),
                                R"({"wallpapers": [{"filename": "glow.jpg", "title": "Rizavav Urav Dark"}]})"));
    // The catalog gives only the title; the entry also needs a picture of the same file name in
    // the thumbnails folder.
    ASSERT_TRUE(test::writeFile(core::thumbnails_folder_path() + "/glow.jpg", kPictureBytes));
    const QList<WallpaperEntry> list = MacIntegration().discover_built_in_wallpapers();
    // The system folders of this world are empty, so the single entry must come from the catalog.
    // The check also guards list[0].
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].first, "Kestrune Glow Dark");
}

TEST(MacWallpaperList, CopiesUntilClearedThenScannedAgain)
{
    ScopedProfile profile(PlatformProfile::mac);
    MacWallpaperWorld world;
    world.put(world.system, "one.png");
    MacIntegration first_holder;
    MacIntegration second_holder;
    QList<WallpaperEntry> first = first_holder.discover_built_in_wallpapers();
    ASSERT_EQ(first.size(), 1);
    // Changes only the caller's copy of the list.
    first.append(WallpaperEntry("mine", "/x.png"));
    world.put(world.system, "two.png");
    // The count would be 2 if the appended entry had reached the cache, or if the folder had been
    // scanned again and "two.png" found.
    EXPECT_EQ(second_holder.discover_built_in_wallpapers().size(), 1) << "shared by every object of the class";

    // Clearing through one object must be seen by the other, which then finds "one.png" and
    // "two.png"; the entry "mine" is not among them.
    second_holder.clear_wallpaper_cache();
    EXPECT_EQ(first_holder.discover_built_in_wallpapers().size(), 2);
}

TEST(MacWallpaperList, ProfilesNameTheirOwnSystemFolders)
{
    // An override would hide the folders of the profile, so it is removed first.
    platform::macos::set_system_picture_folders(std::nullopt);
    {
        ScopedProfile profile(PlatformProfile::mac);
        EXPECT_EQ(platform::macos::system_picture_folders(),
                  QStringList({"/System/Library/Desktop Pictures", "/Library/Desktop Pictures"}));
    }
    // The block above has ended the mac profile before this one starts, so the two never overlap.
    ScopedProfile profile(PlatformProfile::linux);
    EXPECT_EQ(platform::macos::system_picture_folders(), QStringList({"/usr/share/backgrounds", "/usr/share/wallpapers"}));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
