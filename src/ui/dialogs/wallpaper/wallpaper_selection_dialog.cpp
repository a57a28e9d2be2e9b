/*
 * Lets the user choose a workspace's background, a picture or a plain colour, with a preview, a
 * screen quality and a choice between one workspace and all. The constructor builds the widgets,
 * connects the catalog and download signals and then asks for a catalog sync, whose answer refills
 * the picture grid when something changed. The accent colour may be read on a worker: the page
 * opens with a remembered or fallback colour, and the swatch is replaced when a different one
 * arrives. m_closing is set on close, finish and destruction, so that late answers leave the
 * widgets alone. Sheets are written already themed, and corners are rounded before the first show,
 * to avoid polishing the dialog twice.
 */
#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"

#include "core/text/i18n.h"
#include "core/wallpaper/wallpaper_sync.h"
#include "core/wallpaper/wallpaper_tiers.h"
#include "base/profile.h"
#include "platform/accent_colours.h"
#include "platform/windows.h"
#include "ui/common.h"
#include "base/entry_guard.h"
#include "ui/dialogs/wallpaper/eliding_combo_box.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_widgets.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_workers.h"
#include "ui/icons/icons.h"
#include "ui/widgets/laid_out_label.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/styles/palette.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

// In the last rule the first QWidget is the scroll area's viewport and the second is the page
// inside it; without it the page could cover the dialog's background with its own.
const char kDialogSheet[] = R"(
QDialog { background-color: #202020; color: #FFFFFF; }
QLabel { color: #FFFFFF; font-family: "Segoe UI", sans-serif; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
)";

// Room for "Auto (…" and the arrow.
constexpr int kTierBoxMinimumWidth = 120;

// %1 is the corner radius: arg(10) gives 10px. A QFrame rule also reaches labels, since QLabel
// derives from QFrame, so labels inside a card need label_sheet to be rid of the card's border and
// fill.
const char kWallpaperCardSheet[] = "QFrame { background-color: #2B2B2B; border: 1px solid rgba(255, 255, 255, 0.08); "
                          "border-radius: %1px; }";

// Sets `sheet` as the active theme recolours it and records the text as
// written as the widget's own, as the rounded-corner walk would: the walk
// then finds the sheet in place. Replaced by the walk, a sheet polishes the
// widget and everything inside it once more, the whole dialog for its own.
void set_sheet_for_theme(QWidget *widget, const QString &sheet)
{
    const QString themed = styles::theme_qss(sheet);
    // Both properties go in before the sheet, so code that runs on the style change already finds
    // them.
    widget->setProperty(smooth_prop::style_base, sheet);
    widget->setProperty(smooth_prop::style_written, themed);
    widget->setStyleSheet(themed);
}

// Plain text is set outright because a QLabel otherwise guesses the format, and text that looks
// like markup would be rendered as such. `sheet` may be bare declarations, as the header labels
// pass, or a full rule from label_sheet.
QLabel *plain_label(const QString &text, const QString &sheet, QWidget *parent)
{
    auto *label = new LaidOutLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    set_sheet_for_theme(label, sheet);
    return label;
}

// `settings` has to end in a semicolon, as the border setting follows it directly: "font-size:
// 13px;" gives "QLabel { font-size: 13px; border: none; background: transparent; }".
QString label_sheet(const QString &settings)
{
    return QStringLiteral("QLabel { %1 border: none; background: transparent; }").arg(settings);
}

// Takes over `content`, which the callers create without a parent. Being resizable, the scroll
// area stretches the page to the viewport's width.
QScrollArea *scroll_page(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    set_sheet_for_theme(scroll->verticalScrollBar(), FLUENT_SCROLLBAR_STYLESHEET);
    return scroll;
}

// Compares the colour text without regard to case: "#0078d4" matches "#0078D4", but a short form
// such as "#FFF" does not match "#FFFFFF". A picture choice leaves the swatches unmarked.
bool swatch_starts_active(const QString &type, const QString &value, const QString &color)
{
    return type == QLatin1String("COLOR") && value.toUpper() == color.toUpper();
}

// Gives a window just shown its backing store at its size and writes every
// page of it once, in the pass that shows it. The first paint comes a pass
// later and would otherwise take a page fault for every 4 kB of a fresh
// picture the size of the window, some 500 for this one, in the longest
// pass of the opening. What is written here is painted over before anything
// reaches the screen.
void write_backing_store_once(QWidget *window)
{
    QBackingStore *store = window->backingStore();
    if (!store)
        return;
    if (store->size() != window->size())
        store->resize(window->size());
    const QRect whole(QPoint(0, 0), window->size());
    store->beginPaint(whole);
    if (QPaintDevice *device = store->paintDevice()) {
        QPainter painter(device);
        // Source mode replaces the pixels outright, with no blending with what the fresh memory
        // holds.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(whole, window->palette().window());
    }
    // Closes beginPaint even when there was no device to paint on.
    store->endPaint();
}

} // namespace

