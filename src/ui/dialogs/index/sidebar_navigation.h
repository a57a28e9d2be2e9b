#pragma once

// SidebarNavigation: a narrow navigation panel for a window that browses
// files. A tree offers fixed views (all files and four groups of kinds),
// the virtual folders of the current workspace and the indexed roots; a
// click on an entry reports its (kind, value) pair. Two buttons ask for a
// new virtual folder and a new root. The panel reads no data of its own:
// its owner fills it with populate().

#include "base/models.h"

#include <QList>
#include <QVariant>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace kestrune::ui::widgets {

class SidebarNavigation : public QWidget
{
    Q_OBJECT
public:
    explicit SidebarNavigation(QWidget *parent = nullptr);

    void populate(const core::Workspace &current_workspace, const QList<core::VirtualFolder> &virtual_folders,
                  const QList<core::IndexedRoot> &physical_roots);

    QTreeWidget *tree() const { return m_tree; }

    void _on_item_clicked(QTreeWidgetItem *item, int column);

Q_SIGNALS:
    // `value` is invalid for "ALL", text for "EXT_GROUP", an id otherwise.
    void item_selected(const QString &kind, const QVariant &value);
    void new_virtual_folder_requested();
    void add_scan_root_requested();

private:
    QTreeWidget *m_tree = nullptr;
};

} // namespace kestrune::ui::widgets
