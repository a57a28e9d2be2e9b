/*
 * Builds a set of real fences over a painted wallpaper, forces them into chosen visual states and
 * returns the result as one image. The fences are backed by a throwaway database and files in a
 * temporary directory, held by one object that has to outlive them. The stage is grabbed first;
 * the popups are then opened one at a time, grabbed and painted onto that image below the fences.
 * Since nobody moves a mouse, hover and drop states are set by direct calls or a made-up enter
 * event.
 */
#include "fence_sheet.h"

#include "sheet_stage.h"

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "platform/windows.h"
#include "ui/desktop/fence/fence.h"
#include "ui/styles/palette.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace kestrune::tools {

namespace {

using ui::desktop::DesktopFenceWidget;
using ui::desktop::FenceItemTile;

// The second row of fences ends at y = 560 and its captions start at 564; popups are drawn from y
// = 610, which leaves them 250 px.
constexpr int kWidth = 1240;
constexpr int kHeight = 860;

// A wallpaper with light and dark stripes, so the fences' translucency
// shows against both.
class Wallpaper : public QWidget
{
public:
    Wallpaper()
    {
        setWindowFlags(Qt::FramelessWindowHint);
        setFixedSize(kWidth, kHeight);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QLinearGradient wall(0, 0, width(), height());
        wall.setColorAt(0.0, QColor("#0F172A"));
        wall.setColorAt(0.4, QColor("#1E3A8A"));
        wall.setColorAt(0.7, QColor("#F9A8D4"));
        wall.setColorAt(1.0, QColor("#FEF3C7"));
        painter.fillRect(rect(), wall);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 70));
        // Each stripe leans right by kHeight on its way down, so the loop starts that far left of
        // the edge: the first one, at x = -860, reaches the bottom at 0 to 40. Stripes are 40 px
        // wide with 80 px between them.
        for (int x = -kHeight; x < kWidth; x += 120)
            painter.drawPolygon(QPolygon({QPoint(x, 0), QPoint(x + 40, 0), QPoint(x + 40 + kHeight, kHeight),
                                          QPoint(x + kHeight, kHeight)}));
    }
};

// Adds a dark box behind the text so it stays readable on the pale stripes. The tools:: prefix is
// needed: a plain call would find this four-argument function and not the shared one.
QLabel *caption(QWidget *stage, const QString &text, int x, int y)
{
    return tools::caption(stage, text, x, y,
                          QStringLiteral("color: #FFFFFF; font-size: 11px; font-weight: 700;"
                                         " background: rgba(0, 0, 0, 120); padding: 1px 4px;"));
}

// A popup the call under `open` runs modally, grabbed once it has settled.
struct Grab
{
    QImage image;
    QPoint global;
};

// The timer is armed before open() because open() blocks in the popup's own event loop; the timer
// fires inside that loop, and closing the popup is what lets open() return. The lambda writes to a
// local by reference, so open must not return before then. If no popup is active, the image stays
// null.
Grab grab_popup(const std::function<void()> &open)
{
    Grab grab;
    QTimer::singleShot(400, [&grab] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            // Highlights the first entry so the grab also shows the selected style.
            if (auto *menu = qobject_cast<QMenu *>(popup); menu && !menu->actions().isEmpty())
                menu->setActiveAction(menu->actions().first());
            // Lets the highlight's pending events run before the picture is taken.
            QApplication::processEvents();
            grab.image = popup->grab().toImage();
            grab.global = popup->pos();
            popup->close();
        }
    });
    open();
    return grab;
}

// Owns everything the fences work on. Member order matters: the directory comes first because the
// database path is built from it, and it is destroyed last, after the engine and this object's
// hold on the database are gone. The workspace id is read from the engine, so it is declared after
// it.
class Folders
{
public:
    Folders()
        : m_db(std::make_shared<core::DatabaseManager>(m_dir.filePath(QStringLiteral("kestrune.db"))))
        , m_engine(m_db)
        , m_win(platform::create_platform_integration())
        , m_workspace(*m_engine.get_active_workspace().id)
    {
    }

