// Which wording a profile shows: one place chooses, so the translation layer
// and the window filter cannot disagree.

#include "core/text/platform_wording.h"

#include "base/profile.h"

#include <gtest/gtest.h>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::platform_wording;
using kestrune::core::wording_is_rewritten;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;

TEST(PlatformWording, EachProfileShowsItsOwnWording)
{
    const QString text = QStringLiteral("Reveal in Windows Explorer (Ctrl+Shift+F5) or empty the Recycle Bin");
    struct Row
    {
        const char *name;
        PlatformProfile profile;
        QString shown;
        bool rewritten;
    };
    const Row rows[] = {
        {"windows as written", PlatformProfile::windows, text, false},
        {"mac", PlatformProfile::mac, QStringLiteral("Reveal in Finder (fn+Control+Shift+F5) or empty the Trash"), true},
        {"linux", PlatformProfile::linux, QStringLiteral("Reveal in File Manager (Ctrl+Shift+F5) or empty the Trash"),
         true},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(platform_wording(text, row.profile).toStdString(), row.shown.toStdString()) << row.name;
        EXPECT_EQ(wording_is_rewritten(row.profile), row.rewritten) << row.name;
        // Without a profile argument the current profile decides, at the call.
        const ScopedProfile current(row.profile);
        EXPECT_EQ(platform_wording(text).toStdString(), row.shown.toStdString()) << row.name;
        EXPECT_EQ(wording_is_rewritten(), row.rewritten) << row.name;
    }
}

} // namespace KESTRUNE_TEST_FILE
