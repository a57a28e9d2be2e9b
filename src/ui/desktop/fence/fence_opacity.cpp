// The opacity all fences share, and the popover that sets it.
//
// The popover changes no fence by itself: it reports percents, the fence
// passes them on unchanged, and the canvas applies them to every fence and
// stores the committed one. A fence's own look therefore changes only
// through set_opacity_pct.

#include "ui/desktop/fence/fence.h"

#include "base/entry_guard.h"
#include "base/textnum.h"
#include "ui/desktop/fence/fence_log.h"
#include "ui/widgets/slider_fill.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kestrune::ui::desktop {

namespace {

// ---- the strict decimal reader ------------------------------------------------

bool is_ascii_digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Moves `i` past a run of ASCII digits; whether there was at least one.
bool skip_digits(QStringView text, qsizetype &i)
{
    const qsizetype start = i;
    while (i < text.size() && is_ascii_digit(text[i]))
        ++i;
    return i > start;
}

// A text that is wholly "[sign] digits [. digits] [e [sign] digits]" (or a
// fraction with digits on one side of the point only), blanks around it
// allowed. Anything else, "80abc", "8_0", "inf" or digits of another
// script among them, is no number here.
std::optional<double> parse_decimal_text(QStringView raw)
{
    const QString text = textnum::strip(raw);
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const bool whole = skip_digits(text, i);
    bool fraction = false;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        fraction = skip_digits(text, i);
    }
    if (!whole && !fraction)
        return std::nullopt;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (!skip_digits(text, i))
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;

    // Qt reads numbers in the C form whatever the process locale says. A
    // number past the double's range still is one: too large gives an
    // infinity, too small gives 0, and the conversion reports either as a
    // failure, which does not matter here.
    return text.toDouble();
}

