// The file dialogs the program opens under linux (Qt's own, as on a desktop
// with no platform theme), over a parent whose sheet reaches every widget
// below it as the dock's does: in every theme their labels, buttons and
// list are readable (WCAG's 4.5:1 of text to its background, read from a
// picture of the dialog), their columns show sizes and types uncut at the
// dialog's first size, and a rename box is wide enough for its title.

#include "base/profile.h"
#include "core/sharing/backup.h"
#include "support/prompts/dialog_driver.h"
#include "ui/desktop/dock/dock_stage.h"
#include "ui/modal_runner.h"
#include "support/event_wait.h"
#include "support/shots.h"
#include "support/test_env.h"
#include "ui/common.h"
#include "ui/linux_dialogs.h"
#include "ui/styles/palette.h"
#include "ui/whole_text_delegate.h"
#include "support/test_pictures.h"
#include "support/bidi_reading.h"
#include "support/painted_texts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QSettings>
#include <QTimer>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>

#include <cmath>
#include <ostream>
#include <string>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;


// Within `area` of the picture: its background, the colour most pixels
// have, and the contrast of the pixel that stands out most from it (a
// glyph's solid middle).
struct Reading
{
    QColor background;
    QColor text;
    double ratio = 1.0;
};

Reading read_text(const QImage &shot, const QRect &area)
{
    QHash<QRgb, int> counts;
    const QRect inside = area.intersected(shot.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xFF000000u];
    Reading reading;
    int most = 0;
    for (auto at = counts.cbegin(); at != counts.cend(); ++at) {
        if (at.value() > most) {
            most = at.value();
            reading.background = QColor::fromRgb(at.key());
        }
    }
    reading.text = reading.background;
    for (auto at = counts.cbegin(); at != counts.cend(); ++at) {
        const double ratio = test::wcag_contrast(QColor::fromRgb(at.key()), reading.background);
        if (ratio > reading.ratio) {
            reading.ratio = ratio;
            reading.text = QColor::fromRgb(at.key());
        }
    }
    return reading;
}

QRect in_dialog(const QWidget *widget, const QWidget *dialog, const QRect &rect)
{
    return QRect(widget->mapTo(dialog, rect.topLeft()), rect.size());
}

class LinuxFileDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ui::ensure_messagebox_polish_installed();
        m_theme = ui::styles::active_theme();
        m_folder = test::makeTempDir(QStringLiteral("file-dialogs"));
        test::writeFile(m_folder + QStringLiteral("/Work.kestrune"), QByteArray(12700, 'k'));
        test::writeFile(m_folder + QStringLiteral("/Kestrune Backup 2026-12-30.json"), QByteArray(2'400'000, 'j'));
        test::writeFile(m_folder + QStringLiteral("/notes.txt"), QByteArray(640, 't'));
        // As the dock's sheet does: every widget below it transparent and
        // without borders, a file dialog among them.
        m_parent.setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    }
    void TearDown() override { ui::styles::set_active_theme(m_theme); }

    // Shown in the details view of the test folder, its entries read.
    void show_and_wait(QFileDialog &dialog)
    {
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        auto *model = dialog.findChild<QFileSystemModel *>();
        ASSERT_NE(model, nullptr);
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        dialog.show();
        ASSERT_TRUE(test::run_events_until([&] { return !loaded.isEmpty(); }, 10000));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    const ScopedProfile m_profile{PlatformProfile::linux};
    QString m_theme;
    QString m_folder;
    QWidget m_parent;
};

