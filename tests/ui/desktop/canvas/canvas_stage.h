#pragma once

// A real canvas over a real database file in the test sandbox, on a
// full-HD primary screen given through the screen source, shown offscreen.
// The workspaces are marked as loaded before, so no starter items appear
// and a test sees only what it put there itself; their wallpaper is a
// colour.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include <memory>

namespace kestrune::test {

// A 1920 x 1080 primary screen whose area for windows ends at
// `available_height` (a panel at the bottom takes the rest).
class StageScreen : public ui::desktop::CanvasScreens
{
public:
    explicit StageScreen(int available_height = 1080)
        : m_available_height(available_height)
    {
    }
    QObject *primary() const override { return const_cast<StageScreen *>(this); }
    QRect geometry(const QObject *) const override { return QRect(0, 0, 1920, 1080); }
    QRect available_geometry(const QObject *) const override { return QRect(0, 0, 1920, m_available_height); }

private:
    int m_available_height;
};

class CanvasStage : public ::testing::Test
{
protected:
    using Canvas = ui::desktop::KestruneCanvas;
    using Icon = ui::desktop::DraggableDesktopIcon;
    using Fence = ui::desktop::DesktopFenceWidget;
    using DesktopItem = core::DesktopItem;

    void SetUp() override
    {
        m_dir = makeTempDir(QStringLiteral("canvas-stage"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<core::VirtualEngine>(m_db);
        m_workspace = *m_engine->get_active_workspace().id;
        m_other = *m_engine->create_workspace(QStringLiteral("Other")).id;
        // A plain colour: no picture is decoded or fetched behind a test's
        // back, so paints happen only when the test causes them.
        for (const core::Workspace &ws : m_engine->list_workspaces()) {
            m_db->set_setting(QStringLiteral("ws_seeded_%1").arg(*ws.id), QStringLiteral("true"));
            m_engine->update_workspace_wallpaper(*ws.id, QStringLiteral("color"), QStringLiteral("#202020"));
        }
    }

    void TearDown() override
    {
        QTestPrivate::qtestMouseButtons = Qt::NoButton;
        m_canvas.reset();
        ui::desktop::set_canvas_screens(nullptr);
    }

    // Made on first use, so a test can store items or pick the screen first.
    Canvas &canvas(int available_height = 1080)
    {
        if (!m_canvas) {
            ui::desktop::set_canvas_screens(std::make_shared<StageScreen>(available_height));
            m_canvas = ui::desktop::DesktopSession::build_canvas(m_db);
            m_canvas->show();
        }
        return *m_canvas;
    }

    QString file(const QString &name)
    {
        const QString path = QDir(m_dir).filePath(name);
        writeFile(path, "x");
        return path;
    }

    DesktopItem add_file(const QString &name, const QPoint &at)
    {
        return m_engine->add_desktop_item(m_workspace, QStringLiteral("FILE"), name, file(name), at.x(), at.y());
    }

    // A virtual folder and its (collapsed) icon.
    DesktopItem add_folder(const QString &name, const QPoint &at)
    {
        const core::VirtualFolder folder = m_engine->create_virtual_folder(m_workspace, name);
        return m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"), name,
                                          QStringLiteral("virtual://%1").arg(*folder.id), at.x(), at.y());
    }

    // A fence over `rect` for a folder; the item exists only in the widget.
    Fence *add_fence(const QRect &rect, std::optional<qint64> folder_id, const QString &name = QStringLiteral("Fence"))
    {
        DesktopItem item;
        item.item_type = QStringLiteral("VIRTUAL_FOLDER");
        item.pos_x = rect.x();
        item.pos_y = rect.y();
        core::VirtualFolder folder;
        folder.id = folder_id;
        folder.name = name;
        folder.fence_width = rect.width();
        folder.fence_height = rect.height();
        Fence *fence = canvas().fences().create(item, folder);
        fence->setGeometry(rect); // exact, also outside the fence's size limits
        fence->show();
        return fence;
    }

    Icon *icon_of(const QString &name)
    {
        for (Icon *icon : canvas()._icon_widgets()) {
            if (icon->item().name == name)
                return icon;
        }
        return nullptr;
    }

    std::optional<DesktopItem> stored(const DesktopItem &item) const { return m_engine->get_desktop_item_by_id(*item.id); }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    std::unique_ptr<Canvas> m_canvas;
    qint64 m_workspace = 0;
    qint64 m_other = 0;
};

} // namespace kestrune::test
