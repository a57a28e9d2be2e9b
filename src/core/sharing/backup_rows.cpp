#include "core/sharing/backup_rows.h"

#include "base/profile.h"
#include "base/textnum.h"
#include "core/sharing/backup_values.h"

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

bool is_separator(QChar c, bool windows)
{
    return c == QLatin1Char('/') || (windows && c == QLatin1Char('\\'));
}

// Where the components of a Windows path begin: after its drive ("C:") or
// its server and share ("\\server\share").
qsizetype windows_anchor(const QString &path)
{
    const auto separator_at = [&path](qsizetype i) { return i < path.size() && is_separator(path.at(i), true); };
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        return 2;
    if (path.size() < 3 || !separator_at(0) || !separator_at(1) || separator_at(2))
        return 0;
    qsizetype server_end = 2;
    while (server_end < path.size() && !separator_at(server_end))
        ++server_end;
    if (server_end == path.size() || separator_at(server_end + 1))
        return 0;
    qsizetype share_end = server_end + 1;
    while (share_end < path.size() && !separator_at(share_end))
        ++share_end;
    return share_end;
}

// The last component of a path by the profile's rules: a slash separates
// (and under windows a backslash too, after the drive or share); trailing
// separators do not count.
QString last_component(const QString &path)
{
    const bool windows = platform::is_windows_profile();
    const qsizetype start = windows ? windows_anchor(path) : 0;
    qsizetype end = path.size();
    while (end > start && is_separator(path.at(end - 1), windows))
        --end;
    qsizetype begin = end;
    while (begin > start && !is_separator(path.at(begin - 1), windows))
        --begin;
    return path.mid(begin, end - begin);
}

// The suffix from the last dot on, unless that dot is the first or the
// last character.
QString suffix_of(const QString &component)
{
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == component.size() - 1)
        return QString();
    return component.mid(dot);
}

qint64 fence_value(const json &vf, const char *key, qint64 fallback, qint64 low, qint64 high)
{
    const auto found = vf.find(key);
    const json value = found == vf.end() || !truthy(*found) ? json(fallback) : *found;
    try {
        return clamped_whole_number(value, low, high);
    } catch (const ContentError &) {
        return fallback;
    }
}

} // namespace

json _strip_private_tracking_fields(const json &d)
{
    json copy = d;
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
        extension = textnum::lower(suffix_of(component).mid(1));
        derived = component.isEmpty() ? p : component;
    }
    const QString name = stripped_text(explicit_name);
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
