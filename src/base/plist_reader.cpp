/*
 * Turns the bytes of a property list, XML or binary, into a tree of shared, immutable values. The
 * leading bytes choose one of two parsers; both build the same node type and recurse with a depth
 * capped by kMaxPlistDepth. The XML parser moves one stream reader forward, while the binary
 * parser jumps about by object number and so keeps a state and a cached result per object. A
 * failure in a nested value comes back up as a null pointer, so the caller gets a whole tree or
 * nothing.
 */
#include "base/plist_reader.h"

#include "base/textnum.h"

#include <QStringDecoder>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>
#include <vector>

namespace kestrune::core {

namespace {

using Ptr = PlistValue::Ptr;

Ptr makeValue(PlistValue value)
{
    return std::make_shared<const PlistValue>(std::move(value));
}

// ---- XML form -----------------------------------------------------------------

class XmlPlistParser
{
public:
    explicit XmlPlistParser(const QByteArray &bytes) : m_reader(bytes) {}

    Ptr parse()
    {
        if (!nextStartElement())
            return nullptr;
        Ptr root;
        if (m_reader.name() == QLatin1String("plist")) {
            // An empty <plist/> holds no value; a value stands for itself.
            if (nextStartElement())
                root = readValue(1);
            else if (!m_reader.hasError())
                root = makeValue({});
        } else {
            root = readValue(1);
        }
        if (!root)
            return nullptr;
        // The rest of the document must be well-formed too.
        while (!m_reader.atEnd())
            m_reader.readNext();
        return m_reader.hasError() ? nullptr : root;
    }

private:
    // Moves to the next start element of the current level; false at the
    // end of the enclosing element or on an error.
    bool nextStartElement()
    {
        // The token it stopped on stays current in the reader. Stray text between elements also
        // returns false, but without setting the reader's error, so readArray and readDict look at
        // tokenType() as well to tell it from a proper end.
        while (!m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
            case QXmlStreamReader::Invalid:
                return false;
            case QXmlStreamReader::Characters:
                if (!m_reader.isWhitespace())
                    return false;
                break;
            default:
                break;
            }
        }
        return false;
    }

    std::optional<QString> elementText()
    {
        const QString text = m_reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_reader.hasError())
            return std::nullopt;
        return text;
    }

    // Expects the reader on a start element and, on success, leaves it on the matching end
    // element. The loops of readArray and readDict count on that: nextStartElement would otherwise
    // take the child's end for their own.
    Ptr readValue(int depth)
    {
        if (depth > kMaxPlistDepth)
            return nullptr;
        const QStringView name = m_reader.name();
        PlistValue value;
        if (name == QLatin1String("dict"))
            return readDict(depth);
        if (name == QLatin1String("array"))
            return readArray(depth);
        const auto text = elementText();
        if (!text)
            return nullptr;
        if (name == QLatin1String("string")) {
            value.kind = PlistValue::Kind::String;
            value.string = *text;
        } else if (name == QLatin1String("integer")) {
            const auto number = parseInteger(textnum::strip(*text));
            if (!number)
                return nullptr;
            value.kind = PlistValue::Kind::Integer;
            value.integer = *number;
        } else if (name == QLatin1String("real")) {
            const auto number = textnum::parse_float(*text);
            if (!number)
                return nullptr;
            value.kind = PlistValue::Kind::Real;
            value.real = *number;
        } else if (name == QLatin1String("true") || name == QLatin1String("false")) {
            value.kind = PlistValue::Kind::Boolean;
            value.boolean = name == QLatin1String("true");
        } else if (name == QLatin1String("date")) {
            value.kind = PlistValue::Kind::Date;
            value.date = QDateTime::fromString(textnum::strip(*text), Qt::ISODate);
            if (!value.date.isValid())
                return nullptr;
        } else if (name == QLatin1String("data")) {
            value.kind = PlistValue::Kind::Data;
            // fromBase64() by default skips characters outside its alphabet, so line breaks and
            // indentation inside the element do no harm.
            value.data = QByteArray::fromBase64(text->toLatin1());
        } else {
            return nullptr;
        }
        return makeValue(std::move(value));
    }

