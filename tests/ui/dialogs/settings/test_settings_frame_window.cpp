// The settings window's opening, frame, categories and search.

#include "settings_frame_stage.h"

#include "base/profile.h"
#include "core/text/i18n.h"
#include "ui/dialogs/settings/toggle_switch.h"
#include "ui/widgets/smooth_corners.h"

#include <QComboBox>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <functional>
#include <map>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::DockSettingsDialog;

// Adds nothing to the stage; it names the suite of the plain cases and is the base of the
// parameterized fixtures below. A case puts text into the settings table with set(), calls open()
// to build the dialog, then reads the dialog's members and widgets directly. What set() writes has
// to be there before open(), because the checks look at what the dialog took over while opening.
class SettingsFrame : public SettingsFrameStage
{
};

// ---- opening ----------------------------------------------------------------------------

TEST_F(SettingsFrame, AnEmptyTableOpensWithEveryDefault)
{
    // This case stores nothing first, so the values below are the dialog's own defaults; a changed
    // default has to be changed here too.
    const auto dialog = open();
    EXPECT_EQ(dialog->current_theme, QStringLiteral("liquid_glass"));
    EXPECT_EQ(dialog->current_density, QStringLiteral("standard"));
    EXPECT_EQ(dialog->current_fence_opacity, 77);
    EXPECT_FALSE(dialog->is_auto_hide);
    EXPECT_FALSE(dialog->is_always_on_top);
    EXPECT_TRUE(dialog->is_lock_center);
    EXPECT_EQ(dialog->current_win_d, QStringLiteral("preserve_virtual"));
    EXPECT_FALSE(dialog->enable_native_menu);
    EXPECT_TRUE(dialog->notify_file_changes);
    EXPECT_TRUE(dialog->notify_file_updates);
    EXPECT_TRUE(dialog->notify_file_missing);
    EXPECT_FALSE(dialog->auto_remove_uninstalled);
    EXPECT_TRUE(dialog->fetch_web_icons_online);
    EXPECT_TRUE(dialog->auto_check_updates);
    // Compared with the running i18n object and not with a fixed code, so the case holds in
    // whatever language the tests run.
    EXPECT_EQ(dialog->current_lang, core::get_i18n()->get_current_language());
    EXPECT_EQ(dialog->startup_mode, QStringLiteral("last_used"));
    EXPECT_TRUE(dialog->startup_ws_id.isEmpty());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Kestrune Settings"));
    EXPECT_EQ(dialog->minimumSize(), QSize(780, 500));
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(dialog->isModal());
    // A property that was never set reads as an invalid QVariant, whose toBool() is false, so a
    // missing property fails here as well.
    EXPECT_TRUE(dialog->property("_smooth_lazy_children").toBool());
}

