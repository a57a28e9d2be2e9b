// The system-icons picker.

#include "ui/dialogs/add/system_icons_dialog.h"

#include "base/textnum.h"
#include "core/wallpaper/assets.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/icons/icons.h"
#include "ui/styles/palette.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

// The presence rule folds the catalogue side in the same way and then looks it up by exact match,
// so both sides must go through this form.
QString folded(const QString &text)
{
    return textnum::lower(textnum::strip(text));
}

QString value_of(const SystemIconEntry &entry, const char *key)
{
    return entry.value(QLatin1String(key));
}

// The indicator colours stay as they are under every theme: the check
// mark is drawn for this blue.
QString dialog_sheet(const QString &checkmark_path)
{
    // The marker follows each indicator colour through %1. Both arguments go into one arg() call,
    // which fills the places in a single pass, so a "%1" inside the check mark's path is left
    // alone.
    const QString keep = QString(styles::KEEP_COLOR);
    return QStringLiteral("QDialog { background-color: #141622; color: #FFFFFF; }"
                          "QLabel { color: #E2E8F0; font-size: 13px; }"
                          "QCheckBox { color: #F3F4F6; font-size: 13px; spacing: 8px; padding: 4px; }"
                          "QCheckBox::indicator { width: 18px; height: 18px; border-radius: 5px;"
                          " border: 1.5px solid #64748B%1; background-color: rgba(15, 23, 42, 0.90)%1; }"
                          "QCheckBox::indicator:hover { border-color: #60A5FA%1; }"
                          "QCheckBox::indicator:checked { background-color: #2563EB%1;"
                          " border: 1.5px solid #60A5FA%1; image: url(\"%2\"); }"
                          "QPushButton { background-color: #2D3748; color: #FFFFFF; border-radius: 6px;"
                          " padding: 6px 14px; font-size: 13px; border: 1px solid rgba(255, 255, 255, 0.15); }"
                          "QPushButton:hover { background-color: #4A5568; }")
        .arg(keep, checkmark_path);
}

} // namespace

WindowsSystemIconsDialog::WindowsSystemIconsDialog(QWidget *parent, const QSet<QString> &existing_targets,
                                                   const QSet<QString> &existing_names,
                                                   std::shared_ptr<platform::WindowsIntegration> win)
    : QDialog(parent)
    , m_win(win ? std::move(win) : std::shared_ptr<platform::WindowsIntegration>(platform::create_platform_integration()))
{
    // The catalogue must be complete before set_up(), which builds one check box per entry and
    // does not look at the platform's list again.
    for (const platform::SystemIconDescriptor &descriptor : m_win->get_windows_system_icons())
        m_catalog.append(system_icon_entry(descriptor));
    set_up(existing_targets, existing_names);
}

// A platform object is needed even with a ready catalogue, because _init_ui() asks it for each
// entry's icon.
WindowsSystemIconsDialog::WindowsSystemIconsDialog(QWidget *parent, const QSet<QString> &existing_targets,
                                                   const QSet<QString> &existing_names,
                                                   const QList<SystemIconEntry> &catalogue,
                                                   std::shared_ptr<platform::WindowsIntegration> win)
    : QDialog(parent)
    , m_win(win ? std::move(win) : std::shared_ptr<platform::WindowsIntegration>(platform::create_platform_integration()))
    , m_catalog(catalogue)
{
    set_up(existing_targets, existing_names);
}

WindowsSystemIconsDialog::~WindowsSystemIconsDialog() = default;

// The order counts: the folded sets decide which boxes open checked, and the check mark's path
// goes into the style sheet, so both must be ready before the steps that use them. Folding here
// lets callers pass " Recycle Bin " and still match "recycle bin".
void WindowsSystemIconsDialog::set_up(const QSet<QString> &existing_targets, const QSet<QString> &existing_names)
{
    for (const QString &target : existing_targets)
        m_existing_targets.insert(folded(target));
    for (const QString &name : existing_names)
        m_existing_names.insert(folded(name));
    m_checkmark_path = core::get_checkmark_svg_path();
    setWindowTitle(QStringLiteral("Windows System Icons"));
    resize(540, 560);
    setStyleSheet(dialog_sheet(m_checkmark_path));
    _init_ui();
    apply_window_theme(this);
    center_window_safely(this, parentWidget(), 140);
}

