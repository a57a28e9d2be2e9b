// The history popover's frame: window, widget tree and style sheet, its
// anchor on the dock's bell, every way it closes, the application-wide
// filter that notices presses outside it, and the live refresh.

#include "ui/desktop/changes/file_change_ui.h"

#include "base/blackbox.h"
#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "base/textnum.h"
#include "ui/glass/glass_layer_cache.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrune::ui::desktop {

// Builds the history popover and governs how it goes away. The constructor lays out header,
// divider and scrolling list, then ties the notifier's count signal to a rebuild that runs only
// while the popover is visible. Button, Escape, outside press and application deactivation each
// note a reason and call hide(); hideEvent is where they meet, taking off the application filter,
// stamping the time, logging the reason and dropping the painted backdrop. Reason and debounce
// flag must be set before hide(), because hideEvent uses them up.
Q_LOGGING_CATEGORY(lcFileChanges, "kestrune.ui.desktop.file_changes")

const QLatin1StringView _POPOVER_SCROLLBAR_QSS{
    "QScrollBar:vertical { background: transparent; width: 6px; margin: 2px 0px; border: none; }"
    "QScrollBar::handle:vertical { background-color: rgba(255, 255, 255, 0.22); min-height: 28px;"
    " border-radius: 3px; }"
    "QScrollBar::handle:vertical:hover { background-color: rgba(96, 165, 250, 0.65); }"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; background: transparent;"
    " border: none; }"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"};

namespace {

// Kept free at the left and right edge of the area when the popover is placed; the top offset
// below serves only when there is no anchor.
constexpr int kPopoverEdgeMargin = 12;
constexpr int kPopoverTopOffset = 66;
constexpr int kMinHeight = 140;
constexpr int kMaxHeight = 520;

// The popover's own surfaces are transparent: the panel is painted. The
// cards paint their parts and buttons themselves (file_change_card_looks).
constexpr QLatin1StringView kPopoverQss{
    "QFrame#FileChangeHistoryPopover, QWidget#EventListContainer, QWidget#EventScrollViewport,"
    " QWidget#PopoverEmptyBox, QFrame#EventCard { background: transparent; border: none; }"
    "QLabel { color: #E2E8F0; background: transparent; border: none; }"
    "QFrame#PopoverDivider { background-color: rgba(255, 255, 255, 0.08); border: none; max-height: 1px;"
    " min-height: 1px; }"
    "QLabel#PopoverCountBadge { background-color: rgba(245, 158, 11, 0.22); color: #FCD34D;"
    " border: 1px solid rgba(251, 191, 36, 0.45); border-radius: 9px; padding: 1px 7px; font-size: 10.5px;"
    " font-weight: 700; }"
    "QLabel#PopoverCountBadge[badgeTone=\"slate\"] { background-color: rgba(148, 163, 184, 0.16);"
    " color: #CBD5E1; border: 1px solid rgba(148, 163, 184, 0.30); }"
    "QPushButton[btnRole=\"hdr\"] { background-color: rgba(255, 255, 255, 0.07); color: #E2E8F0;"
    " border: 1px solid rgba(255, 255, 255, 0.13); border-radius: 7px; padding: 4px 9px; font-size: 11px;"
    " font-weight: 600; }"
    "QPushButton[btnRole=\"hdr\"]:hover { background-color: rgba(255, 255, 255, 0.15); color: #FFFFFF;"
    " border: 1px solid rgba(255, 255, 255, 0.26); }"
    "QPushButton[btnRole=\"hdr\"]:pressed { background-color: rgba(255, 255, 255, 0.10); }"
    "QPushButton[btnRole=\"hdr\"]:disabled { background-color: rgba(255, 255, 255, 0.03);"
    " color: rgba(148, 163, 184, 0.45); border: 1px solid rgba(255, 255, 255, 0.06); }"
    "QPushButton[btnRole=\"close\"] { background-color: rgba(255, 255, 255, 0.05); color: #94A3B8;"
    " border: 1px solid rgba(255, 255, 255, 0.09); border-radius: 7px; font-size: 12px; font-weight: 600;"
    " padding: 0px; }"
    "QPushButton[btnRole=\"close\"]:hover { background-color: rgba(239, 68, 68, 0.22); color: #FFFFFF;"
    " border: 1px solid rgba(248, 113, 113, 0.42); }"};

// The role lands in the btnRole property, which the selectors in kPopoverQss match. A role without
// a rule there gives a button with the default look.
QPushButton *header_button(const QString &text, const char *role, QWidget *parent)
{
    auto *btn = new QPushButton(text, parent);
    btn->setProperty("btnRole", QString::fromLatin1(role));
    btn->setCursor(Qt::PointingHandCursor);
    return btn;
}

// Presses on a window's title bar or frame arrive as non-client events, and they count as presses
// outside the popover too.
bool is_press(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::NonClientAreaMouseButtonPress;
}

} // namespace

// Centres the popover under the anchor, or in the area without one, and keeps it inside the side
// margins. With an area from x 0, 1920 wide, and w 400, x may run from 12 to 1507 (right() is
// 1919), so an anchor at x 1900 asks for 1700 and gets 1507. Only x is limited; the anchor's y is
// taken as it is.
QPoint history_popover_position(const QRect &area, int w, const std::optional<QPoint> &anchor)
{
    const int min_x = area.left() + kPopoverEdgeMargin;
    // In an area narrower than the popover the right limit would fall below the left one. Raising
    // it to min_x pins the popover to the left margin: 300 wide with w 400 gives x 12.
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
    , m_panel_layer(std::make_unique<OwnGlassLayer>())
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    keep_window_shaped(this);
    setObjectName(QStringLiteral("FileChangeHistoryPopover"));
    setFixedWidth(_POPOVER_WIDTH);
    setMinimumHeight(kMinHeight);
    setMaximumHeight(kMaxHeight);
    setStyleSheet(QString(kPopoverQss) + _POPOVER_SCROLLBAR_QSS);

    auto *outer = new QVBoxLayout(this);
    // The band outside the painted panel holds its shadow; the content
    // keeps clear of the panel's rounded edge on top of that.
    outer->setContentsMargins(_PANEL_MARGINS + QMargins(14, 12, 14, 12));
    outer->setSpacing(10);
    outer->addLayout(_build_header());

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("PopoverDivider"));
    divider->setFixedHeight(1);
    outer->addWidget(divider);

    // Creates m_scroll, so it has to run before the next line adds it to the layout.
    _build_list();
    outer->addWidget(m_scroll, 1);

    // Without a notifier the popover still works, but nothing refreshes it while it is open.
    if (m_notifier) {
        connect(m_notifier, &FileChangeNotifier::history_changed, this,
                core::guard_entry(lcFileChanges(), "history live refresh",
                                  [this](int count) { _on_notifier_history_changed(count); }));
    }
}

