// The Windows class's accent colour (against the registry stand-in) and its
// built-in wallpaper list: shipped pictures from a folder of our own, the
// local catalogue copy with its thumbnails, and the Windows picture folders
// below a stand-in root; the list kept per class until cleared.

#include "platform/macos.h"
#include "platform/native/win32/registry_standin.h"
#include "base/profile.h"
#include "platform/wallpaper_sources.h"
#include "platform/windows.h"

#include "core/wallpaper/assets.h"
#include "core/wallpaper/wallpaper_catalog_fetch.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QSet>

#include <atomic>
#include <thread>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::WallpaperEntry;
using platform::WindowsIntegration;
using platform::native::RegistryHive;

namespace {

// Plain letters and no real image, so a listed entry shows that pictures are found by name and
// place, without being decoded.
const QByteArray kPictureBytes(2048, 'p');

// Gives a path in the form the list uses for catalogue and Windows pictures, with links resolved.
// The file must exist by then, since canonicalFilePath returns an empty string for a missing one.
QString resolved(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).canonicalFilePath());
}

// A world of its own: shipped pictures, catalogue copy and Windows folders
// in temporary folders, empty class caches.
class WallpaperWorld
{
public:
    WallpaperWorld()
        : m_root(test::makeTempDir("assets"))
        , m_theme(test::makeTempDir("theme"))
        , m_web(test::makeTempDir("web"))
        , m_assets(core::AssetFolders{std::nullopt, m_root, QString(), m_theme})
    {
        // The list is kept per class and outlives the objects, so without this reset a test would
        // get the list of the one before it.
        WindowsIntegration::reset_class_state();
        WindowsIntegration::set_windows_web_folder(m_web);
        forget_catalogue();
    }
    // Runs before the members are destroyed, so the asset folders are still redirected here. An
    // empty web folder brings back the default one.
    ~WallpaperWorld()
    {
        WindowsIntegration::set_windows_web_folder(QString());
        forget_catalogue();
    }

    // Puts a picture where the shipped ones are looked up; the name may include a subfolder, as in
    // thumbs/. It returns the resolved path, which can be compared with a list entry directly.
    // EXPECT is used because ASSERT cannot be used in a function that returns a value.
    QString ship(const QString &name)
    {
        const QString path = m_root + "/assets/wallpapers/" + name;
        EXPECT_TRUE(test::writeFile(path, kPictureBytes));
        return QFileInfo(path).canonicalFilePath();
    }
    // A failed ASSERT leaves this helper but not the calling test, which goes on without the
    // catalogue.
    void catalogue(const QByteArray &json) { ASSERT_TRUE(test::writeFile(core::catalog_cache_file_path(), json)); }
    // Only a catalogue entry with such a local thumbnail gets listed, so tests create one for
    // every entry they expect. The path comes back unresolved and needs resolved() before it is
    // compared.
    QString catalogue_thumbnail(const QString &name)
    {
        const QString path = core::thumbnails_folder_path() + "/" + name;
        EXPECT_TRUE(test::writeFile(path, kPictureBytes));
        return path;
    }
    QString windows_picture(const QString &relative)
    {
        const QString path = m_web + "/" + relative;
        EXPECT_TRUE(test::writeFile(path, kPictureBytes));
        return path;
    }

private:
    // The catalogue copy and its thumbnails live in the process's one data
    // folder; a world must not see another test's.
    static void forget_catalogue()
    {
        QFile::remove(core::catalog_cache_file_path());
        QDir(core::thumbnails_folder_path()).removeRecursively();
    }

    QString m_root;
    QString m_theme;
    QString m_web;
    // Declared last because it is built from m_root and m_theme: members are initialised in the
    // order of their declaration, whatever the constructor's list says.
    core::ScopedAssetFolders m_assets;
};

QStringList titles(const QList<WallpaperEntry> &list)
{
    QStringList out;
    for (const auto &entry : list)
        out << entry.first;
    return out;
}

