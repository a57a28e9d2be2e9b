// What a file dialog shows in a right-to-left window: the folder box's
// paths read left to right, in the box and in its list, the file types in
// their own direction, and each name, size, type and date of the list in
// its own direction, so "/home/user" keeps its leading slash, "All Files
// (*)" its bracket at its end and "12.40 KiB" its number before its unit.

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

// The box's list: Qt's own delegate there lays each entry out in the
// window's direction, so right to left one of ours isolates each.
void keep_list_whole(QComboBox *box, CellReading reading)
{
    if (box && box->isRightToLeft())
        box->setItemDelegate(new WholeTextDelegate(box->view(), reading));
}

// The type the file-type box shows, read in its own direction right to
// left: "All Files (*)" keeps its bracket at its end.
QString shown_filter_of(const QComboBox *box)
{
    return box->isRightToLeft() ? core::isolate_own_direction(box->currentText()) : box->currentText();
}

// Paints a box as the dialog does, with the text `shown` gives: the painter
// lays text out in the application's direction whatever the box's.
class BoxTextPaint final : public QObject
{
public:
    BoxTextPaint(QComboBox *box, QString (*shown)(const QComboBox *))
        : QObject(box)
        , m_shown(shown)
    {
        box->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        // Checked, not assumed: a box being destroyed is no combo box any
        // more by the time its last events (a focus change) reach us.
        auto *box = qobject_cast<QComboBox *>(watched);
        if (!box || !box->isRightToLeft())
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
        option.currentText = m_shown(box);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
        return true;
    }

private:
    QString (*m_shown)(const QComboBox *);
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
    if (auto *folders = dialog->findChild<QComboBox *>(QStringLiteral("lookInCombo"))) {
        new BoxTextPaint(folders, shown_path_of);
        keep_list_whole(folders, CellReading::LeftToRight);
    }
    if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
        new BoxTextPaint(types, shown_filter_of);
        keep_list_whole(types, CellReading::OwnDirection);
    }
    for (const char *name : {"treeView", "listView"})
        keep_delegate_whole(dialog->findChild<QAbstractItemView *>(QString::fromLatin1(name)));
}

} // namespace kestrune::ui
