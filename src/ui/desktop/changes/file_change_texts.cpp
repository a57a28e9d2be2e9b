/*
 * Turns stored change events into short display texts and looks. An age goes through two parsers
 * into one UTC instant, is measured against a given now, and comes out as a translated phrase or,
 * from seven days on, a local date. A path is split by the rules of the active platform profile
 * and rejoined around dots, or cut in the middle when that form does not fit. Button roles and
 * card colours are plain lookups by the stored kind, with a fallback for kinds not listed. Nothing
 * is kept between calls but the compiled patterns, and unreadable times give an empty text instead
 * of an error.
 */
#include "ui/desktop/changes/file_change_texts.h"

#include "core/text/i18n.h"
#include "base/profile.h"

#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <ctime>

namespace kestrune::ui::desktop {

namespace {

// --- relative time -------------------------------------------------------

std::optional<QDateTime> make_utc(int year, int month, int day, int hour, int minute, int second,
                                  const QString &fraction, int offset_seconds)
{
    const QDate date(year, month, day);
    int msec = 0;
    // Padding and cutting to three digits reads the fraction as milliseconds: "5" becomes "500"
    // and "123456" becomes "123", cut and not rounded.
    if (!fraction.isEmpty())
        msec = QString(fraction + QStringLiteral("00")).left(3).toInt();
    const QTime time(hour, minute, second, msec);
    // The patterns only check digits, so a 30 February or an hour 25 is turned away here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The fields are wall time at the offset, so 12:00 with +02:00 becomes 10:00 UTC.
    return QDateTime(date, time, QTimeZone(offset_seconds)).toUTC();
}

// Accepts a date alone, or a date with hours and minutes, then optional seconds, fraction and
// offset. Groups that did not take part are captured as empty and read as 0, so a bare date means
// midnight, and a time without an offset is taken as UTC.
std::optional<QDateTime> parse_iso(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?([+-]\d{2}:\d{2})?)?$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int offset = 0;
    // The sign covers hours and minutes together: "-05:30" gives 5 and 30, then -(18000 + 1800) =
    // -19800 seconds.
    if (const QString off = m.captured(8); !off.isEmpty()) {
        const int hours = off.mid(1, 2).toInt();
        const int minutes = off.mid(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offset = (hours * 3600 + minutes * 60) * (off.startsWith(QLatin1Char('-')) ? -1 : 1);
    }
    return make_utc(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                    m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7), offset);
}

// The two looser forms the history may also hold (one-digit fields, an
// optional fraction of up to six digits), always in UTC.
std::optional<QDateTime> parse_fallback(const QString &text)
{
    // Both patterns number their groups alike, so one call serves them; the first has no group 7,
    // which reads as an empty fraction. A text such as "2024-3-5 7:08:09" fails the two-digit ISO
    // pattern and is caught here.
    static const std::array<QRegularExpression, 2> patterns{
        QRegularExpression(QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2}) (\d{1,2}):(\d{1,2}):(\d{1,2})$)")),
        QRegularExpression(
            QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2}) (\d{1,2}):(\d{1,2}):(\d{1,2})\.(\d{1,6})$)")),
    };
    for (const QRegularExpression &pattern : patterns) {
        const auto m = pattern.match(text);
        if (!m.hasMatch())
            continue;
        // A match ends the search even when its fields form no real date; the result is then
        // empty.
        return make_utc(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                        m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7), 0);
    }
    return std::nullopt;
}

// The day in the local time zone with the process's month names.
QString local_month_day(const QDateTime &when_utc)
{
    const std::time_t seconds = static_cast<std::time_t>(when_utc.toSecsSinceEpoch());
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr)
        return {};
    char buffer[64] = {};
    // strftime writes in the process locale's encoding, hence the conversion from local 8-bit
    // below. The day has two digits and the year is not shown, as in "Mar 05".
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%b %d", &local);
    return QString::fromLocal8Bit(buffer, static_cast<qsizetype>(length));
}

QVariantMap count_of(qint64 count)
{
    return {{QStringLiteral("count"), QString::number(count)}};
}