// Every text the dialog shows, in every theme, against what it stands on.
TEST_F(LinuxFileDialogs, TheirTextsButtonsAndListAreReadableInEveryTheme)
{
    for (const QString &theme : ui::styles::theme_keys()) {
        SCOPED_TRACE(theme.toStdString());
        ui::styles::set_active_theme(theme);
        for (const QFileDialog::AcceptMode mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
            SCOPED_TRACE(mode == QFileDialog::AcceptOpen ? "import" : "export");
            QFileDialog dialog(&m_parent, QStringLiteral("Select Kestrune Workspace File"), m_folder,
                               QStringLiteral("Kestrune Workspace (*.kestrune);;All Files (*)"));
            dialog.setAcceptMode(mode);
            dialog.selectNameFilter(QStringLiteral("All Files (*)"));
            show_and_wait(dialog);
            // A name typed: Open and Save are live, as when the user reads
            // them.
            auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QStringLiteral("Work.kestrune"));
            QCoreApplication::processEvents();
            const QImage shot = dialog.grab().toImage();
            if (theme == ui::styles::LIQUID_GLASS || theme == ui::styles::OLED_BLACK)
                test::save_shot(shot, QStringLiteral("file_dialog_%1_%2")
                                          .arg(mode == QFileDialog::AcceptOpen ? QStringLiteral("import")
                                                                               : QStringLiteral("export"),
                                               theme));
            int read = 0;
            for (QLabel *label : dialog.findChildren<QLabel *>()) {
                if (!label->isVisible() || label->text().isEmpty())
                    continue;
                const Reading reading = read_text(shot, in_dialog(label, &dialog, label->contentsRect()));
                EXPECT_GE(reading.ratio, 4.5) << "label " << label->text().toStdString() << ": "
                                              << reading.text.name().toStdString() << " on "
                                              << reading.background.name().toStdString();
                ++read;
            }
            for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
                if (!button->isVisible() || button->text().isEmpty())
                    continue;
                ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
                const QRect inner = button->rect().adjusted(4, 4, -4, -4);
                const Reading reading = read_text(shot, in_dialog(button, &dialog, inner));
                EXPECT_GE(reading.ratio, 4.5) << "button " << button->text().toStdString() << ": "
                                              << reading.text.name().toStdString() << " on "
                                              << reading.background.name().toStdString();
                ++read;
            }
            auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
            ASSERT_NE(tree, nullptr);
            ASSERT_TRUE(tree->isVisible());
            const QModelIndex root = tree->rootIndex();
            ASSERT_GE(tree->model()->rowCount(root), 3);
            for (int row = 0; row < tree->model()->rowCount(root); ++row) {
                for (int column = 0; column < 4; ++column) {
                    const QModelIndex index = tree->model()->index(row, column, root);
                    const QRect cell = tree->visualRect(index).intersected(tree->viewport()->rect());
                    if (cell.isEmpty())
                        continue;
                    const Reading reading = read_text(shot, in_dialog(tree->viewport(), &dialog, cell));
                    EXPECT_GE(reading.ratio, 4.5) << "cell " << index.data().toString().toStdString() << ": "
                                                  << reading.text.name().toStdString() << " on "
                                                  << reading.background.name().toStdString();
                    ++read;
                }
            }
            const QHeaderView *header = tree->header();
            for (int column = 0; column < 4; ++column) {
                const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                                    header->height());
                const Reading reading = read_text(shot, in_dialog(header->viewport(), &dialog, section));
                EXPECT_GE(reading.ratio, 4.5) << "column heading " << column << ": "
                                              << reading.text.name().toStdString() << " on "
                                              << reading.background.name().toStdString();
            }
            EXPECT_GE(read, 3 + 2 + 3 * 4) << "the labels, the two buttons and the cells were read";
        }
    }
}

// At the size it opens with, the details view shows every size, type and
// date whole, beside names that keep room of their own.
TEST_F(LinuxFileDialogs, TheirColumnsShowSizesAndTypesUncut)
{
    QFileDialog dialog(&m_parent, QStringLiteral("Export Kestrune Workspaces (.kestrune)"), m_folder,
                       QStringLiteral("All Files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    show_and_wait(dialog);
    test::save_shot(dialog.grab().toImage(), QStringLiteral("file_dialog_columns"));
    auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    const QModelIndex root = tree->rootIndex();
    ASSERT_EQ(tree->model()->rowCount(root), 3);
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.font = tree->font();
    for (int row = 0; row < 3; ++row) {
        for (int column = 1; column < 4; ++column) {
            const QModelIndex index = tree->model()->index(row, column, root);
            const int needed = tree->itemDelegateForIndex(index)->sizeHint(option, index).width();
            EXPECT_LE(needed, tree->columnWidth(column))
                << "column " << column << " cuts " << index.data().toString().toStdString();
        }
    }
    EXPECT_GE(tree->columnWidth(0), QFontMetrics(tree->font()).horizontalAdvance(QStringLiteral("Kestrune Backup")))
        << "the names keep room";
    const int used = tree->columnWidth(0) + tree->columnWidth(1) + tree->columnWidth(2) + tree->columnWidth(3);
    EXPECT_LE(used, tree->viewport()->width()) << "no column is pushed out of view";
}

// In an Arabic session the folder box reads its path left to right, its
// leading slash first, and each name, size, type and date of the list reads
// whole in its own direction; the columns still stand mirrored.
TEST_F(LinuxFileDialogs, RightToLeftThePathAndTheCellsReadWhole)
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    QFileDialog dialog(&m_parent, QStringLiteral("Export Kestrune Workspaces (.kestrune)"), m_folder,
                       QStringLiteral("All Files (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    show_and_wait(dialog);
    ASSERT_TRUE(dialog.isRightToLeft());
    test::save_shot(dialog.grab().toImage(), QStringLiteral("file_dialog_right_to_left"));
    auto *folders = dialog.findChild<QComboBox *>(QStringLiteral("lookInCombo"));
    ASSERT_NE(folders, nullptr);
    ASSERT_TRUE(folders->currentText().startsWith(u'/'));
    EXPECT_TRUE(folders->isRightToLeft()) << "the box itself stands mirrored";
    const QString path_seen = test::seen_left_to_right(ui::shown_path_of(folders), Qt::RightToLeft);
    EXPECT_EQ(path_seen.toStdString(), folders->currentText().toStdString());

    auto *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->isRightToLeft()) << "the columns stand mirrored";
    const QModelIndex root = tree->rootIndex();
    ASSERT_EQ(tree->model()->rowCount(root), 3);
    int read = 0;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QModelIndex index = tree->model()->index(row, column, root);
            const QString text = index.data().toString();
            if (text.isEmpty())
                continue;
            auto *delegate = dynamic_cast<ui::WholeTextDelegate *>(tree->itemDelegateForIndex(index));
            ASSERT_NE(delegate, nullptr);
            QStyleOptionViewItem option;
            option.initFrom(tree);
            option.widget = tree;
            const QString seen = test::seen_left_to_right(delegate->shown_text(option, index), Qt::RightToLeft);
            EXPECT_EQ(seen.toStdString(), text.toStdString()) << "column " << column;
            ++read;
        }
    }
    EXPECT_EQ(read, 12);
}

