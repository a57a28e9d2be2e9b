// A measured label keeps its hints per process: whatever shapes a label's
// text must reach its key, or a label changed in place, or another one
// under other sheets, would take hints measured for something else.

#include "ui/widgets/measured_label.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using kestrune::ui::MeasuredLabel;

struct Change
{
    const char *what;
    bool on_window;
    std::function<void(QWidget &window, QLabel &label)> apply;
};

TEST(MeasuredLabel, HintsFollowEverythingThatShapesTheText)
{
    const QString heading = QStringLiteral("\U0001F4C1 <b>Reading</b> <small>(Virtual Folder)</small>");
    const std::vector<Change> changes{
        {"a rich heading", false, [&](QWidget &, QLabel &label) { label.setTextFormat(Qt::RichText); label.setText(heading); }},
        {"the same heading again", false, [&](QWidget &, QLabel &label) { label.setText(heading); }},
        {"a larger font", false, [](QWidget &, QLabel &label) { QFont font = label.font(); font.setPixelSize(22); label.setFont(font); }},
        {"a sheet of its own", false, [](QWidget &, QLabel &label) { label.setStyleSheet(QStringLiteral("font-size: 16px;")); }},
        {"padding from its sheet", false, [](QWidget &, QLabel &label) { label.setStyleSheet(QStringLiteral("font-size: 16px; padding: 9px;")); }},
        {"the window's sheet", true, [](QWidget &window, QLabel &) { window.setStyleSheet(QStringLiteral("QLabel { border: 3px solid red; }")); }},
        {"a margin", false, [](QWidget &, QLabel &label) { label.setMargin(7); }},
        {"an indent", false, [](QWidget &, QLabel &label) { label.setIndent(11); }},
        {"wrapping", false, [](QWidget &, QLabel &label) { label.setWordWrap(true); }},
        {"plain text", false, [](QWidget &, QLabel &label) { label.setTextFormat(Qt::PlainText); }},
        {"another text", false, [](QWidget &, QLabel &label) { label.setText(QStringLiteral("\U0001F4A1 A tip\nover two lines")); }},
        {"a minimum width", false, [](QWidget &, QLabel &label) { label.setMinimumWidth(400); }},
    };
    QWidget measured_window;
    QWidget plain_window;
    auto *measured = new MeasuredLabel(&measured_window);
    auto *plain = new QLabel(&plain_window);
    std::vector<const Change *> label_changes;
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        change.apply(measured_window, *measured);
        change.apply(plain_window, *plain);
        EXPECT_EQ(measured->sizeHint(), plain->sizeHint());
        EXPECT_EQ(measured->minimumSizeHint(), plain->minimumSizeHint());
        // A second label like it, made now, finds the same hints.
        auto twin = std::make_unique<MeasuredLabel>(&measured_window);
        for (const Change *made : std::as_const(label_changes))
            made->apply(measured_window, *twin);
        if (!change.on_window)
            change.apply(measured_window, *twin);
        EXPECT_EQ(twin->sizeHint(), plain->sizeHint());
        EXPECT_EQ(twin->minimumSizeHint(), plain->minimumSizeHint());
        if (!change.on_window)
            label_changes.push_back(&change);
    }
}

// The folder window's two emoji headings, painted by a measured label and by
// a QLabel on the window's backdrop, at their own width and in a wider box:
// the same picture, for the first label with the text and for the next one,
// which paints from the first one's layout.
TEST(MeasuredLabel, PaintsTheFolderHeadingsAsAQLabelDoes)
{
    struct Heading
    {
        const char *what;
        QString text;
        QString sheet;
    };
    const std::vector<Heading> headings{
        {"the folder's name", QStringLiteral("\U0001F4C1 <b>Reading</b> <small style='color: #94A3B8;'>(Virtual Folder)</small>"),
         QStringLiteral("font-size: 16px; color: #60A5FA;")},
        {"the tip", QStringLiteral("\U0001F4A1 <i>Tip: Add files, folders, apps, or website links above \u2014 or drag "
                                   "&amp; drop from File Manager or your browser address bar.</i>"),
         QStringLiteral("color: #94A3B8; font-size: 12px;")},
    };
    const auto picture = [](QLabel *label, const Heading &heading, int extra_width) {
        QWidget backdrop;
        backdrop.setStyleSheet(QStringLiteral("QWidget { background-color: #141622; }"));
        label->setParent(&backdrop);
        label->setTextFormat(Qt::RichText);
        label->setText(heading.text);
        label->setStyleSheet(heading.sheet);
        label->resize(label->sizeHint() + QSize(extra_width, 0));
        label->move(4, 4);
        backdrop.resize(label->size() + QSize(8, 8));
        return backdrop.grab().toImage();
    };
    for (const Heading &heading : headings) {
        for (const int extra_width : {0, 120}) {
            SCOPED_TRACE(heading.what);
            SCOPED_TRACE(extra_width);
            const QImage plain = picture(new QLabel, heading, extra_width);
            EXPECT_EQ(picture(new MeasuredLabel, heading, extra_width), plain);
            EXPECT_EQ(picture(new MeasuredLabel, heading, extra_width), plain) << "a second label like it";
        }
    }
}

} // namespace KESTRUNE_TEST_FILE
