// The search-and-add dialog over a real database and a home of its own:
// the keys that tell what is present, the search of the index and the home
// folders on the dialog's worker, the table it fills, and the four ways of
// adding with their outcomes.

#include "core/storage/database.h"
#include "core/index/file_index.h"
#include "core/index/search_add_query.h"
#include "core/storage/sqlite.h"
#include "platform/icon_sources.h"
#include "support/event_wait.h"
#include "support/prompts/prompt_script.h"
#include "support/test_env.h"
#include "ui/dialogs/index/search_add_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableWidget>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::PromptAnswer;
using ui::PromptKind;
using ui::dialogs::SearchAndAddDialog;
using ui::dialogs::SearchResult;

// Gives each test a database and four home folders inside one temporary folder. Tests put entries
// on disk with file() and folder(), or into the index alone with index(), then open a dialog and
// read its table through the static helpers. Searches finish later on a worker, so they go through
// search(), which waits for the rows.
class SearchAdd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = test::makeTempDir(QStringLiteral("search_add"));
        m_db = std::make_shared<core::DatabaseManager>(m_dir + QStringLiteral("/kestrune.db"));
        for (const char *folder : {"Desktop", "Documents", "Downloads", "Pictures"})
            ASSERT_TRUE(QDir().mkpath(home(QString::fromLatin1(folder))));
    }

    QString home(const QString &relative) const { return m_dir + QStringLiteral("/home/") + relative; }

    QStringList folders() const
    {
        return {home(QStringLiteral("Desktop")), home(QStringLiteral("Documents")), home(QStringLiteral("Downloads")),
                home(QStringLiteral("Pictures"))};
    }

    // Returns the full path, ready to be compared or passed as a known target. It checks with
    // EXPECT because the ASSERT macros return without a value and so do not compile in a function
    // that returns one.
    QString file(const QString &relative)
    {
        EXPECT_TRUE(test::writeFile(home(relative), "x"));
        return home(relative);
    }

    QString folder(const QString &relative)
    {
        EXPECT_TRUE(QDir().mkpath(home(relative)));
        return home(relative);
    }

    // Writes the record straight into the table, so the path need not exist on disk. Name and
    // extension are passed separately and nothing is derived from the path, which lets a test
    // store combinations no scan would produce.
    void index(const QString &path, const QString &filename, const QString &extension,
               const QString &status = QStringLiteral("ACTIVE"))
    {
        m_db->transaction([&](core::Connection &conn) {
            return conn.execute(QStringLiteral("INSERT INTO indexed_files (original_path, filename, extension, "
                                               "size_bytes, mtime, ctime, status) VALUES (?, ?, ?, 0, 0, 0, ?)"),
                                {path, filename, extension, status});
        });
    }

    std::unique_ptr<SearchAndAddDialog> open(const QSet<QString> &targets = {}, const QSet<QString> &names = {})
    {
        auto dialog = std::make_unique<SearchAndAddDialog>(m_db, nullptr, targets, names);
        // The folders are replaced before the first search, so the search reads the test's folders
        // and not the home of whoever runs it. Waiting for the blank search here also means that
        // spies attached by the caller do not count it.
        dialog->set_home_folders(folders());
        search(*dialog, QString());
        return dialog;
    }

    // Runs one search and waits for its rows.
    static void search(SearchAndAddDialog &dialog, const QString &query)
    {
        // The spy must exist before the search starts, or a quick result could be missed. wait()
        // runs the event loop, through which the worker's result reaches the dialog. A failed
        // ASSERT leaves this helper only, so the calling test carries on with the old rows.
        QSignalSpy finished(&dialog, &SearchAndAddDialog::search_finished);
        dialog._perform_search(query);
        ASSERT_TRUE(finished.wait(10000)) << "no rows for " << query.toStdString();
    }

    // (name, kind, path) of every row, as its Name cell carries it.
    static QList<QStringList> rows(const SearchAndAddDialog &dialog)
    {
        QList<QStringList> out;
        // The hidden list on the Name cell has the order name, kind, path. SearchResult puts the
        // path before the kind, so the index used for one does not fit the other.
        for (int row = 0; row < dialog.table()->rowCount(); ++row)
            out << dialog.table()->item(row, 0)->data(Qt::UserRole).toStringList();
        return out;
    }

    static QStringList names(const SearchAndAddDialog &dialog)
    {
        QStringList out;
        for (const QStringList &row : rows(dialog))
            out << row.value(0);
        return out;
    }

    static QString status(const SearchAndAddDialog &dialog, int row) { return dialog.table()->item(row, 2)->text(); }

    // Waits until the known targets' resolved forms are in.
    static void wait_resolved(SearchAndAddDialog &dialog)
    {
        // The signal is not sent again once the targets are in, so the wait is skipped when they
        // already are. The spy comes before that question so that a signal arriving in between is
        // still caught.
        QSignalSpy resolved(&dialog, &SearchAndAddDialog::known_targets_resolved);
        ASSERT_TRUE(dialog.targets_resolved() || resolved.wait(10000));
    }

    QString m_dir;
    std::shared_ptr<core::DatabaseManager> m_db;
};

