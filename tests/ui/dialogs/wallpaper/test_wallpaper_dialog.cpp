// The background picker: its life cycle, the painted monitor, the selection
// and its marks, and handing the choice over at once or after a fetch from
// a loopback content server.

#include "core/net/wallpaper_guards.h"
#include "core/wallpaper/wallpaper_sync.h"
#include "core/wallpaper/wallpaper_tiers.h"
#include "support/event_wait.h"
#include "support/net/http_test_server.h"
#include "support/prompts/prompt_script.h"
#include "support/test_env.h"
#include "support/test_pictures.h"
#include "base/profile.h"
#include "platform/native/command_runner.h"
#include "platform/windows.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_widgets.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_workers.h"
#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"
#include "ui/styles/palette.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_stage.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHash>
#include <QMouseEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>

#include <QThread>

#include <algorithm>
#include <memory>
#include <mutex>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::WallpaperCardView;
using ui::dialogs::WallpaperDialogWorkers;
using ui::dialogs::WallpaperSelectionDialog;
using ui::dialogs::wallpaper_dlg::ColorSwatchButton;
using ui::dialogs::wallpaper_dlg::DesktopMonitorPreview;
using ui::dialogs::wallpaper_dlg::PRESET_COLORS;
using ui::dialogs::wallpaper_dlg::WallpaperThumbnailCard;

// Creates the parent folders first, since opening a file for writing does not make them. A failed
// open is reported with EXPECT, so the test goes on. The returned path is absolute, in the form
// that the path comparisons in the tests expect.
QString write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // The local QFile closes when it goes out of scope here, which flushes the bytes before the
    // caller can use the path.
    return QFileInfo(path).absoluteFilePath();
}

// The bytes form no picture. The tests using this care about the length alone, or about the path
// of the file.
QByteArray bytes_of_size(qint64 size)
{
    return QByteArray(size, 'x');
}

// Every picker in these tests talks to its own loopback server, never to
// the public one.
class WallpaperDialogTest : public test::WallpaperDialogStage
{
protected:
    // GoogleTest builds a new fixture object for each test, so every test gets its own folder and
    // no file carries over between tests.
    QString m_dir = test::makeTempDir(QStringLiteral("wallpaper-dialog"));
};

// ---- life cycle --------------------------------------------------------------

TEST_F(WallpaperDialogTest, OpensWithItsDefaultsAndSeventeenSwatches)
{
    WallpaperSelectionDialog dialog;
    EXPECT_EQ(dialog.selected_type, QStringLiteral("COLOR"));
    EXPECT_EQ(dialog.selected_value, QStringLiteral("#0D0F18"));
    EXPECT_EQ(dialog.workspace_name, QStringLiteral("Workspace"));
    EXPECT_EQ(dialog.size(), QSize(760, 640));
    EXPECT_EQ(dialog.minimumSize(), QSize(600, 460));
    EXPECT_FALSE(dialog.is_closing());

    // ASSERT rather than EXPECT, because the lines below index up to swatch 16 and would read past
    // the end of a shorter list.
    ASSERT_EQ(dialog.swatch_buttons.size(), 17);
    EXPECT_EQ(dialog.swatch_buttons[0], dialog.btn_accent);
    // Swatch 0 is the accent button, so preset i sits at swatch i + 1: preset 0 at swatch 1,
    // preset 15 at swatch 16.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(dialog.swatch_buttons[i + 1]->color_hex, QString::fromLatin1(PRESET_COLORS[i].color)) << i;
    // The default colour is the first preset, and only it is marked.
    EXPECT_TRUE(dialog.swatch_buttons[1]->is_active());
    // The count starts after the accent button, whose colour is read from the system and is not
    // part of the preset table.
    EXPECT_EQ(std::count_if(dialog.swatch_buttons.begin() + 1, dialog.swatch_buttons.end(),
                            [](const ColorSwatchButton *s) { return s->is_active(); }),
              1);
    // The picture page shows first, whatever the wallpaper is.
    EXPECT_EQ(dialog.content_stack->currentIndex(), 0);
    EXPECT_TRUE(dialog.btn_tab_images->isChecked());
    EXPECT_FALSE(dialog.btn_tab_colors->isChecked());
    EXPECT_TRUE(dialog.rad_current->isChecked());
    EXPECT_EQ(dialog.cmb_tier->currentData().toString(), QStringLiteral("auto"));
}

TEST_F(WallpaperDialogTest, KeepsTheValuesPassedInExactly)
{
    // The values differ in letter case on purpose: "Lake.PNG" and "#1e3a8a" must come back
    // unchanged, so matching may ignore case but must not rewrite what is stored.
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("IMAGE"), QStringLiteral("builtin://kestrune_lake.jpg")},
        {QStringLiteral("IMAGE"), QStringLiteral("/pictures/Lake.PNG")},
        {QStringLiteral("COLOR"), QStringLiteral("#1e3a8a")},
    };
    for (const auto &[type, value] : rows) {
        WallpaperSelectionDialog dialog(type, value, QStringLiteral("Home"));
        EXPECT_EQ(dialog.selected_type, type);
        EXPECT_EQ(dialog.selected_value, value);
        // A stored colour in lower case still marks its preset; a picture
        // marks no swatch.
        const bool royal_blue = dialog.swatch_buttons[7]->is_active();
        // One check serves both kinds of row. Swatch 7 is preset 6, as the accent takes index 0,
        // and it must be marked for the colour row and unmarked for the two picture rows.
        EXPECT_EQ(royal_blue, type == QLatin1String("COLOR")) << value.toStdString();
    }
}

// Counts the style changes each widget of a window receives.
class StyleChangeCounter : public QObject
{
public:
    // QHash::value gives 0 for an object that was never counted and adds no entry, so widgets that
    // got no style change need no special case.
    int count_of(const QObject *object) const { return m_counts.value(object); }

protected:
    // Installed on the application object, this filter sees events before their receivers do.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++m_counts[watched];
        // Returning false lets each event travel on to its widget. Returning true would swallow
        // the event and change the very styling being counted.
        return false;
    }

private:
    // The pointers serve as keys only and are not dereferenced, so an object destroyed during the
    // run does no harm here.
    QHash<const QObject *, int> m_counts;
};

// Every sheet is in place before the first show, so showing styles each
// widget once: a sheet written into the shown dialog restyles its widgets
// a second time and lays the whole dialog out again. Under a recolouring
// theme every sheet the dialog wrote is replaced by its recoloured copy.
class WallpaperDialogStyling : public WallpaperDialogTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(WallpaperDialogStyling, ShowingStylesEachWidgetOnce)
{
    // The theme is set before the dialog is built, because the sheets are written during
    // construction and have to be the recoloured ones from the start.
    ui::styles::set_active_theme(QString::fromLatin1(GetParam()));
    WallpaperSelectionDialog dialog(QStringLiteral("COLOR"), QStringLiteral("#1E3A8A"), QStringLiteral("Home"));
    StyleChangeCounter counter;
    // Installed after construction and before show(), so the style changes made while building the
    // dialog stay out of the count.
    QCoreApplication::instance()->installEventFilter(&counter);
    dialog.show();
    // The workers' answers can touch widgets too. Waiting for them and then running the event loop
    // brings any late restyling into the count.
    WallpaperDialogWorkers::instance().wait_until_idle();
    // Several passes, because handling one posted event can post another that the same pass may
    // not reach.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    // Taken off before the checks and before close(), so the count covers the showing and the
    // workers' answers only.
    QCoreApplication::instance()->removeEventFilter(&counter);
    QList<QWidget *> widgets = dialog.findChildren<QWidget *>();
    // findChildren returns descendants only, so the dialog itself is added by hand.
    widgets.prepend(&dialog);
    for (const QWidget *widget : std::as_const(widgets))
        EXPECT_LE(counter.count_of(widget), 1) << widget->metaObject()->className() << " "
                                               << widget->objectName().toStdString();
    // The active theme is shared by the whole process. It is reset after the dialog has closed, so
    // the reset cannot restyle a dialog that is still showing.
    dialog.close();
    ui::styles::set_active_theme(std::nullopt);
}

