// The virtual folder window's frame and views: the view-mode setting, the
// placement, the column formatters, what a load puts into the icon grid and
// the two tables, and the selection of each view. A real database file,
// real files in a temporary folder, a platform object that records.

#include "support/worlds/folder_window_world.h"
#include "ui/common.h"
#include "ui/dialogs/folder_window/folder_format.h"
#include "ui/dialogs/folder_window/folder_item_card.h"
#include "ui/widgets/sheet_chain.h"
#include "ui/widgets/status_line_label.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::VirtualFolderWindow;

// Drives a virtual folder window from outside and compares what it shows with what the database
// and the engine hold. A typical test links entries through the engine, opens the window, switches
// the view or reloads, and then reads widgets back. These helpers do the shared part: they read
// the setting straight from the database, link files in a known order, and turn button styles and
// table cells into plain lists. The fixture's database, folder, engine and log are shared by
// everything in one test, so a change made directly through the engine reaches the window with its
// next load.
class FolderWindowViews : public FolderWindowWorld
{
protected:
    // Reads the database and not the window, so a mode held in memory can be told apart from one
    // that was written. An absent row comes back as nullopt, which the tests use to prove that
    // nothing was stored.
    std::optional<QString> stored_mode() { return db->get_setting(QStringLiteral("vf_view_mode")); }

    // A folder of `count` files named f000.txt (or another letter) onwards,
    // linked in that order.
    QStringList link_numbered_files(int count, QChar letter = QLatin1Char('f'))
    {
        QStringList paths;
        // Indexes are padded to three digits, so index 7 gives f007.txt and name order equals link
        // order up to 999. The sorting tests depend on that: without the padding, f10 would come
        // before f2.
        for (int index = 0; index < count; ++index)
            paths << file(QStringLiteral("%1%2.txt").arg(letter).arg(index, 3, 10, QLatin1Char('0')));
        // The returned list has the order of linking, so paths.at(i) is the path of the folder's
        // entry i as long as this is the first call for the folder.
        engine->link_paths_to_virtual_folder(folder, paths);
        return paths;
    }

    // The view buttons in the active look, by mode name.
    static QStringList active_buttons(const VirtualFolderWindow &window)
    {
        QStringList active;
        // The result follows this fixed order and not the order of clicks, so it can be compared
        // with a plain list.
        const QList<std::pair<QPushButton *, QString>> buttons{{window.btn_view_icons(), QStringLiteral("ICONS")},
                                                               {window.btn_view_list(), QStringLiteral("LIST")},
                                                               {window.btn_view_details(), QStringLiteral("DETAILS")}};
        // The active look is recognised by its blue in the button's own style sheet. Collecting
        // each match, and not stopping at the first, lets a test notice two lit buttons as well as
        // none at all.
        for (const auto &[button, mode] : buttons) {
            if (button->styleSheet().contains(QStringLiteral("#2563EB")))
                active << mode;
        }
        return active;
    }

    // Texts of one column from top to bottom, in the order shown. Every cell of the column must
    // exist: item() gives null for a cell that was not filled, and this calls text() on it at
    // once. For a table that may still be filling, ask the window for it first.
    static QStringList column(const QTableWidget *table, int col)
    {
        QStringList texts;
        // An empty table gives an empty list, since the loop has no row to visit.
        for (int row = 0; row < table->rowCount(); ++row)
            texts << table->item(row, col)->text();
        return texts;
    }
};

// ---- view modes ---------------------------------------------------------------