    QString file(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write("x");
        return path;
    }

    // Entries cover a file, a directory, a web link, a missing file and an overlong name. Paths
    // start with the folder's name, as in "Projects 77 notes.txt", because all folders share one
    // directory and must not pick up each other's files.
    core::VirtualFolder folder(const QString &name, bool with_entries)
    {
        core::VirtualFolder vf = m_engine.create_virtual_folder(m_workspace, name);
        if (with_entries) {
            const qint64 id = *vf.id;
            m_engine.link_path_to_virtual_folder(id, file(name + QStringLiteral(" notes.txt")));
            QDir(m_dir.path()).mkpath(name + QStringLiteral(" Photos"));
            m_engine.link_path_to_virtual_folder(id, m_dir.filePath(name + QStringLiteral(" Photos")));
            m_engine.link_url_to_virtual_folder(id, QStringLiteral("https://www.example.org/start"),
                                                QStringLiteral("Example Site"));
            // The file exists while it is linked and is removed afterwards, which leaves a link
            // whose target is gone.
            const QString gone = file(name + QStringLiteral(" draft.docx"));
            m_engine.link_path_to_virtual_folder(id, gone);
            QFile::remove(gone);
            m_engine.link_path_to_virtual_folder(
                id, file(name + QStringLiteral(" quarterly report with a very long name.pdf")));
        }
        return vf;
    }

    // Position travels in the desktop item and size in a copy of the folder, so vf itself is
    // unchanged. Item ids count up from 1 and differ between fences. The fence receives raw
    // pointers to the engine and the platform object, so it must not outlive this object.
    DesktopFenceWidget *fence(QWidget *stage, const core::VirtualFolder &vf, QRect at)
    {
        core::DesktopItem item;
        item.id = ++m_item;
        item.item_type = QStringLiteral("VIRTUAL_FOLDER");
        item.name = vf.name;
        item.pos_x = at.x();
        item.pos_y = at.y();
        core::VirtualFolder sized = vf;
        sized.fence_width = at.width();
        sized.fence_height = at.height();
        auto *fence = new DesktopFenceWidget(m_db, &m_engine, m_win.get(), item, sized, stage);
        fence->show();
        return fence;
    }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    core::VirtualEngine m_engine;
    std::unique_ptr<platform::WindowsIntegration> m_win;
    qint64 m_workspace = 0;
    qint64 m_item = 0;
};

// Sets the attribute as well as sending the event, so code that asks underMouse() and code that
// reacts to entering both see a hover. The event is delivered before sendEvent returns, so it can
// live on the stack.
void hover(QWidget *widget)
{
    widget->setAttribute(Qt::WA_UnderMouse, true);
    QEnterEvent enter(QPointF(5, 5), widget->mapTo(widget->window(), QPointF(5, 5)), widget->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(widget, &enter);
}

} // namespace

