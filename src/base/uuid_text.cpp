#include "base/uuid_text.h"

namespace kestrune::core {

bool is_canonical_uuid(QStringView text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool hyphenSlot = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenSlot) {
            if (c != u'-')
                return false;
            continue;
        }
        // Upper-case hex is refused on purpose: the program only ever writes
        // lower-case uuids, so another spelling names no file of ours.
        const bool hexDigit = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
        if (!hexDigit)
            return false;
    }
    return true;
}

} // namespace kestrune::core
