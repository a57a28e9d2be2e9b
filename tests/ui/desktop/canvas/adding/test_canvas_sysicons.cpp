// System places and tools on the canvas: the item type an entry is stored
// as, what an untick removes (by target, and by name outside the personal
// folders), removals before adds, and the dialog that reports the change.

#include "base/profile.h"
#include "support/worlds/canvas_items_fixture.h"
#include "support/qt_printers.h"
#include "support/prompts/dialog_driver.h"
#include "ui/dialogs/add/system_icons_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QSignalSpy>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::DesktopItem;
using ui::dialogs::SystemIconEntry;
using ui::dialogs::WindowsSystemIconsDialog;

namespace {

// Builds one entry of the kind the picker and its dialog pass around. The icon type falls back to
// App, which is stored as an APP item, so only an entry that asks for Folder can become a FOLDER.
SystemIconEntry entry(const QString &id, const QString &name, const QString &target,
                      const QString &icon_type = QStringLiteral("App"))
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("target"), target},
            {QStringLiteral("icon_type"), icon_type},
            {QStringLiteral("category"), QStringLiteral("System")}};
}

SystemIconEntry computer() { return entry("this_pc", "Computer", "mac:computer", "Computer"); }
// The target hangs on the home folder of whoever runs the tests, so removal meets a real personal
// folder and not a fixed path.
SystemIconEntry documents() { return entry("mac_documents", "Documents", QDir::homePath() + "/Documents", "Folder"); }
SystemIconEntry trash() { return entry("recycle_bin", "Trash", "mac:trash", "Trash"); }

class CanvasSysIcons : public test::CanvasItemsFixture
{
protected:
    // Writes straight through the engine, so no icon appears until the canvas loads the workspace.
    // Items left at the default position share it; a test that checks a position passes its own.
    DesktopItem store(const QString &type, const QString &name, const QString &target, int x = 600, int y = 600)
    {
        return engine().add_desktop_item(m_workspace, type, name, target, x, y);
    }

    // Reads the stored rows, not the icon widgets, so what it returns does not depend on a reload
    // of the canvas.
    QList<DesktopItem> items() const { return engine().get_desktop_items(m_workspace); }
};

// ---- the item type of an added entry -------------------------------------

struct TypeRow
{
    const char *name;
    // Empty means that the entry carries no icon_type key at all.
    const char *icon_type;
    const char *target;
    const char *item_type;
};

void PrintTo(const TypeRow &row, std::ostream *os) { *os << row.name; }

// FOLDER needs both the exact icon type "Folder" and a target that is a plain path.
// "MS-SETTINGS:display" and "Thing.EXE" show that special targets are recognised in any case,
// while the icon type "folder" is not accepted for "Folder".
const TypeRow kTypeRows[] = {
    {"plain_folder", "Folder", "/Users/me/Documents", "FOLDER"},
    {"folder_with_blanks", "Folder", "  /Applications  ", "FOLDER"},
    {"mac_target", "Folder", "mac:computer", "APP"},
    {"shell_target", "Folder", "shell:Personal", "APP"},
    {"explorer_target", "Folder", "explorer.exe shell:MyComputerFolder", "APP"},
    {"settings_page", "Folder", "MS-SETTINGS:display", "APP"},
    {"control_panel", "Folder", "control.exe", "APP"},
    {"program_path", "Folder", "C:\\Tools\\Thing.EXE", "APP"},
    {"icon_type_in_other_case", "folder", "/Users/me/Music", "APP"},
    {"computer", "Computer", "mac:computer", "APP"},
    {"application", "App", "/System/Applications/Calculator.app", "APP"},
    {"no_icon_type", "", "/Users/me/Pictures", "APP"},
};

class SysIconType : public CanvasSysIcons, public ::testing::WithParamInterface<TypeRow>
{
};

TEST_P(SysIconType, StoredAsFolderOnlyForAPlainFolder)
{
    const TypeRow &row = GetParam();
    SystemIconEntry added = entry("any", "Entry", row.target, row.icon_type);
    // Drops the key, so the row tests a missing value and not an empty one.
    if (QString(row.icon_type).isEmpty())
        added.remove(QStringLiteral("icon_type"));
    m_canvas->pickers()._add_system_icons_to_desktop({added});

    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].item_type, QString::fromLatin1(row.item_type));
    // Blanks around the target go, so "  /Applications  " is stored as "/Applications", but
    // capitals stay: a lower-cased copy may serve for comparing, never for storing.
    EXPECT_EQ(stored[0].target_path, QString::fromLatin1(row.target).trimmed()) << "kept in its own case";
}

