// The two status buttons near the bar's right end: the file-changes bell,
// red with the count while file-change events are unread or unresolved,
// and the update badge, present only while a newer program is known. Also
// the About window, which the dock and canvas menus open.

#include "ui/desktop/dock/dock.h"

#include "core/text/i18n.h"
#include "ui/about/about_dialog.h"
#include "ui/desktop/dock/shared/dock_bar_looks.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/shared/dock_plain_text.h"
#include "ui/desktop/dock/shared/dock_width_fit.h"
#include "ui/modal_runner.h"
#include "ui/icons/icons.h"
#include "ui/widgets/smooth_button.h"
#include "ui/styles/palette.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>

namespace kestrune::ui {

namespace {

constexpr int kHeight = 32;
constexpr int kBellMinWidth = 44;
constexpr int kBellHintExtra = 6;
constexpr int kBadgeHintExtra = 4;
constexpr int kShownMax = 99;

// The count's text stays white under every theme's colour transform.
QString bell_unread_text_style()
{
    return QStringLiteral("color: #FFFFFF ") + QString(styles::KEEP_COLOR)
           + QStringLiteral("; font-size: 11.5px; font-weight: 700; padding: 0 7px;");
}

} // namespace

SmoothButton *KestruneDock::btn_changes_bell() const
{
    return m_bell.data();
}

SmoothButton *KestruneDock::btn_update_badge() const
{
    return m_btn_update_badge.data();
}

void KestruneDock::set_changes_badge_count(int count)
{
    const int value = std::max(0, count);
    const bool changed = value != m_changes_badge_count;
    m_changes_badge_count = value;
    _apply_changes_bell_state();
    if (changed && m_capsule_layout)
        refit_after_badge_change();
}

void KestruneDock::refit_after_badge_change()
{
    m_capsule_layout->activate();
    const int width =
        dock_fit::bell_refit_width(m_capsule_layout->sizeHint().width(), m_is_icon_only, usable_area().width());
    setFixedWidth(width);
    m_capsule->setFixedWidth(width);
    reposition_in_parent();
}

void KestruneDock::_apply_changes_bell_state()
{
    if (!m_bell)
        return;
    const int count = std::max(0, m_changes_badge_count);
    if (count > 0) {
        m_bell->setIcon(render_svg_icon(QStringLiteral("bell"), QStringLiteral("#EF4444"), 16));
        m_bell->setIconSize(QSize(16, 16));
        m_bell->set_look(BELL_UNREAD_LOOK, 7.0, bell_unread_text_style());
        m_bell->setText(count > kShownMax ? QStringLiteral(" 99+") : QStringLiteral(" %1").arg(count));
        // After the text: the width follows the hint of the button with it.
        m_bell->setFixedSize(std::max(kBellMinWidth, m_bell->sizeHint().width() + kBellHintExtra), kHeight);
        return;
    }
    m_bell->setIcon(render_svg_icon(QStringLiteral("bell"), QStringLiteral("#9CA3AF"), 16));
    m_bell->setIconSize(QSize(16, 16));
    m_bell->set_look(BELL_QUIET_LOOK, 7.0, QStringLiteral("padding: 0;"));
    m_bell->setText(QString());
    m_bell->setFixedSize(kHeight, kHeight);
}

void KestruneDock::_apply_update_badge_state()
{
    if (!m_btn_update_badge)
        return;
    const QString version = m_available_update_version.value_or(QString());
    if (version.isEmpty()) {
        m_btn_update_badge->setFixedSize(0, kHeight);
        m_btn_update_badge->hide();
        return;
    }
    if (m_is_icon_only) {
        m_btn_update_badge->setText(QString());
        m_btn_update_badge->setFixedSize(kHeight, kHeight);
    } else {
        m_btn_update_badge->setText(version == QLatin1String("Store") ? QStringLiteral(" Update")
                                                                     : QStringLiteral(" v") + version);
        m_btn_update_badge->setFixedSize(m_btn_update_badge->sizeHint().width() + kBadgeHintExtra, kHeight);
    }
    const QString tooltip = m_available_store_update.isValid()
        ? core::t(QStringLiteral("update.store_badge_tooltip"),
                  QStringLiteral("Microsoft Store update available \u2014 Click to download & install"))
        : QStringLiteral("Update Available: Kestrune v") + version + QStringLiteral(" \u2014 Click to install");
    m_btn_update_badge->setToolTip(plain_tooltip(tooltip));
    m_btn_update_badge->show();
}

void KestruneDock::_open_about_dialog()
{
    QWidget *parent = window() ? window() : this;
    const QPointer<AboutKestruneDialog> dialog = new AboutKestruneDialog(parent, m_db.get());
    // Deleted once the loop turns, also when running it fails; when the dock
    // went during the loop the dialog went with it. A dock that collapsed
    // meanwhile stays collapsed.
    const auto dispose = qScopeGuard([&dialog] {
        if (dialog)
            dialog->deleteLater();
    });
    dialogs::run_modal(*dialog);
}

} // namespace kestrune::ui