WallpaperSelectionDialog::WallpaperSelectionDialog(const QString &current_type, const QString &current_value,
                                                   const QString &name, QWidget *parent)
    : QDialog(parent)
    , win(platform::create_platform_integration())
    , selected_type(current_type)
    , selected_value(current_value)
    , workspace_name(name)
{
    setWindowTitle(core::t(QStringLiteral("wallpaper.title"), QStringLiteral("Settings — Personalization > Background")));
    resize(760, 640);
    setMinimumSize(600, 460);
    // The tooltip rules the theme adds come with the dialog's own sheet: a
    // sheet set once the children exist would polish every one of them again.
    set_sheet_for_theme(this, QString::fromUtf8(kDialogSheet) + QLatin1Char('\n') + FLUENT_TOOLTIP_STYLESHEET);
    _init_ui();
    apply_window_theme(this);
    center_window_safely(this, parent, 80);

    // The handle is kept so that finishing can cut this one connection. Being queued, the handler
    // runs from the event loop and not inside the code that reports the sync.
    m_catalog_connection = connect(
        core::get_wallpaper_catalog_events(), &core::WallpaperCatalogEvents::catalog_synced, this,
        core::guard_entry(lcWallpaperDlg(), "wallpaper catalog synced", [this](bool changed) {
            // A sync posted just before the dialog finished stops here.
            if (!is_closing())
                _on_catalog_synced(changed);
        }),
        Qt::QueuedConnection);
    // Queued, so the signal can be emitted from a worker thread while the handler still runs on
    // the dialog's own thread.
    connect(this, &WallpaperSelectionDialog::_apply_download_finished, this,
            core::guard_entry(lcWallpaperDlg(), "wallpaper download finished",
                              [this](const QString &fetched, bool apply_to_all) {
                                  _on_apply_download_finished(fetched, apply_to_all);
                              }),
            Qt::QueuedConnection);
    // Accepting and rejecting both end in finished, so the clean-up does not depend on how the
    // dialog was left.
    connect(this, &QDialog::finished, this, &WallpaperSelectionDialog::_cleanup_catalog_signals);
    // Last, so that its answer finds the connection above in place.
    core::async_sync_wallpaper_catalog(false);
}

// A fetch still running holds only the closing flag and its future: the
// watcher goes with the dialog, so its result reaches nothing.
WallpaperSelectionDialog::~WallpaperSelectionDialog()
{
    mark_closing();
}

// Setting the flag twice changes nothing, so closeEvent, finished and the destructor can each do
// it. It sits behind a pointer because a fetch may still read it once the dialog is gone.
void WallpaperSelectionDialog::mark_closing()
{
    m_closing->store(true);
}

void WallpaperSelectionDialog::_cleanup_catalog_signals()
{
    mark_closing();
    // A second call finds nothing to release; that is fine.
    QObject::disconnect(m_catalog_connection);
}

void WallpaperSelectionDialog::setVisible(bool visible)
{
    // Rounded widgets get their sheets before the show polishes and lays
    // out the dialog: the walk on the show event would write them into a
    // laid-out window and polish and lay out all of it again on the first
    // turn after its paint. The walk on show then finds nothing to change.
    const bool showing = visible && !isVisible();
    if (showing)
        smooth_corners(this);
    QDialog::setVisible(visible);
    // `showing` was worked out before the base call, after which isVisible() no longer tells a
    // first show from a repeated one. Visibility is asked again because handlers run by the show
    // may have hidden the dialog.
    if (showing && isVisible())
        write_backing_store_once(this);
}

