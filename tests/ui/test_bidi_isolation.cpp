// Paths, key sequences and Latin texts inside a text of the other
// direction: isolated, each reads left to right and whole on screen (its
// leading slash, brackets and trailing dots on their own sides), a sentence
// of its own direction keeps that direction, and what is isolated already
// or empty stays as it is.

#include "core/text/bidi_isolation.h"
#include "support/bidi_reading.h"
#include "ui/language_direction.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWidget>

#include <ostream>
#include <string>

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

const QString kLri(QChar(0x2066));
const QString kFsi(QChar(0x2068));
const QString kPdi(QChar(0x2069));
const QString kArabicOpen = QStringLiteral("\u0627\u0641\u062A\u062D ");
const QString kArabicMoved = QStringLiteral("\u0646\u064F\u0642\u0644 \u0625\u0644\u0649 ");

enum class Kind
{
    LeftToRight,
    OwnDirection,
};

struct IsolationRow
{
    const char *name;
    QString text;
    Kind kind;
    QString isolated;
    // The text the isolated one is shown in ("%1" stands for it), its
    // direction, and what a reader sees of it there.
    QString shown_in;
    Qt::LayoutDirection direction;
    QString seen;
};

void PrintTo(const IsolationRow &row, std::ostream *out)
{
    *out << row.name;
}

class Isolation : public ::testing::TestWithParam<IsolationRow>
{
};

TEST_P(Isolation, ReadsInItsOwnOrderAndWhole)
{
    const IsolationRow &row = GetParam();
    const QString isolated =
        row.kind == Kind::LeftToRight ? core::isolate_left_to_right(row.text) : core::isolate_own_direction(row.text);
    EXPECT_EQ(isolated, row.isolated);
    EXPECT_TRUE(isolated.isEmpty() || core::is_bidi_isolated(isolated));
    if (row.seen.isEmpty())
        return;
    const QString shown = row.shown_in.arg(isolated);
    const QString seen = test::seen_left_to_right(shown, row.direction);
    EXPECT_TRUE(seen.contains(row.seen)) << "seen: " << seen.toStdString();
    // What is isolated ends its sentence as a reader goes: left of the
    // Arabic letters, whether the sentence around it is Arabic (read from
    // the right) or an Arabic one stands inside an English text.
    const qsizetype at = seen.indexOf(row.seen);
    qsizetype letter = -1;
    for (qsizetype i = 0; i < seen.size(); ++i) {
        if (!row.seen.contains(seen.at(i)) && (seen.at(i).unicode() >= 0x0600 || seen.at(i) == QChar(0xFFFD))) {
            letter = i;
            break;
        }
    }
    ASSERT_GE(letter, 0) << "the Arabic letters are drawn";
    EXPECT_LT(at, letter) << "seen: " << seen.toStdString();
}

const QString kMixed = kArabicMoved + kLri + QStringLiteral("/home/user") + kPdi;