// --- path compaction -----------------------------------------------------

using CodePoints = QList<uint>;

// Works on whole code points, so a cut cannot split a surrogate pair as slicing the QString could.
QString text_of(const CodePoints &points, qsizetype from, qsizetype count)
{
    const CodePoints part = points.mid(from, count);
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(part.constData()), part.size());
}

qsizetype length_of(const QString &text) { return text.toUcs4().size(); }

// For "/srv/data/docs/a.txt" these are "/", "docs" and "a.txt". The head is empty for a relative
// path, the parent when there are fewer than two components.
struct PathParts
{
    QString head;
    QString parent;
    QString name;
};

// Outside the Windows profile a backslash is an ordinary character of a file name and must not
// split it.
bool is_separator(QChar c, bool windows)
{
    return c == QLatin1Char('/') || (windows && c == QLatin1Char('\\'));
}

// The server and share of a network path, or a drive letter with colon.
QString windows_drive(const QString &text)
{
    // "\\srv\share\dir" yields "\\srv\share". A third leading separator rules this form out, and a
    // missing server end or an empty share gives no drive, so split_path falls back to a plain
    // root.
    if (text.size() >= 3 && is_separator(text[0], true) && is_separator(text[1], true) &&
        !is_separator(text[2], true)) {
        qsizetype server_end = 2;
        while (server_end < text.size() && !is_separator(text[server_end], true))
            ++server_end;
        if (server_end >= text.size())
            return {};
        qsizetype share_end = server_end + 1;
        while (share_end < text.size() && !is_separator(text[share_end], true))
            ++share_end;
        return share_end == server_end + 1 ? QString() : text.left(share_end);
    }
    if (text.size() >= 2 && text[1] == QLatin1Char(':'))
        return text.left(2);
    return {};
}

