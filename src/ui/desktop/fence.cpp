/*
 * Builds a desktop panel that shows one folder: a header row with title, count and buttons above a
 * list of the folder's entries. The constructor places the panel, reads the stored opacity, builds
 * the header and then the list, and fills the list last, because filling writes to widgets from
 * both earlier steps. Button clicks change nothing here; they leave as signals carrying the folder
 * id. Title shortening is put off to the next event loop turn and shared by several triggers
 * through one pending flag. Mouse events of the header and list come in through an event filter,
 * which ends the canvas's rubber band and starts tile drags.
 */
#include "ui/desktop/fence.h"

#include "core/database.h"
#include "core/engine.h"
#include "core/entry_guard.h"
#include "core/textnum.h"
#include "core/web_favicon_worker.h"
#include "ui/desktop/canvas.h"
#include "ui/styles/palette.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDrag>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <optional>

namespace kestrune::ui::desktop {

namespace {

// Used twice: as the header's fixed height and, in paintEvent, to place the line under it.
constexpr int kHeaderHeight = 30;
constexpr int kButtonSize = 22;
constexpr int kCorner = 10;

enum class Glyph { up, down, send_right, open, collapse };

// A header glyph drawn for the button's state: a disabled chevron fades, so
// the end of a column reads at a glance.
QIcon glyph_icon(Glyph glyph, bool enabled)
{
    // The pixmap is 32 by 32 device pixels at ratio 2, so the paths below are written in a 16 by
    // 16 logical grid and stay sharp on dense screens.
    constexpr int side = 16;
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The disabled pen is the same colour with alpha 70 of 255.
    QPen pen(enabled ? QColor(0xF3, 0xF4, 0xF6) : QColor(0xF3, 0xF4, 0xF6, 70));
    pen.setWidthF(1.8);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath path;
    switch (glyph) {
    case Glyph::up:
        path.moveTo(4, 10);
        path.lineTo(8, 6);
        path.lineTo(12, 10);
        break;
    case Glyph::down:
        path.moveTo(4, 6);
        path.lineTo(8, 10);
        path.lineTo(12, 6);
        break;
    case Glyph::send_right:
        path.moveTo(3, 8);
        path.lineTo(11, 8);
        path.moveTo(8, 5);
        path.lineTo(11, 8);
        path.lineTo(8, 11);
        path.moveTo(13.5, 4);
        path.lineTo(13.5, 12);
        break;
    case Glyph::open:
        path.addRoundedRect(QRectF(3, 5, 8, 8), 1.5, 1.5);
        path.moveTo(8, 3);
        path.lineTo(13, 3);
        path.lineTo(13, 8);
        path.moveTo(13, 3);
        path.lineTo(8.5, 7.5);
        break;
    case Glyph::collapse:
        path.moveTo(4, 8);
        path.lineTo(12, 8);
        break;
    }
    painter.drawPath(path);
    // Painting has to finish before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}

// Works from the parent alone, because it runs while the constructor's arguments are evaluated,
// before the fence itself exists. A null parent, or one that is no canvas, gives a null database.
std::shared_ptr<core::DatabaseManager> database_of(QWidget *parent)
{
    if (auto *canvas = qobject_cast<KestruneCanvas *>(parent))
        return canvas->db();
    return nullptr;
}

// A stored size of 0 (or none) means the default; anything else is kept
// within the fence's limits.
int fence_side(qint64 stored, int fallback, int least, int most)
{
    const qint64 side = stored == 0 ? fallback : stored;
    // Clamped as 64 bits and only then narrowed, so a huge stored value cannot wrap. With the
    // width limits, 0 gives 360, 100 gives 240, 5000 gives 1200, and a negative value gives 240.
    return int(std::clamp<qint64>(side, least, most));
}

} // namespace

int clamp_fence_opacity(const QVariant &raw)
{
    // Stored settings are text: read it with the program's one float rule
    // (surrounding white space, "1e2", "inf", "nan"), never the C locale's.
    std::optional<double> value;
    if (raw.typeId() == QMetaType::QString) {
        value = textnum::parse_float(raw.toString());
    } else {
        // Numbers take this path, including the int that set_opacity_pct passes in. A variant that
        // does not convert leaves the value unset and so ends at the default.
        bool ok = false;
        const double number = raw.toDouble(&ok);
        if (ok)
            value = number;
    }
    // Infinity and NaN can be read successfully as floats, yet have no whole percent, so they get
    // the default instead of a limit.
    if (!value || !std::isfinite(*value))
        return DEFAULT_FENCE_OPACITY;
    // Rounding comes before clamping: 62.5 becomes 62, 63.5 becomes 64, and 95.4 becomes 95. A
    // value of 150 rounds to itself and is then cut to 95.
    const long long rounded = textnum::round_half_even_to_int(*value);
    return int(std::clamp<long long>(rounded, MIN_FENCE_OPACITY, MAX_FENCE_OPACITY));
}

DesktopFenceWidget::DesktopFenceWidget(const core::DesktopItem &item, const core::VirtualFolder &folder,
                                       QWidget *parent)
    : DesktopFenceWidget(database_of(parent), item, folder, parent)
{
}

DesktopFenceWidget::DesktopFenceWidget(std::shared_ptr<core::DatabaseManager> db, const core::DesktopItem &item,
                                       const core::VirtualFolder &folder, QWidget *parent)
    : QFrame(parent)
    , m_db(std::move(db))
    , m_item(item)
    , m_folder(folder)
{
    setObjectName(QStringLiteral("DesktopFence"));
    // The fill drawn in paintEvent is partly transparent, so what lies behind the fence has to
    // show through.
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(int(item.pos_x), int(item.pos_y), fence_side(folder.fence_width, DEFAULT_W, MIN_W, MAX_W),
                fence_side(folder.fence_height, DEFAULT_H, MIN_H, MAX_H));
    // Without a database the opacity keeps its initial default.
    if (m_db) {
        const std::optional<QString> stored =
            m_db->get_setting(QStringLiteral("fence_opacity"), QString::number(DEFAULT_FENCE_OPACITY));
        m_opacity_pct = clamp_fence_opacity(stored.value_or(QString()));
    }

    auto *layout = new QVBoxLayout(this);
    // The top margin of 4 is repeated in paintEvent's line position; change both together.
    layout->setContentsMargins(8, 4, 8, 8);
    layout->setSpacing(4);
    build_header();
    layout->addWidget(m_header);

    m_entries = new QListWidget(this);
    m_entries->setObjectName(QStringLiteral("FenceEntries"));
    m_entries->setFrameShape(QFrame::NoFrame);
    m_entries->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The keyboard stays with the canvas, whose keys act on the desktop.
    m_entries->setFocusPolicy(Qt::NoFocus);
    m_entries->setStyleSheet(styles::theme_qss(QStringLiteral(
        "QListWidget { background: transparent; color: #E5E7EB; font-size: 12px; }"
        "QListWidget::item { padding: 3px 4px; border-radius: 5px; }"
        "QListWidget::item:hover { background: rgba(255, 255, 255, 24); }"
        "QListWidget::item:selected { background: rgba(59, 130, 246, 90); color: #FFFFFF; }")));
    // The filter sits on the viewport because a list widget's mouse events arrive there, not at
    // the list itself.
    m_entries->viewport()->installEventFilter(this);
    layout->addWidget(m_entries, 1);

    // Needs both the list and the count label, so it comes after build_header and the creation of
    // the list.
    reload_items();
}

DesktopFenceWidget::~DesktopFenceWidget() = default;

// Creates the header and its children but does not place it in the fence's layout; the constructor
// does that. The final call to set_move_order_enabled uses both move buttons and the separator, so
// they must exist by then.
void DesktopFenceWidget::build_header()
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("FenceHeader"));
    m_header->setFixedHeight(kHeaderHeight);
    m_header->installEventFilter(this);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(4, 0, 0, 0);
    row->setSpacing(2);

