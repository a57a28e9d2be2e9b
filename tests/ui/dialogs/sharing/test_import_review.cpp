// The review of an incoming workspace file: which boxes start ticked and
// what the selections say, names shown as text, a big file opened without
// a box widget per item; and, through the real import, an imported script
// that asks before its first launch. Then how it is drawn (cards, boxes,
// tips, read back from pictures of the window) and worked by keys and
// clicks.

#include "core/sharing/backup.h"
#include "core/storage/database.h"
#include "core/sharing/import_file.h"
#include "core/sharing/work_watch.h"
#include "base/profile.h"
#include "ui/dialogs/sharing/import_review_delegate.h"
#include "ui/dialogs/sharing/import_review_lines.h"
#include "ui/dialogs/sharing/import_review_model.h"
#include "ui/dialogs/sharing/import_review_rows.h"
#include "ui/dialogs/sharing/sharing_dialogs.h"
#include "ui/import_trust.h"
#include "ui/styles/palette.h"

#include "support/bidi_reading.h"
#include "support/named_font.h"
#include "support/prompts/prompt_script.h"
#include "support/shots.h"
#include "support/test_env.h"
#include "support/test_pictures.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QFile>
#include <QLabel>
#include <QHelpEvent>
#include <QHoverEvent>
#include <QListView>
#include <QPushButton>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using json = nlohmann::ordered_json;
using Model = ui::dialogs::ImportReviewModel;
using ui::PromptAnswer;
using ui::PromptKind;

namespace {

core::WorkspaceDiff diff(const char *uuid, const char *status, const char *name)
{
    core::WorkspaceDiff made;
    made.ws_uuid = QString::fromLatin1(uuid);
    made.status = QString::fromLatin1(status);
    made.incoming_name = QString::fromUtf8(name);
    made.resolved_name = QString::fromUtf8(name);
    if (made.status == QLatin1String("EXISTING"))
        made.local_ws_id = 1;
    return made;
}

json item(const char *name, const char *target, const char *type = "FILE")
{
    return json{{"name", name}, {"target_path", target}, {"item_type", type}};
}

QList<core::WorkspaceDiff> sample()
{
    core::WorkspaceDiff fresh = diff("n", "NEW", "Work (2)");
    fresh.incoming_name = QStringLiteral("Work");
    fresh.wallpaper_warning = QStringLiteral("wallpaper not found");
    fresh.to_add = json::array({item("Plain", "/a.txt"), item("Share", "//server/share/x"), item("Tool", "/t.sh")});
    core::WorkspaceDiff existing = diff("e", "EXISTING", "Mine");
    existing.to_add = json::array({item("Net", "\\\\host\\p"), item("Doc", "/d.txt")});
    existing.to_update = json::array({item("Run", "/r.exe")});
    existing.to_remove = json::array({json{{"id", 41}, {"name", "Kept"}, {"target_path", "/k"}}, json{{"name", "No id"}}});
    core::WorkspaceDiff same = diff("s", "EXISTING", "Same");
    return {fresh, existing, same};
}

TEST(ImportReview, TheBoxesStartAsTheirRiskSaysAndTheSelectionsFollowThem)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QList<core::WorkspaceDiff> diffs = sample();
    ui::dialogs::ImportWorkspaceDialog dialog(diffs, QStringLiteral("in.kestrune"));
    core::ImportSelections chosen = dialog.get_selections();
    ASSERT_EQ(chosen.size(), 3);
    EXPECT_TRUE(chosen[QStringLiteral("n")].import_workspace);
    EXPECT_EQ(*chosen[QStringLiteral("n")].add_indices, (QSet<int>{0, 2})) << "a new workspace's network entry starts unticked";
    EXPECT_EQ(*chosen[QStringLiteral("e")].add_indices, QSet<int>{1});
    EXPECT_EQ(*chosen[QStringLiteral("e")].update_indices, QSet<int>{0}) << "a program starts ticked";
    EXPECT_TRUE(chosen[QStringLiteral("e")].remove_ids->isEmpty());
    EXPECT_TRUE(chosen[QStringLiteral("s")].import_workspace);
    EXPECT_TRUE(chosen[QStringLiteral("s")].add_indices->isEmpty());

    Model &model = *dialog.review_model();
    const auto tick = [&](int diff_index, Model::List list, qint64 key, bool on) {
        const int row = model.row_of(diff_index, list, key);
        ASSERT_GE(row, 0);
        model.setData(model.index(row), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    };
    tick(1, Model::List::Remove, 41, true);
    tick(1, Model::List::None, -1, false);
    tick(0, Model::List::Add, 1, true);
    chosen = dialog.get_selections();
    EXPECT_FALSE(chosen[QStringLiteral("e")].import_workspace);
    EXPECT_EQ(*chosen[QStringLiteral("e")].remove_ids, QSet<qint64>{41}) << "the sets still follow the boxes";
    EXPECT_EQ(*chosen[QStringLiteral("n")].add_indices, (QSet<int>{0, 1, 2}));
    EXPECT_EQ(model.row_of(1, Model::List::Remove, -1), -1) << "an entry without id gets no box";
}

TEST(ImportReview, TheRowsCarryTheirTextsTagsAndNotes)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QList<core::WorkspaceDiff> diffs = sample();
    const Model model(diffs);
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.row_text(row);
    EXPECT_EQ(texts, (QStringList{
                         QString::fromUtf8("\u2795 New Workspace: Work (2) (3 items)  [renamed from 'Work' to avoid name clash]"),
                         QString::fromUtf8("\u26A0\uFE0F Note: wallpaper not found \u2014 using default background."),
                         QStringLiteral("+ Add 'Plain'  (/a.txt)"),
                         QString::fromUtf8("+ Add 'Share' [Network Path \u2014 Blocked]  (//server/share/x)"),
                         QStringLiteral("+ Add 'Tool' [Program/Script]  (/t.sh)"),
                         QString::fromUtf8("\U0001F504 Workspace: Mine \u2014 Updates available"),
                         QStringLiteral("Add to workspace:"),
                         QString::fromUtf8("+ Net [Network Path \u2014 Blocked]  (\\\\host\\p)"),
                         QStringLiteral("+ Doc  (/d.txt)"),
                         QStringLiteral("Update existing items:"),
                         QStringLiteral("~ Run [Program/Script]  (/r.exe)"),
                         QStringLiteral("Not in file (tick to remove from your workspace, or leave unticked to keep):"),
                         QString::fromUtf8("\u2212 Remove 'Kept'  (/k)"),
                         QString::fromUtf8("\U0001F504 Workspace: Same \u2014 Already up to date"),
                         QString::fromUtf8("\u2713 All items in this workspace match the file."),
                     }));
    EXPECT_EQ(model.review_row(3).colour, QColor(QStringLiteral("#FBBF24")));
    EXPECT_EQ(model.review_row(2).colour, QColor(QStringLiteral("#E2E8F0")));
}

