#pragma once

// File names on Linux are bytes, not text. These helpers carry a name that is
// not valid UTF-8 through QString without losing it: every byte that does not
// start a valid sequence becomes a lone surrogate U+DC80..U+DCFF, and turning
// the text back into a file-system name restores the byte. Text that must be
// valid UTF-8 (a digest input, JSON) writes such characters as '?'.

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace kestrune::core {

// Bytes of a file name -> text; undecodable bytes become U+DC80 + byte.
QString decode_fs_name(std::string_view bytes);

// Text -> file-system bytes; the reverse of decode_fs_name.
std::string encode_fs_name(QStringView text);

// Text -> UTF-8 with every character that cannot be encoded (a lone
// surrogate) written as '?'.
std::string to_utf8_replacing(QStringView text);

// Appends one code point in its UTF-8 form; a lone surrogate gets the form
// its number would have (generalised UTF-8), which valid UTF-8 never holds.
// Inline: the fingerprint calls it for every character of a folder listing.
inline void append_utf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace kestrune::core
