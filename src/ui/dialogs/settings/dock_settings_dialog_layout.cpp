// The frame of the settings window: its root style sheet, the sidebar with
// the search field and the category buttons, the card column and the
// footer with the unsaved-changes indicator, Cancel and Save & Apply.

#include "ui/dialogs/settings/dock_settings_dialog.h"

#include "base/entry_guard.h"
#include "core/wallpaper/assets.h"
#include "core/text/i18n.h"
#include "ui/common.h"
#include "ui/dialogs/settings/settings_nav_button.h"
#include "ui/icons/icons.h"
#include "ui/styles/palette.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

// One rule of the window's sheet in Latin-1 text. The table keeps a fixed form that the code below
// relies on: neither string holds braces, and the declarations are parted by exactly "; " with
// none after the last one.
struct QssRule
{
    // Copied unchanged in front of the opening brace, so it may also be a comma list such as
    // "QWidget#stRow, QFrame#stRow".
    const char *selector;
    // kept_declarations splits this text at "; ". A pair parted by a bare ";" would stay in one
    // piece and get a single marker after its last value.
    const char *declarations;
    // Whether the rule's colours stay the same under every theme.
    bool kept = true;
};

// The window's own rules; only the window background, plain labels and
// plain push buttons follow the theme.
const QssRule kRootRules[] = {
    {"QDialog", "background-color: #12141F; color: #FFFFFF; border: 1px solid #2D3748", false},
    {"QLabel", "color: #E2E8F0", false},
    {"QScrollArea", "background: transparent; border: none"},
    {"QScrollArea > QWidget > QWidget", "background: transparent"},
    {"QCheckBox", "color: #E2E8F0; font-size: 12px; font-weight: 500; spacing: 9px"},
    {"QCheckBox::indicator",
     "width: 17px; height: 17px; border-radius: 5px; border: 1.5px solid #64748B; "
     "background-color: rgba(15, 23, 42, 0.95)"},
    {"QCheckBox::indicator:hover", "border-color: #60A5FA; background-color: rgba(30, 41, 59, 0.95)"},
    {"QCheckBox::indicator:checked", "background-color: #2563EB; border: 1.5px solid #60A5FA; image: %CHECK%"},
    {"QRadioButton", "color: #E2E8F0; font-size: 12px; font-weight: 500; spacing: 8px"},
    {"QRadioButton::indicator",
     "width: 15px; height: 15px; border-radius: 9px; border: 1.5px solid #64748B; "
     "background-color: rgba(15, 23, 42, 0.95)"},
    {"QRadioButton::indicator:hover", "border-color: #60A5FA"},
    {"QRadioButton::indicator:checked",
     "width: 8px; height: 8px; border-radius: 9px; border: 5px solid #3B82F6; background-color: #F8FAFC"},
    {"QPushButton",
     "background-color: #2D3748; color: #FFFFFF; border-radius: 7px; padding: 7px 16px; font-size: 13px; "
     "font-weight: 600; border: 1px solid rgba(255, 255, 255, 0.12)",
     false},
    {"QPushButton:hover", "background-color: #374151", false},
    {"QFrame#settingCard",
     "background-color: rgba(15, 23, 42, 0.86); border: 1px solid rgba(255, 255, 255, 0.10); border-radius: 10px"},
    {"QFrame#settingCard:hover", "border: 1px solid rgba(96, 165, 250, 0.35)"},
    {"QFrame#settingCardDanger",
     "background-color: rgba(15, 23, 42, 0.86); border: 1px solid rgba(239, 68, 68, 0.42); border-radius: 10px"},
    {"QFrame#settingCardDanger:hover", "border: 1px solid rgba(239, 68, 68, 0.65)"},
    {"QLabel#stCardTitle", "color: #F8FAFC; font-size: 13px; font-weight: 600; border: none"},
    {"QLabel#stCardDesc", "color: #94A3B8; font-size: 11.5px; border: none"},
    {"QLabel#stHint", "color: #94A3B8; font-size: 11px; border: none"},
    {"QLabel#stIcon", "background: transparent; border: none"},
    {"QLabel#stShortcutKey",
     "background-color: #0B0E17; color: #93C5FD; border: 1px solid #2A354F; border-radius: 6px; padding: 4px 9px; "
     "font-size: 11.5px; font-weight: 700"},
    {"QLabel#stShortcutDesc", "color: #CBD5E1; font-size: 12px; border: none"},
    {"QFrame#stDivider", "background-color: rgba(255, 255, 255, 0.08); border: none"},
    {"QWidget#stRow, QFrame#stRow", "background: transparent; border: none"},
    {"QLabel#stSecHeader", "color: #F8FAFC; font-size: 13px; font-weight: 700; border: none"},
    {"QLabel#stSubText", "color: #CBD5E1; font-size: 12px; border: none"},
    {"QLabel#stOpacityVal", "color: #93C5FD; font-size: 12px; font-weight: 700; border: none"},
    {"QFrame#stSegWrap",
     "background-color: rgba(11, 17, 32, 0.85); border: 1px solid rgba(255, 255, 255, 0.10); border-radius: 7px"},
    {"QSlider#stSlider::groove:horizontal", "height: 5px; background: #1E293B; border-radius: 2px"},
    {"QSlider#stSlider::sub-page:horizontal", "background: #3B82F6; border-radius: 2px"},
    // Right to left the fill runs from the right end (ui/widgets/slider_fill.h).
    {"QSlider#stSlider[fillFromRight=\"true\"]::sub-page:horizontal", "background: transparent"},
    {"QSlider#stSlider[fillFromRight=\"true\"]::add-page:horizontal", "background: #3B82F6; border-radius: 2px"},
    {"QSlider#stSlider::handle:horizontal",
     "background: #F8FAFC; border: 2px solid #3B82F6; width: 14px; height: 14px; margin: -5px 0; border-radius: 8px"},
    {"QPushButton#stOpacityReset",
     "background-color: rgba(30, 41, 59, 0.90); color: #CBD5E1; border: 1px solid rgba(255, 255, 255, 0.14); "
     "border-radius: 6px; padding: 2px 10px; font-size: 11px; font-weight: 600"},
    {"QPushButton#stOpacityReset:hover", "background-color: rgba(51, 65, 85, 0.95); color: #FFFFFF"},
    {"QPushButton#stOpacityReset:disabled",
     "background-color: rgba(15, 23, 42, 0.45); color: rgba(148, 163, 184, 0.45); "
     "border-color: rgba(255, 255, 255, 0.06)"},
    {"QPushButton#stOrderBtn",
     "background-color: rgba(30, 41, 59, 0.90); color: #E2E8F0; border: 1px solid rgba(255, 255, 255, 0.14); "
     "border-radius: 6px; padding: 3px 8px; font-size: 11px; font-weight: 600"},
    {"QPushButton#stOrderBtn:hover",
     "background-color: rgba(51, 65, 85, 0.95); border-color: rgba(96, 165, 250, 0.45); color: #FFFFFF"},
    {"QPushButton#stOrderBtn:disabled",
     "background-color: rgba(15, 23, 42, 0.45); color: rgba(148, 163, 184, 0.45); "
     "border-color: rgba(255, 255, 255, 0.06)"},
    {"QPushButton#stBtnSec",
     "background-color: rgba(30, 41, 59, 0.90); color: #F1F5F9; border: 1px solid rgba(255, 255, 255, 0.14); "
     "border-radius: 6px; padding: 2px 12px; font-size: 12px; font-weight: 600"},
    {"QPushButton#stBtnSec:hover", "background-color: rgba(51, 65, 85, 0.95)"},
    {"QPushButton#stBtnSecMini",
     "background-color: rgba(30, 41, 59, 0.90); color: #CBD5E1; border: 1px solid rgba(255, 255, 255, 0.14); "
     "border-radius: 5px; padding: 1px 10px; font-size: 11.5px; font-weight: 600"},
    {"QPushButton#stBtnSecMini:hover", "background-color: rgba(51, 65, 85, 0.95)"},
    {"QPushButton#stBtnPriMini",
     "background-color: #2563EB; color: #FFFFFF; border: 1px solid #60A5FA; border-radius: 5px; padding: 1px 10px; "
     "font-size: 11.5px; font-weight: 600"},
    {"QPushButton#stBtnPriMini:hover", "background-color: #1D4ED8"},
    {"QPushButton#stBtnDanger",
     "background-color: #DC2626; color: #FFFFFF; border: 1px solid #F87171; border-radius: 6px; padding: 2px 12px; "
     "font-size: 12px; font-weight: 600"},
    {"QPushButton#stBtnDanger:hover:enabled", "background-color: #B91C1C"},
    {"QPushButton#stBtnDanger:disabled",
     "background-color: rgba(127, 29, 29, 0.28); color: #94A3B8; border: 1px solid rgba(248, 113, 113, 0.22)"},
    {"QPushButton#stLinkBtn",
     "background: transparent; border: none; color: #60A5FA; font-size: 12px; font-weight: 600; padding: 2px 0px"},
    {"QPushButton#stLinkBtn:hover", "text-decoration: underline; color: #93C5FD"},
    {"QFrame#bkDrawer, QFrame#factoryResetDrawer, QFrame#stDrawer",
     "background-color: rgba(11, 17, 32, 0.72); border-top: 1px solid rgba(255, 255, 255, 0.08); border-left: none; "
     "border-right: none; border-bottom: none; border-bottom-left-radius: 10px; border-bottom-right-radius: 10px"},
    {"QFrame#stDrawerFoot",
     "background: transparent; border-top: 1px solid rgba(255, 255, 255, 0.08); border-left: none; "
     "border-right: none; border-bottom: none"},
    {"QLabel#stDrawerBody", "font-size: 11.5px; color: #E2E8F0; border: none"},
    {"QLabel#stDrawerHint", "font-size: 11px; color: #94A3B8; padding-left: 24px; border: none"},
    {"QListWidget#stOrderList",
     "background-color: rgba(15, 23, 42, 0.72); border: 1px solid rgba(255, 255, 255, 0.10); border-radius: 8px; "
     "padding: 3px; color: #F8FAFC; font-size: 12px; outline: none"},
    {"QListWidget#stOrderList::item", "padding: 2px 24px 2px 8px; border-radius: 5px; margin: 0px; min-height: 24px"},
    {"QListWidget#stOrderList::item:selected",
     "background-color: rgba(37, 99, 235, 0.38); border: 1px solid rgba(96, 165, 250, 0.45); color: #FFFFFF"},
    {"QListWidget#stOrderList::item:hover", "background-color: rgba(255, 255, 255, 0.08)"},
    {"QPushButton#stNavBtn",
     "background-color: transparent; color: #94A3B8; border: 1px solid transparent; border-radius: 8px; "
     "padding: 8px 10px; text-align: left; font-size: 12.5px; font-weight: 500"},
    {"QPushButton#stNavBtn:hover", "background-color: rgba(255, 255, 255, 0.06); color: #E2E8F0"},
    {"QPushButton#stNavBtnActive",
     "background-color: rgba(37, 99, 235, 0.22); color: #FFFFFF; border: 1px solid rgba(96, 165, 250, 0.45); "
     "border-radius: 8px; padding: 8px 10px; text-align: left; font-size: 12.5px; font-weight: 600"},
};