TEST_F(FolderWindowViews, OpensOnTheStoredViewAndNeverWritesTheSetting)
{
    struct Row
    {
        const char *name;
        std::optional<QString> stored;
        // Index in the view stack: 0 for the icons, 1 for the list, 2 for the details.
        int page;
        QStringList active;
    };
    // Modes are matched exactly. A stored "icons" or "TILES" stays the current mode as it is, yet
    // shows page 2 with no button lit; with no row at all the mode is DETAILS, which shows the
    // same page but lights its button.
    const Row rows[] = {
        {"no row", std::nullopt, 2, {QStringLiteral("DETAILS")}},
        {"icons", QStringLiteral("ICONS"), 0, {QStringLiteral("ICONS")}},
        {"list", QStringLiteral("LIST"), 1, {QStringLiteral("LIST")}},
        {"lower case", QStringLiteral("icons"), 2, {}},
        {"unknown", QStringLiteral("TILES"), 2, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each case starts without the row, otherwise the value stored by the case before would
        // still be there for one that expects none.
        sql(QStringLiteral("DELETE FROM user_settings WHERE key = 'vf_view_mode'"));
        if (row.stored)
            db->set_setting(QStringLiteral("vf_view_mode"), *row.stored);
        VirtualFolderWindow &window = open();
        // An unknown value must come back unchanged and not be replaced by DETAILS; value_or fills
        // in the default for the case without a row.
        EXPECT_EQ(window.current_view_mode(), row.stored.value_or(QStringLiteral("DETAILS")));
        EXPECT_EQ(window.view_stack()->currentIndex(), row.page);
        EXPECT_EQ(active_buttons(window), row.active);
        // For the first case this means that the row is still absent: falling back to DETAILS must
        // not store the default.
        EXPECT_EQ(stored_mode(), row.stored) << "opening writes nothing";
    }
}

TEST_F(FolderWindowViews, EveryClickOnAViewButtonWritesTheMode)
{
    // Nothing is stored at this point, so the window starts on the details page and the first
    // click is a real change of view.
    VirtualFolderWindow &window = open();
    window.btn_view_list()->click();
    EXPECT_EQ(stored_mode(), QStringLiteral("LIST"));
    EXPECT_EQ(window.view_stack()->currentIndex(), 1);
    EXPECT_EQ(active_buttons(window), QStringList{QStringLiteral("LIST")});
    // The same mode again is written again.
    sql(QStringLiteral("DELETE FROM user_settings WHERE key = 'vf_view_mode'"));
    // LIST is already the current mode and its row has just been deleted, so the row can come back
    // only if this click writes without first comparing the old mode with the new one.
    window.btn_view_list()->click();
    EXPECT_EQ(stored_mode(), QStringLiteral("LIST"));
    window.btn_view_icons()->click();
    EXPECT_EQ(stored_mode(), QStringLiteral("ICONS"));
    EXPECT_EQ(window.view_stack()->currentIndex(), 0);
}

TEST_F(FolderWindowViews, AFailedSettingsWriteTakesTheModeButNotTheLook)
{
    VirtualFolderWindow &window = open();
    // Two triggers, because a setting may be stored by an insert or by an update; refusing both
    // makes the write fail whichever is used. RAISE(ABORT) undoes the statement, so no row is left
    // behind.
    sql(QStringLiteral("CREATE TRIGGER no_settings BEFORE INSERT ON user_settings BEGIN SELECT RAISE(ABORT, 'full'); END"));
    sql(QStringLiteral("CREATE TRIGGER no_settings_u BEFORE UPDATE ON user_settings BEGIN SELECT RAISE(ABORT, 'full'); END"));
    window.btn_view_list()->click();
    // The order of steps inside the switch shows here: the mode is taken even though the write
    // fails, while the page and the button styles, checked next, change only when it succeeds.
    // Moving the write to another place in that sequence would break one of these checks.
    EXPECT_EQ(window.current_view_mode(), QStringLiteral("LIST"));
    EXPECT_EQ(window.view_stack()->currentIndex(), 2) << "the page stays";
    EXPECT_EQ(active_buttons(window), QStringList{QStringLiteral("DETAILS")});
    EXPECT_EQ(stored_mode(), std::nullopt);
}

TEST_F(FolderWindowViews, TheFrameHasItsTitleSizeAndFooter)
{
    VirtualFolderWindow &window = open(QString());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("\U0001F4C1  \u2014 Virtual Folder")) << "two blanks for no name";
    EXPECT_TRUE(window.acceptDrops());
    // Nothing can be selected in an empty folder, so the button starts disabled and its text
    // carries no count.
    EXPECT_FALSE(window.btn_remove_selected()->isEnabled());
    EXPECT_EQ(window.btn_remove_selected()->text(), QStringLiteral("\U0001F5D1\uFE0F Remove Selected"));
    EXPECT_EQ(window.status_label()->text(),
              QStringLiteral("0 item(s) in this virtual folder. Original files remain in their disk locations."));
    // Both tables must refuse in-place editing: a double click on a row is meant to open the
    // entry, not to start an editor in the cell.
    for (QTableWidget *table : {window.list_table(), window.details_table()})
        EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(FolderWindowViews, IsPlacedWithItsTopMarginWhereItFits)
{
    struct Row
    {
        QRect area;
        QRect placed;
    };
    // Both results keep the full 860 by 580 and are centred in the area. For 1440 by 875 that is x
    // = (1440 - 860) / 2 = 290 and y = (875 - 580) / 2 = 147.5, cut to 147; for 1280 by 720 it is
    // 210 and 70.
    const Row rows[] = {
        {QRect(0, 0, 1440, 875), QRect(290, 147, 860, 580)},
        {QRect(0, 0, 1280, 720), QRect(210, 70, 860, 580)},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ui::_safe_window_geometry(QSize(860, 580), row.area, 140), row.placed) << row.area.width();
}

// ---- formatters ---------------------------------------------------------------

TEST(FolderFormat, SizesKeepTheirBandsAndRounding)
{
    struct Row
    {
        qint64 bytes;
        bool folder_or_web;
        const char *text;
    };
    // The values sit on both sides of each change of unit. The unit is picked from the byte count
    // before rounding, so 1048575 bytes, just under 1024 KB, reads "1024.0 KB" and not "1.0 MB".
    // GB has two decimals and is the largest unit, hence "1024.00 GB". With the flag set, the size
    // is ignored and a dash stands in its place.
    const Row rows[] = {
        {0, false, "0 B"},
        {1023, false, "1023 B"},
        {1024, false, "1.0 KB"},
        {1280, false, "1.2 KB"}, // 1.25 rounds half to even
        {1536, false, "1.5 KB"},
        {1048575, false, "1024.0 KB"},
        {1048576, false, "1.0 MB"},
        {1073741823, false, "1024.0 MB"},
        {1073741824, false, "1.00 GB"},
        {1099511627776LL, false, "1024.00 GB"},
        {5000, true, "\u2014"},
    };
    // The expected text is read as UTF-8 because the dash takes three bytes there; read as Latin-1
    // it would become three characters.
    for (const Row &row : rows)
        EXPECT_EQ(ui::dialogs::format_file_size(row.bytes, row.folder_or_web), QString::fromUtf8(row.text)) << row.bytes;
}

TEST_F(FolderWindowViews, TypesFollowTheirRuleOrder)
{
    // These two exist on disk, since telling a folder from a file needs a look at the target. The
    // a.pdf, a.xyz and a.py paths further down are not created, so their types have to come from
    // the extension alone.
    const QString plain = file(QStringLiteral("plain"));
    const QString folder_dir = subfolder(QStringLiteral("Projects"));
    struct Row
    {
        const char *name;
        QString extension;
        QString target;
        QString type;
    };
    // Several rows fit more than one rule and so fix the order. The web address has the extension
    // pdf and is still a website shortcut. The suffix of Tool.App counts in any case. An extension
    // of "folder" does not make a folder: the target is now a plain file, so the general rule
    // upper-cases it to "FOLDER File".
    const Row rows[] = {
        {"upper-case extension", QStringLiteral("PDF"), dir + QStringLiteral("/a.pdf"), QStringLiteral("PDF Document")},
        {"dotted extension", QStringLiteral(".pdf"), dir + QStringLiteral("/a.pdf"), QStringLiteral("PDF Document")},
        {"unknown extension", QStringLiteral("xyz"), dir + QStringLiteral("/a.xyz"), QStringLiteral("XYZ File")},
        {"no extension", QString(), plain, QStringLiteral("File")},
        {"web address", QStringLiteral("pdf"), QStringLiteral("https://example.com/a.pdf"),
         QStringLiteral("Website Shortcut")},
        {"webloc kind", QStringLiteral("webloc"), dir + QStringLiteral("/a.webloc"), QStringLiteral("Website Shortcut")},
        {"shell target", QString(), QStringLiteral("shell:Downloads"), QStringLiteral("Application")},
        {"bundle suffix", QString(), QStringLiteral("/Applications/Tool.App"), QStringLiteral("Application")},
        {"existing folder", QString(), folder_dir, QStringLiteral("Folder")},
        {"folder kind now a file", QStringLiteral("folder"), plain, QStringLiteral("FOLDER File")},
        {"known name", QStringLiteral("py"), dir + QStringLiteral("/a.py"), QStringLiteral("Python Script")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ui::dialogs::format_file_type(row.extension, row.target), row.type) << row.name;
}

TEST(FolderFormat, DatesShowAHyphenForWhatTheCalendarCannotHold)
{
    // Built from a local date and time, so the expected text holds in whatever time zone the test
    // runs.
    const double local_noon = double(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 59)).toSecsSinceEpoch());
    struct Row
    {
        double mtime;
        const char *text;
    };
    // Zero and negative times count as no date. NaN and infinity have to be caught before any
    // conversion, because turning them into an integer is undefined in C++, and 1e18 seconds lies
    // billions of years ahead. The last row is 09:07:59.5 and reads 09:07: the minutes are cut,
    // not rounded.
    const Row rows[] = {
        {0.0, "-"},
        {-1.0, "-"},
        {std::numeric_limits<double>::quiet_NaN(), "-"},
        {std::numeric_limits<double>::infinity(), "-"},
        {1e18, "-"},
        {local_noon + 0.5, "2024-03-05 09:07"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ui::dialogs::format_mtime(row.mtime), QString::fromLatin1(row.text)) << row.mtime;
}

TEST(FolderFormat, NumericCellsSortByTheirNumber)
{
    // As text "1.5 KB" would come before "900 B", because '1' is less than '9'. The pair is chosen
    // so that only a comparison of the numbers 900 and 1536 gives the right order.
    ui::dialogs::NumericTableWidgetItem small(QStringLiteral("900 B"), 900);
    ui::dialogs::NumericTableWidgetItem large(QStringLiteral("1.5 KB"), 1536);
    EXPECT_TRUE(small < large);
    EXPECT_FALSE(large < small);
    // The other operand is an ordinary item without a number, so the comparison has to fall back
    // to the texts. Equal texts must give false, as a strict ordering requires; a sort may
    // misbehave when an item counts as less than its equal.
    QTableWidgetItem text(QStringLiteral("1.5 KB"));
    EXPECT_TRUE(large < QTableWidgetItem(QStringLiteral("9"))) << "against plain text: text order";
    EXPECT_FALSE(large < text);
}

// ---- loading ------------------------------------------------------------------

TEST_F(FolderWindowViews, SevenEntriesFillTheGridAndBothTables)
{
    // The contents are sized for the Size column: 1536 bytes must read "1.5 KB" and 900 bytes "900
    // B".
    const QString doc = file(QStringLiteral("report.pdf"), QByteArray(1536, 'x'));
    const QString notes = file(QStringLiteral("notes.txt"), QByteArray(900, 'x'));
    const QString projects = subfolder(QStringLiteral("Projects"));
    // The order of these calls is the order of cards and rows, and the checks below use the
    // positions: 0 is the PDF, 2 the folder, 3 the web link and 4 the missing file.
    link(doc);
    link(notes);
    link(projects);
    link(QStringLiteral("https://www.example.com/page"), QStringLiteral("Example"));
    link_missing(QStringLiteral("gone.txt"));
    link(file(QStringLiteral("script.sh"), "#!"));
    link(file(QStringLiteral("data.csv"), "a,b"));

    VirtualFolderWindow &window = open();
    // Cards are made when the icon page shows. Without this switch the window would still be on
    // the details page and have none to count.
    window.switch_view_mode(QStringLiteral("ICONS"), false);
    ASSERT_EQ(window.cards().size(), 7);
    for (int idx = 0; idx < 7; ++idx) {
        // The layout is asked for the card's cell in two steps, since getItemPosition wants the
        // item's index and not the widget. Five cards make a row, so entry 6 belongs in row 1,
        // column 1.
        const int at = window.grid_layout()->indexOf(window.cards().at(idx));
        int row = -1, col = -1, row_span = 0, col_span = 0;
        window.grid_layout()->getItemPosition(at, &row, &col, &row_span, &col_span);
        EXPECT_EQ(std::pair(row, col), std::pair(idx / 5, idx % 5)) << idx;
        EXPECT_EQ(window.cards().at(idx)->target_path(), window.cached_files().at(idx).original_path);
    }

    QTableWidget *details = window.details_table();
    ASSERT_EQ(details->rowCount(), 7);
    EXPECT_EQ(window.list_table()->rowCount(), 7);
    EXPECT_EQ(window.list_table()->columnCount(), 3);
    EXPECT_EQ(column(details, 0),
              (QStringList{QStringLiteral("report.pdf"), QStringLiteral("notes.txt"), QStringLiteral("Projects"),
                           QStringLiteral("Example"), QStringLiteral("gone.txt"), QStringLiteral("script.sh"),
                           QStringLiteral("data.csv")}));
    // The missing mark takes the place of the type, so gone.txt does not read "Text Document". The
    // .sh extension has no name of its own and gets the general "SH File".
    EXPECT_EQ(column(details, 1),
              (QStringList{QStringLiteral("PDF Document"), QStringLiteral("Text Document"), QStringLiteral("Folder"),
                           QStringLiteral("Website Shortcut"), QStringLiteral("\u26A0 Missing"), QStringLiteral("SH File"),
                           QStringLiteral("CSV Data File")}));
    // The missing file still has a size, "1 B": nothing on disk could supply it any more, so the
    // cell shows what was recorded for the entry. The folder and the web link have a dash.
    EXPECT_EQ(column(details, 2),
              (QStringList{QStringLiteral("1.5 KB"), QStringLiteral("900 B"), QStringLiteral("\u2014"),
                           QStringLiteral("\u2014"), QStringLiteral("1 B"), QStringLiteral("2 B"), QStringLiteral("3 B")}));
    EXPECT_EQ(details->item(4, 1)->foreground().color(), QColor(QStringLiteral("#FBBF24")));
    EXPECT_EQ(details->item(0, 4)->text(), doc);
    EXPECT_EQ(details->item(0, 4)->foreground().color(), QColor(QStringLiteral("#94A3B8")));
    // The modification time is the moment the test ran, so the check is merely that a real date
    // stands there and not the hyphen for an unusable one.
    EXPECT_NE(details->item(0, 3)->text(), QStringLiteral("-"));
    // The Name cell holds the entry's id and path as a pair. Everything that acts on a row reads
    // this pair, which is why it must match the cached entry and not just the visible text.
    const auto data = ui::dialogs::read_entry_row_data(details->item(2, 0));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->first, *window.cached_files().at(2).id);
    EXPECT_EQ(data->second, projects);
    for (int col = 1; col < 5; ++col)
        EXPECT_FALSE(details->item(0, col)->data(Qt::UserRole).isValid()) << "only the Name cell carries the entry";
    EXPECT_TRUE(window.cards().at(4)->is_missing());
    EXPECT_FALSE(window.cards().at(3)->is_missing()) << "a web link is never missing";
    EXPECT_EQ(window.status_label()->text(),
              QStringLiteral("7 item(s) in this virtual folder. Original files remain in their disk locations."));
}

