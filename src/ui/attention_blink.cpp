/*
 * Draws attention to a modal window by raising it and blinking a frame over it, and on Windows
 * also by a sound and a native flash. Requests enter through trigger_modal_attention, directly or
 * from the native filter that spots clicks on a blocked window. It turns away requests that come
 * too soon after the last accepted one, then starts the overlay, whose timer steps through a list
 * of opacities and hides it at the end. The clock and the last accepted time are shared by the
 * whole process.
 */
#include "ui/attention_blink.h"

#include "base/entry_guard.h"
#include "base/textnum.h"
#include "platform/native/win32/win32_window.h"
#include "base/profile.h"
#include "ui/window_native_id.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

Q_LOGGING_CATEGORY(lcAttention, "kestrune.ui.attention_blink")

namespace kestrune::ui {

namespace {

constexpr char OVERLAY_NAME[] = "_modalFlashOverlay";
const QColor FRAME_COLOR(96, 165, 250);
// The alert type of the system's default sound.
constexpr quint32 MB_OK_SOUND = 0;
// The blocked window flashes as often as the frame blinks.
constexpr quint32 FLASH_COUNT = 2;

// A steady clock never runs backwards, so changing the system time cannot stretch or cut the
// cooldown.
double system_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

MonotonicSeconds &clock()
{
    static MonotonicSeconds current;
    return current;
}

double now_seconds()
{
    return clock() ? clock()() : system_seconds();
}

// The time of the last accepted request; none before the first, so that
// request is never refused for spacing whatever the clock reads.
std::optional<double> &last_accepted()
{
    static std::optional<double> seconds;
    return seconds;
}

// Each window keeps one overlay, found again by its object name among the direct children. A new
// one is owned by the window and goes with it.
ModalFlashOverlay *overlay_for(QWidget *window)
{
    auto *overlay = window->findChild<ModalFlashOverlay *>(QLatin1StringView(OVERLAY_NAME),
                                                           Qt::FindDirectChildrenOnly);
    if (!overlay)
        overlay = new ModalFlashOverlay(window);
    return overlay;
}

void ask_the_system(QWidget *window, bool play_sound)
{
    if (!platform::is_windows_profile())
        return;
    const auto api = platform::native::win32_window_api();
    if (play_sound)
        api->message_beep(MB_OK_SOUND);
    // The native flash is meant for a top-level window, so the handle is first taken up to its
    // root ancestor.
    _flash_win32_window(api->get_ancestor(native_window_id(window), platform::native::GA_ROOT));
}

} // namespace

ModalFlashOverlay::ModalFlashOverlay(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setObjectName(QLatin1StringView(OVERLAY_NAME));
    // The overlay covers the whole window, so without this it would swallow the clicks meant for
    // the controls beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_timer->setInterval(STEP_MS);
    connect(m_timer, &QTimer::timeout, this, &ModalFlashOverlay::_advance);
    hide();
}

// Can be called during a running blink: the step goes back to 0 and start() restarts the timer, so
// the blink begins again in full.
void ModalFlashOverlay::pulse()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    // Taken afresh for each pulse, since the window may have been resized since the last one. The
    // origin is 0, 0 because a child's geometry is relative to its parent.
    setGeometry(0, 0, window->width(), window->height());
    m_stepIdx = 0;
    show();
    raise();
    update();
    m_timer->start();
}

void ModalFlashOverlay::_advance()
{
    ++m_stepIdx;
    if (m_stepIdx >= static_cast<int>(ALPHA_STEPS.size())) {
        m_timer->stop();
        hide();
        return;
    }
    update();
}

std::pair<int, int> ModalFlashOverlay::pen_alphas(double a)
{
    // Ties go to the even number: an opacity of 0.5 gives 105 * 0.5 = 52.5, hence 52 for the glow,
    // and 120 for the edge.
    return {static_cast<int>(textnum::round_half_even_to_int(105.0 * a)),
            static_cast<int>(textnum::round_half_even_to_int(240.0 * a))};
}

