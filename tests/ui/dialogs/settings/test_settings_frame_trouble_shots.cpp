// Pictures of the troubleshooting cards for people to look at (written only
// when KESTRUNE_SHOT_DIR is set): the backup drawer with both kinds of
// armed strip and both notices, the reset bar and the factory reset
// drawer. The same grabs check the card's rounded corner, the confirm
// colours and that every theme paints these cards alike.

#include "settings_frame_stage.h"

#include "core/sharing/backup.h"
#include "support/shots.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTest>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::dialogs::DockSettingsDialog;

// Grabs four states of the troubleshooting cards under two themes and requires each pair of images
// to be equal. The test seeds three backup files, then calls pictures() once per theme; that call
// drives one window through the states in a fixed order and leaves the places of the two confirm
// buttons in members. The corner and colour checks then read the first theme's images.
class SettingsTroubleShots : public SettingsFrameStage
{
protected:
    // pictures() leaves its theme active, and this puts the default back even when an assert ends
    // the test early.
    void TearDown() override
    {
        ui::styles::set_active_theme(QStringLiteral("liquid_glass"));
        SettingsFrameStage::TearDown();
    }

    void seed_backups()
    {
        const QString folder = m_dir + QStringLiteral("/backups");
        ASSERT_TRUE(QDir().mkpath(folder));
        // Seconds before 09:30. The three files get 09:29, 08:29 and 07:29, an hour apart, so no
        // two share a time.
        int age = 60;
        for (const char *name : {"kestrune_backup_before_reset_20261220-000000.json", "kestrune_backup_b.json",
                                 "kestrune_backup_a.json"}) {
            const QString path = folder + QLatin1Char('/') + QString::fromLatin1(name);
            ASSERT_TRUE(core::BackupManager(m_db).export_backup_json(path));
            QFile file(path);
            // The file time can only be set while the file is open.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            // Fixed times of one day, so the pictures do not change by the hour.
            const QDateTime when = QDateTime(QDate::currentDate(), QTime(9, 30)).addSecs(-age);
            ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
            age += 3600;
        }
    }

    static void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }

    // The card is taken to be the direct parent; a wrapper put in between would be grabbed in its
    // place.
    static QWidget *card_of(QWidget *inner) { return inner->parentWidget(); }

    static QList<QFrame *> backup_rows(const DockSettingsDialog &d)
    {
        QList<QFrame *> rows;
        for (QWidget *widget : d._bk_row_widgets) {
            // Entries that are not a QFrame are dropped; one derived from it, such as a QLabel,
            // would still count as a row.
            if (auto *row = qobject_cast<QFrame *>(widget))
                rows << row;
        }
        return rows;
    }

    // Every picture of one theme, by name.
    QMap<QString, QImage> pictures(const char *theme)
    {
        ui::styles::set_active_theme(QString::fromLatin1(theme));
        QMap<QString, QImage> shots;
        auto d = open();
        d->show();
        d->resize(980, 900);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        d->_nav_buttons.value(QStringLiteral("troubleshooting"))->click();
        d->_toggle_bk_drawer(true);
        const QList<QFrame *> rows = backup_rows(*d);
        EXPECT_EQ(rows.size(), 3);
        // A fatal assert cannot be used in a function that returns a value, so this leaves early
        // with an empty map. Rows 0 and 1 are needed below.
        if (rows.size() < 2)
            return shots;
        // Restore is armed on one row and delete on another, so one picture shows both strips.
        rows.at(0)->findChild<QPushButton *>(QStringLiteral("btnInlineBkRestore"))->click();
        rows.at(1)->findChild<QPushButton *>(QStringLiteral("btnInlineBkDelete"))->click();
        d->_set_bk_notice(QStringLiteral("Saved backup (kestrune_backup_a.json)."));
        settle();
        shots.insert(QStringLiteral("backup_drawer_success"), card_of(d->bk_drawer)->grab().toImage());
        // Both rows use the same object name for the confirm button, so the search starts at the
        // row and not at the window.
        m_restore_confirm = rows.at(0)->findChild<QPushButton *>(QStringLiteral("btnInlineConfirmOk"));
        m_delete_confirm = rows.at(1)->findChild<QPushButton *>(QStringLiteral("btnInlineConfirmOk"));
        // A point 3 px in from the button's left edge at half its height, for instance (3, 14)
        // when it is 28 px high, moved into the card's coordinates to match the grab. It is
        // measured before the error notice is set, since a notice of another height could shift
        // the rows.
        m_restore_at = m_restore_confirm->mapTo(card_of(d->bk_drawer), QPoint(3, m_restore_confirm->height() / 2));
        m_delete_at = m_delete_confirm->mapTo(card_of(d->bk_drawer), QPoint(3, m_delete_confirm->height() / 2));
        d->_set_bk_notice(QStringLiteral("Could not restore backup from this file."), true);
        settle();
        shots.insert(QStringLiteral("backup_drawer_error"), card_of(d->bk_drawer)->grab().toImage());

        d->btn_reset_settings_card->click();
        settle();
        shots.insert(QStringLiteral("reset_bar"), card_of(d->std_reset_confirm_bar)->grab().toImage());

        d->_toggle_reset_drawer(true);
        d->chk_inline_reset_confirm->setChecked(true);
        settle();
        shots.insert(QStringLiteral("factory_reset_drawer"), card_of(d->factory_reset_drawer)->grab().toImage());
        // The theme is part of the name, as in settings_trouble_reset_bar_mica_dark, so the second
        // call does not overwrite the first one's pictures.
        for (auto it = shots.cbegin(); it != shots.cend(); ++it)
            save_shot(it.value(), QStringLiteral("settings_trouble_%1_%2").arg(it.key(), QString::fromLatin1(theme)));
        return shots;
    }

    // The buttons belong to the window of the current pictures() call and may be gone once it
    // returns; the test reads only the points.
    QPushButton *m_restore_confirm = nullptr;
    QPushButton *m_delete_confirm = nullptr;
    QPoint m_restore_at;
    QPoint m_delete_at;
};

