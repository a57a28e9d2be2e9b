#include "ui/common.h"

#include "base/entry_guard.h"
#include "ui/linux_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcPolish, "kestrune.ui.common_polish")

namespace kestrune::ui {

namespace {

constexpr char FINALIZED_PROP[] = "_msgbox_finalized";
// The label text the final pass sized the box for; a different text later
// means the frozen size no longer fits it.
constexpr char FINALIZED_TEXT_PROP[] = "_msgbox_finalized_text";

constexpr int MAX_WIDGET_SIZE = QWIDGETSIZE_MAX;
constexpr int BUTTON_HEIGHT = 23;
constexpr int BUTTON_MIN_WIDTH = 75;
constexpr int WIDE_LINE = 300;
constexpr int LINE_EXTRA = 8;
constexpr int LABEL_MIN_WIDTH = 320;
constexpr int LABEL_MAX_WIDTH = 385;
constexpr int LABEL_EXTRA_HEIGHT = 4;

// The line breaks a text is split at when its widest line is measured: the
// same set as the Unicode line-boundary characters (CR LF counts as one).
QStringList split_lines(const QString &text)
{
    QStringList lines;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'\r':
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            Q_FALLTHROUGH();
        case u'\n':
        case 0x0B:
        case 0x0C:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x85:
        case 0x2028:
        case 0x2029:
            lines << current;
            current.clear();
            break;
        default:
            current += c;
        }
    }
    if (!current.isEmpty())
        lines << current;
    return lines;
}

int widest_line(const QLabel *label, const QString &text)
{
    const QFontMetrics metrics = label->fontMetrics();
    int widest = 0;
    for (const QString &line : split_lines(text))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

void size_label(QMessageBox *msgbox, QLabel *label, bool finalize)
{
    label->setContentsMargins(0, 0, 0, 0);
    const QString text = label->text();
    if (text.isEmpty())
        return;
    const std::optional<int> width = _message_label_width(widest_line(label, text), label->wordWrap());
    if (!width)
        return;
    if (!finalize) {
        label->setMaximumSize(MAX_WIDGET_SIZE, MAX_WIDGET_SIZE);
        label->setMinimumWidth(*width);
        label->setWordWrap(true);
        return;
    }
    msgbox->setProperty(FINALIZED_PROP, true);
    msgbox->setProperty(FINALIZED_TEXT_PROP, text);
    label->setWordWrap(true);
    label->setMinimumWidth(*width);
    label->setMaximumWidth(*width);
    const int height = label->heightForWidth(*width);
    if (height > 0) {
        label->setMinimumHeight(height + LABEL_EXTRA_HEIGHT);
        label->setMaximumHeight(MAX_WIDGET_SIZE);
    }
}

void freeze_size(QMessageBox *msgbox)
{
    msgbox->setMinimumSize(0, 0);
    msgbox->setMaximumSize(MAX_WIDGET_SIZE, MAX_WIDGET_SIZE);
    QLayout *layout = msgbox->layout();
    if (layout)
        layout->activate();
    const auto *grid = qobject_cast<QGridLayout *>(layout);
    const QSize hint = grid ? grid->totalSizeHint() : msgbox->sizeHint();
    if (hint.isValid() && hint.width() > 0 && hint.height() > 0)
        msgbox->setFixedSize(hint);
}

// Both passes: the first runs before Qt's own show handling sizes the box,
// the final one on the next turn of the event loop.
void start_polish(QMessageBox *msgbox)
{
    msgbox->setProperty(FINALIZED_PROP, false);
    try {
        polish_message_box(msgbox, false);
        // Tied to the box: a box destroyed before the timer fires is skipped.
        // A failed pass leaves the box as Qt sized it.
        QTimer::singleShot(0, msgbox, core::guard_entry(lcPolish(), "message box polish", [msgbox] {
                               polish_message_box(msgbox, true);
                           }));
    } catch (...) {
        // The box is shown as far as it was polished.
    }
}

bool text_changed_since_final_pass(const QMessageBox *msgbox)
{
    const auto *label = msgbox->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return false;
    return label->text() != msgbox->property(FINALIZED_TEXT_PROP).toString();
}

// Drops the size the final pass gave the text label, so the next passes
// measure the new text from scratch.
void release_label(QMessageBox *msgbox)
{
    if (auto *label = msgbox->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        label->setMinimumSize(0, 0);
        label->setMaximumSize(MAX_WIDGET_SIZE, MAX_WIDGET_SIZE);
    }
}

void polish_standard_dialog(QDialog *dialog)
{
    try {
        set_dark_title_bar(dialog);
        dialog->setWindowIcon(get_app_icon());
        const QString sheet = dialog->styleSheet();
        if (!sheet.contains(STANDARD_DIALOG_SHEET_MARKER))
            dialog->setStyleSheet(STANDARD_DIALOG_QSS + QLatin1Char('\n') + sheet);
    } catch (...) {
        // The dialog is shown as far as it was polished.
    }
}

// Application-wide: sees every event of the GUI thread, so the class test
// comes first and everything else runs only for dialogs.
class MessageBoxPolishFilter final : public QObject
{
public:
    using QObject::QObject;

    // Installed on the application: every event passes here, so nothing
    // may escape; a failure leaves that one dialog as Qt drew it.
    bool eventFilter(QObject *obj, QEvent *event) override
    {
        bool consumed = false;
        core::guarded(lcPolish(), "dialog polish filter", [&] { consumed = filter(obj, event); });
        return consumed;
    }

private:
    static bool filter(QObject *obj, QEvent *event)
    {
        if (event->type() == QEvent::Paint) {
            watch_text_label(obj);
            return false;
        }
        // Each dialog is settled after its own polish, which may give it
        // the sheet that decides whether it takes the palette.
        if (auto *msgbox = qobject_cast<QMessageBox *>(obj)) {
            const bool consumed = filter_message_box(msgbox, event->type());
            if (event->type() == QEvent::Show)
                settle_linux_dialog(msgbox);
            return consumed;
        }
        if (event->type() != QEvent::Show)
            return false;
        if (auto *input = qobject_cast<QInputDialog *>(obj)) {
            polish_standard_dialog(input);
            fit_dialog_title(input);
        } else if (auto *files = qobject_cast<QFileDialog *>(obj))
            settle_file_dialog(files);
        else if (auto *color = qobject_cast<QColorDialog *>(obj))
            polish_standard_dialog(color);
        if (auto *dialog = qobject_cast<QDialog *>(obj))
            settle_linux_dialog(dialog);
        return false;
    }

    static bool filter_message_box(QMessageBox *msgbox, QEvent::Type type)
    {
        if (type == QEvent::Show) {
            start_polish(msgbox);
            return false;
        }
        if (type != QEvent::LayoutRequest || !msgbox->property(FINALIZED_PROP).toBool())
            return false;
        if (QLayout *layout = msgbox->layout())
            layout->activate();
        return true;
    }

    // A box whose text is changed after it was shown (a status or progress
    // box) would keep the label size of its old text, and the layout
    // requests that could fix it are consumed (or dropped by the box itself).
    // The label's next paint shows the change: both passes then run again,
    // after the paint, for the new text.
    static void watch_text_label(QObject *obj)
    {
        auto *label = qobject_cast<QLabel *>(obj);
        if (!label || label->objectName() != u"qt_msgbox_label")
            return;
        auto *msgbox = qobject_cast<QMessageBox *>(label->parentWidget());
        if (!msgbox || !msgbox->property(FINALIZED_PROP).toBool() || !text_changed_since_final_pass(msgbox))
            return;
        msgbox->setProperty(FINALIZED_PROP, false);
        QTimer::singleShot(0, msgbox, core::guard_entry(lcPolish(), "message box text change", [msgbox] {
                               release_label(msgbox);
                               start_polish(msgbox);
                           }));
    }
};

QPointer<MessageBoxPolishFilter> &installed_filter()
{
    static QPointer<MessageBoxPolishFilter> filter;
    return filter;
}

} // namespace