void WindowsSystemIconsDialog::_init_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto *heading = new QLabel(QStringLiteral("\U0001F4BB <b>Windows Desktop System Icons:</b>"), this);
    heading->setTextFormat(Qt::RichText);
    heading->setStyleSheet(QStringLiteral("font-size: 14px; color: #60A5FA;"));
    auto *description = new QLabel(
        QStringLiteral("Check the icons you want on your desktop workspace, or uncheck to remove them."), this);
    description->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
    // A wider font than the one the window was laid out for must not
    // widen the window past its 540 pixels.
    description->setWordWrap(true);
    layout->addWidget(heading);
    layout->addWidget(description);

    // The boxes live in a widget of their own, so the grid's zero margins and tighter spacing stay
    // separate from the outer column.
    auto *grid_host = new QWidget(this);
    auto *grid = new QGridLayout(grid_host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    for (int i = 0; i < m_catalog.size(); ++i) {
        const SystemIconEntry &entry = m_catalog[i];
        const QString id = value_of(entry, "id");
        const QString name = value_of(entry, "name");
        // Judged once, while the window is built; later changes on the desktop do not alter the
        // ticks of an open dialog.
        const bool present = is_system_item_present(entry, m_existing_targets, m_existing_names);
        auto *box = new QCheckBox(name, grid_host);
        box->setChecked(present);
        // A name may come from a desktop entry: a tool tip would read it
        // as markup unless it is made plain first.
        const QString tip = present
            ? QStringLiteral("'%1' is currently on this desktop. Uncheck to remove it.").arg(name)
            : QStringLiteral("Check to add '%1' to this desktop workspace.").arg(name);
        box->setToolTip(Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal));
        // This is the baseline _on_apply_selected() compares with. It is written only here, so
        // ticking and unticking a box again leaves no change to report.
        if (present)
            m_initial_checked_ids.insert(id);
        box->setIcon(m_win->get_icon_for_file(value_of(entry, "target")));
        box->setIconSize(QSize(28, 28));
        // Ids must be unique within the catalogue: a second entry with the same id would replace
        // the first box in this map, though both would still stand on the grid, and only the later
        // one would be read on apply.
        m_checkboxes.insert(id, box);
        // Entry 5, counted from 0, lands in row 2, column 1.
        grid->addWidget(box, i / 2, i % 2);
    }
    layout->addWidget(grid_host);

    auto *bulk = new QHBoxLayout;
    btn_sel_all = new QPushButton(QStringLiteral("Select All"), this);
    btn_clear_all = new QPushButton(QStringLiteral("Clear All"), this);
    // The bulk buttons only move the ticks; nothing is reported until Apply Changes, so Cancel
    // still drops their effect.
    connect(btn_sel_all, &QPushButton::clicked, this, &WindowsSystemIconsDialog::_select_all);
    connect(btn_clear_all, &QPushButton::clicked, this, &WindowsSystemIconsDialog::_clear_all);
    bulk->addWidget(btn_sel_all);
    bulk->addWidget(btn_clear_all);
    bulk->addStretch();
    layout->addLayout(bulk);
    layout->addStretch();

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btn_apply = new QPushButton(QStringLiteral(" Apply Changes"), this);
    btn_add = btn_apply;
    btn_apply->setIcon(render_svg_icon(QStringLiteral("clipboard_check"), QStringLiteral("#FFFFFF"), 16));
    btn_apply->setIconSize(QSize(16, 16));
    // Declarations without a selector hold in every state of the button, so the dialog's hover
    // colour does not show on this one.
    btn_apply->setStyleSheet(QStringLiteral("background-color: #2563EB; font-weight: 700; padding: 8px 18px;"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_apply, &QPushButton::clicked, this, &WindowsSystemIconsDialog::_on_apply_selected);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(btn_apply);
    layout->addLayout(buttons);
}

void WindowsSystemIconsDialog::_select_all()
{
    // The const view keeps the loop from calling the hash's detaching begin(), which could copy
    // the map for a pass that changes only the boxes it points to.
    for (QCheckBox *box : std::as_const(m_checkboxes))
        box->setChecked(true);
}

void WindowsSystemIconsDialog::_clear_all()
{
    for (QCheckBox *box : std::as_const(m_checkboxes))
        box->setChecked(false);
}

void WindowsSystemIconsDialog::_on_apply_selected()
{
    QSet<QString> checked;
    for (auto it = m_checkboxes.cbegin(); it != m_checkboxes.cend(); ++it) {
        if (it.value()->isChecked())
            checked.insert(it.key());
    }
    QList<SystemIconEntry> added;
    QList<SystemIconEntry> removed;
    // Walks the catalogue rather than the hash, whose order is arbitrary, so both lists come out
    // in catalogue order. With a and b checked at the start and b and c checked now, c is added, a
    // is removed and b is in neither list.
    for (const SystemIconEntry &entry : std::as_const(m_catalog)) {
        const QString id = value_of(entry, "id");
        if (checked.contains(id) && !m_initial_checked_ids.contains(id))
            added.append(entry);
        else if (!checked.contains(id) && m_initial_checked_ids.contains(id))
            removed.append(entry);
    }
    // Both signals go out before accept(), so directly connected receivers have handled the
    // changes by the time the dialog closes. A receiver of both sees the added entries twice and
    // should act on them in only one place.
    Q_EMIT icons_updated(added, removed);
    Q_EMIT icons_selected(added);
    accept();
}

} // namespace kestrune::ui::dialogs
