// The new-folder and add-website dialogs driven as a user would: what each
// accepts and hands back, the popular-site list, the suggested name, the
// favicon preview and the favicon events while open and after closing.

#include "core/web/web_favicon_worker.h"
#include "core/web/web_icons.h"
#include "support/event_wait.h"
#include "support/prompts/prompt_script.h"
#include "support/test_env.h"
#include "support/test_pictures.h"
#include "ui/dialogs/add/add_web_folder_dialog.h"
#include "ui/dialogs/add/new_folder_dialog.h"
#include "ui/icons/web_tiles.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::AddWebFolderDialog;
using ui::dialogs::NewFolderDialog;

// ---- new folder ------------------------------------------------------------------

QPushButton *button_named(QDialog &dialog, const QString &text)
{
    // Searches nested widgets too and compares the whole label, so rewording a button means
    // changing the tests that look it up. Without a match the result is null.
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// One way of ending the dialog: typed goes into the field, how says what the user does next, and
// handed_back is what get_name() gives afterwards, whether or not the dialog was accepted.
struct FolderNameRow
{
    const char *name;
    const char *typed;
    // How the user ends: "button", "return", "cancel" or "escape".
    const char *how;
    // False covers two different endings: a blank name that leaves the dialog open, and a cancel
    // that closes it. The test tells them apart by how.
    bool accepted;
    const char *handed_back;
};

void PrintTo(const FolderNameRow &row, std::ostream *os)
{
    *os << row.name;
}

class NewFolderName : public ::testing::TestWithParam<FolderNameRow>
{
};

TEST_P(NewFolderName, IsAcceptedOnlyWhenNotBlank)
{
    const FolderNameRow &row = GetParam();
    NewFolderDialog dialog;
    EXPECT_EQ(dialog.size(), QSize(440, 240));
    EXPECT_TRUE(dialog.isModal());
    // result() is the same for a dialog still open and a rejected one, so closing is detected by
    // counting this signal instead.
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.name_edit()->setText(QString::fromUtf8(row.typed));
    const QString how = QString::fromLatin1(row.how);
    // Key events are sent straight to the named widget, so the dialog needs neither to be shown
    // nor to have the focus.
    if (how == QLatin1String("button"))
        button_named(dialog, QStringLiteral("Create Folder"))->click();
    else if (how == QLatin1String("return"))
        QTest::keyClick(dialog.name_edit(), Qt::Key_Return);
    else if (how == QLatin1String("cancel"))
        button_named(dialog, QStringLiteral("Cancel"))->click();
    else
        QTest::keyClick(&dialog, Qt::Key_Escape);

    // A blank name with "button" or "return" fails all three conditions and goes to the else
    // branch, where no finished signal may have come.
    if (row.accepted || how == QLatin1String("cancel") || how == QLatin1String("escape")) {
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished[0][0].toInt(), row.accepted ? QDialog::Accepted : QDialog::Rejected);
    } else {
        EXPECT_EQ(finished.count(), 0) << "a blank name keeps the dialog open, silently";
        EXPECT_EQ(dialog.name_edit()->text(), QString::fromUtf8(row.typed)) << "the field keeps its text";
    }
    EXPECT_EQ(dialog.get_name(), QString::fromUtf8(row.handed_back));
}

// Only the outer blanks go: " Tax 2026 " becomes "Tax 2026". A cancelled dialog still returns the
// text in its field, so callers have to look at the result code before using the name.
INSTANTIATE_TEST_SUITE_P(
    Rows, NewFolderName,
    ::testing::Values(FolderNameRow{"blank_button", "   ", "button", false, ""},
                      FolderNameRow{"blank_return", "  ", "return", false, ""},
                      FolderNameRow{"trimmed_button", "  Invoices  ", "button", true, "Invoices"},
                      FolderNameRow{"inner_spaces_kept_return", " Tax 2026 ", "return", true, "Tax 2026"},
                      FolderNameRow{"cancel_with_a_name", "Invoices", "cancel", false, "Invoices"},
                      FolderNameRow{"escape_with_a_name", "Invoices", "escape", false, "Invoices"}),
    [](const auto &info) { return std::string(info.param.name); });

