// Desktop entries as launchers on the canvas: their translated names, and
// the name an entry gives an item when it is added or imported.

#include "platform/linux/desktop_entries.h"
#include "platform/macos.h"
#include "base/profile.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;

namespace {

// Each translation serves a different fallback: a language alone, a language with country, a
// language with modifier, all three together, and an empty value. The action group at the end
// repeats Name[de], so a reader that runs past its group would return Neues Fenster.
constexpr char kEditorEntry[] = "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Name=Text Editor\n"
                                "Name[de]=Texteditor\n"
                                "Name[sv_SE]=Textredigerare\n"
                                "Name[sr@latin]=Uređivač teksta\n"
                                "Name[sr_RS@latin]=Uređivač (RS)\n"
                                "Name[fr]=\n"
                                "Icon=accessories-text-editor\n"
                                "Exec=gedit\n"
                                "[Desktop Action new]\n"
                                "Name[de]=Neues Fenster\n";

// Sets one locale variable for a case and puts the old value back.
class ScopedLocale
{
public:
    // A null argument unsets the variable while "" sets it to an empty value; callers use both,
    // since the locale lookup has to treat them alike.
    ScopedLocale(const char *lc_all, const char *lc_messages, const char *lang)
    {
        // The string literals decay to pointers in the deduced pairs, so the three have one type,
        // as the braced list needs.
        for (const auto &[name, value] : {std::pair{"LC_ALL", lc_all}, std::pair{"LC_MESSAGES", lc_messages},
                                          std::pair{"LANG", lang}}) {
            // The old state is stored before the variable is changed, or the destructor would put
            // back the test's own value.
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            if (value)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    ~ScopedLocale()
    {
        // Variables that were unset before are unset again, not left behind as empty ones.
        for (const Saved &saved : m_saved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

private:
    struct Saved
    {
        const char *name;
        QByteArray value;
        // Kept apart from the value because a variable set to nothing and an unset one both give
        // an empty byte array.
        bool set;
    };
    QList<Saved> m_saved;
};

// The file name is used exactly as given, since the tests depend on its suffix and on the name
// shown for a broken entry.
QString write_entry(const QString &file_name, const QByteArray &bytes)
{
    const QString path = test::makeTempDir(QStringLiteral("launchers")) + QLatin1Char('/') + file_name;
    // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(test::writeFile(path, bytes));
    return path;
}

} // namespace

TEST(LinuxLaunchers, TranslatedNameFollowsTheLocaleFallbacks)
{
    const QString path = write_entry(QStringLiteral("editor.desktop"), kEditorEntry);
    const platform::desktop::EntryReading reading = platform::desktop::read_desktop_entry(path);
    // Stops here if reading failed; the lines below dereference the optional.
    ASSERT_TRUE(reading.entry.has_value()) << reading.reason.toStdString();
    // The entry keeps the plain name; a translation is chosen later, for the locale passed to
    // localized_name.
    EXPECT_EQ(reading.entry->name, QStringLiteral("Text Editor"));

    // For de_AT.UTF-8 the encoding is ignored and no Name[de_AT] exists, so Name[de] answers. For
    // sr_ME@latin the country is dropped but the modifier kept, giving Name[sr@latin]. Plain sr_RS
    // must not take a @latin name and ends at the untranslated one.
    const struct
    {
        const char *locale;
        const char *name;
    } rows[] = {
        {"", "Text Editor"},
        {"C", "Text Editor"},
        {"de", "Texteditor"},
        {"de_AT.UTF-8", "Texteditor"},
        {"sv_SE.UTF-8", "Textredigerare"},
        // The country must match when it is the only thing that does.
        {"sv_FI", "Text Editor"},
        {"sr_RS.UTF-8@latin", "Uređivač (RS)"},
        {"sr_ME@latin", "Uređivač teksta"},
        {"sr_RS", "Text Editor"},
        // An empty translation is no translation.
        {"fr_FR", "Text Editor"},
        // A later group's keys are not the entry's.
        {"de_DE", "Texteditor"},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(platform::desktop::localized_name(*reading.entry, QString::fromUtf8(row.locale)),
                  QString::fromUtf8(row.name))
            << row.locale;
    }
}

TEST(LinuxLaunchers, MessageLocaleIsTheFirstVariableSet)
{
    // LC_ALL goes before LC_MESSAGES and that before LANG. The third row shows that an empty
    // variable is passed over like an unset one.
    const struct
    {
        const char *lc_all;
        const char *lc_messages;
        const char *lang;
        const char *locale;
    } rows[] = {
        {"de_DE", "sv_SE", "fr_FR", "de_DE"},
        {nullptr, "sv_SE", "fr_FR", "sv_SE"},
        {"", "", "fr_FR", "fr_FR"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const auto &row : rows) {
        // Must be a named object: a temporary would restore the variables at the end of this
        // statement, before the lookup.
        const ScopedLocale locale(row.lc_all, row.lc_messages, row.lang);
        EXPECT_EQ(platform::desktop::message_locale(), QString::fromUtf8(row.locale)) << row.locale;
    }
}

// The name is what the Linux desktop would show under the launcher, and only
// a launcher that can be read has one.
TEST(LinuxLaunchers, LauncherNameOnlyForReadableEntriesUnderLinux)
{
    const ScopedLocale locale(nullptr, nullptr, "de_DE.UTF-8");
    const QString editor = write_entry(QStringLiteral("editor.desktop"), kEditorEntry);
    // Same bytes under a suffix in capitals, to show that the suffix is compared without regard to
    // case.
    const QString capitals = write_entry(QStringLiteral("EDITOR.DESKTOP"), kEditorEntry);
    const QString link = write_entry(QStringLiteral("site.desktop"),
                                     "[Desktop Entry]\nType=Link\nName=Project site\nURL=https://example.org\n");
    // Has no Name key, so it can't be read as an entry.
    const QString broken = write_entry(QStringLiteral("broken.desktop"), "[Desktop Entry]\nType=Application\n");
    const QString other = write_entry(QStringLiteral("editor.txt"), kEditorEntry);

    // The missing path still ends in .desktop, so it gets past the suffix and fails on reading.
    // The last two rows use the readable entry again, so only the profile can be the cause of
    // their nullopt.
    const struct
    {
        PlatformProfile profile;
        QString path;
        std::optional<QString> name;
    } rows[] = {
        {PlatformProfile::linux, editor, QStringLiteral("Texteditor")},
        {PlatformProfile::linux, capitals, QStringLiteral("Texteditor")},
        {PlatformProfile::linux, link, QStringLiteral("Project site")},
        {PlatformProfile::linux, broken, std::nullopt},
        {PlatformProfile::linux, other, std::nullopt},
        {PlatformProfile::linux, editor + QStringLiteral(".missing.desktop"), std::nullopt},
        {PlatformProfile::mac, editor, std::nullopt},
        {PlatformProfile::windows, editor, std::nullopt},
    };
    for (const auto &row : rows) {
        const ScopedProfile profile(row.profile);
        EXPECT_EQ(platform::desktop::launcher_name(row.path), row.name) << row.path.toStdString();
    }
}

// The desktop import names what it finds through the shortcut resolver.
TEST(LinuxLaunchers, ImportedLauncherIsNamedByItsEntry)
{
    const ScopedProfile profile(PlatformProfile::linux);
    const ScopedLocale locale(nullptr, nullptr, "sv_SE.UTF-8");
    const QString editor = write_entry(QStringLiteral("editor.desktop"), kEditorEntry);
    const QString broken = write_entry(QStringLiteral("broken.desktop"), "not an entry");

    platform::MacIntegration object;
    // The pair holds the path first and the name second. Resolving a launcher leaves its path as
    // it was and does not replace it with the command of Exec.
    EXPECT_EQ(object.resolve_shortcut(editor).second, QStringLiteral("Textredigerare"));
    EXPECT_EQ(object.resolve_shortcut(editor).first, editor);
    // An unreadable entry still gets a name on import: its file name, suffix included.
    EXPECT_EQ(object.resolve_shortcut(broken).second, QStringLiteral("broken.desktop"));
}

} // namespace KESTRUNE_TEST_FILE
