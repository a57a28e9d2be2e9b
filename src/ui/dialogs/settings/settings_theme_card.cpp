/*
 * Builds the theme tiles and paints the miniature on each. The constructor creates swatch, name
 * label and check label once; after that update_style() alone turns the stored selection flag into
 * sheets, text colour and mark. Input runs the other way: the children let the mouse through, so
 * the frame gets the press and sends its key out. Colours in the sheets pass through card_kept(),
 * which marks each declaration, while the swatch is drawn with fixed painter colours.
 */
#include "ui/dialogs/settings/settings_theme_card.h"

#include "base/entry_guard.h"
#include "ui/desktop/dock/shared/dock_capsule.h"
#include "ui/styles/dock_themes.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/styles/palette.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

Q_LOGGING_CATEGORY(lcThemeCard, "kestrune.ui.dialogs.theme_card")

// A colour declaration the theme's recolouring passes by.
QString card_kept(const char *property, const char *value)
{
    // The marker stands before the semicolon, inside the one declaration it protects: ("color",
    // "#FFFFFF") gives `color: #FFFFFF`, a space, the marker and `;`. A declaration added without
    // this helper would not carry it.
    return QLatin1String(property) + QStringLiteral(": ") + QLatin1String(value) + QLatin1Char(' ')
           + kestrune::ui::styles::KEEP_COLOR + QLatin1Char(';');
}

QString card_name_qss(const char *colour)
{
    return card_kept("color", colour) + QStringLiteral(" font-size: 11.5px; font-weight: 600;");
}

} // namespace

namespace kestrune::ui::dialogs {

ThemeSwatch::ThemeSwatch(const QString &theme_key, QWidget *parent)
    : QWidget(parent)
    , m_theme_key(theme_key)
{
    // paint() uses pixel positions worked out for exactly this size, so the two change together.
    setFixedSize(WIDTH, HEIGHT);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThemeSwatch::paintEvent(QPaintEvent *)
{
    core::guarded(lcThemeCard(), "ThemeSwatch::paintEvent", [this] { paint(); });
}

void ThemeSwatch::paint()
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side: 26 x 18 becomes 25 x 17 starting at (0.5, 0.5). The 1 px
    // outline is centred on this edge and so stays wholly inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 4, 4);

    // The backdrop stays the same under every theme, so only the capsule
    // tells the tiles apart.
    QLinearGradient backdrop(QPointF(0, 0), QPointF(r.width(), r.height()));
    backdrop.setColorAt(0, QColor(0x1E, 0x3A, 0x8A));
    backdrop.setColorAt(1, QColor(0x0F, 0x76, 0x6E));
    painter.fillPath(path, backdrop);
    painter.setPen(QPen(QColor(255, 255, 255, 30), 1));
    painter.drawPath(path);
    // Clipped only after the outline is drawn, since the clip would cut off the outer half of its
    // stroke. From here on nothing can spill over the rounded corners.
    painter.setClipPath(path);

    // 18 px wide and 7 px high, from y 5.5 to 12.5, so its middle lies at 9, half the swatch's
    // height. The dot below spans 7.5 to 10.5 and shares that middle.
    paint_dock_capsule(painter, QRectF(3.5, 5.5, r.width() - 7, 7), m_theme_key);

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x60, 0xA5, 0xFA));
    painter.drawEllipse(QRectF(6, 7.5, 3, 3));
}

} // namespace kestrune::ui::dialogs

ThemeCard::ThemeCard(const QString &key, const kestrune::ui::styles::DockThemeEntry &info, bool is_selected,
                     QWidget *parent)
    : QFrame(parent)
    , m_key(key)
    , m_is_selected(is_selected)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(HEIGHT);
    setMinimumWidth(0);
    // As wide as the grid cell, however long the name.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The full name appears only here; the label shows the short one.
    setToolTip(QString(info.name) + QStringLiteral(" \u2014 ") + QString(info.desc));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(7);

    // Created without a parent, like the labels below: addWidget() hands them to the tile that
    // carries the layout, and the tile then deletes them.
    m_preview_pill = new kestrune::ui::dialogs::ThemeSwatch(key);
    layout->addWidget(m_preview_pill);

    // Presses on the labels are the tile's, and so is the tooltip.
    m_name_lbl = new QLabel(QString(kestrune::ui::styles::shown_short_name(info)));
    m_name_lbl->setTextFormat(Qt::PlainText);
    m_name_lbl->setMinimumWidth(0);
    m_name_lbl->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_name_lbl->setStyleSheet(card_name_qss("#F8FAFC"));
    // The stretch gives the name all spare width, which keeps the check mark at the right end.
    layout->addWidget(m_name_lbl, 1);

    // The label exists on unselected tiles too, with no text, so a change of selection only has to
    // set the text.
    m_check_lbl = new QLabel(is_selected ? check_mark() : QString());
    m_check_lbl->setTextFormat(Qt::PlainText);
    m_check_lbl->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_check_lbl->setStyleSheet(card_kept("color", "#60A5FA") + QStringLiteral(" font-size: 13px; font-weight: bold;"));
    layout->addWidget(m_check_lbl);

    // Comes last because it writes to both labels.
    update_style();
}

QString ThemeCard::check_mark()
{
    return QStringLiteral("\u2713");
}

QString ThemeCard::selected_qss()
{
    return QStringLiteral("ThemeCard { ") + card_kept("background-color", "rgba(23, 48, 108, 0.90)") + QLatin1Char(' ')
           + card_kept("border", "1.5px solid #3B82F6") + QStringLiteral(" border-radius: 8px; }");
}

// The hover rule replaces only the border's colour; its 1 px width and solid style still come from
// the first rule. The selected look has no hover rule and stays the same under the pointer.
QString ThemeCard::unselected_qss()
{
    return QStringLiteral("ThemeCard { ") + card_kept("background-color", "rgba(15, 23, 42, 0.86)") + QLatin1Char(' ')
           + card_kept("border", "1px solid rgba(255, 255, 255, 0.10)") + QStringLiteral(" border-radius: 8px; } ")
           + QStringLiteral("ThemeCard:hover { ") + card_kept("background-color", "rgba(30, 41, 59, 0.92)")
           + QLatin1Char(' ') + card_kept("border-color", "rgba(96, 165, 250, 0.45)") + QStringLiteral(" }");
}

void ThemeCard::update_style()
{
    // The window restyles every tile on each click; only the tiles whose
    // mark changed take a new sheet.
    kestrune::ui::set_own_sheet(this, m_is_selected ? selected_qss() : unselected_qss());
    kestrune::ui::set_own_sheet(m_name_lbl, card_name_qss(m_is_selected ? "#FFFFFF" : "#F8FAFC"));
    m_check_lbl->setText(m_is_selected ? check_mark() : QString());
}

// The key is sent before the base handler runs. Directly connected slots run inside this call, so
// they must not delete the tile outright: the handler still uses it afterwards.
void ThemeCard::mousePressEvent(QMouseEvent *event)
{
    kestrune::core::guarded(lcThemeCard(), "ThemeCard::mousePressEvent", [&] {
        if (event->button() == Qt::LeftButton)
            Q_EMIT clicked(m_key);
        QFrame::mousePressEvent(event);
    });
}
