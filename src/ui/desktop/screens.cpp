#include "ui/desktop/screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace kestrune::ui::desktop {

namespace {

// The application's screens; forwards its primary-screen signal.
class QtCanvasScreens final : public CanvasScreens
{
public:
    QtCanvasScreens()
    {
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            connect(app, &QGuiApplication::primaryScreenChanged, this,
                    [this](QScreen *screen) { Q_EMIT primary_changed(screen); });
    }
};

std::shared_ptr<CanvasScreens> &installed()
{
    static std::shared_ptr<CanvasScreens> screens;
    return screens;
}

} // namespace

CanvasScreens::~CanvasScreens() = default;

QObject *CanvasScreens::primary() const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::primaryScreen();
}

QRect CanvasScreens::geometry(const QObject *screen) const
{
    const auto *qscreen = qobject_cast<const QScreen *>(screen);
    return qscreen ? qscreen->geometry() : QRect();
}

QRect CanvasScreens::available_geometry(const QObject *screen) const
{
    const auto *qscreen = qobject_cast<const QScreen *>(screen);
    return qscreen ? qscreen->availableGeometry() : QRect();
}

bool CanvasScreens::has_application() const
{
    return QCoreApplication::instance() != nullptr;
}

std::shared_ptr<CanvasScreens> canvas_screens()
{
    // Made on first use, once the application object exists, so that its
    // primary-screen signal can be forwarded.
    if (!installed())
        installed() = std::make_shared<QtCanvasScreens>();
    return installed();
}

void set_canvas_screens(std::shared_ptr<CanvasScreens> screens)
{
    installed() = std::move(screens);
}

} // namespace kestrune::ui::desktop
