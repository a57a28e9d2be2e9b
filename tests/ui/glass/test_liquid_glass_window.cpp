// Window glass: one shared hook for every window, the deferred request on
// show, the re-theme walk, the window base the hook paints, and that
// nothing happens where the system draws no window glass.

#include "ui/glass/liquid_glass.h"
#include "ui/glass/liquid_glass_internal.h"

#include "platform/native/win32/windows_version.h"
#include "platform/native/win32/windows_version_standin.h"
#include "base/profile.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;
using namespace kestrune::ui;
namespace native = kestrune::platform::native;

namespace {

// The native seam as the real one behaves: it records the request and marks
// the window with the state it now has.
struct RecordingSwitch
{
    // QPointer turns null once its window is deleted, so a recorded call never holds a dangling
    // pointer. Calls stay in the order they came, so back() is the latest request.
    std::vector<std::pair<QPointer<QWidget>, bool>> calls;
};

// Windows 11 with native glass, a recording seam, and everything put back.
class WindowGlassWorld
{
public:
    explicit WindowGlassWorld(PlatformProfile profile = PlatformProfile::windows, quint32 build = 22621)
        : m_profile(profile), m_recorder(std::make_shared<RecordingSwitch>())
    {
        native::set_windows_version_api(std::make_shared<native::StandInWindowsVersionApi>(build));
        // The lambda holds its own share of the recorder instead of pointing into this object, so
        // the recorder lives at least as long as the installed switch.
        set_window_glass_switch([recorder = m_recorder](QWidget *window, bool on) {
            recorder->calls.emplace_back(window, on);
            window->setProperty(WINDOW_GLASS_PROP, on);
        });
    }
    // The body runs before the members are destroyed: both seams are taken out while the profile
    // override and the recorder are still there.
    ~WindowGlassWorld()
    {
        set_window_glass_switch(nullptr);
        native::set_windows_version_api(nullptr);
    }

