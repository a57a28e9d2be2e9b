// The About window under the offscreen platform: its frame (size, flags,
// title, placement rule, style sheet), its content (version line, tagline,
// legal rows), the diagnostics it copies with the button's feedback, and
// where every link goes.

#include "base/profile.h"
#include "core/text/i18n.h"
#include "support/prompts/dialog_driver.h"
#include "support/test_env.h"
#include "ui/about/about_dialog.h"
#include "ui/common.h"
#include "ui/about/legal_texts.h"
#include "ui/about/legal_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>

#include <memory>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;
using ui::AboutKestruneDialog;
using ui::AboutTexts;

// Records every address the system's URL opener is handed, per scheme, for
// its lifetime.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Registration is process-wide and a scheme has one handler at a time: a second catcher for
    // the same scheme takes over from the first, and its end leaves that scheme with no handler.
    // So one catcher per scheme should live at a time.
    explicit UrlCatcher(const QStringList &schemes)
        : m_schemes(schemes)
    {
        // Qt finds the method by this name at run time, so take() has to stay a slot with a single
        // QUrl argument. Renaming it alone would still compile, yet no address would arrive.
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "take");
    }
    ~UrlCatcher() override
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList opened;

public Q_SLOTS:
    void take(const QUrl &url) { opened << url.toString(); }

private:
    QStringList m_schemes;
};

namespace {

// The program's own scheme is in the list so that an address the window does not treat as internal
// lands in `opened`, where a test can count it, instead of reaching the system.
const QStringList kCaughtSchemes{QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("kestrune")};

// Fires a single-shot timer as its interval running out would, without
// waiting for the clock.
void fire(QTimer *timer)
{
    // An inactive timer has no valid id to put in the event. The assertion leaves this helper
    // alone, not the calling test, which goes on with the failure recorded.
    ASSERT_TRUE(timer->isActive());
    QTimerEvent expired(timer->timerId());
    // sendEvent delivers before it returns, so the timer's slots have run by the next line of the
    // test. A single-shot timer stops itself on the way and is then no longer active.
    QCoreApplication::sendEvent(timer, &expired);
}

// Collects the copy button's timers that are still running, in the order they were created, so
// index 0 belongs to the earliest click. Timers that have run out are left out even if the window
// still owns them.
std::vector<QTimer *> feedback_timers(const QWidget &dialog)
{
    std::vector<QTimer *> timers;
    // The search goes by object name among the window's direct children. A feedback timer with
    // another name or another parent would not be found, and the tests that count timers would
    // fail.
    for (QTimer *timer : dialog.findChildren<QTimer *>(QStringLiteral("copyFeedbackTimer"), Qt::FindDirectChildrenOnly))
        if (timer->isActive())
            timers.push_back(timer);
    return timers;
}

// The buttons and separators of a legal row, in order: a button by its
// caption, a separator as "|".
QStringList row_items(QHBoxLayout *row)
{
    QStringList items;
    for (int i = 0; i < row->count(); ++i) {
        // A spacer or stretch has no widget; both casts then give null and the item is passed
        // over. QLabel derives from QFrame, so a label placed in the row would also be listed as
        // "|".
        QWidget *widget = row->itemAt(i)->widget();
        if (auto *button = qobject_cast<QPushButton *>(widget))
            items << button->text();
        else if (qobject_cast<QFrame *>(widget))
            items << QStringLiteral("|");
    }
    return items;
}

// The search roots are replaced before each test body and put back after it. Windows made in a
// body are locals, so they are destroyed while the replacement still holds.
class AboutWindow : public ::testing::Test
{
protected:
    // The default argument is evaluated at each call, so the texts follow the language and
    // platform profile in force at that moment. Set a ScopedProfile before calling this, not
    // after.
    std::unique_ptr<AboutKestruneDialog> make(const AboutTexts &texts = AboutTexts::translated())
    {
        return std::make_unique<AboutKestruneDialog>(nullptr, nullptr, texts);
    }

    // No legal file anywhere, so each document goes where its absence sends it.
    ui::ScopedLegalSearchRoots m_no_files{
        {std::nullopt, test::makeTempDir(QStringLiteral("about-src")), test::makeTempDir(QStringLiteral("about-exe"))}};
};

} // namespace

