/*
 * Builds a modal dialog whose controls all feed five selection members: icon, colour, wallpaper
 * type, wallpaper value and background label. The constructor copies the opening state into them,
 * then the build steps add the sections from top to bottom. Each click handler writes the members
 * first and then calls the refresh methods, which redraw from the members alone. The name is the
 * exception: it lives in the line edit and is read again when needed. Closing with success goes
 * through the name check, and get_result() gives the choice to the caller.
 */
#include "ui/dialogs/workspace/workspace_editor.h"

#include "base/entry_guard.h"
#include "base/path_resolve.h"
#include "core/wallpaper/assets.h"
#include "platform/windows.h"
#include "ui/widgets/color_swatch_button.h"
#include "ui/common.h"
#include "ui/dialogs/wallpaper/compact_wallpaper_card.h"
#include "ui/dialogs/wallpaper/desktop_preview_stage.h"
#include "ui/dialogs/wallpaper/wallpaper_caption.h"
#include "ui/dialogs/wallpaper/wallpaper_grid.h"
#include "ui/dialogs/workspace/workspace_catalog.h"
#include "ui/dialogs/workspace/workspace_name_check.h"
#include "ui/icons/icons.h"
#include "ui/prompts.h"
#include "ui/styles/palette.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

// Passed to every guarded call below, so that the log lines of this dialog share one category.
Q_LOGGING_CATEGORY(lcWorkspaceEditor, "kestrune.ui.dialogs.workspace_editor")

const QString kDefaultAccent = QStringLiteral("#3B82F6");

// Sets the look of the whole dialog by widget type; a widget given its own sheet overrides these
// rules for the properties that sheet names.
const QString kEditorSheet = QStringLiteral(
    "QDialog { background-color: #12141F; color: #FFFFFF; border: 1px solid #2D3748; border-radius: 12px; }\n"
    "QLabel { color: #E2E8F0; font-size: 12px; }\n"
    "QLineEdit { background-color: #1A1C2A; color: #FFFFFF; border: 1px solid #374151; border-radius: 7px; "
    "padding: 6px 12px; font-size: 13px; }\n"
    "QLineEdit:focus { border: 2px solid #3B82F6; background-color: #222538; }\n"
    "QPushButton { background-color: #2D3748; color: #FFFFFF; border-radius: 7px; padding: 6px 14px; "
    "font-size: 12px; font-weight: 600; border: 1px solid rgba(255, 255, 255, 0.12); }\n"
    "QPushButton:hover { background-color: #374151; }");

const QString kCaptionSheet =
    QStringLiteral("color: #94A3B8; font-size: 11px; font-weight: 600; text-transform: uppercase;");

// This pair marks which picture source is in use; _update_bg_swatch_styles() gives each of the two
// picture buttons one or the other.
const QString kImageButtonActiveSheet =
    QStringLiteral("QPushButton { background-color: #2563EB; color: #FFFFFF; font-weight: 700; "
                   "border: 2px solid #60A5FA; border-radius: 6px; padding: 4px 12px; }");
const QString kImageButtonNormalSheet =
    QStringLiteral("QPushButton { background-color: #1E2130; color: #E2E8F0; font-weight: 500; "
                   "border: 1px solid #374151; border-radius: 6px; padding: 4px 12px; } "
                   "QPushButton:hover { background-color: #282C40; border-color: #4B5563; }");

// Only the unselected look is fixed. The selected one holds the accent colour, so
// _refresh_icon_buttons() builds it each time.
const QString kIconButtonNormalSheet =
    QStringLiteral("QPushButton { background-color: #1A1C2A; border: 1px solid #2D3748; border-radius: 7px; "
                   "padding: 0; } QPushButton:hover { background-color: #242738; border-color: #4B5563; }");

} // namespace