// Someone else's file name goes into the title's markup escaped, and no
// name ever becomes a widget label with a mnemonic.
TEST(ImportReview, OutsideNamesAreShownAsText)
{
    QList<core::WorkspaceDiff> diffs{diff("n", "NEW", "<b>&Bold</b>")};
    diffs[0].to_add = json::array({item("<i>x</i> & y", "/a")});
    ui::dialogs::ImportWorkspaceDialog dialog(diffs, QStringLiteral("<img src=x>.kestrune"));
    const QString title = dialog.findChild<QLabel *>(QStringLiteral("importTitle"))->text();
    EXPECT_TRUE(title.contains(QStringLiteral("(&lt;img src=x&gt;.kestrune)"))) << title.toStdString();
    EXPECT_TRUE(dialog.findChildren<QCheckBox *>().isEmpty());
    EXPECT_EQ(dialog.review_model()->data(dialog.review_model()->index(1), Qt::DisplayRole).toString(),
              QStringLiteral("+ Add '<i>x</i> & y'  (/a)"));
}

TEST(ImportReview, TwoThousandEntriesAreRowsOfOneViewNotWidgets)
{
    core::WorkspaceDiff big = diff("e", "EXISTING", "Big");
    for (int i = 0; i < 2000; ++i)
        big.to_add.push_back(item("Item", QStringLiteral("/f/%1.txt").arg(i).toUtf8().constData()));
    const QList<core::WorkspaceDiff> small{diff("e", "EXISTING", "Big")};
    ui::dialogs::ImportWorkspaceDialog few(small);
    ui::dialogs::ImportWorkspaceDialog dialog(QList<core::WorkspaceDiff>{big});
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.review_model()->rowCount(), 2002);
    EXPECT_EQ(dialog.findChildren<QWidget *>().size(), few.findChildren<QWidget *>().size())
        << "the entries add no widget of their own; bench_import_review times the opening";
    EXPECT_EQ(dialog.get_selections()[QStringLiteral("e")].add_indices->size(), 2000);
}

// The window shows the analysed diffs without a copy of them: the review,
// its model and the window's selections are one, and the dock's step on the
// worker leaves that review (or nothing, once stopped) for the window.
TEST(ImportReview, TheReviewSharesTheAnalysedDiffsAndIsMadeOnTheWorkersStep)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QList<core::WorkspaceDiff> diffs = sample();
    const std::shared_ptr<ui::dialogs::ImportReview> review = ui::dialogs::ImportReview::lay_out(diffs);
    EXPECT_EQ(review->diffs().constData(), diffs.constData()) << "the diffs are shared, not copied";
    ui::dialogs::ImportWorkspaceDialog dialog(review);
    Model &model = *dialog.review_model();
    EXPECT_EQ(model.review(), review);
    model.setData(model.index(model.row_of(1, Model::List::Remove, 41)), Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(*review->selections()[QStringLiteral("e")].remove_ids, QSet<qint64>{41}) << "the window's boxes are the review's";

    const QString dir = test::makeTempDir(QStringLiteral("review"));
    const auto db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
    const QString path = dir + QStringLiteral("/in.kestrune");
    ASSERT_TRUE(test::writeFile(path, R"({"format": "kestrune_workspace", "workspaces": [{"id": 1, "uuid": "far", "name": "Far"}],
                                          "desktop_items": [{"workspace_id": 1, "name": "Go", "target_path": "/x/a.txt"}]})"));
    core::ImportRead read = core::read_import_file(path);
    ui::dialogs::prepare_import_review(db, path, read, nullptr);
    EXPECT_FALSE(read.document.has_value()) << "the document is taken apart on the worker";
    const auto prepared = ui::dialogs::prepared_import_review(read);
    ASSERT_NE(prepared, nullptr);
    ASSERT_EQ(prepared->diffs().size(), 1);
    EXPECT_EQ(prepared->row_count(), 2);

    core::WorkWatch stopped;
    stopped.stop();
    core::ImportRead again = core::read_import_file(path);
    ui::dialogs::prepare_import_review(db, path, again, &stopped);
    EXPECT_EQ(ui::dialogs::prepared_import_review(again), nullptr);
    EXPECT_EQ(ui::dialogs::ImportReview::lay_out(diffs, &stopped), nullptr);
}

// Through the real import path: a script in someone else's file asks
// before its first launch; Yes lets it run from then on.
TEST(ImportReview, AnImportedScriptAsksBeforeItsFirstLaunch)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QString dir = test::makeTempDir(QStringLiteral("review"));
    const auto db = std::make_shared<core::DatabaseManager>(dir + QStringLiteral("/kestrune.db"));
    QFile file(dir + QStringLiteral("/in.kestrune"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"format": "kestrune_workspace", "workspaces": [{"id": 1, "uuid": "far", "name": "Far"}],
                   "desktop_items": [{"workspace_id": 1, "name": "Go", "target_path": " /x/go.sh "}]})");
    file.close();
    core::BackupManager manager(db);
    const auto diffs = manager.analyze_kestrune_file(file.fileName());
    ASSERT_TRUE(diffs);
    ui::dialogs::ImportWorkspaceDialog dialog(*diffs, QStringLiteral("in.kestrune"));
    ASSERT_TRUE(manager.apply_kestrune_import(*diffs, dialog.get_selections()));

    test::PromptScript script;
    script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::No));
    EXPECT_FALSE(ui::confirm_imported_target_launch(nullptr, db, QStringLiteral(" /x/go.sh ")));
    script->expect(PromptKind::Warning, PromptAnswer::press(QMessageBox::Yes));
    EXPECT_TRUE(ui::confirm_imported_target_launch(nullptr, db, QStringLiteral("/x/go.sh")));
    EXPECT_TRUE(ui::confirm_imported_target_launch(nullptr, db, QStringLiteral("/x/go.sh")));
    EXPECT_EQ(script->asked().size(), 2);
    EXPECT_TRUE(script->asked().at(0).text.contains(QStringLiteral(" /x/go.sh "))) << "shown as launched, untrimmed";
}