TEST_F(AboutWindow, FrameIsFixedModalAndAboveOtherWindows)
{
    const auto dialog = make();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("About Kestrune"));
    // Equal minimum, maximum and current sizes are what make the window fixed; a layout asking for
    // more room would show up in one of these three.
    EXPECT_EQ(dialog->size(), QSize(496, 650));
    EXPECT_EQ(dialog->minimumSize(), QSize(496, 650));
    EXPECT_EQ(dialog->maximumSize(), QSize(496, 650));
    // The flags are compared as a whole, so an additional one, such as a maximise button, fails
    // just as a missing one does.
    EXPECT_EQ(dialog->windowFlags(), Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog->isModal());
    // The tests hold the window in a unique_ptr. If closing deleted it as well, it would be
    // destroyed twice.
    EXPECT_FALSE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(dialog->isVisible());
    // The tooltip rules follow the content's sheet once, after one line break.
    const QString sheet = dialog->styleSheet();
    EXPECT_TRUE(sheet.endsWith(QLatin1Char('\n') + ui::FLUENT_TOOLTIP_STYLESHEET));
    // Equal counts show that the tooltip rules are in the sheet a single time: appended twice, or
    // also present in the content's part, they would raise the count while the check above still
    // passed.
    EXPECT_EQ(sheet.count(QStringLiteral("QToolTip")), ui::FLUENT_TOOLTIP_STYLESHEET.count(QStringLiteral("QToolTip")));
}

TEST_F(AboutWindow, PlacementOnTheAvailableArea)
{
    struct Row
    {
        const char *name;
        QRect area;
        QPoint top_left;
    };
    // Horizontally the window is centred: (1440 - 496) / 2 = 472. Vertically, centring gives (900
    // - 650) / 2 = 125, which is raised to 140, while (1000 - 650) / 2 = 175 is kept. The area's
    // own origin is added last: 100 + 472 = 572 and 30 + 140 = 170.
    const Row rows[] = {
        {"1440x900 keeps 140 px above", QRect(0, 0, 1440, 900), QPoint(472, 140)},
        {"1000 high is centred", QRect(0, 0, 1440, 1000), QPoint(472, 175)},
        {"area offset by a panel", QRect(100, 30, 1440, 900), QPoint(572, 170)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ui::_safe_window_geometry(QSize(496, 650), row.area), QRect(row.top_left, QSize(496, 650)));
    }
}

TEST_F(AboutWindow, ChannelAndTaglineNameTheSystem)
{
    struct Row
    {
        PlatformProfile profile;
        const char *channel;
        const char *headline;
    };
    const Row rows[] = {
        {PlatformProfile::linux, "Linux", "Virtual workspaces for Linux."},
        {PlatformProfile::mac, "macOS", "Virtual workspaces for macOS."},
        {PlatformProfile::windows, "Windows", "Virtual workspaces for Windows."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.channel);
        // The profile has to be in place before make(), because the version line and the tagline
        // are composed from the texts taken there. It ends with the loop pass, after the window
        // has gone.
        const ScopedProfile profile(row.profile);
        const auto dialog = make();
        EXPECT_EQ(dialog->ver_lbl->text(),
                  QStringLiteral("Version ") + QStringLiteral(KESTRUNE_VERSION) + QStringLiteral("  \u2022  ") +
                      QString::fromUtf8(row.channel));
        EXPECT_EQ(dialog->tagline_headline_lbl->text(), QString::fromUtf8(row.headline));
        // The second label does not exist for a tagline of one line, so the pointer is checked
        // before it is read.
        ASSERT_NE(dialog->tagline_second_lbl, nullptr);
        EXPECT_EQ(dialog->tagline_second_lbl->text(), QStringLiteral("Your files never move."));
    }
}

