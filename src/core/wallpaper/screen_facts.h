#pragma once

// What the attached screens look like, for code that runs off the GUI
// thread. Qt's screen objects may only be read on the GUI thread, so that
// thread keeps a snapshot up to date and every other thread reads the copy.

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class QScreen;

namespace kestrune::core {

struct ScreenFacts
{
    int width = 0;                   // geometry, device-independent pixels
    int height = 0;
    double device_pixel_ratio = 1.0;
    double physical_width_mm = 0.0;  // 0 x 0 when the screen does not say
    double physical_height_mm = 0.0;
};

struct ScreenSnapshot
{
    std::vector<ScreenFacts> screens; // in the order Qt lists them
    // Set when the screens could not be read; the list is then meaningless.
    std::optional<QString> query_error;
};

// Replaces the snapshot (the GUI thread, or tests).
void publish_screen_snapshot(ScreenSnapshot snapshot);
// A copy of the latest snapshot; an empty list until one is published.
ScreenSnapshot current_screen_snapshot();

// Reads the screens of the running QGuiApplication. GUI thread only.
ScreenSnapshot read_screens_now();

// Keeps the snapshot current while a QGuiApplication runs: refreshes it when
// a screen comes or goes or changes its geometry or physical size.
class ScreenFactsWatcher : public QObject
{
    Q_OBJECT

public:
    // Creates the one watcher (a child of the application) when a
    // QGuiApplication exists and the caller is its thread; a no-op
    // otherwise or when it exists already.
    static void install();

    void refresh();

private:
    explicit ScreenFactsWatcher(QObject *parent);
    void watchScreen(QScreen *screen);
};

} // namespace kestrune::core
