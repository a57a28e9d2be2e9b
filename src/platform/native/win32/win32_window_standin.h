#pragma once

// In-process stand-in for the Win32 window services: records every call and
// answers as a Windows desktop would. Ancestors are looked up in a table the
// test fills; a window without an entry is its own root.

#include "platform/native/win32/win32_window.h"

#include <QHash>
#include <QList>

#include <mutex>

namespace kestrune::platform::native {

class StandInWin32WindowApi final : public Win32WindowApi
{
public:
    struct AttributeCall
    {
        quintptr hwnd = 0;
        quint32 attribute = 0;
        qint32 value = 0;
        bool operator==(const AttributeCall &) const = default;
    };

    std::optional<qint32> dwm_set_window_attribute(quintptr hwnd, quint32 attribute, qint32 value) override;
    bool flash_window(const FlashWindowInfo &info) override;
    quintptr get_ancestor(quintptr hwnd, quint32 flags) override;
    void message_beep(quint32 type) override;

    void set_root(quintptr hwnd, quintptr root);

    QList<AttributeCall> attribute_calls() const;
    QList<FlashWindowInfo> flashes() const;
    QList<quint32> beeps() const;

private:
    mutable std::mutex m_mutex;
    QList<AttributeCall> m_attributeCalls;
    QList<FlashWindowInfo> m_flashes;
    QList<quint32> m_beeps;
    QHash<quintptr, quintptr> m_roots;
};

} // namespace kestrune::platform::native
