#include "core/update/canonical_json.h"

#include "base/textnum.h"
#include "core/update/manifest_json.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrune::core {

namespace {

void append_canonical_string(QByteArray &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"': out.append("\\\""); continue;
        case u'\\': out.append("\\\\"); continue;
        case u'\b': out.append("\\b"); continue;
        case u'\f': out.append("\\f"); continue;
        case u'\n': out.append("\\n"); continue;
        case u'\r': out.append("\\r"); continue;
        case u'\t': out.append("\\t"); continue;
        default: break;
        }
        if (c >= 0x20 && c < 0x7F) {
            out.append(char(c));
            continue;
        }
        // One escape per UTF-16 unit, so a character beyond the basic
        // plane comes out as its two halves.
        const char escape[] = {'\\', 'u', hex[(c >> 12) & 0xF], hex[(c >> 8) & 0xF], hex[(c >> 4) & 0xF], hex[c & 0xF]};
        out.append(escape, sizeof escape);
    }
    out.append('"');
}

void append_canonical_number(QByteArray &out, double value)
{
    if (std::isnan(value))
        out.append("NaN");
    else if (std::isinf(value))
        out.append(value < 0 ? "-Infinity" : "Infinity");
    else
        out.append(textnum::shortest_double(value));
}

void append_canonical(QByteArray &out, const JsonValue &value, QStringView skipped_member);

void append_canonical_object(QByteArray &out, const JsonValue::Object &members, QStringView skipped_member)
{
    std::vector<const JsonValue::Member *> sorted;
    sorted.reserve(members.size());
    for (const JsonValue::Member &member : members) {
        if (skipped_member.isNull() || member.first != skipped_member)
            sorted.push_back(&member);
    }
    std::sort(sorted.begin(), sorted.end(), [](const JsonValue::Member *a, const JsonValue::Member *b) {
        return textnum::code_point_less(a->first, b->first);
    });
    out.append('{');
    bool first = true;
    for (const JsonValue::Member *member : sorted) {
        if (!first)
            out.append(',');
        first = false;
        append_canonical_string(out, member->first);
        out.append(':');
        append_canonical(out, member->second, {});
    }
    out.append('}');
}

void append_canonical(QByteArray &out, const JsonValue &value, QStringView skipped_member)
{
    switch (value.kind()) {
    case JsonValue::Kind::Null: out.append("null"); return;
    case JsonValue::Kind::Bool: out.append(value.as_bool() ? "true" : "false"); return;
    case JsonValue::Kind::Integer: out.append(value.integer_digits().toLatin1()); return;
    case JsonValue::Kind::Number: append_canonical_number(out, value.as_number()); return;
    case JsonValue::Kind::String: append_canonical_string(out, value.text()); return;
    case JsonValue::Kind::Array: {
        out.append('[');
        bool first = true;
        for (const JsonValue &item : value.items()) {
            if (!first)
                out.append(',');
            first = false;
            append_canonical(out, item, {});
        }
        out.append(']');
        return;
    }
    case JsonValue::Kind::Object: append_canonical_object(out, value.members(), skipped_member); return;
    }
}

} // namespace

QByteArray canonical_json(const JsonValue &value)
{
    QByteArray out;
    append_canonical(out, value, {});
    return out;
}

QByteArray canonical_json_without(const JsonValue &value, QStringView skipped_member)
{
    QByteArray out;
    append_canonical(out, value, skipped_member);
    return out;
}

} // namespace kestrune::core
