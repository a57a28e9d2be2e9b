#include "base/web_shortcuts.h"

#include "base/path_parts.h"
#include "base/plist_reader.h"
#include "base/textnum.h"

#include <QFile>
#include <QString>

#include <optional>

namespace kestrune::core {

namespace {

// The whole file, or nothing when it cannot be read or is over the cap. The
// cap is checked on what was read, not on the size the file claims, so a
// file that grows while it is read cannot slip past it.
std::optional<QByteArray> readCapped(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxWebShortcutBytes + 1);
    if (bytes.size() > kMaxWebShortcutBytes || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// UTF-8 with every byte that does not belong to a valid sequence dropped.
QString decodeUtf8DroppingInvalid(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto *data = reinterpret_cast<const quint8 *>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const quint8 lead = data[i];
        int length = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07;
            minimum = 0x10000;
        }
        bool valid = length > 0 && i + length <= size;
        for (int k = 1; valid && k < length; ++k) {
            const quint8 next = data[i + k];
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (valid && length > 1)
            valid = cp >= minimum && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
        if (!valid) {
            ++i; // continuation bytes that follow are dropped one by one
            continue;
        }
        // Appended as code units: a conversion from UCS-4 would take a
        // leading U+FEFF for a byte-order mark and drop it.
        if (QChar::requiresSurrogates(cp)) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
        i += length;
    }
    return out;
}

bool isLineBoundary(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0B || c == 0x0C || c == 0x1C || c == 0x1D || c == 0x1E ||
           c == 0x85 || c == 0x2028 || c == 0x2029;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!isLineBoundary(c))
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QString urlFromInternetShortcut(const QByteArray &bytes)
{
    for (const QString &line : splitLines(decodeUtf8DroppingInvalid(bytes))) {
        const QString trimmed = textnum::strip(line);
        if (textnum::lower(trimmed).startsWith(QLatin1String("url=")))
            return textnum::strip(trimmed.mid(trimmed.indexOf(u'=') + 1));
    }
    return {};
}

// Text of a value that is not text; containers, data and dates carry no
// usable address and give nothing.
QString scalarText(const PlistValue &value)
{
    switch (value.kind) {
    case PlistValue::Kind::String:
        return value.string;
    case PlistValue::Kind::Integer:
        return QString::number(value.integer);
    case PlistValue::Kind::Real:
        return QString::fromStdString(textnum::shortest_double(value.real));
    case PlistValue::Kind::Boolean:
        return value.boolean ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return {};
    }
}

bool isEmptyValue(const PlistValue &value)
{
    switch (value.kind) {
    case PlistValue::Kind::Null:
        return true;
    case PlistValue::Kind::Boolean:
        return !value.boolean;
    case PlistValue::Kind::Integer:
        return value.integer == 0;
    case PlistValue::Kind::Real:
        return value.real == 0.0;
    case PlistValue::Kind::String:
        return value.string.isEmpty();
    case PlistValue::Kind::Data:
        return value.data.isEmpty();
    case PlistValue::Kind::Array:
        return value.array.isEmpty();
    case PlistValue::Kind::Dict:
        return value.dict.isEmpty();
    default:
        return false;
    }
}

QString urlFromWebloc(const QByteArray &bytes)
{
    const PlistValue::Ptr root = parse_plist(bytes);
    if (!root || root->kind != PlistValue::Kind::Dict)
        return {};
    const PlistValue::Ptr value = root->value_for(QStringLiteral("URL"));
    if (!value || isEmptyValue(*value))
        return {};
    return textnum::strip(scalarText(*value));
}

} // namespace

QString _extract_web_shortcut_url(const QString &path)
{
    const QString suffix = textnum::lower(name_suffix(path_name(path)));
    const bool isUrl = suffix == QLatin1String(".url");
    if (!isUrl && suffix != QLatin1String(".webloc"))
        return {};
    const auto bytes = readCapped(path);
    if (!bytes)
        return {};
    return isUrl ? urlFromInternetShortcut(*bytes) : urlFromWebloc(*bytes);
}

} // namespace kestrune::core
