#pragma once

// Translated interface texts. Every text of the interface is obtained
// through t(key, default, values): a dotted key, the English text the call
// site shows when no locale file has the key, and named placeholder values.
// Behind it stands one I18nManager per process that holds the current
// language, reads one JSON locale file per language at start, falls back
// from the current language to English to the caller's default to the key,
// rewrites texts into Mac wording on the macOS branch and announces a change
// of language with `language_changed`.

#include <QObject>
#include <QString>
#include <QStringView>
#include <QVariantMap>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestrune::core {

class DatabaseManager;

// Code and the name shown in the language list, in list order; locale
// files are read in this order.
inline constexpr std::array<std::pair<QStringView, QStringView>, 9> SUPPORTED_LANGUAGES{{
    {u"en", u"English"},
    {u"sv", u"Svenska"},
    {u"ar", u"العربية (Arabic)"},
    {u"de", u"Deutsch (German)"},
    {u"fr", u"Français (French)"},
    {u"es", u"Español (Spanish)"},
    {u"hi", u"हिन्दी (Hindi)"},
    {u"zh", u"中文 (Chinese)"},
    {u"tr", u"Türkçe (Turkish)"},
}};

inline constexpr QStringView DEFAULT_LANGUAGE{u"en"};

// Windows primary language identifiers and their codes. English has no row:
// an English system goes on to the locale and environment steps.
inline constexpr std::array<std::pair<int, QStringView>, 8> WIN_LANG_ID_MAP{{
    {0x01, u"ar"},
    {0x04, u"zh"},
    {0x07, u"de"},
    {0x0A, u"es"},
    {0x0C, u"fr"},
    {0x1D, u"sv"},
    {0x1F, u"tr"},
    {0x39, u"hi"},
}};

bool is_supported_language(QStringView code);

// Whether a language is written right to left ("ar"); its windows are then
// laid out right to left.
bool is_right_to_left_language(QStringView code);

// Wraps a name that goes into a text of another direction (a workspace name
// in an Arabic entry, an Arabic name in an English one) in a first-strong
// isolate (U+2068 ... U+2069): it keeps its own order, and the quote marks
// around it stay on its two sides, whatever the text is written in. In a
// right-to-left language t() does this to every placeholder value that is
// not a number and not isolated already.
QString isolate_bidi(const QString &name);

// Placeholder values as t() fills them in a right-to-left language: each
// one that is neither empty, a number nor isolated already goes through
// isolate_bidi(); the others stay as they are.
QVariantMap isolated_placeholder_values(const QVariantMap &values);

// The supported code a process locale name stands for ("sv_SE.UTF-8" ->
// "sv"); nothing for the C and POSIX locales and for other languages.
std::optional<QString> language_of_locale(QStringView locale_name);

class I18nManager : public QObject
{
    Q_OBJECT

public:
    using LanguageList = std::vector<std::pair<QString, QString>>;

    // Reads the locale files of the program's locales folder.
    explicit I18nManager(QObject *parent = nullptr);
    // Reads the locale files of the given folder (tests).
    explicit I18nManager(const QString &locales_dir, QObject *parent = nullptr);
    ~I18nManager() override;

    // The process-wide manager, created on the first call. Call it first on
    // the GUI thread: the manager lives on the thread that creates it.
    static I18nManager *instance();

    // Attaches the database and applies a supported stored `app_language`.
    // Errors reading the setting pass to the caller.
    void set_database_manager(DatabaseManager *db_manager);

    // A supported code taken from the system, else "en". Never fails.
    QString detect_system_language() const;

    // A copy of the supported languages, in list order.
    LanguageList get_supported_languages() const;
    QString get_current_language() const;

    // Switches the language; false (and a warning) only for an unsupported
    // code. With save_to_db the choice is stored as `app_language`; a failure
    // to store is logged and does not undo the switch.
    bool set_language(const QString &lang_code, bool save_to_db = true);

    QString translate(const QString &key, const std::optional<QString> &default_text = std::nullopt,
                      const QVariantMap &values = {}) const;

    QString locales_dir() const;

Q_SIGNALS:
    void language_changed(const QString &lang_code);

private:
    struct Tables;

    std::optional<QString> lookup(QStringView lang_code, const QString &key) const;
    void load_all_locales();

    QString m_current_lang;
    std::unique_ptr<Tables> m_translations;
    QString m_locales_dir;
    DatabaseManager *m_db_manager = nullptr;
};

// The locales folder: `kestrune/locales` or `locales` in the bundle folder
// of a packaged build, else `locales` below the resource root.
QString get_locales_dir();

I18nManager *get_i18n();

// The text for a dotted key in the current language; see I18nManager. The
// result is for people to read: in a right-to-left language its values
// carry isolate marks, so it is no file name, path, key or log line.
QString t(const QString &key, const std::optional<QString> &default_text = std::nullopt,
          const QVariantMap &values = {});

} // namespace kestrune::core
