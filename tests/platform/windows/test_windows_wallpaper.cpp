/*
 * Checks which path the wallpaper query returns for what the registry holds under the windows
 * profile. Each row gets a fresh environment with a registry kept in a JSON file and one real
 * picture; its `arrange` step writes the registry and returns the expected answer, and the single
 * test body then compares. The environment must outlive the query, because its destructor
 * withdraws the registry. A last test runs without any registry and also demands silence in the
 * log.
 */
#include "platform/native/win32/registry_standin.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;
namespace native = platform::native;

namespace {

const QString kDesktopKey = QStringLiteral("Control Panel\\Desktop");
const QString kValue = QStringLiteral("Wallpaper");

// The windows profile with a file-backed registry and a folder of pictures.
struct WallpaperEnv
{
    // The folder path is made canonical at once, because the query answers with resolved paths. A
    // temporary folder reached through a link would otherwise fail the comparisons.
    WallpaperEnv()
        : profile(PlatformProfile::windows)
        , folder(QFileInfo(test::makeTempDir(QStringLiteral("pictures"))).canonicalFilePath())
        , registry(std::make_shared<native::FileRegistryStandIn>(folder + QStringLiteral("/registry.json")))
    {
        native::set_registry_api(registry);
        test::writeFile(picture(), QByteArray("picture"));
    }
    ~WallpaperEnv() { native::set_registry_api(nullptr); }

    QString picture() const { return folder + QStringLiteral("/beach.jpg"); }
    void store(const QString &value) const
    {
        registry->write_string(native::RegistryHive::current_user, kDesktopKey, kValue, value);
    }

    // The order of these members matters: the registry file's path is built from `folder`, which
    // must be initialised first. The profile is destroyed last, after the registry has been
    // withdrawn.
    ScopedProfile profile;
    QString folder;
    std::shared_ptr<native::FileRegistryStandIn> registry;
};

struct WallpaperRow
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique among the rows.
    const char *name;
    // Prepares the registry; returns the expected answer.
    std::function<std::optional<QString>(WallpaperEnv &)> arrange;
};

class CurrentWallpaper : public ::testing::TestWithParam<WallpaperRow>
{
};

TEST_P(CurrentWallpaper, ReadFromTheRegistry)
{
    WallpaperEnv env;
    const std::optional<QString> expected = GetParam().arrange(env);
    platform::WindowsIntegration object;
    EXPECT_EQ(object.get_current_windows_wallpaper(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CurrentWallpaper,
    ::testing::Values(
        WallpaperRow{"existing_picture",
                     [](WallpaperEnv &env) -> std::optional<QString> {
                         env.store(env.picture());
                         return env.picture();
                     }},
        WallpaperRow{"empty_value_solid_colour",
                     [](WallpaperEnv &env) -> std::optional<QString> {
                         // The value exists but is empty. The answer is nullopt, not an empty
                         // path.
                         env.store(QString());
                         return std::nullopt;
                     }},
        WallpaperRow{"deleted_picture",
                     [](WallpaperEnv &env) -> std::optional<QString> {
                         env.store(env.picture());
                         // The registry still names the picture, so the file's existence has to be
                         // checked when the query runs.
                         QFile::remove(env.picture());
                         return std::nullopt;
                     }},
        WallpaperRow{"missing_key", [](WallpaperEnv &) -> std::optional<QString> { return std::nullopt; }},
        WallpaperRow{"missing_value",
                     [](WallpaperEnv &env) -> std::optional<QString> {
                         // Writing a neighbouring value creates the key, so here only the value is
                         // absent, unlike in "missing_key".
                         env.registry->write_string(native::RegistryHive::current_user, kDesktopKey,
                                                    QStringLiteral("WallpaperStyle"), QStringLiteral("10"));
                         return std::nullopt;
                     }},
        WallpaperRow{"relative_path",
                     [](WallpaperEnv &env) -> std::optional<QString> {
                         // Relative paths count from the current folder. With `sub` in place,
                         // sub/../beach.jpg resolves to the picture, and the answer is the cleaned
                         // absolute path.
                         QDir::setCurrent(env.folder);
                         env.store(QStringLiteral("sub/../beach.jpg"));
                         QDir(env.folder).mkdir(QStringLiteral("sub"));
                         return env.picture();
                     }},
        WallpaperRow{"linked_path",
                     [](WallpaperEnv &env) -> std::optional<QString> {
                         const QString link = env.folder + QStringLiteral("/current.jpg");
                         // The answer is the link's target, not the path that was stored.
                         QFile::link(env.picture(), link);
                         env.store(link);
                         return env.picture();
                     }},
        WallpaperRow{"folder_counts",
                     [](WallpaperEnv &env) -> std::optional<QString> {
                         // The path only has to exist; it need not be a file.
                         env.store(env.folder);
                         return env.folder;
                     }},
        WallpaperRow{"environment_reference_not_expanded",
                     [](WallpaperEnv &env) -> std::optional<QString> {
                         // The variable is really set and would lead to the existing picture, so
                         // nullopt shows that the reference was taken literally.
                         qputenv("KESTRUNE_PICTURES", env.folder.toUtf8());
                         env.store(QStringLiteral("%KESTRUNE_PICTURES%/beach.jpg"));
                         return std::nullopt;
                     }},
        WallpaperRow{"network_path_not_probed",
                     [](WallpaperEnv &env) -> std::optional<QString> {
                         env.store(QStringLiteral("\\\\fileserver\\wallpapers\\beach.jpg"));
                         return std::nullopt;
                     }},
        WallpaperRow{"network_path_with_slashes",
                     [](WallpaperEnv &env) -> std::optional<QString> {
                         // The same share written with forward slashes must give the same answer
                         // as the backslash form.
                         env.store(QStringLiteral("//fileserver/wallpapers/beach.jpg"));
                         return std::nullopt;
                     }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CurrentWallpaperWithoutRegistry, NothingAndNoLogLine)
{
    const ScopedProfile profile(PlatformProfile::windows);
    // Static because a message handler is a plain function pointer, so the lambda cannot capture a
    // local list. It is cleared for the case that the test is repeated in one process.
    static QStringList lines;
    lines.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { lines.append(m); });
    platform::WindowsIntegration object;
    EXPECT_EQ(object.get_current_windows_wallpaper(), std::nullopt);
    // Put back before the check, so that messages from here on go to the earlier handler again.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
