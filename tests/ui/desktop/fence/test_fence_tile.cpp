// A fence's tile: its size, caption, icon, tool tip and painted boxes, and
// its answers to the mouse: the drag of its entry, opening it and its menu.

#include "core/web/web_icons.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "support/doubles/paint_counter.h"
#include "support/event_wait.h"
#include "support/shots.h"
#include "support/test_env.h"
#include "ui/common.h"
#include "ui/desktop/dock/dock_menu_hand.h"
#include "ui/desktop/fence/fence.h"
#include "ui/desktop/fence/fence_tile.h"
#include "ui/desktop/fence/fence_caption.h"
#include "ui/styles/palette.h"
#include "ui/icons/web_tiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDrag>
#include <QEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTimer>
#include <QMenu>

#include <memory>
#include <ostream>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::desktop::FenceItemTile;

namespace {

// Opaque, with a different value in each channel, so a test can work out what a blend with the
// icon must give. At 45 % over the badge's 0x64 the red becomes 238 * 0.45 + 100 * 0.55 = 162.
const QColor kIconColour(0xEE, 0x44, 0x22);

// Solid file icons, and every reveal asked for.
class RevealRecorder final : public platform::WindowsIntegration
{
public:
    // Kept in the order asked and compared as a whole list, so a second reveal of the same path
    // would fail a test as well.
    QStringList reveals;
    QIcon get_icon_for_file(const QString &) override
    {
        // The whole pixmap is filled, with no clear border, so an icon pixel reads as exactly
        // kIconColour with alpha 255 until the tile fades it.
        QPixmap pixmap(40, 40);
        pixmap.fill(kIconColour);
        return QIcon(pixmap);
    }
    bool reveal_in_explorer(const QString &path) override
    {
        // The path is recorded and nothing is opened on the machine that runs the tests, hence the
        // false.
        reveals << path;
        return false;
    }
};

// The widget a tile sits in, counting the mouse events that reach it.
class CountingParent : public QWidget
{
public:
    // Qt hands a mouse event that a child ignores on to its parent. An unchanged count therefore
    // means the tile kept the event, a higher one that it let the event go.
    int presses = 0;
    int moves = 0;

protected:
    // The base handler is left out on purpose of the count: QWidget's own would ignore the event
    // and Qt would offer it to the next ancestor, while here it ends.
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    void mouseMoveEvent(QMouseEvent *) override { ++moves; }
};

// Gives each test its own directory, platform profile and parent widget. Tiles are made by tile()
// as children of that parent, so tests hold bare pointers and delete nothing themselves. Tests
// that probe pixels, send mouse events or open menus pass the tile through shown() first.
class FenceTile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No test reaches out for a favicon.
        core::set_favicon_fetching_enabled(false);
        // The expected menu texts, such as the one naming the File Manager, are those of this
        // profile, so it is fixed here and not taken from the machine the tests run on.
        m_profile = std::make_unique<platform::ScopedProfile>(platform::PlatformProfile::linux);
        m_dir = test::makeTempDir(QStringLiteral("fence-tile"));
        m_parent = std::make_unique<CountingParent>();
        m_parent->resize(300, 200);
    }
    void TearDown() override
    {
        // The parent goes first and takes its tiles with it, while the profile they were built
        // under is still in force and m_win, whose address they were given, still exists.
        m_parent.reset();
        m_profile.reset();
        // The pixmap cache and the active theme live outside the fixture. Without these two calls
        // a test would start with what an earlier one left: Pictures, for one, ends with the
        // mica_dark theme set.
        ui::clear_pixmap_cache();
        ui::styles::set_active_theme(std::nullopt);
        core::set_favicon_fetching_enabled(true);
    }

    // Writes a one-byte file and gives its path. Asking twice for the same name in one test gives
    // the same path, so tiles made that way share their target.
    QString existing(const QString &name)
    {
        const QString path = QDir(m_dir).filePath(name);
        test::writeFile(path, "x");
        return path;
    }
    // Builds the path and creates nothing. The file counts as missing just as long as the test has
    // not passed the same name to existing().
    QString gone(const QString &name) const { return QDir(m_dir).filePath(name); }

    // A tile of entry 42 in folder 3, inside the counting parent.
    FenceItemTile *tile(const QString &name, const QString &target, qint64 folder = 3, std::optional<qint64> id = 42,
                        const QString &extension = QStringLiteral(".txt"))
    {
        // Four fields are set and the rest of the record keeps its defaults. With the default
        // arguments a drag of the tile carries folder 3 and entry 42, which the payload test reads
        // back as "3:42".
        core::FileRecord record;
        record.id = id;
        record.filename = name;
        record.original_path = target;
        record.extension = extension;
        // The parent owns the tile from here on, so it lives until TearDown unless a test retires
        // it earlier.
        return new FenceItemTile(record, &m_win, m_parent.get(), folder);
    }

    FenceItemTile *shown(FenceItemTile *made)
    {
        // A child widget is visible only when its ancestors are shown too, so without showing the
        // parent the wait below would run out.
        m_parent->show();
        made->show();
        made->move(10, 10);
        EXPECT_TRUE(test::run_events_until([&] { return made->isVisible(); }));
        // Handles what showing and moving have posted, so that a test does not count or probe
        // leftovers of this set-up.
        QCoreApplication::processEvents();
        return made;
    }

    // Declared before m_parent and so destroyed after it: the tiles keep the address of this
    // object.
    RevealRecorder m_win;
    std::unique_ptr<platform::ScopedProfile> m_profile;
    QString m_dir;
    std::unique_ptr<CountingParent> m_parent;
};

