// The picker's labels and card captions paint from layouts they keep and
// share between windows: each must show exactly what a QLabel (or
// QPainter::drawText) shows, also after its text, font or size changed and
// when another label with the same text already laid it out.

#include "ui/widgets/laid_out_label.h"
#include "ui/widgets/laid_out_text.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QWidget>

#include <functional>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

using ui::LaidOutLabel;
using ui::LaidOutText;

// Paints a stock QLabel and a LaidOutLabel through the same steps and compares the grabbed images
// pixel by pixel, so Qt itself is the reference and no expected picture is stored. Table rows give
// the text, style sheet, wrapping and box; set_up applies a row to either label, and Stage hosts
// the label and takes its picture. One test compares fresh labels, one repeats the comparison
// while both labels go through the same changes, and one compares LaidOutText::draw with
// QPainter::drawText on small images.
struct LabelCase
{
    const char *name;
    Qt::TextFormat format;
    // Decoded as UTF-8 in set_up, because some rows hold characters outside Latin-1, such as the
    // arrow and the screen symbol.
    const char *text;
    const char *sheet;
    bool wrap;
    // The label is forced to this size whatever its text needs, so a row can cut the text off (70
    // by 12) or leave room to spare (200 by 70).
    QSize size;
};

const LabelCase kLabelCases[] = {
    {"plain", Qt::PlainText, "Personalization  \u203A  Background",
     "QLabel { color: #9E9E9E; font-size: 12px; font-weight: 500; }", false, {300, 20}},
    {"plain, cut by its box", Qt::PlainText, "Apply to: a text longer than its box",
     "QLabel { font-size: 13px; color: #E2E8F0; }", false, {70, 12}},
    {"plain, wrapped", Qt::PlainText, "Changes update the virtual workspace desktop surface with zero disk mutation.",
     "QLabel { font-size: 11px; font-style: italic; color: #94A3B8; }", true, {180, 60}},
    {"plain, with a mnemonic", Qt::PlainText, "Save & Apply", "QLabel { color: #FFFFFF; }", false, {120, 20}},
    {"rich", Qt::RichText, "\U0001F5A5\uFE0F Desktop Background for <b>Home &amp; Garden</b>",
     "QLabel { font-size: 15px; color: #60CDFF; font-weight: 600; }", false, {320, 24}},
    {"rich, wrapped", Qt::RichText,
     "<b>Picture:</b> <span style='color: #60CDFF;'>kestrune_a.jpg</span><br><span style='color: #94A3B8; "
     "font-size: 11px;'>Resolution: 1920\u00D71080 (Small 1080p)</span>",
     "QLabel { font-size: 12px; color: #D1D5DB; }", true, {150, 80}},
    {"rich, taller box", Qt::RichText, "<b>Solid Color:</b> <span style='color: #60CDFF;'>#0D0F18</span>",
     "QLabel { font-size: 12px; color: #D1D5DB; }", true, {200, 70}},
};

// A label on a dark backdrop, as the picker shows them.
struct Stage
{
    // The stage takes ownership: the label becomes a child of the backdrop and is deleted with it,
    // so it must be made with new and not deleted elsewhere.
    explicit Stage(QLabel *made)
        : label(made)
    {
        // The QWidget selector matches the label too, so its own box is filled with the same grey
        // and its text is blended against a known colour.
        backdrop.setStyleSheet(QStringLiteral("QWidget { background-color: #202020; }"));
        label->setParent(&backdrop);
    }

    QImage picture()
    {
        // Leaves a 4 px margin on every side: a 300 by 20 label gives a 308 by 28 picture. The
        // size is taken anew for each picture because a change may have resized the label, and
        // paint that strays just outside the box shows up in the margin.
        backdrop.resize(label->size() + QSize(8, 8));
        label->move(4, 4);
        return backdrop.grab().toImage();
    }

    QWidget backdrop;
    QLabel *label;
};

void set_up(QLabel &label, const LabelCase &c)
{
    // The format is set explicitly before the text, so Qt does not have to guess from the string
    // whether it is rich text.
    label.setTextFormat(c.format);
    label.setText(QString::fromUtf8(c.text));
    label.setStyleSheet(QString::fromUtf8(c.sheet));
    label.setWordWrap(c.wrap);
    label.resize(c.size);
}

TEST(WallpaperDialogLabels, PaintAsAQLabelDoes)
{
    for (const LabelCase &c : kLabelCases) {
        SCOPED_TRACE(c.name);
        // Each case gets new stages, so no widget state carries over from the row before.
        Stage plain(new QLabel);
        Stage kept(new LaidOutLabel);
        set_up(*plain.label, c);
        set_up(*kept.label, c);
        EXPECT_EQ(kept.picture(), plain.picture());
        // A second label with the same text paints from the first one's layout.
        Stage sharing(new LaidOutLabel);
        // The first label is still alive and has already painted this text, so a layout for it
        // exists when this one is drawn.
        set_up(*sharing.label, c);
        EXPECT_EQ(sharing.picture(), plain.picture());
    }
}

