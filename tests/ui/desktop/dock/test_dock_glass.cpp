// The dock's live glass: refresh requests coalesced into one render, the
// cross-fade only between glasses of one size, the light or dark judgement
// of what lies behind the capsule with the buttons restyled in the same
// repaint, the window heights of the themes, and the glass kept still
// during a drag.

#include "dock_stage.h"
#include "support/event_wait.h"
#include "ui/desktop/canvas/canvas_render.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/shared/dock_button_looks.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/dock_workspace_button.h"
#include "ui/glass/liquid_glass.h"
#include "ui/widgets/smooth_button.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/desktop/session/desktop_session.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::KestruneDock;
using ui::SmoothButton;

// The two walls lie far apart in brightness, so the light or dark judgement does not hang on a
// borderline value.
const QColor kWhiteWall(0xFF, 0xFF, 0xFF);
const QColor kDarkWall(0x10, 0x14, 0x24);
const QString kOnLight = QString::fromLatin1(ui::TEXT_ON_LIGHT);
const QString kOnDark = QString::fromLatin1(ui::TEXT_ON_DARK);

// The text colour a button's style sheet gives it.
QString style_color(const QWidget *button)
{
    // Returns an empty string when the sheet sets no colour. The first match counts, so the helper
    // relies on the text colour coming before any other property whose name ends in "color".
    const QString sheet = button->styleSheet();
    const qsizetype at = sheet.indexOf(QStringLiteral("color: "));
    // "color: " is seven characters long, and so is a colour such as #F9FAFB; hence the two
    // sevens.
    return at < 0 ? QString() : sheet.mid(at + 7, 7);
}

// Records, for every restyle of the watched buttons, whether the dock's
// updates were off at that moment.
class RestyleWitness : public QObject
{
public:
    explicit RestyleWitness(KestruneDock &dock) : m_dock(dock) {}
    // Qt drops the filter by itself when the witness is destroyed, so nothing has to be removed at
    // the end of a test.
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    // One entry for each restyle, in order. True means that a repaint could have come between the
    // new text colour and the new glass.
    std::vector<bool> updates_on;

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt sends this event to a widget when its style sheet is set, while the caller is still
        // at work, so the dock's state is read at just the right moment.
        if (event->type() == QEvent::StyleChange)
            updates_on.push_back(m_dock.updatesEnabled());
        // False lets the event travel on; the button still has to handle its own restyle.
        return false;
    }

private:
    KestruneDock &m_dock;
};

// Adds a real canvas to the stage on demand. That canvas brings a dock of its own, so dock() here
// and m_canvas->dock() are two different docks, and settle() waits for the first.
class DockGlass : public DockStage
{
protected:
    void TearDown() override
    {
        // The dock and the canvas go before the stage is torn down, because the canvas was built
        // on the stage's database.
        m_dock.reset();
        m_canvas.reset();
        DockStage::TearDown();
    }

    // The program's canvas on screen over a one-colour wallpaper: the glass
    // finds it and reads the wallpaper of the workspace it shows.
    void show_wallpaper(const QColor &color)
    {
        // The wallpaper is stored first, since the canvas picks it up when it is built or when it
        // switches workspace.
        m_engine->update_workspace_wallpaper(m_work, QStringLiteral("COLOR"), color.name());
        if (!m_canvas) {
            m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
            m_canvas->show();
        } else {
            // Switching to the workspace that is already shown makes the canvas read its wallpaper
            // again.
            m_canvas->switch_workspace(m_work);
        }
    }

    // The add or backup button: the bar's own, or one placed as the bar
    // places it.
    SmoothButton *bar_button(const QString &name)
    {
        if (auto *found = dock().capsule()->findChild<SmoothButton *>(name))
            return found;
        // The capsule is the parent and so owns the button. With the name set, a second call finds
        // this same button and does not add another.
        auto *button = new SmoothButton(dock().capsule());
        button->setObjectName(name);
        button->setFixedSize(32, 32);
        dock().capsule_layout()->addWidget(button);
        return button;
    }

