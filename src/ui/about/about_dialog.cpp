/*
 * Builds the About window's texts and its frame and paints its backdrop. The texts are gathered
 * into one AboutTexts value before the dialog is constructed, and the constructor stores that
 * value and the channel label before it lays out the content. The platform profile decides the
 * system name, which in turn feeds the channel label and the tagline, and it also picks the legal
 * notice.
 */
#include "ui/about/about_dialog.h"

#include "base/profile.h"
#include "core/text/i18n.h"
#include "platform/windows.h"
#include "ui/about/about_window_background.h"
#include "ui/common.h"
#include "ui/about/legal_texts.h"
#include "ui/widgets/smooth_corners.h"

#include <QPainter>

namespace kestrune::ui {

namespace {

using core::t;

constexpr QSize kAboutSize(496, 650);

// The system the program runs on, by the name its users know it by.
QString about_system_name()
{
    // The windows case leaves the switch for the return below it, so a value outside the three
    // enumerators would also be named "Windows".
    switch (platform::current_profile()) {
    case platform::PlatformProfile::mac:
        return QStringLiteral("macOS");
    case platform::PlatformProfile::linux:
        return QStringLiteral("Linux");
    case platform::PlatformProfile::windows:
        break;
    }
    return QStringLiteral("Windows");
}

} // namespace

QString _resolve_distribution_channel()
{
    // A packaged build under the Windows profile gives "Microsoft Store", an unpackaged one gives
    // "Windows", and the other profiles give "macOS" or "Linux".
    if (platform::is_windows_profile() && platform::WindowsIntegration::is_msix_packaged())
        return QStringLiteral("Microsoft Store");
    return about_system_name();
}

QString _default_tagline()
{
    // The system name is filled in here, so t() receives finished text without a %1. The line
    // break separates the headline from the second line.
    return QStringLiteral("Virtual workspaces for %1.\nYour files never move.").arg(about_system_name());
}

AboutTexts AboutTexts::translated()
{
    AboutTexts texts;
    texts.title = t(QStringLiteral("about.title"), QStringLiteral("About Kestrune"));
    texts.version_word = t(QStringLiteral("about.version_word"), QStringLiteral("Version"));
    texts.tagline = t(QStringLiteral("about.tagline_clean"), _default_tagline());
    // Position carries the meaning: the array holds exactly four captions, and an entry left out
    // would silently become an empty string at the end.
    texts.features = {
        t(QStringLiteral("about.feat_organize"), QStringLiteral("Organize\nyour desktop")),
        t(QStringLiteral("about.feat_switch"), QStringLiteral("Switch\ninstantly")),
        t(QStringLiteral("about.feat_keep_files"), QStringLiteral("Keep your\nfiles in place")),
        t(QStringLiteral("about.feat_safe"), QStringLiteral("Safe &\nreversible")),
    };
    texts.legal_links = {
        t(QStringLiteral("about.eula_link"), QStringLiteral("License Agreement")),
        t(QStringLiteral("about.terms_link"), QStringLiteral("Terms")),
        t(QStringLiteral("about.privacy_link"), QStringLiteral("Privacy")),
        t(QStringLiteral("about.licenses_link"), QStringLiteral("Open-source licenses")),
    };
    // The package for Linux is the MIT-licensed program on the system's own
    // libraries: nothing is sold, there is no installation folder to replace
    // them in, and their sources are the distribution's.
    if (platform::current_profile() == platform::PlatformProfile::linux)
        texts.legal_notice = keep_paths_whole(t(
            QStringLiteral("about.legal_notice_linux"),
            QStringLiteral("Kestrune is free software under the MIT License. It uses Qt 6 and other libraries as "
                           "your system's packages installed them, each under its own license; their texts are in "
                           "/usr/share/common-licenses and /usr/share/doc. Your workspaces stay on this device.")));
    else
        texts.legal_notice = t(
            QStringLiteral("about.legal_notice"),
            QStringLiteral("Kestrune is licensed, not sold. It uses Qt 6 and its companion libraries under the GNU "
                           "LGPL v3: you may replace them in the installation folder, and their source code is "
                           "available on request from ") +
                kKestruneSupportEmail +
                QStringLiteral(" for 3 years. Your workspaces stay on this device."));
    texts.copy_info = t(QStringLiteral("about.copy_info"), QStringLiteral("Copy info"));
    texts.copied = t(QStringLiteral("about.copied"), QStringLiteral("Copied!"));
    texts.close = t(QStringLiteral("common.close"), QStringLiteral("Close"));
    return texts;
}

// The texts are looked up once, before the dialog exists, so a later change of language does not
// reach a window already built.
AboutKestruneDialog::AboutKestruneDialog(QWidget *parent, core::DatabaseManager *db)
    : AboutKestruneDialog(parent, db, AboutTexts::translated())
{
}

AboutKestruneDialog::AboutKestruneDialog(QWidget *parent, core::DatabaseManager *db, const AboutTexts &texts)
    : QDialog(parent)
    , _channel_label(_resolve_distribution_channel())
    , m_texts(texts)
{
    Q_UNUSED(db);
    setWindowTitle(m_texts.title);
    setFixedSize(kAboutSize);
    // This replaces the whole set of flags; with no minimise or maximise hint among them, the
    // title bar asks only for the system menu and the close button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setModal(true);
    // The content measures its legal row against the fixed width.
    _init_ui();
    ensure_messagebox_polish_installed();
    setWindowIcon(get_app_icon());
    set_dark_title_bar(this);
    const QString sheet = styleSheet();
    // setStyleSheet() replaces the entire sheet, so the tooltip rules are appended to what is
    // already there. The marker check keeps them from being added a second time.
    if (!sheet.contains(TOOLTIP_SHEET_MARKER))
        setStyleSheet(sheet + QLatin1Char('\n') + FLUENT_TOOLTIP_STYLESHEET);
    install_smooth_corners(this);
    center_window_safely(this, parent);
}

void AboutKestruneDialog::paintEvent(QPaintEvent *)
{
    // Every paint event redraws the backdrop over the full window size, not just the exposed
    // region. Child widgets are painted afterwards and so appear on top of it.
    QPainter painter(this);
    paint_about_background(painter, QSizeF(size()));
}

} // namespace kestrune::ui
