/*
 * Feeds autostart entries in different states to the object from make_xdg_start_at_login and
 * checks both what it reports and what it leaves on disk. A row may first write kestrune.desktop
 * into a fresh temporary folder; the object is then asked for the enabled state, told to refresh,
 * and the file is read back. The two answers are independent: a hidden or disabled entry reports
 * false but still gets its program path renewed.
 */
#include "app/start_at_login.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>
#include <ostream>

using kestrune::app::make_xdg_start_at_login;

namespace {

const QString kProgram = QStringLiteral("/opt/Kestrune App/kestrune");
// The program path holds a space, so the Exec value has to stand in double quotes; without them it
// would split into two arguments.
const QString kExec = QStringLiteral("Exec=\"/opt/Kestrune App/kestrune\"");

struct EntryRow
{
    const char *name;
    std::optional<QByteArray> entry; // nothing: no entry file
    bool enabled;
    bool refreshed;
    // Nothing in the rows where the refresh reports false, as there is no rewritten line to look
    // for.
    std::optional<QString> execAfter;
};

void PrintTo(const EntryRow &row, std::ostream *os)
{
    *os << row.name;
}

class XdgStartAtLogin : public ::testing::TestWithParam<EntryRow>
{
};

TEST_P(XdgStartAtLogin, ReadsAndRefreshesTheAutostartEntry)
{
    const EntryRow &row = GetParam();
    const QString dir = kestrune::test::makeTempDir(QStringLiteral("autostart"));
    const QString entry = dir + QStringLiteral("/kestrune.desktop");
    if (row.entry)
        kestrune::test::writeFile(entry, *row.entry);

    auto autostart = make_xdg_start_at_login(dir, kProgram);
    EXPECT_EQ(autostart->is_autostart_enabled(), row.enabled);
    EXPECT_EQ(autostart->refresh_autostart_path(), row.refreshed);
    if (row.execAfter) {
        const QStringList lines = QString::fromUtf8(kestrune::test::readFile(entry)).split(QLatin1Char('\n'));
        // Whole lines are compared, so a path with text left behind it does not pass. The Name
        // line shows that renewing Exec did not cost the entry its name.
        EXPECT_TRUE(lines.contains(*row.execAfter));
        EXPECT_TRUE(lines.contains(QStringLiteral("Name=Kestrune")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, XdgStartAtLogin,
    ::testing::Values(EntryRow{"no_entry", std::nullopt, false, false, std::nullopt},
                      EntryRow{"current", "[Desktop Entry]\nType=Application\nName=Kestrune\nExec=\"/opt/Kestrune App/kestrune\"\n",
                               true, true, kExec},
                      EntryRow{"moved_program", "[Desktop Entry]\nType=Application\nName=Kestrune\nExec=/old/place/kestrune\n",
                               true, true, kExec},
                      EntryRow{"hidden", "[Desktop Entry]\nName=Kestrune\nHidden=true\nExec=/old/kestrune\n", false, true, kExec},
                      EntryRow{"gnome_disabled", "[Desktop Entry]\nName=Kestrune\nX-GNOME-Autostart-enabled=false\nExec=x\n",
                               false, true, kExec},
                      EntryRow{"no_exec_line", "[Desktop Entry]\nName=Kestrune\n", true, false, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
