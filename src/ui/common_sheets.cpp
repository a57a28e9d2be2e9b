/*
 * Supplies the Qt style sheet texts that the dialog and message box code applies: two stand alone,
 * one is shared by both groups of scrolling views, and two are concatenations ending in an earlier
 * text. All are built during static initialisation, top to bottom, so a part moved below a sheet
 * that appends it would be added while still empty. For the same reason, a static initialiser in
 * another source file could run first and read empty text. The header has to come before the
 * definitions, because a namespace-scope const is private to its source file unless an earlier
 * declaration makes it extern.
 */
#include "ui/common.h"

// The shared sheets are written in the dark base palette; the theme engine
// recolours the copies that windows place, never these texts. They are built
// in this one file, in this order, so the composed sheets can take the
// complete text of the parts they end with.

namespace kestrune::ui {

// polish_message_box searches a box's sheet for this exact text and, when it is absent, replaces
// the whole sheet, so a recoloured copy does not count as present. The box then has a sheet of its
// own, which makes settle_linux_dialog leave its palette alone. Button sizes agree with the polish
// pass: 19 px of content plus 2 px padding and 2 px border gives 23, the BUTTON_HEIGHT fixed
// there.
const QString NATIVE_MESSAGEBOX_STYLESHEET = QStringLiteral(R"(
QMessageBox {
    background-color: #F3F3F3;
    color: #111111;
    border: none;
}

QMessageBox QLabel {
    background-color: transparent;
    color: #111111;
    font-family: "Segoe UI", sans-serif;
    font-size: 12px;
    font-weight: 400;
    padding: 0px;
}

QMessageBox QDialogButtonBox {
    background-color: transparent;
    border: none;
}

QMessageBox QPushButton {
    background-color: #FDFDFD;
    color: #111111;
    border: 1px solid #D0D0D0;
    border-radius: 4px;
    min-width: 55px;
    min-height: 19px;
    max-height: 23px;
    padding: 1px 10px;
    font-family: "Segoe UI", sans-serif;
    font-size: 12px;
    font-weight: 400;
}

QMessageBox QPushButton:hover {
    background-color: #E5F1FB;
    color: #111111;
    border: 1px solid #0078D4;
}

QMessageBox QPushButton:pressed {
    background-color: #CCE4F7;
    color: #111111;
    border: 1px solid #005499;
}

QMessageBox QPushButton:focus, QMessageBox QPushButton:default {
    border: 1px solid #0078D4;
}
)");

// A window that carries the tooltip sheet also styles the message boxes it
// parents, so the light message-box rules ride along behind the tooltip.
const QString FLUENT_TOOLTIP_STYLESHEET = QStringLiteral(R"(
QToolTip {
    background-color: #1A1C2A;
    color: #F8FAFC;
    border: 1px solid #374151;
    border-radius: 6px;
    padding: 5px 8px;
    font-size: 12px;
}
)") + NATIVE_MESSAGEBOX_STYLESHEET;

// polish_standard_dialog puts this text in front of the dialog's own sheet, so the dialog's rules
// win where specificity is equal. It has to contain STANDARD_DIALOG_SHEET_MARKER, or each Show
// event would prepend another copy. The hover rule changes only colours, so a button keeps its
// size under the pointer.
const QString STANDARD_DIALOG_QSS = QStringLiteral(R"(
QInputDialog, QColorDialog {
    background-color: #181A24;
    color: #F1F5F9;
}

QInputDialog QLabel, QColorDialog QLabel {
    color: #E2E8F0;
    background: transparent;
    font-size: 13px;
}

QInputDialog QLineEdit, QColorDialog QLineEdit, QColorDialog QSpinBox {
    background-color: #12141F;
    color: #FFFFFF;
    border: 1px solid #3B82F6;
    border-radius: 6px;
    padding: 5px 8px;
}

QInputDialog QPushButton, QColorDialog QPushButton {
    background-color: #1E2438;
    color: #F1F5F9;
    border: 1px solid #334155;
    border-radius: 6px;
    padding: 6px 16px;
    min-width: 72px;
}

QInputDialog QPushButton:hover, QColorDialog QPushButton:hover {
    background-color: #2563EB;
    border-color: #60A5FA;
}
)");

// The selectors name no parent, so the rules reach every scroll bar below the widget that carries
// the sheet. Zero-sized line buttons leave the whole length to the handle. The minimum handle
// length matters for long content: a 400 px bar over 10000 px would get a 16 px handle, which is
// raised to 24. The 4 px radius is half the 8 px thickness, so change both together to keep round
// ends.
const QString FLUENT_SCROLLBAR_STYLESHEET = QStringLiteral(R"(
QScrollBar:vertical {
    background-color: #11121C;
    width: 8px;
    margin: 0px;
    border: none;
    border-radius: 4px;
}

QScrollBar::handle:vertical {
    background-color: #374151;
    min-height: 24px;
    border-radius: 4px;
}

QScrollBar::handle:vertical:hover {
    background-color: #3B82F6;
}

QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
    height: 0px;
    background: transparent;
    border: none;
}

QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical {
    background: transparent;
}

QScrollBar:horizontal {
    background-color: #11121C;
    height: 8px;
    margin: 0px;
    border: none;
    border-radius: 4px;
}

QScrollBar::handle:horizontal {
    background-color: #374151;
    min-width: 24px;
    border-radius: 4px;
}

QScrollBar::handle:horizontal:hover {
    background-color: #3B82F6;
}

QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal {
    width: 0px;
    background: transparent;
    border: none;
}

QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal {
    background: transparent;
}

QScrollBar::corner {
    background-color: #11121C;
}
)");

// Tables always scroll, so their sheet brings the thin scroll bars with it.
const QString GLOBAL_TABLE_STYLESHEET = QStringLiteral(R"(
QTableWidget, QTableView {
    background-color: #161824;
    color: #F1F5F9;
    gridline-color: #2D3748;
    border: 1px solid #2D3748;
    border-radius: 8px;
    outline: none;
    selection-background-color: #2563EB;
    selection-color: #FFFFFF;
}

QTableWidget::item, QTableView::item {
    padding: 6px 10px;
    border-bottom: 1px solid rgba(255, 255, 255, 0.05);
}

QTableWidget::item:hover, QTableView::item:hover {
    background-color: rgba(59, 130, 246, 0.18);
}

QTableWidget::item:selected, QTableView::item:selected {
    background-color: #2563EB;
    color: #FFFFFF;
    font-weight: 700;
}

QTableWidget::item:selected:active, QTableView::item:selected:active {
    background-color: #2563EB;
    color: #FFFFFF;
}

QTableWidget::item:selected:!active, QTableView::item:selected:!active {
    background-color: #1D4ED8;
    color: #FFFFFF;
}

QHeaderView, QHeaderView::viewport {
    background-color: transparent; /* the sections carry the color (see-through themes would stack it) */
    border: none;
}

QHeaderView::section {
    background-color: #11121C;
    color: #94A3B8;
    font-weight: 700;
    font-size: 12px;
    padding: 8px;
    border: none;
    border-bottom: 1px solid #2D3748;
}

QHeaderView::section:vertical {
    background-color: #11121C;
    color: #64748B;
    font-weight: 600;
    padding: 4px 8px;
    border: none;
    border-right: 1px solid #2D3748;
    border-bottom: 1px solid #2D3748;
}

QTableCornerButton::section {
    background-color: #11121C;
    border: none;
    border-bottom: 1px solid #2D3748;
    border-right: 1px solid #2D3748;
}
)") + FLUENT_SCROLLBAR_STYLESHEET;

} // namespace kestrune::ui