    // Lets every pending refresh and cross-fade finish.
    void settle()
    {
        // Both conditions are needed: the timer's timeout may start a cross-fade, so an idle timer
        // alone does not mean that the glass has come to rest. The timer is null until the first
        // refresh is asked for.
        EXPECT_TRUE(run_events_until([this] {
            QTimer *timer = dock()._backdrop_refresh_timer();
            return (!timer || !timer->isActive())
                   && dock()._glass_anim()->state() != QAbstractAnimation::Running;
        }));
    }

    bool fading() { return dock()._glass_anim()->state() == QAbstractAnimation::Running; }

    // Takes the dock through a change of theme in one call: capsule, shared styles, height, button
    // looks, then a repaint.
    void switch_theme(const QString &key)
    {
        dock().capsule()->set_theme(key);
        if (ui::styles::set_active_theme(key))
            ui::retheme_all();
        // A collapsed dock keeps its small height; the expanded one is set anew because it depends
        // on the theme, 62 with liquid_glass and 48 with the others tested here.
        if (!dock().is_collapsed()) {
            dock()._apply_shadow_space();
            dock().setFixedHeight(dock()._expanded_height());
        }
        dock()._update_glass_mode();
        dock().update();
    }

    // Null until show_wallpaper is called, so a test that never calls it has nothing behind its
    // dock.
    std::unique_ptr<::KestruneCanvas> m_canvas;
};

// ---- coalescing ---------------------------------------------------------

struct CoalesceRow
{
    const char *name;
    // The fade argument of each refresh_backdrop call, in the order of the calls.
    std::vector<bool> calls;
    bool fades;
};

