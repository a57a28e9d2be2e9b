#pragma once

// The stage of every background picker test: a loopback content server the
// picker's catalogue refresh and fetches talk to (never the public one),
// and a tear-down that lets their workers end before the next case.

#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_sync.h"
#include "platform/windows.h"
#include "support/net/http_test_server.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_workers.h"
#include "ui/styles/palette.h"
#include "ui/thumbs/wallpaper_thumb_queue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace kestrune::test {

// A platform object listing the test's own pictures, with no picture on the
// desktop; a picker given one fills its grid from it at once.
class OwnPictureList : public platform::WindowsIntegration
{
public:
    QList<platform::WallpaperEntry> entries;
    QList<platform::WallpaperEntry> discover_built_in_wallpapers() override { return entries; }
    std::optional<QString> get_current_windows_wallpaper() override { return std::nullopt; }
    void clear_wallpaper_cache() override {}
};

class WallpaperDialogStage : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Syncs, fetches and pictures still being made end before the next
        // case starts.
        ui::WallpaperThumbQueue::instance().hold(false);
        ui::WallpaperThumbQueue::instance().wait_until_idle();
        ui::dialogs::WallpaperDialogWorkers::instance().wait_until_idle();
        core::WallpaperCatalogSyncService::instance().wait_until_idle();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui::styles::set_active_theme(std::nullopt);
    }

    HttpTestServer m_server;
    core::ScopedContentServerAddresses m_addresses{
        {m_server.base_url() + "/_kz_cdn", m_server.base_url() + "/_kz_cdn/w"}};
};

} // namespace kestrune::test