// The same object is asked again after each change to the registry, so the colour has to be read
// afresh on each call. A missing key, a missing value, a value of the wrong type and a missing
// registry all lead to the same fallback colour.
TEST(WindowsAccentColour, ReadsTheColorizationColourOrFallsBack)
{
    ScopedProfile profile(PlatformProfile::windows);
    auto registry = std::make_shared<platform::native::FileRegistryStandIn>(test::makeTempDir("reg") + "/r.json");
    platform::native::set_registry_api(registry);
    const QString key = "Software\\Microsoft\\Windows\\DWM";
    WindowsIntegration object;

    EXPECT_EQ(object.get_windows_accent_color(), "#3B82F6") << "no key";
    // Writing another value creates the key, which separates the case of a missing value from that
    // of a missing key. The write functions return something true on failure, hence ASSERT_FALSE.
    ASSERT_FALSE(registry->write_string(RegistryHive::current_user, key, "Other", "x"));
    EXPECT_EQ(object.get_windows_accent_color(), "#3B82F6") << "no value";

    const struct
    {
        quint32 value;
        // The top byte is dropped and the lower three become six upper-case hex digits: 0xC40078D7
        // loses C4 and gives #0078D7. Zero is a valid colour, padded to #000000, and must not be
        // mistaken for a missing value.
        const char *colour;
    } rows[] = {{0xC40078D7u, "#0078D7"}, {0x00FF8800u, "#FF8800"}, {0xFFabcdefu, "#ABCDEF"}, {0u, "#000000"}};
    for (const auto &row : rows) {
        ASSERT_FALSE(registry->write_dword(RegistryHive::current_user, key, "ColorizationColor", row.value));
        EXPECT_EQ(object.get_windows_accent_color(), row.colour) << std::hex << row.value;
    }
    // Replaces the number with text under the same name. The digits would make a colour, but the
    // type is wrong, so the fallback applies.
    ASSERT_FALSE(registry->write_string(RegistryHive::current_user, key, "ColorizationColor", "C40078D7"));
    EXPECT_EQ(object.get_windows_accent_color(), "#3B82F6") << "stored as text";

    platform::native::set_registry_api(nullptr);
    EXPECT_EQ(object.get_windows_accent_color(), "#3B82F6") << "no registry at all";
}

// The files are written in another order than the one expected, so the order must come from the
// built-in table and not from the folder. The gaming picture exists only as a thumbnail and is
// listed with that path; the work focus picture exists in both sizes and is listed once, with the
// full one.
TEST(WindowsWallpaperList, ShippedPicturesInTableOrderWithThumbnailFallback)
{
    ScopedProfile profile(PlatformProfile::windows);
    WallpaperWorld world;
    const QString focus = world.ship("kestrune_work_focus.jpg");
    const QString sculptural = world.ship("kestrune_work_sculptural.jpg");
    const QString thumb = world.ship("thumbs/kestrune_gaming.jpg");
    world.ship("thumbs/kestrune_work_focus.jpg"); // the full picture wins

    const QList<WallpaperEntry> list = WindowsIntegration().discover_built_in_wallpapers();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], WallpaperEntry("Kestrune Sculptural Work", sculptural));
    EXPECT_EQ(list[1], WallpaperEntry("Kestrune Gaming Night", thumb));
    EXPECT_EQ(list[2], WallpaperEntry("Kestrune Work Focus", focus));
}

