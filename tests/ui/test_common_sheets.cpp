/*
 * Checks the shared style sheet constants as plain text: a small parser splits a sheet into its
 * rules, and the tests compare selectors, chosen declarations and the way sheets are joined. The
 * parser doubles as the layout check, since a sheet that strays from the expected form yields no
 * rules and ends the test there. The selector lists also pin the order of the rules, on which the
 * declaration test relies when it picks a rule by index. The last test switches the active theme
 * and clears it again before it ends.
 */
#include "ui/common.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <optional>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::ui;

namespace {

// One parsed rule. The selector has lost its trailing " {", and each declaration has lost its
// indent but keeps its semicolon and whatever follows it on the line.
struct Rule
{
    QString selector;
    QStringList declarations;
};

// Reads a sheet in the house layout: a selector line ending in " {", one
// declaration per line indented by four blanks, a lone "}", blank lines
// between rules. Anything else fails the layout.
std::optional<std::vector<Rule>> read_rules(const QString &sheet)
{
    // Both outer line breaks are part of the layout: they let two sheets be joined by plain
    // concatenation with a blank line between their rules.
    if (!sheet.startsWith(u'\n') || !sheet.endsWith(u'\n'))
        return std::nullopt;
    std::vector<Rule> rules;
    // Holds the rule being read and so tells the two states apart: empty means a selector or blank
    // line may come, set means a declaration or "}" must come. A blank line inside a rule
    // therefore fails.
    std::optional<Rule> open;
    const QStringList lines = sheet.mid(1, sheet.size() - 2).split(u'\n');
    for (const QString &line : lines) {
        if (!open) {
            if (line.isEmpty())
                continue;
            if (!line.endsWith(QLatin1String(" {")) || line.startsWith(u' '))
                return std::nullopt;
            open = Rule{line.chopped(2), {}};
        } else if (line == u'}') {
            rules.push_back(*open);
            // The semicolon may stand anywhere in the line, so a trailing comment after the
            // declaration is accepted. Five or more blanks are refused, which keeps the indent at
            // exactly four.
            open.reset();
        } else if (line.startsWith(QLatin1String("    ")) && !line.startsWith(QLatin1String("     "))
                   && line.contains(u';')) {
            open->declarations << line.mid(4);
        } else {
            return std::nullopt;
        }
    }
    // A rule still open here never met its "}".
    if (open)
        return std::nullopt;
    return rules;
}

QStringList selectors(const std::vector<Rule> &rules)
{
    QStringList result;
    for (const Rule &rule : rules)
        result << rule.selector;
    return result;
}

// One sheet with the selectors it must have, in order. The sheet is held by address, so the row
// reads the constant itself and not a copy of it.
struct SheetRow
{
    const char *name;
    const QString *sheet;
    QStringList selectors;
};

TEST(SharedSheets, FollowTheHouseLayoutWithTheirRulesInOrder)
{
    const QStringList message_box = {
        "QMessageBox", "QMessageBox QLabel", "QMessageBox QDialogButtonBox", "QMessageBox QPushButton",
        "QMessageBox QPushButton:hover", "QMessageBox QPushButton:pressed",
        "QMessageBox QPushButton:focus, QMessageBox QPushButton:default"};
    const QStringList scroll_bars = {
        "QScrollBar:vertical", "QScrollBar::handle:vertical", "QScrollBar::handle:vertical:hover",
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical",
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical", "QScrollBar:horizontal",
        "QScrollBar::handle:horizontal", "QScrollBar::handle:horizontal:hover",
        "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal",
        "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal", "QScrollBar::corner"};
    const QStringList tables = {
        "QTableWidget, QTableView", "QTableWidget::item, QTableView::item",
        "QTableWidget::item:hover, QTableView::item:hover",
        "QTableWidget::item:selected, QTableView::item:selected",
        "QTableWidget::item:selected:active, QTableView::item:selected:active",
        "QTableWidget::item:selected:!active, QTableView::item:selected:!active",
        "QHeaderView, QHeaderView::viewport", "QHeaderView::section", "QHeaderView::section:vertical",
        "QTableCornerButton::section"};
    // The composed sheets are described by joined lists: the tooltip sheet is its own rule
    // followed by the message box rules, and the table sheet is the table rules followed by the
    // scroll bar rules.
    const std::vector<SheetRow> rows = {
        {"message box", &NATIVE_MESSAGEBOX_STYLESHEET, message_box},
        {"tooltip", &FLUENT_TOOLTIP_STYLESHEET, QStringList{"QToolTip"} + message_box},
        {"standard dialogs", &STANDARD_DIALOG_QSS,
         {"QInputDialog, QColorDialog", "QInputDialog QLabel, QColorDialog QLabel",
          "QInputDialog QLineEdit, QColorDialog QLineEdit, QColorDialog QSpinBox",
          "QInputDialog QPushButton, QColorDialog QPushButton",
          "QInputDialog QPushButton:hover, QColorDialog QPushButton:hover"}},
        {"tables", &GLOBAL_TABLE_STYLESHEET, tables + scroll_bars},
        {"scroll bars", &FLUENT_SCROLLBAR_STYLESHEET, scroll_bars},
    };
    for (const SheetRow &row : rows) {
        SCOPED_TRACE(row.name);
        const auto rules = read_rules(*row.sheet);
        // Must be an ASSERT, because the next check dereferences the result; a badly laid out
        // sheet thus also ends the run over the remaining rows.
        ASSERT_TRUE(rules.has_value());
        EXPECT_EQ(selectors(*rules), row.selectors);
        EXPECT_FALSE(row.sheet->contains(kestrune::ui::styles::KEEP_COLOR));
    }
}

TEST(SharedSheets, ComposedSheetsEndWithTheWholeTextOfTheirSecondPart)
{
    EXPECT_TRUE(FLUENT_TOOLTIP_STYLESHEET.startsWith(QLatin1String("\nQToolTip {\n")));
    EXPECT_TRUE(FLUENT_TOOLTIP_STYLESHEET.endsWith(NATIVE_MESSAGEBOX_STYLESHEET));
    EXPECT_TRUE(GLOBAL_TABLE_STYLESHEET.endsWith(FLUENT_SCROLLBAR_STYLESHEET));
    EXPECT_TRUE(FLUENT_TOOLTIP_STYLESHEET.contains(TOOLTIP_SHEET_MARKER));
    EXPECT_TRUE(STANDARD_DIALOG_QSS.contains(STANDARD_DIALOG_SHEET_MARKER));
}

TEST(SharedSheets, SpotDeclarationsStandAsWritten)
{
    const auto rules = read_rules(GLOBAL_TABLE_STYLESHEET);
    ASSERT_TRUE(rules.has_value());
    // Index 6 is the "QHeaderView, QHeaderView::viewport" rule and index 1 the item rule, counted
    // from zero in the table list above. Moving a rule in the sheet means changing these indexes
    // too.
    EXPECT_EQ((*rules)[6].declarations,
              QStringList({"background-color: transparent; /* the sections carry the color (see-through "
                           "themes would stack it) */",
                           "border: none;"}));
    EXPECT_EQ((*rules)[1].declarations,
              QStringList({"padding: 6px 10px;", "border-bottom: 1px solid rgba(255, 255, 255, 0.05);"}));

    const auto tooltip = read_rules(FLUENT_TOOLTIP_STYLESHEET);
    ASSERT_TRUE(tooltip.has_value());
    EXPECT_EQ((*tooltip)[0].declarations,
              QStringList({"background-color: #1A1C2A;", "color: #F8FAFC;", "border: 1px solid #374151;",
                           "border-radius: 6px;", "padding: 5px 8px;", "font-size: 12px;"}));

    const auto box = read_rules(NATIVE_MESSAGEBOX_STYLESHEET);
    ASSERT_TRUE(box.has_value());
    // Index 3 is the plain "QMessageBox QPushButton" rule; at(8) is its ninth declaration.
    EXPECT_EQ((*box)[3].declarations.size(), 11);
    EXPECT_EQ((*box)[3].declarations.at(8), QStringLiteral("font-family: \"Segoe UI\", sans-serif;"));
}

TEST(SharedSheets, ThemeSwitchesLeaveTheConstantsAlone)
{
    // QString copies on write, so these entries keep the old text even if a constant were changed
    // in place later.
    const QStringList before = {NATIVE_MESSAGEBOX_STYLESHEET, FLUENT_TOOLTIP_STYLESHEET, STANDARD_DIALOG_QSS,
                                GLOBAL_TABLE_STYLESHEET, FLUENT_SCROLLBAR_STYLESHEET};
    for (const QString &theme : kestrune::ui::styles::theme_keys()) {
        kestrune::ui::styles::set_active_theme(theme);
        // A recoloured copy differs from the constant exactly when the theme
        // has a transform; the constant itself never moves.
        const QString copy = kestrune::ui::styles::theme_qss(GLOBAL_TABLE_STYLESHEET);
        // Only themes without a transform are compared here. For the others the call still runs,
        // and the comparison after the loop shows whether it touched a constant.
        if (!kestrune::ui::styles::theme_has_transform(theme)) {
            EXPECT_EQ(copy, GLOBAL_TABLE_STYLESHEET) << theme.toStdString();
        }
    }
    // Clears the last theme of the loop so that it does not carry over into later tests.
    kestrune::ui::styles::set_active_theme(std::nullopt);
    const QStringList after = {NATIVE_MESSAGEBOX_STYLESHEET, FLUENT_TOOLTIP_STYLESHEET, STANDARD_DIALOG_QSS,
                               GLOBAL_TABLE_STYLESHEET, FLUENT_SCROLLBAR_STYLESHEET};
    EXPECT_EQ(before, after);
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
