// The dock's native-desktop toggle on a real X server with openbox, in the
// fonts the session has: after Save & Apply in the settings window, clicked
// with the real pointer, the rebuilt bar's toggle has room for its whole
// label, and the screen shows all of it (its ink is as wide as the text
// drawn unclipped), under the glass and a plain theme.

#include "support/doubles/paint_counter.h"
#include "support/shots.h"
#include "support/x11/x11_client.h"
#include "support/x11/x11_session.h"
#include "ui/desktop/canvas/canvas.h"
#include "ui/desktop/dock/dock.h"
#include "ui/desktop/session/desktop_session.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/widgets/smooth_button.h"
#include "ui/styles/palette.h"
#include "x11/colour_desktop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QWindow>

#include <memory>
#include <optional>
#include <string>

namespace kestrune {
namespace {

using test::wait_until;
using ui::SmoothButton;
using ui::dialogs::DockSettingsDialog;

xcb_window_t window_id(const QWidget *widget)
{
    return static_cast<xcb_window_t>(widget->windowHandle()->winId());
}

QImage on_screen(const QRect &area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// The columns from the first to the last that hold light ink (the label's
// text; the icon is blue, the button's fill and rim dark).
std::optional<std::pair<int, int>> light_columns(const QImage &image, int from_x)
{
    std::optional<std::pair<int, int>> span;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int x = std::max(0, from_x); x < rgb.width(); ++x) {
        for (int y = 0; y < rgb.height(); ++y) {
            const QRgb pixel = rgb.pixel(x, y);
            if (std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 128) {
                span = span ? std::make_pair(span->first, x) : std::make_pair(x, x);
                break;
            }
        }
    }
    return span;
}

// How wide the text's ink is drawn in the button's font with nothing to
// clip it.
int unclipped_ink_width(const SmoothButton &button)
{
    const QFontMetrics metrics(button.font());
    QImage image(metrics.horizontalAdvance(button.text()) + 40, metrics.height() + 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setFont(button.font());
    painter.setPen(Qt::white);
    painter.drawText(20, 5 + metrics.ascent(), button.text());
    painter.end();
    const auto span = light_columns(image, 0);
    return span ? span->second - span->first + 1 : 0;
}

// Clicks Save & Apply with the real pointer once the settings window is up
// and active, from inside its modal loop.
class SaveWhenShown : public QObject
{
public:
    SaveWhenShown()
        : m_mouse(test::x11_session()->display())
    {
        qApp->installEventFilter(this);
    }
    ~SaveWhenShown() override { qApp->removeEventFilter(this); }

    QPointer<DockSettingsDialog> settings;
    bool clicked = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<DockSettingsDialog *>(watched);
        if (!dialog || settings || event->type() != QEvent::WindowActivate)
            return false;
        settings = dialog;
        QTimer::singleShot(0, this, [this] { click_save(); });
        return false;
    }

private:
    void click_save()
    {
        if (!settings)
            return;
        QPushButton *save = settings->save_button();
        const QPoint at = save->mapToGlobal(save->rect().center());
        if (!wait_until([&] { return settings && test::on_top_at(window_id(settings), at); })) {
            ADD_FAILURE() << "Save & Apply never came on top";
            if (settings)
                settings->reject();
            return;
        }
        clicked = true;
        m_mouse.click(at);
    }

    test::OtherClient m_mouse;
};

class X11DockToggleLabel : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        KESTRUNE_REQUIRE_X11_SESSION();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        const QString theme = QString::fromLatin1(GetParam());
        ui::styles::set_active_theme(theme);
        m_desk = test::open_colour_desktop(QStringLiteral("x11-dock-toggle"));
        m_desk.db->set_setting(QStringLiteral("dock_theme"), theme);
        m_canvas = ui::desktop::DesktopSession::build_canvas(m_desk.db);
        m_canvas->show();
        ASSERT_TRUE(wait_until([&] {
            return m_canvas->dock() && test::listed(window_id(m_canvas->dock()))
                && test::viewable_on_server(window_id(m_canvas->dock())) && m_canvas->dock()->btn_native()
                && m_canvas->dock()->btn_native()->isVisible();
        }));
    }

