/*
 * Answers whether a system tray exists through one replaceable function held in a static, falling
 * back to Qt's own test when that function is empty.
 */
#include "ui/tray_presence.h"

#include <QSystemTrayIcon>

#include <utility>

namespace kestrune::ui {

namespace {

std::function<bool()> &tray_check()
{
    static std::function<bool()> check;
    return check;
}

} // namespace

bool system_tray_available()
{
    const std::function<bool()> &check = tray_check();
    return check ? check() : QSystemTrayIcon::isSystemTrayAvailable();
}

void set_system_tray_check(std::function<bool()> check)
{
    tray_check() = std::move(check);
}

} // namespace kestrune::ui
