#include "ui/dialogs/settings/settings_nav_button.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace kestrune::ui::dialogs {

namespace {

// Qt puts this much between a push button's icon and its text.
constexpr int kIconSpacing = 4;
// The weight of the categories that are not current.
constexpr QFont::Weight kRegularWeight = QFont::Medium;

QString shown_form(QString text)
{
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QString button_form(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

QRect SettingsNavButton::label_rect(const QStyleOptionButton &option) const
{
    // The style sheet's border and padding are taken off here; the label
    // starts after the icon, as the style places it.
    QRect rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (option.icon.isNull())
        return rect;
    // Right to left the icon stands at the right end.
    if (option.direction == Qt::RightToLeft)
        rect.setRight(rect.right() - option.iconSize.width() - kIconSpacing);
    else
        rect.setLeft(rect.left() + option.iconSize.width() + kIconSpacing);
    return rect;
}

QFont SettingsNavButton::regular_face() const
{
    QFont regular = font();
    regular.setWeight(kRegularWeight);
    return regular;
}

SettingsNavButton::Fit SettingsNavButton::fitted(const QStyleOptionButton &option) const
{
    const QString shown = shown_form(option.text);
    const int room = label_rect(option).width();
    if (option.fontMetrics.horizontalAdvance(shown) <= room)
        return {option.text, false};
    if (font().weight() > kRegularWeight && QFontMetrics(regular_face()).horizontalAdvance(shown) <= room)
        return {option.text, true};
    return {button_form(option.fontMetrics.elidedText(shown, Qt::ElideRight, room)), false};
}

int SettingsNavButton::label_room() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return label_rect(option).width();
}

QString SettingsNavButton::shown_text() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return shown_form(fitted(option).text);
}

QFont SettingsNavButton::shown_font() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return fitted(option).regular_face ? regular_face() : font();
}

void SettingsNavButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const Fit fit = fitted(option);
    if (!fit.regular_face) {
        // As QPushButton paints itself, with the label fitted.
        option.text = fit.text;
        painter.drawControl(QStyle::CE_PushButton, option);
        return;
    }
    // The style draws a label in its look's face only: the frame and the
    // icon come from the style, the label is drawn where the style puts it.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setFont(regular_face());
    int flags = QStyle::visualAlignment(option.direction, Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    style()->drawItemText(&painter, label_rect(option), flags, option.palette, isEnabled(), fit.text,
                          QPalette::ButtonText);
}

} // namespace kestrune::ui::dialogs
