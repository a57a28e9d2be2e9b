// The folder window's checks of its entries' targets, made on a worker: a
// target whose look blocks (held here by a check of the test's own) never
// holds the window, whatever it does meanwhile; the answers show in every
// view once they come; and each load looks again, so a target that went
// or came back shows so.

#include "support/doubles/entry_check_hold.h"
#include "support/event_wait.h"
#include "support/worlds/folder_window_world.h"
#include "ui/dialogs/folder_window/folder_entry_checker.h"
#include "ui/dialogs/folder_window/folder_item_card.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>

#include <ostream>
#include <string>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::EntryCheck;
using ui::dialogs::FolderEntryChecker;
using ui::dialogs::VirtualFolderWindow;

// The exact text a Type cell shows for a target that is gone; ChangeRow spells the same text as a
// narrow literal, so a change here must be made there too.
const QString kMissing = QStringLiteral("\u26A0 Missing");

class FolderWindowChecks : public FolderWindowWorld
{
protected:
    // The Type cells of a table by entry name.
    static QHash<QString, QString> types_of(const QTableWidget *table)
    {
        // Keyed by name, so two rows of one name would leave just the later one. Both cells of a
        // row must exist, since item() gives null for an unset cell.
        QHash<QString, QString> types;
        for (int row = 0; row < table->rowCount(); ++row)
            types.insert(table->item(row, 0)->text(), table->item(row, 1)->text());
        return types;
    }

    // Gives null when no card bears the name, so callers assert on the result before they read
    // from it.
    static const VirtualFolderItemCard *card_named(const VirtualFolderWindow &window, const QString &name)
    {
        for (const VirtualFolderItemCard *card : window.cards()) {
            if (card->name() == name)
                return card;
        }
        return nullptr;
    }
};

struct ModeRow
{
    const char *name;
    const char *mode;
};

// GoogleTest finds this by argument lookup and prints the row's name in failures, rather than the
// raw bytes of its pointers.
void PrintTo(const ModeRow &row, std::ostream *os)
{
    *os << row.name;
}

class HeldCheck : public FolderWindowChecks, public ::testing::WithParamInterface<ModeRow>
{
};

