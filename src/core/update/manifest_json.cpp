#include "core/update/manifest_json.h"

#include "core/update/update_config.h"

#include <QHash>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace kestrune::core {

JsonValue JsonValue::boolean(bool value)
{
    JsonValue v;
    v.m_value = value;
    return v;
}

JsonValue JsonValue::integer(QString digits)
{
    JsonValue v;
    if (digits == u"-0")
        digits = QStringLiteral("0");
    v.m_value = IntegerDigits{std::move(digits)};
    return v;
}

JsonValue JsonValue::number(double value)
{
    JsonValue v;
    v.m_value = value;
    return v;
}

JsonValue JsonValue::string(QString text)
{
    JsonValue v;
    v.m_value = std::move(text);
    return v;
}

JsonValue JsonValue::array(Array items)
{
    JsonValue v;
    v.m_value = std::move(items);
    return v;
}

JsonValue JsonValue::object(Object members)
{
    JsonValue v;
    v.m_value = std::move(members);
    return v;
}

const JsonValue *JsonValue::find(QStringView name) const
{
    if (!is_object())
        return nullptr;
    for (const Member &member : members()) {
        if (member.first == name)
            return &member.second;
    }
    return nullptr;
}

namespace {

[[noreturn]] void refuse_utf8(qsizetype position)
{
    throw InvalidUpdateError(
        QStringLiteral("The update manifest is not valid UTF-8 (at byte %1).").arg(position));
}

} // namespace

QString decode_strict_utf8(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            text.append(QChar(lead));
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        char32_t lowest = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F, lowest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F, lowest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07, lowest = 0x10000;
        } else {
            refuse_utf8(i);
        }
        if (size - i < length)
            refuse_utf8(i);
        for (int k = 1; k < length; ++k) {
            const unsigned char next = data[i + k];
            if ((next & 0xC0) != 0x80)
                refuse_utf8(i);
            code = (code << 6) | (next & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            refuse_utf8(i);
        if (code >= 0x10000) {
            text.append(QChar::highSurrogate(code));
            text.append(QChar::lowSurrogate(code));
        } else {
            text.append(QChar(char16_t(code)));
        }
        i += length;
    }
    return text;
}

namespace {

// Deeper documents are refused rather than risking the stack; no genuine
// manifest comes anywhere near.
constexpr int kMaxNesting = 512;

class ManifestJsonReader
{
public:
    explicit ManifestJsonReader(QStringView text) : m_text(text) {}

