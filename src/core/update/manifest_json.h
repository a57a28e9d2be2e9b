#pragma once

// The JSON of an update manifest, read the way the update server's signer
// reads it: integers of any size kept apart from other numbers, NaN and the
// infinities accepted, texts as UTF-16 so an escaped lone surrogate
// survives, and a member named twice taking its later value. The signed
// canonical text is rebuilt from these values, so a reader that rounded a
// big integer or dropped the integer/fraction distinction would make a
// genuine manifest fail its signature.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <utility>
#include <variant>
#include <vector>

namespace kestrune::core {

class JsonValue
{
public:
    enum class Kind { Null, Bool, Integer, Number, String, Array, Object };
    using Array = std::vector<JsonValue>;
    using Member = std::pair<QString, JsonValue>;
    // In the order first met; names are unique.
    using Object = std::vector<Member>;

    JsonValue() = default;
    static JsonValue boolean(bool value);
    // Decimal digits with an optional leading "-", as the manifest wrote
    // them ("-0" is kept as "0").
    static JsonValue integer(QString digits);
    static JsonValue number(double value);
    static JsonValue string(QString text);
    static JsonValue array(Array items);
    static JsonValue object(Object members);

    Kind kind() const { return Kind(m_value.index()); }
    bool is_null() const { return kind() == Kind::Null; }
    bool is_string() const { return kind() == Kind::String; }
    bool is_object() const { return kind() == Kind::Object; }
    bool is_array() const { return kind() == Kind::Array; }

    bool as_bool() const { return std::get<bool>(m_value); }
    const QString &integer_digits() const { return std::get<IntegerDigits>(m_value).digits; }
    double as_number() const { return std::get<double>(m_value); }
    const QString &text() const { return std::get<QString>(m_value); }
    const Array &items() const { return std::get<Array>(m_value); }
    const Object &members() const { return std::get<Object>(m_value); }

    // The member's value, or nullptr when this is no object or has no such
    // member.
    const JsonValue *find(QStringView name) const;

private:
    struct IntegerDigits
    {
        QString digits;
    };
    std::variant<std::monostate, bool, IntegerDigits, double, QString, Array, Object> m_value;
};

// The bytes as UTF-8, refusing what a strict decoder refuses (a stray or
// missing continuation byte, an overlong form, an encoded surrogate, a
// code point above U+10FFFF). Throws InvalidUpdateError.
QString decode_strict_utf8(const QByteArray &bytes);

// One JSON value filling the whole text but for white space around it.
// Throws InvalidUpdateError naming the place of the first fault.
JsonValue parse_manifest_json(QStringView text);

} // namespace kestrune::core