// The tile drawn over black, children included, without its window
// background, so its boxes show as they blend.
QImage over_black(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    // Over opaque black a translucent colour reads as its channel times its alpha. A channel of
    // 246 at alpha 72 comes out as 246 * 72 / 255, about 69, so the tests can tell fill colours
    // from plain numbers.
    image.fill(Qt::black);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Reads a tip back as a user would see it. toPlainText gives no-break spaces as ordinary blanks,
// so a name with two blanks in a row compares equal to its tip although the rich text holds other
// characters.
QString plain_tip(const QString &rich)
{
    QTextDocument doc;
    doc.setHtml(rich);
    return doc.toPlainText();
}

// `button` is the one that caused the event and `held` the ones down at that time, so a move has
// NoButton as the first and a release has NoButton as the second. sendEvent delivers at once, and
// the outcome can be checked on the next line without running events.
void send_mouse(QWidget *to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// The drag a tile has just run: Qt lets go of it only once events run.
QDrag *last_drag(FenceItemTile *tile)
{
    // A QDrag is a child of its source, so it can be found under the tile, with the newest at the
    // end of the list. Call this straight after the move: running events in between would let Qt
    // delete the drag and the result would be null.
    const QList<QDrag *> drags = tile->findChildren<QDrag *>();
    return drags.isEmpty() ? nullptr : drags.constLast();
}

// ------------------------------------------------------------------ size and caption

TEST_F(FenceTile, IsAlways88WideAnd70To92HighWithTheCaptionOfTheRealFont)
{
    // One letter, a plain name, one that can wrap at blanks, 300 wide letters with no place to
    // break, and blanks at both ends. Together they reach a single line, two lines and a cut.
    const QString names[] = {QStringLiteral("a"), QStringLiteral("Notes.txt"),
                             QStringLiteral("Quarterly report for the board meeting.docx"), QString(300, u'W'),
                             QStringLiteral("  padded name  ")};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        FenceItemTile *made = tile(name, existing(QStringLiteral("f.txt")));
        EXPECT_EQ(made->width(), FenceItemTile::TILE_WIDTH);
        EXPECT_GE(made->height(), FenceItemTile::MIN_TILE_HEIGHT);
        EXPECT_LE(made->height(), FenceItemTile::MAX_TILE_HEIGHT);
        // The bare 88 holds the value of TILE_WIDTH in place, since the check above would follow
        // the constant if it changed. Equal minimum and maximum also keep a layout from stretching
        // the tile.
        EXPECT_EQ(made->minimumWidth(), 88);
        EXPECT_EQ(made->maximumWidth(), 88);

        const QFontMetrics fm(FenceItemTile::caption_font());
        EXPECT_EQ(FenceItemTile::caption_font().pixelSize(), 11);
        const QString caption = made->caption_text();
        // The caption gets 76 of the tile's 88 px and two lines at most. The lines are measured
        // again below, so the test does not rest on the formatter's word alone.
        EXPECT_EQ(caption, ui::format_desktop_label(name, fm, 76, 2));
        const QStringList lines = caption.split(QLatin1Char('\n'));
        EXPECT_LE(lines.size(), 2);
        for (const QString &line : lines)
            EXPECT_LE(fm.horizontalAdvance(line), 76) << line.toStdString();
        // The lines' box is as tall as the font makes them, below the icon.
        const QRect box = made->caption_rect();
        // The 2000 px square is far larger than a caption of two 76 px lines, so it neither wraps
        // nor limits the text and the result is the font's own height for it.
        EXPECT_EQ(box.height(), fm.boundingRect(QRect(0, 0, 2000, 2000), Qt::TextExpandTabs, caption).height());
        EXPECT_EQ(box.top(), 50);
        EXPECT_GE(box.left(), 4);
        EXPECT_LE(box.right(), 83);
        // 50 px above the caption and 8 below it, held between 70 and 92. A caption 14 px high
        // gives 72 and one of 28 gives 86; up to 12 px the lower limit decides, from 34 px the
        // upper one.
        const int expected_h = std::max(70, std::min(92, 50 + box.height() + 8));
        EXPECT_EQ(made->height(), expected_h);
    }
}

TEST_F(FenceTile, ALongNameTakesTwoLinesAndEndsInAnEllipsis)
{
    // The single blank is the one place to break between words, and 40 wide letters on either side
    // of it are far more than 76 px, so the second line has to be cut.
    FenceItemTile *made =
        tile(QString(40, u'M') + QStringLiteral(" ") + QString(40, u'N'), existing(QStringLiteral("f")));
    const QStringList lines = made->caption_text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    FenceItemTile *short_one = tile(QStringLiteral("a"), existing(QStringLiteral("g")));
    EXPECT_EQ(short_one->caption_text(), QStringLiteral("a"));
    EXPECT_LT(short_one->height(), made->height());
}

TEST_F(FenceTile, NamesAndPathsAreShownAsWritten)
{
    // Markup, an entity and a double blank, each of which would change if the text were read as
    // HTML. The last row has its double blank in the file name as well, so the path line of the
    // tip is tried too.
    const std::pair<QString, QString> rows[] = {{QStringLiteral("<b>x</b>"), QStringLiteral("x.txt")},
                                                {QStringLiteral("a &amp; b"), QStringLiteral("amp.txt")},
                                                {QStringLiteral("two  blanks"), QStringLiteral("two  blanks.txt")}};
    for (const auto &[name, file] : rows) {
        SCOPED_TRACE(name.toStdString());
        const QString target = existing(file);
        FenceItemTile *made = tile(name, target);
        // Painted as text, never read as markup; no child label of its own.
        EXPECT_EQ(made->caption_text(), name);
        EXPECT_TRUE(made->findChildren<QWidget *>().isEmpty());
        EXPECT_EQ(made->accessibleName(), name);
        EXPECT_EQ(plain_tip(made->toolTip()), name + QLatin1Char('\n') + target);
    }
    // The slash of the closing tag makes this a path into a directory that does not exist. That
    // does no harm as gone() creates nothing, and it puts markup into a path as well as into a
    // name.
    const QString lost = gone(QStringLiteral("<i>lost  here</i>"));
    EXPECT_EQ(plain_tip(tile(QStringLiteral("L"), lost)->toolTip()), QStringLiteral("⚠ Not found on disk:\n") + lost);
}

// The tip is Qt's own plain-text conversion of "name, line break, target",
// character for character, for names that hold what the conversion turns
// into markup: blanks of every kind, tabs at every column, runs of line
// breaks, the markup characters and characters outside the BMP.
TEST_F(FenceTile, TheTipIsQtsPlainTextConversionOfNameAndTarget)
{
    // In the conversion a tab fills up to the next multiple of eight columns. In "1234567\t8\t\t9"
    // the first tab comes after seven characters and gives one blank, the second starts at column
    // 9 and gives seven, the third gives eight. The empty name leaves a tip that begins with the
    // line break.
    const QString names[] = {QString(),
                             QStringLiteral("plain"),
                             QStringLiteral("a\tb"),
                             QStringLiteral("\tlead"),
                             QStringLiteral("1234567\t8\t\t9"),
                             QStringLiteral("two\nlines"),
                             QStringLiteral("gap\n\n\nbelow\n"),
                             QStringLiteral("\n\nfirst"),
                             QStringLiteral("<a href='x'>&amp;</a> > <"),
                             QStringLiteral("no\u00A0break\u2003em\u3000wide\r\vform\ffeed"),
                             QStringLiteral("emoji \U0001F600 and \u0301combining"),
                             QStringLiteral("   ")};
    // One file serves all the names, so the rows differ in nothing but the name.
    const QString target = existing(QStringLiteral("tip target.txt"));
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        FenceItemTile *made = tile(name, target);
        EXPECT_EQ(made->toolTip(), Qt::convertFromPlainText(name + QLatin1Char('\n') + target, Qt::WhiteSpacePre));
    }
    // The tip of a missing file leaves the name out, so the path is converted behind another first
    // line. The tab in it shows that this branch goes through the same conversion.
    const QString lost = gone(QStringLiteral("lost\there.txt"));
    EXPECT_EQ(tile(QStringLiteral("L"), lost)->toolTip(),
              Qt::convertFromPlainText(QStringLiteral("⚠ Not found on disk:\n") + lost, Qt::WhiteSpacePre));
}

