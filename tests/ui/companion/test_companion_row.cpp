// The companion window's row of boxes: it stands its widgets as the box
// layout it replaces did (checked against such a layout, case by case),
// and while boxes join beyond the viewport, nothing on screen moves or is
// painted again.

#include "companion_world.h"
#include "ui/companion/companion_box_row.h"
#include "support/named_font.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QMap>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::CompanionBoxRow;
using ui::VirtualDesktopCompanionWindow;

// A box as the window makes one: a frame whose layout holds a header that
// stretches and content of a fixed size, and stretches below it.
QWidget *make_box(const QSize &content)
{
    auto *box = new QFrame;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 10, 12, 10);
    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Title")));
    header->addStretch();
    layout->addLayout(header);
    auto *inner = new QWidget;
    inner->setFixedSize(content);
    layout->addWidget(inner);
    layout->addStretch();
    return box;
}

QWidget *make_label(const QString &text)
{
    return new QLabel(text);
}

QWidget *make_fixed(const QSize &size)
{
    auto *widget = new QWidget;
    widget->setFixedSize(size);
    return widget;
}

// A box that may grow, but only so far.
QWidget *make_capped_box(const QSize &content, int most_width)
{
    QWidget *box = make_box(content);
    box->setMaximumWidth(most_width);
    return box;
}

using Maker = std::function<QWidget *()>;

struct RowCase
{
    const char *name;
    QSize row;
    std::vector<Maker> widgets;
};

// The row the window had: a box layout, 10 px inside, 18 px apart, asking
// for the top left.
std::unique_ptr<QWidget> laid_out_row(const std::vector<Maker> &widgets, const QSize &size)
{
    auto row = std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(row.get());
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(18);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (const Maker &make : widgets)
        layout->addWidget(make());
    row->resize(size.expandedTo(layout->minimumSize()));
    row->show();
    layout->activate();
    return row;
}

QList<QRect> child_geometries(const QWidget &row)
{
    QList<QRect> found;
    for (QObject *child : row.children()) {
        if (child->isWidgetType())
            found << static_cast<QWidget *>(child)->geometry();
    }
    return found;
}

TEST(CompanionBoxRowPlacement, StandsItsWidgetsAsTheBoxLayoutDid)
{
    const auto box = [](int w, int h) { return Maker([=] { return make_box({w, h}); }); };
    const std::vector<RowCase> cases = {
        {"one box takes the whole row", {900, 600}, {box(350, 110)}},
        {"boxes narrower than the row share what is left", {916, 588}, {box(350, 230), box(110, 110), box(110, 110)}},
        {"shares that do not divide evenly", {917, 588}, {box(110, 110), box(111, 110), box(113, 110), box(50, 50)}},
        {"a wide box keeps its width, the others share", {1000, 500}, {box(600, 110), box(110, 110), box(110, 110)}},
        {"a row wider than the viewport", {600, 400}, {box(350, 350), box(350, 110), box(110, 900), box(350, 50)}},
        {"a box that may grow only so far", {1200, 400},
         {Maker([] { return make_capped_box({110, 110}, 200); }), box(110, 110)}},
        {"a label alone asks for the top left", {900, 600},
         {Maker([] { return make_label(QStringLiteral("No virtual folders.\nCreate some.")); })}},
        {"widgets that never grow keep their size", {900, 600},
         {Maker([] { return make_fixed({120, 80}); }), Maker([] { return make_fixed({60, 200}); })}},
        {"a fixed widget among boxes", {900, 600}, {box(110, 110), Maker([] { return make_fixed({90, 90}); })}},
    };
    for (const RowCase &c : cases) {
        SCOPED_TRACE(c.name);
        CompanionBoxRow row;
        row.resize(c.row);
        row.show();
        for (const Maker &make : c.widgets) {
            QWidget *widget = make();
            widget->setParent(&row);
            row.append(widget);
        }
        const std::unique_ptr<QWidget> reference = laid_out_row(c.widgets, row.size());
        EXPECT_EQ(row.size(), reference->size());
        EXPECT_EQ(child_geometries(row), child_geometries(*reference));
        for (QWidget *widget : row.widgets())
            EXPECT_TRUE(widget->isVisible());

        // Made wider and taller, as the scroll area does when the window
        // grows, the row stands them as the layout does again.
        const QSize grown = row.size() + QSize(250, 120);
        row.resize(grown);
        reference->resize(grown);
        reference->layout()->activate();
        EXPECT_EQ(child_geometries(row), child_geometries(*reference));
    }
}

