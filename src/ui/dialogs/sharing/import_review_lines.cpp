#include "ui/dialogs/sharing/import_review_lines.h"

#include <QTextBoundaryFinder>

namespace kestrune::ui::dialogs {

namespace {

// Shaping moves a glyph by its kerning, mostly closer and never by more
// than this share of its advance; a line keeps two pixels spare besides.
constexpr qreal kAdvanceAllowance = 1.02;
constexpr qreal kLineAllowance = 2;

bool takes_no_room(QChar c)
{
    // Isolates, direction marks and variation selectors.
    return c.category() == QChar::Other_Format || c.category() == QChar::Mark_NonSpacing;
}

qsizetype length_at(const QString &text, qsizetype at)
{
    return text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate() ? 2 : 1;
}

} // namespace

ReviewLineCount::ReviewLineCount(const QFont &font)
    : m_metrics(font)
{
}

qreal ReviewLineCount::advance(const QString &text, qsizetype at) const
{
    const bool pair = length_at(text, at) == 2;
    if (!pair && takes_no_room(text.at(at)))
        return 0;
    const char32_t code = pair ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1)) : char32_t(text.at(at).unicode());
    auto known = m_advances.constFind(code);
    if (known == m_advances.constEnd()) {
        const qreal width = pair ? m_metrics.horizontalAdvance(text.mid(at, 2)) : m_metrics.horizontalAdvance(text.at(at));
        known = m_advances.insert(code, width * kAdvanceAllowance);
    }
    return *known;
}

int ReviewLineCount::lines(const QString &text, qreal width) const
{
    const qreal room = width - kLineAllowance;
    int lines = 1;
    qreal used = 0;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype start = 0;
    for (qsizetype end = breaks.toNextBoundary(); end > start; start = end, end = breaks.toNextBoundary()) {
        // A word and the spaces after it: those may hang past the line's end.
        qsizetype word_end = end;
        while (word_end > start && text.at(word_end - 1).isSpace())
            --word_end;
        qreal word = 0;
        for (qsizetype at = start; at < word_end; at += length_at(text, at))
            word += advance(text, at);
        if (used > 0 && used + word > room) {
            ++lines;
            used = 0;
        }
        if (word <= room) {
            used += word;
        } else {
            // Too long for any line: broken where the line is full.
            for (qsizetype at = start; at < word_end; at += length_at(text, at)) {
                const qreal one = advance(text, at);
                if (used > 0 && used + one > room) {
                    ++lines;
                    used = 0;
                }
                used += one;
            }
        }
        for (qsizetype at = word_end; at < end; ++at)
            used += advance(text, at);
    }
    return lines;
}

} // namespace kestrune::ui::dialogs
