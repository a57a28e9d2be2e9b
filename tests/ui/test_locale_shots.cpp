// The settings window, the dock and its menu, the workspace button's menu,
// the canvas menu, the import review, the virtual folder window, the
// wallpaper window and Add Website in German, the longest of the
// Latin-script translations, and in Arabic, written right to left and laid
// out so, under two themes. Pictures are written when KESTRUNE_SHOT_DIR names
// a folder; either way every translated one-line text of the settings
// window and of the other windows has to fit the room its widget has, and
// the menus have to show translated texts.

#include "core/net/wallpaper_guards.h"
#include "core/sharing/backup.h"
#include "core/text/i18n.h"
#include "core/text/platform_wording.h"
#include "core/wallpaper/wallpaper_sync.h"
#include "core/web/web_icons.h"
#include "support/dock_buttons.h"
#include "support/prompts/dialog_driver.h"
#include "support/event_wait.h"
#include "support/net/http_test_server.h"
#include "support/shots.h"
#include "support/test_pictures.h"
#include "ui/dialogs/add/add_web_folder_dialog.h"
#include "ui/dialogs/folder_window/folder_window.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_stage.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_workers.h"
#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"
#include "ui/thumbs/wallpaper_thumb_queue.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/session/desktop_session.h"
#include "base/profile.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/dialogs/sharing/sharing_dialogs.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/language_direction.h"
#include "ui/mac_terminology.h"
#include "ui/modal_runner.h"

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QTreeView>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QtMath>

#include <algorithm>
#include <functional>
#include <string>
#include <tuple>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::KestruneDock;

// Each case runs once per language and theme pair. SetUp puts both in force before the case builds
// its windows, and the static helpers open submenus, lay a menu chain out as one picture and look
// for entries left in English. The free functions further down decide whether a text fits, so the
// window cases share one measure.
class LocaleShots : public test::DockStage, public ::testing::WithParamInterface<std::tuple<const char *, const char *>>
{
protected:
    void SetUp() override
    {
        test::DockStage::SetUp();
        set(QStringLiteral("dock_theme"), theme());
        // A language that cannot be set ends the set-up here, and googletest then skips the case's
        // body: no picture or check can pass under the name of a language that was not loaded.
        ASSERT_TRUE(core::get_i18n()->set_language(language(), false));
        // As the program does at its start.
        ui::follow_language_direction(core::get_i18n());
        // Widgets take their direction from the application unless told otherwise, so the
        // isRightToLeft() checks in the cases rest on this value.
        ASSERT_EQ(QGuiApplication::layoutDirection(),
                  language() == u"ar" ? Qt::RightToLeft : Qt::LeftToRight);
    }

    void TearDown() override
    {
        // The translator is shared by the whole process and outlives the fixture. Without this the
        // next test would start in German or Arabic. googletest runs TearDown even after a failed
        // SetUp.
        core::get_i18n()->set_language(QStringLiteral("en"), false);
        test::DockStage::TearDown();
    }

    QString language() const { return QString::fromLatin1(std::get<0>(GetParam())); }
    QString theme() const { return QString::fromLatin1(std::get<1>(GetParam())); }

    QString shot_name(const QString &what) const
    {
        // For "de", "dock" and "mica_dark" this gives locale_de_dock_mica_dark. All three go in
        // with one arg() call, so a percent sign in one of them is not taken for another
        // placeholder.
        return QStringLiteral("locale_%1_%2_%3").arg(language(), what, theme());
    }

    // The window with the menus beside each other below it, each submenu
    // level with its entry in the menu before.
    static QImage compose(QWidget *above, const QList<QMenu *> &menus)
    {
        // One top-left corner per menu, in the order of `menus`; the painting loop reads both
        // lists with the same index.
        QList<QPoint> at;
        QPoint next(8, (above ? above->height() : 0) + 4);
        // The height starts at zero and grows only with the menus, so at least one menu has to be
        // given for a picture to come out.
        QSize size(above ? above->width() + 16 : 0, 0);
        for (QMenu *menu : menus) {
            at << next;
            size = size.expandedTo(QSize(next.x() + menu->width() + 8, next.y() + menu->height() + 8));
            // The active entry is the one open_submenu() chose last. A chain therefore has to be
            // composed before another submenu of the same menu is opened.
            QAction *active = menu->activeAction();
            // A menu at (8, 104), 200 wide, whose active entry lies 60 px down puts the next one
            // at (202, 164): 6 px over its edge and level with the entry. Without an active entry
            // the tops line up.
            next = QPoint(next.x() + menu->width() - 6, next.y() + (active ? menu->actionGeometry(active).y() : 0));
        }
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the translucent parts of a menu blend with
        // whatever is below them, so the ground is filled first.
        image.fill(QColor(QStringLiteral("#2B3A55")));
        QPainter painter(&image);
        if (above)
            painter.drawPixmap(8, 0, above->grab());
        // Painted in chain order, so that each submenu lies over the edge of the menu it came
        // from.
        for (qsizetype i = 0; i < menus.size(); ++i)
            painter.drawPixmap(at[i], menus[i]->grab());
        return image;
    }

