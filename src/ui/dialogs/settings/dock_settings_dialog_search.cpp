// Which cards the settings window shows: those of the category chosen in
// the sidebar, or, while the search field holds text, the matching cards
// of every category. Also the refit of word-wrapped labels.

#include "ui/dialogs/settings/dock_settings_dialog.h"

#include "ui/icons/icons.h"
#include "ui/widgets/smooth_corners.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>

namespace kestrune::ui::dialogs {

void DockSettingsDialog::_apply_category_and_search()
{
    const bool searching = !_search_query.isEmpty();
    int shown = 0;
    for (const SettingCardEntry &entry : _setting_cards) {
        if (!entry.card)
            continue;
        if (!entry.platform_allowed) {
            entry.card->hide();
            continue;
        }
        const bool visible = searching ? entry.keywords.contains(_search_query) : entry.cat_id == active_category;
        entry.card->setVisible(visible);
        shown += visible ? 1 : 0;
    }

    if (searching) {
        const QString typed = search_input ? search_input->text().trimmed() : _search_query;
        lbl_section_title->setText(QStringLiteral("Search: \"") + typed + QLatin1Char('"'));
        lbl_section_count->setText(QStringLiteral("%1 matching").arg(shown));
        lbl_section_count->show();
    } else {
        QString title = QStringLiteral("Settings");
        for (const SettingsCategory &category : std::as_const(_categories)) {
            if (category.id == active_category) {
                title = category.label;
                break;
            }
        }
        lbl_section_title->setText(title);
        lbl_section_count->setText(QString());
        lbl_section_count->hide();
    }

    for (const SettingsCategory &category : std::as_const(_categories)) {
        QPushButton *button = _nav_buttons.value(category.id);
        if (!button)
            continue;
        const bool active = !searching && category.id == active_category;
        button->setIcon(render_svg_icon(category.icon_key, active ? QStringLiteral("#60A5FA") : QStringLiteral("#94A3B8"),
                                        15));
        const QString name = active ? QStringLiteral("stNavBtnActive") : QStringLiteral("stNavBtn");
        // A re-polish is costly: only when the look really changes.
        if (button->objectName() != name) {
            button->setObjectName(name);
            button->style()->unpolish(button);
            button->style()->polish(button);
            // The rounded painting keeps the look it found for the old
            // name until it looks again.
            button->setProperty(smooth_prop::stale, true);
        }
    }

    if (isVisible())
        smooth_corners(this, true);
}

void DockSettingsDialog::_select_category(const QString &cat_id)
{
    active_category = cat_id;
    if (search_input && !search_input->text().isEmpty()) {
        const QSignalBlocker quiet(search_input);
        search_input->clear();
        _search_query.clear();
    }
    _apply_category_and_search();
    QTimer::singleShot(0, this, &DockSettingsDialog::_fit_wrapped_labels);
}

void DockSettingsDialog::_on_search_changed(const QString &text)
{
    _search_query = text.trimmed().toLower();
    _apply_category_and_search();
}

void DockSettingsDialog::_fit_wrapped_labels()
{
    for (const QPointer<QLabel> &label : std::as_const(_wrapped_desc_labels)) {
        // A label on a hidden card has never been given its real width.
        if (!label || !label->isVisibleTo(this))
            continue;
        const int width = label->width();
        if (width <= 0)
            continue;
        const int height = label->heightForWidth(width);
        if (height > 0 && height != label->minimumHeight())
            label->setMinimumHeight(height);
    }
}

void DockSettingsDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    QTimer::singleShot(0, this, &DockSettingsDialog::_fit_wrapped_labels);
}

void DockSettingsDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (!_wrapped_desc_labels.isEmpty())
        QTimer::singleShot(0, this, &DockSettingsDialog::_fit_wrapped_labels);
}

} // namespace kestrune::ui::dialogs