void WorkspaceEditorBase::restyle(QWidget *widget, const QString &sheet)
{
    // Compared with what this editor asked for, not with styleSheet(): the
    // smooth-corner pass rewrites a shown widget's sheet, and each write
    // costs that widget two re-polishes and a repaint.
    const auto asked = m_asked_sheets.constFind(widget);
    // Both tests are needed: a widget seen for the first time has no entry and must get its sheet.
    if (asked != m_asked_sheets.constEnd() && *asked == sheet)
        return;
    // The key is the widget's address. The widgets styled this way are made once by the build
    // steps and stay with the dialog, so an address keeps meaning the same widget. Code that sets
    // a sheet on one of them directly would leave this record out of date, and a later restyle()
    // could then be skipped.
    m_asked_sheets.insert(widget, sheet);
    widget->setStyleSheet(sheet);
}

namespace {

// The text is read as rich text, so callers pass fixed markup; a user's text would need escaping
// first.
QLabel *section_caption(const QString &markup, QWidget *parent)
{
    auto *label = new QLabel(markup, parent);
    label->setTextFormat(Qt::RichText);
    label->setStyleSheet(kCaptionSheet);
    return label;
}

QString swatch_sheet(QLatin1StringView hex, bool selected)
{
    // The three texts go in through one arg() call, which fills all places in a single pass, so a
    // percent sign inside one of them is not taken for a place marker. Selection shows only in the
    // border: 2px blue instead of 1px grey.
    return QStringLiteral("QPushButton { background-color: %1 %2; border: %3; border-radius: 4px; } "
                          "QPushButton:hover { border-color: #60A5FA; }")
        .arg(hex, styles::KEEP_COLOR,
             selected ? QStringLiteral("2px solid #3B82F6") : QStringLiteral("1px solid #374151"));
}

// Python's resolve(): links followed, dot steps gone, the file need not
// exist. A loop of links keeps the absolute path as given.
QString resolved_picture_path(const QString &path)
{
    // Set before the guarded call, so this is what the function returns if resolving fails before
    // it assigns.
    QString resolved = QFileInfo(path).absoluteFilePath();
    core::guarded(lcWorkspaceEditor(), "resolving a picture path",
                  [&] { resolved = core::resolve_path_lenient(path); });
    return resolved;
}

QString browse_caption(const QString &path)
{
    // Only the file name is kept, cut after 14 characters: "mountain_lake_4k.png" becomes
    // "mountain_lake_...", while "sunset.jpg" and a name of exactly 14 stay whole.
    const QString name = QFileInfo(path).fileName();
    return name.size() > 14 ? name.left(14) + QStringLiteral("...") : name;
}

} // namespace

QString sheet_safe_accent(const QString &color)
{
    // \A and \z tie the match to the whole text. With ^ and $, a colour followed by a line break
    // would still pass. "#3b82f6" passes and keeps its lower case; "#FFF" and "blue" become the
    // default. The pattern is static so that it is compiled once, as this runs on each keystroke
    // through the preview.
    static const QRegularExpression hex6(QStringLiteral("\\A#[0-9A-Fa-f]{6}\\z"));
    return hex6.match(color).hasMatch() ? color : kDefaultAccent;
}

// The selection members must be filled before _init_ui(), because the build steps read them to
// mark the opening choice. taken_names is still empty at this point, so the first name check knows
// of no taken names.
WorkspaceEditorBase::WorkspaceEditorBase(QWidget *parent, const WorkspaceEditorSetup &setup)
    : QDialog(parent)
{
    setWindowTitle(setup.window_title);
    resize(620, 650);
    setMinimumSize(580, 540);
    // Added to the existing flags so that the dialog keeps its window type, and done before the
    // first show, since changing the flags hides a visible window.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    m_selected_icon = setup.state.icon;
    m_selected_color = setup.state.color;
    m_selected_wallpaper_type = setup.state.wallpaper_type;
    m_selected_wallpaper_value = setup.state.wallpaper_value;
    m_selected_bg_label = setup.state.bg_label;
    _init_ui(setup);
    apply_window_theme(this);
    center_window_safely(this, parent, 100);
}

