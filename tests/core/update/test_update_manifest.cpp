#include "core/update/manifest_json.h"
#include "core/update/update_config.h"
#include "core/update/update_manifest.h"
#include "base/profile.h"

#include <gtest/gtest.h>

#include <QString>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::core;

namespace {

JsonValue parsed(const char *text)
{
    return parse_manifest_json(QString::fromUtf8(text));
}

// ---- versions ------------------------------------------------------------------

struct ParseCase
{
    const char *name;
    QString text;
    QList<qint64> numbers;
};

void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class ParseVersion : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ParseVersion, GivesItsNumbers)
{
    EXPECT_EQ(parse_version(GetParam().text), GetParam().numbers);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ParseVersion,
    ::testing::Values(ParseCase{"leading_v", QStringLiteral("v1.9.2"), {1, 9, 2}},
                      ParseCase{"many_vs", QStringLiteral(" vV1.2.3 "), {1, 2, 3}},
                      ParseCase{"padded", QStringLiteral("2.0"), {2, 0, 0}},
                      ParseCase{"suffix_cut", QStringLiteral("1.10.0-beta.2"), {1, 10, 0}},
                      ParseCase{"empty", QString(), {0, 0, 0}},
                      ParseCase{"leading_dash", QStringLiteral("-1.2.3"), {0, 0, 0}},
                      ParseCase{"letters_dropped", QStringLiteral("1.x.3"), {1, 0, 3}},
                      ParseCase{"digits_joined", QStringLiteral("1a2.0.0"), {12, 0, 0}},
                      ParseCase{"four_kept", QStringLiteral("1.2.3.4"), {1, 2, 3, 4}}),
    [](const auto &info) { return std::string(info.param.name); });

struct NewerCase
{
    const char *name;
    const char *candidate;
    const char *current;
    bool newer;
};

void PrintTo(const NewerCase &c, std::ostream *os)
{
    *os << c.name;
}

class NewerVersion : public ::testing::TestWithParam<NewerCase>
{
};

