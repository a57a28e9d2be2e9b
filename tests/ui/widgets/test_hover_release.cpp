// A window that loses the pointer takes the hover off whatever inside it
// still counts itself under the pointer, innermost first, and leaves the
// rest alone.

#include "ui/widgets/hover_release.h"
#include "ui/widgets/smooth_button.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QFrame>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::ButtonLook;
using kestrune::ui::LookTable;
using kestrune::ui::SmoothButton;

namespace {

// Notes, in order, which watched widget was sent Leave or HoverLeave.
class LeaveLog : public QObject
{
public:
    QStringList seen;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Leave)
            seen << watched->objectName() + QStringLiteral(":leave");
        else if (event->type() == QEvent::HoverLeave)
            seen << watched->objectName() + QStringLiteral(":hover");
        return false;
    }
};

// A window holding a frame with a button in it, and a second button beside
// the frame, each watched by the log.
struct Window
{
    QWidget window;
    QFrame *frame = new QFrame(&window);
    SmoothButton *inner = new SmoothButton(QStringLiteral("inner"), frame);
    SmoothButton *beside = new SmoothButton(QStringLiteral("beside"), &window);
    LeaveLog log;

    Window()
    {
        auto *rows = new QVBoxLayout(&window);
        rows->addWidget(frame);
        rows->addWidget(beside);
        (new QVBoxLayout(frame))->addWidget(inner);
        const LookTable looks{{QStringLiteral("normal"), ButtonLook{}},
                              {QStringLiteral("hover"), ButtonLook{QStringLiteral("#3B82F6"), std::nullopt}}};
        frame->setObjectName(QStringLiteral("frame"));
        for (SmoothButton *button : {inner, beside}) {
            button->setObjectName(button->text());
            button->set_look(looks);
        }
        for (QWidget *widget : {static_cast<QWidget *>(frame), static_cast<QWidget *>(inner),
                                static_cast<QWidget *>(beside)})
            widget->installEventFilter(&log);
    }

    // What Qt does when the pointer comes onto a widget.
    static void enter(QWidget *widget)
    {
        QEnterEvent entering(QPointF(2, 2), QPointF(2, 2), QPointF(widget->mapToGlobal(QPoint(2, 2))));
        QCoreApplication::sendEvent(widget, &entering);
    }
};

struct Row
{
    const char *name;
    bool frame;
    bool inner;
    bool beside;
    QStringList seen;
};

TEST(HoverRelease, LeavesEveryWidgetStillUnderThePointerAndNoOther)
{
    const std::vector<Row> rows = {
        {"nothing under the pointer", false, false, false, {}},
        {"a button in a frame: the button first",
         true,
         true,
         false,
         {"inner:leave", "inner:hover", "frame:leave"}},
        {"a button straight in the window", false, false, true, {"beside:leave", "beside:hover"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Window w;
        if (row.frame)
            Window::enter(w.frame);
        if (row.inner)
            Window::enter(w.inner);
        if (row.beside)
            Window::enter(w.beside);
        ASSERT_EQ(w.inner->underMouse(), row.inner);
        w.log.seen.clear();

        kestrune::ui::release_stale_hover(&w.window);

        EXPECT_EQ(w.log.seen, row.seen);
        for (QWidget *widget : w.window.findChildren<QWidget *>())
            EXPECT_FALSE(widget->underMouse()) << widget->objectName().toStdString();
        for (SmoothButton *button : {w.inner, w.beside})
            EXPECT_EQ(button->_current_look(), button->looks().value(QStringLiteral("normal")));
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