// The order of the calls sets the order on screen, and some steps need widgets made by earlier
// ones, so moving a call can do more than move a row.
void WorkspaceEditorBase::_init_ui(const WorkspaceEditorSetup &setup)
{
    // The window theme appends the tooltip rules to a sheet that lacks
    // them; given here, before the children exist, the dialog's sheet is
    // set once and apply_window_theme leaves it, instead of every child
    // being styled twice.
    setStyleSheet(kEditorSheet + QLatin1Char('\n') + FLUENT_TOOLTIP_STYLESHEET);
    // Installs itself as the dialog's layout, which each build step then fetches again through
    // layout().
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 11, 22, 11);
    layout->setSpacing(5);
    build_name_section(setup);
    build_accent_row();
    build_icon_grid();
    layout->addWidget(section_caption(QStringLiteral("<b>Workspace Background:</b>"), this));
    // The grid gets the opening selection now; later changes reach it through apply_selection(). A
    // picked picture comes back through the callback and takes the same path as a browsed one.
    m_wp_scroll = _build_wallpaper_grid_scroll(
        this, m_selected_wallpaper_type, m_selected_wallpaper_value,
        [this](const QString &file, const QString &label) {
            core::guarded(lcWorkspaceEditor(), "picture choice", [&] { _select_wallpaper_card(file, label); });
        },
        4);
    // Must be set before build_background_row(), whose last step passes the current selection on
    // to this grid.
    m_wallpaper_grid = wallpaper_grid_view(m_wp_scroll);
    layout->addWidget(m_wp_scroll);
    build_background_row();
    build_preview(setup);
    build_buttons(setup);
    // Comes after build_buttons(), because the check does nothing until the submit button exists.
    _update_name_validation_ui(false);
    m_name_input->setFocus();
}

void WorkspaceEditorBase::build_name_section(const WorkspaceEditorSetup &setup)
{
    // The cast holds because _init_ui() has installed a QVBoxLayout by now. this-> is needed since
    // the local variable hides the member function of the same name. The other build steps rely on
    // the same two points.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    m_header_lbl = new QLabel(setup.header_markup, this);
    m_header_lbl->setTextFormat(Qt::RichText);
    m_header_lbl->setStyleSheet(QStringLiteral("font-size: 15px; color: #FFFFFF;"));
    layout->addWidget(m_header_lbl);
    layout->addWidget(section_caption(QStringLiteral("<b>Workspace Name:</b>"), this));

    // The opening name goes in through the constructor, before textChanged is connected. Set after
    // the connections, it would run the live preview while the preview labels are still null.
    m_name_input = new QLineEdit(setup.initial_name, this);
    m_name_input->setFixedHeight(32);
    if (!setup.placeholder.isEmpty())
        m_name_input->setPlaceholderText(setup.placeholder);
    // With the old name selected, the first key typed replaces it.
    if (!setup.initial_name.isEmpty())
        m_name_input->selectAll();
    // Preview and name check are two connections with a guard each, so a failure in the preview
    // does not keep the check from running. Qt calls them in the order they were connected.
    connect(m_name_input, &QLineEdit::textChanged, this, [this] {
        core::guarded(lcWorkspaceEditor(), "live preview", [this] { _update_live_preview(); });
    });
    connect(m_name_input, &QLineEdit::textChanged, this, [this](const QString &) {
        core::guarded(lcWorkspaceEditor(), "name check", [this] { _update_name_validation_ui(false); });
    });
    // Return in the name field submits here directly, without going through the submit button.
    connect(m_name_input, &QLineEdit::returnPressed, this,
            [this] { core::guarded(lcWorkspaceEditor(), "accept", [this] { _on_accept(); }); });
    layout->addWidget(m_name_input);

    m_name_feedback_lbl = new QLabel(this);
    m_name_feedback_lbl->setTextFormat(Qt::PlainText);
    // A fixed height keeps the rows below in place when the feedback text comes and goes.
    m_name_feedback_lbl->setFixedHeight(16);
    m_name_feedback_lbl->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 11px;"));
    layout->addWidget(m_name_feedback_lbl);
}