// A kept caption draws what drawText draws, to the bit: one and two lines,
// cut with an ellipsis, right-to-left and mixed scripts, blanks, tabs and
// carriage returns, marks and characters outside the BMP; in the box a
// tile gives it, in a box too narrow (drawText clips to it) and in a tall
// one, at several places, on both 32-bit surfaces, and again from what it
// kept.
TEST(KeptCaptions, DrawWhatDrawTextDrawsToTheBit)
{
    const QFont font = FenceItemTile::caption_font();
    const QFontMetrics metrics(font);
    const QStringList names{QStringLiteral("Notes.txt"),
                            QStringLiteral("Quarterly report for the board meeting.docx"),
                            QString(40, u'M') + QStringLiteral(" ") + QString(40, u'N'),
                            QStringLiteral("Averyveryverylongnamewithoutanyspaces.md"),
                            QStringLiteral("  padded name  "),
                            QStringLiteral("\u05D3\u05D5\u05D7 \u05E9\u05E0\u05EA\u05D9.pdf"),
                            QStringLiteral("\u062A\u0642\u0631\u064A\u0631 mixed \u0627\u0644\u0639\u0627\u0645.txt"),
                            QStringLiteral("\u65E5\u672C\u8A9E\u306E\u30D5\u30A1\u30A4\u30EB\u540D.txt"),
                            QStringLiteral("emoji \U0001F600 cafe\u0301.png"),
                            QStringLiteral("<b>not bold</b> & more"),
                            QStringLiteral("x")};
    // The names go through the tile's own formatter, so the drawing gets the line breaks and
    // ellipses a tile would give it.
    QStringList texts;
    for (const QString &name : names)
        texts << ui::format_desktop_label(name, metrics, 76, 2);
    // These are added unformatted, so that the drawing meets a tab, a carriage return, an empty
    // line and blanks around a line break whatever the formatter would make of them.
    texts << QStringLiteral("tab\there") << QStringLiteral("cr\rhere\nsecond line") << QStringLiteral("a\n\nb")
          << QStringLiteral("trailing  \n  leading");
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (const QString &text : texts) {
            SCOPED_TRACE(text.toStdString());
            const QSize size = metrics.boundingRect(0, 0, 2000, 2000, Qt::TextExpandTabs, text).size();
            const Qt::LayoutDirection direction = text.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
            // drawText takes the direction as a flag and the kept caption as an argument. Both
            // come from the same isRightToLeft call; if they differed, mixed names would be
            // ordered differently and the pictures could not match.
            const int forced = text.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
            // The exact size, half the width, and one larger by odd amounts. With 9 px to spare,
            // centring comes to 4.5 px on each side, so the kept caption must round as drawText
            // does. The max keeps the narrow box from becoming empty.
            const QSize boxes[] = {size, QSize(std::max(1, size.width() / 2), size.height()),
                                   QSize(size.width() + 9, size.height() + 7)};
            // One object serves all the boxes and places of a text, so anything it kept for one
            // box and wrongly used for the next shows up as a difference.
            ui::desktop::KeptCaption kept;
            for (const QSize &box_size : boxes) {
                for (const QPoint &at : {QPoint(6, 50), QPoint(37, 121), QPoint(0, 0)}) {
                    const QRect box(at, box_size);
                    QImage with_draw_text(220, 180, format);
                    with_draw_text.fill(QColor(30, 41, 59));
                    // Copied before the text is drawn. QImage shares its data until one side is
                    // changed, so painting on the other image leaves this one as the bare
                    // backdrop.
                    QImage with_kept = with_draw_text;
                    {
                        // The inner block ends the painter before the image is compared.
                        QPainter painter(&with_draw_text);
                        painter.setFont(font);
                        painter.setPen(QColor(0xF8, 0xFA, 0xFC));
                        painter.drawText(box, Qt::AlignCenter | Qt::TextExpandTabs | forced, text);
                    }
                    // The first round may have to lay the text out, the second can draw from what
                    // was kept. Each paints on a fresh copy of the backdrop, since drawing twice
                    // on one image would thicken the blended edges of the letters.
                    for (int round = 0; round < 2; ++round) {
                        QImage painted = with_kept;
                        QPainter painter(&painted);
                        painter.setFont(font);
                        painter.setPen(QColor(0xF8, 0xFA, 0xFC));
                        kept.draw(painter, box, text, direction);
                        painter.end();
                        EXPECT_EQ(painted, with_draw_text)
                            << "box " << box_size.width() << "x" << box_size.height() << " at " << at.x() << ","
                            << at.y() << " round " << round;
                    }
                }
            }
        }
    }
}

TEST_F(FenceTile, RecordsWithoutIdsGiveZeros)
{
    core::FileRecord record;
    record.filename = QStringLiteral("n");
    record.original_path = existing(QStringLiteral("n"));
    // Built without a folder or a parent, so the constructor's defaults are what is tested. It
    // stands on the stack because nothing else would own it.
    FenceItemTile made(record, &m_win);
    EXPECT_EQ(made.file_id(), 0);
    EXPECT_EQ(made.folder_id(), 0);
    EXPECT_FALSE(made.press_pos().has_value());
}

// ------------------------------------------------------------------ missing and web

