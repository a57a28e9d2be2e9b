// The icon widget itself: construction, the item it shows and its update
// in place, caption, tooltip, selection, hover and the flash highlight.

#include "ui/desktop/icon/desktop_icon.h"

#include "base/entry_guard.h"
#include "base/textnum.h"
#include "core/web/web_favicon_worker.h"
#include "platform/paths.h"
#include "ui/common.h"
#include "ui/desktop/icon/desktop_icon_accessible.h"
#include "ui/desktop/icon/desktop_icon_caption.h"
#include "ui/desktop/icon/icon_services.h"
#include "core/storage/item_schemes.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLoggingCategory>
#include <QTimer>

#include <utility>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcIconView, "kestrune.ui.desktop.icon")


// Tool tips guess rich text from the first tag they see; names and paths
// come from files and other people, so they are always handed over as
// escaped markup that shows exactly the characters given. The lines keep
// their spaces and are never wrapped: a rich-text tip would otherwise break
// a long path at its slashes.
// The markup of one character that HTML reads as markup, or of a line
// break; nothing for any other character.
QLatin1String tip_markup(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
        return QLatin1String("<br>");
    case u'<':
        return QLatin1String("&lt;");
    case u'>':
        return QLatin1String("&gt;");
    case u'&':
        return QLatin1String("&amp;");
    case u'"':
        return QLatin1String("&quot;");
    default:
        return QLatin1String();
    }
}

QString plain_tooltip(const QString &text)
{
    if (text.isEmpty())
        return text;
    // One pass, as QString::toHtmlEscaped escapes each line and "<br>"
    // joins them: every icon of a switch builds its tip anew. The text
    // between two marked characters goes over in one piece.
    const QLatin1String open("<p style='white-space:pre'>");
    const QLatin1String close("</p>");
    QString tip;
    tip.reserve(open.size() + text.size() + text.size() / 8 + close.size());
    tip += open;
    qsizetype plain_from = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QLatin1String markup = tip_markup(text.at(index));
        if (markup.isEmpty())
            continue;
        tip += QStringView(text).sliced(plain_from, index - plain_from);
        tip += markup;
        plain_from = index + 1;
    }
    tip += QStringView(text).sliced(plain_from);
    tip += close;
    return tip;
}

QString tooltip_text(const core::DesktopItem &item, bool missing)
{
    const QChar newline(u'\n');
    if (missing)
        return QStringLiteral("\u26A0 Not found on disk:") + newline + item.target_path + newline
               + QStringLiteral("Right-click to Locate or Remove");
    if (!item.target_path.isEmpty())
        return item.name + newline + item.target_path;
    return item.name;
}

} // namespace

std::optional<qint64> parse_item_id(QStringView text)
{
    const std::optional<long long> value = textnum::parse_int(text);
    if (!value)
        return std::nullopt;
    return qint64(*value);
}

DraggableDesktopIcon::DraggableDesktopIcon(const core::DesktopItem &item, platform::WindowsIntegration *win_integration,
                                           QWidget *parent, std::optional<int> missing_child_count)
    : QWidget(parent)
    , m_win(win_integration)
{
    install_icon_accessibility();
    setFixedSize(TILE_WIDTH, TILE_HEIGHT);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            core::guard_entry(lcIconView(), "icon context menu", [this](const QPoint &pos) { _show_context_menu(pos); }));
    set_item(item, missing_child_count);
}

DraggableDesktopIcon::~DraggableDesktopIcon() = default;

IconSelection *DraggableDesktopIcon::selection() const
{
    return icon_services_of(parentWidget());
}

IconDrops *DraggableDesktopIcon::drops() const
{
    return icon_services_of(parentWidget());
}

IconActions *DraggableDesktopIcon::actions() const
{
    return icon_services_of(parentWidget());
}

void DraggableDesktopIcon::set_item(const core::DesktopItem &item, std::optional<int> missing_child_count)
{
    const bool same_item = item.id == m_item.id && m_item.id.has_value();
    const int missing_children = qMax(0, missing_child_count.value_or(0));
    // An empty target is no path at all and so never missing.
    const bool missing = platform::paths::is_target_missing(item.item_type, item.target_path);
    // A reload hands most icons their own unchanged item: nothing to redo.
    if (same_item && item == m_item && missing == m_is_missing && missing_children == m_missing_child_count
        && (m_caption_due || !m_caption_rect.isNull())) {
        if (pos() != QPoint(int(item.pos_x), int(item.pos_y)))
            move(int(item.pos_x), int(item.pos_y));
        return;
    }
    const core::DesktopItem old = std::exchange(m_item, item);
    const bool was_missing = std::exchange(m_is_missing, missing);
    m_missing_child_count = missing_children;
    if (!same_item)
        _reset_transient_state();
    move(int(m_item.pos_x), int(m_item.pos_y));

    // A link's fallback globe gives way to the site's favicon once a
    // background fetch has stored it; the notice comes from a worker thread.
    const bool listens = m_item.item_type == QLatin1String("LINK");
    if (listens != m_listens_for_favicons) {
        m_listens_for_favicons = listens;
        if (listens)
            connect(core::get_web_icon_events(), &core::WebIconEvents::favicon_ready, this,
                    &DraggableDesktopIcon::_on_favicon_domain_ready, Qt::QueuedConnection);
        else
            disconnect(core::get_web_icon_events(), &core::WebIconEvents::favicon_ready, this,
                       &DraggableDesktopIcon::_on_favicon_domain_ready);
    }
    const bool image_changed = m_image.isNull() || old.item_type != m_item.item_type
                               || old.target_path != m_item.target_path || was_missing != m_is_missing
                               || (m_item.item_type == QLatin1String("VIRTUAL_FOLDER") && old.name != m_item.name);
    if (image_changed)
        m_image = _load_icon_pixmap();
    _apply_item_texts();
    update();
}

