#include "core/update/update_manifest.h"

#include "base/profile.h"
#include "base/textnum.h"
#include "core/update/canonical_json.h"
#include "core/update/manifest_json.h"
#include "core/update/update_config.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace kestrune::core {

namespace {

QString running_program_version()
{
#ifdef KESTRUNE_VERSION
    return QStringLiteral(KESTRUNE_VERSION);
#else
    return QStringLiteral("1.0.0");
#endif
}

int order_versions(QStringView a, QStringView b)
{
    const QList<qint64> left = parse_version(a);
    const QList<qint64> right = parse_version(b);
    for (qsizetype i = 0; i < left.size() && i < right.size(); ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

QString text_or(const JsonValue &object, QStringView name, const QString &fallback)
{
    const JsonValue *value = object.find(name);
    return value ? manifest_text_form(*value) : fallback;
}

QStringList changelog_entries(const JsonValue &manifest)
{
    const JsonValue *value = manifest.find(u"changelog");
    if (!value)
        return {};
    if (!value->is_array())
        return {manifest_text_form(*value)};
    QStringList entries;
    entries.reserve(qsizetype(value->items().size()));
    for (const JsonValue &entry : value->items())
        entries.append(manifest_text_form(entry));
    return entries;
}

struct PackageChoice
{
    QString mode;
    QString url;
    QString sha256;
};

PackageChoice reinstall_package(const JsonValue &entry)
{
    const JsonValue *checksum = entry.find(u"reinstall_sha256");
    return {QStringLiteral("reinstall"), text_or(entry, u"reinstall_url", {}),
            checksum ? manifest_text_form(*checksum) : text_or(entry, u"sha256", {})};
}

PackageChoice choose_package(const JsonValue &entry, const QString &platform_key, bool forced)
{
    const PackageChoice plain{QString(), text_or(entry, u"url", {}), text_or(entry, u"sha256", {})};
    if (is_macos_platform_key(platform_key))
        return {QStringLiteral("reinstall"), plain.url, plain.sha256};
    const bool has_installer = !text_or(entry, u"reinstall_url", {}).isEmpty();
    if (forced && has_installer)
        return reinstall_package(entry);
    const QString asked = text_or(entry, u"mode", QStringLiteral("files")).toLower();
    const QString mode = asked == u"reinstall" ? asked : QStringLiteral("files");
    if (mode == u"reinstall" && has_installer)
        return reinstall_package(entry);
    return {mode, plain.url, plain.sha256};
}

} // namespace

QList<qint64> parse_version(QStringView text)
{
    QString body = textnum::strip(text.isEmpty() ? QStringView(u"0.0.0") : text);
    qsizetype lead = 0;
    while (lead < body.size() && (body[lead] == u'v' || body[lead] == u'V'))
        ++lead;
    body = body.mid(lead);
    if (const qsizetype dash = body.indexOf(u'-'); dash >= 0)
        body.truncate(dash);
    QList<qint64> numbers;
    for (const QStringView component : QStringView(body).split(u'.')) {
        qint64 number = 0;
        for (const QChar ch : component) {
            const int digit = ch.digitValue();
            if (digit >= 0 && ch.isDigit())
                number = number > (std::numeric_limits<qint64>::max() - digit) / 10 ? std::numeric_limits<qint64>::max()
                                                                                     : number * 10 + digit;
        }
        numbers.append(number);
    }
    while (numbers.size() < 3)
        numbers.append(0);
    return numbers;
}

bool is_newer_version(QStringView candidate, const std::optional<QString> &current)
{
    return order_versions(candidate, current ? QStringView(*current) : QStringView(running_program_version())) > 0;
}

bool is_version_text(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+(-[A-Za-z0-9.]+)?$"));
    return pattern.match(textnum::strip(text)).hasMatch();
}

QString get_current_platform_key()
{
    switch (platform::current_profile()) {
    case platform::PlatformProfile::mac: return QStringLiteral("macos-arm64");
    case platform::PlatformProfile::windows: return QStringLiteral("windows-x64");
    case platform::PlatformProfile::linux: return QStringLiteral("linux-x64");
    }
    return QStringLiteral("windows-x64");
}

bool is_macos_platform_key(QStringView key)
{
    return key.startsWith(u"macos");
}

QString manifest_text_form(const JsonValue &value)
{
    return value.is_string() ? value.text() : QString::fromLatin1(canonical_json(value));
}

qint64 manifest_size_value(const JsonValue *value)
{
    if (!value)
        return 0;
    switch (value->kind()) {
    case JsonValue::Kind::Bool: return value->as_bool() ? 1 : 0;
    case JsonValue::Kind::Integer: return textnum::parse_int(value->integer_digits()).value_or(0);
    case JsonValue::Kind::String: return textnum::parse_int(value->text()).value_or(0);
    case JsonValue::Kind::Number: {
        const double whole = std::trunc(value->as_number());
        // NaN and values beyond the 64-bit range do not convert.
        if (!(std::fabs(whole) < 9.2e18))
            return 0;
        return qint64(whole);
    }
    default: return 0;
    }
}

UpdateInfo resolve_manifest_for_platform(const JsonValue &manifest, const std::optional<QString> &current_version,
                                         const std::optional<QString> &platform_key)
{
    if (!manifest.is_object())
        throw InvalidUpdateError(QStringLiteral("Invalid update manifest format."));
    UpdateInfo info;
    info.current_version = current_version ? *current_version : running_program_version();
    info.platform_key = platform_key && !platform_key->isEmpty() ? *platform_key : get_current_platform_key();
    info.latest_version = textnum::strip(text_or(manifest, u"latest", info.current_version));
    info.min_supported = textnum::strip(text_or(manifest, u"min_supported", QStringLiteral("1.0.0")));
    if (!is_version_text(info.latest_version) || !is_version_text(info.min_supported))
        throw InvalidUpdateError(QStringLiteral("Invalid version string in update manifest: latest='%1', min_supported='%2'")
                                     .arg(info.latest_version, info.min_supported));
    info.published_at = textnum::strip(text_or(manifest, u"published_at", {}));
    info.changelog = changelog_entries(manifest);

    static const JsonValue no_entry = JsonValue::object({});
    const JsonValue *platforms = manifest.find(u"platforms");
    const JsonValue *found = platforms ? platforms->find(info.platform_key) : nullptr;
    const JsonValue &entry = found && found->is_object() ? *found : no_entry;

    info.forced_reinstall = order_versions(info.current_version, info.min_supported) < 0;
    const PackageChoice package = choose_package(entry, info.platform_key, info.forced_reinstall);
    info.mode = package.mode;
    info.download_url = package.url;
    info.sha256 = textnum::strip(package.sha256).toLower();
    info.size = manifest_size_value(entry.find(u"size"));
    info.dmg_url = text_or(entry, u"dmg_url", {});
    info.update_available = is_newer_version(info.latest_version, info.current_version);
    return info;
}

} // namespace kestrune::core
