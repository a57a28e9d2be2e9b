// The canvas's keys on a real canvas: what its key handler does with the
// keys no shortcut took, and the shortcuts themselves, pressed as keys on
// the active window.

#include "support/prompts/prompt_script.h"
#include "ui/desktop/canvas/canvas_stage.h"
#include "ui/desktop/canvas/shared/desktop_states.h"

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>

#include <ostream>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using test::CanvasStage;
using test::PromptScript;
using ui::PromptAnswer;
using ui::PromptKind;

// Sends keys to a real canvas by two separate routes and checks the selection, the stored items,
// the prompts asked and whether the virtual desktop stays active. handler_takes() switches the
// shortcuts off and delivers a key event to the canvas itself, while the shortcut tests make the
// canvas the active window and press keys through QTest. The routes are kept apart because they
// differ in places, such as F2 with nothing selected. Most tests start from three_icons(), whose
// item names and order the expected lists repeat.
class Keys : public CanvasStage
{
protected:
    // Two web links, which rename by a prompt, and a file.
    void three_icons()
    {
        m_items << m_engine->add_desktop_item(m_workspace, QStringLiteral("LINK"), QStringLiteral("Site"),
                                              QStringLiteral("https://example.com"), 300, 300);
        m_items << m_engine->add_desktop_item(m_workspace, QStringLiteral("LINK"), QStringLiteral("Docs"),
                                              QStringLiteral("https://example.org"), 500, 300);
        m_items << add_file(QStringLiteral("notes.txt"), {700, 300});
        canvas();
    }

    // Adds to the current selection without clearing it, so several names end up selected
    // together.
    void select(const QStringList &names)
    {
        for (const QString &name : names)
            icon_of(name)->set_selected(true);
    }

    // Names come in the order the canvas reports its icons. Callers compare them unsorted, so that
    // order is part of what is checked.
    QStringList selected()
    {
        QStringList names;
        for (const Icon *icon : canvas().get_selected_icons())
            names << icon->item().name;
        return names;
    }

    // Read from the database and not from the icons, so a removal counts only once it has been
    // stored.
    QStringList stored_names()
    {
        QStringList names;
        for (const DesktopItem &item : m_engine->get_desktop_items(m_workspace))
            names << item.name;
        return names;
    }

    // Straight to the canvas's key handler, as a key no shortcut took
    // arrives: the canvas's shortcuts are switched off meanwhile (a key
    // event sent to a widget is offered to the shortcuts first).
    bool handler_takes(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        const QList<QShortcut *> shortcuts = canvas().findChildren<QShortcut *>();
        for (QShortcut *shortcut : shortcuts)
            shortcut->setEnabled(false);
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&canvas(), &press);
        // Walks the list taken above, so exactly the shortcuts that were switched off come back on
        // and later key presses in the same test reach them.
        for (QShortcut *shortcut : shortcuts)
            shortcut->setEnabled(true);
        // A QKeyEvent starts out accepted, so false means that the handler, or the QWidget default
        // it passed the key to, called ignore().
        return press.isAccepted();
    }

    // Makes the canvas the active window, so that its shortcuts see keys.
    void activate()
    {
        canvas().activateWindow();
        // The window system activates a window in its own time, so this waits; before that,
        // setFocus() would not yet make hasFocus() true.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&canvas()));
    }

    QList<DesktopItem> m_items;
};

// ---------------------------------------------------------------------------

struct HandlerRow
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QStringList selected_before;
    bool focus_site; // the icon "Site" has the keyboard focus
    // What handler_takes() must return. It can be true although nothing changed, as with Delete on
    // an empty selection.
    bool accepted;
    // Compared only in rows that remove nothing.
    QStringList selected_after;
    bool renames;           // the rename prompt of one link is asked
    QStringList removed;    // items gone from the workspace
};

void PrintTo(const HandlerRow &row, std::ostream *os)
{
    *os << row.name;
}

class KeyHandler : public Keys, public ::testing::WithParamInterface<HandlerRow>
{
};