struct OpeningRow
{
    // Becomes the last part of the generated test name, so it must be unique in the suite and made
    // of letters, digits and underscores only.
    const char *name;
    std::map<QString, QString> stored;
    // A std::function lets plain lambdas and the capturing one from opacity_is() stand in the same
    // column.
    std::function<void(const DockSettingsDialog &)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OpeningRow. Without it a failing row would be printed as raw bytes.
void PrintTo(const OpeningRow &row, std::ostream *os)
{
    *os << row.name;
}

class SettingsFrameOpening : public SettingsFrame, public ::testing::WithParamInterface<OpeningRow>
{
};

TEST_P(SettingsFrameOpening, ReadsTheStoredTextAsTheWindowShowsIt)
{
    for (const auto &[key, value] : GetParam().stored)
        set(key, value);
    const auto dialog = open();
    GetParam().check(*dialog);
}

// Builds the check for one expected percentage. The number is captured by value because the
// returned lambda runs long after this call has ended. Both the current and the initial value are
// compared: a stored "5" must give 20 in each, so correcting it while opening leaves no difference
// between the two.
auto opacity_is(int percent)
{
    return [percent](const DockSettingsDialog &d) {
        EXPECT_EQ(d.current_fence_opacity, percent);
        EXPECT_EQ(d.initial_fence_opacity, percent);
    };
}

// The opacity rows fix three rules. Text that is no number gives the default 77; numbers are held
// within 20 to 95, so 5 becomes 20 and 250 becomes 95; fractions are rounded with halves going to
// the even neighbour, so 60.5 gives 60 but 61.5 gives 62.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsFrameOpening,
    ::testing::Values(
        OpeningRow{"opacity_abc", {{"fence_opacity", "abc"}}, opacity_is(77)},
        OpeningRow{"opacity_5", {{"fence_opacity", "5"}}, opacity_is(20)},
        OpeningRow{"opacity_250", {{"fence_opacity", "250"}}, opacity_is(95)},
        OpeningRow{"opacity_60_4", {{"fence_opacity", "60.4"}}, opacity_is(60)},
        OpeningRow{"opacity_60_5_to_even", {{"fence_opacity", "60.5"}}, opacity_is(60)},
        OpeningRow{"opacity_61_5_to_even", {{"fence_opacity", "61.5"}}, opacity_is(62)},
        OpeningRow{"flags_exact_true_only",
                   {{"dock_autohide", "TRUE"}, {"dock_always_on_top", "1"}, {"dock_lock_center", "yes"}},
                   [](const DockSettingsDialog &d) {
                       EXPECT_FALSE(d.is_auto_hide);
                       EXPECT_FALSE(d.is_always_on_top);
                       // The default of this flag is true, so false shows that "yes" is read as
                       // false and does not fall back to the default.
                       EXPECT_FALSE(d.is_lock_center);
                       EXPECT_FALSE(d.cb_autohide->isChecked());
                       EXPECT_FALSE(d.cb_lock_center->isChecked());
                   }},
        OpeningRow{"unknown_theme_kept",
                   {{"dock_theme", "<b>sepia</b>"}},
                   [](const DockSettingsDialog &d) {
                       EXPECT_EQ(d.current_theme, QStringLiteral("<b>sepia</b>"));
                       EXPECT_EQ(d.initial_theme, QStringLiteral("<b>sepia</b>"));
                       // The theme line falls back to the glass theme's.
                       EXPECT_TRUE(d.lbl_active_theme_desc->text().startsWith(QStringLiteral("Liquid Glass")))
                           << d.lbl_active_theme_desc->text().toStdString();
                       // In its default AutoText mode a QLabel may render text that looks like
                       // markup as rich text; plain text rules that out.
                       EXPECT_EQ(d.lbl_active_theme_desc->textFormat(), Qt::PlainText);
                   }},
        OpeningRow{"huge_value_harmless",
                   {{"win_d_behavior", QString(1 << 20, QLatin1Char('x'))}},
                   [](const DockSettingsDialog &d) {
                       // The 1,048,576 characters arrive at full length, and a value that names
                       // none of the choices leaves the native button checked.
                       EXPECT_EQ(d.current_win_d.size(), 1 << 20);
                       EXPECT_TRUE(d.btn_wind_native->isChecked());
                   }}),
    [](const auto &info) { return std::string(info.param.name); });

struct StartupRow
{
    const char *name;
    // Stored exactly as written here, capitals included.
    const char *mode;
    // "{id}" stands for the id of the existing workspace "Home".
    const char *id;
    const char *want_mode;
    // Whether the id of "Home" must survive the opening. It also decides if the radio button is
    // checked and the list enabled, since these three go together.
    bool want_id;
};

class SettingsFrameStartup : public SettingsFrame, public ::testing::WithParamInterface<StartupRow>
{
};

TEST_P(SettingsFrameStartup, OnlyAnExistingWorkspaceOpensSpecific)
{
    const StartupRow &row = GetParam();
    set(QStringLiteral("startup_workspace_mode"), QString::fromLatin1(row.mode));
    set(QStringLiteral("startup_workspace_id"),
        QString::fromLatin1(row.id).replace(QStringLiteral("{id}"), QString::number(m_home)));
    const auto dialog = open();
    EXPECT_EQ(dialog->startup_mode, QString::fromLatin1(row.want_mode));
    // A refused choice loses its id too: with "999999" stored the dialog opens with an empty id,
    // not with the unusable one.
    EXPECT_EQ(dialog->startup_ws_id, row.want_id ? QString::number(m_home) : QString());
    EXPECT_EQ(dialog->rad_startup_specific->isChecked(), row.want_id);
    EXPECT_EQ(dialog->combo_startup_ws->isEnabled(), row.want_id);
    // The entry is compared only when a specific workspace is expected; in the other rows the
    // disabled list may show an entry that nobody chose.
    if (row.want_id) {
        EXPECT_EQ(dialog->combo_startup_ws->currentData().toLongLong(), m_home);
    }
}

