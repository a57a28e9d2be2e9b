// The dock's live glass under the glass theme: what lies behind the window,
// rendered into one cached pixmap with the glass's shadow and body, and
// cross-faded in when the picture behind changes. Also the two height rules
// that leave the shadow band free below the capsule, and the text colours
// of the bar's buttons over light or dark glass.

#include "ui/desktop/dock/dock.h"

#include "base/entry_guard.h"
#include "base/textnum.h"
#include "ui/desktop/dock/shared/dock_button_looks.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/shared/dock_collapsed_tab.h"
#include "ui/desktop/dock/shared/dock_log.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/glass/glass_backdrop.h"
#include "ui/glass/liquid_glass.h"
#include "ui/widgets/smooth_button.h"

#include <QMoveEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace kestrune::ui {

namespace {

const QString kAddButtonName = QStringLiteral("dockAddButton");
const QString kBackupButtonName = QStringLiteral("dockBackupButton");
const QString kRestMode = QStringLiteral("rest");
const QString kSquareTextQss = QStringLiteral("padding: 0;");
const QString kToggleTextQss = QStringLiteral("font-size: 12px; font-weight: 600; padding: 4px 12px;");

// Switches a window's updates off for a scope and back to what they were
// on every way out, so restyled buttons and new glass show in one repaint.
class UpdatesPaused
{
public:
    // Remembers the state it found, so a pause inside another one does not switch updates on too
    // early.
    explicit UpdatesPaused(QWidget *widget)
        : m_widget(widget)
        , m_was_enabled(widget->updatesEnabled())
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~UpdatesPaused() { m_widget->setUpdatesEnabled(m_was_enabled); }
    UpdatesPaused(const UpdatesPaused &) = delete;
    UpdatesPaused &operator=(const UpdatesPaused &) = delete;

private:
    QWidget *m_widget;
    bool m_was_enabled;
};

// At least 1, because a QPixmap with a zero side is null and cannot be painted on. A width of 100
// at a ratio of 1.5 gives 150.
int device_pixels(int logical, qreal ratio)
{
    return std::max(1, int(textnum::round_half_even_to_int(logical * ratio)));
}

// The capsule as the glass painters take it: half a pixel inside its
// rectangle so the rims fall on whole pixels.
QRectF inset_capsule(const QRect &capsule)
{
    // A capsule of 200 by 40 at (10, 0) becomes 199 by 39 at (10.5, 0.5), so its end radius is
    // 19.5.
    return QRectF(capsule).adjusted(0.5, 0.5, -0.5, -0.5);
}

} // namespace

// True implies that the capsule exists; code behind this test uses m_capsule without a null check.
bool KestruneDock::glass_theme() const
{
    return m_capsule && m_capsule->theme_key() == LIQUID_GLASS;
}

// The window grows by the shadow band under the glass theme while _apply_shadow_space holds the
// capsule at the bar's height; the two have to change together.
int KestruneDock::_expanded_height() const
{
    return DOCK_BAR_HEIGHT + (glass_theme() ? GLASS_SHADOW_SPACE : 0);
}

void KestruneDock::_apply_shadow_space()
{
    if (m_capsule)
        m_capsule->setFixedHeight(DOCK_BAR_HEIGHT);
}

void KestruneDock::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    core::guarded(lcDock(), "KestruneDock::moveEvent", [this] {
        // A drag keeps the old glass until it ends.
        if (glass_theme() && !m_is_dragging)
            refresh_backdrop(false);
    });
}

// Puts the refresh off until control is back in the event loop. Each call restarts the one timer,
// so a burst of moves costs one rendering, and the last call decides about the fade: true, true,
// false gives one refresh without a fade.
void KestruneDock::refresh_backdrop(bool fade)
{
    if (!glass_theme())
        return;
    if (!m_backdrop_refresh_timer) {
        m_backdrop_refresh_timer = new QTimer(this);
        m_backdrop_refresh_timer->setSingleShot(true);
        connect(m_backdrop_refresh_timer, &QTimer::timeout, this,
                core::guard_entry(lcDock(), "dock backdrop refresh", [this] { _on_backdrop_refresh_timeout(); }));
    }
    m_backdrop_refresh_fade = fade;
    m_backdrop_refresh_timer->start(0);
}

void KestruneDock::_on_backdrop_refresh_timeout()
{
    _refresh_glass(m_backdrop_refresh_fade);
}