// A declaration that names a hex or rgba colour gets the theme engine's
// marker after its value; `transparent` and pictures stay unmarked.
QString kept_declarations(const QString &declarations)
{
    // Works on one declaration at a time. "color: #94A3B8; font-size: 11px; border: none" splits
    // into three parts, only the first gets the marker, and the join puts them back in the same
    // order.
    QStringList out;
    for (const QString &part : declarations.split(QStringLiteral("; "))) {
        // The test is purely textual: a "#" or "rgba(" anywhere in the declaration counts as a
        // colour. A colour written by name or as rgb( would pass unmarked, so a new rule marked as
        // kept has to use one of these two forms.
        const bool colour = part.contains(QLatin1Char('#')) || part.contains(QLatin1String("rgba("));
        // The marker goes to the end of the declaration, which is right behind the colour because
        // the kept rules write it last, as in "border: 1px solid rgba(255, 255, 255, 0.10)".
        out << (colour ? part + QLatin1Char(' ') + styles::KEEP_COLOR : part);
    }
    // No separator follows the last part; _compose_root_qss adds the closing one itself.
    return out.join(QStringLiteral("; "));
}

// The same marking for a single colour. The builders below use it for sheets set directly on a
// widget, which do not pass through kept_declarations.
QString kept(const char *colour)
{
    return QLatin1String(colour) + QLatin1Char(' ') + styles::KEEP_COLOR;
}