TEST_F(FenceTile, AMissingFileIsDimmedBadgedAndSaysSoInItsTip)
{
    const QString path = gone(QStringLiteral("lost.txt"));
    FenceItemTile *missing = shown(tile(QStringLiteral("Lost"), path));
    FenceItemTile *present = shown(tile(QStringLiteral("Here"), existing(QStringLiteral("here.txt"))));
    ASSERT_TRUE(missing->is_missing());
    ASSERT_FALSE(present->is_missing());

    // The centre of the 40 px icon is probed, away from any edge. Fading to 45 % turns alpha 255
    // into 114.75, rounded to 115, and the tolerance of 2 allows for rounding in the blend.
    const QImage dim = missing->icon_pixmap().toImage();
    const QImage full = present->icon_pixmap().toImage();
    EXPECT_NEAR(qAlpha(dim.pixel(20, 20)), qRound(255 * 0.45), 2);
    EXPECT_EQ(qAlpha(full.pixel(20, 20)), 255);

    // Inside the badge circle right of the icon, beside its "!": the
    // badge's slate grey on the missing tile, nothing on the other. Where
    // the circle overlaps the icon, the faded icon lies over it.
    for (FenceItemTile *unhover : {missing, present}) {
        // The real pointer may happen to rest over the tiles, and a hover box would then tint the
        // pixels read below. Sending a leave puts both into the same state.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(unhover, &leave);
    }
    const QImage with_badge = over_black(missing);
    const QImage without = over_black(present);
    for (const QPoint at : {QPoint(67, 12), QPoint(66, 17), QPoint(65, 9)}) {
        EXPECT_EQ(QColor(with_badge.pixel(at)), QColor(0x64, 0x74, 0x8B)) << at.x() << "," << at.y();
        EXPECT_EQ(QColor(without.pixel(at)), QColor(Qt::black)) << at.x() << "," << at.y();
    }
    // This pixel lies where the icon covers the badge. Red is 238 * 0.45 + 100 * 0.55 = 162 and
    // blue 34 * 0.45 + 139 * 0.55 = 92. With the badge on top the plain slate grey would show
    // instead, and the check would fail.
    const QColor under_icon(with_badge.pixel(59, 13));
    EXPECT_NEAR(under_icon.red(), qRound(0xEE * 0.45 + 0x64 * 0.55), 3);
    EXPECT_NEAR(under_icon.blue(), qRound(0x22 * 0.45 + 0x8B * 0.55), 3);
    EXPECT_EQ(QColor(without.pixel(59, 13)), kIconColour);
    // Outside the 15 px circle nothing of the badge is drawn.
    EXPECT_EQ(QColor(with_badge.pixel(73, 13)), QColor(Qt::black));
    EXPECT_EQ(QColor(with_badge.pixel(64, 23)), QColor(Qt::black));

    EXPECT_EQ(plain_tip(missing->toolTip()), QStringLiteral("⚠ Not found on disk:\n") + path);
    EXPECT_FALSE(plain_tip(missing->toolTip()).contains(QStringLiteral("Lost")));
    EXPECT_EQ(plain_tip(present->toolTip()), QStringLiteral("Here\n") + present->target_path());
}

TEST_F(FenceTile, AWebLinkIsNeverMissingAndShowsTheGlobeUntilItsFaviconIsCached)
{
    // The favicon cache goes by domain, so this test has a domain that the other tests here do not
    // use. With fetching switched off, the globe stays until the test itself writes the cache
    // file.
    const QString url = QStringLiteral("https://tile-globe.example/page");
    FenceItemTile *web = tile(QStringLiteral("Site"), url);
    EXPECT_TRUE(web->is_web());
    EXPECT_FALSE(web->is_missing());
    EXPECT_EQ(web->web_domain(), QStringLiteral("tile-globe.example"));
    EXPECT_EQ(plain_tip(web->toolTip()), QStringLiteral("Site\n") + url);
    EXPECT_EQ(web->icon_pixmap().toImage(), ui::create_fallback_web_pixmap(40).toImage());

    // Once a favicon is cached, asking again shows its tile.
    QImage favicon(16, 16, QImage::Format_ARGB32);
    favicon.fill(Qt::red);
    favicon.setText(QStringLiteral("Comment"), QString(200, u'x'));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    favicon.save(&buffer, "PNG");
    ASSERT_TRUE(test::writeFile(core::_favicon_cache_path(QStringLiteral("tile-globe.example")), bytes));
    // The icon is asked for anew after the file is written. The order matters: before that, the
    // cache has nothing for this domain and the answer would be the globe again.
    web->refresh_icon();
    const std::optional<QPixmap> expected = ui::get_web_icon_pixmap(url, 40);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(web->icon_pixmap().toImage(), expected->toImage());
    // Without this line the test would also pass if both calls above still gave the globe.
    EXPECT_NE(web->icon_pixmap().toImage(), ui::create_fallback_web_pixmap(40).toImage());
}

// ------------------------------------------------------------------ boxes

TEST_F(FenceTile, TheDropSlotColoursWinOverTheHover)
{
    FenceItemTile *made = shown(tile(QStringLiteral("Box"), existing(QStringLiteral("b.txt"))));
    // Half the height lies between 35 and 46 for tiles of 70 to 92 px, so the probe stays above
    // the caption, which starts at 50. At x = 5 it is also left of the icon, where nothing but the
    // box is painted.
    const int y = made->height() / 2;
    const QImage rest = over_black(made);
    EXPECT_EQ(QColor(rest.pixel(5, y)), QColor(Qt::black));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), made->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(made, &enter);
    ASSERT_TRUE(made->is_hovered());
    const QImage hovered = over_black(made);
    const QColor hover_fill(hovered.pixel(5, y));
    // A grey of 28 over black is what white at alpha 28 leaves.
    EXPECT_NEAR(hover_fill.red(), 28, 2);
    EXPECT_NEAR(hover_fill.blue(), 28, 2);
    const QColor hover_edge(hovered.pixel(1, y));
    // The ratio of red to blue is compared and not the values, because it stays about the same
    // however strongly the line covers the black pixel. A neutral edge lies near 1, the blue edge
    // of the drop slot far lower.
    EXPECT_GT(hover_edge.redF() / hover_edge.blueF(), 0.5);

    // Set while the tile is still hovered, so the two states compete and the colours below show
    // which one is painted.
    made->set_reorder_hovered(true);
    const QImage slot = over_black(made);
    const QColor slot_fill(slot.pixel(5, y));
    // The fill is (59, 130, 246) at alpha 72. Over black, in whole numbers, that gives 16, 36 and
    // 69, and the tolerance of 2 covers the rounding.
    EXPECT_NEAR(slot_fill.red(), 59 * 72 / 255, 2);
    EXPECT_NEAR(slot_fill.green(), 130 * 72 / 255, 2);
    EXPECT_NEAR(slot_fill.blue(), 246 * 72 / 255, 2);
    const QColor slot_edge(slot.pixel(1, y));
    EXPECT_LT(slot_edge.redF() / slot_edge.blueF(), 0.45);

    // Leaving keeps the drop slot's box.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(made, &leave);
    EXPECT_FALSE(made->is_hovered());
    EXPECT_EQ(QColor(over_black(made).pixel(5, y)), slot_fill);
}

