#include "ui/common.h"

#include "base/textnum.h"

#include <QFontMetrics>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <utility>

namespace kestrune::ui {

namespace {

// Splits the front of `word` off as the longest run of characters that fits
// `max_width`, measured as a whole so kerning counts. A first character that
// is too wide on its own still forms a piece, so every cut makes progress.
// Characters are grapheme clusters: an emoji or an accented letter in a file
// name is never split in half. A prefix never gets narrower as it grows, so
// the cut is found by halving over the cluster ends: long names are common
// on a canvas and every measurement shapes the whole prefix.
std::pair<QString, QString> cut_piece(const QString &word, const TextWidth &width, int max_width)
{
    QList<qsizetype> ends;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
    for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary())
        ends << end;
    // ends[0, low) fit, ends[high, size) do not.
    qsizetype low = 0;
    qsizetype high = ends.size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        if (width(word.left(ends.at(middle))) > max_width)
            high = middle;
        else
            low = middle + 1;
    }
    qsizetype taken = low > 0 ? ends.at(low - 1) : 0;
    if (taken == 0)
        taken = ends.isEmpty() ? word.size() : ends.constFirst();
    return {word.left(taken), word.mid(taken)};
}

// Where a name may break inside a word: after a hyphen or an underscore,
// and before the dot that starts its extension. Each is the length of the
// head that the break leaves on the line; none is at either end.
QList<qsizetype> soft_breaks_of(const QString &word)
{
    QList<qsizetype> breaks;
    for (qsizetype i = 0; i + 1 < word.size(); ++i) {
        if (word.at(i) == u'-' || word.at(i) == u'_')
            breaks << i + 1;
    }
    const qsizetype dot = word.lastIndexOf(u'.');
    if (dot > 0 && dot + 1 < word.size())
        breaks << dot;
    std::sort(breaks.begin(), breaks.end());
    return breaks;
}

// Splits the front of `word` off at the last of its soft breaks that fits
// `max_width`, so "recording.mp3" breaks as "recording" and ".mp3"; only a
// word with no such break that fits is cut between characters.
std::pair<QString, QString> cut_word(const QString &word, const TextWidth &width, int max_width)
{
    const QList<qsizetype> breaks = soft_breaks_of(word);
    for (auto at = breaks.crbegin(); at != breaks.crend(); ++at) {
        if (width(word.left(*at)) <= max_width)
            return {word.left(*at), word.mid(*at)};
    }
    return cut_piece(word, width, max_width);
}

QStringList words_of(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

class CaptionWrapper
{
public:
    CaptionWrapper(const TextWidth &width, int max_width)
        : m_width(width)
        , m_maxWidth(max_width)
    {
    }

    bool fits(const QString &text) const { return m_width(text) <= m_maxWidth; }

    void add_word(const QString &word)
    {
        const QString candidate = m_current.isEmpty()
                                      ? word
                                      : textnum::strip(m_current + QLatin1Char(' ') + word);
        if (!m_current.isEmpty() && !fits(candidate)) {
            end_line(false);
            start_line_with(word);
        } else if (m_current.isEmpty() && !fits(word)) {
            start_line_with(word);
        } else {
            m_current = candidate;
        }
    }

    QStringList finish()
    {
        if (!m_current.isEmpty())
            end_line(false);
        return m_lines;
    }

    // Lines `first` on joined again as they stood in the name: with a blank
    // where a line ended between words and none where it ended inside one.
    QString rejoined_from(qsizetype first) const
    {
        QString joined;
        for (qsizetype i = first; i < m_lines.size(); ++i) {
            if (i > first && !m_inside_word.at(i - 1))
                joined += QLatin1Char(' ');
            joined += m_lines.at(i);
        }
        return joined;
    }

private:
    void start_line_with(QString word)
    {
        while (!fits(word)) {
            auto [piece, rest] = cut_word(word, m_width, m_maxWidth);
            m_current = piece;
            end_line(!rest.isEmpty());
            word = rest;
        }
        m_current = word;
    }

    void end_line(bool inside_word)
    {
        m_lines << m_current;
        m_inside_word << inside_word;
        m_current.clear();
    }

    const TextWidth &m_width;
    int m_maxWidth;
    QStringList m_lines;
    // Per line: whether it ends inside a word that goes on on the next.
    QList<bool> m_inside_word;
    QString m_current;
};

} // namespace

QString escape_mnemonic(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString escaped = text;
    escaped.replace(QStringLiteral("&&"), QStringLiteral("&"));
    escaped.replace(QStringLiteral("&"), QStringLiteral("&&"));
    return escaped;
}

QString _wrap_caption(const QString &text, const TextWidth &width, const ElideRight &elide, int max_width,
                      int max_lines)
{
    // No caller passes limits below one; treat them as one rather than loop
    // or index out of range.
    max_width = std::max(1, max_width);
    max_lines = std::max(1, max_lines);

    const QString trimmed = textnum::strip(text);
    if (trimmed.isEmpty())
        return {};
    if (width(trimmed) <= max_width)
        return trimmed;

    CaptionWrapper wrapper(width, max_width);
    // A word too wide for a line starts its own and is cut there; its
    // pieces are never joined again with a blank between them.
    const QStringList words = words_of(trimmed);
    for (const QString &word : words)
        wrapper.add_word(word);
    QStringList lines = wrapper.finish();

    if (lines.size() > max_lines) {
        const QString rest = wrapper.rejoined_from(max_lines - 1);
        lines = lines.mid(0, max_lines - 1);
        lines << elide(rest, max_width);
    }
    // An elided line can come back empty at tiny widths; a caption never
    // ends with a line feed.
    while (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

QString format_desktop_label(const QString &text, const QFontMetrics &fm, int max_width, int max_lines)
{
    const TextWidth width = [&fm](const QString &s) { return fm.horizontalAdvance(s); };
    const ElideRight elide = [&fm](const QString &s, int w) { return fm.elidedText(s, Qt::ElideRight, w); };
    return _wrap_caption(text, width, elide, max_width, max_lines);
}

} // namespace kestrune::ui