// Where the review paints, read back from a picture of the window.
class ReviewPicture
{
public:
    explicit ReviewPicture(ui::dialogs::ImportWorkspaceDialog &dialog)
        : m_dialog(dialog)
        , m_view(*dialog.review_view())
        , m_delegate(*static_cast<ui::dialogs::ImportReviewDelegate *>(dialog.review_view()->itemDelegate()))
    {
        retake();
    }

    void retake() { m_image = m_dialog.grab().toImage(); }
    // A pixel at a point of the list's viewport.
    QColor at(QPoint point) const { return m_image.pixelColor(m_view.viewport()->mapTo(&m_dialog, point)); }
    QColor at(int x, int y) const { return at(QPoint(x, y)); }
    // Pixels of `rect` (viewport coordinates) of exactly `colour`.
    int count(const QRect &rect, const QColor &colour) const
    {
        int found = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                found += at(x, y) == colour;
        return found;
    }
    ui::dialogs::ImportReviewDelegate::Places places(int row) const
    {
        const QModelIndex index = m_view.model()->index(row, 0);
        return m_delegate.places(m_view.visualRect(index), row);
    }
    QStringList shown_lines(int row) const { return m_delegate.shown_lines(row, places(row)); }

private:
    ui::dialogs::ImportWorkspaceDialog &m_dialog;
    QListView &m_view;
    const ui::dialogs::ImportReviewDelegate &m_delegate;
    QImage m_image;
};

const QColor kListBackground(QStringLiteral("#161926"));
const QColor kCardFill(QStringLiteral("#1E2235"));
const QColor kCardLine(QStringLiteral("#334155"));

// The heights the window's sheet gives a check box (a 16 px indicator in a
// 2 px border, 3 px above and below) of `lines` lines of text and a label
// of `px` pixels.
int box_height(const QFont &base, int px, bool bold, int lines = 1)
{
    QFont font(base);
    font.setPixelSize(px);
    font.setBold(bold);
    const QFontMetrics metrics(font);
    return std::max(20, metrics.height() + (lines - 1) * metrics.lineSpacing()) + 6;
}
int label_height(const QFont &base, int px)
{
    QFont font(base);
    font.setPixelSize(px);
    return QFontMetrics(font).height();
}

// Each workspace is a card of #1E2235 with a 1 px #334155 border and
// rounded corners, 12 px in from the list's sides, 10 px below its top and
// 12 px from the next card; its rows start 14 px and 12 px inside the
// border and stand 6 px apart.
TEST(ImportReviewLook, EachWorkspaceIsACardWithTheSheetsMargins)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QList<core::WorkspaceDiff> diffs = sample();
    ui::dialogs::ImportWorkspaceDialog dialog(diffs, QStringLiteral("in.kestrune"));
    dialog.show();
    QCoreApplication::processEvents();
    const ReviewPicture picture(dialog);
    QListView &view = *dialog.review_view();
    const int width = view.viewport()->width();
    const QFont font = view.font();

    // The first card: its box (its long rename note takes what lines it
    // needs), its note and its three entries.
    const int ws_row = dialog.review_model()->row_of(0, Model::List::None, -1);
    const int ws_lines = int(picture.shown_lines(ws_row).size());
    const int first_height = 1 + 12 + box_height(font, 13, true, ws_lines) + 6 + label_height(font, 11) + 6
                             + 3 * box_height(font, 12, false) + 2 * 6 + 12 + 1;
    const int first_bottom = 10 + first_height - 1;
    const int second_top = first_bottom + 1 + 12;
    const int inside = 12 + 10; // past the rounded corner, left of every row
    for (int y = 0; y < 10; ++y)
        ASSERT_EQ(picture.at(inside, y), kListBackground) << "above the first card, y " << y;
    EXPECT_EQ(picture.at(inside, 10), kCardLine) << "the card's top border";
    for (int y = 11; y < first_bottom; ++y)
        ASSERT_EQ(picture.at(inside, y), kCardFill) << "inside the first card, y " << y;
    EXPECT_EQ(picture.at(inside, first_bottom), kCardLine) << "the card's bottom border";
    for (int y = first_bottom + 1; y < second_top; ++y)
        ASSERT_EQ(picture.at(inside, y), kListBackground) << "between the cards, y " << y;
    EXPECT_EQ(picture.at(inside, second_top), kCardLine) << "the next card's top border";

    const int y = 10 + 10; // below the rounded corners, above the first row
    EXPECT_EQ(picture.at(11, y), kListBackground);
    EXPECT_EQ(picture.at(12, y), kCardLine) << "the left border";
    EXPECT_EQ(picture.at(13, y), kCardFill);
    EXPECT_EQ(picture.at(width - 14, y), kCardFill);
    EXPECT_EQ(picture.at(width - 13, y), kCardLine) << "the right border";
    EXPECT_EQ(picture.at(width - 12, y), kListBackground);
    EXPECT_NE(picture.at(12, 10), kCardLine) << "the corner is rounded";
    EXPECT_EQ(picture.at(12 + 8, 10), kCardLine) << "the top border past the 8 px radius";

    // The workspace's box 14 + 4 px (its padding) inside the border, level
    // with its first line, the entries' 14 + 22 px, each 12 + 3 px below
    // what stands above it.
    const int entry_row = dialog.review_model()->row_of(0, Model::List::Add, 0);
    EXPECT_EQ(picture.places(ws_row).indicator, QRect(12 + 1 + 14 + 4, 10 + 1 + 12 + 3, 20, 20));
    const int entry_top = 10 + 1 + 12 + box_height(font, 13, true, ws_lines) + 6 + label_height(font, 11) + 6;
    EXPECT_EQ(picture.places(entry_row).indicator.topLeft(), QPoint(12 + 1 + 14 + 22, entry_top + 3));
    EXPECT_EQ(picture.places(entry_row).text.left(), 12 + 1 + 14 + 22 + 20 + 8) << "the text 8 px after the box";
}