void WallpaperSelectionDialog::closeEvent(QCloseEvent *event)
{
    // Set before the base handler, which rejects a visible dialog and so emits finished: whatever
    // listens there already sees the flag.
    mark_closing();
    QDialog::closeEvent(event);
}

void WallpaperSelectionDialog::_init_ui()
{
    auto *main_layout = new QVBoxLayout(this);
    // Ties the window's minimum size to what the layout needs, so a row with a wide minimum widens
    // the whole window. That is why the quality box in the tier bar is allowed to shrink.
    main_layout->setSizeConstraint(QLayout::SetMinimumSize);
    main_layout->setContentsMargins(24, 20, 24, 20);
    main_layout->setSpacing(14);

    auto *header_layout = new QVBoxLayout;
    header_layout->setSpacing(2);
    header_layout->addWidget(plain_label(QStringLiteral("Personalization  ›  Background"),
                                         QStringLiteral("color: #9E9E9E; font-size: 12px; font-weight: 500;"), this));
    header_layout->addWidget(plain_label(QStringLiteral("Background"),
                                         QStringLiteral("color: #FFFFFF; font-size: 22px; font-weight: 700;"), this));
    main_layout->addLayout(header_layout);

    build_preview_card(main_layout);
    build_tier_bar(main_layout);
    build_pages(main_layout);
    build_scope_and_buttons(main_layout);

    // These two come last, once the preview, the tab buttons, the pages and the scope choice have
    // been created.
    _switch_to_image_tab();
    _update_preview();
}

void WallpaperSelectionDialog::build_preview_card(QVBoxLayout *main_layout)
{
    auto *hero_card = new QFrame(this);
    set_sheet_for_theme(hero_card, QString::fromLatin1(kWallpaperCardSheet).arg(10));
    auto *hero_layout = new QHBoxLayout(hero_card);
    hero_layout->setContentsMargins(18, 14, 18, 14);
    hero_layout->setSpacing(20);
    monitor_preview = new wallpaper_dlg::DesktopMonitorPreview(hero_card);
    hero_layout->addWidget(monitor_preview);

    auto *info_layout = new QVBoxLayout;
    info_layout->setSpacing(6);
    info_layout->setAlignment(Qt::AlignVCenter);
    // The workspace's name is the user's own text: escaped inside the markup.
    lbl_preview_title = new LaidOutLabel(
        QStringLiteral("🖥️ Desktop Background for <b>%1</b>").arg(workspace_name.toHtmlEscaped()), hero_card);
    lbl_preview_title->setTextFormat(Qt::RichText);
    set_sheet_for_theme(lbl_preview_title, label_sheet(QStringLiteral("font-size: 15px; color: #60CDFF; font-weight: 600;")));
    lbl_current_desc = new LaidOutLabel(hero_card);
    lbl_current_desc->setTextFormat(Qt::RichText);
    lbl_current_desc->setWordWrap(true);
    set_sheet_for_theme(lbl_current_desc, label_sheet(QStringLiteral("font-size: 12px; color: #D1D5DB;")));
    QLabel *lbl_hint = plain_label(QStringLiteral("Changes update the virtual workspace desktop surface with zero disk mutation."),
                                   label_sheet(QStringLiteral("font-size: 11px; font-style: italic; color: #94A3B8;")),
                                   hero_card);
    lbl_hint->setWordWrap(true);
    info_layout->addWidget(lbl_preview_title);
    info_layout->addWidget(lbl_current_desc);
    info_layout->addWidget(lbl_hint);
    // The text column has the stretch, so extra width goes to the words while the monitor picture
    // keeps its size.
    hero_layout->addLayout(info_layout, 1);
    main_layout->addWidget(hero_card);
}

