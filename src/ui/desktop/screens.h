#pragma once

// Where the canvas and the dock learn the primary screen's geometry:
// QGuiApplication by default, a stand-in in tests (screens cannot be resized
// or swapped under Xvfb or the offscreen platform).
//
// A screen is any QObject the source hands out: a QScreen in the program,
// an object of the test's own in tests. The canvas connects the screen's
// signals geometryChanged and availableGeometryChanged where the object
// offers them, so a stand-in only has to declare those two signals.

#include <QObject>
#include <QRect>

#include <memory>

namespace kestrune::ui::desktop {

class CanvasScreens : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~CanvasScreens() override;

    // The primary screen, or null when there is none.
    virtual QObject *primary() const;
    // The whole display, menu bar and system dock included.
    virtual QRect geometry(const QObject *screen) const;
    // The part of the display that windows may take.
    virtual QRect available_geometry(const QObject *screen) const;
    // Whether an application object exists to report a new primary screen.
    virtual bool has_application() const;

Q_SIGNALS:
    // A new primary screen (null when the last one went away).
    void primary_changed(QObject *screen);
};

// The source the next canvas takes at construction; the QGuiApplication
// one unless a test set another. Setting null puts the default back.
std::shared_ptr<CanvasScreens> canvas_screens();
void set_canvas_screens(std::shared_ptr<CanvasScreens> screens);

} // namespace kestrune::ui::desktop
