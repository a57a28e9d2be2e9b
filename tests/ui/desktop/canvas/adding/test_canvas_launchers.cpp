// A launcher of the Linux desktop (a ".desktop" file) added by any road
// becomes a program under the name its entry gives, pointing at the entry
// itself so that it shows the entry's icon: sent on the command line,
// dropped on the canvas, a fence or a folder window, picked in the add
// dialogs, and imported from the native desktop, which all roads follow.

#include "core/workspace/native_desktop_import.h"
#include "platform/macos.h"
#include "base/profile.h"
#include "support/event_wait.h"
#include "support/prompts/prompt_script.h"
#include "ui/desktop/canvas/canvas_stage.h"
#include "ui/desktop/drops/drop_preparer.h"
#include "ui/dialogs/folder_window/folder_window.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <functional>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::PromptAnswer;
using ui::PromptKind;

// A distinctive opaque colour: finding it in the drawn icon shows that the picture came from the
// file named by the entry and not from a general icon.
const QColor kIconColour(0x12, 0xAB, 0x34);

// What a road made of the launcher: a desktop item or a folder entry.
struct Made
{
    // The defaults describe a failed road. A helper that finds nothing returns them, and the
    // checks on program, name and target then fail without reading an absent item.
    bool program = false;
    QString name;
    QString target;
};

class LauncherRoads : public test::CanvasStage
{
protected:
    void SetUp() override
    {
        CanvasStage::SetUp();
        // The launcher gets a folder to itself, away from the icon file, because the native_import
        // row scans this whole folder and expects exactly one entry.
        const QString folder = m_dir + QStringLiteral("/launchers");
        QDir().mkpath(folder);
        QDir().mkpath(m_dir + QStringLiteral("/icons"));
        const QString icon = m_dir + QStringLiteral("/icons/editor.png");
        QImage picture(48, 48, QImage::Format_ARGB32);
        picture.fill(kIconColour);
        ASSERT_TRUE(picture.save(icon));
        // The file name differs from both names inside the entry, so a road that falls back on the
        // file name cannot pass by accident.
        m_launcher = folder + QStringLiteral("/org.example.TextEditor.desktop");
        // Two names are given so that the choice matters: under the German locale set below,
        // Name[de] must win over the plain Name. Icon holds an absolute path, so no icon theme is
        // involved.
        ASSERT_TRUE(test::writeFile(m_launcher, "[Desktop Entry]\nType=Application\nName=Text Editor\n"
                                                "Name[de]=Texteditor\nIcon=" + icon.toUtf8() + "\nExec=true\n"));
    }

    // The launcher as the workspace's only item, found again.
    Made desktop_item() const
    {
        const QList<DesktopItem> items = m_engine->get_desktop_items(m_workspace);
        EXPECT_EQ(items.size(), 1);
        // EXPECT_EQ does not stop the function, so an empty list has to be caught before the first
        // item is read.
        if (items.isEmpty())
            return {};
        // Desktop items mark a program by the type APP, while folder entries mark it by the
        // extension app, as folder_entry checks. Made hides that difference from the shared test.
        return {items[0].item_type == QLatin1String("APP"), items[0].name, items[0].target_path};
    }

    Made folder_entry(qint64 folder) const
    {
        const QList<core::FileRecord> entries = m_engine->get_files_in_virtual_folder(folder);
        EXPECT_EQ(entries.size(), 1);
        if (entries.isEmpty())
            return {};
        return {entries[0].extension == QLatin1String("app"), entries[0].filename, entries[0].original_path};
    }

    // The id is dereferenced without a check, so this relies on the folder being created.
    qint64 new_folder() const { return *m_engine->create_virtual_folder(m_workspace, QStringLiteral("Apps")).id; }

    // The caller owns the returned data.
    static QMimeData *launcher_drag(const QString &path)
    {
        auto *md = new QMimeData;
        md->setUrls({QUrl::fromLocalFile(path)});
        return md;
    }

