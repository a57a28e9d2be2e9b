#include "core/storage/json_text.h"

#include <string>

namespace kestrune::core {

QString spaced_json_text(const nlohmann::ordered_json &value)
{
    // The library writes that style only when it breaks lines, so it is
    // asked for lines with no indent and the breaks are taken out again: a
    // raw line break can only stand between tokens, since every one inside
    // a string is written escaped.
    const std::string lined = value.dump(0);
    std::string text;
    text.reserve(lined.size());
    for (const char c : lined) {
        if (c != '\n')
            text.push_back(c);
        else if (!text.empty() && text.back() == ',')
            text.push_back(' ');
    }
    return QString::fromStdString(text);
}

} // namespace kestrune::core
