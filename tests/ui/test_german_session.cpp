// A German session on the Linux desktop: every text these windows take from
// the translations reads in German as the user sees it, after both Linux
// wording passes (the translation's and the one a window gets when it is
// shown) and with an ampersand shown as itself. A key missing from
// the German file, a widget given its English default where the call asks
// for the key, a text set again later in English, a mnemonic that eats an
// ampersand or a wording pass that turns German words into English ones
// each leave one row reading otherwise. The windows' other texts are fixed
// English (the README names them) and are not this file's.

#include "base/profile.h"
#include "core/text/i18n.h"
#include "support/prompts/prompt_script.h"
#include "support/worlds/folder_window_world.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/dialogs/add/add_web_folder_dialog.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_stage.h"
#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"
#include "ui/mac_terminology.h"
#include "ui/widgets/smooth_button.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <functional>
#include <memory>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::PromptAnswer;
using ui::PromptKind;

// A button's text as it is drawn: "&&" is an ampersand, a lone "&" marks
// the mnemonic and is not drawn.
QString drawn(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

// The texts of a choice box's own buttons, without their roles.
QStringList choice_texts(const ui::AskedPrompt &prompt)
{
    QStringList out;
    for (const QString &choice : prompt.choices)
        out << choice.section(u'|', 0, 0);
    return out;
}

// The texts a window shows in its labels (markup and all) and its title.
QStringList label_texts(QWidget &window)
{
    QStringList out{window.windowTitle()};
    for (const QLabel *label : window.findChildren<QLabel *>())
        out << label->text();
    return out;
}

class GermanSession : public test::WallpaperDialogStage
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(core::get_i18n()->set_language(QStringLiteral("de"), false));
        ui::desktop::set_canvas_screens(m_screen);
        m_fetching_was_on = core::is_favicon_fetching_enabled();
        core::set_favicon_fetching_enabled(false);
        const QString dir = QFileInfo(test::makeTempDir(QStringLiteral("german-session"))).canonicalFilePath();
        m_db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
        core::VirtualEngine engine(m_db);
        m_folder = *engine.create_virtual_folder(*engine.create_workspace(QStringLiteral("Reading")).id,
                                                 QStringLiteral("Reading")).id;
        m_site = engine.link_url_to_virtual_folder(m_folder, QStringLiteral("https://example.com/"),
                                                   QStringLiteral("Example")).value_or(0);
        m_gone = dir + QStringLiteral("/Alt.txt");
        test::writeFile(m_gone, "x");
        engine.link_path_to_virtual_folder(m_folder, m_gone, std::nullopt);
        QFile::remove(m_gone);
    }

    void TearDown() override
    {
        m_folder_window.reset();
        m_wallpaper.reset();
        m_add_website.reset();
        m_dock.reset();
        core::set_favicon_fetching_enabled(m_fetching_was_on);
        ui::desktop::set_canvas_screens(nullptr);
        core::get_i18n()->set_language(QStringLiteral("en"), false);
        test::WallpaperDialogStage::TearDown();
    }

    ui::dialogs::VirtualFolderWindow &folder_window()
    {
        if (!m_folder_window) {
            m_folder_window = std::make_unique<ui::dialogs::VirtualFolderWindow>(
                m_db, m_folder, QStringLiteral("Reading"), nullptr, std::make_unique<test::RecordingPlatform>(&m_log));
            QSignalSpy loaded(m_folder_window.get(), &ui::dialogs::VirtualFolderWindow::loaded);
            EXPECT_TRUE(loaded.wait()) << "the first load arrives";
            // The targets' checks end before the window may go.
            QSignalSpy checked(m_folder_window.get(), &ui::dialogs::VirtualFolderWindow::entries_checked);
            EXPECT_TRUE(!m_folder_window->checks_pending() || checked.wait(10000)) << "the targets' checks arrive";
            ui::fix_window(m_folder_window.get());
        }
        return *m_folder_window;
    }

    // The prompt the folder window asks while `ask` runs, answered `kind`
    // by cancelling.
    ui::AskedPrompt folder_prompt(PromptKind kind, const std::function<void(ui::dialogs::VirtualFolderWindow &)> &ask)
    {
        ui::dialogs::VirtualFolderWindow &window = folder_window();
        test::PromptScript script;
        script->expect(kind, PromptAnswer::cancel());
        ask(window);
        return script->asked().value(0);
    }

    ui::AskedPrompt rename_box()
    {
        return folder_prompt(PromptKind::Text, [this](auto &window) { window._rename_item(m_site, QStringLiteral("Example")); });
    }

    ui::AskedPrompt missing_box()
    {
        return folder_prompt(PromptKind::Choice, [this](auto &window) { window._launch_item(m_gone); });
    }

    ui::dialogs::WallpaperSelectionDialog &wallpaper()
    {
        if (!m_wallpaper) {
            m_wallpaper = std::make_unique<ui::dialogs::WallpaperSelectionDialog>();
            ui::fix_window(m_wallpaper.get());
        }
        return *m_wallpaper;
    }

    ui::dialogs::AddWebFolderDialog &add_website()
    {
        if (!m_add_website) {
            m_add_website = std::make_unique<ui::dialogs::AddWebFolderDialog>();
            ui::fix_window(m_add_website.get());
        }
        return *m_add_website;
    }

    ui::KestruneDock &dock()
    {
        if (!m_dock) {
            m_dock = std::make_unique<ui::KestruneDock>(m_db);
            ui::fix_window(m_dock.get());
        }
        return *m_dock;
    }

    QString m_gone;

