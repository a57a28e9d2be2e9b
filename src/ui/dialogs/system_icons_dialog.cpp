// The system-icons picker.

#include "ui/dialogs/system_icons_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

constexpr int kColumns = 3;

// This id is how opening ticks are remembered and boxes looked up, so it must be unique in the
// catalogue: entries sharing one would share their opening state.
QString id_of(const SystemIconEntry &entry)
{
    return entry.value(QStringLiteral("id"));
}

} // namespace

// Boxes are appended in catalogue order, so index i means the same item in m_catalogue and
// m_boxes; check_box() and apply_changes() rely on it. Presence is judged once, here, and later
// changes are measured against that snapshot.
WindowsSystemIconsDialog::WindowsSystemIconsDialog(QWidget *parent, const QSet<QString> &existing_targets,
                                                   const QSet<QString> &existing_names,
                                                   const QList<SystemIconEntry> &catalogue)
    : QDialog(parent)
    , m_catalogue(catalogue)
{
    setWindowTitle(QStringLiteral("Add System Icons"));
    auto *layout = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    for (int i = 0; i < m_catalogue.size(); ++i) {
        const SystemIconEntry &entry = m_catalogue[i];
        auto *box = new QCheckBox(entry.value(QStringLiteral("name")), this);
        if (is_system_item_present(entry, existing_targets, existing_names)) {
            box->setChecked(true);
            m_ticked_at_opening.insert(id_of(entry));
        }
        // Fills row by row: with three columns, entry 4 lands in row 1, column 1, both counted
        // from zero.
        grid->addWidget(box, i / kColumns, i % kColumns);
        m_boxes.append(box);
    }
    layout->addLayout(grid);
    layout->addStretch();

    auto *buttons = new QHBoxLayout;
    auto *all = new QPushButton(QStringLiteral("Select All"), this);
    auto *none = new QPushButton(QStringLiteral("Clear All"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto *apply = new QPushButton(QStringLiteral(" Apply Changes"), this);
    buttons->addWidget(all);
    buttons->addWidget(none);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    connect(all, &QPushButton::clicked, this, [this] { select_all(); });
    connect(none, &QPushButton::clicked, this, [this] { clear_all(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply, &QPushButton::clicked, this, [this] { apply_changes(); });
}

WindowsSystemIconsDialog::~WindowsSystemIconsDialog() = default;

// Returns null for an id the catalogue does not hold, and the first match otherwise.
QCheckBox *WindowsSystemIconsDialog::check_box(const QString &id) const
{
    for (int i = 0; i < m_catalogue.size(); ++i) {
        if (id_of(m_catalogue[i]) == id)
            return m_boxes[i];
    }
    return nullptr;
}

void WindowsSystemIconsDialog::select_all()
{
    for (QCheckBox *box : m_boxes)
        box->setChecked(true);
}

// Only the boxes change here; items ticked at opening become removals once the changes are
// applied.
void WindowsSystemIconsDialog::clear_all()
{
    for (QCheckBox *box : m_boxes)
        box->setChecked(false);
}

// Sorts items by comparing each box with its opening state. If A and B were ticked at opening and
// the user unticks B and ticks C, C is added, B is removed and A appears in neither list.
void WindowsSystemIconsDialog::apply_changes()
{
    QList<SystemIconEntry> to_add;
    QList<SystemIconEntry> to_remove;
    for (int i = 0; i < m_catalogue.size(); ++i) {
        const bool was = m_ticked_at_opening.contains(id_of(m_catalogue[i]));
        const bool now = m_boxes[i]->isChecked();
        if (now && !was)
            to_add.append(m_catalogue[i]);
        else if (was && !now)
            to_remove.append(m_catalogue[i]);
    }
    // Both signals are sent even when the lists are empty, and before the dialog closes. The
    // additions travel in both, so a listener connected to the two receives them twice.
    Q_EMIT icons_updated(to_add, to_remove);
    Q_EMIT icons_selected(to_add);
    accept();
}

} // namespace kestrune::ui::dialogs