TEST(CompanionBoxRowPlacement, ATallerBoxMakesTheOthersAsTallAndGrowsTheRow)
{
    CompanionBoxRow row;
    row.resize(300, 200);
    row.show();
    QWidget *first = make_box({110, 110});
    first->setParent(&row);
    row.append(first);
    const QRect before = first->geometry();
    QWidget *tall = make_box({110, 700});
    tall->setParent(&row);
    row.append(tall);
    EXPECT_EQ(first->pos(), before.topLeft());
    EXPECT_EQ(first->height(), tall->height());
    EXPECT_EQ(row.height(), tall->geometry().bottom() + 1 + ui::kCompanionRowMargin);
    EXPECT_EQ(row.width(), tall->geometry().right() + 1 + ui::kCompanionRowMargin);
    EXPECT_EQ(row.sizeHint(), row.size());

    row.clear();
    EXPECT_TRUE(row.widgets().isEmpty());
    EXPECT_EQ(row.sizeHint(), QSize(2 * ui::kCompanionRowMargin, 2 * ui::kCompanionRowMargin));
}

// Counts the paint events of the widgets it is installed on.
class PaintCount : public QObject
{
public:
    int painted = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++painted;
        return QObject::eventFilter(watched, event);
    }
};

// The heights at which the widgets it is installed on were painted.
class PaintedHeights : public QObject
{
public:
    QList<int> heights;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            heights << static_cast<QWidget *>(watched)->height();
        return QObject::eventFilter(watched, event);
    }
};

class CompanionRowGrowth : public CompanionWorld
{
};