TEST_F(FolderWindowViews, AFolderThatEmptiesShowsOneLabelAfterTwoReloads)
{
    // The id is kept because the removal below goes through the engine, behind the window's back;
    // the window learns of it when it reloads.
    const qint64 id = link(file(QStringLiteral("a.txt")));
    db->set_setting(QStringLiteral("vf_view_mode"), QStringLiteral("ICONS"));
    VirtualFolderWindow &window = open();
    ASSERT_EQ(window.cards().size(), 1);
    // A QPointer turns null by itself when its object is destroyed, so it can show whether the
    // card is still alive after the reloads without touching freed memory.
    const QPointer<VirtualFolderItemCard> old_card = window.cards().first();
    engine->remove_file_from_virtual_folder(folder, id);
    window.load_folder_items();
    // The second reload finds the empty-folder label already in place. It has to replace or keep
    // that label, not add another beside it.
    window.load_folder_items();
    EXPECT_TRUE(window.cards().isEmpty());
    ASSERT_EQ(window.grid_layout()->count(), 1);
    auto *label = qobject_cast<QLabel *>(window.grid_layout()->itemAt(0)->widget());
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("This virtual folder is empty.\n\n\u2022 Use File(s)")));
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("from File Manager or your browser"))) << "Linux wording";
    EXPECT_EQ(window.details_table()->rowCount(), 0);
    EXPECT_TRUE(old_card) << "deleted only once the loop runs";
    // Objects passed to deleteLater wait for a DeferredDelete event. Sending those events by hand,
    // to every receiver, makes the deletion happen here without running an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old_card.isNull());
    // Counts the children of the container and not the items of the layout: a label taken out of
    // the layout but never deleted would still be a child, and could still be painted.
    EXPECT_EQ(window.grid_container()->findChildren<QLabel *>(QStringLiteral("emptyFolderLabel"),
                                                              Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(FolderWindowViews, AHeaderSortSurvivesReloadsAndRowsKeepTheirEntries)
{
    // Linked as b, a, c with 300, 100 and 200 bytes. By size the order is a, c, b, which differs
    // from both the link order and the name order, so a sort on the wrong key cannot pass.
    link(file(QStringLiteral("b.txt"), QByteArray(300, 'x')));
    link(file(QStringLiteral("a.txt"), QByteArray(100, 'x')));
    link(file(QStringLiteral("c.txt"), QByteArray(200, 'x')));
    VirtualFolderWindow &window = open();
    QTableWidget *details = window.details_table();
    // Column 2 is the size. Setting the indicator on a table with sorting enabled sorts it, just
    // as a click on the header does.
    details->horizontalHeader()->setSortIndicator(2, Qt::AscendingOrder);
    EXPECT_EQ(column(details, 0), (QStringList{QStringLiteral("a.txt"), QStringLiteral("c.txt"), QStringLiteral("b.txt")}));
    // At 150 bytes the new file belongs between a (100) and c (200). If the reload lost the sort,
    // it would stand last, in link order.
    link(file(QStringLiteral("d.txt"), QByteArray(150, 'x')));
    window.load_folder_items();
    // The shown table fills in parts after a reload: asked for, it is whole.
    ASSERT_EQ(window.details_table(), details);
    EXPECT_EQ(column(details, 0), (QStringList{QStringLiteral("a.txt"), QStringLiteral("d.txt"), QStringLiteral("c.txt"),
                                               QStringLiteral("b.txt")}));
    // The visible text and the hidden pair must travel together. Had a sort run while the cells of
    // a row were still being set, the name could end up in one row and the rest in another.
    for (int row = 0; row < details->rowCount(); ++row) {
        const auto data = ui::dialogs::read_entry_row_data(details->item(row, 0));
        ASSERT_TRUE(data);
        EXPECT_TRUE(data->second.endsWith(details->item(row, 0)->text())) << row;
    }

    // Opening by double click, on any column, opens that row's entry.
    window.btn_view_details()->click();
    window._on_table_double_clicked(details->model()->index(1, 3), details);
    // The platform object writes to the log instead of opening anything. Row 1 is d.txt, and
    // column 3 carries no entry of its own, so the handler has to find it through the row's Name
    // cell.
    EXPECT_EQ(log, QStringList{QStringLiteral("open:") + dir + QStringLiteral("/d.txt")});

    // Removing the clicked row removes its entry.
    details->selectRow(2);
    window._remove_item(ui::dialogs::read_entry_row_data(details->item(2, 0))->first);
    // The table is asked for again because the removal may have set off another filling; what is
    // left must still be sorted by size: 100, 150, 300.
    EXPECT_EQ(column(window.details_table(), 0), (QStringList{QStringLiteral("a.txt"), QStringLiteral("d.txt"), QStringLiteral("b.txt")}));
}

// A reload of a shown table of many entries fills it in parts, the rows in
// view first, each row where the header's sort puts it from the start: no
// row moves once filled, and the table ends whole, sorted, and selected
// whole by a Select All made while it filled.
TEST_F(FolderWindowViews, AShownTableFillsInPartsInItsSortOrderAndEndsWhole)
{
    // Far more rows than a window can show, so that the reload below has a reason to fill the
    // table in parts.
    link_numbered_files(700);
    VirtualFolderWindow &window = open();
    window.show();
    QTableWidget *details = window.details_table();
    // Names descending: the g files, linked last, have to come first, so the first rows cannot
    // simply be the first entries loaded.
    details->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    link_numbered_files(20, QLatin1Char('g'));
    // No event loop runs between this call and the checks below, so they see the table after its
    // first part and before the next.
    window.load_folder_items();
    const int rows = 720;
    // The row count is complete from the start and only the cells are missing, so the scroll bar
    // has its final range. The test keeps using its own pointer here, because asking the window
    // for the table would finish the filling.
    ASSERT_EQ(details->rowCount(), rows);
    ASSERT_TRUE(details->item(0, 0));
    EXPECT_EQ(details->item(0, 0)->text(), QStringLiteral("g019.txt")) << "the rows in view come in sorted";
    EXPECT_EQ(details->item(rows - 1, 0), nullptr) << "the rest come later";
    EXPECT_TRUE(details->horizontalHeader()->isSortIndicatorShown()) << "the order shown keeps its arrow";
    // Any window shows five rows.
    std::vector<QTableWidgetItem *> first_part;
    // The item pointers are kept, not the texts: if a later sort took the rows apart and put equal
    // ones back, the texts would agree but the pointers would not.
    for (int row = 0; row < 5; ++row)
        first_part.push_back(details->item(row, 0));
    window._select_all();
    // Most of the 720 rows have no Name cell yet to read an id from, so the count has to come from
    // the entries themselves.
    EXPECT_EQ(window.get_selected_file_ids().size(), rows) << "Select All stands for every entry meanwhile";

    // The last cell alone does not mark the end. Sorting comes back on when the filling is over;
    // had it been on before, setting a cell could have moved its row at once.
    QTRY_VERIFY_WITH_TIMEOUT(details->item(rows - 1, 0) && details->isSortingEnabled(), 10000);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(details->item(row, 0), first_part[std::size_t(row)]) << "row " << row << " stayed";
    const QStringList names = column(details, 0);
    // Walking the list backwards turns descending order into ascending order, which is what
    // is_sorted checks.
    EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend()));
    EXPECT_EQ(names.last(), QStringLiteral("f000.txt"));
    for (int row = 0; row < rows; ++row) {
        const auto data = ui::dialogs::read_entry_row_data(details->item(row, 0));
        ASSERT_TRUE(data) << row;
        // The slash before the name makes the whole file name count, not merely an ending that
        // happens to agree.
        ASSERT_TRUE(data->second.endsWith(QLatin1Char('/') + names.at(row))) << row;
    }
    // Asks the table's own selection model: the Select All made early must have become a real
    // selection of all 720 rows, also of those filled after it.
    EXPECT_EQ(details->selectionModel()->selectedRows().size(), rows);
    EXPECT_EQ(window.get_selected_file_ids().size(), rows);
}

