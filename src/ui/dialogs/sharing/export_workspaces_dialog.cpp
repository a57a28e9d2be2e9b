// The choice of workspaces for a workspace file.

#include "core/wallpaper/assets.h"
#include "ui/common.h"
#include "ui/dialogs/sharing/kept_colours.h"
#include "ui/dialogs/sharing/sharing_dialogs.h"
#include "ui/icons/icons.h"
#include "ui/language_direction.h"
#include "ui/prompts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

// The %1 is filled with the tick image's path, already quoted by sheet_url(). The whole text goes
// through arg(), so any other percent sign followed by a digit would be taken for a placeholder.
constexpr auto kExportSheet =
    "QDialog { background-color: #12141F; color: #FFFFFF; border: 1px solid #2D3748; border-radius: 12px; }"
    " QLabel { color: #E2E8F0; font-size: 13px; }"
    " QCheckBox { color: #F8FAFC; font-size: 13px; font-weight: 600; spacing: 10px; padding: 6px 8px; }"
    " QCheckBox::indicator { width: 18px; height: 18px; border-radius: 4px; border: 2px solid #4B5563;"
    " background-color: #1A1C2A; }"
    " QCheckBox::indicator:hover { border-color: #60A5FA; background-color: #242738; }"
    " QCheckBox::indicator:checked { background-color: #2563EB; border: 2px solid #60A5FA; image: url(%1); }"
    " QPushButton { background-color: #2D3748; color: #FFFFFF; border-radius: 7px; padding: 7px 14px;"
    " font-size: 12px; font-weight: 600; border: 1px solid rgba(255, 255, 255, 0.12); }"
    " QPushButton:hover { background-color: #374151; }";
// Set on the button itself, where it wins over the general button rule in the window's sheet. What
// it leaves out, such as the corner radius, still comes from that rule.
constexpr auto kExportButtonSheet = "QPushButton { background-color: #2563EB; color: #FFFFFF; font-weight: 700;"
                                    " border: 1px solid #60A5FA; padding: 8px 20px; }"
                                    " QPushButton:hover { background-color: #1D4ED8; }";
constexpr auto kListSheet = "QScrollArea { background-color: #181B28; border: 1px solid #2D3748; border-radius: 8px; }";

// A path inside a sheet's url(): quoted, with quotes and backslashes
// escaped, so an odd install folder cannot end the rule.
QString sheet_url(QString path)
{
    // Backslashes are doubled first. In the other order, the backslash put before a quote would
    // itself be doubled and the quote would end the string. For example, C:\a"b becomes "C:\\a\"b"
    // with its outer quotes.
    return QLatin1Char('"') + path.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""))
           + QLatin1Char('"');
}

// Letters, numbers, blanks, "-" and "_" stay; every other code point
// becomes one "_".
QString suggested_file_stem(const QString &name)
{
    QString kept;
    // Walking code points rather than QChars keeps surrogate pairs whole: an emoji becomes one "_"
    // instead of two, and a letter outside the basic plane survives. "Work/Home: 2" gives
    // "Work_Home_ 2".
    for (const char32_t code : name.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        const bool letter = category == QChar::Letter_Uppercase || category == QChar::Letter_Lowercase
                            || category == QChar::Letter_Titlecase || category == QChar::Letter_Modifier
                            || category == QChar::Letter_Other;
        const bool number = category == QChar::Number_DecimalDigit || category == QChar::Number_Letter
                            || category == QChar::Number_Other;
        if (letter || number || code == U' ' || code == U'-' || code == U'_')
            kept += QString::fromUcs4(&code, 1);
        else
            kept += QLatin1Char('_');
    }
    // Blanks are kept inside a name but not at its ends. An empty name, or one of blanks alone,
    // falls back to "Workspace", while "!!!" stays usable as "___".
    kept = kept.trimmed();
    return kept.isEmpty() ? QStringLiteral("Workspace") : kept;
}

// The window's texts are English: in a right-to-left window each button
// reads in its own direction, its dots and brackets where they are written.
QPushButton *small_button(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(shown_in_own_direction(text), parent);
    button->setFixedHeight(28);
    return button;
}

} // namespace

// Without a preselection every workspace starts ticked; an empty list is a different case and
// ticks none.
ExportWorkspacesDialog::ExportWorkspacesDialog(const QList<core::Workspace> &workspaces,
                                               const std::optional<QList<qint64>> &preselected_ids, QWidget *parent)
    : QDialog(parent)
    , m_workspaces(workspaces)
{
    setWindowTitle(QStringLiteral("Share / Export Workspaces (.kestrune)"));
    setFixedSize(480, 420);
    // Changing the flags of a visible window hides it, so this belongs here, before the dialog is
    // first shown.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    // Has to be filled before _init_ui(), which reads it to set each box. Ids in the preselection
    // that match no workspace are dropped.
    for (const core::Workspace &workspace : m_workspaces)
        if (workspace.id && (!preselected_ids || preselected_ids->contains(*workspace.id)))
            m_preselected.insert(*workspace.id);
    _init_ui();
    apply_window_theme(this);
    center_window_safely(this, parent, 120);
}