TEST_P(NewerVersion, OrdersNumerically)
{
    EXPECT_EQ(is_newer_version(QString::fromLatin1(GetParam().candidate), QString::fromLatin1(GetParam().current)),
              GetParam().newer);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NewerVersion,
    ::testing::Values(NewerCase{"same", "1.9.2", "1.9.2", false}, NewerCase{"numeric_not_textual", "1.10.0", "1.9.2", true},
                      NewerCase{"leading_v", "v1.9.3", "1.9.2", true}, NewerCase{"older", "1.9.1", "1.9.2", false},
                      NewerCase{"pre_release_of_same", "2.0.0-rc1", "2.0.0", false},
                      NewerCase{"longer_is_higher", "1.2.3.0", "1.2.3", true},
                      NewerCase{"shorter_is_lower", "1.2.3", "1.2.3.0", false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(NewerVersion, AnAbsentCurrentIsTheRunningProgram)
{
    EXPECT_FALSE(is_newer_version(u"1.9.2"));
    EXPECT_TRUE(is_newer_version(u"1.9.3"));
}

TEST(VersionText, AcceptsThreeNumbersAndASuffixOnly)
{
    for (const char *good : {"1.10.0", "2.0.0-beta.1", " 1.9.3 ", "0.0.0"})
        EXPECT_TRUE(is_version_text(QString::fromLatin1(good))) << good;
    for (const char *bad : {"1.2", "1.2.3.4", "1.2.3+5", "v1.2.3", "1.2.3-", "1.2.3-b_1", ""})
        EXPECT_FALSE(is_version_text(QString::fromLatin1(bad))) << bad;
}

// ---- resolution ------------------------------------------------------------------

UpdateInfo resolved(const char *manifest, const char *current = "1.9.2", const char *key = "windows-x64")
{
    return resolve_manifest_for_platform(parsed(manifest), QString::fromLatin1(current), QString::fromLatin1(key));
}

struct ChoiceCase
{
    const char *name;
    const char *current;
    const char *key;
    const char *entry;
    const char *mode;
    const char *url;
    const char *sha256;
    bool forced;
};

void PrintTo(const ChoiceCase &c, std::ostream *os)
{
    *os << c.name;
}

class PackageChoice : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(PackageChoice, PicksModeAddressAndChecksum)
{
    const ChoiceCase &row = GetParam();
    const QString manifest = QStringLiteral(R"({"latest":"1.9.3","min_supported":"1.5.0","platforms":{"%1":%2}})")
                                 .arg(QLatin1String(row.key), QLatin1String(row.entry));
    const UpdateInfo info = resolve_manifest_for_platform(parse_manifest_json(manifest), QString::fromLatin1(row.current),
                                                          QString::fromLatin1(row.key));
    EXPECT_EQ(info.mode, QLatin1String(row.mode));
    EXPECT_EQ(info.download_url, QLatin1String(row.url));
    EXPECT_EQ(info.sha256, QLatin1String(row.sha256));
    EXPECT_EQ(info.forced_reinstall, row.forced);
}

constexpr const char *kFullEntry =
    R"({"mode":"files","url":"https://u.test/p.zip","sha256":"AA","reinstall_url":"https://u.test/i.exe"})";

INSTANTIATE_TEST_SUITE_P(
    Rows, PackageChoice,
    ::testing::Values(
        ChoiceCase{"forced_takes_the_installer_and_the_entry_checksum", "1.4.0", "windows-x64", kFullEntry, "reinstall",
                   "https://u.test/i.exe", "aa", true},
        ChoiceCase{"forced_without_installer_stays_a_patch", "1.4.0", "windows-x64",
                   R"({"mode":"files","url":"https://u.test/p.zip","sha256":"AA","reinstall_url":""})", "files",
                   "https://u.test/p.zip", "aa", true},
        ChoiceCase{"forced_with_own_installer_checksum", "1.4.0", "windows-x64",
                   R"({"url":"u","sha256":"AA","reinstall_url":"i","reinstall_sha256":"BB"})", "reinstall", "i", "bb", true},
        ChoiceCase{"empty_installer_checksum_is_kept", "1.4.0", "windows-x64",
                   R"({"url":"u","sha256":"AA","reinstall_url":"i","reinstall_sha256":""})", "reinstall", "i", "", true},
        ChoiceCase{"reinstall_in_any_case", "1.9.2", "windows-x64",
                   R"({"mode":"Reinstall","url":"u","sha256":"AA","reinstall_url":"i"})", "reinstall", "i", "aa", false},
        ChoiceCase{"reinstall_without_installer_keeps_its_mode", "1.9.2", "windows-x64",
                   R"({"mode":"REINSTALL","url":"u","sha256":"AA"})", "reinstall", "u", "aa", false},
        ChoiceCase{"unknown_mode_is_files", "1.9.2", "windows-x64",
                   R"({"mode":"delta","url":"u","sha256":"AA","reinstall_url":"i"})", "files", "u", "aa", false},
        ChoiceCase{"mac_ignores_mode_and_installer", "1.4.0", "macos-arm64",
                   R"({"mode":"files","url":"u","sha256":"AA","reinstall_url":"i","reinstall_sha256":"BB"})", "reinstall",
                   "u", "aa", true},
        ChoiceCase{"mac_prefix_is_case_sensitive", "1.9.2", "MacOS-arm64",
                   R"({"mode":"files","url":"u","sha256":"AA"})", "files", "u", "aa", false},
        ChoiceCase{"linux_follows_the_entry_mode", "1.9.2", "linux-x64",
                   R"({"mode":"reinstall","url":"u","sha256":"AA","reinstall_url":"i"})", "reinstall", "i", "aa", false},
        ChoiceCase{"checksum_trimmed_and_lowered_address_kept", "1.9.2", "windows-x64",
                   R"({"url":" u ","sha256":"  ABCdef  "})", "files", " u ", "abcdef", false},
        ChoiceCase{"entry_not_an_object", "1.9.2", "windows-x64", R"("nothing")", "files", "", "", false},
        ChoiceCase{"mac_entry_missing", "1.9.2", "macos-arm64", "null", "reinstall", "", "", false}),
    [](const auto &info) { return std::string(info.param.name); });

struct SizeCase
{
    const char *name;
    const char *size; // JSON, or nullptr for an absent member
    qint64 expected;
};

void PrintTo(const SizeCase &c, std::ostream *os)
{
    *os << c.name;
}

class PackageSize : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(PackageSize, ConvertsLikeAnIntegerCast)
{
    const QString entry = GetParam().size ? QStringLiteral(R"({"size":%1})").arg(QLatin1String(GetParam().size))
                                          : QStringLiteral("{}");
    const QString manifest = QStringLiteral(R"({"platforms":{"windows-x64":%1}})").arg(entry);
    EXPECT_EQ(resolve_manifest_for_platform(parse_manifest_json(manifest), QStringLiteral("1.9.2"),
                                            QStringLiteral("windows-x64"))
                  .size,
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PackageSize,
    ::testing::Values(SizeCase{"integer", "1048576", 1048576}, SizeCase{"text", "\"1048576\"", 1048576},
                      SizeCase{"text_with_blanks", "\" 42 \"", 42}, SizeCase{"fraction_cut", "1048576.9", 1048576},
                      SizeCase{"negative_fraction_towards_zero", "-2.5", -2}, SizeCase{"null", "null", 0},
                      SizeCase{"fraction_text", "\"12.5\"", 0}, SizeCase{"word", "\"large\"", 0},
                      SizeCase{"true_is_one", "true", 1}, SizeCase{"false", "false", 0}, SizeCase{"empty_text", "\"\"", 0},
                      SizeCase{"list", "[1]", 0}, SizeCase{"object", "{}", 0}, SizeCase{"nan", "NaN", 0},
                      SizeCase{"infinity", "Infinity", 0}, SizeCase{"beyond_64_bits", "123456789012345678901234567890", 0},
                      SizeCase{"absent", nullptr, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ResolveManifest, FillsTheWholeRecord)
{
    const UpdateInfo info = resolved(
        R"({"latest":" 1.9.3 ","min_supported":"1.0.0","published_at":" 2026-12-01 ","changelog":["a",2,null],)"
        R"("platforms":{"windows-x64":{"url":"https://u.test/p.zip","sha256":"AB","size":10,"dmg_url":"https://u.test/d"}}})");
    UpdateInfo expected;
    expected.current_version = QStringLiteral("1.9.2");
    expected.latest_version = QStringLiteral("1.9.3");
    expected.min_supported = QStringLiteral("1.0.0");
    expected.published_at = QStringLiteral("2026-12-01");
    expected.changelog = {QStringLiteral("a"), QStringLiteral("2"), QStringLiteral("null")};
    expected.platform_key = QStringLiteral("windows-x64");
    expected.mode = QStringLiteral("files");
    expected.download_url = QStringLiteral("https://u.test/p.zip");
    expected.sha256 = QStringLiteral("ab");
    expected.size = 10;
    expected.dmg_url = QStringLiteral("https://u.test/d");
    expected.update_available = true;
    EXPECT_EQ(info, expected);
    // Resolving alone never vouches for the manifest.
    EXPECT_FALSE(info.from_verified_manifest);
}

TEST(ResolveManifest, WithoutLatestOffersNothing)
{
    const UpdateInfo info = resolved("{}");
    EXPECT_EQ(info.latest_version, QStringLiteral("1.9.2"));
    EXPECT_FALSE(info.update_available);
    EXPECT_FALSE(info.forced_reinstall);
    EXPECT_EQ(info.min_supported, QStringLiteral("1.0.0"));
    EXPECT_TRUE(info.changelog.isEmpty());
    EXPECT_EQ(info.mode, QStringLiteral("files"));
    EXPECT_TRUE(info.download_url.isEmpty());
}

TEST(ResolveManifest, ASingleChangelogTextIsOneEntry)
{
    EXPECT_EQ(resolved(R"({"changelog":"Fixes"})").changelog, QStringList{QStringLiteral("Fixes")});
}

TEST(ResolveManifest, RefusesWhatIsNoManifest)
{
    for (const char *text : {"[]", "\"text\"", "3", "null"}) {
        try {
            resolved(text);
            ADD_FAILURE() << text;
        } catch (const InvalidUpdateError &error) {
            EXPECT_STREQ(error.what(), "Invalid update manifest format.");
        }
    }
}

TEST(ResolveManifest, NamesBadVersionsInItsMessage)
{
    const auto message = [](const char *manifest) {
        try {
            resolved(manifest);
        } catch (const InvalidUpdateError &error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(R"({"latest":"1.9"})"), "Invalid version string in update manifest: latest='1.9', min_supported='1.0.0'");
    EXPECT_EQ(message(R"({"latest":"1.9.3","min_supported":"v1.0.0"})"),
              "Invalid version string in update manifest: latest='1.9.3', min_supported='v1.0.0'");
    EXPECT_EQ(message(R"({"latest":null})"), "Invalid version string in update manifest: latest='null', min_supported='1.0.0'");
}

TEST(ResolveManifest, FlagsAreIndependent)
{
    const UpdateInfo info = resolved(R"({"latest":"1.9.2","min_supported":"2.0.0"})");
    EXPECT_FALSE(info.update_available);
    EXPECT_TRUE(info.forced_reinstall);
}

TEST(ResolveManifest, EmptyTextsTakeTheirDefaults)
{
    // An empty current version is 0.0.0; an empty key is the running build's.
    const platform::ScopedProfile linux_profile(platform::PlatformProfile::linux);
    const UpdateInfo info = resolve_manifest_for_platform(parsed(R"({"latest":"0.0.1","min_supported":"0.0.1"})"),
                                                          QString(), QString());
    EXPECT_EQ(info.current_version, QString());
    EXPECT_TRUE(info.update_available);
    EXPECT_TRUE(info.forced_reinstall);
    EXPECT_EQ(info.platform_key, QStringLiteral("linux-x64"));
    EXPECT_EQ(resolve_manifest_for_platform(parsed("{}")).current_version, QStringLiteral("1.9.2"));
}

TEST(PlatformKey, FollowsTheProfile)
{
    const std::pair<platform::PlatformProfile, const char *> rows[] = {
        {platform::PlatformProfile::mac, "macos-arm64"},
        {platform::PlatformProfile::windows, "windows-x64"},
        {platform::PlatformProfile::linux, "linux-x64"}};
    for (const auto &[profile, key] : rows) {
        const platform::ScopedProfile scoped(profile);
        EXPECT_EQ(get_current_platform_key(), QLatin1String(key));
    }
}

// ---- the manifest address ---------------------------------------------------------

TEST(ManifestAddress, PackagedBuildsIgnoreTheVariable)
{
    EXPECT_EQ(update_manifest_url(true, QStringLiteral("https://elsewhere.test/v.json"), QStringLiteral("https://c.test/x")),
              PROD_UPDATE_MANIFEST_URL());
}

TEST(ManifestAddress, DevelopmentRunsTakeTheVariableOrTheContentServer)
{
    EXPECT_EQ(update_manifest_url(false, QStringLiteral(""), QStringLiteral("https://c.test/x")), QString());
    EXPECT_EQ(update_manifest_url(false, QStringLiteral("https://e.test/v.json"), QStringLiteral("https://c.test/x")),
              QStringLiteral("https://e.test/v.json"));
    EXPECT_EQ(update_manifest_url(false, std::nullopt, QStringLiteral("https://c.test/x//")),
              QStringLiteral("https://c.test/x/u/version.json"));
}

TEST(ManifestAddress, TheProductionAddressIsOnAnAllowedHost)
{
    EXPECT_NO_THROW(_validate_update_url(PROD_UPDATE_MANIFEST_URL(), ALLOWED_UPDATE_HOSTS()));
    EXPECT_EQ(ALLOWED_UPDATE_HOSTS().size(), 2);
    EXPECT_TRUE(PROD_UPDATE_MANIFEST_URL().endsWith(QStringLiteral("/_kz_cdn/u/version.json")));
}

// ---- the address rule ---------------------------------------------------------------

struct AddressCase
{
    const char *name;
    QString url;
    const char *error; // nullptr: accepted
};

void PrintTo(const AddressCase &c, std::ostream *os)
{
    *os << c.name;
}

class UpdateAddress : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(UpdateAddress, IsJudgedBySchemeAndHostAlone)
{
    const QStringList hosts{QStringLiteral("updates.example"), QStringLiteral("www.updates.example")};
    if (!GetParam().error) {
        EXPECT_NO_THROW(_validate_update_url(GetParam().url, hosts));
        return;
    }
    try {
        _validate_update_url(GetParam().url, hosts);
        ADD_FAILURE() << "accepted";
    } catch (const InvalidUpdateError &error) {
        QString expected = QString::fromUtf8(GetParam().error);
        expected.replace(QStringLiteral("%1"), GetParam().url);
        EXPECT_EQ(QString::fromUtf8(error.what()), expected);
    }
}

constexpr const char *kUntrusted = "Untrusted update download URL rejected: %1";
constexpr const char *kEmpty = "Empty or invalid update URL rejected.";

INSTANTIATE_TEST_SUITE_P(
    Rows, UpdateAddress,
    ::testing::Values(
        AddressCase{"allowed", QStringLiteral("https://updates.example/u/version.json"), nullptr},
        AddressCase{"www_allowed", QStringLiteral("https://www.updates.example/p.zip"), nullptr},
        AddressCase{"capitals", QStringLiteral("HTTPS://UPDATES.Example/u"), nullptr},
        AddressCase{"port_and_user", QStringLiteral("https://me:pw@updates.example:8443/u"), nullptr},
        AddressCase{"blanks_around", QStringLiteral("  https://updates.example/u  "), nullptr},
        AddressCase{"plain_http", QStringLiteral("http://updates.example/u"), kUntrusted},
        AddressCase{"suffix_only", QStringLiteral("https://evilupdates.example/u"), kUntrusted},
        AddressCase{"sub_domain", QStringLiteral("https://a.updates.example/u"), kUntrusted},
        AddressCase{"trailing_dot", QStringLiteral("https://updates.example./u"), kUntrusted},
        AddressCase{"allowed_as_user", QStringLiteral("https://updates.example@evil.example/u"), kUntrusted},
        AddressCase{"no_host", QStringLiteral("https:///u"), kUntrusted},
        AddressCase{"file_scheme", QStringLiteral("file:///etc/passwd"), kUntrusted},
        AddressCase{"quoted_as_given", QStringLiteral(" http://updates.example/u "), kUntrusted},
        AddressCase{"empty", QString(), kEmpty}, AddressCase{"blank", QStringLiteral(" \t "), kEmpty}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