// Right to left (an Arabic session) every row is its left-to-right self
// mirrored in the row: the box at the right end, its text left of it, the
// entries indented from the right; and the box is drawn where it is placed
// and reacts there.
TEST(ImportReviewLook, RightToLeftEachRowIsItsMirrorImage)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QList<core::WorkspaceDiff> diffs = sample();
    std::vector<std::pair<QRect, ui::dialogs::ImportReviewDelegate::Places>> left_to_right;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QGuiApplication::setLayoutDirection(direction);
        ui::dialogs::ImportWorkspaceDialog dialog(diffs, QStringLiteral("in.kestrune"));
        dialog.show();
        QCoreApplication::processEvents();
        const ReviewPicture picture(dialog);
        QListView &view = *dialog.review_view();
        const int rows = view.model()->rowCount();
        ASSERT_GT(rows, 3);
        for (int row = 0; row < rows; ++row) {
            const QRect rect = view.visualRect(view.model()->index(row, 0));
            const auto places = picture.places(row);
            if (direction == Qt::LeftToRight) {
                left_to_right.emplace_back(rect, places);
                continue;
            }
            SCOPED_TRACE(row);
            const auto &[ltr_rect, ltr] = left_to_right.at(row);
            ASSERT_EQ(rect, ltr_rect);
            EXPECT_EQ(places.card, QStyle::visualRect(Qt::RightToLeft, rect, ltr.card));
            EXPECT_EQ(places.text, QStyle::visualRect(Qt::RightToLeft, rect, ltr.text));
            EXPECT_EQ(places.indicator, ltr.indicator.isNull() ? QRect()
                                                               : QStyle::visualRect(Qt::RightToLeft, rect, ltr.indicator));
        }
        if (direction == Qt::LeftToRight)
            continue;
        // The first workspace's box is ticked: its blue fills the mirrored place.
        const int ws_row = dialog.review_model()->row_of(0, Model::List::None, -1);
        const QRect box = picture.places(ws_row).indicator;
        EXPECT_GT(box.left(), view.viewport()->width() / 2);
        EXPECT_GT(picture.count(box, QColor(QStringLiteral("#2563EB"))), 0);
        const bool ticked = dialog.review_model()->review_row(ws_row).checked;
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, box.center());
        EXPECT_NE(dialog.review_model()->review_row(ws_row).checked, ticked) << "a click on the mirrored box ticks it";
    }
}

// Ticked, unticked and hovered boxes as the sheet draws them: never the
// black square on black of an unstyled box.
TEST(ImportReviewLook, TickedUntickedAndHoveredBoxesAreDrawnApart)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QList<core::WorkspaceDiff> diffs = sample();
    ui::dialogs::ImportWorkspaceDialog dialog(diffs);
    dialog.show();
    QCoreApplication::processEvents();
    const Model &model = *dialog.review_model();
    QListView &view = *dialog.review_view();
    const QColor white(Qt::white);

    struct Case
    {
        const char *what;
        int diff;
        Model::List list;
        qint64 key;
        bool hovered;
        const char *border;
        const char *fill;
        bool tick;
        const char *text;
    };
    const Case cases[] = {
        {"a ticked entry", 0, Model::List::Add, 0, false, "#60A5FA", "#2563EB", true, "#E2E8F0"},
        {"an unticked network entry", 0, Model::List::Add, 1, false, "#4B5563", "#1A1C2A", false, "#FBBF24"},
        {"an unticked removal", 1, Model::List::Remove, 41, false, "#4B5563", "#1A1C2A", false, "#FCA5A5"},
        {"a hovered unticked entry", 1, Model::List::Add, 0, true, "#60A5FA", "#242738", false, "#FBBF24"},
        {"a hovered ticked workspace", 1, Model::List::None, -1, true, "#60A5FA", "#2563EB", true, "#60A5FA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int row = model.row_of(c.diff, c.list, c.key);
        ASSERT_GE(row, 0);
        view.scrollTo(model.index(row), QAbstractItemView::PositionAtCenter);
        QCoreApplication::processEvents();
        const QPoint away = view.viewport()->rect().bottomRight() + QPoint(50, 50);
        const QRect indicator = ReviewPicture(dialog).places(row).indicator;
        QHoverEvent hover(QEvent::HoverMove, c.hovered ? QPointF(indicator.center()) : QPointF(away),
                          view.viewport()->mapToGlobal(indicator.center()), QPointF(away));
        QCoreApplication::sendEvent(view.viewport(), &hover);
        const ReviewPicture picture(dialog);
        const auto places = picture.places(row);
        ASSERT_EQ(places.indicator.size(), QSize(20, 20)) << "16 px inside a 2 px border";
        EXPECT_EQ(picture.at(places.indicator.center().x(), places.indicator.top()), QColor(QLatin1String(c.border)));
        EXPECT_EQ(picture.at(places.indicator.left(), places.indicator.center().y()), QColor(QLatin1String(c.border)));
        EXPECT_EQ(picture.at(places.indicator.topLeft() + QPoint(3, 3)), QColor(QLatin1String(c.fill)));
        const QRect inner = places.indicator.adjusted(2, 2, -2, -2);
        if (c.tick)
            EXPECT_GT(picture.count(inner, white), 8) << "the white check mark";
        else
            EXPECT_EQ(picture.count(inner, white), 0);
        EXPECT_GT(picture.count(places.text, QColor(QLatin1String(c.text))), 0) << "the text in its colour";
    }
}