PathParts split_path(const QString &text)
{
    const bool windows = platform::is_windows_profile();
    PathParts parts;
    QString rest = text;
    if (windows) {
        parts.head = windows_drive(text);
        rest = text.mid(parts.head.size());
        // Only a path without a drive gets a root as its head. With a drive the head stays "C:",
        // and _compact_path adds the separator after it.
        if (parts.head.isEmpty() && !rest.isEmpty() && is_separator(rest[0], true))
            parts.head = QStringLiteral("\\");
    } else if (rest.startsWith(QLatin1Char('/'))) {
        // Two leading slashes keep their own meaning on POSIX; more fold to one.
        const bool double_root = rest.startsWith(QStringLiteral("//")) && !rest.startsWith(QStringLiteral("///"));
        parts.head = double_root ? QStringLiteral("//") : QStringLiteral("/");
    }
    QStringList components;
    QString current;
    for (const QChar c : rest) {
        // Empty and "." components are dropped, so "/a//./b" yields a and b; ".." is kept as
        // written, since nothing is resolved against the disk.
        if (is_separator(c, windows)) {
            if (!current.isEmpty() && current != QLatin1String("."))
                components.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last component has no separator after it to close it in the loop. After a trailing
    // separator current is empty, so "/a/b/" still has the name b.
    if (!current.isEmpty() && current != QLatin1String("."))
        components.append(current);
    if (!components.isEmpty())
        parts.name = components.last();
    if (components.size() >= 2)
        parts.parent = components.at(components.size() - 2);
    return parts;
}

// Expects more points than max_len, which _compact_path has checked. The tail favours the name but
// leaves room for the start: with max_len 56, a name of 30 gives tail 30 and head 23, a name of
// 100 gives tail 42 and head 11, both 56 with the dots. From a max_len of 23 up the result is
// exactly max_len long.
QString cut_middle(const CodePoints &points, qsizetype name_length, int max_len)
{
    const qsizetype tail = std::max<qsizetype>(14, std::min<qsizetype>(name_length, max_len - 14));
    const qsizetype head = std::max<qsizetype>(6, max_len - tail - 3);
    return text_of(points, 0, head) + QStringLiteral("...") + text_of(points, points.size() - tail, tail);
}

// --- card styles ---------------------------------------------------------

CardStyleSpec style(QColor fill, QColor fill_hover, QColor border, QColor border_hover, const char *strip,
                    const char *icon_name, const char *icon_fg, const char *icon_bg, const char *icon_bd)
{
    // The values are matched to the fields of CardStyleSpec by position. Several neighbours share
    // a type, so a changed order there would still compile and swap colours silently.
    return {fill,
            fill_hover,
            border,
            border_hover,
            QColor(QString::fromLatin1(strip)),
            QString::fromLatin1(icon_name),
            QString::fromLatin1(icon_fg),
            QString::fromLatin1(icon_bg),
            QString::fromLatin1(icon_bd)};
}

CardStyleSpec amber_style()
{
    // The braces hold red, green, blue and an alpha out of 255. Hovering keeps the fill's hue and
    // raises its alpha, here from 24 to 36.
    return style({245, 158, 11, 24}, {245, 158, 11, 36}, {245, 158, 11, 92}, {251, 191, 36, 130}, "#F59E0B",
                 "alert_triangle", "#FBBF24", "rgba(245, 158, 11, 0.18)", "rgba(251, 191, 36, 0.30)");
}

CardStyleSpec violet_style()
{
    return style({139, 92, 246, 26}, {139, 92, 246, 38}, {167, 139, 250, 95}, {196, 181, 253, 135}, "#A78BFA",
                 "help_circle", "#C4B5FD", "rgba(139, 92, 246, 0.20)", "rgba(167, 139, 250, 0.32)");
}

CardStyleSpec slate_style()
{
    return style({255, 255, 255, 10}, {255, 255, 255, 16}, {255, 255, 255, 22}, {255, 255, 255, 36}, "#64748B",
                 "check_circle", "#94A3B8", "rgba(148, 163, 184, 0.14)", "rgba(148, 163, 184, 0.22)");
}

CardStyleSpec green_style()
{
    return style({255, 255, 255, 12}, {255, 255, 255, 19}, {52, 211, 153, 64}, {52, 211, 153, 98}, "#10B981",
                 "check_circle", "#34D399", "rgba(16, 185, 129, 0.18)", "rgba(52, 211, 153, 0.30)");
}

CardStyleSpec blue_style()
{
    // The outline is a faint white at rest and turns blue only on hover; the fills are the same as
    // the green style's.
    return style({255, 255, 255, 12}, {255, 255, 255, 19}, {255, 255, 255, 26}, {96, 165, 250, 72}, "#38BDF8",
                 "info_circle", "#60A5FA", "rgba(59, 130, 246, 0.18)", "rgba(96, 165, 250, 0.28)");
}

// The offer to relink is left out because its open card has a colour of its own; _card_style_spec
// tests it separately.
bool needs_attention_kind(const QString &kind)
{
    return kind == QLatin1String("missing") || kind == QLatin1String("app_uninstalled");
}

// Which form of its word a count takes. Arabic words a count of one, of
// two, of three to ten, of eleven to ninety-nine and of a hundred and more
// apart (دقيقة, دقيقتين, 3 دقائق, 11 دقيقة, 100 دقيقة; a hundred and one
// and two are of the last kind); each form has a key of its own, and a
// language that says every count alike gives the keys one text.
enum class CountForm { one, two, few, many, other };

CountForm count_form(qint64 count)
{
    if (count == 1)
        return CountForm::one;
    if (count == 2)
        return CountForm::two;
    // One and two were tested on the whole count, the other forms go by the last two digits: 103
    // leaves 3 and is few, 111 leaves 11 and is many, while 0, 100 and 102 fall through to other.
    const qint64 rest = count % 100;
    if (rest >= 3 && rest <= 10)
        return CountForm::few;
    if (rest >= 11)
        return CountForm::many;
    return CountForm::other;
}

// Each form names its full key, and the fallback text is the same for all of them. The form other
// leaves the switch for the key without a suffix; hours_ago and days_ago are built the same way.
QString minutes_ago(qint64 count)
{
    switch (count_form(count)) {
    case CountForm::one:
        return core::t(QStringLiteral("sync.time_mins_ago_one"), QStringLiteral("{count}m ago"), count_of(count));
    case CountForm::two:
        return core::t(QStringLiteral("sync.time_mins_ago_two"), QStringLiteral("{count}m ago"), count_of(count));
    case CountForm::few:
        return core::t(QStringLiteral("sync.time_mins_ago_few"), QStringLiteral("{count}m ago"), count_of(count));
    case CountForm::many:
        return core::t(QStringLiteral("sync.time_mins_ago_many"), QStringLiteral("{count}m ago"), count_of(count));
    case CountForm::other:
        break;
    }
    return core::t(QStringLiteral("sync.time_mins_ago"), QStringLiteral("{count}m ago"), count_of(count));
}

QString hours_ago(qint64 count)
{
    switch (count_form(count)) {
    case CountForm::one:
        return core::t(QStringLiteral("sync.time_hours_ago_one"), QStringLiteral("{count}h ago"), count_of(count));
    case CountForm::two:
        return core::t(QStringLiteral("sync.time_hours_ago_two"), QStringLiteral("{count}h ago"), count_of(count));
    case CountForm::few:
        return core::t(QStringLiteral("sync.time_hours_ago_few"), QStringLiteral("{count}h ago"), count_of(count));
    case CountForm::many:
        return core::t(QStringLiteral("sync.time_hours_ago_many"), QStringLiteral("{count}h ago"), count_of(count));
    case CountForm::other:
        break;
    }
    return core::t(QStringLiteral("sync.time_hours_ago"), QStringLiteral("{count}h ago"), count_of(count));
}

QString days_ago(qint64 count)
{
    switch (count_form(count)) {
    case CountForm::one:
        return core::t(QStringLiteral("sync.time_days_ago_one"), QStringLiteral("{count}d ago"), count_of(count));
    case CountForm::two:
        return core::t(QStringLiteral("sync.time_days_ago_two"), QStringLiteral("{count}d ago"), count_of(count));
    case CountForm::few:
        return core::t(QStringLiteral("sync.time_days_ago_few"), QStringLiteral("{count}d ago"), count_of(count));
    case CountForm::many:
        return core::t(QStringLiteral("sync.time_days_ago_many"), QStringLiteral("{count}d ago"), count_of(count));
    case CountForm::other:
        break;
    }
    return core::t(QStringLiteral("sync.time_days_ago"), QStringLiteral("{count}d ago"), count_of(count));
}

} // namespace

QString _format_relative_time(const std::optional<QString> &created_at, const QDateTime &now_utc)
{
    const QString text = created_at.value_or(QString()).trimmed();
    if (text.isEmpty())
        return {};
    // The ISO pattern knows only numeric offsets, so a capital Z is rewritten first. The change is
    // made on a copy; the fallback parser gets the text as stored.
    std::optional<QDateTime> when = parse_iso(QString(text).replace(QLatin1Char('Z'), QStringLiteral("+00:00")));
    if (!when)
        when = parse_fallback(text);
    if (!when)
        return {};
    // A time in the future, as from a clock set back, counts as zero elapsed and reads as "Just
    // now".
    const double elapsed = std::max(0.0, static_cast<double>(when->msecsTo(now_utc)) / 1000.0);
    if (elapsed < 60)
        return core::t(QStringLiteral("sync.time_just_now"), QStringLiteral("Just now"));
    // Each unit is cut down, not rounded: 119 seconds is 1 minute, and 3599 seconds is still 59
    // minutes.
    const auto minutes = static_cast<qint64>(elapsed / 60);
    if (minutes < 60)
        return minutes_ago(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return hours_ago(hours);
    // Days are blocks of 24 elapsed hours, not calendar days: 20 hours stays "20h ago" even across
    // midnight, and 47 hours is still "Yesterday".
    const qint64 days = hours / 24;
    if (days == 1)
        return core::t(QStringLiteral("sync.time_yesterday"), QStringLiteral("Yesterday"));
    if (days < 7)
        return days_ago(days);
    return local_month_day(*when);
}

QString _format_relative_time(const std::optional<QString> &created_at)
{
    return _format_relative_time(created_at, QDateTime::currentDateTimeUtc());
}

QString _compact_path(const std::optional<QString> &path_str, int max_len)
{
    const QString text = path_str.value_or(QString()).trimmed();
    // Lengths are compared in code points here and below, so a character outside the basic plane
    // counts once.
    const CodePoints points = text.toUcs4();
    if (text.isEmpty() || points.size() <= max_len)
        return text;
    const PathParts parts = split_path(text);
    // The separator follows the path's own writing, not the profile, so "C:/docs" keeps its
    // forward slashes.
    const QString sep = text.contains(QLatin1Char('\\')) ? QStringLiteral("\\") : QStringLiteral("/");
    const qsizetype name_length = length_of(parts.name);
    // The short form adds at most six characters, three dots and up to three separators, so 7
    // leaves one spare. A head "C:", parent "reports" and name "q1.xlsx" need 2 + 7 + 7 + 7 = 23
    // and give "C:\...\reports\q1.xlsx".
    if (!parts.head.isEmpty() && !parts.parent.isEmpty() &&
        length_of(parts.head) + length_of(parts.parent) + name_length + 7 <= max_len) {
        // A root such as "/" already ends in its separator; adding another would give "//...".
        const bool head_has_sep = parts.head.endsWith(QLatin1Char('/')) || parts.head.endsWith(QLatin1Char('\\'));
        return parts.head + (head_has_sep ? QString() : sep) + QStringLiteral("...") + sep + parts.parent + sep +
               parts.name;
    }
    // Relative paths, paths with a single component and those whose parts are too long end here.
    return cut_middle(points, name_length, max_len);
}

// Goes by position alone and never sees the label, so reordering the actions of a kind calls for
// the same change here.
ButtonRole _classify_action(const QString &kind, int idx)
{
    const QString primary = QStringLiteral("primary");
    const QString danger = QStringLiteral("danger");
    const QString secondary = QStringLiteral("secondary");
    if (kind == QLatin1String("missing")) {
        static const std::array<bool, 3> closes{true, false, true};
        // The range test comes before the cast, since a negative index would turn into a huge one.
        // Positions past the third are secondary and close.
        return {idx == 0 ? primary : idx == 1 ? danger : secondary, idx >= 0 && idx < 3 ? closes[static_cast<size_t>(idx)] : true};
    }
    if (kind == QLatin1String("app_uninstalled")) {
        if (idx == 0)
            return {danger, false};
        if (idx == 1)
            return {primary, true};
        // The third action is the one secondary action of this kind that leaves the popover open.
        return {secondary, idx != 2};
    }
    if (kind == QLatin1String("relink_offer"))
        return {idx == 0 ? primary : secondary, false};
    if (kind == QLatin1String("renamed") || kind == QLatin1String("moved") || kind == QLatin1String("app_retargeted")) {
        if (idx == 0)
            return {primary, true};
        // The second action closes for a moved item, but not for a renamed or retargeted one.
        return {secondary, idx == 1 && kind == QLatin1String("moved")};
    }
    if (kind == QLatin1String("app_auto_removed"))
        return {idx == 0 ? primary : secondary, idx != 0};
    if (kind == QLatin1String("reconcile_summary"))
        return {primary, true};
    // Kinds not listed above still get a usable button.
    return {secondary, true};
}

// The tests run from open to settled: "missing" is amber while open and slate once resolved. For
// kinds outside these groups the resolved state changes nothing, so "restored" is green and
// "renamed" blue either way.
CardStyleSpec _card_style_spec(const QString &kind, bool is_resolved)
{
    const bool offer = kind == QLatin1String("relink_offer");
    if (!is_resolved && needs_attention_kind(kind))
        return amber_style();
    if (!is_resolved && offer)
        return violet_style();
    if (is_resolved && (offer || needs_attention_kind(kind)))
        return slate_style();
    if (kind == QLatin1String("restored"))
        return green_style();
    return blue_style();
}

} // namespace kestrune::ui::desktop