void WorkspaceEditorBase::build_accent_row()
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->addWidget(section_caption(QStringLiteral("<b>Theme Accent Color:</b>"), this));
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->setAlignment(Qt::AlignLeft);
    for (const WorkspaceColorRow &colour : WORKSPACE_COLORS) {
        // A QString of its own, captured by value below, so that the click handler does not refer
        // to the loop variable.
        const QString hex(colour.hex_code);
        auto *swatch = new ColorSwatchButton(hex, 22, this);
        swatch->setToolTip(QString(colour.color_name));
        swatch->setChecked(hex == m_selected_color);
        connect(swatch, &QPushButton::clicked, this, [this, hex] {
            core::guarded(lcWorkspaceEditor(), "accent colour", [&] { _select_color(hex); });
        });
        // The list must keep the order of WORKSPACE_COLORS, because _update_color_button_styles()
        // pairs the two by index.
        m_color_buttons.append(swatch);
        row->addWidget(swatch);
    }
    layout->addLayout(row);
    _update_color_button_styles();
}

void WorkspaceEditorBase::build_icon_grid()
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->addWidget(section_caption(QStringLiteral("<b>Choose Icon:</b>"), this));
    auto *grid = new QGridLayout;
    grid->setSpacing(4);
    m_icon_group = new QButtonGroup(this);
    m_icon_group->setExclusive(true);
    for (int i = 0; i < static_cast<int>(WORKSPACE_ICONS.size()); ++i) {
        const WorkspaceIconRow &row = WORKSPACE_ICONS[static_cast<std::size_t>(i)];
        auto *button = new QPushButton(this);
        button->setCheckable(true);
        button->setToolTip(QString(row.label));
        button->setFixedSize(32, 32);
        button->setIconSize(QSize(18, 18));
        button->setChecked(QString(row.icon_name) == m_selected_icon);
        m_icon_buttons.append(button);
        // The table index becomes the button's id, which _on_icon_selected() uses to find the row
        // again.
        m_icon_group->addButton(button, i);
        grid->addWidget(button, i / 8, i % 8);
    }
    // idClicked follows clicks only, so the setChecked() calls above and any made by code do not
    // count as a choice.
    connect(m_icon_group, &QButtonGroup::idClicked, this, [this](int id) {
        core::guarded(lcWorkspaceEditor(), "icon choice", [&] { _on_icon_selected(id); });
    });
    layout->addLayout(grid);
    _refresh_icon_buttons();
}

void WorkspaceEditorBase::build_background_row()
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    auto *row = new QHBoxLayout;
    row->setSpacing(6);

    m_btn_browse_bg = new QPushButton(QStringLiteral(" Browse Image..."), this);
    m_btn_browse_bg->setFixedHeight(28);
    m_btn_browse_bg->setIcon(render_svg_icon(QStringLiteral("folder"), QStringLiteral("#60A5FA"), 13));
    m_btn_browse_bg->setIconSize(QSize(13, 13));
    m_btn_browse_bg->setCursor(Qt::PointingHandCursor);
    connect(m_btn_browse_bg, &QPushButton::clicked, this,
            [this] { core::guarded(lcWorkspaceEditor(), "browse", [this] { _browse_custom_bg(); }); });
    row->addWidget(m_btn_browse_bg);

    m_btn_win_wp = new QPushButton(QStringLiteral("Windows Wallpaper (img31)"), this);
    m_btn_win_wp->setFixedHeight(28);
    // A child hidden explicitly stays hidden when the dialog is shown. The button must still
    // exist, because _update_bg_swatch_styles() styles it on every background change.
    m_btn_win_wp->setVisible(false);
    connect(m_btn_win_wp, &QPushButton::clicked, this, [this] {
        core::guarded(lcWorkspaceEditor(), "system wallpaper", [this] { _select_windows_wallpaper(); });
    });
    row->addWidget(m_btn_win_wp);

    auto *colours = new QLabel(QStringLiteral("Colors:"), this);
    colours->setStyleSheet(QStringLiteral("color: #E2E8F0; font-size: 11px; font-weight: 600; margin-left: 4px;"));
    row->addWidget(colours);

    for (const WorkspaceBackgroundRow &background : WORKSPACE_BACKGROUNDS) {
        const QString hex(background.hex_code);
        const QString name(background.name);
        auto *swatch = new QPushButton(this);
        swatch->setFixedSize(22, 18);
        swatch->setToolTip(QStringLiteral("%1 (%2)").arg(name, hex));
        swatch->setCursor(Qt::PointingHandCursor);
        connect(swatch, &QPushButton::clicked, this, [this, hex, name] {
            core::guarded(lcWorkspaceEditor(), "solid background", [&] { _select_bg_color(hex, name); });
        });
        // Kept in the order of WORKSPACE_BACKGROUNDS, as the styling pairs swatch and row by
        // index.
        m_bg_swatch_buttons.append(swatch);
        row->addWidget(swatch);
    }
    row->addStretch();

    m_bg_status_lbl = new QLabel(this);
    // The label can hold part of a file name, so it is shown as plain text and never read as
    // markup.
    m_bg_status_lbl->setTextFormat(Qt::PlainText);
    m_bg_status_lbl->setStyleSheet(
        QStringLiteral("color: #CBD5E1; font-size: 11px; font-weight: 500; background-color: #1A1C2A; "
                       "border: 1px solid #374151; border-radius: 5px; padding: 3px 8px;"));
    _set_bg_status(m_bg_status_lbl, m_selected_bg_label);
    row->addWidget(m_bg_status_lbl);
    layout->addLayout(row);
    // Has to be last: it styles both picture buttons and all swatches, and so needs their pointers
    // set.
    _update_bg_swatch_styles();
}

