// The companion window over a real database: where it stands on a screen,
// which workspace it selects and shows, the boxes of manual and smart
// folders with their cards three to a row, the empty workspace and the
// empty folder, names that look like markup, opening and revealing through
// the platform object, Esc, a window deleted while its read runs, and the
// size a box's title asks for.

#include "companion_world.h"
#include "ui/widgets/one_line_label.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QHoverEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace kestrune::test {
namespace KESTRUNE_TEST_FILE {

using ui::CompanionCardCell;
using ui::DesktopFolderFence;
using ui::VirtualDesktopCompanionWindow;

QStringList card_names(ui::CompanionCardGrid &grid, int count)
{
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << (grid.card_at(i) ? grid.card_at(i)->file().filename : QStringLiteral("<none>"));
    return names;
}

// Titles in the order fences() gives the boxes. The text is the whole title, with its emoji and
// the number of entries in brackets, so comparing one list checks order, names and counts
// together.
QStringList fence_titles(const VirtualDesktopCompanionWindow &window)
{
    QStringList titles;
    for (DesktopFolderFence *fence : window.fences())
        titles << fence->title_label()->text();
    return titles;
}

// Sends only the double-click event itself, with no press or release around it, to the middle of
// the card. sendEvent() delivers it before returning, so a caller may check the effect on the next
// line. The card must not be null.
void double_click(QWidget *card, Qt::MouseButton button)
{
    const QPointF at(card->width() / 2.0, card->height() / 2.0);
    QMouseEvent event(QEvent::MouseButtonDblClick, at, card->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(card, &event);
}

TEST(CompanionGeometry, NineTenthsByEightyFivePercentCentredOnTheAvailableArea)
{
    struct Case
    {
        QRect available;
        QRect expected;
    };
    // Sizes are truncated first, then half of what is left over is added to the area's own corner.
    // For the first case 1512 * 0.9 gives 1360 and 944 * 0.85 gives 802; x is (1512 - 1360) / 2 =
    // 76 and y is 38 + (944 - 802) / 2 = 109. The areas that do not start at 0 catch a result that
    // forgets the screen's offset.
    const Case cases[] = {
        {QRect(0, 38, 1512, 944), QRect(76, 109, 1360, 802)},
        {QRect(100, 0, 1000, 700), QRect(150, 52, 900, 595)},
        // Odd leftovers round down: (1001 - 900) / 2 -> 50, (101 - 85) / 2 -> 8.
        {QRect(-1001, 0, 1001, 101), QRect(-951, 8, 900, 85)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ui::companion_geometry(c.available), c.expected) << c.available.x() << "," << c.available.width();
}

TEST(CompanionGrid, CardsStandThreeToARowTenPixelsApart)
{
    // Cells are written row first, then column: index 5 is row 1, column 2. Its rectangle starts
    // at x = 2 * 120 and y = 1 * 120, where 120 is a card's 110 pixels and the gap of 10.
    const CompanionCardCell cells[] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ui::companion_card_cell(i), cells[i]) << i;
        EXPECT_EQ(ui::companion_card_rect(i), QRect(cells[i].column * 120, cells[i].row * 120, 110, 110)) << i;
    }
    struct Size
    {
        int count;
        QSize size;
    };
    // The gap stands only between cards, so no size carries a trailing 10. One or two cards make a
    // grid narrower than a full row, and none gives 0 by 0. 200 cards fill 66 rows and start a
    // 67th with two, hence 67 * 120 - 10 = 8030 pixels of height.
    for (const Size &s : {Size{0, {0, 0}}, Size{1, {110, 110}}, Size{2, {230, 110}}, Size{3, {350, 110}},
                          Size{7, {350, 350}}, Size{200, {350, 67 * 120 - 10}}})
        EXPECT_EQ(ui::companion_grid_size(s.count), s.size) << s.count;
}

// A box's title measures itself from one layout of its text; its hints are
// held to those of a QLabel given the same text, sheet and settings, beside
// it under the same parent so the same sheets cascade onto both. The last
// cases are ones it leaves to QLabel.
TEST(CompanionTitle, HintsAreThoseOfAQLabelWithTheSameTextAndSettings)
{
    const QString sheet = QStringLiteral(
        "font-size: 13px; font-weight: 600; color: #60A5FA; background: transparent; border: none;");
    struct Case
    {
        const char *name;
        QString text;
        // Run on the reference label and on the title label alike, after the common text format
        // and sheet are set, so a case can replace either of them.
        std::function<void(QLabel &)> set_up;
    };
    const auto none = [](QLabel &) {};
    const Case cases[] = {
        {"folder", QStringLiteral("📁 Projects (4)"), none},
        {"smart", QStringLiteral("⭐ Pictures (12000)"), none},
        {"long", QStringLiteral("📁 ") + QString(80, u'W') + QStringLiteral(" (1)"), none},
        {"right to left", QStringLiteral("📁 מסמכים (2)"), none},
        {"markup and ampersand", QStringLiteral("📁 <b>Bold</b> &amp; Co (3)"), none},
        {"tab", QStringLiteral("📁 a\tb (1)"), none},
        {"empty", QString(), none},
        {"margin", QStringLiteral("📁 Projects (4)"), [](QLabel &l) { l.setMargin(5); }},
        {"contents margins", QStringLiteral("📁 Projects (4)"),
         [](QLabel &l) { l.setContentsMargins(3, 1, 7, 2); }},
        {"minimum width", QStringLiteral("📁 Projects (4)"), [](QLabel &l) { l.setMinimumWidth(400); }},
        {"narrow minimum width", QStringLiteral("📁 Projects (4)"), [](QLabel &l) { l.setMinimumSize(20, 40); }},
        {"centred", QStringLiteral("📁 Projects (4)"), [](QLabel &l) { l.setAlignment(Qt::AlignCenter); }},
        {"right", QStringLiteral("📁 Projects (4)"),
         [](QLabel &l) { l.setAlignment(Qt::AlignRight | Qt::AlignBottom); }},
        {"padding in the sheet", QStringLiteral("📁 Projects (4)"),
         [&](QLabel &l) { l.setStyleSheet(sheet + QStringLiteral(" padding: 4px 9px;")); }},
        {"font of its own", QStringLiteral("📁 Projects (4)"),
         [](QLabel &l) { l.setFont(QFont(QStringLiteral("Serif"), 21)); }},
        {"word wrap", QStringLiteral("📁 ") + QString(40, u'w') + QStringLiteral(" w w w w (1)"),
         [](QLabel &l) { l.setWordWrap(true); }},
        {"indent", QStringLiteral("📁 Projects (4)"), [](QLabel &l) { l.setIndent(6); }},
        {"framed", QStringLiteral("📁 Projects (4)"),
         [](QLabel &l) {
             // The common sheet says "border: none", so it is cleared here to let the frame style
             // and its line width of 2 decide the border. The parent's font rule still reaches the
             // label.
             l.setStyleSheet(QString());
             l.setFrameStyle(QFrame::Box | QFrame::Plain);
             l.setLineWidth(2);
         }},
        {"selectable", QStringLiteral("📁 Projects (4)"),
         [](QLabel &l) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); }},
        {"rich", QStringLiteral("📁 <b>Projects</b> (4)"), [](QLabel &l) { l.setTextFormat(Qt::RichText); }},
    };
    for (const Case &c : cases) {
        // A fresh parent for each case: it owns the layout and both labels and takes them along at
        // the end of the iteration, so no setting or cached size carries over into the next case.
        QWidget parent;
        parent.setStyleSheet(QStringLiteral("QWidget { font-size: 11px; }"));
        auto *layout = new QVBoxLayout(&parent);
        // Index 0 is the plain QLabel that sets the expected values, index 1 the label under test.
        // Both are held as QLabel pointers so that they take the same calls; the size hints are
        // virtual, so what OneLineLabel overrides is still what gets called.
        QLabel *labels[] = {new QLabel(c.text, &parent), new ui::OneLineLabel(c.text, &parent)};
        for (QLabel *label : labels) {
            // Plain text must come before set_up, because the "rich" case turns the format back to
            // rich text.
            label->setTextFormat(Qt::PlainText);
            label->setStyleSheet(sheet);
            c.set_up(*label);
            layout->addWidget(label);
        }
        // Asked for before the layout and again after it, as a box's row asks.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(labels[1]->sizeHint(), labels[0]->sizeHint()) << c.name << " round " << round;
            EXPECT_EQ(labels[1]->minimumSizeHint(), labels[0]->minimumSizeHint()) << c.name << " round " << round;
            layout->activate();
        }
        // Changed text and font are measured again.
        for (QLabel *label : labels) {
            label->setText(c.text + QStringLiteral(" and more"));
            QFont bigger = label->font();
            // QFont::pixelSize() is -1 for a font sized in points. Adding 4 to that would ask for
            // a 3 pixel font, so such a font goes to 30 pixels instead; one of 13 pixels goes to
            // 17.
            bigger.setPixelSize(bigger.pixelSize() > 0 ? bigger.pixelSize() + 4 : 30);
            label->setFont(bigger);
        }
        EXPECT_EQ(labels[1]->sizeHint(), labels[0]->sizeHint()) << c.name << " changed";
        EXPECT_EQ(labels[1]->minimumSizeHint(), labels[0]->minimumSizeHint()) << c.name << " changed";
    }
}