// Gives the two footer buttons their sheets: filled blue for the primary one, muted slate for the
// other. Each is set on the button itself and so wins over the general QPushButton rule of the
// window's sheet.
QString footer_button_qss(bool primary)
{
    if (primary) {
        // The four values go into one arg call, which replaces %1 to %4 in a single pass, so text
        // inside a value is never taken for a placeholder.
        return QStringLiteral("QPushButton { background-color: %1; color: %2; font-size: 12.5px; font-weight: 700; "
                              "border: 1px solid %3; border-radius: 8px; padding: 6px 20px; }\n"
                              "QPushButton:hover { background-color: %4; }")
            .arg(kept("#2563EB"), kept("#FFFFFF"), kept("#60A5FA"), kept("#1D4ED8"));
    }
    return QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: 8px; "
                          "padding: 6px 18px; font-size: 12.5px; font-weight: 600; }\n"
                          "QPushButton:hover { background-color: %4; }")
        .arg(kept("rgba(30, 41, 59, 0.90)"), kept("#E2E8F0"), kept("rgba(255, 255, 255, 0.14)"),
             kept("rgba(51, 65, 85, 0.95)"));
}

} // namespace

// Turns the rule table into one sheet and leaves it in _root_qss without applying it. _init_ui has
// to call this before it themes the sheet and sets it on the window.
void DockSettingsDialog::_compose_root_qss()
{
    // The path is quoted inside url(), so spaces or brackets in it do not end the address early.
    const QString check = QStringLiteral("url(\"%1\")").arg(core::get_checkmark_svg_path());
    QString qss;
    for (const QssRule &rule : kRootRules) {
        QString declarations = QString::fromLatin1(rule.declarations);
        // Marking has to come before the check mark's path goes in. The path is free text: a "#"
        // in a folder name would make the image declaration look like a colour, and a "; " would
        // split it in two. While %CHECK% still stands there, only the background and the border of
        // the checked box are marked.
        if (rule.kept)
            declarations = kept_declarations(declarations);
        declarations.replace(QStringLiteral("%CHECK%"), check);
        // Supplies the last semicolon and the brace, so the plain label rule comes out as "QLabel
        // { color: #E2E8F0; }".
        qss += QString::fromLatin1(rule.selector) + QStringLiteral(" { ") + declarations + QStringLiteral("; }\n");
    }
    // The scroll bar and tooltip sheets are appended as they are, without going through the
    // marking above. They stand last, and in Qt style sheets the later of two equally specific
    // rules wins.
    _root_qss = qss + FLUENT_SCROLLBAR_STYLESHEET + QLatin1Char('\n') + FLUENT_TOOLTIP_STYLESHEET;
}

