// Pictures of the two pickers under two themes, written only when
// KESTRUNE_SHOT_DIR names a folder: the installed-programs picker while it
// loads, with added and available rows and under each feedback colour, and
// the system-icons picker with present entries checked.

#include "base/profile.h"
#include "platform/macos.h"
#include "platform/windows.h"
#include "support/shots.h"
#include "ui/dialogs/add/installed_apps_dialog.h"
#include "ui/dialogs/add/installed_apps_loading.h"
#include "ui/dialogs/add/system_icons_dialog.h"
#include "ui/mac_terminology.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTableView>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::AppPick;
using ui::dialogs::InstalledAppsDialog;
using ui::dialogs::WindowsSystemIconsDialog;

// A rounded square in a colour of its own per target, as a stand-in for
// the system's icons.
QIcon tile_icon(const QString &target)
{
    // The hash modulo five picks the entry, so a given target keeps its colour in each picture of
    // a run, while two different targets may share one.
    static const QColor colours[] = {QColor("#3B82F6"), QColor("#F59E0B"), QColor("#10B981"), QColor("#EF4444"),
                                     QColor("#8B5CF6")};
    QPixmap pixmap(28, 28);
    // A new QPixmap starts with undefined pixels; without this fill the margin and the cut corners
    // around the square could show rubbish.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours[qHash(target) % std::size(colours)]);
    painter.drawRoundedRect(QRectF(2, 2, 24, 24), 6, 6);
    return QIcon(pixmap);
}

// Answers the picker's queries from two public lists, which a test fills before it builds the
// dialog, so no picture depends on what is installed on the machine.
class PickerPlatform final : public platform::MacIntegration
{
public:
    QList<AppPick> apps;
    QList<platform::SystemIconDescriptor> catalogue;

    // The options are ignored: no filtering or sorting happens here, and an empty list stands for
    // a computer without programs.
    QList<platform::ApplicationEntry> get_installed_applications(const platform::InstalledApplicationsOptions &) override
    {
        return apps;
    }
    QList<platform::SystemIconDescriptor> get_windows_system_icons() const override { return catalogue; }
    // The path is only hashed for a colour and never opened, so the targets in the tests need not
    // exist.
    QIcon get_icon_for_file(const QString &path) override { return tile_icon(path); }
};

// A Windows object whose Start Menu scan waits until the picture is taken.
class LoadingWindows final : public platform::WindowsIntegration
{
public:
    // The flag changes under the same mutex the scan waits with, so the wake-up cannot slip in
    // between the scan's check of the flag and its sleep.
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }

protected:
    // Blocks its caller until release(). The predicate covers spurious wake-ups and also lets a
    // scan that starts after release() pass at once. There is no time limit, so the thread that is
    // to call release() must not be the one that runs this.
    QList<platform::ApplicationEntry> scan_start_menu_applications(QHash<QString, QString> *) override
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_released; });
        return {};
    }
    // Reports a finished scan that found nothing; the flag is written unconditionally, so the
    // caller has to pass a valid pointer.
    QList<platform::ApplicationEntry> scan_store_applications(bool *completed) override
    {
        *completed = true;
        return {};
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    // Guarded by m_mutex and only ever goes from false to true, so one object serves one loading
    // phase.
    bool m_released = false;
};

// The parameter is a theme name; it selects the active theme and ends up in the picture's name.
class PickerShots : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override { ui::styles::set_active_theme(QString::fromLatin1(GetParam())); }
    // Runs after the test body's dialog is gone but while m_profile still applies. The order
    // matters: first the loaders get time to finish, then whatever they queued for this thread is
    // delivered, and only then is the theme cleared, so that nothing left over reaches the next
    // test.
    void TearDown() override
    {
        ui::dialogs::wait_for_apps_loaders(10000);
        QCoreApplication::sendPostedEvents();
        ui::styles::set_active_theme(std::nullopt);
    }

    // grab() renders the widget without it having to be shown. The theme is appended to the name,
    // for example installed_apps_grey_mica_dark, so that the runs do not overwrite each other's
    // pictures.
    QImage shot(QWidget &widget, const QString &name)
    {
        const QImage image = widget.grab().toImage();
        test::save_shot(image, name + QLatin1Char('_') + QString::fromLatin1(GetParam()));
        return image;
    }

    // In force from before SetUp() until after TearDown(); a test that needs another platform's
    // rules puts its own ScopedProfile on top.
    platform::ScopedProfile m_profile{platform::PlatformProfile::mac};
};

