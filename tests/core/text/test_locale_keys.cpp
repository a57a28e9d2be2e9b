// The shipped locale files against the keys the sources really ask t()
// for. A key missing from a file shows English in the middle of a
// translated window; a key the program no longer asks for is dead text
// that hides a renamed one; a placeholder lost or renamed leaves "{name}"
// on the screen (or drops the file name from a notice); and an English
// phrase inside a translation is turned into English words by the Linux
// and Mac wording passes. Each failure lists every case at once, with the
// English text and the place that asks, ready to be added to the files.

#include "core/text/i18n.h"
#include "core/text/linux_wording.h"
#include "core/text/locale_file.h"
#include "core/text/mac_wording.h"
#include "core/text/placeholders.h"
#include "core/text/platform_wording.h"
#include "support/source_keys.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace KESTRUNE_TEST_FILE {

namespace core = kestrune::core;
namespace test = kestrune::test;
using kestrune::platform::PlatformProfile;

namespace {

// Keys made at run time from pieces, one row per place that makes them,
// with every key the place can make and its English text. A call whose key
// the scan cannot read fails the test until it has a row here. None today:
// every call spells its key, hands on a helper's, or reads a table row.
struct KeyFamily
{
    const char *file;       // below src/
    const char *expression; // the key argument as written, blanks removed
    const char *why;
    std::vector<std::pair<const char *, const char *>> members; // key, English
};

const std::vector<KeyFamily> kKeyFamilies = {};

// Keys whose English text the call builds at run time. The locale files
// hold it as written here; `kept` are the parts every translation keeps,
// and a text that names the system names it so that the Linux and Mac
// wording passes rename it.
struct BuiltEnglish
{
    const char *key;
    const char *why;
    const char *english;
    std::vector<const char *> kept;
    bool names_system = false;
};

const std::vector<BuiltEnglish> kBuiltEnglish = {
    {"about.tagline_clean",
     "the call names the system it runs on; the files say Windows, which the Linux and Mac wording passes rename",
     "Virtual workspaces for Windows.\nYour files never move.",
     {},
     true},
    {"about.legal_notice", "the call puts in the support address from its constant",
     "Kestrune is licensed, not sold. It uses Qt 6 and its companion libraries under the GNU LGPL v3: you may replace "
     "them in the installation folder, and their source code is available on request from support@kestrune.app for 3 "
     "years. Your workspaces stay on this device.",
     {"Kestrune", "Qt 6", "LGPL v3", "support@kestrune.app", "3"}},
};

// Where the support address of the legal notice is defined.
constexpr auto kSupportAddressSource = "src/ui/about/legal_texts.h";
constexpr auto kSupportAddressDefinition = "kKestruneSupportEmail(\"support@kestrune.app\")";

// Translations that are rightly the English text itself.
struct SameAsEnglish
{
    const char *key;
    std::set<std::string> languages;
    const char *why;
};

const std::vector<SameAsEnglish> kSameAsEnglish = {
    {"about.version_word", {"sv", "de", "fr"}, "the same word"},
    {"presets.standard_5", {"sv", "de", "fr"}, "the same words"},
    {"canvas.sort_name", {"de"}, "the same word"},
    {"sync.in_multi_locations", {"de"}, "only a name and a preposition the languages share"},
    {"reset.backup_folder_short", {"fr"}, "the French documents folder has the English name"},
};

// English words that a language writes the same, as its own word or a
// loan: a translation may hold these words of its English text and no
// other. A word of the English text left standing in a translation ("Ordner
// öffnen folder") is English left in place, whatever the rest says.
// Names (written with a capital in the English text), placeholders and
// addresses are no words here.
const std::map<std::string, std::set<QString>> kSharedWords = {
    {"de", {QStringLiteral("online")}},
    {"es",
     {QStringLiteral("app"), QStringLiteral("dock"), QStringLiteral("reversible"), QStringLiteral("software"),
      QStringLiteral("use"), QStringLiteral("virtual"), QStringLiteral("visible"), QStringLiteral("web")}},
    {"fr",
     {QStringLiteral("accident"), QStringLiteral("app"), QStringLiteral("application"), QStringLiteral("badge"),
      QStringLiteral("centre"), QStringLiteral("code"), QStringLiteral("dock"), QStringLiteral("installation"),
      QStringLiteral("notifications"), QStringLiteral("options"), QStringLiteral("photos"), QStringLiteral("place"),
      QStringLiteral("site"), QStringLiteral("source"), QStringLiteral("standard"), QStringLiteral("version"),
      QStringLiteral("visible"), QStringLiteral("web")}},
    {"sv",
     {QStringLiteral("app"), QStringLiteral("info"), QStringLiteral("installation"), QStringLiteral("layout"),
      QStringLiteral("online"), QStringLiteral("start"), QStringLiteral("under"),
      QStringLiteral("version")}},
    {"tr", {QStringLiteral("dock"), QStringLiteral("web")}},
};

// English phrases of the wording tables that another language may still
// use: names, key names and folder names, which the passes rename correctly
// in any language. Every other phrase of the tables is English (or the Swedish or
// Arabic of the rows written for those languages) and is turned into
// English words: "Im Explorer anzeigen" would read "Im File Manager
// anzeigen" under Linux.
const std::set<QString> kNamesInAnyLanguage = {
    QStringLiteral("Windows"),     QStringLiteral("Ctrl+"), QStringLiteral("Ctrl+Shift+"),
    QStringLiteral("Ctrl+Alt+"),   QStringLiteral("Ctrl+Shift+F5"), QStringLiteral("assets\\legal"),
};

// The table rows written in a language other than English.
const std::map<std::string, std::set<QString>> kOwnRows = {
    {"sv",
     {QStringLiteral("Visa i Utforskaren"), QStringLiteral("Utforskaren"), QStringLiteral("vid Windows-start"),
      QStringLiteral("Windows + D-beteende"), QStringLiteral("Windows-systemikoner"),
      QStringLiteral("Windows-skrivbordet"), QStringLiteral("Windows-skrivbord"), QStringLiteral("Windows-meny")}},
    {"ar", {QStringLiteral("عند بدء ويندوز"), QStringLiteral("ويندوز")}},
};

// Languages written right to left. Their windows are laid out right to
// left, but the dock keeps its order left to right, and a label takes its
// text's direction from the first strong letter: a text that mixes Arabic
// with "Kestrune" or "(.kestrune)" reads in the wrong order there unless
// each of its lines is embedded right to left (U+202B ... U+202C).
const std::set<std::string> kRightToLeft = {"ar"};
constexpr QChar kRightToLeftEmbedding(0x202B);
constexpr QChar kPopDirectionalFormatting(0x202C);

// ---- reading ----------------------------------------------------------------

QString sourceRoot()
{
    return QStringLiteral(KESTRUNE_SOURCE_ROOT);
}

// The texts of one locale file under their dotted keys; a value that is
// no text is kept as nothing, so it is reported and not taken for absent.
struct LocaleFile
{
    bool read = false;
    QString error;
    std::map<QString, std::optional<QString>> texts;
};

void flatten(const nlohmann::ordered_json &node, const QString &prefix, LocaleFile &out)
{
    for (const auto &[name, value] : node.items()) {
        const QString dotted = (prefix.isEmpty() ? QString() : prefix + u'.') + QString::fromStdString(name);
        if (value.is_object())
            flatten(value, dotted, out);
        else if (value.is_string())
            out.texts[dotted] = QString::fromStdString(value.get<std::string>());
        else
            out.texts[dotted] = std::nullopt;
    }
}

LocaleFile readLocale(const QString &code)
{
    LocaleFile out;
    const QString path = sourceRoot() + QStringLiteral("/locales/") + code + QStringLiteral(".json");
    // The program's own reader first: what it refuses, it never shows.
    if (!core::read_locale_file(path, out.error))
        return out;
    const QByteArray bytes = test::readFile(path);
    try {
        flatten(nlohmann::ordered_json::parse(bytes.constBegin(), bytes.constEnd()), QString(), out);
        out.read = true;
    } catch (const std::exception &error) {
        out.error = QString::fromUtf8(error.what());
    }
    return out;
}

// The names of a text's placeholders, or nothing when its braces do not
// form placeholders the way the formatter reads them ("{{" and "}}" are
// single braces).
std::optional<std::set<QString>> placeholderNames(const QString &text)
{
    std::set<QString> names;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if ((c == u'{' || c == u'}') && at + 1 < text.size() && text.at(at + 1) == c) {
            ++at;
            continue;
        }
        if (c == u'}')
            return std::nullopt;
        if (c != u'{')
            continue;
        const qsizetype close = text.indexOf(u'}', at);
        if (close < 0)
            return std::nullopt;
        const QString name = text.mid(at + 1, close - at - 1);
        static const QRegularExpression bare(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!bare.match(name).hasMatch())
            return std::nullopt;
        names.insert(name);
        at = close;
    }
    // The program's formatter must agree: with every name given, it fills.
    QVariantMap values;
    for (const QString &name : names)
        values.insert(name, QStringLiteral("x"));
    if (!core::fill_placeholders(text, values))
        return std::nullopt;
    return names;
}

