#pragma once

// What a reader sees of a text laid out in one line: its glyphs from left to
// right, each turned back into the character it shows (a bracket drawn
// mirrored reads as the bracket it looks like). Glyphs of no character of
// the text (an Arabic letter's joined form, say) read as U+FFFD. A test
// looks for "[Ctrl+Shift+F5]" or "/home/user" in it as it would on screen.

#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrune::test {

inline QString seen_left_to_right(const QString &text, Qt::LayoutDirection direction, const QFont &font = QFont())
{
    // Spaced letters take no ligature, so each glyph shows one character.
    QFont spaced = font;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    QTextLayout layout(text, spaced);
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    layout.endLayout();

    // Each character but the invisible marks, where its glyph stands and
    // which character that glyph shows.
    std::vector<std::pair<qreal, QChar>> glyphs;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.category() == QChar::Other_Format)
            continue;
        const QList<QGlyphRun> runs = layout.glyphRuns(int(i), 1);
        if (runs.isEmpty() || runs.first().glyphIndexes().isEmpty())
            continue;
        const QGlyphRun &run = runs.first();
        const quint32 glyph = run.glyphIndexes().first();
        const QList<quint32> mirror = run.rawFont().glyphIndexesForString(QString(c.mirroredChar()));
        const bool mirrored = c.mirroredChar() != c && mirror.size() == 1 && mirror.first() == glyph;
        const QList<quint32> own = run.rawFont().glyphIndexesForString(QString(c));
        const bool plain = own.size() == 1 && own.first() == glyph;
        glyphs.emplace_back(run.positions().first().x(), mirrored ? c.mirroredChar() : plain ? c : QChar(0xFFFD));
    }
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QString seen;
    for (const auto &[x, c] : glyphs)
        seen += c;
    return seen;
}

} // namespace kestrune::test
