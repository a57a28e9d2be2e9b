#pragma once

// AddWebFolderDialog: the user types a web address, or a word that filters
// the popular websites, picks a suggestion, sees the site's favicon and
// edits the suggested shortcut name. It stores nothing: the opener reads
// get_data() after an accepted run. While open it follows the favicon hub,
// so favicons that arrive replace the globe tiles.

#include <QDialog>
#include <QMetaObject>
#include <QString>
#include <QVariantList>

#include <utility>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTimer;

namespace kestrune::ui::dialogs {

class AddWebFolderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AddWebFolderDialog(QWidget *parent = nullptr);
    ~AddWebFolderDialog() override;

    QString get_name() const;
    QString get_url() const;
    // (get_name(), get_url()).
    std::pair<QString, QString> get_data() const;

    // The address as get_url hands it back: trimmed, with "https://" in
    // front unless it is empty or already starts with "http://",
    // "https://" or "ftp://" in any letter case.
    static QString complete_address(const QString &typed);

    // A row's text: name, the address without its scheme, the category.
    static QString site_row_text(const QString &name, const QString &url, const QString &category);

    QLineEdit *address_edit() const { return m_url; }
    QLineEdit *name_edit() const { return m_name; }
    QLabel *icon_preview() const { return m_preview; }
    QListWidget *site_list() const { return m_sites; }
    QTimer *search_timer() const { return m_search_timer; }
    bool user_edited_name() const { return m_user_edited_name; }

    void _populate_sites(const QString &query = QString());
    void _add_site_list_item(const QString &site_name, const QString &site_url, const QString &category);

public Q_SLOTS:
    void _on_url_changed(const QString &text);
    void _on_url_return();
    void _on_name_edited(const QString &text);
    void _on_site_clicked(QListWidgetItem *item);
    void _on_site_double_clicked(QListWidgetItem *item);
    void _on_accept();
    // The Add button's rules, for callers that accept directly.
    void accept() override { _on_accept(); }
    void _on_favicon_ready(const QString &domain);
    void _on_suggestions_ready(const QString &query, const QVariantList &results);

private:
    void _init_ui();
    void _update_preview_icon(const QString &url_or_domain);
    void _trigger_live_search();
    void _cleanup_signals();

    bool m_user_edited_name = false;
    QLineEdit *m_url = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_preview = nullptr;
    QListWidget *m_sites = nullptr;
    QTimer *m_search_timer = nullptr;
    QMetaObject::Connection m_favicon_connection;
    QMetaObject::Connection m_suggestions_connection;
};

} // namespace kestrune::ui::dialogs
