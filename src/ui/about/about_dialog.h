#pragma once

// The About window: the program's emblem, version and distribution
// channel over a painted backdrop, what the program does, its web site and
// support address, the legal documents, and a diagnostics summary to copy.
// Built anew for every opening and run modally; it keeps nothing between
// openings.

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QFontMetrics;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrune::core {
class DatabaseManager;
}

namespace kestrune::ui {

// The window's translatable texts, read once when it is built.
struct AboutTexts
{
    QString title;
    QString version_word;
    QString tagline;
    std::array<QString, 4> features;   // organise, switch, keep files, safe
    std::array<QString, 4> legal_links; // licence agreement, terms, privacy, notices
    QString legal_notice;
    QString copy_info;
    QString copied;
    QString close;

    // The texts of the current language.
    static AboutTexts translated();
};

// The tagline as shown: a headline and an optional second line.
struct TaglineLines
{
    QString headline;
    QString second; // empty: no second line
};

// Lines stripped and blank ones dropped; the first is the headline, the
// rest are joined by single spaces. With no line left the headline is
// `fallback` as it stands.
TaglineLines _split_tagline(const QString &text, const QString &fallback);

// The English tagline: it names the system the program runs on.
QString _default_tagline();

// The width one row of the legal buttons needs with `captions` measured in
// `fm` (each caption's advance plus its padding, the separators and gaps,
// and the side margins).
int _legal_row_width(const QFontMetrics &fm, const QStringList &captions);

// Whether the legal buttons need a second row: only when one row would be
// wider than the window; a row of exactly its width still fits.
bool _legal_links_take_two_rows(int needed_width, int dialog_width);

// The channel this copy was distributed through: "macOS" and "Linux" on
// those systems; on Windows the Store or a download.
QString _resolve_distribution_channel();

// The runtime named at the end of the diagnostics' third line.
QString _runtime_label();

class AboutKestruneDialog : public QDialog
{
    Q_OBJECT

public:
    // `db` may be null; the window shows no stored data and reads nothing.
    AboutKestruneDialog(QWidget *parent, core::DatabaseManager *db);
    // With given texts in place of the translated ones (tests).
    AboutKestruneDialog(QWidget *parent, core::DatabaseManager *db, const AboutTexts &texts);

    // The diagnostics summary: version and channel, system, Qt and runtime,
    // three lines without a final line break.
    QString _build_diagnostics_text() const;

    // Puts the summary on the clipboard and shows "Copied!" on the button
    // for a moment.
    void _copy_diagnostics();
    void _restore_copy_btn_label();

    // Opens a legal document for one of the four kestrune:// addresses
    // (compared exactly) and hands any other address to the system.
    void _handle_link_activated(const QString &href);

    void _open_licenses_dialog();
    void _open_eula_dialog();
    void _open_terms_dialog();
    void _open_privacy_dialog();

    // How long the copy button says "Copied!".
    static constexpr int kCopiedFeedbackMs = 1800;

    QString _channel_label;
    QString _version_str;
    QString _copy_default_label;
    QLabel *logo_lbl = nullptr;
    QLabel *brand_title_lbl = nullptr;
    QLabel *ver_lbl = nullptr;
    QLabel *tagline_headline_lbl = nullptr;
    QLabel *tagline_second_lbl = nullptr; // null without a second line
    QLabel *legal_notice_lbl = nullptr;
    QPushButton *btn_copy_info = nullptr;
    QPushButton *btn_close = nullptr;
    std::vector<QPushButton *> link_buttons;  // web site, support address
    std::vector<QPushButton *> legal_buttons; // in link order
    std::vector<QHBoxLayout *> legal_rows;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _init_ui();
    void build_hero(QVBoxLayout *root);
    void build_features_card(QVBoxLayout *root);
    void build_links_card(QVBoxLayout *root);
    void build_legal_rows(QVBoxLayout *root);
    void build_footer(QVBoxLayout *root);
    QPushButton *add_link_button(QWidget *owner, const QString &caption, const QString &href,
                                 const QString &object_name);

    AboutTexts m_texts;
};

} // namespace kestrune::ui
