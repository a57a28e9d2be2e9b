#include "base/fsname.h"

namespace kestrune::core {

namespace {

// Length of the valid UTF-8 sequence at `pos`, or 0 when the byte there does
// not start one. Overlong forms, surrogates and values above U+10FFFF are
// invalid, as the strict decoder of the file names requires.
int validSequenceLength(std::string_view bytes, size_t pos, char32_t &codePoint)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2; value = lead & 0x1F; minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3; value = lead & 0x0F; minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4; value = lead & 0x07; minimum = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}


// Walks the text by code point; a lone surrogate is handed over as itself.
template <typename Sink>
void forEachCodePoint(QStringView text, Sink sink)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            sink(QChar::surrogateToUcs4(ch, text[i + 1]), false);
            ++i;
        } else {
            sink(static_cast<char32_t>(ch.unicode()), ch.isSurrogate());
        }
    }
}

} // namespace

QString decode_fs_name(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    size_t pos = 0;
    while (pos < bytes.size()) {
        char32_t cp = 0;
        const int length = validSequenceLength(bytes, pos, cp);
        if (length == 0) {
            text += QChar(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[pos])));
            ++pos;
            continue;
        }
        if (cp < 0x10000) {
            text += QChar(static_cast<char16_t>(cp));
        } else {
            text += QChar(QChar::highSurrogate(cp));
            text += QChar(QChar::lowSurrogate(cp));
        }
        pos += static_cast<size_t>(length);
    }
    return text;
}

std::string encode_fs_name(QStringView text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    forEachCodePoint(text, [&out](char32_t cp, bool loneSurrogate) {
        if (loneSurrogate && cp >= 0xDC80 && cp <= 0xDCFF)
            out += static_cast<char>(cp - 0xDC00);
        else if (loneSurrogate)
            out += '?';
        else
            append_utf8(out, cp);
    });
    return out;
}

std::string to_utf8_replacing(QStringView text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    forEachCodePoint(text, [&out](char32_t cp, bool loneSurrogate) {
        if (loneSurrogate)
            out += '?';
        else
            append_utf8(out, cp);
    });
    return out;
}

} // namespace kestrune::core
