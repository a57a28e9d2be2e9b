// A theme tile clicked in the settings window over its dock, wired as the
// dock wires the window it opens, with the tooltip sheet on the whole
// application as at start-up: pictures of the window, the dock and the
// canvas under them once the click has settled, under each theme (written
// only when KESTRUNE_SHOT_DIR is set), and what the click leaves behind for
// every open window: each looks as if Qt had styled every widget again
// under the new sheets.

#include "ui/desktop/dock/dock_stage.h"

#include "support/event_wait.h"
#include "support/shots.h"
#include "ui/common.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/session/desktop_session.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/dialogs/settings/settings_theme_card.h"
#include "ui/widgets/smooth_corners.h"

#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QToolTip>

#include <memory>
#include <string>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::DockSettingsDialog;

class SettingsThemeClickShots : public DockStage, public ::testing::WithParamInterface<const char *>
{
protected:
    void SetUp() override
    {
        DockStage::SetUp();
        qApp->setStyleSheet(ui::FLUENT_TOOLTIP_STYLESHEET);
    }
    void TearDown() override
    {
        delete m_window.data();
        m_canvas.reset();
        DockStage::TearDown();
    }

    // The canvas of the active workspace on screen, with a few icons and a
    // fence on it.
    KestruneCanvas &open_canvas()
    {
        for (int index = 0; index < 4; ++index) {
            core::DesktopItemSpec spec;
            spec.workspace_id = m_work;
            spec.name = QStringLiteral("Notes %1.txt").arg(index + 1);
            spec.target_path = m_dir + QStringLiteral("/notes%1.txt").arg(index);
            QFile file(spec.target_path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            spec.pos_x = 40;
            spec.pos_y = 80 + 116 * index;
            m_engine->add_desktop_items_batch({spec}, false);
        }
        const core::VirtualFolder folder = m_engine->create_virtual_folder(m_work, QStringLiteral("Projects"));
        m_canvas = ui::desktop::DesktopSession::build_canvas(m_db);
        core::DesktopItem item;
        item.workspace_id = m_work;
        item.item_type = QStringLiteral("VIRTUAL_FOLDER");
        item.name = folder.name;
        item.target_path = QStringLiteral("virtual://%1").arg(*folder.id);
        ui::desktop::DesktopFenceWidget *fence = m_canvas->fences().create(item, folder);
        fence->move(240, 120);
        fence->show();
        m_canvas->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_canvas.get()));
        return *m_canvas;
    }

    // The window as the dock opens it, on screen above the shown dock.
    DockSettingsDialog &open()
    {
        ui::KestruneDock &d = dock();
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        m_window = new DockSettingsDialog(m_db, &d);
        QObject::connect(m_window, &DockSettingsDialog::theme_preview, &d,
                         [&d](const QString &theme, const QString &density) { d._preview_dock_theme(theme, density); });
        m_window->show();
        m_window->resize(980, 680);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window));
        return *m_window;
    }

    ThemeCard *tile(const QString &key) const
    {
        for (ThemeCard *card : std::as_const(m_window->_cards)) {
            if (card->key() == key)
                return card;
        }
        return nullptr;
    }

    // Until the glass has stopped fading and nothing is left to lay out.
    void settle()
    {
        EXPECT_TRUE(run_events_until([this] {
            QTimer *timer = dock()._backdrop_refresh_timer();
            return (!timer || !timer->isActive())
                   && dock()._glass_anim()->state() != QAbstractAnimation::Running;
        }));
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    QPointer<DockSettingsDialog> m_window;
    std::unique_ptr<KestruneCanvas> m_canvas;
};