// ---- what counts as present ------------------------------------------------------

struct PresentRow
{
    // Becomes the end of the test's name, so it may hold letters, digits and underscores but no
    // blanks.
    const char *name;
    const char *item_name;
    const char *item_path; // "@" stands for the test's folder
    bool present;
};

// GoogleTest finds this by argument lookup and prints the row's name; without it a failure would
// show the struct as raw bytes.
void PrintTo(const PresentRow &row, std::ostream *os)
{
    *os << row.name;
}

class PresentKey : public SearchAdd, public ::testing::WithParamInterface<PresentRow>
{
};

TEST_P(PresentKey, FollowsTheKnownTargetsAndNames)
{
    const PresentRow &row = GetParam();
    ASSERT_TRUE(test::writeFile(m_dir + QStringLiteral("/real.txt"), "x"));
    // Two pairs of file and link cover both directions. For the first pair the link is the known
    // one and the file is asked for; for the second the file is known and the link is asked for.
    ASSERT_TRUE(QFile::link(m_dir + QStringLiteral("/real.txt"), m_dir + QStringLiteral("/link.txt")));
    ASSERT_TRUE(test::writeFile(m_dir + QStringLiteral("/other.txt"), "x"));
    ASSERT_TRUE(QFile::link(m_dir + QStringLiteral("/other.txt"), m_dir + QStringLiteral("/other-link.txt")));
    // Known: a target written through a link, one as its resolved place,
    // one with blanks and capitals, a web address, and empty texts.
    SearchAndAddDialog dialog(nullptr, nullptr,
                              {m_dir + QStringLiteral("/link.txt"), m_dir + QStringLiteral("/other.txt"),
                               QStringLiteral("  /Data/Report.TXT "), QStringLiteral("https://example.org"), QString()},
                              {QStringLiteral(" Budget "), QString()});
    // Links are resolved in the background. Asked too early, real.txt would look new, because
    // until then its target is known only as link.txt.
    wait_resolved(dialog);
    QString path = QString::fromUtf8(row.item_path);
    path.replace(QLatin1Char('@'), m_dir);
    EXPECT_EQ(dialog._is_item_added(QString::fromUtf8(row.item_name), path), row.present);
}

// Paths are compared without outer blanks and without regard to case: "  /Data/Report.TXT " and "
// /data/report.txt  " both come down to /data/report.txt. A matching name is enough by itself, so
// BUDGET counts as present at a path nobody knows. Empty texts among the known ones must not make
// an empty item present.
INSTANTIATE_TEST_SUITE_P(
    Rows, PresentKey,
    ::testing::Values(PresentRow{"path_in_other_case_and_blanks", "r", " /data/report.txt  ", true},
                      PresentRow{"resolved_place_of_a_known_link", "r", "@/real.txt", true},
                      PresentRow{"link_to_a_known_resolved_place", "r", "@/other-link.txt", true},
                      PresentRow{"name_in_other_case_and_blanks", "  BUDGET", "/elsewhere/b.xlsx", true},
                      PresentRow{"web_address_keyed_like_a_path", "x", "HTTPS://EXAMPLE.ORG", true},
                      PresentRow{"empty_texts_add_nothing", "", "", false},
                      PresentRow{"unknown", "notes", "/elsewhere/notes.txt", false}),
    [](const auto &info) { return std::string(info.param.name); });