// In an Arabic session the boxes paint their texts whole, as a reader reads
// them: the file-type box "All Files (*)" with its bracket at its end, the
// folder box its path, and each box's drop-down list every entry: the
// folders above the current one as paths, the types as written.
TEST_F(LinuxFileDialogs, RightToLeftTheBoxesAndTheirListsPaintTheirTextsWhole)
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    QFileDialog dialog(&m_parent, QStringLiteral("Select Kestrune Workspace File"), m_folder,
                       QStringLiteral("Kestrune Workspace (*.kestrune);;All Files (*)"));
    dialog.selectNameFilter(QStringLiteral("All Files (*)"));
    show_and_wait(dialog);
    ASSERT_TRUE(dialog.isRightToLeft());
    auto *types = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    auto *folders = dialog.findChild<QComboBox *>(QStringLiteral("lookInCombo"));
    ASSERT_NE(types, nullptr);
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(test::painted_lines(types), QStringList{QStringLiteral("All Files (*)")});
    EXPECT_EQ(test::painted_lines(folders), QStringList{folders->currentText()});

    const struct
    {
        QComboBox *box;
        QStringList entries;
    } lists[] = {
        {types, {QStringLiteral("Kestrune Workspace (*.kestrune)"), QStringLiteral("All Files (*)")}},
        {folders, {m_folder, QFileInfo(m_folder).path()}},
    };
    for (const auto &list : lists) {
        SCOPED_TRACE(list.box->objectName().toStdString());
        list.box->showPopup();
        ASSERT_TRUE(test::run_events_until([&] { return list.box->view()->isVisible(); }, 10000));
        QCoreApplication::processEvents();
        const QStringList painted = test::painted_lines(list.box->view()->viewport());
        test::save_shot(list.box->view()->window()->grab().toImage(),
                        QStringLiteral("file_dialog_right_to_left_%1_list").arg(list.box->objectName()));
        list.box->hidePopup();
        for (const QString &entry : list.entries)
            EXPECT_TRUE(painted.contains(entry)) << entry.toStdString() << " in " << painted.join(u'|').toStdString();
    }
}

// The dock's export as a user meets it: the chooser accepted, the save
// dialog opened by the program over the dock on the documents folder, which
// holds two workspace files, one with a long name, and the backups'
// folder. Once the folder's rows are in, with their types, every column
// shows every cell whole, inside the view, at the dialog's opening size,
// read left to right or right to left. A name longer than the screen holds
// takes only the room the other columns leave: it alone is cut.
struct ExportRow
{
    const char *name;
    Qt::LayoutDirection direction;
    // The dialog shows its list first (as a user's last choice would have
    // it open) and the details after.
    bool list_first;
};

void PrintTo(const ExportRow &row, std::ostream *out)
{
    *out << row.name;
}

class ExportFileDialog : public test::DockStage, public ::testing::WithParamInterface<ExportRow>
{
protected:
    void SetUp() override
    {
        test::DockStage::SetUp();
        ui::ensure_messagebox_polish_installed();
        QGuiApplication::setLayoutDirection(GetParam().direction);
    }
    void TearDown() override
    {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        test::DockStage::TearDown();
    }
};

