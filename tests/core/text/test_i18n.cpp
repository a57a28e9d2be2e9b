#include "core/text/i18n.h"

#include "core/storage/database.h"
#include "platform/native/win32/ui_language_standin.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMessageLogContext>
#include <QScopeGuard>

#include <clocale>
#include <string>
#include <vector>

namespace KESTRUNE_TEST_FILE {

namespace core = kestrune::core;
namespace test = kestrune::test;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;
using core::I18nManager;

namespace {

// Collects the warnings of the translation module while alive.
class CapturedWarnings
{
public:
    CapturedWarnings()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&CapturedWarnings::handle);
    }
    ~CapturedWarnings() { qInstallMessageHandler(m_previous); }
    const QStringList &lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("kestrune.core.i18n"))
            s_lines.append(message);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

QString writeLocales(std::initializer_list<std::pair<const char *, QByteArray>> files)
{
    const QString dir = test::makeTempDir(QStringLiteral("locales"));
    for (const auto &[code, json] : files)
        test::writeFile(dir + u'/' + QLatin1String(code) + QStringLiteral(".json"), json);
    return dir;
}

const QByteArray EN_JSON = R"({
  "dock": {"exit": "Exit from file", "only_en": "English only", "empty_sv": "English text"},
  "number": {"five": 5},
  "dock.flat": "flat member",
  "common": {"greeting": "Hello {name}"}
})";
const QByteArray SV_JSON = R"({
  "dock": {"exit": "Avsluta", "empty_sv": ""},
  "common": {"greeting": "Hej {name}"}
})";

struct Counter
{
    QStringList seen;
};

} // namespace

TEST(I18nTranslate, FallsBackFromCurrentToEnglishToDefaultToKey)
{
    const ScopedProfile windows(PlatformProfile::windows); // no Mac wording in this table
    I18nManager manager(writeLocales({{"en", EN_JSON}, {"sv", SV_JSON}}));
    struct Row
    {
        const char *name;
        const char *lang;
        QString key;
        std::optional<QString> fallback;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"current language", "sv", "dock.exit", "Exit", "Avsluta"},
        {"only in english file", "sv", "dock.only_en", "Default", "English only"},
        {"in neither: default", "sv", "dock.absent", "Default", "Default"},
        {"in neither, no default: key", "sv", "dock.absent", std::nullopt, "dock.absent"},
        {"empty default stays empty", "en", "dock.absent", QString(), QString()},
        {"empty translation beats english", "sv", "dock.empty_sv", "Default", QString()},
        {"english current", "en", "dock.exit", "Exit", "Exit from file"},
        {"key ending at an object", "en", "dock", "Default", "Default"},
        {"key ending at a number", "en", "number.five", "Default", "Default"},
        {"flat dotted member unreachable", "en", "dock.flat", "Default", "Default"},
        {"key walking through a text", "en", "dock.exit.more", "Default", "Default"},
        {"trailing dot", "en", "dock.", "Default", "Default"},
    };
    for (const Row &row : rows) {
        ASSERT_TRUE(manager.set_language(QString::fromLatin1(row.lang), false));
        EXPECT_EQ(manager.translate(row.key, row.fallback).toStdString(), row.expected.toStdString()) << row.name;
    }
}

TEST(I18nTranslate, CallSitesKeepTheirOwnDefaultsUntilTheKeyExists)
{
    const ScopedProfile windows(PlatformProfile::windows);
    I18nManager without(writeLocales({{"en", "{}"}}));
    EXPECT_EQ(without.translate("dock.exit", QStringLiteral("Exit Completely")), QStringLiteral("Exit Completely"));
    EXPECT_EQ(without.translate("dock.exit", QStringLiteral("Quit")), QStringLiteral("Quit"));
    I18nManager with(writeLocales({{"en", EN_JSON}}));
    EXPECT_EQ(with.translate("dock.exit", QStringLiteral("Exit Completely")), QStringLiteral("Exit from file"));
    EXPECT_EQ(with.translate("dock.exit", QStringLiteral("Quit")), QStringLiteral("Exit from file"));
}