// Builds the left column from top to bottom: brand row, search field, one button for each
// category. It reads _categories, which must be filled by then, and fills _nav_buttons and
// search_input. _init_ui puts the returned frame into the window's layout.
QWidget *DockSettingsDialog::_build_sidebar()
{
    auto *sidebar = new QFrame(this);
    sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    sidebar->setFixedWidth(228);
    // The selector names this one frame. A bare declaration would also reach the widgets inside it
    // and draw the right border around each of them.
    sidebar->setStyleSheet(QStringLiteral(
        "QFrame#settingsSidebar { background-color: #0E1019; border-right: 1px solid #1E2434; }"));
    auto *lay = new QVBoxLayout(sidebar);
    lay->setContentsMargins(14, 16, 14, 14);
    lay->setSpacing(10);

    auto *brand = new QHBoxLayout();
    brand->setSpacing(8);
    auto *monogram = new QLabel(sidebar);
    monogram->setPixmap(get_kestrune_monogram_pixmap(24));
    monogram->setFixedSize(24, 24);
    monogram->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    auto *title = new QLabel(QStringLiteral("Settings"), sidebar);
    // Only the text colour is marked to survive theming; in the version badge below, the
    // background and border colours go in without the marker.
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 700; border: none;").arg(kept("#F8FAFC")));
    auto *version = new QLabel(QStringLiteral("v") + QStringLiteral(KESTRUNE_VERSION), sidebar);
    version->setTextFormat(Qt::PlainText);
    version->setStyleSheet(QStringLiteral("background-color: #1B2030; color: %1; border: 1px solid #2A3147; "
                                          "border-radius: 9px; padding: 2px 7px; font-size: 10.5px; font-weight: 600;")
                               .arg(kept("#94A3B8")));
    brand->addWidget(monogram);
    brand->addWidget(title);
    // The stretch between title and version pushes the version badge to the right edge.
    brand->addStretch();
    brand->addWidget(version);
    lay->addLayout(brand);

    search_input = new QLineEdit(sidebar);
    search_input->setPlaceholderText(QStringLiteral("Search settings..."));
    search_input->setClearButtonEnabled(true);
    search_input->addAction(render_svg_icon(QStringLiteral("search"), QStringLiteral("#64748B"), 14),
                            QLineEdit::LeadingPosition);
    search_input->setStyleSheet(QStringLiteral("QLineEdit { background-color: #0B0D14; color: %1; border: 1px solid "
                                               "#262C3D; border-radius: 8px; padding: 6px 10px; font-size: 12px; }\n"
                                               "QLineEdit:focus { border: 1px solid #3B82F6; }")
                                    .arg(kept("#F1F5F9")));
    // textChanged fires for typing, for the clear button and for text set by code alike, so
    // emptying the field in whichever way also reaches the handler, with an empty string.
    connect(search_input, &QLineEdit::textChanged, this, &DockSettingsDialog::_on_search_changed);
    lay->addWidget(search_input);

    auto *column = new QVBoxLayout();
    column->setSpacing(3);
    for (const SettingsCategory &category : std::as_const(_categories)) {
        // A push button reads a single "&" as the mark of a keyboard shortcut and hides it, so a
        // label such as "Appearance & Dock" has to be escaped first. The two leading spaces set
        // the text apart from the icon.
        auto *button = new SettingsNavButton(QStringLiteral("  ") + escape_mnemonic(category.label), sidebar);
        // The name ties the button to the stNavBtn rules of the window's sheet. The highlighted
        // look hangs on a second name, stNavBtnActive; every button starts plain, and _init_ui
        // picks the first category once all buttons exist.
        button->setObjectName(QStringLiteral("stNavBtn"));
        button->setIcon(render_svg_icon(category.icon_key, QStringLiteral("#94A3B8"), 15));
        button->setIconSize(QSize(15, 15));
        button->setCursor(Qt::PointingHandCursor);
        // Without focus a click on a category leaves the keyboard in the search field, and the Tab
        // key passes the buttons by.
        button->setFocusPolicy(Qt::NoFocus);
        // The id is copied because the handler runs long after the loop, when the reference to the
        // category can no longer be relied on. The lambda then holds its own copy.
        const QString id = category.id;
        connect(button, &QPushButton::clicked, this, [this, id] { _select_category(id); });
        // Stored under the same id that the click handler hands to _select_category.
        _nav_buttons.insert(id, button);
        column->addWidget(button);
    }
    lay->addLayout(column);
    // Takes up the spare height, so the buttons stay together at the top however tall the window
    // gets.
    lay->addStretch();
    return sidebar;
}

