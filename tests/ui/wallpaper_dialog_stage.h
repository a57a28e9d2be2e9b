#pragma once

// The stage of every background picker test: a loopback content server the
// picker's catalogue refresh and fetches talk to (never the public one),
// and a tear-down that lets their workers end before the next case.

#include "core/wallpaper_guards.h"
#include "core/wallpaper_sync.h"
#include "support/http_test_server.h"
#include "ui/dialogs/wallpaper_dialog_workers.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace kestrune::test {

class WallpaperDialogStage : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Syncs and fetches still running end before the next case starts.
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