// The row name becomes the test's suffix, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, SysIconType, ::testing::ValuesIn(kTypeRows),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- applying the dialog's changes ---------------------------------------

TEST_F(CanvasSysIcons, NoChangeTouchesNothing)
{
    store("APP", "Computer", "mac:computer");
    m_canvas->load_workspace_icons();
    // A copy of the widget pointers, to be compared after the call.
    const auto icons = m_canvas->_icon_widgets();
    // Stored after the load, so it has no icon yet. A reload would give it one and make the two
    // lists differ.
    store("FILE", "Unshown", "/nowhere/unshown.txt");

    m_canvas->pickers()._on_system_icons_updated({}, {});

    EXPECT_EQ(m_canvas->_icon_widgets(), icons) << "no reload";
    EXPECT_EQ(items().size(), 2);
}

TEST_F(CanvasSysIcons, UntickingRemovesBeforeTickingAdds)
{
    store("APP", "Computer", "mac:computer", 40, 80);
    // The first list holds what to add, the second what to remove, yet the removal runs first. If
    // the add ran first, Computer would still hold (40, 80) and Documents would land elsewhere.
    m_canvas->pickers()._on_system_icons_updated({documents()}, {computer()});

    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].name, QStringLiteral("Documents"));
    EXPECT_EQ(stored[0].item_type, QStringLiteral("FOLDER"));
    EXPECT_EQ(std::pair(stored[0].pos_x, stored[0].pos_y), std::pair(qint64(40), qint64(80)))
        << "takes the slot the removal freed";
    EXPECT_EQ(m_canvas->_icon_widgets().size(), 1) << "reloaded";
}

TEST_F(CanvasSysIcons, UntickingComputerRemovesItsTargetAndItsNameOfAnyType)
{
    // Matches by target although its name differs: blanks around it and capitals do not count.
    store("APP", "My Mac", " MAC:Computer ");
    // Matches by name alone, in another case and with another item type and target.
    store("FOLDER", "computer", "/Users/me/computer");
    // Only begins with the name, so it must stay: names are compared whole.
    const DesktopItem kept = store("FILE", "Computers.txt", "/Users/me/Computers.txt");
    m_canvas->pickers()._on_system_icons_updated({}, {computer()});

    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, kept.id);
}

TEST_F(CanvasSysIcons, UntickingAPersonalFolderNeverMatchesByName)
{
    // Shares the name but not the target, so it has to survive the untick.
    const DesktopItem by_name = store("VIRTUAL_FOLDER", "Documents", "virtual://7");
    // Has another name and a trailing slash, so only a target comparison that ignores the slash
    // can find it.
    store("FOLDER", "Papers", QDir::homePath() + "/Documents/");
    m_canvas->pickers()._on_system_icons_updated({}, {documents()});

    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].id, by_name.id);
}

TEST_F(CanvasSysIcons, AddingSkipsWhatIsPresentAndRepeatsInOneList)
{
    store("APP", "trash", "/somewhere/else");
    // Trash is skipped because the stored "trash" has its name, though not its target. Computer is
    // added, and "dup" is then skipped for the name just added, although its id and target are
    // new. Calculator clashes with nothing.
    m_canvas->pickers()._add_system_icons_to_desktop({trash(), computer(), entry("dup", "Computer", "/other/place"),
                                            entry("calc", "Calculator", "/Apps/Calculator.app")});

    QStringList names;
    for (const DesktopItem &item : items())
        names << item.name;
    // The old row keeps its spelling, and the new ones follow in the order of the list.
    EXPECT_EQ(names, (QStringList{"trash", "Computer", "Calculator"}));
}

TEST_F(CanvasSysIcons, SelectedIconsAddAndReloadOnlyWhenThereAreAny)
{
    const auto icons = m_canvas->_icon_widgets();
    // An empty selection must leave the very same widgets in place.
    m_canvas->pickers()._on_system_icons_selected({});
    EXPECT_EQ(m_canvas->_icon_widgets(), icons);
    m_canvas->pickers()._on_system_icons_selected({computer()});
    EXPECT_EQ(m_canvas->_icon_widgets().size(), 1);
}