TEST(I18nTranslate, FillsNamedPlaceholdersOnly)
{
    const ScopedProfile windows(PlatformProfile::windows);
    I18nManager manager(writeLocales({}));
    struct Row
    {
        const char *name;
        QString text;
        QVariantMap values;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"filled", "{count} missing", {{"count", 3}}, "3 missing"},
        {"unrelated value only", "{count} missing", {{"other", 1}}, "{count} missing"},
        {"no values", "{count} missing", {}, "{count} missing"},
        {"doubled braces kept without values", "{{literal}} {count}", {}, "{{literal}} {count}"},
        {"doubled braces with values", "{{literal}} {count}", {{"count", 2}}, "{literal} 2"},
        {"extra values ignored", "{a}-{b}", {{"a", "x"}, {"b", "y"}, {"c", "z"}}, "x-y"},
        {"truth value", "on={flag}", {{"flag", true}}, "on=True"},
        {"text value with braces", "{name}", {{"name", "{count}"}}, "{count}"},
        {"positional refused", "{0} missing", {{"0", 1}}, "{0} missing"},
        {"empty field refused", "{} missing", {{"count", 1}}, "{} missing"},
        {"attribute refused", "{count.real}", {{"count", 1}}, "{count.real}"},
        {"index refused", "{count[0]}", {{"count", 1}}, "{count[0]}"},
        {"format options refused", "{count:>5}", {{"count", 1}}, "{count:>5}"},
        {"conversion refused", "{count!r}", {{"count", 1}}, "{count!r}"},
        {"lone closing brace", "a } {count}", {{"count", 1}}, "a } {count}"},
        {"unclosed field", "{count", {{"count", 1}}, "{count"},
        {"nested brace", "{co{unt}", {{"unt", 1}}, "{co{unt}"},
        {"unicode name", "{namn} – {antal}", {{"namn", "Mapp"}, {"antal", 4}}, "Mapp – 4"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(manager.translate("x.y", row.text, row.values).toStdString(), row.expected.toStdString()) << row.name;
}

// In Arabic a Latin name or path between Arabic words would run together
// with the quote marks and the words around it; every value but a number
// is isolated there, and other languages' texts stay exactly as they were.
TEST(I18nTranslate, RightToLeftIsolatesValuesButNotNumbers)
{
    const ScopedProfile windows(PlatformProfile::windows);
    I18nManager manager(writeLocales({
        {"en", R"({"x": {"del": "Delete '{name}'?", "ago": "{count}m ago", "two": "{old} to {new}"}})"},
        {"de", R"({"x": {"del": "'{name}' löschen?", "ago": "vor {count} Min.", "two": "{old} zu {new}"}})"},
        {"ar", R"({"x": {"del": "حذف '{name}'؟", "ago": "منذ {count} دقائق", "two": "{old} إلى {new}"}})"},
    }));
    const QString fsi(QChar(0x2068));
    const QString pdi(QChar(0x2069));
    const QString lri(QChar(0x2066));
    struct Row
    {
        const char *name;
        const char *lang;
        const char *key;
        QVariantMap values;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"arabic latin name isolated", "ar", "x.del", {{"name", "Work"}}, "حذف '" + fsi + "Work" + pdi + "'؟"},
        {"arabic arabic name isolated", "ar", "x.del", {{"name", "عمل"}}, "حذف '" + fsi + "عمل" + pdi + "'؟"},
        {"arabic path isolated", "ar", "x.del", {{"name", "/home/a b/x.txt"}},
         "حذف '" + fsi + "/home/a b/x.txt" + pdi + "'؟"},
        {"arabic whole number not", "ar", "x.ago", {{"count", 3}}, "منذ 3 دقائق"},
        {"arabic number as text not", "ar", "x.ago", {{"count", "1,024.5"}}, "منذ 1,024.5 دقائق"},
        {"arabic digit and letters isolated", "ar", "x.ago", {{"count", "3a"}}, "منذ " + fsi + "3a" + pdi + " دقائق"},
        {"arabic isolated once", "ar", "x.del", {{"name", fsi + "Work" + pdi}}, "حذف '" + fsi + "Work" + pdi + "'؟"},
        {"arabic left-to-right isolate kept", "ar", "x.del", {{"name", lri + "Work" + pdi}},
         "حذف '" + lri + "Work" + pdi + "'؟"},
        {"arabic two isolates side by side wrapped", "ar", "x.del", {{"name", fsi + "a" + pdi + " b " + fsi + "c" + pdi}},
         "حذف '" + fsi + fsi + "a" + pdi + " b " + fsi + "c" + pdi + pdi + "'؟"},
        {"arabic lone pop still isolated", "ar", "x.del", {{"name", "Work" + pdi}},
         "حذف '" + fsi + "Work" + pdi + pdi + "'؟"},
        {"arabic empty stays empty", "ar", "x.del", {{"name", ""}}, "حذف ''؟"},
        {"arabic each value", "ar", "x.two", {{"old", "a.txt"}, {"new", "b.txt"}},
         fsi + "a.txt" + pdi + " إلى " + fsi + "b.txt" + pdi},
        {"arabic caller default", "ar", "x.none", {{"name", "Work"}}, "Open " + fsi + "Work" + pdi},
        {"german name unchanged", "de", "x.del", {{"name", "Work"}}, "'Work' löschen?"},
        {"german number unchanged", "de", "x.ago", {{"count", 3}}, "vor 3 Min."},
        {"english name unchanged", "en", "x.del", {{"name", "عمل"}}, "Delete 'عمل'?"},
        {"english isolated value kept", "en", "x.del", {{"name", fsi + "Work" + pdi}},
         "Delete '" + fsi + "Work" + pdi + "'?"},
        {"english caller default", "en", "x.none", {{"name", "Work"}}, "Open Work"},
    };
    for (const Row &row : rows) {
        ASSERT_TRUE(manager.set_language(QString::fromLatin1(row.lang), false)) << row.name;
        const QString got = manager.translate(QString::fromLatin1(row.key), QStringLiteral("Open {name}"), row.values);
        EXPECT_EQ(got.toStdString(), row.expected.toStdString()) << row.name;
    }
}