// The description is read whole whatever the font's width: on one line, or
// wrapped onto more within the fixed window, never cut at its edge.
TEST(NewFolderLayout, TheDescriptionIsShownWholeWithinTheWindow)
{
    NewFolderDialog dialog;
    dialog.show();
    // Positions and sizes are settled by the layout once the window is shown; measured earlier,
    // the checks below would mean little.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QLabel *description = nullptr;
    for (QLabel *label : dialog.findChildren<QLabel *>()) {
        if (label->text().startsWith(QStringLiteral("Virtual folders group files")))
            description = label;
    }
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(dialog.size(), QSize(440, 240));
    EXPECT_TRUE(dialog.rect().contains(description->geometry()));
    const int room = description->contentsRect().width();
    // The text fits on one line when its full advance is no wider than the label's content. A text
    // of 500 px in 390 px of room fails that, and must then have word wrap on and at least the
    // height that heightForWidth() asks for.
    const bool one_line = description->fontMetrics().horizontalAdvance(description->text()) <= room;
    EXPECT_TRUE(one_line || (description->wordWrap() && description->height() >= description->heightForWidth(description->width())))
        << "needs " << description->fontMetrics().horizontalAdvance(description->text()) << " px, has " << room;
    // What follows it still fits below it.
    EXPECT_LE(description->geometry().bottom(), dialog.name_edit()->geometry().top());
    EXPECT_TRUE(dialog.rect().contains(dialog.name_edit()->geometry()));
    EXPECT_TRUE(dialog.rect().contains(button_named(dialog, QStringLiteral("Create Folder"))->geometry()));
}

// ---- add website -------------------------------------------------------------------

class AddWebsite : public ::testing::Test
{
protected:
    // The switch holds for the whole process, so TearDown turns it on again. With fetching off,
    // the tests themselves decide which favicons exist, through cache_favicon() and
    // announce_from_worker().
    void SetUp() override { core::set_favicon_fetching_enabled(false); }
    void TearDown() override { core::set_favicon_fetching_enabled(true); }

    static QStringList rows(const AddWebFolderDialog &dialog)
    {
        QStringList out;
        for (int row = 0; row < dialog.site_list()->count(); ++row)
            out << dialog.site_list()->item(row)->text();
        return out;
    }

    // Uses the list's own icon size of 28, so the image can be compared directly with a globe or
    // favicon made at 28.
    static QImage icon_of(const QListWidgetItem *item) { return item->icon().pixmap(28, 28).toImage(); }

    // Stores a favicon for the domain in the cache, as a finished fetch does.
    static void cache_favicon(const QString &domain, const QColor &colour)
    {
        // In a helper, a failed ASSERT leaves only the helper: the failure is recorded, but the
        // calling test goes on.
        ASSERT_TRUE(test::writeFile(core::_favicon_cache_path(domain), test::solid_favicon_png(32, 32, colour)));
    }

    // favicon_ready as a fetch announces it: from a worker thread.
    static void announce_from_worker(const QString &domain)
    {
        // The signal is emitted on the worker thread. With Qt's default connection type, a
        // receiver living in the test's thread gets it as a queued event, so nothing changes until
        // the test runs events.
        std::unique_ptr<QThread> worker(
            QThread::create([domain] { Q_EMIT core::get_web_icon_events()->favicon_ready(domain); }));
        worker->start();
        // After this the emission is over, and the thread object may be destroyed; destroying a
        // QThread that still runs is fatal.
        worker->wait();
    }
};