// The parameter doubles as the test's name, which GoogleTest limits to letters, digits and
// underscores. A new theme identifier has to keep to those characters.
INSTANTIATE_TEST_SUITE_P(Themes, WallpaperDialogStyling, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

// ---- the accent colour ---------------------------------------------------------

// Answers `defaults` with a scripted accent, leaves every other tool
// missing, and notes the thread of each run.
class AccentRunner final : public platform::native::CommandRunnerApi
{
public:
    explicit AccentRunner(QByteArray answer) : m_answer(std::move(answer)) {}

    platform::native::CommandResult run(const QString &program, const QStringList &,
                                        std::chrono::milliseconds) override
    {
        // Other programs get an empty result and return before anything is noted, so threads()
        // lists the runs of `defaults` alone.
        if (program != QLatin1String("/usr/bin/defaults"))
            return {};
        // run() is called on worker threads while the test reads the list from its own, so both
        // sides take the same mutex.
        const std::lock_guard lock(m_mutex);
        m_threads.append(QThread::currentThread());
        return {true, 0, m_answer, {}};
    }
    QList<QThread *> threads() const
    {
        // The list is copied under the lock, and the caller can go through its copy after the lock
        // is released.
        const std::lock_guard lock(m_mutex);
        return m_threads;
    }

private:
    const QByteArray m_answer;
    // Mutable so that the const reader threads() can lock it.
    mutable std::mutex m_mutex;
    QList<QThread *> m_threads;
};

// One system answer and what the page must make of it. The accent is expected in upper case,
// whatever the case of the chosen colour.
struct AccentRow
{
    const char *name;
    QByteArray defaults_answer;
    QString chosen_colour;
    QString accent;
    // The mark expected once the worker's answer has arrived and before any click: true only where
    // the chosen colour equals the accent, ignoring case.
    bool accent_marked;
};

// GoogleTest finds this overload by argument type and prints the short name in failure messages,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const AccentRow &row, std::ostream *os)
{
    *os << row.name;
}

class WallpaperDialogAccent : public WallpaperDialogTest, public ::testing::WithParamInterface<AccentRow>
{
};

// Under the Mac profile the accent takes a run of `defaults`, which is never
// made on the GUI thread: the page opens with the last colour read and takes
// the worker's answer, marked when it is the chosen colour, and the next
// picker opens with that answer at once.
TEST_P(WallpaperDialogAccent, IsReadOnAWorkerAndShownWhenItArrives)
{
    const AccentRow &row = GetParam();
    // Held for the whole test, so both dialogs below and their workers run under the Mac profile.
    // The former profile returns when this goes out of scope.
    const platform::ScopedProfile profile(platform::PlatformProfile::mac);
    // The test keeps its own reference, because it reads the noted threads after both dialogs are
    // gone.
    const auto runner = std::make_shared<AccentRunner>(row.defaults_answer);
    platform::native::set_command_runner_api(runner);
    {
        WallpaperSelectionDialog dialog(QStringLiteral("COLOR"), row.chosen_colour, QStringLiteral("Home"));
        dialog.show();
        // Waiting for the worker is not enough by itself: its answer reaches the widgets through
        // the event loop, which the next step runs until the button shows the expected colour.
        WallpaperDialogWorkers::instance().wait_until_idle();
        ASSERT_TRUE(test::run_events_until([&] { return dialog.btn_accent->color_hex == row.accent; }))
            << dialog.btn_accent->color_hex.toStdString();
        // The list is checked again after the answer: taking in the new colour must neither add
        // nor drop a swatch, and btn_accent must still be the button in slot 0.
        ASSERT_EQ(dialog.swatch_buttons.size(), 17);
        EXPECT_EQ(dialog.swatch_buttons[0], dialog.btn_accent);
        EXPECT_EQ(dialog.btn_accent->is_active(), row.accent_marked);
        EXPECT_EQ(dialog.btn_accent->size(), QSize(44, 44));
        // The caption is looked up by its full text among all labels, so it has to name the same
        // colour as the button.
        const auto labels = dialog.findChildren<QLabel *>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const QLabel *label) {
            return label->text() == QStringLiteral("<b>Windows System Accent</b> (%1)").arg(row.accent);
        }));
        dialog._switch_to_color_tab();
        // Most rows open with the preset #0D0F18 marked, so this click has to move the mark. In
        // the purple row the accent is marked already and the click must leave it so.
        dialog.btn_accent->click();
        EXPECT_EQ(dialog.selected_value, row.accent);
        EXPECT_TRUE(dialog.btn_accent->is_active());
        // This count includes the accent button, so exactly one mark means that the preset marked
        // at opening was cleared.
        EXPECT_EQ(std::count_if(dialog.swatch_buttons.begin(), dialog.swatch_buttons.end(),
                                [](const ColorSwatchButton *s) { return s->is_active(); }),
                  1);
        dialog.close();
    }
    {
        // No event runs between building this dialog and reading its button, so the colour can
        // only be the remembered one and not a new answer.
        WallpaperSelectionDialog next(QStringLiteral("COLOR"), row.chosen_colour, QStringLiteral("Home"));
        EXPECT_EQ(next.btn_accent->color_hex, row.accent) << "the last reading, before any worker answers";
        // The second dialog starts a reading of its own. It has to end inside this block, before
        // the scripted runner is taken out below.
        WallpaperDialogWorkers::instance().wait_until_idle();
        QCoreApplication::processEvents();
    }
    const QList<QThread *> threads = runner->threads();
    // One run for each of the two dialogs, although the second was never shown.
    EXPECT_EQ(threads.size(), 2);
    EXPECT_FALSE(threads.contains(QThread::currentThread()));
    // The runner is set for the whole process, so the scripted one is removed before the next row
    // or test begins.
    platform::native::set_command_runner_api(nullptr);
    // processEvents does not deliver deleteLater requests made outside a running event loop, so
    // they are flushed by hand and nothing is left for the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The answers cover a trailing newline, a bare number, a negative number and no output at all.
// With no output the accent stays #007AFF. In the purple row the chosen colour is in lower case,
// to show that the mark ignores case.
INSTANTIATE_TEST_SUITE_P(
    Rows, WallpaperDialogAccent,
    ::testing::Values(AccentRow{"red", "0\n", QStringLiteral("#0D0F18"), QStringLiteral("#FF5257"), false},
                      AccentRow{"purple_chosen", "5", QStringLiteral("#a550a7"), QStringLiteral("#A550A7"), true},
                      AccentRow{"graphite", "-1", QStringLiteral("#0D0F18"), QStringLiteral("#8E8E93"), false},
                      AccentRow{"no_answer_keeps_blue", "", QStringLiteral("#0D0F18"), QStringLiteral("#007AFF"),
                                false}),
    [](const auto &info) { return std::string(info.param.name); });