    void TearDown() override
    {
        m_canvas.reset();
        ui::styles::set_active_theme(std::nullopt);
    }

    // Waits until the server shows the toggle as it paints now.
    void wait_for_toggle_on_screen()
    {
        SmoothButton *toggle = m_canvas->dock()->btn_native();
        test::PaintCounter paints;
        toggle->installEventFilter(&paints);
        toggle->update();
        ASSERT_TRUE(wait_until([&] { return paints.paints > 0; }));
        toggle->removeEventFilter(&paints);
    }

    QImage toggle_on_screen() const
    {
        SmoothButton *toggle = m_canvas->dock()->btn_native();
        const QRect area(toggle->mapToGlobal(QPoint(0, 0)), toggle->size());
        return on_screen(area);
    }

    QImage dock_on_screen() const { return on_screen(m_canvas->dock()->frameGeometry()); }

    void expect_whole_label(const char *when)
    {
        SmoothButton *toggle = m_canvas->dock()->btn_native();
        ASSERT_EQ(toggle->text(), QStringLiteral(" Native Desktop"));
        QStyleOptionButton option;
        option.initFrom(toggle);
        option.text = toggle->text();
        option.icon = toggle->icon();
        option.iconSize = toggle->iconSize();
        const QRect contents = toggle->style()->subElementRect(QStyle::SE_PushButtonContents, &option, toggle);
        const int needed = toggle->fontMetrics().horizontalAdvance(toggle->text()) + toggle->iconSize().width() + 4;
        EXPECT_GE(contents.width(), needed) << when;
        EXPECT_GE(toggle->width(), toggle->sizeHint().width()) << when;

        // On screen: the ink right of the icon is the whole text's.
        const QImage seen = toggle_on_screen();
        const int icon_right = contents.left() + (contents.width() - needed) / 2 + toggle->iconSize().width();
        const auto span = light_columns(seen.copy(2, 2, seen.width() - 4, seen.height() - 4), icon_right);
        ASSERT_TRUE(span.has_value()) << when << ": no label on screen";
        EXPECT_NEAR(span->second - span->first + 1, unclipped_ink_width(*toggle), 2)
            << when << ": the label's ink runs from " << span->first << " to " << span->second;
    }

    test::ColourDesktop m_desk;
    std::unique_ptr<KestruneCanvas> m_canvas;
};

TEST_P(X11DockToggleLabel, ShowsItsWholeLabelAfterSaveAndApply)
{
    wait_for_toggle_on_screen();
    const QString theme = QString::fromLatin1(GetParam());
    test::save_shot(dock_on_screen(), QStringLiteral("x11_dock_toggle_%1_started").arg(theme));
    expect_whole_label("at the start");

    const QPointer<SmoothButton> before = m_canvas->dock()->btn_native();
    {
        SaveWhenShown hand;
        m_canvas->dock()->_open_dock_settings();
        ASSERT_TRUE(hand.clicked);
        // Deleted later, as the program's own loop would: this test runs
        // none.
        ASSERT_TRUE(wait_until([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return hand.settings.isNull();
        })) << "the settings window is gone";
    }
    ASSERT_TRUE(wait_until([&] {
        return m_canvas->dock()->btn_native() && m_canvas->dock()->btn_native() != before.data()
            && m_canvas->dock()->btn_native()->isVisible();
    })) << "the bar was built again";
    wait_for_toggle_on_screen();
    test::save_shot(dock_on_screen(), QStringLiteral("x11_dock_toggle_%1_saved").arg(theme));
    expect_whole_label("after Save & Apply");
}

INSTANTIATE_TEST_SUITE_P(Themes, X11DockToggleLabel, ::testing::Values("liquid_glass", "mica_dark"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
} // namespace kestrune
