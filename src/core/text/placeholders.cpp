/*
 * Copies a text from left to right, swapping each named field for its value and giving up on the
 * whole text at the first field or brace it cannot accept. Inserted values are not scanned again,
 * so braces inside a value stay as they are.
 */
#include "core/text/placeholders.h"

#include "base/plain_text.h"

namespace kestrune::core {

namespace {

bool isBareName(QStringView field)
{
    if (field.isEmpty())
        return false;
    // Digits are refused only when nothing else is there: "0" fails, "item1" passes.
    bool allDigits = true;
    for (const QChar c : field) {
        if (c == u'.' || c == u'[' || c == u']' || c == u'!' || c == u':')
            return false;
        allDigits = allDigits && c.isDigit();
    }
    // A number names a positional argument, and there are none.
    return !allDigits;
}

} // namespace

std::optional<QString> fill_placeholders(QStringView text, const QVariantMap &values)
{
    QString out;
    out.reserve(text.size() + 16);
    qsizetype pos = 0;
    while (pos < text.size()) {
        const QChar c = text[pos];
        // Pairs are taken from the left: "{{{name}}}" with name = "x" gives "{", then the field
        // closing at index 7, then "}", so "{x}".
        const bool doubled = pos + 1 < text.size() && text[pos + 1] == c;
        if (c == u'}') {
            if (!doubled)
                return std::nullopt;
            out += c;
            pos += 2;
        } else if (c == u'{') {
            if (doubled) {
                out += c;
                pos += 2;
                continue;
            }
            const qsizetype close = text.indexOf(u'}', pos + 1);
            if (close < 0)
                return std::nullopt;
            const QStringView field = text.sliced(pos + 1, close - pos - 1);
            if (field.contains(u'{') || !isBareName(field))
                return std::nullopt;
            const auto value = values.constFind(field.toString());
            if (value == values.constEnd())
                return std::nullopt;
            out += plain_text(*value);
            pos = close + 1;
        } else {
            out += c;
            ++pos;
        }
    }
    return out;
}

} // namespace kestrune::core
