// The file-changes bell and the update badge of the dock's bar: their looks
// per state, the dock's width after a change of the count (never wider
// than a rebuild allows on that screen), and the About window.
//
// With KESTRUNE_SHOT_DIR set, the picture tests save what they rendered.

#include "core/text/i18n.h"
#include "core/update/update_checks.h"
#include "support/event_wait.h"
#include "support/shots.h"
#include "ui/about/about_dialog.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/modal_runner.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/widgets/smooth_button.h"
#include "ui/styles/palette.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <ostream>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::ButtonLook;
using ui::KestruneDock;
using ui::SmoothButton;

// Opaque backdrop for render_dock(). Its blue (0x5E) is well above its red (0x26), so a
// red-over-blue pixel in a picture can't come from the bare wall.
const QColor kWall(0x26, 0x3B, 0x5E);

// The colour most of the icon's opaque pixels have.
QColor icon_colour(const QIcon &icon)
{
    // The loops below run over the image's own size, because on a high-density display the pixmap
    // can hold more than 16 by 16 pixels.
    const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    std::map<QRgb, int> counts;
    // Counting just the fully opaque pixels leaves out the antialiased edges, whose blended alpha
    // would scatter the count over many near-equal colours.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int most = 0;
    // The map runs in ascending order and the comparison is strict, so on a tie the lower RGB
    // value wins. An icon with no opaque pixel leaves best at 0, which is returned as black.
    for (const auto &[rgb, n] : counts)
        if (n > most)
            best = rgb, most = n;
    return QColor::fromRgb(best);
}

class DockBadges : public test::DockStage
{
protected:
    // Asks the dock again on each call, so a test doesn't hold a button pointer across
    // refresh_dock().
    SmoothButton *bell() { return dock().btn_changes_bell(); }

    // The layout index of a widget of the bar.
    int bar_index(QWidget *widget)
    {
        // indexOf() gives -1 for a widget that is not in the bar's layout.
        return dock().capsule_layout()->indexOf(widget);
    }