    // Opens the submenu of `entry`, the `index`-th entry with a submenu.
    static QMenu *open_submenu(QMenu *menu, int index)
    {
        int seen = 0;
        for (QAction *action : menu->actions()) {
            // Entries without a submenu are passed over before the count goes up. With a plain
            // entry, then A and B with submenus, index 1 skips the plain one, counts A as 0 and
            // takes B.
            if (!action->menu() || seen++ != index)
                continue;
            // Making the entry active is what brings its submenu up, so `menu` has to be on screen
            // already. The submenu appears from the event loop, hence the wait.
            menu->setActiveAction(action);
            QMenu *sub = action->menu();
            if (!test::run_events_until([&] { return sub->isVisible(); }, 10000))
                return nullptr;
            return sub;
        }
        // Null means too few submenus here, or above that the submenu did not appear within ten
        // seconds; callers assert on it before using the result.
        return nullptr;
    }

    // The entries that still read as the English texts they translate.
    static QStringList english_entries(const QList<QMenu *> &menus, const QStringList &english)
    {
        QStringList found;
        for (QMenu *menu : menus) {
            for (QAction *action : menu->actions()) {
                // The whole entry is compared, with only the spaces around it taken off: an entry
                // that carries a glyph or a key name beside the English words does not count as a
                // match.
                if (english.contains(action->text().trimmed()))
                    found << action->text();
            }
        }
        return found;
    }
};

// Favicon fetching off for a case: the windows ask for the icons of their
// web links, and a test never reaches out.
class NoFaviconFetching
{
public:
    NoFaviconFetching() { core::set_favicon_fetching_enabled(false); }
    ~NoFaviconFetching() { core::set_favicon_fetching_enabled(m_was_on); }

private:
    // Member initialisers run before the constructor's body, so this holds the state from before
    // the switch-off, and guards inside each other restore correctly.
    bool m_was_on = core::is_favicon_fetching_enabled();
};

// The current language's texts as the program shows them (after the
// platform's wording pass), line by line.
QStringList translated_texts(const QString &code)
{
    QFile file(core::get_locales_dir() + u'/' + code + QStringLiteral(".json"));
    // An unreadable file gives an empty list, and against an empty list cut_texts() reports
    // nothing. SettingsWindowPages asserts that the list has entries.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStringList texts;
    // A std::function, because the lambda has to call itself by name. Objects are walked to any
    // depth, strings are collected, and other values are passed over: {"a": {"b": "x\ny"}} yields
    // "x" and "y".
    std::function<void(const nlohmann::json &)> walk = [&](const nlohmann::json &node) {
        for (const auto &[name, value] : node.items()) {
            if (value.is_object())
                walk(value);
            else if (value.is_string())
                texts << core::platform_wording(QString::fromStdString(value.get<std::string>())).split(u'\n');
        }
    };
    // Malformed JSON throws here, which fails the case instead of passing as a language without
    // texts.
    walk(nlohmann::json::parse(bytes.constBegin(), bytes.constEnd()));
    // A blank line between two paragraphs leaves an empty piece after the split. With those gone,
    // a list that is not empty does hold text to look for.
    texts.removeAll(QString());
    return texts;
}

// Whether a widget shows one of the translations (the fixed English texts
// of the window are not this file's to fit).
bool shows_translation(QString text, const QStringList &translations)
{
    // In a button's text a single ampersand marks the shortcut key and a doubled one is drawn as a
    // plain "&". Folding the pair lets "A && B" match the translation "A & B".
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    // Containing is enough, so a glyph or a value around the translation does not hide it. Pieces
    // under three characters are left out, as they would turn up inside unrelated texts.
    return std::any_of(translations.begin(), translations.end(),
                       [&](const QString &translation) { return translation.size() >= 3 && text.contains(translation); });
}