// Holds one way of ending the dialog as a callable, so that a button click, a key press and a
// close request all run through the same checks.
struct FinishRow
{
    const char *name;
    std::function<void(WallpaperSelectionDialog &)> finish;
};

void PrintTo(const FinishRow &row, std::ostream *os)
{
    *os << row.name;
}

class WallpaperDialogFinish : public WallpaperDialogTest, public ::testing::WithParamInterface<FinishRow>
{
};

TEST_P(WallpaperDialogFinish, EndsOnceAndStopsListeningToSyncs)
{
    WallpaperSelectionDialog dialog;
    dialog.show();
    // The spy is connected before the dialog ends, so it would also catch a second `finished`
    // signal sent while closing.
    QSignalSpy finished(&dialog, &QDialog::finished);
    // A forced sync under way: its answer would bring the button back.
    dialog.btn_refresh_gallery->setEnabled(false);
    // The button is put into its syncing state by hand and no sync is started. A handler still
    // connected would enable it and set its text to "Refresh", which the checks below would
    // notice.
    dialog.btn_refresh_gallery->setText(QStringLiteral("Syncing..."));

    GetParam().finish(dialog);

    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(dialog.is_closing());
    // Emitting the signal directly plays the end of a sync. Waiting for the service and running
    // events afterwards also lets queued deliveries arrive before the button is checked.
    Q_EMIT core::get_wallpaper_catalog_events()->catalog_synced(true);
    core::WallpaperCatalogSyncService::instance().wait_until_idle();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.btn_refresh_gallery->text(), QStringLiteral("Syncing...")) << "a late sync changes nothing";
    EXPECT_FALSE(dialog.btn_refresh_gallery->isEnabled());
    // Releasing again finds nothing to release and changes nothing.
    dialog._cleanup_catalog_signals();
    EXPECT_TRUE(dialog.is_closing());
    EXPECT_EQ(finished.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WallpaperDialogFinish,
    ::testing::Values(FinishRow{"cancel", [](WallpaperSelectionDialog &d) { d.btn_cancel->click(); }},
                      FinishRow{"escape",
                                [](WallpaperSelectionDialog &d) {
                                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                                    // sendEvent delivers the event before it returns, which is why
                                    // the event can live on the stack. The key takes the dialog's
                                    // own Escape handling instead of a direct call to reject().
                                    QCoreApplication::sendEvent(&d, &press);
                                }},
                      FinishRow{"close_button", [](WallpaperSelectionDialog &d) { d.close(); }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WallpaperDialogTest, ASyncWhileOpenBringsTheRefreshButtonBack)
{
    WallpaperSelectionDialog dialog;
    // The next two checks run before any event is processed, so they show what the handler does
    // itself, not what an answer does.
    dialog._on_refresh_gallery();
    EXPECT_FALSE(dialog.btn_refresh_gallery->isEnabled());
    EXPECT_EQ(dialog.btn_refresh_gallery->text(), QStringLiteral("Syncing..."));
    // The server holds no catalogue: the forced sync answers false, and
    // that restores the button all the same.
    ASSERT_TRUE(test::run_events_until([&] { return dialog.btn_refresh_gallery->isEnabled(); }));
    EXPECT_EQ(dialog.btn_refresh_gallery->text(), QStringLiteral("Refresh"));
}

// ---- the painted monitor -------------------------------------------------------

QColor screen_pixel(DesktopMonitorPreview &preview)
{
    // grab() paints the widget into a pixmap, so the preview need not be shown. The point (125,
    // 70) lies in the middle of the painted screen. Image coordinates are device pixels, so they
    // match widget coordinates at a pixel ratio of 1.
    return preview.grab().toImage().pixelColor(125, 70);
}

TEST_F(WallpaperDialogTest, MonitorShowsTheColourExactlyUnderEveryTheme)
{
    struct Row
    {
        const char *type;
        const char *value;
        const char *shown;
    };
    // An empty or unreadable colour and a missing picture all fall back to the default #0d0f18.
    // The expected values are in lower case because QColor::name() writes them that way.
    const Row rows[] = {
        {"COLOR", "#123456", "#123456"},
        {"COLOR", "#FFFFFF", "#ffffff"},
        {"COLOR", "", "#0d0f18"},
        {"COLOR", "not a colour", "#0d0f18"},
        {"image", "#123456", "#123456"}, // another letter case is a colour
        {"IMAGE", "/nowhere/kestrune_missing.jpg", "#0d0f18"},
    };
    // Themes may recolour the program's own colours, but the monitor has to show the chosen colour
    // unchanged, so each row is painted under both.
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        for (const Row &row : rows) {
            DesktopMonitorPreview preview;
            preview.set_wallpaper(QString::fromLatin1(row.type), QString::fromLatin1(row.value));
            EXPECT_EQ(screen_pixel(preview).name(), QString::fromLatin1(row.shown))
                << row.type << " " << row.value << " under " << theme.data();
            // No event has run since set_wallpaper, so the missing picture must already have been
            // given up by then, with no load left pending.
            EXPECT_TRUE(preview.cached_pixmap().isNull());
            EXPECT_FALSE(preview.is_loading());
        }
    }
}

TEST_F(WallpaperDialogTest, MonitorCropsAPictureToCoverItsScreen)
{
    // Red strips at both ends of a very wide picture: covering the screen
    // cuts them away and leaves green from edge to edge.
    QImage wide(1200, 200, QImage::Format_RGB32);
    // To cover 232×126 the 1200×200 picture is scaled by 126 / 200 = 0.63 to 756×126. A centred
    // crop cuts 262 px from each side, while a red strip is only 200 × 0.63 = 126 px wide, so no
    // red may remain.
    wide.fill(Qt::green);
    for (int y = 0; y < 200; ++y) {
        for (int i = 0; i < 200; ++i) {
            wide.setPixelColor(i, y, Qt::red);
            wide.setPixelColor(1199 - i, y, Qt::red);
        }
    }
    const QString file = m_dir + QStringLiteral("/wide.png");
    ASSERT_TRUE(wide.save(file));

    DesktopMonitorPreview preview;
    // Connected before the picture is set, so an early answer cannot be missed.
    QSignalSpy ready(&preview, &DesktopMonitorPreview::picture_ready);
    preview.set_wallpaper(QStringLiteral("IMAGE"), file);
    EXPECT_TRUE(preview.cached_pixmap().isNull()) << "decoded on a worker, not here";
    // wait() runs the event loop, which the worker's answer needs to arrive, and gives up after
    // ten seconds.
    ASSERT_TRUE(ready.wait(10000));
    ASSERT_FALSE(preview.cached_pixmap().isNull());
    // Compared in device-independent pixels, because on a high-density screen the pixmap itself
    // can hold more pixels than that.
    EXPECT_EQ(preview.cached_pixmap().deviceIndependentSize().toSize(), QSize(232, 126));
    const QImage shot = preview.grab().toImage();
    // Samples near the left edge, in the middle and near the right edge. Limits are used instead
    // of an exact colour, which leaves room for smoothing in the scaled picture.
    for (const QPoint at : {QPoint(10, 70), QPoint(125, 70), QPoint(239, 70)}) {
        const QColor c = shot.pixelColor(at);
        EXPECT_GT(c.green(), 200) << at.x();
        EXPECT_LT(c.red(), 60) << at.x();
    }
    // A colour drops the picture at once.
    preview.set_wallpaper(QStringLiteral("COLOR"), QStringLiteral("#224466"));
    EXPECT_TRUE(preview.cached_pixmap().isNull());
    EXPECT_EQ(screen_pixel(preview).name(), QStringLiteral("#224466"));
}

TEST_F(WallpaperDialogTest, AnOlderChoicesPictureIsDropped)
{
    const QString file = m_dir + QStringLiteral("/lake.png");
    ASSERT_TRUE(test::filled(400, 300, Qt::blue).save(file));
    DesktopMonitorPreview preview;
    // The two choices follow each other with no event between them, so the picture's answer cannot
    // have been delivered when the colour replaces it.
    preview.set_wallpaper(QStringLiteral("IMAGE"), file);
    preview.set_wallpaper(QStringLiteral("COLOR"), QStringLiteral("#224466"));
    // Without this wait the test could pass just because the decoding had not ended. The picture
    // has to be ready and delivered, and still be ignored.
    ui::WallpaperThumbQueue::instance().wait_until_idle();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(preview.cached_pixmap().isNull());
    EXPECT_EQ(screen_pixel(preview).name(), QStringLiteral("#224466"));
}

// ---- swatches ----------------------------------------------------------------

TEST(WallpaperSwatch, CheckMarkTurnsBlackAboveLuminance160)
{
    // The limit is tested from both sides: #A0A0A0 is a grey of 160 and keeps the white mark,
    // #A1A1A1 is 161 and gets the black one. The comparison is therefore strictly "above 160".
    const std::pair<const char *, const char *> rows[] = {
        {"#FFFFFF", "#000000"}, {"#A0A0A0", "#FFFFFF"}, {"#A1A1A1", "#000000"}, {"#0D0F18", "#FFFFFF"}};
    for (const auto &[color, mark] : rows)
        EXPECT_EQ(ColorSwatchButton::check_mark_color(QString::fromLatin1(color)), QString::fromLatin1(mark)) << color;

    // With no name given, the colour itself takes the place of the name in the tooltip, so it
    // appears twice.
    ColorSwatchButton unnamed(QStringLiteral("#123456"));
    EXPECT_EQ(unnamed.toolTip(), QStringLiteral("#123456 (#123456)"));
    EXPECT_EQ(unnamed.size(), QSize(44, 44));
    EXPECT_TRUE(unnamed.text().isEmpty());
    // The marker has to follow the colour directly, with one space between them. Changing the
    // sheet's layout breaks this check even when the colour is right.
    EXPECT_TRUE(unnamed.styleSheet().contains(QStringLiteral("#123456 ") + QString(ui::styles::KEEP_COLOR)));
    unnamed.set_active(true);
    EXPECT_EQ(unnamed.text(), QStringLiteral("✓"));
}

// ---- selection -----------------------------------------------------------------

class FakeCard : public WallpaperCardView
{
public:
    // Stands in for a card in the grid with just a path and a flag: there is no widget and no
    // decoding, so the test sees nothing but the marking.
    explicit FakeCard(QString path) : m_path(std::move(path)) {}
    QString file_path() const override { return m_path; }
    // The parameter hides the member of the same name, so `this->` is needed for the assignment to
    // reach the member.
    void set_active(bool active) override { this->active = active; }
    bool active = false;

private:
    QString m_path;
};

TEST_F(WallpaperDialogTest, SelectionMarksTheMatchingCardsAndSwatches)
{
    // One byte is enough, because only the paths are compared and no picture is decoded.
    const QString lake = write_file(m_dir + QStringLiteral("/a/lake.png"), "x");
    const QString link = m_dir + QStringLiteral("/b/lake-link.png");
    // QFile::link does not create folders, so the link's folder has to exist first.
    QDir().mkpath(m_dir + QStringLiteral("/b"));
    ASSERT_TRUE(QFile::link(lake, link));

    struct Row
    {
        const char *name;
        QString chosen;
        QList<bool> active; // per card below
    };
    // The order matters: the flags in each row below refer to these cards by position.
    const QString cards[] = {m_dir + QStringLiteral("/a/Kestrune_Dunes.jpg"),
                             m_dir + QStringLiteral("/thumbs/kestrune_dunes.jpg"), lake,
                             m_dir + QStringLiteral("/gone/one.png")};
    // A card is marked when its file name matches, ignoring case and folder, or when both paths
    // lead to the same file, as with the link. Two missing files must not count as the same:
    // resolving a missing path gives an empty result, and comparing two empty results would
    // wrongly match one.png with two.png.
    const Row rows[] = {
        {"program_picture_by_name_in_any_folder_and_case", QStringLiteral("builtin://KESTRUNE_dunes.jpg"),
         {true, true, false, false}},
        {"program_picture_path", m_dir + QStringLiteral("/elsewhere/kestrune_dunes.jpg"), {true, true, false, false}},
        {"other_builtin_marks_nothing", QStringLiteral("builtin://other.jpg"), {false, false, false, false}},
        {"link_to_own_picture", link, {false, false, true, false}},
        {"two_missing_paths_differ", m_dir + QStringLiteral("/gone/two.png"), {false, false, false, false}},
        {"same_missing_path", m_dir + QStringLiteral("/gone/one.png"), {false, false, false, true}},
    };
    for (const Row &row : rows) {
        // A new dialog for each row, so no mark from the row before can hide a wrong result.
        WallpaperSelectionDialog dialog(QStringLiteral("COLOR"), QStringLiteral("#0D0F18"), QStringLiteral("Home"));
        std::vector<std::unique_ptr<FakeCard>> fakes;
        for (const QString &card : cards) {
            fakes.push_back(std::make_unique<FakeCard>(card));
            // The dialog gets plain pointers, while the vector keeps ownership of the cards.
            dialog.thumbnail_cards.append(fakes.back().get());
        }
        dialog._select_image(row.chosen);
        EXPECT_EQ(dialog.selected_type, QStringLiteral("IMAGE"));
        EXPECT_EQ(dialog.selected_value, row.chosen) << "stored as received";
        for (std::size_t i = 0; i < fakes.size(); ++i)
            EXPECT_EQ(fakes[i]->active, row.active[i]) << row.name << " card " << i;
        // Choosing a picture has to clear the colour marks too, including that of #0D0F18, with
        // which the dialog opened.
        for (const ColorSwatchButton *swatch : dialog.swatch_buttons)
            EXPECT_FALSE(swatch->is_active()) << row.name;

        // A colour in the picker's lower case marks its upper-case preset
        // and clears every card.
        dialog._select_color(QStringLiteral("#1e3a8a"));
        EXPECT_TRUE(dialog.swatch_buttons[7]->is_active());
        for (const auto &fake : fakes)
            EXPECT_FALSE(fake->active) << row.name;
        // The vector is declared after the dialog and is therefore destroyed first. Emptying the
        // list here keeps the dialog from holding pointers to destroyed cards when its own
        // destructor runs.
        dialog.thumbnail_cards.clear();
    }
}

TEST_F(WallpaperDialogTest, DescriptionShowsNamesAndPathsAsWritten)
{
    WallpaperSelectionDialog dialog(QStringLiteral("COLOR"), QStringLiteral("#0D0F18"),
                                    QStringLiteral("<b>Tom & Jerry</b>"));
    // The title is rich text, so the name must be escaped there: an unescaped <b> would format the
    // text instead of being shown.
    EXPECT_FALSE(dialog.lbl_preview_title->text().contains(QStringLiteral("<b>Tom")));
    EXPECT_TRUE(dialog.lbl_preview_title->text().contains(QStringLiteral("&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;")));
    // A radio button shows plain text, so the tags stay as they are, but a single "&" would turn
    // into a keyboard shortcut. Doubling it makes one "&" appear.
    EXPECT_EQ(dialog.rad_current->text(), QStringLiteral("Current workspace ('<b>Tom && Jerry</b>')"));

    dialog._select_image(QStringLiteral("/pics/<i>x</i>/a&b.png"));
    const QString desc = dialog.lbl_current_desc->text();
    EXPECT_TRUE(desc.contains(QStringLiteral("a&amp;b.png"))) << desc.toStdString();
    EXPECT_TRUE(desc.contains(QStringLiteral("/pics/&lt;i&gt;x&lt;/i&gt;"))) << desc.toStdString();

    dialog._select_color(QStringLiteral("#1e3a8a"));
    EXPECT_EQ(dialog.lbl_current_desc->text(),
              QStringLiteral("<b>Solid Color:</b> <span style='color: #60CDFF;'>#1e3a8a</span>"));

    // A catalogue picture names its source and the chosen resolution.
    dialog._select_image(QStringLiteral("builtin://other.jpg"));
    // The description is checked right after the index changes, so the change of resolution has to
    // rewrite it directly and not at the next selection.
    dialog.cmb_tier->setCurrentIndex(2);
    EXPECT_TRUE(dialog.lbl_current_desc->text().contains(QStringLiteral("Resolution: 2752×1536 (Big 2.7K)")));
    dialog.cmb_tier->setCurrentIndex(1);
    EXPECT_TRUE(dialog.lbl_current_desc->text().contains(QStringLiteral("Resolution: 1920×1080 (Small 1080p)")));
    // Switching pages leaves the choice alone.
    dialog._switch_to_color_tab();
    // The second call hits a page that is already showing. The tab button has to stay checked
    // instead of being toggled off.
    dialog._switch_to_color_tab();
    EXPECT_TRUE(dialog.btn_tab_colors->isChecked());
    EXPECT_EQ(dialog.content_stack->currentIndex(), 1);
    EXPECT_EQ(dialog.selected_value, QStringLiteral("builtin://other.jpg"));
}

TEST_F(WallpaperDialogTest, PickersGoThroughPrompts)
{
    test::PromptScript script;
    const QString lake = write_file(m_dir + QStringLiteral("/lake.png"), "x");
    // The answers are used in the order they are listed. The calls below take them as: colour
    // cancelled, colour entered, browsing cancelled, a network path followed by its warning,
    // colour cancelled, and finally a local picture.
    script->expect(ui::PromptKind::Color, ui::PromptAnswer::cancel())
        .expect(ui::PromptKind::Color, ui::PromptAnswer::enter(QStringLiteral("#AbCdEf")))
        .expect(ui::PromptKind::OpenFile, ui::PromptAnswer::cancel())
        .expect(ui::PromptKind::OpenFile, ui::PromptAnswer::choose({QStringLiteral("//server/share/x.png")}))
        .expect(ui::PromptKind::Warning)
        .expect(ui::PromptKind::Color, ui::PromptAnswer::cancel())
        .expect(ui::PromptKind::OpenFile, ui::PromptAnswer::choose({lake}));
    WallpaperSelectionDialog dialog(QStringLiteral("COLOR"), QStringLiteral("#123456"), QStringLiteral("Home"));

    dialog._open_color_picker();
    EXPECT_EQ(dialog.selected_value, QStringLiteral("#123456")) << "a cancelled picker changes nothing";
    dialog._open_color_picker();
    // The answer was "#AbCdEf": a colour from the picker is stored in lower case, unlike one
    // handed to the constructor, which keeps its case.
    EXPECT_EQ(dialog.selected_value, QStringLiteral("#abcdef"));
    dialog._browse_image();
    // This second call gets the network path. It uses up two entries of the script, the file
    // choice and the warning that refuses it.
    dialog._browse_image();
    EXPECT_EQ(dialog.selected_type, QStringLiteral("COLOR")) << "a network picture is refused";
    EXPECT_EQ(dialog.selected_value, QStringLiteral("#abcdef"));
    // With a picture selected there is no current colour to start from, which sets up the check of
    // asked[5] below.
    dialog._select_image(QStringLiteral("builtin://kestrune_x.jpg"));
    dialog._open_color_picker();
    dialog._browse_image();
    EXPECT_EQ(dialog.selected_value, lake);

    const QList<ui::AskedPrompt> &asked = script->asked();
    // Checked with ASSERT because the lines below index into the list. The warning has its own
    // entry at index 4, which puts the third colour prompt at index 5.
    ASSERT_EQ(asked.size(), 7);
    EXPECT_EQ(asked[0].title, QStringLiteral("Choose Background Color"));
    EXPECT_EQ(asked[0].initial, QStringLiteral("#123456"));
    EXPECT_EQ(asked[5].initial, QStringLiteral("#0d0f18")) << "a picture opens the picker on the default colour";
    EXPECT_EQ(asked[2].title, QStringLiteral("Select Desktop Wallpaper Image"));
    EXPECT_EQ(asked[2].filter, QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.bmp);;All Files (*.*)"));
}

// ---- applying ------------------------------------------------------------------

TEST(WallpaperFetchedFile, OnlyAFullSizedRegularFileOutsideThumbsCounts)
{
    const QString dir = test::makeTempDir(QStringLiteral("fetched"));
    // The size limit is tested from both sides: 1024 bytes are too few and 1025 are enough.
    // "Thumbs" is written with a capital to show that the folder name is matched regardless of
    // case, and its file is large enough that only the folder can rule it out.
    const std::pair<QString, bool> rows[] = {
        {QString(), false},
        {write_file(dir + QStringLiteral("/big/kestrune_a.jpg"), bytes_of_size(1024)), false},
        {write_file(dir + QStringLiteral("/big/kestrune_b.jpg"), bytes_of_size(1025)), true},
        {write_file(dir + QStringLiteral("/Thumbs/kestrune_c.jpg"), bytes_of_size(4096)), false},
        {dir + QStringLiteral("/big"), false},
        {dir + QStringLiteral("/big/kestrune_missing.jpg"), false},
    };
    for (const auto &[path, ok] : rows)
        EXPECT_EQ(WallpaperSelectionDialog::_fetched_file_ok(path), ok) << path.toStdString();
}

TEST(WallpaperLogQuoting, QuotesTheWayTheLogsDo)
{
    // Text is put in single quotes, or in double quotes when it holds a single quote and no double
    // one. When it holds both, as in a'b"c, the single quotes stay outside and the inner one gets
    // a backslash. Newlines and backslashes are written as escapes, so an entry stays on one line.
    const std::pair<QString, QString> rows[] = {
        {QString(), QStringLiteral("''")},
        {QStringLiteral("builtin://a.jpg"), QStringLiteral("'builtin://a.jpg'")},
        {QStringLiteral("it's"), QStringLiteral("\"it's\"")},
        {QStringLiteral("a'b\"c"), QStringLiteral("'a\\'b\"c'")},
        {QStringLiteral("line\nbreak\\"), QStringLiteral("'line\\nbreak\\\\'")},
    };
    for (const auto &[text, quoted] : rows)
        EXPECT_EQ(ui::dialogs::python_quoted(text), quoted) << text.toStdString();
}

// One choice that can be handed over without a fetch, with the arguments the signal must carry.
struct ImmediateRow
{
    const char *name;
    QString type;
    QString value;
    // Sets the scope button before applying and is expected back as the third argument of the
    // signal.
    bool all;
    QString handed; // empty: the value itself
};

TEST_F(WallpaperDialogTest, HandsOverAtOnceWhatIsAtHand)
{
    // Ten bytes are far below the size demanded of a fetched picture. The user's own file is still
    // handed over, as that limit does not apply to it.
    const QString own = write_file(m_dir + QStringLiteral("/own picture.png"), bytes_of_size(10));
    // "auto" is turned into the actual tier here, because the cache keeps one folder per tier and
    // the copy must lie in the one the dialog will look in.
    const QString tier = core::resolve_effective_tier(QStringLiteral("auto"));
    write_file(core::get_user_wallpapers_cache_dir() + QLatin1Char('/') + tier + QStringLiteral("/kestrune_cached.jpg"),
               test::jpeg_bytes(320, 200));
    const ImmediateRow rows[] = {
        {"colour_as_chosen", QStringLiteral("COLOR"), QStringLiteral("#abcdef"), false, {}},
        {"colour_for_all", QStringLiteral("COLOR"), QStringLiteral("#ABCDEF"), true, {}},
        {"other_type_unchanged", QStringLiteral("image"), QStringLiteral("whatever"), false, {}},
        {"own_picture", QStringLiteral("IMAGE"), own, false, {}},
        {"cached_tier_copy", QStringLiteral("IMAGE"), QStringLiteral("builtin://kestrune_cached.jpg"), true, {}},
    };
    for (const ImmediateRow &row : rows) {
        WallpaperSelectionDialog dialog(row.type, row.value, QStringLiteral("Home"));
        dialog.rad_all->setChecked(row.all);
        QSignalSpy applied(&dialog, &WallpaperSelectionDialog::wallpaper_applied);
        // Starts as true so that the check below also fails if the signal never reaches the
        // listener.
        bool accepted_before = true;
        // The lambda is called directly during the emission, so it sees the dialog's result at the
        // moment of handing over, before the dialog is accepted.
        QObject::connect(&dialog, &WallpaperSelectionDialog::wallpaper_applied,
                         [&] { accepted_before = dialog.result() == QDialog::Accepted; });
        dialog._on_apply();
        // No event loop has run since the call, so a count of one shows that the choice was handed
        // over within _on_apply itself.
        ASSERT_EQ(applied.count(), 1) << row.name;
        EXPECT_EQ(applied[0], (QVariantList{row.type, row.handed.isEmpty() ? row.value : row.handed, row.all}))
            << row.name;
        EXPECT_FALSE(accepted_before) << row.name << ": handed over while still open";
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << row.name;
        EXPECT_FALSE(dialog._applying) << row.name;
    }
    // Requests for the catalogue may come from the dialog's own sync and are let through. Any
    // other target would mean that a picture was fetched although it was at hand.
    for (const test::RecordedRequest &request : m_server.requests())
        EXPECT_TRUE(request.target.endsWith("/catalog.json")) << "nothing at hand is fetched: " << request.target.data();
}

class WallpaperDialogFetch : public WallpaperDialogTest
{
protected:
    // The same answer is set for both tiers, so the tests do not depend on which one "auto" picks
    // on the machine running them.
    void serve(const QString &name, const QByteArray &body, int status = 200)
    {
        for (const char *t : {"big", "small"})
            m_server.route("/_kz_cdn/w/" + QByteArray(t) + "/" + name.toUtf8(), status, body, "image/jpeg");
    }
    // Matches the end of the target, so requests for either tier are added together.
    int picture_requests(const QString &name) const
    {
        int count = 0;
        for (const test::RecordedRequest &request : m_server.requests())
            count += request.target.endsWith(name.toUtf8()) ? 1 : 0;
        return count;
    }
};

TEST_F(WallpaperDialogFetch, FetchesAProgramPictureOnceThenHandsItOver)
{
    const QString name = QStringLiteral("kestrune_fetched.jpg");
    serve(name, test::jpeg_bytes(640, 400));
    WallpaperSelectionDialog dialog(QStringLiteral("IMAGE"), QStringLiteral("builtin://") + name, QStringLiteral("Home"));
    dialog.rad_all->setChecked(true);
    QSignalSpy applied(&dialog, &WallpaperSelectionDialog::wallpaper_applied);

    // Everything up to the wait below runs without the event loop, so the fetch cannot have been
    // answered yet and these checks see the state in between.
    dialog._on_apply();
    EXPECT_TRUE(dialog._applying);
    EXPECT_FALSE(dialog.btn_apply->isEnabled());
    EXPECT_EQ(dialog.btn_apply->text(), QStringLiteral("Downloading..."));
    EXPECT_TRUE(dialog.btn_cancel->isEnabled()) << "the dialog stays usable";
    // The method is called directly, past the disabled button, so it has to turn the second call
    // away by itself.
    dialog._on_apply(); // a second click while fetching does nothing
    dialog.rad_all->setChecked(false); // nor does a later change of scope

    ASSERT_TRUE(applied.wait(15000));
    EXPECT_EQ(applied[0], (QVariantList{QStringLiteral("IMAGE"), QStringLiteral("builtin://") + name, true}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog._applying);
    // A single request over both tiers also shows that the second click started no fetch of its
    // own.
    EXPECT_EQ(picture_requests(name), 1);
}

TEST_F(WallpaperDialogFetch, AFailedFetchWarnsAndKeepsTheDialogOpen)
{
    const QString name = QStringLiteral("kestrune_absent.jpg");
    // Both tiers answer 404, so trying the other resolution cannot rescue the fetch.
    serve(name, "gone", 404);
    test::PromptScript script;
    script->expect(ui::PromptKind::Warning);
    WallpaperSelectionDialog dialog(QStringLiteral("IMAGE"), QStringLiteral("builtin://") + name, QStringLiteral("Home"));
    QSignalSpy applied(&dialog, &WallpaperSelectionDialog::wallpaper_applied);

    dialog._on_apply();
    // Runs events until the warning has used up the only scripted entry, which marks the end of
    // the failed attempt.
    ASSERT_TRUE(test::run_events_until([&] { return script->pending() == 0; }, 15000));
    EXPECT_EQ(applied.count(), 0);
    EXPECT_FALSE(dialog._applying);
    EXPECT_TRUE(dialog.btn_apply->isEnabled());
    // The button's text doubles the "&" so that one is shown and no shortcut is made of it. The
    // message below is not a button text and has a single one.
    EXPECT_EQ(dialog.btn_apply->text(), QStringLiteral("Save && Apply"));
    // Rejected is also the value a QDialog starts with, so this alone does not prove the dialog is
    // open. The check of is_closing() below does that.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.is_closing());
    EXPECT_EQ(dialog.selected_value, QStringLiteral("builtin://") + name);
    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_EQ(script->asked()[0].title, QStringLiteral("Wallpaper Not Downloaded"));
    EXPECT_EQ(script->asked()[0].text,
              QStringLiteral("This wallpaper couldn't be downloaded, so your current wallpaper was kept.\n\n"
                             "Check your internet connection and click Save & Apply to try again."));
}

TEST_F(WallpaperDialogFetch, AFetchEndingAfterTheDialogFinishedReachesNothing)
{
    const QString name = QStringLiteral("kestrune_late.jpg");
    serve(name, test::jpeg_bytes(640, 400));
    // Declared outside the block so that it covers both halves of the test. Its list of prompts is
    // checked only at the very end.
    test::PromptScript script; // no prompt may show
    {
        WallpaperSelectionDialog dialog(QStringLiteral("IMAGE"), QStringLiteral("builtin://") + name,
                                        QStringLiteral("Home"));
        QSignalSpy applied(&dialog, &WallpaperSelectionDialog::wallpaper_applied);
        dialog._on_apply();
        // Follows the apply with no event in between, so the fetch's answer cannot have been
        // delivered and arrives at a finished dialog that still exists.
        dialog.reject();
        WallpaperDialogWorkers::instance().wait_until_idle();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(applied.count(), 0);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // Destroyed while its fetch runs: the answer has nowhere to go.
    auto *dialog = new WallpaperSelectionDialog(QStringLiteral("IMAGE"), QStringLiteral("builtin://") + name,
                                                QStringLiteral("Home"));
    // A second name is needed because the first picture may be in the cache by now. A cached copy
    // would be handed over at once, and no fetch would be running when the dialog is deleted.
    serve(QStringLiteral("kestrune_late2.jpg"), test::jpeg_bytes(640, 400));
    dialog->selected_value = QStringLiteral("builtin://kestrune_late2.jpg");
    dialog->_on_apply();
    // Deleted before any event runs. The worker still finishes its fetch, and its answer must not
    // touch the destroyed dialog, which the wait and the two event passes below put to the test.
    delete dialog;
    WallpaperDialogWorkers::instance().wait_until_idle();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(script->asked().isEmpty());
}

// ---- cards and the grid ----------------------------------------------------------

QColor card_pixel(WallpaperThumbnailCard &card, QPoint at)
{
    // Each call paints the card anew, so the pixel shows its present state even though the card is
    // not on screen.
    return card.grab().toImage().pixelColor(at);
}

// Sends the enter or leave event straight to the widget, so the result does not depend on where
// the real pointer is.
void hover(QWidget &widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QCoreApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&widget, &leave);
    }
}

TEST_F(WallpaperDialogTest, CardLooksFollowActiveAndHover)
{
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        // The path has no file behind it, which leads to the look of a missing picture.
        WallpaperThumbnailCard card(QStringLiteral("Lake"), m_dir + QStringLiteral("/not-a-picture.jpg"));
        EXPECT_EQ(card.size(), QSize(142, 104));
        // The look is final only after the thumbnail queue has answered and the event loop has
        // passed the answer on.
        ui::WallpaperThumbQueue::instance().wait_until_idle();
        QCoreApplication::processEvents();
        // The missing-picture look, exactly, under every theme.
        EXPECT_EQ(card_pixel(card, QPoint(70, 40)).name(), QStringLiteral("#1e293b")) << theme.data();
        // The point (3, 81) lies on the card's background. The expected colours go through
        // theme_qcolor because the background follows the theme, while the missing-picture colour
        // checked above does not.
        const auto fill = [&] { return card_pixel(card, QPoint(3, 81)); };
        EXPECT_EQ(fill(), ui::styles::theme_qcolor(QColor("#18181B"))) << theme.data();
        hover(card, true);
        EXPECT_EQ(fill(), ui::styles::theme_qcolor(QColor("#27272A"))) << theme.data();
        card.set_active(true);
        EXPECT_EQ(fill(), ui::styles::theme_qcolor(QColor("#1E293B"))) << "active wins over hover";
        // The hover event was sent once, before the card became active, so the card must remember
        // it through the active look.
        card.set_active(false);
        EXPECT_EQ(fill(), ui::styles::theme_qcolor(QColor("#27272A"))) << "back to hovered";
        hover(card, false);
        EXPECT_EQ(fill(), ui::styles::theme_qcolor(QColor("#18181B")));
    }
}