// The keyboard walks the boxes only, Space ticks the current one, and
// Return applies with what was ticked.
TEST(ImportReviewKeys, ArrowsWalkTheBoxesSpaceTicksAndReturnApplies)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QList<core::WorkspaceDiff> diffs = sample();
    ui::dialogs::ImportWorkspaceDialog dialog(diffs);
    core::ImportSelections applied;
    QObject::connect(&dialog, &QDialog::accepted, &dialog, [&] { applied = dialog.get_selections(); });
    dialog.open();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    const Model &model = *dialog.review_model();
    QListView &view = *dialog.review_view();
    EXPECT_EQ(QApplication::focusWidget(), &view) << "the list takes the focus first";
    EXPECT_EQ(view.currentIndex().row(), 0) << "its first box current";

    struct Step
    {
        Qt::Key key;
        int diff;
        Model::List list;
        qint64 key_in_list;
    };
    const Step steps[] = {
        {Qt::Key_Down, 0, Model::List::Add, 0}, // past the wallpaper note
        {Qt::Key_Down, 0, Model::List::Add, 1},
        {Qt::Key_Space, 0, Model::List::Add, 1},  // ticks the network entry
        {Qt::Key_Down, 0, Model::List::Add, 2},
        {Qt::Key_Down, 1, Model::List::None, -1}, // into the next card
        {Qt::Key_Down, 1, Model::List::Add, 0},   // past a heading
        {Qt::Key_Up, 1, Model::List::None, -1},
        {Qt::Key_End, 2, Model::List::None, -1},
        {Qt::Key_Down, 2, Model::List::None, -1}, // the last box stays current
        {Qt::Key_Up, 1, Model::List::Remove, 41}, // past the heading of removals
        {Qt::Key_Space, 1, Model::List::Remove, 41},
        {Qt::Key_Up, 1, Model::List::Update, 0},
        {Qt::Key_Space, 1, Model::List::Update, 0}, // unticks the program
        {Qt::Key_Home, 0, Model::List::None, -1},
        {Qt::Key_Space, 0, Model::List::None, -1},  // unticks the new workspace
    };
    for (const Step &step : steps) {
        QTest::keyClick(&view, step.key);
        const int expected = model.row_of(step.diff, step.list, step.key_in_list);
        ASSERT_EQ(view.currentIndex().row(), expected) << "after key " << step.key << ": "
                                                        << model.row_text(expected).toStdString();
    }
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_KeyboardFocusChange)) << "the current box shows its focus ring";

    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(applied.size(), 3) << "Return applied";
    EXPECT_FALSE(applied[QStringLiteral("n")].import_workspace);
    EXPECT_EQ(*applied[QStringLiteral("n")].add_indices, (QSet<int>{0, 1, 2}));
    EXPECT_EQ(*applied[QStringLiteral("e")].add_indices, QSet<int>{1});
    EXPECT_TRUE(applied[QStringLiteral("e")].update_indices->isEmpty());
    EXPECT_EQ(*applied[QStringLiteral("e")].remove_ids, QSet<qint64>{41});
    EXPECT_TRUE(applied[QStringLiteral("s")].import_workspace);
}

// Tab walks the list and the two buttons round, Shift+Tab back; the header
// and the notes above the list take no focus.
TEST(ImportReviewKeys, TabWalksTheListCancelAndApplyRound)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    QWidget dock;
    dock.setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    ui::dialogs::ImportWorkspaceDialog dialog(sample(), QStringLiteral("shared.kestrune"), &dock);
    dialog.open();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QListView *view = dialog.review_view();
    QPushButton *cancel = dialog.btn_cancel();
    QPushButton *apply = dialog.btn_apply();
    ASSERT_EQ(QApplication::focusWidget(), view);
    struct Step
    {
        Qt::KeyboardModifiers modifiers;
        QWidget *focus;
    };
    const Step steps[] = {
        {Qt::NoModifier, cancel},  {Qt::NoModifier, apply},      {Qt::NoModifier, view},
        {Qt::NoModifier, cancel},  {Qt::ShiftModifier, view},    {Qt::ShiftModifier, apply},
        {Qt::ShiftModifier, cancel}, {Qt::ShiftModifier, view},
    };
    for (const Step &step : steps) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, step.modifiers);
        QWidget *focus = QApplication::focusWidget();
        ASSERT_EQ(focus, step.focus) << "after " << (step.modifiers ? "Shift+Tab" : "Tab") << " the focus is on "
                                     << (focus ? focus->metaObject()->className() : "nothing") << " "
                                     << (focus ? focus->objectName().toStdString() : std::string());
    }
    EXPECT_TRUE(dialog.isVisible());
    // Back on the list, Space ticks its current box, not a button.
    const int row = view->currentIndex().row();
    const bool was = dialog.review_model()->review_row(row).checked;
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.review_model()->review_row(row).checked, was);
}

namespace {


// The colour of the pixel that stands out most from `against` along the
// middle row of `rect`'s left edge, two pixels each way.
QColor edge_colour(const QImage &shot, const QRect &rect, const QColor &against)
{
    QColor best = against;
    const int y = rect.center().y();
    for (int x = rect.left() - 2; x <= rect.left() + 2; ++x) {
        const QColor at = shot.pixelColor(x, y);
        if (test::wcag_contrast(at, against) > test::wcag_contrast(best, against))
            best = at;
    }
    return best;
}

// Presses Tab until `target` has the focus; false when as many presses as
// the window has widgets went by without reaching it.
bool tab_to(const QWidget &window, const QWidget *target)
{
    const qsizetype bound = window.findChildren<QWidget *>().size() + 1;
    for (qsizetype press = 0; press < bound && QApplication::focusWidget(); ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == target)
            return true;
    }
    return false;
}

// The size the style asks for `button` in the state with the focus or in
// the one without, whatever state the button is in.
QSize size_asked(const QPushButton &button, bool focused)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.state.setFlag(QStyle::State_HasFocus, focused);
    const QSize label = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    return button.style()->sizeFromContents(QStyle::CT_PushButton, &option, label, &button);
}

// The smallest rectangle that holds every pixel in which `a` and `b` differ.
QRect changed_area(const QImage &a, const QImage &b)
{
    QRect changed;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

} // namespace