    static std::optional<qint64> parseInteger(const QString &text)
    {
        if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            bool ok = false;
            // The range is signed 64-bit: "0x1F" gives 31, while "0x8000000000000000" overflows
            // and fails the parse.
            const qint64 number = text.mid(2).toLongLong(&ok, 16);
            return ok ? std::optional<qint64>(number) : std::nullopt;
        }
        const auto number = textnum::parse_int(text);
        if (!number)
            return std::nullopt;
        return qint64(*number);
    }

    Ptr readArray(int depth)
    {
        PlistValue value;
        value.kind = PlistValue::Kind::Array;
        while (nextStartElement()) {
            Ptr item = readValue(depth + 1);
            if (!item)
                return nullptr;
            value.array.append(std::move(item));
        }
        if (m_reader.hasError() || m_reader.tokenType() != QXmlStreamReader::EndElement)
            return nullptr;
        return makeValue(std::move(value));
    }

    Ptr readDict(int depth)
    {
        PlistValue value;
        value.kind = PlistValue::Kind::Dict;
        while (nextStartElement()) {
            if (m_reader.name() != QLatin1String("key"))
                return nullptr;
            const auto key = elementText();
            if (!key || !nextStartElement())
                return nullptr; // a key without a value
            Ptr item = readValue(depth + 1);
            if (!item)
                return nullptr;
            PlistValue keyValue;
            keyValue.kind = PlistValue::Kind::String;
            keyValue.string = *key;
            // Pairs keep document order, and duplicate keys are all kept; value_for decides
            // between them.
            value.dict.append({makeValue(std::move(keyValue)), std::move(item)});
        }
        if (m_reader.hasError() || m_reader.tokenType() != QXmlStreamReader::EndElement)
            return nullptr;
        return makeValue(std::move(value));
    }

    // The one cursor the read methods share. Its current token is part of their contract, so an
    // extra readNext() between them would skip input.
    QXmlStreamReader m_reader;
};

// ---- binary form ----------------------------------------------------------

constexpr qint64 kHeaderSize = 8;
constexpr qint64 kTrailerSize = 32;

class BinaryPlistParser
{
public:
    // Borrows the bytes without copying, so they must stay alive and unchanged while the parser is
    // in use.
    explicit BinaryPlistParser(const QByteArray &bytes)
        : m_data(reinterpret_cast<const quint8 *>(bytes.constData())), m_size(bytes.size())
    {
    }

    Ptr parse()
    {
        // The size test comes first: below 40 bytes the header and trailer cannot both be there,
        // and the trailer position could turn negative.
        if (m_size < kHeaderSize + kTrailerSize || std::memcmp(m_data, "bplist00", 8) != 0)
            return nullptr;
        const qint64 trailer = m_size - kTrailerSize;
        m_offsetSize = m_data[trailer + 6];
        m_refSize = m_data[trailer + 7];
        const quint64 objectCount = readUnsigned(trailer + 8, 8);
        const quint64 topObject = readUnsigned(trailer + 16, 8);
        const quint64 tableOffset = readUnsigned(trailer + 24, 8);
        m_objectsEnd = trailer;
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8)
            return nullptr;
        if (objectCount == 0 || topObject >= objectCount)
            return nullptr;
        if (tableOffset < quint64(kHeaderSize) || tableOffset > quint64(trailer))
            return nullptr;
        // Dividing avoids the overflow that objectCount * m_offsetSize could have. With the
        // trailer at 100, the table at 90 and 2-byte offsets, at most 5 objects pass. The limit
        // also keeps the two vectors below in proportion to the input.
        if (objectCount > (quint64(trailer) - tableOffset) / quint64(m_offsetSize))
            return nullptr; // the offset table would run into the trailer
        m_tableOffset = qint64(tableOffset);
        m_objectCount = qint64(objectCount);
        m_state.assign(size_t(m_objectCount), State::Unread);
        m_cache.assign(size_t(m_objectCount), nullptr);
        return readObject(qint64(topObject), 1);
    }

