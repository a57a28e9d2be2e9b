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

// The text without the pops that match no isolate inside it: one of those
// would close the isolate around the text early and let what follows it (an
// override, say) reorder the text around.
QString without_stray_pops(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    int depth = 0;
    for (const QChar c : text) {
        if (opens_isolate(c.unicode())) {
            ++depth;
        } else if (c.unicode() == kPopIsolate) {
            if (depth == 0)
                continue;
            --depth;
        }
        kept += c;
    }
    return kept;
}

QString wrapped(const QString &text, char16_t opening)
{
    if (text.isEmpty() || is_bidi_isolated(text))
        return text;
    return QChar(opening) + without_stray_pops(text) + QChar(kPopIsolate);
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
