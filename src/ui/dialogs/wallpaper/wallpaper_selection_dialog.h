#pragma once

// WallpaperSelectionDialog: the background picker of one workspace. It shows
// the current choice on a painted monitor, offers pictures and colours, and
// hands the choice over through wallpaper_applied just before it accepts. A
// catalogue picture is first fetched in the chosen screen quality on the
// picker's worker; the dialog stays responsive meanwhile, and a fetch that
// ends after the dialog finished reports nothing.

#include <QDialog>
#include <QList>
#include <QMetaObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
template <typename T> class QFutureWatcher;

namespace kestrune::platform {
class WindowsIntegration;
}

namespace kestrune::ui::dialogs {

namespace wallpaper_dlg {
class ColorSwatchButton;
class DesktopMonitorPreview;
class WallpaperThumbnailCard;
} // namespace wallpaper_dlg

class WallpaperCardView;

// `text` quoted for a log line the way the program's logs quote values:
// single quotes (double ones when the text holds only single quotes),
// backslash escapes for the quote, backslashes and control characters.
QString python_quoted(const QString &text);

// A grid card's caption from a picture's label: the system's wording taken
// out; the card elides it to its width.
QString wallpaper_card_caption(QString label);

// The grid's pictures, (label, path) pairs: the listed ones with the picture
// on the desktop now, `current`, put in when none of them resolves to it
// (first, or after a leading img31). Touches the file system for every
// path, so it belongs on a worker for a long list; any thread.
QList<std::pair<QString, QString>> with_desktop_picture(QList<std::pair<QString, QString>> listed,
                                                         const std::optional<QString> &current);

class WallpaperSelectionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit WallpaperSelectionDialog(const QString &current_type = QStringLiteral("COLOR"),
                                      const QString &current_value = QStringLiteral("#0D0F18"),
                                      const QString &workspace_name = QStringLiteral("Workspace"),
                                      QWidget *parent = nullptr);
    ~WallpaperSelectionDialog() override;

    void setVisible(bool visible) override;

    std::unique_ptr<platform::WindowsIntegration> win;
    QString selected_type;
    QString selected_value;
    const QString workspace_name;
    bool _applying = false;
    QList<WallpaperCardView *> thumbnail_cards;
    QList<wallpaper_dlg::ColorSwatchButton *> swatch_buttons;

    bool is_closing() const { return m_closing->load(); }

    // Widgets the other steps reach.
    wallpaper_dlg::DesktopMonitorPreview *monitor_preview = nullptr;
    QLabel *lbl_preview_title = nullptr;
    QLabel *lbl_current_desc = nullptr;
    QComboBox *cmb_tier = nullptr;
    QPushButton *btn_refresh_gallery = nullptr;
    QPushButton *btn_tab_images = nullptr;
    QPushButton *btn_tab_colors = nullptr;
    QStackedWidget *content_stack = nullptr;
    QGridLayout *wp_grid = nullptr;
    wallpaper_dlg::ColorSwatchButton *btn_accent = nullptr;
    QPushButton *btn_browse_img = nullptr;
    QPushButton *btn_custom_color = nullptr;
    QRadioButton *rad_current = nullptr;
    QRadioButton *rad_all = nullptr;
    QPushButton *btn_cancel = nullptr;
    QPushButton *btn_apply = nullptr;

    void _cleanup_catalog_signals();
    void _switch_to_image_tab();
    void _switch_to_color_tab();
    void _update_tab_button_styles();
    void _select_color(const QString &color_hex);
    void _select_image(const QString &img_path);
    void _open_color_picker();
    void _browse_image();
    void _update_preview();
    void _on_refresh_gallery();
    void _on_catalog_synced(bool changed);
    void _on_apply();
    void _on_apply_download_finished(const QString &fetched, bool apply_to_all);

