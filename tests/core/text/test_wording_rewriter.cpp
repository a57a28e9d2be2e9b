// The pass both wording tables share, on small tables of its own so each
// rule shows by itself.

#include "core/text/wording_rewriter.h"

#include <gtest/gtest.h>

#include <array>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::WordingPair;
using kestrune::core::WordingRewriter;

namespace {

struct Row
{
    const char *name;
    QString text;
    QString expected;
};

} // namespace

TEST(WordingRewriter, FirstEntryInTableOrderWinsAndOutputIsNotRescanned)
{
    static const std::array<WordingPair, 4> table = {{
        {u"ab", u"X"},
        {u"abc", u"never"}, // shadowed: "ab" is tried first at the same position
        {u"b", u"ab"},      // its output holds "ab", which must stay
        {u"ç", u"c"},       // a lead unit outside Latin-1
    }};
    const WordingRewriter rewriter{std::span<const WordingPair>(table)};
    const Row rows[] = {
        {"earlier shorter entry wins", QStringLiteral("abc"), QStringLiteral("Xc")},
        {"replacement not looked at again", QStringLiteral("b"), QStringLiteral("ab")},
        {"adjacent matches", QStringLiteral("abb"), QStringLiteral("Xab")},
        {"match at the very end", QStringLiteral("zzç"), QStringLiteral("zzc")},
        {"lead unit without a full match", QStringLiteral("a"), QStringLiteral("a")},
        {"nothing to replace", QStringLiteral("zzz"), QStringLiteral("zzz")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(rewriter.rewrite(row.text).toStdString(), row.expected.toStdString()) << row.name;
}

TEST(WordingRewriter, UnchangedTextIsSharedNotCopied)
{
    static const std::array<WordingPair, 1> table = {{{u"Bin", u"Trash"}}};
    const WordingRewriter rewriter{std::span<const WordingPair>(table)};
    const QString text = QString::fromLatin1("Open the folder");
    EXPECT_EQ(rewriter.rewrite(text).constData(), text.constData());
}

// An empty Windows wording has no first unit to index by, and would match at
// every position without moving on.
TEST(WordingRewriter, EmptyWindowsWordingIsIgnored)
{
    static const std::array<WordingPair, 3> table = {
        {{QStringView(), u"X"}, {u"", u"Y"}, {u"Bin", u"Trash"}}};
    const WordingRewriter rewriter{std::span<const WordingPair>(table)};
    EXPECT_EQ(rewriter.rewrite(QStringLiteral("a Bin")), QStringLiteral("a Trash"));
}

} // namespace KESTRUNE_TEST_FILE