void WallpaperSelectionDialog::build_tier_bar(QVBoxLayout *main_layout)
{
    // An answer other than "big" is shown as the small screen. The text is worked out once, when
    // the bar is built, and tells what "Auto" stands for on this screen.
    const QString detected_label = core::detect_screen_tier() == QLatin1String("big") ? QStringLiteral("Big 2.7K / Retina")
                                                                                       : QStringLiteral("Small 1080p");
    auto *pill_container = new QFrame(this);
    set_sheet_for_theme(pill_container, QString::fromLatin1(kWallpaperCardSheet).arg(8));
    auto *pill_layout = new QHBoxLayout(pill_container);
    pill_layout->setContentsMargins(10, 6, 10, 6);
    pill_layout->setSpacing(8);
    pill_layout->addWidget(plain_label(QStringLiteral("🖥️ Screen Quality:"),
                                       label_sheet(QStringLiteral("font-size: 12.5px; color: #60CDFF; font-weight: 600;")),
                                       pill_container));

    cmb_tier = new ElidingComboBox(pill_container);
    // The second argument is the item's data, a fixed key that stays the same whatever the shown
    // text says, as with the detected size inside the brackets here.
    cmb_tier->addItem(QStringLiteral("Auto (%1)").arg(detected_label), QStringLiteral("auto"));
    cmb_tier->addItem(QStringLiteral("Small Screen (1920×1080)"), QStringLiteral("small"));
    cmb_tier->addItem(QStringLiteral("Big Screen (2752×1536)"), QStringLiteral("big"));
    set_sheet_for_theme(cmb_tier, QStringLiteral(
        "QComboBox { background-color: #1E293B; color: #FFFFFF; border: 1px solid #38BDF8; border-radius: 6px; "
        "padding: 5px 10px; font-size: 12px; font-weight: 600; }"
        "QComboBox QAbstractItemView { background-color: #1E293B; color: #FFFFFF; selection-background-color: #0078D4; }"));
    // Connected after the items are added: the first addItem moves the index from -1 to 0 and
    // would call _update_preview while the pages and the scope choice do not exist yet.
    connect(cmb_tier, &QComboBox::currentIndexChanged, this, core::guard_entry(lcWallpaperDlg(), "wallpaper dialog", [this] { _update_preview(); }));
    // The bar keeps the window at its width whatever the font: the
    // quality choice gives up room first, shown cut short.
    cmb_tier->setMinimumWidth(kTierBoxMinimumWidth);
    pill_layout->addWidget(cmb_tier);

    btn_refresh_gallery = new QPushButton(core::t(QStringLiteral("wallpaper.refresh"), QStringLiteral("Refresh")),
                                          pill_container);
    btn_refresh_gallery->setIcon(render_svg_icon(QStringLiteral("refresh"), QStringLiteral("#94A3B8"), 14));
    btn_refresh_gallery->setIconSize(QSize(14, 14));
    btn_refresh_gallery->setCursor(Qt::PointingHandCursor);
    btn_refresh_gallery->setToolTip(core::t(QStringLiteral("wallpaper.refresh_tooltip"),
                                            QStringLiteral("Check server for new or updated wallpapers")));
    // The disabled rule greys the button while _on_refresh_gallery has it waiting for a sync.
    set_sheet_for_theme(btn_refresh_gallery, QStringLiteral(
        "QPushButton { background-color: #2B2B2B; color: #D0D0D0; border: 1px solid rgba(255, 255, 255, 0.14); "
        "border-radius: 6px; padding: 5px 10px; font-size: 12px; font-weight: 500; }"
        "QPushButton:hover { background-color: #363636; color: #FFFFFF; }"
        "QPushButton:disabled { color: #6B7280; }"));
    connect(btn_refresh_gallery, &QPushButton::clicked, this,
            core::guard_entry(lcWallpaperDlg(), "wallpaper refresh", [this] { _on_refresh_gallery(); }));
    pill_layout->addWidget(btn_refresh_gallery);
    pill_layout->addStretch();

    // Escaped because a button reads "&" as a mnemonic mark, and the one in "Picture & Themes"
    // would not be shown.
    btn_tab_images = new QPushButton(
        escape_mnemonic(core::t(QStringLiteral("wallpaper.tab_images"), QStringLiteral("🖼️ Picture & Themes"))),
        pill_container);
    btn_tab_colors = new QPushButton(core::t(QStringLiteral("wallpaper.tab_colors"), QStringLiteral("🎨 Solid Color")),
                                     pill_container);
    // Nothing here makes the two tabs exclusive, and a click toggles just the clicked one, so how
    // the pair looks is up to the switch methods.
    for (QPushButton *tab : {btn_tab_images, btn_tab_colors}) {
        tab->setCheckable(true);
        tab->setCursor(Qt::PointingHandCursor);
        pill_layout->addWidget(tab);
    }
    connect(btn_tab_images, &QPushButton::clicked, this, core::guard_entry(lcWallpaperDlg(), "wallpaper dialog", [this] { _switch_to_image_tab(); }));
    connect(btn_tab_colors, &QPushButton::clicked, this, core::guard_entry(lcWallpaperDlg(), "wallpaper dialog", [this] { _switch_to_color_tab(); }));
    main_layout->addWidget(pill_container);
}