    // Whether a fetched picture may be handed over: a regular file outside
    // any thumbnail folder, larger than a placeholder.
    static bool _fetched_file_ok(const QString &fetched);

Q_SIGNALS:
    void wallpaper_applied(const QString &wallpaper_type, const QString &wallpaper_value, bool apply_to_all);
    void _apply_download_finished(const QString &fetched, bool apply_to_all);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _init_ui();
    void build_preview_card(QVBoxLayout *main_layout);
    void build_tier_bar(QVBoxLayout *main_layout);
    void build_pages(QVBoxLayout *main_layout);
    void build_scope_and_buttons(QVBoxLayout *main_layout);
    // Fills the grid anew: from the platform's shared picture list, which
    // may arrive later, or at once from a platform object of the dialog's
    // own (as tests give it).
    void _populate_wallpaper_grid();
    bool lists_shared_pictures() const;
    // Adds the desktop's own picture when it is not listed; asked on a worker,
    // since the system may take a while to name it.
    void add_desktop_picture_later(quint64 generation, const QList<std::pair<QString, QString>> &listed);
    void fill_wallpaper_grid(QList<std::pair<QString, QString>> entries);
    void clear_wallpaper_grid();
    // The rows near the screen, and those on it.
    struct GridBand
    {
        int first_row = 0;
        int end_row = 0;
        int first_shown = 0;
        int end_shown = 0;
    };
    GridBand grid_band() const;
    // Gives cards to the rows that are on screen, or would be in a page as
    // tall as the window, with a row to spare on either side, and takes
    // them from the rows outside; the pictures of the rows on screen are
    // asked first.
    void build_grid_rows_on_screen();
    // Gives an entry its card, a spare one when there is; true when it had
    // none. `rank` orders its picture among the others still to come.
    bool place_grid_card(qsizetype index, int rank);
    void release_grid_card(qsizetype index);
    // The accent swatch and its label, first in the colour page. The
    // system's accent may take a tool run to learn, so the row starts with
    // the last colour read (or the platform's fallback) and the worker's
    // fresh reading replaces it when it differs.
    void build_accent_row(QVBoxLayout *page_layout, QWidget *page);
    wallpaper_dlg::ColorSwatchButton *make_accent_swatch(const QString &accent, QWidget *page);
    void set_accent_label(const QString &accent);
    void show_accent(const QString &accent);
    void read_accent_later();
    void start_fetch(const QString &sel_val, const QString &chosen_tier, bool apply_to_all);
    void mark_closing();

    // Read by the fetch worker; only ever turns true.
    std::shared_ptr<std::atomic<bool>> m_closing = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::Connection m_catalog_connection;
    std::unique_ptr<QFutureWatcher<std::optional<QString>>> m_fetch_watcher;
    // Counts the grid's fills; a list or a desktop picture that arrives for
    // an older one is dropped.
    quint64 m_grid_generation = 0;
    std::unique_ptr<QFutureWatcher<QList<std::pair<QString, QString>>>> m_desktop_watcher;

    // The grid's pictures (caption source, path). An entry has a card while
    // its row is near the screen, so a long list opens as fast as a short
    // one and holds no more; its slot is null otherwise.
    QList<std::pair<QString, QString>> m_grid_entries;
    std::vector<wallpaper_dlg::WallpaperThumbnailCard *> m_grid_cards;
    // Cards whose rows left the screen, hidden and without a picture, for
    // the next rows that come.
    std::vector<wallpaper_dlg::WallpaperThumbnailCard *> m_spare_cards;
    // The entries that may have a card.
    qsizetype m_bound_first = 0;
    qsizetype m_bound_end = 0;
    // Whether a card made later shows the choice: the rule of the last grid
    // fill or selection, whichever came last.
    std::function<bool(const QString &path)> m_card_marked;
    QScrollArea *m_grid_scroll = nullptr;
    QHBoxLayout *m_accent_row = nullptr;
    QLabel *m_accent_label = nullptr;
    std::unique_ptr<QFutureWatcher<QString>> m_accent_watcher;
};

} // namespace kestrune::ui::dialogs