void WorkspaceEditorBase::build_preview(const WorkspaceEditorSetup &setup)
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    m_preview_stage = new DesktopPreviewStage(this);
    auto *stage_layout = new QHBoxLayout(m_preview_stage);
    stage_layout->setContentsMargins(12, 0, 12, 0);
    stage_layout->setAlignment(Qt::AlignCenter);
    m_preview_card = new QFrame(m_preview_stage);
    // The card's sheet selects it by this name. QLabel derives from QFrame, so a plain QFrame rule
    // would also draw the border around the icon and the text inside the card.
    m_preview_card->setObjectName(QStringLiteral("wsPreviewCard"));
    m_preview_card->setFixedHeight(32);
    auto *card_layout = new QHBoxLayout(m_preview_card);
    card_layout->setContentsMargins(12, 2, 12, 2);
    card_layout->setSpacing(8);
    m_preview_icon = new QLabel(m_preview_card);
    m_preview_text = new QLabel(setup.pill_text, m_preview_card);
    // The text is what the user types, so any tags in it are shown as they stand.
    m_preview_text->setTextFormat(Qt::PlainText);
    m_preview_text->setStyleSheet(QStringLiteral("color: #FFFFFF; font-size: 12px; font-weight: 600;"));
    card_layout->addWidget(m_preview_icon);
    card_layout->addWidget(m_preview_text);
    stage_layout->addWidget(m_preview_card);
    layout->addWidget(m_preview_stage);
    // Fills in the card's text, icon and sheet and the stage's wallpaper, so all of these widgets
    // must exist first.
    _update_live_preview();
}

void WorkspaceEditorBase::build_buttons(const WorkspaceEditorSetup &setup)
{
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setFixedHeight(32);
    // Push buttons in a dialog are auto-default unless told otherwise, and Return could then press
    // Cancel.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    m_submit = new QPushButton(setup.submit_text, this);
    m_submit->setIcon(render_svg_icon(setup.submit_icon, QStringLiteral("#FFFFFF"), 15));
    m_submit->setIconSize(QSize(15, 15));
    m_submit->setFixedHeight(32);
    m_submit->setCursor(Qt::PointingHandCursor);
    // The name field already submits on Return; as an auto-default button this one could submit a
    // second time for the same key press.
    m_submit->setAutoDefault(false);
    connect(m_submit, &QPushButton::clicked, this,
            [this] { core::guarded(lcWorkspaceEditor(), "accept", [this] { _on_accept(); }); });
    row->addWidget(m_submit);
    layout->addLayout(row);
}