    JsonValue document()
    {
        skip_space();
        JsonValue value = read_value(0);
        skip_space();
        if (m_pos != m_text.size())
            fail("Extra data");
        return value;
    }

private:
    [[noreturn]] void fail(const char *what) const
    {
        qsizetype line = 1;
        qsizetype lineStart = 0;
        for (qsizetype i = 0; i < m_pos && i < m_text.size(); ++i) {
            if (m_text[i] == u'\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        throw InvalidUpdateError(QStringLiteral("Invalid JSON in update manifest: %1 at line %2 column %3 (char %4).")
                                     .arg(QLatin1String(what))
                                     .arg(line)
                                     .arg(m_pos - lineStart + 1)
                                     .arg(m_pos));
    }

    bool at_end() const { return m_pos >= m_text.size(); }
    char16_t peek() const { return at_end() ? u'\0' : m_text[m_pos].unicode(); }

    void skip_space()
    {
        while (!at_end()) {
            const char16_t c = peek();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                return;
            ++m_pos;
        }
    }

    bool take_word(QStringView word)
    {
        if (m_text.mid(m_pos).startsWith(word)) {
            m_pos += word.size();
            return true;
        }
        return false;
    }

    JsonValue read_value(int depth)
    {
        if (depth > kMaxNesting)
            fail("Nesting too deep");
        const char16_t c = peek();
        if (c == u'{')
            return read_object(depth + 1);
        if (c == u'[')
            return read_array(depth + 1);
        if (c == u'"')
            return JsonValue::string(read_string());
        if (take_word(u"null"))
            return {};
        if (take_word(u"true"))
            return JsonValue::boolean(true);
        if (take_word(u"false"))
            return JsonValue::boolean(false);
        if (take_word(u"NaN"))
            return JsonValue::number(std::numeric_limits<double>::quiet_NaN());
        if (take_word(u"Infinity"))
            return JsonValue::number(std::numeric_limits<double>::infinity());
        if (take_word(u"-Infinity"))
            return JsonValue::number(-std::numeric_limits<double>::infinity());
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return read_number();
        fail("Expecting value");
    }

    JsonValue read_object(int depth)
    {
        ++m_pos; // {
        JsonValue::Object members;
        QHash<QString, qsizetype> index;
        skip_space();
        if (peek() == u'}') {
            ++m_pos;
            return JsonValue::object(std::move(members));
        }
        for (;;) {
            if (peek() != u'"')
                fail("Expecting property name enclosed in double quotes");
            QString name = read_string();
            skip_space();
            if (peek() != u':')
                fail("Expecting ':' delimiter");
            ++m_pos;
            skip_space();
            JsonValue value = read_value(depth);
            // The later value counts; the name keeps its first place.
            const auto found = index.constFind(name);
            if (found != index.constEnd()) {
                members[size_t(*found)].second = std::move(value);
            } else {
                index.insert(name, qsizetype(members.size()));
                members.emplace_back(std::move(name), std::move(value));
            }
            skip_space();
            if (peek() == u'}') {
                ++m_pos;
                return JsonValue::object(std::move(members));
            }
            if (peek() != u',')
                fail("Expecting ',' delimiter");
            ++m_pos;
            skip_space();
        }
    }

    JsonValue read_array(int depth)
    {
        ++m_pos; // [
        JsonValue::Array items;
        skip_space();
        if (peek() == u']') {
            ++m_pos;
            return JsonValue::array(std::move(items));
        }
        for (;;) {
            skip_space();
            items.push_back(read_value(depth));
            skip_space();
            if (peek() == u']') {
                ++m_pos;
                return JsonValue::array(std::move(items));
            }
            if (peek() != u',')
                fail("Expecting ',' delimiter");
            ++m_pos;
        }
    }

    int hex_digit(char16_t c) const
    {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        return -1;
    }

    QString read_string()
    {
        ++m_pos; // opening quote
        QString out;
        for (;;) {
            if (at_end())
                fail("Unterminated string");
            const char16_t c = m_text[m_pos].unicode();
            if (c == u'"') {
                ++m_pos;
                return out;
            }
            if (c < 0x20)
                fail("Invalid control character");
            if (c != u'\\') {
                out.append(QChar(c));
                ++m_pos;
                continue;
            }
            ++m_pos;
            out.append(read_escape());
        }
    }

    QChar read_escape()
    {
        if (at_end())
            fail("Unterminated string");
        const char16_t c = m_text[m_pos++].unicode();
        switch (c) {
        case u'"': return u'"';
        case u'\\': return u'\\';
        case u'/': return u'/';
        case u'b': return u'\b';
        case u'f': return u'\f';
        case u'n': return u'\n';
        case u'r': return u'\r';
        case u't': return u'\t';
        case u'u': break;
        default: --m_pos; fail("Invalid \\escape");
        }
        // A surrogate written as an escape stays one UTF-16 unit, so a
        // pair joins by itself and a lone half survives.
        int code = 0;
        for (int k = 0; k < 4; ++k) {
            const int digit = at_end() ? -1 : hex_digit(m_text[m_pos].unicode());
            if (digit < 0)
                fail("Invalid \\uXXXX escape");
            code = code * 16 + digit;
            ++m_pos;
        }
        return QChar(char16_t(code));
    }

    bool take_digits()
    {
        const qsizetype start = m_pos;
        while (!at_end() && peek() >= u'0' && peek() <= u'9')
            ++m_pos;
        return m_pos > start;
    }

    JsonValue read_number()
    {
        const qsizetype start = m_pos;
        if (peek() == u'-')
            ++m_pos;
        if (peek() == u'0') {
            ++m_pos;
        } else if (!take_digits()) {
            m_pos = start;
            fail("Expecting value");
        }
        bool integral = true;
        if (peek() == u'.' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] >= u'0' && m_text[m_pos + 1] <= u'9') {
            ++m_pos;
            take_digits();
            integral = false;
        }
        if (peek() == u'e' || peek() == u'E') {
            const qsizetype mark = m_pos;
            ++m_pos;
            if (peek() == u'+' || peek() == u'-')
                ++m_pos;
            if (take_digits())
                integral = false;
            else
                m_pos = mark; // not an exponent; what follows is extra data
        }
        const QString written = m_text.mid(start, m_pos - start).toString();
        if (integral)
            return JsonValue::integer(written);
        return JsonValue::number(to_double(written));
    }

    static double to_double(const QString &written)
    {
        const std::string ascii = written.toStdString();
        double value = 0;
        const auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
        if (result.ec != std::errc::result_out_of_range)
            return value;
        // Too large a magnitude reads as an infinity, too small as zero,
        // each with its sign.
        const bool negative = ascii.front() == '-';
        const bool overflow = decimal_magnitude(ascii) > 0;
        const double magnitude = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        return negative ? -magnitude : magnitude;
    }

    // The position of the first significant digit relative to the point,
    // plus the exponent: positive for values of 1 and above.
    static long long decimal_magnitude(const std::string &ascii)
    {
        const auto ePos = ascii.find_first_of("eE");
        const std::string mantissa = ascii.substr(0, ePos);
        long long exponent = 0;
        if (ePos != std::string::npos) {
            const std::string e = ascii.substr(ePos + 1);
            const char *first = e.data() + (e[0] == '+' ? 1 : 0);
            if (std::from_chars(first, e.data() + e.size(), exponent).ec == std::errc::result_out_of_range)
                exponent = e[0] == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
        }
        const std::string unsigned_mantissa = mantissa.substr(mantissa[0] == '-' ? 1 : 0);
        const auto point = unsigned_mantissa.find('.');
        const std::string whole = unsigned_mantissa.substr(0, point);
        const std::string fraction = point == std::string::npos ? std::string() : unsigned_mantissa.substr(point + 1);
        long long position = 0;
        if (const auto firstNonZero = whole.find_first_not_of('0'); firstNonZero != std::string::npos) {
            position = static_cast<long long>(whole.size() - firstNonZero);
        } else if (const auto nz = fraction.find_first_not_of('0'); nz != std::string::npos) {
            position = -static_cast<long long>(nz);
        }
        return position + exponent;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

JsonValue parse_manifest_json(QStringView text)
{
    return ManifestJsonReader(text).document();
}

} // namespace kestrune::core
