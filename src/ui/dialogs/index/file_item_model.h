#pragma once

// FileTableModel: a list of file records as a five-column table (name,
// extension, size, modified, original path). Column 0 carries the file's
// icon, asked of the platform object only when a view paints that cell;
// rows of missing files are drawn in red; every cell gives its row's whole
// record under Qt::UserRole. Contents change only as a whole reset.

#include "base/models.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace kestrune::platform {
class WindowsIntegration;
}

namespace kestrune::ui {

class FileTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static const QStringList COLUMNS;
    // The foreground of a missing file's row.
    static constexpr const char *kMissingColor = "#E74C3C";

    explicit FileTableModel(const QList<core::FileRecord> &records = {});
    // With the platform object to ask for icons (tests hand in their own).
    FileTableModel(const QList<core::FileRecord> &records, std::unique_ptr<platform::WindowsIntegration> platform);
    ~FileTableModel() override;

    void set_records(const QList<core::FileRecord> &records);
    std::optional<core::FileRecord> get_record(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QVariant displayText(const core::FileRecord &record, int column) const;

    QList<core::FileRecord> m_records;
    std::unique_ptr<platform::WindowsIntegration> m_win;
};

} // namespace kestrune::ui

Q_DECLARE_METATYPE(kestrune::core::FileRecord)
