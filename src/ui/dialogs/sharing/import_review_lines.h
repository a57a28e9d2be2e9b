#pragma once

// How many lines a row of the import review takes at a width, told without
// laying its text out. The list asks this of every row of a file of a
// hundred thousand, and shaping a text costs far more than adding up the
// advances of its characters (a colour emoji's picture is decoded again at
// each shaping). The count breaks where the painted layout may break
// (between words, inside a word only where it fits no line) and takes each
// character a little wider than its advance, so it is never short of the
// lines the painter draws; now and then it is one over.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>

namespace kestrune::ui::dialogs {

class ReviewLineCount
{
public:
    explicit ReviewLineCount(const QFont &font = QFont());

    int lines(const QString &text, qreal width) const;

private:
    // The advance of the character at `at` (a surrogate pair as one), kept.
    qreal advance(const QString &text, qsizetype at) const;

    QFontMetricsF m_metrics;
    mutable QHash<char32_t, qreal> m_advances;
};

} // namespace kestrune::ui::dialogs