TEST_F(WallpaperDialogTest, CardReportsLeftPressesAndShowsTitlesAsText)
{
    const QString path = m_dir + QStringLiteral("/x.jpg");
    WallpaperThumbnailCard card(QStringLiteral("<b>Dunes</b> & a very long catalogue title"), path, true);
    QSignalSpy clicked(&card, &WallpaperThumbnailCard::clicked);
    // The left button comes last. A card that reacted to the others would give a count above one.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton, Qt::LeftButton}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), button, button, Qt::NoModifier);
        QCoreApplication::sendEvent(&card, &press);
    }
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].toString(), path);
    // Tooltips can show rich text, so the title has to be escaped there to appear as written.
    EXPECT_FALSE(card.toolTip().contains(QStringLiteral("<b>Dunes")));
    EXPECT_TRUE(card.toolTip().contains(QStringLiteral("&lt;b&gt;Dunes&lt;/b&gt; &amp;")));
    // The title is too long for the caption box, so the drawn text must end in an ellipsis.
    EXPECT_TRUE(card.elided_text().endsWith(QStringLiteral("…")));
}

// The program's own pictures' names in the card's 128 px caption box, in
// each look: drawn within the box, whole wherever the regular weight holds
// them (the active look's bold would not hold some of them), and cut short
// with an ellipsis only when even that is too narrow.
TEST_F(WallpaperDialogTest, CardCaptionsFitTheirBoxInEveryLook)
{
    const QStringList labels = {QStringLiteral("Kestrune Glass Arch"),      QStringLiteral("Kestrune Zen Focus"),
                                QStringLiteral("Kestrune Developer Desk"),  QStringLiteral("Kestrune Travel Dark"),
                                QStringLiteral("Kestrune Sculptural Work"), QStringLiteral("Windows Desktop"),
                                QStringLiteral("Kestrune Paris Flower Market")};
    const int box = WallpaperThumbnailCard::caption_rect().width();
    ASSERT_EQ(box, 128);
    for (const QString &label : labels) {
        // The caption is shortened first, as the width check concerns what is drawn: "Windows
        // Desktop" becomes "Desktop", for instance.
        const QString caption = ui::dialogs::wallpaper_card_caption(label);
        WallpaperThumbnailCard card(caption, m_dir + QStringLiteral("/none.jpg"));
        // Measured with the card's own font at 10 px. Font widths differ between machines, so
        // whether a caption fits is worked out here and not written down as a fixed answer.
        QFont regular = card.font();
        regular.setPixelSize(10);
        const bool fits_regular = QFontMetrics(regular).horizontalAdvance(caption) <= box;
        for (const bool active : {false, true}) {
            for (const bool hovered : {false, true}) {
                // All four combinations of active and hovered are set on the same card, so the
                // caption also has to recover after each change of look.
                card.set_active(active);
                hover(card, hovered);
                const QString shown = card.shown_caption();
                const QFont font = card.shown_caption_font();
                const std::string where = QStringLiteral("%1 active %2 hovered %3: '%4'")
                                              .arg(caption).arg(active).arg(hovered).arg(shown).toStdString();
                EXPECT_EQ(font.pixelSize(), 10) << where;
                // Measured with the font the card reports for the current look, so a bold caption
                // is judged by its bold width.
                EXPECT_LE(QFontMetrics(font).horizontalAdvance(shown), box) << where;
                if (fits_regular) {
                    // This holds for the active look as well: where bold is too wide and regular
                    // fits, the card must give up the bold and not cut the text.
                    EXPECT_EQ(shown, caption) << where;
                } else {
                    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << where;
                    // Without its last character, the ellipsis, the shown text must be the
                    // unchanged beginning of the caption.
                    EXPECT_TRUE(caption.startsWith(shown.chopped(1))) << where;
                }
            }
        }
    }
}