// The click picks a theme other than the one on show, so every case
// changes the theme: the other tile first, then the case's own.
TEST_P(SettingsThemeClickShots, WindowAndDockAfterTheClick)
{
    const QString theme = QString::fromLatin1(GetParam());
    KestruneCanvas &canvas = open_canvas();
    DockSettingsDialog &window = open();
    const QString other = theme == u"mica_dark" ? QStringLiteral("liquid_glass") : QStringLiteral("mica_dark");
    QTest::mouseClick(tile(other), Qt::LeftButton);
    settle();
    QTest::mouseClick(tile(theme), Qt::LeftButton);
    settle();

    EXPECT_EQ(ui::styles::active_theme(), theme);
    EXPECT_TRUE(tile(theme)->is_selected());
    EXPECT_EQ(qApp->styleSheet(), ui::styles::theme_qss(ui::FLUENT_TOOLTIP_STYLESHEET));
    EXPECT_EQ(window.styleSheet(), ui::styles::theme_qss(ui::own_sheet(&window)));
    save_shot(window.grab().toImage(), QStringLiteral("settings_theme_click_%1").arg(theme));
    save_shot(dock().grab().toImage(), QStringLiteral("dock_theme_click_%1").arg(theme));
    save_shot(canvas.grab().toImage(), QStringLiteral("canvas_theme_click_%1").arg(theme));
}

// A message box open through the switch. The tooltip shown over it takes
// the application sheet's rules alone: no sheet above it has any for
// tooltips.
std::unique_ptr<QMessageBox> open_box()
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information, QStringLiteral("Title"),
                                             QStringLiteral("Some text"), QMessageBox::Ok);
    box->setModal(false);
    box->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    return box;
}

// A tooltip over `owner`, as hovering it shows one.
QWidget *show_tip(QWidget *owner)
{
    QToolTip::showText(owner->mapToGlobal(QPoint(8, 8)), QStringLiteral("A tip"), owner);
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && qstrcmp(top->metaObject()->className(), "QTipLabel") == 0)
            return top;
    }
    return nullptr;
}

void hide_tip()
{
    QToolTip::hideText();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Qt's own answer to a new application sheet: every widget it has styled is
// styled again, whatever the rules reach.
void restyle_everything()
{
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(sheet + QLatin1Char(' '));
    qApp->setStyleSheet(sheet);
}

// Nothing keeps the old theme's look: the tooltip and the message box on
// screen through the switch, the settings window, the dock and the canvas
// look as after a full restyle, and the tooltip as one shown after the
// switch does. The tile's own signal picks the theme, as a press would,
// and leaves the tooltip up.
TEST_P(SettingsThemeClickShots, NoOpenWidgetKeepsTheOldLook)
{
    const QString theme = QString::fromLatin1(GetParam());
    KestruneCanvas &canvas = open_canvas();
    DockSettingsDialog &window = open();
    const std::unique_ptr<QMessageBox> box = open_box();
    const QString other = theme == u"mica_dark" ? QStringLiteral("liquid_glass") : QStringLiteral("mica_dark");
    QTest::mouseClick(tile(other), Qt::LeftButton);
    settle();
    QWidget *tip = show_tip(box.get());
    ASSERT_NE(tip, nullptr);
    const QImage tip_before = tip->grab().toImage();
    Q_EMIT tile(theme)->clicked(theme);
    settle();
    ASSERT_TRUE(tip->isVisible());

    const QImage tip_after = tip->grab().toImage();
    const QImage box_after = box->grab().toImage();
    const QImage window_after = window.grab().toImage();
    const QImage dock_after = dock().grab().toImage();
    const QImage canvas_after = canvas.grab().toImage();
    ASSERT_NE(tip_after, tip_before) << "the two themes colour a tooltip alike";

    restyle_everything();
    settle();
    EXPECT_EQ(tip->grab().toImage(), tip_after);
    EXPECT_EQ(box->grab().toImage(), box_after);
    EXPECT_EQ(window.grab().toImage(), window_after);
    EXPECT_EQ(dock().grab().toImage(), dock_after);
    EXPECT_EQ(canvas.grab().toImage(), canvas_after);

    hide_tip();
    QWidget *later = show_tip(box.get());
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->grab().toImage(), tip_after);
    hide_tip();
}

INSTANTIATE_TEST_SUITE_P(Themes, SettingsThemeClickShots, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
