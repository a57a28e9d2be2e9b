// The background picker opened before the platform knows its picture list:
// the grid fills when the list's worker answers, the same as when the list
// was known, a dialog closed, destroyed or filled anew meanwhile is left
// alone, and the desktop's own picture joins the grid from a worker.

#include "base/profile.h"
#include "platform/macos.h"
#include "platform/wallpaper_sources.h"
#include "platform/windows.h"
#include "support/test_env.h"
#include "support/test_pictures.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_widgets.h"
#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"
#include "ui/styles/palette.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_stage.h"
#include "ui/thumbs/wallpaper_list_request.h"
#include "ui/thumbs/wallpaper_thumbs.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::WallpaperSelectionDialog;
using ui::dialogs::wallpaper_dlg::WallpaperThumbnailCard;

using OwnList = test::OwnPictureList;

// What a grid shows, card by card.
struct ShownCard
{
    QString caption;
    QString path;
    bool active;
    int row;
    int column;
    bool operator==(const ShownCard &) const = default;
};

QList<ShownCard> shown_cards(const WallpaperSelectionDialog &dialog)
{
    QList<ShownCard> shown;
    for (ui::dialogs::WallpaperCardView *view : dialog.thumbnail_cards) {
        auto *card = static_cast<WallpaperThumbnailCard *>(view);
        int row = -1, column = -1, row_span = 0, column_span = 0;
        dialog.wp_grid->getItemPosition(dialog.wp_grid->indexOf(card), &row, &column, &row_span, &column_span);
        shown.append({card->label_text(), card->file_path(), card->is_active(), row, column});
    }
    return shown;
}

bool wait_for(const std::function<bool()> &done)
{
    for (int i = 0; i < 500 && !done(); ++i)
        QTest::qWait(20);
    return done();
}

// The platform's own list with no test source and empty class caches, as
// a picker opened before the start-up pre-warm finds it. Its pictures are
// six cached catalogue pictures of the test's own, few enough for every
// card to be on screen.
class WallpaperDialogListing : public test::WallpaperDialogStage
{
protected:
    void SetUp() override
    {
        ui::_set_built_in_wallpaper_source({});
        platform::WindowsIntegration::reset_class_state();
        m_dir = test::makeTempDir(QStringLiteral("wallpaper-listing"));
        for (int i = 0; i < 6; ++i) {
            const QString name = QStringLiteral("kestrune_scene_%1.png").arg(i);
            ASSERT_TRUE(test::filled(64, 36, QColor::fromHsv(i * 50, 150, 200)).save(QDir(m_dir).filePath(name)));
            m_system << QDir(m_dir).filePath(name);
            nlohmann::ordered_json item;
            item["filename"] = name.toStdString();
            item["title"] = QStringLiteral("Scene %1").arg(i).toStdString();
            m_items.push_back(item);
        }
        platform::WallpaperSources sources;
        sources.offline_catalogue = [this] { return m_items; };
        sources.cached_thumbnail = [this](const QString &name) -> std::optional<QString> {
            return QDir(m_dir).filePath(name);
        };
        platform::set_wallpaper_sources(sources);
        platform::macos::set_system_picture_folders(QStringList{});
        // A store that names no picture: the desktop has none, and no
        // system tool is asked.
        write_store(QString());
    }
    void TearDown() override
    {
        ASSERT_TRUE(ui::_wait_for_built_in_wallpaper_scan(10000));
        QCoreApplication::processEvents();
        platform::macos::set_system_picture_folders(std::nullopt);
        platform::set_wallpaper_sources(m_previous_sources);
        platform::WindowsIntegration::reset_class_state();
        test::WallpaperDialogStage::TearDown();
    }