// A known target whose resolution hangs (a stalled disk): the dialog opens
// at once, searches and adds meanwhile, and marks the rows the target names
// another way once its resolution comes in.
TEST_F(SearchAdd, AHangingResolutionHoldsNeitherTheOpeningNorTheSearch)
{
    const QString real = file(QStringLiteral("Desktop/real.txt"));
    const QString link = m_dir + QStringLiteral("/real-link.txt");
    ASSERT_TRUE(QFile::link(real, link));
    std::mutex lock;
    std::condition_variable wake;
    bool held = false;
    bool released = false;
    // The resolver is shared by all dialogs, so it is set before this one opens. It stops for the
    // one link and lets the other targets through. The wait ends after 30 seconds at the latest,
    // so a failing test cannot hang for good, and it gives up the lock meanwhile so that the test
    // can read held and set released.
    SearchAndAddDialog::set_target_resolver([&](const QString &target) {
        if (target == link) {
            std::unique_lock hold(lock);
            held = true;
            wake.wait_for(hold, std::chrono::seconds(30), [&] { return released; });
        }
        return core::search_add_resolved_key(target);
    });
    // May run twice, once in the test and once from the guard below. The second call changes
    // nothing, since released simply stays true.
    const auto release = [&] {
        const std::lock_guard hold(lock);
        released = true;
        wake.notify_all();
    };
    // Released before the dialog goes, which joins its worker.
    std::unique_ptr<SearchAndAddDialog> dialog;
    // The guard is declared after the dialog and is therefore destroyed before it, also when an
    // ASSERT leaves the test early. Otherwise the dialog would wait in its destructor for a worker
    // that nobody wakes. Clearing the resolver also drops a lambda that refers to locals of this
    // test.
    const auto restore = qScopeGuard([&] {
        release();
        SearchAndAddDialog::set_target_resolver({});
    });
    // One link hangs among 500 ordinary targets, so the opening is tried with a long list still to
    // be resolved and not just with a single entry.
    QSet<QString> targets{link};
    for (int i = 0; i < 500; ++i)
        targets.insert(m_dir + QStringLiteral("/elsewhere/t%1.txt").arg(i));

    dialog = open(targets);
    // Opening the dialog does not prove that the worker has reached the link. Only once held is
    // set do the checks below really run during the hang.
    ASSERT_TRUE(test::run_events_until([&] {
        const std::lock_guard hold(lock);
        return held;
    }));
    EXPECT_FALSE(dialog->targets_resolved());
    search(*dialog, QStringLiteral("real"));
    // indexOf gives -1 for a name that is not listed, and the next check keeps that from being
    // used as a row.
    const int row = int(names(*dialog).indexOf(QStringLiteral("real.txt")));
    ASSERT_GE(row, 0);
    EXPECT_EQ(status(*dialog, row), QStringLiteral("Available")) << "known only by the link so far";
    EXPECT_EQ(dialog->add_results({{QStringLiteral("New"), m_dir + QStringLiteral("/new.txt"), QStringLiteral("FILE")}}),
              1);

    // The spy is attached while the link is still held, so the signal cannot come before anyone
    // listens.
    QSignalSpy resolved(dialog.get(), &SearchAndAddDialog::known_targets_resolved);
    release();
    ASSERT_TRUE(resolved.wait(10000));
    EXPECT_TRUE(dialog->targets_resolved());
    // No search has run since the row was found, so its number still holds: the status was changed
    // in place when the resolved form came in.
    EXPECT_EQ(status(*dialog, row), QStringLiteral("Added \u2713"));
    // The name x is not known, so the answer rests on the path alone, which matches through the
    // link's resolved form.
    EXPECT_TRUE(dialog->_is_item_added(QStringLiteral("x"), real));
}

// ---- the search --------------------------------------------------------------------

TEST_F(SearchAdd, ABlankQueryListsIndexRecordsThenTheVisibleFoldersOfDesktopAndDocuments)
{
    // Each entry stands for one rule of the blank query. Index records are listed even when
    // MISSING. From the disk come folders only, so note.txt is left out; names with a leading dot
    // are left out, and so is the folder in Downloads.
    index(QStringLiteral("/idx/a.txt"), QStringLiteral("a.txt"), QStringLiteral("txt"));
    index(QStringLiteral("/idx/gone.txt"), QStringLiteral("gone.txt"), QStringLiteral("txt"), QStringLiteral("MISSING"));
    folder(QStringLiteral("Desktop/Projects"));
    folder(QStringLiteral("Documents/.secret"));
    folder(QStringLiteral("Documents/Tool.app"));
    file(QStringLiteral("Desktop/note.txt"));
    folder(QStringLiteral("Downloads/Later"));
    auto dialog = open();

    // Three blanks are treated like an empty query and not searched for as text.
    search(*dialog, QStringLiteral("   "));

    EXPECT_EQ(names(*dialog), (QStringList{QStringLiteral("a.txt"), QStringLiteral("gone.txt"),
                                           QStringLiteral("Projects"), QStringLiteral("Tool.app")}));
    EXPECT_EQ(rows(*dialog).value(3).value(1), QStringLiteral("FOLDER")) << "a bundle is a folder here";
}