    const std::vector<std::pair<QPointer<QWidget>, bool>> &calls() const { return m_recorder->calls; }

private:
    ScopedProfile m_profile;
    std::shared_ptr<RecordingSwitch> m_recorder;
};

// Runs the event loop long enough for zero-delay single shots to fire.
void settle()
{
    QEventLoop loop;
    // The zero-delay shots started before this call are due long before the 30 ms are over. With
    // the loop as its context, the timer cannot fire into a loop that is gone.
    QTimer::singleShot(30, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

TEST(WindowGlass, OneHookServesEveryWindow)
{
    QWidget first;
    QWidget second;
    install_window_glass(&first);
    // Read after the first install, so the pointer is valid whether this install made the hook or
    // an earlier test in the same process did.
    QObject *hook = _window_glass_hook();
    ASSERT_NE(hook, nullptr);
    install_window_glass(&second);
    // A second install on a window that already has the hook must change nothing: same hook
    // object, still one child of the application.
    install_window_glass(&first);
    EXPECT_EQ(_window_glass_hook(), hook);
    EXPECT_EQ(qApp->findChildren<QObject *>(QStringLiteral("_window_glass_hook"), Qt::FindDirectChildrenOnly).size(), 1);
    EXPECT_TRUE(first.property(WINDOW_GLASS_HOOKED_PROP).toBool());
    EXPECT_TRUE(second.property(WINDOW_GLASS_HOOKED_PROP).toBool());
}

TEST(WindowGlass, ShowAsksForGlassOnTheNextTurnIfTheWindowIsStillThere)
{
    enum class Then { stays, hidden, destroyed };
    struct Row
    {
        const char *name;
        const char *theme;
        Then then;
        // The number of requests expected once the loop has run. `on` is read only where this is
        // 1, so its value in the last two rows has no effect.
        std::size_t calls;
        bool on;
    };
    const Row rows[] = {
        {"stays shown under the glass theme", "liquid_glass", Then::stays, 1, true},
        {"stays shown under another theme", "oled_black", Then::stays, 1, false},
        {"hidden before the step", "liquid_glass", Then::hidden, 0, false},
        {"destroyed before the step", "liquid_glass", Then::destroyed, 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        styles::set_active_theme(QString::fromLatin1(row.theme));
        // A new world for each row starts the list of calls empty, so the counts of one row do not
        // leak into the next.
        WindowGlassWorld world;
        // On the heap because one row deletes the window before the deferred step runs; the other
        // rows delete it at the end of the loop.
        auto *window = new QWidget;
        install_window_glass(window);
        window->show();
        // show() delivers the show event before it returns, so a request made straight from the
        // event would already be in the list here.
        EXPECT_TRUE(world.calls().empty()) << "asked before the window was mapped";
        if (row.then == Then::hidden)
            window->hide();
        if (row.then == Then::destroyed)
            delete window;
        settle();
        ASSERT_EQ(world.calls().size(), row.calls);
        // Guards the index into calls() and also the pointer: in the destroyed row the count is 0,
        // so the deleted window is not read.
        if (row.calls == 1) {
            EXPECT_EQ(world.calls()[0].first, window);
            EXPECT_EQ(world.calls()[0].second, row.on);
            EXPECT_EQ(window->property(WINDOW_GLASS_PROP).toBool(), row.on);
        }
        if (row.then != Then::destroyed)
            delete window;
    }
}

TEST(WindowGlass, RefreshVisitsOnlyVisibleHookedWindows)
{
    WindowGlassWorld world;
    QWidget shown;
    QWidget hidden;
    QWidget unhooked;
    install_window_glass(&shown);
    install_window_glass(&hidden);
    // Marked but never shown; the unhooked one is shown but never marked.
    unhooked.show();
    shown.show();
    settle();
    // Taken after settle(), so the request caused by show() is already counted and the difference
    // below belongs to the refresh alone.
    const std::size_t before = world.calls().size();

    styles::set_active_theme(QStringLiteral("mica_dark"));
    refresh_window_glass();
    // There is no settle() between the refresh and this check: the refresh has to ask at once, not
    // on the next turn as show does.
    ASSERT_EQ(world.calls().size(), before + 1);
    EXPECT_EQ(world.calls().back().first, &shown);
    EXPECT_FALSE(world.calls().back().second);
    EXPECT_FALSE(shown.property(WINDOW_GLASS_PROP).toBool());
    // An invalid property means the seam was not called for this window; even a request to turn
    // glass off would have left a valid false.
    EXPECT_FALSE(hidden.property(WINDOW_GLASS_PROP).isValid());
    EXPECT_FALSE(unhooked.property(WINDOW_GLASS_PROP).isValid());
}

TEST(WindowGlass, NothingChangesWhereTheSystemDrawsNoWindowGlass)
{
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        quint32 build;
    };
    // The mac and linux rows carry the build that counts as native glass on Windows, so the
    // profile alone must stop them. The last row has the right profile and a build that is too
    // old.
    const Row rows[] = {{"mac", PlatformProfile::mac, 22621},
                        {"linux", PlatformProfile::linux, 22621},
                        {"windows before native glass", PlatformProfile::windows, 19045}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        WindowGlassWorld world(row.profile, row.build);
        QWidget window;
        install_window_glass(&window);
        window.show();
        settle();
        refresh_window_glass();
        // The third way in, after show and refresh: a direct request must be dropped as well.
        set_window_glass(&window, true);
        EXPECT_TRUE(world.calls().empty());
        EXPECT_FALSE(window.property(WINDOW_GLASS_PROP).isValid());
    }
}

TEST(WindowGlass, HookPaintsTheBaseOfWindowsWithGlass)
{
    const QRgb untouched = qRgb(200, 30, 30);
    struct Row
    {
        const char *name;
        const char *theme;
        // Three states: true, false, and an invalid QVariant, which setProperty() leaves as no
        // property at all.
        QVariant glass;
        std::optional<QColor> base; // nothing: the hook leaves the pixel alone
    };
    const Row rows[] = {
        {"glass theme clears to transparent", "liquid_glass", true, QColor(Qt::transparent)},
        {"other theme fills the mapped base", "mica_dark",
         true, styles::theme_qcolor(QColor(QLatin1StringView(WINDOW_BACKGROUND)), u"mica_dark")},
        {"another theme fills the mapped base", "oled_black",
         true, styles::theme_qcolor(QColor(QLatin1StringView(WINDOW_BACKGROUND)), u"oled_black")},
        {"glass off", "liquid_glass", false, std::nullopt},
        {"never marked", "liquid_glass", QVariant(), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        styles::set_active_theme(QString::fromLatin1(row.theme));
        QWidget window;
        window.resize(40, 30);
        install_window_glass(&window);
        window.setProperty(WINDOW_GLASS_PROP, row.glass);

        QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(untouched);
        // Empty flags leave out the widget's own background and its children, so a changed pixel
        // comes from the paint event that the hook sees. The default flags would fill the
        // background first.
        window.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());

        const QColor pixel = QColor::fromRgba(qUnpremultiply(image.pixel(20, 15)));
        if (!row.base) {
            EXPECT_EQ(image.pixel(20, 15), untouched);
        } else if (row.base->alpha() == 0) {
            // A fully transparent premultiplied pixel keeps no colour, so alpha is the one thing
            // to compare.
            EXPECT_EQ(qAlpha(image.pixel(20, 15)), 0);
        } else {
            EXPECT_EQ(pixel.rgb(), row.base->rgb());
            // QColor::rgb() reports opaque alpha, so alpha needs its own check; one step is
            // allowed for rounding.
            EXPECT_NEAR(pixel.alpha(), row.base->alpha(), 1);
        }
    }
}

TEST(WindowGlass, ObjectsThatAreNotWidgetsPassThrough)
{
    WindowGlassWorld world;
    QWidget window;
    install_window_glass(&window);
    QObject *hook = _window_glass_hook();
    ASSERT_NE(hook, nullptr);

    QObject plain;
    // Marked as if it had glass, so the property alone must not make the hook treat the object as
    // a window.
    plain.setProperty(WINDOW_GLASS_PROP, true);
    for (const QEvent::Type type : {QEvent::Show, QEvent::Paint, QEvent::Timer}) {
        // A bare QEvent with the type of a paint event is not a QPaintEvent; the hook has to let
        // it through without using it as one.
        QEvent event(type);
        // False lets the event go on to its target; true would swallow it.
        EXPECT_FALSE(hook->eventFilter(&plain, &event));
    }
    settle();
    EXPECT_TRUE(world.calls().empty());
}

TEST(WindowGlass, GlassIsWantedExactlyUnderTheGlassTheme)
{
    for (const QString &key : styles::theme_keys()) {
        // The active theme is shared by the whole process and stays at the last key after the
        // loop, so a test that depends on the theme sets it itself.
        styles::set_active_theme(key);
        EXPECT_EQ(_glass_wanted(), key == QLatin1StringView("liquid_glass")) << key.toStdString();
    }
}

} // namespace KESTRUNE_TEST_FILE
