/*
 * Wraps synchronous XCB requests so that callers get plain values instead of replies they must
 * free. Each query sends its request, waits for the reply and turns a missing one into an empty
 * result, a zero or false. qt_x11_connection() may return null and the other functions do not test
 * for it, so a caller must check first. The connection belongs to Qt and is not to be closed here.
 */
#include "platform/linux/x11_connection.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace kestrune::platform::native::x11 {

namespace {

// XCB allocates replies with malloc, so they must be released with free() and not with delete.
struct FreeDeleter
{
    void operator()(void *pointer) const { std::free(pointer); }
};
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, FreeDeleter>;

} // namespace

xcb_connection_t *qt_x11_connection()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return nullptr;
    auto *x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

std::vector<std::uint32_t> intern_atoms(xcb_connection_t *connection, std::initializer_list<const char *> names)
{
    // All requests are sent before the first reply is awaited, so several names cost about one
    // round trip instead of one each.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(names.size());
    for (const char *name : names)
        cookies.push_back(xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    std::vector<std::uint32_t> atoms;
    atoms.reserve(names.size());
    for (const xcb_intern_atom_cookie_t cookie : cookies) {
        const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
        // A failed name still takes its place as 0, so the results keep matching the names by
        // index.
        atoms.push_back(reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE));
    }
    return atoms;
}

std::optional<std::uint32_t> root_of(xcb_connection_t *connection, std::uint32_t window)
{
    // With a null error argument a protocol error, such as one for a window already destroyed, is
    // dropped and shows only as a null reply.
    const ReplyPtr<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!reply)
        return std::nullopt;
    return reply->root;
}

bool has_property(xcb_connection_t *connection, std::uint32_t window, std::uint32_t property)
{
    // Asks for zero bytes of the value, since the reply's type alone tells whether the property
    // exists; an empty property therefore counts as present.
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
    return reply && reply->type != XCB_ATOM_NONE;
}

std::vector<std::uint32_t> atom_list_property(xcb_connection_t *connection, std::uint32_t window,
                                              std::uint32_t property)
{
    // The limit of 4096 counts 32-bit units, so at most 4096 items are returned and a longer list
    // is cut off.
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
        nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make 3 items. The values lie inside the reply, so they are
    // copied out before it is freed.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

std::optional<std::uint8_t> keycode_for_keysym(xcb_connection_t *connection, std::uint32_t keysym)
{
    return KeyboardMap(connection).keycode_for(keysym);
}

// When the reply is missing or has no symbols per key, the list stays empty and each look-up finds
// nothing.
KeyboardMap::KeyboardMap(xcb_connection_t *connection)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    m_first = setup->min_keycode;
    // Both ends of the range count: key codes 8 to 255 make 248, which still fits in 8 bits.
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    const ReplyPtr<xcb_get_keyboard_mapping_reply_t> reply(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, m_first, count), nullptr));
    if (!reply || reply->keysyms_per_keycode == 0)
        return;
    m_per_keycode = reply->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    m_keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
}

std::optional<std::uint8_t> KeyboardMap::keycode_for(std::uint32_t keysym) const
{
    for (std::size_t index = 0; index < m_keysyms.size(); ++index) {
        // The symbols lie key by key in groups of m_per_keycode. With 7 per key and a first code
        // of 8, index 15 belongs to key 8 + 15 / 7 = 10. The division is never reached with a zero
        // divisor, because the list is then empty.
        if (m_keysyms[index] == keysym)
            return static_cast<std::uint8_t>(m_first + index / std::size_t(m_per_keycode));
    }
    return std::nullopt;
}

// Goes from symbol to key code and from there to the modifier that key is bound to, reading the
// keyboard mapping afresh on each call.
std::uint16_t modifier_mask_for_keysym(xcb_connection_t *connection, std::uint32_t keysym)
{
    const std::optional<std::uint8_t> keycode = keycode_for_keysym(connection, keysym);
    if (!keycode)
        return 0;
    const ReplyPtr<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!reply)
        return 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int per_modifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int slot = 0; slot < per_modifier; ++slot) {
            // The table holds eight rows of per_modifier key codes, in the order Shift, Lock,
            // Control, Mod1 to Mod5. With 4 per row, a match at index 17 is modifier 4, so the
            // mask is 1 << 4 = 16, which is Mod2.
            if (codes[modifier * per_modifier + slot] == *keycode)
                return static_cast<std::uint16_t>(1u << modifier);
        }
    }
    return 0;
}

} // namespace kestrune::platform::native::x11