std::optional<int> _message_label_width(int widest_line, bool wraps)
{
    if (widest_line <= WIDE_LINE && !wraps)
        return std::nullopt;
    return std::min(LABEL_MAX_WIDTH, std::max(LABEL_MIN_WIDTH, widest_line + LINE_EXTRA));
}

void ensure_messagebox_polish_installed()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    QPointer<MessageBoxPolishFilter> &filter = installed_filter();
    if (filter)
        return;
    filter = new MessageBoxPolishFilter(app);
    app->installEventFilter(filter);
}

void polish_message_box(QMessageBox *msgbox, bool finalize)
{
    if (!msgbox)
        return;
    if (!msgbox->styleSheet().contains(NATIVE_MESSAGEBOX_STYLESHEET))
        msgbox->setStyleSheet(NATIVE_MESSAGEBOX_STYLESHEET);

    auto *label = msgbox->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *buttons = msgbox->findChild<QDialogButtonBox *>(QStringLiteral("qt_msgbox_buttonbox"));

    if (auto *grid = qobject_cast<QGridLayout *>(msgbox->layout())) {
        grid->setContentsMargins(18, 16, 18, 14);
        grid->setHorizontalSpacing(14);
        grid->setVerticalSpacing(14);
    }
    if (buttons) {
        buttons->setContentsMargins(0, 4, 0, 0);
        for (QAbstractButton *button : buttons->buttons()) {
            button->setFixedHeight(BUTTON_HEIGHT);
            if (button->width() < BUTTON_MIN_WIDTH)
                button->setMinimumWidth(BUTTON_MIN_WIDTH);
        }
    }
    if (label)
        size_label(msgbox, label, finalize);
    if (finalize) {
        freeze_size(msgbox);
        // The frozen size differs from the one the box was centred with.
        recentre_settled_dialog(msgbox);
    }
}

} // namespace kestrune::ui