TEST_F(AddWebsite, OpensWithEveryPopularSiteInTableOrderWithGlobesWhenNothingIsCached)
{
    AddWebFolderDialog dialog;
    EXPECT_EQ(dialog.size(), QSize(540, 520));
    EXPECT_EQ(dialog.icon_preview()->size(), QSize(46, 46));
    EXPECT_EQ(dialog.site_list()->iconSize(), QSize(28, 28));
    ASSERT_EQ(dialog.site_list()->count(), int(core::POPULAR_WEBSITES.size()));
    EXPECT_EQ(dialog.site_list()->item(1)->text(), QString::fromUtf8("YouTube  —  www.youtube.com  [Media]"));
    // The row carries its name and full address as a pair apart from the shown text, which drops
    // the scheme. The row click test reads the same pair.
    EXPECT_EQ(dialog.site_list()->item(1)->data(Qt::UserRole).toStringList(),
              (QStringList{QStringLiteral("YouTube"), QStringLiteral("https://www.youtube.com")}));
    EXPECT_EQ(dialog.search_timer()->interval(), 220);
    EXPECT_TRUE(dialog.search_timer()->isSingleShot());
}

// A query and what the list must hold after it. The counts depend on the table of popular sites,
// so a new site that matches a query changes the expected number.
struct FilterRow
{
    const char *name;
    const char *query;
    // Rows expected: -1 for every popular site.
    int count;
    // A word that every listed row holds (in any case), or nothing.
    const char *each_holds;
};

void PrintTo(const FilterRow &row, std::ostream *os)
{
    *os << row.name;
}

// AddWebsite already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class SiteFilter : public AddWebsite, public ::testing::WithParamInterface<FilterRow>
{
};

TEST_P(SiteFilter, ListsTheMatchingSitesInTableOrder)
{
    const FilterRow &row = GetParam();
    AddWebFolderDialog dialog;
    // Called directly, so the result does not depend on the address field or on its search timer.
    dialog._populate_sites(QString::fromUtf8(row.query));
    const QStringList listed = rows(dialog);
    EXPECT_EQ(listed.size(), row.count < 0 ? int(core::POPULAR_WEBSITES.size()) : row.count);
    // An empty each_holds is contained in any text, so for those rows the count and the order are
    // the real checks.
    for (const QString &text : listed)
        EXPECT_TRUE(text.contains(QString::fromUtf8(row.each_holds), Qt::CaseInsensitive)) << text.toStdString();
    // The list keeps the table's order.
    qsizetype last = -1;
    // Each row is traced back to its place in the table, and the places must rise strictly: 0, 3,
    // 5 passes, while 3, 3 or 5, 3 fails. A row found nowhere stays at -1 and fails too. The dash
    // after the name keeps a short name from matching a longer one that begins with it.
    for (const QString &text : listed) {
        qsizetype at = -1;
        for (size_t i = 0; i < core::POPULAR_WEBSITES.size(); ++i) {
            if (text.startsWith(QString(core::POPULAR_WEBSITES[i].name) + QStringLiteral("  —")))
                at = qsizetype(i);
        }
        EXPECT_GT(at, last);
        last = at;
    }
}

