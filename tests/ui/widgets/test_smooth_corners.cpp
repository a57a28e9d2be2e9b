
// Smooth corners: the sheet analysis, widget preparation and painting, the
// window walk, and re-theming of open and hidden windows.

#include "ui/widgets/css_color.h"
#include "ui/glass/liquid_glass.h"
#include "ui/widgets/rounded_look_layers.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/styles/palette.h"

#include "platform/native/win32/windows_version.h"
#include "platform/native/win32/windows_version_standin.h"
#include "base/profile.h"
#include "support/event_wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCommandLinkButton>
#include <QDialog>
#include <QDir>
#include <QWindow>
#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::ui;
namespace styles = kestrune::ui::styles;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;

namespace {

// A program class that paints itself; its subclasses inherit the marker.
class SelfPaintedButton : public QPushButton
{
    Q_OBJECT
    Q_CLASSINFO("kestrunePaintsItself", "true")
public:
    using QPushButton::QPushButton;

protected:
    // Left empty on purpose: the tests that use this class look at which widgets the engine
    // prepares and read no pixels of it.
    void paintEvent(QPaintEvent *) override {}
};

// Carries no class info of its own, so a positive answer from _paints_itself for it has to come
// through the base class's meta-object, where Qt also looks up class infos.
class DerivedSelfPaintedButton : public SelfPaintedButton
{
    Q_OBJECT
public:
    using SelfPaintedButton::SelfPaintedButton;
};

// A program class that leaves painting to Qt.
class PlainProgramButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};

// Counts the style changes a widget receives, i.e. its sheet writes.
class StyleChangeCounter : public QObject
{
public:
    // Runs on over the life of the counter; tests compare it with zero or with a value they
    // remembered earlier.
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        // Passing the event on matters: Qt runs the filter installed last first, so returning true
        // here would hide the style change from the engine's filter installed before it, and from
        // the widget itself.
        return false;
    }
};

// The sheet is handed to _collect as an argument and is not set on the widget. The widget's own
// styleSheet() stays empty, so no restyle takes place and the result depends on the text alone
// plus the sheets of the ancestors.
std::optional<Look> collect_own(QWidget *w, const QString &sheet)
{
    return _collect(w, sheet);
}

// Renders the widget alone onto transparent pixels, so what the widget does
// not paint stays see-through and the corners can be read.
QImage render_alone(QWidget *w)
{
    QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Without this fill the pixels that nobody paints
    // would be random instead of alpha 0.
    image.fill(Qt::transparent);
    // Passing DrawChildren alone leaves out DrawWindowBackground, which is among render's default
    // flags. With the background drawn, the corners would come out opaque.
    w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // QImage::pixel hands out the stored value, which for the premultiplied format has its
    // channels scaled by alpha. The conversion gives plain ARGB, so a pixel can be compared
    // directly with a qRgb or qRgba value.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// One mark means the engine's part was appended once, none that the sheet carries no such part.
// Two would mean that the engine had taken its own output for the owner's text and appended to it
// again.
int count_marks(const QString &sheet)
{
    return static_cast<int>(sheet.count(QLatin1String(SMOOTH_MARK)));
}

} // namespace

// ---------------------------------------------------------------------------
// css_color

struct CssColorRow
{
    const char *name;
    // An absent value and an empty string are separate inputs, and each has its own row. Neither
    // may give a colour.
    std::optional<QString> text;
    std::optional<QColor> expected;
};

TEST(CssColor, ReadsTheFormsTheSheetsWrite)
{
    // The fourth number has two scales. The rows up to and including 1 are fractions: 0.15 * 255 =
    // 38.25 becomes 38, 0.5 * 255 = 127.5 becomes 128, and 1 becomes 255. A value such as 128 is
    // taken as a byte. Colour channels are cut, not rounded, so 1.9 reads as 1 and 3.99 as 3. The
    // function name must be lower case, while the word for no colour is accepted in capitals.
    const std::vector<CssColorRow> rows = {
        {"hex6", QStringLiteral("#2563EB"), QColor(0x25, 0x63, 0xEB)},
        {"hex3 with blanks", QStringLiteral("  #fff "), QColor(255, 255, 255)},
        {"named", QStringLiteral("red"), QColor(255, 0, 0)},
        {"rgb", QStringLiteral("rgb(1, 2, 3)"), QColor(1, 2, 3)},
        {"rgb spaced", QStringLiteral(" rgb( 1 ,2 , 3 ) "), QColor(1, 2, 3)},
        {"rgb fractions cut", QStringLiteral("rgb(1.9, 2.2, 3.99)"), QColor(1, 2, 3)},
        {"rgba fraction", QStringLiteral("rgba(255, 255, 255, 0.15)"), QColor(255, 255, 255, 38)},
        {"rgba half ties to even", QStringLiteral("rgba(0, 0, 0, 0.5)"), QColor(0, 0, 0, 128)},
        {"rgba one is opaque", QStringLiteral("rgba(0, 0, 0, 1)"), QColor(0, 0, 0, 255)},
        {"rgba byte scale", QStringLiteral("rgba(10, 20, 30, 128)"), QColor(10, 20, 30, 128)},
        {"rgb with a fourth", QStringLiteral("rgb(10, 20, 30, 0.5)"), QColor(10, 20, 30, 128)},
        {"channel out of range", QStringLiteral("rgb(300, 0, 0)"), std::nullopt},
        {"alpha out of range", QStringLiteral("rgba(0, 0, 0, 300)"), std::nullopt},
        {"transparent", QStringLiteral("transparent"), std::nullopt},
        {"none any case", QStringLiteral(" NONE "), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"absent", std::nullopt, std::nullopt},
        {"garbage", QStringLiteral("not-a-colour"), std::nullopt},
        {"upper-case function", QStringLiteral("RGB(1, 2, 3)"), std::nullopt},
    };
    for (const CssColorRow &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QColor> got = css_color(row.text);
        // Once both sides agree on having a value, the dereference of row.expected below is valid
        // whenever got is set. A failed ASSERT leaves the whole test, so the rows after it are not
        // run.
        ASSERT_EQ(got.has_value(), row.expected.has_value());
        if (got) {
            // Compares the 8-bit channels. QColor's own comparison also takes in the colour spec
            // and the 16-bit components, which may differ for colours that look the same.
            EXPECT_EQ(got->rgba(), row.expected->rgba());
        }
    }
}

// ---------------------------------------------------------------------------
// Sheet analysis

