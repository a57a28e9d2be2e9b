// The dock's native-desktop toggle keeps room for its whole label after
// every kind of bar rebuild (a settings save, a workspace rename, presets,
// an import) under each of the five themes: its text is never cut at the
// button's edge, and a switch of desktop does not change its width.

#include "core/sharing/backup.h"
#include "support/prompts/dialog_driver.h"
#include "support/event_wait.h"
#include "ui/dialogs/settings/dock_settings_dialog.h"
#include "ui/dialogs/workspace/workspace_editor.h"
#include "ui/dialogs/workspace/workspace_presets_dialog.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/widgets/smooth_button.h"
#include "ui/styles/dock_themes.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::KestruneDock;
using ui::SmoothButton;

// How wide the toggle's label is drawn and how much room the button's box
// leaves it, in the font and padding its sheet gives it now.
struct LabelRoom
{
    int needed = 0;
    int available = 0;
};

LabelRoom label_room(SmoothButton &button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    const QRect contents = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    // The push button puts 4 px between its icon and its text.
    const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
    return {button.fontMetrics().horizontalAdvance(button.text()) + icon, contents.width()};
}

class DockToggleFit : public test::DockStage
{
public:
    // The dock as the program shows it: built and on screen, under `theme`.
    KestruneDock &shown_under(const QString &theme)
    {
        set(QStringLiteral("dock_theme"), theme);
        ui::styles::set_active_theme(theme);
        KestruneDock &d = dock();
        d.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
        return d;
    }

    ::testing::AssertionResult toggle_fits(const char *after)
    {
        // Whatever the rebuild left queued (a sheet given back, a deferred
        // restyle) has run, as it has by the time the user looks.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        SmoothButton *toggle = dock().btn_native();
        if (!toggle)
            return ::testing::AssertionFailure() << "no toggle after " << after;
        const LabelRoom room = label_room(*toggle);
        if (toggle->text().trimmed().isEmpty() || room.needed > room.available
            || toggle->width() < toggle->sizeHint().width())
            return ::testing::AssertionFailure()
                   << "after " << after << ": '" << toggle->text().toStdString() << "' needs " << room.needed
                   << " px and has " << room.available << " (button " << toggle->width() << ", asks for "
                   << toggle->sizeHint().width() << ")";
        return ::testing::AssertionSuccess();
    }

    // A workspace file of "Home" under an identity of its own, so the
    // import adds a workspace.
    QString workspace_file_for_import()
    {
        const QString path = m_dir + QStringLiteral("/shared.kestrune");
        core::BackupManager source(m_db);
        EXPECT_TRUE(source.export_workspaces_kestrune(path, QList<qint64>{m_home}));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        bytes.replace(m_engine->get_workspace(m_home)->uuid.toUtf8(),
                      QByteArrayLiteral("0f0e0d0c-0b0a-4900-8800-112233445566"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
};

// ---- the rebuilds -----------------------------------------------------------

void save_settings(DockToggleFit &, KestruneDock &dock, const QString &theme)
{
    const ui::dialogs::ScopedModalRunner runner(test::driving([&](QDialog &dialog) {
        auto &settings = dynamic_cast<ui::dialogs::DockSettingsDialog &>(dialog);
        settings._on_theme_card_clicked(theme);
        settings.save_button()->click();
    }));
    dock._open_dock_settings();
}

void rename_workspace(DockToggleFit &, KestruneDock &dock, const QString &)
{
    const ui::dialogs::ScopedModalRunner runner(test::driving([](QDialog &dialog) {
        auto &form = dynamic_cast<ui::dialogs::WorkspaceEditorBase &>(dialog);
        form.name_input()->setText(QStringLiteral("Renamed"));
        form.accept();
    }));
    dock._on_rename_workspace(*dock.active_workspace().id);
}

void apply_presets(DockToggleFit &, KestruneDock &dock, const QString &)
{
    const ui::dialogs::ScopedModalRunner runner(test::driving([](QDialog &dialog) {
        auto &presets = dynamic_cast<ui::dialogs::WorkspacePresetsDialog &>(dialog);
        for (const auto &[name, box] : presets.checkboxes())
            box->setChecked(name == QLatin1String("Gaming"));
        QSignalSpy applied(&presets, &ui::dialogs::WorkspacePresetsDialog::apply_finished);
        presets._on_apply();
        ASSERT_TRUE(applied.wait(30000));
    }));
    EXPECT_TRUE(dock._open_workspace_presets_dialog());
}

void import_file(DockToggleFit &fixture, KestruneDock &dock, const QString &)
{
    const QString path = fixture.workspace_file_for_import();
    const ui::dialogs::ScopedModalRunner runner(test::driving([](QDialog &dialog) { dialog.accept(); }));
    QSignalSpy handled(&dock, &KestruneDock::import_file_handled);
    dock.open_import_workspace_dialog(path);
    ASSERT_TRUE(handled.wait(10000) || !handled.isEmpty());
    EXPECT_TRUE(handled.at(0).at(0).toBool()) << "imported";
}

// Every theme the dock has.
std::vector<std::string> theme_keys()
{
    std::vector<std::string> keys;
    for (const ui::styles::DockThemeEntry &entry : ui::styles::DOCK_THEMES)
        keys.emplace_back(entry.key.data(), std::size_t(entry.key.size()));
    return keys;
}

struct RebuildRow
{
    const char *name;
    void (*rebuild)(DockToggleFit &fixture, KestruneDock &dock, const QString &theme);
};

void PrintTo(const RebuildRow &row, std::ostream *os)
{
    *os << row.name;
}

class DockToggleFitAfter : public DockToggleFit,
                           public ::testing::WithParamInterface<std::tuple<RebuildRow, std::string>>
{
};

TEST_P(DockToggleFitAfter, TheLabelHasRoomForItsText)
{
    const auto &[row, theme_key] = GetParam();
    const QString theme = QString::fromStdString(theme_key);
    KestruneDock &d = shown_under(theme);
    EXPECT_TRUE(toggle_fits("the first build"));

    row.rebuild(*this, d, theme);
    EXPECT_TRUE(toggle_fits(row.name));

    // A switch to the native desktop and back keeps the width: both names
    // had their room already.
    const int width = d.btn_native()->width();
    d.set_virtual_desktop_visibility(false);
    EXPECT_TRUE(toggle_fits("the switch to the native desktop"));
    d.set_virtual_desktop_visibility(true);
    EXPECT_EQ(d.btn_native()->width(), width);
}

INSTANTIATE_TEST_SUITE_P(
    RebuildsAndThemes, DockToggleFitAfter,
    ::testing::Combine(::testing::Values(RebuildRow{"settings_save", save_settings},
                                         RebuildRow{"workspace_rename", rename_workspace},
                                         RebuildRow{"presets", apply_presets}, RebuildRow{"import", import_file}),
                       ::testing::ValuesIn(theme_keys())),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
    });

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