QString namesText(const std::optional<std::set<QString>> &names)
{
    if (!names)
        return QStringLiteral("(braces that are no placeholders)");
    QStringList list(names->begin(), names->end());
    return QStringLiteral("{") + list.join(QStringLiteral("} {")) + QStringLiteral("}");
}

std::string quoted(const QString &text)
{
    return nlohmann::json(text.toStdString()).dump();
}

// Names of other people's work that every language writes as they are,
// lower-case words and all.
const QStringList kProductNames = {QStringLiteral("JSON for Modern C++")};

// The words of a text, letters only: placeholders and addresses, paths,
// file names ("youtube.com", "assets\\legal") and product names are left out.
QStringList wordsOf(QString text)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{[A-Za-z0-9_]*\\}"));
    static const QRegularExpression address(QStringLiteral("\\S+[./\\\\:@]\\S+"));
    for (const QString &name : kProductNames)
        text.replace(name, QStringLiteral(" "));
    text.replace(placeholder, QStringLiteral(" ")).replace(address, QStringLiteral(" "));
    QStringList words;
    QString word;
    for (const QChar c : text + u' ') {
        if (c.isLetter()) {
            word += c;
        } else if (!word.isEmpty()) {
            words << word;
            word.clear();
        }
    }
    return words;
}