// The Linux package is the MIT-licensed program on the system's own
// libraries, whose licence texts the distribution keeps: in every language
// its legal notice and the notices' header say so, and nothing of the
// Windows and Mac packages' terms (sold under licence, libraries to replace
// in the installation folder, sources on request for three years, the
// "assets/legal" folder). Every translation writes those three years with
// the digit.
TEST_F(AboutWindow, LegalTextsUnderLinuxAreTrueOfThePackageInEveryLanguage)
{
    // The language is shared by the whole process. A destructor restores English even when an
    // assertion leaves the test in the middle of the loop, so later tests still see the captions
    // they expect.
    struct BackToEnglish
    {
        ~BackToEnglish() { core::get_i18n()->set_language(QStringLiteral("en"), false); }
    } back;
    ui::LegalViewerOptions options;
    // With a body given, the viewer has no need of the notices on disk. The note is left absent,
    // not empty, which is what makes the viewer show its default header, the text under test.
    options.body_text = QStringLiteral("notices");
    for (const auto &[code, name] : core::SUPPORTED_LANGUAGES) {
        SCOPED_TRACE(code.toString().toStdString());
        ASSERT_TRUE(core::get_i18n()->set_language(code.toString(), false));
        QString notice;
        QString header;
        {
            // Both strings are copied out inside this block, so the Linux profile has ended before
            // the loop below sets the other systems' profiles.
            const ScopedProfile profile(PlatformProfile::linux);
            notice = AboutTexts::translated().legal_notice;
            const ui::ThirdPartyLicensesDialog viewer(nullptr, options);
            ASSERT_NE(viewer.header_note_label, nullptr);
            header = viewer.header_note_label->text();
        }
        // Each text is taken by value because the joiners are removed from it below; `notice` and
        // `header` themselves stay as shown for the checks after the loop.
        for (QString text : {notice, header}) {
            // Paths are kept on one line by word joiners; they read without.
            EXPECT_FALSE(text.contains(QStringLiteral("/usr/")));
            // The check before this line shows that the path is not written without joiners, and
            // the one after the removal that the path is there at all. A text with no path would
            // pass the first and fail the second.
            text.remove(QChar(0x2060));
            SCOPED_TRACE(text.toStdString());
            EXPECT_TRUE(text.contains(QStringLiteral("/usr/share/common-licenses")));
            // The digit is searched for as a bare character, so a 3 anywhere in a Linux text
            // fails, even one that has nothing to do with years.
            for (const char *untrue : {"3", "support@", "assets", "licensed, not sold", "installation folder"})
                EXPECT_FALSE(text.contains(QLatin1String(untrue))) << untrue;
        }
        EXPECT_TRUE(notice.contains(QStringLiteral("MIT")));
        EXPECT_TRUE(header.contains(QStringLiteral("JSON for Modern C++")));
        // The other systems' packages keep their own terms.
        for (const PlatformProfile other : {PlatformProfile::mac, PlatformProfile::windows}) {
            const ScopedProfile profile(other);
            const QString kept = AboutTexts::translated().legal_notice;
            EXPECT_TRUE(kept.contains(QStringLiteral("support@kestrune.app")) && kept.contains(u'3'))
                << kept.toStdString();
        }
    }
}