// The order matters: the icon gets the focus before anything is selected, and the prompt script
// exists before the key is sent, because a rename asks its question during that call.
TEST_P(KeyHandler, ActsOnTheKeysNoShortcutTook)
{
    const HandlerRow &row = GetParam();
    three_icons();
    if (row.focus_site) {
        activate();
        icon_of(QStringLiteral("Site"))->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(icon_of(QStringLiteral("Site"))->hasFocus());
    }
    select(row.selected_before);
    PromptScript script;
    // The answer is a cancel, so the link keeps its name and the stored names below can be
    // compared with the original three in these rows too.
    if (row.renames)
        script->expect(PromptKind::Text, PromptAnswer::cancel());

    EXPECT_EQ(handler_takes(row.key, row.modifiers), row.accepted);

    // Checks that no prompt came up in the other rows, deletion included. The questions asked are
    // printed on a mismatch.
    EXPECT_EQ(script.asked().size(), row.renames ? 1 : 0) << script.asked().join(u'\n').toStdString();
    if (row.removed.isEmpty()) {
        EXPECT_EQ(selected(), row.selected_after);
    }
    QStringList expected_names{"Site", "Docs", "notes.txt"};
    for (const QString &gone : row.removed)
        expected_names.removeAll(gone);
    QStringList names = stored_names();
    // Both lists are sorted because only the set of remaining items matters here, not the order
    // the engine returns.
    names.sort();
    expected_names.sort();
    EXPECT_EQ(names, expected_names);
    // Holds for every row, including Escape with a selection: the first Escape clears the
    // selection and must not leave the desktop.
    EXPECT_TRUE(canvas().desktop_states().virtual_desktop_active());
}

// In the order in which three_icons() adds them, as the comparisons with selected() depend on it.
const QStringList kAll{"Site", "Docs", "notes.txt"};

