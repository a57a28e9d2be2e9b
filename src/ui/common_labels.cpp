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

    QStringList pieces_of(QString word) const
    {
        QStringList pieces;
        while (!word.isEmpty()) {
            auto [piece, rest] = cut_piece(word, m_width, m_maxWidth);
            pieces << piece;
            word = rest;
        }
        return pieces;
    }

    void add_word(const QString &word)
    {
        const QString candidate = m_current.isEmpty()
                                      ? word
                                      : textnum::strip(m_current + QLatin1Char(' ') + word);
        if (!m_current.isEmpty() && !fits(candidate)) {
            m_lines << m_current;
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
            m_lines << m_current;
        m_current.clear();
        return m_lines;
    }

private:
    void start_line_with(QString word)
    {
        while (!fits(word)) {
            auto [piece, rest] = cut_piece(word, m_width, m_maxWidth);
            m_lines << piece;
            word = rest;
        }
        m_current = word;
    }

    const TextWidth &m_width;
    int m_maxWidth;
    QStringList m_lines;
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
    QStringList words = words_of(trimmed);
    if (words.size() == 1)
        words = wrapper.pieces_of(words.constFirst());
    for (const QString &word : std::as_const(words))
        wrapper.add_word(word);
    QStringList lines = wrapper.finish();

    if (lines.size() > max_lines) {
        const QString rest = lines.mid(max_lines - 1).join(QLatin1Char(' '));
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
