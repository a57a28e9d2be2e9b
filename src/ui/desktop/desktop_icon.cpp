// The icon widget itself: construction, caption, tooltip, the fence button
// of virtual folders, selection styling, hover and the flash highlight.

#include "ui/desktop/desktop_icon.h"

#include "core/entry_guard.h"
#include "core/textnum.h"
#include "core/web_favicon_worker.h"
#include "platform/paths.h"
#include "ui/common.h"
#include "ui/desktop/desktop_icon_caption.h"
#include "ui/desktop/icon_host.h"
#include "ui/icons.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcIconView, "kestrune.ui.desktop.icon")

const QString kTransparentSheet = QStringLiteral("background: transparent; border: none;");
const QLatin1String kVirtualPrefix("virtual://");

QString caption_sheet(bool selected)
{
    return QStringLiteral("QLabel { color: #FFFFFF; font-size: 11px; font-weight: %1; background-color: %2;"
                          " border-radius: 4px; padding: 2px 4px; }")
        .arg(selected ? QStringLiteral("600") : QStringLiteral("500"),
             selected ? QStringLiteral("transparent") : QStringLiteral("rgba(0, 0, 0, 0.45)"));
}

const QString kFenceButtonSheet = QStringLiteral(
    "QPushButton { background-color: rgba(15, 23, 42, 0.78); border: 1px solid rgba(147, 197, 253, 0.45);"
    " border-radius: 11px; padding: 0px; }"
    " QPushButton:hover { background-color: #2563EB; border: 1px solid #93C5FD; }");

QFont caption_font()
{
    QFont font(QStringLiteral("Segoe UI"), 9);
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

// The labels keep their place in the layout but are never painted by the
// widget system: the icon draws their look itself (see paintEvent).
void keep_place_unpainted(QWidget *label)
{
    QSizePolicy policy = label->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    label->setSizePolicy(policy);
    label->hide();
}

// Tool tips guess rich text from the first tag they see; names and paths
// come from files and other people, so they are always handed over as
// escaped markup that shows exactly the characters given. The lines keep
// their spaces and are never wrapped: a rich-text tip would otherwise break
// a long path at its slashes.
QString plain_tooltip(const QString &text)
{
    if (text.isEmpty())
        return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.toHtmlEscaped();
    return QStringLiteral("<p style='white-space:pre'>") + lines.join(QStringLiteral("<br>")) + QStringLiteral("</p>");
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
    : QFrame(parent)
    , m_item(item)
    , m_win(win_integration)
{
    // An empty target is no path at all and so never missing.
    m_is_missing = platform::paths::is_target_missing(m_item.item_type, m_item.target_path);
    m_missing_child_count = qMax(0, missing_child_count.value_or(0));
    setFixedSize(TILE_WIDTH, TILE_HEIGHT);
    move(int(m_item.pos_x), int(m_item.pos_y));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            core::guard_entry(lcIconView(), "icon context menu", [this](const QPoint &pos) { _show_context_menu(pos); }));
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
    m_icon_label->setStyleSheet(kTransparentSheet);
    m_icon_label->setPixmap(_load_icon_pixmap());
    keep_place_unpainted(m_icon_label);
    m_icon_label->installEventFilter(this);
    layout->addWidget(m_icon_label, 0, Qt::AlignHCenter);

    // A link's fallback globe gives way to the site's favicon once a
    // background fetch has stored it; the notice comes from a worker thread.
    if (m_item.item_type == QLatin1String("LINK")) {
        connect(core::get_web_icon_events(), &core::WebIconEvents::favicon_ready, this,
                &DraggableDesktopIcon::_on_favicon_domain_ready, Qt::QueuedConnection);
    }

    const QFont font = caption_font();
    const QString caption = format_desktop_label(m_item.name, QFontMetrics(font), CAPTION_MAX_WIDTH, 2);

    // Names come from files and users: never rich text.
    m_name_label = new CaptionLabel(this);
    m_name_label->setTextFormat(Qt::PlainText);
    m_name_label->setText(caption);
    // The caption label is drawn by the icon and hidden, so screen readers
    // take the name from the icon itself.
    setAccessibleName(m_item.name);
    m_name_label->setFont(font);
    m_name_label->setAlignment(Qt::AlignCenter);
    m_name_label->setWordWrap(false);
    m_name_label->setMaximumWidth(CAPTION_LABEL_MAX_WIDTH);
    m_name_label->setStyleSheet(caption_sheet(false));
    keep_place_unpainted(m_name_label);
    m_name_label->installEventFilter(this);
    layout->addWidget(m_name_label, 0, Qt::AlignTop | Qt::AlignHCenter);

    const QString tip = plain_tooltip(tooltip_text(m_item, m_is_missing));
    setToolTip(tip);
    m_name_label->setToolTip(tip);

    if (m_item.item_type != QLatin1String("VIRTUAL_FOLDER") || !m_item.target_path.startsWith(kVirtualPrefix))
        return;
    const qint64 folder_id = parse_item_id(QStringView(m_item.target_path).mid(kVirtualPrefix.size())).value_or(0);
    if (folder_id <= 0)
        return;
    m_fence_btn = new QPushButton(this);
    m_fence_btn->setFixedSize(22, 22);
    m_fence_btn->move(76, 4);
    m_fence_btn->setIcon(render_svg_icon(QStringLiteral("expand_fence"), QStringLiteral("#93C5FD"), 13));
    m_fence_btn->setIconSize(QSize(13, 13));
    m_fence_btn->setToolTip(QStringLiteral("Expand to Desktop Fence"));
    m_fence_btn->setCursor(Qt::PointingHandCursor);
    m_fence_btn->setStyleSheet(kFenceButtonSheet);
    connect(m_fence_btn, &QPushButton::clicked, this,
            core::guard_entry(lcIconView(), "fence button", [this, folder_id] { Q_EMIT toggle_fence(folder_id); }));
    m_fence_btn->raise();
}

void DraggableDesktopIcon::flash_highlight()
{
    m_flash_highlighted = true;
    update();
    // Each call ends on its own timer: a second call does not stretch the
    // highlight of the first.
    QTimer::singleShot(FLASH_MS, this,
                       core::guard_entry(lcIconView(), "flash end", [this] { _clear_flash_highlight(); }));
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
    // Setting a sheet again, even the same text, repolishes the icon and
    // all its children; select-all over hundreds of icons would pay that
    // for nothing.
    if (styleSheet() != kTransparentSheet)
        setStyleSheet(kTransparentSheet);
    if (!m_name_label)
        return;
    m_restyling_caption = true;
    m_name_label->setStyleSheet(caption_sheet(m_is_selected));
    m_restyling_caption = false;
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
