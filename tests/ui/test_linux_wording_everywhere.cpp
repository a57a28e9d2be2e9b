// Under the linux profile no menu or dialog the program builds speaks of
// the Mac or of Windows: every entry, label, button and title is read as
// the terminology filter leaves it when the window is shown.

#include "core/engine.h"
#include "platform/macos.h"
#include "base/profile.h"
#include "support/canvas_items_fixture.h"
#include "ui/about_dialog.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/dialogs/add_web_folder_dialog.h"
#include "ui/dialogs/dock_settings_dialog.h"
#include "ui/dialogs/installed_apps_dialog.h"
#include "ui/dialogs/new_folder_dialog.h"
#include "ui/dialogs/new_workspace_dialog.h"
#include "ui/dialogs/search_add_dialog.h"
#include "ui/dialogs/system_icon_presence.h"
#include "ui/dialogs/system_icons_dialog.h"
#include "ui/mac_terminology.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>

#include <functional>
#include <memory>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;

namespace {

// "PC" is looked for as a word: it is also part of longer names.
const QRegularExpression kForeignWords(QStringLiteral("⌘|⌥|Finder|macOS|Windows|Explorer|\\bPC\\b"));

void menu_texts(const QMenu *menu, const QString &where, QStringList &out)
{
    for (const QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        out << where + QStringLiteral(": ") + action->text();
        if (action->menu())
            menu_texts(action->menu(), where + QStringLiteral(" > ") + action->text(), out);
    }
}

// What a shown window presents: its title, its labels, buttons and group
// titles, and the entries of the menus it holds.
QStringList window_texts(QWidget *window, const QString &where)
{
    QStringList out{where + QStringLiteral(" title: ") + window->windowTitle()};
    for (const QLabel *label : window->findChildren<QLabel *>())
        out << where + QStringLiteral(" label: ") + label->text();
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>())
        out << where + QStringLiteral(" button: ") + button->text();
    for (const QGroupBox *group : window->findChildren<QGroupBox *>())
        out << where + QStringLiteral(" group: ") + group->title();
    for (const QMenu *menu : window->findChildren<QMenu *>())
        menu_texts(menu, where + QStringLiteral(" menu"), out);
    return out;
}

QStringList foreign(const QStringList &texts)
{
    QStringList found;
    for (const QString &text : texts) {
        if (text.contains(kForeignWords))
            found << text;
    }
    return found;
}

class LinuxWordingEverywhere : public test::CanvasItemsFixture
{
protected:
    // The canvas is made under the default profile; what follows reads
    // the texts as a Linux session shows them.
    ScopedProfile m_linux{PlatformProfile::linux};

    QStringList shown_menu(QMenu *menu, const QString &where)
    {
        ui::_fix_menu(menu);
        QStringList out;
        menu_texts(menu, where, out);
        return out;
    }

    QStringList shown_window(QWidget *window, const QString &where)
    {
        ui::fix_window(window);
        return window_texts(window, where);
    }
};

} // namespace

TEST_F(LinuxWordingEverywhere, MenusSpeakNeitherMacNorWindows)
{
    const DesktopItem file = add_file(QStringLiteral("report.txt"));
    add_folder(QStringLiteral("Projects"));
    m_canvas->load_workspace_icons();
    // With an undo at hand the menu names its key.
    m_canvas->icon_services()._record_rename_undo(file.id, QStringLiteral("report.txt"), QStringLiteral("summary.txt"));

    QStringList texts;
    const std::unique_ptr<QMenu> canvas_menu(m_canvas->context_menu()._build_canvas_context_menu(QPoint(300, 200)));
    texts << shown_menu(canvas_menu.get(), QStringLiteral("canvas"));
    ASSERT_GT(texts.size(), 10);
    for (Icon *icon : m_canvas->_icon_widgets()) {
        const std::unique_ptr<QMenu> icon_menu(icon->_build_context_menu(QPoint(5, 5)));
        texts << shown_menu(icon_menu.get(), QStringLiteral("icon ") + icon->item().name);
    }
    ui::KestruneDock dock(m_db);
    const std::unique_ptr<QMenu> dock_menu(dock._build_dock_context_menu());
    texts << shown_menu(dock_menu.get(), QStringLiteral("dock"));
    const std::unique_ptr<QMenu> backup_menu(dock._build_backup_menu());
    texts << shown_menu(backup_menu.get(), QStringLiteral("dock backup"));

    EXPECT_EQ(foreign(texts), QStringList()) << texts.join(QLatin1Char('\n')).toStdString();
    // The key glyph became the key's name, not nothing.
    EXPECT_TRUE(texts.filter(QStringLiteral("[Ctrl+Z]")).size() == 1) << texts.join(QLatin1Char('\n')).toStdString();
}

TEST_F(LinuxWordingEverywhere, DialogsSpeakNeitherMacNorWindows)
{
    platform::MacIntegration platform_object;
    QList<ui::dialogs::SystemIconEntry> catalogue;
    for (const platform::SystemIconDescriptor &descriptor : platform_object.get_windows_system_icons())
        catalogue.append(ui::dialogs::system_icon_entry(descriptor));

    QWidget *parent = m_canvas.get();
    const std::vector<std::pair<QString, std::function<QWidget *()>>> dialogs = {
        {QStringLiteral("about"), [&] { return new ui::AboutKestruneDialog(parent, m_db.get()); }},
        {QStringLiteral("web shortcut"), [&] { return new ui::dialogs::AddWebFolderDialog(parent); }},
        {QStringLiteral("new folder"), [&] { return new ui::dialogs::NewFolderDialog(parent); }},
        {QStringLiteral("new workspace"), [&] { return new ui::dialogs::NewWorkspaceDialog(parent); }},
        {QStringLiteral("search and add"),
         [&] { return new ui::dialogs::SearchAndAddDialog(m_db, parent, {}, {}); }},
        {QStringLiteral("installed apps"), [&] { return new ui::dialogs::InstalledAppsDialog(parent, {}, {}); }},
        {QStringLiteral("system icons"),
         [&] { return new ui::dialogs::WindowsSystemIconsDialog(parent, {}, {}, catalogue); }},
        {QStringLiteral("settings"), [&] { return new ui::dialogs::DockSettingsDialog(m_db, parent); }},
    };
    for (const auto &[name, make] : dialogs) {
        SCOPED_TRACE(name.toStdString());
        const std::unique_ptr<QWidget> dialog(make());
        const QStringList texts = shown_window(dialog.get(), name);
        EXPECT_GT(texts.size(), 1);
        EXPECT_EQ(foreign(texts), QStringList()) << texts.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace KESTRUNE_TEST_FILE
