// Under the linux profile no menu or dialog the program builds speaks of
// the Mac or of Windows: every entry, label, button and title is read as
// the terminology filter leaves it when the window is shown.

#include "core/engine/engine.h"
#include "platform/macos.h"
#include "base/profile.h"
#include "support/worlds/canvas_items_fixture.h"
#include "ui/about/about_dialog.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/dialogs/add/add_web_folder_dialog.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/dialogs/add/installed_apps_dialog.h"
#include "ui/dialogs/add/new_folder_dialog.h"
#include "ui/dialogs/workspace/new_workspace_dialog.h"
#include "ui/dialogs/index/search_add_dialog.h"
#include "ui/dialogs/add/system_icon_presence.h"
#include "ui/dialogs/add/system_icons_dialog.h"
#include "ui/desktop/fence/fence.h"
#include "ui/about/legal_viewer.h"
#include "ui/mac_terminology.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QTimer>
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

// "PC" is looked for as a word: it is also part of longer names. The window
// glyph stands for Windows, the example programs are Windows ones, a
// backslash path is no path here, and a computer is not capitalised in the
// middle of a sentence.
const QRegularExpression kForeignWords(QStringLiteral(
    "⌘|⌥|Finder|macOS|Windows|Explorer|\\bPC\\b|\U0001FA9F|Notepad|Chrome|assets\\\\legal|from Your computer"));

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
    for (const QLineEdit *field : window->findChildren<QLineEdit *>())
        out << where + QStringLiteral(" field: ") + field->placeholderText();
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->toolTip().isEmpty())
            out << where + QStringLiteral(" tip: ") + widget->toolTip();
    }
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

    // The entries of the popup menu `open` shows, as the pass leaves them
    // when it shows; the menu is closed again.
    static QStringList shown_popup(const std::function<void()> &open, const QString &where)
    {
        QStringList out;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !out.isEmpty())
                return;
            ui::_fix_menu(menu);
            menu_texts(menu, where, out);
            menu->close();
        });
        poll.start();
        open();
        return out;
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

    const core::VirtualFolder made = engine().create_virtual_folder(m_workspace, QStringLiteral("Fenced"));
    engine().set_virtual_folder_fence_state(*made.id, true, 360, 270);
    const DesktopItem fenced = engine().add_desktop_item(m_workspace, QStringLiteral("VIRTUAL_FOLDER"), made.name,
                                                         QStringLiteral("virtual://%1").arg(*made.id), 600, 80);
    ui::desktop::DesktopFenceWidget *fence = m_canvas->fences().create(fenced, *engine().get_virtual_folder(*made.id));
    ASSERT_NE(fence, nullptr);
    fence->show();
    const QStringList fence_texts =
        shown_popup([fence] { fence->_show_fence_context_menu(QPoint(60, 12)); }, QStringLiteral("fence"));
    EXPECT_TRUE(fence_texts.contains(QStringLiteral("fence: \U0001F4C1 Collapse back to Folder")))
        << fence_texts.join(QLatin1Char('\n')).toStdString();
    texts << fence_texts;

    EXPECT_EQ(foreign(texts), QStringList()) << texts.join(QLatin1Char('\n')).toStdString();
    // The key glyph became the key's name, not nothing.
    EXPECT_TRUE(texts.filter(QStringLiteral("[Ctrl+Z]")).size() == 1) << texts.join(QLatin1Char('\n')).toStdString();
}

// Texts set after the window was shown are in Linux wording too: the theme
// line follows the theme picked.
TEST_F(LinuxWordingEverywhere, TheThemeLineOfAThemePickedLater)
{
    ui::dialogs::DockSettingsDialog dialog(m_db, m_canvas.get());
    ui::fix_window(&dialog);
    dialog._on_theme_card_clicked(QStringLiteral("mica_dark"));
    EXPECT_EQ(dialog.lbl_active_theme_desc->text(), QStringLiteral("Mica Dark \u00B7 Neutral dark grey"));
    dialog.reject();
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
        {QStringLiteral("notices"), [&] { return new ui::ThirdPartyLicensesDialog(parent); }},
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
