#pragma once

// The read-only viewer of a legal text, and the one entry point that opens
// a legal document by its key. A text that is not there is named in the
// viewer with the folders it was looked for in.

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kestrune::ui {

// What a viewer shows; an absent member takes its default.
struct LegalViewerOptions
{
    // Absent or empty: "Open-Source Licenses & Notices".
    std::optional<QString> title;
    // Absent: the note on where the full licence texts are; empty: no note.
    std::optional<QString> header_note;
    // Absent: the open-source notices; empty: an empty page.
    std::optional<QString> body_text;
    // Absent or empty: no view-online button.
    std::optional<QString> online_url;
};

class ThirdPartyLicensesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ThirdPartyLicensesDialog(QWidget *parent = nullptr, const LegalViewerOptions &options = {});

    // The view-online button, or null when the viewer was given no address.
    QPushButton *btn_view_online = nullptr;
    QLabel *header_note_label = nullptr;
    QPlainTextEdit *text_view = nullptr;
    QPushButton *btn_close = nullptr;

private:
    void build_footer(class QVBoxLayout *layout);

    QString m_online_url;
};

// The viewer's own sheet, before the shared scroll-bar sheet.
QString _legal_viewer_stylesheet();

// Opens the document `doc_key` ("licenses", "eula", "terms" or "privacy",
// compared exactly) over `parent` and returns once its viewer has closed.
// For a text that is missing, empty or unreadable the viewer says which
// text it is and where it was looked for; the licence agreement, terms and
// privacy viewers also offer the document's page on the web site. Any
// other key does nothing.
void open_legal_document_dialog(QWidget *parent, const QString &doc_key);

} // namespace kestrune::ui
