#pragma once

// The Objective-C runtime as the window layer uses it: class and selector
// look-up, a message send with exactly declared argument and result types,
// and CoreGraphics' window levels. macOS has the real one; on this desktop
// there is none, so the default implementation fails to load and the
// recording stand-in (objc_runtime_standin.h) plays AppKit in tests.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QWindow;

namespace kestrune::platform::native {

// An object, class or selector; 0 is nil.
using ObjcHandle = std::uintptr_t;

enum class ObjcType { none, pointer, signed_long, unsigned_long, boolean };

// One argument or result of a send, with the type it travels as. A result
// of type none stands for "no result" (a void method, or nothing sent).
struct ObjcValue
{
    ObjcType type = ObjcType::none;
    std::uint64_t bits = 0;

    static ObjcValue pointer(ObjcHandle handle) { return {ObjcType::pointer, handle}; }
    static ObjcValue signed_long(std::int64_t value) { return {ObjcType::signed_long, static_cast<std::uint64_t>(value)}; }
    static ObjcValue unsigned_long(std::uint64_t value) { return {ObjcType::unsigned_long, value}; }
    static ObjcValue boolean(bool value) { return {ObjcType::boolean, value ? 1u : 0u}; }

    bool is_none() const { return type == ObjcType::none; }
    // Absent, nil, 0 and false all read as "nothing" to the callers.
    ObjcHandle as_handle() const { return type == ObjcType::pointer ? static_cast<ObjcHandle>(bits) : 0; }
    bool as_bool() const { return type == ObjcType::boolean && bits != 0; }
    std::int64_t as_signed() const { return static_cast<std::int64_t>(bits); }

    bool operator==(const ObjcValue &) const = default;
};

// A send that could not be made or that failed inside the runtime.
class ObjcError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ObjcRuntime
{
public:
    virtual ~ObjcRuntime() = default;

    // Opens the runtime library, AppKit (so its classes are known) and
    // CoreGraphics. Nothing on success, else why it failed.
    virtual std::optional<QString> open_libraries() = 0;
    // objc_getClass: 0 for a class the runtime does not know.
    virtual ObjcHandle get_class(const QByteArray &name) = 0;
    // sel_registerName.
    virtual ObjcHandle register_selector(const QByteArray &name) = 0;
    // objc_msgSend called with the receiver, the selector and `args` as
    // fixed parameters of their declared types, answering `result`'s type.
    // Throws ObjcError when the send fails.
    virtual ObjcValue msg_send(ObjcHandle receiver, ObjcHandle selector, ObjcType result,
                               const std::vector<ObjcValue> &args) = 0;
    // CGWindowLevelForKey.
    virtual std::int32_t window_level_for_key(std::int32_t key) = 0;

    // Qt's windowing platform ("cocoa" under its macOS plugin).
    virtual QString platform_name() = 0;
    // The window's native view (its winId), made on demand; 0 for none.
    virtual ObjcHandle view_handle(QWindow *window) = 0;
};

// The runtime in use; nullptr restores the default for this desktop.
std::shared_ptr<ObjcRuntime> objc_runtime();
void set_objc_runtime(std::shared_ptr<ObjcRuntime> runtime);

} // namespace kestrune::platform::native