// How much of a widget's width its parents leave in view: a text that
// widens its row past the window is cut there, not in its own widget.
int width_in_view(QWidget *widget, QWidget *window)
{
    // Both edges are kept in the window's coordinates and only ever move inwards. A widget from
    // 700 to 900 in a parent that ends at 800 comes out as 100 px in view.
    int left = widget->mapTo(window, QPoint(0, 0)).x();
    int right = left + widget->width();
    for (QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        // mapTo() needs the window to be an ancestor of the widget asked, which the window is not
        // of itself; its own left edge is simply 0.
        const int at = parent == window ? 0 : parent->mapTo(window, QPoint(0, 0)).x();
        left = std::max(left, at);
        right = std::min(right, at + parent->width());
        if (parent == window)
            break;
    }
    // A widget wholly outside a parent ends with its right edge before its left one; that counts
    // as nothing in view, not as a negative width.
    return std::max(0, right - left);
}

// The width a label that does not wrap needs for its text: plain text its
// first line, rich text its widest line as the label lays it out.
int needed_width(const QLabel &label)
{
    // Under AutoText the label itself guesses from the text whether it is rich. The same guess is
    // made here, or markup would be measured as if its tags were drawn.
    const bool rich = label.textFormat() == Qt::RichText
        || (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich)
        return label.fontMetrics().horizontalAdvance(label.text().split(u'\n').first());
    QTextDocument document;
    document.setDefaultFont(label.font());
    // A text document has a margin of its own by default, which would be added to the width and
    // make fitting labels look cut.
    document.setDocumentMargin(0);
    document.setHtml(label.text());
    // No text width is set on the document, so lines break only where the markup says so. Rounding
    // up makes 120.2 px need 121.
    return qCeil(document.idealWidth());
}

// Translated one-line texts that do not fit: cut at their widget's edge,
// squeezed under their own size, or pushed out of the window.
QStringList cut_texts(QWidget *window, const QStringList &translations)
{
    // Three passes: labels and buttons cut by a parent's edge, then labels too narrow for their
    // text, then buttons below their size hint. One widget can be reported by more than one pass.
    QStringList cut;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const auto *label = qobject_cast<QLabel *>(widget);
        const auto *button = qobject_cast<QAbstractButton *>(widget);
        const QString text = label ? label->text() : button ? button->text() : QString();
        // isVisibleTo() leaves out what is hidden inside the window, such as the pages not picked,
        // so each page or tab has to be brought up before its texts are checked. Widgets that are
        // neither label nor button have an empty text and drop out.
        if (!widget->isVisibleTo(window) || text.isEmpty() || !shows_translation(text, translations))
            continue;
        const int in_view = width_in_view(widget, window);
        if (in_view < widget->width())
            cut << QStringLiteral("%1 pushed out of the window (%2 px of %3 in view)")
                       .arg(text)
                       .arg(in_view)
                       .arg(widget->width());
    }
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // A wrapping label answers a narrow width with more lines, and a label showing a picture
        // draws no text, so neither can be judged by one line's width.
        if (!label->isVisibleTo(window) || label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull()
            || !shows_translation(label->text(), translations))
            continue;
        const int needed = needed_width(*label);
        if (needed > label->contentsRect().width())
            cut << QStringLiteral("label %1 (%2 px in %3)")
                       .arg(label->text())
                       .arg(needed)
                       .arg(label->contentsRect().width());
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty()
            || !shows_translation(button->text(), translations))
            continue;
        // The size hint covers the icon and the style's padding as well as the text, so a button
        // narrower than its hint has given up some of the room its text counts on.
        if (button->sizeHint().width() > button->width())
            cut << QStringLiteral("button %1 (%2 px in %3)")
                       .arg(button->text())
                       .arg(button->sizeHint().width())
                       .arg(button->width());
    }
    return cut;
}

