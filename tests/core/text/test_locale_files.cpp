// The shipped locale files against the English one: a key missing from a
// language silently shows English, a key only a translation has is never
// read, and a placeholder lost or renamed in translation leaves "{name}"
// on the screen or drops the file name from a notice.

#include "core/text/i18n.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QVariantMap>

#include <map>
#include <string>

namespace KESTRUNE_TEST_FILE {

namespace core = kestrune::core;

namespace {

using Flat = std::map<std::string, QString>;

void flatten(const nlohmann::ordered_json &node, const std::string &prefix, Flat &out)
{
    for (const auto &[key, value] : node.items()) {
        const std::string dotted = prefix.empty() ? key : prefix + '.' + key;
        if (value.is_object())
            flatten(value, dotted, out);
        else if (value.is_string())
            out[dotted] = QString::fromStdString(value.get<std::string>());
        else
            out[dotted] = QStringLiteral("<not a text>");
    }
}

Flat readLocale(const QString &code)
{
    QFile file(core::get_locales_dir() + u'/' + code + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString();
        return {};
    }
    const QByteArray bytes = file.readAll();
    Flat flat;
    flatten(nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd()), {}, flat);
    return flat;
}

QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\{[a-z_]+\\}"));
    QSet<QString> names;
    for (const auto &match : pattern.globalMatch(text))
        names.insert(match.captured());
    return names;
}

TEST(LocaleFiles, EveryLanguageHasTheEnglishKeysWithTheirPlaceholders)
{
    const Flat english = readLocale(QStringLiteral("en"));
    ASSERT_FALSE(english.empty());
    for (const auto &[code, name] : core::SUPPORTED_LANGUAGES) {
        const std::string lang = code.toString().toStdString();
        const Flat translated = readLocale(code.toString());
        for (const auto &[key, text] : english) {
            const auto found = translated.find(key);
            if (found == translated.end()) {
                ADD_FAILURE() << lang << " lacks " << key;
                continue;
            }
            EXPECT_FALSE(found->second.trimmed().isEmpty()) << lang << ' ' << key;
            // The form of a count of one or two may say the count in its
            // word ("منذ دقيقتين", two minutes ago) and leave {count} out.
            QSet<QString> expected = placeholders(text);
            const bool countInTheWord = key.ends_with("_one") || key.ends_with("_two");
            if (countInTheWord && !placeholders(found->second).contains(QStringLiteral("{count}")))
                expected.remove(QStringLiteral("{count}"));
            EXPECT_EQ(placeholders(found->second), expected) << lang << ' ' << key;
            if (text.contains(QStringLiteral("Kestrune"))) {
                EXPECT_TRUE(found->second.contains(QStringLiteral("Kestrune"))) << lang << ' ' << key;
            }
        }
        for (const auto &[key, text] : translated)
            EXPECT_TRUE(english.count(key)) << lang << " has " << key << ", which English lacks";
    }
}

// Through the real manager: each language's notice texts fill in the
// file names, and the change texts are translated rather than English.
TEST(LocaleFiles, ChangeNoticesFillTheirValuesInEveryLanguage)
{
    core::I18nManager manager(core::get_locales_dir());
    const QVariantMap values{{QStringLiteral("old"), QStringLiteral("draft.txt")},
                             {QStringLiteral("new"), QStringLiteral("final.txt")},
                             {QStringLiteral("count"), 3}};
    const char *translatedKeys[] = {"sync.history_title", "sync.renamed_title", "sync.missing_title",
                                    "sync.btn_remove_icon", "sync.reconcile_summary_title"};
    for (const auto &[code, name] : core::SUPPORTED_LANGUAGES) {
        const std::string lang = code.toString().toStdString();
        ASSERT_TRUE(manager.set_language(code.toString(), false));
        const QString burst = manager.translate(QStringLiteral("sync.folder_burst_msg"), QStringLiteral("?"), values);
        EXPECT_TRUE(burst.contains(QStringLiteral("draft.txt")) && burst.contains(QStringLiteral("final.txt"))
                    && burst.contains(u'3') && !burst.contains(u'{'))
            << lang << ": " << burst.toStdString();
        if (code == core::DEFAULT_LANGUAGE)
            continue;
        for (const char *key : translatedKeys) {
            const QString text = manager.translate(QString::fromLatin1(key), QStringLiteral("?"));
            manager.set_language(QStringLiteral("en"), false);
            const QString english = manager.translate(QString::fromLatin1(key), QStringLiteral("?"));
            manager.set_language(code.toString(), false);
            EXPECT_NE(text, english) << lang << ' ' << key;
        }
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
