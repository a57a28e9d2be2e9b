// Draws the painted button in each of its states, a row of colour swatches
// and an opened popup menu, under the glass theme and under a plain theme,
// into one PNG for review; with --fences, the fences and their tiles and
// popups instead. Run it on a real display server (e.g. Xvfb): the glass
// menu takes its backdrop from the screen behind it.
//
//   kestrune_widgetsheet out.png
//   kestrune_widgetsheet --fences out.png

#include "fence_sheet.h"
#include "sheet_stage.h"

#include "ui/widgets/color_swatch_button.h"
#include "ui/widgets/smooth_button.h"
#include "ui/widgets/smooth_menu.h"
#include "ui/styles/palette.h"

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <vector>

using namespace kestrune::ui;

namespace {

// Size of one theme's panel; the sheet stacks two of them.
constexpr int kStageWidth = 860;
constexpr int kStageHeight = 430;

// The selected-item rule shows up because open_menu makes one action active.
const QString kMenuSheet = QStringLiteral(
    "QMenu { background-color: #1E1E28; color: #F3F4F6; border: 1px solid #374151;"
    " border-radius: 8px; padding: 6px; font-size: 13px; }"
    " QMenu::item { padding: 6px 18px; border-radius: 4px; }"
    " QMenu::item:selected { background-color: #2563EB; }");

// A stand-in wallpaper: dark on the left, light on the right, so one menu
// opens over a dark backdrop and one over a light one.
class Stage : public QWidget
{
public:
    Stage()
    {
        setWindowFlags(Qt::FramelessWindowHint);
        setFixedSize(kStageWidth, kStageHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Start and end share y = 0, so the colour depends on x alone and a menu's backdrop is
        // chosen by its horizontal position.
        QLinearGradient wall(0, 0, width(), 0);
        wall.setColorAt(0.0, QColor("#0F172A"));
        wall.setColorAt(0.45, QColor("#1E3A8A"));
        wall.setColorAt(0.7, QColor("#F9A8D4"));
        wall.setColorAt(1.0, QColor("#FEF3C7"));
        painter.fillRect(rect(), wall);
    }
};

using kestrune::tools::settle;

QLabel *caption(QWidget *stage, const QString &text, int x, int y)
{
    return kestrune::tools::caption(stage, text, x, y, QStringLiteral("color: #E5E7EB; font-size: 11px;"));
}

// The keys are state names. There is no "disabled" entry although kStates has such a row, so that
// button's appearance is left to SmoothButton.
LookTable dock_looks()
{
    return LookTable{{QStringLiteral("normal"), ButtonLook{QStringLiteral("#1E1E28"), QStringLiteral("#374151")}},
                     {QStringLiteral("hover"), ButtonLook{QStringLiteral("#2A2D3A"), QStringLiteral("#4B5563")}},
                     {QStringLiteral("pressed"), ButtonLook{QStringLiteral("#111827"), QStringLiteral("#6B7280")}},
                     {QStringLiteral("checked"), ButtonLook{QStringLiteral("#2563EB"), QStringLiteral("#60A5FA")}}};
}

// One row of the button table: the label, and the flags forced onto the button in place of real
// input.
struct ButtonState
{
    const char *name;
    bool hover;
    bool down;
    bool checked;
    bool enabled;
};

// "pressed" is hovered as well, since a mouse press happens with the pointer over the button.
// "disabled" is hovered to show how a disabled button looks under the pointer.
const ButtonState kStates[] = {{"normal", false, false, false, true},  {"hover", true, false, false, true},
                               {"pressed", true, true, false, true},   {"checked", false, false, true, true},
                               {"disabled", true, false, false, false}};

// Buttons are 88 px wide with a 10 px gap, so the five start at 20, 118, 216, 314 and 412. The
// stage is their parent and deletes them.
void add_look_buttons(QWidget *stage, int y)
{
    caption(stage, QStringLiteral("look mode"), 20, y - 18);
    int x = 20;
    for (const ButtonState &state : kStates) {
        auto *button = new SmoothButton(QString::fromLatin1(state.name), stage);
        button->set_look(dock_looks(), 7.0,
                         QStringLiteral("color: #F3F4F6; font-size: 12px; font-weight: 600; padding: 4px 10px;"));
        // Must come before setChecked, which does nothing on a button that is not checkable.
        button->setCheckable(true);
        button->setChecked(state.checked);
        button->setDown(state.down);
        button->setEnabled(state.enabled);
        // Marks the button as hovered without a pointer; no enter event is sent, so only painting
        // that consults this flag is affected.
        button->setAttribute(Qt::WA_UnderMouse, state.hover);
        button->setGeometry(x, y, 88, 30);
        x += 98;
    }
}

void add_glass_buttons(QWidget *stage, int y)
{
    caption(stage, QStringLiteral("glass mode (rest / active)"), 20, y - 18);
    int x = 20;
    for (const ButtonState &state : kStates) {
        // These buttons are not made checkable, so the checked row is left out; the "active"
        // variant added after the loop is the counterpart. Skipping happens before x advances, so
        // no gap is left and "active" lands at 412.
        if (state.checked)
            continue;
        auto *button = new SmoothButton(QString::fromLatin1(state.name), stage);
        button->set_glass(QStringLiteral("rest"), QStringLiteral("#F3F4F6"), QStringLiteral("#3B82F6"),
                          QStringLiteral("font-size: 12px; padding: 4px 10px;"));
        button->setDown(state.down);
        button->setEnabled(state.enabled);
        button->setAttribute(Qt::WA_UnderMouse, state.hover);
        button->setGeometry(x, y, 88, 30);
        x += 98;
    }
    auto *active = new SmoothButton(QStringLiteral("active"), stage);
    active->set_glass(QStringLiteral("active"), QStringLiteral("#F3F4F6"), QStringLiteral("#22C55E"),
                      QStringLiteral("font-size: 12px; padding: 4px 10px;"));
    active->setGeometry(x, y, 88, 30);
}

void add_swatches(QWidget *stage, int y)
{
    caption(stage, QStringLiteral("swatches (2nd checked, 3rd hovered, 4th checked + hovered)"), 20, y - 18);
    const char *colours[] = {"#3B82F6", "#22C55E", "#EF4444", "#F59E0B", "#A855F7", "#EC4899", "#14B8A6", "#64748B"};
    int x = 20;
    int index = 0;
    for (const char *colour : colours) {
        auto *swatch = new ColorSwatchButton(QString::fromLatin1(colour), 22, stage);
        // The index counts from 0 and the caption from 1: index 1 is checked, 2 hovered, and 3
        // both.
        swatch->setChecked(index == 1 || index == 3);
        swatch->setAttribute(Qt::WA_UnderMouse, index == 2 || index == 3);
        swatch->move(x, y);
        x += 30;
        ++index;
    }
    auto *big = new ColorSwatchButton(QStringLiteral("#3B82F6"), 30, stage);
    big->setChecked(true);
    // After eight steps of 30 px x is 260, so the big swatch sits at 270. Raising it by 4 px lines
    // up the centres: y - 4 + 15 equals y + 11.
    big->move(x + 10, y - 4);
}

// Opens a menu with plain, checked, submenu and separator entries and returns it still open. It
// has no parent, so the returned pointer is its only owner and the caller must keep it until the
// menu has been drawn.
std::unique_ptr<SmoothMenu> open_menu(QWidget *stage, QPoint at)
{
    auto menu = std::make_unique<SmoothMenu>();
    menu->setStyleSheet(kMenuSheet);
    menu->addAction(QStringLiteral("Open"));
    menu->addAction(QStringLiteral("Rename..."));
    menu->addAction(QStringLiteral("Show in Folder"));
    menu->addSeparator();
    SmoothMenu *sort = menu->addMenu(QStringLiteral("Sort By"));
    sort->addAction(QStringLiteral("Name"));
    QAction *checked = menu->addAction(QStringLiteral("Lock Positions"));
    checked->setCheckable(true);
    checked->setChecked(true);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Remove"));
    // popup() returns at once, unlike exec(), and takes screen coordinates, hence the mapping from
    // the stage.
    menu->popup(stage->mapToGlobal(at));
    settle(250);
    // Index 1 is "Rename...". It is made active once the menu is up, and the second wait gives the
    // highlight time to be painted.
    menu->setActiveAction(menu->actions().at(1));
    settle(100);
    return menu;
}

// Builds a fresh stage per theme and returns a picture of it with both menus painted in. The theme
// is set first so the widgets are created under it.
QImage theme_panel(const QString &theme)
{
    styles::set_active_theme(theme);
    Stage stage;
    // The new style sheet replaces the one caption() set, which makes this label a larger title.
    caption(&stage, QStringLiteral("theme: ") + theme, 20, 8)->setStyleSheet(
        QStringLiteral("color: #FFFFFF; font-size: 14px; font-weight: 700;"));
    add_look_buttons(&stage, 60);
    add_glass_buttons(&stage, 130);
    add_swatches(&stage, 200);
    stage.move(0, 0);
    stage.show();
    // The stage has to be on screen before a menu opens, because the glass menu samples what is
    // behind it.
    settle(400);

    // One menu over the dark side, one over the light side.
    std::vector<std::unique_ptr<SmoothMenu>> menus;
    // The gradient position is x / 860: a menu at 40 starts near 0.05, in the dark blue, and one
    // at 560 near 0.65, close to the pink stop at 0.7.
    menus.push_back(open_menu(&stage, QPoint(40, 240)));
    menus.push_back(open_menu(&stage, QPoint(560, 190)));

    QImage panel = stage.grab().toImage();
    QPainter painter(&panel);
    for (const auto &menu : menus) {
        // Menus are top-level windows and so are missing from the stage's grab. Each is painted at
        // its screen position mapped back to the stage, which puts it where it really opened.
        painter.drawPixmap(stage.mapFromGlobal(menu->pos()), menu->grab());
        menu->hide();
    }
    // The painter must let go of the image before it is returned.
    painter.end();
    stage.hide();
    return panel;
}

} // namespace

// Exit codes: 0 when the sheet was written, 1 when saving failed, 2 for wrong usage.
int main(int argc, char **argv)
{
    // Needed before any widget exists. It also takes Qt's own options out of argc and argv, so the
    // checks below see only what is left.
    QApplication app(argc, argv);
    const bool fences = argc >= 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--fences");
    if (argc < 2 || (argc >= 3 && !fences)) {
        std::fprintf(stderr, "usage: %s [--fences] out.png\n", argv[0]);
        return 2;
    }
    const char *out = argv[fences ? 2 : 1];
    // The panels are made one after the other, since each call switches the theme for the whole
    // program. The first is already a finished image when the second starts.
    const QImage glass = fences ? kestrune::tools::fence_panel(QStringLiteral("liquid_glass"))
                                : theme_panel(QStringLiteral("liquid_glass"));
    const QImage plain = fences ? kestrune::tools::fence_panel(QStringLiteral("mica_dark"))
                                : theme_panel(QStringLiteral("mica_dark"));

    // The width comes from the first panel because both use the same stage size. At a device pixel
    // ratio of 1 the height is 430 + 10 + 430 = 870, or 860 + 10 + 860 = 1730 with fences.
    QImage sheet(glass.width(), glass.height() + plain.height() + 10, QImage::Format_RGB32);
    // A new QImage has undefined pixels; the fill also colours the 10 px strip between the panels.
    sheet.fill(QColor("#000000"));
    QPainter painter(&sheet);
    painter.drawImage(0, 0, glass);
    painter.drawImage(0, glass.height() + 10, plain);
    painter.end();
    // With no format given, Qt picks one from the file name's suffix.
    if (!sheet.save(QString::fromLocal8Bit(out))) {
        std::fprintf(stderr, "could not write %s\n", out);
        return 1;
    }
    return 0;
}