// ---- the dialog ------------------------------------------------------------

TEST_F(CanvasSysIcons, TheDialogOpensWithPresentEntriesTickedAndAppliesTheChange)
{
    platform::ScopedProfile profile{platform::PlatformProfile::mac}; // the macOS catalogue
    store("APP", "Computer", "mac:computer");
    bool ran = false;
    // Has to be in place before the dialog opens, since the lambda acts as the user while the
    // dialog runs.
    ui::dialogs::ScopedModalRunner runner(kestrune::test::driving([&](QDialog &dialog) {
        auto *picker = qobject_cast<WindowsSystemIconsDialog *>(&dialog);
        // A failed assertion in here leaves only the lambda, not the test. The flag then stays
        // false, and the check after the dialog stops the test.
        ASSERT_NE(picker, nullptr);
        QCheckBox *computer_box = picker->check_box(QStringLiteral("this_pc"));
        QCheckBox *trash_box = picker->check_box(QStringLiteral("recycle_bin"));
        ASSERT_NE(computer_box, nullptr);
        ASSERT_NE(trash_box, nullptr);
        // Ticked because the stored item has this entry's target; nothing stored matches Trash.
        EXPECT_TRUE(computer_box->isChecked());
        EXPECT_FALSE(trash_box->isChecked());
        computer_box->setChecked(false);
        trash_box->setChecked(true);
        picker->_on_apply_selected();
        ran = true;
    }));
    m_canvas->pickers()._open_system_icons_dialog();

    ASSERT_TRUE(ran);
    const QList<DesktopItem> stored = items();
    ASSERT_EQ(stored.size(), 1);
    // One row is left: Computer went with its tick and Trash came with the new one.
    EXPECT_EQ(stored[0].target_path, QStringLiteral("mac:trash"));
}

TEST(SystemIconsDialog, ApplyAlwaysReportsAndCancelNever)
{
    const QList<SystemIconEntry> catalogue{computer(), trash(), documents()};
    {
        // The second argument lists the targets already on the desktop, so Trash starts ticked.
        // Applying without a click changes nothing, which makes both reported lists empty.
        WindowsSystemIconsDialog dialog(nullptr, {QStringLiteral("mac:trash")}, {}, catalogue);
        QSignalSpy updated(&dialog, &WindowsSystemIconsDialog::icons_updated);
        QSignalSpy selected(&dialog, &WindowsSystemIconsDialog::icons_selected);
        dialog._on_apply_selected();
        ASSERT_EQ(updated.count(), 1) << "also with two empty lists";
        // Argument 0 is the list of added entries, argument 1 the list of removed ones.
        EXPECT_TRUE(updated[0][0].value<QList<SystemIconEntry>>().isEmpty());
        EXPECT_TRUE(updated[0][1].value<QList<SystemIconEntry>>().isEmpty());
        EXPECT_EQ(selected.count(), 1);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        WindowsSystemIconsDialog dialog(nullptr, {QStringLiteral("mac:trash")}, {}, catalogue);
        QSignalSpy updated(&dialog, &WindowsSystemIconsDialog::icons_updated);
        dialog._select_all();
        // All three boxes are ticked before this. Trash was present at the start, so clearing it
        // makes it a removal, and the other two count as added.
        dialog.check_box(QStringLiteral("recycle_bin"))->setChecked(false);
        dialog._on_apply_selected();
        ASSERT_EQ(updated.count(), 1);
        EXPECT_EQ(updated[0][0].value<QList<SystemIconEntry>>(), (QList<SystemIconEntry>{computer(), documents()}))
            << "catalogue order";
        EXPECT_EQ(updated[0][1].value<QList<SystemIconEntry>>(), QList<SystemIconEntry>{trash()});
    }
    {
        WindowsSystemIconsDialog dialog(nullptr, {}, {}, catalogue);
        QSignalSpy updated(&dialog, &WindowsSystemIconsDialog::icons_updated);
        dialog._select_all();
        // Everything is ticked here, so there would be changes to report if cancelling reported
        // them.
        dialog.reject();
        EXPECT_EQ(updated.count(), 0);
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