// Where every box and card seen in the viewport stands, in the window.
QMap<QString, QRect> on_screen(VirtualDesktopCompanionWindow &window)
{
    QWidget *viewport = window.findChild<QScrollArea *>()->viewport();
    const QRect seen(viewport->mapTo(&window, QPoint(0, 0)), viewport->size());
    QMap<QString, QRect> found;
    const auto keep = [&](const QString &name, QWidget *widget) {
        const QRect at(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        if (widget->isVisible() && at.intersects(seen))
            found.insert(name, at);
    };
    const QList<ui::DesktopFolderFence *> fences = window.fences();
    for (int f = 0; f < fences.size(); ++f) {
        keep(QStringLiteral("box %1").arg(f), fences[f]);
        if (ui::CompanionCardGrid *grid = fences[f]->card_grid()) {
            for (int i = 0; i < static_cast<int>(fences[f]->files().size()); ++i) {
                if (QWidget *card = grid->card_at(i))
                    keep(QStringLiteral("box %1 card %2").arg(f).arg(i), card);
            }
        }
    }
    return found;
}

// Every box in the viewport has the cards of its cells in the viewport.
bool cards_on_screen_built(VirtualDesktopCompanionWindow &window)
{
    QWidget *viewport = window.findChild<QScrollArea *>()->viewport();
    for (ui::DesktopFolderFence *fence : window.fences()) {
        ui::CompanionCardGrid *grid = fence->card_grid();
        const QRect area(grid->mapFrom(viewport, QPoint(0, 0)), viewport->size());
        for (int i = 0; i < static_cast<int>(fence->files().size()); ++i) {
            if (fence->isVisible() && ui::companion_card_rect(i).intersects(area) && !grid->card_at(i))
                return false;
        }
    }
    return true;
}

TEST_F(CompanionRowGrowth, BoxesJoiningBeyondTheViewportMoveAndRepaintNothingOnScreen)
{
    // Boxes alike, so the row's height never changes, and so many that
    // they join over many passes.
    constexpr int kFolders = 120;
    qint64 next_id = 1;
    for (int f = 0; f < kFolders; ++f) {
        QStringList names;
        for (int i = 0; i < 9; ++i)
            names << QStringLiteral("entry %1-%2.txt").arg(f).arg(i);
        manual_folder(1, QStringLiteral("Folder %1").arg(f), names, next_id);
        next_id += names.size();
    }
    activate(1);
    VirtualDesktopCompanionWindow window(m_db, nullptr, m_win);
    window.show();
    QScrollBar *bar = window.findChild<QScrollArea *>()->horizontalScrollBar();
    // Once the row reaches past the viewport and the cards on screen stand.
    ASSERT_TRUE(run_events_until([&] {
        return bar->isVisible() && !window.fences().isEmpty() && cards_on_screen_built(window);
    }));
    // Everything asked so far painted, so what is painted from here on is
    // what the boxes joining next ask for.
    QCoreApplication::sendPostedEvents();
    window.repaint();
    ASSERT_TRUE(window.loading()) << "every box was made before the first cards stood";
    const QMap<QString, QRect> first = on_screen(window);
    ASSERT_FALSE(first.isEmpty());
    PaintCount paints;
    ui::DesktopFolderFence *box = window.fences()[0];
    box->installEventFilter(&paints);
    for (QWidget *card : box->card_grid()->findChildren<ui::DesktopFileCard *>())
        card->installEventFilter(&paints);

    ASSERT_TRUE(run_events_until([&] {
        EXPECT_EQ(on_screen(window), first);
        return !window.loading() && !window.placing_cards();
    }));
    EXPECT_EQ(window.fences().size(), kFolders);
    EXPECT_EQ(on_screen(window), first);
    EXPECT_EQ(paints.painted, 0);
}


// `image` over black, as the screen shows a window's pixels.
QImage over_black(const QImage &image, const QRect &part)
{
    QImage shown(part.size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    QPainter painter(&shown);
    painter.drawImage(QPoint(0, 0), image, part);
    return shown;
}

// A screen clears what a translucent window repaints before the window
// paints it again. The offscreen platform keeps the window's pixels in an
// image without alpha and paints over what it held, so a background of 94 %
// lets 6 % of the old pixels through: where a box's straight edge stood,
// the corner that now rounds there stays three or four levels lighter after
// one repainting, which is no trace a screen shows. Cleared here as a
// screen clears it, whatever stays behind was never repainted.
class ClearedLikeAScreen : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            QPainter painter(static_cast<QWidget *>(watched));
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                painter.fillRect(rect, Qt::transparent);
        }
        return QObject::eventFilter(watched, event);
    }
};

// The pixels of `viewport` in which what the screen keeps of `window`
// differs from a fresh painting of it.
int differing_from_fresh(QWidget &window, const QWidget &viewport)
{
    const QRect part(viewport.mapTo(&window, QPoint(0, 0)), viewport.size());
    const QImage screen = window.screen()->grabWindow(window.winId()).toImage();
    const QImage fresh = window.grab().toImage();
    if (screen.size() != fresh.size())
        return -1;
    const QImage shown = over_black(screen, part);
    const QImage painted = over_black(fresh, part);
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y);
            const QRgb b = painted.pixel(x, y);
            // Where a partial painting clips a rounded border, the pixel
            // that joins its corner to its edge may round a few levels
            // apart; a trace of a box is a whole other colour.
            if (std::abs(qRed(a) - qRed(b)) > 3 || std::abs(qGreen(a) - qGreen(b)) > 3
                || std::abs(qBlue(a) - qBlue(b)) > 3)
                ++differing;
        }
    }
    return differing;
}

