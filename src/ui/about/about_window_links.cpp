/*
 * Gathers program, system and Qt details into a short text for the clipboard, and routes the
 * window's links. Copying builds the text, swaps the button's caption and starts a single-shot
 * timer whose callback puts the default caption back. An activated link is first compared with a
 * table of internal addresses, each tied to a method that opens the legal viewer by key; a link
 * that matches none goes to the desktop's URL opener.
 */
#include "ui/about/about_dialog.h"

#include "base/entry_guard.h"
#include "ui/about/legal_viewer.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <sys/utsname.h>

namespace kestrune::ui {

namespace {

Q_LOGGING_CATEGORY(lcAboutLinks, "kestrune.ui.about")

QString system_line()
{
    struct utsname name {};
    // A failed call still yields a line, so the diagnostics keep their three-line shape.
    if (uname(&name) != 0)
        return QStringLiteral("OS: unknown");
    // All three values go in through one arg() call, so a percent sign inside a value is not taken
    // for a placeholder. A result looks like "OS: Linux 6.8.0 (x86_64)".
    return QStringLiteral("OS: %1 %2 (%3)")
        .arg(QString::fromLocal8Bit(name.sysname), QString::fromLocal8Bit(name.release),
             QString::fromLocal8Bit(name.machine));
}

} // namespace

// Clang defines __GNUC__ too, so it has to be tested first; in the other order a Clang build would
// be labelled GCC.
QString _runtime_label()
{
#if defined(__clang__)
    return QStringLiteral("Clang");
#elif defined(__GNUC__)
    return QStringLiteral("GCC");
#else
    return QStringLiteral("C++");
#endif
}

QString AboutKestruneDialog::_build_diagnostics_text() const
{
    return QStringList{
        QStringLiteral("Kestrune %1 (%2)").arg(_version_str, _channel_label),
        system_line(),
        QStringLiteral("Qt: %1 | %2: %3").arg(QString::fromLatin1(qVersion()), _runtime_label(),
                                              QStringLiteral(__VERSION__)),
    }
        .join(QLatin1Char('\n'));
}

void AboutKestruneDialog::_copy_diagnostics()
{
    QGuiApplication::clipboard()->setText(_build_diagnostics_text());
    btn_copy_info->setText(m_texts.copied);
    // A timer of its own per click, owned by the window: one that would fire
    // after the window is gone goes with it.
    auto *timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("copyFeedbackTimer"));
    timer->setSingleShot(true);
    timer->setInterval(kCopiedFeedbackMs);
    // The callback runs inside the timer's own signal, so the timer is released with deleteLater
    // rather than deleted on the spot.
    connect(timer, &QTimer::timeout, this,
            core::guard_entry(lcAboutLinks(), "copy feedback", [this, timer] {
                _restore_copy_btn_label();
                timer->deleteLater();
            }));
    timer->start();
}

void AboutKestruneDialog::_restore_copy_btn_label()
{
    btn_copy_info->setText(_copy_default_label);
}

void AboutKestruneDialog::_handle_link_activated(const QString &href)
{
    using Opener = void (AboutKestruneDialog::*)();
    static const std::pair<QLatin1StringView, Opener> internal[] = {
        {QLatin1StringView("kestrune://licenses"), &AboutKestruneDialog::_open_licenses_dialog},
        {QLatin1StringView("kestrune://eula"), &AboutKestruneDialog::_open_eula_dialog},
        {QLatin1StringView("kestrune://terms"), &AboutKestruneDialog::_open_terms_dialog},
        {QLatin1StringView("kestrune://privacy"), &AboutKestruneDialog::_open_privacy_dialog},
    };
    for (const auto &[address, open] : internal) {
        if (href == address) {
            (this->*open)();
            return;
        }
    }
    QDesktopServices::openUrl(QUrl(href, QUrl::TolerantMode));
}

void AboutKestruneDialog::_open_licenses_dialog()
{
    open_legal_document_dialog(this, QStringLiteral("licenses"));
}

void AboutKestruneDialog::_open_eula_dialog()
{
    open_legal_document_dialog(this, QStringLiteral("eula"));
}

void AboutKestruneDialog::_open_terms_dialog()
{
    open_legal_document_dialog(this, QStringLiteral("terms"));
}

void AboutKestruneDialog::_open_privacy_dialog()
{
    open_legal_document_dialog(this, QStringLiteral("privacy"));
}

} // namespace kestrune::ui
