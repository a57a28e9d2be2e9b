#include "core/text/bidi_isolation.h"

namespace kestrune::core {

namespace {

constexpr char16_t kLeftToRightIsolate = 0x2066;
constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopIsolate = 0x2069;

bool opens_isolate(char16_t c)
{
    return c >= kLeftToRightIsolate && c <= kFirstStrongIsolate;
}

QString wrapped(const QString &text, char16_t opening)
{
    if (text.isEmpty() || is_bidi_isolated(text))
        return text;
    return QChar(opening) + text + QChar(kPopIsolate);
}

} // namespace

bool is_bidi_isolated(QStringView text)
{
    if (text.size() < 2 || !opens_isolate(text.front().unicode()))
        return false;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (opens_isolate(c))
            ++depth;
        else if (c == kPopIsolate && --depth == 0)
            return i == text.size() - 1;
    }
    return false;
}

QString isolate_left_to_right(const QString &text)
{
    return wrapped(text, kLeftToRightIsolate);
}

QString isolate_own_direction(const QString &text)
{
    return wrapped(text, kFirstStrongIsolate);
}

} // namespace kestrune::core
