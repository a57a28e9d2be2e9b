#include "ui/desktop/canvas/shared/canvas_toast.h"

#include "ui/desktop/canvas/shared/fence_canvas.h"

#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "ui/common.h"
#include "ui/styles/palette.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>
#include <utility>

namespace kestrune::ui::desktop {

Q_LOGGING_CATEGORY(lcToast, "kestrune.ui.desktop.toast")

namespace {

constexpr double kCardRadius = 14.0;
constexpr double kShadowRadius = 15.5;
constexpr double kAccentBarWidth = 3.4;
constexpr double kSheenShare = 0.42;
constexpr double kStrokeWidth = 1.1;
// (spread, alpha) of the three shadow layers, widest first.
constexpr std::pair<double, int> kShadows[] = {{4.5, 18}, {2.5, 32}, {1.0, 50}};

// Distance of the card from the parent's right edge and from the bottom of
// its icon area, and the nearest it may come to the left and top edges.
constexpr int kEdgeGap = 28;
constexpr int kMinLeft = 12;
constexpr int kMinTop = 60;

QLabel *plain_label(QWidget *parent, const QString &object_name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(object_name);
    // Titles and messages carry file and workspace names: never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The label of the danger action in the current language, as compared.
QString danger_label()
{
    return core::t(QStringLiteral("sync.btn_remove_icon"), QStringLiteral("Remove icon")).trimmed().toLower();
}

QString role_of(const QString &label, int index, const QString &danger)
{
    const QString key = label.trimmed().toLower();
    if (key == danger || key.contains(QLatin1String("remove icon")))
        return QStringLiteral("danger");
    return index == 0 ? QStringLiteral("primary") : QStringLiteral("secondary");
}

} // namespace

QString normalize_event_path(const QString &path)
{
    if (path.isEmpty())
        return QString();
    const QChar sep = QLatin1Char('/');
    int leading = path.startsWith(sep) ? 1 : 0;
    // Two leading separators name something else than one on some systems
    // (a network root); three or more mean the root.
    if (path.startsWith(QLatin1String("//")) && !path.startsWith(QLatin1String("///")))
        leading = 2;
    QStringList kept;
    for (const QString &segment : path.split(sep)) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        const bool up = segment == QLatin1String("..");
        if (!up || (leading == 0 && kept.isEmpty()) || (!kept.isEmpty() && kept.constLast() == QLatin1String("..")))
            kept << segment;
        else if (!kept.isEmpty())
            kept.removeLast();
    }
    const QString joined = QString(leading, sep) + kept.join(sep);
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

KestruneToast::KestruneToast(QWidget *parent)
    : QFrame(parent)
    , m_hide_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("KestruneToast"));
    setFrameShape(QFrame::NoFrame);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedWidth(WIDTH);
    setMinimumHeight(MIN_HEIGHT);

    const int m = _SHADOW_MARGIN;
    auto *column = new QVBoxLayout(this);
    // The card starts inside the shadow band; text starts right of the
    // accent bar.
    column->setContentsMargins(m + 16, m + 11, m + 14, m + 12);
    column->setSpacing(7);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_lbl_title = plain_label(this, QStringLiteral("ToastTitle"));
    m_lbl_title->setWordWrap(false);
    // A long title is cut at the card's edge instead of widening the card.
    m_lbl_title->setMinimumWidth(1);
    m_btn_close = new QPushButton(QStringLiteral("\u2715"), this);
    m_btn_close->setObjectName(QStringLiteral("ToastCloseBtn"));
    m_btn_close->setFixedSize(24, 24);
    m_btn_close->setCursor(Qt::PointingHandCursor);
    m_btn_close->setToolTip(core::t(QStringLiteral("common.close"), QStringLiteral("Close")));
    connect(m_btn_close, &QPushButton::clicked, this, core::guard_entry(lcToast(), "toast close", [this] { hide(); }));
    header->addWidget(m_lbl_title);
    header->addStretch(1);
    header->addWidget(m_btn_close);
    column->addLayout(header);

