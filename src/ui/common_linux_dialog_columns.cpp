// How a file dialog's details view fits its columns to what they show. The
// folder's rows come in on the model's own thread, a batch at a time, and
// their types after them: every fit measures the rows as they are, and the
// next batch, the dialog's growth or a change of view fits again.

#include "ui/linux_dialogs.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QIcon>
#include <QListView>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace kestrune::ui {

namespace {

// Rows a fit measures at most: the ones a dialog shows, and then some.
constexpr int kMeasuredRows = 400;
// The details view's name column, then its size, type and date columns.
constexpr int kNameColumn = 0;
constexpr int kFirstFactColumn = 1;
constexpr int kLastFactColumn = 3;

// The width the column's cells need in the rows nearest the view's top, as
// the view's delegate draws them.
int cells_width(const QTreeView *tree, int column)
{
    const QAbstractItemModel *model = tree->model();
    const QModelIndex root = tree->rootIndex();
    const QModelIndex top = tree->indexAt(QPoint(0, 0));
    const int first = top.isValid() ? top.row() : 0;
    const int last = std::min(model->rowCount(root), first + kMeasuredRows);
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.widget = tree;
    option.font = tree->font();
    option.showDecorationSelected = true;
    int width = 0;
    for (int row = first; row < last; ++row) {
        const QModelIndex index = model->index(row, column, root);
        if (const QAbstractItemDelegate *delegate = tree->itemDelegateForIndex(index))
            width = std::max(width, delegate->sizeHint(option, index).width());
    }
    return width;
}

int needed_width(const QTreeView *tree, int column)
{
    return std::max(cells_width(tree, column), tree->header()->sectionSizeHint(column));
}

// The size, type and date columns as wide as what they show and their
// headings need, never narrower than they are; what the columns but the
// names then take.
int fit_fact_columns(QTreeView *tree)
{
    QHeaderView *header = tree->header();
    int taken = 0;
    for (int column = kNameColumn + 1; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        if (column <= kLastFactColumn && column >= kFirstFactColumn) {
            const int needed = needed_width(tree, column);
            if (needed > header->sectionSize(column))
                header->resizeSection(column, needed);
        }
        const bool stretched = column == header->count() - 1 && header->stretchLastSection();
        taken += stretched ? needed_width(tree, column) : header->sectionSize(column);
    }
    return taken;
}

// The names as wide as they need, as far as the other columns stay in
// view beside them; never narrower than they are. What the view lacks to
// show every column whole.
int fit_names(QTreeView *tree, int taken)
{
    QHeaderView *header = tree->header();
    if (header->isSectionHidden(kNameColumn))
        return taken - tree->viewport()->width();
    const int needed = cells_width(tree, kNameColumn) + (tree->rootIsDecorated() ? tree->indentation() : 0);
    const int room = tree->viewport()->width() - taken;
    const int width = std::max(header->sectionSize(kNameColumn), std::min(needed, room));
    if (width > header->sectionSize(kNameColumn))
        header->resizeSection(kNameColumn, width);
    return std::max(needed, header->sectionSize(kNameColumn)) + taken - tree->viewport()->width();
}

// The places beside the view as wide as their names need.
void fit_places(QFileDialog *dialog)
{
    auto *sidebar = dialog->findChild<QListView *>(QStringLiteral("sidebar"));
    auto *splitter = dialog->findChild<QSplitter *>(QStringLiteral("splitter"));
    if (!sidebar || !sidebar->model() || !splitter || splitter->count() != 2)
        return;
    // A place's icon, its name and the item's margins each side.
    const QFontMetrics metrics(sidebar->font());
    const int margin = 2 * (sidebar->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, sidebar) + 1);
    const QSize icon_size = sidebar->iconSize().isValid() ? sidebar->iconSize() : QSize(32, 32);
    int names = 0;
    for (int row = 0; row < std::min(sidebar->model()->rowCount(), kMeasuredRows); ++row) {
        const QModelIndex index = sidebar->model()->index(row, 0);
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        const int icon_width = icon.isNull() ? 0 : icon.actualSize(icon_size).width() + margin;
        names = std::max(names, icon_width + metrics.horizontalAdvance(index.data().toString()) + 2 * margin);
    }
    const int needed = names + sidebar->width() - sidebar->viewport()->width();
    QList<int> sizes = splitter->sizes();
    if (sizes.at(0) < needed && sizes.at(1) > needed) {
        sizes[1] -= needed - sizes.at(0);
        sizes[0] = needed;
        splitter->setSizes(sizes);
    }
}

// Fits again when the dialog changes its size (the names take the room it
// gained) and when the details view comes to show.
class RefitOnResize final : public QObject
{
public:
    RefitOnResize(QTimer *fit, QObject *parent)
        : QObject(parent)
        , m_fit(fit)
    {
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            m_fit->start();
        return false;
    }

private:
    QTimer *m_fit;
};

} // namespace

bool fit_file_dialog_columns(QFileDialog *dialog, bool may_grow)
{
    auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!tree || !tree->model())
        return false;
    const int taken = fit_fact_columns(tree);
    fit_places(dialog);
    // A hidden view (the list shows) has no width of its own to fit the
    // names to or to grow the dialog by.
    if (!tree->isVisible())
        return false;
    const int lacking = fit_names(tree, taken);
    const QScreen *screen = dialog->screen();
    if (lacking <= 0 || !screen || !may_grow)
        return false;
    const int room = screen->availableGeometry().width() - dialog->frameGeometry().width();
    if (room > 0)
        dialog->resize(dialog->width() + std::min(lacking, room), dialog->height());
    return true;
}

void refit_file_dialog_on_resize(QFileDialog *dialog, QTimer *fit)
{
    auto *refit = new RefitOnResize(fit, dialog);
    dialog->installEventFilter(refit);
    if (auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView")))
        tree->installEventFilter(refit);
}

} // namespace kestrune::ui