std::optional<double> numeric_value(const QVariant &raw)
{
    switch (raw.typeId()) {
    case QMetaType::QString:
        return parse_decimal_text(raw.toString());
    case QMetaType::QByteArray:
        return parse_decimal_text(QString::fromUtf8(raw.toByteArray()));
    default:
        break;
    }
    bool ok = false;
    const double number = raw.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

// ---- the popover's look ----------------------------------------------------------

const QString kCardSheet = QStringLiteral("QFrame#fenceOpacityCard {"
                                          " background-color: rgba(15, 23, 42, 0.96);"
                                          " border: 1px solid rgba(148, 163, 184, 0.30);"
                                          " border-radius: 10px; }");
// The card sheet's corner radius, for the window's shape.
constexpr double kOpacityCardRadius = 10.0;

const QString kTitleSheet =
    QStringLiteral("color: #F8FAFC; font-size: 11.5px; font-weight: 700; background: transparent; border: none;");
const QString kValueSheet =
    QStringLiteral("color: #93C5FD; font-size: 11.5px; font-weight: 700; background: transparent; border: none;");

const QString kSliderSheet = QStringLiteral(
    "QSlider::groove:horizontal { height: 5px; background: #1E293B; border-radius: 2px; }"
    " QSlider::sub-page:horizontal { background: #3B82F6; border-radius: 2px; }"
    // Right to left the fill runs from the right end (ui/widgets/slider_fill.h).
    " QSlider[fillFromRight=\"true\"]::sub-page:horizontal { background: transparent; }"
    " QSlider[fillFromRight=\"true\"]::add-page:horizontal { background: #3B82F6; border-radius: 2px; }"
    " QSlider::handle:horizontal { background: #F8FAFC; border: 2px solid #3B82F6; width: 13px; height: 13px;"
    " margin: -4px 0; border-radius: 7px; }");

const QString kResetSheet = QStringLiteral(
    "QPushButton { background-color: rgba(30, 41, 59, 0.90); color: #CBD5E1;"
    " border: 1px solid rgba(255, 255, 255, 0.14); border-radius: 5px; padding: 2px 7px;"
    " font-size: 10.5px; font-weight: 600; }"
    " QPushButton:hover { background-color: rgba(51, 65, 85, 0.95); color: #FFFFFF; }");

QString percent_text(int pct)
{
    return QString::number(pct) + QLatin1Char('%');
}

// Placement numbers: a popover of unknown height counts as this tall; it
// keeps this far from the fence and the screen's sides; a fence this close
// to the screen's top leaves no room above it.
constexpr int kFallbackPopoverHeight = 72;
constexpr int kGapAboveFence = 6;
constexpr int kScreenMargin = 8;
constexpr int kRoomAboveFence = 58;
constexpr int kGapBelowButton = 4;

// Where the popover hangs from, in global coordinates, as it is sized now.
FencePopoverAnchor popover_anchor(const QWidget &fence, const QWidget &button, const QWidget &popover)
{
    FencePopoverAnchor anchor;
    anchor.width = popover.width();
    anchor.height = popover.sizeHint().height();
    if (anchor.height == 0)
        anchor.height = kFallbackPopoverHeight;
    anchor.button_top_right = button.mapToGlobal(QPoint(button.width(), 0));
    anchor.below_button_y = button.mapToGlobal(QPoint(0, button.height() + kGapBelowButton)).y();
    anchor.fence_top = fence.mapToGlobal(QPoint(0, 0)).y();
    return anchor;
}

// The free area of the fence's screen, else of the primary one; nothing
// without any screen.
std::optional<QRect> screen_area(const QWidget &fence)
{
    QScreen *screen = fence.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

} // namespace

int clamp_fence_opacity(const QVariant &raw)
{
    const std::optional<double> value = numeric_value(raw);
    if (!value || !std::isfinite(*value))
        return DEFAULT_FENCE_OPACITY;
    // Clamped while still a double: a huge number has no integer form.
    const double rounded = textnum::round_half_even(*value);
    return int(std::clamp(rounded, double(MIN_FENCE_OPACITY), double(MAX_FENCE_OPACITY)));
}

QPoint fence_popover_position(const FencePopoverAnchor &anchor, const std::optional<QRect> &screen_area)
{
    int x = std::max(kScreenMargin, anchor.button_top_right.x() - anchor.width);
    int y = anchor.fence_top - anchor.height - kGapAboveFence;
    if (screen_area) {
        const QRect &g = *screen_area;
        x = std::max(g.left() + kScreenMargin, std::min(x, g.right() - anchor.width - kScreenMargin));
        if (y < g.top() + kRoomAboveFence)
            y = anchor.below_button_y;
    }
    return QPoint(x, y);
}

// ---- the popover ---------------------------------------------------------------------

FenceOpacityPopover::FenceOpacityPopover(int initial_pct, QWidget *parent)
    : QFrame(parent)
    , m_initial_pct(clamp_fence_opacity(initial_pct))
    , m_committed_pct(m_initial_pct)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    keep_window_shaped(this);
    setFixedWidth(WIDTH);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("fenceOpacityCard"));
    card->setStyleSheet(kCardSheet);
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    auto *title = new QLabel(QStringLiteral("Fence Opacity (All)"), card);
    title->setStyleSheet(kTitleSheet);
    top->addWidget(title);
    top->addStretch();
    m_val_lbl = new QLabel(percent_text(m_initial_pct), card);
    m_val_lbl->setStyleSheet(kValueSheet);
    top->addWidget(m_val_lbl);
    rows->addLayout(top);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(8);
    m_slider = new QSlider(Qt::Horizontal, card);
    m_slider->setRange(MIN_FENCE_OPACITY, MAX_FENCE_OPACITY);
    // Set before the connections: building the popover reports nothing.
    m_slider->setValue(m_initial_pct);
    m_slider->setCursor(Qt::PointingHandCursor);
    m_slider->setStyleSheet(kSliderSheet);
    follow_slider_fill_direction(m_slider);
    connect(m_slider, &QSlider::valueChanged, this,
            core::guard_entry(lcFence(), "opacity slider", [this](int value) { _on_value_changed(value); }));
    connect(m_slider, &QSlider::sliderReleased, this,
            core::guard_entry(lcFence(), "opacity release", [this] { _commit_current(); }));
    controls->addWidget(m_slider, 1);

    m_btn_reset = new QPushButton(QStringLiteral("Reset"), card);
    m_btn_reset->setFixedHeight(22);
    m_btn_reset->setCursor(Qt::PointingHandCursor);
    m_btn_reset->setStyleSheet(kResetSheet);
    connect(m_btn_reset, &QPushButton::clicked, this,
            core::guard_entry(lcFence(), "opacity reset", [this] { _reset_default(); }));
    controls->addWidget(m_btn_reset);
    rows->addLayout(controls);

    outer->addWidget(card);
}

