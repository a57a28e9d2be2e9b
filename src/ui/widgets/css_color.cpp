/*
 * Turns a colour text into a QColor, or into nothing when it gives no colour to paint. The text is
 * stripped, the words none and transparent are turned away, the rgb and rgba forms are parsed
 * here, and whatever remains goes to QColor's own parser. A text in function form with a channel
 * out of range ends there and is not passed on.
 */
#include "ui/widgets/css_color.h"

#include "base/textnum.h"

#include <QRegularExpression>
#include <QString>

#include <cmath>

namespace kestrune::ui {

namespace {

const QRegularExpression &function_form()
{
    // Numbers may carry a sign or a fraction; the range test below rejects
    // what no colour can hold, so the pattern itself stays permissive.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*rgba?\(\s*([-+]?(?:\d+\.?\d*|\.\d+))\s*,\s*([-+]?(?:\d+\.?\d*|\.\d+))\s*,)"
        R"(\s*([-+]?(?:\d+\.?\d*|\.\d+))\s*(?:,\s*([-+]?(?:\d+\.?\d*|\.\d+))\s*)?\)\s*$)"));
    return pattern;
}

std::optional<QColor> from_function(const QRegularExpressionMatch &match)
{
    int channels[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const double value = match.captured(i + 1).toDouble();
        // Cutting comes before the range test, so 255.9 counts as 255 and -0.5 as 0, while 256 is
        // refused.
        const double cut = std::trunc(value);
        if (cut < 0.0 || cut > 255.0)
            return std::nullopt;
        channels[i] = static_cast<int>(cut);
    }
    int alpha = 255;
    if (match.hasCaptured(4)) {
        const double raw = match.captured(4).toDouble();
        // Up to 1 the alpha is a fraction, above it a value out of 255: 0.5 becomes 127.5 and
        // rounds to 128, 1 is opaque, and 128 stays 128.
        const double scaled = raw <= 1.0 ? raw * 255.0 : raw;
        const long long rounded = textnum::round_half_even_to_int(scaled);
        if (rounded < 0 || rounded > 255)
            return std::nullopt;
        alpha = static_cast<int>(rounded);
    }
    return QColor(channels[0], channels[1], channels[2], alpha);
}

} // namespace

std::optional<QColor> css_color(const QString &value)
{
    const QString text = textnum::strip(value);
    if (text.isEmpty())
        return std::nullopt;
    const QString lowered = text.toLower();
    if (lowered == u"none" || lowered == u"transparent")
        return std::nullopt;

    const QRegularExpressionMatch match = function_form().match(text);
    if (match.hasMatch())
        return from_function(match);

    const QColor color = QColor::fromString(text);
    if (!color.isValid())
        return std::nullopt;
    return color;
}

std::optional<QColor> css_color(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    return css_color(*value);
}

} // namespace kestrune::ui
