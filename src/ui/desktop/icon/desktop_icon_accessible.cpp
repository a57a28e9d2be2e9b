/*
 * Gives assistive technology an interface for the icon widget and, while the fence zone's
 * rectangle is not empty, a button beneath it that has no widget or QObject of its own. Qt asks
 * the factory for an interface by class name, and the factory answers for icons alone. The icon's
 * interface registers the button on demand and keeps just its id, which later lookups and the
 * final deletion go through. The button keeps no copy of the icon's state: position, validity and
 * hover are read from the icon at each call.
 */
#include "ui/desktop/icon/desktop_icon_accessible.h"

#include "ui/desktop/icon/desktop_icon.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace kestrune::ui::desktop {

namespace {

using Icon = DraggableDesktopIcon;

// The fence zone as an accessible button. It holds the icon weakly: Qt's
// accessibility cache may keep the interface a little past the icon.
class FenceZoneAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    explicit FenceZoneAccessible(Icon *icon)
        : m_icon(icon)
    {
    }

    // Turns false when the icon goes or is handed an item without a zone, though this object may
    // stay registered.
    bool isValid() const override { return m_icon && !m_icon->_fence_zone().isEmpty(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_icon ? m_icon->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_icon ? QAccessible::queryAccessibleInterface(m_icon.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name || kind == QAccessible::Help)
            return Icon::_fence_zone_tooltip();
        return QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_icon)
            return QRect();
        const QRect zone = m_icon->_fence_zone();
        // The zone is in the icon's coordinates and screen readers expect global ones: for an icon
        // at (500, 300), a zone starting at (10, 80) is reported at (510, 380), its size
        // unchanged.
        return QRect(m_icon->mapToGlobal(zone.topLeft()), zone.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !m_icon || !m_icon->isVisible();
        state.hotTracked = m_icon && m_icon->_fence_zone_hovered();
        return state;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast must come before the conversion to void *: the action interface is the second
        // base, so its address differs from that of this object.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && m_icon)
            m_icon->_press_fence_zone();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<Icon> m_icon;
};

// The icon as Qt describes any widget, plus the fence zone as its last
// child. The zone's interface is made on first request and lives in Qt's
// cache as long as this one does.
class IconAccessible final : public QAccessibleWidget
{
public:
    explicit IconAccessible(Icon *icon)
        : QAccessibleWidget(icon, QAccessible::Border)
    {
    }
    ~IconAccessible() override
    {
        // An id of 0 means the zone was never asked for, so there is nothing to take out of Qt's
        // cache.
        if (m_zone_id)
            QAccessible::deleteAccessibleInterface(m_zone_id);
    }

    int childCount() const override { return QAccessibleWidget::childCount() + (has_zone() ? 1 : 0); }
    QAccessibleInterface *child(int index) const override
    {
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        // The zone's index equals the number of child widgets: with none, child(0) is the zone and
        // child(1) is null. childCount and indexOfChild rely on the same numbering.
        if (index == widgets && has_zone())
            return zone();
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (child && m_zone_id && child == QAccessible::accessibleInterface(m_zone_id))
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        // The zone is tested first because the base class knows child widgets only and would not
        // find a painted area.
        if (has_zone() && zone()->rect().contains(x, y))
            return zone();
        return QAccessibleWidget::childAt(x, y);
    }

private:
    Icon *icon() const { return static_cast<Icon *>(widget()); }
    bool has_zone() const { return !icon()->_fence_zone().isEmpty(); }
    QAccessibleInterface *zone() const
    {
        // Registering hands ownership to Qt's cache, hence the id here instead of a pointer; it is
        // mutable because const queries create the zone.
        if (!m_zone_id)
            m_zone_id = QAccessible::registerAccessibleInterface(new FenceZoneAccessible(icon()));
        return QAccessible::accessibleInterface(m_zone_id);
    }

    mutable QAccessible::Id m_zone_id = 0;
};

QAccessibleInterface *icon_factory(const QString &class_name, QObject *object)
{
    // Null passes the request on, so other widgets keep their usual interfaces; the checks also
    // make the cast below valid.
    if (class_name != QLatin1String(Icon::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    return new IconAccessible(static_cast<Icon *>(object));
}

} // namespace

void install_icon_accessibility()
{
    // The static's initialiser runs on the first call only, which makes repeated calls harmless.
    static const bool installed = [] {
        QAccessible::installFactory(&icon_factory);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace kestrune::ui::desktop