// Creates the two indicator labels and the two buttons as children of the given parent. The cards
// are built before it, so the labels do not exist yet while card handlers fire;
// _update_dirty_indicator checks for that.
QWidget *DockSettingsDialog::_build_footer(QWidget *parent)
{
    auto *footer = new QFrame(parent);
    footer->setObjectName(QStringLiteral("settingsFooter"));
    footer->setStyleSheet(
        QStringLiteral("QFrame#settingsFooter { background-color: #0E1019; border-top: 1px solid #1E2434; }"));
    auto *lay = new QHBoxLayout(footer);
    lay->setContentsMargins(20, 10, 20, 10);
    lay->setSpacing(10);
    // Dot and text begin in the synced state, with the same colours, sizes and wording that
    // _update_dirty_indicator sets when nothing differs. A change to one place belongs in the
    // other too, or the footer alters its look at the first refresh.
    lbl_dirty_dot = new QLabel(QStringLiteral("●"), footer);
    lbl_dirty_dot->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; border: none;").arg(kept("#10B981")));
    lbl_dirty_text = new QLabel(QStringLiteral("All settings synced"), footer);
    lbl_dirty_text->setStyleSheet(QStringLiteral("color: %1; font-size: 12px; border: none;").arg(kept("#94A3B8")));
    m_cancel_button = new QPushButton(core::t(QStringLiteral("common.cancel"), QStringLiteral("Cancel")), footer);
    m_cancel_button->setFixedHeight(34);
    m_cancel_button->setCursor(Qt::PointingHandCursor);
    m_cancel_button->setStyleSheet(footer_button_qss(false));
    connect(m_cancel_button, &QPushButton::clicked, this, &DockSettingsDialog::reject);
    // "Save & Apply" holds an ampersand that the button would otherwise swallow, and a translation
    // may hold one as well.
    m_save_button = new QPushButton(
        escape_mnemonic(core::t(QStringLiteral("common.save_and_apply"), QStringLiteral("Save & Apply"))), footer);
    m_save_button->setIcon(render_svg_icon(QStringLiteral("cloud_sync"), QStringLiteral("#FFFFFF"), 16));
    m_save_button->setIconSize(QSize(16, 16));
    m_save_button->setFixedHeight(34);
    m_save_button->setCursor(Qt::PointingHandCursor);
    m_save_button->setStyleSheet(footer_button_qss(true));
    // The save runs through guard_entry because an exception must not travel out of a slot into
    // Qt's event loop. _on_save_applied catches errors around its database writes, but the
    // language and start-at-login calls stand outside its try blocks.
    connect(m_save_button, &QPushButton::clicked, this,
            core::guard_entry(lcSettingsDlg(), "settings save", [this] { _on_save_applied(); }));
    lay->addWidget(lbl_dirty_dot);
    lay->addWidget(lbl_dirty_text);
    lay->addStretch();
    lay->addWidget(m_cancel_button);
    lay->addWidget(m_save_button);
    return footer;
}

