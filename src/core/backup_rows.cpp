/*
 * Turns loosely typed JSON values into cleaned ones: a copy without private keys, a name and
 * extension derived from a path, and bounded fence dimensions. The three exported functions are
 * independent and keep no state. Values of the wrong type degrade to empty text or a default size.
 */
#include "core/backup_rows.h"

#include "base/textnum.h"
#include "core/backup_values.h"

#include <algorithm>

namespace kestrune::core {

using json = nlohmann::ordered_json;

namespace {

// A value that is no text (missing, null, false) counts as empty text.
QString stripped_text(const json &value)
{
    if (!value.is_string())
        return QString();
    return textnum::strip(QString::fromStdString(value.get_ref<const std::string &>()));
}

// The last component of a POSIX path; trailing separators do not count.
QString last_component(const QString &path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    const QString trimmed = path.left(end);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

// The suffix from the last dot on, unless that dot is the first or the
// last character.
QString suffix_of(const QString &component)
{
    // "a.tar.gz" gives ".gz"; ".profile" and "name." give nothing.
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == component.size() - 1)
        return QString();
    return component.mid(dot);
}

// A missing or falsy value, or one whose conversion throws ContentError, gives the fallback; a
// number is clamped instead. With 360, 240 and 1200, a stored 5000 becomes 1200 and 100 becomes
// 240.
qint64 fence_value(const json &vf, const char *key, qint64 fallback, qint64 low, qint64 high)
{
    const auto found = vf.find(key);
    const json value = found == vf.end() || !truthy(*found) ? json(fallback) : *found;
    try {
        return std::max(low, std::min(high, whole_number(value)));
    } catch (const ContentError &) {
        return fallback;
    }
}

} // namespace

json _strip_private_tracking_fields(const json &d)
{
    json copy = d;
    // Calling erase by key on a non-object throws in nlohmann::json, so other values are returned
    // as copied.
    if (copy.is_object())
        for (const char *key : PRIVATE_TRACKING_FIELDS)
            copy.erase(key);
    return copy;
}

std::pair<QString, QString> _derive_indexed_file_meta(const json &orig_path, const json &explicit_name)
{
    const QString p = stripped_text(orig_path);
    const QString lowered = textnum::lower(p);
    QString derived;
    QString extension;
    // Only the tests and the extension use lower case; the derived name keeps the spelling of the
    // path.
    if (lowered.startsWith(QLatin1String("http://")) || lowered.startsWith(QLatin1String("https://"))) {
        derived = p;
        extension = QStringLiteral("url");
    } else if (lowered.endsWith(QLatin1String(".app"))) {
        const QString component = last_component(p);
        const QString suffix = suffix_of(component);
        const QString stem = component.left(component.size() - suffix.size());
        derived = stem.isEmpty() ? component : stem;
        extension = QStringLiteral("app");
    } else {
        const QString component = last_component(p);
        // mid(1) drops the dot, so "/docs/Report.PDF" gives "pdf" while the name stays
        // "Report.PDF".
        extension = textnum::lower(suffix_of(component).mid(1));
        // A path of separators alone, such as "/", has no component and serves as its own name.
        derived = component.isEmpty() ? p : component;
    }
    const QString name = stripped_text(explicit_name);
    // A non-blank explicit name replaces the derived one but never changes the extension.
    return {name.isEmpty() ? derived : name, extension};
}

FenceDims _normalize_fence_dims(const json &vf)
{
    FenceDims dims;
    dims.fence_width = fence_value(vf, "fence_width", 360, 240, 1200);
    dims.fence_height = fence_value(vf, "fence_height", 270, 170, 900);
    const auto expanded = vf.find("is_expanded");
    dims.is_expanded = expanded != vf.end() && truthy(*expanded) ? 1 : 0;
    return dims;
}

} // namespace kestrune::core
