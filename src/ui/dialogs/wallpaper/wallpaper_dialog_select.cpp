// The choice of the background picker: the two pages, the selection of a
// colour or a picture with the marks that follow it, the pickers and the
// description beside the monitor.

#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"

#include "base/netpath.h"
#include "core/wallpaper/wallpaper_refs.h"
#include "core/wallpaper/wallpaper_tiers.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_widgets.h"
#include "ui/prompts.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace kestrune::ui::dialogs {

namespace {

const char kTabChecked[] = "QPushButton { background-color: #0078D4; color: #FFFFFF; border: 1px solid #60CDFF; "
                           "border-radius: 6px; padding: 6px 16px; font-size: 13px; font-weight: 600; }";
const char kTabUnchecked[] = "QPushButton { background-color: transparent; color: #CBD5E1; "
                             "border: 1px solid transparent; border-radius: 6px; padding: 6px 16px; "
                             "font-size: 13px; font-weight: 500; }"
                             "QPushButton:hover { background-color: rgba(255, 255, 255, 0.08); color: #FFFFFF; }";

// The path made absolute with links and ".." resolved as far as the file
// system knows them; the file need not exist.
QString resolved_path_text(const QString &path)
{
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(
        std::filesystem::absolute(std::filesystem::path(path.toStdString()), error), error);
    // The fallback follows no links: cleanPath folds ".." by text alone, so /a/b/../c becomes /a/c
    // even where b is a link to somewhere else.
    if (error)
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return QString::fromStdString(resolved.string());
}

// Backslashes count as separators on every platform, so C:\Pics\a.png gives a.png. A text with no
// separator comes back whole, and one ending in a separator gives an empty string.
QString last_component(const QString &path)
{
    QString normalised = path;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normalised.section(QLatin1Char('/'), -1);
}

// The position is found in the normalised copy but cut from the original, which works because the
// replacement swaps one character for one. C:\Pics\a.png has its last separator at 7 and gives
// C:\Pics with its own backslash kept; a.png gives "." and /a.png gives "/".
QString folder_part(const QString &path)
{
    QString normalised = path;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = normalised.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString start_folder_for_pictures()
{
    // Linux browsing starts in the XDG pictures folder.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QDir::home().filePath(QStringLiteral("Pictures")) : pictures;
}

} // namespace

void WallpaperSelectionDialog::_switch_to_image_tab()
{
    content_stack->setCurrentIndex(0);
    btn_tab_images->setChecked(true);
    btn_tab_colors->setChecked(false);
    _update_tab_button_styles();
}

void WallpaperSelectionDialog::_switch_to_color_tab()
{
    content_stack->setCurrentIndex(1);
    btn_tab_images->setChecked(false);
    btn_tab_colors->setChecked(true);
    _update_tab_button_styles();
}

// Reads the checked state of the two buttons, so both setChecked calls have to come first. Called
// earlier, it would paint the tab being left as the chosen one.
void WallpaperSelectionDialog::_update_tab_button_styles()
{
    for (QPushButton *tab : {btn_tab_images, btn_tab_colors})
        tab->setStyleSheet(QString::fromLatin1(tab->isChecked() ? kTabChecked : kTabUnchecked));
}

// Records the choice first, then brings swatches, cards and preview in line with it. Colours are
// compared in upper case, so #0d0f18 marks the swatch of #0D0F18; a colour that no swatch has
// leaves them all unmarked.
void WallpaperSelectionDialog::_select_color(const QString &color_hex)
{
    selected_type = QStringLiteral("COLOR");
    selected_value = color_hex;
    const QString wanted = color_hex.toUpper();
    for (wallpaper_dlg::ColorSwatchButton *swatch : std::as_const(swatch_buttons))
        swatch->set_active(swatch->color_hex.toUpper() == wanted);
    // The rule is replaced as well as the cards' marks: with the old picture's rule still in
    // place, a card made later would come up marked although a colour is chosen.
    m_card_marked = [](const QString &) { return false; };
    for (WallpaperCardView *card : std::as_const(thumbnail_cards))
        card->set_active(false);
    _update_preview();
}

// A picture is matched in one of two ways: by file name when that starts with kestrune_, so it is
// marked in whichever folder it lies, else by resolved path. The name comes from
// extract_builtin_wallpaper_name, or from the last path component when that yields nothing.
void WallpaperSelectionDialog::_select_image(const QString &img_path)
{
    selected_type = QStringLiteral("IMAGE");
    selected_value = img_path;
    QString target_name = core::extract_builtin_wallpaper_name(img_path).toLower();
    if (target_name.isEmpty())
        target_name = last_component(img_path).toLower();
    const bool by_name = target_name.startsWith(QLatin1String("kestrune_"));
    const QString target_path = img_path.toLower().startsWith(QLatin1String("builtin://")) || by_name
                                    ? QString()
                                    : resolved_path_text(img_path);
    // Cards made later, when their rows come on screen, follow the same rule.
    m_card_marked = [by_name, target_name, target_path](const QString &path) {
        // Names are compared in lower case, resolved paths exactly. The path branch asks the file
        // system again for each card, while the target was resolved once and is held by value,
        // since the rule outlives this call.
        return by_name ? last_component(path).toLower() == target_name
                       : !target_path.isEmpty() && resolved_path_text(path) == target_path;
    };
    for (WallpaperCardView *card : std::as_const(thumbnail_cards))
        card->set_active(m_card_marked(card->file_path()));
    for (wallpaper_dlg::ColorSwatchButton *swatch : std::as_const(swatch_buttons))
        swatch->set_active(false);
    _update_preview();
}

void WallpaperSelectionDialog::_open_color_picker()
{
    const QColor start = selected_type == QLatin1String("COLOR") ? QColor::fromString(selected_value)
                                                                 : QColor(wallpaper_dlg::DEFAULT_BACKGROUND);
    // An invalid colour coming back leaves the choice untouched. name() writes #rrggbb, so
    // transparency does not survive.
    const QColor chosen = prompts().color(this, start, QStringLiteral("Choose Background Color"));
    if (chosen.isValid())
        _select_color(chosen.name());
}

void WallpaperSelectionDialog::_browse_image()
{
    const QString picked = prompts().open_file(this, QStringLiteral("Select Desktop Wallpaper Image"),
                                               start_folder_for_pictures(),
                                               QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp);;All Files (*.*)"));
    if (picked.isEmpty())
        return;
    // A picture on another machine is never read: not to resolve its
    // links, not to paint it, not to hand it over.
    if (core::is_network_path(picked)) {
        prompts().warning(this, QStringLiteral("Network Picture"),
                          QStringLiteral("Pictures on network drives can't be used as a background. "
                                         "Copy the picture to this computer first."));
        return;
    }
    // canonicalFilePath is empty when the file does not exist, in which case the absolute path is
    // kept with its links unresolved.
    _select_image(QFileInfo(picked).canonicalFilePath().isEmpty() ? QFileInfo(picked).absoluteFilePath()
                                                                   : QFileInfo(picked).canonicalFilePath());
}

void WallpaperSelectionDialog::_update_preview()
{
    monitor_preview->set_wallpaper(selected_type, selected_value);
    // Every inserted value is the user's own text (a path, a name) or
    // stored data: escaped, so it shows as written and shapes no markup.
    if (selected_type == QLatin1String("COLOR")) {
        lbl_current_desc->setText(QStringLiteral("<b>Solid Color:</b> <span style='color: #60CDFF;'>%1</span>")
                                      .arg(selected_value.toHtmlEscaped()));
        return;
    }
    const QString builtin_name = core::extract_builtin_wallpaper_name(selected_value);
    const QString shown = builtin_name.isEmpty() ? selected_value : builtin_name;
    // Without a tier box, or with an entry that carries no data, the preference counts as auto.
    QString preference = cmb_tier ? cmb_tier->currentData().toString() : QString();
    if (preference.isEmpty())
        preference = QStringLiteral("auto");
    const QString resolution = core::resolve_effective_tier(preference) == QLatin1String("big")
                                   ? QStringLiteral("2752×1536 (Big 2.7K)")
                                   : QStringLiteral("1920×1080 (Small 1080p)");
    const QString name = last_component(shown);
    QString detail;
    if (!builtin_name.isEmpty() || name.toLower().startsWith(QLatin1String("kestrune_"))) {
        detail = QStringLiteral("<span style='color: #34D399; font-size: 11px;'>🌐 Source: Kestrune Cloud Gallery</span>"
                                "<br><span style='color: #94A3B8; font-size: 11px;'>Resolution: %1</span>")
                     .arg(resolution);
    } else {
        detail = QStringLiteral("<span style='color: #94A3B8; font-size: 11px;'>%1</span>")
                     .arg(folder_part(shown).toHtmlEscaped());
    }
    // The two-argument arg() fills both places in one pass. Chained calls would search the
    // inserted name too, so a file called a%2.png would have the detail written into its middle.
    lbl_current_desc->setText(QStringLiteral("<b>Picture:</b> <span style='color: #60CDFF;'>%1</span><br>%2")
                                  .arg(name.toHtmlEscaped(), detail));
}

} // namespace kestrune::ui::dialogs