TEST_F(CompanionRowGrowth, WhatTheScreenShowsOnceLoadedIsWhatAFreshPaintingGives)
{
    // Boxes of a few sizes, the first ones sharing out the viewport and
    // then standing at their own width as the row outgrows it.
    qint64 next_id = 1;
    for (int f = 0; f < 40; ++f) {
        QStringList names;
        for (int i = 0; i < 1 + f % 4; ++i)
            names << QStringLiteral("e %1-%2.txt").arg(f).arg(i);
        manual_folder(1, QStringLiteral("Folder %1").arg(f), names, next_id);
        next_id += names.size();
    }
    activate(1);
    // A face the system picks may be drawn into the screen's opaque picture
    // with edges a step or more apart from a painting onto a clear one.
    ASSERT_FALSE(test::named_font_family().isEmpty());
    test::ScopedNamedFont font;
    VirtualDesktopCompanionWindow window(m_db, nullptr, m_win);
    ClearedLikeAScreen screen;
    window.installEventFilter(&screen);
    window.show();
    ASSERT_TRUE(run_events_until([&] { return !window.loading() && !window.placing_cards(); }));
    QCoreApplication::sendPostedEvents();
    window.repaint(QRect());
    // The screen keeps what each partial painting left; a box that moved
    // and left a trace of where it stood would show here.
    EXPECT_EQ(differing_from_fresh(window, *window.findChild<QScrollArea *>()->viewport()), 0);
}

// A box of the window's look that may grow both ways.
QWidget *make_framed_box(const QSize &content)
{
    QWidget *box = make_box(content);
    box->setObjectName(QStringLiteral("Box"));
    box->setStyleSheet(QStringLiteral("QFrame#Box { background-color: rgba(18, 18, 26, 0.82); "
                                      "border: 1px solid rgba(255, 255, 255, 0.15); border-radius: 12px; }"));
    return box;
}

TEST(CompanionRowRepainting, BoxesPaintedTallAndMadeShorterByTheScrollBarLeaveNoTrace)
{
    // A translucent window as the companion is, its row in a scroll area
    // whose horizontal bar takes its height from the viewport.
    QWidget window;
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    window.setAttribute(Qt::WA_TranslucentBackground);
    auto *outer = new QVBoxLayout(&window);
    auto *container = new QFrame;
    container->setObjectName(QStringLiteral("Container"));
    container->setStyleSheet(QStringLiteral("QFrame#Container { background-color: rgba(15, 15, 22, 0.94); "
                                            "border-radius: 16px; }"));
    outer->addWidget(container);
    auto *body = new QVBoxLayout(container);
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    auto *row = new CompanionBoxRow;
    row->setStyleSheet(QStringLiteral("background: transparent;"));
    area->setWidget(row);
    body->addWidget(area);
    window.resize(760, 420);
    ClearedLikeAScreen screen;
    window.installEventFilter(&screen);

    const auto add_box = [&] {
        QWidget *box = make_framed_box({110, 110});
        box->setParent(row);
        row->append(box);
        return box;
    };
    QWidget *first = add_box();
    add_box();
    PaintedHeights painted;
    first->installEventFilter(&painted);
    window.show();
    // Painted as tall as the viewport lets them, no bar below.
    ASSERT_TRUE(run_events_until([&] { return !painted.heights.isEmpty(); }));
    QScrollBar *bar = area->horizontalScrollBar();
    ASSERT_FALSE(bar->isVisible());
    const int tall = first->height();

    // Boxes join beyond the viewport: the bar appears and every box grows
    // shorter by its height.
    while (row->width() <= area->viewport()->width())
        add_box();
    ASSERT_TRUE(run_events_until([&] {
        return bar->isVisible() && first->height() < tall && painted.heights.contains(first->height());
    }));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(differing_from_fresh(window, *area->viewport()), 0);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