TEST_P(ExportFileDialog, ShowsEveryColumnWholeOnceTheFolderIsRead)
{
    const ScopedProfile profile(PlatformProfile::linux);
    const QString documents = QDir::homePath() + QStringLiteral("/Documents");
    ASSERT_TRUE(QDir().mkpath(documents + QStringLiteral("/Kestrune Backups")));
    core::BackupManager backups(m_db);
    const QString endless = QStringLiteral("Minutes") + QString(90, u'_') + QStringLiteral(".kestrune");
    for (const QString &name : {QStringLiteral("Work.kestrune"), QStringLiteral("Quarterly_Planning_Board_2027_draft.kestrune"),
                                endless})
        ASSERT_TRUE(backups.export_workspaces_kestrune(documents + u'/' + name, QList<qint64>{m_work}));
    const ui::dialogs::ScopedModalRunner chooser(test::driving([](QDialog &dialog) { dialog.accept(); }));
    // Qt's file dialogs keep the view they showed last in the user's Qt
    // settings and open on it.
    QSettings qt_settings(QSettings::UserScope, QStringLiteral("QtProject"));
    const auto forget = qScopeGuard([&qt_settings] { qt_settings.remove(QStringLiteral("FileDialog")); });
    qt_settings.setValue(QStringLiteral("FileDialog/viewMode"),
                         GetParam().list_first ? QStringLiteral("List") : QStringLiteral("Detail"));
    qt_settings.sync();

    // Looked at from inside the dialog's own loop: once every row has its
    // type, and the dialog a turn of its loop to fit its columns.
    QStringList cut;
    int rows_read = 0;
    bool ready = false;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (dialog->viewMode() != QFileDialog::Detail) {
            // Opened on its list, as the setting below asks; the details
            // shown once the folder is read.
            if (dialog->findChild<QFileSystemModel *>()->rowCount(dialog->findChild<QListView *>(
                    QStringLiteral("listView"))->rootIndex()) < 4)
                return;
            dialog->setViewMode(QFileDialog::Detail);
        }
        auto *tree = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
        if (!tree || !tree->isVisible())
            return;
        const QModelIndex root = tree->rootIndex();
        const int rows = tree->model()->rowCount(root);
        bool typed = rows == 4;
        for (int row = 0; typed && row < rows; ++row)
            typed = !tree->model()->index(row, 2, root).data().toString().isEmpty();
        if (!typed)
            return;
        if (!ready) {
            ready = true;
            return;
        }
        look.stop();
        test::save_shot(dialog->grab().toImage(), QStringLiteral("export_file_dialog_%1").arg(QLatin1String(GetParam().name)));
        QStyleOptionViewItem option;
        option.initFrom(tree);
        option.widget = tree;
        option.font = tree->font();
        for (int row = 0; row < rows; ++row) {
            for (int column = 0; column < 4; ++column) {
                const QModelIndex index = tree->model()->index(row, column, root);
                const QRect cell = tree->visualRect(index);
                const int needed = tree->itemDelegateForIndex(index)->sizeHint(option, index).width();
                const bool may_be_cut = column == 0 && index.data().toString() == endless;
                if ((needed > cell.width() && !may_be_cut) || cell.left() < 0
                    || cell.right() >= tree->viewport()->width())
                    cut << QStringLiteral("column %1: %2 needs %3 px, has %4 at %5 of %6")
                               .arg(column)
                               .arg(index.data().toString())
                               .arg(needed)
                               .arg(cell.width())
                               .arg(cell.left())
                               .arg(tree->viewport()->width());
            }
            ++rows_read;
        }
        dialog->reject();
    });
    look.start();
    dock()._export_workspaces_kestrune(QList<qint64>{m_work});
    EXPECT_EQ(rows_read, 4) << "the dialog was read";
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Views, ExportFileDialog,
                         ::testing::Values(ExportRow{"left_to_right", Qt::LeftToRight, false},
                                           ExportRow{"right_to_left", Qt::RightToLeft, false},
                                           ExportRow{"list_then_details", Qt::LeftToRight, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// The rename box of a web link is as wide as its title needs in the title
// bar, in English and in the longer translations.
TEST_F(LinuxFileDialogs, ARenameBoxIsWideEnoughForItsTitle)
{
    const QFont title_font = [] {
        QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        font.setBold(true);
        return font;
    }();
    for (const QString &title :
         {QStringLiteral("Rename Website Shortcut"), QStringLiteral("Website-Verknüpfung umbenennen"),
          QStringLiteral("Web Sitesi Kısayolunu Yeniden Adlandır")}) {
        SCOPED_TRACE(title.toStdString());
        QInputDialog dialog(&m_parent);
        dialog.setWindowTitle(title);
        dialog.setLabelText(QStringLiteral("Enter new name:"));
        dialog.setTextValue(QStringLiteral("Example"));
        dialog.show();
        QCoreApplication::processEvents();
        const int text = QFontMetrics(title_font).horizontalAdvance(title);
        // The window manager's icon and three buttons take at least this
        // much beside the text.
        EXPECT_GE(dialog.width(), text + 120) << "the title is " << text << " px";
        dialog.hide();
    }
}

} // namespace KESTRUNE_TEST_FILE