namespace {

// The mix of classes shows how far a type rule reaches: derived_button must be met by a
// QPushButton rule, label must not.
enum class Kind { push_button, derived_button, label, frame, line_edit };

struct CollectRow
{
    const char *name;
    Kind kind;
    QString object_name;
    // Set on the parent for real, so _collect has to find it by walking up from the widget. The
    // own_sheet below is passed as an argument instead.
    QString parent_sheet;
    QString own_sheet;
    // No value means that the widget has no look the engine can draw and stays with Qt's painting.
    std::optional<Look> expected;
};

// Builds an expected look. The tables are keyed by state, with the empty string for the normal
// one. A key that is present without a value differs from a missing key: "border: none" gives
// width 0 and a colour entry holding nothing, while a sheet without any border leaves both tables
// empty.
Look look(double radius, Look::Texts fill = {}, Look::Widths widths = {}, Look::Texts colors = {})
{
    Look result;
    result.radius = radius;
    result.fill = std::move(fill);
    result.border_width = std::move(widths);
    result.border_color = std::move(colors);
    return result;
}

// The new widget belongs to the parent, so callers keep a plain pointer and must not delete it.
QWidget *make_widget(Kind kind, QWidget *parent)
{
    switch (kind) {
    case Kind::push_button:
        return new QPushButton(parent);
    case Kind::derived_button:
        // QCommandLinkButton derives from QPushButton, which makes it the case for rules that
        // reach subclasses.
        return new QCommandLinkButton(parent);
    case Kind::label:
        return new QLabel(parent);
    case Kind::frame:
        return new QFrame(parent);
    case Kind::line_edit:
        return new QLineEdit(parent);
    }
    return nullptr;
}

const QString S(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// A look is taken whole or not at all. A gradient, an image, a dashed border, a per-corner radius
// or a single-side border in the normal state drops the entire look, not just the property
// concerned. What the engine does not match, such as descendant selectors, sub-controls, combined
// states or rules for other classes, is skipped and leaves the rest of the look intact.
TEST(SmoothCornersAnalysis, CollectsThePlainRoundedLookTheSheetsAskFor)
{
    const QString blue = S("background-color: #2563EB; border-radius: 8px;");
    const Look blueLook = look(8.0, {{"", S("#2563EB")}});
    const QString base = S("QPushButton { background: #111111; border-radius: 6px; }");
    const Look baseLook = look(6.0, {{"", S("#111111")}});

    // Some rows fix an edge that is easy to shift. A radius of 1.5 gives nothing and 2 is
    // smoothed. For "4px 8px" the first number counts. The radius is not kept per state: a base of
    // 6 followed by a hover rule with 3 gives 3 for the widget as a whole, while the fill stays
    // #111111. background-color beats background even when it is written first, and a later rule
    // replaces the fill of an earlier one that also matches.
    const std::vector<CollectRow> rows = {
        {"own bare declarations", Kind::push_button, {}, {}, blue, blueLook},
        {"bare declarations in the parent give nothing", Kind::push_button, {}, blue, {}, std::nullopt},
        {"type rule in the parent reaches a button", Kind::push_button, {}, base, {}, baseLook},
        {"type rule reaches a derived button", Kind::derived_button, {}, base, {}, baseLook},
        {"type rule does not reach a label", Kind::label, {}, base, {}, std::nullopt},
        {"own type rule on a label does not apply", Kind::label, {}, {}, base, std::nullopt},
        {"attribute selector names no class", Kind::push_button, {}, {},
         S("QPushButton[flat=\"true\"] { background: #111; border-radius: 6px; }"), std::nullopt},
        {"class selector names no class", Kind::push_button, {}, {},
         S(".QPushButton { background: #111; border-radius: 6px; }"), std::nullopt},
        {"hover fill kept under hover", Kind::push_button, {}, {},
         base + S(" QPushButton:hover { background: #1D4ED8; }"),
         look(6.0, {{"", S("#111111")}, {"hover", S("#1D4ED8")}})},
        {"selectors the engine does not match are ignored", Kind::push_button, {}, {},
         base
             + S(" QWidget QPushButton { background: #FF0000; }"
                 " QWidget>QPushButton { background: #FF0000; }"
                 " QPushButton::menu-indicator { background: #FF0000; }"
                 " QPushButton:hover:pressed { background: #FF0000; }"
                 " QPushButton:!hover { background: #FF0000; }"
                 " QPushButton:default { background: #FF0000; border-top: 1px solid red; }"),
         baseLook},
        {"name rule in an ancestor reaches any class", Kind::push_button, S("stShortcutKey"),
         S("#stShortcutKey { background: #333333; border-radius: 4px; }"), {},
         look(4.0, {{"", S("#333333")}})},
        {"typed name rule needs the type", Kind::push_button, S("stShortcutKey"),
         S("QLabel#stShortcutKey { background: #333333; border-radius: 4px; }"), {}, std::nullopt},
        {"name rule for another name is ignored", Kind::push_button, S("other"),
         S("#stShortcutKey { background: #333333; border-radius: 4px; }"), {}, std::nullopt},
        {"per-corner radius gives nothing", Kind::push_button, {}, {},
         S("border-radius: 8px; background: #111; border-top-left-radius: 2px;"), std::nullopt},
        {"per-corner radius for another class has no effect", Kind::push_button, {},
         S("QLabel { border-top-left-radius: 2px; }"), blue, blueLook},
        {"single-side border gives nothing", Kind::push_button, {}, {},
         S("QPushButton { border-radius: 8px; background: #111; border-left: 1px solid red; }"),
         std::nullopt},
        {"single-side border in a state rule is ignored", Kind::push_button, {}, {},
         base + S(" QPushButton:hover { border-left: 1px solid red; background: #222222; }"),
         look(6.0, {{"", S("#111111")}, {"hover", S("#222222")}})},
        {"background image gives nothing", Kind::frame, {}, {},
         S("border-radius: 8px; background-image: url(a.png);"), std::nullopt},
        {"radius in percent gives nothing", Kind::frame, {}, {},
         S("border-radius: 50%; background: #111;"), std::nullopt},
        {"radius 0 gives nothing", Kind::frame, {}, {}, S("border-radius: 0px; background: #111;"),
         std::nullopt},
        {"radius 1.5 gives nothing", Kind::frame, {}, {}, S("border-radius: 1.5px; background: #111;"),
         std::nullopt},
        {"radius 2 is smoothed", Kind::frame, {}, {}, S("border-radius: 2px; background: #111;"),
         look(2.0, {{"", S("#111")}})},
        {"two radii take the first", Kind::frame, {}, {}, S("border-radius: 4px 8px; background: #111;"),
         look(4.0, {{"", S("#111")}})},
        {"malformed radius number gives nothing", Kind::frame, {}, {},
         S("border-radius: 1.2.3px; background: #111;"), std::nullopt},
        {"gradient gives nothing", Kind::frame, {}, {},
         S("border-radius: 8px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #111, stop:1 #222);"),
         std::nullopt},
        {"url background gives nothing", Kind::frame, {}, {}, S("border-radius: 8px; background: url(a.png);"),
         std::nullopt},
        {"transparent background is kept", Kind::frame, {}, {},
         S("border-radius: 8px; background-color: transparent;"), look(8.0, {{"", S("transparent")}})},
        {"unreadable background gives nothing", Kind::frame, {}, {},
         S("border-radius: 8px; background: palette(window);"), std::nullopt},
        {"background-color wins over background", Kind::frame, {}, {},
         S("border-radius: 8px; background-color: #222222; background: #111111;"),
         look(8.0, {{"", S("#222222")}})},
        {"solid border with an rgba colour", Kind::frame, {}, {},
         S("border-radius: 8px; border: 1px solid rgba(255, 255, 255, 0.15);"),
         look(8.0, {}, {{"", 1.0}}, {{"", S("rgba(255, 255, 255, 0.15)")}})},
        {"dashed border gives nothing", Kind::frame, {}, {}, S("border-radius: 8px; border: 1px dashed #fff;"),
         std::nullopt},
        {"border none in any case", Kind::frame, {}, {}, S("border-radius: 8px; border: NONE;"),
         look(8.0, {}, {{"", 0.0}}, {{"", std::nullopt}})},
        {"border 0", Kind::frame, {}, {}, S("border-radius: 8px; border: 0;"),
         look(8.0, {}, {{"", 0.0}}, {{"", std::nullopt}})},
        {"border 0px", Kind::frame, {}, {}, S("border-radius: 8px; border: 0px;"),
         look(8.0, {}, {{"", 0.0}}, {{"", std::nullopt}})},
        {"capital unit gives nothing", Kind::frame, {}, {}, S("border-radius: 8px; border: 1PX solid #fff;"),
         std::nullopt},
        {"capital style word gives nothing", Kind::frame, {}, {}, S("border-radius: 8px; border: 1px SOLID #fff;"),
         std::nullopt},
        {"border-color overrides the border's colour", Kind::frame, {}, {},
         S("border-radius: 8px; border: 2px solid #fff; border-color: #000;"),
         look(8.0, {}, {{"", 2.0}}, {{"", S("#000")}})},
        {"border-width read when in px, ignored otherwise", Kind::frame, {}, {},
         S("QFrame { border-radius: 8px; border-width: 3px; } QFrame:hover { border-width: thick; }"),
         look(8.0, {}, {{"", 3.0}})},
        {"radius with text colour only gives nothing", Kind::frame, {}, {},
         S("border-radius: 8px; color: #fff;"), std::nullopt},
        {"property names in any case", Kind::frame, {}, {},
         S("BORDER-RADIUS: 8px; Background-Color: #AbCdEf;"), look(8.0, {{"", S("#AbCdEf")}})},
        {"later rule replaces an earlier value", Kind::push_button, {}, {},
         S("QPushButton { background: #111111; border-radius: 6px; } QAbstractButton { background: #222222; }"),
         look(6.0, {{"", S("#222222")}})},
        {"own sheet overrides the ancestors", Kind::push_button, {}, base,
         S("background: #333333; border-radius: 9px;"), look(9.0, {{"", S("#333333")}})},
        {"radius of the last rule wins whatever its state", Kind::push_button, {}, {},
         base + S(" QPushButton:hover { border-radius: 3px; }"), look(3.0, {{"", S("#111111")}})},
        {"comments with braces are removed", Kind::frame, {}, {},
         S("/* QFrame { background: url(x); } */ QFrame { border-radius: 8px; background: #111; }"),
         look(8.0, {{"", S("#111")}})},
        {"text after the marker is ignored", Kind::frame, {}, {},
         S("QFrame { border-radius: 8px; background: #111; }\n/*smooth-corners*/\nQFrame { border-left: 1px solid red; }"),
         look(8.0, {{"", S("#111")}})},
        {"line edit with a rounded border", Kind::line_edit, {}, {},
         S("QLineEdit { border: 1px solid #374151; border-radius: 6px; }"),
         look(6.0, {}, {{"", 1.0}}, {{"", S("#374151")}})},
    };

    for (const CollectRow &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh parent for each row keeps sheets and object names from leaking into the next
        // one, and it deletes the widget under test at the end of the iteration.
        QWidget parent;
        parent.setStyleSheet(row.parent_sheet);
        QWidget *w = make_widget(row.kind, &parent);
        w->setObjectName(row.object_name);
        const std::optional<Look> got = collect_own(w, row.own_sheet);
        ASSERT_EQ(got.has_value(), row.expected.has_value());
        if (got) {
            // Exact comparison of doubles is fine here, since the expected radii and widths are
            // small whole numbers that a double holds exactly.
            EXPECT_EQ(got->radius, row.expected->radius);
            EXPECT_EQ(got->fill, row.expected->fill);
            EXPECT_EQ(got->border_width, row.expected->border_width);
            EXPECT_EQ(got->border_color, row.expected->border_color);
        }
    }
}

// Sheets merge property by property from the outermost ancestor inwards. Outer supplies #111111
// and radius 6, inner then replaces the fill with #222222 and says nothing of the radius, so the
// button ends with #222222 and 6.
TEST(SmoothCornersAnalysis, AncestorSheetsApplyOutermostFirst)
{
    QWidget outer;
    outer.setStyleSheet(S("QPushButton { background: #111111; border-radius: 6px; }"));
    QWidget inner(&outer);
    inner.setStyleSheet(S("QPushButton { background: #222222; }"));
    QPushButton button(&inner);
    const std::optional<Look> got = _collect(&button, QString());
    ASSERT_TRUE(got);
    // A null QString compares equal to the empty key, so this reads the fill of the normal state.
    EXPECT_EQ(got->fill.at(QString()), S("#222222"));
    EXPECT_EQ(got->radius, 6.0);
}

TEST(SmoothCornersAnalysis, SplitsSheetsIntoRulesAndDeclarations)
{
    // The input holds the awkward shapes. "a, b ," splits into three selectors, the last one
    // empty, and each gets a copy of the body. The text "stray" in front of an unmatched closing
    // brace is dropped, and reading goes on at c. Selectors are trimmed, bodies keep their blanks.
    const auto rules = _rules(S("a, b ,{ x: 1 } stray } c { y: 2; z }"));
    const std::vector<SheetRule> expected = {
        {S("a"), S(" x: 1 ")}, {S("b"), S(" x: 1 ")}, {S(""), S(" x: 1 ")}, {S("c"), S(" y: 2; z ")}};
    EXPECT_EQ(*rules, expected);
    // The same text is answered from the memo, as the same shared result.
    EXPECT_EQ(rules.get(), _rules(S("a, b ,{ x: 1 } stray } c { y: 2; z }")).get());

    // Blank text gives an empty list, not a null pointer, so callers can dereference the result
    // without a check.
    EXPECT_TRUE(_rules(S("  \n ")) ->empty());
    // Declarations without braces become one rule for "*", which lets the rest of the analysis
    // treat both ways of writing a sheet alike.
    const auto bare = _rules(S(" color: red "));
    ASSERT_EQ(bare->size(), 1u);
    EXPECT_EQ(bare->front().selector, S("*"));
    EXPECT_EQ(bare->front().body, S(" color: red "));

    // Names are lower-cased before they are stored, so "Color: Red" and "color: blue" share one
    // entry and the later one wins. "nothing" has no colon and is dropped. The colon inside the
    // gradient stays part of the value, which leaves two entries.
    const auto decls = _decls(S(" Color : Red ; nothing; background: qlineargradient(stop:0 #111); color: blue"));
    EXPECT_EQ(decls->value(S("color")), S("blue"));
    EXPECT_EQ(decls->value(S("background")), S("qlineargradient(stop:0 #111)"));
    EXPECT_EQ(decls->size(), 2);

    // Five selectors go in and four come out, in their old order: "a b" needs a descendant match
    // and is left out. A selector with a name or a state but no type is marked as a wildcard, as
    // for #name and :focus.
    const auto indexed = _indexed_rules(S("QPushButton#go:hover, #name, :focus, *, a b { x: 1 }"));
    ASSERT_EQ(indexed->size(), 4u);
    EXPECT_EQ((*indexed)[0].sel, S("QPushButton"));
    EXPECT_EQ((*indexed)[0].name, S("go"));
    EXPECT_EQ((*indexed)[0].state, S("hover"));
    EXPECT_FALSE((*indexed)[0].wildcard);
    EXPECT_TRUE((*indexed)[1].wildcard);
    EXPECT_EQ((*indexed)[1].name, S("name"));
    EXPECT_EQ((*indexed)[2].state, S("focus"));
    EXPECT_TRUE((*indexed)[2].wildcard);
    EXPECT_EQ((*indexed)[3].sel, S("*"));

    // The cut starts exactly at the marker, so the newline in front of it stays. A base recovered
    // from an engine-written sheet therefore ends in a line break.
    EXPECT_EQ(_strip_marker(S("a { }\n/*smooth-corners*/\nb { }")), S("a { }\n"));
    EXPECT_EQ(_strip_marker(S("a { }")), S("a { }"));
}

struct PickRow
{
    const char *name;
    // An entry may be present without a value. That is an answer of its own and not the same as a
    // missing entry.
    Look::Texts table;
    QStringList states;
    std::optional<QString> expected;
};

// The order of the state list decides, not that of the table. With focus and hover listed and no
// focus entry, the search moves on to hover and gives #222. The normal entry is the fallback when
// no listed state has an entry. A hover entry without a value stops the search there instead of
// falling back to #111.
TEST(SmoothCornersAnalysis, PickTakesTheFirstListedStateThenTheNormalOne)
{
    const Look::Texts normalAndHover = {{"", S("#111")}, {"hover", S("#222")}};
    const std::vector<PickRow> rows = {
        {"hover listed after focus", normalAndHover, {S("focus"), S("hover")}, S("#222")},
        {"no states", normalAndHover, {}, S("#111")},
        {"unlisted state falls back to normal", normalAndHover, {S("pressed")}, S("#111")},
        {"an entry without value ends the search", {{"", S("#111")}, {"hover", std::nullopt}}, {S("hover")},
         std::nullopt},
        {"neither listed nor normal", {{"hover", S("#222")}}, {S("focus")}, std::nullopt},
    };
    for (const PickRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Look::pick(row.table, row.states), row.expected);
    }
    EXPECT_EQ(Look::pick(Look::Widths{{"", 1.0}, {"focus", 2.0}}, {S("focus")}), 2.0);
    EXPECT_EQ(Look::pick(Look::Widths{}, {S("focus")}), std::nullopt);
}

// ---------------------------------------------------------------------------
// One widget: states, preparation, painting

TEST(SmoothCornersWidget, ReportsStatesInOrderOfPrecedence)
{
    QWidget window;
    auto *button = new QPushButton(&window);
    auto *label = new QLabel(&window);
    window.show();
    // Keyboard focus goes to a widget in the active window, so the window is shown and activated
    // before setFocus. The ASSERT below stops the test if the platform did not grant the focus.
    QApplication::setActiveWindow(&window);
    button->setCheckable(true);
    button->setChecked(true);
    button->setDown(true);
    button->setFocus();
    // Set by hand because no pointer moves in the test; Qt normally sets this attribute when the
    // mouse enters.
    button->setAttribute(Qt::WA_UnderMouse);
    ASSERT_TRUE(button->hasFocus());
    // This order is the one Look::pick goes by. A button that is pressed and hovered at once takes
    // the pressed entry if there is one, and the hover entry otherwise.
    EXPECT_EQ(_states(button), (QStringList{S("pressed"), S("checked"), S("focus"), S("hover")}));

    button->setEnabled(false);
    // Qt takes the focus away on disabling, and this call cannot bring it back to a disabled
    // widget. Only the first state is checked afterwards, whatever else is still listed.
    button->setFocus();
    ASSERT_FALSE(_states(button).isEmpty());
    EXPECT_EQ(_states(button).first(), S("disabled"));

    label->setAttribute(Qt::WA_UnderMouse);
    // A label is no button, so there is neither a down nor a checked state to ask for; the hover
    // state has to be reported without them.
    EXPECT_EQ(_states(label), QStringList{S("hover")});
    EXPECT_TRUE(_states(new QLineEdit(&window)).isEmpty());
}

TEST(SmoothCornersWidget, ApplyRecoloursAndAppendsOneTransparencyRule)
{
    ASSERT_TRUE(styles::set_active_theme(S("mica_dark")));
    QWidget window;
    auto *first = new QPushButton(&window);
    auto *second = new QFrame(&window);
    auto *named = new QPushButton(&window);
    named->setObjectName(S("go"));
    first->setStyleSheet(S("background: #1E1E24; border-radius: 8px;"));
    second->setStyleSheet(S("background: #1E1E24; border-radius: 8px;"));
    named->setStyleSheet(S("background: #1E1E24; border-radius: 8px;"));

    // Names are handed out only where one is missing, in the order of the calls: first and second
    // become smooth1 and smooth2, and the named button keeps go. The name is needed as the target
    // of the transparency rule.
    ASSERT_TRUE(_apply(first, true));
    ASSERT_TRUE(_apply(second, true));
    ASSERT_TRUE(_apply(named, true));
    EXPECT_EQ(first->objectName(), S("smooth1"));
    EXPECT_EQ(second->objectName(), S("smooth2"));
    EXPECT_EQ(named->objectName(), S("go"));
    // The bare declarations are wrapped in "* { }" because a sheet cannot mix bare declarations
    // with rules. The appended rule names the widget by id, which outranks the star rule, so Qt's
    // own background and border turn transparent. Each state is listed as well, since an owner's
    // rule with an id and a state would otherwise outrank a plain id rule.
    EXPECT_EQ(first->styleSheet(),
              S("* { background: #272727; border-radius: 8px; }\n/*smooth-corners*/\n"
                "QPushButton#smooth1, QPushButton#smooth1:hover, QPushButton#smooth1:pressed, "
                "QPushButton#smooth1:checked, QPushButton#smooth1:focus, QPushButton#smooth1:disabled "
                "{ background: transparent; border-color: transparent; }"));
    EXPECT_TRUE(named->styleSheet().contains(S("QPushButton#go:disabled {")));
    // The base keeps the owner's text before recolouring. Later themes are worked out from it, so
    // colours are not transformed a second time on top of an earlier transform.
    EXPECT_EQ(first->property(smooth_prop::style_base).toString(), S("background: #1E1E24; border-radius: 8px;"));
    EXPECT_EQ(first->property(smooth_prop::style_written).toString(), first->styleSheet());
    // With this attribute Qt repaints the widget when the pointer enters or leaves, which a hover
    // fill needs in order to appear and vanish.
    EXPECT_TRUE(first->testAttribute(Qt::WA_Hover));
    ASSERT_TRUE(smooth_look_of(first));
    EXPECT_EQ(smooth_look_of(first)->fill.at(QString()), S("#272727"));
    // The busy mark and the suspend counter guard against the engine reacting to its own sheet
    // writes. Both must be back at rest after a call, or later sheets set by an owner would go
    // unnoticed.
    EXPECT_FALSE(first->property(smooth_prop::busy).toBool());
    EXPECT_EQ(smooth_corners_state().suspend_style_hook, 0);
}

TEST(SmoothCornersWidget, ApplyTwiceWritesTheSheetOnce)
{
    QFrame frame;
    frame.setStyleSheet(S("background: #2563EB; border-radius: 8px;"));
    frame.ensurePolished();  // Qt tells only polished widgets of a new sheet
    StyleChangeCounter counter;
    frame.installEventFilter(&counter);
    ASSERT_TRUE(_apply(&frame, true));
    // The number of style changes in the first call is not fixed here; the test only needs it as
    // the level the second call must not exceed.
    const int afterFirst = counter.count;
    EXPECT_GE(afterFirst, 1);
    // The stale mark asks for the widget to be worked out again. The result equals the sheet
    // already set, so it is not written a second time, yet the mark must be gone afterwards.
    frame.setProperty(smooth_prop::stale, true);
    ASSERT_TRUE(_apply(&frame, true));
    EXPECT_EQ(counter.count, afterFirst);
    EXPECT_FALSE(frame.property(smooth_prop::stale).toBool());
}

TEST(SmoothCornersWidget, OwnerSheetReplacementIsTakenAsTheNewBase)
{
    ASSERT_TRUE(styles::set_active_theme(S("mica_dark")));
    QWidget window;
    auto *frame = new QFrame(&window);
    frame->setStyleSheet(S("background: #1E1E24; border-radius: 8px;"));
    window.show();  // Qt tells only polished widgets of a new sheet
    ASSERT_EQ(smooth_corners(&window), 1);

    // An owner that appends to the current sheet loses what it appended: the
    // engine's part and all after it are dropped, the rest is the new base.
    frame->setStyleSheet(frame->styleSheet() + S("\ncolor: #FFFFFF;"));
    // The owner appended to what styleSheet() returned, which is the engine's output. The new base
    // is therefore the recoloured and wrapped text with #272727, not the #1E1E24 first set. Owners
    // that want to read back their own text use own_sheet.
    EXPECT_EQ(frame->property(smooth_prop::style_base).toString(),
              S("* { background: #272727; border-radius: 8px; }\n"));
    EXPECT_EQ(count_marks(frame->styleSheet()), 1);
    EXPECT_FALSE(frame->styleSheet().contains(S("#FFFFFF")));

    // The sheet is rewritten before setStyleSheet returns, by way of the style change event. That
    // is why the base, the recoloured text and the look can all be checked right after it, without
    // running an event loop.
    frame->setStyleSheet(S("background: #0F0F10; border-radius: 4px;"));
    EXPECT_EQ(frame->property(smooth_prop::style_base).toString(), S("background: #0F0F10; border-radius: 4px;"));
    EXPECT_TRUE(frame->styleSheet().startsWith(S("* { background: #171717; border-radius: 4px; }\n/*smooth-corners*/")));
    EXPECT_EQ(count_marks(frame->styleSheet()), 1);
    EXPECT_EQ(smooth_look_of(frame)->radius, 4.0);

    // Losing the radius hands the widget back to Qt's painting.
    frame->setStyleSheet(S("background: #0F0F10;"));
    EXPECT_FALSE(smooth_look_of(frame));
    // Without a shape the sheet is still recoloured for the theme, but it gets neither the star
    // wrapping nor the transparency rule, so Qt's background is visible again.
    EXPECT_EQ(frame->styleSheet(), S("background: #171717;"));
    EXPECT_EQ(count_marks(frame->styleSheet()), 0);
}

TEST(SmoothCornersWidget, ApplyLeavesWidgetsWithoutSheetOrShapeAlone)
{
    QWidget plain;
    EXPECT_FALSE(_apply(&plain, false));
    EXPECT_FALSE(plain.property(smooth_prop::style_written).isValid());
    EXPECT_FALSE(plain.property(smooth_prop::stale).isValid());
}

// The filter sees the events of widgets it does not own. Returning true for any of these would
// keep Qt or another filter from handling them.
TEST(SmoothCornersWidget, FilterNeverConsumesEvents)
{
    QFrame frame;
    frame.resize(40, 30);
    frame.setStyleSheet(S("background: #2563EB; border-radius: 8px;"));
    ASSERT_TRUE(_apply(&frame, true));
    SmoothCornersFilter filter;
    QEvent enter(QEvent::Enter);
    QEvent style(QEvent::StyleChange);
    QEvent other(QEvent::Polish);
    EXPECT_FALSE(filter.eventFilter(&frame, &enter));
    EXPECT_FALSE(filter.eventFilter(&frame, &style));
    EXPECT_FALSE(filter.eventFilter(&frame, &other));
    // A filter can be installed on any QObject, so the one passed in may not be a widget.
    QObject notAWidget;
    EXPECT_FALSE(filter.eventFilter(&notAWidget, &enter));
}

// PlainProgramButton has a meta-object of its own but no class info, which shows that being a
// program class is not enough; the declaration is what counts.
TEST(SmoothCornersWidget, PaintsClassesThatDeclareItOnly)
{
    QPushButton plain;
    PlainProgramButton program;
    SelfPaintedButton self;
    DerivedSelfPaintedButton derived;
    EXPECT_FALSE(_paints_itself(&plain));
    EXPECT_FALSE(_paints_itself(&program));
    EXPECT_TRUE(_paints_itself(&self));
    EXPECT_TRUE(_paints_itself(&derived));
}

namespace {

struct PaintProbe
{
    const char *name;
    QPoint at;
    // Ignored when partial is set; such rows put 0 here.
    QRgb expected;  // exact colour, or ...
    bool partial;   // ... a coverage strictly between none and full
};

struct PaintRow
{
    const char *name;
    QString sheet;
    QSize size;
    // Runs after the walk and before rendering, and may be empty. What it changes must take effect
    // in the paint although the look was collected earlier.
    std::function<void(QWidget *)> prepare;
    std::vector<PaintProbe> probes;
};

} // namespace

// Probe points follow from the distance to the centre of the corner arc. With radius 12 that
// centre lies at (12, 12). Pixel (0, 0) has its middle at 0.5, about 16.3 away, so it stays clear.
// Pixel (3, 3) has its middle at 3.5, about 12.02 away, so the edge runs through it and the
// coverage is partial. In a 60 by 40 frame, (56, 36) mirrors it in the opposite corner.
TEST(SmoothCornersPainting, DrawsAntiAliasedRoundedShapes)
{
    const QRgb blue = qRgb(0x25, 0x63, 0xEB);
    const QRgb red = qRgb(0xFF, 0x00, 0x00);
    const QRgb clear = qRgba(0, 0, 0, 0);
    // A stroke is centred on its path, so the shape is inset by half the border width. With 2 px
    // the path lies 1 px in and rows 0 and 1 are covered. With 6 px the inset of 3 exceeds the
    // radius of 2, so no radius is left: the corners turn square and the fill starts at (6, 6). A
    // transparent border takes no room at all, and the fill keeps the full radius of 12.
    const std::vector<PaintRow> rows = {
        {"fill with a 12 px radius", S("background-color: #2563EB; border-radius: 12px;"), {60, 40}, nullptr,
         {{"corner outside the arc", {0, 0}, clear, false},
          {"centre", {30, 20}, blue, false},
          {"edge middle", {30, 0}, blue, false},
          {"on the arc", {3, 3}, 0, true},
          {"far corner on the arc", {56, 36}, 0, true}}},
        {"border inset by half its width", S("background: #2563EB; border: 2px solid #FF0000; border-radius: 10px;"),
         {60, 40}, nullptr,
         {{"outer stroke", {30, 0}, red, false},
          {"inner stroke", {30, 1}, red, false},
          {"fill inside", {30, 3}, blue, false},
          {"corner outside", {0, 0}, clear, false}}},
        {"wide border on a small radius has square corners", S("background: #2563EB; border: 6px solid #FF0000; border-radius: 2px;"),
         {40, 30}, nullptr,
         {{"top edge near the corner", {3, 0}, red, false},
          {"side edge near the corner", {0, 3}, red, false},
          {"inner corner of the stroke is square", {6, 6}, blue, false},
          {"centre", {20, 15}, blue, false}}},
        {"transparent border: full fill, full radius, no pen",
         S("background: #2563EB; border: 4px solid transparent; border-radius: 12px;"), {60, 40}, nullptr,
         {{"edge middle is fill", {30, 0}, blue, false}, {"corner outside", {0, 0}, clear, false},
          {"on the arc", {3, 3}, 0, true}}},
        {"hovered and disabled takes the hover fill",
         S("QFrame { background: #2563EB; border-radius: 8px; } QFrame:hover { background: #FF0000; }"), {40, 30},
         [](QWidget *w) {
             // The states are then disabled and hover. The sheet has no entry for disabled, so the
             // choice moves on to the hover fill instead of returning to the normal blue.
             w->setEnabled(false);
             w->setAttribute(Qt::WA_UnderMouse);
         },
         {{"centre", {20, 15}, red, false}}},
    };

    for (const PaintRow &row : rows) {
        SCOPED_TRACE(row.name);
        QWidget window;
        // The frame sits in a window because the walk starts from a window; a single result is
        // expected as the window itself has no sheet.
        auto *frame = new QFrame(&window);
        frame->resize(row.size);
        frame->setStyleSheet(row.sheet);
        ASSERT_EQ(smooth_corners(&window), 1);
        if (row.prepare)
            row.prepare(frame);
        const QImage image = render_alone(frame);
        for (const PaintProbe &probe : row.probes) {
            SCOPED_TRACE(probe.name);
            const QRgb pixel = image.pixel(probe.at);
            if (probe.partial) {
                EXPECT_GT(qAlpha(pixel), 0);
                EXPECT_LT(qAlpha(pixel), 255);
            } else {
                // The failing pixel is printed in hexadecimal, so its alpha and channels can be
                // read off.
                EXPECT_EQ(pixel, probe.expected) << std::hex << pixel;
            }
        }
    }
}

TEST(SmoothCornersPainting, QtDrawsNothingUnderTheEnginesShape)
{
    // Without the engine's paint the transparency rule leaves nothing visible.
    QWidget window;
    auto *frame = new QFrame(&window);
    frame->resize(40, 30);
    frame->setStyleSheet(S("background: #2563EB; border: 2px solid #FF0000; border-radius: 8px;"));
    ASSERT_EQ(smooth_corners(&window), 1);
    // Clearing the stored look takes away what the engine paints from and leaves the written sheet
    // in place. What still shows up in the picture would be Qt's own drawing.
    frame->setProperty(smooth_prop::look, QVariant());
    const QImage image = render_alone(frame);
    EXPECT_EQ(qAlpha(image.pixel(20, 15)), 0);
    // Row 0 lies within the 2 px border, so this probe covers the border as the one before covers
    // the fill.
    EXPECT_EQ(qAlpha(image.pixel(20, 0)), 0);
}

// ---------------------------------------------------------------------------
// Whole windows

TEST(SmoothCornersWalk, CountsLooksAndPreparesEachWidgetOnce)
{
    QWidget window;
    auto *button = new QPushButton(&window);
    button->setStyleSheet(S("background: #2563EB; border-radius: 8px;"));
    auto *frame = new QFrame(&window);
    frame->setStyleSheet(S("QFrame { background: #111827; border-radius: 10px; }"));
    auto *edit = new QLineEdit(&window);  // a candidate without a look

    // The return value counts widgets with a look, not widgets prepared. The line edit is hooked
    // and a candidate like the others but has no rounded sheet, so the result is 2 and not 3.
    EXPECT_EQ(smooth_corners(&window), 2);
    for (QWidget *w : {static_cast<QWidget *>(button), static_cast<QWidget *>(frame), static_cast<QWidget *>(edit)}) {
        EXPECT_TRUE(w->property(smooth_prop::hooked).toBool());
        EXPECT_TRUE(w->property(smooth_prop::candidate).toBool());
    }
    StyleChangeCounter counter;
    button->installEventFilter(&counter);
    frame->installEventFilter(&counter);
    EXPECT_EQ(smooth_corners(&window), 2);
    // A repeated walk finds the same looks and writes no sheet. Since ShowHook walks at each show,
    // a write here would restyle the widgets every time a window opens.
    EXPECT_EQ(counter.count, 0);
    EXPECT_EQ(smooth_corners_state().suspend_style_hook, 0);
}

TEST(SmoothCornersWalk, ChoosesCandidatesAsTheWindowRulesSay)
{
    QWidget window;
    // Both plain labels match this rule. Only the one with the special object name is taken up;
    // the other has no sheet of its own and stays untouched.
    window.setStyleSheet(S("QLabel { background: #333333; border-radius: 6px; }"));
    auto *inherited = new QLabel(&window);
    auto *shortcut = new QLabel(&window);
    shortcut->setObjectName(S("stShortcutKey"));
    auto *ownNoLook = new QLabel(&window);
    ownNoLook->setStyleSheet(S("border-radius: 4px; background-image: url(none.png);"));
    auto *selfPainted = new SelfPaintedButton(&window);
    selfPainted->setStyleSheet(S("background: #2563EB; border-radius: 8px;"));
    auto *container = new QWidget(&window);
    // A sheet without a radius still has to follow the theme. The container is therefore hooked,
    // but it is no candidate for a rounded look.
    container->setStyleSheet(S("background: #1E1E24;"));
    auto *bare = new QWidget(&window);
    auto *menu = new QMenu(&window);
    menu->setStyleSheet(S("background: #1E1E24; border-radius: 8px;"));
    // Menus and dialogs are windows of their own in Qt even when they have a parent. The walk
    // stays within one window, so the button in the dialog is not prepared and does not even
    // receive a name.
    auto *dialog = new QDialog(&window);
    auto *dialogButton = new QPushButton(dialog);
    dialogButton->setStyleSheet(S("background: #2563EB; border-radius: 8px;"));

    // The window's own sheet does not count: bare sheets apply to the window
    // only, and its QLabel rule reaches the label named for shortcuts.
    EXPECT_EQ(smooth_corners(&window), 1);
    EXPECT_FALSE(inherited->property(smooth_prop::hooked).toBool());
    EXPECT_TRUE(shortcut->property(smooth_prop::hooked).toBool());
    EXPECT_TRUE(smooth_look_of(shortcut));
    EXPECT_TRUE(ownNoLook->property(smooth_prop::hooked).toBool());
    EXPECT_TRUE(ownNoLook->property(smooth_prop::candidate).toBool());
    EXPECT_FALSE(smooth_look_of(ownNoLook));
    EXPECT_FALSE(selfPainted->property(smooth_prop::hooked).toBool());
    EXPECT_TRUE(container->property(smooth_prop::hooked).toBool());
    EXPECT_FALSE(container->property(smooth_prop::candidate).toBool());
    EXPECT_FALSE(bare->property(smooth_prop::hooked).toBool());
    EXPECT_FALSE(menu->property(smooth_prop::hooked).toBool());
    EXPECT_FALSE(dialogButton->property(smooth_prop::hooked).toBool());
    EXPECT_EQ(dialogButton->objectName(), QString());

    // A container that gains a sheet later is prepared by the next walk.
    bare->setStyleSheet(S("background: #1E1E24;"));
    EXPECT_EQ(smooth_corners(&window), 1);
    EXPECT_TRUE(bare->property(smooth_prop::hooked).toBool());

    // A root that is not a window prepares nothing.
    auto *inner = new QFrame(&window);
    inner->setStyleSheet(S("background: #2563EB; border-radius: 8px;"));
    EXPECT_EQ(smooth_corners(container), 0);
}

TEST(SmoothCornersWalk, VisibleOnlySkipsHiddenChildren)
{
    QWidget window;
    auto *shown = new QFrame(&window);
    shown->setStyleSheet(S("background: #2563EB; border-radius: 8px;"));
    auto *hidden = new QFrame(&window);
    hidden->setStyleSheet(S("background: #2563EB; border-radius: 8px;"));
    // The window itself has not been shown, so isVisible() is false for both children. The walk
    // has to go by whether a child was hidden explicitly, or it would skip the shown one too.
    hidden->hide();
    window.setStyleSheet(S("background: #111111; border-radius: 4px;"));
    EXPECT_EQ(smooth_corners(&window, true), 1);  // the root is always considered
    EXPECT_TRUE(shown->property(smooth_prop::hooked).toBool());
    EXPECT_FALSE(hidden->property(smooth_prop::hooked).toBool());
    EXPECT_TRUE(window.property(smooth_prop::hooked).toBool());
    hidden->show();
    // Showing the child only lifts its own hidden flag, as the window is still not on screen. That
    // is enough for it to be counted along with the first frame.
    EXPECT_EQ(smooth_corners(&window, true), 2);
}

TEST(SmoothCornersWalk, ShowHookWalksTheWindowAtEveryShow)
{
    QWidget window;
    install_smooth_corners(&window);
    // Installing a second time on the same window is allowed, and the expectations below hold with
    // both calls made.
    install_smooth_corners(&window);
    auto *frame = new QFrame(&window);
    frame->setStyleSheet(S("background: #2563EB; border-radius: 8px;"));
    EXPECT_FALSE(frame->property(smooth_prop::hooked).toBool());  // nothing walked at installation
    // Qt delivers the show event within show(), so the walk has been done by the time the call
    // returns.
    window.show();
    EXPECT_TRUE(frame->property(smooth_prop::hooked).toBool());
    window.hide();
    // Created while the window is hidden and after the first walk, so only a walk at the second
    // show can reach it.
    auto *later = new QPushButton(&window);
    later->setStyleSheet(S("background: #2563EB; border-radius: 8px;"));
    window.show();
    EXPECT_TRUE(later->property(smooth_prop::hooked).toBool());
    // Returning true would swallow the show event before the window gets it.
    ShowHook hook;
    QEvent show(QEvent::Show);
    EXPECT_FALSE(hook.eventFilter(&window, &show));
}

// ---------------------------------------------------------------------------
// Re-theming

TEST(SmoothCornersRetheme, BringsOpenWindowsAndTheApplicationSheetToTheNewTheme)
{
    // The first re-theme takes this text as the application's base and recolours it from there.
    qApp->setStyleSheet(S("QToolTip { background-color: #1A1C2A; }"));
    QWidget window;
    install_smooth_corners(&window);
    auto *frame = new QFrame(&window);
    frame->setStyleSheet(S("background: #1E1E24; border-radius: 8px;"));
    auto *container = new QWidget(&window);
    container->setStyleSheet(S("background: #1E1E24;"));
    window.show();
    ASSERT_TRUE(smooth_look_of(frame));
    EXPECT_EQ(smooth_look_of(frame)->fill.at(QString()), S("#1E1E24"));  // no transform by default here

    ASSERT_TRUE(styles::set_active_theme(S("mica_dark")));
    retheme_all();
    EXPECT_TRUE(frame->styleSheet().contains(S("background: #272727;")));
    EXPECT_EQ(smooth_look_of(frame)->fill.at(QString()), S("#272727"));
    EXPECT_EQ(container->styleSheet(), S("background: #272727;"));
    EXPECT_EQ(qApp->styleSheet(), styles::theme_qss(S("QToolTip { background-color: #1A1C2A; }")));
    // Guards the check above: if theme_qss left the text as it was, that check would pass even
    // when nothing had been written.
    EXPECT_NE(qApp->styleSheet(), S("QToolTip { background-color: #1A1C2A; }"));
    // A window left with its updates switched off would no longer repaint, so the state has to be
    // restored along with the hook counter.
    EXPECT_TRUE(window.updatesEnabled());
    EXPECT_EQ(smooth_corners_state().suspend_style_hook, 0);

    // Back to a theme without transform: the captured base comes back as is.
    ASSERT_TRUE(styles::set_active_theme(S("ultra_glass")));
    retheme_all();
    // The text comes from the kept base and not from reversing the transform, so it matches the
    // original exactly, for the application's sheet as well.
    EXPECT_TRUE(frame->styleSheet().contains(S("background: #1E1E24;")));
    EXPECT_EQ(qApp->styleSheet(), S("QToolTip { background-color: #1A1C2A; }"));
    // The application sheet is shared by the whole process and would otherwise reach the widgets
    // of later tests.
    qApp->setStyleSheet(QString());
}

TEST(SmoothCornersRetheme, HiddenWindowTakesTheNewThemeWhenShownAgain)
{
    QWidget window;
    install_smooth_corners(&window);
    auto *frame = new QFrame(&window);
    frame->setStyleSheet(S("background: #1E1E24; border-radius: 8px;"));
    auto *container = new QWidget(&window);
    container->setStyleSheet(S("background: #1E1E24;"));
    window.show();
    window.hide();

    ASSERT_TRUE(styles::set_active_theme(S("mica_dark")));
    retheme_all();
    // While hidden the window is left as it was ...
    EXPECT_TRUE(frame->styleSheet().contains(S("background: #1E1E24;")));
    // The mark on the window is what tells the next show that there is a theme to catch up with.
    // The work is put off until then, and the mark is cleared by it.
    EXPECT_TRUE(window.property(smooth_prop::stale).toBool());

    // ... and shown again it is in the new theme's colours.
    window.show();
    EXPECT_TRUE(frame->styleSheet().contains(S("background: #272727;")));
    EXPECT_EQ(smooth_look_of(frame)->fill.at(QString()), S("#272727"));
    EXPECT_EQ(container->styleSheet(), S("background: #272727;"));
    EXPECT_FALSE(window.property(smooth_prop::stale).toBool());
    // The catch-up starts from the base and writes the sheet anew, so the engine's part is not
    // appended to a sheet that already has one.
    EXPECT_EQ(count_marks(frame->styleSheet()), 1);
}

TEST(SmoothCornersRetheme, LazyWindowDefersHiddenSectionsUntilTheyAreWalked)
{
    QWidget window;
    // Set before the first show. It makes a re-theme pass over hidden sections of an open window,
    // where it would otherwise bring the whole window up to date.
    window.setProperty(smooth_prop::lazy_children, true);
    install_smooth_corners(&window);
    auto *shown = new QFrame(&window);
    shown->setStyleSheet(S("background: #1E1E24; border-radius: 8px;"));
    auto *section = new QWidget(&window);
    auto *inside = new QFrame(section);
    inside->setStyleSheet(S("background: #1E1E24; border-radius: 8px;"));
    window.show();
    // The section is still visible at the first show, so the frame inside is prepared in the old
    // theme and has something to catch up with later.
    EXPECT_TRUE(inside->property(smooth_prop::hooked).toBool());
    section->hide();

    ASSERT_TRUE(styles::set_active_theme(S("mica_dark")));
    retheme_all();
    EXPECT_TRUE(shown->styleSheet().contains(S("background: #272727;")));
    EXPECT_TRUE(inside->styleSheet().contains(S("background: #1E1E24;")));
    EXPECT_TRUE(inside->property(smooth_prop::stale).toBool());

    section->show();
    // The walk of visible widgets picks up the frame marked as stale. It counts the two frames;
    // the section between them has no sheet.
    EXPECT_EQ(smooth_corners(&window, true), 2);
    EXPECT_TRUE(inside->styleSheet().contains(S("background: #272727;")));
    EXPECT_FALSE(inside->property(smooth_prop::stale).toBool());
}

TEST(SmoothCornersRetheme, WithoutWindowsOnlyTheApplicationSheetChanges)
{
    qApp->setStyleSheet(S("QToolTip { color: #111827; }"));
    ASSERT_TRUE(styles::set_active_theme(S("oled_black")));
    retheme_all();
    // The base holds the text before recolouring, so a later theme can start from it again.
    EXPECT_EQ(smooth_corners_state().app_base_sheet, S("QToolTip { color: #111827; }"));
    EXPECT_EQ(qApp->styleSheet(), styles::theme_qss(S("QToolTip { color: #111827; }"), u"oled_black"));
    qApp->setStyleSheet(QString());
}

namespace {

class RecordingGlass
{
public:
    // Kept in call order, so the number of calls and the widget and switch value of each can be
    // checked.
    std::vector<std::pair<QWidget *, bool>> calls;
};

} // namespace

TEST(SmoothCornersRetheme, RefreshesWindowGlassOnlyWhereTheSystemDrawsIt)
{
    // Shared because the switch outlives this scope: the lambda is stored globally and keeps the
    // recorder alive for as long as it is installed.
    auto recorder = std::make_shared<RecordingGlass>();
    set_window_glass_switch([recorder](QWidget *w, bool on) { recorder->calls.emplace_back(w, on); });
    QWidget hooked;
    // Stands for a window that had its glass installed. The second window lacks the property and
    // must not show up in the calls.
    hooked.setProperty(WINDOW_GLASS_HOOKED_PROP, true);
    hooked.show();
    QWidget plain;
    plain.show();

    retheme_all();  // linux profile: no window glass at all
    EXPECT_TRUE(recorder->calls.empty());

    {
        const ScopedProfile windows(PlatformProfile::windows);
        auto version = std::make_shared<kestrune::platform::native::StandInWindowsVersionApi>(22621);
        kestrune::platform::native::set_windows_version_api(version);
        ASSERT_TRUE(styles::set_active_theme(S("mica_dark")));
        retheme_all();
        ASSERT_EQ(recorder->calls.size(), 1u);
        EXPECT_EQ(recorder->calls[0].first, &hooked);
        EXPECT_FALSE(recorder->calls[0].second);
        kestrune::platform::native::set_windows_version_api(nullptr);
    }
    set_window_glass_switch(nullptr);
}

// ---------------------------------------------------------------------------
// A widget's own sheet

// Qt restyles a widget and all it holds on every set, also of the same text:
// a sheet that is already the widget's own must not be set again, whether
// the engine rewrote it (rounded, recoloured) or never touched it.
TEST(SmoothCornersOwnSheet, SetsASheetOnlyWhenItIsNotAlreadyTheWidgetsOwn)
{
    // engine tells whether the window has the show hook, rounded whether the sheets have a radius.
    // Together with the theme they cover a sheet the engine leaves alone, one it only recolours,
    // one it only rounds and one where it does both.
    struct Row
    {
        const char *name;
        bool engine;
        bool rounded;
        const char *theme;
    };
    const Row rows[] = {
        {"outside_the_engine", false, false, "liquid_glass"},
        {"prepared_without_look", true, false, "liquid_glass"},
        {"rounded", true, true, "liquid_glass"},
        {"rounded_and_recoloured", true, true, "mica_dark"},
        {"recoloured_without_look", true, false, "mica_dark"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        styles::set_active_theme(S(row.theme));
        // The name is checked instead of the return value of the call before it, since
        // neighbouring rows ask for the same theme.
        ASSERT_EQ(styles::active_theme(), S(row.theme));
        QWidget window;
        if (row.engine)
            install_smooth_corners(&window);
        auto *frame = new QFrame(&window);
        const QString first = row.rounded ? S("background: #1E1E24; border-radius: 8px;") : S("color: #1E1E24;");
        const QString second = row.rounded ? S("background: #2D2D35; border-radius: 6px;") : S("color: #2D2D35;");
        frame->setStyleSheet(first);
        window.show();
        if (row.rounded) {
            ASSERT_EQ(count_marks(frame->styleSheet()), 1);
        }
        // Returns what the owner set, although styleSheet() may by now hold the recoloured text
        // with the engine's part. Comparing against styleSheet() would make each repeated set look
        // like a change.
        EXPECT_EQ(own_sheet(frame), first);

        StyleChangeCounter counter;
        frame->installEventFilter(&counter);
        EXPECT_FALSE(set_own_sheet(frame, first));
        EXPECT_EQ(counter.count, 0);
        EXPECT_EQ(own_sheet(frame), first);

        EXPECT_TRUE(set_own_sheet(frame, second));
        // Only that a restyle took place is asked here, as the rows differ in how the sheet gets
        // written. The exact number for a prepared widget is checked in the next test.
        EXPECT_GT(counter.count, 0);
        EXPECT_EQ(own_sheet(frame), second);
        // The engine still themes and rounds the new sheet.
        if (row.engine) {
            EXPECT_TRUE(frame->styleSheet().contains(styles::theme_qss(second)));
        }
        if (row.rounded) {
            EXPECT_EQ(count_marks(frame->styleSheet()), 1);
            ASSERT_TRUE(smooth_look_of(frame));
            EXPECT_EQ(smooth_look_of(frame)->radius, 6.0);
        }
        // The counter is declared after the window and so destroyed before it; it is taken off
        // while both still exist.
        frame->removeEventFilter(&counter);
    }
    styles::set_active_theme(S("liquid_glass"));
}

// A prepared widget takes a new own sheet finished (recoloured, rounded) in
// one restyle of all it holds, and the prepared widgets inside it take
// their looks from it as it then stands.
TEST(SmoothCornersOwnSheet, APreparedWidgetTakesItsNewSheetInOneRestyle)
{
    ASSERT_TRUE(styles::set_active_theme(S("mica_dark")));
    QWidget window;
    install_smooth_corners(&window);
    auto *frame = new QFrame(&window);
    // One sheet serves two widgets: the frame takes the first rule, and the label inside, which
    // has no sheet of its own, draws its look from the second. A new sheet on the frame must
    // therefore also renew the label's look.
    frame->setStyleSheet(S("QFrame { background: #1E1E24; border-radius: 8px; } "
                           "QLabel#stShortcutKey { background: #1E1E24; border-radius: 4px; }"));
    auto *key = new QLabel(S("K"), frame);
    key->setObjectName(S("stShortcutKey"));
    window.show();
    ASSERT_TRUE(key->property(smooth_prop::hooked).toBool());
    ASSERT_EQ(smooth_look_of(key)->fill.at(QString()), S("#272727"));

    StyleChangeCounter frame_restyles;
    frame->installEventFilter(&frame_restyles);
    const QString next = S("QFrame { background: #2D2D35; border-radius: 6px; } "
                           "QLabel#stShortcutKey { background: #2D2D35; border-radius: 4px; }");
    EXPECT_TRUE(set_own_sheet(frame, next));

    // Setting the owner's text first and letting the engine rewrite it would restyle the frame
    // twice. One event shows that the finished text was written straight away.
    EXPECT_EQ(frame_restyles.count, 1);
    EXPECT_EQ(own_sheet(frame), next);
    EXPECT_TRUE(frame->styleSheet().startsWith(styles::theme_qss(next)));
    EXPECT_EQ(count_marks(frame->styleSheet()), 1);
    EXPECT_EQ(smooth_look_of(frame)->radius, 6.0);
    EXPECT_EQ(smooth_look_of(key)->fill.at(QString()), styles::theme_css(S("#2D2D35")));
    styles::set_active_theme(S("liquid_glass"));
}

// ---------------------------------------------------------------------------
// A themed window under two themes. With KESTRUNE_SCREENSHOT_DIR set (e.g.
// under Xvfb with a window manager) the pictures are saved there as PNG.

namespace {

// The window has no parent and belongs to the caller; the panel and the controls belong to the
// window.
QWidget *build_showcase()
{
    auto *window = new QWidget;
    window->setWindowTitle(S("Kestrune smooth corners"));
    window->setStyleSheet(S("background: #0B0B0E;"));
    window->resize(360, 260);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(24, 24, 24, 24);

    auto *panel = new QFrame(window);
    panel->setObjectName(S("panel"));
    // The rule names the panel by id because QLabel and QLineEdit have their own places in the
    // class tree: QLabel derives from QFrame, so a plain QFrame rule would give the title a border
    // and a rounded fill too.
    panel->setStyleSheet(S("QFrame#panel { background: #1E1E24; border: 1px solid #3A3A44; border-radius: 18px; }"));
    auto *inner = new QVBoxLayout(panel);
    inner->setContentsMargins(18, 18, 18, 18);
    inner->setSpacing(12);

    auto *title = new QLabel(S("Workspace"), panel);
    title->setStyleSheet(S("color: #E5E7EB; font-size: 16px; background: transparent; border: none;"));
    auto *edit = new QLineEdit(S("Design review"), panel);
    edit->setStyleSheet(S("QLineEdit { background: #111827; color: #E5E7EB; border: 1px solid #374151;"
                          " border-radius: 8px; padding: 6px; }"));
    auto *primary = new QPushButton(S("Open"), panel);
    primary->setStyleSheet(S("QPushButton { background: #2563EB; color: #FFFFFF; border: none; border-radius: 10px;"
                             " padding: 8px; } QPushButton:hover { background: #1D4ED8; }"));
    auto *secondary = new QPushButton(S("Cancel"), panel);
    secondary->setStyleSheet(S("QPushButton { background: #2A2A30; color: #E5E7EB; border: 1px solid #44444C;"
                               " border-radius: 10px; padding: 8px; }"));
    inner->addWidget(title);
    inner->addWidget(edit);
    inner->addWidget(primary);
    inner->addWidget(secondary);
    layout->addWidget(panel);
    install_smooth_corners(window);
    return window;
}

// Lets the window be mapped and painted; on a real display that takes a few
// round trips to the server, offscreen it is immediate.
void settle(QWidget *window)
{
    // The window handle is null until the native window exists, hence the check before asking for
    // exposure. The wait is bounded, and the test goes on even if the window is not exposed in
    // time.
    kestrune::test::run_events_until(
        [window] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 3000);
    kestrune::test::run_events_for(300);
}

QImage capture(QWidget *window)
{
    settle(window);
    if (QGuiApplication::platformName() == u"xcb" && window->windowHandle()) {
        if (QScreen *screen = window->screen()) {
            // On X11 the picture is taken from the screen, so it shows what the display really
            // holds. If that fails, the widget is rendered by grab() below.
            const QPixmap shot = screen->grabWindow(window->winId());
            if (!shot.isNull())
                return shot.toImage();
        }
    }
    return window->grab().toImage();
}

} // namespace

TEST(SmoothCornersShowcase, ThemedWindowUnderTwoThemes)
{
    std::unique_ptr<QWidget> window(build_showcase());
    const QString dir = qEnvironmentVariable("KESTRUNE_SCREENSHOT_DIR");
    const QStringList themes{S("mica_dark"), S("frosted_smoke")};
    std::vector<QRgb> panelColours;
    for (const QString &theme : themes) {
        SCOPED_TRACE(theme.toStdString());
        // A theme that could not be set, or set no change, needs no re-theme. The window is hidden
        // at this point in both rounds, so its colours are brought up to date by the show that
        // follows.
        if (styles::set_active_theme(theme))
            retheme_all();
        window->show();
        const QImage shot = capture(window.get()).convertToFormat(QImage::Format_ARGB32);
        if (!dir.isEmpty()) {
            EXPECT_TRUE(shot.save(QDir(dir).filePath(S("smooth_corners_%1.png").arg(theme))));
        }
        auto *panel = window->findChild<QFrame *>(S("panel"));
        ASSERT_TRUE(panel);
        ASSERT_TRUE(smooth_look_of(panel));
        // Scale between the logical and the captured picture (high-DPI screens).
        const double scale = double(shot.width()) / window->width();
        // A point in the middle of the panel, 6 px below its top edge, lies inside the 1 px border
        // and above the contents, which start at a margin of 18. Only the panel's fill can be
        // there. In a 360 px wide window it is at (180, 30), which on a screen with scale 2 is
        // read at (360, 60).
        const QPoint inPanel = panel->mapTo(window.get(), QPoint(panel->width() / 2, 6));
        const QRgb pixel = shot.pixel(QPoint(int(inPanel.x() * scale), int(inPanel.y() * scale)));
        EXPECT_EQ(pixel, styles::theme_qcolor(QColor(S("#1E1E24"))).rgba());
        panelColours.push_back(pixel);
        window->hide();
    }
    // Each colour was compared with its theme's value above; this makes sure the two themes differ
    // there, so the second round tested a real change.
    EXPECT_NE(panelColours[0], panelColours[1]);
}

// ---------------------------------------------------------------------------
// Borders painted from kept pictures

namespace {

struct LookRow
{
    const char *name;
    RoundedLook look;
};

// The inset in each row is half the border width, for example 0.5 for 1 px and 0.75 for 1.5 px. In
// the last row the shape is 44 - 2 = 42 wide, so the radius of 30 is more than the half side of
// 21, and Qt limits it. The resize test takes the second row by its index, so the order matters.
std::vector<LookRow> rounded_look_rows()
{
    const auto rgba = [](int r, int g, int b, int a) { return std::optional<QColor>(QColor(r, g, b, a)); };
    return {
        {"wide panel, faint border", {{712, 188}, 0.5, 9.5, rgba(0x2B, 0x2B, 0x2B, 255), rgba(255, 255, 255, 20), 1.0}},
        {"card, opaque border", {{142, 104}, 0.5, 7.5, rgba(0x27, 0x27, 0x2A, 255), rgba(0x60, 0xCD, 0xFF, 255), 1.0}},
        {"two-pixel border", {{142, 104}, 1.0, 7.0, rgba(0x1E, 0x29, 0x3B, 255), rgba(0x38, 0xBD, 0xF8, 255), 2.0}},
        {"see-through fill and border", {{300, 120}, 0.75, 20.5, rgba(10, 20, 30, 200), rgba(200, 100, 50, 128), 1.5}},
        {"border alone", {{120, 30}, 0.5, 5.5, std::nullopt, rgba(255, 255, 255, 38), 1.0}},
        {"radius larger than half the side", {{44, 44}, 1.0, 30.0, rgba(0x1E, 0x3A, 0x8A, 255), rgba(0x60, 0xCD, 0xFF, 255), 2.0}},
    };
}

// Opaque and different at every pixel, so that a blend rounded otherwise
// than Qt's shows.
QImage patterned_canvas(QSize size, int scale)
{
    // The pattern is written in device pixels, before the ratio is set. From then on a painter
    // works in logical units, so the same look can be drawn at either scale.
    QImage canvas(size * scale, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x)
            canvas.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 13) & 0xFF, (x + 3 * y) & 0xFF));
    }
    canvas.setDevicePixelRatio(scale);
    return canvas;
}

