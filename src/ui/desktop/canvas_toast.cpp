/*
 * Builds, fills and paints a card widget whose labels, buttons and timer are made once in the
 * constructor and reused for each message. show_message() swaps in the text and actions, fits the
 * height and restarts the time-out; a button click arrives in run_action(), which runs the stored
 * callback and then hides the card. Both use m_shown, a counter that tells run_action() whether
 * its callback has put up another message in the meantime. Painting reads the stored severity, so
 * a change of severity needs a repaint to show.
 */
#include "ui/desktop/canvas_toast.h"

#include "ui/desktop/canvas.h"

#include "core/entry_guard.h"
#include "ui/smooth_button.h"
#include "ui/styles/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune::ui::desktop {

Q_LOGGING_CATEGORY(lcToast, "kestrune.ui.desktop.toast")

namespace {

constexpr double kCardRadius = 14.0;

// Compares exact lower-case keys, so it relies on known_severity() having cleaned the value first;
// "Error" passed in directly would get the blue of "info".
QColor severity_color(const QString &severity)
{
    if (severity == QLatin1String("success"))
        return QColor(0x10, 0xB9, 0x81);
    if (severity == QLatin1String("warning"))
        return QColor(0xF5, 0x9E, 0x0B);
    if (severity == QLatin1String("error"))
        return QColor(0xEF, 0x44, 0x44);
    return QColor(0x3B, 0x82, 0xF6);
}

// Reduces free text to one of four keys: " Warning " becomes "warning", while "fatal" or an empty
// string becomes "info".
QString known_severity(const QString &severity)
{
    const QString key = severity.trimmed().toLower();
    for (const char *known : {"info", "success", "warning", "error"}) {
        if (key == QLatin1String(known))
            return key;
    }
    return QStringLiteral("info");
}

QLabel *plain_label(QWidget *parent, const QString &qss)
{
    auto *label = new QLabel(parent);
    // Titles and messages carry file and workspace names: never markup.
    label->setTextFormat(Qt::PlainText);
    // Wrapping makes a label's height depend on its width, which is why show_message() asks for
    // the height at the fixed card width.
    label->setWordWrap(true);
    label->setStyleSheet(qss);
    return label;
}

} // namespace

KestruneToast::KestruneToast(QWidget *parent)
    : QFrame(parent)
    , m_hide_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("KestruneToast"));
    setFrameShape(QFrame::NoFrame);
    // The card can appear while the user types elsewhere without taking the activation from that
    // window.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedWidth(WIDTH);
    setMinimumHeight(MIN_HEIGHT);

    // With a margin of 6 the text starts at x = 32, clear of the severity bar, which paintEvent()
    // draws from x = 16 to 20.
    const int m = _SHADOW_MARGIN;
    auto *column = new QVBoxLayout(this);
    // The card starts inside the shadow band; text starts right of the
    // severity bar.
    column->setContentsMargins(26 + m, 14 + m, 18 + m, 14 + m);
    column->setSpacing(6);
    m_title = plain_label(this, QStringLiteral("color: #F9FAFB; font-size: 13px; font-weight: 700; background: transparent;"));
    m_title->setObjectName(QStringLiteral("toastTitle"));
    m_message = plain_label(this, QStringLiteral("color: #D1D5DB; font-size: 12px; background: transparent;"));
    m_message->setObjectName(QStringLiteral("toastMessage"));
    column->addWidget(m_title);
    column->addWidget(m_message, 1);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    // Every slot gets its button here, so show_message() can index m_buttons up to MAX_ACTIONS
    // without a check. The slot number is captured by value and matches the position in m_actions.
    for (int i = 0; i < MAX_ACTIONS; ++i) {
        auto *button = new SmoothButton(this);
        button->setObjectName(QStringLiteral("toastAction%1").arg(i));
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedHeight(28);
        button->set_look({{QStringLiteral("normal"), {QStringLiteral("rgba(255, 255, 255, 0.10)"), QStringLiteral("rgba(255, 255, 255, 0.18)")}},
                          {QStringLiteral("hover"), {QStringLiteral("rgba(255, 255, 255, 0.18)"), QStringLiteral("rgba(255, 255, 255, 0.28)")}}},
                         7.0, QStringLiteral("color: #F9FAFB; font-size: 12px; font-weight: 600; padding: 0 12px;"));
        button->hide();
        connect(button, &QPushButton::clicked, this,
                core::guard_entry(lcToast(), "KestruneToast action button", [this, i] { run_action(i); }));
        row->addWidget(button);
        m_buttons << button;
    }
    column->addLayout(row);

    m_hide_timer->setSingleShot(true);
    connect(m_hide_timer, &QTimer::timeout, this, core::guard_entry(lcToast(), "KestruneToast timeout", [this] { hide(); }));
}