// Renders the glass at once and either fades it in or shows it directly. Collapsed or under
// another theme it only asks for a repaint and leaves the cached picture alone.
void KestruneDock::_refresh_glass(bool fade)
{
    if (!glass_theme() || m_is_collapsed) {
        update();
        return;
    }
    // Kept before rendering replaces it; QPixmap shares its data, so this copies no pixels.
    const QPixmap old = m_glass_pm;
    {
        const UpdatesPaused paused(this);
        // The buttons take their new colours before the new glass shows.
        if (_glass_light_now() != m_glass_is_light)
            _update_glass_mode();
        render_current_glass();
    }
    // Both pictures are drawn at the same origin, so a fade needs equal sizes; the first picture
    // has no predecessor and appears directly.
    if (fade && !old.isNull() && old.size() == m_glass_pm.size()) {
        m_glass_old = old;
        m_glass_fade = 0.0;
        // Starting a running animation does nothing in Qt; the stop makes a second change begin
        // its fade from the start.
        m_glass_anim->stop();
        m_glass_anim->start();
    } else {
        _end_glass_fade();
    }
}

void KestruneDock::_on_glass_fade(double value)
{
    m_glass_fade = value;
    update();
}

// Dropping the old picture is what ends the fade: paintEvent then draws the new one at full
// opacity, and glass_shows_current_backdrop can answer true again.
void KestruneDock::_end_glass_fade()
{
    m_glass_old = QPixmap();
    m_glass_fade = 1.0;
    update();
}

// What the cached picture depends on apart from the content behind it. The screen position counts
// because the backdrop is cut out there. A change of the content alone leaves the key equal, so
// that needs a refresh call.
KestruneDock::GlassKey KestruneDock::_glass_key() const
{
    const QPoint corner = mapToGlobal(QPoint(0, 0));
    return GlassKey{m_capsule ? m_capsule->theme_key() : QString(), width(), height(), corner.x(), corner.y(),
                    m_capsule ? m_capsule->geometry() : QRect(), window_shadows_shown(), devicePixelRatioF()};
}

// The backdrop is fetched once, so the picture and the recorded source describe the same one.
// Picture and key are built in locals first; a throw while building them leaves the cached pair as
// it was.
void KestruneDock::render_current_glass()
{
    const std::shared_ptr<Backdrop> backdrop = _glass_backdrop();
    QPixmap rendered = render_glass_over(backdrop.get());
    GlassKey key = _glass_key();
    m_glass_pm = std::move(rendered);
    m_glass_pm_key = std::move(key);
    m_glass_source = source_of(backdrop.get());
}

// Only a cropped backdrop can be recognised again later. Null or another kind gives an empty
// source, for which glass_shows_current_backdrop answers false.
KestruneDock::GlassSource KestruneDock::source_of(const Backdrop *backdrop)
{
    const auto *cut = dynamic_cast<const CroppedBackdrop *>(backdrop);
    if (!cut)
        return {};
    return {cut->sheet(), cut->origin(), cut->size()};
}

// Tells whether a new rendering would be for nothing. In doubt it says no: during a fade, after a
// change of the key, or when the sheet the picture was cut from is gone.
bool KestruneDock::glass_shows_current_backdrop() const
{
    if (!glass_theme() || m_is_collapsed || m_glass_pm.isNull() || !m_glass_old.isNull()
        || m_glass_pm_key != _glass_key())
        return false;
    const std::shared_ptr<const WallpaperGlass> shown = m_glass_source.sheet.lock();
    if (!shown)
        return false;
    const GlassSource now = source_of(_glass_backdrop().get());
    // The same sheet object, cut at the same place and size; the pixels are not compared.
    return now.sheet.lock() == shown && now.origin == m_glass_source.origin && now.size == m_glass_source.size;
}

QPixmap KestruneDock::_render_glass() const
{
    return render_glass_over(_glass_backdrop().get());
}

QPixmap KestruneDock::render_glass_over(const Backdrop *backdrop) const
{
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(device_pixels(width(), ratio), device_pixels(height(), ratio));
    // Set before the painter opens, so everything below is drawn in logical units. The fill is
    // needed because a new pixmap's content is undefined.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    const QRectF rect = inset_capsule(m_capsule ? m_capsule->geometry() : QRect());
    const double radius = rect.height() / 2.0;
    QPainter painter(&pixmap);
    // The shadow goes first, so that the body lies over it.
    if (window_shadows_shown())
        paint_glass_shadow(painter, rect, radius, backdrop);
    paint_liquid_glass(painter, rect, radius, backdrop, true);
    return pixmap;
}