TEST_F(WallpaperDialogTest, CardPictureArrivesFromTheWorker)
{
    const QString file = m_dir + QStringLiteral("/red.png");
    ASSERT_TRUE(test::filled(800, 450, Qt::red).save(file));
    WallpaperThumbnailCard card(QStringLiteral("Red"), file);
    QSignalSpy ready(&card, &WallpaperThumbnailCard::picture_ready);
    // wait() only reacts to a signal sent after it is called, so the count is looked at first in
    // case the picture is already there.
    ASSERT_TRUE(ready.count() > 0 || ready.wait(10000));
    ASSERT_FALSE(card.pixmap().isNull());
    // 800×450 scaled to a width of 132 is 74.25 high, which covers the 132×74 picture area almost
    // without cropping.
    EXPECT_EQ(card.pixmap().deviceIndependentSize().toSize(), QSize(132, 74));
    EXPECT_EQ(card_pixel(card, QPoint(70, 40)).name(), QStringLiteral("#ff0000"));
}

TEST(WallpaperCardCaption, DropsTheSystemWordingAndLeavesTheLengthToTheCard)
{
    // "Windows (Themes) - img31" loses the leading word, the brackets and the dash, leaving
    // "Themes img31". "macOS" is kept and only its dash goes. The long Paris name comes back
    // whole, because cutting to width is done when the card draws it.
    const std::pair<const char *, const char *> rows[] = {
        {"Windows Desktop", "Desktop"},
        {"Windows (Themes) - img31", "Themes img31"},
        {"macOS - Sonoma Horizon", "macOS Sonoma Horizon"},
        {"Kestrune Aurora", "Kestrune Aurora"},
        {"Kestrune Paris Flower Market", "Kestrune Paris Flower Market"},
    };
    for (const auto &[label, caption] : rows)
        EXPECT_EQ(ui::dialogs::wallpaper_card_caption(QString::fromUtf8(label)), QString::fromUtf8(caption)) << label;
}