// The words of the English text that stand in the translation as written
// there, the shared ones and names aside; in the translation's order.
QStringList englishWordsLeft(const QString &translation, const QString &english, const std::set<QString> &shared)
{
    std::set<QString> common;
    for (const QString &word : wordsOf(english)) {
        if (word.size() >= 3 && word == word.toLower())
            common.insert(word);
    }
    QStringList left;
    for (const QString &word : wordsOf(translation)) {
        if (common.count(word) && !shared.count(word) && !left.contains(word))
            left << word;
    }
    return left;
}

// ---- the keys the program asks for --------------------------------------------

// Gives the unresolved calls that a family row names their keys, and says
// which calls stay unresolved and which rows name no call.
QStringList resolveFamilies(test::SourceKeys &keys, const std::vector<KeyFamily> &families)
{
    QStringList problems;
    std::vector<bool> used(families.size(), false);
    for (const test::UnresolvedKey &call : keys.unresolved) {
        bool resolved = false;
        for (size_t row = 0; row < families.size(); ++row) {
            if (call.file != QLatin1String(families[row].file)
                || call.expression != QString::fromUtf8(families[row].expression))
                continue;
            resolved = used[row] = true;
            for (const auto &[key, english] : families[row].members)
                keys.keys[QString::fromUtf8(key)].push_back(
                    {call.file, call.line, QString::fromUtf8(english), false, {}});
        }
        if (!resolved)
            problems << QStringLiteral("%1:%2: %3 — %4; add a row for it to kKeyFamilies with every key it makes")
                            .arg(call.file)
                            .arg(call.line)
                            .arg(call.expression, call.why);
    }
    keys.unresolved.clear();
    for (size_t row = 0; row < families.size(); ++row) {
        if (!used[row])
            problems << QStringLiteral("the family row %1 / %2 names no call of the sources")
                            .arg(QLatin1String(families[row].file), QString::fromUtf8(families[row].expression));
    }
    return problems;
}

const BuiltEnglish *builtEnglish(const QString &key)
{
    for (const BuiltEnglish &row : kBuiltEnglish) {
        if (key == QLatin1String(row.key))
            return &row;
    }
    return nullptr;
}

// The English reference of every key: the text the calls spell (the last
// call's when several differ), else the table's.
struct AskedKey
{
    std::vector<test::KeyUse> uses;
    std::optional<QString> english;
    QStringList englishes; // every English text a call spells
};

struct AskedKeys
{
    std::map<QString, AskedKey> keys;
    QStringList problems;
};

const AskedKeys &askedKeys()
{
    static const AskedKeys asked = [] {
        AskedKeys out;
        test::SourceKeys scanned = test::collect_source_keys(sourceRoot() + QStringLiteral("/src"));
        out.problems = resolveFamilies(scanned, kKeyFamilies);
        for (auto &[key, uses] : scanned.keys) {
            AskedKey &entry = out.keys[key];
            entry.uses = uses;
            for (const test::KeyUse &use : uses) {
                if (use.english && !entry.englishes.contains(*use.english))
                    entry.englishes << *use.english;
            }
            if (const BuiltEnglish *built = builtEnglish(key))
                entry.english = QString::fromUtf8(built->english);
            else if (!entry.englishes.isEmpty())
                entry.english = entry.englishes.last();
        }
        return out;
    }();
    return asked;
}

QString placeOf(const AskedKey &key)
{
    const test::KeyUse &use = key.uses.front();
    return QStringLiteral("src/%1:%2").arg(use.file).arg(use.line);
}

std::vector<QString> languages()
{
    std::vector<QString> codes;
    for (const auto &[code, name] : core::SUPPORTED_LANGUAGES)
        codes.push_back(code.toString());
    return codes;
}

} // namespace

// ---- the scan of the program's own sources ------------------------------------

