#include "ui/dialogs/index/sidebar_navigation.h"

#include "base/entry_guard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSidebar, "kestrune.ui.widgets.sidebar")

namespace kestrune::ui::widgets {

namespace {

// The selection pair of an entry, kept under the user role of column 0.
QVariantList selectionPair(const QString &kind, const QVariant &value)
{
    return QVariantList{kind, value};
}

QTreeWidgetItem *section(QTreeWidget *tree, const QString &text)
{
    auto *item = new QTreeWidgetItem(tree, QStringList{text});
    item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    item->setExpanded(true);
    return item;
}

QTreeWidgetItem *entry(QTreeWidgetItem *parent, const QString &text, const QString &kind, const QVariant &value)
{
    auto *item = new QTreeWidgetItem(parent, QStringList{text});
    item->setData(0, Qt::UserRole, selectionPair(kind, value));
    return item;
}

void placeholder(QTreeWidgetItem *parent, const QString &text)
{
    auto *item = new QTreeWidgetItem(parent, QStringList{text});
    item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
}

} // namespace

SidebarNavigation::SidebarNavigation(QWidget *parent)
    : QWidget(parent)
{
    setMinimumWidth(230);
    setMaximumWidth(320);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto *titleStrip = new QWidget(this);
    auto *titleLayout = new QHBoxLayout(titleStrip);
    titleLayout->setContentsMargins(12, 10, 12, 8);
    auto *title = new QLabel(QStringLiteral("KESTRUNE"), titleStrip);
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 13px; color: #3B82F6; letter-spacing: 1px;"));
    titleLayout->addWidget(title);
    layout->addWidget(titleStrip);

    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(1);
    m_tree->setHeaderHidden(true);
    connect(m_tree, &QTreeWidget::itemClicked, this,
            core::guard_entry(lcSidebar(), "sidebar click",
                              [this](QTreeWidgetItem *item, int column) { _on_item_clicked(item, column); }));
    layout->addWidget(m_tree);

    auto *actions = new QWidget(this);
    auto *actionLayout = new QVBoxLayout(actions);
    actionLayout->setContentsMargins(8, 6, 8, 8);
    actionLayout->setSpacing(6);
    auto *newFolder = new QPushButton(QStringLiteral("+ New Virtual Folder"), actions);
    auto *addRoot = new QPushButton(QStringLiteral("\U0001F4C2 Add Physical Root"), actions);
    connect(newFolder, &QPushButton::clicked, this, [this] { Q_EMIT new_virtual_folder_requested(); });
    connect(addRoot, &QPushButton::clicked, this, [this] { Q_EMIT add_scan_root_requested(); });
    actionLayout->addWidget(newFolder);
    actionLayout->addWidget(addRoot);
    layout->addWidget(actions);
}

void SidebarNavigation::populate(const core::Workspace &current_workspace,
                                 const QList<core::VirtualFolder> &virtual_folders,
                                 const QList<core::IndexedRoot> &physical_roots)
{
    m_tree->clear();

    QTreeWidgetItem *views = section(m_tree, QStringLiteral("VIRTUAL VIEWS"));
    QTreeWidgetItem *all = entry(views, QStringLiteral("\U0001F4C4 All Files"), QStringLiteral("ALL"), QVariant());
    entry(views, QStringLiteral("\U0001F4D1 Documents"), QStringLiteral("EXT_GROUP"), QStringLiteral("docs"));
    entry(views, QStringLiteral("\U0001F5BC\uFE0F Images"), QStringLiteral("EXT_GROUP"), QStringLiteral("images"));
    entry(views, QStringLiteral("\U0001F3AC Videos"), QStringLiteral("EXT_GROUP"), QStringLiteral("videos"));
    entry(views, QStringLiteral("\U0001F4E6 Archives"), QStringLiteral("EXT_GROUP"), QStringLiteral("archives"));
    views->setExpanded(true);

    QTreeWidgetItem *folders = section(m_tree, QStringLiteral("FOLDERS (") + current_workspace.name + QLatin1Char(')'));
    for (const core::VirtualFolder &folder : virtual_folders) {
        const QString mark = folder.folder_type == core::FolderType::SMART ? QStringLiteral("\u2B50")
                                                                           : QStringLiteral("\U0001F4C1");
        entry(folders, mark + QLatin1Char(' ') + folder.name, QStringLiteral("VIRTUAL_FOLDER"),
              folder.id ? QVariant(*folder.id) : QVariant());
    }
    if (virtual_folders.isEmpty())
        placeholder(folders, QStringLiteral("(No virtual folders yet)"));
    folders->setExpanded(true);

    QTreeWidgetItem *roots = section(m_tree, QStringLiteral("PHYSICAL DIRECTORIES"));
    for (const core::IndexedRoot &root : physical_roots)
        entry(roots, QStringLiteral("\U0001F4BE ") + root.path(), QStringLiteral("PHYSICAL_ROOT"),
              root.id() ? QVariant(*root.id()) : QVariant());
    if (physical_roots.isEmpty())
        placeholder(roots, QStringLiteral("(No indexed roots configured)"));
    roots->setExpanded(true);

    // Setting the current entry is no click: nothing is emitted.
    m_tree->setCurrentItem(all);
}

void SidebarNavigation::_on_item_clicked(QTreeWidgetItem *item, int)
{
    if (!item)
        return;
    const QVariantList pair = item->data(0, Qt::UserRole).toList();
    if (pair.size() != 2)
        return;
    Q_EMIT item_selected(pair.at(0).toString(), pair.at(1));
}

} // namespace kestrune::ui::widgets
