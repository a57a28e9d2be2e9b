/*
 * Holds the widget style sheet as one constant text, written in the dark base colours that the
 * theme transforms start from. It has no logic of its own: Qt's selector rules decide which block
 * applies to a widget.
 */
#include "ui/styles/theme.h"

namespace kestrune::ui::styles {

// Where selectors weigh the same, the later block wins, so `:selected` has to follow `:hover` and
// `:pressed` has to follow it too, or a hovered item would hide its other state. Colours are
// six-digit hex, a form the recolouring recognises; an eight-digit one would be passed over. Under
// mica_dark, #18181C has lightness 0.102 and saturation 0.077, counts as dark neutral and becomes
// #212121, while #2563EB with lightness 0.53 stays as written.
const char MODERN_STYLE[] = R"(
QMainWindow {
    background-color: #1E1E24;
    color: #E0E0E0;
    font-family: "Segoe UI Variable Text", "Segoe UI", sans-serif;
    font-size: 13px;
}

QSplitter::handle {
    background-color: #2D2D39;
    width: 2px;
}

/* Sidebar Styling */
QTreeWidget, QListWidget {
    background-color: #18181C;
    border: none;
    border-right: 1px solid #2B2B36;
    color: #CCCCCC;
    font-size: 13px;
    padding: 6px;
}

QTreeWidget::item {
    padding: 6px 8px;
    border-radius: 4px;
    margin: 1px 0px;
}

QTreeWidget::item:hover {
    background-color: #2A2A38;
}

QTreeWidget::item:selected {
    background-color: #384260;
    color: #FFFFFF;
}

/* Header & Table Styling */
QTableView {
    background-color: #1E1E24;
    border: none;
    gridline-color: #2A2A34;
    color: #E6E6E6;
    selection-background-color: #2F3E66;
    selection-color: #FFFFFF;
}

QTableView::item {
    padding: 6px;
}

QTableView::item:selected {
    background-color: #2F3E66;
}

QHeaderView::section {
    background-color: #18181C;
    color: #9999AA;
    padding: 6px 10px;
    border: none;
    border-bottom: 1px solid #2B2B36;
    border-right: 1px solid #2B2B36;
    font-weight: 600;
    font-size: 12px;
}

/* Toolbar & Buttons */
QToolBar {
    background-color: #18181C;
    border-bottom: 1px solid #2B2B36;
    spacing: 8px;
    padding: 6px;
}

QPushButton {
    background-color: #2A2A38;
    color: #FFFFFF;
    border: 1px solid #3A3A4E;
    border-radius: 5px;
    padding: 6px 14px;
    font-weight: 500;
}

QPushButton:hover {
    background-color: #38384D;
    border-color: #4A4A62;
}

QPushButton:pressed {
    background-color: #1F1F2B;
}

QPushButton#PrimaryButton {
    background-color: #2563EB;
    border-color: #1D4ED8;
}

QPushButton#PrimaryButton:hover {
    background-color: #1D4ED8;
}

/* Search Bar */
QLineEdit {
    background-color: #141418;
    border: 1px solid #333344;
    border-radius: 5px;
    color: #FFFFFF;
    padding: 6px 10px;
    selection-background-color: #2563EB;
}

QLineEdit:focus {
    border: 1px solid #3B82F6;
}

/* Status Bar */
QStatusBar {
    background-color: #141418;
    color: #888899;
    border-top: 1px solid #2B2B36;
    font-size: 12px;
}

/* Context Menu */
QMenu {
    background-color: #22222C;
    color: #EEEEEE;
    border: 1px solid #3A3A4A;
    border-radius: 6px;
    padding: 4px;
}

QMenu::item {
    padding: 6px 20px;
    border-radius: 4px;
}

QMenu::item:selected {
    background-color: #384260;
}
)";

} // namespace kestrune::ui::styles