TEST_F(FenceTile, MarkingTheDropSlotAgainRepaintsNothing)
{
    FenceItemTile *made = shown(tile(QStringLiteral("Paint"), existing(QStringLiteral("p.txt"))));
    test::PaintCounter counter;
    made->installEventFilter(&counter);
    // Lets the paints that come from showing the tile run out before the count is set to zero; one
    // arriving late would look like a repaint caused by the call under test.
    test::run_events_for(50);

    counter.paints = 0;
    made->set_reorder_hovered(false);
    // A repaint that does not come cannot be waited for, so events run for a fixed time and the
    // count is read afterwards.
    test::run_events_for(50);
    EXPECT_EQ(counter.paints, 0) << "clearing an unmarked tile";

    made->set_reorder_hovered(true);
    ASSERT_TRUE(test::run_events_until([&] { return counter.paints > 0; }));
    test::run_events_for(50);
    // One change may bring more than one paint, so the count is noted after things settle and
    // compared with itself later, not with 1.
    const int after_first = counter.paints;
    made->set_reorder_hovered(true);
    test::run_events_for(50);
    EXPECT_EQ(counter.paints, after_first) << "marking a marked tile";
    EXPECT_TRUE(made->reorder_hovered());
}

TEST_F(FenceTile, TheHoverBoxStaysBetween40AndTheTileBottom)
{
    for (const QString &name : {QStringLiteral("a"), QString(200, u'W')}) {
        SCOPED_TRACE(name.size());
        FenceItemTile *made = shown(tile(name, existing(QStringLiteral("h.txt"))));
        const QRectF box = made->hover_box_rect();
        EXPECT_EQ(box.topLeft(), QPointF(1.0, 1.0));
        EXPECT_EQ(box.width(), 86.0);
        EXPECT_GE(box.height(), 40.0);
        EXPECT_LE(box.bottom(), made->height() - 1.0);
        // The box ends 6 px below the caption but leaves 2 px of the tile's height. A caption 14
        // px high has its bottom at 63, which gives 69 against 72 - 2 = 70, so 69 holds. With one
        // 40 px high it would be 95 against 90, and the tile would decide.
        EXPECT_EQ(box.height(),
                  std::max(40.0, double(std::min(made->height() - 2, made->caption_rect().bottom() + 6))));
    }
    // A blank name: the box still reaches below the icon, inside the tile.
    FenceItemTile *blank = tile(QString(), existing(QStringLiteral("u.txt")));
    EXPECT_GE(blank->hover_box_rect().height(), 40.0);
    EXPECT_LE(blank->hover_box_rect().bottom(), blank->height() - 1.0);
}

// ------------------------------------------------------------------ press and move

struct MoveRow
{
    const char *name;
    // How far the pointer moves from the press, by axis and with its sign; `drags` says whether
    // that is enough to start a drag.
    QPoint travel;
    bool drags;
};

// GoogleTest finds this function by its argument type and prints the row's name in messages;
// without it a failure would show the bytes of the struct.
void PrintTo(const MoveRow &row, std::ostream *os)
{
    *os << row.name;
}

// Joins the fixture with the parameter, so each row runs with its own tile, directory and parent
// counts.
class TileDragThreshold : public FenceTile, public ::testing::WithParamInterface<MoveRow>
{
};

