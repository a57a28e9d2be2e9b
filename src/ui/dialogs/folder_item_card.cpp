/*
 * Shows one folder entry as a fixed-size card with an icon, a caption and, for a missing target, a
 * painted badge. show_entry stores the entry and works out the web and missing flags, on which the
 * icon, tooltip, badge and menu then depend. Selection is held in a flag and mirrored into a
 * dynamic property that the grid's style sheet matches. Clicks and most menu choices leave as
 * signals; revealing the target and copying its path are done by the card itself. A handler may
 * delete the card, so code that runs after such a call checks a guarded pointer first.
 */
#include "ui/dialogs/folder_item_card.h"

#include "base/entry_guard.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "ui/desktop/icon/icon_pixmap_cache.h"
#include "ui/dialogs/folder_window.h"
#include "ui/smooth_menu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

Q_LOGGING_CATEGORY(lcFolderCard, "kestrune.ui.dialogs.folder_window")

constexpr int kCaptionWidth = 76;
// Applied to the icon of a missing target; the caption keeps its full strength.
constexpr qreal kMissingOpacity = 0.45;
// Card coordinates: the badge covers x 72 to 88 and y 6 to 22, in the upper right.
const QRectF kBadgeRect(72.0, 6.0, 16.0, 16.0);

// Must match the attribute name in the grid sheet's selectors, or selected cards would look like
// the others.
const char kSelectedProperty[] = "selected";

} // namespace

// Set once on the grid that holds the cards rather than on every card: a
// style sheet of its own makes each card's polish cost as much as a window's.
const QString &VirtualFolderItemCard::grid_style_sheet()
{
    // Built on the first call and shared by later ones, so the returned reference stays valid.
    static const QString sheet = QStringLiteral(
        "VirtualFolderItemCard { background-color: rgba(255, 255, 255, 0.05);"
        " border: 1px solid rgba(255, 255, 255, 0.12); border-radius: 8px; }"
        " VirtualFolderItemCard:hover { background-color: rgba(255, 255, 255, 0.15);"
        " border: 1px solid #60A5FA; border-radius: 8px; }"
        " VirtualFolderItemCard[selected=\"true\"], VirtualFolderItemCard[selected=\"true\"]:hover {"
        " background-color: rgba(37, 99, 235, 0.4); border: 2px solid #3B82F6; border-radius: 8px; }"
        " QLabel#cardIcon { background: transparent; border: none; }"
        " QLabel#cardName { color: #FFFFFF; font-size: 11px; font-weight: 500; background: transparent; border: none; }");
    return sheet;
}

namespace {

// Used both to measure the caption and to draw it. The pixel size of 11 replaces the 9 points
// given first, and with the medium weight it matches the sheet's 11px and 500; if they differed,
// captions would be fitted to the wrong width.
QFont caption_font()
{
    QFont font(QStringLiteral("Segoe UI"), 9);
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

VirtualFolderItemCard::VirtualFolderItemCard(const QString &target_path, const QString &name, qint64 file_id,
                                             kestrune::platform::WindowsIntegration *win, QWidget *parent)
    : QFrame(parent)
    , m_win(win)
{
    setFixedSize(CARD_WIDTH, CARD_HEIGHT);
    setCursor(Qt::PointingHandCursor);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            kestrune::core::guard_entry(lcFolderCard(), "card menu",
                                        [this](const QPoint &pos) { show_context_menu(pos); }));
    // The labels must exist before show_entry fills them. The last call gives the selection
    // property its first value.
    build_ui();
    show_entry(target_path, name, file_id);
    update_style();
}

VirtualFolderItemCard::~VirtualFolderItemCard() = default;

void VirtualFolderItemCard::build_ui()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_icon_label = new QLabel(this);
    m_icon_label->setFixedSize(48, 48);
    m_icon_label->setAlignment(Qt::AlignCenter);
    m_icon_label->setObjectName(QStringLiteral("cardIcon"));
    layout->addWidget(m_icon_label, 0, Qt::AlignHCenter);

    m_name_label = new QLabel(this);
    // Names come from files and other people: never read as markup.
    m_name_label->setTextFormat(Qt::PlainText);
    m_name_label->setFont(caption_font());
    m_name_label->setAlignment(Qt::AlignCenter);
    // With wrapping off, lines break only where the caption text itself holds a line break.
    m_name_label->setWordWrap(false);
    m_name_label->setObjectName(QStringLiteral("cardName"));
    layout->addWidget(m_name_label, 0, Qt::AlignTop | Qt::AlignHCenter);
}

// Replaces everything the card shows, so it can be called again for another entry. The flags come
// first because the icon and the tooltip read them. The selection is left as it was.
void VirtualFolderItemCard::show_entry(const QString &target_path, const QString &name, qint64 file_id)
{
    m_target_path = target_path;
    m_name = name;
    m_file_id = file_id;
    m_is_web = kestrune::ui::dialogs::_is_web_url(target_path);
    // Asked once per entry shown; a later change shows on reload.
    m_is_missing = !m_is_web && kestrune::ui::dialogs::_is_entry_missing(target_path);
    refresh_icon();
    m_name_label->setText(kestrune::ui::format_desktop_label(m_name, QFontMetrics(caption_font()), kCaptionWidth, 2));
    const QString tip = m_is_missing ? QStringLiteral("\u26A0 Not found on disk:\n") + m_target_path
                                     : m_name + QLatin1Char('\n') + m_target_path;
    // Tooltips are read as rich text when they look like it. The conversion escapes the markup, so
    // a file named "<b>a</b>" shows its brackets, and it keeps the line break.
    const QString plain_tip = Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal);
    setToolTip(plain_tip);
    m_name_label->setToolTip(plain_tip);
    // The badge is painted from the missing flag.
    update();
}

