/*
 * Carries screen measurements from the GUI thread to other threads through one stored snapshot
 * guarded by a mutex. install() creates the watcher, whose constructor connects the screen signals
 * and takes the first reading. Later signals lead to refresh(), which reads all screens anew and
 * replaces the whole snapshot, so no change has to be merged into an older list.
 */
#include "core/wallpaper/screen_facts.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QScreen>
#include <QThread>

namespace kestrune::core {

namespace {

// Built on first use, so a call during another object's static initialisation still finds it
// constructed.
QMutex &snapshotMutex()
{
    static QMutex mutex;
    return mutex;
}

ScreenSnapshot &storedSnapshot()
{
    static ScreenSnapshot snapshot;
    return snapshot;
}

// The cast gives null without an application or with a plain QCoreApplication, so programs without
// a GUI get false.
bool onGuiThreadOfGuiApplication()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// Turns null by itself when the application deletes the watcher, which lets install() create
// another for a later application.
QPointer<ScreenFactsWatcher> &theWatcher()
{
    static QPointer<ScreenFactsWatcher> watcher;
    return watcher;
}

} // namespace

void publish_screen_snapshot(ScreenSnapshot snapshot)
{
    QMutexLocker lock(&snapshotMutex());
    storedSnapshot() = std::move(snapshot);
}

ScreenSnapshot current_screen_snapshot()
{
    QMutexLocker lock(&snapshotMutex());
    // The copy is made before the lock is released, so a publish at the same moment cannot tear
    // it.
    return storedSnapshot();
}

ScreenSnapshot read_screens_now()
{
    ScreenSnapshot snapshot;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        const QSizeF physical = screen->physicalSize();
        // Geometry is in device-independent pixels: 1920 x 1080 at ratio 2.0 stands for 3840 x
        // 2160 device pixels.
        snapshot.screens.push_back({geometry.width(), geometry.height(), screen->devicePixelRatio(),
                                    physical.width(), physical.height()});
    }
    return snapshot;
}

void ScreenFactsWatcher::install()
{
    if (!onGuiThreadOfGuiApplication() || theWatcher())
        return;
    theWatcher() = new ScreenFactsWatcher(QCoreApplication::instance());
}

ScreenFactsWatcher::ScreenFactsWatcher(QObject *parent)
    : QObject(parent)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    connect(app, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        // The loop below reaches only the screens present at construction; one added later is
        // connected here.
        watchScreen(screen);
        refresh();
    });
    // The screen may still be listed while its removal is announced, so the
    // snapshot is taken once the event loop is back.
    connect(app, &QGuiApplication::screenRemoved, this, [this] {
        QMetaObject::invokeMethod(this, &ScreenFactsWatcher::refresh, Qt::QueuedConnection);
    });
    connect(app, &QGuiApplication::primaryScreenChanged, this, &ScreenFactsWatcher::refresh);
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    refresh();
}

// Needs no counterpart for a removed screen: Qt drops the connections when the sender is
// destroyed.
void ScreenFactsWatcher::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &ScreenFactsWatcher::refresh);
    connect(screen, &QScreen::physicalSizeChanged, this, &ScreenFactsWatcher::refresh);
    // The pixel ratio has no signal of its own; it changes together with the
    // logical resolution.
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &ScreenFactsWatcher::refresh);
}

void ScreenFactsWatcher::refresh()
{
    publish_screen_snapshot(read_screens_now());
}

} // namespace kestrune::core