// Builds the window from top to bottom: title, note, the two selection buttons, the scrolling list
// and the closing buttons. It runs once, from the constructor; a second run would append every box
// to m_checkboxes again.
void ExportWorkspacesDialog::_init_ui()
{
    setStyleSheet(kept_colours(QString::fromLatin1(kExportSheet).arg(sheet_url(core::get_checkmark_svg_path()))));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout();
    auto *glyph = new QLabel(this);
    glyph->setPixmap(render_svg_pixmap(QStringLiteral("cloud_sync"), QStringLiteral("#38BDF8"), 22));
    header->addWidget(glyph);
    auto *title = new QLabel(QStringLiteral("<b>Export Workspaces (.kestrune)</b>"), this);
    title->setObjectName(QStringLiteral("exportTitle"));
    title->setStyleSheet(kept_colours("font-size: 16px; color: #FFFFFF;"));
    header->addWidget(title);
    header->addStretch();
    layout->addLayout(header);

    auto *note = new QLabel(QStringLiteral("Choose which workspaces to include in the <b>.kestrune</b> file. Your personal "
                                           "Kestrune settings (theme, dock position, shortcuts) are never exported."),
                            this);
    note->setObjectName(QStringLiteral("exportNote"));
    note->setWordWrap(true);
    note->setStyleSheet(kept_colours("color: #94A3B8; font-size: 12px;"));
    layout->addWidget(note);

    auto *choose = new QHBoxLayout();
    QPushButton *all = small_button(QStringLiteral("Select All"), this);
    QPushButton *none = small_button(QStringLiteral("Deselect All"), this);
    connect(all, &QPushButton::clicked, this, [this] { select_all(); });
    connect(none, &QPushButton::clicked, this, [this] { deselect_all(); });
    choose->addWidget(all);
    choose->addWidget(none);
    choose->addStretch();
    layout->addLayout(choose);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("exportList"));
    // Lets the content widget follow the width of the view and grow with its rows; otherwise it
    // would stay at its own size hint.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(kept_colours(kListSheet) + FLUENT_SCROLLBAR_STYLESHEET);
    auto *content = new QWidget(scroll);
    // Lets the list's own background show through behind the rows.
    content->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *rows = new QVBoxLayout(content);
    rows->setContentsMargins(10, 8, 10, 8);
    rows->setSpacing(4);
    for (const core::Workspace &workspace : std::as_const(m_workspaces)) {
        // The selection is reported by id, so a workspace without one could not be named in the
        // result and gets no row.
        if (!workspace.id)
            continue;
        // A name is the user's text: an "&" in it is shown, never a mnemonic.
        auto *box = new QCheckBox(shown_in_own_direction(escape_mnemonic(workspace.name)), content);
        // An empty icon name or colour falls back to a default one, so each row has an icon to
        // draw.
        box->setIcon(render_svg_icon(workspace.icon.isEmpty() ? QStringLiteral("desktop_layers") : workspace.icon,
                                     workspace.color.isEmpty() ? QStringLiteral("#3B82F6") : workspace.color, 18));
        box->setChecked(m_preselected.contains(*workspace.id));
        rows->addWidget(box);
        // This pairing is the only link from a box back to its workspace. It follows the order of
        // m_workspaces, and the boxes themselves belong to the content widget.
        m_checkboxes.append({*workspace.id, box});
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    rows->addStretch();
    // Handed over only once its layout is in place, as QScrollArea requires for the content to
    // show.
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto *bottom = new QHBoxLayout();
    bottom->addStretch();
    auto *cancel = new QPushButton(shown_in_own_direction(QStringLiteral("Cancel")), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(cancel);
    m_btn_export = new QPushButton(shown_in_own_direction(QStringLiteral("Export .kestrune...")), this);
    m_btn_export->setObjectName(QStringLiteral("exportButton"));
    m_btn_export->setStyleSheet(kept_colours(kExportButtonSheet));
    // Goes to the override below, so the check for an empty selection runs before the dialog can
    // close.
    connect(m_btn_export, &QPushButton::clicked, this, &ExportWorkspacesDialog::accept);
    bottom->addWidget(m_btn_export);
    layout->addLayout(bottom);
}

// Boxes that are already ticked are left as they are. The const view of the list avoids a detach,
// and the boxes can still be changed through their pointers.
void ExportWorkspacesDialog::select_all()
{
    for (const auto &[id, box] : std::as_const(m_checkboxes))
        box->setChecked(true);
}

void ExportWorkspacesDialog::deselect_all()
{
    for (const auto &[id, box] : std::as_const(m_checkboxes))
        box->setChecked(false);
}

// Reads the boxes at the moment of the call, so nothing has to track changes. The ids come in the
// order of the rows, and the list is empty when nothing is ticked.
QList<qint64> ExportWorkspacesDialog::get_selected_workspace_ids() const
{
    QList<qint64> ids;
    for (const auto &[id, box] : m_checkboxes)
        if (box->isChecked())
            ids << id;
    return ids;
}

// Exactly one ticked workspace lends the file its name: "Home" gives "Home.kestrune". None, or two
// and more, give the general name at the end.
QString ExportWorkspacesDialog::suggested_filename() const
{
    const QList<qint64> ids = get_selected_workspace_ids();
    if (ids.size() == 1)
        for (const core::Workspace &workspace : m_workspaces)
            if (workspace.id == ids.first())
                return suggested_file_stem(workspace.name) + QStringLiteral(".kestrune");
    return QStringLiteral("Kestrune_Workspaces.kestrune");
}

// With nothing ticked it warns and leaves the dialog open, so a caller that sees the dialog
// accepted through here can count on at least one id.
void ExportWorkspacesDialog::accept()
{
    if (get_selected_workspace_ids().isEmpty()) {
        prompts().warning(this, QStringLiteral("No Workspace Selected"),
                          QStringLiteral("Please select at least one workspace to export."));
        return;
    }
    QDialog::accept();
}

} // namespace kestrune::ui::dialogs