    m_title = new QLabel(m_header);
    m_title->setObjectName(QStringLiteral("FenceTitle"));
    // A folder's name is the user's text, never markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("color: #F3F4F6; font-weight: 600; font-size: 13px;"));
    m_title->setMinimumWidth(0);
    // The Ignored policy keeps the text from affecting the label's width. Otherwise a long name
    // could push the buttons aside, and each shortened text would change the room it was measured
    // for.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_title, 1);

    m_count = new QLabel(m_header);
    m_count->setObjectName(QStringLiteral("FenceCount"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setStyleSheet(styles::theme_qss(QStringLiteral(
        "color: #D1D5DB; background: rgba(255, 255, 255, 28); border-radius: 8px; padding: 0 6px; font-size: 11px;")));
    m_count->setFixedHeight(16);
    m_count->setAlignment(Qt::AlignCenter);
    row->addWidget(m_count);

    // Copied into the click handlers below, so the signals carry the id the folder had at
    // construction, or 0 if it had none.
    const qint64 id = m_folder.id.value_or(0);
    m_btn_move_up = header_button("btn_move_up", QStringLiteral("Move up"));
    m_btn_move_down = header_button("btn_move_down", QStringLiteral("Move down"));
    m_hdr_sep = new QFrame(m_header);
    m_hdr_sep->setObjectName(QStringLiteral("_hdr_sep"));
    m_hdr_sep->setFixedSize(1, 14);
    m_hdr_sep->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 60);"));
    QToolButton *send_right = header_button("btn_send_right", QStringLiteral("Send to right"));
    QToolButton *open = header_button("btn_open", QStringLiteral("Open folder window"));
    QToolButton *collapse = header_button("btn_collapse", QStringLiteral("Collapse to icon"));
    send_right->setIcon(glyph_icon(Glyph::send_right, true));
    open->setIcon(glyph_icon(Glyph::open, true));
    collapse->setIcon(glyph_icon(Glyph::collapse, true));
    row->addWidget(m_btn_move_up);
    row->addWidget(m_btn_move_down);
    row->addWidget(m_hdr_sep);
    row->addWidget(send_right);
    row->addWidget(open);
    row->addWidget(collapse);

    connect(m_btn_move_up, &QToolButton::clicked, this,
            core::guard_entry(lcCanvas(), "fence move up", [this, id] { Q_EMIT move_order_requested(id, -1); }));
    connect(m_btn_move_down, &QToolButton::clicked, this,
            core::guard_entry(lcCanvas(), "fence move down", [this, id] { Q_EMIT move_order_requested(id, 1); }));
    connect(send_right, &QToolButton::clicked, this,
            core::guard_entry(lcCanvas(), "fence send right", [this, id] { Q_EMIT send_to_right_requested(id); }));
    connect(open, &QToolButton::clicked, this, core::guard_entry(lcCanvas(), "fence open", [this, id] {
                // The name is read at the click, unlike the id, which was captured earlier.
                Q_EMIT open_window_requested(id, m_folder.name);
            }));
    connect(collapse, &QToolButton::clicked, this,
            core::guard_entry(lcCanvas(), "fence collapse", [this, id] { Q_EMIT collapse_requested(id); }));

    // No column neighbour is known until the canvas says otherwise.
    set_move_order_enabled(false, false);
}

// The button becomes a child of the header but is not yet in its row; build_header decides the
// order by adding it.
QToolButton *DesktopFenceWidget::header_button(const char *object_name, const QString &tip)
{
    auto *button = new QToolButton(m_header);
    button->setObjectName(QString::fromLatin1(object_name));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setIconSize(QSize(16, 16));
    // A click must not take the keyboard from the canvas.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(styles::theme_qss(QStringLiteral(
        "QToolButton { border: none; border-radius: 6px; background: transparent; }"
        "QToolButton:hover:enabled { background: rgba(255, 255, 255, 30); }"
        "QToolButton:pressed { background: rgba(255, 255, 255, 50); }")));
    return button;
}

