#pragma once

// One fence on its own (no canvas) over a real database in a temporary
// folder, shown as a top-level window, with a platform object that records
// what it is asked to open and answers icons with a plain square. And the
// slider hand of the opacity popover: real mouse events on the handle.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "platform/windows.h"
#include "support/slider_handle.h"
#include "support/test_env.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QSlider>
#include <QTest>

#include <functional>
#include <memory>

namespace kestrune::test {

class RecordingOpenPlatform final : public platform::WindowsIntegration
{
public:
    QStringList opened;
    QList<platform::ApplicationEntry> applications;

    bool open_file(const QString &path) override
    {
        opened << path;
        return true;
    }
    QIcon get_icon_for_file(const QString &) override
    {
        QPixmap square(40, 40);
        square.fill(QColor(0x64, 0x74, 0x8B));
        return QIcon(square);
    }
    QList<platform::ApplicationEntry>
    get_installed_applications(const platform::InstalledApplicationsOptions &) override
    {
        return applications;
    }
};

class LoneFenceStage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir = QFileInfo(makeTempDir(QStringLiteral("lone-fence"))).canonicalFilePath();
        db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
        engine = std::make_unique<core::VirtualEngine>(db);
        workspace = *engine->get_active_workspace().id;
        folder = engine->create_virtual_folder(workspace, QStringLiteral("Projects"));
        item = engine->add_desktop_item(workspace, QStringLiteral("VIRTUAL_FOLDER"), folder.name,
                                        QStringLiteral("virtual://%1").arg(*folder.id), 200, 300);
    }

    void TearDown() override { delete fence.data(); }

    QString file(const QString &name, const QByteArray &bytes = "x")
    {
        const QString path = QDir(dir).filePath(name);
        writeFile(path, bytes);
        return path;
    }

    // Links the targets, then builds and shows the fence at `at`.
    ui::desktop::DesktopFenceWidget *build(const QPoint &at = QPoint(200, 300), const QStringList &targets = {})
    {
        for (const QString &target : targets)
            EXPECT_TRUE(engine->link_path_to_virtual_folder(*folder.id, target).has_value()) << target.toStdString();
        item.pos_x = at.x();
        item.pos_y = at.y();
        const core::VirtualFolder stored = *engine->get_virtual_folder(*folder.id);
        fence = new ui::desktop::DesktopFenceWidget(db, engine.get(), &win, item, stored);
        fence->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(fence.data()));
        return fence.data();
    }

    QStringList entry_targets() const
    {
        QStringList targets;
        for (const core::FileRecord &entry : engine->get_files_in_virtual_folder(*folder.id))
            targets << entry.original_path;
        return targets;
    }

    QString dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<core::VirtualEngine> engine;
    qint64 workspace = 0;
    core::VirtualFolder folder;
    core::DesktopItem item;
    RecordingOpenPlatform win;
    QPointer<ui::desktop::DesktopFenceWidget> fence;
};

// Runs the deletions scheduled so far.
inline void flush_deferred_deletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Presses the handle, moves the pointer a pixel at a time until the slider
// shows `value` (or the pointer leaves the slider), and releases there.
// Whether the value was reached.
inline bool drag_slider_to(QSlider *slider, int value)
{
    QPoint at = slider_handle_centre(slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    const int step = value < slider->value() ? -1 : 1;
    while (slider->value() != value && at.x() > -20 && at.x() < slider->width() + 20) {
        at.rx() += step;
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(slider->mapToGlobal(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    return slider->value() == value;
}

} // namespace kestrune::test