    m_lbl_message = plain_label(this, QStringLiteral("ToastMessage"));
    m_lbl_message->setWordWrap(true);
    column->addWidget(m_lbl_message);

    m_actions_layout = new QHBoxLayout;
    m_actions_layout->setContentsMargins(0, 3, 0, 0);
    m_actions_layout->setSpacing(6);
    column->addLayout(m_actions_layout);
    // Empty (and so of no height) unless the buttons need two rows.
    m_overflow_layout = new QHBoxLayout;
    m_overflow_layout->setContentsMargins(0, 0, 0, 0);
    m_overflow_layout->setSpacing(m_actions_layout->spacing());
    column->addLayout(m_overflow_layout);

    m_hide_timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early: a 6 s toast would go at 5.7 s.
    m_hide_timer->setTimerType(Qt::PreciseTimer);
    connect(m_hide_timer, &QTimer::timeout, this, core::guard_entry(lcToast(), "toast timeout", [this] { hide(); }));

    _apply_severity_style(QStringLiteral("info"));
}

KestruneToast::~KestruneToast() = default;

QString KestruneToast::style_sheet()
{
    // Each colour carries the marker, so no theme recolours the card's
    // contents: the painted card itself is the same under every theme.
    const QString k = styles::KEEP_COLOR;
    return QStringLiteral(
               "QFrame#KestruneToast { background: transparent; border: none; }\n"
               "QLabel#ToastTitle { color: #F8FAFC %1; font-size: 13px; font-weight: 700;"
               " background: transparent; border: none; }\n"
               "QLabel#ToastMessage { color: #E2E8F0 %1; font-size: 12px; background: transparent; border: none; }\n"
               "QPushButton#ToastActionBtn { background-color: #2563EB %1; color: #FFFFFF %1; border-radius: 7px;"
               " padding: 5px 12px; font-size: 11.5px; font-weight: 600;"
               " border: 1px solid rgba(96, 165, 250, 0.45) %1; }\n"
               "QPushButton#ToastActionBtn:hover { background-color: #1D4ED8 %1; }\n"
               "QPushButton#ToastActionBtn[toastRole=\"danger\"] { background-color: rgba(239, 68, 68, 0.22) %1;"
               " color: #FCA5A5 %1; border: 1px solid rgba(248, 113, 113, 0.50) %1; }\n"
               "QPushButton#ToastActionBtn[toastRole=\"danger\"]:hover {"
               " background-color: rgba(239, 68, 68, 0.36) %1; color: #FFFFFF %1; }\n"
               "QPushButton#ToastActionBtn[toastRole=\"secondary\"] {"
               " background-color: rgba(255, 255, 255, 0.10) %1; color: #E2E8F0 %1;"
               " border: 1px solid rgba(255, 255, 255, 0.20) %1; }\n"
               "QPushButton#ToastActionBtn[toastRole=\"secondary\"]:hover {"
               " background-color: rgba(255, 255, 255, 0.18) %1; color: #FFFFFF %1; }\n"
               "QPushButton#ToastCloseBtn { background-color: rgba(255, 255, 255, 0.08) %1; color: #CBD5E1 %1;"
               " border: 1px solid rgba(255, 255, 255, 0.14) %1; border-radius: 7px; font-size: 12px;"
               " font-weight: 700; padding: 0px; }\n"
               "QPushButton#ToastCloseBtn:hover { background-color: rgba(255, 255, 255, 0.18) %1; color: #FFFFFF %1; }")
        .arg(k);
}

QColor KestruneToast::_severity_colors(const QString &severity)
{
    if (severity == QLatin1String("success"))
        return QColor(0x10, 0xB9, 0x81);
    if (severity == QLatin1String("warning"))
        return QColor(0xF5, 0x9E, 0x0B);
    if (severity == QLatin1String("question"))
        return QColor(0x8B, 0x5C, 0xF6);
    return QColor(0x3B, 0x82, 0xF6);
}

