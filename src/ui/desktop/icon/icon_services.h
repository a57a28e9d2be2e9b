#pragma once

// Everything an icon asks of the canvas it stands on, in one object: the
// selection, the drops and the actions. The canvas does not answer these
// itself: it owns a part that does, and hands it out through
// IconServiceProvider, which is all an icon looks for in its parent widget.
// An icon whose parent offers none (no parent, a detached icon during a
// reload, a plain widget in a test) skips every step that needs the canvas.

#include "ui/desktop/icon/icon_actions.h"
#include "ui/desktop/icon/icon_drops.h"
#include "ui/desktop/icon/icon_selection.h"

#include <QWidget>

namespace kestrune::ui::desktop {

class IconServices : public IconSelection, public IconDrops, public IconActions
{
protected:
    IconServices() = default;
    IconServices(const IconServices &) = default;
    IconServices &operator=(const IconServices &) = default;
};

class IconServiceProvider
{
public:
    virtual ~IconServiceProvider() = default;

    virtual IconServices &icon_services() = 0;

protected:
    IconServiceProvider() = default;
    IconServiceProvider(const IconServiceProvider &) = default;
    IconServiceProvider &operator=(const IconServiceProvider &) = default;
};

// The services of `widget` when it is a provider, else null.
inline IconServices *icon_services_of(QWidget *widget)
{
    auto *provider = dynamic_cast<IconServiceProvider *>(widget);
    return provider ? &provider->icon_services() : nullptr;
}

} // namespace kestrune::ui::desktop