// "http" lists everything because the match also looks at the addresses. " MEDIA " finds its four
// rows only if it is trimmed and compared without case.
INSTANTIATE_TEST_SUITE_P(Rows, SiteFilter,
                         ::testing::Values(FilterRow{"empty_lists_all", "", -1, ""},
                                           FilterRow{"blanks_list_all", "   ", -1, ""},
                                           FilterRow{"scheme_part_lists_all", "http", -1, ""},
                                           FilterRow{"category_any_case_with_blanks", " MEDIA ", 4, "media"},
                                           FilterRow{"no_match_empties", "zzqx", 0, ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AddWebsite, TheCategoryQueryAlsoFindsNamesAndAddressesThatHoldTheWord)
{
    AddWebFolderDialog dialog;
    dialog._populate_sites(QStringLiteral(" MEDIA "));
    const QStringList upper = rows(dialog);
    dialog._populate_sites(QStringLiteral("media"));
    // Blanks and capitals must make no difference to which rows are listed or to their order.
    EXPECT_EQ(rows(dialog), upper);
    EXPECT_TRUE(upper.join(QLatin1Char('\n')).contains(QStringLiteral("[Media]")));
}

TEST_F(AddWebsite, TheSearchTimerRunsFromTwoCharactersAndAClearedAddressShowsTheGlobe)
{
    AddWebFolderDialog dialog;
    // The preview draws its picture at 40 inside a label of 46, so the globe to compare with is
    // made at 40.
    const QImage globe = ui::create_fallback_web_pixmap(40).toImage();
    QTest::keyClicks(dialog.address_edit(), QStringLiteral("y"));
    EXPECT_FALSE(dialog.search_timer()->isActive()) << "one character";
    QTest::keyClicks(dialog.address_edit(), QStringLiteral("o"));
    EXPECT_TRUE(dialog.search_timer()->isActive()) << "two characters";
    dialog.address_edit()->clear();
    // Clearing must also stop a search that the two characters had already scheduled, or it would
    // run for text no longer there.
    EXPECT_FALSE(dialog.search_timer()->isActive()) << "cleared";
    EXPECT_EQ(dialog.icon_preview()->pixmap().toImage(), globe);
    EXPECT_EQ(dialog.site_list()->count(), int(core::POPULAR_WEBSITES.size()));
}

TEST_F(AddWebsite, TheSuggestedNameComesOnceAndNeverReplacesATypedOne)
{
    AddWebFolderDialog dialog;
    QTest::keyClicks(dialog.address_edit(), QStringLiteral("git"));
    EXPECT_EQ(dialog.name_edit()->text(), QString()) << "no dot, no name";
    // The address grows letter by letter, and "github.c" is the first state with a dot. The name
    // is taken at that moment, before the address is complete.
    QTest::keyClicks(dialog.address_edit(), QStringLiteral("hub.c"));
    // The first text with a dot that has a title names the shortcut.
    const QString first = core::suggest_title_from_url(QStringLiteral("github.c"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(dialog.name_edit()->text(), first);
    // A name filled in by the dialog does not count as the user's, although it changes the same
    // field.
    EXPECT_FALSE(dialog.user_edited_name());
    QTest::keyClicks(dialog.address_edit(), QStringLiteral("om/kestrune/issues"));
    EXPECT_EQ(dialog.name_edit()->text(), first) << "the first title stays";

    // A name the user typed stays whatever the address does.
    dialog.name_edit()->clear();
    // Real key events matter here: QLineEdit reports them as textEdited, which setText() does not
    // emit.
    QTest::keyClicks(dialog.name_edit(), QStringLiteral("Code"));
    EXPECT_TRUE(dialog.user_edited_name());
    dialog.address_edit()->setText(QStringLiteral("docs.python.org"));
    EXPECT_EQ(dialog.name_edit()->text(), QStringLiteral("Code"));

    // Cleared by the user, the next dotted address fills it again.
    dialog.name_edit()->selectAll();
    // Emptying the field by hand gives up the claim to the name: the flag falls back to false, and
    // the next address, github.com, may fill in "GitHub".
    QTest::keyClick(dialog.name_edit(), Qt::Key_Backspace);
    EXPECT_FALSE(dialog.user_edited_name());
    dialog.address_edit()->setText(QStringLiteral("github.com"));
    EXPECT_EQ(dialog.name_edit()->text(), QStringLiteral("GitHub"));
}

TEST_F(AddWebsite, ARowClickTakesTheRowWithoutRefilteringTheList)
{
    AddWebFolderDialog dialog;
    dialog.address_edit()->setText(QStringLiteral("goo"));
    const int listed = dialog.site_list()->count();
    // The row at index 1 is clicked below, so there must be at least two.
    ASSERT_GE(listed, 2);
    QTest::keyClicks(dialog.name_edit(), QStringLiteral("Mine"));
    dialog._on_site_clicked(dialog.site_list()->item(1));
    const QStringList pair = dialog.site_list()->item(1)->data(Qt::UserRole).toStringList();
    EXPECT_EQ(dialog.address_edit()->text(), pair[1]);
    EXPECT_EQ(dialog.name_edit()->text(), pair[0]) << "the row's name replaces a typed one";
    EXPECT_FALSE(dialog.user_edited_name());
    // The click writes a full address into the field, as typing would, and filtering by it could
    // shorten the list under the user's pointer. The unchanged count shows that this step is
    // skipped.
    EXPECT_EQ(dialog.site_list()->count(), listed) << "not refiltered";
}

TEST_F(AddWebsite, ReturnOnAWordTakesTheFirstRowAndTheButtonKeepsATypedName)
{
    {
        AddWebFolderDialog dialog;
        QTest::keyClicks(dialog.name_edit(), QStringLiteral("Code"));
        dialog.address_edit()->setText(QStringLiteral("github"));
        // "github" is a word, not an address, so Return picks the first listed row with both its
        // name and its address, and "Code" is lost.
        QTest::keyClick(dialog.address_edit(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.get_data(), std::make_pair(QStringLiteral("GitHub"), QStringLiteral("https://github.com")));
    }
    {
        AddWebFolderDialog dialog;
        QTest::keyClicks(dialog.name_edit(), QStringLiteral("Code"));
        dialog.address_edit()->setText(QStringLiteral("github"));
        // The button also turns the word into the site's address, but takes only that from the
        // row: the typed "Code" stays.
        button_named(dialog, QStringLiteral("Add to Desktop"))->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.get_data(), std::make_pair(QStringLiteral("Code"), QStringLiteral("https://github.com")));
    }
}

// The typed address and the pair expected from get_data() after the button is pressed. The name
// field is left alone, so the expected name is always one the dialog worked out.
struct AcceptRow
{
    const char *name;
    const char *typed;
    const char *name_handed_back;
    const char *url_handed_back;
};

void PrintTo(const AcceptRow &row, std::ostream *os)
{
    *os << row.name;
}

class AcceptedAddress : public AddWebsite, public ::testing::WithParamInterface<AcceptRow>
{
};

TEST_P(AcceptedAddress, GivesTheNameAndAddressTheOpenerStores)
{
    const AcceptRow &row = GetParam();
    AddWebFolderDialog dialog;
    dialog.address_edit()->setText(QString::fromUtf8(row.typed));
    button_named(dialog, QStringLiteral("Add to Desktop"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.get_data(),
              std::make_pair(QString::fromUtf8(row.name_handed_back), QString::fromUtf8(row.url_handed_back)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AcceptedAddress,
    ::testing::Values(
        // Not http(s): no title, the last path piece at acceptance.
        AcceptRow{"ftp_with_path", "ftp://host/x", "x", "ftp://host/x"},
        AcceptRow{"ftp_without_path", "ftp://files.example", "files.example", "ftp://files.example"},
        AcceptRow{"word_matching_no_site", "zzqxword", "zzqxword", "https://zzqxword"},
        AcceptRow{"path_segment_title", "https://example.org/guides/setup?x=1", "setup", "https://example.org/guides/setup?x=1"},
        // A scheme in capitals is an address already.
        AcceptRow{"upper_case_scheme", "HTTPS://EXAMPLE.ORG", "Example", "HTTPS://EXAMPLE.ORG"},
        AcceptRow{"only_slashes_leave_the_name_empty", "ftp:///", "", "ftp:///"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(AddWebsite, AnFtpAddressKeepsTheGlobeAndGetsNoTitleWhileTyping)
{
    AddWebFolderDialog dialog;
    dialog.address_edit()->setText(QStringLiteral("ftp://host.example/x"));
    // No name appears while the address is only being typed; the "x" that such an address yields
    // in the rows above comes with acceptance.
    EXPECT_EQ(dialog.name_edit()->text(), QString());
    EXPECT_EQ(dialog.icon_preview()->pixmap().toImage(), ui::create_fallback_web_pixmap(40).toImage());
}

TEST_F(AddWebsite, AnEmptyAddressAsksThroughThePromptsAndStaysOpen)
{
    test::PromptScript script;
    script->expect(ui::PromptKind::Warning);
    AddWebFolderDialog dialog;
    dialog.name_edit()->setText(QStringLiteral("Docs"));
    dialog.address_edit()->setText(QStringLiteral("   "));
    QSignalSpy finished(&dialog, &QDialog::finished);
    button_named(dialog, QStringLiteral("Add to Desktop"))->click();
    // No finished signal means that the dialog is still open, so the user can correct the address
    // without typing the name again.
    EXPECT_EQ(finished.count(), 0);
    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_EQ(script->asked()[0].title, QStringLiteral("Web Address Required"));
    EXPECT_TRUE(script->asked()[0].text.startsWith(QStringLiteral("Please enter a web address (e.g. www.")));
    EXPECT_EQ(dialog.name_edit()->text(), QStringLiteral("Docs"));
}

TEST_F(AddWebsite, LiveResultsAreTakenOnlyForTheCurrentTextAndOnlyNewDomains)
{
    AddWebFolderDialog dialog;
    // This matches no popular site, so the list starts empty and any row counted later must come
    // from the live results.
    dialog.address_edit()->setText(QStringLiteral("kestrunequery"));
    ASSERT_EQ(dialog.site_list()->count(), 0);
    const QVariantList results{
        QVariantList{QStringLiteral("Wiki"), QStringLiteral("https://wiki.example.org"), QStringLiteral("Reference")},
        QVariantList{QStringLiteral("Again"), QStringLiteral("https://www.wiki.example.org/x"), QStringLiteral("Dev")},
        QVariantList{QStringLiteral("Short"), QStringLiteral("https://short.example.org")},
        QVariantList{QStringLiteral("Odd"), 7, QStringLiteral("Dev")},
        QVariantList{QStringLiteral("Local"), QStringLiteral("http://localhost/x"), QStringLiteral("Dev")},
    };

    dialog._on_suggestions_ready(QStringLiteral("older"), results);
    EXPECT_EQ(dialog.site_list()->count(), 0) << "stale results are ignored";

    // The query that comes back is compared with the field without regard to blanks or case, so
    // this one still counts as current while "older" does not.
    dialog._on_suggestions_ready(QStringLiteral("  KestruneQuery "), results);
    ASSERT_EQ(dialog.site_list()->count(), 1);
    EXPECT_EQ(dialog.site_list()->item(0)->text(), QString::fromUtf8("Wiki  —  wiki.example.org  [Reference]"));
}

TEST_F(AddWebsite, AFaviconReachesAnOpenDialogButNotOneThatWasCancelled)
{
    const QString domain = QStringLiteral("after-cancel.example");
    AddWebFolderDialog cancelled;
    AddWebFolderDialog open;
    // The address names the domain before its row is added: typing refills
    // the list.
    open.address_edit()->setText(domain);
    // The row is added to both dialogs alike, so the only difference between them later is that
    // one was cancelled.
    for (AddWebFolderDialog *dialog : {&cancelled, &open})
        dialog->_add_site_list_item(QStringLiteral("Mine"), QStringLiteral("https://") + domain, QStringLiteral("Dev"));
    const QImage globe = ui::create_fallback_web_pixmap(28).toImage();
    QListWidgetItem *cancelled_row = cancelled.site_list()->item(cancelled.site_list()->count() - 1);
    QListWidgetItem *open_row = open.site_list()->item(open.site_list()->count() - 1);
    // Makes sure that the row starts with the globe; a favicon left in the cache would make the
    // wait below end at once.
    ASSERT_EQ(icon_of(cancelled_row), globe);

    cancelled.reject();
    // The picture must be in the cache before the announcement, because the signal carries only
    // the domain and not the image.
    cache_favicon(domain, Qt::red);
    announce_from_worker(domain);

    // The announcement arrives as an event, so it has to be waited for. Waiting for the open
    // dialog to change also gives the cancelled one its chance to react, without which the last
    // check would prove nothing.
    ASSERT_TRUE(test::run_events_until([&] { return icon_of(open_row) != globe; }));
    EXPECT_EQ(icon_of(open_row), ui::get_web_icon_pixmap(domain, 28)->toImage());
    // The preview changes too, because the address field names the announced domain; it uses the
    // favicon at 40, the row at 28.
    EXPECT_EQ(open.icon_preview()->pixmap().toImage(), ui::get_web_icon_pixmap(domain, 40)->toImage());
    EXPECT_EQ(icon_of(cancelled_row), globe) << "the cancelled dialog no longer listens";
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