void DesktopFenceWidget::set_opacity_pct(int pct)
{
    const int value = clamp_fence_opacity(pct);
    // Compared after clamping, so going from 100 to 120 is no change: both mean 95.
    if (value == m_opacity_pct)
        return;
    m_opacity_pct = value;
    update();
}

void DesktopFenceWidget::set_move_order_enabled(bool can_up, bool can_down)
{
    m_can_move_up = can_up;
    m_can_move_down = can_down;
    // The pair appears or disappears together. The topmost of two fences gets false and true: both
    // buttons show, with the up chevron faded and disabled.
    const bool shown = can_up || can_down;
    // setVisible(false) rather than hide() on a not-yet-shown fence too, so
    // the buttons stay out when the fence is shown later.
    m_btn_move_up->setVisible(shown);
    m_btn_move_down->setVisible(shown);
    m_hdr_sep->setVisible(shown);
    m_btn_move_up->setEnabled(can_up);
    m_btn_move_down->setEnabled(can_down);
    m_btn_move_up->setIcon(glyph_icon(Glyph::up, can_up));
    m_btn_move_down->setIcon(glyph_icon(Glyph::down, can_down));
    // The title's room changed with the buttons; the layout settles first.
    schedule_title_elide();
}

// Collapses several requests into one pass. During construction both set_move_order_enabled and
// reload_items ask, and the title is still fitted once.
void DesktopFenceWidget::schedule_title_elide()
{
    if (m_elide_pending)
        return;
    m_elide_pending = true;
    // The zero timer runs after control returns to the event loop, when the layout can have given
    // the title its new width. With the fence as context, the call is dropped if the fence is
    // destroyed first.
    QTimer::singleShot(0, this, core::guard_entry(lcCanvas(), "fence title", [this] { elide_title(); }));
}

