#pragma once

// Names from the database or from imported files shown in the dock's
// tooltips: a tooltip reads text that looks like markup as markup, so such
// a name is turned into markup that shows exactly its characters.

#include <QString>
#include <QTextDocument>

namespace kestrune::ui {

inline QString plain_tooltip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace kestrune::ui