namespace {

const char kPageButtonSheet[] =
    "QPushButton { background-color: #2B2B2B; color: #FFFFFF; border: 1px solid rgba(255, 255, 255, 0.15); "
    "border-radius: 6px; padding: 8px 16px; font-size: 13px; font-weight: 500; }"
    "QPushButton:hover { background-color: #374151; border-color: #60CDFF; }";

QPushButton *page_button(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    set_sheet_for_theme(button, QString::fromLatin1(kPageButtonSheet));
    return button;
}

// The stretch keeps the button at its natural width on the left. The row has no owner until the
// caller adds it to a layout.
QHBoxLayout *row_with_stretch(QWidget *first)
{
    auto *row = new QHBoxLayout;
    row->addWidget(first);
    row->addStretch();
    return row;
}

} // namespace

// The picture page is added first, so it has index 0 in the stack and the colour page has index 1.
// Page widgets are created without a parent and get their owner from the scroll area or the stack
// they are put in.
void WallpaperSelectionDialog::build_pages(QVBoxLayout *main_layout)
{
    content_stack = new QStackedWidget(this);

    auto *tab_images_widget = new QWidget;
    auto *tab_images_layout = new QVBoxLayout(tab_images_widget);
    tab_images_layout->setContentsMargins(0, 0, 0, 0);
    tab_images_layout->setSpacing(10);
    auto *scroll_wp_content = new QWidget;
    auto *scroll_wp_layout = new QVBoxLayout(scroll_wp_content);
    scroll_wp_layout->setContentsMargins(4, 4, 10, 4);
    scroll_wp_layout->setSpacing(10);
    wp_grid = new QGridLayout;
    wp_grid->setSpacing(10);
    // The rows carry the space between them (see _populate_wallpaper_grid).
    wp_grid->setVerticalSpacing(0);
    // This first call comes before m_grid_scroll is assigned further down; the refill from
    // _on_catalog_synced comes after it.
    _populate_wallpaper_grid();
    scroll_wp_layout->addLayout(wp_grid);
    btn_browse_img = page_button(core::t(QStringLiteral("wallpaper.browse_photos"), QStringLiteral("📁 Browse photos from PC...")),
                                 scroll_wp_content);
    connect(btn_browse_img, &QPushButton::clicked, this, core::guard_entry(lcWallpaperDlg(), "wallpaper dialog", [this] { _browse_image(); }));
    scroll_wp_layout->addLayout(row_with_stretch(btn_browse_img));
    scroll_wp_layout->addStretch();
    m_grid_scroll = scroll_page(scroll_wp_content, tab_images_widget);
    // Rows that scroll into view are built on the way, in step with the bar.
    connect(m_grid_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            core::guard_entry(lcWallpaperDlg(), "wallpaper grid rows", [this] { build_grid_rows_on_screen(); }));
    // A resize can bring rows into view without moving the scroll bar, and valueChanged then stays
    // silent; the viewport's events therefore pass through the dialog's eventFilter too.
    m_grid_scroll->viewport()->installEventFilter(this);
    tab_images_layout->addWidget(m_grid_scroll);
    content_stack->addWidget(tab_images_widget);

    auto *tab_colors_widget = new QWidget;
    auto *tab_colors_layout = new QVBoxLayout(tab_colors_widget);
    tab_colors_layout->setContentsMargins(0, 0, 0, 0);
    tab_colors_layout->setSpacing(12);
    auto *scroll_col_content = new QWidget;
    auto *scroll_col_layout = new QVBoxLayout(scroll_col_content);
    scroll_col_layout->setContentsMargins(4, 4, 10, 4);
    scroll_col_layout->setSpacing(12);

    // Has to come before the presets: it puts the accent swatch at index 0 of swatch_buttons, the
    // place show_accent writes to.
    build_accent_row(scroll_col_layout, scroll_col_content);

    auto *color_grid = new QGridLayout;
    color_grid->setSpacing(10);
    // Eight swatches to a row: preset 10 lands in row 1, column 2. In swatch_buttons the presets
    // follow the accent, so preset i is at i + 1.
    for (int i = 0; i < static_cast<int>(wallpaper_dlg::PRESET_COLORS.size()); ++i) {
        const QString color = QString::fromLatin1(wallpaper_dlg::PRESET_COLORS[i].color);
        auto *swatch = new wallpaper_dlg::ColorSwatchButton(color, QString::fromLatin1(wallpaper_dlg::PRESET_COLORS[i].name),
                                             swatch_starts_active(selected_type, selected_value, color), scroll_col_content);
        // The colour is captured by value, since the loop's variable is gone when the click comes.
        connect(swatch, &QPushButton::clicked, this, core::guard_entry(lcWallpaperDlg(), "wallpaper dialog", [this, color] { _select_color(color); }));
        swatch_buttons.append(swatch);
        color_grid->addWidget(swatch, i / 8, i % 8);
    }
    scroll_col_layout->addLayout(color_grid);
    btn_custom_color = page_button(core::t(QStringLiteral("wallpaper.custom_color"), QStringLiteral("🌈 Custom Color Picker...")),
                                   scroll_col_content);
    connect(btn_custom_color, &QPushButton::clicked, this, core::guard_entry(lcWallpaperDlg(), "wallpaper dialog", [this] { _open_color_picker(); }));
    scroll_col_layout->addLayout(row_with_stretch(btn_custom_color));
    scroll_col_layout->addStretch();
    tab_colors_layout->addWidget(scroll_page(scroll_col_content, tab_colors_widget));
    content_stack->addWidget(tab_colors_widget);

    // The stack has the one stretch in the main layout, so it takes the extra height when the
    // window grows.
    main_layout->addWidget(content_stack, 1);
}