KestruneToast::~KestruneToast() = default;

void KestruneToast::show_message(const QString &title, const QString &message, const QList<ToastAction> &actions,
                                 int timeout_ms, const QString &severity)
{
    ++m_shown;
    m_severity = known_severity(severity);
    m_title->setText(title);
    m_message->setText(message);
    // Surplus actions are cut off here: of five, the first three stay, and no index reaches past
    // the buttons.
    m_actions = actions.mid(0, MAX_ACTIONS);
    for (int i = 0; i < MAX_ACTIONS; ++i) {
        SmoothButton *button = m_buttons[i];
        const bool used = i < m_actions.size();
        // A button reads a single ampersand as a shortcut marker and hides it; doubled, "Copy &
        // close" shows as written.
        if (used)
            button->setText(QString(m_actions[i].label).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setVisible(used);
    }
    // Texts and button visibility have just changed; the layout is brought up to date before the
    // height is measured from it.
    if (QLayout *column = layout())
        column->activate();
    const int fitted = hasHeightForWidth() ? heightForWidth(WIDTH) : sizeHint().height();
    resize(WIDTH, std::max(MIN_HEIGHT, fitted));
    // Stopped even when no new time-out follows; otherwise a card meant to stay would be hidden by
    // the timer of the card before it.
    m_hide_timer->stop();
    if (timeout_ms > 0)
        m_hide_timer->start(timeout_ms);
    show();
    raise();
    update();
}

void KestruneToast::run_action(int index)
{
    if (index < 0 || index >= m_actions.size())
        return;
    // A copy: the callback may show another card, which replaces the list
    // that holds the function while it runs.
    const std::function<void()> callback = m_actions[index].callback;
    // Taken before the callback runs, because the callback may show another message or delete this
    // widget.
    const quint64 shown = m_shown;
    const QPointer<KestruneToast> self(this);
    if (callback)
        core::guarded(lcToast(), "KestruneToast action", callback);
    // If the count was 4 and the callback showed a new card, it is now 5, and that card keeps its
    // own time-out. The pointer is tested first, since m_shown can't be read once the widget is
    // gone.
    if (!self || shown != m_shown)
        return;
    m_hide_timer->stop();
    hide();
}

QString KestruneToast::severity() const
{
    return m_severity;
}

QString KestruneToast::title_text() const
{
    return m_title->text();
}

QString KestruneToast::message_text() const
{
    return m_message->text();
}

QColor KestruneToast::accent() const
{
    return severity_color(m_severity);
}

void KestruneToast::paintEvent(QPaintEvent *)
{
    core::guarded(lcToast(), "KestruneToast::paintEvent", [this] {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int m = _SHADOW_MARGIN;
        // A widget of 456 by 112 leaves a card of 444 by 100 inside the band.
        const QRectF card = QRectF(rect()).adjusted(m, m, -m, -m);
        // The shadow: rings that fade outwards, a pixel lower than the card,
        // all inside the band.
        painter.setPen(Qt::NoPen);
        // Drawn from the largest ring to the smallest: i = 5 has alpha 16, i = 1 has alpha 40. The
        // rings overlap, so the shadow darkens further towards the card.
        for (int i = m - 1; i >= 1; --i) {
            painter.setBrush(QColor(0, 0, 0, 10 + 6 * (m - i)));
            painter.drawRoundedRect(card.adjusted(-i, -i + 1, i, i - 1).translated(0, 1), kCardRadius + i,
                                    kCardRadius + i);
        }
        painter.setBrush(styles::theme_qcolor(QColor(0x11, 0x18, 0x27, 242)));
        painter.setPen(QPen(QColor(255, 255, 255, 26), 1.0));
        // The half-pixel inset centres the one-pixel outline on whole pixels, which keeps the
        // straight edges sharp.
        painter.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent());
        painter.drawRoundedRect(QRectF(card.left() + 10, card.top() + 16, 4, card.height() - 32), 2, 2);
    });
}

void KestruneToast::reposition()
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    const auto *canvas = qobject_cast<const ::KestruneCanvas *>(parent);
    const int area_height = canvas ? canvas->_icon_area_height() : parent->height();
    // On a canvas 1920 wide with an icon area 1080 high, a card of 456 by 112 lands at (1436,
    // 940). On a parent 400 wide, x would be -84 and is held at 12.
    move(std::max(12, parent->width() - width() - 28), std::max(60, area_height - height() - 28));
}

} // namespace kestrune::ui::desktop