// One dialog is taken through four states, and each picture builds on the steps before it, so the
// order of the calls is part of the test.
TEST_P(PickerShots, InstalledPrograms)
{
    auto win = std::make_shared<PickerPlatform>();
    // The entries mix bundle paths with one shell: target and one long name that has to fit its
    // column.
    win->apps = {{QStringLiteral("Calculator"), QStringLiteral("/Applications/Calculator.app")},
                 {QStringLiteral("Mail"), QStringLiteral("/Applications/Mail.app")},
                 {QStringLiteral("Notes"), QStringLiteral("/Applications/Notes.app")},
                 {QStringLiteral("Photos"), QStringLiteral("explorer.exe shell:AppsFolder\\Microsoft.Photos!App")},
                 {QStringLiteral("Terminal"), QStringLiteral("/Applications/Utilities/Terminal.app")},
                 {QStringLiteral("Visual Studio Code with a rather long name"),
                  QStringLiteral("/Applications/Visual Studio Code.app/Contents/MacOS/Electron")}};
    // The lower-case target stands for an item already added; it differs from Mail's path in the
    // list only in letter case.
    InstalledAppsDialog dialog(nullptr, {QStringLiteral("/applications/mail.app")}, {}, win);
    dialog.resize(780, 560);
    // Loads the icons by hand instead of waiting for timer ticks, so the pictures show them all.
    // The loop ends because the timer is no longer active once the batches are through.
    while (dialog.icon_timer()->isActive())
        dialog._load_next_icon_batch();
    // Holds at a device pixel ratio of 1; at 2 the grabbed image would measure 1560 by 1120.
    EXPECT_EQ(shot(dialog, QStringLiteral("installed_apps_grey")).size(), QSize(780, 560));
    // No row has been selected by the test yet, so this asks to add nothing and brings up the
    // hint.
    dialog._on_add_selected_clicked();
    shot(dialog, QStringLiteral("installed_apps_hint"));
    // Rows count from zero: in the order of the list above, row 4 is Terminal, which is still
    // available, and row 1, used further down, is Mail, which is already added.
    dialog._on_row_double_clicked(dialog.model->index(4, 0));
    dialog.table->selectRow(4);
    shot(dialog, QStringLiteral("installed_apps_green"));
    dialog._on_row_double_clicked(dialog.model->index(1, 0));
    shot(dialog, QStringLiteral("installed_apps_amber"));
}

// The picker as the Linux desktop shows it: its programs are the desktop
// entries, and its title and filter field are in Linux wording.
TEST_P(PickerShots, InstalledProgramsUnderLinux)
{
    // Declared before the dialog, so it is destroyed after it and the dialog spends its whole life
    // under Linux rules.
    platform::ScopedProfile on_linux{platform::PlatformProfile::linux};
    auto win = std::make_shared<PickerPlatform>();
    win->apps = {{QStringLiteral("Calculator"), QStringLiteral("/usr/share/applications/org.gnome.Calculator.desktop")},
                 {QStringLiteral("Files"), QStringLiteral("/usr/share/applications/org.gnome.Nautilus.desktop")},
                 {QStringLiteral("Firefox ESR"), QStringLiteral("/usr/share/applications/firefox-esr.desktop")},
                 {QStringLiteral("Terminal"), QStringLiteral("/usr/share/applications/org.gnome.Terminal.desktop")},
                 {QStringLiteral("Text Editor"), QStringLiteral("/usr/share/applications/org.gnome.TextEditor.desktop")}};
    InstalledAppsDialog dialog(nullptr, {QStringLiteral("/usr/share/applications/firefox-esr.desktop")}, {}, win);
    dialog.resize(780, 560);
    while (dialog.icon_timer()->isActive())
        dialog._load_next_icon_batch();
    // The title and the placeholder are read only after this call, so the checks below cover the
    // wording it leaves behind.
    ui::fix_window(&dialog);
    const QLineEdit *filter = dialog.findChild<QLineEdit *>();
    // Stops the test here rather than dereferencing null in the next check.
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->placeholderText(), QStringLiteral("Filter programs by name (e.g. Firefox, Files, Terminal, Text Editor)..."));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Installed Programs on This Computer"));
    shot(dialog, QStringLiteral("installed_apps_linux"));
}

TEST_P(PickerShots, InstalledProgramsLoading)
{
    platform::ScopedProfile windows{platform::PlatformProfile::windows};
    auto win = std::make_shared<LoadingWindows>();
    InstalledAppsDialog dialog(nullptr, {}, {}, win);
    dialog.resize(780, 560);
    ASSERT_EQ(dialog.feedback_lbl->text(), "Loading installed applications...");
    shot(dialog, QStringLiteral("installed_apps_loading"));
    // Has to come after the picture, or the loading state could be gone, and before the body ends,
    // because TearDown() waits for the loaders.
    win->release();
}

TEST_P(PickerShots, SystemIcons)
{
    auto win = std::make_shared<PickerPlatform>();
    // The entries are those of the plain MacIntegration, while their icons still come from
    // tile_icon().
    win->catalogue = platform::MacIntegration().get_windows_system_icons();
    WindowsSystemIconsDialog dialog(nullptr, {QStringLiteral("mac:trash"), QStringLiteral("mac:computer")}, {}, win);
    dialog.resize(540, 560);
    EXPECT_EQ(shot(dialog, QStringLiteral("system_icons")).size(), QSize(540, 560));
}

// Each of the four tests runs once per theme, which makes eight runs.
INSTANTIATE_TEST_SUITE_P(Themes, PickerShots, ::testing::Values("liquid_glass", "mica_dark"));

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
