#pragma once

// Replacing the application's style sheet while windows are open.
//
// On a new application sheet Qt restyles every widget it has styled, and
// each one again under every styled ancestor, whatever the sheet's rules
// reach: with a few hundred widgets in deep windows that is a fifth of a
// second. A theme change only recolours the sheet, so its rules reach the
// same few widgets as before (tooltips and message boxes); only those are
// styled again, once each.

#include <QString>
#include <QStringList>

#include <vector>

class QObject;

namespace kestrune::ui {

// What the rules of a sheet can reach, read from their selectors alone:
// per selector the class its last part names and the classes it asks of
// ancestors, in lower case (Qt's class names are matched without regard
// to case here). Object names, properties and states are passed over, so
// every widget a rule applies to is reached, and perhaps a few more.
struct SheetReach
{
    struct Selector
    {
        QString subject;
        QStringList ancestors;
    };
    // A rule for any widget ("*", a part without a class, declarations
    // outside a rule), or text this reading does not follow.
    bool every_widget = false;
    std::vector<Selector> selectors;
};

SheetReach sheet_reach(const QString &sheet);

// Whether a rule read into `reach` can apply to `object`, by the class
// names Qt matches selectors against.
bool reaches(const SheetReach &reach, const QObject *object);

// Sets `sheet` as the application's style sheet. Every widget ends styled
// as Qt's own QApplication::setStyleSheet leaves it.
void set_application_sheet(const QString &sheet);

} // namespace kestrune::ui