    // A drag that enters, moves and drops on `target` at `at`.
    static void drop_on(QWidget &target, const QString &path, const QPoint &at)
    {
        // The events keep only a plain pointer to the data, so it has to live until the drop has
        // been delivered.
        const std::unique_ptr<QMimeData> md(launcher_drag(path));
        const auto actions = Qt::CopyAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, md.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &enter);
        // A refused enter ends this helper before the move and the drop. The assertion leaves only
        // drop_on, not the test that called it.
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(at, actions, md.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &move);
        QDropEvent dropped(QPointF(at), actions, md.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &dropped);
    }

    static void wait_for_reader(QObject &owner)
    {
        // A drop is finished after its event returns, so the result may be read only once the
        // reader has nothing pending. An owner without a reader counts as done. The canvas and the
        // folder window have their own counters and do not use this helper.
        EXPECT_TRUE(test::run_events_until([&owner] {
            const auto *reader = owner.findChild<ui::desktop::DropPreparer *>();
            return !reader || reader->pending() == 0;
        }));
    }

    // Both guards are members, so they are in force before SetUp runs and stay until the test
    // object is destroyed. The profile selects the Linux rules and the locale selects the German
    // name.
    const platform::ScopedProfile m_profile{platform::PlatformProfile::linux};
    const test::ScopedEnv m_locale{"LC_ALL", QByteArray("de_DE.UTF-8")};
    QString m_launcher;
};

// Declared ahead because the two types need each other: a row's function takes a LauncherRoad, and
// LauncherRoad is parameterised by the row.
class LauncherRoad;

// One road: a function that adds the launcher its own way and reports what was stored. The name
// serves both as test name suffix and as printed value.
struct RoadRow
{
    const char *name;
    std::function<Made(LauncherRoad &)> road;
};

// Found by GoogleTest through the argument's namespace; without it a failing row would be printed
// as raw bytes.
void PrintTo(const RoadRow &row, std::ostream *os) { *os << row.name; }

// The row functions are free lambdas and cannot reach protected members, so the using-declarations
// below make the needed ones public.
class LauncherRoad : public LauncherRoads, public ::testing::WithParamInterface<RoadRow>
{
public:
    // The steps of a road, reached from the rows.
    using LauncherRoads::canvas;
    using LauncherRoads::desktop_item;
    using LauncherRoads::drop_on;
    using LauncherRoads::folder_entry;
    using LauncherRoads::m_launcher;
    using LauncherRoads::m_workspace;
    using LauncherRoads::new_folder;
    using LauncherRoads::wait_for_reader;
    using LauncherRoads::m_db;
    using LauncherRoads::m_dir;
    using LauncherRoads::add_fence;
};

TEST_P(LauncherRoad, MakesAProgramNamedAndDrawnByItsEntry)
{
    // The road does the adding and the reading back; everything after it is the same for every
    // row, which is what holds the roads to one result.
    const Made made = GetParam().road(*this);
    EXPECT_TRUE(made.program);
    EXPECT_EQ(made.name, QStringLiteral("Texteditor")) << "the entry's Name= for the locale";
    EXPECT_EQ(made.target, m_launcher);
    // The picture is the entry's Icon=, read from the target.
    const QImage icon = canvas().win()->get_icon_for_file(made.target).pixmap(48, 48).toImage();
    ASSERT_FALSE(icon.isNull());
    // The middle of the 48 by 48 picture, away from edges that scaling or smoothing could touch.
    EXPECT_EQ(icon.pixelColor(24, 24), kIconColour);
}

