// The rows of the installed-programs picker.

#include "ui/dialogs/add/installed_apps_model.h"

#include "platform/paths.h"

#include <QColor>
#include <QFont>
#include <QTextDocument>

namespace kestrune::ui::dialogs {

namespace {

// Keeps a copy of each program with an added flag and an icon, and serves them to the table in
// three columns. reset_rows replaces all rows and leaves their icons empty; set_added and set_icon
// then change one row in place and announce one cell, so the view keeps its selection. data
// answers for the name column itself and passes the other two to status_data and target_data.
const QColor kAddedColour(QStringLiteral("#10B981"));
const QColor kAvailableColour(QStringLiteral("#64748B"));
const QColor kTargetColour(QStringLiteral("#94A3B8"));

const QString kAddedText = QStringLiteral("Added \u2713");
const QString kAvailableText = QStringLiteral("Available");
const QString kStoreAppText = QStringLiteral("Microsoft Store / Windows App");

} // namespace

InstalledAppsModel::InstalledAppsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

InstalledAppsModel::~InstalledAppsModel() = default;

void InstalledAppsModel::reset_rows(const QList<AppPick> &apps, const std::function<bool(const AppPick &)> &is_added)
{
    // is_added is called between begin and end, while the rows are incomplete, so it must not read
    // or change this model. Its answer is stored: later additions show only through set_added or
    // another reset.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(std::size_t(apps.size()));
    for (const AppPick &app : apps)
        m_rows.push_back(Row{app, is_added(app), QIcon()});
    endResetModel();
}

void InstalledAppsModel::set_added(int row)
{
    // The range is tested before the row is read. A row already marked returns too, so no needless
    // change is announced.
    if (row < 0 || row >= rowCount() || m_rows[std::size_t(row)].added)
        return;
    m_rows[std::size_t(row)].added = true;
    const QModelIndex cell = index(row, StatusColumn);
    // No roles are named, because the text, colour and font of the cell all change.
    Q_EMIT dataChanged(cell, cell);
}

void InstalledAppsModel::set_icon(int row, const QIcon &icon)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows[std::size_t(row)].icon = icon;
    const QModelIndex cell = index(row, NameColumn);
    Q_EMIT dataChanged(cell, cell, {Qt::DecorationRole});
}

int InstalledAppsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells in a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int InstalledAppsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant InstalledAppsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row &row = m_rows[std::size_t(index.row())];
    switch (index.column()) {
    case NameColumn:
        if (role == Qt::DisplayRole)
            return row.app.first;
        if (role == Qt::UserRole)
            return QVariant::fromValue(row.app);
        // Until set_icon has supplied one, the icon is null and the cell reports no decoration.
        if (role == Qt::DecorationRole && !row.icon.isNull())
            return row.icon;
        return {};
    case StatusColumn:
        return status_data(row, role);
    case TargetColumn:
        return target_data(row, role);
    default:
        return {};
    }
}

QVariant InstalledAppsModel::status_data(const Row &row, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return row.added ? kAddedText : kAvailableText;
    case Qt::ForegroundRole:
        return row.added ? kAddedColour : kAvailableColour;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::FontRole:
        if (row.added) {
            // Only the weight is set; the item view fills in the rest from its own font.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant InstalledAppsModel::target_data(const Row &row, int role) const
{
    const QString &target = row.app.second;
    switch (role) {
    case Qt::DisplayRole:
        // Store targets are replaced by a fixed label here, while the tool tip still gives the
        // real target.
        return platform::paths::is_store_app_target(target) ? kStoreAppText : target;
    case Qt::ToolTipRole:
        // A tool tip that looks like markup is shown as rich text: a target
        // is anything a program registered, so it is shown as written.
        return Qt::convertFromPlainText(target, Qt::WhiteSpaceNormal);
    case Qt::ForegroundRole:
        return kTargetColour;
    default:
        return {};
    }
}

QVariant InstalledAppsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return QStringLiteral("Program Name");
    case StatusColumn:
        return QStringLiteral("Status");
    case TargetColumn:
        return QStringLiteral("Location / Target");
    default:
        return {};
    }
}

Qt::ItemFlags InstalledAppsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Rows already added stay selectable, which lets the picker count them as present.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace kestrune::ui::dialogs
