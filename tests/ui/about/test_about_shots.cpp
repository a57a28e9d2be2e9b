// Pictures of the About window, its emblem and the legal viewers (the
// shipped terms and privacy texts among them) for people to look at, under
// the glass theme and a recolouring one. The About window paints fixed
// colours, so both themes give the same picture.

#include "base/runtime.h"
#include "support/prompts/dialog_driver.h"
#include "support/shots.h"
#include "support/test_env.h"
#include "ui/about/about_dialog.h"
#include "ui/about/about_emblem.h"
#include "ui/modal_runner.h"
#include "ui/about/legal_texts.h"
#include "ui/about/legal_viewer.h"
#include "ui/styles/palette.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QImage>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include <map>
#include <utility>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;

// Takes every https address the system's URL opener is handed while it
// lives.
class PageCatcher : public QObject
{
    Q_OBJECT

public:
    PageCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "take"); }
    ~PageCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }
    QStringList opened;

public Q_SLOTS:
    void take(const QUrl &url) { opened << url.toString(); }
};

namespace {

QImage shot_of(QWidget &widget)
{
    widget.ensurePolished();
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

class AboutShots : public ::testing::Test
{
protected:
    ~AboutShots() override { ui::styles::set_active_theme(std::nullopt); }

    QString m_bundle = test::makeTempDir(QStringLiteral("shots-bundle"));
    ui::ScopedLegalSearchRoots m_scope{
        {m_bundle, test::makeTempDir(QStringLiteral("shots-src")), test::makeTempDir(QStringLiteral("shots-exe"))}};
};

} // namespace

TEST_F(AboutShots, AboutWithOneAndTwoLegalRowsUnderTwoThemes)
{
    std::map<bool, QImage> under_glass;
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        for (const bool two_rows : {false, true}) {
            ui::AboutTexts texts = ui::AboutTexts::translated();
            if (two_rows)
                texts.legal_links = {QStringLiteral("Licensavtal för slutanvändare"), QStringLiteral("Användarvillkor"),
                                     QStringLiteral("Integritetspolicy"), QStringLiteral("Licenser för öppen källkod")};
            ui::AboutKestruneDialog dialog(nullptr, nullptr, texts);
            ASSERT_EQ(dialog.legal_rows.size(), two_rows ? 2u : 1u);
            const QImage image = shot_of(dialog);
            ASSERT_EQ(image.size() / image.devicePixelRatio(), QSize(496, 650));
            EXPECT_EQ(dialog.btn_copy_info->height(), 35);
            EXPECT_EQ(dialog.btn_close->height(), 35);
            // The bottom corner far from every bloom and wave is the base's
            // last stop; the footer bar lies over it, nearly opaque.
            EXPECT_EQ(qAlpha(image.pixel(0, image.height() - 1)), 255);
            const QString name = QStringLiteral("about_%1_%2").arg(two_rows ? "two_rows" : "one_row", theme);
            test::save_shot(image, name);
            if (theme == ui::styles::LIQUID_GLASS)
                under_glass[two_rows] = image;
            else
                EXPECT_EQ(image, under_glass[two_rows]) << "colours differ between themes";
        }
    }
}

TEST_F(AboutShots, EmblemAtRatioTwoAndThree)
{
    for (const double ratio : {2.0, 3.0}) {
        const QImage image = ui::_render_hero_brand_emblem(ratio).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(image.size(), ui::_emblem_device_size(ratio));
        // The tile's rounded corner: radius 22 leaves its very corner empty
        // and fills the point 22 units in on the diagonal's inner side.
        const auto at = [&](double x, double y) { return qAlpha(image.pixel(int(x * ratio), int(y * ratio))); };
        EXPECT_LT(at(30, 19), 255);
        EXPECT_EQ(at(29 + 10, 18 + 10), 255);
        test::save_shot(image, QStringLiteral("about_emblem_x%1").arg(ratio));
    }
}

TEST_F(AboutShots, NoticesAndLicenceViewersUnderTwoThemes)
{
    ASSERT_TRUE(test::writeFile(m_bundle + QStringLiteral("/assets/legal/THIRD-PARTY-NOTICES.txt"),
                                "Qt 6 (LGPL v3)\nSQLite (public domain)\nnlohmann/json (MIT)\n"));
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        ui::ThirdPartyLicensesDialog notices(nullptr, {});
        ui::ThirdPartyLicensesDialog licence(nullptr, {QStringLiteral("License Agreement"), QString(),
                                                       QStringLiteral("1. Licence grant\n\nYou may use Kestrune."),
                                                       QStringLiteral("https://kestrune.app/eula.html")});
        for (auto *viewer : {&notices, &licence}) {
            const QImage image = shot_of(*viewer);
            EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(600, 480));
        }
        test::save_shot(shot_of(notices), QStringLiteral("legal_notices_%1").arg(theme));
        test::save_shot(shot_of(licence), QStringLiteral("legal_licence_%1").arg(theme));
    }
}

// The terms and privacy texts that ship with the program, opened as the
// About window's buttons open them, from the source tree as a development
// run finds them.
TEST_F(AboutShots, ShippedTermsAndPrivacyViewersUnderTwoThemes)
{
    ASSERT_TRUE(runtime::get_source_root());
    const ui::ScopedLegalSearchRoots shipped(
        {std::nullopt, runtime::get_source_root(), test::makeTempDir(QStringLiteral("shots-shipped-exe"))});
    // A text that is not found would open its page: caught here, never
    // handed to a browser.
    PageCatcher pages;
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        for (const auto &[key, load] :
             {std::pair{"terms", &ui::_load_terms_text}, std::pair{"privacy", &ui::_load_privacy_text}}) {
            QImage image;
            QString body;
            const ui::dialogs::ScopedModalRunner runner(test::driving([&](QDialog &viewer) {
                image = shot_of(viewer);
                body = viewer.findChild<QPlainTextEdit *>()->toPlainText();
            }));
            ui::open_legal_document_dialog(nullptr, QString::fromLatin1(key));
            ASSERT_FALSE(image.isNull()) << key;
            EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(600, 480));
            EXPECT_EQ(body, load()) << key;
            test::save_shot(image, QStringLiteral("legal_%1_%2").arg(QLatin1String(key), theme));
        }
    }
    EXPECT_TRUE(pages.opened.isEmpty());
}

TEST_F(AboutShots, MissingNoticesViewerUnderTwoThemes)
{
    for (const QLatin1StringView theme : {ui::styles::LIQUID_GLASS, ui::styles::MICA_DARK}) {
        ui::styles::set_active_theme(QString(theme));
        QImage image;
        QString body;
        const ui::dialogs::ScopedModalRunner runner(test::driving([&](QDialog &viewer) {
            image = shot_of(viewer);
            body = viewer.findChild<QPlainTextEdit *>()->toPlainText();
        }));
        ui::open_legal_document_dialog(nullptr, QStringLiteral("licenses"));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(600, 480));
        EXPECT_EQ(body, ui::_fallback_notices_text());
        test::save_shot(image, QStringLiteral("legal_missing_licenses_%1").arg(theme));
    }
}

} // namespace KESTRUNE_TEST_FILE

#include "test_about_shots.moc"