// At the size the window opens at and at its smallest width.
TEST_P(LocaleShots, SettingsWindowPages)
{
    ui::dialogs::DockSettingsDialog dialog(m_db, &dock());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Without buttons the loop below would visit no page and the case would pass with nothing
    // checked.
    ASSERT_FALSE(dialog._nav_buttons.isEmpty());
    const QStringList translations = translated_texts(language());
    ASSERT_FALSE(translations.isEmpty());
    QStringList cut;
    for (const QSize size : {QSize(980, 680), QSize(dialog.minimumWidth(), 680)}) {
        // Set after showing: the small offscreen screen would squeeze it.
        dialog.resize(size);
        for (auto it = dialog._nav_buttons.cbegin(); it != dialog._nav_buttons.cend(); ++it) {
            it.value()->click();
            // The page just picked gets its layout from the event loop; measured straight after
            // the click, its widgets could still have their old widths.
            test::run_events_for(50);
            // The picture's name does not carry the width, so a shot at the second size would
            // overwrite the first.
            if (size.width() == 980)
                test::save_shot(dialog.grab().toImage(), shot_name(QStringLiteral("settings_") + it.key()));
            // The page and the text go in together, so a "%1" within a translated text stays as it
            // is.
            for (const QString &text : cut_texts(&dialog, translations))
                cut << QStringLiteral("%1 px wide, %2: %3").arg(size.width()).arg(it.key(), text);
        }
    }
    // Each line names its width and page, so only the same finding repeated on one page is folded.
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    dialog.hide();
}