void DraggableDesktopIcon::_reset_transient_state()
{
    m_is_dragging = false;
    m_is_selected = false;
    m_is_hovered = false;
    m_has_moved = false;
    m_flash_highlighted = false;
    m_drag_start_global = QPoint();
    m_initial_positions.clear();
    m_group_items_to_take.clear();
    m_dock_drop_target_ws_id.reset();
    m_fence_zone_hovered = false;
    m_fence_zone_pressed = false;
    // Keyboard focus stays with the item, not with the widget.
    if (hasFocus())
        clearFocus();
    // A flash still running for the last item ends with it.
    m_flash_generation++;
}

void DraggableDesktopIcon::_apply_item_texts()
{
    m_caption_due = true;
    update();
    // The caption is painted, so screen readers take the name from the icon.
    if (accessibleName() != m_item.name)
        setAccessibleName(m_item.name);
    const QString tip = plain_tooltip(tooltip_text(m_item, m_is_missing));
    if (toolTip() != tip)
        setToolTip(tip);

    m_fence_folder_id = 0;
    if (m_item.item_type == QLatin1String("VIRTUAL_FOLDER") && m_item.target_path.startsWith(core::VIRTUAL_PREFIX))
        m_fence_folder_id =
            qMax<qint64>(0, parse_item_id(QStringView(m_item.target_path).mid(core::VIRTUAL_PREFIX.size())).value_or(0));
    // Only an icon with the zone follows the pointer without a button held.
    setMouseTracking(m_fence_folder_id > 0);
    if (m_fence_folder_id <= 0)
        m_fence_zone_hovered = false;
}

void DraggableDesktopIcon::_set_caption_text(const QString &text)
{
    _set_caption(measured_caption(text));
}

void DraggableDesktopIcon::_settle_caption() const
{
    if (!m_caption_due)
        return;
    m_caption_due = false;
    const IconCaption caption = caption_for_name(m_item.name);
    m_caption = caption.text;
    m_caption_sizes = {caption.normal, caption.selected};
    m_caption_rect = caption_rect_in_tile(_caption_size());
}

void DraggableDesktopIcon::_set_caption(const IconCaption &caption)
{
    m_caption_due = false;
    m_caption = caption.text;
    m_caption_sizes = {caption.normal, caption.selected};
    m_caption_rect = caption_rect_in_tile(_caption_size());
    update();
}

QRect DraggableDesktopIcon::_image_rect() const
{
    return image_rect_in_tile(_caption_rect().size());
}

void DraggableDesktopIcon::_set_image(const QPixmap &pixmap)
{
    m_image = pixmap;
    update();
}

void DraggableDesktopIcon::flash_highlight()
{
    m_flash_highlighted = true;
    update();
    // Each call ends on its own timer: a second call does not stretch the
    // highlight of the first.
    QTimer::singleShot(FLASH_MS, this, core::guard_entry(lcIconView(), "flash end", [this, generation = m_flash_generation] {
                           if (generation == m_flash_generation)
                               _clear_flash_highlight();
                       }));
}

void DraggableDesktopIcon::_clear_flash_highlight()
{
    m_flash_highlighted = false;
    update();
}

void DraggableDesktopIcon::set_selected(bool selected)
{
    if (selected == m_is_selected)
        return;
    _show_selected(selected);
    // The selection is the item's: the canvas keeps it by item id.
    if (IconSelection *group = selection())
        group->_icon_selection_changed(*this);
}

void DraggableDesktopIcon::_show_selected(bool selected)
{
    if (selected == m_is_selected)
        return;
    m_is_selected = selected;
    // The caption's box follows its look's font (a caption still due is
    // measured in the new look when it is settled).
    if (!m_caption_due)
        m_caption_rect = caption_rect_in_tile(_caption_size());
    update();
}

void DraggableDesktopIcon::_update_style()
{
    // The look follows m_is_selected at the next paint; nothing to polish.
    update();
}

void DraggableDesktopIcon::enterEvent(QEnterEvent *event)
{
    m_is_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void DraggableDesktopIcon::leaveEvent(QEvent *event)
{
    m_is_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace kestrune::ui::desktop
