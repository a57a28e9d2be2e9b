// Applies the theme transforms to colours where the interface writes them
// down: inside style sheets, in single colour texts and in QColor values.

#include "ui/styles/palette.h"

#include "base/textnum.h"
#include "ui/styles/palette_engine.h"

#include <QColor>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace kestrune::ui::styles {

namespace {

// A "#" not following a word character or another "#", then six or three
// hex digits ending at a word boundary: "#1E1E24CC" and "QFrame#abc" are not
// colours, so colours with an alpha byte and object names are never touched.
const QLatin1StringView HEX_PATTERN(R"((?<![\w#])#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{3})\b)");

// rgb()/rgba() with three decimal components and an optional alpha part
// (group 5, comma and spacing included).
const QLatin1StringView FUNC_PATTERN(
    R"(\b(rgba?)\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*(,\s*[\d.]+%?\s*)?\))");

// One property value with its colon, up to the next ";", "{" or "}".
const QLatin1StringView VALUE_PATTERN(R"(:[^;{}]*)");

constexpr int FUNC_NAME = 1;
constexpr int FUNC_ALPHA = 5;
constexpr int HEX_DIGITS = 6; // the hex alternative's group inside ANY

struct Patterns
{
    QRegularExpression any;
    QRegularExpression value;
};

const Patterns &patterns()
{
    static const Patterns built = [] {
        // The functional form is tried first at each position.
        Patterns p{QRegularExpression(FUNC_PATTERN + QLatin1Char('|') + HEX_PATTERN,
                       QRegularExpression::CaseInsensitiveOption),
            QRegularExpression(VALUE_PATTERN)};
        p.any.optimize();
        p.value.optimize();
        return p;
    }();
    return built;
}

// A rounded, finite double as integer text (values beyond 64 bits included).
QString integer_text(double rounded)
{
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", rounded);
    return QString::fromLatin1(buffer);
}

QString rgba_text(const MappedColor &c, const QString &alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.r).arg(c.g).arg(c.b).arg(alpha);
}

QString hex_replacement(const QRegularExpressionMatch &m, engine::Transform transform)
{
    QString digits = m.captured(HEX_DIGITS);
    if (digits.size() == 3) {
        const QChar wide[6] = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
        digits = QString(wide, 6);
    }
    const Rgb rgb{digits.mid(0, 2).toInt(nullptr, 16), digits.mid(2, 2).toInt(nullptr, 16),
        digits.mid(4, 2).toInt(nullptr, 16)};
    const MappedColor mapped = engine::map_with(transform, rgb);
    if (mapped.alpha < 1.0)
        return rgba_text(mapped, integer_text(textnum::round_half_even(mapped.alpha * 255)));
    if (Rgb{mapped.r, mapped.g, mapped.b} == rgb)
        return m.captured(0);
    return QString::asprintf("#%02X%02X%02X", mapped.r, mapped.g, mapped.b);
}

std::optional<int> component(const QRegularExpressionMatch &m, int group)
{
    bool ok = false;
    const int value = m.capturedView(group).toInt(&ok, 10);
    if (!ok || value > 255)
        return std::nullopt;
    return value;
}

QString func_replacement(const QRegularExpressionMatch &m, engine::Transform transform)
{
    const std::optional<int> r = component(m, 2);
    const std::optional<int> g = component(m, 3);
    const std::optional<int> b = component(m, 4);
    if (!r || !g || !b)
        return m.captured(0);
    const MappedColor mapped = engine::map_with(transform, {*r, *g, *b});
    if (Rgb{mapped.r, mapped.g, mapped.b} == Rgb{*r, *g, *b} && mapped.alpha == 1.0)
        return m.captured(0);

    if (mapped.alpha < 1.0) {
        double base = 1.0;
        if (m.hasCaptured(FUNC_ALPHA)) {
            // The captured part starts with the comma and its spacing.
            const std::optional<double> own = _css_alpha(m.capturedView(FUNC_ALPHA).mid(1));
            // A malformed alpha ("." or "1.2.3") leaves the colour as written
            // rather than failing the whole sheet.
            if (!own)
                return m.captured(0);
            base = *own;
        }
        const double scaled = textnum::round_half_even(base * mapped.alpha * 255);
        if (!std::isfinite(scaled))
            return m.captured(0);
        return rgba_text(mapped, integer_text(scaled));
    }

    QString out = m.captured(FUNC_NAME);
    out += QStringLiteral("(%1, %2, %3").arg(mapped.r).arg(mapped.g).arg(mapped.b);
    out += m.capturedView(FUNC_ALPHA);
    out += QLatin1Char(')');
    return out;
}