TEST(I18nTranslate, ProfileWordingRewritesTheTextButNotTheValues)
{
    I18nManager manager(writeLocales({{"en", EN_JSON}}));
    const QString text = QStringLiteral("Reveal {name} in Windows Explorer (Ctrl+R)");
    const QVariantMap values{{"name", "Windows Explorer notes"}};
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        QString expected;
    };
    const Row rows[] = {
        {"mac", PlatformProfile::mac, "Reveal Windows Explorer notes in Finder (Cmd+R)"},
        {"linux", PlatformProfile::linux, "Reveal Windows Explorer notes in File Manager (Ctrl+R)"},
        {"windows unchanged", PlatformProfile::windows, "Reveal Windows Explorer notes in Windows Explorer (Ctrl+R)"},
    };
    for (const Row &row : rows) {
        const ScopedProfile profile(row.profile);
        EXPECT_EQ(manager.translate("x.y", text, values).toStdString(), row.expected.toStdString()) << row.name;
    }
}

TEST(I18nLanguage, UnsupportedCodesAreRefusedWithAWarning)
{
    I18nManager manager(writeLocales({{"en", EN_JSON}, {"sv", SV_JSON}}));
    QStringList changes;
    QObject::connect(&manager, &I18nManager::language_changed, [&](const QString &code) { changes.append(code); });
    for (const char *code : {"SV", "pt", "sv_SE", ""}) {
        const CapturedWarnings warnings;
        EXPECT_FALSE(manager.set_language(QString::fromLatin1(code))) << code;
        EXPECT_EQ(warnings.lines(), QStringList{QStringLiteral("[i18n] Unsupported language requested: ") + code});
    }
    EXPECT_EQ(manager.get_current_language(), QStringLiteral("en"));
    EXPECT_TRUE(changes.isEmpty());
}

