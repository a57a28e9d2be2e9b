#pragma once

// Looks of the close button, the update badge and the two states of the
// file-changes bell (the add and backup buttons' are dock_button_looks.h).

#include "ui/widgets/smooth_button.h"

namespace kestrune::ui {

inline const LookTable DOCK_CLOSE_BUTTON_LOOK{{QStringLiteral("normal"), {std::nullopt, std::nullopt}},
            {QStringLiteral("hover"), {QStringLiteral("#EF4444"), std::nullopt}}};

inline const LookTable UPDATE_BADGE_LOOK{{QStringLiteral("normal"), {QStringLiteral("rgba(16, 185, 129, 0.22)"), QStringLiteral("rgba(52, 211, 153, 0.55)")}},
            {QStringLiteral("hover"), {QStringLiteral("rgba(16, 185, 129, 0.36)"), QStringLiteral("rgba(52, 211, 153, 0.85)")}}};

inline const LookTable BELL_UNREAD_LOOK{{QStringLiteral("normal"), {QStringLiteral("rgba(220, 38, 38, 0.30)"), QStringLiteral("rgba(248, 113, 113, 0.78)")}},
            {QStringLiteral("hover"), {QStringLiteral("rgba(220, 38, 38, 0.46)"), QStringLiteral("rgba(252, 165, 165, 0.92)")}}};

inline const LookTable BELL_QUIET_LOOK{{QStringLiteral("normal"), {QStringLiteral("rgba(255, 255, 255, 0.06)"), QStringLiteral("rgba(255, 255, 255, 0.14)")}},
            {QStringLiteral("hover"), {QStringLiteral("rgba(59, 130, 246, 0.22)"), QStringLiteral("rgba(96, 165, 250, 0.45)")}}};

} // namespace kestrune::ui
