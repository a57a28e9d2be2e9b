// The dock following the settings window: the live theme and density
// preview, the fence-opacity relay, applying the saved settings, and the
// window's own Cancel, which takes every preview back.

#include "support/event_wait.h"
#include "base/profile.h"
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/dock_drag_handle.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/modal_runner.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/styles/palette.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using platform::PlatformProfile;
using ui::KestruneDock;
using ui::dialogs::DockSettingsDialog;

// A hidden window that records whether the windows were re-themed: a
// re-theme marks every hidden window stale.
class RethemeProbe
{
public:
    // Clearing the mark here means a later true can only come from something that happened after
    // construction, so build the probe after the dock is set up and right before the step under
    // test.
    RethemeProbe() { m_window.setProperty(ui::smooth_prop::stale, false); }
    bool rethemed() const { return m_window.property(ui::smooth_prop::stale).toBool(); }

private:
    QWidget m_window;
};

// Counts bar rebuilds: every rebuild puts a new drag handle on the capsule.
class RebuildCounter : public QObject
{
public:
    // Counting starts here: the handle the capsule already holds is not counted. The capsule is
    // only watched, not owned, and Qt drops the filter when this object is destroyed.
    explicit RebuildCounter(QWidget *capsule) { capsule->installEventFilter(this); }

    int count() const
    {
        // The type is checked here and not in eventFilter, because ChildAdded can arrive while the
        // child is still being constructed, when a cast to its final class would fail. A child
        // deleted since then reads as null and adds nothing.
        int handles = 0;
        for (const QPointer<QObject> &child : m_added)
            handles += qobject_cast<ui::DockDragHandle *>(child.data()) ? 1 : 0;
        return handles;
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded)
            m_added << QPointer<QObject>(static_cast<QChildEvent *>(event)->child());
        // Returning false lets the event go on to the capsule, so watching does not change how it
        // behaves.
        return false;
    }

private:
    QList<QPointer<QObject>> m_added;
};

// The dock's signals toward the canvas, in the order they came.
class CanvasEar
{
public:
    explicit CanvasEar(KestruneDock &d)
    {
        // m_context is the receiver, so both connections end with it. It is declared after heard
        // and therefore destroyed first, which means no lambda can append to a list that is
        // already gone.
        QObject::connect(&d, &KestruneDock::fence_opacity_changed, &m_context,
                         [this](int percent) { heard << QStringLiteral("fence %1").arg(percent); });
        QObject::connect(&d, &KestruneDock::workspaces_changed, &m_context,
                         [this] { heard << QStringLiteral("workspaces"); });
    }
    // Both signals append to this one list, so a comparison with it checks their order across
    // signals as well as missing or extra ones.
    QStringList heard;

private:
    QObject m_context;
};

class DockSettingsLink : public test::DockStage
{
protected:
    KestruneDock &shown()
    {
        KestruneDock &d = dock();
        d.show();
        // EXPECT is used since the ASSERT macros need a function that returns void; a dock that
        // never gets exposed is reported, but the test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        return d;
    }
};

// ---- the live preview -----------------------------------------------------------------

struct PreviewRow
{
    // Also becomes the end of the test's name through the suite's name function, so it may hold
    // only letters, digits and underscores and must be unique among the rows.
    const char *name;
    QString key;
    QString density;
    // When true, the dock gets auto-hide and is collapsed before the preview is sent.
    bool collapsed;
    bool rethemed;
    int height;
    // New drag handles expected on the capsule: 0 for a change of theme alone, 1 as soon as the
    // density changes.
    int rebuilds;
};

// GoogleTest finds this by the row's namespace and prints the name in messages instead of the raw
// bytes of the struct.
void PrintTo(const PreviewRow &row, std::ostream *os)
{
    *os << row.name;
}

class SettingsLinkPreview : public DockSettingsLink, public ::testing::WithParamInterface<PreviewRow>
{
};

