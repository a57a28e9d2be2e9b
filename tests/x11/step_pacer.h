#pragma once

// Runs a test's input steps one after another on the event loop, each once
// Qt has taken in the one before: a step may come while a drag's or a
// menu's own nested loop runs, and a busy machine only makes the steps come
// later, never run into each other.
//
// After a step the pacer waits for the X server to have done what the
// input client sent, then changes a property of a window of its own over
// the program's connection. The server reports that change behind every
// event the step caused, so once the report comes through Qt's event
// handling, Qt has handled the step's events too. Two more turns of the
// event loop hand them on to the windows before the next step runs.

#include "platform/linux/x11_connection.h"
#include "support/x11/x11_client.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace kestrune::test {

class StepPacer final : public QAbstractNativeEventFilter
{
public:
    StepPacer(XClient &input, std::vector<std::function<void()>> steps)
        : m_input(input)
        , m_steps(std::move(steps))
        , m_connection(platform::native::x11::qt_x11_connection())
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_atom = platform::native::x11::intern_atoms(m_connection, {"KESTRUNE_TEST_STEP"})[0];
        m_window = xcb_generate_id(m_connection);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        // Never mapped: the window manager never hears of it.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_flush(m_connection);
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_turn.setSingleShot(true);
        m_turn.setInterval(0);
        QObject::connect(&m_turn, &QTimer::timeout, [this] { on_turn(); });
        // The first step runs on the event loop too, as every other does.
        m_turns_left = 1;
        m_turn.start();
    }
    ~StepPacer() override
    {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    StepPacer(const StepPacer &) = delete;
    StepPacer &operator=(const StepPacer &) = delete;

    // Every step ran and Qt has taken in the last one.
    bool done() const { return m_next == m_steps.size() && !m_waiting && !m_turn.isActive(); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t" || !message)
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (notify->window != m_window)
            return false;
        if (m_waiting && notify->atom == m_atom) {
            m_waiting = false;
            m_turns_left = 2;
            m_turn.start();
        }
        return true;
    }

private:
    void on_turn()
    {
        if (--m_turns_left > 0) {
            m_turn.start();
            return;
        }
        if (m_next == m_steps.size())
            return;
        m_steps[m_next++]();
        m_input.sync();
        const std::uint32_t serial = std::uint32_t(m_next);
        m_waiting = true;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, m_atom, XCB_ATOM_CARDINAL, 32, 1, &serial);
        xcb_flush(m_connection);
    }

    XClient &m_input;
    std::vector<std::function<void()>> m_steps;
    std::size_t m_next = 0;
    xcb_connection_t *m_connection;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    bool m_waiting = false;
    int m_turns_left = 0;
    QTimer m_turn;
};

} // namespace kestrune::test
