#include "ui/attention_blink.h"

#include "platform/native/win32/win32_window.h"
#include "platform/native/win32/win32_window_standin.h"
#include "base/profile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::ModalAttentionNativeFilter;
using kestrune::ui::ModalFlashOverlay;
using kestrune::ui::trigger_modal_attention;

namespace {

// A clock the test moves by hand, so spacing is tested without waiting.
struct FakeClock
{
    // Shared with the installed clock function, which holds its own reference, so the value
    // outlives this struct if the function does.
    std::shared_ptr<double> now = std::make_shared<double>(0.0);
    FakeClock()
    {
        kestrune::ui::_set_modal_attention_clock([t = now] { return *t; });
    }
    // Passing nullptr drops the fake clock, so that later tests do not run on a frozen time.
    ~FakeClock() { kestrune::ui::_set_modal_attention_clock(nullptr); }
    void advance(double seconds) { *now += seconds; }
    void set(double seconds) { *now = seconds; }
};

QList<ModalFlashOverlay *> overlays(QWidget &window)
{
    // Direct children only: an overlay placed on a control inside the window would not be counted.
    return window.findChildren<ModalFlashOverlay *>(QString(), Qt::FindDirectChildrenOnly);
}

struct SpacingRow
{
    const char *name;
    double gap;
    bool accepted;
};

TEST(ModalAttention, RequestsCloserThanTheSpacingAreRefused)
{
    // The limit is inclusive: 0.379 is refused and 0.38 accepted. As the first request comes at
    // 0.0, the gap equals the literal exactly and no rounding blurs the edge.
    const std::vector<SpacingRow> rows = {
        {"0.2 s later", 0.2, false},
        {"just under", 0.379, false},
        {"exactly the spacing", 0.38, true},
        {"well after", 5.0, true},
    };
    for (const SpacingRow &row : rows) {
        SCOPED_TRACE(row.name);
        // A new clock per row starts again at 0, although the row before ended at 0.38 or 5.0. The
        // first request must still be accepted, so no stored time may carry over between rows.
        FakeClock clock;
        QWidget window;
        window.resize(200, 120);
        window.show();
        ASSERT_TRUE(trigger_modal_attention(&window));
        clock.set(row.gap);
        EXPECT_EQ(trigger_modal_attention(&window), row.accepted);
        // A refused request does not move the stored time: the next one
        // counts from the first accepted request.
        if (!row.accepted) {
            // After the refusal at 0.2, a moved time would leave a gap of only 0.18 here and this
            // request would be refused too.
            clock.set(0.38);
            EXPECT_TRUE(trigger_modal_attention(&window));
        }
    }
}

TEST(ModalAttention, NothingToBlinkIsRefusedWithoutTouchingTheClock)
{
    FakeClock clock;
    EXPECT_FALSE(trigger_modal_attention()); // no active modal widget
    QWidget hidden;
    EXPECT_FALSE(trigger_modal_attention(&hidden));
    EXPECT_TRUE(overlays(hidden).isEmpty());

    QWidget shown;
    shown.show();
    EXPECT_TRUE(trigger_modal_attention(&shown)); // nothing above moved the time
}

TEST(ModalAttention, ChildOfADialogBlinksItsWindowAndReusesOneOverlay)
{
    FakeClock clock;
    QDialog dialog;
    dialog.resize(300, 200);
    auto *button = new QPushButton(QStringLiteral("OK"), &dialog);
    button->setGeometry(100, 80, 100, 30);
    dialog.show();

    ASSERT_TRUE(trigger_modal_attention(button));
    // Goes past the 0.38 s spacing, so the second request is accepted and has the chance to make a
    // second overlay.
    clock.advance(1.0);
    ASSERT_TRUE(trigger_modal_attention(&dialog));
    const auto made = overlays(dialog);
    ASSERT_EQ(made.size(), 1);
    ModalFlashOverlay *overlay = made.first();
    EXPECT_EQ(overlay->objectName(), QStringLiteral("_modalFlashOverlay"));
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 300, 200));
    EXPECT_TRUE(overlay->isVisible());

    // Clicks reach the controls beneath the frame.
    EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The button covers x 100 to 199 and y 80 to 109, so this is its middle. childAt skips widgets
    // that are transparent for the mouse, which is why it finds the button and not the overlay
    // lying over it.
    EXPECT_EQ(dialog.childAt(150, 95), button);
}

TEST(ModalAttention, BlinkRunsEightStepsAndThenHides)
{
    QWidget window;
    window.resize(160, 100);
    window.show();
    // The window owns the overlay as its parent and deletes it.
    auto *overlay = new ModalFlashOverlay(&window);
    EXPECT_FALSE(overlay->isVisible());
    overlay->pulse();
    EXPECT_EQ(overlay->timer()->interval(), 45);
    EXPECT_TRUE(overlay->timer()->isActive());
    // No event loop runs in this test, so the timer cannot add steps of its own. Steps 1 to 7 stay
    // visible, and the eighth call hides the overlay and stops the timer.
    for (int step = 1; step < 8; ++step) {
        overlay->_advance();
        EXPECT_EQ(overlay->step_idx(), step);
        EXPECT_TRUE(overlay->isVisible());
    }
    overlay->_advance();
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_FALSE(overlay->timer()->isActive());

    // A pulse during a blink starts over at step 0.
    overlay->pulse();
    overlay->_advance();
    overlay->pulse();
    EXPECT_EQ(overlay->step_idx(), 0);
}