void PrintTo(const CoalesceRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockGlassCoalesce : public DockGlass, public ::testing::WithParamInterface<CoalesceRow>
{
};

TEST_P(DockGlassCoalesce, RequestsOfOnePassGiveOneRenderThatFadesAsTheLastAsked)
{
    const CoalesceRow &row = GetParam();
    dock().show();
    // A finished glass of the same size has to exist first, since without one no request could
    // fade.
    dock()._refresh_glass(false);
    settle();
    // A pixmap gets another cache key when it is replaced or painted on, so comparing keys shows
    // whether a new glass was made without comparing pixels.
    const qint64 before = dock()._glass_pm().cacheKey();

    // No events run between these calls, so they all fall into one pass of the event loop.
    for (const bool fade : row.calls)
        dock().refresh_backdrop(fade);
    QTimer *timer = dock()._backdrop_refresh_timer();
    ASSERT_NE(timer, nullptr);
    int renders = 0;
    // Counts the timeouts of the dock's own timer, each of which stands for one render.
    QObject::connect(timer, &QTimer::timeout, timer, [&] { ++renders; });
    // Nothing is rendered before control returns to the event loop.
    EXPECT_EQ(dock()._glass_pm().cacheKey(), before);
    // Each call overwrites the wish of the one before; nothing is added up.
    EXPECT_EQ(dock()._backdrop_refresh_fade(), row.calls.back());

    // Waits for the timer alone. settle() would also wait out the cross-fade, which has to be
    // still running for the checks below.
    ASSERT_TRUE(run_events_until([&] { return !timer->isActive(); }));
    EXPECT_EQ(renders, 1);
    EXPECT_NE(dock()._glass_pm().cacheKey(), before);
    EXPECT_EQ(!dock()._glass_old().isNull(), row.fades);
    EXPECT_EQ(fading(), row.fades);
    settle();
    EXPECT_TRUE(dock()._glass_old().isNull());
    EXPECT_DOUBLE_EQ(dock()._glass_fade(), 1.0);
}

// In the first row two requests to fade are followed by one without, so the new glass appears at
// once. In the second the order is reversed, and the later wish to fade wins.
INSTANTIATE_TEST_SUITE_P(Bursts, DockGlassCoalesce,
                         ::testing::Values(CoalesceRow{"fade_fade_then_none", {true, true, false}, false},
                                           CoalesceRow{"none_then_default", {false, true}, true},
                                           CoalesceRow{"one_fade", {true}, true},
                                           CoalesceRow{"one_without", {false}, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockGlass, OtherThemesAskForNoRefresh)
{
    set(QStringLiteral("dock_theme"), QStringLiteral("mica_dark"));
    dock().show();
    dock().refresh_backdrop();
    dock().move(dock().pos() + QPoint(30, 0));
    dock()._refresh_glass(true);
    // Gives a refresh that was queued by mistake the time to run before the checks.
    run_events_for(20);
    // The timer is made with the first request that counts, so a null pointer proves that none was
    // taken up.
    EXPECT_EQ(dock()._backdrop_refresh_timer(), nullptr);
    EXPECT_TRUE(dock()._glass_pm().isNull());
    EXPECT_FALSE(dock().glass_is_light());
}

TEST_F(DockGlass, AMoveByCodeRendersAgainWithoutFading)
{
    dock().show();
    dock()._refresh_glass(false);
    settle();
    const qint64 before = dock()._glass_pm().cacheKey();
    dock().move(dock().pos() + QPoint(40, 0));
    ASSERT_NE(dock()._backdrop_refresh_timer(), nullptr);
    EXPECT_TRUE(dock()._backdrop_refresh_timer()->isActive());
    // A glass that followed the dock with a fade would show the old place and the new one mixed.
    EXPECT_FALSE(dock()._backdrop_refresh_fade());
    ASSERT_TRUE(run_events_until([&] { return !dock()._backdrop_refresh_timer()->isActive(); }));
    EXPECT_NE(dock()._glass_pm().cacheKey(), before);
    EXPECT_TRUE(dock()._glass_old().isNull());
    EXPECT_FALSE(fading());
    // The first key belongs to the glass that was made, the second to the dock as it is now. While
    // they are equal the glass fits its place.
    EXPECT_EQ(dock()._glass_pm_key(), dock()._glass_key());
}

// ---- whether the glass shows what lies behind ---------------------------

TEST_F(DockGlass, TheGlassKnowsWhenItShowsTheBackdropBehindIt)
{
    show_wallpaper(kDarkWall);
    dock().show();
    dock()._refresh_glass(false);
    settle();
    EXPECT_TRUE(dock().glass_shows_current_backdrop());

    dock().move(dock().pos() + QPoint(40, 0));
    // Read before any events run: the refresh is pending, and the glass still shows the old place.
    EXPECT_FALSE(dock().glass_shows_current_backdrop()) << "rendered for the old place";
    settle();
    EXPECT_TRUE(dock().glass_shows_current_backdrop());

    // Called directly, this renders at once and starts the fade, so the next check falls inside
    // it.
    dock()._refresh_glass(true);
    EXPECT_FALSE(dock().glass_shows_current_backdrop()) << "a cross-fade shows two glasses";
    settle();
    EXPECT_TRUE(dock().glass_shows_current_backdrop());

    show_wallpaper(kWhiteWall);
    // The dock has not moved and its size is the same, so place and size alone cannot decide the
    // answer; the wallpaper has to count as well.
    EXPECT_FALSE(dock().glass_shows_current_backdrop()) << "another wallpaper behind";

    switch_theme(QStringLiteral("mica_dark"));
    EXPECT_FALSE(dock().glass_shows_current_backdrop());
}

// The canvas's first background asks its dock for glass only when the
// glass so far was not made over that background; later ones always do.
TEST_F(DockGlass, TheFirstBackgroundRendersNoGlassTheDockHasAlready)
{
    m_engine->update_workspace_wallpaper(m_work, QStringLiteral("COLOR"), kDarkWall.name());
    m_canvas = kestrune::ui::desktop::DesktopSession::build_canvas(m_db);
    KestruneDock *own = m_canvas->dock();
    ASSERT_NE(own, nullptr);
    m_canvas->show();
    // The glass the dock's placing asked for, made now, before the canvas
    // first paints.
    own->_refresh_glass(false);
    // A refresh still pending from the placing would change the cache key later and could not be
    // told from one that the canvas caused.
    if (QTimer *placing = own->_backdrop_refresh_timer())
        placing->stop();
    const qint64 before = own->_glass_pm().cacheKey();
    ASSERT_TRUE(own->glass_shows_current_backdrop());

    rendered(*m_canvas);
    // The counter reaches 1 although the glass stays as it is. It is the unchanged cache key below
    // that shows nothing was rendered.
    EXPECT_EQ(m_canvas->painter()._backdrop_refresh_requests(), 1);
    ASSERT_TRUE(run_events_until([&] {
        QTimer *timer = own->_backdrop_refresh_timer();
        return (!timer || !timer->isActive()) && own->_glass_anim()->state() != QAbstractAnimation::Running;
    }));
    // A little more time, so that a late refresh would still be noticed.
    run_events_for(20);
    EXPECT_EQ(own->_glass_pm().cacheKey(), before);

    m_engine->update_workspace_wallpaper(m_work, QStringLiteral("COLOR"), kWhiteWall.name());
    m_canvas->switch_workspace(m_work);
    rendered(*m_canvas);
    // The same path with another wallpaper: the second request does lead to a new glass, which is
    // judged light.
    EXPECT_EQ(m_canvas->painter()._backdrop_refresh_requests(), 2);
    ASSERT_TRUE(run_events_until([&] { return own->_glass_pm().cacheKey() != before; }));
    EXPECT_TRUE(own->glass_is_light());
}

// ---- when a cross-fade may run ------------------------------------------

// The canvas's own trigger: a new wallpaper on screen asks its dock for new
// glass, which fades in over 260 ms along an OutCubic curve.
TEST_F(DockGlass, AWallpaperChangeOnTheCanvasCrossFadesTheGlass)
{
    show_wallpaper(kDarkWall);
    KestruneDock *own = m_canvas->dock();
    ASSERT_NE(own, nullptr);
    // settle() watches the fixture's own dock, so the wait for the canvas's dock is written out
    // here. It also asks for a glass to exist, since an idle dock may not have rendered yet.
    ASSERT_TRUE(run_events_until([&] {
        QTimer *timer = own->_backdrop_refresh_timer();
        return timer && !timer->isActive() && !own->_glass_pm().isNull()
               && own->_glass_anim()->state() != QAbstractAnimation::Running;
    }));
    EXPECT_FALSE(own->glass_is_light());

    show_wallpaper(kWhiteWall);
    // Catches the fade while it runs; waiting for the end would lose the state that the next lines
    // check.
    ASSERT_TRUE(run_events_until([&] { return own->_glass_anim()->state() == QAbstractAnimation::Running; }));
    // The judgement is already that of the new wallpaper when the fade begins, not when it ends.
    EXPECT_TRUE(own->glass_is_light());
    EXPECT_FALSE(own->_glass_old().isNull());
    EXPECT_EQ(own->_glass_anim()->duration(), 260);
    EXPECT_EQ(own->_glass_anim()->easingCurve().type(), QEasingCurve::OutCubic);
    EXPECT_DOUBLE_EQ(own->_glass_anim()->startValue().toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(own->_glass_anim()->endValue().toDouble(), 1.0);
    ASSERT_TRUE(run_events_until([&] { return own->_glass_anim()->state() != QAbstractAnimation::Running; }));
    EXPECT_TRUE(own->_glass_old().isNull());
    EXPECT_DOUBLE_EQ(own->_glass_fade(), 1.0);
}

struct FadeRow
{
    const char *name;
    bool render_first;
    // Added to the dock's width between the two renders; zero leaves the size alone.
    int width_change;
    bool fades;
};

void PrintTo(const FadeRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockGlassFade : public DockGlass, public ::testing::WithParamInterface<FadeRow>
{
};

TEST_P(DockGlassFade, FadesOnlyFromAnOldGlassOfTheSamePixelSize)
{
    const FadeRow &row = GetParam();
    if (row.render_first)
        dock()._refresh_glass(false);
    if (row.width_change)
        dock().setFixedWidth(dock().width() + row.width_change);
    // A direct call, so the results can be read at once, with no timer and no event loop. The dock
    // need not be shown for it.
    dock()._refresh_glass(true);

    EXPECT_EQ(!dock()._glass_old().isNull(), row.fades);
    EXPECT_EQ(fading(), row.fades);
    // A fade begins at 0.0, with the old glass in full view. Without one the value is 1.0 at once,
    // which shows the new glass alone.
    EXPECT_DOUBLE_EQ(dock()._glass_fade(), row.fades ? 0.0 : 1.0);
    const QPixmap &glass = dock()._glass_pm();
    const qreal ratio = dock().devicePixelRatioF();
    EXPECT_DOUBLE_EQ(glass.devicePixelRatio(), ratio);
    // The glass is as large as the dock in device pixels. A dock of 400 by 62 on a screen with
    // ratio 1.5 needs 600 by 93; the ratio set on the pixmap brings it back to 400 by 62 when
    // drawn.
    EXPECT_EQ(glass.size(), QSize(qRound(dock().width() * ratio), qRound(dock().height() * ratio)));
    EXPECT_EQ(dock()._glass_pm_key(), dock()._glass_key());
}

// The first render has no old glass to fade from, and after a change of 40 in width the old one no
// longer fits. Just the third row has two glasses that can be laid over each other.
INSTANTIATE_TEST_SUITE_P(Cases, DockGlassFade,
                         ::testing::Values(FadeRow{"first_render", false, 0, false},
                                           FadeRow{"resized", true, -40, false},
                                           FadeRow{"same_size", true, 0, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockGlass, ARefreshWithoutFadeEndsARunningFade)
{
    dock()._refresh_glass(false);
    dock()._refresh_glass(true);
    ASSERT_TRUE(fading());
    // Ends the fade in what is shown, though not the animation object, so the values must be right
    // now and again after settle().
    dock()._refresh_glass(false);
    EXPECT_TRUE(dock()._glass_old().isNull());
    EXPECT_DOUBLE_EQ(dock()._glass_fade(), 1.0);
    // The animation runs on; its steps change nothing shown and its end
    // ends the fade once more.
    settle();
    EXPECT_TRUE(dock()._glass_old().isNull());
    EXPECT_DOUBLE_EQ(dock()._glass_fade(), 1.0);
}

TEST_F(DockGlass, AWindowWithoutWidthStillGetsAPixel)
{
    // A pixmap with no width is null and cannot be painted on, so the width is held at one pixel
    // while the height is computed as usual.
    dock().setFixedWidth(0);
    const QPixmap glass = dock()._render_glass();
    EXPECT_EQ(glass.width(), 1);
    EXPECT_EQ(glass.height(), qRound(dock().height() * dock().devicePixelRatioF()));
}

// ---- light or dark behind the capsule -----------------------------------

struct LightRow
{
    const char *name;
    // Without a value no canvas is built at all, which is a different case from a dark wallpaper.
    std::optional<QColor> wall;
    bool light;
};

void PrintTo(const LightRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockGlassLight : public DockGlass, public ::testing::WithParamInterface<LightRow>
{
};

TEST_P(DockGlassLight, TheButtonsTakeTheTextColourOfTheGlassInTheSameRepaint)
{
    const LightRow &row = GetParam();
    // Built over nothing: dark glass first.
    SmoothButton *toggle = dock().btn_native();
    ASSERT_NE(toggle, nullptr);
    SmoothButton *add = bar_button(QStringLiteral("dockAddButton"));
    SmoothButton *backup = bar_button(QStringLiteral("dockBackupButton"));
    // Brings the two buttons that may just have been added to the dark look, so that all three
    // start out the same.
    dock()._update_glass_mode();
    ASSERT_FALSE(dock().glass_is_light());
    for (QWidget *button : {static_cast<QWidget *>(toggle), static_cast<QWidget *>(add), static_cast<QWidget *>(backup)})
        ASSERT_EQ(style_color(button), kOnDark);

    if (row.wall)
        show_wallpaper(*row.wall);
    dock().show();
    // Made after the first styling, so it records just the restyles that the new glass causes.
    RestyleWitness witness(dock());
    for (QWidget *button : {static_cast<QWidget *>(toggle), static_cast<QWidget *>(add), static_cast<QWidget *>(backup)})
        witness.watch(button);
    dock().refresh_backdrop();
    settle();

    EXPECT_EQ(dock().glass_is_light(), row.light);
    EXPECT_EQ(dock()._glass_light_now(), row.light);
    const QString text = row.light ? kOnLight : kOnDark;
    EXPECT_EQ(style_color(toggle), text);
    EXPECT_EQ(style_color(add), text);
    EXPECT_EQ(style_color(backup), text);
    for (SmoothButton *button : {toggle, add, backup})
        EXPECT_EQ(button->glass(), QStringLiteral("rest"));
    EXPECT_TRUE(toggle->styleSheet().contains(QStringLiteral("font-size: 12px; font-weight: 600; padding: 4px 12px;")));
    EXPECT_TRUE(add->styleSheet().contains(QStringLiteral("padding: 0;")));
    // Going from dark to light restyles each of the three buttons at least once. The other rows
    // stay dark and may need no restyle, so no lower bound is set for them.
    if (row.light) {
        EXPECT_GE(witness.updates_on.size(), 3u);
    }
    // Never restyled where the old glass could show the new colours.
    for (const bool on : witness.updates_on)
        EXPECT_FALSE(on);

    // Saves a picture for viewing when the environment variable names a directory; no check
    // depends on it.
    if (row.wall && m_canvas) {
        if (const QByteArray dir = qgetenv("KESTRUNE_SHOT_DIR"); !dir.isEmpty()) {
            QImage desk = m_canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            {
                // The inner block ends the painter before the image is copied and saved.
                QPainter painter(&desk);
                // The dock is a window of its own and does not appear in the canvas's grab. Both
                // geometries are in screen coordinates, so their difference gives the place to
                // draw it.
                painter.drawPixmap(dock().geometry().topLeft() - m_canvas->geometry().topLeft(), dock().grab());
            }
            const QRect around = dock().geometry().adjusted(-20, -20, 20, 20).translated(-m_canvas->geometry().topLeft());
            QDir().mkpath(QString::fromLocal8Bit(dir));
            desk.copy(around).save(QString::fromLocal8Bit(dir) + QStringLiteral("/glass_over_%1.png").arg(QLatin1String(row.name)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backdrops, DockGlassLight,
                         ::testing::Values(LightRow{"white", kWhiteWall, true}, LightRow{"dark", kDarkWall, false},
                                           LightRow{"none", std::nullopt, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// The workspace buttons read glass_is_light when they restyle themselves.
TEST_F(DockGlass, EveryWorkspaceButtonRestylesForNewGlass)
{
    // Shows first that such a button writes its own style sheet; otherwise the colour comparison
    // below would have nothing to read.
    ui::DockWorkspaceButton probe(m_engine->get_active_workspace(), true, false);
    ASSERT_FALSE(probe.styleSheet().isEmpty()) << "a workspace button styles itself";
    // Called for its effect alone, so that the dock is there before the light wallpaper and its
    // buttons have to change.
    dock();
    show_wallpaper(kWhiteWall);
    dock().show();
    dock().refresh_backdrop();
    settle();
    ASSERT_TRUE(dock().glass_is_light());
    const auto buttons = dock().findChildren<ui::DockWorkspaceButton *>();
    // An empty list would let the loop pass without having checked a button.
    ASSERT_FALSE(buttons.isEmpty());
    for (ui::DockWorkspaceButton *button : buttons)
        EXPECT_EQ(style_color(button), kOnLight) << qPrintable(button->text());
}

TEST_F(DockGlass, ACollapsedDockOnlyRepaints)
{
    set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    show_wallpaper(kWhiteWall);
    // Collapsed before any glass is rendered, so the null pixmap below shows that the direct
    // refresh made none.
    dock().collapse_dock();
    ASSERT_TRUE(dock().is_collapsed());
    dock()._refresh_glass(true);
    EXPECT_TRUE(dock()._glass_pm().isNull());
    // The wall behind is white, yet a dock that shows no glass is not judged light.
    EXPECT_FALSE(dock()._glass_light_now());
    dock()._update_glass_mode();
    EXPECT_FALSE(dock().glass_is_light());
}

// ---- heights and looks of the themes ------------------------------------

class DockGlassThemes : public DockGlass, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(DockGlassThemes, OnlyGlassAddsTheShadowBandAndTheButtonsFollowTheTheme)
{
    const QString theme = QString::fromLatin1(GetParam());
    SmoothButton *add = bar_button(QStringLiteral("dockAddButton"));
    SmoothButton *backup = bar_button(QStringLiteral("dockBackupButton"));
    SmoothButton *toggle = dock().btn_native();
    dock()._update_glass_mode();
    // The starting height under glass. It is 14 more than the 48 of the other themes, and that
    // difference is the shadow band.
    ASSERT_EQ(dock().height(), 62);

    switch_theme(theme);
    EXPECT_EQ(dock().height(), 48);
    EXPECT_EQ(dock()._expanded_height(), 48);
    // Equal limits fix the capsule's height, so the theme changes the window around it and not the
    // bar.
    EXPECT_EQ(dock().capsule()->maximumHeight(), ui::DOCK_BAR_HEIGHT);
    EXPECT_EQ(dock().capsule()->minimumHeight(), ui::DOCK_BAR_HEIGHT);
    EXPECT_FALSE(dock().glass_is_light());
    // No value means that the button is not drawn as glass; its colours then come from the table
    // of looks.
    EXPECT_FALSE(toggle->glass().has_value());
    const ui::LookTable grey{{QStringLiteral("normal"), {QStringLiteral("#374151"), QStringLiteral("#4B5563")}},
                             {QStringLiteral("hover"), {QStringLiteral("#4B5563"), QStringLiteral("#4B5563")}}};
    EXPECT_EQ(toggle->looks(), grey);
    EXPECT_EQ(style_color(toggle), QStringLiteral("#F9FAFB"));
    EXPECT_FALSE(add->glass().has_value());
    EXPECT_EQ(add->looks(), ui::ADD_WORKSPACE_BUTTON_LOOK);
    EXPECT_FALSE(backup->glass().has_value());
    EXPECT_EQ(backup->looks(), ui::BACKUP_BUTTON_LOOK);
    for (SmoothButton *button : {toggle, add, backup})
        EXPECT_DOUBLE_EQ(button->radius(), 7.0);

    // Goes back to glass as well, so that the band and the glass buttons are seen to return and
    // not just to vanish.
    switch_theme(QStringLiteral("liquid_glass"));
    EXPECT_EQ(dock().height(), 62);
    EXPECT_EQ(dock().capsule()->height(), ui::DOCK_BAR_HEIGHT);
    for (SmoothButton *button : {toggle, add, backup})
        EXPECT_EQ(button->glass(), QStringLiteral("rest"));
}

INSTANTIATE_TEST_SUITE_P(Themes, DockGlassThemes,
                         ::testing::Values("ultra_glass", "frosted_smoke", "mica_dark", "oled_black", "aurora"));

struct PaintRow
{
    const char *name;
    const char *theme;
    bool collapse;
    bool paints;
};

void PrintTo(const PaintRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockGlassPaint : public DockGlass, public ::testing::WithParamInterface<PaintRow>
{
};

// The window's own paint: the glass under the capsule and its shadow band,
// or nothing at all.
TEST_P(DockGlassPaint, PaintsTheGlassOnlyUnderGlassWithTheCapsuleShown)
{
    const PaintRow &row = GetParam();
    set(QStringLiteral("dock_theme"), QString::fromLatin1(row.theme));
    set(QStringLiteral("dock_autohide"), row.collapse ? QStringLiteral("true") : QStringLiteral("false"));
    dock().show();
    if (row.collapse)
        dock().collapse_dock();
    // Starts fully transparent, so any alpha found later was put there by the dock.
    QImage image(dock().size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Empty flags leave out the child widgets and the window background, which Qt would draw by
    // default. What remains is the dock's own paint.
    dock().render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    bool painted = false;
    // Both loops stop at the first pixel that is not transparent.
    for (int y = 0; y < image.height() && !painted; ++y)
        for (int x = 0; x < image.width() && !painted; ++x)
            painted = qAlpha(image.pixel(x, y)) != 0;
    EXPECT_EQ(painted, row.paints);
    if (row.paints) {
        EXPECT_FALSE(dock()._glass_pm().isNull());
        // Row 24 is half of the 48 that the dock measures without its band, so this pixel lies
        // under the capsule and not in the shadow.
        EXPECT_GT(qAlpha(image.pixel(image.width() / 2, 24)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, DockGlassPaint,
                         ::testing::Values(PaintRow{"glass", "liquid_glass", false, true},
                                           PaintRow{"mica", "mica_dark", false, false},
                                           PaintRow{"glass_collapsed", "liquid_glass", true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- dragging -----------------------------------------------------------

struct DragRow
{
    // The row moved goes far past the drag threshold; held_still covers 2 and 1 pixels and has to
    // leave the dock where it is.
    const char *name;
    QPoint by; // how far the pointer goes; nothing moves below the threshold
    bool moves;
};

void PrintTo(const DragRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockGlassDrag : public DockGlass, public ::testing::WithParamInterface<DragRow>
{
};

TEST_P(DockGlassDrag, KeepsTheOldGlassDuringTheDragAndRendersOnceAtItsEnd)
{
    const DragRow &row = GetParam();
    set(QStringLiteral("dock_lock_center"), QStringLiteral("false"));
    dock().show();
    dock()._refresh_glass(false);
    settle();
    const qint64 before = dock()._glass_pm().cacheKey();
    // The drag works with positions on the screen, so the point inside the dock is converted
    // first.
    const QPoint grip = dock().mapToGlobal(QPoint(20, 24));

    dock().start_drag(grip);
    dock().update_drag(grip + row.by);
    // The timer may not exist yet. If it does, it has to be idle, although the same move made by
    // code would have started it.
    if (QTimer *timer = dock()._backdrop_refresh_timer()) {
        EXPECT_FALSE(timer->isActive());
    }
    // Forces a paint in the middle of the drag: it has to draw the stored glass and not make a new
    // one.
    dock().repaint();
    EXPECT_EQ(dock()._glass_pm().cacheKey(), before);
    // During a real move the glass no longer fits the dock's place. That is accepted until the
    // drag ends.
    EXPECT_EQ(dock()._glass_pm_key() != dock()._glass_key(), row.moves);

    // Renders before it returns, so the new glass is checked with no events run. Without a move
    // the old glass still fits and is kept.
    dock().end_drag();
    EXPECT_EQ(dock()._glass_pm().cacheKey() != before, row.moves);
    EXPECT_TRUE(dock()._glass_old().isNull());
    EXPECT_FALSE(fading());
    EXPECT_EQ(dock()._glass_pm_key(), dock()._glass_key());
    const qint64 after = dock()._glass_pm().cacheKey();
    // Time for a further refresh to show itself; the key must stay the same, so the end of the
    // drag costs one render at most.
    run_events_for(30);
    EXPECT_EQ(dock()._glass_pm().cacheKey(), after);
}

INSTANTIATE_TEST_SUITE_P(Drags, DockGlassDrag,
                         ::testing::Values(DragRow{"moved", QPoint(300, 200), true},
                                           DragRow{"held_still", QPoint(2, 1), false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune::test