// The widgets become children of the popover at once; the layout itself has no parent until the
// constructor adds it to the outer one.
QHBoxLayout *FileChangeHistoryPopover::_build_header()
{
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    m_hdr_icon_lbl = new QLabel(this);
    m_hdr_icon_lbl->setFixedSize(26, 26);
    m_hdr_icon_lbl->setAlignment(Qt::AlignCenter);
    _apply_header_bell_badge(0);
    header->addWidget(m_hdr_icon_lbl);

    m_title_lbl =
        new QLabel(core::t(QStringLiteral("sync.history_title"), QStringLiteral("Recent File Changes")), this);
    m_title_lbl->setStyleSheet(QStringLiteral("font-size: 13.5px; font-weight: 700; color: #F8FAFC;"));
    // The hint must see the label's own font, so the buttons never squeeze it.
    m_title_lbl->ensurePolished();
    m_title_lbl->setMinimumWidth(m_title_lbl->sizeHint().width());
    header->addWidget(m_title_lbl);

    m_count_badge = new QLabel(QStringLiteral("0"), this);
    m_count_badge->setObjectName(QStringLiteral("PopoverCountBadge"));
    // Stays hidden until a refresh finds entries, so the "0" is not seen.
    m_count_badge->hide();
    header->addWidget(m_count_badge);
    header->addStretch();

    m_btn_mark_read = header_button(core::t(QStringLiteral("sync.history_mark_read"), QStringLiteral("Mark all read")),
                                    "hdr", this);
    connect(m_btn_mark_read, &QPushButton::clicked, this,
            core::guard_entry(lcFileChanges(), "history mark read", [this] { _mark_all_read(); }));
    header->addWidget(m_btn_mark_read);

    m_btn_clear = header_button(
        core::t(QStringLiteral("sync.history_clear_resolved"), QStringLiteral("Clear resolved")), "hdr", this);
    connect(m_btn_clear, &QPushButton::clicked, this,
            core::guard_entry(lcFileChanges(), "history clear resolved", [this] { _clear_resolved(); }));
    header->addWidget(m_btn_clear);

    m_btn_close = header_button(QStringLiteral("\u2715"), "close", this);
    m_btn_close->setFixedSize(24, 24);
    m_btn_close->setToolTip(core::t(QStringLiteral("common.close"), QStringLiteral("Close")));
    connect(m_btn_close, &QPushButton::clicked, this,
            core::guard_entry(lcFileChanges(), "history close", [this] { _close_from_button(); }));
    header->addWidget(m_btn_close);
    return header;
}

