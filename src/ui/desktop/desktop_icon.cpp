#include "ui/desktop/desktop_icon.h"

#include "core/textnum.h"
#include "platform/paths.h"
#include "ui/desktop/icon_host.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrune::ui::desktop {

std::optional<qint64> parse_item_id(QStringView text)
{
    const std::optional<long long> value = textnum::parse_int(text);
    if (!value)
        return std::nullopt;
    return qint64(*value);
}

DraggableDesktopIcon::DraggableDesktopIcon(const core::DesktopItem &item, platform::WindowsIntegration *win_integration,
                                           QWidget *parent, std::optional<int> missing_child_count)
    : QFrame(parent)
    , m_item(item)
    , m_win(win_integration)
{
    m_is_missing = platform::paths::is_target_missing(m_item.item_type, m_item.target_path);
    m_missing_child_count = qMax(0, missing_child_count.value_or(0));
    setFixedSize(TILE_WIDTH, TILE_HEIGHT);
    move(int(m_item.pos_x), int(m_item.pos_y));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    _init_ui();
}

DraggableDesktopIcon::~DraggableDesktopIcon() = default;

IconHost *DraggableDesktopIcon::host() const
{
    return dynamic_cast<IconHost *>(parentWidget());
}

void DraggableDesktopIcon::_init_ui()
{
    _update_style();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_icon_label = new QLabel(this);
    m_icon_label->setFixedSize(IMAGE_LABEL_SIZE, IMAGE_LABEL_SIZE);
    m_icon_label->setAlignment(Qt::AlignCenter);
    m_icon_label->setPixmap(_load_icon_pixmap());
    layout->addWidget(m_icon_label, 0, Qt::AlignHCenter);
    // Names come from files and users: never rich text.
    m_name_label = new QLabel(this);
    m_name_label->setTextFormat(Qt::PlainText);
    m_name_label->setText(m_item.name);
    m_name_label->setAlignment(Qt::AlignCenter);
    m_name_label->setMaximumWidth(CAPTION_LABEL_MAX_WIDTH);
    layout->addWidget(m_name_label, 0, Qt::AlignTop | Qt::AlignHCenter);
}

void DraggableDesktopIcon::flash_highlight()
{
    m_flash_highlighted = true;
    update();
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
    m_is_selected = selected;
    _update_style();
    update();
}

void DraggableDesktopIcon::_update_style()
{
    setStyleSheet(QStringLiteral("background: transparent; border: none;"));
}

void DraggableDesktopIcon::enterEvent(QEnterEvent *event)
{
    m_is_hovered = true;
    update();
    QFrame::enterEvent(event);
}

void DraggableDesktopIcon::leaveEvent(QEvent *event)
{
    m_is_hovered = false;
    update();
    QFrame::leaveEvent(event);
}

} // namespace kestrune::ui::desktop
