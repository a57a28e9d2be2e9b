/*
 * Serves a held copy of file records to Qt views: they ask rowCount and columnCount for the shape,
 * then data for each cell and role, which takes its texts from displayText and its icons from the
 * platform object. The row is checked against the current list before a record is read, so a stale
 * index yields an empty value. The order of COLUMNS and the case numbers in displayText must stay
 * in step.
 */
#include "ui/dialogs/index/file_item_model.h"

#include "platform/windows.h"

#include <QColor>
#include <QIcon>

namespace kestrune::ui {

const QStringList FileTableModel::COLUMNS{QStringLiteral("Name"), QStringLiteral("Extension"), QStringLiteral("Size"),
                                          QStringLiteral("Modified"), QStringLiteral("Original Path")};

FileTableModel::FileTableModel(const QList<core::FileRecord> &records)
    : FileTableModel(records, platform::create_platform_integration())
{
}

FileTableModel::FileTableModel(const QList<core::FileRecord> &records,
                               std::unique_ptr<platform::WindowsIntegration> platform)
    : QAbstractTableModel(nullptr)
    , m_records(records)
    , m_win(std::move(platform))
{
}

FileTableModel::~FileTableModel() = default;

void FileTableModel::set_records(const QList<core::FileRecord> &records)
{
    // Views drop their indexes and selection on the reset, so the list may change its length only
    // between these two calls.
    beginResetModel();
    m_records = records;
    endResetModel();
}

std::optional<core::FileRecord> FileTableModel::get_record(int row) const
{
    if (row < 0 || row >= m_records.size())
        return std::nullopt;
    return m_records.at(row);
}

int FileTableModel::rowCount(const QModelIndex &) const
{
    return int(m_records.size());
}

int FileTableModel::columnCount(const QModelIndex &) const
{
    return int(COLUMNS.size());
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= COLUMNS.size())
        return {};
    return COLUMNS.at(section);
}

QVariant FileTableModel::displayText(const core::FileRecord &record, int column) const
{
    switch (column) {
    case 0:
        return record.filename;
    case 1:
        return record.extension.isEmpty() ? QStringLiteral("-") : record.extension.toUpper();
    case 2:
        return record.human_size();
    case 3:
        // Caught here because an exception must not travel through the Qt view code that calls
        // data().
        try {
            return record.modified_datetime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        } catch (const std::out_of_range &) {
            return QString(); // a time no calendar holds
        }
    case 4:
        return record.original_path;
    default:
        return {};
    }
}

QVariant FileTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_records.size())
        return {};
    const core::FileRecord &record = m_records.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(record, index.column());
    case Qt::DecorationRole:
        // Without a platform object the cell has no icon, and the rest of the table still works.
        if (index.column() == 0 && m_win)
            return m_win->get_icon_for_file(record.original_path);
        return {};
    case Qt::ForegroundRole:
        if (record.status == core::FileStatus::MISSING)
            return QColor(QLatin1String(kMissingColor));
        return {};
    case Qt::UserRole:
        // Needs the metatype declaration at the end of the header; a reader unpacks it with
        // value().
        return QVariant::fromValue(record);
    default:
        return {};
    }
}

} // namespace kestrune::ui