// Adds nothing to CompanionWorld; it gives the tests below a suite name of their own.
class CompanionWindowTest : public CompanionWorld
{
};

TEST_F(CompanionWindowTest, ShowsTheActiveWorkspacesManualAndSmartFoldersInTheirOrder)
{
    exec(QStringLiteral("INSERT INTO workspaces (id, uuid, name, display_order) VALUES (3, 'w3', 'Three', 3)"));
    manual_folder(3, QStringLiteral("Docs"), {QStringLiteral("b.txt"), QStringLiteral("a.txt")}, 10);
    smart_folder(3, QStringLiteral("Pictures"), QStringLiteral("png"));
    // z.png goes in before y.png, so the check further down can tell order by name from order of
    // insertion. The manual folder above is the counterpart: b.txt before a.txt must stay as
    // given.
    addIndexed(20, QStringLiteral("/data/z.png"), QStringLiteral("z.png"), QStringLiteral("ACTIVE"), QStringLiteral("png"));
    addIndexed(21, QStringLiteral("/data/y.png"), QStringLiteral("y.png"), QStringLiteral("ACTIVE"), QStringLiteral("png"));
    addIndexed(22, QStringLiteral("/data/gone.png"), QStringLiteral("gone.png"), QStringLiteral("MISSING"),
               QStringLiteral("png"));
    // A folder of workspace 1, which must stay out of the titles while workspace 3 is the active
    // one.
    manual_folder(1, QStringLiteral("Elsewhere"), {QStringLiteral("x.txt")}, 30);
    activate(3);

    auto window = open_window();
    EXPECT_EQ(window->active_workspace().id, 3);
    ASSERT_EQ(window->ws_combo()->count(), 3);
    // The row follows display_order while the item's data holds the workspace id, so workspace 3
    // sits at index 2. Index and id must not be mixed up when choosing from the list.
    EXPECT_EQ(window->ws_combo()->currentIndex(), 2);
    EXPECT_EQ(window->ws_combo()->itemText(2), QStringLiteral("Three"));
    EXPECT_EQ(window->ws_combo()->itemData(0).toLongLong(), 1);
    // Filling the list chose nothing: no second read was started.
    EXPECT_FALSE(window->loading());
    // Opening the window only reads the active flag; it must not move it to another workspace
    // while the list is being filled.
    EXPECT_EQ(scalar(QStringLiteral("SELECT id FROM workspaces WHERE is_active = 1")).toLongLong(), 3);

    // Three png entries are indexed, but the count is 2: the MISSING one is left out of the
    // title's number as well as of the cards.
    EXPECT_EQ(fence_titles(*window), (QStringList{QStringLiteral("📁 Docs (2)"), QStringLiteral("⭐ Pictures (2)")}));
    show_cards(*window);
    const QList<DesktopFolderFence *> fences = window->fences();
    EXPECT_EQ(card_names(*fences[0]->card_grid(), 2), (QStringList{QStringLiteral("b.txt"), QStringLiteral("a.txt")}));
    // The index's order, by name; the missing entry is left out.
    EXPECT_EQ(card_names(*fences[1]->card_grid(), 2), (QStringList{QStringLiteral("y.png"), QStringLiteral("z.png")}));
    EXPECT_EQ(window->empty_label(), nullptr);
}