namespace {

// The last accent read, with the profile it was read under. GUI thread only.
struct KnownAccent
{
    // Kept beside the colour so that a reading made under one profile is not shown under another;
    // build_accent_row then uses the fallback.
    platform::PlatformProfile profile;
    QString colour;
};

// Outlives the dialog, so the next one opens with the last colour read on a worker. It is empty
// until such a reading succeeds; the direct reading in read_accent_later does not store its
// result.
std::optional<KnownAccent> &known_accent()
{
    static std::optional<KnownAccent> known;
    return known;
}

} // namespace

void WallpaperSelectionDialog::build_accent_row(QVBoxLayout *page_layout, QWidget *page)
{
    // Opens with a colour that is at hand, so the page does not wait for the system's answer. If
    // the answer differs, show_accent swaps the swatch.
    const std::optional<KnownAccent> &known = known_accent();
    const QString accent = known && known->profile == platform::current_profile() ? known->colour
                                                                                  : platform::fallback_accent_color();
    btn_accent = make_accent_swatch(accent, page);
    // The first swatch in the list, and show_accent counts on that.
    swatch_buttons.append(btn_accent);
    m_accent_row = new QHBoxLayout;
    m_accent_row->addWidget(btn_accent);
    m_accent_label = new LaidOutLabel(page);
    m_accent_label->setTextFormat(Qt::RichText);
    set_sheet_for_theme(m_accent_label, label_sheet(QStringLiteral("font-size: 13px; color: #E2E8F0;")));
    set_accent_label(accent);
    m_accent_row->addWidget(m_accent_label);
    m_accent_row->addStretch();
    page_layout->addLayout(m_accent_row);
    // Last, because the colour may be read on the spot, and show_accent then needs the swatch, the
    // row and the label in place.
    read_accent_later();
}

