/*
 * Shows a legal text in a modal read-only window, or sends the user to its web page.
 * open_legal_document_dialog maps a key to a document, loads its text and fills the options, and
 * run_viewer builds the dialog from them and runs it. The notices use empty options, so the
 * dialog's constructor picks the title, note and body itself. The other documents pass all of
 * these explicitly, along with the page address that makes the footer show its online button.
 */
#include "ui/about/legal_viewer.h"

#include "base/profile.h"
#include "core/text/i18n.h"
#include "ui/common.h"
#include "ui/modal_runner.h"
#include "ui/about/legal_texts.h"
#include "ui/styles/palette.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <array>
#include <functional>

namespace kestrune::ui {

namespace {

using core::t;
using styles::KEEP_COLOR;

QString licenses_title()
{
    return _notices_title();
}

QString default_header_note()
{
    // On Linux the notices are of the system's libraries, whose licence texts
    // the distribution keeps; only the JSON library is compiled in.
    if (platform::current_profile() == platform::PlatformProfile::linux)
        return keep_paths_whole(t(QStringLiteral("about.licenses_header_linux"),
                 QStringLiteral("Kestrune uses the third-party software listed below. JSON for Modern C++ is compiled "
                                "into it; the other libraries are your system's, installed by its packages. License "
                                "texts are in /usr/share/common-licenses and in /usr/share/doc/<package>/copyright.")));
    return t(QStringLiteral("about.licenses_header"),
             QStringLiteral("Kestrune includes the third-party software listed below. Full license texts are in "
                            "the \"assets\\legal\" folder of your Kestrune installation."));
}

// A document kept online as well: its loader, its title and its page.
struct OnlineDocument
{
    QLatin1StringView key;
    // A plain function pointer, so building the table reads no file; a text is loaded only once
    // its key has matched.
    std::optional<QString> (*load)();
    QString title;
    // Appended straight to the site address, which ends without a slash, so it has to begin with
    // one.
    QLatin1StringView page;
};

// Built anew on each call, so the titles are looked up in the translations at the moment a
// document is opened rather than once at start-up.
std::array<OnlineDocument, 3> online_documents()
{
    return {{
        {QLatin1StringView("eula"), &_load_eula_text,
         t(QStringLiteral("about.eula_link"), QStringLiteral("License Agreement")), QLatin1StringView("/eula.html")},
        {QLatin1StringView("terms"), &_load_terms_text, t(QStringLiteral("about.terms_link"), QStringLiteral("Terms")),
         QLatin1StringView("/terms.html")},
        {QLatin1StringView("privacy"), &_load_privacy_text,
         t(QStringLiteral("about.privacy_link"), QStringLiteral("Privacy")), QLatin1StringView("/privacy.html")},
    }};
}

void run_viewer(QWidget *parent, const LegalViewerOptions &options)
{
    // The viewer lives on the stack although it has a parent: it is destroyed on leaving this
    // function, and its destructor takes it off the parent's child list, so it is not deleted
    // twice.
    ThirdPartyLicensesDialog viewer(parent, options);
    dialogs::run_modal(viewer);
    // Not every window manager hands the focus back to the window a modal
    // child came from (openbox under load leaves none focused), so ask for it.
    if (parent && parent->isVisible())
        parent->window()->activateWindow();
}

} // namespace

QString _legal_viewer_stylesheet()
{
    const QString keep = QString(KEEP_COLOR);
    // One arg() call fills every %1 with the same marker. A new rule must not contain a percent
    // sign followed by a digit, since that would be read as a placeholder.
    return QStringLiteral("QDialog { background-color: #0F121C; color: #F8FAFC; }\n"
                          "QLabel#LegalHeaderNote { color: #94A3B8; font-size: 12px; background: transparent; "
                          "border: none; }\n"
                          "QPlainTextEdit { background-color: rgba(15, 23, 42, 0.72)%1; color: #E2E8F0; "
                          "border: 1px solid rgba(148, 163, 184, 0.20)%1; border-radius: 10px; padding: 12px; "
                          "font-family: 'Consolas', 'Menlo', monospace; font-size: 11.5px; }\n"
                          "QPushButton { background-color: #2563EB%1; color: #FFFFFF%1; "
                          "border: 1px solid #3B82F6%1; border-radius: 8px; padding: 6px 18px; font-weight: 600; "
                          "outline: none; }\n"
                          "QPushButton:hover { background-color: #3B82F6%1; }\n"
                          "QPushButton#LegalOnlineBtn { background: transparent; border: none; color: #60A5FA%1; "
                          "font-size: 12px; font-weight: 500; padding: 4px 2px; }\n"
                          "QPushButton#LegalOnlineBtn:hover { background: transparent; color: #93C5FD%1; "
                          "text-decoration: underline; }\n")
        .arg(keep);
}

ThirdPartyLicensesDialog::ThirdPartyLicensesDialog(QWidget *parent, const LegalViewerOptions &options)
    : QDialog(parent)
    , m_online_url(options.online_url.value_or(QString()))
{
    // An empty title counts as absent here, unlike the body and the note below, where an empty
    // string is a choice of its own.
    setWindowTitle(options.title && !options.title->isEmpty() ? *options.title : licenses_title());
    resize(600, 480);
    // Changing window flags hides a widget that is already visible, so this belongs in the
    // constructor, before the dialog is shown.
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    setStyleSheet(_legal_viewer_stylesheet() + FLUENT_SCROLLBAR_STYLESHEET);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(10);

    // The notices file is read only when no body was given; an empty body stays empty.
    const QString body = options.body_text ? *options.body_text : _load_third_party_notices();
    const QString note = options.header_note.value_or(default_header_note());
    // For an empty note no label is made and header_note_label stays null, so code that uses the
    // member has to check it.
    if (!note.isEmpty()) {
        header_note_label = new QLabel(note, this);
        header_note_label->setObjectName(QStringLiteral("LegalHeaderNote"));
        // The Linux note contains "<package>", which automatic format detection could take for a
        // tag; as plain text it is shown literally.
        header_note_label->setTextFormat(Qt::PlainText);
        header_note_label->setWordWrap(true);
        layout->addWidget(header_note_label);
    }

    text_view = new QPlainTextEdit(this);
    text_view->setReadOnly(true);
    text_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_view->setPlainText(body);
    // The stretch factor gives the text view the spare height when the window is enlarged, while
    // the note and footer keep theirs.
    layout->addWidget(text_view, 1);

    build_footer(layout);

    apply_window_theme(this);
    center_window_safely(this, parent, 80);
}

void ThirdPartyLicensesDialog::build_footer(QVBoxLayout *layout)
{
    auto *row = new QHBoxLayout();
    // Without an address the button is never created and btn_view_online remains null.
    if (!m_online_url.isEmpty()) {
        btn_view_online =
            new QPushButton(t(QStringLiteral("about.view_online"), QStringLiteral("View latest online ↗")), this);
        btn_view_online->setObjectName(QStringLiteral("LegalOnlineBtn"));
        btn_view_online->setFlat(true);
        // Neither footer button takes the keyboard focus, so a click on one does not take it from
        // the text view, where the scrolling keys work.
        btn_view_online->setFocusPolicy(Qt::NoFocus);
        btn_view_online->setCursor(Qt::PointingHandCursor);
        connect(btn_view_online, &QPushButton::clicked, this,
                [this] { QDesktopServices::openUrl(QUrl(m_online_url, QUrl::TolerantMode)); });
        row->addWidget(btn_view_online, 0, Qt::AlignVCenter);
    }
    // Pushes Close to the far end of the row, whether or not the online button stands before it.
    row->addStretch();
    btn_close = new QPushButton(t(QStringLiteral("common.close"), QStringLiteral("Close")), this);
    btn_close->setFocusPolicy(Qt::NoFocus);
    btn_close->setCursor(Qt::PointingHandCursor);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(btn_close);
    layout->addLayout(row);
}

void open_legal_document_dialog(QWidget *parent, const QString &doc_key)
{
    if (doc_key == QLatin1StringView("licenses")) {
        run_viewer(parent, {});
        return;
    }
    // Keys are unique in the table, and each branch below returns on a match. An unknown key runs
    // through the loop and leaves with nothing opened.
    for (const OnlineDocument &document : online_documents()) {
        if (doc_key != document.key)
            continue;
        const QString page = kKestruneSiteUrl + document.page;
        const std::optional<QString> text = document.load();
        // Without a text of its own here the document is its web page.
        if (!text || text->isEmpty()) {
            QDesktopServices::openUrl(QUrl(page));
            return;
        }
        // The values follow the member order of LegalViewerOptions: title, note, body, address.
        // The empty QString is a note that is present but empty, which suppresses the default note
        // about third-party software.
        run_viewer(parent, {document.title, QString(), *text, page});
        return;
    }
}

} // namespace kestrune::ui