TEST_P(LocaleShots, DockMenu)
{
    KestruneDock &d = dock();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    QMenu *menu = d._build_dock_context_menu();
    menu->popup(d.mapToGlobal(QPoint(40, 52)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // The second submenu: the dock's settings, down to the theme list.
    QMenu *settings = open_submenu(menu, 1);
    ASSERT_NE(settings, nullptr);
    QMenu *themes = open_submenu(settings, 0);
    ASSERT_NE(themes, nullptr);
    test::run_events_for(200);
    // This picture has to come before the backup submenu is opened: that changes the menu's active
    // entry, by which compose() places the chain.
    test::save_shot(compose(&d, {menu, settings, themes}), shot_name(QStringLiteral("dock_menu")));
    QMenu *backup = open_submenu(menu, 0);
    ASSERT_NE(backup, nullptr);
    test::run_events_for(200);
    test::save_shot(compose(&d, {menu, backup}), shot_name(QStringLiteral("dock_menu_backup")));

    // Only the entries' texts are read, so the settings menu can be checked although another
    // submenu has been opened since.
    EXPECT_EQ(english_entries({menu, settings, backup},
                              {QStringLiteral("Dock settings"), QStringLiteral("Workspaces & Backup"),
                               QStringLiteral("Icon-Only Mode"), QStringLiteral("Auto-Hide Dock"),
                               QStringLiteral("Kestrune Settings…"), QStringLiteral("About Kestrune..."),
                               QStringLiteral("Import Workspaces (.kestrune)...")}),
              QStringList());
    menu->close();
    delete menu;
}

TEST_P(LocaleShots, WorkspaceButtonMenu)
{
    KestruneDock &d = dock();
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ui::DockWorkspaceButton *work = test::workspace_button(d, QStringLiteral("Work"));
    ASSERT_NE(work, nullptr);
    QMenu *menu = work->_build_context_menu();
    menu->popup(d.mapToGlobal(QPoint(40, 52)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    test::run_events_for(200);
    test::save_shot(compose(&d, {menu}), shot_name(QStringLiteral("workspace_menu")));
    EXPECT_EQ(menu->isRightToLeft(), language() == u"ar");
    // The red Delete icon at the end its row reads from.
    QAction *remove = menu->actions().last();
    const QRect row = menu->actionGeometry(remove);
    const QImage picture = menu->grab(row).toImage();
    // The full width stands for "no red found", as a pixel's x is always below it.
    int red_left = picture.width();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            // Strong red with little green and blue: (239, 68, 68) counts, while white or grey
            // text fails on its green and blue.
            if (qRed(pixel) > 200 && qGreen(pixel) < 90 && qBlue(pixel) < 90)
                red_left = std::min(red_left, x);
        }
    ASSERT_LT(red_left, picture.width()) << "the Delete icon is drawn";
    // In a row 240 px wide the first red pixel has to lie past 180 in Arabic and before 60 in
    // German. As it is the leftmost one, the Arabic check also keeps all red out of the first
    // three quarters.
    if (language() == u"ar")
        EXPECT_GT(red_left, picture.width() * 3 / 4);
    else
        EXPECT_LT(red_left, picture.width() / 4);
    menu->close();
    delete menu;
}

TEST_P(LocaleShots, ImportReview)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    core::WorkspaceDiff fresh;
    fresh.ws_uuid = QStringLiteral("n");
    fresh.status = QStringLiteral("NEW");
    fresh.incoming_name = QStringLiteral("Work");
    fresh.resolved_name = QStringLiteral("Work (2)");
    // A long path, a name of one endless word and one whose direction marks
    // would turn the row around it: each row shows its whole text.
    const std::string deep = "/home/user/Documents/Projects/2026/Quarterly planning/Reports and figures/summary-v3.pdf";
    // In the third name U+2069 closes a direction isolate and U+202E turns what follows around, so
    // a row that let them act would show "fdp.exe" as "exe.pdf". How the rows look is only in the
    // picture; the case itself checks the direction.
    fresh.to_add = nlohmann::ordered_json::array(
        {nlohmann::ordered_json{{"name", "Plain"}, {"target_path", deep}, {"item_type", "FILE"}},
         nlohmann::ordered_json{{"name", "\u0645\u0644\u0641"}, {"target_path", "/b.txt"}, {"item_type", "FILE"}},
         nlohmann::ordered_json{{"name", "\u2069\u202Efdp.exe"}, {"target_path", "/c.pdf"}, {"item_type", "FILE"}},
         nlohmann::ordered_json{{"name", "Invoice" + std::string(60, 'X')}, {"target_path", "/d.txt"}, {"item_type", "FILE"}}});
    core::WorkspaceDiff existing;
    existing.ws_uuid = QStringLiteral("e");
    existing.status = QStringLiteral("EXISTING");
    existing.incoming_name = existing.resolved_name = QStringLiteral("Mine");
    existing.local_ws_id = 1;
    existing.to_remove = nlohmann::ordered_json::array(
        {nlohmann::ordered_json{{"id", 41}, {"name", "Kept"}, {"target_path", deep}}});
    ui::dialogs::ImportWorkspaceDialog dialog({fresh, existing},
                                              QStringLiteral("Kestrune-Workspaces-2026-12-31-shared-by-Sam.kestrune"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    test::run_events_for(100);
    test::save_shot(dialog.grab().toImage(), shot_name(QStringLiteral("import_review")));
    EXPECT_EQ(dialog.isRightToLeft(), language() == u"ar");
}

TEST_P(LocaleShots, ExportWindow)
{
    ui::dialogs::ExportWorkspacesDialog dialog(m_engine->list_workspaces(), std::nullopt);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    test::run_events_for(100);
    test::save_shot(dialog.grab().toImage(), shot_name(QStringLiteral("export_window")));
    EXPECT_EQ(dialog.isRightToLeft(), language() == u"ar");
}

// The save dialog of the dock's export, moved to a deep folder that holds
// a workspace file: its folder box's long path, its type box and its
// details, once the folder's rows are in with their types.
TEST_P(LocaleShots, ExportFileDialog)
{
    const QString deep = m_dir + QStringLiteral("/Projects 2026/Quarterly planning/Shared with the design team/Workspaces");
    ASSERT_TRUE(QDir().mkpath(deep));
    // The exported file is the folder's only entry, which the timer below relies on when it waits
    // for exactly one row.
    ASSERT_TRUE(core::BackupManager(m_db).export_workspaces_kestrune(deep + QStringLiteral("/Work.kestrune"),
                                                                   QList<qint64>{m_work}));
    // The dialogs that go through the modal runner are accepted at once. The file dialog is found
    // by the timer instead.
    const ui::dialogs::ScopedModalRunner chooser(test::driving([](QDialog &dialog) { dialog.accept(); }));
    bool moved = false;
    bool shot = false;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The first tick that finds the dialog only changes its folder; later ticks wait until the
        // new folder has been read.
        if (!moved) {
            moved = true;
            dialog->setDirectory(deep);
            return;
        }
        auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        const QModelIndex root = tree ? tree->rootIndex() : QModelIndex();
        // Rows arrive before their details: column 2 is the file type, and while it is empty the
        // picture would show a half-filled list. A dialog without Qt's own tree view never gets
        // past this, and the timer goes on looking.
        if (!tree || !tree->isVisible() || tree->model()->rowCount(root) != 1
            || tree->model()->index(0, 2, root).data().toString().isEmpty())
            return;
        // Stopped before events are processed, or a due tick would run this handler again from
        // inside itself and take and reject a second time.
        look.stop();
        QCoreApplication::processEvents();
        test::save_shot(dialog->grab().toImage(), shot_name(QStringLiteral("file_dialog")));
        shot = true;
        dialog->reject();
    });
    // The export call does not return while the file dialog is open, so the timer has to be
    // running before it; its ticks are delivered by the dialog's own event loop.
    look.start();
    dock()._export_workspaces_kestrune(QList<qint64>{m_work});
    EXPECT_TRUE(shot) << "the dialog came up and read its folder";
}

TEST_P(LocaleShots, CanvasMenu)
{
    for (const core::Workspace &ws : m_engine->list_workspaces()) {
        set(QStringLiteral("ws_seeded_%1").arg(*ws.id), QStringLiteral("true"));
        // A flat colour for every workspace, so the canvas needs no wallpaper picture.
        m_engine->update_workspace_wallpaper(*ws.id, QStringLiteral("color"), QStringLiteral("#202020"));
    }
    const auto canvas = ui::desktop::DesktopSession::build_canvas(m_db);
    canvas->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
    QMenu *menu = canvas->context_menu()._build_canvas_context_menu(QPoint(300, 200));
    menu->popup(canvas->mapToGlobal(QPoint(300, 200)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QMenu *add = open_submenu(menu, 0);
    ASSERT_NE(add, nullptr);
    test::run_events_for(200);
    test::save_shot(compose(nullptr, {menu, add}), shot_name(QStringLiteral("canvas_menu")));
    // Opened only after the first picture is saved, since both submenus hang on the same menu and
    // only one entry can be active.
    QMenu *sort = open_submenu(menu, 1);
    ASSERT_NE(sort, nullptr);
    test::run_events_for(200);
    test::save_shot(compose(nullptr, {menu, sort}), shot_name(QStringLiteral("canvas_menu_sort")));

    EXPECT_EQ(english_entries({menu, add, sort},
                              {QStringLiteral("Add"), QStringLiteral("Sort by"), QStringLiteral("Desktop Theme"),
                               QStringLiteral("New Virtual folder"), QStringLiteral("Add shortcut"),
                               QStringLiteral("Date modified"), QStringLiteral("Show Native Desktop")}),
              QStringList());
    menu->close();
    delete menu;
}

// The dock alone: its bar's translated tips and the fixed English of its
// desktop button.
TEST_P(LocaleShots, Dock)
{
    KestruneDock &d = dock();
    // As the program's wording filter leaves a window it shows.
    ui::fix_window(&d);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ASSERT_TRUE(test::run_posted_events());
    // No text is compared in this case: it asks that the dock comes up and its posted events run,
    // and leaves the rest to the picture.
    test::save_shot(d.grab().toImage(), shot_name(QStringLiteral("dock")));
}

TEST_P(LocaleShots, VirtualFolderWindow)
{
    // Declared outside the block that holds the window, so fetching is switched back on only after
    // the window is gone.
    const NoFaviconFetching no_fetching;
    const qint64 folder = *m_engine->create_virtual_folder(m_work, QStringLiteral("Reading")).id;
    const QString file = m_dir + QStringLiteral("/Quarterly report.pdf");
    test::writeFile(file, QByteArray(1536, 'x'));
    m_engine->link_path_to_virtual_folder(folder, file);
    m_engine->link_url_to_virtual_folder(folder, QStringLiteral("https://www.example.com/"), QStringLiteral("Example"));
    {
        ui::dialogs::VirtualFolderWindow window(m_db, folder, QStringLiteral("Reading"));
        // Connected before the event loop runs again, so a load that finishes quickly is not
        // missed.
        QSignalSpy loaded(&window, &ui::dialogs::VirtualFolderWindow::loaded);
        ASSERT_TRUE(loaded.wait()) << "the first load arrives";
        QSignalSpy checked(&window, &ui::dialogs::VirtualFolderWindow::entries_checked);
        // With no checks pending there may be no further signal, and waiting for one would run
        // into the timeout; the spy is made first so that a signal during the wait is counted.
        ASSERT_TRUE(!window.checks_pending() || checked.wait(10000)) << "the targets' checks arrive";
        // As the program's wording filter leaves a window it shows.
        ui::fix_window(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The offscreen screen is smaller than the window: shown at its own size.
        window.resize(860, 580);
        window.switch_view_mode(QStringLiteral("DETAILS"), false);
        ASSERT_TRUE(test::run_posted_events());
        test::save_shot(window.grab().toImage(), shot_name(QStringLiteral("folder_window")));
        EXPECT_EQ(window.isRightToLeft(), language() == u"ar");
        EXPECT_EQ(cut_texts(&window, translated_texts(language())), QStringList());
    }
}

TEST_P(LocaleShots, WallpaperWindow)
{
    test::HttpTestServer server;
    // The content addresses point at the local server while this object lives. It is made after
    // the server and so destroyed before it, and the addresses never name a server that is gone.
    core::ScopedContentServerAddresses addresses{{server.base_url() + "/_kz_cdn", server.base_url() + "/_kz_cdn/w"}};
    QList<platform::WallpaperEntry> pictures;
    const QColor colours[] = {QColor("#3B82F6"), QColor("#F97316"), QColor("#10B981"), QColor("#A855F7")};
    for (int i = 0; i < 4; ++i) {
        const QString path = m_dir + QStringLiteral("/kestrune_shot%1.png").arg(i);
        ASSERT_TRUE(test::filled(640, 360, colours[i]).save(path));
        pictures.append({QStringLiteral("Kestrune Shot %1").arg(i), path});
    }
    {
        ui::dialogs::WallpaperSelectionDialog dialog(QStringLiteral("IMAGE"), pictures[1].second, QStringLiteral("Work"));
        auto listed = std::make_unique<test::OwnPictureList>();
        listed->entries = pictures;
        // The list of four pictures replaces the dialog's own before the catalogue is reported as
        // synced, so what the dialog then lists comes from the test's folder.
        dialog.win = std::move(listed);
        dialog._on_catalog_synced(true);
        ui::fix_window(&dialog);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Waits for the background work first and runs the posted events last, so that results
        // handed over to the window's thread have arrived before a picture is taken.
        const auto settle = [] {
            ui::dialogs::WallpaperDialogWorkers::instance().wait_until_idle();
            ui::WallpaperThumbQueue::instance().wait_until_idle();
            test::run_posted_events();
        };
        settle();
        test::save_shot(dialog.grab().toImage(), shot_name(QStringLiteral("wallpaper_pictures")));
        EXPECT_EQ(dialog.isRightToLeft(), language() == u"ar");
        QStringList cut = cut_texts(&dialog, translated_texts(language()));
        dialog._switch_to_color_tab();
        settle();
        test::save_shot(dialog.grab().toImage(), shot_name(QStringLiteral("wallpaper_colors")));
        // Checked once per tab, because cut_texts() skips what is hidden and would see only the
        // tab in front.
        cut << cut_texts(&dialog, translated_texts(language()));
        EXPECT_EQ(cut, QStringList());
        dialog.close();
    }
    // These services are shared by the process and can still be busy after the dialog is
    // destroyed. They are drained while the server and the redirected addresses still exist.
    ui::dialogs::WallpaperDialogWorkers::instance().wait_until_idle();
    ui::WallpaperThumbQueue::instance().wait_until_idle();
    core::WallpaperCatalogSyncService::instance().wait_until_idle();
    test::run_posted_events();
}

TEST_P(LocaleShots, AddWebsite)
{
    const NoFaviconFetching no_fetching;
    {
        ui::dialogs::AddWebFolderDialog dialog;
        ui::fix_window(&dialog);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_TRUE(test::run_posted_events());
        test::save_shot(dialog.grab().toImage(), shot_name(QStringLiteral("add_website")));
        EXPECT_EQ(dialog.isRightToLeft(), language() == u"ar");
        EXPECT_EQ(cut_texts(&dialog, translated_texts(language())), QStringList());
    }
}

// Two languages by two themes: every case above runs four times.
INSTANTIATE_TEST_SUITE_P(LanguagesAndThemes, LocaleShots,
                         ::testing::Combine(::testing::Values("de", "ar"),
                                            ::testing::Values("liquid_glass", "mica_dark")),
                         [](const auto &info) {
                             // Gives names such as de_mica_dark. googletest accepts only letters,
                             // digits and underscores here, so a language code with a hyphen would
                             // need it replaced.
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param);
                         });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