// Stacks header, scrolling cards and footer without gaps. The order also counts for the members:
// header labels first, then cards_lay with the cards, then the footer labels.
QWidget *DockSettingsDialog::_build_content_column()
{
    auto *content = new QWidget(this);
    auto *lay = new QVBoxLayout(content);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);

    auto *header = new QFrame(content);
    header->setObjectName(QStringLiteral("settingsContentHeader"));
    header->setStyleSheet(QStringLiteral(
        "QFrame#settingsContentHeader { background-color: #10131E; border-bottom: 1px solid #1E2434; }"));
    auto *header_lay = new QHBoxLayout(header);
    header_lay->setContentsMargins(22, 14, 22, 12);
    // A label without a buddy shows "&" as it is, so this text needs no escaping, unlike the
    // button labels. It is the starting title, in place before the first category is selected.
    lbl_section_title = new QLabel(QStringLiteral("Appearance & Dock"), header);
    // It shows what the user typed: never markup.
    lbl_section_title->setTextFormat(Qt::PlainText);
    lbl_section_title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 15.5px; font-weight: 700; border: none;").arg(kept("#F8FAFC")));
    lbl_section_count = new QLabel(QString(), header);
    lbl_section_count->setTextFormat(Qt::PlainText);
    lbl_section_count->setStyleSheet(QStringLiteral("color: %1; font-size: 11.5px; border: none;").arg(kept("#64748B")));
    // Starts empty and hidden, and a hidden widget takes no room in the layout.
    lbl_section_count->hide();
    header_lay->addWidget(lbl_section_title);
    header_lay->addStretch();
    header_lay->addWidget(lbl_section_count);
    lay->addWidget(header);

    // Made where it stays: a widget that changes parent is styled again
    // with everything it holds.
    scroll_area = new QScrollArea(content);
    // The card column is resized with the viewport. Together with the minimum width of 0 and the
    // horizontal bar switched off, this makes cards fit the width given; what cannot shrink would
    // be cut off, not scrolled to.
    scroll_area->setWidgetResizable(true);
    scroll_area->setFrameShape(QFrame::NoFrame);
    scroll_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_area->setMinimumHeight(200);
    auto *cards_wrap = new QWidget();
    cards_wrap->setMinimumWidth(0);
    // The layout has to be in place before setWidget: Qt does not show a scroll area's widget that
    // gets its layout only afterwards. The wrapper has no parent until then, when the scroll area
    // takes ownership of it.
    cards_lay = new QVBoxLayout(cards_wrap);
    cards_lay->setContentsMargins(20, 14, 18, 16);
    cards_lay->setSpacing(10);
    // In the window before the cards: each card is then made under the
    // window's sheet and styled once, not again when the column moves in.
    scroll_area->setWidget(cards_wrap);
    _build_all_setting_cards(cards_wrap);
    // Comes after the last card, so when the cards do not fill the viewport they keep their height
    // and stay at the top.
    cards_lay->addStretch();
    // The factor of 1 gives the spare height to the cards; header and footer keep their own.
    lay->addWidget(scroll_area, 1);

    lay->addWidget(_build_footer(content));
    return content;
}

