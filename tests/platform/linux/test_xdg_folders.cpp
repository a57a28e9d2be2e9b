// The XDG base folders: the variable when it holds an absolute path, else
// the default below the home folder. A relative value must never count:
// taken as given it names a folder below the working folder, where the
// autostart entry or the file type would then be written.

#include "platform/linux/xdg_folders.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>

#include <optional>
#include <string>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune::platform;

namespace {

struct BaseRow
{
    const char *name;
    const char *variable;
    QString (*folder)();
    std::optional<QByteArray> value;
    QString expected; // "~" stands for the home folder
};

class XdgBaseFolder : public testing::TestWithParam<BaseRow>
{
};

TEST_P(XdgBaseFolder, TakesOnlyAnAbsoluteValue)
{
    const BaseRow &row = GetParam();
    const kestrune::test::ScopedEnv variable(row.variable, row.value);
    QString expected = row.expected;
    if (expected.startsWith(QLatin1Char('~')))
        expected = QDir::homePath() + expected.mid(1);
    EXPECT_EQ(row.folder(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, XdgBaseFolder,
    testing::Values(
        BaseRow{"config_absolute", "XDG_CONFIG_HOME", xdg::config_home, QByteArray("/srv/cfg"), "/srv/cfg"},
        BaseRow{"config_relative", "XDG_CONFIG_HOME", xdg::config_home, QByteArray("cfg"), "~/.config"},
        BaseRow{"config_dot_relative", "XDG_CONFIG_HOME", xdg::config_home, QByteArray("./cfg"), "~/.config"},
        BaseRow{"config_empty", "XDG_CONFIG_HOME", xdg::config_home, QByteArray(""), "~/.config"},
        BaseRow{"config_unset", "XDG_CONFIG_HOME", xdg::config_home, std::nullopt, "~/.config"},
        BaseRow{"data_absolute", "XDG_DATA_HOME", xdg::data_home, QByteArray("/srv/data"), "/srv/data"},
        BaseRow{"data_relative", "XDG_DATA_HOME", xdg::data_home, QByteArray("data"), "~/.local/share"},
        BaseRow{"data_unset", "XDG_DATA_HOME", xdg::data_home, std::nullopt, "~/.local/share"}),
    [](const testing::TestParamInfo<BaseRow> &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
