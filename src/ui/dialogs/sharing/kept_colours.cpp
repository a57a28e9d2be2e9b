/*
 * Marks colours with a single regular expression; a colour not followed by a semicolon stays as it
 * is.
 */
#include "ui/dialogs/sharing/kept_colours.h"

#include "ui/styles/palette.h"

#include <QRegularExpression>

namespace kestrune::ui::dialogs {

QString kept_colours(const QString &sheet)
{
    static const QRegularExpression colour(QStringLiteral("(#[0-9A-Fa-f]{6}|rgba\\([^)]*\\))\\s*;"));
    // "#12141F;" becomes "#12141F", a space, KEEP_COLOR and ";".
    return QString(sheet).replace(colour, QStringLiteral("\\1 ") + styles::KEEP_COLOR + QLatin1Char(';'));
}

QString kept_colours(const char *sheet)
{
    return kept_colours(QString::fromLatin1(sheet));
}

} // namespace kestrune::ui::dialogs