QImage painted(QImage canvas, QPointF origin, const std::function<void(QPainter &)> &paint)
{
    // The canvas came in by value and detaches when the painter opens it, so the caller's image
    // stays clean for the next comparison.
    QPainter painter(&canvas);
    painter.translate(origin);
    paint(painter);
    // The painter has to let go of the image before it is handed back, as it would otherwise still
    // be active on the image when the function returns.
    painter.end();
    return canvas;
}

// The reference for the comparison: the shape stroked and filled directly by Qt. For a size of 142
// by 104 and an inset of 0.5 the path runs from 0.5 to 141.5, and a 1 px pen centred on it covers
// the outermost pixel column exactly.
QImage drawn_as_path(const QImage &canvas, QPointF origin, const RoundedLook &look)
{
    return painted(canvas, origin, [&](QPainter &painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(look.border ? QPen(*look.border, look.border_width) : QPen(Qt::NoPen));
        painter.setBrush(look.fill ? QBrush(*look.fill) : QBrush(Qt::NoBrush));
        const QRectF shape = QRectF(QPointF(0, 0), QSizeF(look.size)).adjusted(look.inset, look.inset, -look.inset, -look.inset);
        painter.drawRoundedRect(shape, look.radius, look.radius, Qt::AbsoluteSize);
    });
}

