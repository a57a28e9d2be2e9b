#pragma once

// The cells of the search-and-add results table. A refill writes thousands
// of them: each cell shares its look (flags, colour, alignment, font) with
// every other cell of its kind instead of storing it anew, and a refill
// rewrites the cells of the rows it keeps instead of making new ones.

#include "ui/whole_text_delegate.h"

#include <QFont>
#include <QHash>
#include <QIcon>
#include <QSize>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableWidgetItem>

namespace kestrune::ui::dialogs {

// How a cell looks, without its text.
enum class ResultLook { Name, Folder, App, OtherKind, Added, Available, Path };

// The prepared look; the same object for every call.
const QTableWidgetItem &result_look(ResultLook look);

class ResultCell final : public QTableWidgetItem
{
public:
    ResultCell(ResultLook look, const QString &text);

    // The cell shows `look` and `text` again, dropping what was set on it.
    void reset(ResultLook look, const QString &text);
    // The Name cell's icon and the (name, kind, path) it stands for.
    void set_name_data(const QIcon &icon, const QStringList &triple);

    // What was set on the cell since, then its own text and name data.
    QVariant data(int role) const override;
    QTableWidgetItem *clone() const override;

private:
    QString m_text;
    QIcon m_icon;
    QStringList m_triple;
    bool m_named = false;
};

// The table's delegate. Sizing a column to its contents asks for the size
// of a thousand cells after every refill, and working one out lays out its
// text through the style: the sizes are kept per text and look, so a cell
// shown before (by this refill or an earlier one) costs a look-up. In a
// right-to-left view each text reads whole in its own direction.
class ResultSizeDelegate final : public WholeTextDelegate
{
public:
    using WholeTextDelegate::WholeTextDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // After a change of the view's style or font.
    void forget_sizes() const { m_sizes.clear(); }

private:
    struct Key
    {
        int column;
        QString text;
        qint64 icon;
        QFont font;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.column, key.text, key.icon, key.font); }

    mutable QHash<Key, QSize> m_sizes;
    mutable QFont m_font;
    mutable QSize m_decoration;
};

} // namespace kestrune::ui::dialogs