TEST(I18nLanguage, SignalsOnlyARealChange)
{
    I18nManager manager(writeLocales({{"en", EN_JSON}, {"sv", SV_JSON}}));
    QStringList changes;
    QObject::connect(&manager, &I18nManager::language_changed, [&](const QString &code) { changes.append(code); });
    EXPECT_TRUE(manager.set_language(QStringLiteral("en"), false));
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_TRUE(manager.set_language(QStringLiteral("sv"), false));
    EXPECT_TRUE(manager.set_language(QStringLiteral("sv"), false));
    EXPECT_EQ(changes, QStringList{QStringLiteral("sv")});
    EXPECT_EQ(manager.get_current_language(), QStringLiteral("sv"));
}

TEST(I18nLanguage, LanguageWithoutAFileFallsBackToEnglish)
{
    const ScopedProfile windows(PlatformProfile::windows);
    const QString dir = writeLocales({{"en", EN_JSON}});
    I18nManager manager(dir);
    QStringList changes;
    QObject::connect(&manager, &I18nManager::language_changed, [&](const QString &code) { changes.append(code); });
    EXPECT_TRUE(manager.set_language(QStringLiteral("de"), false));
    EXPECT_EQ(changes, QStringList{QStringLiteral("de")});
    EXPECT_EQ(manager.translate("dock.exit", QStringLiteral("Exit")), QStringLiteral("Exit from file"));
    EXPECT_EQ(manager.translate("dock.absent", QStringLiteral("Exit")), QStringLiteral("Exit"));

    // A file that appears later is read when switching to its language.
    test::writeFile(dir + QStringLiteral("/sv.json"), SV_JSON);
    EXPECT_TRUE(manager.set_language(QStringLiteral("sv"), false));
    EXPECT_EQ(manager.translate("dock.exit", QStringLiteral("Exit")), QStringLiteral("Avsluta"));
}

TEST(I18nLoading, BrokenFilesWarnAndOthersStillLoad)
{
    const ScopedProfile windows(PlatformProfile::windows);
    const QString dir = writeLocales({{"en", EN_JSON}, {"sv", "{\"dock\": "}, {"fr", "\xff\xfe not json"}});
    QDir(dir).mkdir(QStringLiteral("de.json")); // exists but cannot be read as a file
    const CapturedWarnings warnings;
    I18nManager manager(dir);
    ASSERT_EQ(warnings.lines().size(), 3) << warnings.lines().join(u'\n').toStdString();
    EXPECT_TRUE(warnings.lines()[0].startsWith(QStringLiteral("[i18n] Failed to load locale sv: ")));
    EXPECT_TRUE(warnings.lines()[1].startsWith(QStringLiteral("[i18n] Failed to load locale de: ")));
    EXPECT_TRUE(warnings.lines()[2].startsWith(QStringLiteral("[i18n] Failed to load locale fr: ")));
    EXPECT_TRUE(manager.set_language(QStringLiteral("sv"), false));
    EXPECT_EQ(manager.translate("dock.exit", QStringLiteral("Exit")), QStringLiteral("Exit from file"));
}

TEST(I18nLoading, MissingFolderGivesDefaultsSilently)
{
    const ScopedProfile windows(PlatformProfile::windows);
    const CapturedWarnings warnings;
    I18nManager manager(test::sandboxRoot() + QStringLiteral("/no/such/locales"));
    EXPECT_EQ(manager.translate("dock.exit", QStringLiteral("Exit")), QStringLiteral("Exit"));
    EXPECT_EQ(manager.translate("dock.exit"), QStringLiteral("dock.exit"));
    EXPECT_TRUE(manager.set_language(QStringLiteral("sv"), false));
    EXPECT_TRUE(warnings.lines().isEmpty());
}

