// The history popover's frame: window, widget tree and style sheet, its
// anchor on the dock's bell, every way it closes, the application-wide
// filter that notices presses outside it, and the live refresh.

#include "ui/desktop/file_change_ui.h"

#include "core/blackbox.h"
#include "core/entry_guard.h"
#include "core/i18n.h"
#include "core/textnum.h"
#include "ui/glass_backdrop.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrune::ui::desktop {

// Builds the history popover's window and keeps track of how it is shown and hidden. Showing it
// records the time and puts an event filter on the application; hiding, closing or destroying it
// takes the filter off again. The close button and Escape leave a reason and a debounce flag for
// hideEvent, which logs the reason and uses up both. A change signal from the notifier rebuilds
// the list while the popover is visible.
Q_LOGGING_CATEGORY(lcFileChanges, "kestrune.ui.desktop.file_changes")

const QLatin1StringView _POPOVER_SCROLLBAR_QSS{""};

namespace {

constexpr int kPopoverEdgeMargin = 12;
constexpr int kPopoverTopOffset = 66;

} // namespace

// With an anchor, the popover is centred on its x and takes its y unchanged. Without one it is
// centred in the area, a fixed distance below the top.
QPoint history_popover_position(const QRect &area, int w, const std::optional<QPoint> &anchor)
{
    const int min_x = area.left() + kPopoverEdgeMargin;
    // In an area from x 0 to 1919, a width of 400 gives a range of 12 to 1507, so an anchor at
    // 1900 asks for 1700 and gets 1507. If the popover is wider than the area, max_x falls back to
    // min_x and the left edge wins.
    const int max_x = std::max(min_x, area.right() - w - kPopoverEdgeMargin);
    const auto clamp_x = [&](int x) { return std::max(std::min(x, max_x), min_x); };
    if (anchor)
        return {clamp_x(int(anchor->x() - textnum::floor_div(w, 2))), anchor->y()};
    return {clamp_x(area.left() + int(textnum::floor_div(area.width() - w, 2))), area.top() + kPopoverTopOffset};
}

FileChangeHistoryPopover::FileChangeHistoryPopover(FileChangeNotifier *notifier, QWidget *parent,
                                                   MonotonicSeconds clock)
    : QFrame(parent)
    , m_notifier(notifier)
    , m_clock(clock ? std::move(clock) : MonotonicSeconds(steady_seconds))
{
    // TODO(popover): flags, attributes, sizes, style sheet and the header
    // as the frame wants them. The fields exist so the list can be built.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::WindowStaysOnTopHint);
    setObjectName(QStringLiteral("FileChangeHistoryPopover"));
    setFixedWidth(_POPOVER_WIDTH);
    auto *outer = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    m_hdr_icon_lbl = new QLabel(this);
    m_title_lbl = new QLabel(core::t(QStringLiteral("sync.history_title"), QStringLiteral("Recent File Changes")), this);
    m_count_badge = new QLabel(QStringLiteral("0"), this);
    m_count_badge->setObjectName(QStringLiteral("PopoverCountBadge"));
    m_count_badge->hide();
    m_btn_mark_read = new QPushButton(core::t(QStringLiteral("sync.history_mark_read"), QStringLiteral("Mark all read")), this);
    m_btn_clear = new QPushButton(core::t(QStringLiteral("sync.history_clear_resolved"), QStringLiteral("Clear resolved")), this);
    m_btn_close = new QPushButton(QStringLiteral("\u2715"), this);
    header->addWidget(m_hdr_icon_lbl);
    header->addWidget(m_title_lbl);
    header->addWidget(m_count_badge);
    header->addStretch(1);
    header->addWidget(m_btn_mark_read);
    header->addWidget(m_btn_clear);
    header->addWidget(m_btn_close);
    outer->addLayout(header);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    m_list_container = new QWidget;
    m_list_container->setObjectName(QStringLiteral("EventListContainer"));
    m_list_layout = new QVBoxLayout(m_list_container);
    m_scroll->setWidget(m_list_container);
    outer->addWidget(m_scroll, 1);

    connect(m_btn_mark_read, &QPushButton::clicked, this,
            core::guard_entry(lcFileChanges(), "history mark read", [this] { _mark_all_read(); }));
    connect(m_btn_clear, &QPushButton::clicked, this,
            core::guard_entry(lcFileChanges(), "history clear resolved", [this] { _clear_resolved(); }));
    connect(m_btn_close, &QPushButton::clicked, this,
            core::guard_entry(lcFileChanges(), "history close", [this] { _close_from_button(); }));
    // The popover also works without a notifier; it then gets no live refresh and its list stays
    // empty.
    if (m_notifier) {
        connect(m_notifier, &FileChangeNotifier::history_changed, this,
                core::guard_entry(lcFileChanges(), "history live refresh",
                                  [this](int count) { _on_notifier_history_changed(count); }));
    }
}