// The container is created without a parent and passes to the scroll area with setWidget, which
// then deletes it.
void FileChangeHistoryPopover::_build_list()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PopoverScroll"));
    // Lets the container follow the viewport's width, which is needed because the horizontal
    // scroll bar is switched off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea#PopoverScroll { background: transparent; border: none; }"));
    m_scroll->viewport()->setObjectName(QStringLiteral("EventScrollViewport"));

    m_list_container = new QWidget;
    m_list_container->setObjectName(QStringLiteral("EventListContainer"));
    m_list_layout = new QVBoxLayout(m_list_container);
    m_list_layout->setContentsMargins(0, 0, 4, 2);
    m_list_layout->setSpacing(8);
    m_list_layout->setAlignment(Qt::AlignTop);
    // Comes after the layout is in place: a layout given to the container after setWidget would
    // leave it invisible.
    m_scroll->setWidget(m_list_container);
}

FileChangeHistoryPopover::~FileChangeHistoryPopover()
{
    // Taken off before the members that eventFilter reads are destroyed.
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

// A press on the bell does not count as outside. The application filter sees the press before the
// bell does, and would otherwise have closed the popover by the time the bell handles it. With no
// anchor, or a hidden one, no point is exempt.
bool FileChangeHistoryPopover::_point_in_anchor(const QPoint &global_pos) const
{
    QWidget *anchor = m_anchor_button.data();
    if (!anchor || !anchor->isVisible())
        return false;
    return QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()).contains(global_pos);
}

bool FileChangeHistoryPopover::_shown_and_staying() const
{
    // Hiding the active popover hands the activation on while it goes:
    // Qt marks it hidden before it stops being visible, and the close in
    // progress keeps its own reason and stamp.
    return isVisible() && !isHidden();
}

bool FileChangeHistoryPopover::_shown_long_enough() const
{
    // A nanosecond of slack: a clock read as 1000.15 after a show at 1000.0
    // differs by a hair under 0.15 in binary, yet the grace has passed.
    return m_clock() - m_last_show_monotonic >= DEACTIVATE_GRACE_SEC - 1e-9;
}

// An explicit close: the suppress flag makes hideEvent store 0.0 instead of the current time, so
// this hide does not look like a recent one. Both values must be set first, since hideEvent runs
// inside hide().
void FileChangeHistoryPopover::_close_from_button()
{
    m_last_hide_reason = QStringLiteral("close_btn");
    m_suppress_hide_debounce = true;
    hide();
}

// The count is ignored because the rebuild reads the entries afresh. A change signalled in the
// middle of a rebuild does not start another, and a hidden popover is left as it is.
void FileChangeHistoryPopover::_on_notifier_history_changed(int)
{
    if (isVisible() && !m_refreshing && !m_suppress_live_refresh)
        refresh_events();
}

