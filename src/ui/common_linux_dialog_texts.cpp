// What a file dialog shows in a right-to-left window: the folder's path
// reads left to right, and each name, size, type and date in its own
// direction, so "/home/user" keeps its leading slash and "12.40 KiB" its
// number before its unit.

#include "ui/linux_dialogs.h"

#include "core/text/bidi_isolation.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QStyledItemDelegate>

namespace kestrune::ui {

namespace {

// The view's own delegate, with each cell's text isolated while the view
// is laid out right to left.
class WholeTextDelegate final : public QStyledItemDelegate
{
public:
    explicit WholeTextDelegate(QAbstractItemView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        const QString text = QStyledItemDelegate::displayText(value, locale);
        return m_view->isRightToLeft() ? core::isolate_own_direction(text) : text;
    }

private:
    const QAbstractItemView *m_view;
};

} // namespace

void keep_file_dialog_texts_whole(QFileDialog *dialog)
{
    if (!dialog)
        return;
    // The folder box shows only paths: it is laid out left to right, its
    // list of folders too.
    if (auto *folders = dialog->findChild<QComboBox *>(QStringLiteral("lookInCombo")))
        folders->setLayoutDirection(Qt::LeftToRight);
    for (const char *name : {"treeView", "listView"}) {
        auto *view = dialog->findChild<QAbstractItemView *>(QString::fromLatin1(name));
        // Only Qt's plain delegate is replaced; one of the dialog's own stays.
        const QAbstractItemDelegate *current = view ? view->itemDelegate() : nullptr;
        if (current && current->metaObject() == &QStyledItemDelegate::staticMetaObject)
            view->setItemDelegate(new WholeTextDelegate(view));
    }
}

} // namespace kestrune::ui
