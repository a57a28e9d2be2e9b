/*
 * Builds the dock on the test stage and checks its starting position and height.
 */
#include "ui/desktop/dock/shared/dock_capsule_frame.h"
#include "ui/desktop/dock/dock_stage.h"

namespace kestrune {
namespace KESTRUNE_TEST_FILE {

class DockStageSmoke : public test::DockStage
{
};

TEST_F(DockStageSmoke, BuildsLockedAndCentredBelowTheMenuBar)
{
    ui::KestruneDock &d = dock();
    EXPECT_EQ(d.y(), 33);
    EXPECT_EQ(d.height(), 62);
    // A 600 px dock sits at x = 420; from 1420 px up it stays at 10.
    EXPECT_EQ(d.x(), 0 + std::max(10, (1440 - d.width()) / 2));
}

} // namespace
} // namespace kestrune
