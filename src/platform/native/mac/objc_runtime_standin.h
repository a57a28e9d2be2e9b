#pragma once

// In-process stand-in for the Objective-C runtime: plays the few AppKit
// objects the window layer talks to (the classes NSView and NSApplication,
// the shared application, views and their windows) and records every send,
// so the exact message sequences can be checked without a Mac.

#include "platform/native/mac/objc_runtime.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace kestrune::platform::native {

class RecordingObjcRuntime final : public ObjcRuntime
{
public:
    struct Send
    {
        ObjcHandle receiver = 0;
        QByteArray selector;
        ObjcType result = ObjcType::none;
        std::vector<ObjcValue> args;
    };

    static constexpr ObjcHandle ns_view_class = 0x1000;
    static constexpr ObjcHandle ns_application_class = 0x1001;
    static constexpr ObjcHandle shared_application = 0x2000;

    RecordingObjcRuntime();

    // Loading fails with `error` while it is set.
    void set_load_error(std::optional<QString> error) { m_load_error = std::move(error); }
    void set_platform_name(const QString &name) { m_platform_name = name; }
    // `window` shows `view`; the view sits in `ns_window` (0: in no window)
    // and is an NSView unless `is_ns_view` is false.
    void add_window(QWindow *window, ObjcHandle view, ObjcHandle ns_window, bool is_ns_view = true);
    // Makes the class unknown to the runtime.
    void remove_class(const QByteArray &name) { m_classes.remove(name); }
    // Every send of `selector` throws ObjcError("<selector> refused").
    void fail_on(const QByteArray &selector) { m_failing.insert(selector); }
    void set_level_for_key(std::int32_t key, std::int32_t level) { m_levels.insert(key, level); }
    // What setActivationPolicy: answers.
    void set_policy_answer(bool accepted) { m_policy_answer = accepted; }

    int open_count() const { return m_open_count; }
    const QList<Send> &sends() const { return m_sends; }
    // The selectors sent to one receiver, in order.
    QList<QByteArray> selectors_sent_to(ObjcHandle receiver) const;
    void clear_sends() { m_sends.clear(); }

    std::optional<QString> open_libraries() override;
    ObjcHandle get_class(const QByteArray &name) override;
    ObjcHandle register_selector(const QByteArray &name) override;
    ObjcValue msg_send(ObjcHandle receiver, ObjcHandle selector, ObjcType result,
                       const std::vector<ObjcValue> &args) override;
    std::int32_t window_level_for_key(std::int32_t key) override { return m_levels.value(key, 0); }
    QString platform_name() override { return m_platform_name; }
    ObjcHandle view_handle(QWindow *window) override { return m_views.value(window, 0); }

private:
    ObjcValue answer(ObjcHandle receiver, const QByteArray &selector, ObjcType result,
                     const std::vector<ObjcValue> &args) const;

    std::optional<QString> m_load_error;
    QString m_platform_name = QStringLiteral("cocoa");
    int m_open_count = 0;
    QHash<QByteArray, ObjcHandle> m_classes;
    QHash<ObjcHandle, QByteArray> m_selectors;
    QHash<QWindow *, ObjcHandle> m_views;
    QHash<ObjcHandle, ObjcHandle> m_view_windows;
    QSet<ObjcHandle> m_ns_views;
    QSet<QByteArray> m_failing;
    QHash<std::int32_t, std::int32_t> m_levels;
    bool m_policy_answer = true;
    QList<Send> m_sends;
};

} // namespace kestrune::platform::native
