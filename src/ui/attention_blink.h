#pragma once

// Drawing the user's eye to a modal dialog that blocks the rest of the
// program: the dialog's window is raised and a soft blue frame blinks twice
// over it. Requests closer together than a blink are merged into one.
//
// Under the windows profile a click on a window that the modal blocks asks
// for the same blink through a native event filter, and the blocked window
// flashes its caption and taskbar entry as well.

#include <QAbstractNativeEventFilter>
#include <QWidget>

#include <array>
#include <functional>

class QTimer;

namespace kestrune::ui {

// The shortest spacing, in seconds, between two accepted requests.
inline constexpr double MODAL_ATTENTION_COOLDOWN_SEC = 0.38;

// A transparent child of the window it covers; lets every mouse event
// through and never takes focus.
class ModalFlashOverlay : public QWidget
{
    Q_OBJECT

public:
    // The frame's strength at each step: two fades from strong to faint.
    static constexpr std::array<double, 8> ALPHA_STEPS = {0.95, 0.72, 0.32, 0.08, 0.92, 0.65, 0.3, 0.0};
    static constexpr int STEP_MS = 45;

    // Created hidden over `parent`.
    explicit ModalFlashOverlay(QWidget *parent);

    // Starts (or restarts) the blink over the whole parent.
    void pulse();

    // One animation step; the timer's slot.
    void _advance();

    int step_idx() const { return m_stepIdx; }
    const QTimer *timer() const { return m_timer; }

    // The pen alphas (glow, edge) painted at strength `a`.
    static std::pair<int, int> pen_alphas(double a);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_stepIdx = static_cast<int>(ALPHA_STEPS.size());
    QTimer *m_timer = nullptr;
};

// Raises and activates the window of `modal` (else of the application's
// active modal widget) and blinks the frame over it. False when there is no
// such window, it is not visible, or the last accepted request was less than
// `MODAL_ATTENTION_COOLDOWN_SEC` ago. `play_sound` asks for the system's
// alert sound where the system has one for this (the windows profile).
bool trigger_modal_attention(QWidget *modal = nullptr, bool play_sound = true);

// Flashes a native window's caption and taskbar entry, under the windows
// profile only.
void _flash_win32_window(quintptr hwnd);

// The monotonic clock the spacing is measured on, in seconds; tests put a
// clock of their own in place, nullptr restores the system's. Either way the
// next request counts as the first.
using MonotonicSeconds = std::function<double()>;
void _set_modal_attention_clock(MonotonicSeconds clock);

// Recognises a click on a window that a modal dialog blocks. Windows tells
// such a click by a cursor query whose hit test is the error code and whose
// mouse message is a button press; the filter then asks for attention and
// never consumes the message. Under other profiles it answers "not handled"
// to everything.
class ModalAttentionNativeFilter : public QAbstractNativeEventFilter
{
public:
    static constexpr quint32 WM_SETCURSOR_MSG = 32;
    static constexpr quint32 WM_LBUTTONDOWN_MSG = 513;
    static constexpr quint32 WM_RBUTTONDOWN_MSG = 516;
    static constexpr quint32 WM_MBUTTONDOWN_MSG = 519;
    static constexpr quint16 HTERROR_CODE = 65534;

    // The MSG record Windows hands to the filter, field for field.
    struct Message
    {
        quintptr hwnd = 0;
        quint32 message = 0;
        quintptr wParam = 0;
        qintptr lParam = 0;
        quint32 time = 0;
        qint32 pt_x = 0;
        qint32 pt_y = 0;
    };

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // Whether `message` is a click on a window blocked by a modal dialog.
    static bool is_blocked_click(const Message &message);
};

// Installs the native filter on the application once, under the windows
// profile only; elsewhere it does nothing.
void install_modal_attention_filter();

} // namespace kestrune::ui