void ModalFlashOverlay::paintEvent(QPaintEvent *)
{
    // The index equals the list's size once a blink has ended, so a paint arriving then must not
    // read the list.
    if (m_stepIdx < 0 || m_stepIdx >= static_cast<int>(ALPHA_STEPS.size()))
        return;
    const double a = ALPHA_STEPS[static_cast<std::size_t>(m_stepIdx)];
    if (a <= 0.01)
        return;
    const auto [glow_alpha, edge_alpha] = pen_alphas(a);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);

    QColor glow = FRAME_COLOR;
    glow.setAlpha(glow_alpha);
    painter.setPen(QPen(glow, 4.5));
    // A pen is centred on its outline. At an inset of 1.5 the 4.5-wide glow reaches 3.75 px
    // inwards and its outer 0.75 px is clipped; the 2-wide edge below, inset by 3, covers 2 to 4
    // px.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 9.0, 9.0);

    QColor edge = FRAME_COLOR;
    edge.setAlpha(edge_alpha);
    painter.setPen(QPen(edge, 2.0));
    painter.drawRoundedRect(QRectF(rect()).adjusted(3.0, 3.0, -3.0, -3.0), 8.0, 8.0);
}

bool trigger_modal_attention(QWidget *modal, bool play_sound)
{
    if (!modal)
        modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    QWidget *window = modal->window();
    if (!window || !window->isVisible())
        return false;

    const double now = now_seconds();
    std::optional<double> &last = last_accepted();
    // A refused request leaves the stored time alone, so steady clicking still gets a blink once
    // the cooldown from the last accepted one is over. A missing or hidden window returned earlier
    // and uses up no cooldown.
    if (last && now - *last < MODAL_ATTENTION_COOLDOWN_SEC)
        return false;
    // Stored before the window calls, so a request that arrives while they run is already refused.
    last = now;

    try {
        window->raise();
        window->activateWindow();
        ask_the_system(window, play_sound);
    } catch (...) {
        // The blink below is the part that must happen.
    }
    overlay_for(window)->pulse();
    return true;
}

void _flash_win32_window(quintptr hwnd)
{
    if (!platform::is_windows_profile() || hwnd == 0)
        return;
    platform::native::FlashWindowInfo info;
    info.hwnd = hwnd;
    info.dwFlags = platform::native::FLASHW_ALL;
    info.uCount = FLASH_COUNT;
    info.dwTimeout = 0; // the system's caret blink rate
    platform::native::win32_window_api()->flash_window(info);
}

void _set_modal_attention_clock(MonotonicSeconds clock_function)
{
    clock() = std::move(clock_function);
    // A reading of the old clock means nothing on the new one.
    last_accepted().reset();
}

bool ModalAttentionNativeFilter::is_blocked_click(const Message &message)
{
    if (message.message != WM_SETCURSOR_MSG)
        return false;
    // The low word holds the hit-test code and the high word the mouse message. For a left press
    // on a disabled window 0x0201FFFE splits into 0xFFFE, which is HTERROR (-2) in 16 bits, and
    // 0x0201, WM_LBUTTONDOWN.
    const auto lparam = static_cast<quintptr>(message.lParam);
    const auto hit_test = static_cast<quint16>(lparam & 0xFFFF);
    const auto mouse_message = static_cast<quint16>((lparam >> 16) & 0xFFFF);
    if (hit_test != HTERROR_CODE)
        return false;
    return mouse_message == WM_LBUTTONDOWN_MSG || mouse_message == WM_RBUTTONDOWN_MSG
           || mouse_message == WM_MBUTTONDOWN_MSG;
}

bool ModalAttentionNativeFilter::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result)
{
    if (result)
        *result = 0;
    if (!platform::is_windows_profile() || !message)
        return false;
    // Only for these two event types does the pointer refer to a Windows message, so the cast
    // below depends on this test.
    if (eventType != "windows_generic_MSG" && eventType != "windows_dispatcher_MSG")
        return false;
    if (is_blocked_click(*static_cast<const Message *>(message))) {
        // Native messages must flow on whatever happens here.
        core::guarded(lcAttention(), "modal attention filter", [] { trigger_modal_attention(nullptr, true); });
    }
    // False lets the message go on to its normal handling; the filter only watches.
    return false;
}

void install_modal_attention_filter()
{
    // The application does not take ownership of a native filter, so the static pointer keeps it
    // alive. It also makes later calls do nothing.
    static std::unique_ptr<ModalAttentionNativeFilter> installed;
    if (installed || !platform::is_windows_profile())
        return;
    auto *app = QCoreApplication::instance();
    // Returning before the filter is created leaves `installed` empty, so a later call, once the
    // application exists, can still install it.
    if (!app)
        return;
    installed = std::make_unique<ModalAttentionNativeFilter>();
    app->installNativeEventFilter(installed.get());
}

} // namespace kestrune::ui
