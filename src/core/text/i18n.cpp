#include "core/text/i18n.h"

#include "core/storage/database.h"
#include "core/text/bidi_isolation.h"
#include "core/text/locale_file.h"
#include "core/text/placeholders.h"
#include "core/text/platform_wording.h"
#include "base/plain_text.h"
#include "base/runtime.h"
#include "platform/native/win32/ui_language.h"
#include "base/profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <clocale>
#include <cstdlib>
#include <map>

Q_LOGGING_CATEGORY(lcI18n, "kestrune.core.i18n")

namespace kestrune::core {

struct I18nManager::Tables
{
    // The texts of the locale file per language code; a language without a
    // readable file has no entry.
    std::map<QString, LocaleTexts> byLanguage;
};

namespace {

void warn(const QString &text)
{
    qCWarning(lcI18n).noquote() << escape_line_breaks(text);
}

// Cuts a locale or environment value down to its language: everything
// before the first of each separator, lower-cased.
QString languagePart(QString value, std::initializer_list<QChar> separators)
{
    for (const QChar separator : separators) {
        const qsizetype at = value.indexOf(separator);
        if (at >= 0)
            value.truncate(at);
    }
    return value.toLower();
}

// Whether a placeholder value is a number ("3", "12.5", "1,024"): it reads
// the same in either direction and stays as it is.
bool isNumber(const QVariant &value, const QString &text)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        break;
    }
    bool digit = false;
    for (const QChar c : text) {
        if (c.isDigit())
            digit = true;
        else if (c != u'.' && c != u',' && c != u'+' && c != u'-' && c != QChar(0x066B) && c != QChar(0x066C)
                 && c != QChar(0x2212))
            return false;
    }
    return digit;
}

std::optional<QString> fromWindowsUiLanguage()
{
    if (!platform::is_windows_profile())
        return std::nullopt;
    const auto id = platform::native::ui_language_api()->user_default_ui_language();
    if (!id)
        return std::nullopt;
    const int primary = platform::native::primary_language_id(*id);
    for (const auto &[windowsId, code] : WIN_LANG_ID_MAP) {
        if (windowsId == primary)
            return code.toString();
    }
    return std::nullopt;
}

std::optional<QString> fromProcessLocale()
{
    // setlocale() with a null locale only reports the current one; the
    // application object has applied the environment's locale at start.
    const char *current = std::setlocale(LC_CTYPE, nullptr);
    if (!current)
        return std::nullopt;
    return language_of_locale(QString::fromLocal8Bit(current));
}

std::optional<QString> fromEnvironment()
{
    for (const char *variable : {"LANG", "LANGUAGE", "LC_ALL"}) {
        const QString value = qEnvironmentVariable(variable);
        if (value.isEmpty())
            continue;
        const QString code = languagePart(value, {u'_', u'-', u'.'});
        if (is_supported_language(code))
            return code;
    }
    return std::nullopt;
}

} // namespace

bool is_supported_language(QStringView code)
{
    for (const auto &[known, name] : SUPPORTED_LANGUAGES) {
        if (known == code)
            return true;
    }
    return false;
}

bool is_right_to_left_language(QStringView code)
{
    return code == u"ar";
}

QString isolate_bidi(const QString &name)
{
    return QChar(0x2068) + name + QChar(0x2069);
}

QVariantMap isolated_placeholder_values(const QVariantMap &values)
{
    QVariantMap out;
    for (auto value = values.constBegin(); value != values.constEnd(); ++value) {
        const QString text = plain_text(*value);
        if (text.isEmpty() || isNumber(*value, text) || is_bidi_isolated(text))
            out.insert(value.key(), *value);
        else
            out.insert(value.key(), isolate_bidi(text));
    }
    return out;
}

std::optional<QString> language_of_locale(QStringView locale_name)
{
    // The language part is what precedes the encoding and any modifier;
    // the C and POSIX locales have none.
    const QString name = languagePart(locale_name.toString(), {u'.', u'@'});
    if (name.isEmpty() || name == u"c" || name == u"posix")
        return std::nullopt;
    const QString code = languagePart(name, {u'_', u'-'});
    if (is_supported_language(code))
        return code;
    return std::nullopt;
}

QString get_locales_dir()
{
    if (const auto bundle = runtime::get_bundle_dir()) {
        for (const char *candidate : {"/kestrune/locales", "/locales"}) {
            const QString dir = *bundle + QLatin1String(candidate);
            if (QFileInfo(dir).isDir())
                return dir;
        }
    }
    // Not tested on purpose: a missing folder just means no translations.
    return QDir(runtime::resource_root() + QStringLiteral("/locales")).absolutePath();
}

I18nManager::I18nManager(QObject *parent)
    : I18nManager(get_locales_dir(), parent)
{
}

