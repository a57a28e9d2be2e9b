#include "ui/dialogs/settings/settings_fence_swatch.h"

#include "ui/styles/palette.h"

#include <algorithm>

namespace kestrune::ui::dialogs {

double fence_swatch_alpha(double opacity_pct)
{
    // A NaN percentage compares false both ways; the lower bound is taken
    // last, so it still ends at the palest fill rather than NaN.
    const double alpha = std::min(opacity_pct / 100.0, 0.95);
    return alpha >= 0.2 ? alpha : 0.2;
}

QString fence_swatch_qss(double opacity_pct)
{
    const QString keep = QLatin1Char(' ') + styles::KEEP_COLOR;
    // QString::number ignores the locale, so a German one cannot turn the
    // point into a comma the sheet parser would reject.
    return QStringLiteral("QFrame { background-color: rgba(30, 41, 59, ")
           + QString::number(fence_swatch_alpha(opacity_pct), 'f', 2) + QLatin1Char(')') + keep
           + QStringLiteral("; border: 1px solid rgba(148, 163, 184, 0.35)") + keep
           + QStringLiteral("; border-radius: 5px; }");
}

} // namespace kestrune::ui::dialogs