TEST_F(SearchAdd, AQueryListsActiveIndexMatchesThenEveryMatchingHomeEntry)
{
    // The names come in pairs that differ where SQL's LIKE has its wildcards. An unescaped 50%
    // would also find "Report 500.txt", and an unescaped t_a would also find "reportXa.txt".
    index(QStringLiteral("/idx/Report 50%.txt"), QStringLiteral("Report 50%.txt"), QStringLiteral("txt"));
    index(QStringLiteral("/idx/Report 500.txt"), QStringLiteral("Report 500.txt"), QStringLiteral("txt"));
    index(QStringLiteral("/idx/report_a.txt"), QStringLiteral("report_a.txt"), QStringLiteral("txt"));
    index(QStringLiteral("/idx/reportXa.txt"), QStringLiteral("reportXa.txt"), QStringLiteral("txt"));
    index(QStringLiteral("/idx/report gone.txt"), QStringLiteral("report gone.txt"), QStringLiteral("txt"),
          QStringLiteral("MISSING"));
    const QString picture = file(QStringLiteral("Pictures/report.png"));
    // The index holds the same picture with its path in capitals and under another name. The disk
    // entry must be recognised as the same path regardless of case, and the record from the index
    // is the one that stays.
    index(picture.toUpper(), QStringLiteral("Indexed report picture"), QStringLiteral("png"));
    file(QStringLiteral("Desktop/.report-hidden"));
    file(QStringLiteral("Downloads/quarterly report.pdf"));
    file(QStringLiteral("Documents/unrelated.txt"));
    auto dialog = open();

    search(*dialog, QStringLiteral(" 50% "));
    EXPECT_EQ(names(*dialog), QStringList{QStringLiteral("Report 50%.txt")}) << "% matches itself";
    search(*dialog, QStringLiteral("t_a"));
    EXPECT_EQ(names(*dialog), QStringList{QStringLiteral("report_a.txt")}) << "_ matches itself";

    search(*dialog, QStringLiteral("REPORT"));
    const QStringList listed = names(*dialog);
    EXPECT_FALSE(listed.contains(QStringLiteral("report gone.txt"))) << "missing records are hidden";
    EXPECT_TRUE(listed.contains(QStringLiteral(".report-hidden"))) << "hidden entries count with a query";
    EXPECT_TRUE(listed.contains(QStringLiteral("quarterly report.pdf"))) << "capitals find lower case";
    EXPECT_TRUE(listed.contains(QStringLiteral("Indexed report picture")));
    EXPECT_FALSE(listed.contains(QStringLiteral("report.png"))) << "listed once, as the index has it";
    EXPECT_FALSE(listed.contains(QStringLiteral("unrelated.txt")));
    EXPECT_LT(listed.indexOf(QStringLiteral("reportXa.txt")), listed.indexOf(QStringLiteral(".report-hidden")))
        << "index records first";
}

TEST_F(SearchAdd, ALinkOnTheDesktopToAFolderInDocumentsIsListedOnceUnderItsOwnName)
{
    const QString target = folder(QStringLiteral("Documents/plans"));
    // The folder can be reached twice, through the link on the Desktop and directly in Documents.
    // Both resolve to one place, so one row is kept, with the link's name because the Desktop is
    // read first.
    ASSERT_TRUE(QFile::link(target, home(QStringLiteral("Desktop/plans link"))));
    auto dialog = open();
    search(*dialog, QStringLiteral("plans"));
    ASSERT_EQ(rows(*dialog).size(), 1);
    // The expected path is made canonical because the temporary folder may itself lie behind a
    // link, as it does on macOS.
    EXPECT_EQ(rows(*dialog)[0],
              (QStringList{QStringLiteral("plans link"), QStringLiteral("FOLDER"), QDir(target).canonicalPath()}));
    EXPECT_EQ(dialog->table()->item(0, 3)->text(), QDir(target).canonicalPath());
}

