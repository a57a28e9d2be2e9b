#include "platform/native/mac/objc_runtime.h"

#include "platform/native/api_slot.h"

#include <QGuiApplication>
#include <QWindow>

namespace kestrune::platform::native {

namespace {

// This desktop has no Objective-C runtime: loading fails, so the macOS
// window messages are never sent here.
class LinuxObjcRuntime final : public ObjcRuntime
{
public:
    std::optional<QString> open_libraries() override
    {
        return QStringLiteral("no Objective-C runtime on this system");
    }
    ObjcHandle get_class(const QByteArray &) override { return 0; }
    ObjcHandle register_selector(const QByteArray &) override { return 0; }
    ObjcValue msg_send(ObjcHandle, ObjcHandle, ObjcType, const std::vector<ObjcValue> &) override
    {
        throw ObjcError("no Objective-C runtime on this system");
    }
    std::int32_t window_level_for_key(std::int32_t) override { return 0; }
    QString platform_name() override { return QGuiApplication::platformName(); }
    ObjcHandle view_handle(QWindow *window) override { return window ? window->winId() : 0; }
};

ApiSlot<ObjcRuntime> &objc_runtime_slot()
{
    static ApiSlot<ObjcRuntime> instance(
        []() -> std::shared_ptr<ObjcRuntime> { return std::make_shared<LinuxObjcRuntime>(); });
    return instance;
}

} // namespace

std::shared_ptr<ObjcRuntime> objc_runtime()
{
    return objc_runtime_slot().get();
}

void set_objc_runtime(std::shared_ptr<ObjcRuntime> runtime)
{
    objc_runtime_slot().set(std::move(runtime));
}

} // namespace kestrune::platform::native
