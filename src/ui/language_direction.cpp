/*
 * Sets Qt's layout direction from the language manager's current language and keeps it in step
 * through a signal connection. The text helpers read the resulting direction when called and add
 * isolation only in a right-to-left layout, so texts already shown must be built again after a
 * change.
 */
#include "ui/language_direction.h"

#include "core/text/bidi_isolation.h"
#include "core/text/i18n.h"
#include "core/text/platform_wording.h"

#include <QGuiApplication>
#include <QWidget>

namespace kestrune::ui {

Qt::LayoutDirection language_layout_direction(QStringView lang_code)
{
    return core::is_right_to_left_language(lang_code) ? Qt::RightToLeft : Qt::LeftToRight;
}

void follow_language_direction(core::I18nManager *i18n)
{
    if (!i18n)
        return;
    // Applied before the check for an existing connection, so a repeated call still brings the
    // direction up to date.
    QGuiApplication::setLayoutDirection(language_layout_direction(i18n->get_current_language()));
    // A lambda's connection cannot be made unique by Qt; the manager keeps
    // the mark that it is followed.
    constexpr auto kFollowed = "kestrune_direction_followed";
    if (i18n->property(kFollowed).toBool())
        return;
    i18n->setProperty(kFollowed, true);
    // The manager is also the context object, so the connection ends with it.
    QObject::connect(i18n, &core::I18nManager::language_changed, i18n, [](const QString &code) {
        QGuiApplication::setLayoutDirection(language_layout_direction(code));
    });
}

namespace {

bool laid_out_right_to_left(const QWidget *in)
{
    return in ? in->isRightToLeft() : QGuiApplication::isRightToLeft();
}

} // namespace

QString shown_left_to_right(const QString &text, const QWidget *in)
{
    return laid_out_right_to_left(in) ? core::isolate_left_to_right(text) : text;
}

QString shown_in_own_direction(const QString &text, const QWidget *in)
{
    return laid_out_right_to_left(in) ? core::isolate_own_direction(text) : text;
}

QString shown_keys(const QString &keys)
{
    // Key names are put into the platform's wording first, so the isolation encloses the final
    // text.
    return shown_left_to_right(core::platform_wording(keys));
}

} // namespace kestrune::ui