// The outline of what is shown, in the dock's coordinates: the capsule, the collapsed tab, both or
// nothing. isVisibleTo also counts a child that would show once the dock is shown, so a hidden
// dock gets its outline too.
QPainterPath KestruneDock::window_body() const
{
    QPainterPath body;
    if (m_capsule && m_capsule->isVisibleTo(this)) {
        // Whole pixels: the mask keeps the rim the painters put half a
        // pixel inside.
        const QRectF capsule(m_capsule->geometry());
        body.addRoundedRect(capsule, capsule.height() / 2.0, capsule.height() / 2.0);
    }
    // The tab's shape is built from its own corner and then moved to its place in the dock.
    if (m_collapsed_tab && m_collapsed_tab->isVisibleTo(this))
        body.addPath(DockCollapsedTab::shape_path(QRectF(m_collapsed_tab->rect())).translated(m_collapsed_tab->pos()));
    return body;
}

std::shared_ptr<Backdrop> KestruneDock::_glass_backdrop() const
{
    return desktop_backdrop(QRect(mapToGlobal(QPoint(0, 0)), size()));
}

bool KestruneDock::_glass_light_now() const
{
    if (!glass_theme() || m_is_collapsed)
        return false;
    const std::shared_ptr<Backdrop> backdrop = _glass_backdrop();
    // The capsule's rectangle is in dock coordinates, which fit because the backdrop was cut at
    // the dock's corner. No backdrop counts as dark.
    return backdrop && backdrop->is_light(QRectF(m_capsule->geometry()));
}

void KestruneDock::_update_glass_mode()
{
    // Set first, because the restyling below picks its text colours from it. Without the toggle
    // button only this flag changes.
    m_glass_is_light = _glass_light_now();
    if (!btn_native())
        return;
    _apply_native_button_look();
    for (DockWorkspaceButton *button : findChildren<DockWorkspaceButton *>())
        button->update_style();
    restyle_glass_buttons();
}

void KestruneDock::restyle_glass_buttons()
{
    const bool glass = glass_theme();
    const QString text = QString::fromLatin1(m_glass_is_light ? TEXT_ON_LIGHT : TEXT_ON_DARK);
    const std::pair<const QString &, const LookTable &> buttons[] = {{kAddButtonName, ADD_WORKSPACE_BUTTON_LOOK},
                                                                     {kBackupButtonName, BACKUP_BUTTON_LOOK}};
    for (const auto &[name, look] : buttons) {
        // Found by object name at each call, so no pointer outlives a rebuilt bar; a button that
        // is absent is skipped.
        auto *button = m_capsule ? m_capsule->findChild<SmoothButton *>(name) : nullptr;
        if (!button)
            continue;
        if (glass)
            button->set_glass(kRestMode, text, std::nullopt, kSquareTextQss);
        else
            button->set_look(look, 7.0, kSquareTextQss);
    }
}

// Under glass the text follows the light or dark glass; under other themes the toggle gets fixed
// greys and a light text.
void KestruneDock::_apply_native_button_look()
{
    SmoothButton *toggle = btn_native();
    if (!toggle)
        return;
    if (glass_theme()) {
        toggle->set_glass(kRestMode, QString::fromLatin1(m_glass_is_light ? TEXT_ON_LIGHT : TEXT_ON_DARK), std::nullopt,
                          kToggleTextQss);
    } else {
        const LookTable grey{{QStringLiteral("normal"), {QStringLiteral("#374151"), QStringLiteral("#4B5563")}},
                             {QStringLiteral("hover"), {QStringLiteral("#4B5563"), QStringLiteral("#4B5563")}}};
        toggle->set_look(grey, 7.0, QStringLiteral("color: #F9FAFB; ") + kToggleTextQss);
    }
    // A new sheet may bring another font: the label is measured in it.
    apply_native_toggle_state();
}

void KestruneDock::paintEvent(QPaintEvent *)
{
    core::guarded(lcDock(), "KestruneDock::paintEvent", [this] {
        if (!glass_theme() || m_is_collapsed || !m_capsule->isVisible())
            return;
        // During a drag the glass of the old place stays until it ends.
        if (m_glass_pm.isNull() || (!m_is_dragging && m_glass_pm_key != _glass_key())) {
            render_current_glass();
            m_glass_old = QPixmap();
        }
        QPainter painter(this);
        if (!m_glass_old.isNull()) {
            // The old glass is drawn in full and the new one over it: at a fade of 0.25 the new
            // picture has a quarter of its opacity. Without an old one the opacity stays at 1.
            painter.drawPixmap(0, 0, m_glass_old);
            painter.setOpacity(m_glass_fade);
        }
        painter.drawPixmap(0, 0, m_glass_pm);
    });
}

} // namespace kestrune::ui