// The focused button and the focused box each show a frame that stands out
// (3:1 or more, as WCAG asks of a focus indicator) from what is around it,
// and the unfocused ones none, under two themes.
TEST(ImportReviewShots, TheFocusedButtonAndBoxShowAFrameUnderTwoThemes)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QColor window_fill(QStringLiteral("#12141F"));
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        SCOPED_TRACE(theme);
        ui::styles::set_active_theme(QLatin1String(theme));
        // Opened over the dock, whose sheet reaches every widget below it.
        QWidget dock;
        dock.setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        ui::dialogs::ImportWorkspaceDialog dialog(sample(), QStringLiteral("shared.kestrune"), &dock);
        dialog.open();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QPushButton *cancel = dialog.btn_cancel();
        QPushButton *apply = dialog.btn_apply();
        const auto rect_of = [&dialog](QWidget *widget) {
            return QRect(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
        };
        const QImage unfocused = dialog.grab().toImage();
        // Where the buttons stand before either has the focus.
        const QRect cancel_at = rect_of(cancel);
        const QRect apply_at = rect_of(apply);
        // The buttons' own fills, from their middles.
        const QColor cancel_fill = unfocused.pixelColor(cancel_at.left() + 6, cancel_at.center().y());
        const QColor apply_fill = unfocused.pixelColor(apply_at.left() + 6, apply_at.center().y());
        for (QPushButton *button : {cancel, apply}) {
            SCOPED_TRACE(button->text().toStdString());
            ASSERT_TRUE(tab_to(dialog, button)) << "Tab never reaches the button";
            QCoreApplication::processEvents();
            const QImage focused = dialog.grab().toImage();
            test::save_shot(focused, QStringLiteral("import_review_focus_%1_%2")
                                         .arg(QLatin1String(theme), button == cancel ? QStringLiteral("cancel")
                                                                                    : QStringLiteral("apply")));
            const QRect where = button == cancel ? cancel_at : apply_at;
            EXPECT_NE(focused.copy(where), unfocused.copy(where)) << "the focused button is drawn apart";
            EXPECT_EQ(changed_area(unfocused, focused), where)
                << "the frame is drawn along the button's own edge, and nothing else changes";
            // The frame's second pixel comes out of the padding: what the
            // style asks for with the focus is what it asks for without.
            const QSize with_focus = size_asked(*button, true);
            const QSize without = size_asked(*button, false);
            EXPECT_EQ(with_focus, without) << "the button asks for " << with_focus.width() << "x" << with_focus.height()
                                           << " with the focus, " << without.width() << "x" << without.height()
                                           << " without";
            const QColor frame = edge_colour(focused, where, window_fill);
            const QColor fill = button == cancel ? cancel_fill : apply_fill;
            EXPECT_GE(test::wcag_contrast(frame, window_fill), 3.0) << frame.name().toStdString() << " against the window";
            EXPECT_GE(test::wcag_contrast(frame, fill), 3.0) << frame.name().toStdString() << " against the button's "
                                                  << fill.name().toStdString();
            const QRect other = rect_of(button == cancel ? apply : cancel);
            EXPECT_EQ(focused.copy(other), unfocused.copy(other)) << "the other button shows no frame";
        }
        // Round to the list: its current box shows its ring.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), dialog.review_view());
        QCoreApplication::processEvents();
        const QImage on_list = dialog.grab().toImage();
        test::save_shot(on_list, QStringLiteral("import_review_focus_%1_box").arg(QLatin1String(theme)));
        const QRect box_rect = dialog.review_view()->visualRect(dialog.review_view()->currentIndex());
        const QRect in_dialog(dialog.review_view()->viewport()->mapTo(&dialog, box_rect.topLeft()), box_rect.size());
        EXPECT_NE(on_list.copy(in_dialog), unfocused.copy(in_dialog)) << "the current box shows its ring";
    }
}

// A box reached by the keyboard comes into view with the heading above it
// and the note that closes its card below it.
TEST(ImportReviewKeys, AKeyedBoxComesIntoViewWithItsHeadingAndClosingNote)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QList<core::WorkspaceDiff> diffs = sample();
    ui::dialogs::ImportWorkspaceDialog dialog(diffs);
    dialog.show();
    QCoreApplication::processEvents();
    const Model &model = *dialog.review_model();
    QListView &view = *dialog.review_view();
    const auto shown = [&](int row) { return view.viewport()->rect().contains(view.visualRect(model.index(row))); };

    QTest::keyClick(&view, Qt::Key_End);
    const int same = model.row_of(2, Model::List::None, -1);
    ASSERT_EQ(view.currentIndex().row(), same);
    ASSERT_EQ(same + 1, model.rowCount() - 1);
    EXPECT_TRUE(shown(same + 1)) << "\"All items ... match\" and the card's end";
    QTest::keyClick(&view, Qt::Key_Up);
    QTest::keyClick(&view, Qt::Key_Up);
    const int run = model.row_of(1, Model::List::Update, 0);
    ASSERT_EQ(view.currentIndex().row(), run);
    ASSERT_EQ(model.review_row(run - 1).kind, Model::Kind::Heading);
    EXPECT_TRUE(shown(run - 1)) << "\"Update existing items:\" above it";
    ASSERT_GT(view.verticalScrollBar()->value(), 0) << "the list had to scroll for it";
}

// A row too long for the card goes on over more lines instead of being cut,
// so it needs no tip, and its box stays level with its first line.
TEST(ImportReviewLook, ALongRowTakesMoreLinesAndNeedsNoTip)
{
    QList<core::WorkspaceDiff> diffs{diff("n", "NEW", "Far")};
    const std::string deep = "/" + std::string(40, 'd') + "/" + std::string(40, 'e') + "/plan.txt";
    diffs[0].to_add = json::array({item("Short", "/a.txt"), item("Long", deep.c_str())});
    ui::dialogs::ImportWorkspaceDialog dialog(diffs);
    dialog.show();
    QCoreApplication::processEvents();
    const Model &model = *dialog.review_model();
    QListView &view = *dialog.review_view();
    const ReviewPicture picture(dialog);
    const int short_row = model.row_of(0, Model::List::Add, 0);
    const int long_row = model.row_of(0, Model::List::Add, 1);
    EXPECT_EQ(picture.shown_lines(short_row).size(), 1);
    EXPECT_GE(picture.shown_lines(long_row).size(), 2);
    EXPECT_GT(view.visualRect(model.index(long_row)).height(), view.visualRect(model.index(short_row)).height());
    EXPECT_EQ(picture.places(long_row).indicator.top(), picture.places(long_row).text.top())
        << "the box beside the first line, not the middle of the row";
    for (const int row : {short_row, long_row}) {
        const QPoint at = picture.places(row).text.center();
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view.viewport(), &help);
        EXPECT_FALSE(QToolTip::isVisible()) << "row " << row;
    }

    // A narrower list (a scroll bar that comes, a window made smaller) lays
    // its rows out again: the long one takes another line and grows.
    const qsizetype lines = picture.shown_lines(long_row).size();
    const int height = view.visualRect(model.index(long_row)).height();
    dialog.setFixedSize(dialog.width() - 160, dialog.height());
    QCoreApplication::processEvents();
    EXPECT_GT(picture.shown_lines(long_row).size(), lines);
    EXPECT_GT(view.visualRect(model.index(long_row)).height(), height);
    const auto places = picture.places(long_row);
    const QFontMetrics metrics(view.font());
    EXPECT_LE(places.text.right(), view.viewport()->width());
    EXPECT_GE(places.text.height(), int(picture.shown_lines(long_row).size()) * metrics.lineSpacing() - 2 * metrics.leading() - 2)
        << "the row holds its lines";
}