TEST_F(AboutWindow, TaglineSplit)
{
    struct Row
    {
        const char *name;
        QString text;
        QString headline;
        QString second;
    };
    const QString fallback = QStringLiteral("Default headline.\nDefault second.");
    // Lines are trimmed and blank ones dropped; the first that remains is the headline and the
    // rest are joined with single spaces, so "second" and "third" become "second third". When
    // nothing remains, the fallback becomes the headline unsplit, with its line break, and the
    // second line stays empty.
    const Row rows[] = {
        {"one line", QStringLiteral("  Only a headline  "), QStringLiteral("Only a headline"), QString()},
        {"three lines with blanks", QStringLiteral("\n First \n\n  second\r\n   \nthird  "), QStringLiteral("First"),
         QStringLiteral("second third")},
        {"blank", QStringLiteral(" \n \t \n"), fallback, QString()},
        {"empty", QString(), fallback, QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ui::TaglineLines lines = ui::_split_tagline(row.text, fallback);
        EXPECT_EQ(lines.headline, row.headline);
        EXPECT_EQ(lines.second, row.second);
    }
}

TEST_F(AboutWindow, TaglineLabelsFollowTheSplit)
{
    AboutTexts texts = AboutTexts::translated();
    texts.tagline = QStringLiteral("One line only");
    auto dialog = make(texts);
    EXPECT_EQ(dialog->tagline_headline_lbl->text(), QStringLiteral("One line only"));
    // A missing second line means a null pointer, not an empty label, so code that touches this
    // label has to test for it.
    EXPECT_EQ(dialog->tagline_second_lbl, nullptr);

    texts.tagline = QStringLiteral("   ");
    // The new window is built before the assignment destroys the old one. Label pointers taken
    // from the old window are dead from here on.
    dialog = make(texts);
    // The whole English default, line break included, as the headline.
    EXPECT_EQ(dialog->tagline_headline_lbl->text(), ui::_default_tagline());
    EXPECT_EQ(dialog->tagline_second_lbl, nullptr);
    EXPECT_EQ(dialog->tagline_headline_lbl->textFormat(), Qt::PlainText);
}

TEST_F(AboutWindow, LegalLinksTakeOneOrTwoRows)
{
    AboutTexts texts = AboutTexts::translated();
    {
        const auto dialog = make(texts);
        // The number of rows comes from measured caption widths, so this depends on the fonts of
        // the machine as well as on the texts.
        ASSERT_EQ(dialog->legal_rows.size(), 1u) << "the English captions fit one row";
        EXPECT_EQ(row_items(dialog->legal_rows[0]),
                  (QStringList{QStringLiteral("License Agreement"), QStringLiteral("|"), QStringLiteral("Terms"),
                               QStringLiteral("|"), QStringLiteral("Privacy"), QStringLiteral("|"),
                               QStringLiteral("Open-source licenses")}));
    }
    // These longer captions do not fit one row together. The split is by position, the first two
    // above and the last two below, so a separator stands inside each row and none at the break.
    texts.legal_links = {QStringLiteral("Licensavtal för slutanvändare"), QStringLiteral("Användarvillkor"),
                         QStringLiteral("Integritetspolicy"), QStringLiteral("Licenser för öppen källkod")};
    const auto dialog = make(texts);
    ASSERT_EQ(dialog->legal_rows.size(), 2u);
    EXPECT_EQ(row_items(dialog->legal_rows[0]),
              (QStringList{texts.legal_links[0], QStringLiteral("|"), texts.legal_links[1]}));
    EXPECT_EQ(row_items(dialog->legal_rows[1]),
              (QStringList{texts.legal_links[2], QStringLiteral("|"), texts.legal_links[3]}));
}

TEST_F(AboutWindow, ARowOfExactlyTheWindowWidthStaysOne)
{
    struct Row
    {
        int needed;
        bool two_rows;
    };
    // The limit itself still fits: a need of 496 in a window of 496 gives one row, and 497 is the
    // first width that gives two.
    for (const Row row : {Row{495, false}, Row{496, false}, Row{497, true}}) {
        SCOPED_TRACE(row.needed);
        EXPECT_EQ(ui::_legal_links_take_two_rows(row.needed, 496), row.two_rows);
    }
}

// The width the two-row choice measures is the width the shown row takes:
// captions measured to fill the window exactly stay on one row, and every
// button of it gets the room its caption needs, inside the window.
TEST_F(AboutWindow, ARowMeasuredToFitShowsEveryCaptionWhole)
{
    AboutTexts texts = AboutTexts::translated();
    auto dialog = make(texts);
    // The measurement is worth something only in the font the legal buttons are drawn with, here
    // the window's font at 12 pixels and medium weight. If the buttons' font changes, this has to
    // change with it.
    QFont measured = dialog->font();
    measured.setPixelSize(12);
    measured.setWeight(QFont::Medium);
    const QFontMetrics fm(measured);
    const QStringList english(texts.legal_links.begin(), texts.legal_links.end());
    // Were the English captions too wide already, the loop below would not run at all and the test
    // would not reach the limit it is about.
    ASSERT_LE(ui::_legal_row_width(fm, english), 496);
    // The last caption grown for as long as the row is measured to fit.
    QStringList captions = english;
    // `captions` trails `longer` by one step. When the loop ends, `longer` is the first row over
    // 496 pixels and `captions` the last one within it, a single "m" shorter.
    for (QStringList longer = captions; ui::_legal_row_width(fm, longer) <= 496; longer.last() += u'm')
        captions = longer;
    for (int i = 0; i < 4; ++i)
        texts.legal_links[i] = captions[i];
    dialog = make(texts);
    ASSERT_EQ(dialog->legal_rows.size(), 1u);
    // Button positions are final once the layout has run for a shown window, so the geometry is
    // read after the window is exposed.
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    for (const QPushButton *button : dialog->legal_buttons) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_GE(button->width(), button->sizeHint().width()) << "the caption is squeezed";
        EXPECT_GE(button->geometry().left(), 0);
        // QRect::right() is the last column inside the rectangle, left + width - 1. In a window
        // 496 wide the largest column allowed is therefore 495.
        EXPECT_LE(button->geometry().right(), dialog->width() - 1);
    }
}