TEST_F(SearchAdd, AnUnreadablePicturesFolderDoesNotHideTheOtherMatches)
{
    file(QStringLiteral("Desktop/memo one.txt"));
    file(QStringLiteral("Documents/memo two.txt"));
    file(QStringLiteral("Downloads/memo three.txt"));
    file(QStringLiteral("Pictures/memo four.png"));
    // Takes all rights from the folder so that listing it fails. The checks leave out memo
    // four.png, since a root user can read the folder even so.
    QFile::setPermissions(home(QStringLiteral("Pictures")), QFileDevice::Permissions());
    auto dialog = open();
    search(*dialog, QStringLiteral("memo"));
    // The rights are given back before the checks, so the folder is not left locked when one of
    // them fails.
    QFile::setPermissions(home(QStringLiteral("Pictures")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                | QFileDevice::ExeOwner);
    const QStringList listed = names(*dialog);
    for (const char *name : {"memo one.txt", "memo two.txt", "memo three.txt"})
        EXPECT_TRUE(listed.contains(QString::fromLatin1(name))) << name;
}

struct KindRow
{
    const char *name;
    const char *path;
    const char *extension;
    const char *kind;
};

void PrintTo(const KindRow &row, std::ostream *os)
{
    *os << row.name;
}

class IndexKind : public SearchAdd, public ::testing::WithParamInterface<KindRow>
{
};

TEST_P(IndexKind, ComesFromWhatTheIndexStored)
{
    const KindRow &row = GetParam();
    // None of these paths needs to exist, so the kind can come only from the stored path and
    // extension. The file name is the same for all rows and gives no hint.
    index(QString::fromUtf8(row.path), QStringLiteral("kindprobe"), QString::fromUtf8(row.extension));
    auto dialog = open();
    search(*dialog, QStringLiteral("kindprobe"));
    ASSERT_EQ(rows(*dialog).size(), 1);
    EXPECT_EQ(rows(*dialog)[0].value(1), QString::fromUtf8(row.kind));
    EXPECT_EQ(dialog->table()->item(0, 1)->text(), QString::fromUtf8(row.kind));
}

// The extension is compared exactly as stored: "exe" gives APP but "EXE" gives FILE. A link is
// recognised in two ways, by the extension url or by a web address as the path, as in the row
// whose extension is empty.
INSTANTIATE_TEST_SUITE_P(
    Rows, IndexKind,
    ::testing::Values(KindRow{"folder", "/idx/Projects", "folder", "FOLDER"},
                      KindRow{"bundle", "/idx/Tool.app", "app", "APP"},
                      KindRow{"shortcut", "/idx/tool.lnk", "lnk", "APP"},
                      KindRow{"program", "/idx/setup.exe", "exe", "APP"},
                      KindRow{"program_in_capitals_is_a_file", "/idx/SETUP.EXE", "EXE", "FILE"},
                      KindRow{"web_link_kind", "/idx/site", "url", "LINK"},
                      KindRow{"web_target", "https://example.org/page", "", "LINK"},
                      KindRow{"document", "/idx/a.txt", "txt", "FILE"}),
    [](const auto &info) { return std::string(info.param.name); });

// Icons that tell the file types apart by colour, and count how often the
// platform object had to ask for one.
class TypeColourProvider final : public QAbstractFileIconProvider
{
public:
    // The count lives in the test and not in the provider, because the platform side owns the
    // provider and the test has no way to reach it. The counter must outlive the provider.
    explicit TypeColourProvider(int *asked)
        : m_asked(asked)
    {
    }
    // Static, so the test can work out the expected colour of a row by the same rule that painted
    // its icon.
    static QColor colour_of(const QFileInfo &info)
    {
        if (info.isDir())
            return QColor(0xFB, 0xBF, 0x24);
        return info.suffix() == QLatin1String("pdf") ? QColor(0xE1, 0x1D, 0x48) : QColor(0x38, 0xBD, 0xF8);
    }
    // Icons asked for by general type are not counted; the count is for look-ups of a given file.
    QIcon icon(IconType) const override { return solid(Qt::gray); }
    QIcon icon(const QFileInfo &info) const override
    {
        // Adding to the count is allowed in this const method because the pointer stays the same
        // and only the number behind it changes.
        ++*m_asked;
        return solid(colour_of(info));
    }

private:
    static QIcon solid(const QColor &colour)
    {
        QPixmap pixmap(16, 16);
        pixmap.fill(colour);
        return QIcon(pixmap);
    }
    int *m_asked;
};

TEST_F(SearchAdd, RowsOfOneFileTypeShareOneIconLookUp)
{
    int asked = 0;
    // The factory must be in place before a dialog asks for its first icon, and it has to be taken
    // out again before asked goes out of scope, since both the lambda and the provider refer to
    // it.
    platform::set_file_icon_provider_factory([&asked] { return std::make_unique<TypeColourProvider>(&asked); });
    for (int i = 0; i < 5; ++i)
        file(QStringLiteral("Downloads/report %1.txt").arg(i));
    file(QStringLiteral("Documents/report a.pdf"));
    file(QStringLiteral("Documents/report b.pdf"));
    folder(QStringLiteral("Desktop/report folder"));
    {
        // The starting list shows the folder: its type is known from then on.
        const auto dialog = open();
        search(*dialog, QStringLiteral("report"));
        // Five text files, two PDFs and one folder make eight rows of three types.
        ASSERT_EQ(dialog->table()->rowCount(), 8);
        EXPECT_EQ(asked, 3) << "one look-up per type (folder, text, PDF), not one per row";
        for (int row = 0; row < dialog->table()->rowCount(); ++row) {
            const QString path = dialog->table()->item(row, 3)->text();
            // The icon is one solid colour, so a pixel from the middle of the 16 by 16 image is
            // enough to tell its type and avoids the edges.
            const QImage shown = dialog->table()->item(row, 0)->icon().pixmap(16, 16).toImage();
            EXPECT_EQ(shown.pixelColor(8, 8), TypeColourProvider::colour_of(QFileInfo(path))) << path.toStdString();
        }
        // A later search that lists the same types asks for nothing more.
        search(*dialog, QStringLiteral("report 1"));
        EXPECT_EQ(asked, 3);
    }
    // The block above has already closed the dialog, so nothing that shows icons is left when the
    // factory is taken back.
    platform::set_file_icon_provider_factory({});
}

TEST_F(SearchAdd, TypeAndStatusCellsCarryTheirColoursAndNoCellIsEditable)
{
    folder(QStringLiteral("Desktop/cellprobe dir"));
    const QString known = file(QStringLiteral("Desktop/cellprobe known.txt"));
    auto dialog = open({known}, {});
    search(*dialog, QStringLiteral("cellprobe"));
    ASSERT_EQ(dialog->table()->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        // The order of the two rows is not assumed. The file is the known target and the folder is
        // not, so this one flag also says whether the row should read "Available" or "Added".
        const bool is_dir = rows(*dialog)[row].value(1) == QLatin1String("FOLDER");
        EXPECT_EQ(dialog->table()->item(row, 1)->foreground().color(), QColor(is_dir ? "#FBBF24" : "#94A3B8"));
        EXPECT_EQ(status(*dialog, row), is_dir ? QStringLiteral("Available") : QString::fromUtf8("Added ✓"));
        EXPECT_EQ(dialog->table()->item(row, 2)->foreground().color(), QColor(is_dir ? "#64748B" : "#10B981"));
        EXPECT_EQ(dialog->table()->item(row, 2)->font().bold(), !is_dir);
        for (int column = 0; column < 4; ++column)
            EXPECT_FALSE(dialog->table()->item(row, column)->flags() & Qt::ItemIsEditable);
    }
}

TEST_F(SearchAdd, AShorterRefillLeavesNoRowOfTheLongerList)
{
    // The files run from 0 to 11, so the second query finds a quarter of the first list and nine
    // rows have to go.
    for (int i = 0; i < 12; ++i)
        file(QStringLiteral("Downloads/refill %1.txt").arg(i));
    auto dialog = open();
    search(*dialog, QStringLiteral("refill"));
    ASSERT_EQ(dialog->table()->rowCount(), 12);
    search(*dialog, QStringLiteral("refill 1"));
    EXPECT_EQ(dialog->table()->rowCount(), 3) << "1, 10 and 11";
    // The path is read from each remaining row, since a table cut to the right length could still
    // show cells of the earlier list.
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(dialog->table()->item(row, 3)->text().contains(QStringLiteral("refill 1")));
}

TEST_F(SearchAdd, ANewerQueryDropsTheResultOfASlowerOlderOne)
{
    // The many matching files keep the first search busy, so that the second is asked for while it
    // is still under way.
    for (int i = 0; i < 3000; ++i)
        file(QStringLiteral("Downloads/bulk %1.txt").arg(i));
    file(QStringLiteral("Desktop/needle.txt"));
    auto dialog = open();
    QSignalSpy finished(dialog.get(), &SearchAndAddDialog::search_finished);
    // No event loop runs between the two calls, so a result of the first cannot reach the table
    // before the second has been asked for.
    dialog->_perform_search(QStringLiteral("bulk"));
    dialog->_perform_search(QStringLiteral("needle"));
    ASSERT_TRUE(finished.wait(10000));
    // The signal alone does not show that the older search has ended. Only after the worker is
    // idle and the events it queued have been handled does a count of one mean that the older
    // result was dropped.
    ASSERT_TRUE(dialog->wait_for_search_idle(10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.count(), 1) << "only the latest search fills the table";
    EXPECT_EQ(names(*dialog), QStringList{QStringLiteral("needle.txt")});
}

TEST_F(SearchAdd, ManyRowsStayItemsOfOneView)
{
    auto dialog = open();
    // Counted after the opening, so the table's own parts such as headers and scroll bars are in
    // both numbers and the difference can come only from the rows.
    const qsizetype widgets_before = dialog->findChildren<QWidget *>().size();
    QList<core::SearchAddResult> results;
    for (int i = 0; i < 2000; ++i)
        results.append({QStringLiteral("row %1").arg(i), QStringLiteral("FILE"), QStringLiteral("/none/%1").arg(i), {}});
    // Fills the table directly, without a search, so 2000 rows need neither files nor index
    // records.
    dialog->_populate_table(results);
    EXPECT_EQ(dialog->table()->rowCount(), 2000);
    EXPECT_EQ(dialog->findChildren<QWidget *>().size(), widgets_before) << "no widget per row";
}

// ---- adding ------------------------------------------------------------------------

struct PickerRow
{
    const char *name;
    PromptKind kind;
};

void PrintTo(const PickerRow &row, std::ostream *os)
{
    *os << row.name;
}

class CancelledPicker : public SearchAdd, public ::testing::WithParamInterface<PickerRow>
{
};

TEST_P(CancelledPicker, ChangesNothing)
{
    auto dialog = open();
    // A copy from before the picker, so the later comparison would notice a target that was added
    // or removed by a cancelled choice.
    const QSet<QString> targets = dialog->known_targets();
    QSignalSpy lists(dialog.get(), &SearchAndAddDialog::items_added);
    test::PromptScript script;
    script->expect(GetParam().kind, PromptAnswer::cancel());
    // Each kind of prompt belongs to its own entry point, so the call has to fit the answer the
    // script holds ready.
    if (GetParam().kind == PromptKind::ExistingFolder)
        dialog->_browse_folder();
    else
        dialog->_browse_files();
    EXPECT_EQ(lists.count(), 0);
    EXPECT_EQ(dialog->known_targets(), targets);
    // Cancelling is not an outcome worth telling: the line stays empty instead of saying that
    // nothing was added.
    EXPECT_EQ(dialog->feedback_label()->text(), QString());
}

INSTANTIATE_TEST_SUITE_P(Rows, CancelledPicker,
                         ::testing::Values(PickerRow{"folder", PromptKind::ExistingFolder},
                                           PickerRow{"files", PromptKind::OpenFiles}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SearchAdd, TheRootFolderIsNamedBySlash)
{
    auto dialog = open();
    QSignalSpy lists(dialog.get(), &SearchAndAddDialog::items_added);
    test::PromptScript script;
    script->expect(PromptKind::ExistingFolder, PromptAnswer::choose({QStringLiteral("/")}));
    dialog->_browse_folder();
    ASSERT_EQ(lists.count(), 1);
    // QFileInfo finds no file name in "/", so the name would come out empty; the path itself has
    // to take its place, in the result as well as in the message.
    EXPECT_EQ(lists[0][0].value<QList<SearchResult>>(),
              (QList<SearchResult>{{QStringLiteral("/"), QStringLiteral("/"), QStringLiteral("FOLDER")}}));
    EXPECT_EQ(dialog->feedback_label()->text(), QString::fromUtf8("✓ Added folder '/' to workspace"));
}

TEST_F(SearchAdd, ThreePickedFilesWithOnePresentEmitTwoThenOneListAndSayBoth)
{
    const QString a = file(QStringLiteral("Desktop/a.txt"));
    const QString b = file(QStringLiteral("Desktop/b.txt"));
    const QString c = file(QStringLiteral("Desktop/c.txt"));
    auto dialog = open({b}, {});
    QSignalSpy singles(dialog.get(), &SearchAndAddDialog::item_added);
    QSignalSpy lists(dialog.get(), &SearchAndAddDialog::items_added);
    // What the receiver sees of the outcome line while it stores.
    QString line_while_storing = QStringLiteral("unset");
    // The starting text "unset" differs from an empty line, so the later check fails if this
    // receiver was never called. The receiver is called directly during the emission and therefore
    // sees the label as it is at that moment.
    QObject::connect(dialog.get(), &SearchAndAddDialog::items_added,
                     [&] { line_while_storing = dialog->feedback_label()->text(); });
    test::PromptScript script;
    // The answers are used in the order they are written: the first pick holds b, which is known
    // already, and the second repeats the two that the first one adds.
    script->expect(PromptKind::OpenFiles, PromptAnswer::choose({a, b, c}));
    script->expect(PromptKind::OpenFiles, PromptAnswer::choose({a, c}));

    dialog->_browse_files();
    // a and c each get a signal of their own, followed by a single list holding both, while b is
    // only counted. A receiver should therefore listen to one of the two signals, or it would
    // store each item twice.
    EXPECT_EQ(singles.count(), 2);
    ASSERT_EQ(lists.count(), 1);
    EXPECT_EQ(lists[0][0].value<QList<SearchResult>>().size(), 2);
    EXPECT_EQ(line_while_storing, QString()) << "the receivers run before the outcome is written";
    EXPECT_EQ(dialog->feedback_label()->text(), QString::fromUtf8("✓ Added 2 file(s) (1 already present)"));
    EXPECT_TRUE(dialog->feedback_label()->styleSheet().contains(QStringLiteral("#34D399")));

    // Both files became known through the first pick, without a search or a new dialog in between,
    // so this time there is nothing left to add.
    dialog->_browse_files();
    EXPECT_EQ(lists.count(), 1) << "nothing new, nothing emitted";
    EXPECT_EQ(dialog->feedback_label()->text(), QString::fromUtf8("ℹ All 2 selected file(s) are already added."));
    EXPECT_TRUE(dialog->feedback_label()->styleSheet().contains(QStringLiteral("#FBBF24")));

    // A picked file that the table shows is marked there too.
    search(*dialog, QStringLiteral("a.txt"));
    ASSERT_EQ(dialog->table()->rowCount(), 1);
    EXPECT_EQ(status(*dialog, 0), QString::fromUtf8("Added ✓"));
}

TEST_F(SearchAdd, TheFilePickerOffersNamesWithoutADotAndOutcomesAreShownAsText)
{
    const QString named = file(QStringLiteral("Desktop/<b>Makefile</b>"));
    auto dialog = open();
    test::PromptScript script;
    script->expect(PromptKind::OpenFiles, PromptAnswer::choose({named}));
    dialog->_browse_files();
    ASSERT_EQ(script->asked().size(), 1);
    // The pattern *.* taken literally asks for a dot, and names such as Makefile have none, so the
    // filter must offer files in another way.
    EXPECT_TRUE(test::name_filter_offers(script->asked()[0].filter, QStringLiteral("Makefile")));
    // A label left on its automatic format would guess from the text and could render a file name
    // with tags as markup.
    EXPECT_EQ(dialog->feedback_label()->textFormat(), Qt::PlainText);
}

TEST_F(SearchAdd, AddSelectedTakesTheFirstOfTwoRowsOfOneNameAndDoubleClickSaysPresent)
{
    const QString one = file(QStringLiteral("Desktop/Notes.txt"));
    const QString two = file(QStringLiteral("Documents/notes.TXT"));
    auto dialog = open();
    search(*dialog, QStringLiteral("notes"));
    ASSERT_EQ(dialog->table()->rowCount(), 2);
    QSignalSpy lists(dialog.get(), &SearchAndAddDialog::items_added);

    // Nothing is selected yet. This is answered with a hint and no signal, which is why the count
    // below is still one after the real adding.
    dialog->_on_add_selected();
    EXPECT_EQ(dialog->feedback_label()->text(), QStringLiteral("Please select one or more items from the list first."));
    EXPECT_TRUE(dialog->feedback_label()->styleSheet().contains(QStringLiteral("#94A3B8")));

    // The rows are taken from the top. Adding the first makes its name known, and the second
    // differs from it only in case, so it already counts as present: one added, one present.
    dialog->table()->selectAll();
    dialog->_on_add_selected();
    ASSERT_EQ(lists.count(), 1);
    const QList<SearchResult> added = lists[0][0].value<QList<SearchResult>>();
    ASSERT_EQ(added.size(), 1);
    // The path is at position 1 in the emitted result but at position 2 in the row's own list.
    EXPECT_EQ(std::get<1>(added[0]), rows(*dialog)[0].value(2));
    EXPECT_EQ(dialog->feedback_label()->text(), QString::fromUtf8("✓ Added 1 item(s) (1 already present)"));
    EXPECT_EQ(status(*dialog, 0), QString::fromUtf8("Added ✓"));
    EXPECT_EQ(status(*dialog, 1), QStringLiteral("Available")) << "present by name, not added";

    // A double click stands for the whole row whichever column it hits; here it is the path
    // column. The row was added a moment ago, so the dialog answers with a notice and emits
    // nothing.
    dialog->_on_table_double_clicked(dialog->table()->model()->index(0, 3));
    EXPECT_EQ(lists.count(), 1);
    EXPECT_EQ(dialog->feedback_label()->text(),
              QString::fromUtf8("ℹ '%1' is already added to this workspace.").arg(rows(*dialog)[0].value(0)));
    (void)one;
    (void)two;
}

TEST_F(SearchAdd, DoubleClickingANewFolderRowNamesItsKind)
{
    folder(QStringLiteral("Desktop/Archive"));
    auto dialog = open();
    search(*dialog, QStringLiteral("archive"));
    ASSERT_EQ(dialog->table()->rowCount(), 1);
    QSignalSpy lists(dialog.get(), &SearchAndAddDialog::items_added);
    // The Type column is clicked, yet the message uses the name from the row, with the kind FOLDER
    // written in small letters.
    dialog->_on_table_double_clicked(dialog->table()->model()->index(0, 1));
    ASSERT_EQ(lists.count(), 1);
    EXPECT_EQ(dialog->feedback_label()->text(), QString::fromUtf8("✓ Added 'Archive' (folder) to workspace"));
    // A different query builds the rows anew. The status is then worked out from the dialog's
    // known targets and not carried over from the old row.
    search(*dialog, QStringLiteral("archiv"));
    EXPECT_EQ(status(*dialog, 0), QString::fromUtf8("Added ✓")) << "a later search shows it added";
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