I18nManager::I18nManager(const QString &locales_dir, QObject *parent)
    : QObject(parent)
    , m_current_lang(DEFAULT_LANGUAGE.toString())
    , m_translations(std::make_unique<Tables>())
    , m_locales_dir(locales_dir)
{
    load_all_locales();
}

I18nManager::~I18nManager() = default;

I18nManager *I18nManager::instance()
{
    // Never destroyed: texts may be asked for until the process ends. Made
    // on whichever thread asks first (the start reads the locale files on
    // a worker), it belongs to the application's thread all the same.
    static I18nManager *const manager = [] {
        auto *made = new I18nManager();
        if (const QCoreApplication *app = QCoreApplication::instance(); app && made->thread() != app->thread())
            made->moveToThread(app->thread());
        return made;
    }();
    return manager;
}

void I18nManager::load_all_locales()
{
    if (!QFileInfo::exists(m_locales_dir))
        return;
    for (const auto &[codeView, name] : SUPPORTED_LANGUAGES) {
        const QString code = codeView.toString();
        const QString path = m_locales_dir + u'/' + code + QStringLiteral(".json");
        if (!QFileInfo::exists(path))
            continue;
        QString error;
        if (auto texts = read_locale_file(path, error))
            m_translations->byLanguage.insert_or_assign(code, std::move(*texts));
        else
            warn(QStringLiteral("[i18n] Failed to load locale %1: %2").arg(code, error));
    }
}

std::optional<QString> I18nManager::lookup(QStringView lang_code, const QString &key) const
{
    const auto entry = m_translations->byLanguage.find(lang_code.toString());
    if (entry == m_translations->byLanguage.end())
        return std::nullopt;
    return entry->second.text(key);
}

QString I18nManager::translate(const QString &key, const std::optional<QString> &default_text,
                               const QVariantMap &values) const
{
    std::optional<QString> text = lookup(m_current_lang, key);
    if (!text && m_current_lang != DEFAULT_LANGUAGE)
        text = lookup(DEFAULT_LANGUAGE, key);
    if (!text)
        text = default_text ? *default_text : key;
    // Wording first, placeholders after: inserted values (file names, say)
    // are shown exactly as they are. In a right-to-left language each value
    // but a number is isolated, so a Latin name or path stays whole and
    // keeps its quote marks on its own two sides.
    text = platform_wording(*text);
    if (values.isEmpty())
        return *text;
    const bool isolate = is_right_to_left_language(m_current_lang);
    if (auto filled = fill_placeholders(*text, isolate ? isolated_placeholder_values(values) : values))
        return *filled;
    return *text;
}

QString I18nManager::detect_system_language() const
{
    try {
        if (auto code = fromWindowsUiLanguage())
            return *code;
        if (auto code = fromProcessLocale())
            return *code;
    } catch (...) {
        // Detection must always come up with a language.
    }
    if (auto code = fromEnvironment())
        return *code;
    return DEFAULT_LANGUAGE.toString();
}

I18nManager::LanguageList I18nManager::get_supported_languages() const
{
    LanguageList list;
    list.reserve(SUPPORTED_LANGUAGES.size());
    for (const auto &[code, name] : SUPPORTED_LANGUAGES)
        list.emplace_back(code.toString(), name.toString());
    return list;
}

QString I18nManager::get_current_language() const
{
    return m_current_lang;
}

bool I18nManager::set_language(const QString &lang_code, bool save_to_db)
{
    if (!is_supported_language(lang_code)) {
        warn(QStringLiteral("[i18n] Unsupported language requested: %1").arg(lang_code));
        return false;
    }
    if (m_translations->byLanguage.find(lang_code) == m_translations->byLanguage.end())
        load_all_locales();
    const QString previous = m_current_lang;
    m_current_lang = lang_code;
    if (save_to_db && m_db_manager) {
        // The switch stands even when it cannot be remembered.
        try {
            m_db_manager->set_setting(QStringLiteral("app_language"), lang_code);
        } catch (const std::exception &error) {
            warn(QStringLiteral("[i18n] Failed to persist app_language to database: %1")
                     .arg(QString::fromUtf8(error.what())));
        }
    }
    if (lang_code != previous)
        Q_EMIT language_changed(lang_code);
    return true;
}

void I18nManager::set_database_manager(DatabaseManager *db_manager)
{
    m_db_manager = db_manager;
    if (!db_manager)
        return;
    // An unsupported stored code is ignored without a word.
    const QString stored = db_manager->get_setting(QStringLiteral("app_language"), QString()).value_or(QString());
    if (!stored.isEmpty() && is_supported_language(stored))
        set_language(stored, false);
}

QString I18nManager::locales_dir() const
{
    return m_locales_dir;
}

I18nManager *get_i18n()
{
    return I18nManager::instance();
}

QString t(const QString &key, const std::optional<QString> &default_text, const QVariantMap &values)
{
    return get_i18n()->translate(key, default_text, values);
}

} // namespace kestrune::core
