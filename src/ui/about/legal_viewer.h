#pragma once

// The read-only viewer of a legal text, and the one entry point that opens
// a legal document by its key. The licence agreement, terms and privacy
// texts that have no readable text here open as their web page instead.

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
// The notices always open in the viewer, with the built-in text when their
// file is missing. The licence agreement, terms and privacy open in the
// viewer with a button to their page on the web site; when their file is
// missing, unreadable or empty, that page is opened with the system's URL
// opener and no viewer is shown. Any other key does nothing.
void open_legal_document_dialog(QWidget *parent, const QString &doc_key);

} // namespace kestrune::ui