TEST(LocaleKeys, SourcesSpellOrNameEveryKeyTheyAsk)
{
    const AskedKeys &asked = askedKeys();
    QStringList problems = asked.problems;
    for (const auto &[key, entry] : asked.keys) {
        const BuiltEnglish *built = builtEnglish(key);
        const bool builtAtACall = std::any_of(entry.uses.begin(), entry.uses.end(),
                                              [](const test::KeyUse &use) { return use.built; });
        if (builtAtACall && !built)
            problems << QStringLiteral("%1 (%2) builds its English text at run time; add it to kBuiltEnglish")
                            .arg(key, placeOf(entry));
        if (!entry.english)
            problems << QStringLiteral("%1 (%2) has no English text at any call").arg(key, placeOf(entry));
        // Calls that share a key may word it apart, never with other values.
        for (const QString &english : entry.englishes) {
            if (placeholderNames(english) != placeholderNames(*entry.english))
                problems << QStringLiteral("%1: the calls' English texts %2 and %3 name different values")
                                .arg(key, QString::fromStdString(quoted(english)),
                                     QString::fromStdString(quoted(*entry.english)));
        }
        if (built) {
            // The spelled parts of the built text stand in the table's, in order.
            qsizetype from = 0;
            for (const test::KeyUse &use : entry.uses) {
                for (const QString &piece : use.pieces) {
                    const qsizetype at = entry.english->indexOf(piece, from);
                    if (at < 0)
                        problems << QStringLiteral("%1: kBuiltEnglish lacks the call's part %2")
                                        .arg(key, QString::fromStdString(quoted(piece)));
                    else
                        from = at + piece.size();
                }
            }
        }
    }
    for (const BuiltEnglish &row : kBuiltEnglish) {
        if (!asked.keys.count(QString::fromUtf8(row.key)))
            problems << QStringLiteral("kBuiltEnglish names %1, which no call asks for").arg(QLatin1String(row.key));
    }
    EXPECT_TRUE(test::readFile(sourceRoot() + u'/' + QLatin1String(kSupportAddressSource))
                    .contains(kSupportAddressDefinition))
        << "the support address changed: write the new one into about.legal_notice of kBuiltEnglish and every file";
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    // Every road to t() reaches keys of the real tree: spelled at the call,
    // through a helper, a helper's helper, a lambda and a table.
    for (const char *key : {"dock.exit", "canvas.show_native_desktop", "sync.btn_show", "dock.autohide_desc",
                            "canvas.sort_name", "backup.inline_delete_q", "sync.missing_msg"}) {
        EXPECT_TRUE(asked.keys.count(QString::fromLatin1(key))) << key;
    }
}

// ---- the files ----------------------------------------------------------------

TEST(LocaleKeys, EveryFileHoldsEveryKeyWithItsPlaceholders)
{
    const AskedKeys &asked = askedKeys();
    for (const QString &code : languages()) {
        const std::string file = code.toStdString() + ".json";
        const LocaleFile locale = readLocale(code);
        if (!locale.read) {
            ADD_FAILURE() << file << " does not read: " << locale.error.toStdString();
            continue;
        }
        std::string missing;
        int missingCount = 0;
        QStringList problems;
        for (const auto &[key, entry] : asked.keys) {
            const auto found = locale.texts.find(key);
            if (found == locale.texts.end()) {
                ++missingCount;
                missing += "    " + quoted(key) + ": " + quoted(entry.english.value_or(QString())) + ",  // "
                           + placeOf(entry).toStdString() + '\n';
                continue;
            }
            if (!found->second) {
                problems << QStringLiteral("%1 is no text").arg(key);
                continue;
            }
            if (found->second->trimmed().isEmpty())
                problems << QStringLiteral("%1 is empty").arg(key);
            if (kRightToLeft.count(code.toStdString())) {
                for (const QString &line : found->second->split(u'\n')) {
                    if (!line.startsWith(kRightToLeftEmbedding) || !line.endsWith(kPopDirectionalFormatting))
                        problems << QStringLiteral("%1: a line is not embedded right to left (U+202B ... U+202C)")
                                        .arg(key);
                }
            }
            const auto names = placeholderNames(*found->second);
            auto english = placeholderNames(entry.english.value_or(QString()));
            // The form of a count of one or two may say the count in its
            // word ("منذ دقيقتين", two minutes ago) and leave {count} out.
            const bool countInTheWord = key.endsWith(QStringLiteral("_one")) || key.endsWith(QStringLiteral("_two"));
            if (countInTheWord && names && english && !names->count(QStringLiteral("count")))
                english->erase(QStringLiteral("count"));
            if (names != english)
                problems << QStringLiteral("%1 names %2 where English names %3")
                                .arg(key, namesText(names), namesText(english));
        }
        for (const auto &[key, text] : locale.texts) {
            if (!asked.keys.count(key))
                problems << QStringLiteral("%1 is a key the program never asks for (remove it, or rename it to the key "
                                           "the sources ask)")
                                .arg(key);
        }
        EXPECT_EQ(missingCount, 0) << file << " lacks " << missingCount << " of the " << asked.keys.size()
                                   << " keys the program asks for; with their English texts and a place that asks:\n"
                                   << missing;
        EXPECT_TRUE(problems.isEmpty()) << file << ":\n  " << problems.join(QStringLiteral("\n  ")).toStdString();
    }
}