TEST_P(TileDragThreshold, StartsADragFromManhattan8AndKeepsSmallerMovesFromTheFence)
{
    FenceItemTile *made = shown(tile(QStringLiteral("Drag"), existing(QStringLiteral("d.txt"))));
    const QPoint press(30, 30);
    send_mouse(made, QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(made->press_pos(), press);
    // The tile keeps a left press for itself; were it passed on, the fence could begin a move of
    // its own from the same press.
    EXPECT_EQ(m_parent->presses, 0);

    send_mouse(made, QEvent::MouseMove, press + GetParam().travel, Qt::NoButton, Qt::LeftButton);
    // Holds for rows on both sides of the threshold: while a press is stored, even a move too
    // short for a drag stays with the tile.
    EXPECT_EQ(m_parent->moves, 0);
    QDrag *drag = last_drag(made);
    if (GetParam().drags) {
        ASSERT_NE(drag, nullptr);
        // A QDrag learns its supported actions from exec, so MoveAction shows that the drag was
        // run and not merely created.
        EXPECT_EQ(drag->supportedActions(), Qt::MoveAction) << "the drag ran";
        EXPECT_FALSE(made->press_pos().has_value());
    } else {
        EXPECT_EQ(drag, nullptr);
        EXPECT_EQ(made->press_pos(), press);
    }
}

// The distance is the sum of both axes without their signs: 4 + 3 = 7 stays, 5 + 3 = 8 drags,
// although the straight line of the latter is under 6 px. The rows with negative travel fail if
// the signs are not dropped.
INSTANTIATE_TEST_SUITE_P(
    Rows, TileDragThreshold,
    ::testing::Values(MoveRow{"four_three", QPoint(4, 3), false}, MoveRow{"seven_left", QPoint(-7, 0), false},
                      MoveRow{"five_three", QPoint(5, 3), true}, MoveRow{"eight_right", QPoint(8, 0), true},
                      MoveRow{"eight_up", QPoint(0, -8), true}, MoveRow{"four_four_back", QPoint(-4, -4), true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(FenceTile, WithoutAStoredLeftPressMovesGoToTheParent)
{
    FenceItemTile *made = shown(tile(QStringLiteral("Idle"), existing(QStringLiteral("i.txt"))));
    // The left button is reported as held but no press reached the tile. The held button alone
    // must not start a drag; the stored press decides.
    send_mouse(made, QEvent::MouseMove, QPoint(40, 40), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(m_parent->moves, 1);
    EXPECT_EQ(last_drag(made), nullptr);

    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        send_mouse(made, QEvent::MouseButtonPress, QPoint(10, 10), button, button);
        EXPECT_FALSE(made->press_pos().has_value());
    }
    // One for the right and one for the middle button: the tile stores neither and lets both go on
    // to its parent.
    EXPECT_EQ(m_parent->presses, 2);
    // A right-held move far away after a right press drags nothing.
    send_mouse(made, QEvent::MouseMove, QPoint(60, 60), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(last_drag(made), nullptr);
    EXPECT_EQ(m_parent->moves, 2);
}

TEST_F(FenceTile, AReleaseOfAnyButtonDisarms)
{
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        // A new tile for each button, so no state is carried from one round to the next.
        FenceItemTile *made = shown(tile(QStringLiteral("Rel"), existing(QStringLiteral("r.txt"))));
        send_mouse(made, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
        ASSERT_TRUE(made->press_pos().has_value());
        send_mouse(made, QEvent::MouseButtonRelease, QPoint(20, 20), button, Qt::NoButton);
        EXPECT_FALSE(made->press_pos().has_value()) << button;
        // The move is 80 px in all, ten times the threshold, so a press that had survived the
        // release would start a drag here.
        send_mouse(made, QEvent::MouseMove, QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
        EXPECT_EQ(last_drag(made), nullptr) << button;
    }
}

TEST_F(FenceTile, ALeftDoubleClickOpensAndDisarmsOthersDoNothing)
{
    const QString target = existing(QStringLiteral("open.txt"));
    FenceItemTile *made = shown(tile(QStringLiteral("Open"), target));
    QSignalSpy opened(made, &FenceItemTile::double_clicked);
    send_mouse(made, QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(opened.count(), 0);

    send_mouse(made, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    // No release is sent between the press and the double click. The stored press is therefore
    // still there, and it has to be the double click that clears it.
    send_mouse(made, QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), target);
    EXPECT_FALSE(made->press_pos().has_value());
    // The button is still down after the double click: moving drags nothing.
    send_mouse(made, QEvent::MouseMove, QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(last_drag(made), nullptr);
}

// ------------------------------------------------------------------ the drag

TEST_F(FenceTile, TheDragCarriesOnlyTheEntryIdentityAndAFadedPictureCentredOnThePointer)
{
    FenceItemTile *made = shown(tile(QStringLiteral("Payload"), existing(QStringLiteral("pay.txt"))));
    send_mouse(made, QEvent::MouseButtonPress, QPoint(30, 30), Qt::LeftButton, Qt::LeftButton);
    // Ten px to the right, past the threshold of 8, so this single move runs the whole drag.
    send_mouse(made, QEvent::MouseMove, QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    QDrag *drag = last_drag(made);
    ASSERT_NE(drag, nullptr);
    ASSERT_NE(drag->mimeData(), nullptr);
    // The list must hold this one format and no other, so a target that looks for text or file
    // addresses finds nothing to take.
    EXPECT_EQ(drag->mimeData()->formats(), QStringList{QString::fromLatin1(ui::desktop::FENCE_TILE_MIME)});
    // The folder comes first, then the entry. The parser below gives them back in the same order.
    EXPECT_EQ(drag->mimeData()->data(QString::fromLatin1(ui::desktop::FENCE_TILE_MIME)), QByteArray("3:42"));
    EXPECT_EQ(ui::desktop::parse_fence_tile_mime(drag->mimeData()), std::make_pair(qint64(3), qint64(42)));
    EXPECT_EQ(drag->supportedActions(), Qt::MoveAction);
    EXPECT_EQ(drag->source(), made);

    const QPixmap grab = made->grab();
    EXPECT_EQ(drag->pixmap().size(), grab.size());
    // The pixmap counts device pixels and the hot spot logical ones. For a tile 88 px wide the
    // pointer sits at x = 44 whatever the scale of the screen.
    const QSize logical = grab.deviceIndependentSize().toSize();
    EXPECT_EQ(drag->hotSpot(), QPoint(logical.width() / 2, logical.height() / 2));
    EXPECT_EQ(drag->pixmap().devicePixelRatio(), grab.devicePixelRatio());
    // The icon's opaque pixels come through at 78 %.
    const QImage picture = drag->pixmap().toImage();
    const qreal dpr = picture.devicePixelRatio();
    // 255 * 0.78 is 198.9, so an alpha near 199 is expected. The point is multiplied by the pixel
    // ratio because toImage gives device pixels.
    EXPECT_NEAR(qAlpha(picture.pixel(QPoint(44, 20) * dpr)), qRound(255 * 0.78), 2);
    EXPECT_LE(qAlpha(picture.pixel(QPoint(2, made->height() - 3) * dpr)), qRound(255 * 0.78));
}

TEST_F(FenceTile, ATileWithoutAFolderStillDragsAPayloadNoReaderTakes)
{
    // Folder 0 is what a tile made without a folder has. The drag itself still starts; the refusal
    // lies with the parser, which gives nothing for "0:7".
    FenceItemTile *made = shown(tile(QStringLiteral("Zero"), existing(QStringLiteral("z.txt")), 0, 7));
    send_mouse(made, QEvent::MouseButtonPress, QPoint(30, 30), Qt::LeftButton, Qt::LeftButton);
    send_mouse(made, QEvent::MouseMove, QPoint(30, 40), Qt::NoButton, Qt::LeftButton);
    QDrag *drag = last_drag(made);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->mimeData()->data(QString::fromLatin1(ui::desktop::FENCE_TILE_MIME)), QByteArray("0:7"));
    EXPECT_EQ(ui::desktop::parse_fence_tile_mime(drag->mimeData()), std::nullopt);
}

TEST_F(FenceTile, OnePressStartsOneDrag)
{
    FenceItemTile *made = shown(tile(QStringLiteral("Once"), existing(QStringLiteral("o.txt"))));
    send_mouse(made, QEvent::MouseButtonPress, QPoint(30, 30), Qt::LeftButton, Qt::LeftButton);
    send_mouse(made, QEvent::MouseMove, QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    // The first move used up the stored press, so this one, though farther away, finds nothing to
    // start a drag from.
    send_mouse(made, QEvent::MouseMove, QPoint(60, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(made->findChildren<QDrag *>().size(), 1);
    EXPECT_EQ(m_parent->moves, 1) << "the move after the drag goes on to the parent";
}

// ------------------------------------------------------------------ the menu

enum class Target { missing_file, present_file, web, store_app, shell };

struct MenuRow
{
    const char *name;
    Target target;
    // The entries from top to bottom. The lists are compared whole, so one that is added, missing
    // or moved fails the row.
    QStringList texts;
};

void PrintTo(const MenuRow &row, std::ostream *os)
{
    *os << row.name;
}

// Runs one test per kind of target, since the kind decides which entries the menu offers.
class TileMenu : public FenceTile, public ::testing::WithParamInterface<MenuRow>
{
protected:
    QString target_of(Target target)
    {
        switch (target) {
        case Target::missing_file:
            // Of the five targets this is the one given as a file path with no file behind it, and
            // the one whose row expects the relink entry.
            return gone(QStringLiteral("lost.txt"));
        case Target::present_file:
            return existing(QStringLiteral("here.txt"));
        case Target::web:
            return QStringLiteral("https://menu-site.example/a");
        case Target::store_app:
            return QStringLiteral("shell:AppsFolder\\Microsoft.WindowsCalculator_8wekyb3d8bbwe!App");
        case Target::shell:
            return QStringLiteral("shell:RecycleBinFolder");
        }
        // Each enumerator returns above; this line keeps the function from ending without a value.
        return {};
    }
};

// Compared with the menu character by character, symbols included, and also used to choose the
// entry to pick. A changed label has to be changed here too.
const QString kOpen = QStringLiteral("⚡ Open / Launch");
// The Linux desktop says "File Manager" where the Mac says "Finder".
const QString kReveal = QStringLiteral("🔍 Reveal in File Manager");
const QString kCopyPath = QStringLiteral("📋 Copy Original Path");
const QString kBrowser = QStringLiteral("🌐 Open in Browser");
const QString kCopyUrl = QStringLiteral("📋 Copy URL");
const QString kRename = QStringLiteral("✏️ Rename Website Shortcut");
const QString kRelink = QStringLiteral("📂 Locate / Relink...");
const QString kMoveOut = QStringLiteral("↗️ Move Out to Desktop");
const QString kRemove = QStringLiteral("❌ Remove from this Fence");
// Stands for a separator in the expected lists, so its place between the entries is checked as
// well.
const QString kSep = QStringLiteral("---");

TEST_P(TileMenu, OffersTheEntriesOfItsTargetInOrder)
{
    FenceItemTile *made = shown(tile(QStringLiteral("Entry"), target_of(GetParam().target)));
    // Made before the menu opens, because the hand has to be in place by then: its findings are
    // read as soon as the call below returns.
    test::MenuHand hand;
    const QPoint at(12, 14);
    made->_show_context_menu(at);
    ASSERT_TRUE(hand.shown) << "no menu";
    QStringList texts = hand.texts;
    // The store target may count as missing here or not; its relink entry
    // is not what this row is about.
    if (GetParam().target == Target::store_app)
        texts.removeAll(kRelink);
    EXPECT_EQ(texts, GetParam().texts);
    // The menu is asked for at a point within the tile but placed on the screen, so the position
    // must have been mapped from one to the other.
    EXPECT_EQ(hand.shown_at, made->mapToGlobal(at));
}

// A missing file gets the relink entry in addition, a web link has its own three entries in place
// of open, reveal and copy path, and the store and shell targets go without the reveal.
INSTANTIATE_TEST_SUITE_P(
    Rows, TileMenu,
    ::testing::Values(
        MenuRow{"missing_file", Target::missing_file, {kOpen, kReveal, kCopyPath, kRelink, kMoveOut, kSep, kRemove}},
        MenuRow{"present_file", Target::present_file, {kOpen, kReveal, kCopyPath, kMoveOut, kSep, kRemove}},
        MenuRow{"web", Target::web, {kBrowser, kCopyUrl, kRename, kMoveOut, kSep, kRemove}},
        MenuRow{"store_app", Target::store_app, {kOpen, kCopyPath, kMoveOut, kSep, kRemove}},
        MenuRow{"shell", Target::shell, {kOpen, kCopyPath, kMoveOut, kSep, kRemove}}),
    [](const auto &info) { return std::string(info.param.name); });

class TileMenuPick : public FenceTile
{
protected:
    // Shows the menu of `made`, picks `entry` and says whether the tile
    // still stood afterwards.
    bool pick(FenceItemTile *made, const QString &entry)
    {
        test::MenuHand hand(entry);
        // Becomes null by itself when the tile is destroyed. The picked entry may lead to that, so
        // after the menu returns `made` is not touched and this pointer is asked instead.
        QPointer<FenceItemTile> alive(made);
        made->_show_context_menu(QPoint(5, 5));
        EXPECT_TRUE(hand.picked) << entry.toStdString();
        return !alive.isNull();
    }
};

TEST_F(TileMenuPick, EachEntryEmitsWhatItSays)
{
    // A missing file offers the relink entry besides those of a present one, so a single tile can
    // serve for all the file entries.
    const QString lost = gone(QStringLiteral("lost.doc"));
    FenceItemTile *made = shown(tile(QStringLiteral("Lost doc"), lost, 3, 42, QStringLiteral(".doc")));
    QSignalSpy opened(made, &FenceItemTile::double_clicked);
    QSignalSpy relink(made, &FenceItemTile::relink_requested);
    QSignalSpy move_out(made, &FenceItemTile::move_out_requested);
    QSignalSpy removed(made, &FenceItemTile::remove_requested);
    QSignalSpy renamed(made, &FenceItemTile::rename_requested);

    pick(made, kOpen);
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0), QVariantList{lost});
    // Sent to the same tile and counted by the same spy, so the two ways of opening can be
    // compared argument by argument.
    send_mouse(made, QEvent::MouseButtonDblClick, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(opened.count(), 2);
    EXPECT_EQ(opened.at(1), opened.at(0)) << "menu and double click open alike";

    pick(made, kRelink);
    ASSERT_EQ(relink.count(), 1);
    EXPECT_EQ(relink.at(0), (QVariantList{lost, QStringLiteral(".doc")}));

    pick(made, kMoveOut);
    ASSERT_EQ(move_out.count(), 1);
    // Id, name, target and extension, in this order. Whoever handles the signal depends on it, and
    // a swap of the three strings would still compile.
    EXPECT_EQ(move_out.at(0), (QVariantList{qint64(42), QStringLiteral("Lost doc"), lost, QStringLiteral(".doc")}));

    pick(made, kReveal);
    // The reveal goes straight to the platform object the tile was given and not through a signal,
    // which is why the recorder is asked here.
    EXPECT_EQ(m_win.reveals, QStringList{lost});

    pick(made, kRemove);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0), QVariantList{qint64(42)});
    EXPECT_EQ(renamed.count(), 0);
}

TEST_F(TileMenuPick, TheWebEntriesRenameAndOpenTheAddress)
{
    const QString url = QStringLiteral("https://menu-site.example/a");
    // The entry has id 9 and not the usual 42, so the rename signal below must carry this record's
    // own id.
    FenceItemTile *made = shown(tile(QStringLiteral("Site"), url, 3, 9, QStringLiteral("url")));
    QSignalSpy opened(made, &FenceItemTile::double_clicked);
    QSignalSpy renamed(made, &FenceItemTile::rename_requested);
    pick(made, kBrowser);
    // A web link opens through the same signal as a file; the menu differs in its wording alone.
    EXPECT_EQ(opened.count(), 1);
    pick(made, kRename);
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.at(0), (QVariantList{qint64(9), QStringLiteral("Site")}));
}

TEST_F(TileMenuPick, TheCopyEntriesPutExactlyTheTargetOnTheClipboard)
{
    const QString path = existing(QStringLiteral("copy me.txt"));
    const QString url = QStringLiteral("https://menu-site.example/with?query=1");
    const std::pair<QString, QString> rows[] = {{path, kCopyPath}, {url, kCopyUrl}};
    for (const auto &[target, entry] : rows) {
        // Reset for each row. Otherwise an entry that copies nothing could pass on what was
        // already on the clipboard.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        FenceItemTile *made = shown(tile(QStringLiteral("Copy"), target));
        pick(made, entry);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), target);
    }
}

TEST_F(TileMenuPick, AnEntryThatRetiresTheTileEndsTheMenuSafely)
{
    FenceItemTile *made = shown(tile(QStringLiteral("Retire"), existing(QStringLiteral("ret.txt"))));
    // As the fence's reload does: the old tile goes once events run.
    QObject::connect(made, &FenceItemTile::remove_requested, made, [made] { made->deleteLater(); });
    // Watches the tile from outside pick(), whose result is of no use here: the deletion is only
    // posted, and the tile may well still stand when the menu returns.
    QPointer<FenceItemTile> alive(made);
    pick(made, kRemove);
    ASSERT_TRUE(test::run_events_until([&] { return alive.isNull(); }));
    // Nothing of the menu is left behind.
    EXPECT_TRUE(m_parent->findChildren<QMenu *>().isEmpty());
}

TEST_F(TileMenuPick, TheMenuGoesOnceClosed)
{
    FenceItemTile *made = shown(tile(QStringLiteral("Close"), existing(QStringLiteral("cl.txt"))));
    test::MenuHand hand;
    made->_show_context_menu(QPoint(5, 5));
    ASSERT_TRUE(hand.shown);
    // Deferred deletions wait until control is back in the event loop, which does not happen
    // inside a test body, so they are sent by name. A menu that was not marked for deletion would
    // still be found below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(made->findChildren<QMenu *>().isEmpty());
}

// ------------------------------------------------------------------ pictures

TEST_F(FenceTile, Pictures)
{
    const QString url = QStringLiteral("https://shots-globe.example/");
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        // Replaced after the theme is set: the old parent takes the tiles of the previous theme
        // with it, and the new ones are built under the theme they are to show.
        m_parent = std::make_unique<CountingParent>();
        m_parent->resize(500, 140);
        m_parent->setStyleSheet(QStringLiteral("background: #1b2233;"));
        m_parent->setAutoFillBackground(true);
        m_parent->show();
        struct Shot
        {
            FenceItemTile *tile;
            const char *state;
        };
        const Shot shots[] = {
            {tile(QStringLiteral("Notes.txt"), existing(QStringLiteral("notes.txt"))), "rest"},
            {tile(QStringLiteral("Quarterly report for the board.docx"), existing(QStringLiteral("q.docx"))), "hover"},
            {tile(QStringLiteral("Budget.xlsx"), existing(QStringLiteral("b.xlsx"))), "slot"},
            {tile(QStringLiteral("Lost file.txt"), gone(QStringLiteral("lost.txt"))), "missing"},
            {tile(QStringLiteral("Example site"), url), "web"}};
        // Steps of 96 leave 8 px between tiles 88 px wide. The five stand at 8, 104, 200, 296 and
        // 392, so the last one ends at 480 and fits into the parent's 500.
        int x = 8;
        for (const Shot &shot : shots) {
            shot.tile->move(x, 20);
            shot.tile->show();
            x += 96;
        }
        // The hover is brought about by an event, as no real pointer is moved. Its positions do
        // not matter for the picture.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(shots[1].tile, &enter);
        shots[2].tile->set_reorder_hovered(true);
        QCoreApplication::processEvents();
        const QImage row = m_parent->grab().toImage();
        test::save_shot(row, QStringLiteral("tiles_%1").arg(theme));
        EXPECT_EQ(row.size(), QSize(500, 140));

        for (const Target target : {Target::web, Target::missing_file}) {
            FenceItemTile *made = target == Target::web ? shots[4].tile : shots[3].tile;
            QImage menu_shot;
            // _show_context_menu comes back only once the menu is closed, so the picture has to be
            // taken from within, by a timer that fires while the menu is open.
            QTimer grabber;
            grabber.setInterval(10);
            QObject::connect(&grabber, &QTimer::timeout, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                // The popup may not be up yet at the first tick. The timer keeps running and tries
                // again 10 ms later.
                if (!menu)
                    return;
                // Stopped before the menu is grabbed and closed, so that no later tick takes a
                // second picture. Closing the menu is what lets the call below return.
                grabber.stop();
                menu_shot = menu->grab().toImage();
                menu->close();
            });
            grabber.start();
            made->_show_context_menu(QPoint(40, 40));
            // Runs after the menu has closed. The lambda filled menu_shot by reference, and the
            // timer and the image are made anew for each menu, so no picture is carried over.
            test::save_shot(menu_shot,
                            QStringLiteral("menu_%1_%2")
                                .arg(target == Target::web ? QStringLiteral("web") : QStringLiteral("missing"))
                                .arg(theme));
        }
    }
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
