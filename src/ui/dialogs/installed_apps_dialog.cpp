// The installed-programs picker.

#include "ui/dialogs/installed_apps_dialog.h"

#include "base/textnum.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune::ui::dialogs {

namespace {

QString folded(const QString &text)
{
    return kestrune::textnum::lower(kestrune::textnum::strip(text));
}

const QString kAddedMark = QStringLiteral("  (Added \u2713)");

} // namespace

InstalledAppsDialog::InstalledAppsDialog(QWidget *parent, const QSet<QString> &existing_targets,
                                         const QSet<QString> &existing_names)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add Installed Application"));
    for (const QString &target : existing_targets)
        m_targets.insert(folded(target));
    for (const QString &name : existing_names)
        m_names.insert(folded(name));

    auto *layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_list);
    m_notice = new QLabel(this);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    layout->addWidget(m_notice);
    auto *buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("Add to Desktop"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addStretch();
    buttons->addWidget(m_add);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { add_rows({m_list->row(item)}); });
    connect(m_add, &QPushButton::clicked, this, [this] {
        QList<int> rows;
        for (QListWidgetItem *item : m_list->selectedItems())
            rows.append(m_list->row(item));
        add_rows(rows);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

InstalledAppsDialog::~InstalledAppsDialog() = default;

void InstalledAppsDialog::set_applications(const QList<AppPick> &apps)
{
    m_apps = apps;
    m_list->clear();
    for (int row = 0; row < m_apps.size(); ++row) {
        m_list->addItem(m_apps[row].first);
        if (is_present(m_apps[row]))
            mark_added(row);
    }
}

bool InstalledAppsDialog::is_present(const AppPick &app) const
{
    return m_targets.contains(folded(app.second)) || m_names.contains(folded(app.first));
}

void InstalledAppsDialog::mark_added(int row)
{
    QListWidgetItem *item = m_list->item(row);
    if (item && !item->text().endsWith(kAddedMark))
        item->setText(item->text() + kAddedMark);
}

int InstalledAppsDialog::add_rows(const QList<int> &rows)
{
    QList<int> ordered = rows;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());

    QList<AppPick> picked;
    QStringList already;
    for (const int row : ordered) {
        if (row < 0 || row >= m_apps.size())
            continue;
        const AppPick &app = m_apps[row];
        if (is_present(app)) {
            already.append(app.first);
            continue;
        }
        m_targets.insert(folded(app.second));
        m_names.insert(folded(app.first));
        mark_added(row);
        picked.append(app);
    }
    if (!already.isEmpty())
        m_notice->setText(QStringLiteral("Already on the desktop: %1").arg(already.join(QStringLiteral(", "))));
    else if (!picked.isEmpty())
        m_notice->setText(QStringLiteral("Added %1 application(s) to the desktop.").arg(picked.size()));
    if (!picked.isEmpty())
        Q_EMIT apps_selected(picked);
    return int(picked.size());
}

} // namespace kestrune::ui::dialogs