TEST_F(SettingsTroubleShots, TheCardsLookTheSameUnderEveryTheme)
{
    seed_backups();
    const QMap<QString, QImage> glass = pictures("liquid_glass");
    // Copied now because the next pictures() call overwrites both points.
    const QPoint restore_at = m_restore_at;
    const QPoint delete_at = m_delete_at;
    const QMap<QString, QImage> mica = pictures("mica_dark");
    // Two early returns would give two empty maps with equal keys, which the size check below
    // catches.
    ASSERT_EQ(glass.keys(), mica.keys());
    ASSERT_EQ(glass.size(), 4);

    for (auto it = glass.cbegin(); it != glass.cend(); ++it) {
        const QImage &image = it.value();
        // Points are in logical pixels but the image in device pixels: at a ratio of 2, (2, 2) is
        // read at (4, 4).
        const qreal ratio = image.devicePixelRatio();
        // Rounded by 10 px: the corner's outermost pixels stay clear,
        // while a corner of 4 px would already cover (2, 2).
        EXPECT_EQ(qAlpha(image.pixel(QPoint(2, 2) * ratio)), 0) << it.key().toStdString();
        // Below the curve the card's left edge must be painted; without this a fully clear grab
        // would pass the corner check.
        EXPECT_GT(qAlpha(image.pixel(QPoint(1, 20) * ratio)), 0) << it.key().toStdString();
        // Both sides are brought to one format first, so that only the pixels can differ.
        EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32), mica.value(it.key()).convertToFormat(QImage::Format_ARGB32))
            << it.key().toStdString();
    }
    const QImage drawer = glass.value(QStringLiteral("backup_drawer_success"));
    const qreal ratio = drawer.devicePixelRatio();
    EXPECT_EQ(QColor(drawer.pixel(restore_at * ratio)), QColor(QStringLiteral("#2563EB")));
    // rgba(185, 28, 28, 0.85) over the strip: red well above the rest.
    const QColor red(drawer.pixel(delete_at * ratio));
    // A channel is 0.85 of the button's colour plus 0.15 of the strip: red is at least 157 over
    // any ground, while green starts near 24 and stays below 50 for a strip green of up to about
    // 170.
    EXPECT_GT(red.red(), 150);
    EXPECT_LT(red.green(), 50);
    EXPECT_LT(red.blue(), 60);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
