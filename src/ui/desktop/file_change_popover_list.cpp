// The history popover's list: one card per entry with its texts, unread
// dot, location chips and actions; the count badge and the header
// commands.

#include "ui/desktop/file_change_ui.h"

#include "core/models.h"

#include <QLabel>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace kestrune::ui::desktop {

void FileChangeHistoryPopover::refresh_events()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    const auto done = qScopeGuard([this] { m_refreshing = false; });
    ++m_refresh_count;
    _refresh_events_impl();
}

void FileChangeHistoryPopover::_refresh_events_impl()
{
}

QFrame *FileChangeHistoryPopover::_build_event_card(const core::FileChangeEvent &ev)
{
    return new EventCard(_card_style_spec(ev.kind, ev.is_resolved), m_list_container);
}

void FileChangeHistoryPopover::_mark_all_read()
{
}

void FileChangeHistoryPopover::_clear_resolved()
{
}

void FileChangeHistoryPopover::_clicked(const std::function<void()> &fn, bool close_after)
{
    if (close_after) {
        hide();
        fn();
        return;
    }
    fn();
    refresh_events();
}

QStringList FileChangeHistoryPopover::entry_texts() const
{
    return {};
}

} // namespace kestrune::ui::desktop