// The capsule and the windows show the theme, the bar the density; nothing
// is stored and the dock's saved theme and density stay.
TEST_P(SettingsLinkPreview, ShowsWithoutStoring)
{
    const PreviewRow &row = GetParam();
    if (row.collapsed)
        set(QStringLiteral("dock_autohide"), QStringLiteral("true"));
    KestruneDock &d = shown();
    if (row.collapsed) {
        d.collapse_dock();
        ASSERT_TRUE(d.is_collapsed());
    }
    // The probe and the counter come after showing and collapsing, so whatever those steps
    // re-theme or rebuild is not charged to the preview.
    const RethemeProbe probe;
    const RebuildCounter rebuilds(d.capsule());

    d._preview_dock_theme(row.key, row.density);

    EXPECT_EQ(d.capsule()->theme_key(), row.key);
    EXPECT_EQ(ui::styles::active_theme(), row.key);
    // Previewing the theme that is already active must not re-theme the windows; the rows that
    // keep liquid_glass expect false here.
    EXPECT_EQ(probe.rethemed(), row.rethemed);
    EXPECT_EQ(d.height(), row.height);
    EXPECT_EQ(rebuilds.count(), row.rebuilds);
    // The bar follows the previewed density while dock_density() below still answers with the
    // saved one, so the two getters may disagree during a preview.
    EXPECT_EQ(d.is_icon_only(), row.density == QStringLiteral("icon_only"));
    EXPECT_EQ(d.dock_theme(), QStringLiteral("liquid_glass"));
    EXPECT_EQ(d.dock_density(), QStringLiteral("standard"));
    // nullopt means there is no row at all, which is stricter than finding the default value: a
    // preview that wrote "liquid_glass" back would fail here.
    EXPECT_EQ(setting(QStringLiteral("dock_theme")), std::nullopt);
    EXPECT_EQ(setting(QStringLiteral("dock_density")), std::nullopt);
}