TEST_F(CompanionWindowTest, SevenEntriesStandInThreeRowsInTheEnginesOrder)
{
    QStringList names;
    for (int i = 0; i < 7; ++i)
        names << QStringLiteral("entry%1").arg(i);
    manual_folder(1, QStringLiteral("Seven"), names, 1);
    activate(1);

    auto window = open_window();
    show_cards(*window);
    ASSERT_EQ(window->fences().size(), 1);
    ui::CompanionCardGrid *grid = window->fences()[0]->card_grid();
    EXPECT_EQ(window->fences()[0]->title_label()->text(), QStringLiteral("📁 Seven (7)"));
    EXPECT_EQ(card_names(*grid, 7), names);
    for (int i = 0; i < 7; ++i) {
        // The seventh card, index 6, opens the third row at (0, 240). It ends at 350, which is the
        // grid's height checked below.
        EXPECT_EQ(grid->card_at(i)->geometry(), ui::companion_card_rect(i)) << i;
        EXPECT_EQ(grid->card_at(i)->size(), QSize(110, 110));
    }
    EXPECT_EQ(grid->size(), QSize(350, 350));
}

TEST_F(CompanionWindowTest, AWorkspaceWithoutFoldersShowsTheTwoLineNote)
{
    // Workspace 2 is given no folder here, so the window holds no boxes and the note takes their
    // place. With boxes shown, empty_label() is null, as the first window test checks.
    activate(2);
    auto window = open_window();
    EXPECT_TRUE(window->fences().isEmpty());
    ASSERT_NE(window->empty_label(), nullptr);
    EXPECT_EQ(window->empty_label()->text(), QStringLiteral("No virtual folders in this workspace.\n"
                                                            "Create folders in Option A to organize files here."));
}

