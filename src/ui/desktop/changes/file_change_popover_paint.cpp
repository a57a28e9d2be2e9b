// The history popover's panel, its height fitting, its self-hide on losing
// activation, the tone of its header bell and its empty state.

#include "ui/desktop/changes/file_change_ui.h"

#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "ui/glass/glass_backdrop.h"
#include "ui/glass/glass_layer_cache.h"
#include "ui/icons/icons.h"
#include "ui/glass/liquid_glass.h"
#include "ui/styles/palette.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune::ui::desktop {

namespace {

// The list is never lower than one short card nor taller than the panel
// leaves room for.
constexpr int kScrollMinHeight = 98;
constexpr int kScrollMaxHeight = 408;
constexpr int kPopoverMinFit = 145;
constexpr int kPopoverMaxFit = 520;

struct ShadowLayer
{
    double spread;
    int alpha;
};

// Widest and faintest first, so the darkest layer hugs the panel.
constexpr ShadowLayer kShadowLayers[] = {{5.0, 24}, {3.0, 42}, {1.5, 65}};

struct BellTone
{
    const char *icon;
    const char *chip_bg;
    const char *chip_border;
};

constexpr BellTone kBellAlert{"#EF4444", "rgba(220, 38, 38, 0.22)", "rgba(248, 113, 113, 0.48)"};
constexpr BellTone kBellCalm{"#60A5FA", "rgba(59, 130, 246, 0.18)", "rgba(96, 165, 250, 0.30)"};

bool is_dialog(const QWidget *window)
{
    return window && (qobject_cast<const QDialog *>(window) || window->windowType() == Qt::Dialog);
}

QPainterPath rounded(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void paint_glass_panel(QPainter &painter, const QRectF &panel, const Backdrop *backdrop, bool shadow)
{
    const double radius = FileChangeHistoryPopover::PANEL_RADIUS;
    if (shadow)
        paint_glass_shadow(painter, panel, radius, backdrop);
    paint_liquid_glass(painter, panel, radius, backdrop);
    // Fixed colours: the tint keeps the texts readable over any wallpaper.
    const QPainterPath path = rounded(panel, radius);
    painter.fillPath(path, QColor(12, 16, 28, 196));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, 36), 1.0));
    painter.drawPath(path);
}

// The plain body's colour, the one thing of the plain panel a theme changes.
QColor plain_body()
{
    return styles::theme_qcolor(QColor(QStringLiteral("#131826")));
}

void paint_plain_shadow(QPainter &painter, const QRectF &panel)
{
    for (const ShadowLayer &layer : kShadowLayers) {
        const double side = 0.4 * layer.spread;
        const QRectF shadow = panel.adjusted(-side, 2.0, side, layer.spread + 2.0);
        painter.fillPath(rounded(shadow, 15.5), QColor(0, 0, 0, layer.alpha));
    }
}

void paint_plain_panel(QPainter &painter, const QRectF &panel, bool shadow)
{
    painter.setPen(Qt::NoPen);
    if (shadow)
        paint_plain_shadow(painter, panel);
    const QPainterPath path = rounded(panel, FileChangeHistoryPopover::PANEL_RADIUS);
    painter.fillPath(path, plain_body());
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(148, 163, 184, 68), 1.0));
    painter.drawPath(path);
}

// The kinds of the panel's kept layer.
constexpr int kGlassPanelLayer = 1;
constexpr int kPlainPanelLayer = 2;
// Added to the layer's kind when it is painted without its shadow.
constexpr int kWithoutShadow = 0x10;

// Whether the panel's kept picture, blended over the cleared pixels, lands
// exactly what painting it there lands: over transparent premultiplied
// pixels blending over copies the picture, on any other device it would
// round differently.
bool lands_exactly(QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
    return device && device->devType() == QInternal::Image
           && static_cast<const QImage *>(device)->format() == QImage::Format_ARGB32_Premultiplied;
}

// The height a list entry asks for at `width`.
int measured_height(QWidget *widget, int width)
{
    widget->setFixedWidth(width);
    widget->ensurePolished();
    if (QLayout *layout = widget->layout())
        layout->activate();
    const int hint = widget->sizeHint().height();
    const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(width) : hint;
    return std::max(wanted, hint);
}

} // namespace

QRectF FileChangeHistoryPopover::_panel_rect() const
{
    // The half pixel places the 1 px rim on pixel centres.
    const QMarginsF inset = QMarginsF(_PANEL_MARGINS) + QMarginsF(0.5, 0.5, 0.5, 0.5);
    return QRectF(0.0, 0.0, width(), height()).marginsRemoved(inset);
}

bool FileChangeHistoryPopover::_panel_kept() const
{
    return m_panel_layer->held();
}

void FileChangeHistoryPopover::showEvent(QShowEvent *event)
{
    m_last_show_monotonic = m_clock();
    m_last_hide_reason.clear();
    m_suppress_hide_debounce = false;
    if (QCoreApplication *app = QCoreApplication::instance(); app && !m_app_filter_installed) {
        app->installEventFilter(this);
        m_app_filter_installed = true;
    }
    core::guarded(lcFileChanges(), "history popover show", [this] {
        m_backdrop.reset();
        // Taken once per show: a wallpaper crop or a screen grab is too
        // dear for every paint.
        if (styles::active_theme() == THEME_KEY) {
            const QRect global(mapToGlobal(QPoint(0, 0)), size());
            m_backdrop = desktop_backdrop(global);
            if (!m_backdrop)
                m_backdrop = screen_backdrop(global);
        }
        _fit_height();
    });
    QFrame::showEvent(event);
}