TEST(WindowsWallpaperList, EveryShippedTitleNamesTheProduct)
{
    ScopedProfile profile(PlatformProfile::windows);
    WallpaperWorld world;
    // The names stand in the order of the built-in table, because each path is compared with the
    // entry at the same position. A picture added to that table needs its name here at the same
    // place, and the count of 43 raised wherever it appears below.
    const QStringList names{
        "kestrune_work_sculptural.jpg", "kestrune_arch_glass.jpg", "kestrune_work_daylight.jpg", "kestrune_gaming.jpg",
        "kestrune_developer.jpg", "kestrune_design.jpg", "kestrune_focus_zen.jpg", "kestrune_travel.jpg",
        "kestrune_travel_dark.jpg", "kestrune_winter.jpg", "kestrune_sport.jpg", "kestrune_study.jpg",
        "kestrune_3d_mesh.jpg", "kestrune_work_focus.jpg", "kestrune_media.jpg", "kestrune_server_room.jpg",
        "kestrune_underwater_reef.jpg", "kestrune_paris_flower_market.jpg", "kestrune_cosmic_orbit.jpg",
        "kestrune_work.jpg", "kestrune_sc1.jpg", "kestrune_music.jpg", "kestrune_music_2.jpg", "kestrune_home.jpg",
        "kestrune_home_2.jpg", "kestrune_school.jpg", "kestrune_london_street.jpg", "kestrune_lakeside_pavilion.jpg",
        "kestrune_sunset_clouds.jpg", "kestrune_paris_eiffel.jpg", "kestrune_egyptian_temple.jpg",
        "kestrune_cosmic_nebula.jpg", "kestrune_european_street.jpg", "kestrune_train_window.jpg",
        "kestrune_office.jpg", "kestrune_workmode.jpg", "kestrune_pic_923d.jpg", "kestrune_pic_9ykt.jpg",
        "kestrune_pic_er76.jpg", "kestrune_pic_mwxk.jpg", "kestrune_pic_q6u2.jpg", "kestrune_pic_rfuq.jpg",
        "kestrune_pic_ym60.jpg"};
    ASSERT_EQ(names.size(), 43);
    QStringList paths;
    for (const QString &name : names)
        paths << world.ship(name);

    const QList<WallpaperEntry> list = WindowsIntegration().discover_built_in_wallpapers();
    // Has to stop the test on failure, since the loop reads the list by index.
    ASSERT_EQ(list.size(), 43);
    QSet<QString> seen_titles;
    for (int i = 0; i < 43; ++i) {
        EXPECT_EQ(list[i].second, paths[i]);
        // Two spaces in a row would yield an empty word, so the loop below rejects empty words
        // before it looks at a first letter. A word that starts with a digit fails too, because a
        // digit is not upper case.
        const QStringList words = list[i].first.split(' ');
        EXPECT_EQ(words.first(), "Kestrune") << list[i].first.toStdString();
        EXPECT_TRUE(words.size() == 3 || words.size() == 4) << list[i].first.toStdString();
        for (const QString &word : words) {
            ASSERT_FALSE(word.isEmpty()) << list[i].first.toStdString();
            EXPECT_TRUE(word.at(0).isUpper()) << list[i].first.toStdString();
        }
        seen_titles.insert(list[i].first);
    }
    EXPECT_EQ(seen_titles.size(), 43);
}

TEST(WindowsWallpaperList, CataloguePicturesWithLocalThumbnailsOnly)
{
    ScopedProfile profile(PlatformProfile::windows);
    WallpaperWorld world;
    const QString shipped = world.ship("kestrune_work.jpg");
    // File names are compared trimmed and without regard to case, so the first entry is dropped as
    // a double of the shipped picture, and the second sea.jpg as a double of the first. The title
    // falls back to the id when it is empty, and then to the file name without its last suffix:
    // plain.name.png becomes plain.name.
    world.catalogue(R"({"wallpapers": [
        {"filename": " KESTRUNE_WORK.JPG ", "title": "Duplicate of a shipped one"},
        {"filename": "sea.jpg", "title": "Sea", "id": "sea-id"},
        {"filename": "hills.jpg", "title": "", "id": "hills-id"},
        {"filename": "plain.name.png"},
        {"filename": "no_thumb.jpg", "title": "Never listed"},
        {"filename": "", "title": "No file name"},
        {"title": "Missing file name"},
        {"filename": "sea.jpg", "title": "Second sea"}
    ]})");
    const QString sea = world.catalogue_thumbnail("sea.jpg");
    const QString hills = world.catalogue_thumbnail("hills.jpg");
    const QString plain = world.catalogue_thumbnail("plain.name.png");
    // Gives the duplicate a thumbnail as well, so that it can be left out only because of its name
    // and not for want of a picture.
    world.catalogue_thumbnail("KESTRUNE_WORK.JPG");

    const QList<WallpaperEntry> list = WindowsIntegration().discover_built_in_wallpapers();
    const QList<WallpaperEntry> expected{{"Kestrune Quiet Work", shipped},
                                         {"Sea", resolved(sea)},
                                         {"hills-id", resolved(hills)},
                                         {"plain.name", resolved(plain)}};
    EXPECT_EQ(list, expected);
}