TEST_F(CompanionWindowTest, AnEmptyDatabaseShowsItsFallbackWorkspace)
{
    // The rows go before the window is opened, so its first read finds no workspace at all. The
    // list still gets one selected entry, and the note shows because that workspace has no
    // folders.
    exec(QStringLiteral("DELETE FROM workspaces"));
    auto window = open_window();
    ASSERT_EQ(window->ws_combo()->count(), 1);
    EXPECT_EQ(window->ws_combo()->itemText(0), QStringLiteral("Admin"));
    EXPECT_EQ(window->ws_combo()->currentIndex(), 0);
    EXPECT_NE(window->empty_label(), nullptr);
}

TEST_F(CompanionWindowTest, FoldersWithoutEntriesSayso)
{
    manual_folder(1, QStringLiteral("Nothing here"), {}, 1);
    smart_folder(1, QStringLiteral("No match"), QStringLiteral("never"));
    // Something is indexed, so the smart folder is empty because its rule matches nothing and not
    // because the index itself is empty.
    addIndexed(5, QStringLiteral("/data/a.txt"), QStringLiteral("a.txt"));
    activate(1);

    auto window = open_window();
    EXPECT_EQ(fence_titles(*window),
              (QStringList{QStringLiteral("📁 Nothing here (0)"), QStringLiteral("⭐ No match (0)")}));
    for (DesktopFolderFence *fence : window->fences()) {
        // A box without entries makes no grid, so card_grid() has to be checked for null before
        // its cards are asked for.
        EXPECT_EQ(fence->card_grid(), nullptr);
        auto *note = fence->findChild<QLabel *>(QStringLiteral("CompanionEmptyFolder"));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), QStringLiteral("No files in this virtual folder"));
        // The button is there even in an empty box. With no first entry to show, a click must
        // leave the platform object's list of revealed paths empty, which is checked after the
        // loop.
        fence->findChild<QPushButton *>()->click();
    }
    EXPECT_TRUE(m_win->revealed.isEmpty());
}

TEST_F(CompanionWindowTest, NamesThatLookLikeMarkupAreShownAsText)
{
    const QString folder = QStringLiteral("<b>Bold</b> &amp; <img src=x>");
    const QString file = QStringLiteral("<i>slanted</i>.txt");
    manual_folder(1, folder, {file}, 1);
    activate(1);

    auto window = open_window();
    show_cards(*window);
    QLabel *title = window->fences()[0]->title_label();
    // A QLabel left on its automatic format would take this folder's name for rich text, render
    // the bold tag and turn "&amp;" into a single character.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_EQ(title->text(), QStringLiteral("📁 ") + folder + QStringLiteral(" (1)"));
    ui::DesktopFileCard *card = window->fences()[0]->card_grid()->card_at(0);
    ASSERT_NE(card, nullptr);
    // The card draws its name itself, as plain text (its pixels are held
    // to those of a plain-text label in CompanionCardLookTest).
    EXPECT_EQ(card->shown_name(), file);
    EXPECT_EQ(card->accessibleName(), file);
}