// The click handler holds its own copy of the colour, so a swatch stands for one colour for its
// whole life. A new accent therefore gets a new swatch. Its active mark follows the choice as it
// is at this moment, not as it was when the dialog opened.
wallpaper_dlg::ColorSwatchButton *WallpaperSelectionDialog::make_accent_swatch(const QString &accent, QWidget *page)
{
    auto *swatch = new wallpaper_dlg::ColorSwatchButton(accent, QStringLiteral("Windows Accent Color"),
                                                        swatch_starts_active(selected_type, selected_value, accent), page);
    connect(swatch, &QPushButton::clicked, this,
            core::guard_entry(lcWallpaperDlg(), "wallpaper dialog", [this, accent] { _select_color(accent); }));
    return swatch;
}

void WallpaperSelectionDialog::set_accent_label(const QString &accent)
{
    // The platform's colour text goes into markup: escaped like any other.
    m_accent_label->setText(QStringLiteral("<b>Windows System Accent</b> (%1)").arg(accent.toHtmlEscaped()));
}

void WallpaperSelectionDialog::show_accent(const QString &accent)
{
    // The usual case when the remembered colour still holds: the swatch stays, and with it the
    // keyboard focus it may have.
    if (btn_accent->color_hex == accent)
        return;
    // A fresher reading than the one the page opened with.
    wallpaper_dlg::ColorSwatchButton *swatch = make_accent_swatch(accent, btn_accent->parentWidget());
    // replaceWidget hands back the layout item that held the old swatch, and the caller must
    // delete it. That does not delete the swatch itself, which is dealt with next.
    delete m_accent_row->replaceWidget(btn_accent, swatch);
    // Out of the layout it would stay painted at its old place until it is deleted, so it is
    // hidden at once. The deletion waits for the event loop, as events for it may still be under
    // way.
    btn_accent->hide();
    btn_accent->deleteLater();
    btn_accent = swatch;
    swatch_buttons[0] = swatch;
    // A colour read on the spot arrives while the page is still being built; the accent is then
    // the only swatch and index 1 does not exist.
    if (swatch_buttons.size() > 1)
        QWidget::setTabOrder(swatch, swatch_buttons[1]);
    set_accent_label(accent);
    // Made after the show, it missed the walk that themes and rounds the
    // other swatches.
    if (isVisible())
        smooth_corners(this);
}

// Two ways to the same end: the colour is either read here and shown before the method returns, or
// asked of a worker and shown when the watcher reports it.
void WallpaperSelectionDialog::read_accent_later()
{
    if (!lists_shared_pictures()) {
        show_accent(win->get_windows_accent_color());
        return;
    }
    m_accent_watcher = std::make_unique<QFutureWatcher<QString>>();
    QFutureWatcher<QString> *watcher = m_accent_watcher.get();
    // Noted when the question is asked. If the profile changes while the worker runs, the colour
    // is still stored under the profile it was read for.
    const platform::PlatformProfile profile = platform::current_profile();
    // Connected before the watcher gets its future, so an answer that is ready at once is not
    // missed.
    connect(watcher, &QFutureWatcherBase::finished, this,
            core::guard_entry(lcWallpaperDlg(), "wallpaper accent colour", [this, watcher, profile] {
                const QFuture<QString> future = watcher->future();
                // No result means the reading threw or the workers had already shut down. There is
                // nothing to take from the future then, and the colour on the page stays.
                if (future.resultCount() == 0)
                    return;
                // Stored even when the dialog is closing, so the next one can open with it; just
                // the widgets are left alone.
                known_accent() = KnownAccent{profile, future.result()};
                if (!is_closing())
                    show_accent(future.result());
            }));
    // On a Mac the colour comes from running `defaults`: the class object
    // answers from any thread and outlives the dialog.
    watcher->setFuture(run_on_wallpaper_workers<QString>([] { return platform::platform_class().get_windows_accent_color(); }));
}

