#pragma once

// The looks of the bar's add-workspace and backup buttons outside the glass
// theme (under it both are resting glass buttons).

#include "ui/widgets/smooth_button.h"

namespace kestrune::ui {

inline const LookTable ADD_WORKSPACE_BUTTON_LOOK{
    {QStringLiteral("normal"), {QStringLiteral("rgba(255, 255, 255, 0.08)"), QStringLiteral("rgba(16, 185, 129, 0.3)")}},
    {QStringLiteral("hover"), {QStringLiteral("rgba(16, 185, 129, 0.25)"), QStringLiteral("rgba(16, 185, 129, 0.5)")}}};

inline const LookTable BACKUP_BUTTON_LOOK{
    {QStringLiteral("normal"), {QStringLiteral("rgba(255, 255, 255, 0.08)"), QStringLiteral("rgba(251, 191, 36, 0.35)")}},
    {QStringLiteral("hover"), {QStringLiteral("rgba(251, 191, 36, 0.25)"), QStringLiteral("rgba(251, 191, 36, 0.6)")}}};

} // namespace kestrune::ui
