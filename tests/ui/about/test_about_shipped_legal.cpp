// The legal texts in the source tree's assets/legal, as a development run
// finds and reads them: whole, as UTF-8, wrapped for the viewer. The terms
// carry the licence word for word, and the privacy text names what the
// program really sends and the settings that turn it off, so neither can
// drift from the licence or the code unnoticed.

#include "base/runtime.h"
#include "core/net/wallpaper_guards.h"
#include "core/text/i18n.h"
#include "core/update/update_config.h"
#include "core/web/web_favicon_fetch.h"
#include "core/web/web_icons.h"
#include "ui/about/legal_texts.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

namespace {

// The viewer at its size wraps a longer line of its monospace font, which
// leaves a word or two alone on a line of their own (the licence keeps to
// 70 as well).
constexpr qsizetype kMaxColumns = 70;

QString source_file(const QString &relative)
{
    QFile file(*runtime::get_source_root() + u'/' + relative);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The text with every run of white space taken out, for addresses that the
// text breaks over two lines.
QString squeezed(QString text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.remove(space);
}

// An address built with "<name>" placeholders, as the text writes it.
QString with_placeholders(QString address)
{
    address.replace(QStringLiteral("%3C"), QStringLiteral("<"));
    return address.replace(QStringLiteral("%3E"), QStringLiteral(">"));
}

class ShippedLegalTexts : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(runtime::get_source_root()) << "a development build knows its sources"; }

    static QString privacy()
    {
        const std::optional<QString> text = ui::_load_privacy_text();
        return text.value_or(QString());
    }
};

} // namespace

TEST_F(ShippedLegalTexts, AreFoundInTheSourceTreeAndReadWhole)
{
    struct Row
    {
        QLatin1StringView file;
        std::optional<QString> (*load)();
    };
    const Row rows[] = {
        {ui::kEulaFileName, &ui::_load_eula_text},
        {ui::kTermsFileName, &ui::_load_terms_text},
        {ui::kPrivacyFileName, &ui::_load_privacy_text},
    };
    for (const Row &row : rows) {
        const QString file(row.file);
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(ui::_locate_legal_file(file), *runtime::get_source_root() + QStringLiteral("/assets/legal/") + file);
        const std::optional<QString> text = row.load();
        ASSERT_TRUE(text) << "not read as UTF-8";
        ASSERT_FALSE(text->isEmpty()) << "an empty text opens the web page instead";
        EXPECT_EQ(*text, source_file(QStringLiteral("assets/legal/") + file)) << "line ends other than LF";
        EXPECT_TRUE(text->endsWith(u'\n'));
        int number = 0;
        for (const QString &line : text->split(u'\n')) {
            ++number;
            EXPECT_LE(line.size(), kMaxColumns) << "line " << number << ": " << line.toStdString();
        }
    }
}

TEST_F(ShippedLegalTexts, TermsCarryTheLicenceWordForWord)
{
    const QString licence = source_file(QStringLiteral("LICENSE"));
    ASSERT_FALSE(licence.isEmpty());
    const std::optional<QString> terms = ui::_load_terms_text();
    ASSERT_TRUE(terms);
    EXPECT_TRUE(terms->endsWith(QStringLiteral("\n\n") + licence));
    EXPECT_TRUE(terms->contains(QStringLiteral("provided \"as is\"")));
}

// The example link's site as the fetch takes it from the address, every
// address its icon is asked at, and the header those requests carry.
TEST_F(ShippedLegalTexts, PrivacyNamesTheIconServicesAndWhatTheyAreSent)
{
    const QString text = privacy().simplified();
    const QString link = QStringLiteral("https://www.example.com/mail?u=7");
    const QString site = core::extract_domain(link);
    EXPECT_TRUE(text.contains(link + QStringLiteral(", Kestrune asks for the icon of \"") + site + u'"'))
        << site.toStdString();

    const QString compact = squeezed(text);
    const QStringList candidates = core::favicon_candidates(site, core::FaviconSources{});
    ASSERT_EQ(candidates.size(), 4);
    for (const QString &candidate : candidates) {
        SCOPED_TRACE(candidate.toStdString());
        const QUrl url(candidate);
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));
        EXPECT_TRUE(compact.contains(url.host() + u':'
                                     + url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::FullyEncoded)));
    }
    for (const auto &[name, value] : core::favicon_request_headers()) {
        if (name == "User-Agent") {
            const QString agent = QString::fromLatin1(value).replace(QStringLiteral(KESTRUNE_VERSION),
                                                                     QStringLiteral("<version>"));
            EXPECT_TRUE(text.contains(QStringLiteral("\"User-Agent: ") + agent + u'"')) << agent.toStdString();
        }
    }
}

// The update list, the package hosts and the gallery's files at the
// addresses the packaged program uses, with the headers those requests
// carry.
TEST_F(ShippedLegalTexts, PrivacyNamesTheContentServerAddressesAndHeaders)
{
    const QString text = privacy();
    const QString gallery = core::content_server_addresses(true, std::nullopt, std::nullopt).wallpaper_base;
    const QStringList addresses{
        core::PROD_UPDATE_MANIFEST_URL(),
        core::wallpaper_catalog_url(gallery),
        with_placeholders(core::wallpaper_thumbnail_url(gallery, QStringLiteral("<picture>"))),
        with_placeholders(core::wallpaper_tier_url(gallery, QStringLiteral("<size>"), QStringLiteral("<picture>"))),
    };
    for (const QString &address : addresses)
        EXPECT_TRUE(text.contains(QStringLiteral("\n  ") + address + u'\n')) << address.toStdString();
    const QString simple = text.simplified();
    for (const QString &host : core::ALLOWED_UPDATE_HOSTS())
        EXPECT_TRUE(simple.contains(QStringLiteral(" ") + host)) << host.toStdString();
    for (const core::ClientHeader &header : core::KESTRUNE_CLIENT_HEADERS) {
        const QString quoted =
            QStringLiteral("\"%1: %2\"").arg(QLatin1String(header.name), QLatin1String(header.value));
        EXPECT_EQ(simple.count(quoted), 2) << quoted.toStdString() << ": named by the update check and the gallery";
    }
}

// The labels the privacy text sends the reader to are those the settings
// window shows.
TEST_F(ShippedLegalTexts, PrivacyNamesTheSettingsAsTheWindowLabelsThem)
{
    const QString text = privacy().simplified();
    const QString labels[] = {
        core::t(QStringLiteral("dock.fetch_web_icons"),
                QStringLiteral("Fetch website icons online (uses Google / DuckDuckGo for web shortcuts)")),
        core::t(QStringLiteral("dock.auto_check_updates"), QStringLiteral("Automatically check for Kestrune updates")),
    };
    for (const QString &label : labels)
        EXPECT_TRUE(text.contains(QStringLiteral("\"") + label + QStringLiteral("\", then ")))
            << label.toStdString();
    EXPECT_TRUE(text.contains(core::t(QStringLiteral("common.save_and_apply"), QStringLiteral("Save & Apply"))));
}

} // namespace KESTRUNE_TEST_FILE