TEST(I18nLoading, ShippedLocaleFilesAllLoad)
{
    const ScopedProfile windows(PlatformProfile::windows);
    const CapturedWarnings warnings;
    I18nManager *manager = core::get_i18n();
    EXPECT_EQ(manager, I18nManager::instance());
    // The manager is the process's own: the cases after this one read its
    // texts in the language they found it in.
    const QString before = manager->get_current_language();
    const auto restore = qScopeGuard([manager, before] { manager->set_language(before, false); });
    EXPECT_EQ(QDir(manager->locales_dir()).canonicalPath(),
              QDir(QStringLiteral(KESTRUNE_SOURCE_ROOT "/locales")).canonicalPath());
    QSet<QString> cancelTexts;
    for (const auto &[code, name] : manager->get_supported_languages()) {
        ASSERT_TRUE(QFileInfo::exists(manager->locales_dir() + u'/' + code + QStringLiteral(".json"))) << code.toStdString();
        ASSERT_TRUE(manager->set_language(code, false));
        const QString cancel = core::t(QStringLiteral("common.cancel"), QStringLiteral("?"));
        EXPECT_NE(cancel, QStringLiteral("?")) << code.toStdString();
        cancelTexts.insert(cancel);
    }
    EXPECT_EQ(cancelTexts.size(), 9);
    EXPECT_TRUE(warnings.lines().isEmpty()) << warnings.lines().join(u'\n').toStdString();
    manager->set_language(QStringLiteral("sv"), false);
    EXPECT_EQ(core::t(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), QStringLiteral("Avbryt"));
}

TEST(I18nLanguage, SupportedLanguagesAreACopyInTableOrder)
{
    I18nManager manager(writeLocales({}));
    auto languages = manager.get_supported_languages();
    ASSERT_EQ(languages.size(), 9u);
    QStringList codes;
    for (const auto &[code, name] : languages)
        codes.append(code);
    EXPECT_EQ(codes.join(u','), QStringLiteral("en,sv,ar,de,fr,es,hi,zh,tr"));
    EXPECT_EQ(languages[2].second, QStringLiteral("العربية (Arabic)"));
    languages.emplace_back(QStringLiteral("pt"), QStringLiteral("Português"));
    EXPECT_EQ(manager.get_supported_languages().size(), 9u);
    EXPECT_FALSE(manager.set_language(QStringLiteral("pt"), false));
}