private:
    const platform::ScopedProfile m_linux{platform::PlatformProfile::linux};
    std::shared_ptr<test::DockScreen> m_screen = std::make_shared<test::DockScreen>();
    std::shared_ptr<core::DatabaseManager> m_db;
    qint64 m_folder = 0;
    qint64 m_site = 0;
    QStringList m_log;
    bool m_fetching_was_on = true;
    std::unique_ptr<ui::dialogs::VirtualFolderWindow> m_folder_window;
    std::unique_ptr<ui::dialogs::WallpaperSelectionDialog> m_wallpaper;
    std::unique_ptr<ui::dialogs::AddWebFolderDialog> m_add_website;
    std::unique_ptr<ui::KestruneDock> m_dock;
};

TEST_F(GermanSession, TranslatedTextsReadInGerman)
{
    struct Row
    {
        const char *where;
        QString german;
        // What the place shows; the row holds when the German text is
        // among it.
        std::function<QStringList()> shown;
    };
    const auto button = [](const QAbstractButton *b) { return QStringList{drawn(b->text())}; };
    const Row rows[] = {
        {"folder window: rename box title", QStringLiteral("Website-Verknüpfung umbenennen"),
         [&] { return QStringList{rename_box().title}; }},
        {"folder window: rename box label", QStringLiteral("Neuen Namen eingeben:"),
         [&] { return QStringList{rename_box().text}; }},
        {"folder window: missing-item box title", QStringLiteral("Element fehlt"),
         [&] { return QStringList{missing_box().title}; }},
        {"folder window: missing-item box text",
         QStringLiteral("Alt.txt wurde auf dem Datenträger nicht gefunden:\n\n") + m_gone,
         [&] { return QStringList{missing_box().text}; }},
        {"folder window: missing-item box, locate", QStringLiteral("Suchen…"),
         [&] { return choice_texts(missing_box()); }},
        {"folder window: missing-item box, remove", QStringLiteral("Symbol entfernen"),
         [&] { return choice_texts(missing_box()); }},
        {"wallpaper window: title", QStringLiteral("Einstellungen — Personalisierung > Hintergrund"),
         [&] { return QStringList{wallpaper().windowTitle()}; }},
        {"wallpaper window: refresh", QStringLiteral("Aktualisieren"), [&] { return button(wallpaper().btn_refresh_gallery); }},
        {"wallpaper window: refresh tip", QStringLiteral("Auf dem Server nach neuen oder geänderten Hintergrundbildern suchen"),
         [&] { return QStringList{wallpaper().btn_refresh_gallery->toolTip()}; }},
        {"wallpaper window: refresh after a sync", QStringLiteral("Aktualisieren"),
         [&] {
             wallpaper()._on_catalog_synced(false);
             return button(wallpaper().btn_refresh_gallery);
         }},
        {"wallpaper window: pictures tab", QStringLiteral("🖼️ Bilder & Designs"), [&] { return button(wallpaper().btn_tab_images); }},
        {"wallpaper window: colours tab", QStringLiteral("🎨 Einfarbig"), [&] { return button(wallpaper().btn_tab_colors); }},
        {"wallpaper window: browse", QStringLiteral("📁 Fotos auf dem Computer durchsuchen..."),
         [&] { return button(wallpaper().btn_browse_img); }},
        {"wallpaper window: custom colour", QStringLiteral("🌈 Eigene Farbe wählen..."),
         [&] { return button(wallpaper().btn_custom_color); }},
        {"wallpaper window: cancel", QStringLiteral("Abbrechen"), [&] { return button(wallpaper().btn_cancel); }},
        {"wallpaper window: save and apply", QStringLiteral("Speichern & Anwenden"), [&] { return button(wallpaper().btn_apply); }},
        {"add website: title", QStringLiteral("Website / Web-Ordner hinzufügen"),
         [&] { return QStringList{add_website().windowTitle()}; }},
        {"add website: heading", QStringLiteral("<b>Website / Web-Ordner hinzufügen</b>"),
         [&] { return label_texts(add_website()); }},
        {"add website: description",
         QStringLiteral("Suchen Sie beliebte Websites oder geben Sie eine beliebige Adresse ein (z. B. youtube.com, "
                        "https://github.com). Kestrune lädt automatisch das offizielle Symbol der Website."),
         [&] { return label_texts(add_website()); }},
        {"dock: native desktop button tip",
         QStringLiteral("Zwischen nativem Desktop und virtuellem Arbeitsbereich wechseln (Esc)"),
         [&] { return QStringList{dock().btn_native()->toolTip()}; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.where);
        const QStringList shown = row.shown();
        EXPECT_TRUE(shown.contains(row.german)) << shown.join(u'\n').toStdString();
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