TEST(ModalAttention, PenStrengthsFollowTheStepTable)
{
    // One pair for each step: the strength falls from 100/228 to 8/19, jumps back to 97/221 and
    // falls to nothing, which makes two flashes in one blink.
    const std::vector<std::pair<int, int>> expected = {{100, 228}, {76, 173}, {34, 77}, {8, 19},
                                                       {97, 221}, {68, 156}, {32, 72}, {0, 0}};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(ModalFlashOverlay::pen_alphas(ModalFlashOverlay::ALPHA_STEPS[i]), expected[i]) << i;
}

int painted_pixels(ModalFlashOverlay &overlay)
{
    QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Empty render flags leave out the window background and children, so what gets counted is the
    // overlay's own painting.
    overlay.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return count;
}

TEST(ModalAttention, LastStepPaintsNothingAndTheFirstAFrameOnly)
{
    QWidget window;
    window.resize(120, 80);
    window.show();
    // Declared after the window, so it is destroyed first and leaves its parent before the parent
    // deletes its children.
    ModalFlashOverlay overlay(&window);
    overlay.pulse();
    const int first = painted_pixels(overlay);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 120 * 80 / 2); // outlines, not a fill
    // Seven advances reach step 7, the table's 0/0 entry: the overlay is still shown but must
    // paint no pixel.
    for (int i = 0; i < 7; ++i)
        overlay._advance();
    EXPECT_EQ(overlay.step_idx(), 7);
    EXPECT_EQ(painted_pixels(overlay), 0);
}

// Windows: a cursor query with the error hit test and a button press.
ModalAttentionNativeFilter::Message blocked_click(quint32 button, quint16 hit = 65534)
{
    ModalAttentionNativeFilter::Message message;
    message.message = ModalAttentionNativeFilter::WM_SETCURSOR_MSG;
    // The low word holds the hit test and the high word the mouse message, so a left press (513,
    // or 0x201) with 65534 gives 0x0201FFFE.
    message.lParam = static_cast<qintptr>((static_cast<quintptr>(button) << 16) | hit);
    return message;
}

struct ClickRow
{
    const char *name;
    ModalAttentionNativeFilter::Message message;
    bool blocked;
};

TEST(ModalAttentionNative, RecognisesClicksOnABlockedWindow)
{
    ModalAttentionNativeFilter::Message move = blocked_click(512);
    ModalAttentionNativeFilter::Message other = blocked_click(513);
    // Keeps the lParam of a blocked click and changes just the message number, so that alone must
    // make the filter say no.
    other.message = 513;
    const std::vector<ClickRow> rows = {
        {"left press", blocked_click(513), true},
        {"right press", blocked_click(516), true},
        {"middle press", blocked_click(519), true},
        {"mouse move", move, false},
        {"client area hit", blocked_click(513, 1), false},
        {"not a cursor query", other, false},
    };
    for (const ClickRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ModalAttentionNativeFilter::is_blocked_click(row.message), row.blocked);
    }
}

TEST(ModalAttentionNative, WindowsClickBlinksTheModalFlashesAndNeverConsumes)
{
    using kestrune::platform::PlatformProfile;
    const kestrune::platform::ScopedProfile windows(PlatformProfile::windows);
    // Shared, so the test can still read the recorded calls after handing the API over.
    const auto standin = std::make_shared<kestrune::platform::native::StandInWin32WindowApi>();
    kestrune::platform::native::set_win32_window_api(standin);
    FakeClock clock;

    QWidget owner;
    owner.show();
    QDialog dialog(&owner);
    dialog.setModal(true);
    dialog.show();
    // The message carries no window, so the blink can find the dialog only as the active modal
    // widget.
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);

    ModalAttentionNativeFilter filter;
    ModalAttentionNativeFilter::Message message = blocked_click(513);
    // Starts at a value other than 0 to show that the filter writes the result even though it
    // answers false.
    qintptr result = 7;
    EXPECT_FALSE(filter.nativeEventFilter("windows_generic_MSG", &message, &result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(overlays(dialog).size(), 1);

    const auto flashes = standin->flashes();
    ASSERT_EQ(flashes.size(), 1);
    // The dialog's handle, not that of the blocked owner.
    EXPECT_EQ(flashes[0].hwnd, static_cast<quintptr>(dialog.winId()));
    EXPECT_EQ(flashes[0].dwFlags, 3u);
    EXPECT_EQ(flashes[0].cbSize, sizeof(kestrune::platform::native::FlashWindowInfo));
    EXPECT_EQ(standin->beeps().size(), 1);

    kestrune::platform::native::set_win32_window_api(nullptr);
}

TEST(ModalAttentionNative, OtherProfilesAnswerNotHandledAndFlashNothing)
{
    using kestrune::platform::PlatformProfile;
    const auto standin = std::make_shared<kestrune::platform::native::StandInWin32WindowApi>();
    kestrune::platform::native::set_win32_window_api(standin);
    for (PlatformProfile profile : {PlatformProfile::mac, PlatformProfile::linux}) {
        const kestrune::platform::ScopedProfile scoped(profile);
        ModalAttentionNativeFilter filter;
        ModalAttentionNativeFilter::Message message = blocked_click(513);
        qintptr result = 7;
        EXPECT_FALSE(filter.nativeEventFilter("windows_generic_MSG", &message, &result));
        // The result is cleared on these profiles too, although nothing is flashed.
        EXPECT_EQ(result, 0);
        kestrune::ui::_flash_win32_window(42);
        QWidget window;
        window.show();
        // Made inside the loop, so the request under the second profile is not refused for
        // following the first too closely.
        FakeClock clock;
        EXPECT_TRUE(trigger_modal_attention(&window, true));
    }
    EXPECT_TRUE(standin->flashes().isEmpty());
    EXPECT_TRUE(standin->beeps().isEmpty());
    kestrune::platform::native::set_win32_window_api(nullptr);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
