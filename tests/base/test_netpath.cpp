#include "base/netpath.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::_is_unc_or_network_path;
using kestrune::core::is_network_path;

namespace {

struct TextRow
{
    const char *name;
    QString text;
    bool remote;
};

const TextRow kTextRows[] = {
    {"empty", QString(), false},
    {"blanks only", QStringLiteral(" \t\u00a0 "), false},
    {"drive path", QStringLiteral("C:\\Users\\a.txt"), false},
    {"posix path", QStringLiteral("/Users/a/file.txt"), false},
    {"unc", QStringLiteral("\\\\server\\share\\f.txt"), true},
    {"unc forward slashes", QStringLiteral("//server/share/f.txt"), true},
    {"mixed separators", QStringLiteral("\\/server/x"), true},
    {"unc with blanks around", QStringLiteral("  \\\\server\\share \n"), true},
    {"extended length drive", QStringLiteral("\\\\?\\C:\\Users\\a.txt"), true},
    {"extended length unc", QStringLiteral("\\\\?\\UNC\\server\\share"), true},
    {"device form", QStringLiteral("\\\\.\\C:"), true},
    {"nt prefix drive", QStringLiteral("\\??\\C:\\Windows"), true},
    {"nt prefix unc", QStringLiteral("\\??\\UNC\\srv\\s"), true},
    {"nt prefix forward slashes", QStringLiteral("/?\?/C:/x"), true},
    {"file url with host", QStringLiteral("file://server/share/f.txt"), true},
    {"file url upper case", QStringLiteral("FILE://Server/Share"), true},
    {"file url backslashes", QStringLiteral("file:\\\\server\\x"), true},
    {"file url four slashes", QStringLiteral("file:////server/share"), true},
    {"file url five slashes", QStringLiteral("file://///server/share"), true},
    {"file url local drive", QStringLiteral("file:///C:/Users/a.txt"), false},
    {"file url local posix", QStringLiteral("file:///Users/a/f.txt"), false},
    {"file url without host", QStringLiteral("file://"), false},
    {"file url localhost", QStringLiteral("file://localhost/C:/a.txt"), false},
    {"file url localhost upper case", QStringLiteral("file://LOCALHOST/x"), false},
    {"file url loopback address", QStringLiteral("file://127.0.0.1/x"), false},
    {"file url localhost in blanks", QStringLiteral("file:// localhost /x"), false},
    {"file url localhost with port", QStringLiteral("file://localhost:80/x"), true},
    {"file url ipv6 loopback", QStringLiteral("file://[::1]/x"), true},
    {"file url drive as host", QStringLiteral("file://C:/Users/a.txt"), false},
    {"file url digit drive as host", QStringLiteral("file://1:/x"), false},
    {"file url two letter host", QStringLiteral("file://ab/x"), true},
    {"file url one slash", QStringLiteral("file:/C:/a.txt"), false},
    {"file url no slash", QStringLiteral("file:C:\\a.txt"), false},
    {"file scheme alone", QStringLiteral("file:"), false},
    {"smb url", QStringLiteral("smb://server/share"), false},
    {"web address", QStringLiteral("https://example.com/a"), false},
    {"mac special target", QStringLiteral("mac:network"), false},
    {"relative path", QStringLiteral("docs/a.txt"), false},
    {"shell target", QStringLiteral("shell:RecycleBinFolder"), false},
};

void PrintTo(const TextRow &row, std::ostream *os) { *os << row.name; }

class NetworkText : public ::testing::TestWithParam<TextRow>
{
};

TEST_P(NetworkText, EveryFormAndBothNamesAgree)
{
    const TextRow &row = GetParam();
    EXPECT_EQ(is_network_path(row.text), row.remote);
    EXPECT_EQ(is_network_path(std::optional<QString>(row.text)), row.remote);
    EXPECT_EQ(is_network_path(QVariant(row.text)), row.remote);
    EXPECT_EQ(is_network_path(row.text.toUtf8().constData()), row.remote);
    EXPECT_EQ(_is_unc_or_network_path(row.text), row.remote);
    EXPECT_EQ(_is_unc_or_network_path(std::optional<QString>(row.text)), row.remote);
    EXPECT_EQ(_is_unc_or_network_path(QVariant(row.text)), row.remote);
    EXPECT_EQ(_is_unc_or_network_path(row.text.toUtf8().constData()), row.remote);
}

INSTANTIATE_TEST_SUITE_P(Rows, NetworkText, ::testing::ValuesIn(kTextRows),
                         [](const ::testing::TestParamInfo<TextRow> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

struct ValueRow
{
    const char *name;
    QVariant value;
    bool remote;
};

void PrintTo(const ValueRow &row, std::ostream *os) { *os << row.name; }

class NetworkValue : public ::testing::TestWithParam<ValueRow>
{
};

TEST_P(NetworkValue, OnlyTextIsLookedAt)
{
    const ValueRow &row = GetParam();
    EXPECT_EQ(is_network_path(row.value), row.remote);
    EXPECT_EQ(_is_unc_or_network_path(row.value), row.remote);
}

// Bytes that would name a local file still count as remote: only text can
// be judged, and a caller must refuse whatever cannot.
INSTANTIATE_TEST_SUITE_P(Rows, NetworkValue,
                         ::testing::Values(ValueRow{"absent", QVariant(), false},
                                           ValueRow{"null pointer", QVariant::fromValue(nullptr), false},
                                           ValueRow{"bytes of unc", QVariant(QByteArray("\\\\srv\\share")), true},
                                           ValueRow{"bytes of local path", QVariant(QByteArray("/tmp/a")), true},
                                           ValueRow{"number", QVariant(42), true},
                                           ValueRow{"list", QVariant(QStringList{"/tmp/a"}), true},
                                           ValueRow{"local text", QVariant(QStringLiteral("/tmp/a")), false}),
                         [](const ::testing::TestParamInfo<ValueRow> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

TEST(NetworkAbsent, AbsentTextAndNullPointerAreLocal)
{
    EXPECT_FALSE(is_network_path(std::optional<QString>()));
    EXPECT_FALSE(_is_unc_or_network_path(std::optional<QString>()));
    EXPECT_FALSE(is_network_path(static_cast<const char *>(nullptr)));
    EXPECT_FALSE(_is_unc_or_network_path(static_cast<const char *>(nullptr)));
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