QList<CompactWallpaperCard *> WorkspaceEditorBase::wallpaper_cards() const
{
    // Gives an empty list when there is no grid, so callers need no null check.
    return m_wallpaper_grid ? m_wallpaper_grid->built_cards() : QList<CompactWallpaperCard *>();
}

// ---- results ----------------------------------------------------------------

std::optional<WorkspaceEditorResult> WorkspaceEditorBase::get_result() const
{
    // Read from the field again, through the same function the check uses, so the caller receives
    // the name in the form that was checked.
    const QString name = workspace_candidate_name(m_name_input->text());
    // A dialog that was cancelled or is still open gives no result, even when its name is valid.
    if (result() != QDialog::Accepted || name.isEmpty())
        return std::nullopt;
    // The values are matched to the struct's fields by position. All five are QString, so swapping
    // two would compile without a warning.
    return WorkspaceEditorResult{name, m_selected_icon, m_selected_color, m_selected_wallpaper_type,
                                 m_selected_wallpaper_value};
}

std::pair<QString, QString> WorkspaceEditorBase::get_wallpaper() const
{
    // Type first, then value; both are QString, so the order is all that tells them apart.
    return {m_selected_wallpaper_type, m_selected_wallpaper_value};
}

// ---- name check ---------------------------------------------------------------

void WorkspaceEditorBase::_update_name_validation_ui(bool show_error)
{
    // The submit button is the last of the widgets used here to be made, so its pointer shows that
    // the other two exist as well.
    if (!m_submit)
        return;
    _apply_workspace_name_validation_ui(m_name_input, m_name_feedback_lbl, m_submit, taken_names, show_error);
}

// Overridden so that a call to accept() from elsewhere, through Qt's virtual slot, also has to
// pass the name check instead of closing the dialog at once.
void WorkspaceEditorBase::accept()
{
    core::guarded(lcWorkspaceEditor(), "accept", [this] { _on_accept(); });
}

void WorkspaceEditorBase::_on_accept()
{
    const QString name = workspace_candidate_name(m_name_input->text());
    // Checked afresh against the current text and taken_names, so the outcome does not depend on
    // what the feedback label last showed.
    switch (workspace_name_state(m_name_input->text(), taken_names, true)) {
    // Both cases keep the dialog open, ask for the feedback in its error form and put the cursor
    // back in the name field.
    case WorkspaceNameState::EmptyError:
    case WorkspaceNameState::Prompt:
        _update_name_validation_ui(true);
        m_name_input->setFocus();
        return;
    case WorkspaceNameState::Taken: {
        _update_name_validation_ui(true);
        // The warning can run an event loop of its own, during which the dialog may be deleted.
        // The pointer turns null in that case, so it is tested before any member is touched again.
        const QPointer<WorkspaceEditorBase> self(this);
        prompts().warning(this, QStringLiteral("Name in use"),
                          plain_prompt_text(QStringLiteral("A workspace named '%1' already exists.\n"
                                                           "Please choose another name.")
                                                .arg(name)));
        if (self)
            m_name_input->setFocus();
        return;
    }
    case WorkspaceNameState::Valid:
        // The base class is named on purpose: a plain accept() would call the override above,
        // which leads back here without end.
        QDialog::accept();
        return;
    }
}

// ---- icon and preview -----------------------------------------------------------