FenceOpacityPopover::~FenceOpacityPopover() = default;

QPainterPath FenceOpacityPopover::window_body() const
{
    QPainterPath body;
    if (const auto *card = findChild<QFrame *>(QStringLiteral("fenceOpacityCard"), Qt::FindDirectChildrenOnly))
        body.addRoundedRect(QRectF(card->geometry()), kOpacityCardRadius, kOpacityCardRadius);
    return body;
}

void FenceOpacityPopover::_on_value_changed(int value)
{
    const int pct = clamp_fence_opacity(value);
    m_val_lbl->setText(percent_text(pct));
    Q_EMIT opacity_changed(pct);
}

void FenceOpacityPopover::_commit_current()
{
    const int pct = clamp_fence_opacity(m_slider->value());
    if (pct == m_committed_pct)
        return;
    m_committed_pct = pct;
    Q_EMIT opacity_committed(pct);
}

void FenceOpacityPopover::_reset_default()
{
    // A changed value reports itself through valueChanged first.
    m_slider->setValue(DEFAULT_FENCE_OPACITY);
    _commit_current();
}

void FenceOpacityPopover::hideEvent(QHideEvent *event)
{
    // However the popover goes (a click outside, a newer popover, the
    // fence's disposal), a pending percent is committed before the close
    // is reported.
    core::guarded(lcFence(), "opacity popover hide", [this] {
        _commit_current();
        Q_EMIT closed();
    });
    QFrame::hideEvent(event);
}

// ---- the fence's side ------------------------------------------------------------------

void DesktopFenceWidget::set_opacity_pct(int pct)
{
    const int value = clamp_fence_opacity(pct);
    if (value == m_opacity_pct)
        return;
    m_opacity_pct = value;
    update();
}

void DesktopFenceWidget::_show_opacity_popover()
{
    if (!_is_alive())
        return;
    build_header_actions();
    // Closing the last one commits its pending percent and runs the close
    // handling before the new one takes over the header.
    if (FenceOpacityPopover *previous = m_opacity_popover.data()) {
        previous->close();
        previous->deleteLater();
    }
    m_opacity_popover.clear();
    // The close handling may have run the canvas's slots; nothing here is
    // touched again unless the fence is still in use.
    if (!_is_alive())
        return;
    m_header_popup_open = true;

    auto *popover = new FenceOpacityPopover(m_opacity_pct, this);
    connect(popover, &FenceOpacityPopover::opacity_changed, this, &DesktopFenceWidget::opacity_changed);
    connect(popover, &FenceOpacityPopover::opacity_committed, this, &DesktopFenceWidget::opacity_committed);
    connect(popover, &FenceOpacityPopover::closed, this,
            core::guard_entry(lcFence(), "opacity popover closed", [this] { _on_opacity_popover_closed(); }));

    popover->adjustSize();
    popover->move(fence_popover_position(popover_anchor(*this, *m_btn_opacity, *popover), screen_area(*this)));
    m_opacity_popover = popover;
    popover->show();
}

void DesktopFenceWidget::_on_opacity_popover_closed()
{
    m_header_popup_open = false;
    // A popover closed by the fence's disposal leaves the timers alone.
    if (!_is_alive())
        return;
    if (!underMouse() && m_hover_hide_timer)
        m_hover_hide_timer->start(HOVER_HIDE_MS);
}

} // namespace kestrune::ui::desktop