// English comes from the calls: the English file repeats their texts, so
// that a text changed at the call is changed here too rather than hidden.
TEST(LocaleKeys, EnglishFileSaysWhatTheCallsSay)
{
    const AskedKeys &asked = askedKeys();
    const LocaleFile english = readLocale(QStringLiteral("en"));
    ASSERT_TRUE(english.read) << english.error.toStdString();
    QStringList problems;
    for (const auto &[key, entry] : asked.keys) {
        const auto found = english.texts.find(key);
        if (found == english.texts.end() || !found->second)
            continue; // reported by the check of every file
        const bool spelled = entry.englishes.contains(*found->second);
        const bool built = builtEnglish(key) && *found->second == *entry.english;
        if (!spelled && !built)
            problems << QStringLiteral("%1 says %2 where the call (%3) says %4")
                            .arg(key, QString::fromStdString(quoted(*found->second)), placeOf(entry),
                                 QString::fromStdString(quoted(entry.english.value_or(QString()))));
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST(LocaleKeys, TranslationsAreNotLeftInEnglish)
{
    const AskedKeys &asked = askedKeys();
    const auto allowed = [](const QString &key, const std::string &code) {
        return std::any_of(kSameAsEnglish.begin(), kSameAsEnglish.end(), [&](const SameAsEnglish &row) {
            return key == QLatin1String(row.key) && row.languages.count(code);
        });
    };
    QStringList problems;
    std::set<std::pair<std::string, std::string>> seen;
    std::set<std::pair<std::string, QString>> usedShared;
    for (const QString &code : languages()) {
        if (code == core::DEFAULT_LANGUAGE)
            continue;
        const std::string lang = code.toStdString();
        const LocaleFile locale = readLocale(code);
        for (const auto &[key, entry] : asked.keys) {
            const auto found = locale.texts.find(key);
            if (found == locale.texts.end() || !found->second || *found->second != entry.english)
                continue;
            if (allowed(key, lang))
                seen.insert({key.toStdString(), lang});
            else
                problems << QStringLiteral("%1 %2 is the English text %3")
                                .arg(code, key, QString::fromStdString(quoted(*found->second)));
        }
        const auto sharedRow = kSharedWords.find(lang);
        const std::set<QString> shared = sharedRow == kSharedWords.end() ? std::set<QString>() : sharedRow->second;
        for (const auto &[key, entry] : asked.keys) {
            const auto found = locale.texts.find(key);
            if (found == locale.texts.end() || !found->second)
                continue;
            // Word by word: English left inside a translated text.
            if (entry.english && *found->second != *entry.english) {
                const QStringList left = englishWordsLeft(*found->second, *entry.english, {});
                for (const QString &word : left) {
                    if (shared.count(word))
                        usedShared.insert({lang, word});
                }
                const QStringList unshared = englishWordsLeft(*found->second, *entry.english, shared);
                if (!unshared.isEmpty())
                    problems << QStringLiteral("%1 %2 keeps the English words %3: %4")
                                    .arg(code, key, unshared.join(QStringLiteral(", ")),
                                         QString::fromStdString(quoted(*found->second)));
            }
            // The name stays the name in every language.
            if (entry.english && entry.english->contains(QStringLiteral("Kestrune"))
                && !found->second->contains(QStringLiteral("Kestrune")))
                problems << QStringLiteral("%1 %2 lost the name Kestrune").arg(code, key);
            if (const BuiltEnglish *built = builtEnglish(key)) {
                for (const char *kept : built->kept) {
                    if (!found->second->contains(QString::fromUtf8(kept)))
                        problems << QStringLiteral("%1 %2 lost %3").arg(code, key, QString::fromUtf8(kept));
                }
                for (const PlatformProfile profile : {PlatformProfile::linux, PlatformProfile::mac}) {
                    if (built->names_system && core::platform_wording(*found->second, profile) == *found->second)
                        problems << QStringLiteral("%1 %2 names no system the wording passes rename").arg(code, key);
                }
            }
        }
    }
    for (const SameAsEnglish &row : kSameAsEnglish) {
        for (const std::string &lang : row.languages) {
            if (!seen.count({row.key, lang}))
                problems << QStringLiteral("kSameAsEnglish lets %1 %2 be English, but it is translated now")
                                .arg(QString::fromStdString(lang), QLatin1String(row.key));
        }
    }
    for (const auto &[lang, words] : kSharedWords) {
        for (const QString &word : words) {
            if (!usedShared.count({lang, word}))
                problems << QStringLiteral("kSharedWords lets %1 keep \"%2\", but no translation does now")
                                .arg(QString::fromStdString(lang), word);
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// The word check on small texts: what it finds, and what it lets pass.
TEST(LocaleKeys, EnglishLeftInATranslationIsFoundByWord)
{
    struct Row
    {
        const char *translation;
        const char *english;
        std::set<QString> shared;
        QStringList left;
    };
    const std::vector<Row> rows = {
        {"Ordner folder öffnen", "Open folder", {}, {QStringLiteral("folder")}},
        {"Öffnen the folder {name}", "Open the folder {name}", {}, {QStringLiteral("the"), QStringLiteral("folder")}},
        {"Ouvrir le dossier", "Open the folder", {}, {}},
        {"Kestrune neu starten", "Restart Kestrune", {}, {}},           // a name
        {"z. B. youtube.com", "for example youtube.com", {}, {}},       // an address
        {"Datei {name} öffnen", "Open the file {name}", {}, {}},        // a placeholder
        {"Ouvrir la version", "Open the version", {QStringLiteral("version")}, {}}, // a shared word
        {"Text in", "Put text in", {}, {}},                             // another case, a short word
        {"JSON for Modern C++ ist dabei", "JSON for Modern C++ is in", {}, {}}, // a product's name
        {"Lizenz for alle", "Licence for all", {}, {QStringLiteral("for")}},           // the word alone is not
    };
    for (const Row &row : rows)
        EXPECT_EQ(englishWordsLeft(QString::fromUtf8(row.translation), QString::fromUtf8(row.english), row.shared),
                  row.left)
            << row.translation;
}

// The wording passes rewrite a translation too: only names may pass them
// in another language, and no pass may take a placeholder away.
TEST(LocaleKeys, TranslationsReadRightAfterTheWordingPasses)
{
    std::set<QString> phrases;
    for (const auto &[windows, worded] : core::LINUX_TERMS)
        phrases.insert(windows.toString());
    for (const auto &[windows, worded] : core::MAC_TERMS)
        phrases.insert(windows.toString());
    for (const QString &name : kNamesInAnyLanguage)
        EXPECT_TRUE(phrases.count(name)) << name.toStdString() << " is no longer a phrase of the wording tables";
    for (const auto &[lang, rows] : kOwnRows) {
        for (const QString &row : rows)
            EXPECT_TRUE(phrases.count(row)) << lang << ' ' << row.toStdString()
                                            << " is no longer a phrase of the wording tables";
    }

    const AskedKeys &asked = askedKeys();
    QStringList problems;
    for (const QString &code : languages()) {
        const std::string lang = code.toStdString();
        const LocaleFile locale = readLocale(code);
        const auto own = kOwnRows.find(lang);
        for (const auto &[key, text] : locale.texts) {
            if (!text || !asked.keys.count(key))
                continue;
            if (code != core::DEFAULT_LANGUAGE) {
                for (const QString &phrase : phrases) {
                    const bool ownRow = own != kOwnRows.end() && own->second.count(phrase);
                    if (text->contains(phrase) && !kNamesInAnyLanguage.count(phrase) && !ownRow)
                        problems << QStringLiteral("%1 %2 holds %3, which the wording passes turn into English: %4")
                                        .arg(code, key, phrase,
                                             QString::fromStdString(
                                                 quoted(core::platform_wording(*text, PlatformProfile::linux))));
                }
            }
            for (const PlatformProfile profile : {PlatformProfile::linux, PlatformProfile::mac}) {
                const QString worded = core::platform_wording(*text, profile);
                if (placeholderNames(worded) != placeholderNames(*text))
                    problems << QStringLiteral("%1 %2 loses a placeholder in the wording pass: %3")
                                    .arg(code, key, QString::fromStdString(quoted(worded)));
            }
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

// ---- the scan itself, on small sources ----------------------------------------

namespace {

struct ScanCase
{
    const char *name;
    QByteArray source;
    std::map<QString, std::optional<QString>> keys; // key -> English (nothing: built or none)
    QStringList unresolved;                         // expressions
};

std::map<QString, std::optional<QString>> keysOf(const test::SourceKeys &scanned)
{
    std::map<QString, std::optional<QString>> out;
    for (const auto &[key, uses] : scanned.keys)
        out[key] = uses.front().english;
    return out;
}

} // namespace

TEST(SourceKeyScan, FollowsEveryRoadToT)
{
    const std::vector<ScanCase> cases = {
        {"spelled over lines, joined, escapes decoded",
         R"(QString a() { return core::t(QStringLiteral("menu.more"),
                   QStringLiteral("One \u2026 " "two\n\"x\"")); })",
         {{"menu.more", QStringLiteral("One … two\n\"x\"")}},
         {}},
        {"comments, members and declarations are no calls",
         R"(// t(QStringLiteral("x.line"), QStringLiteral("X"))
            /* t(QStringLiteral("x.block")) */
            QString t(const QString &key, const QString &fallback);
            void f(Object &object) { object.t(QStringLiteral("x.member")); other->t(QStringLiteral("x.arrow")); })",
         {},
         {}},
        {"a helper hands on its parameters",
         R"(QString text_of(const char *key, const char *english)
            { return core::t(QString::fromLatin1(key), QString::fromUtf8(english)); }
            void menu() { add(text_of("menu.open", "Open")); add(text_of("menu.close", "Close")); })",
         {{"menu.close", QStringLiteral("Close")}, {"menu.open", QStringLiteral("Open")}},
         {}},
        {"a helper of a helper",
         R"(static QString label(const char *key, const char *text);
            static QString label(const char *key, const char *text) { return t(QString::fromUtf8(key), QString::fromUtf8(text)); }
            Action on_host(const char *key, const char *text, Step step) const { return {label(key, text), step}; }
            Action show() const { return on_host("sync.show", "Show", [] {}); })",
         {{"sync.show", QStringLiteral("Show")}},
         {}},
        {"a named lambda",
         R"(void build() {
              const auto row = [&](Toggle *&member, const char *key, const char *title) {
                  member = new Toggle(core::t(QString::fromLatin1(key), QString::fromUtf8(title)));
              };
              row(a, "dock.a", "A");
            })",
         {{"dock.a", QStringLiteral("A")}},
         {}},
        {"rows of a table",
         R"(Q_LOGGING_CATEGORY(lcCanvas, "kestrune.ui.canvas")
            const struct { const char *key; const char *text; } rows[] = {
                {"canvas.sort_name", "Name"}, {"canvas.sort_size", "Size"}};
            void f() { for (const auto &row : rows) add(t(QString::fromLatin1(row.key), QString::fromUtf8(row.text))); })",
         {{"canvas.sort_name", QStringLiteral("Name")}, {"canvas.sort_size", QStringLiteral("Size")}},
         {}},
        {"a dotted text without English in a table file",
         R"(const Row rows[] = {{"canvas.lonely", nullptr}};
            void f() { t(QString::fromLatin1(rows[0].key)); })",
         {},
         {QStringLiteral("canvas.lonely")}},
        {"a key built at run time",
         R"(QString f(const QString &name) { return t(QStringLiteral("wallpaper.cat_") + name, name); })",
         {},
         {QStringLiteral("QStringLiteral(\"wallpaper.cat_\")+name")}},
        {"a key in a local variable",
         R"(QString f() { const QString key = make(); return core::t(key); })",
         {},
         {QStringLiteral("key")}},
        {"a key formatted at run time",
         R"(QString f(int n) { return t(QStringLiteral("dock.slot_%1").arg(n)); })",
         {},
         {QStringLiteral("QStringLiteral(\"dock.slot_%1\").arg(n)")}},
        {"an English text built at run time",
         R"(QString f() { return t(QStringLiteral("about.mail"), QStringLiteral("Write to ") + kAddress); })",
         {{"about.mail", std::nullopt}},
         {}},
        {"a helper nobody calls",
         R"(QString text_of(const char *key) { return t(QString::fromLatin1(key)); })",
         {},
         {QStringLiteral("text_of")}},
    };
    for (const ScanCase &row : cases) {
        SCOPED_TRACE(row.name);
        test::SourceKeys scanned;
        test::collect_source_keys(QStringLiteral("case.cpp"), row.source, scanned);
        EXPECT_EQ(keysOf(scanned), row.keys);
        QStringList unresolved;
        for (const test::UnresolvedKey &call : scanned.unresolved)
            unresolved << call.expression;
        EXPECT_EQ(unresolved, row.unresolved);
    }
}