QImage fence_panel(const QString &theme)
{
    // The theme is not tied to any widget, so it is chosen before the first one is built.
    ui::styles::set_active_theme(theme);
    // A desktop session names its icon theme; a bare X server names none.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    // Declared before the stage so that the stage is destroyed first, while the engine its fences
    // point to still exists.
    Folders folders;
    Wallpaper stage;
    stage.move(0, 0);
    caption(&stage, QStringLiteral("theme: ") + theme, 10, 8);

    // Row one: the opacity range, with tiles in every state in the middle.
    const int opacities[] = {20, 77, 95};
    std::vector<DesktopFenceWidget *> row;
    for (int i = 0; i < 3; ++i) {
        DesktopFenceWidget *fence = folders.fence(
            &stage, folders.folder(QStringLiteral("Projects %1").arg(opacities[i]), true), QRect(20 + i * 400, 40, 380, 250));
        fence->set_opacity_pct(opacities[i]);
        caption(&stage, QStringLiteral("%1 %").arg(opacities[i]), 24 + i * 400, 294);
        row.push_back(fence);
    }

    // Row two: hovered wide and narrow (the badge gives way below 280 px),
    // drop-hovered, empty.
    DesktopFenceWidget *wide = folders.fence(&stage, folders.folder(QStringLiteral("Hovered wide folder"), true),
                                             QRect(20, 330, 400, 230));
    wide->set_move_order_enabled(true, false);
    DesktopFenceWidget *narrow = folders.fence(&stage, folders.folder(QStringLiteral("Narrow"), true),
                                               QRect(440, 330, 260, 230));
    narrow->set_move_order_enabled(true, true);
    DesktopFenceWidget *drop = folders.fence(&stage, folders.folder(QStringLiteral("Drop here"), true),
                                             QRect(720, 330, 260, 230));
    // 1000 + 236 ends at 1236, just inside the 1240 px stage.
    folders.fence(&stage, folders.folder(QStringLiteral("Empty"), false), QRect(1000, 330, 240 - 4, 230));
    caption(&stage, QStringLiteral("hovered 400 px"), 24, 564);
    caption(&stage, QStringLiteral("hovered 260 px"), 444, 564);
    caption(&stage, QStringLiteral("drop-hovered"), 724, 564);
    caption(&stage, QStringLiteral("empty"), 1004, 564);

    stage.show();
    settle(500);
    wide->set_header_actions_visible(true);
    narrow->set_header_actions_visible(true);
    drop->set_drop_hovered(true);
    DesktopFenceWidget *middle = row[1];
    // Tiles 0 and 2 are addressed by index, hence the count check.
    if (middle->tiles().size() >= 3) {
        hover(middle->tiles().at(0));
        middle->tiles().at(2)->set_reorder_hovered(true);
    }
    settle(300);
    // The grab holds the stage and its children only. Popups are separate windows, and changes
    // made to the fences from here on do not show in the panel.
    QImage panel = stage.grab().toImage();

    // Row three: the popups, each grabbed while open and drawn below.
    QPainter painter(&panel);
    int x = 20;
    // Draws one popup at the running x and moves x past it. A null image is skipped without using
    // up space. The image width is in device pixels, so 400 px at a ratio of 2 advances x by 200 +
    // 24 = 224.
    const auto place = [&](const Grab &grab, const QString &label) {
        if (grab.image.isNull())
            return;
        painter.drawImage(x, 610, grab.image);
        painter.setPen(Qt::white);
        painter.drawText(x, 604, label);
        x += grab.image.width() / int(grab.image.devicePixelRatio()) + 24;
    };
    middle->set_header_actions_visible(true);
    settle(100);
    middle->_show_opacity_popover();
    settle(300);
    // The popover call returns while the popover is open, so it is grabbed directly, without the
    // timer that the blocking menus need.
    if (ui::desktop::FenceOpacityPopover *popover = middle->opacity_popover()) {
        place(Grab{popover->grab().toImage(), popover->pos()}, QStringLiteral("opacity popover"));
        popover->close();
    }
    place(grab_popup([&] { middle->_show_fence_context_menu(QPoint(40, 120)); }), QStringLiteral("fence menu"));
    // Stops at the first match, so the loop does not go on over the tiles after a menu has run.
    for (FenceItemTile *tile : middle->tiles()) {
        if (tile->is_web()) {
            QPointer<FenceItemTile> guard(tile);
            place(grab_popup([&] { guard->_show_context_menu(QPoint(20, 20)); }), QStringLiteral("web tile menu"));
            break;
        }
    }
    for (FenceItemTile *tile : middle->tiles()) {
        if (tile->is_missing()) {
            QPointer<FenceItemTile> guard(tile);
            place(grab_popup([&] { guard->_show_context_menu(QPoint(20, 20)); }),
                  QStringLiteral("missing tile menu"));
            break;
        }
    }
    place(grab_popup([&] { middle->_show_add_menu(); }), QStringLiteral("add menu"));
    // Painting has to end before the image being painted is handed back.
    painter.end();
    stage.hide();
    return panel;
}

} // namespace kestrune::tools