QString sub_colors(QStringView text, engine::Transform transform)
{
    QString out;
    out.reserve(text.size() + 16);
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = patterns().any.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(copied, m.capturedStart(0) - copied);
        out += m.hasCaptured(FUNC_NAME) ? func_replacement(m, transform) : hex_replacement(m, transform);
        copied = m.capturedEnd(0);
    }
    out += text.mid(copied);
    return out;
}

// Only values holding a "#" or an "rgb" can hold a colour; the rest are
// copied without running the colour pattern over them.
bool may_hold_colour(QStringView value)
{
    return value.contains(QLatin1Char('#')) || value.contains(QLatin1StringView("rgb"), Qt::CaseInsensitive);
}

QAnyStringView theme_or_active(QAnyStringView theme, QString &activeHolder)
{
    if (!theme.isEmpty())
        return theme;
    activeHolder = active_theme();
    return activeHolder;
}

} // namespace

std::optional<double> _css_alpha(QStringView text)
{
    const QString trimmed = textnum::strip(text);
    if (trimmed.endsWith(QLatin1Char('%'))) {
        const std::optional<double> percent = textnum::parse_float(QStringView(trimmed).chopped(1));
        if (!percent)
            return std::nullopt;
        return *percent / 100.0;
    }
    const std::optional<double> value = textnum::parse_float(trimmed);
    if (!value)
        return std::nullopt;
    // Fractions are written with a point; whole numbers above one are bytes.
    if (trimmed.contains(QLatin1Char('.')) || *value <= 1.0)
        return value;
    return *value / 255.0;
}

QString _sub_colors(QStringView text, QAnyStringView theme)
{
    return sub_colors(text, engine::transform_of(theme));
}

QString theme_qss(const QString &qss, QAnyStringView theme)
{
    if (qss.isEmpty())
        return qss;
    QString activeHolder;
    const engine::Transform transform = engine::transform_of(theme_or_active(theme, activeHolder));
    if (transform == engine::Transform::none)
        return qss;

    QString out;
    out.reserve(qss.size() + qss.size() / 8);
    qsizetype copied = 0;
    QRegularExpressionMatchIterator it = patterns().value.globalMatch(qss);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QStringView value = m.capturedView(0);
        out += QStringView(qss).mid(copied, m.capturedStart(0) - copied);
        if (value.contains(KEEP_COLOR) || !may_hold_colour(value))
            out += value;
        else
            out += sub_colors(value, transform);
        copied = m.capturedEnd(0);
    }
    out += QStringView(qss).mid(copied);
    return out;
}

std::optional<QString> theme_css(const std::optional<QString> &color, QAnyStringView theme)
{
    if (!color || color->isEmpty())
        return color;
    QString activeHolder;
    const engine::Transform transform = engine::transform_of(theme_or_active(theme, activeHolder));
    if (transform == engine::Transform::none)
        return color;
    return sub_colors(*color, transform);
}

QColor theme_qcolor(const QColor &color, QAnyStringView theme)
{
    const QColor built(color);
    QString activeHolder;
    const engine::Transform transform = engine::transform_of(theme_or_active(theme, activeHolder));
    if (!built.isValid() || transform == engine::Transform::none)
        return built;
    const MappedColor mapped = engine::map_with(transform, {built.red(), built.green(), built.blue()});
    const int alpha = static_cast<int>(textnum::round_half_even_to_int(built.alpha() * mapped.alpha));
    return QColor(mapped.r, mapped.g, mapped.b, alpha);
}

} // namespace kestrune::ui::styles