INSTANTIATE_TEST_SUITE_P(
    Rows, Isolation,
    ::testing::Values(
        IsolationRow{"posix_path", QStringLiteral("/home/user"), Kind::LeftToRight,
                     kLri + QStringLiteral("/home/user") + kPdi, kArabicOpen + QStringLiteral("%1"), Qt::RightToLeft,
                     QStringLiteral("/home/user")},
        IsolationRow{"windows_path", QStringLiteral("C:\\Users\\Sam\\Desktop\\"), Kind::LeftToRight,
                     kLri + QStringLiteral("C:\\Users\\Sam\\Desktop\\") + kPdi, kArabicOpen + QStringLiteral("%1"),
                     Qt::RightToLeft, QStringLiteral("C:\\Users\\Sam\\Desktop\\")},
        IsolationRow{"key_sequence_in_brackets", QStringLiteral("[Ctrl+Shift+F5]"), Kind::LeftToRight,
                     kLri + QStringLiteral("[Ctrl+Shift+F5]") + kPdi, kArabicOpen + QStringLiteral("%1"),
                     Qt::RightToLeft, QStringLiteral("[Ctrl+Shift+F5]")},
        IsolationRow{"english_text_ending_in_dots", QStringLiteral("Export .kestrune..."), Kind::OwnDirection,
                     kFsi + QStringLiteral("Export .kestrune...") + kPdi, kArabicOpen + QStringLiteral("%1"),
                     Qt::RightToLeft, QStringLiteral("Export .kestrune...")},
        // A sentence the program filled with an isolated path keeps its
        // right-to-left reading inside an English text: the path it ends
        // with stands left of its words.
        IsolationRow{"mixed_arabic_sentence_with_a_path", kMixed, Kind::OwnDirection, kFsi + kMixed + kPdi,
                     QStringLiteral("Moved: %1"), Qt::LeftToRight, QStringLiteral("/home/user")},
        IsolationRow{"already_isolated", kLri + QStringLiteral("/tmp") + kPdi, Kind::LeftToRight,
                     kLri + QStringLiteral("/tmp") + kPdi, kArabicOpen + QStringLiteral("%1"), Qt::RightToLeft,
                     QStringLiteral("/tmp")},
        IsolationRow{"already_isolated_name", kFsi + QStringLiteral("Work") + kPdi, Kind::OwnDirection,
                     kFsi + QStringLiteral("Work") + kPdi, QString(), Qt::RightToLeft, QString()},
        IsolationRow{"empty", QString(), Kind::LeftToRight, QString(), QString(), Qt::RightToLeft, QString()},
        IsolationRow{"empty_text", QString(), Kind::OwnDirection, QString(), QString(), Qt::RightToLeft, QString()}),
    [](const ::testing::TestParamInfo<IsolationRow> &info) { return std::string(info.param.name); });

// Two isolates side by side are not one: the text is wrapped again.
TEST(Isolation, TwoIsolatesSideBySideAreWrappedAsOne)
{
    const QString two = kLri + QStringLiteral("/a") + kPdi + kLri + QStringLiteral("/b") + kPdi;
    EXPECT_FALSE(core::is_bidi_isolated(two));
    EXPECT_EQ(core::isolate_left_to_right(two), kLri + two + kPdi);
}

// Someone's name with a pop that matches nothing and an override after it:
// the pop is left out, so the override ends with the isolate and what
// follows the name reads as written.
TEST(Isolation, AStrayPopCannotEndTheIsolateEarly)
{
    const QString rlo(QChar(0x202E));
    for (const bool own_direction : {true, false}) {
        SCOPED_TRACE(own_direction ? "own direction" : "left to right");
        const QString name = kPdi + rlo + QStringLiteral("fdp.exe");
        const QString isolated = own_direction ? core::isolate_own_direction(name) : core::isolate_left_to_right(name);
        EXPECT_EQ(isolated, (own_direction ? kFsi : kLri) + rlo + QStringLiteral("fdp.exe") + kPdi);
        const QString seen = test::seen_left_to_right(isolated + QStringLiteral(" (/home/user)"), Qt::LeftToRight);
        EXPECT_TRUE(seen.endsWith(QStringLiteral(" (/home/user)"))) << "seen: " << seen.toStdString();
    }
    const QString nested = kLri + QStringLiteral("a") + kPdi + kPdi + QStringLiteral("b");
    EXPECT_EQ(core::isolate_own_direction(nested), kFsi + kLri + QStringLiteral("a") + kPdi + QStringLiteral("b") + kPdi)
        << "a pop that closes an isolate of the text stays";
}

// The window decides: a right-to-left one isolates, a left-to-right one
// shows the text exactly as it is.
TEST(Isolation, OnlyARightToLeftLayoutIsolates)
{
    QWidget widget;
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::RightToLeft ? "right to left" : "left to right");
        widget.setLayoutDirection(direction);
        const bool isolates = direction == Qt::RightToLeft;
        EXPECT_EQ(ui::shown_left_to_right(QStringLiteral("/home"), &widget),
                  isolates ? kLri + QStringLiteral("/home") + kPdi : QStringLiteral("/home"));
        EXPECT_EQ(ui::shown_in_own_direction(QStringLiteral("Cancel..."), &widget),
                  isolates ? kFsi + QStringLiteral("Cancel...") + kPdi : QStringLiteral("Cancel..."));
        QGuiApplication::setLayoutDirection(direction);
        EXPECT_EQ(ui::shown_left_to_right(QStringLiteral("/home")),
                  isolates ? kLri + QStringLiteral("/home") + kPdi : QStringLiteral("/home"));
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

} // namespace KESTRUNE_TEST_FILE
} // namespace kestrune
