#pragma once

// A folder window over a real database file in a temporary folder, with a
// platform object that records what it opens and reveals, a recorder in
// place of the favicon fetch, and helpers to run a context menu or a modal
// dialog from inside its own loop.

#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/web/web_icons.h"
#include "platform/windows.h"
#include "support/test_env.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/widgets/smooth_menu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <memory>

namespace kestrune::test {

class RecordingPlatform final : public platform::WindowsIntegration
{
public:
    explicit RecordingPlatform(QStringList *log)
        : m_log(log)
    {
    }
    bool open_file(const QString &path) override
    {
        *m_log << QStringLiteral("open:") + path;
        return true;
    }
    bool reveal_in_explorer(const QString &path) override
    {
        *m_log << QStringLiteral("reveal:") + path;
        return true;
    }

private:
    QStringList *m_log;
};

class FolderWindowWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_fetching_was_on = core::is_favicon_fetching_enabled();
        core::set_favicon_fetching_enabled(false);
        dir = QFileInfo(makeTempDir(QStringLiteral("folderwin"))).canonicalFilePath();
        db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
        engine = std::make_unique<core::VirtualEngine>(db);
        workspace = *engine->create_workspace(QStringLiteral("Folder window")).id;
        folder = *engine->create_virtual_folder(workspace, QStringLiteral("Reading")).id;
    }

    void TearDown() override
    {
        m_window.reset();
        core::set_favicon_fetching_enabled(m_fetching_was_on);
    }

    QString file(const QString &name, const QByteArray &bytes = "x") const
    {
        const QString path = QDir(dir).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFile(path, bytes);
        return path;
    }

    QString subfolder(const QString &name) const
    {
        const QString path = QDir(dir).filePath(name);
        QDir().mkpath(path);
        return path;
    }

    qint64 link(const QString &target, const QString &name = QString())
    {
        const auto id = engine->link_path_to_virtual_folder(folder, target,
                                                            name.isEmpty() ? std::nullopt : std::optional(name));
        EXPECT_TRUE(id.has_value()) << target.toStdString();
        return id.value_or(0);
    }

    // An entry whose target is gone: linked while it existed.
    qint64 link_missing(const QString &name)
    {
        const QString path = file(name);
        const qint64 id = link(path);
        QFile::remove(path);
        return id;
    }

    ui::dialogs::VirtualFolderWindow &open(const QString &name = QStringLiteral("Reading"))
    {
        m_window = std::make_unique<ui::dialogs::VirtualFolderWindow>(db, folder, name, nullptr,
                                                                      std::make_unique<RecordingPlatform>(&log));
        m_window->set_favicon_fetcher([this](const QString &url) { fetched << url; });
        // The first load is read on the window's worker: the views are
        // filled once it answered, and show what their targets are once
        // the checks came in.
        QSignalSpy loaded(m_window.get(), &ui::dialogs::VirtualFolderWindow::loaded);
        EXPECT_TRUE(loaded.wait()) << "the first load arrives";
        wait_for_checks(*m_window);
        return *m_window;
    }

    // Takes the window down without a close, as the program's end does.
    void take_down_window() { m_window.reset(); }

    // Until the checks of the window's latest load are all in and shown.
    static void wait_for_checks(ui::dialogs::VirtualFolderWindow &window)
    {
        QSignalSpy checked(&window, &ui::dialogs::VirtualFolderWindow::entries_checked);
        EXPECT_TRUE(!window.checks_pending() || checked.wait(10000)) << "the targets' checks arrive";
    }

    void sql(const QString &statement)
    {
        db->transaction([&](core::Connection &conn) { return conn.execute(statement); });
    }

    // Runs `start`; the first menu it opens has its texts recorded and the
    // action labelled `choose` triggered (or none when empty).
    QStringList run_menu(const std::function<void()> &start, const QString &choose = QString())
    {
        QStringList texts;
        bool seen = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<ui::SmoothMenu *>(QApplication::activePopupWidget());
            if (!menu || seen)
                return;
            seen = true;
            QAction *chosen = nullptr;
            for (QAction *action : menu->actions()) {
                texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
                if (!choose.isEmpty() && action->text() == choose)
                    chosen = action;
            }
            menu->hide();
            if (chosen)
                chosen->trigger();
        });
        poll.start();
        start();
        return texts;
    }

    QString dir;
    std::shared_ptr<core::DatabaseManager> db;
    std::unique_ptr<core::VirtualEngine> engine;
    qint64 workspace = 0;
    qint64 folder = 0;
    QStringList log;
    QStringList fetched;

private:
    std::unique_ptr<ui::dialogs::VirtualFolderWindow> m_window;
    bool m_fetching_was_on = true;
};

} // namespace kestrune::test
