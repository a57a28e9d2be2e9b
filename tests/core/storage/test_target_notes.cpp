// The notes of changed targets: each reader hears of what was noted since
// it opened or last took, apart from every other reader, and too many
// paths, or a change too wide to list, become "everything".

#include "core/storage/target_notes.h"

#include <gtest/gtest.h>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::TargetNotes;

namespace {

// The list comes in by value, so sorting leaves the caller's copy alone. Takes of several paths go
// through here because their order is not part of what is checked.
QStringList sorted(QStringList paths)
{
    paths.sort();
    return paths;
}

TEST(TargetNotes, EachReaderHearsWhatWasNotedSinceItsLastTake)
{
    TargetNotes notes;
    notes.note(QStringLiteral("/before"));
    const TargetNotes::Reader first = notes.open();
    EXPECT_TRUE(notes.take(first).paths.isEmpty()) << "nothing is kept for a reader not yet open";

    const TargetNotes::Reader second = notes.open();
    // The repeated "/a" and the null string must both vanish: four entries go in, two paths come
    // out.
    notes.note(QStringList{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/a"), QString()});
    EXPECT_EQ(sorted(notes.take(first).paths), (QStringList{"/a", "/b"}));
    notes.note(QStringLiteral("/c"));
    EXPECT_EQ(notes.take(first).paths, QStringList{"/c"});
    // The second reader has not taken since it opened, so both notes add up for it, untouched by
    // the first reader's two takes.
    EXPECT_EQ(sorted(notes.take(second).paths), (QStringList{"/a", "/b", "/c"}));

    notes.close(second);
    notes.note(QStringLiteral("/d"));
    EXPECT_TRUE(notes.take(second).paths.isEmpty()) << "a closed reader hears nothing";
    const TargetNotes::Taken taken = notes.take(first);
    EXPECT_EQ(taken.paths, QStringList{"/d"});
    EXPECT_FALSE(taken.everything);
}

TEST(TargetNotes, TooManyPathsOrAWideChangeBecomeEverythingUntilTaken)
{
    TargetNotes notes;
    const TargetNotes::Reader reader = notes.open();
    QStringList paths;
    // Each path is distinct, since repeats collapse and would leave the count short of the limit.
    for (qsizetype index = 0; index < TargetNotes::kMostPaths; ++index)
        paths.append(QStringLiteral("/f%1").arg(index));

    notes.note(paths);
    const TargetNotes::Taken kept = notes.take(reader);
    EXPECT_FALSE(kept.everything) << "as many as are kept";
    EXPECT_EQ(kept.paths.size(), TargetNotes::kMostPaths);

    // The take above emptied the reader, so this fills it exactly to the limit again and the next
    // new path tips it over.
    notes.note(paths);
    notes.note(QStringLiteral("/one-more"));
    const TargetNotes::Taken overflowed = notes.take(reader);
    EXPECT_TRUE(overflowed.everything);
    // An empty list alone is ambiguous: a reader has to look at `everything` to tell "all changed"
    // from "nothing changed".
    EXPECT_TRUE(overflowed.paths.isEmpty());

    notes.note(QStringLiteral("/later"));
    EXPECT_EQ(notes.take(reader).paths, QStringList{"/later"}) << "a take starts over";

    // One path before the wide change and one after it: neither may show up in the take.
    notes.note(QStringLiteral("/x"));
    notes.note_everything();
    notes.note(QStringLiteral("/y"));
    const TargetNotes::Taken wide = notes.take(reader);
    EXPECT_TRUE(wide.everything);
    EXPECT_TRUE(wide.paths.isEmpty());
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
