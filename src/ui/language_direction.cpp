#include "ui/language_direction.h"

#include "core/text/i18n.h"

#include <QGuiApplication>

namespace kestrune::ui {

Qt::LayoutDirection language_layout_direction(QStringView lang_code)
{
    return core::is_right_to_left_language(lang_code) ? Qt::RightToLeft : Qt::LeftToRight;
}

void follow_language_direction(core::I18nManager *i18n)
{
    if (!i18n)
        return;
    QGuiApplication::setLayoutDirection(language_layout_direction(i18n->get_current_language()));
    // A lambda's connection cannot be made unique by Qt; the manager keeps
    // the mark that it is followed.
    constexpr auto kFollowed = "kestrune_direction_followed";
    if (i18n->property(kFollowed).toBool())
        return;
    i18n->setProperty(kFollowed, true);
    QObject::connect(i18n, &core::I18nManager::language_changed, i18n, [](const QString &code) {
        QGuiApplication::setLayoutDirection(language_layout_direction(code));
    });
}

} // namespace kestrune::ui