QImage drawn_as_look(const QImage &canvas, QPointF origin, const RoundedLook &look)
{
    return painted(canvas, origin, [&](QPainter &painter) { paint_rounded_look(painter, look); });
}

// Walks the size of the first image, so both must be equally large. The callers meet this by
// painting both on copies of one canvas.
int pixels_differing(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    }
    return count;
}

} // namespace

TEST(RoundedLookLayers, PaintsThePixelsDrawRoundedRectPaints)
{
    struct Placement
    {
        const char *name;
        int scale;
        QPointF origin;
        // Whether a picture is expected to be kept. At a fractional origin such as (10.5, 3.25)
        // the smoothed edges fall differently on the pixels, so a picture made for whole pixels
        // would not match and the shape is stroked each time.
        bool kept;
    };
    const Placement placements[] = {
        {"at the canvas origin", 1, {0, 0}, true},
        {"on whole pixels inside a window", 1, {24, 17}, true},
        {"at twice the pixels", 2, {24, 17}, true},
        {"between pixels", 1, {10.5, 3.25}, false},
    };
    for (const LookRow &row : rounded_look_rows()) {
        for (const Placement &place : placements) {
            SCOPED_TRACE(std::string(row.name) + ", " + place.name);
            // The kept pictures are shared between paints, so the count at the end of a case is
            // only meaningful when it starts from none.
            _clear_rounded_look_layers();
            // The extra 40 by 30 is more than the largest offset of (24, 17), so no part of the
            // shape is cut off at the canvas edge.
            const QImage canvas = patterned_canvas(row.look.size + QSize(40, 30), place.scale);
            const QImage expected = drawn_as_path(canvas, place.origin, row.look);
            // The first paint makes the picture, the next ones draw from it.
            for (int paint = 0; paint < 3; ++paint) {
                SCOPED_TRACE(paint);
                // Not one pixel may differ, neither in the paint that makes the picture nor in
                // those that reuse it. A difference would show as a flicker between the first and
                // later paints.
                EXPECT_EQ(pixels_differing(drawn_as_look(canvas, place.origin, row.look), expected), 0);
            }
            EXPECT_EQ(_rounded_look_layers_kept(), place.kept ? 1 : 0);
        }
    }
    _clear_rounded_look_layers();
}

