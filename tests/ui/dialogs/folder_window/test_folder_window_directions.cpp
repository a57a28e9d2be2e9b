// The virtual folder window in a right-to-left session (Arabic) beside a
// left-to-right one: its English buttons read as written, their dots at
// their end; its table's names, types, sizes and dates read whole in their
// own direction and its paths and web addresses left to right, a path too
// long for its cell cut at the end a left-to-right reader expects. What a
// reader sees is read back from the laid-out texts.

#include "support/bidi_reading.h"
#include "support/worlds/folder_window_world.h"
#include "ui/dialogs/folder_window/folder_format.h"
#include "ui/mac_terminology.h"
#include "ui/whole_text_delegate.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTest>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::VirtualFolderWindow;

// The characters a reader is shown of a text: its isolates are marks of
// order, not text.
QString without_isolates(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
}

class FolderWindowDirections : public FolderWindowWorld,
                               public ::testing::WithParamInterface<Qt::LayoutDirection>
{
protected:
    void SetUp() override
    {
        FolderWindowWorld::SetUp();
        QGuiApplication::setLayoutDirection(GetParam());
    }
    void TearDown() override
    {
        FolderWindowWorld::TearDown();
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // The window as the program shows it, on its details page.
    VirtualFolderWindow &shown()
    {
        VirtualFolderWindow &window = open();
        ui::fix_window(&window);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.resize(860, 580);
        window.switch_view_mode(QStringLiteral("DETAILS"), false);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.isRightToLeft(), GetParam() == Qt::RightToLeft);
        return window;
    }

    // What the cell of `row` and `column` shows, read as a reader reads it.
    static QString seen_cell(QTableWidget &table, int row, int column)
    {
        const QModelIndex index = table.model()->index(row, column);
        auto *delegate = dynamic_cast<ui::WholeTextDelegate *>(table.itemDelegateForIndex(index));
        EXPECT_NE(delegate, nullptr) << "column " << column;
        if (!delegate)
            return QString();
        QStyleOptionViewItem option;
        option.initFrom(&table);
        option.widget = &table;
        option.rect = table.visualRect(index);
        return test::seen_left_to_right(delegate->shown_text(option, index), GetParam());
    }
};

TEST_P(FolderWindowDirections, TheEnglishButtonsReadAsWritten)
{
    VirtualFolderWindow &window = shown();
    int read = 0;
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        if (!button->isVisible() || button->text().trimmed().isEmpty())
            continue;
        const QString written = without_isolates(button->text());
        EXPECT_EQ(test::seen_left_to_right(button->text(), GetParam(), button->font()).trimmed(),
                  test::seen_left_to_right(written, Qt::LeftToRight, button->font()).trimmed())
            << written.toStdString();
        ++read;
    }
    EXPECT_GE(read, 11) << "the view, add and bottom buttons were read";
}

// Each kind of cell, with the text a reader should see in it.
struct CellRow
{
    const char *what;
    int column;
    QString seen;
};

TEST_P(FolderWindowDirections, EachCellReadsWholeAndAPathIsCutAtItsEnd)
{
    const QString report = file(QStringLiteral("Projects 2026/Quarterly planning/Reports and figures/Final/"
                                               "Quarterly report.pdf"),
                                QByteArray(1536, 'x'));
    link(report);
    engine->link_url_to_virtual_folder(folder, QStringLiteral("https://www.example.com/"), QStringLiteral("Example"));
    VirtualFolderWindow &window = shown();
    QTableWidget &table = *window.details_table();
    ASSERT_EQ(table.rowCount(), 2);
    int file_row = -1;
    int web_row = -1;
    for (int row = 0; row < 2; ++row)
        (table.item(row, 0)->text() == QStringLiteral("Example") ? web_row : file_row) = row;
    ASSERT_GE(file_row, 0);
    ASSERT_GE(web_row, 0);

    const QString mtime = ui::dialogs::format_mtime(QFileInfo(report).lastModified().toSecsSinceEpoch());
    const CellRow file_cells[] = {
        {"name", 0, QStringLiteral("Quarterly report.pdf")},
        {"type", 1, QStringLiteral("PDF Document")},
        {"size", 2, QStringLiteral("1.5 KB")},
        {"date", 3, mtime},
        {"path", 4, report},
    };
    for (const CellRow &cell : file_cells) {
        SCOPED_TRACE(cell.what);
        EXPECT_EQ(seen_cell(table, file_row, cell.column).toStdString(), cell.seen.toStdString());
    }
    const CellRow web_cells[] = {
        {"web name", 0, QStringLiteral("Example")},
        {"web size", 2, QString::fromUtf8("\u2014")},
        {"address", 4, QStringLiteral("https://www.example.com/")},
    };
    for (const CellRow &cell : web_cells) {
        SCOPED_TRACE(cell.what);
        EXPECT_EQ(seen_cell(table, web_row, cell.column).toStdString(), cell.seen.toStdString());
    }

    // The path cut as the view cuts a text too long for its cell: what is
    // left is the path's beginning, read left to right, then the dots.
    const QModelIndex path = table.model()->index(file_row, 4);
    auto *delegate = dynamic_cast<ui::WholeTextDelegate *>(table.itemDelegateForIndex(path));
    ASSERT_NE(delegate, nullptr);
    QStyleOptionViewItem option;
    option.initFrom(&table);
    option.widget = &table;
    const QFontMetrics metrics(table.font());
    const QString shown = delegate->shown_text(option, path);
    const QString cut = metrics.elidedText(shown, table.textElideMode(), metrics.horizontalAdvance(report) / 2);
    const QString seen = test::seen_left_to_right(cut, GetParam());
    EXPECT_TRUE(seen.startsWith(report.left(12))) << seen.toStdString();
    EXPECT_TRUE(seen.endsWith(QChar(0x2026))) << seen.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Directions, FolderWindowDirections, ::testing::Values(Qt::LeftToRight, Qt::RightToLeft),
                         [](const auto &info) {
                             return std::string(info.param == Qt::RightToLeft ? "RightToLeft" : "LeftToRight");
                         });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