// Builds the whole window in a fixed order: sheet, sidebar, content column, preview, first
// category, snapshot. The later steps use widgets made by the earlier ones.
void DockSettingsDialog::_init_ui()
{
    _compose_root_qss();
    // The window's sheet comes first: set over a finished window it would
    // style every widget a second time.
    const QString themed = styles::theme_qss(_root_qss);
    // The sheet is remembered twice: as composed, with its colours untouched and the markers in
    // it, and as theme_qss returned it. Both properties are written before the sheet is set, so
    // code that reacts to the style change already finds them.
    setProperty("_style_base", _root_qss);
    setProperty("_style_written", themed);
    setStyleSheet(themed);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The sidebar has its fixed 228 px; the content column with factor 1 takes all the remaining
    // width.
    root->addWidget(_build_sidebar());
    root->addWidget(_build_content_column(), 1);

    // Only now does the workspace order list exist for the miniature.
    _rebuild_dock_preview();
    // Needs the navigation buttons and the cards, so it can only follow both builders.
    _select_category(QStringLiteral("appearance"));
    // Taken last, so whatever the builders and their handlers set on the way counts as the
    // starting state and not as an edit. Until this line _update_dirty_indicator returns at once;
    // from here on it compares.
    _initial_snapshot = _current_snapshot();
    // Compares the state with the snapshot just taken, so the footer opens as synced.
    _update_dirty_indicator();
}

} // namespace kestrune::ui::dialogs