// A t( after a word that begins an expression is a call, as the compiler
// reads it, spelled at the call or handed to a helper; after a type it
// declares t and after a member access it is another function.
TEST(SourceKeyScan, ACallAfterAKeywordIsACall)
{
    struct Row
    {
        const char *word;
        const char *statement; // `@` stands where the call goes
    };
    const std::vector<Row> rows = {
        {"return", "return @;"},
        {"else", "if (a) b(); else @;"},
        {"throw", "throw @;"},
        {"do", "do @; while (a);"},
        {"co_return", "co_return @;"},
        {"co_yield", "co_yield @;"},
        {"co_await", "co_await @;"},
        {"sizeof", "n = sizeof @;"},
        {"not", "if (not @.isEmpty()) b();"},
        {"and", "c = a and @.isEmpty();"},
        {"or", "c = a or @.isEmpty();"},
        {"q_emit", "Q_EMIT @;"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.word);
        const QString spelled = QStringLiteral("t(QStringLiteral(\"kw.%1\"), QStringLiteral(\"Spelled\"))").arg(
            QLatin1String(row.word));
        const QString helped = QStringLiteral("label(\"kw.%1_helper\", \"Helped\")").arg(QLatin1String(row.word));
        const QString body = QString::fromLatin1(row.statement);
        const QString source =
            QStringLiteral("QString label(const char *key, const char *text) { return t(QString::fromUtf8(key), "
                           "QString::fromUtf8(text)); }\n"
                           "void f(bool a) { %1 }\nvoid g(bool a) { %2 }\n")
                .arg(QString(body).replace(u'@', spelled), QString(body).replace(u'@', helped));
        test::SourceKeys scanned;
        test::collect_source_keys(QStringLiteral("case.cpp"), source.toUtf8(), scanned);
        const std::map<QString, std::optional<QString>> expected = {
            {QStringLiteral("kw.%1").arg(QLatin1String(row.word)), QStringLiteral("Spelled")},
            {QStringLiteral("kw.%1_helper").arg(QLatin1String(row.word)), QStringLiteral("Helped")}};
        EXPECT_EQ(keysOf(scanned), expected) << source.toStdString();
        EXPECT_TRUE(scanned.unresolved.empty()) << scanned.unresolved.front().expression.toStdString();
    }

    // Not calls: declarations of t after their types, and members called t.
    test::SourceKeys scanned;
    test::collect_source_keys(QStringLiteral("case.cpp"),
                              R"(static QString t(const QString &key);
                                 inline auto t(const char *key) -> QString;
                                 void f(Object &o, Object *p) { if (a) o.t(QStringLiteral("x.member")); else p->t(QStringLiteral("x.arrow")); })",
                              scanned);
    EXPECT_TRUE(scanned.keys.empty());
    EXPECT_TRUE(scanned.unresolved.empty());
}

