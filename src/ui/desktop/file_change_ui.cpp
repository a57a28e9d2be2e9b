#include "ui/desktop/file_change_ui.h"

#include "core/blackbox.h"
#include "core/database.h"
#include "core/engine.h"
#include "ui/desktop/canvas.h"

#include "core/entry_guard.h"
#include "core/i18n.h"
#include "core/models.h"
#include "core/textnum.h"
#include "ui/styles/palette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <chrono>

namespace kestrune::ui::desktop {

Q_LOGGING_CATEGORY(lcFileChanges, "kestrune.ui.desktop.file_changes")

FileChangeNotifier::FileChangeNotifier(std::shared_ptr<core::DatabaseManager> db, core::VirtualEngine *engine,
                                       ::KestruneCanvas *canvas, QObject *parent)
    : QObject(parent)
    , m_db(std::move(db))
    , m_engine(engine)
    , m_canvas(canvas)
{
}

void FileChangeNotifier::handle_sync_event(const QString &, const QString &, const QString &, const QVariant &)
{
    // Notices and their toasts arrive with the file-change feature; the
    // bell follows the stored events already.
    ++m_handled_events;
    emit_badge_count();
}

void FileChangeNotifier::emit_badge_count()
{
    qint64 count = 0;
    try {
        if (!m_engine)
            return;
        count = m_engine->get_unread_or_unresolved_count();
    } catch (...) {
        // The bell keeps what it shows; the failure is the database's to report.
        return;
    }
    Q_EMIT history_changed(int(std::min<qint64>(count, std::numeric_limits<int>::max())));
}

void FileChangeNotifier::set_tray_icon(QSystemTrayIcon *tray)
{
    m_tray = tray;
}

QSystemTrayIcon *FileChangeNotifier::tray_icon() const
{
    return m_tray;
}

bool FileChangeNotifier::dismiss_event_toast(qint64 event_id, const QString &target_path, const QString &via)
{
    const bool closed = m_canvas && m_canvas->dismiss_toast_for_event(event_id, target_path);
    core::bb_log(core::BB_EVENT, QStringLiteral("file change toast resolved"),
                 {{"event_id", event_id}, {"path", target_path}, {"via", via}, {"closed", closed}});
    return closed;
}

namespace {

constexpr int kPopoverEdgeMargin = 12;
constexpr int kPopoverTopOffset = 66;

} // namespace

QPoint history_popover_position(const QRect &area, int w, const std::optional<QPoint> &anchor)
{
    const int min_x = area.left() + kPopoverEdgeMargin;
    const int max_x = std::max(min_x, area.right() - w - kPopoverEdgeMargin);
    const auto clamp_x = [&](int x) { return std::max(std::min(x, max_x), min_x); };
    if (anchor)
        return {clamp_x(int(anchor->x() - textnum::floor_div(w, 2))), anchor->y()};
    return {clamp_x(area.left() + int(textnum::floor_div(area.width() - w, 2))), area.top() + kPopoverTopOffset};
}

double steady_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

FileChangeHistoryPopover::FileChangeHistoryPopover(FileChangeNotifier *notifier, QWidget *parent,
                                                   MonotonicSeconds clock)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_notifier(notifier)
    , m_clock(clock ? std::move(clock) : MonotonicSeconds(steady_seconds))
{
    setObjectName(QStringLiteral("FileChangeHistoryPopover"));
    setFixedWidth(WIDTH);
    setStyleSheet(styles::theme_qss(QStringLiteral(
        "QFrame#FileChangeHistoryPopover { background-color: #151823; border: 1px solid rgba(255, 255, 255, 0.12);"
        " border-radius: 12px; }"
        " QLabel { color: #E2E8F0; background: transparent; font-size: 12px; }"
        " QLabel#HistoryTitle { color: #F8FAFC; font-size: 13px; font-weight: 700; }"
        " QPushButton#HistoryCloseBtn { background-color: rgba(255, 255, 255, 0.08); color: #CBD5E1;"
        " border: 1px solid rgba(255, 255, 255, 0.14); border-radius: 7px; font-weight: 700; }")));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(core::t(QStringLiteral("notify.history_title"), QStringLiteral("File Changes")), this);
    title->setObjectName(QStringLiteral("HistoryTitle"));
    title->setTextFormat(Qt::PlainText);
    auto *close = new QPushButton(QStringLiteral("\u2715"), this);
    close->setObjectName(QStringLiteral("HistoryCloseBtn"));
    close->setFixedSize(24, 24);
    close->setCursor(Qt::PointingHandCursor);
    close->setToolTip(core::t(QStringLiteral("common.close"), QStringLiteral("Close")));
    connect(close, &QPushButton::clicked, this,
            core::guard_entry(lcFileChanges(), "history close", [this] { close_without_debounce(QStringLiteral("close_button")); }));
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(close);
    column->addLayout(header);

    m_empty = new QLabel(core::t(QStringLiteral("notify.history_empty"), QStringLiteral("No file changes yet.")), this);
    m_empty->setTextFormat(Qt::PlainText);
    column->addWidget(m_empty);
    m_list = new QVBoxLayout;
    m_list->setSpacing(6);
    column->addLayout(m_list);

    if (m_notifier) {
        connect(m_notifier, &FileChangeNotifier::history_changed, this,
                core::guard_entry(lcFileChanges(), "history live refresh", [this] { on_history_changed(); }));
    }
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            core::guard_entry(lcFileChanges(), "history app state", [this](Qt::ApplicationState state) {
                if (isVisible() && state != Qt::ApplicationActive && past_grace())
                    hide_for(QStringLiteral("app_deactivate"));
            }));
    hide();
}