// The platform's lists as a test sets them.
class ListedPictures : public platform::WindowsIntegration
{
public:
    // Both values are public so that a test can fill them before handing the object to the dialog.
    QList<platform::WallpaperEntry> entries;
    std::optional<QString> current;
    QList<platform::WallpaperEntry> discover_built_in_wallpapers() override { return entries; }
    std::optional<QString> get_current_windows_wallpaper() override { return current; }
    // Does nothing, because the lists are given by the test and must survive a refresh of the
    // grid.
    void clear_wallpaper_cache() override {}
};

struct GridRow
{
    const char *name;
    QStringList labels;        // the platform's list, each picture under m_dir
    QString current;           // relative to m_dir; empty: none
    bool current_is_link;      // the current picture reached through a link to the first entry
    QStringList shown;         // captions in grid order
};

TEST_F(WallpaperDialogTest, GridListsThePicturesAndTheDesktopsOwn)
{
    // The desktop's own picture comes first, or right after the img31 entry when there is one. It
    // gets no card when it is a link to a picture already listed. Five entries in the last row are
    // needed to reach a second line of the grid.
    const GridRow rows[] = {
        {"desktop_first", {"Kestrune Dunes", "img0"}, "desk.jpg", false, {"Desktop", "Kestrune Dunes", "img0"}},
        {"desktop_after_img31", {"Windows (Themes) - img31", "b"}, "desk.jpg", false, {"Themes img31", "Desktop", "b"}},
        {"linked_desktop_not_twice", {"a", "b"}, "desk-link.jpg", true, {"a", "b"}},
        {"no_desktop", {"a", "b", "c", "d", "e"}, "", false, {"a", "b", "c", "d", "e"}},
    };
    for (const GridRow &row : rows) {
        auto listed = std::make_unique<ListedPictures>();
        for (qsizetype i = 0; i < row.labels.size(); ++i) {
            // The names start again at pic0.jpg for each row, so each row writes over the files of
            // the one before.
            const QString path = m_dir + QStringLiteral("/pic%1.jpg").arg(i);
            write_file(path, "x");
            listed->entries.append({row.labels[i], path});
        }
        if (!row.current.isEmpty()) {
            const QString current = m_dir + QLatin1Char('/') + row.current;
            // Rows share the folder, and an earlier one may have left this file behind.
            // QFile::link does not replace an existing file, so it is removed first.
            QFile::remove(current);
            if (row.current_is_link)
                ASSERT_TRUE(QFile::link(listed->entries[0].second, current));
            else
                write_file(current, "x");
            listed->current = current;
        }
        // The chosen picture lies in another folder and has a different letter case, so only its
        // file name can mark the card of pic1.jpg.
        WallpaperSelectionDialog dialog(QStringLiteral("IMAGE"), m_dir + QStringLiteral("/elsewhere/pic1.JPG"),
                                        QStringLiteral("Home"));
        // The dialog takes ownership, and `listed` is empty from here on, so the entries have to
        // be complete before this line.
        dialog.win = std::move(listed);
        // The platform object was exchanged after construction, so the grid still shows the
        // earlier list. Calling the sync handler rebuilds it from the new one.
        dialog._on_catalog_synced(true);
        QStringList shown;
        for (WallpaperCardView *card : dialog.thumbnail_cards)
            shown << static_cast<WallpaperThumbnailCard *>(card)->label_text();
        EXPECT_EQ(shown, row.shown) << row.name;
        // Four to a row, in list order.
        for (qsizetype i = 0; i < dialog.thumbnail_cards.size(); ++i) {
            auto *card = static_cast<WallpaperThumbnailCard *>(dialog.thumbnail_cards[i]);
            // Row and column start at -1, so a position that was not filled in cannot pass for the
            // first cell.
            int r = -1, c = -1, rs = 0, cs = 0;
            dialog.wp_grid->getItemPosition(dialog.wp_grid->indexOf(card), &r, &c, &rs, &cs);
            // With five cards, the card at index 4 belongs in row 1, column 0.
            EXPECT_EQ(r, i / 4) << row.name;
            EXPECT_EQ(c, i % 4) << row.name;
            // The choice's file name marks its card, whatever its folder.
            EXPECT_EQ(card->is_active(), card->file_path().endsWith(QStringLiteral("/pic1.jpg"))) << row.name;
        }
        // A click on a card selects its picture.
        auto *second = static_cast<WallpaperThumbnailCard *>(dialog.thumbnail_cards[1]);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(second, &press);
        // Each row has at least two cards, but the second is not the same picture in all of them.
        // In the first row it is pic0.jpg, so the click moves the mark, while in the linked row it
        // is pic1.jpg, which was marked already.
        EXPECT_EQ(dialog.selected_value, second->file_path()) << row.name;
        EXPECT_TRUE(second->is_active()) << row.name;
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