struct Change
{
    const char *name;
    // Takes the base class, so the very same function can be run on the stock label and on the one
    // under test.
    std::function<void(QLabel &)> apply;
};

TEST(WallpaperDialogLabels, FollowTheirTextFontAndSize)
{
    // The order matters, as each change is made on top of those before it. The row with a 70 by 12
    // box becomes 10 by 12 at "narrower" and 10 by 42 at "taller", by then with the longer text
    // and the 17 px font.
    const Change changes[] = {
        {"new text", [](QLabel &l) { l.setText(l.text() + QStringLiteral(" and more")); }},
        {"larger font", [](QLabel &l) { l.setStyleSheet(QStringLiteral("QLabel { font-size: 17px; color: #FFFFFF; }")); }},
        {"narrower", [](QLabel &l) { l.resize(l.width() - 60, l.height()); }},
        {"taller", [](QLabel &l) { l.resize(l.width(), l.height() + 30); }},
        {"wrap off", [](QLabel &l) { l.setWordWrap(false); }},
        {"centred", [](QLabel &l) { l.setAlignment(Qt::AlignCenter); }},
        {"disabled", [](QLabel &l) { l.setEnabled(false); }},
    };
    for (const LabelCase &c : kLabelCases) {
        Stage plain(new QLabel);
        Stage kept(new LaidOutLabel);
        set_up(*plain.label, c);
        set_up(*kept.label, c);
        // Painting once before the first change makes the label lay out its old state, so a layout
        // wrongly kept afterwards would show. A mismatch here ends the test, since the later
        // comparisons would say nothing about the changes.
        ASSERT_EQ(kept.picture(), plain.picture()) << c.name;
        for (const Change &change : changes) {
            // Names the latest change only; the earlier ones in the table are still in force.
            SCOPED_TRACE(std::string(c.name) + ", then " + change.name);
            change.apply(*plain.label);
            change.apply(*kept.label);
            EXPECT_EQ(kept.picture(), plain.picture());
        }
    }
}

struct TextCase
{
    const char *name;
    QRect rect;
    // A plain int, as drawText takes it, because alignment and text flags come from different Qt
    // enums and are combined here.
    int flags;
    const char *text;
};

// Both ways of drawing go through this function, so image, background, font and pen are equal and
// only the text drawing can make a difference.
QImage drawn(const QFont &font, const std::function<void(QPainter &)> &paint)
{
    QImage image(QSize(200, 90), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x20, 0x20, 0x20));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(0xCB, 0xD5, 0xE1));
    paint(painter);
    return image;
}

TEST(WallpaperDialogLabels, CaptionsDrawAsDrawTextDoes)
{
    const TextCase cases[] = {
        {"centred caption", QRect(7, 83 - 60, 128, 16), Qt::AlignCenter, "Bench Picture 12"},
        {"left, centred vertically", QRect(3, 4, 150, 30), Qt::AlignLeft | Qt::AlignVCenter, "Kestrune Shot 0"},
        {"bottom, wrapped", QRect(10, 5, 90, 80), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap,
         "A caption long enough to take three lines"},
        {"cut by a short box", QRect(10, 10, 60, 8), Qt::AlignCenter, "Taller than its box"},
        {"let out of its box", QRect(10, 10, 40, 8), Qt::AlignLeft | Qt::TextDontClip, "Runs out of the box"},
        {"right aligned, drawn by Qt", QRect(10, 10, 150, 20), Qt::AlignRight | Qt::AlignVCenter, "Right"},
        {"a tab, drawn by Qt", QRect(10, 10, 150, 20), Qt::AlignLeft, "Tab\there"},
    };
    for (const bool bold : {false, true}) {
        QFont font;
        // A size in pixels keeps the text independent of the screen's resolution.
        font.setPixelSize(10);
        font.setBold(bold);
        for (const TextCase &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (bold ? ", bold" : ""));
            const QString text = QString::fromUtf8(c.text);
            // A new object for each case and weight, then used for all three draws, so the second
            // and third meet what the first one left in it.
            LaidOutText kept;
            const QImage expected = drawn(font, [&](QPainter &p) { p.drawText(c.rect, c.flags, text); });
            EXPECT_EQ(drawn(font, [&](QPainter &p) { kept.draw(p, c.rect, c.flags, text); }), expected);
            // Drawn again, and elsewhere with the same size, from the kept layout.
            EXPECT_EQ(drawn(font, [&](QPainter &p) { kept.draw(p, c.rect, c.flags, text); }), expected);
            // Only the position changes. The rectangle at (7, 23) moves to (10, 25) and stays 128
            // by 16, so a layout that remembered its old place would paint 3 px left and 2 px
            // high. The moved rectangles still fit in the 200 by 90 image.
            const QRect moved = c.rect.translated(3, 2);
            EXPECT_EQ(drawn(font, [&](QPainter &p) { kept.draw(p, moved, c.flags, text); }),
                      drawn(font, [&](QPainter &p) { p.drawText(moved, c.flags, text); }));
        }
    }
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