FileChangeHistoryPopover::~FileChangeHistoryPopover()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void FileChangeHistoryPopover::set_clock(MonotonicSeconds clock)
{
    m_clock = clock ? std::move(clock) : MonotonicSeconds(steady_seconds);
}

void FileChangeHistoryPopover::set_anchor_button(QWidget *button)
{
    m_anchor = button;
}

void FileChangeHistoryPopover::refresh_events()
{
    if (m_rebuilding)
        return;
    m_rebuilding = true;
    const auto done = qScopeGuard([this] { m_rebuilding = false; });
    ++m_refresh_count;

    while (QLayoutItem *item = m_list->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QList<core::FileChangeEvent> events;
    if (m_notifier && m_notifier->engine())
        events = m_notifier->engine()->list_file_change_events(MAX_ENTRIES);
    int unresolved = 0;
    for (const core::FileChangeEvent &event : events) {
        if (!event.is_resolved)
            ++unresolved;
        const QString text = event.message.isEmpty() ? event.title : event.title + QLatin1Char('\n') + event.message;
        auto *label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("HistoryEntry"));
        // Entries carry file names: never markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setEnabled(!event.is_resolved);
        m_list->addWidget(label);
    }
    m_unresolved_count = unresolved;
    m_empty->setVisible(events.isEmpty());
    if (QLayout *column = layout())
        column->activate();
    adjustSize();
}

QStringList FileChangeHistoryPopover::entry_texts() const
{
    QStringList texts;
    for (int i = 0; i < m_list->count(); ++i) {
        if (const auto *label = qobject_cast<const QLabel *>(m_list->itemAt(i)->widget()))
            texts << label->text();
    }
    return texts;
}

void FileChangeHistoryPopover::on_history_changed()
{
    if (isVisible() && !m_suppress_live_refresh && !m_rebuilding)
        refresh_events();
}

void FileChangeHistoryPopover::close_without_debounce(const QString &reason)
{
    m_suppress_hide_debounce = true;
    m_last_hide_reason = reason;
    hide();
}

void FileChangeHistoryPopover::hide_for(const QString &reason)
{
    m_last_hide_reason = reason;
    hide();
}

bool FileChangeHistoryPopover::past_grace() const
{
    return m_clock() - m_shown_at >= DEACTIVATE_GRACE_SEC;
}

bool FileChangeHistoryPopover::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && isVisible() && watched->isWidgetType()) {
        core::guarded(lcFileChanges(), "history press outside", [&] {
            const QPoint at = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            if (frameGeometry().contains(at))
                return;
            if (m_anchor && m_anchor->isVisible()
                && QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size()).contains(at))
                return;
            hide_for(QStringLiteral("click_outside"));
        });
    }
    return QFrame::eventFilter(watched, event);
}

void FileChangeHistoryPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        core::guarded(lcFileChanges(), "history escape", [this] { close_without_debounce(QStringLiteral("escape")); });
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void FileChangeHistoryPopover::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        core::guarded(lcFileChanges(), "history deactivation", [this] {
            if (past_grace())
                hide_for(QStringLiteral("window_deactivate"));
        });
    }
    QFrame::changeEvent(event);
}

void FileChangeHistoryPopover::showEvent(QShowEvent *event)
{
    m_shown_at = m_clock();
    qApp->installEventFilter(this);
    QFrame::showEvent(event);
}

void FileChangeHistoryPopover::hideEvent(QHideEvent *event)
{
    qApp->removeEventFilter(this);
    if (m_suppress_hide_debounce) {
        m_last_hide_monotonic = 0.0;
        m_suppress_hide_debounce = false;
    } else {
        m_last_hide_monotonic = m_clock();
    }
    const QString reason = m_last_hide_reason.isEmpty() ? QStringLiteral("hide") : m_last_hide_reason;
    core::bb_log(core::BB_EVENT, QStringLiteral("bell_popover_close"), {{"reason", reason}});
    m_last_hide_reason.clear();
    QFrame::hideEvent(event);
}

} // namespace kestrune::ui::desktop