void DesktopFenceWidget::elide_title()
{
    // Cleared first, so a request made from here on queues a new pass.
    m_elide_pending = false;
    const int room = std::max(0, m_title->width());
    // Shortens the full name, not the text now on the label, so that a wider fence brings cut
    // letters back.
    m_title->setText(m_title->fontMetrics().elidedText(m_folder.name, Qt::ElideRight, room));
    m_title->setToolTip(m_folder.name);
}

void DesktopFenceWidget::reload_items()
{
    // Deletes the old entries, so no pointer to a list item may be kept across a reload.
    m_entries->clear();
    int count = 0;
    // Without a database or a folder id the list stays empty and the count shows 0.
    if (m_db && m_folder.id) {
        const QList<core::FileRecord> files = core::VirtualEngine(m_db).get_files_in_virtual_folder(*m_folder.id);
        for (const core::FileRecord &file : files) {
            // Constructing an item with the list as parent appends it and gives the list
            // ownership.
            auto *entry = new QListWidgetItem(file.filename, m_entries);
            // filter_entry_mouse reads this id back to start a drag; 0 marks an entry that cannot
            // be dragged.
            entry->setData(Qt::UserRole, QVariant::fromValue(file.id.value_or(0)));
            entry->setToolTip(file.original_path);
        }
        count = int(files.size());
    }
    m_count->setText(QString::number(count));
    schedule_title_elide();
}

QStringList DesktopFenceWidget::entry_names() const
{
    QStringList names;
    for (int i = 0; i < m_entries->count(); ++i)
        names << m_entries->item(i)->text();
    return names;
}

void DesktopFenceWidget::_cancel_parent_marquee()
{
    // On a parent that is no canvas this does nothing.
    if (auto *canvas = qobject_cast<KestruneCanvas *>(parentWidget()))
        canvas->_cancel_rubber_band();
}

void DesktopFenceWidget::cleanup_signals()
{
    m_disposed = true;
    // False once nothing is connected any more (a second call); that is
    // the expected answer then, not a failure.
    QObject::disconnect(core::get_web_icon_events(), nullptr, this, nullptr);
}

void DesktopFenceWidget::set_drop_hovered(bool hovered)
{
    if (hovered == m_drop_hovered)
        return;
    m_drop_hovered = hovered;
    update();
}

void DesktopFenceWidget::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    schedule_title_elide();
}

void DesktopFenceWidget::mousePressEvent(QMouseEvent *event)
{
    // The band ends before the base handler runs, since that handler leaves the press unaccepted
    // and Qt then offers it to the parent widget.
    if (event->button() == Qt::LeftButton)
        _cancel_parent_marquee();
    QFrame::mousePressEvent(event);
}

