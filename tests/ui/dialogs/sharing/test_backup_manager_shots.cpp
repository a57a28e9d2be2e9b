// Pictures of the backup manager and of the choice of workspaces to export
// for people to look at (written only when KESTRUNE_SHOT_DIR is set), under
// the glass theme and a plain one: the empty list, rows with the Latest and
// Reset tags, both questions of a row's strip, both banner looks, and the
// export window. Their colours are the windows' own: the pictures of the
// two themes are the same, pixel for pixel.

#include "core/sharing/backup.h"
#include "ui/dialogs/sharing/backup_dialogs.h"
#include "ui/dialogs/sharing/sharing_dialogs.h"
#include "ui/styles/palette.h"

#include "backup_manager_stage.h"
#include "support/event_wait.h"
#include "support/shots.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QPushButton>
#include <QTest>

#include <map>
#include <memory>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::BackupManagerDialog;

class BackupManagerShots : public test::BackupManagerStage
{
protected:
    // The picture once the window is on screen and the layouts its last
    // change asked for have run.
    static QImage shown(QWidget &widget)
    {
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
        EXPECT_TRUE(test::run_posted_events());
        return widget.grab().toImage();
    }

    static QPushButton *confirm(QWidget *row)
    {
        return row->findChild<QPushButton *>(QStringLiteral("btnRowConfirmOk"));
    }

    // A pixel of the confirm button's fill: left of its text, inside its border.
    static QColor confirm_fill(BackupManagerDialog &dialog, QWidget *row)
    {
        QPushButton *button = confirm(row);
        const QPoint at = button->mapTo(&dialog, QPoint(3, button->height() / 2));
        return dialog.grab().toImage().pixelColor(at * dialog.devicePixelRatio());
    }
};

TEST_F(BackupManagerShots, TheManagerAndTheExportWindowLookTheSameUnderBothThemes)
{
    std::map<QString, std::map<QString, QImage>> pictures;
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        QDir(m_folder).removeRecursively();
        const auto keep = [&](const char *name, const QImage &image) {
            test::save_shot(image, QStringLiteral("backup_%1_%2").arg(QLatin1String(name), theme));
            pictures[QString::fromLatin1(name)][QString(theme)] = image;
        };

        {
            BackupManagerDialog empty(m_db, nullptr, m_folder);
            const QImage image = shown(empty);
            keep("manager_empty", image);
            EXPECT_GE(empty.width(), 358 + 16 + 16);
            EXPECT_EQ(image.pixelColor(2, image.height() - 3), QColor("#0B1120"));
        }

        backup(QStringLiteral("kestrune_backup_before_reset_20261219-101500.json"), 0);
        backup(QStringLiteral("kestrune_backup_20261218-090000.json"), 86400 + 3600);
        backup(QStringLiteral("kestrune_backup_before_reset_20261201-120000.json"), 86400 * 20);
        BackupManagerDialog dialog(m_db, nullptr, m_folder);
        keep("manager_rows", shown(dialog));
        ASSERT_EQ(dialog.row_widgets().size(), 3);

        QWidget *first = dialog.row_widgets().at(0);
        QWidget *second = dialog.row_widgets().at(1);
        first->findChild<QPushButton *>(QStringLiteral("btnRowRestore"))->click();
        second->findChild<QPushButton *>(QStringLiteral("btnRowDelete"))->click();
        keep("manager_strips", shown(dialog));
        EXPECT_EQ(confirm_fill(dialog, first), QColor("#2563EB"));
        // rgba(185, 28, 28, 0.85) over the strip: red stays far ahead.
        const QColor red = confirm_fill(dialog, second);
        EXPECT_GT(red.red(), 150);
        EXPECT_LT(red.green(), 40);

        dialog._set_status(QStringLiteral("Saved backup (kestrune_backup_20261219-101500.json)."));
        keep("manager_banner_success", shown(dialog));
        dialog._set_status(QStringLiteral("Could not restore backup from this file."), true);
        keep("manager_banner_error", shown(dialog));

        ui::dialogs::ExportWorkspacesDialog chooser(m_engine->list_workspaces(), QList<qint64>{m_home});
        const QImage exported = shown(chooser);
        keep("export", exported);
        EXPECT_EQ(exported.size(), QSize(480, 420) * chooser.devicePixelRatio());
    }
    for (const auto &[name, themes] : pictures) {
        ASSERT_EQ(themes.size(), 2u) << name.toStdString();
        EXPECT_EQ(themes.at(QString(ui::styles::LIQUID_GLASS)), themes.at(QString(ui::styles::MICA_DARK)))
            << name.toStdString() << " differs between the themes";
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