// The styled frame and labels a card is painted after, built as a card
// once was, inside a row and a grid whose sheets cascade onto it.
struct StyledCard
{
    // Members are initialised in the order they are declared, so each parent has to stand before
    // its children. The row is the one widget held by value; destroying it deletes the grid, the
    // card and both labels.
    QWidget row;
    QWidget *grid = new QWidget(&row);
    QFrame *card = new QFrame(grid);
    QLabel *icon = new QLabel(card);
    QLabel *name = new QLabel(card);

    StyledCard(const QPixmap &pixmap, const QString &text)
    {
        row.setStyleSheet(QStringLiteral("background: transparent;"));
        grid->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        card->setFixedSize(110, 110);
        // QLabel derives from QFrame, so these rules reach the labels inside the card too: the
        // icon gets a fill, a border and a hover look of its own. The name escapes that through
        // its own sheet, which sets a transparent background and no border.
        card->setStyleSheet(QStringLiteral(
            "QFrame { background-color: rgba(30, 30, 42, 0.75); border: 1px solid rgba(255, 255, 255, 0.12); "
            "border-radius: 8px; }\n"
            "QFrame:hover { background-color: rgba(45, 45, 65, 0.95); border: 1px solid #3B82F6; }"));
        auto *layout = new QVBoxLayout(card);
        layout->setContentsMargins(6, 8, 6, 6);
        layout->setSpacing(4);
        layout->setAlignment(Qt::AlignCenter);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(pixmap);
        layout->addWidget(icon);
        name->setTextFormat(Qt::PlainText);
        name->setWordWrap(true);
        name->setAlignment(Qt::AlignCenter);
        name->setStyleSheet(QStringLiteral(
            "color: #FFFFFF; font-size: 11px; font-weight: 500; background: transparent; border: none;"));
        name->setText(text);
        layout->addWidget(name);
        // The row is never shown, so the polishing and layout that showing would bring are run by
        // hand. Polishing comes first because the fonts and borders from the sheets decide the
        // sizes. Without both, the geometry of the icon and the name would not be ready for the
        // test to read.
        row.ensurePolished();
        layout->activate();
    }
};