TEST_F(AboutWindow, DiagnosticsAreExactlyThreeLines)
{
    const auto dialog = make();
    const QString text = dialog->_build_diagnostics_text();
    // A trailing line break would also make the split below yield a fourth, empty entry.
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    const QStringList lines = text.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << text.toStdString();
    // No profile is set in this test, so "(Linux)" is the profile of the run itself.
    EXPECT_EQ(lines[0], QStringLiteral("Kestrune ") + QStringLiteral(KESTRUNE_VERSION) + QStringLiteral(" (Linux)"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^OS: Linux \\S+ \\(\\S+\\)$")).match(lines[1]).hasMatch())
        << lines[1].toStdString();
    // The version and the runtime label are escaped because their dots would otherwise match any
    // character. qVersion() gives the Qt library loaded at run time, which can differ from the one
    // compiled against.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Qt: %1 \\| %2: .+$")
                                       .arg(QRegularExpression::escape(QString::fromLatin1(qVersion())),
                                            QRegularExpression::escape(ui::_runtime_label())))
                    .match(lines[2])
                    .hasMatch())
        << lines[2].toStdString();
}

TEST_F(AboutWindow, CopyPutsTheSummaryOnTheClipboardWithFeedback)
{
    const auto dialog = make();
    EXPECT_EQ(dialog->btn_copy_info->text(), QStringLiteral("Copy info"));
    // Known text goes on the clipboard first, so what is read after the click can come from
    // nothing but the click.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));

    dialog->btn_copy_info->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dialog->_build_diagnostics_text());
    EXPECT_EQ(dialog->btn_copy_info->text(), QStringLiteral("Copied!"));
    const std::vector<QTimer *> timers = feedback_timers(*dialog);
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0]->interval(), 1800);
    EXPECT_TRUE(timers[0]->isSingleShot());
    // Firing the timer by hand checks the return to the first caption without the 1.8 seconds of
    // waiting.
    fire(timers[0]);
    EXPECT_EQ(dialog->btn_copy_info->text(), QStringLiteral("Copy info"));
}

TEST_F(AboutWindow, EveryClickRunsItsOwnFeedbackTimer)
{
    const auto dialog = make();
    dialog->btn_copy_info->click();
    dialog->btn_copy_info->click();
    const std::vector<QTimer *> timers = feedback_timers(*dialog);
    ASSERT_EQ(timers.size(), 2u) << "the second click neither restarts nor merges the first timer";
    // The first click's timer restores the label although the second still runs.
    fire(timers[0]);
    EXPECT_EQ(dialog->btn_copy_info->text(), QStringLiteral("Copy info"));
    EXPECT_TRUE(timers[1]->isActive());
    // The first timer has already restored the caption, so a second one that did nothing would go
    // unnoticed. A foreign text set in between shows that the second timer writes the caption
    // itself.
    dialog->btn_copy_info->setText(QStringLiteral("changed meanwhile"));
    fire(timers[1]);
    EXPECT_EQ(dialog->btn_copy_info->text(), QStringLiteral("Copy info"));
}

TEST_F(AboutWindow, FeedbackTimerGoesWithTheWindow)
{
    auto dialog = make();
    dialog->btn_copy_info->click();
    // QPointer turns null when the timer is destroyed, so it can be asked after the window has
    // gone; a plain pointer would dangle.
    const QPointer<QTimer> timer = feedback_timers(*dialog).front();
    dialog.reset();
    EXPECT_TRUE(timer.isNull());
    // Any event still queued is handled now, inside this test, so a callback that reached for the
    // destroyed window would show up here and not in a later one.
    QCoreApplication::processEvents();
}

TEST_F(AboutWindow, LinksGoWhereTheirAddressSays)
{
    UrlCatcher catcher(kCaughtSchemes);
    QStringList viewers;
    // Viewers opened by a click are handed to this callback, which notes their titles, so no
    // person has to close them.
    const ui::dialogs::ScopedModalRunner runner(test::driving([&](QDialog &viewer) {
        viewers << viewer.windowTitle();
    }));
    const auto dialog = make();
    ASSERT_EQ(dialog->link_buttons.size(), 2u);
    EXPECT_EQ(dialog->link_buttons[0]->text(), QStringLiteral("kestrune.app"));
    EXPECT_EQ(dialog->link_buttons[1]->text(), QStringLiteral("support@kestrune.app"));
    dialog->link_buttons[0]->click();
    dialog->link_buttons[1]->click();
    EXPECT_EQ(catcher.opened, (QStringList{QStringLiteral("https://kestrune.app"),
                                           QStringLiteral("mailto:support@kestrune.app")}));

    // Without local texts the licence agreement, terms and privacy are their
    // web pages; the notices still open in the viewer.
    catcher.opened.clear();
    ASSERT_EQ(dialog->legal_buttons.size(), 4u);
    for (QPushButton *button : dialog->legal_buttons)
        button->click();
    // The addresses arrive in the order of the buttons. The fourth button adds none, because
    // notices have a built-in text to show when their file is missing.
    EXPECT_EQ(catcher.opened, (QStringList{QStringLiteral("https://kestrune.app/eula.html"),
                                           QStringLiteral("https://kestrune.app/terms.html"),
                                           QStringLiteral("https://kestrune.app/privacy.html")}));
    EXPECT_EQ(viewers, QStringList{QStringLiteral("Open-Source Licenses & Notices")});
}