// Refused keys leave the selection as it was: F2 with Site and Docs selected is not accepted, asks
// nothing and keeps both selected. Delete and Backspace are accepted, and with notes.txt selected
// they leave just Site and Docs stored.
INSTANTIATE_TEST_SUITE_P(
    Rows, KeyHandler,
    ::testing::Values(
        HandlerRow{"control_a", Qt::Key_A, Qt::ControlModifier, {}, false, true, kAll, false, {}},
        // The shortcut is Ctrl+A exactly; the handler asks for Control only.
        HandlerRow{"control_shift_a", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, {}, false, true, kAll, false, {}},
        HandlerRow{"plain_a", Qt::Key_A, {}, {}, false, false, {}, false, {}},
        HandlerRow{"f2_with_one_selected", Qt::Key_F2, {}, {"Docs"}, false, true, {"Docs"}, true, {}},
        HandlerRow{"f2_with_two_selected", Qt::Key_F2, {}, {"Site", "Docs"}, false, false, {"Site", "Docs"}, false, {}},
        // Only the shortcut falls back to the focused icon.
        HandlerRow{"f2_with_none_selected_and_a_focused_icon", Qt::Key_F2, {}, {}, true, false, {}, false, {}},
        HandlerRow{"delete", Qt::Key_Delete, {}, {"notes.txt"}, false, true, {}, false, {"notes.txt"}},
        HandlerRow{"backspace", Qt::Key_Backspace, {}, {"notes.txt"}, false, true, {}, false, {"notes.txt"}},
        HandlerRow{"delete_with_nothing_selected", Qt::Key_Delete, {}, {}, false, true, {}, false, {}},
        HandlerRow{"escape_with_a_selection", Qt::Key_Escape, {}, {"Site"}, false, true, {}, false, {}},
        HandlerRow{"another_key", Qt::Key_Return, {}, {"Site"}, false, false, {"Site"}, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The same key does two things depending on the selection, so the state is checked after each
// press. The second press finds nothing left to clear, hides the canvas and ends the virtual
// desktop.
TEST_F(Keys, EscapeTwiceClearsTheSelectionThenLeavesForTheNativeDesktop)
{
    three_icons();
    select({QStringLiteral("Site")});
    EXPECT_TRUE(handler_takes(Qt::Key_Escape));
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_TRUE(canvas().desktop_states().virtual_desktop_active());
    EXPECT_TRUE(canvas().isVisible());

    EXPECT_TRUE(handler_takes(Qt::Key_Escape));
    EXPECT_FALSE(canvas().desktop_states().virtual_desktop_active());
    EXPECT_FALSE(canvas().isVisible());
}

// ---------------------------------------------------------------------------
// The shortcuts, reached by real key presses on the active canvas.

TEST_F(Keys, TheShortcutsAreBoundAsTheRestOfTheCanvasExpects)
{
    canvas();
    struct Binding
    {
        QShortcut *shortcut;
        QKeySequence key;
        Qt::ShortcutContext context;
    };
    // Escape works wherever the focus is in the window. The others need the focus on the canvas or
    // one of its children, so they do not fire for keys typed elsewhere in the window.
    const QList<Binding> bindings{
        {canvas().shortcuts().shortcut_esc(), QKeySequence(Qt::Key_Escape), Qt::WindowShortcut},
        {canvas().shortcuts().shortcut_delete(), QKeySequence(Qt::Key_Delete), Qt::WidgetWithChildrenShortcut},
        {canvas().shortcuts().shortcut_backspace(), QKeySequence(Qt::Key_Backspace), Qt::WidgetWithChildrenShortcut},
        {canvas().shortcuts().shortcut_f2(), QKeySequence(Qt::Key_F2), Qt::WidgetWithChildrenShortcut},
        {canvas().shortcuts().shortcut_select_all(), QKeySequence(Qt::CTRL | Qt::Key_A), Qt::WidgetWithChildrenShortcut},
        {canvas().shortcuts().shortcut_undo(), QKeySequence(QKeySequence::Undo), Qt::WidgetWithChildrenShortcut},
    };
    for (const Binding &binding : bindings) {
        // Fatal, because the next checks dereference the pointer.
        ASSERT_NE(binding.shortcut, nullptr);
        EXPECT_EQ(binding.shortcut->key(), binding.key) << binding.key.toString().toStdString();
        EXPECT_EQ(binding.shortcut->context(), binding.context) << binding.key.toString().toStdString();
    }
}

TEST_F(Keys, TheF2ShortcutRenamesTheFocusedIconWhenNothingIsSelected)
{
    three_icons();
    activate();
    Icon *site = icon_of(QStringLiteral("Site"));
    site->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(site->hasFocus());
    PromptScript script;
    script->expect(PromptKind::Text, PromptAnswer::cancel());

    // The key goes to the icon and not to the canvas; the shortcut still fires because its context
    // includes the canvas's children.
    QTest::keyClick(site, Qt::Key_F2);

    ASSERT_EQ(script.asked().size(), 1);
    // Only the beginning up to the bar is compared, which shows that the rename prompt for a web
    // link was the one asked.
    EXPECT_TRUE(script.asked().constFirst().startsWith(QStringLiteral("Rename Website Shortcut|")));
}

TEST_F(Keys, TheF2ShortcutRenamesNothingWithTwoSelected)
{
    three_icons();
    activate();
    select({QStringLiteral("Site"), QStringLiteral("Docs")});
    // With two icons selected, the focused one must not be used as a fallback; that is reserved
    // for an empty selection.
    icon_of(QStringLiteral("Site"))->setFocus(Qt::OtherFocusReason);
    PromptScript script; // any prompt fails the test

    QTest::keyClick(&canvas(), Qt::Key_F2);
    EXPECT_TRUE(script.asked().isEmpty());
}

struct ShortcutRow
{
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const ShortcutRow &row, std::ostream *os)
{
    *os << row.name;
}

class RemoveShortcut : public Keys, public ::testing::WithParamInterface<ShortcutRow>
{
};

// The counterpart of the delete and backspace rows above, this time with the shortcuts enabled, so
// both routes must end in the same stored items.
TEST_P(RemoveShortcut, RemovesTheSelectedIcon)
{
    three_icons();
    activate();
    select({QStringLiteral("notes.txt")});
    // Takes the focus away from any icon; the shortcut's context is met by the canvas itself
    // having it.
    canvas().setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&canvas(), GetParam().key, GetParam().modifiers);
    QStringList names = stored_names();
    names.sort();
    // Sorted by name, so Docs comes before Site although Site was added first.
    EXPECT_EQ(names, (QStringList{"Docs", "Site"}));
}

INSTANTIATE_TEST_SUITE_P(Rows, RemoveShortcut,
                         ::testing::Values(ShortcutRow{"delete", Qt::Key_Delete, {}},
                                           ShortcutRow{"backspace", Qt::Key_Backspace, {}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Keys, TheSelectAllShortcutTakesEveryIcon)
{
    three_icons();
    activate();
    canvas().setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&canvas(), Qt::Key_A, Qt::ControlModifier);
    // Unsorted, so the icons must be reported in the order they were added.
    EXPECT_EQ(selected(), kAll);
}

} // namespace
} // namespace kestrune
