#pragma once

// Scoped guards of the smooth-corner engine. Each undoes its step however the
// guarded work ends, so a failed sheet write can never leave the painting
// filter switched off or a window frozen without updates.

#include "ui/widgets/smooth_corners.h"

#include <QPointer>
#include <QWidget>

namespace kestrune::ui {

// A boolean dynamic property of the object; unset reads as false.
inline bool property_flag(const QObject *o, const char *name)
{
    return o->property(name).toBool();
}

// While the engine writes sheets itself, the style changes those writes cause
// must not make the filter re-prepare widgets in the middle of the work.
class SuspendStyleHook
{
public:
    SuspendStyleHook() { smooth_corners_state().suspend_style_hook += 1; }
    ~SuspendStyleHook() { smooth_corners_state().suspend_style_hook -= 1; }
    SuspendStyleHook(const SuspendStyleHook &) = delete;
    SuspendStyleHook &operator=(const SuspendStyleHook &) = delete;
};

// Marks the one widget whose sheet is being written.
class BusyGuard
{
public:
    explicit BusyGuard(QWidget *w) : m_widget(w) { w->setProperty(smooth_prop::busy, true); }
    ~BusyGuard()
    {
        if (m_widget)
            m_widget->setProperty(smooth_prop::busy, false);
    }
    BusyGuard(const BusyGuard &) = delete;
    BusyGuard &operator=(const BusyGuard &) = delete;

private:
    QPointer<QWidget> m_widget;
};

// Holds a window's repaints back so it repaints once after a re-theme.
class UpdatesOff
{
public:
    explicit UpdatesOff(QWidget *w) : m_widget(w) { w->setUpdatesEnabled(false); }
    ~UpdatesOff()
    {
        if (m_widget)
            m_widget->setUpdatesEnabled(true);
    }
    UpdatesOff(const UpdatesOff &) = delete;
    UpdatesOff &operator=(const UpdatesOff &) = delete;

private:
    QPointer<QWidget> m_widget;
};

} // namespace kestrune::ui