void WorkspaceEditorBase::_refresh_icon_buttons()
{
    // The accent goes into style sheet text, where anything but a plain colour could break the
    // rule or add to it, so the checked form is used.
    const QString accent = sheet_safe_accent(m_selected_color);
    // The second bound keeps the loop within the buttons that have been made so far.
    for (int i = 0; i < static_cast<int>(WORKSPACE_ICONS.size()) && i < m_icon_buttons.size(); ++i) {
        const WorkspaceIconRow &row = WORKSPACE_ICONS[static_cast<std::size_t>(i)];
        const bool selected = QString(row.icon_name) == m_selected_icon;
        QPushButton *button = m_icon_buttons.at(i);
        // Every icon is rendered again on each call, while restyle() writes only the sheets that
        // changed. Going from "folder" to "music" under the same accent renders 26 icons but sets
        // two sheets.
        button->setIcon(render_svg_icon(QString(row.icon_name),
                                        selected ? m_selected_color : QString(row.default_color), 18));
        restyle(button, selected ? QStringLiteral("QPushButton { background-color: rgba(59, 130, 246, 0.2); "
                                                        "border: 2px solid %1; border-radius: 7px; padding: 0; }")
                                             .arg(accent)
                                       : kIconButtonNormalSheet);
    }
}

void WorkspaceEditorBase::_on_icon_selected(int btn_id)
{
    // The method is public and can be called with any number, so the id is checked before it is
    // used as an index.
    if (btn_id < 0 || btn_id >= static_cast<int>(WORKSPACE_ICONS.size()))
        return;
    m_selected_icon = QString(WORKSPACE_ICONS[static_cast<std::size_t>(btn_id)].icon_name);
    _refresh_icon_buttons();
    _update_live_preview();
}

void WorkspaceEditorBase::_update_live_preview()
{
    QString name = workspace_candidate_name(m_name_input->text());
    // Keeps the card from going blank while there is no name. The text is for display only:
    // get_result() reads the field, not this label.
    if (name.isEmpty())
        name = QStringLiteral("Workspace Preview");
    m_preview_text->setText(name);
    m_preview_icon->setPixmap(render_svg_pixmap(m_selected_icon, m_selected_color, 18));
    // The accent appears as the 3px lower edge. While only the name changes, the sheet stays equal
    // and restyle() returns early.
    restyle(m_preview_card,
        QStringLiteral("QFrame#wsPreviewCard { background-color: rgba(17, 24, 39, 0.75); "
                       "border: 1px solid rgba(255, 255, 255, 0.25); border-bottom: 3px solid %1; "
                       "border-radius: 7px; padding: 0 4px; }")
            .arg(sheet_safe_accent(m_selected_color)));
    // This runs for each change of the name, icon, accent or background, so the stage is often
    // handed the wallpaper it already has.
    if (m_preview_stage)
        m_preview_stage->set_wallpaper(m_selected_wallpaper_type, m_selected_wallpaper_value);
}

// ---- accent and background --------------------------------------------------------

void WorkspaceEditorBase::_select_color(const QString &hex_code)
{
    // Assigned first, because all three refreshes below read it: the swatches for their check
    // mark, the icon grid for the selected icon, the preview for its icon and edge.
    m_selected_color = hex_code;
    _update_color_button_styles();
    _refresh_icon_buttons();
    _update_live_preview();
}

void WorkspaceEditorBase::_update_color_button_styles()
{
    for (int i = 0; i < static_cast<int>(WORKSPACE_COLORS.size()) && i < m_color_buttons.size(); ++i) {
        ColorSwatchButton *swatch = m_color_buttons.at(i);
        // Setting every swatch from the stored colour gives a single choice without a button
        // group, and undoes any checked state a click left behind.
        swatch->setChecked(QString(WORKSPACE_COLORS[static_cast<std::size_t>(i)].hex_code) == m_selected_color);
        swatch->update();
    }
}