TEST_F(AboutWindow, OnlyTheExactInternalAddressesAreInternal)
{
    UrlCatcher catcher(kCaughtSchemes);
    int viewers = 0;
    const ui::dialogs::ScopedModalRunner runner(test::driving([&](QDialog &) { ++viewers; }));
    const auto dialog = make();
    // Each of these differs from an internal address by letter case, by name or by a final slash,
    // and goes to the URL opener. They are counted and not compared, since QUrl lowercases scheme
    // and host and what is recorded may be spelled differently.
    for (const char *href : {"KESTRUNE://EULA", "kestrune://Licenses", "kestrune://changelog", "kestrune://eula/"})
        dialog->_handle_link_activated(QString::fromLatin1(href));
    EXPECT_EQ(viewers, 0);
    EXPECT_EQ(catcher.opened.size(), 4) << catcher.opened.join(QLatin1Char(' ')).toStdString();

    dialog->_handle_link_activated(QStringLiteral("kestrune://licenses"));
    EXPECT_EQ(viewers, 1);
    EXPECT_EQ(catcher.opened.size(), 4);
}

TEST_F(AboutWindow, ShownTextsArePlain)
{
    const auto dialog = make();
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        // The brand title is left out because it is coloured with two spans and needs rich text. A
        // label with no text has nothing to misread.
        if (label == dialog->brand_title_lbl || label->text().isEmpty())
            continue;
        // QLabel's default guesses the format from the content, so a translated or system-supplied
        // text containing a tag could be rendered as markup. Each label has to set plain text
        // explicitly.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    EXPECT_EQ(dialog->brand_title_lbl->text().count(QStringLiteral("<span")), 2);
}

namespace {

// A temporary assets/legal folder in a bundle, in place of this run's folders.
class LegalDocuments : public ::testing::Test
{
protected:
    // Declared before m_scope, whose initialiser reads it; members are initialised in the order of
    // declaration.
    QString m_bundle = test::makeTempDir(QStringLiteral("legal-bundle"));
    ui::ScopedLegalSearchRoots m_scope{
        {m_bundle, test::makeTempDir(QStringLiteral("legal-src")), test::makeTempDir(QStringLiteral("legal-exe"))}};
    UrlCatcher m_catcher{kCaughtSchemes};

    void put(const char *name, const QByteArray &bytes)
    {
        ASSERT_TRUE(test::writeFile(m_bundle + QStringLiteral("/assets/legal/") + QLatin1String(name), bytes));
    }

    // What each viewer opened by `doc_key` showed; its online button is
    // clicked when `click_online` is set.
    struct Shown
    {
        QString title;
        bool has_note = false;
        QString note;
        QString body;
        bool has_online = false;
        bool still_open_after_online = false;
        QSize size;
        bool on_top = false;
    };
    // Opens the document through the same function as the program and returns one entry per
    // viewer, so an empty result means that no viewer appeared. Everything is copied inside the
    // callback, since the viewer need not outlive the call.
    std::vector<Shown> open(const QString &doc_key, bool click_online = false)
    {
        std::vector<Shown> shown;
        const ui::dialogs::ScopedModalRunner runner(test::driving([&](QDialog &dialog) {
            // The reference cast throws for a dialog of another type, so an unexpected message box
            // fails the test instead of being read as a viewer.
            auto &viewer = dynamic_cast<ui::ThirdPartyLicensesDialog &>(dialog);
            Shown seen;
            seen.title = viewer.windowTitle();
            seen.has_note = viewer.header_note_label != nullptr;
            if (seen.has_note)
                seen.note = viewer.header_note_label->text();
            seen.body = viewer.text_view->toPlainText();
            seen.has_online = viewer.btn_view_online != nullptr;
            seen.size = viewer.size();
            seen.on_top = viewer.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (click_online && viewer.btn_view_online) {
                viewer.btn_view_online->click();
                seen.still_open_after_online = viewer.result() == 0;
            }
            shown.push_back(seen);
        }));
        ui::open_legal_document_dialog(nullptr, doc_key);
        return shown;
    }
};

} // namespace