// ---- selection ----------------------------------------------------------------

TEST_F(FolderWindowViews, SelectionIsKeptPerViewAndCountedForTheShownOne)
{
    for (int index = 0; index < 7; ++index)
        link(file(QStringLiteral("f%1.txt").arg(index)));
    VirtualFolderWindow &window = open();
    window.show();
    const QString seven = QStringLiteral("7 item(s) in this virtual folder (7 selected). Original files remain in their disk locations.");

    // The window is on its details page here, as no mode is stored. The same call must reach the
    // two views that are not showing.
    window._select_all();
    EXPECT_EQ(window.status_label()->text(), seven);
    EXPECT_EQ(window.btn_remove_selected()->text(), QStringLiteral("\U0001F5D1\uFE0F Remove Selected (7)"));
    window.btn_view_icons()->click();
    EXPECT_EQ(window.get_selected_file_ids().size(), 7) << "the cards were selected too";

    // Ctrl-click takes one card out; a plain click keeps only that one.
    VirtualFolderItemCard *third = window.cards().at(2);
    QTest::mouseClick(third, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    // Seven were selected and Ctrl toggles the clicked card alone, so six are left.
    EXPECT_EQ(window.get_selected_file_ids().size(), 6);
    EXPECT_FALSE(third->is_selected());
    QTest::mouseClick(window.cards().at(4), Qt::LeftButton, Qt::ShiftModifier, QPoint(10, 10));
    EXPECT_EQ(window.get_selected_file_ids(), QList<qint64>{window.cards().at(4)->file_id()}) << "Shift acts as plain";
    // The card is the single one selected, so toggling it leaves nothing, and the remove button
    // has to go back to disabled.
    QTest::mouseClick(window.cards().at(4), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    EXPECT_TRUE(window.get_selected_file_ids().isEmpty());
    EXPECT_FALSE(window.btn_remove_selected()->isEnabled());

    // Rows picked in the list do not count in the details view.
    window.btn_view_list()->click();
    // The list still has the seven rows of the earlier Select All; clicks on cards did not change
    // them. They are cleared first so that exactly one row counts.
    window.list_table()->clearSelection();
    window.list_table()->selectRow(1);
    EXPECT_EQ(window.get_selected_file_ids().size(), 1);
    // The details table is cleared while it is out of sight. Row 1 stays selected in the list, and
    // the count must not take it over when the details page shows.
    window.details_table()->clearSelection();
    window.btn_view_details()->click();
    EXPECT_TRUE(window.get_selected_file_ids().isEmpty());
    EXPECT_EQ(window.status_label()->text(),
              QStringLiteral("7 item(s) in this virtual folder. Original files remain in their disk locations."));

    // A reload clears every view.
    window._select_all();
    window.load_folder_items();
    // Each view is visited in turn because each keeps its own selection; one that was forgotten
    // would show up again on switching to it.
    for (const char *mode : {"ICONS", "LIST", "DETAILS"}) {
        window.switch_view_mode(QString::fromLatin1(mode), false);
        EXPECT_TRUE(window.get_selected_file_ids().isEmpty()) << mode;
    }
}

// The icon page leaves the tables of a reload made under it to be filled
// when one shows: what it does to every view still reaches them, and they
// show the latest entries.
TEST_F(FolderWindowViews, TablesLeftUnfilledUnderTheIconPageFollowItsReloadsAndSelectAll)
{
    for (int index = 0; index < 7; ++index)
        link(file(QStringLiteral("f%1.txt").arg(index)));
    VirtualFolderWindow &window = open();
    window.switch_view_mode(QStringLiteral("ICONS"), false);
    window.show();
    // Both entries arrive after the first load and while the icon page shows, so a table still
    // holding the rows of that load would have 7 and not 9.
    link(file(QStringLiteral("late.txt")));
    link_missing(QStringLiteral("gone.txt"));
    window.load_folder_items();
    wait_for_checks(window);
    // The tables have not been shown since the reload, so the selection has to be remembered and
    // applied when they are filled.
    window._select_all();
    for (const char *mode : {"LIST", "DETAILS"}) {
        SCOPED_TRACE(mode);
        window.switch_view_mode(QString::fromLatin1(mode), false);
        EXPECT_EQ(window.get_selected_file_ids().size(), 9);
        // The loop variable is a plain char pointer; wrapping the literal in a QByteArrayView
        // compares the characters, where == on two pointers would compare addresses.
        const QTableWidget *table = mode == QByteArrayView("LIST") ? window.list_table() : window.details_table();
        ASSERT_EQ(table->rowCount(), 9);
        QStringList types;
        for (int row = 0; row < table->rowCount(); ++row)
            types << table->item(row, 1)->text();
        // One entry is missing, and its mark must reach the tables although the checks were
        // finished before either of them was shown.
        EXPECT_EQ(types.count(QStringLiteral("\u26A0 Missing")), 1);
    }
}

TEST_F(FolderWindowViews, CardsAreMadeWhenTheIconPageShows)
{
    for (int index = 0; index < 3; ++index)
        link(file(QStringLiteral("f%1.txt").arg(index)));
    VirtualFolderWindow &window = open();
    EXPECT_TRUE(window.cards().isEmpty()) << "the details page shows no cards";
    EXPECT_EQ(window.grid_layout()->count(), 0);
    // There is no card to select yet. The window has to remember the request and hand it to the
    // cards made by the switch on the next line.
    window._select_all();
    window.switch_view_mode(QStringLiteral("ICONS"), false);
    ASSERT_EQ(window.cards().size(), 3);
    for (const VirtualFolderItemCard *card : window.cards())
        EXPECT_TRUE(card->is_selected()) << "a Select All before they were made";
    EXPECT_EQ(window.get_selected_file_ids().size(), 3);

    // A reload under the icon page makes fresh cards at once.
    window.load_folder_items();
    EXPECT_EQ(window.cards().size(), 3);
    EXPECT_TRUE(window.get_selected_file_ids().isEmpty());
    // Under another page it leaves them to the next visit.
    window.switch_view_mode(QStringLiteral("LIST"), false);
    window.load_folder_items();
    // The old cards go with the reload and are not kept for the next visit, since they would stand
    // for entries of the earlier load.
    EXPECT_TRUE(window.cards().isEmpty());
    window.switch_view_mode(QStringLiteral("ICONS"), false);
    EXPECT_EQ(window.cards().size(), 3);
    EXPECT_TRUE(window.get_selected_file_ids().isEmpty()) << "a reload cleared the Select All";
}

// A big folder: the icon page makes cards for the rows in view and one
// row each side, as the view scrolls; every card stands where it would in
// the whole grid, and a selection holds for rows that had no cards.
TEST_F(FolderWindowViews, TheIconPageMakesCardsOnlyForTheRowsInView)
{
    constexpr int kEntries = 200;
    // Distance from the top of one row to the top of the next: the card's height and the gap of 14
    // below it.
    constexpr int kPitch = VirtualFolderItemCard::CARD_HEIGHT + 14;
    const QStringList paths = link_numbered_files(kEntries);
    // The first row's targets are gone: their cards carry the badge.
    for (int index = 0; index < 5; ++index)
        QFile::remove(paths.at(index));
    VirtualFolderWindow &window = open();
    // From here on the cards depend on the size of the viewport and the scroll position, so the
    // window is shown and its events are run before anything is measured.
    window.switch_view_mode(QStringLiteral("ICONS"), false);
    window.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = window.icons_scroll()->verticalScrollBar();
    const int view_height = window.icons_scroll()->viewport()->height();
    // The rows that meet the view, and one more each side.
    const auto most_cards = [&] { return (view_height / kPitch + 2 + 2) * 5; };
    // Finds an entry by its path, which is unique in this folder. A card of no entry gives -1,
    // which fails the order check below, because the last index seen starts at -1 and the next one
    // has to be greater.
    const auto entry_of = [&](const VirtualFolderItemCard *card) {
        for (qsizetype idx = 0; idx < window.cached_files().size(); ++idx) {
            if (window.cached_files().at(idx).original_path == card->target_path())
                return int(idx);
        }
        return -1;
    };
    // Every card in its own entry's cell, at that cell's place in the grid.
    const auto cards_in_place = [&] {
        // A layout normally places its widgets when a later event arrives. Activating it now makes
        // the positions read below current.
        window.grid_layout()->activate();
        int last = -1;
        for (VirtualFolderItemCard *card : window.cards()) {
            const int idx = entry_of(card);
            EXPECT_GT(idx, last) << "in entry order";
            last = idx;
            int row = -1, col = -1, row_span = 0, col_span = 0;
            window.grid_layout()->getItemPosition(window.grid_layout()->indexOf(card), &row, &col, &row_span, &col_span);
            // Cell and pixel position are checked apart, since a card can be in the right cell and
            // not yet moved there. Entry 7 is in row 1, column 2, at x = 14 + 2 * 122 = 258 and y
            // = 14 plus one pitch.
            EXPECT_EQ(std::pair(row, col), std::pair(idx / 5, idx % 5)) << idx;
            EXPECT_EQ(card->pos(), QPoint(14 + (idx % 5) * (108 + 14), 14 + (idx / 5) * kPitch)) << idx;
            // All it shows is its entry's, whichever entry it showed before.
            const QString &name = window.cached_files().at(idx).filename;
            EXPECT_EQ(card->name(), name);
            EXPECT_EQ(card->file_id(), window.cached_files().at(idx).id.value_or(0));
            EXPECT_EQ(card->is_missing(), idx < 5) << idx;
            // The tooltip is made with convertFromPlainText, which escapes characters such as <
            // and &, so a file name cannot be read as markup. The expected text goes through the
            // same call.
            EXPECT_EQ(card->toolTip(),
                      Qt::convertFromPlainText(idx < 5 ? QStringLiteral("\u26A0 Not found on disk:\n") + card->target_path()
                                                       : name + QLatin1Char('\n') + card->target_path(),
                                               Qt::WhiteSpaceNormal));
            EXPECT_TRUE(card->isVisible()) << idx;
        }
        qsizetype shown = 0;
        // findChildren also returns hidden cards, which the window's own list leaves out. A card
        // kept for later use is allowed, but it must not be visible, and the number made has to
        // stay bounded however far the view was scrolled.
        const QList<VirtualFolderItemCard *> made = window.grid_container()->findChildren<VirtualFolderItemCard *>();
        for (const VirtualFolderItemCard *card : made)
            shown += card->isVisible() ? 1 : 0;
        EXPECT_EQ(shown, window.cards().size()) << "no card of a row out of view shows";
        EXPECT_LE(made.size(), 2 * most_cards()) << "the rows out of view gave up their cards";
    };

    ASSERT_FALSE(window.cards().isEmpty());
    EXPECT_LE(window.cards().size(), most_cards());
    EXPECT_EQ(window.cards().first()->target_path(), paths.first());
    cards_in_place();
    // 200 entries make 40 rows. Forty pitches count one gap too many, so 14 is taken off, and the
    // margins above and below add 14 each. The height has to cover rows without cards, or the
    // scroll bar would be too short to reach them.
    EXPECT_EQ(window.grid_container()->height(), 14 + kEntries / 5 * kPitch - 14 + 14) << "the whole folder's height";

    window._select_all();
    // All 200 count, though just a few rows have cards: the selection belongs to the entries and
    // not to the widgets.
    EXPECT_EQ(window.get_selected_file_ids().size(), kEntries);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_LE(window.cards().size(), most_cards());
    // Jumping straight to the end skips the rows between, so the cards there cannot have been made
    // by passing over them.
    EXPECT_EQ(window.cards().last()->target_path(), paths.last());
    cards_in_place();
    for (const VirtualFolderItemCard *card : window.cards())
        EXPECT_TRUE(card->is_selected()) << "a Select All holds for rows made later";

    // Ctrl-click takes one entry out, wherever its row is.
    QTest::mouseClick(window.cards().last(), Qt::LeftButton, Qt::ControlModifier, QPoint(10, 10));
    EXPECT_EQ(window.get_selected_file_ids().size(), kEntries - 1);
    EXPECT_FALSE(window.get_selected_file_ids().contains(window.cached_files().last().id.value_or(0)));

    // Back at the top the cards are made anew, still selected; a plain click
    // keeps one entry, and the rows below hear of it when they come back.
    bar->setValue(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.cards().first()->target_path(), paths.first());
    cards_in_place();
    EXPECT_TRUE(window.cards().first()->is_selected());
    // At this moment 199 entries are selected, most of them without a card. A plain click has to
    // clear those too, which shows when the bottom rows come back.
    QTest::mouseClick(window.cards().at(1), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(window.get_selected_file_ids(), QList<qint64>{window.cached_files().at(1).id.value_or(0)});
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    cards_in_place();
    for (const VirtualFolderItemCard *card : window.cards())
        EXPECT_FALSE(card->is_selected());
    // The selected entry is at the top, out of view and without a card, and the status line must
    // still count it.
    EXPECT_EQ(window.status_label()->text(),
              QStringLiteral("200 item(s) in this virtual folder (1 selected). Original files remain in their disk "
                             "locations."));
}

// The buttons of a second window reach it under the sheets of the first
// one's: their hints, kept per sheet, are then found again rather than
// measured (their emoji shaped) at every open.
TEST_F(FolderWindowViews, ASecondWindowsButtonsHaveTheFirstOnesSheets)
{
    link(file(QStringLiteral("a.txt")));
    VirtualFolderWindow &first = open();
    // Both windows are alive together and show the same folder. The second has a recording
    // platform of its own that writes to the same log.
    VirtualFolderWindow second(db, folder, QStringLiteral("Reading"), nullptr, std::make_unique<RecordingPlatform>(&log));
    const auto buttons = [](const VirtualFolderWindow &window) {
        return std::vector<QPushButton *>{window.btn_toggle_fence(), window.btn_view_icons(),   window.btn_view_list(),
                                          window.btn_view_details(), window.btn_select_all(), window.btn_remove_selected()};
    };
    // Both lists come from the same lambda in the same order, so equal indexes are the same button
    // in each window.
    const std::vector<QPushButton *> firsts = buttons(first);
    const std::vector<QPushButton *> seconds = buttons(second);
    for (std::size_t at = 0; at < firsts.size(); ++at) {
        SCOPED_TRACE(firsts[at]->text().toStdString());
        EXPECT_EQ(seconds[at]->styleSheet(), firsts[at]->styleSheet());
        // In Qt the sheets of a widget's ancestors style it as well, so equal sheets on the
        // buttons themselves would not be enough; the whole chain has to agree.
        EXPECT_EQ(ui::sheet_chain_hash(*seconds[at]), ui::sheet_chain_hash(*firsts[at]));
        EXPECT_EQ(seconds[at]->sizeHint(), firsts[at]->sizeHint());
    }
}

// Counts the moves of the folder cards, wherever they are.
class CardMoves : public QObject
{
public:
    // A filter on the application object sees the events of every widget, so cards created after
    // this point are counted without being registered one by one.
    CardMoves() { qApp->installEventFilter(this); }
    ~CardMoves() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Counts delivered move events and not calls to move(), so a card put where it already
        // stands adds nothing.
        if (event->type() == QEvent::Move && qobject_cast<VirtualFolderItemCard *>(watched))
            ++count;
        // False lets the event go on to its receiver; the counter watches the cards without
        // changing how they behave.
        return false;
    }
};

// A window shown on its icon page before its first load arrives: the fill
// puts every card of the rows in view in its cell's place at once, in a
// grid as tall as the folder, and nothing moves them afterwards. A card
// placed in the grid as it was before the fill (as tall as the view) would
// stand over its neighbours until the next layout pass.
TEST_F(FolderWindowViews, TheFirstFillOfAShownIconPagePlacesEachCardOnce)
{
    constexpr int kEntries = 200;
    constexpr int kPitch = VirtualFolderItemCard::CARD_HEIGHT + 14;
    const QStringList paths = link_numbered_files(kEntries);
    // Stored before the window is built, so that the window opens on the icon page and its first
    // load fills the grid directly.
    db->set_setting(QStringLiteral("vf_view_mode"), QStringLiteral("ICONS"));
    // Built here and not through open(), because the test needs the window between being shown and
    // receiving its entries.
    VirtualFolderWindow window(db, folder, QStringLiteral("Reading"), nullptr, std::make_unique<RecordingPlatform>(&log));
    // Requests for site icons are recorded in a list instead of being carried out.
    window.set_favicon_fetcher([this](const QString &url) { fetched << url; });
    window.show();
    ASSERT_TRUE(window.cards().isEmpty()) << "the entries are still being read";

    std::vector<std::pair<int, QPoint>> placed;
    int grid_height = 0;
    CardMoves moves;
    // This runs while the signal is being emitted, before control returns to the event loop, so it
    // records the cards as the fill left them. Read after the wait, they might already have been
    // corrected by a layout pass, and the check would prove nothing.
    QObject::connect(&window, &VirtualFolderWindow::loaded, &window, [&] {
        for (const VirtualFolderItemCard *card : window.cards()) {
            // Turns a card back into its entry's index by its path; the index then gives the
            // expected cell.
            const auto found = std::find(paths.cbegin(), paths.cend(), card->target_path());
            placed.emplace_back(int(found - paths.cbegin()), card->pos());
        }
        grid_height = window.grid_container()->height();
        // Moves made during the fill are expected. Starting again from zero here leaves just the
        // ones that come after it.
        moves.count = 0;
    });
    // Connected after the lambda, and Qt calls slots in the order they were connected, so the
    // positions are recorded by the time the wait ends.
    QSignalSpy loaded(&window, &VirtualFolderWindow::loaded);
    ASSERT_TRUE(loaded.wait()) << "the first load arrives";
    // Without a recorded card the loop below would check nothing and still pass.
    ASSERT_FALSE(placed.empty());
    for (const auto &[idx, pos] : placed)
        EXPECT_EQ(pos, QPoint(14 + (idx % 5) * (108 + 14), 14 + (idx / 5) * kPitch)) << idx;
    EXPECT_GE(grid_height, kEntries / 5 * kPitch) << "the grid had the folder's height when the cards were placed";
    // The layout requests the fill left behind come round.
    QCoreApplication::processEvents();
    // The events just processed may have posted new layout requests; these are delivered by hand,
    // so that a late move would happen before the count is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(moves.count, 0) << "no card moved after the fill";
    EXPECT_EQ(window.grid_container()->height(), 14 + kEntries / 5 * kPitch - 14 + 14) << "the whole folder's height";
}

// A card that shows another entry after a scroll acts for that entry only.
TEST_F(FolderWindowViews, ACardShownAgainActsForItsNewEntry)
{
    const QStringList paths = link_numbered_files(100, QLatin1Char('g'));
    VirtualFolderWindow &window = open();
    window.switch_view_mode(QStringLiteral("ICONS"), false);
    window.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = window.icons_scroll()->verticalScrollBar();
    // Keeps the pointers of the cards at the top, to tell later whether the card at the bottom is
    // one of them. They are compared and not dereferenced.
    const QList<VirtualFolderItemCard *> first_cards = window.cards();
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    VirtualFolderItemCard *last = window.cards().last();
    ASSERT_EQ(last->target_path(), paths.last());
    // This affects nothing but the wording of a failure. The test holds whether the window used an
    // old card again or made a new one.
    const bool reused = first_cards.contains(last);

    // Opening and removing through it reach its new entry.
    Q_EMIT last->double_clicked(last->target_path());
    // Exactly one entry in the log: a card that kept a connection from its earlier entry would
    // have opened that one too.
    EXPECT_EQ(log, QStringList{QStringLiteral("open:") + paths.last()});
    Q_EMIT last->remove_requested(last->target_path());
    EXPECT_EQ(window.cached_files().size(), 99);
    // The engine is asked as well as the window's cache, to show that the link itself is gone and
    // not just its card.
    for (const core::FileRecord &record : engine->get_files_in_virtual_folder(folder))
        EXPECT_NE(record.original_path, paths.last());
    // The first entry is the kind a card brought down from the top would have stood for before, so
    // it must still be linked.
    EXPECT_EQ(engine->get_files_in_virtual_folder(folder).first().original_path, paths.first())
        << (reused ? "a reused card" : "a new card") << " touched no entry it showed before";
}

TEST_F(FolderWindowViews, SelectAllOnAnEmptyFolderChangesNothing)
{
    VirtualFolderWindow &window = open();
    window._select_all();
    // Select All finds nothing to select, so the button must not light up and the status line must
    // not gain a "(0 selected)".
    EXPECT_FALSE(window.btn_remove_selected()->isEnabled());
    EXPECT_EQ(window.status_label()->text(),
              QStringLiteral("0 item(s) in this virtual folder. Original files remain in their disk locations."));
}

// The count in the status line grows as the entries come in; the window
// keeps the size it was shown at, and the line shows its whole text where
// it has room and is cut short only where it has not.
TEST_F(FolderWindowViews, TheWindowKeepsItsSizeWhenTheCountGrows)
{
    struct Row
    {
        const char *name;
        bool at_minimum;
        bool whole_text;
    };
    // 860 pixels have room for the line with 2000 entries. At the minimum width the line of the
    // empty folder still fits, and the longer count no longer does.
    const Row rows[] = {
        {"own size", false, true},
        {"narrowest", true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each case gets a folder of its own. The first one ends with 2000 links, and the second
        // also has to start from an empty folder for its count to grow.
        folder = *engine->create_virtual_folder(workspace, QString::fromLatin1(row.name)).id;
        VirtualFolderWindow &window = open();
        window.resize(row.at_minimum ? QSize(window.minimumSizeHint().width(), 580) : QSize(860, 580));
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Read once the window is exposed, since the window system may change the size that was
        // asked for.
        const QSize shown = window.size();
        const auto *status = dynamic_cast<const ui::StatusLineLabel *>(window.status_label());
        ASSERT_NE(status, nullptr);
        EXPECT_TRUE(status->shows_whole_text()) << "the empty folder's line fits either width";

        // Web links need no files on disk, which keeps 2000 entries cheap to set up.
        for (int index = 0; index < 2000; ++index)
            engine->link_url_to_virtual_folder(folder, QStringLiteral("https://site.example.com/page%1").arg(index));
        // The spy exists before the reload starts, so the signal cannot be emitted unnoticed.
        QSignalSpy loaded(&window, &VirtualFolderWindow::loaded);
        window.reload_in_background();
        ASSERT_TRUE(loaded.wait());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();

        EXPECT_EQ(window.status_label()->text(),
                  QStringLiteral("2000 item(s) in this virtual folder. Original files remain in their disk locations."));
        EXPECT_EQ(window.size(), shown);
        // The reason the size holds: a top-level window grows when its layout's minimum exceeds
        // its width, so the longer text must not raise that minimum.
        EXPECT_LE(window.minimumSizeHint().width(), shown.width());
        EXPECT_EQ(status->shows_whole_text(), row.whole_text);
        window.close();
    }
}

// A window that opens on its icons makes its tables only when their pages
// first show; the view stack asks the window for the same room before and
// after, and a table made late is set up as one made at opening.
TEST_F(FolderWindowViews, TablesMadeWhenTheirPagesShowAreThoseMadeAtOpening)
{
    // The room asked for by the stack and by the window, taken as one value so that the state
    // before and after making the tables can be compared in one step.
    struct Hints
    {
        QSize stack_minimum;
        QSize stack_hint;
        QSize window_minimum;
        bool operator==(const Hints &) const = default;
    };
    const auto hints_of = [](const VirtualFolderWindow &window) {
        return Hints{window.view_stack()->minimumSizeHint(), window.view_stack()->sizeHint(),
                     window.minimumSizeHint()};
    };
    // Everything about a table that the window sets up, gathered into one value so that a table
    // made early and one made late can be compared whole.
    struct Setup
    {
        QStringList headers;
        QList<QHeaderView::ResizeMode> modes;
        bool sorting = false;
        QAbstractItemView::SelectionMode selection = QAbstractItemView::NoSelection;
        QAbstractItemView::SelectionBehavior rows = QAbstractItemView::SelectItems;
        QAbstractItemView::EditTriggers edits;
        Qt::ContextMenuPolicy menu = Qt::DefaultContextMenu;
        QList<bool> delegated;
        QString sheet;
        bool operator==(const Setup &) const = default;
    };
    const auto setup_of = [](const QTableWidget *table) {
        Setup setup;
        for (int column = 0; column < table->columnCount(); ++column) {
            setup.headers << table->horizontalHeaderItem(column)->text();
            setup.modes << table->horizontalHeader()->sectionResizeMode(column);
            // Records only whether a column has a delegate. The delegates are separate objects in
            // each table, so their pointers would differ even in equal setups.
            setup.delegated << (table->itemDelegateForColumn(column) != nullptr);
        }
        setup.sorting = table->isSortingEnabled();
        setup.selection = table->selectionMode();
        setup.rows = table->selectionBehavior();
        setup.edits = table->editTriggers();
        setup.menu = table->contextMenuPolicy();
        // The rounded-corner rules name the table by a name of its own.
        setup.sheet = table->styleSheet();
        // The table's own name is swapped for a placeholder so that two sheets can be compared.
        // The check for an empty name matters: replacing an empty string would insert the
        // placeholder between all characters.
        if (!table->objectName().isEmpty())
            setup.sheet.replace(table->objectName(), QStringLiteral("<table>"));
        return setup;
    };
    link(file(QStringLiteral("a.txt")));
    link(file(QStringLiteral("b.txt"), QByteArray(300, 'x')));

    db->set_setting(QStringLiteral("vf_view_mode"), QStringLiteral("DETAILS"));
    // The reference window, opened with a table on its first page; the window opened on its icons
    // is measured against it.
    VirtualFolderWindow &early = open();
    const Hints early_hints = hints_of(early);
    const QSize table_hint = early.details_table()->sizeHint();
    early.switch_view_mode(QStringLiteral("LIST"), false);
    const Setup early_list = setup_of(early.list_table());
    early.switch_view_mode(QStringLiteral("DETAILS"), false);
    const Setup early_details = setup_of(early.details_table());

    db->set_setting(QStringLiteral("vf_view_mode"), QStringLiteral("ICONS"));
    VirtualFolderWindow &late = open();
    // Searches the children and does not ask the window for a table, so that the question itself
    // cannot cause one to be made.
    EXPECT_TRUE(late.findChildren<QTableWidget *>().isEmpty()) << "the icon page makes no table";
    EXPECT_EQ(late.view_stack()->count(), 3);
    const Hints late_hints = hints_of(late);
    EXPECT_EQ(late_hints.stack_minimum, early_hints.stack_minimum);
    EXPECT_EQ(late_hints.window_minimum, early_hints.window_minimum);
    for (const int page : {1, 2})
        EXPECT_EQ(late.view_stack()->widget(page)->sizeHint(), table_hint) << "the page's stand-in asks as a table";
    late.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&late));
    late.switch_view_mode(QStringLiteral("LIST"), false);
    EXPECT_EQ(late.view_stack()->currentWidget(), late.list_table());
    EXPECT_EQ(late.findChildren<QTableWidget *>().size(), 1) << "only the shown page's table";
    EXPECT_EQ(setup_of(late.list_table()), early_list);
    EXPECT_EQ(late.list_table()->rowCount(), 2);
    late.switch_view_mode(QStringLiteral("DETAILS"), false);
    EXPECT_EQ(late.view_stack()->currentWidget(), late.details_table());
    EXPECT_EQ(setup_of(late.details_table()), early_details);
    EXPECT_EQ(late.details_table()->rowCount(), 2);
    // Neither the minimum nor the preferred size may change when the tables come in, otherwise a
    // window already on screen could be resized by a change of view.
    EXPECT_EQ(hints_of(late), late_hints);
    EXPECT_EQ(late.view_stack()->count(), 3);
}

// Tab moves from the icon page to the list, the details and then the
// footer, however late the tables were made and in whichever order.
TEST_F(FolderWindowViews, TablesMadeLateTakeTheirPlaceInTheTabOrder)
{
    struct Row
    {
        const char *opened_on;
        const char *shown_next;
    };
    // The pairs cover both tables made late in either order, and each table made after the other
    // was there from the start.
    const Row rows[] = {{"ICONS", "LIST"}, {"ICONS", "DETAILS"}, {"DETAILS", "LIST"}, {"LIST", "DETAILS"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.opened_on) + " then " + row.shown_next);
        db->set_setting(QStringLiteral("vf_view_mode"), QString::fromLatin1(row.opened_on));
        VirtualFolderWindow &window = open();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.switch_view_mode(QString::fromLatin1(row.shown_next), false);
        window.switch_view_mode(QString::fromLatin1(row.opened_on), false);
        QWidget *list = window.list_table();
        // After ICONS and then LIST, the details page has not been shown, so this call is where
        // its table is asked for first; its place in the order must be right in that case too.
        QWidget *details = window.details_table();
        // The widgets Tab stops at, in order, from the icon page to the
        // first footer button.
        QList<QWidget *> stops;
        bool inside = false;
        // The focus chain is a ring through all widgets of the window, so walking it from the
        // window comes back to the window and the loop ends even if a widget looked for is absent.
        // Hidden pages are part of the chain, so all three views can be checked at once.
        for (QWidget *w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
            inside = inside || w == window.icons_scroll();
            // Skips everything before the icon page, and parts such as viewports and headers that
            // do not take focus by Tab.
            if (!inside || !(w->focusPolicy() & Qt::TabFocus))
                continue;
            if (w == window.btn_select_all())
                break;
            stops << w;
        }
        // A table that was appended to the end of the chain when it was made would come after the
        // footer's buttons, and so be absent from the stops collected.
        const QList<QWidget *> expected{window.icons_scroll(), list, details};
        EXPECT_EQ(stops, expected);
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