TEST_P(HeldCheck, AHeldTargetHoldsNoneOfTheWindowsActions)
{
    // Stored before the window is built, so that it is already there for the window to open with.
    db->set_setting(QStringLiteral("vf_view_mode"), QString::fromLatin1(GetParam().mode));
    link(file(QStringLiteral("slow.txt")));
    link_missing(QStringLiteral("gone.txt"));
    // The number is padded to three digits, so index 7 gives f007.txt and the names run from
    // f000.txt to f299.txt. With slow.txt and gone.txt that makes 302 entries.
    for (int index = 0; index < 300; ++index)
        link(file(QStringLiteral("f%1.txt").arg(index, 3, 10, QLatin1Char('0'))));
    // Set up before the window, so the check can't pass slow.txt unheld; declared before it too,
    // so on leaving the test the window is destroyed first.
    EntryCheckHold hold(QStringLiteral("slow.txt"));
    auto window = std::make_unique<VirtualFolderWindow>(db, folder, QStringLiteral("Reading"), nullptr,
                                                        std::make_unique<RecordingPlatform>(&log));
    QSignalSpy loaded(window.get(), &VirtualFolderWindow::loaded);
    window->show();
    // wait() counts only signals that arrive while it runs, so the load has to finish from the
    // event loop, not inside show().
    ASSERT_TRUE(loaded.wait()) << "the entries show while their check is held";
    ASSERT_TRUE(run_events_until([&] { return hold.reached(); }));
    EXPECT_TRUE(window->checks_pending());

    // The loop turns, and every action of the window runs, while held.
    int turns = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    // A zero interval fires once per turn of the event loop, so five ticks prove the loop is
    // running and not blocked behind the check.
    ticker.start(0);
    EXPECT_TRUE(run_events_until([&] { return turns >= 5; }));
    for (const char *mode : {"ICONS", "LIST", "DETAILS"})
        window->switch_view_mode(QString::fromLatin1(mode), false);
    window->_select_all();
    EXPECT_EQ(window->get_selected_file_ids().size(), 302);
    // A second load, begun while the first one's check is still held.
    window->load_folder_items();
    // The loop above ended on DETAILS; the card lookups below follow a switch to ICONS, whichever
    // mode the row started in.
    window->switch_view_mode(QStringLiteral("ICONS"), false);
    EXPECT_FALSE(hold.ended()) << "nothing waited for the held check";

    // Not looked at yet: as their texts tell, and not missing.
    const QHash<QString, QString> waiting = types_of(window->details_table());
    EXPECT_EQ(waiting.value(QStringLiteral("slow.txt")), QStringLiteral("Text Document"));
    EXPECT_EQ(waiting.value(QStringLiteral("gone.txt")), QStringLiteral("Text Document"));
    ASSERT_NE(card_named(*window, QStringLiteral("gone.txt")), nullptr);
    EXPECT_FALSE(card_named(*window, QStringLiteral("gone.txt"))->is_missing());

    // Connected while the worker is still held, so the signal that brings these answers can't come
    // before the spy is listening.
    QSignalSpy checked(window.get(), &VirtualFolderWindow::entries_checked);
    hold.release();
    ASSERT_TRUE(checked.wait(10000));
    // Both tables are read whatever view is current, so the answers must reach the hidden views as
    // well.
    for (const QTableWidget *table : {window->list_table(), window->details_table()}) {
        const QHash<QString, QString> types = types_of(table);
        EXPECT_EQ(types.value(QStringLiteral("gone.txt")), kMissing);
        EXPECT_EQ(types.value(QStringLiteral("slow.txt")), QStringLiteral("Text Document"));
        EXPECT_EQ(types.value(QStringLiteral("f150.txt")), QStringLiteral("Text Document"));
    }
    EXPECT_TRUE(card_named(*window, QStringLiteral("gone.txt"))->is_missing());
    // Two loads ran, so a load that added rows without clearing the old ones would show 604 here.
    EXPECT_EQ(window->details_table()->rowCount(), 302);
}

