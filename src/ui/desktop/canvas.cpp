/*
 * Runs a screen-filling window that paints one workspace's colour and name, shows short messages
 * over it and adds files to a workspace through the engine. Painting reads the copy in
 * m_workspace, not the database, so code that replaces the copy must also call update().
 * m_virtual_shown and m_in_tray record which desktop is meant to be up, and toggling weighs them
 * together with the window's real visibility. A restart launches the new process first and quits
 * this one only if that launch worked.
 */
#include "ui/desktop/canvas.h"

#include "core/database.h"
#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/netpath.h"
#include "platform/native/process_launcher.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "ui/desktop/restart_watchdog.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>

Q_LOGGING_CATEGORY(lcCanvas, "kestrune.ui.desktop.canvas")

namespace kestrune::ui::desktop {

namespace {

constexpr int kToastMs = 3000;
constexpr auto kDefaultWallpaperColor = "#0D0F18";

// Absolute, with symbolic links followed when the path exists.
QString resolved_path(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath() is empty for a path that does not exist, so a stored item whose target
    // is gone still gets a cleaned absolute path to compare.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Compares text only, so both sides must have been through resolved_path first; otherwise a link
// and its destination would count as different.
bool same_path(const QString &a, const QString &b)
{
    const auto cs = platform::paths_case_insensitive() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    return a.compare(b, cs) == 0;
}

// Any type other than COLOR, and any value Qt cannot read as a colour, gives the default, so
// painting always has a valid colour.
QColor wallpaper_color(const core::Workspace &workspace)
{
    if (workspace.wallpaper_type.compare(QLatin1String("COLOR"), Qt::CaseInsensitive) == 0
        && QColor::isValidColorName(workspace.wallpaper_value.trimmed()))
        return QColor::fromString(workspace.wallpaper_value.trimmed());
    return QColor::fromString(kDefaultWallpaperColor);
}

} // namespace

// Goes down each column before moving right. Slots lie 90 and 96 pixels apart and a position
// blocks less than 40 around itself, so one position blocks at most one slot and the search ends
// within occupied.size() + 1 tries. With one icon at (60, 100), slot (40, 80) is 20 off on both
// axes and blocked; (40, 176) is 76 away in y and is returned. The screen's size plays no part.
QPoint next_free_grid_slot(const QList<QPoint> &occupied)
{
    constexpr int rows = 8;
    for (int column = 0;; ++column) {
        for (int row = 0; row < rows; ++row) {
            const QPoint slot(40 + 90 * column, 80 + 96 * row);
            const bool blocked = std::any_of(occupied.cbegin(), occupied.cend(), [&](const QPoint &p) {
                return std::abs(p.x() - slot.x()) < 40 && std::abs(p.y() - slot.y()) < 40;
            });
            if (!blocked)
                return slot;
        }
    }
}

KestruneCanvas::KestruneCanvas(std::shared_ptr<core::DatabaseManager> db_manager, QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint)
    , m_db(std::move(db_manager))
{
    setWindowTitle(QStringLiteral("Kestrune"));
    // Qt no longer clears the background before painting, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_toast = new QLabel(this);
    m_toast->setTextFormat(Qt::PlainText); // names come from users and files
    m_toast->setAlignment(Qt::AlignCenter);
    m_toast->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(30, 30, 40, 230); color: #F3F4F6; border: 1px solid #374151;"
        " border-radius: 8px; padding: 10px 18px; font-size: 13px; }"));
    m_toast->hide();
    m_toast_timer = new QTimer(this);
    m_toast_timer->setSingleShot(true);
    connect(m_toast_timer, &QTimer::timeout, m_toast, &QWidget::hide);

    load_workspace();
    _pin_canvas_and_dock();
}

// The watchdog member cancels and joins its thread here, so a normal quit
// never ends in the hard end.
KestruneCanvas::~KestruneCanvas() = default;

// Takes effect only if called before the first successful restart, because both values are handed
// over when the watchdog is created. An empty function selects the default process end.
void KestruneCanvas::_set_restart_hard_end(std::chrono::milliseconds delay, std::function<void()> hard_end)
{
    m_restart_delay = delay;
    m_restart_hard_end = std::move(hard_end);
}