TEST(RoundedLookLayers, KeepsAResizedBorderOnlyWhenTheNewSizeComesAgain)
{
    _clear_rounded_look_layers();
    RoundedLook look = rounded_look_rows()[1].look;
    const QImage canvas = patterned_canvas(QSize(240, 160), 1);
    // With nothing kept yet, a single paint is enough to keep this border.
    drawn_as_look(canvas, {0, 0}, look);
    EXPECT_EQ(_rounded_look_layers_kept(), 1);

    // Each size of a resize is painted once: stroked, nothing more kept.
    for (int width = 150; width < 160; ++width) {
        // Ten widths from 150 to 159, each painted once. Keeping a picture for each would fill the
        // store with sizes that do not come back while a window is being dragged.
        look.size.setWidth(width);
        EXPECT_EQ(pixels_differing(drawn_as_look(canvas, {3, 4}, look), drawn_as_path(canvas, {3, 4}, look)), 0);
    }
    EXPECT_EQ(_rounded_look_layers_kept(), 1);

    // The size the window kept comes again at its next paint.
    EXPECT_EQ(pixels_differing(drawn_as_look(canvas, {3, 4}, look), drawn_as_path(canvas, {3, 4}, look)), 0);
    // The loop left the width at 159, so the paint above was the second at that size. That
    // repetition is what gets it kept, next to the picture of the first size.
    EXPECT_EQ(_rounded_look_layers_kept(), 2);
    _clear_rounded_look_layers();
}

#include "test_smooth_corners.moc"

} // namespace KESTRUNE_TEST_FILE