// The lines a row reserves, counted from its characters, are never fewer
// than the painter's layout of the text takes at that width, and at most
// one more: a cut text or a row of empty lines either way.
TEST(ImportReviewLook, ARowCountsNoFewerLinesThanItsTextTakes)
{
    const test::ScopedNamedFont named;
    struct Row
    {
        const char *what;
        QString text;
    };
    const QString lri(QChar(0x2066));
    const QString pdi(QChar(0x2069));
    const Row rows[] = {
        {"short", QStringLiteral("+ Add 'Plain'  (/a.txt)")},
        {"words", QStringLiteral("Not in file (tick to remove from your workspace, or leave unticked to keep):")},
        {"an endless word", QStringLiteral("+ Add 'Invoice") + QString(120, u'X') + QStringLiteral("'  (/b.txt)")},
        {"an isolated deep path", QStringLiteral("~ Run [Program/Script]  (") + lri
                                      + QStringLiteral("/home/user/Documents/Projects/2026/Quarterly planning/Reports/"
                                                       "summary-final-v3.pdf")
                                      + pdi + u')'},
        {"an emoji first", QString::fromUtf8("\u2795 New Workspace: Work (2) (3 items)  [renamed from 'Work' to avoid "
                                             "name clash]")},
        {"arabic", QString::fromUtf8("+ Add '\u0645\u0644\u0641 \u0627\u0644\u0639\u0645\u0644 "
                                     "\u0627\u0644\u0634\u0647\u0631\u064A'  (/b.txt)")},
        {"spaces at a line's end", QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj        kkkk")},
    };
    QFont font;
    font.setPixelSize(12);
    const ui::dialogs::ReviewLineCount count(font);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        for (const int width : {80, 150, 233, 360, 471, 2000}) {
            QTextLayout layout(row.text, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(width);
            layout.endLayout();
            const int counted = count.lines(row.text, width);
            EXPECT_GE(counted, layout.lineCount()) << width << " px";
            EXPECT_LE(counted, layout.lineCount() + 1) << width << " px";
        }
    }
}

// The characters a reader is shown of a text: its isolates are invisible
// marks of order, not text.
QString without_isolates(QString text)
{
    text.removeIf([](QChar c) { return c.unicode() >= 0x2066 && c.unicode() <= 0x2069; });
    return text;
}

// At the size the review opens at, in an English and in an Arabic session,
// every row, note and heading shows its whole text inside its row: a long
// heading, a name of one endless word, a deep path and a name whose
// direction marks (a right-to-left override behind a stray pop) would read
// the path after it backwards. The path reads whole, left to right, and
// the long file name in the title keeps the window at its size.
TEST(ImportReviewLook, AtItsOpeningSizeNoRowIsCutInEitherDirection)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QString deep = QStringLiteral("/home/user/Documents/Projects/2026/Quarterly planning/Reports and figures/"
                                        "summary-final-v3.pdf");
    const QString hostile = QString::fromUtf8("\u2069\u202Efdp.exe <b>&amp;</b>");
    const QString endless = QStringLiteral("Invoice") + QString(70, u'X');
    core::WorkspaceDiff fresh = diff("n", "NEW", "Work (2)");
    fresh.incoming_name = QStringLiteral("Work");
    fresh.to_add = json::array({item(hostile.toUtf8().constData(), deep.toUtf8().constData()),
                                item(endless.toUtf8().constData(), "/b.txt")});
    core::WorkspaceDiff existing = diff("e", "EXISTING", "Mine");
    existing.to_update = json::array({item("Run", deep.toUtf8().constData(), "APP")});
    existing.to_remove = json::array({json{{"id", 41}, {"name", "Kept"}, {"target_path", "/k"}}});
    const QList<core::WorkspaceDiff> diffs{fresh, existing};
    const QString file_name = QStringLiteral("Kestrune-Workspaces-2026-12-31-shared-by-Sam-from-the-office.kestrune");
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        QGuiApplication::setLayoutDirection(direction);
        ui::dialogs::ImportWorkspaceDialog dialog(diffs, file_name);
        dialog.show();
        QCoreApplication::processEvents();
        ASSERT_EQ(dialog.size(), QSize(580, 520));
        test::save_shot(dialog.grab().toImage(), QStringLiteral("import_review_long_rows_%1")
                                                     .arg(direction == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                                       : QStringLiteral("ltr")));
        auto *title = dialog.findChild<QLabel *>(QStringLiteral("importTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_LE(QRect(title->mapTo(&dialog, QPoint(0, 0)), title->size()).right(), dialog.width() - 1)
            << "the title stays inside the window";
        // The title as the label lays it out: on one line, or on as many as
        // it wraps to in its width.
        QTextDocument laid;
        laid.setDefaultFont(title->font());
        laid.setDocumentMargin(0);
        laid.setHtml(title->text());
        if (title->wordWrap())
            laid.setTextWidth(title->contentsRect().width());
        EXPECT_LE(laid.idealWidth(), title->contentsRect().width()) << "the title is cut";
        EXPECT_LE(laid.size().height(), title->contentsRect().height() + 0.5) << "the title shows all its lines";

        const Model &model = *dialog.review_model();
        QListView &view = *dialog.review_view();
        EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0) << "nothing is scrolled to sideways";
        const ReviewPicture picture(dialog);
        int with_path = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            SCOPED_TRACE(model.row_text(row).toStdString());
            const auto places = picture.places(row);
            EXPECT_LE(places.card.right(), view.viewport()->width() - 1);
            EXPECT_GE(places.card.left(), 0);
            const QStringList lines = picture.shown_lines(row);
            EXPECT_EQ(without_isolates(lines.join(QString())), without_isolates(model.row_text(row)))
                << "the whole text, all but its stray marks";
            const Model::ReviewRow look = model.review_row(row);
            QFont font = view.font();
            font.setPixelSize(look.font_px);
            font.setBold(look.bold);
            const QFontMetricsF metrics(font);
            for (const QString &line : lines)
                EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), places.text.width()) << line.toStdString();
            EXPECT_LE(metrics.height() + (lines.size() - 1) * metrics.lineSpacing(), places.text.height() + 0.5)
                << lines.size() << " lines";
            if (!model.row_text(row).contains(deep))
                continue;
            ++with_path;
            // The row reads in the direction of its first letter, English
            // here, with the path in its brackets after the name; inside
            // a right-to-left line the path still reads whole.
            const QString shown = model.shown_text(row);
            const QString seen = test::seen_left_to_right(shown, shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight,
                                                          font);
            EXPECT_TRUE(seen.contains(QStringLiteral("  (") + deep + u')')) << "seen: " << seen.toStdString();
            const QString in_arabic = test::seen_left_to_right(shown, Qt::RightToLeft, font);
            EXPECT_TRUE(in_arabic.contains(deep)) << "seen: " << in_arabic.toStdString();
        }
        EXPECT_EQ(with_path, 2);
    }
}