// Each row takes a fresh fixture. Roads to the desktop end in desktop_item, and roads to a fence
// or folder window end in folder_entry on a folder made for the row.
const RoadRow kRoads[] = {
    {"command_line",
     [](LauncherRoad &t) {
         t.canvas().outside_items().add_sent_item(t.m_workspace, t.m_launcher);
         return t.desktop_item();
     }},
    {"canvas_drop",
     [](LauncherRoad &t) {
         LauncherRoad::drop_on(t.canvas(), t.m_launcher, QPoint(500, 300));
         // The canvas drop is prepared outside the event, so the item is read only when nothing is
         // pending.
         EXPECT_TRUE(test::run_events_until([&t] { return t.canvas().drops()._drop_preparer()->pending() == 0; }));
         return t.desktop_item();
     }},
    {"dock_drop",
     [](LauncherRoad &t) {
         t.canvas().outside_items().add_external_items_to_workspace(t.m_workspace, {t.m_launcher});
         return t.desktop_item();
     }},
    {"single_add",
     [](LauncherRoad &t) {
         t.canvas().outside_items().add_external_item_to_workspace(t.m_workspace, t.m_launcher, true);
         return t.desktop_item();
     }},
    {"add_shortcut_dialog",
     [](LauncherRoad &t) {
         test::PromptScript script;
         // The answer is scripted before the call, because the picker asks for its files while the
         // call is running.
         script->expect(PromptKind::OpenFiles, PromptAnswer::choose({t.m_launcher}));
         t.canvas().pickers()._add_app_shortcut(QPoint(300, 300));
         return t.desktop_item();
     }},
    {"search_and_add_dialog",
     [](LauncherRoad &t) {
         // The search hands over the bare file name and the type FILE. The road must replace both
         // to end as the program Texteditor.
         t.canvas().pickers()._on_search_items_added(
             {{QStringLiteral("org.example.TextEditor.desktop"), t.m_launcher, QStringLiteral("FILE")}});
         return t.desktop_item();
     }},
    {"fence_drop",
     [](LauncherRoad &t) {
         const qint64 folder = t.new_folder();
         auto *fence = t.add_fence(QRect(100, 100, 360, 270), folder);
         // The point is relative to the fence, not the canvas: 180, 150 lies well inside its 360
         // by 270 area.
         LauncherRoad::drop_on(*fence, t.m_launcher, QPoint(180, 150));
         LauncherRoad::wait_for_reader(*fence);
         return t.folder_entry(folder);
     }},
    {"fence_add_dialog",
     [](LauncherRoad &t) {
         const qint64 folder = t.new_folder();
         auto *fence = t.add_fence(QRect(100, 100, 360, 270), folder);
         test::PromptScript script;
         script->expect(PromptKind::OpenFiles, PromptAnswer::choose({t.m_launcher}));
         fence->_add_files();
         return t.folder_entry(folder);
     }},
    {"folder_window_drop",
     [](LauncherRoad &t) {
         const qint64 folder = t.new_folder();
         ui::dialogs::VirtualFolderWindow window(t.m_db, folder, QStringLiteral("Apps"));
         // The window announces its contents through a signal that arrives in the event loop, so
         // the spy is set first and the drop waits for it.
         QSignalSpy loaded(&window, &ui::dialogs::VirtualFolderWindow::loaded);
         EXPECT_TRUE(loaded.wait());
         LauncherRoad::drop_on(window, t.m_launcher, QPoint(100, 100));
         EXPECT_TRUE(test::run_events_until([&window] { return window.pending_drops() == 0; }));
         return t.folder_entry(folder);
     }},
    {"folder_window_add_dialog",
     [](LauncherRoad &t) {
         const qint64 folder = t.new_folder();
         ui::dialogs::VirtualFolderWindow window(t.m_db, folder, QStringLiteral("Apps"));
         QSignalSpy loaded(&window, &ui::dialogs::VirtualFolderWindow::loaded);
         EXPECT_TRUE(loaded.wait());
         test::PromptScript script;
         // The script is created only after loading, just before the dialog that it answers.
         script->expect(PromptKind::OpenFiles, PromptAnswer::choose({t.m_launcher}));
         window._add_file_dialog();
         return t.folder_entry(folder);
     }},
    // The road the others follow: what the import makes of a launcher on
    // the desktop.
    {"native_import",
     [](LauncherRoad &t) {
         // Declared before the scanner, whose callback refers to it, so it outlives the scanner.
         platform::MacIntegration object;
         core::NativeDesktopScanner scanner({}, [&object](const QString &path) { return object.resolve_shortcut(path); });
         const QList<core::NativeDesktopEntry> found =
             scanner.scan_folder(QFileInfo(t.m_launcher).absolutePath()).entries;
         EXPECT_EQ(found.size(), 1);
         for (const core::NativeDesktopEntry &entry : found) {
             // Only an entry that points at the launcher itself counts. If the scan resolved it to
             // something else, the loop falls through to the empty result and the test fails.
             if (entry.target == t.m_launcher)
                 return Made{entry.item_type == QLatin1String("APP"), entry.name, entry.target};
         }
         return Made{};
     }},
};

INSTANTIATE_TEST_SUITE_P(Roads, LauncherRoad, ::testing::ValuesIn(kRoads),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