bool DesktopFenceWidget::eventFilter(QObject *watched, QEvent *event)
{
    // Presses on the header and the entries never reach the fence itself,
    // yet must end a band the canvas has under way just the same.
    if (event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        _cancel_parent_marquee();
    // The header is watched before the entry list exists.
    if (m_entries && watched == m_entries->viewport() && filter_entry_mouse(event))
        return true;
    return QFrame::eventFilter(watched, event);
}

// Returns true only for the move that started a drag. Other events go on to the list, which keeps
// its usual selection and scrolling.
bool DesktopFenceWidget::filter_entry_mouse(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Any press forgets the earlier entry, so a right click or a press on empty space cannot
        // start a drag with an old id.
        m_tile_press_file = 0;
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_tile_press = mouse->position().toPoint();
        // Event position and itemAt both use viewport coordinates. The entry's id is kept, not its
        // pointer, so a reload between press and move leaves nothing dangling.
        if (const QListWidgetItem *entry = m_entries->itemAt(m_tile_press))
            m_tile_press_file = entry->data(Qt::UserRole).toLongLong();
        return false;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A move event names no single button, so the held ones are checked through buttons().
        if (m_tile_press_file <= 0 || !(mouse->buttons() & Qt::LeftButton))
            return false;
        // Distance is horizontal plus vertical travel: with a drag distance of 10, a move of 6
        // right and 4 down adds up to 10 and starts the drag.
        if ((mouse->position().toPoint() - m_tile_press).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Taken and zeroed before the drag loop runs, so later moves cannot start a second drag
        // from the same press.
        const qint64 file_id = std::exchange(m_tile_press_file, 0);
        core::guarded(lcCanvas(), "fence tile drag", [&] { start_tile_drag(file_id); });
        // Returned without touching a member, as the fence may have been retired during the drag;
        // eventFilter passes the result straight on.
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_tile_press_file = 0;
        return false;
    default:
        return false;
    }
}

void DesktopFenceWidget::start_tile_drag(qint64 file_id)
{
    const qint64 folder = m_folder.id.value_or(0);
    // Checked before anything is allocated, so a payload holds two positive ids.
    if (folder <= 0 || file_id <= 0)
        return;
    auto *data = new QMimeData;
    // Folder 12 and file 345 give the payload "12:345".
    data->setData(QString::fromLatin1(FENCE_TILE_MIME), QByteArray::number(folder) + ':' + QByteArray::number(file_id));
    auto *drag = new QDrag(this);
    // The drag takes ownership of the mime data.
    drag->setMimeData(data);
    // The canvas may retire this fence while the drop reloads it (retired
    // widgets wait for the main loop): nothing of the fence is used after
    // the drag loop returns. Qt deletes the drag object itself.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void DesktopFenceWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = styles::theme_qcolor(QColor(18, 20, 31));
    // The percent scales the theme colour's own alpha instead of replacing it: alpha 0.5 at 80
    // percent paints at 0.4.
    fill.setAlphaF(fill.alphaF() * m_opacity_pct / 100.0);
    // The drop border: a strong blue rim, so the fence under the dragged
    // icons stands out from the faint rim of the others.
    QPen rim(m_drop_hovered ? QColor(0x60, 0xA5, 0xFA) : QColor(255, 255, 255, 40));
    rim.setWidthF(m_drop_hovered ? 2.0 : 1.0);
    painter.setPen(rim);
    painter.setBrush(fill);
    // A pen is centred on its path, so half its width would fall outside the widget and be cut
    // off. The inset is 1 for the 2 pixel drop rim and 0.5 for the normal one.
    const double inset = rim.widthF() / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kCorner, kCorner);
    // A hairline under the header.
    painter.setPen(QColor(255, 255, 255, 28));
    // Top margin 4 plus header 30 plus 1 gives 35, inside the 4 pixel layout gap between the
    // header's end at 34 and the list's start at 38.
    const int line_y = 4 + kHeaderHeight + 1;
    // The added half puts the one pixel line on the centre of a pixel row, so antialiasing does
    // not spread it over two.
    painter.drawLine(QPointF(10, line_y + 0.5), QPointF(width() - 10, line_y + 0.5));
}

} // namespace kestrune::ui::desktop