namespace {

// Puts the process locale and the three language variables into a known
// state for one detection row, and restores them afterwards.
class DetectionEnvironment
{
public:
    DetectionEnvironment(const char *ctypeLocale, std::initializer_list<std::pair<const char *, const char *>> vars)
        : m_savedLocale(std::setlocale(LC_CTYPE, nullptr))
    {
        std::setlocale(LC_CTYPE, ctypeLocale);
        for (const char *name : {"LANG", "LANGUAGE", "LC_ALL"}) {
            m_saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
            qunsetenv(name);
        }
        for (const auto &[name, value] : vars)
            qputenv(name, value);
    }
    ~DetectionEnvironment()
    {
        for (const auto &[name, value, wasSet] : m_saved) {
            if (wasSet)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
        std::setlocale(LC_CTYPE, m_savedLocale.c_str());
    }

private:
    std::string m_savedLocale;
    std::vector<std::tuple<const char *, QByteArray, bool>> m_saved;
};

} // namespace

TEST(I18nDetection, ProcessLocaleThenLangLanguageLcAll)
{
    I18nManager manager(writeLocales({}));
    struct Row
    {
        const char *name;
        const char *ctype;
        std::initializer_list<std::pair<const char *, const char *>> vars;
        const char *expected;
    };
    const Row rows[] = {
        {"LANG with region and encoding", "C", {{"LANG", "sv_SE.UTF-8"}}, "sv"},
        {"LANG before LANGUAGE", "C", {{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", "fr"}}, "de"},
        {"unsupported LANG, LANGUAGE next", "C", {{"LANG", "pt_BR.UTF-8"}, {"LANGUAGE", "de"}}, "de"},
        {"list not split, LC_ALL next", "C", {{"LANGUAGE", "sv:en"}, {"LC_ALL", "fr_FR.UTF-8"}}, "fr"},
        {"script subtag", "C", {{"LANG", "zh-Hans"}}, "zh"},
        {"upper case value", "C", {{"LANG", "TR_tr"}}, "tr"},
        {"C.UTF-8 not a language", "C.UTF-8", {{"LANG", "C.UTF-8"}}, "en"},
        {"empty variable skipped", "C", {{"LANG", ""}, {"LC_ALL", "hi_IN"}}, "hi"},
        {"nothing usable", "C", {}, "en"},
        {"POSIX locale", "POSIX", {{"LANG", "es_ES.UTF-8"}}, "es"},
    };
    for (const Row &row : rows) {
        const DetectionEnvironment environment(row.ctype, row.vars);
        EXPECT_EQ(manager.detect_system_language().toStdString(), std::string(row.expected)) << row.name;
    }
}

TEST(I18nDetection, LanguageOfAProcessLocaleName)
{
    struct Row
    {
        const char *locale;
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {"sv_SE.UTF-8", QStringLiteral("sv")},
        {"de_DE@euro", QStringLiteral("de")},
        {"en_US.UTF-8", QStringLiteral("en")},
        {"zh-Hans", QStringLiteral("zh")},
        {"FR_fr", QStringLiteral("fr")},
        {"pt_BR.UTF-8", std::nullopt},
        {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},
        {"POSIX", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row &row : rows)
        EXPECT_EQ(core::language_of_locale(QString::fromLatin1(row.locale)), row.expected) << row.locale;
}

TEST(I18nDetection, WindowsAsksTheUserInterfaceLanguageFirst)
{
    namespace native = kestrune::platform::native;
    I18nManager manager(writeLocales({}));
    const auto standIn = std::make_shared<native::StandInUiLanguageApi>();
    native::set_ui_language_api(standIn);
    const DetectionEnvironment environment("C", {{"LANG", "de_DE.UTF-8"}});
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        std::optional<quint16> languageId;
        const char *expected;
    };
    const Row rows[] = {
        {"swedish (Sweden)", PlatformProfile::windows, 0x041D, "sv"},
        {"arabic (Egypt)", PlatformProfile::windows, 0x0C01, "ar"},
        {"hindi", PlatformProfile::windows, 0x0439, "hi"},
        {"english has no row: environment", PlatformProfile::windows, 0x0409, "de"},
        {"cannot tell: environment", PlatformProfile::windows, std::nullopt, "de"},
        {"mac never asks", PlatformProfile::mac, 0x041D, "de"},
        {"linux never asks", PlatformProfile::linux, 0x041D, "de"},
    };
    for (const Row &row : rows) {
        const ScopedProfile profile(row.profile);
        standIn->set_language_id(row.languageId);
        EXPECT_EQ(manager.detect_system_language().toStdString(), std::string(row.expected)) << row.name;
    }
    native::set_ui_language_api(nullptr);
}

namespace {

struct PersistenceFixture : ::testing::Test
{
    QString dbPath = test::makeTempDir(QStringLiteral("db")) + QStringLiteral("/kestrune.db");
    core::DatabaseManager db{dbPath};
    I18nManager manager{writeLocales({{"en", EN_JSON}, {"sv", SV_JSON}})};
    QStringList changes;

    void SetUp() override
    {
        QObject::connect(&manager, &I18nManager::language_changed, [this](const QString &code) { changes.append(code); });
    }
    void dropSettingsTable()
    {
        db.transaction([](core::Connection &conn) { conn.execute(QStringLiteral("DROP TABLE user_settings")); });
    }
};

using I18nPersistence = PersistenceFixture;

} // namespace

TEST_F(I18nPersistence, SavedChoiceIsStoredAndOnlyWhenAsked)
{
    manager.set_database_manager(&db);
    EXPECT_EQ(db.get_setting(QStringLiteral("app_language")), std::nullopt);
    EXPECT_TRUE(manager.set_language(QStringLiteral("sv")));
    EXPECT_EQ(db.get_setting(QStringLiteral("app_language")), QStringLiteral("sv"));
    EXPECT_TRUE(manager.set_language(QStringLiteral("de"), false));
    EXPECT_EQ(db.get_setting(QStringLiteral("app_language")), QStringLiteral("sv"));

    // Choosing the current language again still writes, but emits nothing.
    db.set_setting(QStringLiteral("app_language"), QStringLiteral("fr"));
    EXPECT_TRUE(manager.set_language(QStringLiteral("de")));
    EXPECT_EQ(db.get_setting(QStringLiteral("app_language")), QStringLiteral("de"));
    EXPECT_EQ(changes, (QStringList{QStringLiteral("sv"), QStringLiteral("de")}));
}

TEST_F(I18nPersistence, FailedWriteIsLoggedAndTheSwitchStands)
{
    manager.set_database_manager(&db);
    dropSettingsTable();
    const CapturedWarnings warnings;
    EXPECT_TRUE(manager.set_language(QStringLiteral("sv")));
    EXPECT_EQ(manager.get_current_language(), QStringLiteral("sv"));
    EXPECT_EQ(changes, QStringList{QStringLiteral("sv")});
    ASSERT_EQ(warnings.lines().size(), 1);
    EXPECT_TRUE(warnings.lines()[0].startsWith(QStringLiteral("[i18n] Failed to persist app_language to database: ")))
        << warnings.lines()[0].toStdString();
    EXPECT_TRUE(warnings.lines()[0].contains(QStringLiteral("user_settings"))) << warnings.lines()[0].toStdString();
}

TEST_F(I18nPersistence, AttachingAppliesASupportedStoredLanguage)
{
    struct Row
    {
        const char *name;
        std::optional<QString> stored;
        QString expected;
    };
    const std::vector<Row> rows = {
        {"supported code", QStringLiteral("sv"), QStringLiteral("sv")},
        {"unsupported code ignored", QStringLiteral("pt"), QStringLiteral("en")},
        {"wrong case ignored", QStringLiteral("SV"), QStringLiteral("en")},
        {"empty text ignored", QString(), QStringLiteral("en")},
        {"no row", std::nullopt, QStringLiteral("en")},
    };
    for (const Row &row : rows) {
        if (row.stored)
            db.set_setting(QStringLiteral("app_language"), *row.stored);
        else
            db.delete_setting(QStringLiteral("app_language"));
        manager.set_language(QStringLiteral("en"), false);
        const CapturedWarnings warnings;
        manager.set_database_manager(&db);
        EXPECT_EQ(manager.get_current_language().toStdString(), row.expected.toStdString()) << row.name;
        EXPECT_TRUE(warnings.lines().isEmpty()) << row.name;
        // Applying the stored language does not write it back.
        EXPECT_EQ(db.get_setting(QStringLiteral("app_language")), row.stored) << row.name;
    }
}

TEST_F(I18nPersistence, DetachingAndReadErrors)
{
    manager.set_database_manager(&db);
    manager.set_database_manager(nullptr);
    EXPECT_TRUE(manager.set_language(QStringLiteral("sv")));
    EXPECT_EQ(db.get_setting(QStringLiteral("app_language")), std::nullopt);

    dropSettingsTable();
    EXPECT_THROW(manager.set_database_manager(&db), core::DatabaseError);
}

} // namespace KESTRUNE_TEST_FILE