TEST(WindowsWallpaperList, BrokenCatalogueKeepsWhatCameBefore)
{
    ScopedProfile profile(PlatformProfile::windows);
    WallpaperWorld world;
    world.windows_picture("Wallpaper/Theme/a.jpg");
    // The text is valid JSON, but its second item is no object. Reading stops there: Sea stays,
    // late.jpg is lost although its thumbnail exists, and the Windows folders are still walked
    // afterwards.
    world.catalogue(R"({"wallpapers": [{"filename": "sea.jpg", "title": "Sea"}, "not an item", {"filename": "late.jpg"}]})");
    world.catalogue_thumbnail("sea.jpg");
    world.catalogue_thumbnail("late.jpg");
    EXPECT_EQ(titles(WindowsIntegration().discover_built_in_wallpapers()),
              QStringList({"Sea", "Windows (Theme) - a"}));

    // Without this the second call would return the kept list and never see the new catalogue.
    WindowsIntegration::reset_class_state();
    world.catalogue("{ not json");
    EXPECT_EQ(titles(WindowsIntegration().discover_built_in_wallpapers()), QStringList({"Windows (Theme) - a"}));
}

TEST(WindowsWallpaperList, WithoutTheCoreSourcesOnlyTheSystemPicturesAreListed)
{
    // The shipped pictures and the catalogue come through hooks the core
    // library sets; a program without them must still list the rest.
    ScopedProfile profile(PlatformProfile::windows);
    WallpaperWorld world;
    world.ship("kestrune_work.jpg");
    world.catalogue(R"({"wallpapers": [{"filename": "sea.jpg", "title": "Sea"}]})");
    world.catalogue_thumbnail("sea.jpg");
    world.windows_picture("Wallpaper/Theme/a.jpg");
    // The hooks belong to the whole process, so they are saved here and put back right after the
    // one call that runs without them. The check that follows makes sure that they were set to
    // begin with; otherwise the test would pass without showing anything.
    const platform::WallpaperSources installed = platform::wallpaper_sources();
    ASSERT_TRUE(installed.builtin_picture_path && installed.offline_catalogue && installed.cached_thumbnail)
        << "the core library sets every hook before main()";

    platform::set_wallpaper_sources({});
    const QStringList listed = titles(WindowsIntegration().discover_built_in_wallpapers());
    platform::set_wallpaper_sources(installed);
    EXPECT_EQ(listed, QStringList({"Windows (Theme) - a"}));
}

// Wallpaper is walked with its subfolders and accepts webp, and the title names the folder that
// holds the file. Screen is read on its top level and without webp, so img101.webp and
// Deeper/img102.jpg stay out. Two kinds of doubles are dropped: a file named like a shipped
// picture, and a link that resolves to a picture already listed.
TEST(WindowsWallpaperList, WindowsFoldersTitlesSuffixesAndDuplicates)
{
    ScopedProfile profile(PlatformProfile::windows);
    WallpaperWorld world;
    world.ship("kestrune_media.jpg");
    const QString top = world.windows_picture("Wallpaper/img0.jpg");
    const QString nested = world.windows_picture("Wallpaper/Windows/img19.webp");
    world.windows_picture("Wallpaper/Theme/kestrune_media.jpg"); // same name as a shipped picture
    world.windows_picture("Wallpaper/Theme/notes.txt");
    const QString screen = world.windows_picture("Screen/img100.png");
    world.windows_picture("Screen/img101.webp");
    world.windows_picture("Screen/Deeper/img102.jpg");
    // A lock-screen link to a listed wallpaper is the same picture.
    ASSERT_TRUE(QFile::link(top, QFileInfo(screen).absolutePath() + "/link.jpg"));

    const QList<WallpaperEntry> list = WindowsIntegration().discover_built_in_wallpapers();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].first, "Kestrune Media Room");
    EXPECT_EQ(list[1], WallpaperEntry("Windows (Wallpaper) - img0", resolved(top)));
    EXPECT_EQ(list[2], WallpaperEntry("Windows (Windows) - img19", resolved(nested)));
    EXPECT_EQ(list[3], WallpaperEntry("Windows Lockscreen - img100", resolved(screen)));
}

