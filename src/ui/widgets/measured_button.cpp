#include "ui/widgets/measured_button.h"

#include "ui/widgets/sheet_chain.h"

#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QTextStream>

namespace kestrune::ui {

namespace {

// Counts and selections put numbers in texts: the cache is emptied once it
// holds this many, never grown without end.
constexpr qsizetype kMostMeasuredButtons = 256;

// Everything QPushButton's hint is made of: the text, the icon's size,
// whether it is or may become the default button, a menu, the states a
// sheet may size differently, the font, the margins and every sheet from
// the button's own out to the application's.
QString button_key(const QPushButton &button)
{
    const QMargins margins = button.contentsMargins();
    const size_t sheets = sheet_chain_hash(button);
    QString key;
    QTextStream(&key) << button.icon().isNull() << ',' << button.iconSize().width() << 'x'
                      << button.iconSize().height() << '|' << button.isDefault() << button.autoDefault()
                      << button.isFlat() << bool(button.menu()) << '|' << button.isEnabled() << button.underMouse()
                      << button.isDown() << button.isChecked() << button.hasFocus() << '|' << margins.left() << ',' << margins.top()
                      << ',' << margins.right() << ',' << margins.bottom() << '|' << int(button.layoutDirection())
                      << '|' << button.style()->metaObject()->className() << '|' << button.font().toString() << '|'
                      << sheets << '|' << button.text();
    return key;
}

} // namespace

QSize MeasuredButton::sizeHint() const
{
    static QHash<QString, QSize> measured;
    // Measured as the button would be: after its polish, which may bring a
    // font or padding from a sheet.
    ensurePolished();
    const QString key = button_key(*this);
    const auto known = measured.constFind(key);
    if (known != measured.constEnd())
        return *known;
    const QSize made = QPushButton::sizeHint();
    if (measured.size() >= kMostMeasuredButtons)
        measured.clear();
    measured.insert(key, made);
    return made;
}

} // namespace kestrune::ui