// Closed and gone while a check is held: neither waits for it.
TEST_P(HeldCheck, AWindowClosesWhileItsCheckIsHeld)
{
    db->set_setting(QStringLiteral("vf_view_mode"), QString::fromLatin1(GetParam().mode));
    link(file(QStringLiteral("slow.txt")));
    EntryCheckHold hold(QStringLiteral("slow.txt"));
    auto window = std::make_unique<VirtualFolderWindow>(db, folder, QStringLiteral("Reading"), nullptr,
                                                        std::make_unique<RecordingPlatform>(&log));
    window->show();
    ASSERT_TRUE(run_events_until([&] { return hold.reached(); }));
    QSignalSpy checked(window.get(), &VirtualFolderWindow::entries_checked);
    window->reject();
    window.reset();
    // Still held after both the close and the destructor, so neither of them sat waiting for the
    // worker.
    EXPECT_FALSE(hold.ended());
    hold.release();
    // The release must come first, or this would wait on a worker that is still held. The wait is
    // static because no window is left to ask; the events processed next give any queued answer
    // its chance to arrive wrongly.
    ASSERT_TRUE(FolderEntryChecker::wait_for_workers(30000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(checked.isEmpty()) << "nothing reaches a window that went";
}

INSTANTIATE_TEST_SUITE_P(Pages, HeldCheck,
                         ::testing::Values(ModeRow{"icons", "ICONS"}, ModeRow{"list", "LIST"},
                                           ModeRow{"details", "DETAILS"}),
                         [](const auto &info) { return std::string(info.param.name); });

// A load shows each entry's last answer at once, and its new one once the
// worker looked again.
struct ChangeRow
{
    const char *name;
    bool missing_before;
    bool missing_after;
    // Holds UTF-8 because of the warning sign, so it is read with fromUtf8, not fromLatin1.
    const char *type_after;
};

void PrintTo(const ChangeRow &row, std::ostream *os)
{
    *os << row.name;
}

class ChangedTarget : public FolderWindowChecks, public ::testing::WithParamInterface<ChangeRow>
{
};

TEST_P(ChangedTarget, EachLoadLooksAgain)
{
    const ChangeRow &row = GetParam();
    const QString path = dir + QStringLiteral("/target.txt");
    // The file is made and linked before it may be removed, so the entry stays in the folder even
    // when its target doesn't exist.
    link(file(QStringLiteral("target.txt")));
    if (row.missing_before)
        QFile::remove(path);
    VirtualFolderWindow &window = open();
    window.switch_view_mode(QStringLiteral("ICONS"), false);
    window.show();
    ASSERT_EQ(window.cards().size(), 1);
    // Read without any wait, so this relies on open() returning with the first answers already in.
    EXPECT_EQ(window.cards().first()->is_missing(), row.missing_before);

    if (row.missing_after)
        QFile::remove(path);
    else
        file(QStringLiteral("target.txt"));
    // For goes_missing the file is gone by now, yet the card still reads as present and the cell
    // as "Text Document"; only after wait_for_checks do they turn to missing.
    window.load_folder_items();
    EXPECT_EQ(window.cards().first()->is_missing(), row.missing_before) << "the last answer, until the new one";
    EXPECT_EQ(types_of(window.details_table()).value(QStringLiteral("target.txt")),
              row.missing_before ? kMissing : QStringLiteral("Text Document"));

    wait_for_checks(window);
    EXPECT_EQ(window.cards().first()->is_missing(), row.missing_after);
    for (const QTableWidget *table : {window.list_table(), window.details_table()}) {
        EXPECT_EQ(types_of(table).value(QStringLiteral("target.txt")), QString::fromUtf8(row.type_after));
        // An item with no foreground set returns an invalid QVariant. For comes_back this means
        // the colour must be cleared again, not merely left unset.
        const QVariant colour = table->item(0, 1)->data(Qt::ForegroundRole);
        EXPECT_EQ(colour.isValid(), row.missing_after) << "coloured only while missing";
        if (row.missing_after) {
            EXPECT_EQ(colour.value<QBrush>().color(), QColor(QStringLiteral("#FBBF24")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedTarget,
                         ::testing::Values(ChangeRow{"goes_missing", false, true, "\u26A0 Missing"},
                                           ChangeRow{"comes_back", true, false, "Text Document"},
                                           ChangeRow{"stays", false, false, "Text Document"}),
                         [](const auto &info) { return std::string(info.param.name); });

// What the views show before an entry's first answer: its texts alone, so
// a stored folder reads as one and a web address as a shortcut.
TEST_F(FolderWindowChecks, AnEntryNotLookedAtYetShowsWhatItsTextsTell)
{
    // The paths needn't exist on disk, as the answer comes from the record alone. An empty
    // extension gives plain "File", and one without a type name of its own is upper-cased, so xyz
    // gives "XYZ File".
    const struct
    {
        const char *extension;
        const char *path;
        const char *type;
    } rows[] = {
        {"folder", "/a/Projects", "Folder"},
        {"txt", "/a/notes.txt", "Text Document"},
        {"url", "https://example.com/", "Website Shortcut"},
        {"", "/a/README", "File"},
        {"xyz", "/a/b.xyz", "XYZ File"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path);
        core::FileRecord record;
        record.original_path = QString::fromLatin1(row.path);
        record.extension = QString::fromLatin1(row.extension);
        const EntryCheck check = ui::dialogs::unchecked_entry(record);
        // Not looked at yet must never read as missing, or each new entry would flash the warning
        // until its check came.
        EXPECT_FALSE(check.missing);
        EXPECT_EQ(check.type_text, QString::fromLatin1(row.type));
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