bool KestruneCanvas::restart_watchdog_armed() const
{
    return m_restart_watchdog && m_restart_watchdog->isRunning();
}

void KestruneCanvas::load_workspace()
{
    m_workspace = core::VirtualEngine(m_db).get_active_workspace();
    update();
}

QString KestruneCanvas::toast_text() const
{
    // isHidden() is false once the label has been shown, even while the canvas itself is not
    // visible; isVisible() would lose the text in that case.
    return m_toast->isHidden() ? QString() : m_toast->text();
}

void KestruneCanvas::show_toast(const QString &title, const QString &message, int duration_ms)
{
    m_toast->setText(message.isEmpty() ? title : title + QLatin1Char('\n') + message);
    // The size must be settled before the move, which centres by it. On a 1920 x 1080 canvas a 300
    // x 50 toast lands at (810, 910).
    m_toast->adjustSize();
    m_toast->move((width() - m_toast->width()) / 2, height() - m_toast->height() - 120);
    m_toast->show();
    m_toast->raise();
    // Starting a running timer begins it again, so a toast that replaces another gets its full
    // time.
    m_toast_timer->start(duration_ms);
}

void KestruneCanvas::_pin_canvas_and_dock()
{
    // Keeping the canvas below other windows is the desktop layer's work;
    // until it is part of the program the canvas only covers the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
}

void KestruneCanvas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Q_EMIT desktop_visibility_changed(true);
    // Window managers may move a new window after mapping it; pin again once
    // they have settled.
    for (int delay : {0, 1500, 4000})
        QTimer::singleShot(delay, this, core::guard_entry(lcCanvas(), "canvas pin", [this] { _pin_canvas_and_dock(); }));
}

void KestruneCanvas::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), wallpaper_color(m_workspace));

    QFont font = painter.font();
    font.setPixelSize(28);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 220));
    painter.drawText(rect().adjusted(0, 40, 0, 0), Qt::AlignHCenter | Qt::AlignTop, m_workspace.name);
}

// An id that matches no workspace leaves the current one in place, and the canvas is shown all the
// same.
void KestruneCanvas::switch_to_virtual_desktop(std::optional<qint64> target_workspace_id)
{
    m_virtual_shown = true;
    m_in_tray = false;
    if (target_workspace_id) {
        if (auto workspace = core::VirtualEngine(m_db).get_workspace(*target_workspace_id)) {
            m_workspace = std::move(*workspace);
            update();
        }
    }
    _pin_canvas_and_dock();
    show();
    QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "canvas pin", [this] { _pin_canvas_and_dock(); }));
    // When the canvas was hidden, show() has already sent this signal through showEvent, so
    // receivers can get true twice for one switch. When it was visible already, this is the only
    // one.
    Q_EMIT desktop_visibility_changed(true);
}

void KestruneCanvas::switch_to_native_desktop()
{
    m_virtual_shown = false;
    // A child hidden only along with its parent would come back with it, so the toast is hidden in
    // its own right.
    m_toast->hide();
    hide();
    Q_EMIT desktop_visibility_changed(false);
}

void KestruneCanvas::toggle_desktop()
{
    // m_virtual_shown starts out true before the window is ever shown; the isVisible() test makes
    // a first toggle show the canvas instead of hiding it.
    if (!m_virtual_shown || m_in_tray || !isVisible())
        switch_to_virtual_desktop();
    else
        switch_to_native_desktop();
}

void KestruneCanvas::toggle_dock_always_on_top()
{
    // The always-on-top state is the dock's; a canvas without a dock has
    // nothing to flip and says nothing.
    if (!dock())
        return;
}