void FileChangeHistoryPopover::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange) {
        core::guarded(lcFileChanges(), "history popover activation", [this] {
            // A press on the bell is left to the bell's own toggle, and a
            // dialog opened from a card must not close its opener.
            if (_shown_and_staying() && !isActiveWindow() && _shown_long_enough() && !_point_in_anchor(QCursor::pos())
                && !is_dialog(QApplication::activeWindow())) {
                m_last_hide_reason = QStringLiteral("window_deactivate");
                hide();
            }
        });
    }
    QFrame::changeEvent(event);
}

void FileChangeHistoryPopover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF panel = _panel_rect();
    core::guarded(lcFileChanges(), "history popover paint", [&] {
        const bool glass = styles::active_theme() == THEME_KEY;
        const bool shadow = window_shadows_shown();
        const auto paint_panel = [&](QPainter &p) {
            if (glass)
                paint_glass_panel(p, panel, m_backdrop.get(), shadow);
            else
                paint_plain_panel(p, panel, shadow);
        };
        if (!lands_exactly(painter)) {
            paint_panel(painter);
            return;
        }
        // The glass follows its backdrop, the plain body the theme's colour.
        const qint64 source = glass ? qint64(m_backdrop ? m_backdrop->serial() : 0)
                                    : qint64(plain_body().rgba());
        const int kind = (glass ? kGlassPanelLayer : kPlainPanelLayer) | (shadow ? 0 : kWithoutShadow);
        m_panel_layer->draw(painter, {source, panel, PANEL_RADIUS, kind},
                            QRectF(rect()), paint_panel, CallerClip::kept);
    });
    painter.end();
}

QPainterPath FileChangeHistoryPopover::window_body() const
{
    QPainterPath body;
    body.addRoundedRect(_panel_rect().adjusted(-0.5, -0.5, 0.5, 0.5), PANEL_RADIUS, PANEL_RADIUS);
    return body;
}

void FileChangeHistoryPopover::_fit_height()
{
    const int content_width = std::max(320, _POPOVER_WIDTH - 52);
    // Word-wrapped children lay out at their final width before measuring.
    m_list_container->ensurePolished();
    m_list_container->resize(content_width, 2000);

    int total = 0;
    int count = 0;
    for (int i = 0; i < m_list_layout->count(); ++i) {
        QWidget *widget = m_list_layout->itemAt(i)->widget();
        if (!widget)
            continue;
        total += measured_height(widget, content_width);
        ++count;
    }
    if (count > 1)
        total += m_list_layout->spacing() * (count - 1);
    m_scroll->setFixedHeight(std::clamp(total + 6, kScrollMinHeight, kScrollMaxHeight));

    int fitted = 220;
    if (QLayout *outer = layout()) {
        outer->activate();
        fitted = std::clamp(outer->sizeHint().height(), kPopoverMinFit, kPopoverMaxFit);
    }
    resize(_POPOVER_WIDTH, fitted);
}

void FileChangeHistoryPopover::_apply_header_bell_badge(int unresolved_count)
{
    const BellTone &tone = unresolved_count > 0 ? kBellAlert : kBellCalm;
    m_hdr_icon_lbl->setPixmap(
        render_svg_icon(QStringLiteral("bell"), QString::fromLatin1(tone.icon), 15).pixmap(15, 15));
    m_hdr_icon_lbl->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid %2; border-radius: 7px;")
                                      .arg(QLatin1String(tone.chip_bg), QLatin1String(tone.chip_border)));
}

QWidget *FileChangeHistoryPopover::_build_empty_state()
{
    auto *box = new QWidget(m_list_container);
    box->setObjectName(QStringLiteral("PopoverEmptyBox"));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 18, 16, 18);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignCenter);

    auto *icon = new QLabel(box);
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(render_svg_icon(QStringLiteral("check_circle"), QStringLiteral("#34D399"), 20).pixmap(20, 20));
    icon->setStyleSheet(QStringLiteral("background-color: rgba(16, 185, 129, 0.14);"
                                       "border: 1px solid rgba(52, 211, 153, 0.28);border-radius: 18px;"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    auto *text = new QLabel(
        core::t(QStringLiteral("sync.history_empty"), QStringLiteral("No recent file changes recorded.")), box);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px; font-weight: 500;"));
    // The centred layout gives a wrapping label only its narrow hint; the
    // one line fits the list, so ask for its width (the sheet's font first).
    text->ensurePolished();
    const int one_line = text->fontMetrics().horizontalAdvance(text->text()) + 2;
    text->setMinimumWidth(std::min(one_line, std::max(320, _POPOVER_WIDTH - 52) - 32));
    layout->addWidget(text);
    return box;
}

} // namespace kestrune::ui::desktop
