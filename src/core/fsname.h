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

} // namespace kestrune::core