    static void write_store(const QString &picture)
    {
        const QString store = QDir::home().filePath(QLatin1String(platform::macos::WALLPAPER_STORE));
        QDir().mkpath(QFileInfo(store).absolutePath());
        QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
        if (!picture.isEmpty())
            text += "<key>Desktop</key><string>" + QUrl::fromLocalFile(picture).toEncoded() + "</string>";
        text += "</dict></plist>\n";
        QFile file(store);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    static std::unique_ptr<WallpaperSelectionDialog> picker(const QString &chosen)
    {
        return std::make_unique<WallpaperSelectionDialog>(QStringLiteral("IMAGE"), chosen, QStringLiteral("Home"));
    }

    // The grid the dialog shows once the list is in, made at once from the
    // same list by a platform object of the test's own.
    static QList<ShownCard> filled_at_once(const QString &chosen, const QList<platform::WallpaperEntry> &list)
    {
        auto dialog = picker(chosen);
        auto own = std::make_unique<OwnList>();
        own->entries = list;
        dialog->win = std::move(own);
        dialog->_on_catalog_synced(true);
        return shown_cards(*dialog);
    }

    static QList<platform::WallpaperEntry> known_list()
    {
        return platform::platform_class().class_built_in_wallpapers_cache().value_or(QList<platform::WallpaperEntry>{});
    }

    platform::ScopedProfile m_profile{platform::PlatformProfile::mac};
    platform::WallpaperSources m_previous_sources = platform::wallpaper_sources();
    QString m_dir;
    QStringList m_system;
    std::vector<nlohmann::ordered_json> m_items;
};

TEST_F(WallpaperDialogListing, TheGridShowsTheSameCardsOnceTheListArrives)
{
    auto dialog = picker(m_system.at(1));
    EXPECT_TRUE(dialog->thumbnail_cards.isEmpty()) << "the list is scanned off the GUI thread";
    EXPECT_EQ(dialog->wp_grid->count(), 0);
    // A choice made while the list is on its way marks its card.
    dialog->_select_image(m_system.at(4));
    ASSERT_TRUE(wait_for([&] { return !dialog->thumbnail_cards.isEmpty(); }));

    const QList<platform::WallpaperEntry> list = known_list();
    ASSERT_EQ(list.size(), m_system.size()) << "the platform kept the list it scanned";
    const QList<ShownCard> shown = shown_cards(*dialog);
    EXPECT_EQ(shown, filled_at_once(m_system.at(4), list));
    QStringList paths;
    for (const ShownCard &card : shown)
        paths << card.path;
    for (const QString &path : m_system)
        EXPECT_TRUE(paths.contains(path)) << path.toStdString();
    for (const ShownCard &card : shown)
        EXPECT_EQ(card.active, card.path == m_system.at(4)) << card.path.toStdString();
}

// Pixel by pixel, once every card's picture is in.
TEST_F(WallpaperDialogListing, ThePageLooksTheSameOnceTheListArrives)
{
    const auto settled_grab = [](WallpaperSelectionDialog &dialog) {
        ui::dialogs::WallpaperDialogWorkers::instance().wait_until_idle();
        ui::WallpaperThumbQueue::instance().wait_until_idle();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        return dialog.grab().toImage();
    };
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        platform::WindowsIntegration::reset_class_state();
        ui::styles::set_active_theme(QString(theme));
        auto late = picker(m_system.at(2));
        ASSERT_TRUE(wait_for([&] { return !late->thumbnail_cards.isEmpty(); })) << theme.data();
        const QImage late_shot = settled_grab(*late);

        auto at_once = picker(m_system.at(2));
        auto own = std::make_unique<OwnList>();
        own->entries = known_list();
        at_once->win = std::move(own);
        at_once->_on_catalog_synced(true);
        const QImage at_once_shot = settled_grab(*at_once);

        ASSERT_EQ(late_shot.size(), at_once_shot.size()) << theme.data();
        int differing = 0;
        for (int y = 0; y < late_shot.height(); ++y) {
            for (int x = 0; x < late_shot.width(); ++x)
                differing += late_shot.pixel(x, y) != at_once_shot.pixel(x, y);
        }
        EXPECT_EQ(differing, 0) << theme.data();
    }
}

