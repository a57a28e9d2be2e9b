// The non-recursive filter every watch's events pass through: an event is
// kept when its source, or for a move either end, is the watched folder or
// an entry directly inside it, compared as exact text.

#include "platform/fswatch.h"

#include <gtest/gtest.h>

#include <ostream>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::platform::fswatch;

namespace {

struct FilterRow
{
    const char *name;
    QString root;
    FsEvent event;
    bool dropped;
};

void PrintTo(const FilterRow &row, std::ostream *os)
{
    *os << row.name;
}

FsEvent created(const QString &path)
{
    return FsEvent{FsEvent::Kind::Created, path, QString(), false};
}

FsEvent moved(const QString &src, const QString &dest)
{
    return FsEvent{FsEvent::Kind::Moved, src, dest, false};
}

class FilterRows : public ::testing::TestWithParam<FilterRow>
{
};

TEST_P(FilterRows, KeepOnlyTheFolderAndItsDirectEntries)
{
    const FilterRow &row = GetParam();
    EXPECT_EQ(is_recursive_event(row.root, row.event), row.dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FilterRows,
    ::testing::Values(
        FilterRow{"the_folder_itself", "/w", FsEvent{FsEvent::Kind::Deleted, "/w", {}, true}, false},
        FilterRow{"direct_child", "/w", created("/w/f.txt"), false},
        FilterRow{"direct_child_folder", "/w", FsEvent{FsEvent::Kind::Created, "/w/d", {}, true}, false},
        FilterRow{"grandchild", "/w", created("/w/sub/f.txt"), true},
        FilterRow{"sibling_sharing_the_prefix", "/w", created("/wx/f.txt"), true},
        FilterRow{"other_case", "/w", created("/W/f.txt"), true},
        FilterRow{"move_out_of_the_folder", "/w", moved("/w/f.txt", "/x/f.txt"), false},
        FilterRow{"move_into_the_folder", "/w", moved("/x/sub/f.txt", "/w/f.txt"), false},
        FilterRow{"move_into_a_subfolder", "/w", moved("/w/f.txt", "/w/sub/f.txt"), false},
        FilterRow{"move_between_subfolders", "/w", moved("/w/a/f.txt", "/w/b/f.txt"), true},
        FilterRow{"destination_counts_only_for_a_move", "/w",
                  FsEvent{FsEvent::Kind::Created, "/x/f.txt", "/w/f.txt", false}, true},
        FilterRow{"empty_source_is_passed_over", "/w", moved("", "/w/f.txt"), false},
        FilterRow{"no_candidate_at_all", "/w", moved("", ""), true},
        FilterRow{"empty_source_of_a_creation", "/w", created(""), true},
        FilterRow{"root_of_the_file_system", "/", created("/f.txt"), false},
        FilterRow{"below_the_root_of_the_file_system", "/", created("/a/f.txt"), true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
