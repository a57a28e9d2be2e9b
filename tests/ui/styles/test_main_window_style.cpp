/*
 * Pins the main-window style sheet in two ways: its exact text, and whether Qt applies it to a
 * real widget. The expected rules live in one table, and a small layout function turns that table
 * into text which must equal MODERN_STYLE character for character. The second test skips the
 * table, gives the sheet itself to a window and reads one pixel of a rendered button. An intended
 * edit to the sheet therefore needs the same edit in the table, plus new totals if the length or
 * the number of rules changes.
 */
#include "ui/styles/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>

#include <cstring>
#include <string>
#include <vector>

namespace KESTRUNE_TEST_FILE {

namespace {

struct Rule
{
    const char *comment; // the group comment above the rule, or nullptr
    const char *selector;
    // Entries are written without indent or semicolon, because laidOut() adds both.
    std::vector<const char *> declarations;
};

// The rules of the main-window sheet in order, as a reader would list them;
// the text is then laid out from these by the sheet's layout rules.
const std::vector<Rule> &rules()
{
    // Built on the first call and kept for the process, so the returned reference stays valid.
    // Order matters, since the rules are joined in table order and compared as one string.
    static const std::vector<Rule> table = {
        {nullptr, "QMainWindow",
            {"background-color: #1E1E24", "color: #E0E0E0",
                R"(font-family: "Segoe UI Variable Text", "Segoe UI", sans-serif)", "font-size: 13px"}},
        {nullptr, "QSplitter::handle", {"background-color: #2D2D39", "width: 2px"}},
        {"/* Sidebar Styling */", "QTreeWidget, QListWidget",
            {"background-color: #18181C", "border: none", "border-right: 1px solid #2B2B36", "color: #CCCCCC",
                "font-size: 13px", "padding: 6px"}},
        {nullptr, "QTreeWidget::item", {"padding: 6px 8px", "border-radius: 4px", "margin: 1px 0px"}},
        {nullptr, "QTreeWidget::item:hover", {"background-color: #2A2A38"}},
        {nullptr, "QTreeWidget::item:selected", {"background-color: #384260", "color: #FFFFFF"}},
        {"/* Header & Table Styling */", "QTableView",
            {"background-color: #1E1E24", "border: none", "gridline-color: #2A2A34", "color: #E6E6E6",
                "selection-background-color: #2F3E66", "selection-color: #FFFFFF"}},
        {nullptr, "QTableView::item", {"padding: 6px"}},
        {nullptr, "QTableView::item:selected", {"background-color: #2F3E66"}},
        {nullptr, "QHeaderView::section",
            {"background-color: #18181C", "color: #9999AA", "padding: 6px 10px", "border: none",
                "border-bottom: 1px solid #2B2B36", "border-right: 1px solid #2B2B36", "font-weight: 600",
                "font-size: 12px"}},
        {"/* Toolbar & Buttons */", "QToolBar",
            {"background-color: #18181C", "border-bottom: 1px solid #2B2B36", "spacing: 8px", "padding: 6px"}},
        {nullptr, "QPushButton",
            {"background-color: #2A2A38", "color: #FFFFFF", "border: 1px solid #3A3A4E", "border-radius: 5px",
                "padding: 6px 14px", "font-weight: 500"}},
        {nullptr, "QPushButton:hover", {"background-color: #38384D", "border-color: #4A4A62"}},
        {nullptr, "QPushButton:pressed", {"background-color: #1F1F2B"}},
        {nullptr, "QPushButton#PrimaryButton", {"background-color: #2563EB", "border-color: #1D4ED8"}},
        {nullptr, "QPushButton#PrimaryButton:hover", {"background-color: #1D4ED8"}},
        {"/* Search Bar */", "QLineEdit",
            {"background-color: #141418", "border: 1px solid #333344", "border-radius: 5px", "color: #FFFFFF",
                "padding: 6px 10px", "selection-background-color: #2563EB"}},
        {nullptr, "QLineEdit:focus", {"border: 1px solid #3B82F6"}},
        {"/* Status Bar */", "QStatusBar",
            {"background-color: #141418", "color: #888899", "border-top: 1px solid #2B2B36", "font-size: 12px"}},
        {"/* Context Menu */", "QMenu",
            {"background-color: #22222C", "color: #EEEEEE", "border: 1px solid #3A3A4A", "border-radius: 6px",
                "padding: 4px"}},
        {nullptr, "QMenu::item", {"padding: 6px 20px", "border-radius: 4px"}},
        {nullptr, "QMenu::item:selected", {"background-color: #384260"}},
    };
    return table;
}

// A rule with the selector "QTableView::item" and the declaration "padding: 6px" becomes three
// lines: the selector with an opening brace, the declaration indented by four spaces and ended by
// a semicolon, and a closing brace. A group comment gets its own line directly above the selector.
std::string laidOut()
{
    // The expected text starts with a line break, before the first rule.
    std::string text = "\n";
    bool first = true;
    for (const Rule &rule : rules()) {
        // The blank line goes between rules, so there is none before the first or after the last.
        if (!first)
            text += "\n";
        first = false;
        if (rule.comment)
            text += std::string(rule.comment) + "\n";
        text += std::string(rule.selector) + " {\n";
        for (const char *declaration : rule.declarations)
            text += std::string("    ") + declaration + ";\n";
        text += "}\n";
    }
    return text;
}

} // namespace

TEST(MainWindowStyle, TextIsTheLaidOutRuleTable)
{
    const std::string sheet(kestrune::ui::styles::MODERN_STYLE);
    // The totals are fixed numbers, so a change made to sheet and table alike still has to be
    // acknowledged here.
    EXPECT_EQ(sheet.size(), 2482u);
    EXPECT_EQ(rules().size(), 22u);
    EXPECT_EQ(sheet, laidOut());
}

TEST(MainWindowStyle, QtReadsTheSheet)
{
    // A sheet Qt cannot parse is ignored silently; the primary button's blue
    // background shows that this one is taken.
    QMainWindow window;
    window.setStyleSheet(QString::fromLatin1(kestrune::ui::styles::MODERN_STYLE));
    auto *primary = new QPushButton(QStringLiteral("Go"), &window);
    // The name is set before the button is polished, so that the #PrimaryButton rule already
    // matches when styles are resolved.
    primary->setObjectName(QStringLiteral("PrimaryButton"));
    primary->resize(80, 30);
    window.setCentralWidget(primary);
    window.resize(120, 60);
    // The window is never shown, so polishing is requested explicitly before the picture is taken.
    primary->ensurePolished();
    const QImage image = primary->grab().toImage();
    // Row 4 at mid-width lies inside the 1px border and above the centred caption, so it shows
    // plain background. Without the more specific #PrimaryButton rule it would be the #2A2A38 of
    // ordinary buttons.
    EXPECT_EQ(image.pixelColor(image.width() / 2, 4).name(), QStringLiteral("#2563eb"));
}

} // namespace KESTRUNE_TEST_FILE
