#pragma once

// A real canvas on a 1920 x 1080 screen over a real database in a temp
// folder, with fences made through the canvas itself, so each is connected
// to it as the program connects them.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "support/doubles/fixed_canvas_screen.h"
#include "support/test_env.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/screens.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"
#include "ui/desktop/session/desktop_session.h"

#include <gtest/gtest.h>

#include <memory>

namespace kestrune::test {

class FenceCanvasStage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui::desktop::set_canvas_screens(std::make_shared<FixedCanvasScreen>(QSize(1920, 1080)));
        m_dir = makeTempDir(QStringLiteral("fence-canvas"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        m_engine = std::make_unique<core::VirtualEngine>(m_db);
        m_workspace = *m_engine->get_active_workspace().id;
        m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
        m_canvas->show();
    }

    void TearDown() override
    {
        m_canvas.reset();
        ui::desktop::set_canvas_screens(nullptr);
    }

    // A 360 x 270 fence of a new folder, its item at `at`.
    ui::desktop::DesktopFenceWidget *canvas_fence(const QString &name, const QPoint &at)
    {
        const core::VirtualFolder made = m_engine->create_virtual_folder(m_workspace, name);
        m_engine->set_virtual_folder_fence_state(*made.id, true, 360, 270);
        const core::VirtualFolder vf = *m_engine->get_virtual_folder(*made.id);
        const core::DesktopItem item =
            m_engine->add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"), vf.name,
                                       QStringLiteral("virtual://%1").arg(*vf.id), at.x(), at.y());
        return m_canvas->fences().create(item, vf);
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
    std::unique_ptr<core::VirtualEngine> m_engine;
    std::unique_ptr<ui::desktop::KestruneCanvas> m_canvas;
    qint64 m_workspace = 0;
};

} // namespace kestrune::test