// A box answers a click on its indicator or its text, as a check box does;
// the empty width beside it, a note and a heading do not.
TEST(ImportReviewKeys, AClickTicksOnlyOnTheBoxOrItsText)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QList<core::WorkspaceDiff> diffs = sample();
    ui::dialogs::ImportWorkspaceDialog dialog(diffs);
    dialog.show();
    QCoreApplication::processEvents();
    const Model &model = *dialog.review_model();
    QListView &view = *dialog.review_view();
    const ReviewPicture picture(dialog);
    const int share = model.row_of(0, Model::List::Add, 1);
    const auto places = picture.places(share);
    const auto checked = [&] { return model.review_row(share).checked; };

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, places.indicator.center());
    EXPECT_TRUE(checked()) << "the indicator";
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, places.focus.center());
    EXPECT_FALSE(checked()) << "the text";
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(places.content.right() - 2, places.content.center().y()));
    EXPECT_FALSE(checked()) << "beside the text";
    const int note = share - 2;
    ASSERT_EQ(model.review_row(note).kind, Model::Kind::Note);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, picture.places(note).text.topLeft() + QPoint(4, 4));
    EXPECT_EQ(view.currentIndex().row(), share) << "a note never becomes the current row";
    const core::ImportSelections chosen = dialog.get_selections();
    EXPECT_EQ(*chosen[QStringLiteral("n")].add_indices, (QSet<int>{0, 2}));
}

// A card of a thousand entries: Page Down and Up turn a page of boxes, End
// brings the last box into view, and the card closes below it, 10 px above
// the list's end.
TEST(ImportReviewLook, AThousandRowCardScrollsToItsEnd)
{
    core::WorkspaceDiff big = diff("e", "EXISTING", "Big");
    for (int i = 0; i < 1000; ++i)
        big.to_add.push_back(item("Item", QStringLiteral("/f/%1.txt").arg(i).toUtf8().constData()));
    const QList<core::WorkspaceDiff> diffs{big};
    ui::dialogs::ImportWorkspaceDialog dialog(diffs);
    dialog.show();
    QCoreApplication::processEvents();
    QListView &view = *dialog.review_view();
    const int page = view.viewport()->height() / view.visualRect(view.model()->index(3, 0)).height();
    QTest::keyClick(&view, Qt::Key_PageDown);
    const int paged = view.currentIndex().row();
    EXPECT_GE(paged, page - 2) << "a page of boxes further";
    EXPECT_LE(paged, page + 2);
    EXPECT_TRUE(dialog.review_model()->is_box(paged));
    QTest::keyClick(&view, Qt::Key_PageUp);
    EXPECT_EQ(view.currentIndex().row(), 0) << "back on the workspace's box, past the heading";

    QTest::keyClick(&view, Qt::Key_End);
    QCoreApplication::processEvents();
    const int last = dialog.review_model()->rowCount() - 1;
    EXPECT_EQ(view.currentIndex().row(), last);
    const QRect shown = view.visualRect(view.currentIndex());
    EXPECT_TRUE(view.viewport()->rect().contains(shown)) << "scrolled to the last row, its card's end included";
    const ReviewPicture picture(dialog);
    const int bottom = shown.bottom() - 10;
    EXPECT_EQ(picture.at(12 + 10, bottom), kCardLine) << "the card closes 10 px above the list's end";
    EXPECT_EQ(picture.at(12 + 10, bottom + 1), kListBackground);
}

// The review under two themes (pictures written when KESTRUNE_SHOT_DIR
// names a folder): at the top, and scrolled to its end with the keyboard's
// focus ring on the last box. The review's colours are its own, so both
// themes show the same colours; only the shared scroll bar follows the theme.
TEST(ImportReviewShots, TheReviewUnderTwoThemes)
{
    const platform::ScopedProfile profile(platform::PlatformProfile::linux);
    const QList<core::WorkspaceDiff> diffs = sample();
    QList<QImage> shots;
    for (const char *theme : {"liquid_glass", "mica_dark"}) {
        ui::styles::set_active_theme(QLatin1String(theme));
        ui::dialogs::ImportWorkspaceDialog dialog(diffs, QStringLiteral("shared.kestrune"));
        dialog.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.size(), QSize(580, 520));
        QImage top = dialog.grab().toImage();
        test::save_shot(top, QStringLiteral("import_review_%1").arg(QLatin1String(theme)));
        QTest::keyClick(dialog.review_view(), Qt::Key_End);
        QCoreApplication::processEvents();
        QImage end = dialog.grab().toImage();
        test::save_shot(end, QStringLiteral("import_review_%1_end").arg(QLatin1String(theme)));
        QScrollBar *bar = dialog.review_view()->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible());
        const QRect shared(bar->mapTo(&dialog, QPoint(0, 0)), bar->size());
        for (QImage *shot : {&top, &end}) {
            QPainter blank(shot);
            blank.fillRect(shared, Qt::black);
        }
        shots << top << end;
    }
    EXPECT_EQ(shots.at(0), shots.at(2)) << "the review keeps its own colours under every theme";
    EXPECT_EQ(shots.at(1), shots.at(3));
}

} // namespace
} // namespace KESTRUNE_TEST_FILE
