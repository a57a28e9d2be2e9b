#pragma once

// The workspace editor shared by the create and the edit dialog: a name
// checked as the user types, an accent colour, one of 26 icons and a
// background (a listed picture walked with the arrow keys, a picture of the
// user's own, or a solid colour), previewed live. The dialog writes nothing:
// its caller reads the five texts of get_result() and stores them.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class DesktopPreviewStage;

namespace kestrune::ui {
class ColorSwatchButton;
}

namespace kestrune::ui::dialogs {

class CompactWallpaperCard;
class WallpaperGridView;

// What an accepted editor hands back; every text is non-empty.
struct WorkspaceEditorResult
{
    QString name;
    QString icon;
    QString color;
    QString wallpaper_type;
    QString wallpaper_value;

    bool operator==(const WorkspaceEditorResult &) const = default;
};

// The editor's choice, as a dialog opens with it.
struct WorkspaceEditorState
{
    QString icon;
    QString color;
    QString wallpaper_type;
    QString wallpaper_value;
    QString bg_label;
};

// How the two dialogs differ.
struct WorkspaceEditorSetup
{
    QString window_title;
    QString header_markup; // already escaped where it holds a name
    QString initial_name;
    QString placeholder;
    QString pill_text;
    QString submit_text;
    QString submit_icon;
    WorkspaceEditorState state;
};

// The colour as it may enter a style sheet: "#" and six hex digits, else
// the default accent. Stored colours come from other people's files.
QString sheet_safe_accent(const QString &color);

class WorkspaceEditorBase : public QDialog
{
    Q_OBJECT

public:
    // The lower-cased names the entered name must not take; set by the
    // caller after construction. Empty: every non-empty name is free.
    QSet<QString> taken_names;

    // The five texts when the dialog closed Accepted with a name.
    std::optional<WorkspaceEditorResult> get_result() const;
    // The chosen background, whatever the result.
    std::pair<QString, QString> get_wallpaper() const;

    const QString &selected_icon() const { return m_selected_icon; }
    const QString &selected_color() const { return m_selected_color; }
    const QString &selected_wallpaper_type() const { return m_selected_wallpaper_type; }
    const QString &selected_wallpaper_value() const { return m_selected_wallpaper_value; }
    const QString &selected_bg_label() const { return m_selected_bg_label; }

    QLineEdit *name_input() const { return m_name_input; }
    QLabel *name_feedback_lbl() const { return m_name_feedback_lbl; }
    QLabel *header_lbl() const { return m_header_lbl; }
    QButtonGroup *icon_group() const { return m_icon_group; }
    QScrollArea *wp_scroll() const { return m_wp_scroll; }
    QPushButton *btn_browse_bg() const { return m_btn_browse_bg; }
    QPushButton *btn_win_wp() const { return m_btn_win_wp; }
    QLabel *bg_status_lbl() const { return m_bg_status_lbl; }
    DesktopPreviewStage *preview_stage() const { return m_preview_stage; }
    QFrame *preview_card() const { return m_preview_card; }
    QLabel *preview_icon() const { return m_preview_icon; }
    QLabel *preview_text() const { return m_preview_text; }
    QPushButton *submit_button() const { return m_submit; }
    const QList<QPushButton *> &icon_buttons() const { return m_icon_buttons; }
    const QList<ColorSwatchButton *> &color_buttons() const { return m_color_buttons; }
    const QList<QPushButton *> &bg_swatch_buttons() const { return m_bg_swatch_buttons; }
    // The picture grid, and the cards it has made so far (rows on screen).
    WallpaperGridView *wallpaper_grid() const { return m_wallpaper_grid; }
    QList<CompactWallpaperCard *> wallpaper_cards() const;

    // The handlers the controls call; public so that flows can be driven
    // headless.
    void _select_color(const QString &hex_code);
    void _update_color_button_styles();
    void _update_bg_swatch_styles();
    void _select_wallpaper_card(const QString &file_path, const QString &display_name);
    void _select_bg_color(const QString &hex_code, const QString &name);
    void _select_windows_wallpaper();
    void _browse_custom_bg();
    void _refresh_icon_buttons();
    void _on_icon_selected(int btn_id);
    void _update_live_preview();
    void _update_name_validation_ui(bool show_error = false);
    void _on_accept();

public Q_SLOTS:
    // Runs the name check; the dialog closes Accepted only for a free name.
    void accept() override;

protected:
    WorkspaceEditorBase(QWidget *parent, const WorkspaceEditorSetup &setup);

private:
    void _init_ui(const WorkspaceEditorSetup &setup);
    void build_name_section(const WorkspaceEditorSetup &setup);
    void build_accent_row();
    void build_icon_grid();
    void build_background_row();
    void build_preview(const WorkspaceEditorSetup &setup);
    void build_buttons(const WorkspaceEditorSetup &setup);
    // Gives a widget a sheet unless it was given that very sheet last.
    void restyle(QWidget *widget, const QString &sheet);

    QString m_selected_icon;
    QString m_selected_color;
    QString m_selected_wallpaper_type;
    QString m_selected_wallpaper_value;
    QString m_selected_bg_label;
    QList<QPushButton *> m_icon_buttons;
    QList<ColorSwatchButton *> m_color_buttons;
    QList<QPushButton *> m_bg_swatch_buttons;
    QHash<const QWidget *, QString> m_asked_sheets;

    QLabel *m_header_lbl = nullptr;
    QLineEdit *m_name_input = nullptr;
    QLabel *m_name_feedback_lbl = nullptr;
    QButtonGroup *m_icon_group = nullptr;
    QScrollArea *m_wp_scroll = nullptr;
    WallpaperGridView *m_wallpaper_grid = nullptr;
    QPushButton *m_btn_browse_bg = nullptr;
    QPushButton *m_btn_win_wp = nullptr;
    QLabel *m_bg_status_lbl = nullptr;
    DesktopPreviewStage *m_preview_stage = nullptr;
    QFrame *m_preview_card = nullptr;
    QLabel *m_preview_icon = nullptr;
    QLabel *m_preview_text = nullptr;
    QPushButton *m_submit = nullptr;
};

} // namespace kestrune::ui::dialogs
