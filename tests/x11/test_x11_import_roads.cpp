// The real program on a real X server given a workspace file from outside:
// named on its command line at start, and handed by a second launch to the
// instance that runs. The review is found on the server as the window
// manager lists it, by its title and the process that owns it.

#include "support/test_env.h"
#include "support/worlds/workspace_file.h"
#include "support/x11/x11_program.h"
#include "support/x11/x11_session.h"

#include <gtest/gtest.h>

#include <QFileInfo>

namespace kestrune {
namespace {

using test::Program;
using test::wait_for;
using test::windows_of;

const QString kProgram = test::program_path();
const QString kReviewTitle = QStringLiteral("Import Workspaces (.kestrune)");

// A workspace file of another installation, in a folder of this test.
QString shared_file()
{
    const QString dir = test::makeTempDir(QStringLiteral("shared"));
    const QString path = dir + QStringLiteral("/team set.kestrune");
    EXPECT_TRUE(test::write_workspace_file(path, QStringLiteral("5e6f7a8b-9c0d-4e1f-a2b3-c4d5e6f7a8b9"),
                                           QStringLiteral("Team Set"), dir));
    return QFileInfo(path).canonicalFilePath();
}

TEST(X11ImportRoads, AFileNamedAtStartOpensItsReviewWindow)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    if (kProgram.isEmpty())
        GTEST_SKIP() << "built without the program";
    const QString file = shared_file();

    Program program({file});
    ASSERT_TRUE(program.running());
    EXPECT_TRUE(wait_for([&] { return windows_of(program.pid(), kReviewTitle).size() == 1; }, 60000))
        << "no review window";
    EXPECT_TRUE(program.running());
}

TEST(X11ImportRoads, ASecondLaunchWithAFileOpensTheReviewInTheRunningInstance)
{
    KESTRUNE_REQUIRE_X11_SESSION();
    if (kProgram.isEmpty())
        GTEST_SKIP() << "built without the program";
    const QString file = shared_file();

    Program first({});
    ASSERT_TRUE(first.running());
    ASSERT_TRUE(wait_for([&] { return !windows_of(first.pid()).empty(); }, 60000))
        << "the first instance showed no window";
    EXPECT_TRUE(windows_of(first.pid(), kReviewTitle).empty());

    Program second({file}, Program::Output::Kept);
    ASSERT_TRUE(second.finished(30000)) << "the second launch did not end";
    EXPECT_EQ(second.exit_code(), 0);
    EXPECT_TRUE(second.out().contains(
        QStringLiteral("[Kestrune] Forwarded '%1' to running instance for import.").arg(file).toUtf8()))
        << second.out().constData();

    EXPECT_TRUE(wait_for([&] { return windows_of(first.pid(), kReviewTitle).size() == 1; }, 30000))
        << "no review window in the running instance";
    EXPECT_TRUE(first.running());
}

} // namespace
} // namespace kestrune