// Blanks around the id are ignored, so " {id} " still finds "Home". The mode is matched with its
// case: "Specific" falls back to "last_used" although its id is valid.
INSTANTIATE_TEST_SUITE_P(Rows, SettingsFrameStartup,
                         ::testing::Values(StartupRow{"blanks_stripped", "specific", " {id} ", "specific", true},
                                           StartupRow{"missing_workspace", "specific", "999999", "last_used", false},
                                           StartupRow{"capital_mode", "Specific", "{id}", "last_used", false},
                                           StartupRow{"empty_id", "specific", "", "last_used", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- layout -----------------------------------------------------------------------------

TEST_F(SettingsFrame, TheFrameShowsAmpersandsTakesNoTabStopsAndStartsSynced)
{
    const auto dialog = open();
    QPushButton *appearance = dialog->_nav_buttons.value(QStringLiteral("appearance"));
    ASSERT_NE(appearance, nullptr);
    // Qt reads a single ampersand in a button text as the mark of an Alt shortcut; doubled, it is
    // drawn as one character and yields no mnemonic, which the next line confirms.
    EXPECT_EQ(appearance->text(), QStringLiteral("  Appearance && Dock"));
    EXPECT_TRUE(QKeySequence::mnemonic(appearance->text()).isEmpty());
    EXPECT_EQ(dialog->save_button()->text(), QStringLiteral("Save && Apply"));
    EXPECT_TRUE(QKeySequence::mnemonic(dialog->save_button()->text()).isEmpty());
    // Asserted before the loop, which would pass without checking anything if the map were empty.
    ASSERT_EQ(dialog->_nav_buttons.size(), 7);
    // std::as_const keeps the range-for from detaching, and so copying, the Qt container.
    for (QPushButton *button : std::as_const(dialog->_nav_buttons))
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->text().toStdString();

    EXPECT_EQ(dialog->lbl_dirty_text->text(), QStringLiteral("All settings synced"));
    EXPECT_TRUE(dialog->lbl_dirty_dot->styleSheet().startsWith(QStringLiteral("color: #10B981 /*keep-color*/;")));
    // A label treats an ampersand as a shortcut mark only when it has a buddy, so the title
    // carries a single one where the button needs two.
    EXPECT_EQ(dialog->lbl_section_title->text(), QStringLiteral("Appearance & Dock"));
    EXPECT_TRUE(dialog->lbl_section_count->isHidden());
    EXPECT_EQ(appearance->objectName(), QStringLiteral("stNavBtnActive"));
    EXPECT_EQ(dialog->property("_style_base").toString(), dialog->_root_qss);
    EXPECT_EQ(dialog->property("_style_written").toString(), dialog->styleSheet());
    EXPECT_EQ(dialog->scroll_area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(dialog->scroll_area->minimumHeight(), 200);
    const auto *sidebar = dialog->findChild<QFrame *>(QStringLiteral("settingsSidebar"));
    ASSERT_NE(sidebar, nullptr);
    // Equal minimum and maximum make the width fixed, whatever the layout would like to give.
    EXPECT_EQ(sidebar->minimumWidth(), 228);
    EXPECT_EQ(sidebar->maximumWidth(), 228);
    QStringList chips;
    for (const QLabel *label : sidebar->findChildren<QLabel *>())
        chips << label->text();
    // contains() compares whole entries, so one label must hold exactly "v" and the version, with
    // nothing around it.
    EXPECT_TRUE(chips.contains(QStringLiteral("v") + QStringLiteral(KESTRUNE_VERSION))) << chips.join(u'|').toStdString();
}

// Tab from the search field walks the window's controls and never lands
// on a category button.
TEST_F(SettingsFrame, TabNeverReachesACategoryButton)
{
    const auto dialog = open();
    dialog->show();
    // Keyboard focus moves reliably only in a window that is on screen and active, hence the wait
    // and the activation before the first key.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QApplication::setActiveWindow(dialog.get());
    dialog->search_input->setFocus();
    for (int step = 0; step < 40; ++step) {
        // The key goes to whichever widget has the focus now, so each press carries on from where
        // the last one landed. The dialog takes it when nothing is focused.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog.get(), Qt::Key_Tab);
        const QWidget *focused = QApplication::focusWidget();
        for (QPushButton *button : std::as_const(dialog->_nav_buttons))
            ASSERT_NE(focused, button) << step;
    }
}

TEST_F(SettingsFrame, ACategoryButtonShowsExactlyItsCategory)
{
    const auto dialog = open();
    // Troubleshooting has to stay last: the count after the loop is taken from the category that
    // is left open.
    for (const QString &id : {QStringLiteral("tracking"), QStringLiteral("workspaces"), QStringLiteral("troubleshooting")}) {
        dialog->_nav_buttons.value(id)->click();
        EXPECT_EQ(dialog->active_category, id);
        // Comparing two booleans checks both directions at once: a card of the chosen category
        // must be shown, and any other must be hidden. A card that the platform does not allow
        // stays hidden even in its own category.
        for (const ui::dialogs::SettingCardEntry &entry : dialog->_setting_cards)
            EXPECT_EQ(!entry.card->isHidden(), entry.cat_id == id && entry.platform_allowed)
                << id.toStdString() << " " << entry.keywords.toStdString();
        for (const ui::dialogs::SettingsCategory &category : dialog->_categories)
            EXPECT_EQ(dialog->_nav_buttons.value(category.id)->objectName(),
                      category.id == id ? QStringLiteral("stNavBtnActive") : QStringLiteral("stNavBtn"));
    }
    // The three troubleshooting cards are there, the factory reset among them.
    EXPECT_EQ(shown_cards(*dialog), 3);
}

// The rounded painting of the sidebar follows a button's change of look.
TEST_F(SettingsFrame, ACategoryButtonLosesTheActiveLookOnScreen)
{
    const auto dialog = open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Lets the first round of painting and styling finish, so the click changes a look that is
    // already in place.
    QCoreApplication::processEvents();
    dialog->_nav_buttons.value(QStringLiteral("tracking"))->click();
    // Reads the fill the rounded painting uses for a button in its plain state, which is what the
    // empty state list asks for. A button without a look gives an empty string.
    const auto fill_of = [](const QWidget *button) {
        const std::shared_ptr<const ui::Look> look = ui::smooth_look_of(button);
        return look ? ui::Look::pick(look->fill, QStringList()).value_or(QString()) : QString();
    };
    // These colour components mark the active fill. They have to appear on the clicked button and
    // leave the appearance button, which was active when the window opened.
    EXPECT_TRUE(fill_of(dialog->_nav_buttons.value(QStringLiteral("tracking"))).contains(QStringLiteral("37, 99, 235")));
    EXPECT_FALSE(fill_of(dialog->_nav_buttons.value(QStringLiteral("appearance"))).contains(QStringLiteral("37, 99, 235")));
}

// ---- search -----------------------------------------------------------------------------

struct SearchRow
{
    const char *name;
    // Typed as it stands, outer blanks included; the expected title is built from the trimmed
    // text.
    const char *typed;
    // -1: no search, the category view.
    int matching;
    const char *must_show;  // keywords of a card that must be shown, or empty
};

class SettingsFrameSearch : public SettingsFrame, public ::testing::WithParamInterface<SearchRow>
{
protected:
    // As a member it is in force before the test body calls open() and until the fixture is
    // destroyed. The platform decides which cards are allowed, so the counts in the rows hold for
    // this profile.
    platform::ScopedProfile m_linux{platform::PlatformProfile::linux};
};

TEST_P(SettingsFrameSearch, ShowsTheMatchingCardsOfEveryCategory)
{
    const SearchRow &row = GetParam();
    const auto dialog = open();
    dialog->search_input->setText(QString::fromUtf8(row.typed));
    // Blanks alone must leave the window as it opened, with the category title and its active
    // button, so the checks of a running search are skipped.
    if (row.matching < 0) {
        EXPECT_TRUE(dialog->lbl_section_count->isHidden());
        EXPECT_EQ(dialog->lbl_section_title->text(), QStringLiteral("Appearance & Dock"));
        EXPECT_EQ(dialog->_nav_buttons.value(QStringLiteral("appearance"))->objectName(),
                  QStringLiteral("stNavBtnActive"));
        return;
    }
    // The title drops the outer blanks but keeps the case: "  MISSING " gives Search: "MISSING".
    EXPECT_EQ(dialog->lbl_section_title->text(),
              QStringLiteral("Search: \"") + QString::fromUtf8(row.typed).trimmed() + QLatin1Char('"'));
    EXPECT_EQ(dialog->lbl_section_title->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog->lbl_section_count->text(), QStringLiteral("%1 matching").arg(row.matching));
    EXPECT_FALSE(dialog->lbl_section_count->isHidden());
    // Counts the cards really visible, so the number in the label cannot drift from what is shown.
    EXPECT_EQ(shown_cards(*dialog), row.matching);
    for (QPushButton *button : std::as_const(dialog->_nav_buttons))
        EXPECT_EQ(button->objectName(), QStringLiteral("stNavBtn"));
    // An empty string starts with its terminating zero, so rows that name no card skip this block.
    if (*row.must_show) {
        bool found = false;
        for (const ui::dialogs::SettingCardEntry &entry : dialog->_setting_cards)
            found = found || (entry.keywords.contains(QString::fromUtf8(row.must_show)) && !entry.card->isHidden());
        EXPECT_TRUE(found);
    }
    // Flagged cards never show, whatever matches them.
    for (const ui::dialogs::SettingCardEntry &entry : dialog->_setting_cards) {
        if (!entry.platform_allowed) {
            EXPECT_TRUE(entry.card->isHidden());
        }
    }
}

// The query is matched as one run of text and not word by word: "web icons" finds a card, "icons
// privacy" finds none. Text that stands only in a row inside a card is not searched, which is why
// "undo" gives 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, SettingsFrameSearch,
    ::testing::Values(SearchRow{"blank_is_no_search", "   ", -1, ""},
                      SearchRow{"case_ignored", "  MISSING ", 1, "renamed moved deleted missing"},
                      SearchRow{"title_words_of_a_switch_card", "Start Kestrune", 1, "autostart boot"},
                      SearchRow{"two_words_adjacent", "web icons", 1, "web icons favicon"},
                      SearchRow{"two_words_not_adjacent", "icons privacy", 0, ""},
                      SearchRow{"nothing", "zzqx", 0, ""},
                      SearchRow{"flagged_cards_never_shown", "native menu explorer", 0, ""},
                      SearchRow{"f5_finds_shortcuts", "f5", 1, "hotkeys"},
                      SearchRow{"undo_only_in_a_row_text", "undo", 0, ""},
                      SearchRow{"markup_stays_text", "<b>dock</b>", 0, ""},
                      SearchRow{"locale_finds_language", "locale", 1, "translation"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SettingsFrame, ACategoryClickDuringASearchClearsTheFieldQuietly)
{
    const auto dialog = open();
    dialog->search_input->setText(QStringLiteral("reset"));
    ASSERT_FALSE(dialog->lbl_section_count->isHidden());
    int changes = 0;
    // Connected after the first setText(), so only signals caused by the click are counted. Zero
    // means that the field was emptied without textChanged, and handlers of that signal did not
    // run during the switch.
    QObject::connect(dialog->search_input, &QLineEdit::textChanged, [&] { ++changes; });
    dialog->_nav_buttons.value(QStringLiteral("language"))->click();
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(dialog->search_input->text().isEmpty());
    EXPECT_TRUE(dialog->_search_query.isEmpty());
    EXPECT_EQ(dialog->lbl_section_title->text(), QStringLiteral("Language & Updates"));
    EXPECT_EQ(shown_cards(*dialog), 3);
    // Emptying the field returns to the category active before the search.
    dialog->search_input->setText(QStringLiteral("dock"));
    // Unlike the click, this clear() does emit textChanged. It must lead back to the language
    // category chosen by the click, not to the one the window opened with.
    dialog->search_input->clear();
    EXPECT_EQ(dialog->lbl_section_title->text(), QStringLiteral("Language & Updates"));
}

TEST_F(SettingsFrame, AnUnknownCategoryTitlesSettingsAndShowsNothing)
{
    const auto dialog = open();
    // Called directly, because no button carries an unknown id.
    dialog->_select_category(QStringLiteral("nowhere"));
    EXPECT_EQ(dialog->lbl_section_title->text(), QStringLiteral("Settings"));
    EXPECT_EQ(shown_cards(*dialog), 0);
    for (QPushButton *button : std::as_const(dialog->_nav_buttons))
        EXPECT_EQ(button->objectName(), QStringLiteral("stNavBtn"));
}

// A label destroyed meanwhile is skipped; the others still get their height.
TEST_F(SettingsFrame, LabelFittingSkipsDestroyedLabels)
{
    const auto dialog = open();
    // The height of a wrapped label depends on its width, so the window needs a real size and a
    // finished layout first.
    dialog->resize(980, 680);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    dialog->_select_category(QStringLiteral("shortcuts"));
    ASSERT_EQ(dialog->_wrapped_desc_labels.size(), 7);
    // The list holds guarded pointers: after the delete the first entry reads null but keeps its
    // place, so index 1 is still the second label.
    delete dialog->_wrapped_desc_labels.first().data();
    QLabel *kept = dialog->_wrapped_desc_labels.at(1);
    // Clears the height set earlier, so the checks below can pass only if _fit_wrapped_labels()
    // sets it again.
    kept->setMinimumHeight(0);
    dialog->_fit_wrapped_labels();
    EXPECT_EQ(kept->minimumHeight(), kept->heightForWidth(kept->width()));
    EXPECT_GT(kept->minimumHeight(), 0);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
