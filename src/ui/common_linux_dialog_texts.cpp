// What a file dialog shows in a right-to-left window: the folder box's
// paths read left to right, and each name, size, type and date of the list
// in its own direction, so "/home/user" keeps its leading slash and
// "12.40 KiB" its number before its unit.

#include "ui/linux_dialogs.h"

#include "core/text/bidi_isolation.h"
#include "ui/whole_text_delegate.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QStyledItemDelegate>

namespace kestrune::ui {

namespace {

void keep_delegate_whole(QAbstractItemView *view)
{
    // Only Qt's plain delegate is replaced; one of the dialog's own stays.
    const QAbstractItemDelegate *current = view ? view->itemDelegate() : nullptr;
    if (current && current->metaObject() == &QStyledItemDelegate::staticMetaObject)
        view->setItemDelegate(new WholeTextDelegate(view));
}

// Paints the folder box as the dialog does, with its path isolated: the
// painter lays text out in the application's direction whatever the box's.
class PathBoxPaint final : public QObject
{
public:
    explicit PathBoxPaint(QComboBox *box)
        : QObject(box)
    {
        box->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = static_cast<QComboBox *>(watched);
        if (event->type() != QEvent::Paint || !box->isRightToLeft())
            return false;
        QStylePainter painter(box);
        painter.setPen(box->palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        option.frame = box->hasFrame();
        option.currentIcon = box->itemIcon(box->currentIndex());
        option.iconSize = box->iconSize();
        option.subControls = QStyle::SC_All;
        if (box->view() && box->view()->isVisible())
            option.state |= QStyle::State_On;
        option.currentText = shown_path_of(box);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return true;
    }
};

} // namespace

QString shown_path_of(const QComboBox *box)
{
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.iconSize = box->iconSize();
    const QRect edit = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    const QString path = option.fontMetrics.elidedText(box->currentText(), Qt::ElideMiddle,
                                                       edit.width() - option.iconSize.width() - 4);
    return box->isRightToLeft() ? core::isolate_left_to_right(path) : path;
}

void keep_file_dialog_texts_whole(QFileDialog *dialog)
{
    if (!dialog)
        return;
    if (auto *folders = dialog->findChild<QComboBox *>(QStringLiteral("lookInCombo")))
        new PathBoxPaint(folders);
    for (const char *name : {"treeView", "listView"})
        keep_delegate_whole(dialog->findChild<QAbstractItemView *>(QString::fromLatin1(name)));
}

} // namespace kestrune::ui