// Over the see-through fill of a box, as in the window.
QImage painted(QWidget &widget)
{
    QImage image(110, 110, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(18, 18, 26, 209));
    // The flags leave out DrawWindowBackground, which render() includes by default, so the
    // see-through fill stays underneath. DrawChildren brings in the styled frame's labels.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST_F(CompanionWindowTest, ACardLooksLikeItsStyledFrameAndLabelsInEveryHoverState)
{
    struct Case
    {
        const char *name;
        ui::CompanionCardHover hover;
    };
    const Case cases[] = {
        {"plan.txt", ui::CompanionCardHover::None},
        {"plan.txt", ui::CompanionCardHover::Card},
        {"plan.txt", ui::CompanionCardHover::CardAndIcon},
        {"a rather long file name.pdf", ui::CompanionCardHover::None},
        {"a rather long file name.pdf", ui::CompanionCardHover::CardAndIcon},
        {"<i>x</i> &amp; <b>y</b>.txt", ui::CompanionCardHover::Card},
        // One word wider than the card: cut at the name's box.
        {"averyveryverylongnamewithoutanyspaceatall.txt", ui::CompanionCardHover::None},
        {"one two three four five six seven eight nine.txt", ui::CompanionCardHover::Card},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        ui::DesktopFileCard card({.original_path = QStringLiteral("/data/") + name, .filename = name}, m_win);
        StyledCard styled(m_win->get_icon_for_file(QString()).pixmap(44, 44), name);
        // The places are compared before the pixels, so a shifted layout is reported as such. The
        // icon's rectangle also serves below as the hover target and as one of the two boxes with
        // rounded corners.
        EXPECT_EQ(card.parts().icon_frame, styled.icon->geometry());
        EXPECT_EQ(card.parts().name, styled.name->geometry());

        // Moves over the card and then over its icon, or over neither.
        const QPoint on_card(4, 100);
        const QPoint on_icon = styled.icon->geometry().center();
        if (c.hover != ui::CompanionCardHover::None) {
            // The point (4, 100) lies in the card's left margin of 6 pixels, so it is over the
            // card but over neither label.
            const QPoint at = c.hover == ui::CompanionCardHover::Card ? on_card : on_icon;
            // The pointer enters from outside at the same spot in both hover cases, and the move
            // then decides the state. The icon case therefore also covers passing from the card
            // onto the icon.
            QHoverEvent enter(QEvent::HoverEnter, on_card, card.mapToGlobal(on_card), QPointF(-1, -1));
            QApplication::sendEvent(&card, &enter);
            QHoverEvent move(QEvent::HoverMove, at, card.mapToGlobal(at), on_card);
            QApplication::sendEvent(&card, &move);
            // No real pointer is over the styled widgets. This attribute is what Qt's styles read
            // for a hover state, so setting it by hand makes the :hover rules apply. The icon has
            // to be marked separately from the card, since each is hovered on its own.
            styled.card->setAttribute(Qt::WA_UnderMouse);
            styled.icon->setAttribute(Qt::WA_UnderMouse, c.hover == ui::CompanionCardHover::CardAndIcon);
        }
        EXPECT_EQ(card.hover(), c.hover);

        // Copying cached strokes instead of painting them anew may round
        // an anti-aliased pixel of a rounded corner by one, no more: a
        // corner's two arcs meet in pixels they both paint.
        const QImage mine = painted(card);
        const QImage theirs = painted(*styled.card);
        const QRect frame = styled.icon->geometry();
        // True in the 8 by 8 square at each corner of the card or of the icon's frame, 8 being the
        // border radius. For the card the inner range is 8 to 101, so (7, 7) counts as a corner,
        // while (8, 0) is on the straight top edge and does not.
        const auto in_a_corner = [&](const QPoint &at) {
            for (const QRect &box : {QRect(0, 0, 110, 110), frame}) {
                const QRect inner = box.adjusted(8, 8, -8, -8);
                if (box.contains(at) && (at.x() < inner.left() || at.x() > inner.right()) &&
                    (at.y() < inner.top() || at.y() > inner.bottom()))
                    return true;
            }
            return false;
        };
        int most = 0;
        for (int y = 0; y < 110; ++y) {
            for (int x = 0; x < 110; ++x) {
                const QRgb a = mine.pixel(x, y);
                const QRgb b = theirs.pixel(x, y);
                if (a == b)
                    continue;
                // A differing pixel outside the corners fails whatever its size. Inside them only
                // the largest difference of any channel is kept, and it is held to 1 after the
                // loop; identical pictures leave it at 0.
                EXPECT_TRUE(in_a_corner({x, y})) << x << "," << y;
                most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                 std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        EXPECT_LE(most, 1);
    }
}

TEST_F(CompanionWindowTest, ALeftDoubleClickOpensTheEntryAndRevealShowsTheFirst)
{
    manual_folder(1, QStringLiteral("Docs"), {QStringLiteral("one.txt"), QStringLiteral("two.txt")}, 1);
    activate(1);
    auto window = open_window();
    show_cards(*window);
    DesktopFolderFence *fence = window->fences()[0];

    // The right button goes first, while the list of opened paths is still empty, so anything it
    // opened would be seen. The second card is used because its path differs from the one the
    // button reveals, which is the folder's first entry.
    double_click(fence->card_grid()->card_at(1), Qt::RightButton);
    EXPECT_TRUE(m_win->opened.isEmpty());
    double_click(fence->card_grid()->card_at(1), Qt::LeftButton);
    EXPECT_EQ(m_win->opened, QStringList{QStringLiteral("/data/two.txt")});

    fence->findChild<QPushButton *>()->click();
    EXPECT_EQ(m_win->revealed, QStringList{QStringLiteral("/data/one.txt")});
}

TEST_F(CompanionWindowTest, ChoosingAWorkspaceMakesItActiveAndShowsItsFolders)
{
    manual_folder(1, QStringLiteral("First"), {QStringLiteral("a.txt")}, 1);
    manual_folder(2, QStringLiteral("Second"), {QStringLiteral("b.txt")}, 2);
    activate(1);
    auto window = open_window();
    EXPECT_EQ(fence_titles(*window), QStringList{QStringLiteral("📁 First (1)")});

    // Changing the index from code stands in for the user's choice and starts another read, so the
    // window has to be waited for before anything is checked.
    window->ws_combo()->setCurrentIndex(1);
    ASSERT_TRUE(wait_loaded(*window));
    // The choice is stored in the database and not only held by the window. The list must also
    // still stand on the chosen row once the read is done.
    EXPECT_EQ(scalar(QStringLiteral("SELECT id FROM workspaces WHERE is_active = 1")).toLongLong(), 2);
    EXPECT_EQ(window->active_workspace().id, 2);
    EXPECT_EQ(window->ws_combo()->currentIndex(), 1);
    EXPECT_EQ(fence_titles(*window), QStringList{QStringLiteral("📁 Second (1)")});
}

TEST_F(CompanionWindowTest, AFailedReadKeepsWhatIsShown)
{
    manual_folder(1, QStringLiteral("First"), {QStringLiteral("a.txt")}, 1);
    activate(1);
    auto window = open_window();
    makeDatabaseUnreachable();

    window->ws_combo()->setCurrentIndex(1);
    // The read has to end even when it fails, or loading() would stay true. The active workspace
    // and its boxes then remain those of the last read that worked.
    ASSERT_TRUE(wait_loaded(*window));
    EXPECT_EQ(window->active_workspace().id, 1);
    EXPECT_EQ(fence_titles(*window), QStringList{QStringLiteral("📁 First (1)")});
}

TEST_F(CompanionWindowTest, EscHidesAndShowingAgainKeepsTheContentWithoutReading)
{
    manual_folder(1, QStringLiteral("Kept"), {QStringLiteral("a.txt")}, 1);
    activate(1);
    auto window = open_window();
    QSignalSpy closed(window.get(), &VirtualDesktopCompanionWindow::closed);
    show_cards(*window);
    window->activateWindow();
    // Esc is the window's shortcut, which only the active window takes
    // (tests/x11 presses it on a real X server with a window manager).
    ASSERT_TRUE(run_events_until([&] { return QApplication::activeWindow() == window.get(); }));
    const QPointer<DesktopFolderFence> fence = window->fences()[0];

    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(closed.count(), 1);

    // From here on a read could bring nothing back, so the box seen after showing the window again
    // has to come from what it kept.
    makeDatabaseUnreachable();
    window->show();
    EXPECT_FALSE(window->loading());
    EXPECT_EQ(window->fences().value(0), fence.data());
}

TEST_F(CompanionWindowTest, OnlyCardsOnScreenAreBuiltAndScrolledAwayOnesServeAgain)
{
    QStringList names;
    // Padded to three digits, as in file007.txt, so a name tells its index directly.
    for (int i = 0; i < 200; ++i)
        names << QStringLiteral("file%1.txt").arg(i, 3, 10, QLatin1Char('0'));
    manual_folder(1, QStringLiteral("Many"), names, 1);
    activate(1);
    auto window = open_window();
    show_cards(*window);
    ui::CompanionCardGrid *grid = window->fences()[0]->card_grid();
    const int built = grid->cards_built();
    EXPECT_GT(built, 0);
    // Building all cards at once would give 200. The bound of 60, which is 20 rows, leaves room
    // for different window heights. One icon lookup per built card shows that icons are not
    // fetched for cards out of sight.
    EXPECT_LT(built, 60);
    EXPECT_EQ(m_win->icon_lookups, built);
    EXPECT_EQ(grid->card_at(199), nullptr);

    QScrollBar *bar = window->findChild<QScrollArea *>()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // Moving the scroll bar does not place all cards at once; the window works on it while events
    // run, so card_at() is asked only after placing_cards() turns false.
    ASSERT_TRUE(run_events_until([&] { return !window->placing_cards(); }));
    ASSERT_NE(grid->card_at(199), nullptr);
    EXPECT_EQ(grid->card_at(199)->file().filename, QStringLiteral("file199.txt"));
    // Index 199 is row 66, column 1, so the card stands at (120, 7920). A reused card has to take
    // over both the new entry and the new place.
    EXPECT_EQ(grid->card_at(199)->geometry(), ui::companion_card_rect(199));
    EXPECT_EQ(grid->card_at(0), nullptr);
    // A partly seen row more or less at either end, no more.
    EXPECT_LE(grid->cards_built(), built + 3);
}

// The expected titles for folders numbered from 0. The count is fixed at (1), so this fits only
// folders made with a single entry each.
QStringList folder_titles(const QString &stem, int count)
{
    QStringList titles;
    for (int f = 0; f < count; ++f)
        titles << QStringLiteral("📁 %1 %2 (1)").arg(stem).arg(f);
    return titles;
}

TEST_F(CompanionWindowTest, ARowOfManyFoldersGrowsInTheirOrderAndIsLoadedOnceWhole)
{
    for (int f = 0; f < 40; ++f)
        manual_folder(1, QStringLiteral("Box %1").arg(f), {QStringLiteral("e%1.txt").arg(f)}, 1 + f);
    activate(1);
    const QStringList all = folder_titles(QStringLiteral("Box"), 40);

    // Built directly and not through open_window(), which the other tests use to get a window that
    // has finished loading. Here the growth of the row before that point is what is watched.
    VirtualDesktopCompanionWindow window(m_db, nullptr, m_win);
    window.show();
    QStringList at_loaded;
    int loaded = 0;
    QObject::connect(&window, &VirtualDesktopCompanionWindow::content_loaded, [&] {
        ++loaded;
        // The titles are copied at the moment of the signal. If it came before the last box, this
        // list would be shorter than the full one, even though the boxes turned up later.
        at_loaded = fence_titles(window);
    });
    // However many boxes a pass builds, the row only ever holds the first
    // folders, in their order.
    ASSERT_TRUE(run_events_until([&] {
        const QStringList shown = fence_titles(window);
        // Checked on each pass: with 7 boxes standing, they must be the first 7 of the 40. No
        // boxes yet compares as two empty lists and passes.
        EXPECT_EQ(shown, all.mid(0, shown.size()));
        // loading() must stay true until the signal has come and be false from then on, so the two
        // never disagree.
        EXPECT_EQ(window.loading(), loaded == 0);
        return loaded > 0;
    }));
    EXPECT_EQ(at_loaded, all);
    // Lets events run on after the first signal, so a second one or a doubled box would be
    // noticed.
    run_events_for(20);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(fence_titles(window), all);
}

TEST_F(CompanionWindowTest, ChoosingAWorkspaceWhileBoxesAreBuiltShowsOnlyItsFolders)
{
    for (int f = 0; f < 40; ++f)
        manual_folder(1, QStringLiteral("First %1").arg(f), {QStringLiteral("a%1.txt").arg(f)}, 1 + f);
    for (int f = 0; f < 3; ++f)
        manual_folder(2, QStringLiteral("Second %1").arg(f), {QStringLiteral("b%1.txt").arg(f)}, 101 + f);
    activate(1);

    VirtualDesktopCompanionWindow window(m_db, nullptr, m_win);
    window.show();
    // As soon as the first boxes stand, and perhaps before the last.
    ASSERT_TRUE(run_events_until([&] { return !window.fences().isEmpty(); }));
    window.ws_combo()->setCurrentIndex(1);
    // Both conditions are needed: the workspace alone says nothing about whether its boxes are
    // finished, and loading() alone says nothing about which workspace was loaded.
    ASSERT_TRUE(run_events_until([&] { return window.active_workspace().id == 2 && !window.loading(); }));
    // Any building still pending for the first workspace gets its chance to run here; a box of it
    // added late would show up among the three titles.
    run_events_for(20);
    EXPECT_EQ(fence_titles(window), folder_titles(QStringLiteral("Second"), 3));
}

TEST_F(CompanionWindowTest, AWindowDeletedWhileItReadsTakesNoLateResult)
{
    for (int f = 0; f < 20; ++f)
        smart_folder(1, QStringLiteral("Smart %1").arg(f), QStringLiteral("txt"));
    for (int i = 0; i < 300; ++i)
        addIndexed(i + 1, QStringLiteral("/data/%1.txt").arg(i), QStringLiteral("%1.txt").arg(i));
    activate(1);

    // Declared outside the inner scope, because the lambda holds it by reference and the window
    // must not outlive it.
    int results = 0;
    {
        VirtualDesktopCompanionWindow window(m_db, nullptr, m_win);
        QObject::connect(&window, &VirtualDesktopCompanionWindow::content_loaded, [&] { ++results; });
        // Shows that the read is still running when the scope ends; otherwise the window would be
        // deleted idle and the checks below would prove nothing.
        EXPECT_TRUE(window.loading());
    }
    // Gives events left behind by the read a chance to be delivered now that the window is gone.
    // An icon lookup after this would mean that cards were still built from them.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(results, 0);
    EXPECT_EQ(m_win->icon_lookups, 0);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune::test
