#pragma once

// The rows of the installed-programs picker: one (name, target) pair each,
// in the order given, with whether it is already present and its icon once
// the picker has looked it up. A plain table model, so a list of thousands
// of programs costs no widget or item object per row.

#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace kestrune::ui::dialogs {

// (name, target) of one program.
using AppPick = std::pair<QString, QString>;

class InstalledAppsModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn = 0, StatusColumn = 1, TargetColumn = 2, ColumnCount = 3 };

    explicit InstalledAppsModel(QObject *parent = nullptr);
    ~InstalledAppsModel() override;

    // Replaces every row; `is_added` tells each pair's status afresh.
    void reset_rows(const QList<AppPick> &apps, const std::function<bool(const AppPick &)> &is_added);
    void set_added(int row);
    void set_icon(int row, const QIcon &icon);

    const AppPick &app_at(int row) const { return m_rows[std::size_t(row)].app; }
    bool is_added(int row) const { return m_rows[std::size_t(row)].added; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row
    {
        AppPick app;
        bool added = false;
        QIcon icon;
    };
    QVariant status_data(const Row &row, int role) const;
    QVariant target_data(const Row &row, int role) const;

    std::vector<Row> m_rows;
};

} // namespace kestrune::ui::dialogs
