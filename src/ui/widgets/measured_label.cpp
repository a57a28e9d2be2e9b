#include "ui/widgets/measured_label.h"

#include "ui/widgets/sheet_chain.h"

#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QTextStream>

namespace kestrune::ui {

struct MeasuredLabel::Hints
{
    QSize size;
    QSize minimum;
};

namespace {

// Folder and window names make every heading's text its own: the cache is
// emptied once it holds this many, never grown without end.
constexpr qsizetype kMostMeasuredTexts = 256;

// Everything QLabel's hints are made of: the text and how it is read, the
// font, the margins and frame, the size bounds, and every sheet from the
// label's own out to the application's.
QString measure_key(const QLabel &label)
{
    const QMargins margins = label.contentsMargins();
    const size_t sheets = sheet_chain_hash(label);
    QString key;
    QTextStream(&key) << int(label.textFormat()) << '|' << label.wordWrap() << '|' << int(label.alignment()) << '|'
                      << label.margin() << '|' << label.indent() << '|' << label.frameWidth() << '|' << margins.left()
                      << ',' << margins.top() << ',' << margins.right() << ',' << margins.bottom() << '|'
                      << label.minimumWidth() << ',' << label.minimumHeight() << ',' << label.maximumWidth() << ','
                      << label.maximumHeight() << '|' << int(label.layoutDirection()) << '|'
                      << label.style()->metaObject()->className() << '|' << label.font().toString() << '|'
                      << label.isEnabled() << '|' << sheets << '|' << label.text();
    return key;
}

} // namespace

MeasuredLabel::Hints MeasuredLabel::hints() const
{
    static QHash<QString, Hints> measured;
    // The hints as the label would work them out: after its polish, which
    // may bring a font or margins from a sheet.
    ensurePolished();
    if (!pixmap().isNull() || movie())
        return {QLabel::sizeHint(), QLabel::minimumSizeHint()};
    const QString key = measure_key(*this);
    const auto known = measured.constFind(key);
    if (known != measured.constEnd())
        return *known;
    const Hints made{QLabel::sizeHint(), QLabel::minimumSizeHint()};
    if (measured.size() >= kMostMeasuredTexts)
        measured.clear();
    measured.insert(key, made);
    return made;
}

QSize MeasuredLabel::sizeHint() const
{
    return hints().size;
}

QSize MeasuredLabel::minimumSizeHint() const
{
    return hints().minimum;
}

} // namespace kestrune::ui