TEST(WindowsWallpaperList, WithoutAnAbsoluteWindowsFolderNothingIsWalked)
{
    ScopedProfile profile(PlatformProfile::windows);
    WallpaperWorld world;
    // Undoes the folder set by the world, so that the default drive path applies. On a system
    // without drive letters that path is not absolute.
    WindowsIntegration::set_windows_web_folder(QString());
    EXPECT_EQ(WindowsIntegration::windows_web_folder(), "C:\\Windows\\Web");
    // A relative reading of the drive path must never reach the working
    // folder.
    const QString cwd = test::makeTempDir("cwd");
    // Backslashes and the colon are ordinary characters in a Unix file name, so this creates one
    // folder literally called C:\Windows\Web. It is what the default path would hit if it were
    // read relative to the working folder.
    ASSERT_TRUE(test::writeFile(cwd + "/C:\\Windows\\Web/Wallpaper/x.jpg", kPictureBytes));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd);
    const QList<WallpaperEntry> list = WindowsIntegration().discover_built_in_wallpapers();
    // The working folder belongs to the whole process, so it is put back before the result is
    // checked.
    QDir::setCurrent(previous);
    EXPECT_TRUE(list.isEmpty());
}

TEST(WindowsWallpaperList, KeptUntilClearedAndHandedOutAsCopies)
{
    ScopedProfile profile(PlatformProfile::windows);
    WallpaperWorld world;
    const QString picture = world.ship("kestrune_sport.jpg");
    WindowsIntegration object;
    QList<WallpaperEntry> first = object.discover_built_in_wallpapers();
    ASSERT_EQ(first.size(), 1);
    // Changes the caller's copy only; the kept list must still have one entry when it is counted
    // below.
    first.append(WallpaperEntry("mine", "/x"));
    ASSERT_TRUE(QFile::remove(picture));
    EXPECT_EQ(object.discover_built_in_wallpapers().size(), 1) << "kept although the file is gone";
    EXPECT_EQ(WindowsIntegration::_cached_built_in_wallpapers()->size(), 1);

    // Clearing empties the kept list, and the next call searches again. As the picture was deleted
    // above, it now finds nothing.
    object.clear_wallpaper_cache();
    EXPECT_FALSE(WindowsIntegration::_cached_built_in_wallpapers());
    EXPECT_TRUE(object.discover_built_in_wallpapers().isEmpty());
}

TEST(WindowsWallpaperList, EachClassKeepsItsOwnList)
{
    ScopedProfile profile(PlatformProfile::mac);
    WallpaperWorld world;
    // An empty list keeps the pictures of the machine itself out of the Mac result, so that the
    // count of one holds. The call with nullopt at the end goes back to the default folders.
    platform::macos::set_system_picture_folders(QStringList());
    world.ship("kestrune_home.jpg");
    WindowsIntegration base;
    platform::MacIntegration mac;
    EXPECT_EQ(base.discover_built_in_wallpapers().size(), 1);
    EXPECT_EQ(mac.discover_built_in_wallpapers().size(), 1);
    ASSERT_TRUE(WindowsIntegration::_cached_built_in_wallpapers());
    ASSERT_TRUE(platform::MacIntegration::_cached_built_in_wallpapers());

    // The kept list belongs to the class and not to the object, and the Mac class derives from the
    // Windows class. Clearing through the derived object must therefore leave the base list alone.
    mac.clear_wallpaper_cache();
    EXPECT_FALSE(platform::MacIntegration::_cached_built_in_wallpapers());
    EXPECT_TRUE(WindowsIntegration::_cached_built_in_wallpapers()) << "the base class keeps its list";
    base.clear_wallpaper_cache();
    EXPECT_FALSE(WindowsIntegration::_cached_built_in_wallpapers());
    platform::macos::set_system_picture_folders(std::nullopt);
}

// Every call has to return both pictures, even when another thread clears the list at that moment;
// a list caught half built or just emptied would lower the count. Eight threads with 50 calls each
// make the 400 expected at the end.
TEST(WindowsWallpaperList, ConcurrentCallersAllGetTheWholeList)
{
    ScopedProfile profile(PlatformProfile::windows);
    WallpaperWorld world;
    world.ship("kestrune_school.jpg");
    world.ship("kestrune_winter.jpg");
    WindowsIntegration object;
    std::vector<std::thread> threads;
    std::atomic<int> whole{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&whole, &object] {
            for (int i = 0; i < 50; ++i) {
                // True for i = 0, 10, 20, 30 and 40, so each thread clears five times and the list
                // is rebuilt while others read it.
                if (i % 10 == 0)
                    object.clear_wallpaper_cache();
                if (object.discover_built_in_wallpapers().size() == 2)
                    ++whole;
            }
        });
    }
    // The threads use object and whole by reference, so they must have ended before the count is
    // read and the locals go away.
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(whole.load(), 400);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