// Called from hideEvent, closeEvent and the destructor, often more than once for one close; the
// flag makes the later calls do nothing. It is cleared even when the application object is already
// gone.
void FileChangeHistoryPopover::_remove_app_filter()
{
    if (!m_app_filter_installed)
        return;
    if (QCoreApplication *app = QCoreApplication::instance()) {
        core::guarded(lcFileChanges(), "history filter removal", [&] { app->removeEventFilter(this); });
    }
    m_app_filter_installed = false;
}

bool FileChangeHistoryPopover::eventFilter(QObject *, QEvent *event)
{
    // This sees every event of the application while installed: anything
    // but a visibility test and a type comparison costs every event.
    if (!_shown_and_staying())
        return false;
    core::guarded(lcFileChanges(), "history event filter", [&] {
        if (is_press(event->type())) {
            // An event can carry a press type without being a pointer event; it has no position to
            // test and is ignored.
            const auto *press = dynamic_cast<const QSinglePointEvent *>(event);
            if (!press)
                return;
            const QPoint pos = press->globalPosition().toPoint();
            // The rectangle is the whole window, including the transparent band that holds the
            // shadow, so a press on that band keeps the popover open. Global coordinates are used
            // because the event may belong to any window of the application.
            if (!QRect(mapToGlobal(QPoint(0, 0)), size()).contains(pos) && !_point_in_anchor(pos)) {
                m_last_hide_reason = QStringLiteral("click_outside");
                hide();
            }
        } else if (event->type() == QEvent::ApplicationDeactivate) {
            // Showing the popover can itself shift the activation, so an early deactivation is
            // ignored: with a grace of 0.15 and a show at 1000.0, one at 1000.1 does nothing and
            // one at 1000.2 closes. A cursor resting on the bell keeps it open as well.
            if (_shown_long_enough() && !_point_in_anchor(QCursor::pos())) {
                m_last_hide_reason = QStringLiteral("app_deactivate");
                hide();
            }
        }
    });
    // The press that closes the popover still reaches what it was aimed at.
    return false;
}

void FileChangeHistoryPopover::keyPressEvent(QKeyEvent *event)
{
    // Counts as an explicit close like the button, so the hide leaves no time stamp behind.
    if (event->key() == Qt::Key_Escape) {
        m_last_hide_reason = QStringLiteral("escape");
        m_suppress_hide_debounce = true;
        hide();
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

bool FileChangeHistoryPopover::event(QEvent *event)
{
    // The popover is a tool window of the dock, so the dock's and the
    // canvas's Esc shortcuts count while it has the focus: claimed here,
    // the key reaches keyPressEvent and closes the popover instead of
    // switching the desktop away.
    if (event->type() == QEvent::ShortcutOverride) {
        // Only Escape is claimed; other keys go on to QFrame, so the application's shortcuts keep
        // working while the popover has the focus.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
    }
    return QFrame::event(event);
}

// Every hide ends here, whoever asked for it. The flag and the reason serve one hide and are
// reset, so the next one does not inherit them; a caller that set no reason is logged as "hide".
void FileChangeHistoryPopover::hideEvent(QHideEvent *event)
{
    _remove_app_filter();
    if (m_suppress_hide_debounce) {
        m_last_hide_monotonic = 0.0;
        m_suppress_hide_debounce = false;
    } else {
        m_last_hide_monotonic = m_clock();
    }
    const QString reason = m_last_hide_reason.isEmpty() ? QStringLiteral("hide") : m_last_hide_reason;
    core::bb_log(core::BB_EVENT, QStringLiteral("bell_popover_close"), {{"reason", reason}});
    m_last_hide_reason.clear();
    // A hidden popover keeps no picture: the next show brings a new backdrop.
    m_panel_layer->clear();
    QFrame::hideEvent(event);
}

void FileChangeHistoryPopover::closeEvent(QCloseEvent *event)
{
    // The filter goes before the close is carried out; the hideEvent that follows finds the flag
    // down and skips the removal.
    _remove_app_filter();
    QFrame::closeEvent(event);
}

} // namespace kestrune::ui::desktop