// Once the base destructor runs, a hide no longer reaches this class's hideEvent, so a popover
// destroyed while shown has to drop its filter here.
FileChangeHistoryPopover::~FileChangeHistoryPopover()
{
    _remove_app_filter();
}

void FileChangeHistoryPopover::set_clock(MonotonicSeconds clock)
{
    m_clock = clock ? std::move(clock) : MonotonicSeconds(steady_seconds);
}

void FileChangeHistoryPopover::set_anchor_button(QWidget *btn)
{
    m_anchor_button = btn;
}

// The test is in global coordinates. A 40 by 30 button at (100, 50) covers x 100 to 139 and y 50
// to 79; a hidden or missing anchor covers nothing.
bool FileChangeHistoryPopover::_point_in_anchor(const QPoint &global_pos) const
{
    QWidget *anchor = m_anchor_button.data();
    if (!anchor || !anchor->isVisible())
        return false;
    return QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()).contains(global_pos);
}

void FileChangeHistoryPopover::_close_from_button()
{
    // Reason and flag must be set before hide(), because hide() runs hideEvent at once and that
    // reads and clears them.
    m_last_hide_reason = QStringLiteral("close_btn");
    m_suppress_hide_debounce = true;
    hide();
}

// The count is ignored, since the rebuild works out its own numbers. Signals that arrive during a
// rebuild are dropped, so a refresh cannot start another one inside itself.
void FileChangeHistoryPopover::_on_notifier_history_changed(int)
{
    if (isVisible() && !m_refreshing && !m_suppress_live_refresh)
        refresh_events();
}

// Called from hideEvent, closeEvent and the destructor; the flag turns repeated calls into no-ops.
void FileChangeHistoryPopover::_remove_app_filter()
{
    if (!m_app_filter_installed)
        return;
    // The application object may already be gone at shutdown; the flag is still cleared.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    m_app_filter_installed = false;
}

bool FileChangeHistoryPopover::eventFilter(QObject *, QEvent *)
{
    // TODO(popover): presses outside and the application's deactivation.
    return false;
}

void FileChangeHistoryPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        m_last_hide_reason = QStringLiteral("escape");
        m_suppress_hide_debounce = true;
        hide();
        // Accepted, so that Escape does not travel on to a parent widget.
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void FileChangeHistoryPopover::changeEvent(QEvent *event)
{
    // TODO(popover): hide on losing activation.
    QFrame::changeEvent(event);
}

void FileChangeHistoryPopover::showEvent(QShowEvent *event)
{
    m_last_show_monotonic = m_clock();
    // hide() on a popover that is not visible sends no hideEvent, so a reason or flag from such a
    // call could still be set. Both are reset here to keep them out of the next hide.
    m_last_hide_reason.clear();
    m_suppress_hide_debounce = false;
    // The flag keeps the filter from being installed again if a show arrives without a hide in
    // between.
    if (QCoreApplication *app = QCoreApplication::instance(); app && !m_app_filter_installed) {
        app->installEventFilter(this);
        m_app_filter_installed = true;
    }
    QFrame::showEvent(event);
}

void FileChangeHistoryPopover::hideEvent(QHideEvent *event)
{
    _remove_app_filter();
    // A close by button or Escape stores 0.0 in place of the time, so it does not count as a
    // recent hide. The flag is good for one hide.
    if (m_suppress_hide_debounce) {
        m_last_hide_monotonic = 0.0;
        m_suppress_hide_debounce = false;
    } else {
        m_last_hide_monotonic = m_clock();
    }
    // A hide that nobody gave a reason for is logged as "hide".
    const QString reason = m_last_hide_reason.isEmpty() ? QStringLiteral("hide") : m_last_hide_reason;
    core::bb_log(core::BB_EVENT, QStringLiteral("bell_popover_close"), {{"reason", reason}});
    m_last_hide_reason.clear();
    QFrame::hideEvent(event);
}

void FileChangeHistoryPopover::closeEvent(QCloseEvent *event)
{
    _remove_app_filter();
    QFrame::closeEvent(event);
}

} // namespace kestrune::ui::desktop