TEST_F(WallpaperDialogListing, AKnownListIsUsedAtOnce)
{
    platform::platform_class().discover_built_in_wallpapers();
    const QList<platform::WallpaperEntry> list = known_list();
    ASSERT_FALSE(list.isEmpty());
    auto dialog = picker(m_system.at(2));
    EXPECT_EQ(shown_cards(*dialog), filled_at_once(m_system.at(2), list)) << "no turn of the event loop needed";
}

// What becomes of a picker whose list arrives after something happened to it.
TEST_F(WallpaperDialogListing, ALateListReachesNoDialogThatMovedOn)
{
    const QList<platform::WallpaperEntry> own_pictures = {{QStringLiteral("Own"), m_system.at(0)}};
    struct Row
    {
        const char *name;
        std::function<void(WallpaperSelectionDialog &)> meanwhile;
        int cards_after;
    };
    const Row rows[] = {
        {"rejected", [](WallpaperSelectionDialog &dialog) { dialog.reject(); }, 0},
        {"accepted", [](WallpaperSelectionDialog &dialog) { dialog.done(QDialog::Accepted); }, 0},
        {"closed", [](WallpaperSelectionDialog &dialog) { dialog.close(); }, 0},
        // A grid filled anew from the dialog's own platform object keeps
        // its pictures when the older fill's list comes in.
        {"filled_again",
         [&](WallpaperSelectionDialog &dialog) {
             auto own = std::make_unique<OwnList>();
             own->entries = own_pictures;
             dialog.win = std::move(own);
             dialog._on_catalog_synced(true);
         },
         1},
    };
    for (const Row &row : rows) {
        platform::WindowsIntegration::reset_class_state();
        auto dialog = picker(m_system.at(0));
        dialog->show();
        row.meanwhile(*dialog);
        ASSERT_TRUE(ui::_wait_for_built_in_wallpaper_scan(10000)) << row.name;
        ASSERT_TRUE(wait_for([] { return platform::platform_class().class_built_in_wallpapers_cache().has_value(); }));
        QCoreApplication::processEvents();
        ui::dialogs::WallpaperDialogWorkers::instance().wait_until_idle();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog->thumbnail_cards.size(), row.cards_after) << row.name;
        EXPECT_EQ(dialog->wp_grid->count(), row.cards_after) << row.name;
    }

    // One destroyed before its list arrives is never reached (the address
    // sanitizer run catches a call into it).
    platform::WindowsIntegration::reset_class_state();
    picker(m_system.at(0)).reset();
    ASSERT_TRUE(ui::_wait_for_built_in_wallpaper_scan(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(picker(m_system.at(0))->thumbnail_cards.size(), known_list().size()) << "a later picker has it at once";
}

TEST_F(WallpaperDialogListing, TheDesktopsOwnPictureJoinsFromAWorker)
{
    const QString desk = QDir(m_dir).filePath(QStringLiteral("desk.png"));
    ASSERT_TRUE(test::filled(64, 36, Qt::darkCyan).save(desk));
    struct Row
    {
        const char *name;
        QString store_names; // the picture the desktop shows
        bool joins;
    };
    const Row rows[] = {
        {"unlisted_picture_joins_first", desk, true},
        {"listed_picture_not_twice", m_system.at(3), false},
        {"no_picture", QString(), false},
    };
    platform::platform_class().discover_built_in_wallpapers();
    const QList<platform::WallpaperEntry> list = known_list();
    for (const Row &row : rows) {
        write_store(row.store_names);
        auto dialog = picker(m_system.at(5));
        ASSERT_EQ(dialog->thumbnail_cards.size(), list.size()) << row.name << ": the known list at once";
        ui::dialogs::WallpaperDialogWorkers::instance().wait_until_idle();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QList<platform::WallpaperEntry> expected = list;
        if (row.joins)
            expected.prepend({QStringLiteral("Windows Desktop"), desk});
        EXPECT_EQ(shown_cards(*dialog), filled_at_once(m_system.at(5), expected)) << row.name;
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