private:
    // Unread objects are parsed on first use, Reading marks those on the current path of
    // recursion, and Done means that m_cache holds the result.
    enum class State { Unread, Reading, Done };

    // Big-endian: the bytes 01 02 give 258. There is no bounds check here, so callers must have
    // checked the range, and width must not exceed 8 or the leading bytes are shifted out.
    quint64 readUnsigned(qint64 at, int width) const
    {
        quint64 value = 0;
        for (int i = 0; i < width; ++i)
            value = (value << 8) | m_data[at + i];
        return value;
    }

    bool inObjects(qint64 at, qint64 length) const
    {
        // Subtracting instead of adding keeps a huge length from overflowing, and at is compared
        // with the end first so that the difference is not negative. With the end at 100, 4 bytes
        // at 96 fit and 5 do not.
        return at >= kHeaderSize && length >= 0 && at <= m_objectsEnd && length <= m_objectsEnd - at;
    }

    Ptr readObject(qint64 ref, int depth)
    {
        if (ref < 0 || ref >= m_objectCount || depth > kMaxPlistDepth)
            return nullptr;
        switch (m_state[size_t(ref)]) {
        case State::Done:
            // An object referenced from several places is parsed once, and its value is then
            // shared by pointer.
            return m_cache[size_t(ref)];
        case State::Reading:
            return nullptr; // an object that contains itself
        case State::Unread:
            break;
        }
        // Must be set before readAt, which comes back to this method for the children of arrays
        // and dictionaries.
        m_state[size_t(ref)] = State::Reading;
        const qint64 offset = qint64(readUnsigned(m_tableOffset + ref * m_offsetSize, m_offsetSize));
        Ptr value = (offset >= kHeaderSize && offset < m_objectsEnd) ? readAt(offset, depth) : nullptr;
        if (!value)
            return nullptr; // the whole parse fails; the state no longer matters
        m_state[size_t(ref)] = State::Done;
        m_cache[size_t(ref)] = value;
        return value;
    }

    // The count that follows a marker: its low nibble, or an integer object
    // right after it when the nibble is 0xF.
    std::optional<qint64> readCount(qint64 &at, int info)
    {
        // The nibble itself holds counts up to 14. For 5F 10 14, info is 0xF, the marker 10
        // announces one byte, the count is 20, and at moves on by 2 to the first character.
        if (info != 0xF)
            return info;
        if (!inObjects(at, 1))
            return std::nullopt;
        const int marker = m_data[at];
        if ((marker >> 4) != 0x1 || (marker & 0xF) > 3)
            return std::nullopt;
        const int width = 1 << (marker & 0xF);
        if (!inObjects(at + 1, width))
            return std::nullopt;
        const quint64 count = readUnsigned(at + 1, width);
        at += 1 + width;
        // Bounding the count here keeps the callers' multiplications by 2 and by m_refSize within
        // range.
        if (count > quint64(m_objectsEnd))
            return std::nullopt; // more than the data could hold
        return qint64(count);
    }

    // The high nibble of the marker is the type; the low one is a size, a count or, for type 0,
    // the value itself. For 0x23, type 2 and info 3 make an 8-byte real.
    Ptr readAt(qint64 offset, int depth)
    {
        const int marker = m_data[offset];
        const int type = marker >> 4;
        const int info = marker & 0xF;
        qint64 at = offset + 1;
        PlistValue value;
        switch (type) {
        case 0x0:
            if (info == 0x0) {
                value.kind = PlistValue::Kind::Null;
            } else if (info == 0x8 || info == 0x9) {
                value.kind = PlistValue::Kind::Boolean;
                value.boolean = info == 0x9;
            } else {
                return nullptr;
            }
            break;
        case 0x1: {
            if (!readInteger(at, info, value.integer))
                return nullptr;
            value.kind = PlistValue::Kind::Integer;
            break;
        }
        case 0x2:
        case 0x3: {
            // A real may take 4 or 8 bytes, a date only 8; a width of 0 stands for any other size
            // and is refused.
            const int width = type == 0x3 ? (info == 0x3 ? 8 : 0) : (info == 2 ? 4 : info == 3 ? 8 : 0);
            if (width == 0 || !inObjects(at, width))
                return nullptr;
            const double number = readFloat(at, width);
            if (type == 0x2) {
                value.kind = PlistValue::Kind::Real;
                value.real = number;
            } else {
                // Seconds since 2001-01-01 00:00:00 UTC.
                value.kind = PlistValue::Kind::Date;
                // Converting NaN, infinity or an out-of-range number to qint64 is undefined, so
                // those are refused first; 1.0e12 seconds is 1.0e15 milliseconds, well within 64
                // bits.
                if (!std::isfinite(number) || std::abs(number) > 1.0e12)
                    return nullptr;
                value.date = QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc())
                                 .addMSecs(qint64(number * 1000.0));
            }
            break;
        }
        case 0x4:
        case 0x5:
        case 0x6: {
            const auto count = readCount(at, info);
            if (!count)
                return nullptr;
            // Type 6 counts UTF-16 units, not bytes: 3 units take 6 bytes.
            const qint64 length = type == 0x6 ? *count * 2 : *count;
            if (!inObjects(at, length))
                return nullptr;
            // A deep copy, so the resulting value does not depend on the input bytes staying
            // alive.
            const QByteArray bytes(reinterpret_cast<const char *>(m_data + at), length);
            if (type == 0x4) {
                value.kind = PlistValue::Kind::Data;
                value.data = bytes;
            } else if (!decodeText(type, bytes, value.string)) {
                return nullptr;
            } else {
                value.kind = PlistValue::Kind::String;
            }
            break;
        }
        case 0x8: {
            // Here the nibble is the width less one: 0x80 is followed by one byte, 0x83 by four.
            const int width = info + 1;
            if (width > 8 || !inObjects(at, width))
                return nullptr;
            value.kind = PlistValue::Kind::Uid;
            value.integer = qint64(readUnsigned(at, width));
            break;
        }
        case 0xA:
        case 0xD: {
            const auto count = readCount(at, info);
            if (!count)
                return nullptr;
            const qint64 refs = type == 0xD ? *count * 2 : *count;
            if (!inObjects(at, refs * m_refSize))
                return nullptr;
            if (type == 0xA) {
                value.kind = PlistValue::Kind::Array;
                for (qint64 i = 0; i < *count; ++i) {
                    Ptr item = readObject(qint64(readUnsigned(at + i * m_refSize, m_refSize)), depth + 1);
                    if (!item)
                        return nullptr;
                    value.array.append(std::move(item));
                }
            } else {
                value.kind = PlistValue::Kind::Dict;
                // All key references come first, then all value references. With at = 20, two
                // pairs and 1-byte references, the keys are at 20 and 21, the values at 22 and 23.
                const qint64 valuesAt = at + *count * m_refSize;
                for (qint64 i = 0; i < *count; ++i) {
                    Ptr key = readObject(qint64(readUnsigned(at + i * m_refSize, m_refSize)), depth + 1);
                    if (!key || key->kind == PlistValue::Kind::Array || key->kind == PlistValue::Kind::Dict)
                        return nullptr;
                    Ptr item = readObject(qint64(readUnsigned(valuesAt + i * m_refSize, m_refSize)), depth + 1);
                    if (!item)
                        return nullptr;
                    value.dict.append({std::move(key), std::move(item)});
                }
            }
            break;
        }
        default:
            return nullptr;
        }
        return makeValue(std::move(value));
    }

    // 1, 2 and 4 bytes are unsigned, 8 bytes signed; 16 bytes are signed
    // too and accepted while the value fits in 64 bits.
    bool readInteger(qint64 at, int info, qint64 &out) const
    {
        if (info > 4)
            return false;
        const int width = 1 << info;
        if (!inObjects(at, width))
            return false;
        if (width <= 4) {
            out = qint64(readUnsigned(at, width));
            return true;
        }
        if (width == 8) {
            out = qint64(readUnsigned(at, 8));
            return true;
        }
        const quint64 high = readUnsigned(at, 8);
        const quint64 low = readUnsigned(at + 8, 8);
        // The value fits when the upper half merely repeats the sign bit of the lower one: all
        // ones above a set top bit, or zeros above a clear one. 2^63 has zeros above a set bit and
        // is refused.
        const bool negative = (low >> 63) != 0;
        if (high != (negative ? ~quint64(0) : 0))
            return false;
        out = qint64(low);
        return true;
    }

    double readFloat(qint64 at, int width) const
    {
        // readUnsigned has already assembled the bytes into a number, so copying its bits gives
        // the floating-point value whatever the host's byte order.
        const quint64 bits = readUnsigned(at, width);
        if (width == 4) {
            const quint32 narrow = quint32(bits);
            float number;
            std::memcpy(&number, &narrow, sizeof number);
            return number;
        }
        double number;
        std::memcpy(&number, &bits, sizeof number);
        return number;
    }

    static bool decodeText(int type, const QByteArray &bytes, QString &out)
    {
        if (type == 0x5) {
            for (const char c : bytes) {
                if (quint8(c) > 0x7F)
                    return false;
            }
            out = QString::fromLatin1(bytes);
            return true;
        }
        QStringDecoder decoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        out = decoder.decode(bytes);
        return !decoder.hasError();
    }

    const quint8 *m_data;
    qint64 m_size;
    qint64 m_objectsEnd = 0;
    qint64 m_tableOffset = 0;
    qint64 m_objectCount = 0;
    int m_offsetSize = 0;
    int m_refSize = 0;
    // Both vectors are indexed by object number and sized in parse; an entry of m_cache counts
    // only once its state is Done.
    std::vector<State> m_state;
    std::vector<Ptr> m_cache;
};

// The mark has to be at the very start or right after a UTF-8 byte order mark; text that begins
// with blanks or a comment is not recognised.
bool startsWithXml(const QByteArray &bytes)
{
    QByteArray head = bytes.left(16);
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.mid(3);
    return head.startsWith("<?xml") || head.startsWith("<plist");
}

} // namespace

// The last match wins, so the loop must not stop early: with a=1, b=2, a=3, looking up a gives 3.
// Null means that no String key matched.
Ptr PlistValue::value_for(const QString &key) const
{
    Ptr found;
    for (const auto &[k, v] : dict) {
        if (k && k->kind == Kind::String && k->string == key)
            found = v;
    }
    return found;
}

Ptr parse_xml_plist(const QByteArray &bytes)
{
    return XmlPlistParser(bytes).parse();
}

Ptr parse_binary_plist(const QByteArray &bytes)
{
    return BinaryPlistParser(bytes).parse();
}

Ptr parse_plist(const QByteArray &bytes)
{
    if (bytes.startsWith("bplist00"))
        return parse_binary_plist(bytes);
    if (startsWithXml(bytes))
        return parse_xml_plist(bytes);
    return nullptr;
}

} // namespace kestrune::core