TEST(SourceKeyScan, BuiltEnglishKeepsItsSpelledParts)
{
    test::SourceKeys scanned;
    test::collect_source_keys(QStringLiteral("about.cpp"),
                              R"(QString f() { return t(QStringLiteral("about.mail"),
                                   QStringLiteral("Write to ") + kAddress + QStringLiteral(" today.")); })",
                              scanned);
    ASSERT_EQ(scanned.keys.count(QStringLiteral("about.mail")), 1u);
    const test::KeyUse &use = scanned.keys.at(QStringLiteral("about.mail")).front();
    EXPECT_TRUE(use.built);
    EXPECT_EQ(use.pieces, QStringList({QStringLiteral("Write to "), QStringLiteral(" today.")}));
    EXPECT_EQ(use.line, 1);
}

// A family row gives a built key its members; a call without a row and a
// row without a call are both reported.
TEST(SourceKeyScan, FamiliesNameTheKeysOfBuiltCalls)
{
    test::SourceKeys scanned;
    test::collect_source_keys(QStringLiteral("ui/wall.cpp"),
                              R"(QString f(const QString &name) { return t(QStringLiteral("wallpaper.cat_") + name); }
                                 QString g(int n) { return t(QStringLiteral("dock.slot_%1").arg(n)); })",
                              scanned);
    const std::vector<KeyFamily> families = {
        {"ui/wall.cpp", "QStringLiteral(\"wallpaper.cat_\")+name", "categories of the catalogue",
         {{"wallpaper.cat_nature", "Nature"}, {"wallpaper.cat_city", "City"}}},
        {"ui/gone.cpp", "QStringLiteral(\"x.\")+y", "a place that no longer exists", {}},
    };
    const QStringList problems = resolveFamilies(scanned, families);
    EXPECT_EQ(keysOf(scanned),
              (std::map<QString, std::optional<QString>>{{QStringLiteral("wallpaper.cat_city"), QStringLiteral("City")},
                                                         {QStringLiteral("wallpaper.cat_nature"), QStringLiteral("Nature")}}));
    ASSERT_EQ(problems.size(), 2) << problems.join(u'\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("ui/wall.cpp:2: QStringLiteral(\"dock.slot_%1\").arg(n)")))
        << problems[0].toStdString();
    EXPECT_TRUE(problems[1].contains(QStringLiteral("ui/gone.cpp"))) << problems[1].toStdString();
}

TEST(SourceKeyScan, PlaceholdersAreReadAsTheFormatterReadsThem)
{
    using Names = std::optional<std::set<QString>>;
    const std::vector<std::pair<QString, Names>> rows = {
        {QStringLiteral("plain"), std::set<QString>{}},
        {QStringLiteral("{count} of {name}"), std::set<QString>{QStringLiteral("count"), QStringLiteral("name")}},
        {QStringLiteral("{{literal}} {n}"), std::set<QString>{QStringLiteral("n")}},
        {QStringLiteral("half {open"), std::nullopt},
        {QStringLiteral("stray } brace"), std::nullopt},
        {QStringLiteral("{0} positional"), std::nullopt},
        {QStringLiteral("{name:>5} formatted"), std::nullopt},
    };
    for (const auto &[text, names] : rows)
        EXPECT_EQ(placeholderNames(text), names) << text.toStdString();
}

} // namespace KESTRUNE_TEST_FILE