// Web entries get their icon even without the platform object. Any other entry without it ends
// with an empty pixmap, which clears the icon of the entry shown before. Dimming sits in the
// second branch because a web entry is never marked missing.
void VirtualFolderItemCard::refresh_icon()
{
    QPixmap pixmap;
    if (m_is_web) {
        pixmap = kestrune::ui::dialogs::_get_item_icon(m_win, m_target_path, ICON_SIZE).pixmap(ICON_SIZE, ICON_SIZE);
    } else if (m_win) {
        pixmap = m_win->get_icon_for_file(m_target_path).pixmap(ICON_SIZE, ICON_SIZE);
        if (m_is_missing)
            pixmap = kestrune::ui::desktop::dim_pixmap(pixmap, kMissingOpacity);
    }
    m_icon_label->setPixmap(pixmap);
}

void VirtualFolderItemCard::set_selected(bool selected)
{
    // An unchanged state costs nothing, so a caller may set the selection on many cards freely.
    if (m_is_selected == selected)
        return;
    m_is_selected = selected;
    update_style();
}

void VirtualFolderItemCard::update_style()
{
    // The grid's sheet picks the look by this property; a change of it takes
    // effect on the next polish.
    if (property(kSelectedProperty).toBool() == m_is_selected && property(kSelectedProperty).isValid())
        return;
    // On the first call the property does not exist yet. It would read as false and equal an
    // unselected card, so the validity test above makes sure it is still written.
    setProperty(kSelectedProperty, m_is_selected);
    // A card neither visible nor polished yet gets the right look from its first polish, so doing
    // it here would be wasted work.
    if (!isVisible() && !testAttribute(Qt::WA_WState_Polished))
        return;
    // Qt does not evaluate property selectors again by itself; unpolishing and polishing makes it
    // match the sheet anew.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void VirtualFolderItemCard::paintEvent(QPaintEvent *event)
{
    // The frame is painted first so that the badge lies on top of it.
    QFrame::paintEvent(event);
    if (!m_is_missing)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(QStringLiteral("#0F172A")), 1.4));
    painter.setBrush(QColor(QStringLiteral("#64748B")));
    painter.drawEllipse(kBadgeRect);
    painter.setPen(QPen(QColor(QStringLiteral("#F8FAFC")), 1.0));
    QFont font(QStringLiteral("Segoe UI"), 9);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(kBadgeRect, Qt::AlignCenter, QStringLiteral("!"));
}

void VirtualFolderItemCard::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A handler of clicked may delete the card; the base class is then not called on it.
        const QPointer<VirtualFolderItemCard> self(this);
        Q_EMIT clicked(this, event);
        if (!self)
            return;
    }
    QFrame::mousePressEvent(event);
}

void VirtualFolderItemCard::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseDoubleClickEvent(event);
        return;
    }
    // A left double click is not passed to the base class, and the event is settled before a
    // handler runs.
    event->accept();
    Q_EMIT double_clicked(m_target_path);
}

// The actions work on copies of the path, name and id taken when the menu opens, so they act on
// the entry the user saw even if the card is given another one meanwhile.
void VirtualFolderItemCard::show_context_menu(const QPoint &pos)
{
    using kestrune::ui::dialogs::ItemMenuOptions;
    ItemMenuOptions options;
    options.is_web = m_is_web;
    // Each action reads the card through a guard: a reload started by an
    // earlier action may have retired it.
    const QPointer<VirtualFolderItemCard> self(this);
    const QString target = m_target_path;
    const QString name = m_name;
    const qint64 id = m_file_id;
    kestrune::platform::WindowsIntegration *win = m_win;
    options.on_open = [self, target] {
        if (self)
            Q_EMIT self->double_clicked(target);
    };
    // Does nothing without the platform object, which may be null.
    options.on_reveal = [self, win, target] {
        if (self && win)
            win->reveal_in_explorer(target);
    };
    options.on_copy = [self] {
        if (self)
            self->copy_path();
    };
    options.on_rename = [self, id, name] {
        if (self)
            Q_EMIT self->rename_requested(id, name);
    };
    options.on_remove = [self, target] {
        if (self)
            Q_EMIT self->remove_requested(target);
    };
    options.remove_label = QStringLiteral("\u274C Remove from this Virtual Folder");
    // Relinking is offered only for an entry marked missing when it was last shown; the disk is
    // not asked again here.
    if (m_is_missing)
        options.extra_actions.append({QStringLiteral("\U0001F4C2 Locate / Relink..."), [self, target] {
                                          if (self)
                                              Q_EMIT self->relink_requested(target);
                                      }});
    options.can_reveal = kestrune::ui::dialogs::_can_reveal_entry(m_target_path);
    const QPointer<kestrune::ui::SmoothMenu> menu = kestrune::ui::dialogs::_build_item_context_menu(this, options);
    // Set for as long as exec runs its own event loop, during which other code can still reach the
    // card.
    m_in_menu = true;
    menu->exec(mapToGlobal(pos));
    // The card may have been deleted during exec, so its member is written only if it still
    // exists.
    if (self)
        m_in_menu = false;
    // The chosen action may have scheduled this card for deletion; the menu
    // goes the same deferred way.
    if (menu)
        menu->deleteLater();
}

void VirtualFolderItemCard::copy_path() const
{
    // Copies the stored target unchanged, so a web entry yields its address.
    QGuiApplication::clipboard()->setText(m_target_path);
}