TEST_F(LegalDocuments, NoticesOpenInTheViewerWithTheDefaultNote)
{
    put("THIRD-PARTY-NOTICES.txt", "SQLite: public domain\r\nQt: LGPL v3");
    const auto shown = open(QStringLiteral("licenses"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Open-Source Licenses & Notices"));
    EXPECT_TRUE(shown[0].has_note);
    // The Linux package's note: the libraries are the system's.
    EXPECT_TRUE(shown[0].note.startsWith(QStringLiteral("Kestrune uses the third-party software listed below.")));
    EXPECT_EQ(shown[0].body, QStringLiteral("SQLite: public domain\nQt: LGPL v3"));
    EXPECT_FALSE(shown[0].has_online);
    EXPECT_EQ(shown[0].size, QSize(600, 480));
    EXPECT_TRUE(shown[0].on_top);
    EXPECT_TRUE(m_catcher.opened.isEmpty());
}

// A text of its own here opens in the viewer, whose online button opens the
// page and leaves it open; a missing, empty, unreadable or non-UTF-8 text
// opens the page alone, with no viewer.
TEST_F(LegalDocuments, OnlineDocumentsShowTheirTextOrElseOpenTheirPage)
{
    struct Row
    {
        const char *key;
        const char *file;
        std::optional<QByteArray> bytes; // nothing: no file at all
        const char *title;
        const char *page;
        bool in_viewer;
    };
    const Row rows[] = {
        {"eula", "EULA.txt", QByteArray("End-user terms\r\n"), "License Agreement", "https://kestrune.app/eula.html",
         true},
        {"eula", "EULA.txt", std::nullopt, "License Agreement", "https://kestrune.app/eula.html", false},
        {"terms", "TERMS.txt", QByteArray("Use it kindly"), "Terms", "https://kestrune.app/terms.html", true},
        {"terms", "TERMS.txt", QByteArray(""), "Terms", "https://kestrune.app/terms.html", false},
        {"privacy", "PRIVACY.txt", QByteArray("Nothing leaves"), "Privacy", "https://kestrune.app/privacy.html", true},
        {"privacy", "PRIVACY.txt", QByteArray("Privacy \xff policy"), "Privacy", "https://kestrune.app/privacy.html",
         false},
        {"privacy", "PRIVACY.txt", std::nullopt, "Privacy", "https://kestrune.app/privacy.html", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.key) + (row.bytes ? " with " + row.bytes->toStdString() : " without a file"));
        // Rows share file names, so the previous row's file has to go first. Otherwise the "eula"
        // row without a file would still find the text of the row before it.
        QFile::remove(m_bundle + QStringLiteral("/assets/legal/") + QLatin1String(row.file));
        if (row.bytes)
            put(row.file, *row.bytes);
        m_catcher.opened.clear();
        // The online button is asked for in every row. With a viewer the one address comes from
        // the click, without one from the fallback, so the same expectation covers both.
        const auto shown = open(QString::fromLatin1(row.key), true);
        // The page opens once: from the online button, or in the viewer's place.
        EXPECT_EQ(m_catcher.opened, QStringList{QString::fromLatin1(row.page)});
        if (!row.in_viewer) {
            // The message is evaluated when the check fails, which is when there is a first entry
            // to read.
            EXPECT_TRUE(shown.empty()) << shown.front().body.toStdString();
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, QString::fromLatin1(row.title));
        EXPECT_FALSE(shown[0].has_note);
        // The expected body has its CRLF turned into LF, as loading does: "End-user terms\r\n" is
        // shown ending in a single "\n".
        EXPECT_EQ(shown[0].body, QString::fromUtf8(*row.bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        EXPECT_TRUE(shown[0].has_online);
        EXPECT_TRUE(shown[0].still_open_after_online);
        EXPECT_EQ(shown[0].size, QSize(600, 480));
    }
}

// A folder where a text should be is no text either.
TEST_F(LegalDocuments, AFolderInATextsPlaceOpensItsPage)
{
    // mkpath creates every part of the path as a folder, the last one, TERMS.txt, included.
    ASSERT_TRUE(QDir().mkpath(m_bundle + QStringLiteral("/assets/legal/TERMS.txt")));
    EXPECT_TRUE(open(QStringLiteral("terms")).empty());
    EXPECT_EQ(m_catcher.opened, QStringList{QStringLiteral("https://kestrune.app/terms.html")});
}

// Missing notices show the built-in text under the default note, and
// nothing the reader sees names a folder of this machine.
TEST_F(LegalDocuments, MissingNoticesShowTheBuiltInTextUnderTheDefaultNote)
{
    const auto shown = open(QStringLiteral("licenses"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, QStringLiteral("Open-Source Licenses & Notices"));
    EXPECT_EQ(shown[0].body, ui::_fallback_notices_text());
    EXPECT_TRUE(shown[0].body.startsWith(QStringLiteral("Kestrune Third-Party Software Notices & Licenses\n\n")));
    EXPECT_TRUE(shown[0].body.endsWith(QStringLiteral("Contact: support@kestrune.app | https://kestrune.app")));
    EXPECT_TRUE(shown[0].has_note);
    EXPECT_TRUE(shown[0].note.startsWith(QStringLiteral("Kestrune uses the third-party software listed below.")));
    for (const QString &seen : {shown[0].body, shown[0].note})
        EXPECT_FALSE(seen.contains(m_bundle)) << seen.toStdString();
    EXPECT_FALSE(shown[0].has_online);
    EXPECT_TRUE(m_catcher.opened.isEmpty());
}

TEST_F(LegalDocuments, UnknownOrMiscapitalisedKeysDoNothing)
{
    // The text is there to be found, so when "EULA" opens nothing the reason is the key and not a
    // missing file. An unknown key does not fall back to a web page either.
    put("EULA.txt", "End-user terms");
    for (const char *key : {"EULA", "Licenses", "notices", ""}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(open(QString::fromLatin1(key)).empty());
    }
    EXPECT_TRUE(m_catcher.opened.isEmpty());
}

TEST_F(LegalDocuments, ViewerDefaultsForAbsentAndEmptyValues)
{
    // The file holds text so that an absent body, which is loaded from it, can be told from an
    // empty one, which stays empty.
    put("THIRD-PARTY-NOTICES.txt", "the notices");
    struct Row
    {
        const char *name;
        ui::LegalViewerOptions options;
        QString title;
        bool has_note;
        QString body;
        bool has_online;
    };
    // Absent and empty values differ. An absent note gives the default and an empty one no label;
    // an absent body is loaded and an empty one shown as it is. An empty title still gives the
    // default, and an empty address leaves out the online button.
    const Row rows[] = {
        {"nothing given", {}, QStringLiteral("Open-Source Licenses & Notices"), true, QStringLiteral("the notices"),
         false},
        {"empty title, note, body and address", {QString(), QString(), QString(), QString()},
         QStringLiteral("Open-Source Licenses & Notices"), false, QString(), false},
        {"all given", {QStringLiteral("Terms"), QStringLiteral("A note"), QStringLiteral("Body"),
                       QStringLiteral("https://kestrune.app/terms.html")},
         QStringLiteral("Terms"), true, QStringLiteral("Body"), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The viewer is built but not run, so no modal runner is needed here.
        const ui::ThirdPartyLicensesDialog viewer(nullptr, row.options);
        EXPECT_EQ(viewer.windowTitle(), row.title);
        EXPECT_EQ(viewer.header_note_label != nullptr, row.has_note);
        // The member and the lookup by object name have to agree, so a note without a member, or
        // one under another name, is noticed.
        EXPECT_EQ(viewer.findChild<QLabel *>(QStringLiteral("LegalHeaderNote")) != nullptr, row.has_note);
        EXPECT_EQ(viewer.text_view->toPlainText(), row.body);
        EXPECT_TRUE(viewer.text_view->isReadOnly());
        EXPECT_EQ(viewer.btn_view_online != nullptr, row.has_online);
        EXPECT_TRUE(viewer.styleSheet().startsWith(ui::_legal_viewer_stylesheet() + ui::FLUENT_SCROLLBAR_STYLESHEET));
    }
}

} // namespace KESTRUNE_TEST_FILE

#include "test_about_window.moc"
