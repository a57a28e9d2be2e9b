#include "platform/native/mac/objc_runtime_standin.h"

namespace kestrune::platform::native {

RecordingObjcRuntime::RecordingObjcRuntime()
    : m_classes{{"NSView", ns_view_class}, {"NSApplication", ns_application_class}}
{
}

void RecordingObjcRuntime::add_window(QWindow *window, ObjcHandle view, ObjcHandle ns_window, bool is_ns_view)
{
    m_views.insert(window, view);
    m_view_windows.insert(view, ns_window);
    if (is_ns_view)
        m_ns_views.insert(view);
}

QList<QByteArray> RecordingObjcRuntime::selectors_sent_to(ObjcHandle receiver) const
{
    QList<QByteArray> selectors;
    for (const Send &send : m_sends) {
        if (send.receiver == receiver)
            selectors.append(send.selector);
    }
    return selectors;
}

std::optional<QString> RecordingObjcRuntime::open_libraries()
{
    ++m_open_count;
    return m_load_error;
}

ObjcHandle RecordingObjcRuntime::get_class(const QByteArray &name)
{
    return m_classes.value(name, 0);
}

ObjcHandle RecordingObjcRuntime::register_selector(const QByteArray &name)
{
    // Selectors are unique per name, as the runtime's are.
    for (auto it = m_selectors.cbegin(); it != m_selectors.cend(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    const ObjcHandle selector = 0x9000 + static_cast<ObjcHandle>(m_selectors.size());
    m_selectors.insert(selector, name);
    return selector;
}

ObjcValue RecordingObjcRuntime::msg_send(ObjcHandle receiver, ObjcHandle selector, ObjcType result,
                                         const std::vector<ObjcValue> &args)
{
    const QByteArray name = m_selectors.value(selector);
    if (name.isEmpty())
        throw ObjcError("unregistered selector");
    m_sends.append({receiver, name, result, args});
    if (m_failing.contains(name))
        throw ObjcError((name + " refused").toStdString());
    return answer(receiver, name, result, args);
}

ObjcValue RecordingObjcRuntime::answer(ObjcHandle receiver, const QByteArray &selector, ObjcType result,
                                       const std::vector<ObjcValue> &args) const
{
    if (selector == "isKindOfClass:") {
        const bool is_view = !args.empty() && args.front().as_handle() == ns_view_class
                             && m_ns_views.contains(receiver);
        return ObjcValue::boolean(is_view);
    }
    if (selector == "window")
        return ObjcValue::pointer(m_view_windows.value(receiver, 0));
    if (selector == "sharedApplication" && receiver == ns_application_class)
        return ObjcValue::pointer(shared_application);
    if (selector == "setActivationPolicy:")
        return ObjcValue::boolean(m_policy_answer);
    return ObjcValue{result, 0};
}

} // namespace kestrune::platform::native