    QImage render_dock()
    {
        QImage shot(dock().size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it must be filled before the translucent
        // parts of the dock are blended onto it.
        shot.fill(kWall);
        QPainter painter(&shot);
        // DrawChildren without DrawWindowBackground keeps the dock's own window background from
        // being painted over the wall colour.
        dock().render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        return shot;
    }
};

struct BellRow
{
    const char *name;
    // The value handed to the setter, which may be negative.
    int count;
    // What the getter must return afterwards: negatives become 0, but large counts stay whole.
    // 123456 is kept as 123456 although the bell reads " 99+".
    int kept;
    const char *text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the row's namespace.
// Without it a failure would print the row's raw bytes.
void PrintTo(const BellRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockBell : public DockBadges, public ::testing::WithParamInterface<BellRow>
{
};

TEST_P(DockBell, ShowsTheCountInItsState)
{
    const BellRow &row = GetParam();
    dock().set_changes_badge_count(row.count);

    EXPECT_EQ(dock().changes_badge_count(), row.kept);
    EXPECT_EQ(bell()->text(), QLatin1String(row.text));
    EXPECT_EQ(bell()->iconSize(), QSize(16, 16));
    EXPECT_EQ(bell()->radius(), 7.0);
    // Branches on the kept value, not the given one, so the row with -3 is held to the same quiet
    // look as the row with 0.
    if (row.kept == 0) {
        EXPECT_EQ(bell()->size(), QSize(32, 32));
        EXPECT_EQ(icon_colour(bell()->icon()), QColor(0x9C, 0xA3, 0xAF));
        EXPECT_EQ(bell()->looks().value(QStringLiteral("normal")),
                  (ButtonLook{QStringLiteral("rgba(255, 255, 255, 0.06)"), QStringLiteral("rgba(255, 255, 255, 0.14)")}));
        EXPECT_EQ(bell()->looks().value(QStringLiteral("hover")),
                  (ButtonLook{QStringLiteral("rgba(59, 130, 246, 0.22)"), QStringLiteral("rgba(96, 165, 250, 0.45)")}));
    } else {
        EXPECT_EQ(bell()->height(), 32);
        // The width follows the text with a floor of 44: a hint of 30 gives 36 and so 44, while a
        // hint of 50 gives 56. The two meet at a hint of 38.
        EXPECT_EQ(bell()->width(), std::max(44, bell()->sizeHint().width() + 6));
        EXPECT_EQ(icon_colour(bell()->icon()), QColor(0xEF, 0x44, 0x44));
        EXPECT_EQ(bell()->looks().value(QStringLiteral("normal")),
                  (ButtonLook{QStringLiteral("rgba(220, 38, 38, 0.30)"), QStringLiteral("rgba(248, 113, 113, 0.78)")}));
        EXPECT_EQ(bell()->looks().value(QStringLiteral("hover")),
                  (ButtonLook{QStringLiteral("rgba(220, 38, 38, 0.46)"), QStringLiteral("rgba(252, 165, 165, 0.92)")}));
        // White count text that no theme recolours.
        EXPECT_TRUE(bell()->styleSheet().contains(QStringLiteral("color: #FFFFFF ") + QString(ui::styles::KEEP_COLOR)
                                                  + QStringLiteral("; font-size: 11.5px; font-weight: 700; padding: 0 7px;")))
            << bell()->styleSheet().toStdString();
    }
}

// The rows sit on both sides of each switch: -3, 0 and 1 around the red state, 99 and 100 around
// the capped text. The names become test name suffixes, so they must be unique and free of spaces
// or dashes.
INSTANTIATE_TEST_SUITE_P(Counts, DockBell,
                         ::testing::Values(BellRow{"negative", -3, 0, ""}, BellRow{"zero", 0, 0, ""},
                                           BellRow{"one", 1, 1, " 1"}, BellRow{"ninety_nine", 99, 99, " 99"},
                                           BellRow{"hundred", 100, 100, " 99+"}, BellRow{"huge", 123456, 123456, " 99+"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockBadges, TheCountOutlivesARebuild)
{
    dock().set_changes_badge_count(7);
    // The rebuild gets no count from the test, so the text and the red icon can come only from
    // what the dock itself kept.
    dock().refresh_dock();
    EXPECT_EQ(bell()->text(), QStringLiteral(" 7"));
    EXPECT_EQ(icon_colour(bell()->icon()), QColor(0xEF, 0x44, 0x44));
}

// The width is fitted again only when the count changed.
TEST_F(DockBadges, OnlyAChangedCountRefitsTheWidth)
{
    dock().set_changes_badge_count(3);
    EXPECT_EQ(dock().width(), 660) << "the captioned floor";
    EXPECT_EQ(dock().capsule()->width(), 660);

    dock().refresh_dock();
    const int rebuilt = dock().width();
    // Guards the rest of the test: only if the rebuild lands below 660 can the next two checks
    // tell a refit from an untouched width.
    ASSERT_LT(rebuilt, 660);
    dock().set_changes_badge_count(3);
    EXPECT_EQ(dock().width(), rebuilt) << "the same count leaves the width";

    dock().set_changes_badge_count(4);
    EXPECT_EQ(dock().width(), 660) << "3 to 4 refits though the bell was red before and after";
}

// On a screen too narrow for the 660 px floor the refit stays within what
// the rebuild allows there, and within the screen.
struct ScreenRow
{
    const char *name;
    int width;
};

void PrintTo(const ScreenRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockBellScreen : public DockBadges, public ::testing::WithParamInterface<ScreenRow>
{
};

TEST_P(DockBellScreen, RefitNeverPassesTheScreen)
{
    const int screen = GetParam().width;
    // The screen is narrowed before the count changes, so the refit meets the new geometry. The
    // available area starts 25 px down and ends at the same bottom edge, 25 + 875 = 900.
    m_screen->full = QRect(0, 0, screen, 900);
    m_screen->available = QRect(0, 25, screen, 875);

    dock().set_changes_badge_count(5);

    // For 640, 600 and 520 this allows 616, 576 and 496 px, which is tighter than the next bound's
    // 632, 592 and 512. The 480 floor would take over only on screens under 504 px.
    EXPECT_LE(dock().width(), std::max(480, screen - 24));
    EXPECT_LE(dock().width(), screen - 8);
    // The capsule must shrink along with its window, or its right end would be cut off.
    EXPECT_EQ(dock().capsule()->width(), dock().width());
    EXPECT_GE(dock().x(), 0);
    EXPECT_LE(dock().x() + dock().width(), screen);
}

INSTANTIATE_TEST_SUITE_P(Screens, DockBellScreen,
                         ::testing::Values(ScreenRow{"w640", 640}, ScreenRow{"w600", 600}, ScreenRow{"w520", 520}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the update badge -----------------------------------------------------

TEST_F(DockBadges, NoKnownUpdateNoBadge)
{
    EXPECT_EQ(dock().btn_update_badge(), nullptr);
    // Searching by object name also catches a badge that exists as a child but is not handed out
    // by the getter.
    EXPECT_EQ(dock().findChild<SmoothButton *>(QStringLiteral("dockUpdateBadge")), nullptr);
}

TEST_F(DockBadges, AFoundVersionShowsOnTheBadgeBeforeTheCloseButton)
{
    // The handler is called directly with a version, so the test depends on no real update check.
    dock()._on_silent_update_found(QStringLiteral("1.9.3"));

    SmoothButton *badge = dock().btn_update_badge();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->objectName(), QStringLiteral("dockUpdateBadge"));
    EXPECT_EQ(badge->text(), QStringLiteral(" v1.9.3"));
    EXPECT_EQ(badge->toolTip(), QStringLiteral("Update Available: Kestrune v1.9.3 \u2014 Click to install"));
    EXPECT_EQ(badge->size(), QSize(badge->sizeHint().width() + 4, 32));
    // isHidden() reports the badge's own hidden flag, so this holds whether or not the dock itself
    // is on screen, unlike isVisible().
    EXPECT_FALSE(badge->isHidden());
    EXPECT_EQ(badge->looks().value(QStringLiteral("normal")),
              (ButtonLook{QStringLiteral("rgba(16, 185, 129, 0.22)"), QStringLiteral("rgba(52, 211, 153, 0.55)")}));
    // Together with the next line this pins three neighbours in the bar: bell, badge, close
    // button.
    EXPECT_EQ(bar_index(badge), bar_index(bell()) + 1);
    EXPECT_EQ(bar_index(dock().btn_close()), bar_index(badge) + 1);
}

// Records every button shown as a window of its own.
class ButtonWindowWatch : public QObject
{
public:
    // A filter on the application sees the events of widgets that do not exist yet, such as a
    // badge created later in the test.
    ButtonWindowWatch() { qApp->installEventFilter(this); }
    ~ButtonWindowWatch() override { qApp->removeEventFilter(this); }

    // A button without an object name still adds an empty entry, so the list is non-empty even
    // when the joined message shows nothing.
    QStringList shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *button = qobject_cast<QPushButton *>(watched);
            // Child widgets get Show events too; isWindow() picks out those shown without a parent
            // to sit in.
            if (button && button->isWindow())
                shown << button->objectName();
        }
        // Returning false lets the event go on to its widget, so watching doesn't change what is
        // shown.
        return false;
    }
};

// The badge is shown by its state before it is laid out: it must not open
// a window of its own on the way.
TEST_F(DockBadges, NoControlOfTheBarIsEverShownAsAWindow)
{
    // The dock is shown before the watch starts, so only what the three calls below cause is
    // recorded.
    dock().show();
    ButtonWindowWatch watch;
    dock()._on_silent_update_found(QStringLiteral("2.0.0"));
    dock().set_changes_badge_count(8);
    dock().refresh_dock();
    EXPECT_TRUE(watch.shown.isEmpty()) << watch.shown.join(QLatin1Char(',')).toStdString();
}

TEST_F(DockBadges, AStoreUpdateWithoutVersionSaysUpdate)
{
    core::StoreUpdateCheckResult found;
    // Only the flag is set; the version is left at its default, which is what leads to the plain
    // "Update" text.
    found.update_available = true;
    dock()._on_store_update_found(QVariant::fromValue(found));

    SmoothButton *badge = dock().btn_update_badge();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), QStringLiteral(" Update"));
    EXPECT_EQ(badge->toolTip(),
              core::t(QStringLiteral("update.store_badge_tooltip"),
                      QStringLiteral("Microsoft Store update available \u2014 Click to download & install")));
    // The comparison above takes both sides from the same translation, so the dash is checked on
    // its own.
    EXPECT_TRUE(badge->toolTip().contains(QChar(0x2014)));
}

TEST_F(DockBadges, OnAnIconOnlyDockTheBadgeIsASquare)
{
    set(QStringLiteral("dock_density"), QStringLiteral("icon_only"));
    dock()._on_silent_update_found(QStringLiteral("1.9.3"));

    SmoothButton *badge = dock().btn_update_badge();
    ASSERT_NE(badge, nullptr);
    // With no room for text the version is left to the tooltip, which stays the same as on a
    // captioned dock.
    EXPECT_EQ(badge->text(), QString());
    EXPECT_EQ(badge->size(), QSize(32, 32));
    EXPECT_EQ(badge->toolTip(), QStringLiteral("Update Available: Kestrune v1.9.3 \u2014 Click to install"));
}

// ---- the About window -----------------------------------------------------

TEST_F(DockBadges, TheAboutWindowIsModalOverTheDockAndGoesAfterwards)
{
    // QPointer turns null when the dialog is destroyed, which lets the test tell a pending
    // deletion from a finished one.
    QPointer<QDialog> shown;
    QWidget *parent = nullptr;
    {
        // While in scope, the runner answers for the modal loop: it notes the dialog and its
        // parent and returns Rejected at once, so the call below comes back without a user.
        ui::dialogs::ScopedModalRunner runner([&](QDialog &dialog) {
            shown = &dialog;
            parent = dialog.parentWidget();
            return int(QDialog::Rejected);
        });
        dock()._open_about_dialog();
    }
    ASSERT_FALSE(shown.isNull()) << "still there until the loop turns";
    EXPECT_NE(qobject_cast<ui::AboutKestruneDialog *>(shown.data()), nullptr);
    EXPECT_EQ(parent, dock().window());
    // Delivers the pending deletions without running an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}

// ---- pictures -------------------------------------------------------------

struct ShotRow
{
    // Also ends the names of the saved pictures: dock_, bell_ and badge_ plus this name.
    const char *name;
    const char *theme;
    const char *density;
    int count;
    // Must not be a null pointer: the test reads its first character to decide whether to raise
    // the badge.
    const char *update;
};

void PrintTo(const ShotRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockBarShots : public DockBadges, public ::testing::WithParamInterface<ShotRow>
{
};

TEST_P(DockBarShots, RendersTheCapsuleAtItsHeights)
{
    const ShotRow &row = GetParam();
    set(QStringLiteral("dock_theme"), QString::fromLatin1(row.theme));
    set(QStringLiteral("dock_density"), QString::fromLatin1(row.density));
    dock().set_changes_badge_count(row.count);
    if (*row.update)
        dock()._on_silent_update_found(QString::fromLatin1(row.update));
    dock().show();
    // Gives layout and painting time to settle before sizes and pixels are read.
    test::run_events_for(30);

    const bool glass = QLatin1String(row.theme) == ui::THEME_KEY;
    EXPECT_EQ(dock().capsule()->height(), 48);
    // The glass theme's window is 14 px taller than its 48 px capsule; in the other theme the two
    // heights are equal.
    EXPECT_EQ(dock().height(), glass ? 62 : 48);
    const QImage shot = render_dock();
    test::save_shot(shot, QStringLiteral("dock_%1").arg(QLatin1String(row.name)));
    // The picture has one pixel per dock unit, so a position mapped into the dock is also the
    // place to cut from it.
    const QRect at(bell()->mapTo(&dock(), QPoint(0, 0)), bell()->size());
    const QImage part = shot.copy(at);
    // Only the saved copy is enlarged four times; the colour checks below read the unscaled cut.
    test::save_shot(part.scaled(part.size() * 4), QStringLiteral("bell_%1").arg(QLatin1String(row.name)));
    if (row.count > 0) {
        // The bell's middle is red-tinted; its count is drawn in white.
        bool white = false;
        for (int y = 0; y < part.height() && !white; ++y)
            for (int x = part.width() / 2; x < part.width() && !white; ++x)
                white = QColor(part.pixel(x, y)).lightness() > 235;
        EXPECT_TRUE(white) << "white count text";
        // Three pixels in, at mid-height, lies past the border and left of the text. The normal
        // fill, 30% of (220, 38, 38), over the bare wall gives about 93 red against 77 blue.
        const QColor inside = part.pixelColor(3, part.height() / 2);
        EXPECT_GT(inside.red(), inside.blue()) << "red-tinted bell";
    }
    if (*row.update) {
        const QRect at(dock().btn_update_badge()->mapTo(&dock(), QPoint(0, 0)), dock().btn_update_badge()->size());
        test::save_shot(shot.copy(at).scaled(at.size() * 4), QStringLiteral("badge_%1").arg(QLatin1String(row.name)));
    }
}

// Both themes appear in both densities and with the counts 7 and 150, the latter drawn as " 99+".
// The last row has a red bell and an update badge side by side.
INSTANTIATE_TEST_SUITE_P(
    Looks, DockBarShots,
    ::testing::Values(ShotRow{"glass_standard", "liquid_glass", "standard", 0, ""},
                      ShotRow{"glass_icon_only", "liquid_glass", "icon_only", 0, ""},
                      ShotRow{"mica_standard", "mica_dark", "standard", 0, ""},
                      ShotRow{"mica_icon_only", "mica_dark", "icon_only", 0, ""},
                      ShotRow{"glass_bell_7", "liquid_glass", "standard", 7, ""},
                      ShotRow{"glass_bell_99plus", "liquid_glass", "standard", 150, ""},
                      ShotRow{"mica_bell_7", "mica_dark", "standard", 7, ""},
                      ShotRow{"mica_bell_99plus", "mica_dark", "standard", 150, ""},
                      ShotRow{"glass_update", "liquid_glass", "standard", 0, "1.9.3"},
                      ShotRow{"mica_update", "mica_dark", "standard", 3, "1.9.3"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace kestrune