void KestruneToast::_apply_severity_style(const QString &severity)
{
    m_severity = severity;
    // The sheet is the same for every severity; setting it again would
    // re-polish every child for nothing.
    const QString sheet = styles::theme_qss(style_sheet());
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
    update();
}

QString KestruneToast::title_text() const
{
    return m_lbl_title->text();
}

QString KestruneToast::message_text() const
{
    return m_lbl_message->text();
}

void KestruneToast::clear_action_row()
{
    for (QHBoxLayout *row : {m_actions_layout, m_overflow_layout}) {
        while (QLayoutItem *item = row->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                // Later: the button may be the one whose click is running now.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
    }
}

void KestruneToast::wrap_action_row()
{
    // The width is fixed, so a row whose labels are too wide would squeeze
    // its buttons and cut their labels: the last buttons go to a second
    // row instead, which the toast's height then takes in.
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int room = WIDTH - margins.left() - margins.right();
    const int spacing = m_actions_layout->spacing();
    const auto needed = [spacing](const QHBoxLayout *row) {
        int width = 0;
        int buttons = 0;
        for (int i = 0; i < row->count(); ++i) {
            if (const QWidget *widget = row->itemAt(i)->widget()) {
                width += widget->sizeHint().width();
                ++buttons;
            }
        }
        return std::pair{width + spacing * std::max(0, buttons - 1), buttons};
    };
    QList<QWidget *> moved;
    for (auto [width, buttons] = needed(m_actions_layout); width > room && buttons > 1;
         std::tie(width, buttons) = needed(m_actions_layout)) {
        QLayoutItem *last = m_actions_layout->takeAt(m_actions_layout->count() - 1);
        moved.prepend(last->widget());
        delete last;
    }
    if (moved.isEmpty())
        return;
    m_overflow_layout->addStretch(1);
    for (QWidget *button : std::as_const(moved))
        m_overflow_layout->addWidget(button);
}

QPushButton *KestruneToast::add_row_button(const QString &label, const QString &role)
{
    auto *button = new QPushButton(escape_mnemonic(label), this);
    button->setObjectName(QStringLiteral("ToastActionBtn"));
    // Set before the first polish, which reads it for the sheet.
    button->setProperty("toastRole", role);
    button->setCursor(Qt::PointingHandCursor);
    m_actions_layout->addWidget(button);
    // At once: a child added to a shown toast would otherwise appear only
    // on the next pass of the event loop, after the size was fitted.
    button->show();
    return button;
}

void KestruneToast::show_toast(const QString &title, const QString &message, const ShowToastOptions &options)
{
    _apply_severity_style(options.severity);
    m_lbl_title->setText(title);
    m_lbl_message->setText(message);

    QList<ToastAction> actions;
    if (options.actions)
        actions = *options.actions;
    else if (options.on_action)
        actions << ToastAction{options.action_text, options.on_action};

    clear_action_row();
    m_actions_layout->addStretch(1);
    const QString danger = danger_label();
    for (int i = 0; i < std::min<qsizetype>(MAX_ACTIONS, actions.size()); ++i) {
        QPushButton *button = add_row_button(actions[i].label, role_of(actions[i].label, i, danger));
        connect(button, &QPushButton::clicked, this,
                core::guard_entry(lcToast(), "toast action", [this, callback = actions[i].callback] { run_action(callback); }));
    }
    const bool persistent = options.timeout_ms <= 0;
    if (persistent) {
        QPushButton *close = add_row_button(core::t(QStringLiteral("common.close"), QStringLiteral("Close")),
                                            QStringLiteral("secondary"));
        connect(close, &QPushButton::clicked, this, core::guard_entry(lcToast(), "toast close action", [this] { hide(); }));
    }
    wrap_action_row();

    m_current_event_id = options.event_id;
    m_current_event_path = normalize_event_path(options.event_path);

    if (QLayout *column = layout())
        column->activate();
    const int fitted = hasHeightForWidth() ? heightForWidth(WIDTH) : sizeHint().height();
    resize(WIDTH, std::max(MIN_HEIGHT, fitted));

    reposition();
    show();
    raise();
    update();

    if (!persistent)
        m_hide_timer->start(options.timeout_ms);
    else
        m_hide_timer->stop();
}

void KestruneToast::run_action(const std::function<void()> &callback)
{
    // A copy: the callback may show another toast, which deletes the button
    // whose connection holds the original.
    const std::function<void()> run = callback;
    // Hidden first, so a failing callback leaves no toast and one that
    // shows a new toast keeps it.
    hide();
    if (run)
        run();
}

void KestruneToast::reposition()
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    // On the canvas the toast keeps clear of the dock's band.
    const auto *canvas = dynamic_cast<const FenceCanvas *>(parent);
    const int pw = parent->width();
    const int ph = canvas ? canvas->_icon_area_height() : parent->height();
    const int x = std::max(kMinLeft, pw - width() - kEdgeGap);
    const int y = std::max(kMinTop, ph - height() - kEdgeGap);
    if (!isWindow()) {
        move(x, y);
        return;
    }
    if (parent->isVisible() && pw > 100 && ph > 100) {
        move(parent->mapToGlobal(QPoint(0, 0)) + QPoint(x, y));
        return;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    move(std::max(area.left() + kMinLeft, area.right() - width() - kEdgeGap),
         std::max(area.top() + kMinTop, area.bottom() - height() - kEdgeGap));
}

void KestruneToast::paintEvent(QPaintEvent *)
{
    core::guarded(lcToast(), "toast paint", [this] {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (testAttribute(Qt::WA_TranslucentBackground)) {
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.fillRect(rect(), Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        const double m = _SHADOW_MARGIN;
        const QRectF card = QRectF(rect()).adjusted(m, m, -m, -m);

        painter.setPen(Qt::NoPen);
        for (const auto &[spread, alpha] : kShadows) {
            painter.setBrush(QColor(0, 0, 0, alpha));
            painter.drawRoundedRect(card.adjusted(-0.4 * spread, 1.5, 0.4 * spread, spread + 1.5), kShadowRadius,
                                    kShadowRadius);
        }

        QPainterPath path;
        path.addRoundedRect(card, kCardRadius, kCardRadius);
        painter.save();
        painter.setClipPath(path);
        QLinearGradient fill(card.topLeft(), card.bottomLeft());
        fill.setColorAt(0.0, QColor(30, 37, 54, 218));
        fill.setColorAt(1.0, QColor(20, 26, 40, 226));
        painter.fillPath(path, fill);

        const QRectF sheen_rect(card.left(), card.top(), card.width(), card.height() * kSheenShare);
        QLinearGradient sheen(sheen_rect.topLeft(), sheen_rect.bottomLeft());
        sheen.setColorAt(0.0, QColor(255, 255, 255, 18));
        sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
        painter.fillRect(sheen_rect, sheen);

        painter.fillRect(QRectF(card.left(), card.top(), kAccentBarWidth, card.height()), _severity_colors(m_severity));
        painter.restore();

        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(255, 255, 255, 52), kStrokeWidth));
        painter.drawPath(path);
    });
}

void KestruneToast::hideEvent(QHideEvent *event)
{
    // A hidden toast is bound to nothing and no time-out of it can reach a
    // later toast.
    m_hide_timer->stop();
    m_current_event_id = 0;
    m_current_event_path.clear();
    QFrame::hideEvent(event);
    // Hidden along with the canvas: stay hidden when the canvas comes back,
    // or the toast would return without its time-out and its binding and
    // stay until closed by hand.
    if (!isHidden() && !isWindow())
        hide();
}

} // namespace kestrune::ui::desktop