void WorkspaceEditorBase::_update_bg_swatch_styles()
{
    const bool image = m_selected_wallpaper_type == kWallpaperTypeImage;
    // A picture counts as the system one by its path or by its label. A path ending in "IMG31.JPG"
    // matches because it is lower-cased first; the label covers a system wallpaper with another
    // file name.
    const bool system = image
                        && (m_selected_wallpaper_value.toLower().contains(QLatin1StringView("img31"))
                            || m_selected_bg_label == QLatin1StringView("Rizavav Urav (img31)")
                            || m_selected_bg_label == QLatin1StringView("Windows Desktop Wallpaper"));
    restyle(m_btn_win_wp, system ? kImageButtonActiveSheet : kImageButtonNormalSheet);
    // Lit for any other picture, so choosing a card from the grid lights this button too.
    restyle(m_btn_browse_bg, image && !system ? kImageButtonActiveSheet : kImageButtonNormalSheet);
    const bool colour = m_selected_wallpaper_type == kWallpaperTypeColor;
    for (int i = 0; i < static_cast<int>(WORKSPACE_BACKGROUNDS.size()) && i < m_bg_swatch_buttons.size(); ++i) {
        const QLatin1StringView hex = WORKSPACE_BACKGROUNDS[static_cast<std::size_t>(i)].hex_code;
        // The type is tested along with the value, so a swatch is marked only while a solid colour
        // is the background; with a picture chosen, all of them lose the mark.
        restyle(m_bg_swatch_buttons.at(i), swatch_sheet(hex, colour && m_selected_wallpaper_value == hex));
    }
    // Keeps the marked card in step with choices made outside the grid, such as a solid colour or
    // a browsed picture.
    if (m_wallpaper_grid)
        m_wallpaper_grid->apply_selection(m_selected_wallpaper_type, m_selected_wallpaper_value);
}

// The shared end of all picture choices: a grid card, a browsed file and the system wallpaper. The
// members are set before the two refreshes, which read them.
void WorkspaceEditorBase::_select_wallpaper_card(const QString &file_path, const QString &display_name)
{
    m_selected_wallpaper_type = QString(kWallpaperTypeImage);
    // Stored as an absolute path, so it still names the same file when the working directory
    // changes.
    m_selected_wallpaper_value = resolved_picture_path(file_path);
    m_selected_bg_label = display_name;
    _set_bg_status(m_bg_status_lbl, display_name);
    _update_bg_swatch_styles();
    _update_live_preview();
    // Gives the picture list the keyboard, so the arrow keys go on from the card just chosen.
    if (m_wp_scroll)
        m_wp_scroll->setFocus();
}

void WorkspaceEditorBase::_select_bg_color(const QString &hex_code, const QString &name)
{
    // Type and value change together before anything is redrawn; a colour paired with the picture
    // type would be taken for a file path.
    m_selected_wallpaper_type = QString(kWallpaperTypeColor);
    m_selected_wallpaper_value = hex_code;
    m_selected_bg_label = name;
    _set_bg_status(m_bg_status_lbl, name);
    _update_bg_swatch_styles();
    _update_live_preview();
}

void WorkspaceEditorBase::_browse_custom_bg()
{
    // The file dialog can outlive this one, as the warning in _on_accept() can, so the pointer is
    // tested before any member is used.
    const QPointer<WorkspaceEditorBase> self(this);
    const QString path = prompts().open_file(this, QStringLiteral("Select Background Wallpaper Image"), QString(),
                                             QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.webp);;")
                                                 + all_files_filter());
    // An empty path means the user cancelled, and the current background stays as it is.
    if (!self || path.isEmpty())
        return;
    // Only a regular file: a pipe, socket or device would block whoever
    // reads it, the preview among them.
    if (!is_regular_local_file(path))
        return;
    // The caption comes from the path as picked, while the stored value is resolved, so a link is
    // shown under its own name and not that of its target.
    _select_wallpaper_card(path, browse_caption(path));
}

void WorkspaceEditorBase::_select_windows_wallpaper()
{
    // A missing answer becomes an empty path, so that one test covers both no wallpaper and a file
    // that is gone.
    QString path = platform::platform_class().get_current_windows_wallpaper().value_or(QString());
    if (path.isEmpty() || !QFileInfo::exists(path))
        path = core::get_builtin_wallpaper_path(QStringLiteral("kestrune_work_focus.jpg"));
    // Tested again because the built-in picture may be absent too; the current choice is then left
    // alone.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    // This exact label is one of the texts _update_bg_swatch_styles() looks for, so the two must
    // change together. It is used for the built-in picture as well, which therefore also counts as
    // the system choice.
    _select_wallpaper_card(path, QStringLiteral("Windows Desktop Wallpaper"));
}

} // namespace kestrune::ui::dialogs