// The height follows the theme, not the density: liquid_glass gives 62 with standard and with
// icon_only, mica_dark and oled_black give 48. The collapsed row previews mica_dark too but stays
// at 22, the height of the tab.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsLinkPreview,
    ::testing::Values(
        PreviewRow{"other_theme", QStringLiteral("mica_dark"), QStringLiteral("standard"), false, true, 48, 0},
        PreviewRow{"active_theme_again", QStringLiteral("liquid_glass"), QStringLiteral("standard"), false, false, 62,
                   0},
        PreviewRow{"density_only", QStringLiteral("liquid_glass"), QStringLiteral("icon_only"), false, false, 62, 1},
        PreviewRow{"theme_and_density", QStringLiteral("oled_black"), QStringLiteral("icon_only"), false, true, 48, 1},
        PreviewRow{"collapsed_keeps_tab_height", QStringLiteral("mica_dark"), QStringLiteral("standard"), true, true,
                   22, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// The dock's own copy of the tooltip and message-box rules waits while the
// settings window (which carries the same rules) is open, and takes the
// previewed theme as soon as the window is gone; without a window it takes
// it at once.
TEST_F(DockSettingsLink, OwnSheetFollowsThePreviewOnceTheWindowIsGone)
{
    KestruneDock &d = shown();
    const QString written = d.styleSheet();
    // The unthemed source of the sheet. Each theme is worked out from this text and it must stay
    // the same throughout, or one theme would be laid over the result of another.
    const QString base = ui::own_sheet(&d);
    // The dock is the parent and would delete the window in the end; the QPointer allows the
    // earlier delete below, which is the event the test is about.
    const QPointer<DockSettingsDialog> window = new DockSettingsDialog(m_db, &d);
    window->show();

    d._preview_dock_theme(QStringLiteral("mica_dark"), QStringLiteral("standard"));
    EXPECT_EQ(d.styleSheet(), written);
    EXPECT_EQ(ui::own_sheet(&d), base);
    // A second preview while the sheet is still waiting: the one that counts later is the last,
    // oled_black, and mica_dark never shows up in the dock's sheet.
    d._preview_dock_theme(QStringLiteral("oled_black"), QStringLiteral("standard"));
    EXPECT_EQ(d.styleSheet(), written);

    delete window.data();
    // theme_qss uses the active theme, which the last preview has set to oled_black, so this must
    // be computed after the previews.
    const QString themed = ui::styles::theme_qss(base);
    // Without this check the wait below could succeed at once on the old sheet and prove nothing.
    ASSERT_NE(themed, written);
    // The sheet may change some turns of the event loop after the window is gone, so the condition
    // is polled rather than checked once.
    EXPECT_TRUE(test::run_events_until([&] { return d.styleSheet() == themed; })) << d.styleSheet().toStdString();
    EXPECT_EQ(ui::own_sheet(&d), base);

    // No events are run between this call and the check, so with no window open the sheet has to
    // change within the call itself.
    d._preview_dock_theme(QStringLiteral("mica_dark"), QStringLiteral("standard"));
    EXPECT_EQ(d.styleSheet(), ui::styles::theme_qss(base));
}

// ---- applying saved settings ------------------------------------------------------------

struct OpacityRow
{
    const char *name;
    // nullopt leaves the setting without a row, which is a different case from a stored text that
    // is not a number.
    std::optional<QString> stored;
    int percent;
};

void PrintTo(const OpacityRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockAppliedOpacity : public DockSettingsLink, public ::testing::WithParamInterface<OpacityRow>
{
};

// The stored opacity reaches the canvas clamped, then the canvas reloads;
// both also when nothing changed.
TEST_P(DockAppliedOpacity, TellsTheCanvasTheClampedPercentThenReloads)
{
    const OpacityRow &row = GetParam();
    if (row.stored)
        set(QStringLiteral("fence_opacity"), *row.stored);
    KestruneDock &d = dock();
    // Connected after the dock exists, so the list holds what _on_settings_applied sends and
    // nothing from building the dock.
    CanvasEar ear(d);

    d._on_settings_applied();

    EXPECT_EQ(ear.heard, (QStringList{QStringLiteral("fence %1").arg(row.percent), QStringLiteral("workspaces")}));
}

// Stored values end up between 20 and 95: "150" becomes 95 and "10" becomes 20. A missing or
// unreadable value gives 77, and "50.5" gives 50 because a half goes to the even neighbour.
INSTANTIATE_TEST_SUITE_P(Rows, DockAppliedOpacity,
                         ::testing::Values(OpacityRow{"absent", std::nullopt, 77},
                                           OpacityRow{"not_a_number", QStringLiteral("abc"), 77},
                                           OpacityRow{"above_most", QStringLiteral("150"), 95},
                                           OpacityRow{"below_least", QStringLiteral("10"), 20},
                                           OpacityRow{"inside", QStringLiteral("60"), 60},
                                           OpacityRow{"half_to_even", QStringLiteral("50.5"), 50}),
                         [](const auto &info) { return std::string(info.param.name); });

// Theme, density and lock are read back and applied with one rebuild.
TEST_F(DockSettingsLink, AppliesTheStoredThemeDensityAndLock)
{
    KestruneDock &d = shown();
    const RethemeProbe probe;
    const RebuildCounter rebuilds(d.capsule());
    set(QStringLiteral("dock_theme"), QStringLiteral("mica_dark"));
    set(QStringLiteral("dock_density"), QStringLiteral("icon_only"));
    set(QStringLiteral("dock_lock_center"), QStringLiteral("false"));

    // The three settings were stored after the dock was shown, so the new state checked below has
    // to come from this call reading them back.
    d._on_settings_applied();

    EXPECT_EQ(d.dock_theme(), QStringLiteral("mica_dark"));
    EXPECT_EQ(d.dock_density(), QStringLiteral("icon_only"));
    EXPECT_TRUE(d.is_icon_only());
    EXPECT_FALSE(d.is_lock_center_enabled());
    EXPECT_EQ(d.capsule()->theme_key(), QStringLiteral("mica_dark"));
    EXPECT_EQ(ui::styles::active_theme(), QStringLiteral("mica_dark"));
    EXPECT_TRUE(probe.rethemed());
    // Density and lock change together with the theme, yet the bar may be built just once;
    // applying each setting with its own rebuild would fail here.
    EXPECT_EQ(rebuilds.count(), 1);
}

// An unknown stored theme is taken unchanged; the theme engine falls back.
TEST_F(DockSettingsLink, AppliesAnUnknownThemeUnchanged)
{
    KestruneDock &d = dock();
    set(QStringLiteral("dock_theme"), QStringLiteral("sepia"));

    d._on_settings_applied();

    EXPECT_EQ(d.dock_theme(), QStringLiteral("sepia"));
    EXPECT_EQ(d.capsule()->theme_key(), QStringLiteral("sepia"));
    // The dock and its capsule keep the stored key "sepia" while the active theme is liquid_glass,
    // so the dock's key need not name a theme that exists.
    EXPECT_EQ(ui::styles::active_theme(), QStringLiteral("liquid_glass"));
}

struct AutoHideRow
{
    const char *name;
    bool stored_on;
    // Also decides the auto-hide value stored before the dock is shown, so a row that starts
    // collapsed starts with auto-hide on and any other row with it off.
    bool collapsed_before;
    bool edge_poll_after;
    bool collapsed_after;
};

void PrintTo(const AutoHideRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockAppliedAutoHide : public DockSettingsLink, public ::testing::WithParamInterface<AutoHideRow>
{
};

// Switched on, the edge poll starts but the dock stays expanded; switched
// off, the poll stops and a collapsed dock expands.
TEST_P(DockAppliedAutoHide, StartsThePollOrExpands)
{
    const AutoHideRow &row = GetParam();
    set(QStringLiteral("dock_autohide"), row.collapsed_before ? QStringLiteral("true") : QStringLiteral("false"));
    KestruneDock &d = shown();
    if (row.collapsed_before) {
        d.collapse_dock();
        ASSERT_TRUE(d.is_collapsed());
    }
    set(QStringLiteral("dock_autohide"), row.stored_on ? QStringLiteral("true") : QStringLiteral("false"));

    d._on_settings_applied();

    EXPECT_EQ(d.is_auto_hide_enabled(), row.stored_on);
    EXPECT_EQ(d._edge_timer()->isActive(), row.edge_poll_after);
    EXPECT_EQ(d.is_collapsed(), row.collapsed_after);
}

// The last row goes from on to on: the poll keeps running and the dock must stay collapsed, so
// applying unchanged settings does not pop it open.
INSTANTIATE_TEST_SUITE_P(Rows, DockAppliedAutoHide,
                         ::testing::Values(AutoHideRow{"switched_on", true, false, true, false},
                                           AutoHideRow{"switched_off_while_collapsed", false, true, false, false},
                                           AutoHideRow{"stays_on_while_collapsed", true, true, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

struct OnTopRow
{
    const char *name;
    PlatformProfile profile;
    std::optional<QString> stored;
    bool in_tray;
    bool on_top_after;
    // Kept apart from on_top_after because the two can differ: in the linux row the dock counts as
    // on top while the window flag stays clear.
    bool flag_after;
    bool visible_after;
};

void PrintTo(const OnTopRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockAppliedOnTop : public DockSettingsLink, public ::testing::WithParamInterface<OnTopRow>
{
};

// An unchanged value leaves the window alone (a hidden dock stays hidden);
// a changed one is applied and shows the dock unless it is in the tray. On
// this desktop the level alone carries "on top", never the window flag.
TEST_P(DockAppliedOnTop, TouchesTheWindowOnlyOnAChange)
{
    const OnTopRow &row = GetParam();
    // Set before the dock is fetched and held to the end of the test, so the dock is used under
    // the row's platform throughout.
    const platform::ScopedProfile profile(row.profile);
    KestruneDock &d = dock();
    d.set_minimized_to_tray(row.in_tray);
    const Qt::WindowFlags before = d.windowFlags();
    // The dock starts hidden, so if it is visible at the end, applying the settings has shown it.
    ASSERT_FALSE(d.isVisible());
    if (row.stored)
        set(QStringLiteral("dock_always_on_top"), *row.stored);

    d._on_settings_applied();

    EXPECT_EQ(d.is_always_on_top(), row.on_top_after);
    EXPECT_EQ(d.windowFlags().testFlag(Qt::WindowStaysOnTopHint), row.flag_after);
    // Every flag other than stays-on-top must survive, which catches a change that replaces the
    // whole set of flags instead of switching one bit.
    EXPECT_EQ(d.windowFlags() & ~Qt::WindowStaysOnTopHint, before & ~Qt::WindowStaysOnTopHint);
    EXPECT_EQ(d.isVisible(), row.visible_after);
    EXPECT_FALSE(d._suppress_hide_restore());
}

// The value is compared exactly: "True" with a capital counts as off, so that row behaves like
// "false" and the hidden dock is not shown.
INSTANTIATE_TEST_SUITE_P(
    Rows, DockAppliedOnTop,
    ::testing::Values(OnTopRow{"unchanged_absent", PlatformProfile::mac, std::nullopt, false, false, false, false},
                      OnTopRow{"unchanged_false", PlatformProfile::mac, QStringLiteral("false"), false, false, false,
                               false},
                      OnTopRow{"not_exactly_true", PlatformProfile::mac, QStringLiteral("True"), false, false, false,
                               false},
                      OnTopRow{"changed_mac", PlatformProfile::mac, QStringLiteral("true"), false, true, true, true},
                      OnTopRow{"changed_mac_in_tray", PlatformProfile::mac, QStringLiteral("true"), true, true, true,
                               false},
                      OnTopRow{"changed_linux", PlatformProfile::linux, QStringLiteral("true"), false, true, false,
                               true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the settings window ------------------------------------------------------------------

struct OpeningRow
{
    const char *name;
    std::optional<QString> theme;
    std::optional<QString> density;
    std::optional<QString> opacity;
    // The values Cancel must send. They differ from the stored ones where a setting is missing or
    // the opacity has to be clamped or replaced.
    QString theme_back;
    QString density_back;
    int opacity_back;
};

void PrintTo(const OpeningRow &row, std::ostream *os)
{
    *os << row.name;
}

class SettingsCancel : public DockSettingsLink, public ::testing::WithParamInterface<OpeningRow>
{
};

// Cancel previews the values stored when the window opened, also when they
// were stored anew meanwhile.
TEST_P(SettingsCancel, PreviewsTheOpeningValuesAgain)
{
    const OpeningRow &row = GetParam();
    if (row.theme)
        set(QStringLiteral("dock_theme"), *row.theme);
    if (row.density)
        set(QStringLiteral("dock_density"), *row.density);
    if (row.opacity)
        set(QStringLiteral("fence_opacity"), *row.opacity);
    // The opening values are taken here, between the two groups of writes. The later
    // "frosted_smoke" and "30" are expected by no row, so a Cancel that read the table again would
    // fail in each of them.
    DockSettingsDialog dialog(m_db);
    set(QStringLiteral("dock_theme"), QStringLiteral("frosted_smoke"));
    set(QStringLiteral("fence_opacity"), QStringLiteral("30"));
    // The spies are attached after construction, so signals sent while the window fills its
    // controls are not counted.
    QSignalSpy themes(&dialog, &DockSettingsDialog::theme_preview);
    QSignalSpy opacity(&dialog, &DockSettingsDialog::fence_opacity_preview);
    QSignalSpy applied(&dialog, &DockSettingsDialog::settings_applied);

    dialog.reject();

    ASSERT_EQ(themes.count(), 1);
    // Theme and density travel in one signal, so they are taken back together and the dock gets no
    // mix of old and new.
    EXPECT_EQ(themes.at(0), (QVariantList{row.theme_back, row.density_back}));
    ASSERT_EQ(opacity.count(), 1);
    EXPECT_EQ(opacity.at(0).at(0).toInt(), row.opacity_back);
    EXPECT_EQ(applied.count(), 0);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// The opening opacity is clamped as well: a stored "150" comes back as 95 and "abc" as 77. The
// unknown theme "sepia" comes back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsCancel,
    ::testing::Values(OpeningRow{"defaults", std::nullopt, std::nullopt, std::nullopt, QStringLiteral("liquid_glass"),
                                 QStringLiteral("standard"), 77},
                      OpeningRow{"stored", QStringLiteral("mica_dark"), QStringLiteral("icon_only"),
                                 QStringLiteral("40"), QStringLiteral("mica_dark"), QStringLiteral("icon_only"), 40},
                      OpeningRow{"opacity_clamped", std::nullopt, std::nullopt, QStringLiteral("150"),
                                 QStringLiteral("liquid_glass"), QStringLiteral("standard"), 95},
                      OpeningRow{"opacity_not_a_number", QStringLiteral("sepia"), std::nullopt, QStringLiteral("abc"),
                                 QStringLiteral("sepia"), QStringLiteral("standard"), 77}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DockSettingsLink, SaveTellsTheDockAndPreviewsNothing)
{
    DockSettingsDialog dialog(m_db);
    QSignalSpy themes(&dialog, &DockSettingsDialog::theme_preview);
    QSignalSpy applied(&dialog, &DockSettingsDialog::settings_applied);

    dialog.save_button()->click();

    EXPECT_EQ(applied.count(), 1);
    EXPECT_EQ(themes.count(), 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Opened from the dock: the previews reach the dock and the canvas while the
// window runs, Cancel takes them back, and the window is deleted afterwards.
TEST_F(DockSettingsLink, OpenedFromTheDockPreviewsAndCancelTakesItBack)
{
    set(QStringLiteral("fence_opacity"), QStringLiteral("60"));
    KestruneDock &d = shown();
    CanvasEar ear(d);
    // Guarded, since the window is deleted during the test and its deletion is what the last check
    // waits for.
    QPointer<QDialog> seen;
    QWidget *parent_seen = nullptr;
    int loops_inside = 0;
    QString capsule_inside;
    // Stands in for the modal run: the callback gets the dialog that would have been run, acts as
    // the user and returns the result. It must be in place before _open_dock_settings is called.
    const ui::dialogs::ScopedModalRunner runner([&](QDialog &dialog) {
        seen = &dialog;
        parent_seen = dialog.parentWidget();
        // Read inside the callback, as the dock must count the modal loop while the window runs.
        loops_inside = d._nested_loops();
        auto &settings = static_cast<DockSettingsDialog &>(dialog);
        // The signals are emitted directly, without moving a control, so this checks the dock's
        // connections and not the window's widgets.
        Q_EMIT settings.theme_preview(QStringLiteral("mica_dark"), QStringLiteral("icon_only"));
        Q_EMIT settings.fence_opacity_preview(10);
        // Noted before reject(), which sets the capsule back to liquid_glass.
        capsule_inside = d.capsule()->theme_key();
        settings.reject();
        return dialog.result();
    });

    d._open_dock_settings();

    // The window must still exist right after the call returns: it is deleted later through the
    // event loop, not on the spot.
    ASSERT_TRUE(seen);
    EXPECT_EQ(parent_seen, &d);
    EXPECT_GE(loops_inside, 1);
    EXPECT_EQ(capsule_inside, QStringLiteral("mica_dark"));
    // The slider's percent goes on as it is; Cancel brings the stored one.
    EXPECT_EQ(ear.heard, (QStringList{QStringLiteral("fence 10"), QStringLiteral("fence 60")}));
    // Nothing was stored for theme or density, so Cancel goes back to the defaults, liquid_glass
    // and standard, with the matching height of 62.
    EXPECT_EQ(d.capsule()->theme_key(), QStringLiteral("liquid_glass"));
    EXPECT_FALSE(d.is_icon_only());
    EXPECT_EQ(d.height(), 62);
    EXPECT_EQ(setting(QStringLiteral("dock_theme")), std::nullopt);
    EXPECT_TRUE(test::run_events_until(
        [&] {
            // Qt holds back deferred deletes when events are merely processed outside a running
            // event loop, so they are sent by hand; otherwise the wait could run into its time
            // limit.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return seen.isNull();
        },
        10000));
}

// Save inside the window: the dock applies what was written while the
// window is still open.
TEST_F(DockSettingsLink, OpenedFromTheDockSaveApplies)
{
    KestruneDock &d = dock();
    CanvasEar ear(d);
    QString theme_inside;
    const ui::dialogs::ScopedModalRunner runner([&](QDialog &dialog) {
        auto &settings = static_cast<DockSettingsDialog &>(dialog);
        settings._on_theme_card_clicked(QStringLiteral("oled_black"));
        settings.save_button()->click();
        // Read before the callback returns: a dock that applied the settings only after the window
        // closed would still give the old theme here.
        theme_inside = d.dock_theme();
        return dialog.result();
    });

    d._open_dock_settings();

    EXPECT_EQ(theme_inside, QStringLiteral("oled_black"));
    // No opacity was chosen, so the default 77 goes out, followed by the reload. A list of exactly
    // two entries also shows that the settings were applied once.
    EXPECT_EQ(ear.heard, (QStringList{QStringLiteral("fence 77"), QStringLiteral("workspaces")}));
}

} // namespace
} // namespace kestrune