void KestruneCanvas::restart_application()
{
    const QString program = QCoreApplication::applicationFilePath();
    QString error;
    // Launching comes first so that a failure leaves this instance running, with a toast to say
    // so.
    if (!platform::native::process_launcher_api()->start_detached(program, {QStringLiteral("--restart")}, &error)) {
        qCWarning(lcCanvas) << "Could not start a new instance of" << program << error;
        show_toast(QStringLiteral("Restart Error"), QString(), kToastMs);
        return;
    }
    // Armed before close() and quit(), so a stall in either is covered. A repeated call keeps the
    // existing countdown and does not extend it.
    if (!m_restart_watchdog) {
        m_restart_watchdog = std::make_unique<RestartWatchdog>(
            m_restart_delay, m_restart_hard_end ? m_restart_hard_end : RestartWatchdog::HardEnd(&RestartWatchdog::end_process_now));
        m_restart_watchdog->arm();
    }
    close();
    QCoreApplication::quit();
}

// Refusals all return an empty optional, but only a duplicate also shows a toast. The checks run
// from text alone to disk to database, so a refused path costs no later step.
std::optional<core::DesktopItem> KestruneCanvas::add_external_item_to_workspace(qint64 workspace_id,
                                                                                const QString &target_path,
                                                                                bool skip_dna_check)
{
    // Nothing touches a path on another machine, not even to resolve it.
    if (target_path.trimmed().isEmpty() || core::is_network_path(target_path))
        return std::nullopt;
    const QString target = resolved_path(target_path);
    if (!QFileInfo::exists(target))
        return std::nullopt;

    // Offering a matching missing item for relinking (unless skip_dna_check)
    // belongs to the relink workflow, which the program does not have yet;
    // every existing path is added as a new item.
    Q_UNUSED(skip_dna_check);

    core::VirtualEngine engine(m_db);
    const QList<core::DesktopItem> items = engine.get_desktop_items(workspace_id);
    // A root such as "/" has no file name, so the whole path serves as the item's name.
    const QString name = QFileInfo(target).fileName().isEmpty() ? target : QFileInfo(target).fileName();
    for (const core::DesktopItem &item : items) {
        // Network targets are skipped before resolved_path could reach out to another machine.
        // LINK items and blank targets are not compared as paths either.
        if (item.item_type == QLatin1String("LINK") || item.target_path.trimmed().isEmpty()
            || core::is_network_path(item.target_path))
            continue;
        // Stored targets are resolved as well: if an item points to a link, adding the file behind
        // that link is recognised as a duplicate.
        if (same_path(resolved_path(item.target_path), target)) {
            qCInfo(lcCanvas).noquote()
                << QStringLiteral("Item '%1' already exists in workspace %2").arg(target).arg(workspace_id);
            const auto workspace = engine.get_workspace(workspace_id);
            const QString ws_name = workspace ? workspace->name : QStringLiteral("Workspace %1").arg(workspace_id);
            show_toast(QStringLiteral("Already Exists"),
                       QStringLiteral("'%1' is already on '%2'.").arg(name, ws_name), kToastMs);
            return std::nullopt;
        }
    }

    QList<QPoint> occupied;
    occupied.reserve(items.size());
    // Every item counts here, including those the duplicate check skipped, since they take up room
    // on the grid too.
    for (const core::DesktopItem &item : items)
        occupied << QPoint(int(item.pos_x), int(item.pos_y));
    const QPoint slot = next_free_grid_slot(occupied);

    core::DesktopItem added = engine.add_desktop_item(workspace_id, platform::paths::classify_path(target), name,
                                                      target, slot.x(), slot.y());
    // The shown workspace may have no id; the test on the optional must come before it is
    // dereferenced.
    if (m_workspace.id && *m_workspace.id == workspace_id)
        load_workspace();
    return added;
}

// The canvas does not own the icon; m_tray is a QPointer and turns null when the icon is destroyed
// elsewhere, so callers must check the result.
QSystemTrayIcon *KestruneCanvas::tray_icon() const
{
    return m_tray;
}

void KestruneCanvas::set_tray_icon(QSystemTrayIcon *tray)
{
    // The file-change notifier shows its tray messages through this icon
    // once it is part of the canvas.
    m_tray = tray;
}

void KestruneCanvas::on_tray_notification_clicked()
{
    switch_to_virtual_desktop();
    show();
    // Showing a window that is already visible does not bring it forward, so raising and
    // activating are asked for separately.
    raise();
    activateWindow();
    // The file-change history popover opens here once the canvas has one.
}

} // namespace kestrune::ui::desktop