void WallpaperSelectionDialog::build_scope_and_buttons(QVBoxLayout *main_layout)
{
    auto *scope_card = new QFrame(this);
    // The card's frame rule and the radio button rules go in as one sheet, since a second
    // setStyleSheet would replace the first.
    set_sheet_for_theme(scope_card, QString::fromLatin1(kWallpaperCardSheet).arg(8) + QStringLiteral(
        "QRadioButton { color: #F1F5F9; font-size: 13px; font-weight: 500; spacing: 8px; background: transparent; "
        "border: none; }"
        "QRadioButton::indicator { width: 16px; height: 16px; border-radius: 8px; border: 2px solid #94A3B8; "
        "background: transparent; }"
        "QRadioButton::indicator:checked { border: 2px solid #0078D4; background: #0078D4; }"));
    auto *scope_layout = new QHBoxLayout(scope_card);
    scope_layout->setContentsMargins(16, 10, 16, 10);
    scope_layout->setSpacing(24);
    scope_layout->addWidget(plain_label(QStringLiteral("Apply to:"),
                                        label_sheet(QStringLiteral("font-size: 13px; font-weight: 600; color: #E2E8F0;")),
                                        scope_card));
    // A button label takes "&" as a mnemonic: the name's own ampersands stay.
    rad_current = new QRadioButton(escape_mnemonic(QStringLiteral("Current workspace ('%1')").arg(workspace_name)),
                                   scope_card);
    // Starts with the narrower scope, so other workspaces are reached only after the user asks for
    // it. The two buttons share a parent, which is what makes checking one uncheck the other.
    rad_current->setChecked(true);
    rad_all = new QRadioButton(QStringLiteral("All virtual workspaces"), scope_card);
    scope_layout->addWidget(rad_current);
    scope_layout->addWidget(rad_all);
    scope_layout->addStretch();
    main_layout->addWidget(scope_card);

    auto *action_layout = new QHBoxLayout;
    action_layout->setContentsMargins(0, 4, 0, 0);
    action_layout->setSpacing(12);
    btn_cancel = new QPushButton(core::t(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), this);
    btn_cancel->setCursor(Qt::PointingHandCursor);
    set_sheet_for_theme(btn_cancel, QStringLiteral(
        "QPushButton { background-color: #2B2B2B; color: #FFFFFF; border: 1px solid rgba(255, 255, 255, 0.15); "
        "border-radius: 6px; padding: 8px 20px; font-size: 13px; font-weight: 500; }"
        "QPushButton:hover { background-color: #383838; }"));
    // Rejecting emits finished, which sets the closing flag and cuts the catalog connection.
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    btn_apply = new QPushButton(escape_mnemonic(core::t(QStringLiteral("common.save_and_apply"), QStringLiteral("Save & Apply"))),
                                this);
    btn_apply->setCursor(Qt::PointingHandCursor);
    set_sheet_for_theme(btn_apply, QStringLiteral(
        "QPushButton { background-color: #0078D4; color: #FFFFFF; border: none; border-radius: 6px; "
        "padding: 8px 24px; font-size: 13px; font-weight: 600; }"
        "QPushButton:hover { background-color: #1084D9; }"
        "QPushButton:pressed { background-color: #006CBE; }"));
    connect(btn_apply, &QPushButton::clicked, this, core::guard_entry(lcWallpaperDlg(), "wallpaper dialog", [this] { _on_apply(); }));
    action_layout->addWidget(btn_cancel);
    // The stretch between them pushes Cancel to the left edge and the apply button to the right.
    action_layout->addStretch();
    action_layout->addWidget(btn_apply);
    main_layout->addLayout(action_layout);
}

// The button stays disabled until _on_catalog_synced, so it cannot ask for a second sync
// meanwhile. It is changed before the sync is asked for; the answer is queued and so comes after
// this method has returned.
void WallpaperSelectionDialog::_on_refresh_gallery()
{
    if (btn_refresh_gallery) {
        btn_refresh_gallery->setEnabled(false);
        btn_refresh_gallery->setText(core::t(QStringLiteral("wallpaper.syncing"), QStringLiteral("Syncing...")));
    }
    core::async_sync_wallpaper_catalog(true);
}

// Also runs for the sync asked for in the constructor, when the button may not have been pressed;
// setting its text and state again then changes nothing. Without a change the grid is left as it
// is, along with the cards already built.
void WallpaperSelectionDialog::_on_catalog_synced(bool changed)
{
    if (btn_refresh_gallery) {
        btn_refresh_gallery->setEnabled(true);
        btn_refresh_gallery->setText(core::t(QStringLiteral("wallpaper.refresh"), QStringLiteral("Refresh")));
    }
    if (changed) {
        // The cache goes before the grid is filled again, so the refill is not answered from what
        // it held before the sync.
        win->clear_wallpaper_cache();
        _populate_wallpaper_grid();
    }
}

} // namespace kestrune::ui::dialogs
