/*
 * Makes a refill of the results table cheap. A cell starts as a copy of one of the prepared looks
 * and keeps only its text, icon and triple in members of its own; data() asks the base item first
 * and falls back on those. The delegate remembers the sizes it has worked out, in mutable fields
 * because Qt calls sizeHint as const.
 */
#include "ui/dialogs/index/search_add_cells.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <array>

namespace kestrune::ui::dialogs {

namespace {

const QString kAddedCellText = QStringLiteral("Added ✓");

QTableWidgetItem make_look(ResultLook look)
{
    QTableWidgetItem cell;
    // Double-clicking a row adds it, so the click must not open a text editor in the cell.
    cell.setFlags(cell.flags() & ~Qt::ItemIsEditable);
    switch (look) {
    case ResultLook::Name:
        break;
    case ResultLook::Folder:
    case ResultLook::App:
    case ResultLook::OtherKind:
        cell.setTextAlignment(Qt::AlignCenter);
        cell.setForeground(look == ResultLook::Folder ? QColor(0xFB, 0xBF, 0x24)
                           : look == ResultLook::App  ? QColor(0x38, 0xBD, 0xF8)
                                                      : QColor(0x94, 0xA3, 0xB8));
        break;
    case ResultLook::Added:
    case ResultLook::Available: {
        const bool added = look == ResultLook::Added;
        cell.setTextAlignment(Qt::AlignCenter);
        // The status text is part of the look, so a status cell is filled with an empty text and
        // data() still finds the right words.
        cell.setText(added ? kAddedCellText : QStringLiteral("Available"));
        cell.setForeground(added ? QColor(0x10, 0xB9, 0x81) : QColor(0x64, 0x74, 0x8B));
        QFont font = cell.font();
        font.setBold(added);
        cell.setFont(font);
        break;
    }
    case ResultLook::Path:
        cell.setForeground(QColor(0x94, 0xA3, 0xB8));
        break;
    }
    return cell;
}

} // namespace

const QTableWidgetItem &result_look(ResultLook look)
{
    // The enum value is the index, so this order must follow ResultLook: Path is 6, the last of
    // the seven. A value past the end makes at() throw.
    static const std::array<QTableWidgetItem, 7> looks{
        make_look(ResultLook::Name),      make_look(ResultLook::Folder), make_look(ResultLook::App),
        make_look(ResultLook::OtherKind), make_look(ResultLook::Added),  make_look(ResultLook::Available),
        make_look(ResultLook::Path)};
    return looks.at(size_t(look));
}

ResultCell::ResultCell(ResultLook look, const QString &text)
    : QTableWidgetItem(result_look(look))
    , m_text(text)
{
}

// The cell stays in its table, as the base assignment copies data and flags but not the owning
// widget.
void ResultCell::reset(ResultLook look, const QString &text)
{
    // Takes the shared look's values and flags; the table is told of the
    // whole refill at once by its filler.
    QTableWidgetItem::operator=(result_look(look));
    m_text = text;
    m_icon = QIcon();
    m_triple.clear();
    m_named = false;
}

void ResultCell::set_name_data(const QIcon &icon, const QStringList &triple)
{
    m_icon = icon;
    m_triple = triple;
    m_named = true;
}

QVariant ResultCell::data(int role) const
{
    // A value set on the item wins over the members, so a setText made after reset() hides m_text
    // until the next reset().
    QVariant set = QTableWidgetItem::data(role);
    if (set.isValid())
        return set;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return m_text;
    case Qt::DecorationRole:
        return m_named ? QVariant(m_icon) : QVariant();
    case Qt::UserRole:
        return m_named ? QVariant(m_triple) : QVariant();
    default:
        return set;
    }
}

QTableWidgetItem *ResultCell::clone() const
{
    // The base clone would lose the text and name data kept in this class.
    return new ResultCell(*this);
}

QSize ResultSizeDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Bounded: a long session of searches keeps the sizes of the last ones.
    constexpr qsizetype kKeptSizes = 50000;
    // The kept sizes all belong to one view font and icon size, so a change of either empties the
    // cache.
    if (option.font != m_font || option.decorationSize != m_decoration || m_sizes.size() > kKeptSizes) {
        m_sizes.clear();
        m_font = option.font;
        m_decoration = option.decorationSize;
    }
    // Not cached, because the key does not contain a cell's own size hint.
    if (index.data(Qt::SizeHintRole).isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    const QVariant icon = index.data(Qt::DecorationRole);
    const QVariant font = index.data(Qt::FontRole);
    // Text alone does not decide the size: bold letters are wider than normal ones, and an icon
    // adds width. The value -1 marks a cell without an icon.
    const Key key{index.column(), index.data(Qt::DisplayRole).toString(),
                  icon.isValid() ? qvariant_cast<QIcon>(icon).cacheKey() : -1,
                  font.isValid() ? qvariant_cast<QFont>(font) : QFont()};
    const auto found = m_sizes.constFind(key);
    if (found != m_sizes.constEnd())
        return *found;
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    m_sizes.insert(key, size);
    return size;
}

} // namespace kestrune::ui::dialogs
