// The add-website dialog: the popular-site list, the favicon preview, the
// suggested name and the acceptance rules.

#include "ui/dialogs/add/add_web_folder_dialog.h"

#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "core/web/web_favicon_worker.h"
#include "core/web/web_icons.h"
#include "ui/common.h"
#include "ui/icons/icons.h"
#include "ui/prompts.h"
#include "ui/icons/web_tiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcAddWeb, "kestrune.ui.dialogs.add_web")

constexpr int kRowIcon = 28;
constexpr int kPreviewIcon = 40;

const char *const kAddWebSheet =
    "QDialog { background-color: #12141F; color: #FFFFFF; border: 1px solid #2D3748; border-radius: 12px; }"
    "QLabel { color: #E2E8F0; font-size: 13px; }"
    "QLineEdit { background-color: #1A1C2A; color: #FFFFFF; border: 1px solid #374151; border-radius: 7px; "
    "padding: 4px 12px; font-size: 13px; }"
    "QLineEdit:focus { border: 2px solid #38BDF8; background-color: #222538; }"
    "QListWidget { background-color: #161826; border: 1px solid #2D3748; border-radius: 8px; padding: 4px; "
    "color: #E2E8F0; font-size: 13px; outline: none; }"
    "QListWidget::item { padding: 7px 10px; border-radius: 6px; margin: 1px 0px; }"
    "QListWidget::item:hover { background-color: #23273D; }"
    "QListWidget::item:selected { background-color: rgba(56, 189, 248, 0.22); "
    "border: 1px solid rgba(56, 189, 248, 0.55); color: #FFFFFF; }"
    "QPushButton { background-color: #2D3748; color: #FFFFFF; border-radius: 7px; padding: 8px 16px; "
    "font-size: 13px; font-weight: 600; border: 1px solid rgba(255, 255, 255, 0.12); }"
    "QPushButton:hover { background-color: #374151; }";

// Set on the button itself, so it wins over the dialog's QPushButton rules where both name a
// property. The corner radius is not named here and still comes from the dialog's sheet.
const char *const kAddToDesktopSheet =
    "QPushButton { background-color: #0284C7; color: #FFFFFF; font-weight: 700; border: 1px solid #38BDF8; "
    "padding: 8px 22px; }"
    "QPushButton:hover { background-color: #0369A1; }";

// The (name, address) pair a row carries, or nothing for a row without one.
std::optional<std::pair<QString, QString>> site_of(const QListWidgetItem *item)
{
    if (!item)
        return std::nullopt;
    // A row without stored data yields an empty list and so fails the size test below.
    const QStringList pair = item->data(Qt::UserRole).toStringList();
    if (pair.size() < 2)
        return std::nullopt;
    return std::make_pair(pair[0], pair[1]);
}

// The name derived from an address when no title is suggested: the last
// path piece, else the host part.
QString derived_site_name(const QString &url)
{
    const qsizetype scheme = url.lastIndexOf(QStringLiteral("://"));
    QString rest = scheme >= 0 ? url.mid(scheme + 3) : url;
    while (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    const QStringList pieces = rest.split(QLatin1Char('/'));
    if (pieces.size() >= 2 && !pieces.last().isEmpty())
        return pieces.last();
    // split() returns one empty piece even for an empty text, so first() is valid when only
    // slashes were given; the name is then empty.
    return pieces.first();
}

} // namespace

// The input widgets are created and connected first, then _init_ui() places them in the layout,
// and only then is the list filled. The title is set early because _init_ui() reads it back for
// the header, and the hub is connected before _populate_sites() requests the first favicons.
AddWebFolderDialog::AddWebFolderDialog(QWidget *parent)
    : QDialog(parent)
{
    const QString title = core::t(QStringLiteral("canvas.add_website_shortcut_title"),
                                  QStringLiteral("Add Website / Web Folder"));
    setWindowTitle(title);
    setFixedSize(540, 520);
    setModal(true);

    m_url = new QLineEdit(this);
    m_url->setFixedHeight(42);
    m_url->setPlaceholderText(QStringLiteral("Search sites (e.g. youtube, google, github) or paste URL..."));
    // textChanged also fires when code calls setText(), so a method that fills the address
    // refilters the list as well, unless it blocks the signal.
    connect(m_url, &QLineEdit::textChanged, this,
            core::guard_entry(lcAddWeb(), "address changed", [this](const QString &text) { _on_url_changed(text); }));
    connect(m_url, &QLineEdit::returnPressed, this,
            core::guard_entry(lcAddWeb(), "address return", [this] { _on_url_return(); }));

    m_name = new QLineEdit(this);
    m_name->setFixedHeight(42);
    m_name->setPlaceholderText(QStringLiteral("Shortcut Name (e.g. YouTube, Google, Team Cloud)"));
    // textEdited fires only for the user's typing, not for setText(). That is how a name the user
    // typed is told apart from a suggested one.
    connect(m_name, &QLineEdit::textEdited, this, &AddWebFolderDialog::_on_name_edited);
    connect(m_name, &QLineEdit::returnPressed, this,
            core::guard_entry(lcAddWeb(), "name return", [this] { _on_accept(); }));

    m_preview = new QLabel(this);
    m_preview->setFixedSize(46, 46);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setStyleSheet(
        QStringLiteral("background-color: #1A1C2A; border: 1px solid #374151; border-radius: 10px;"));
    m_preview->setPixmap(create_fallback_web_pixmap(kPreviewIcon));

    m_sites = new QListWidget(this);
    m_sites->setIconSize(QSize(kRowIcon, kRowIcon));
    connect(m_sites, &QListWidget::itemClicked, this,
            core::guard_entry(lcAddWeb(), "site clicked", [this](QListWidgetItem *item) { _on_site_clicked(item); }));
    connect(m_sites, &QListWidget::itemDoubleClicked, this,
            core::guard_entry(lcAddWeb(), "site double-clicked",
                              [this](QListWidgetItem *item) { _on_site_double_clicked(item); }));

    m_search_timer = new QTimer(this);
    m_search_timer->setSingleShot(true);
    m_search_timer->setInterval(220);
    connect(m_search_timer, &QTimer::timeout, this, [this] { _trigger_live_search(); });

    core::WebIconEvents *hub = core::get_web_icon_events();
    // The queued connection runs the handler from this thread's event loop, even if the hub emits
    // from another thread or in the middle of _add_site_list_item(). The list is therefore not
    // touched while a row is still being built.
    m_favicon_connection =
        connect(hub, &core::WebIconEvents::favicon_ready, this,
                core::guard_entry(lcAddWeb(), "favicon ready", [this](const QString &domain) { _on_favicon_ready(domain); }),
                Qt::QueuedConnection);
    m_suggestions_connection = connect(
        hub, &core::WebIconEvents::suggestions_ready, this,
        core::guard_entry(lcAddWeb(), "suggestions ready",
                          [this](const QString &query, const QVariantList &results) {
                              _on_suggestions_ready(query, results);
                          }),
        Qt::QueuedConnection);
    // finished is emitted for accepted and rejected runs alike, so a closed dialog that has not
    // been destroyed yet no longer follows the hub.
    connect(this, &QDialog::finished, this, [this] { _cleanup_signals(); });

    _init_ui();
    _populate_sites();
    apply_window_theme(this);
    center_window_safely(this, parent, 100);
}

AddWebFolderDialog::~AddWebFolderDialog() = default;

void AddWebFolderDialog::_init_ui()
{
    setStyleSheet(QString::fromLatin1(kAddWebSheet) + FLUENT_SCROLLBAR_STYLESHEET);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    auto *glyph = new QLabel(this);
    glyph->setPixmap(render_svg_pixmap(QStringLiteral("globe_wire"), QStringLiteral("#38BDF8"), 22));
    // The title is a translated text placed inside rich text, so it is escaped; a "<" or "&" in a
    // translation would otherwise be read as markup.
    auto *title = new QLabel(QStringLiteral("<b>") + windowTitle().toHtmlEscaped() + QStringLiteral("</b>"), this);
    title->setStyleSheet(QStringLiteral("font-size: 16px; color: #FFFFFF;"));
    header->addWidget(glyph);
    header->addWidget(title);
    header->addStretch();
    layout->addLayout(header);

    auto *description = new QLabel(
        core::t(QStringLiteral("canvas.add_website_shortcut_desc"),
                QStringLiteral("Search popular websites or enter any URL (e.g. youtube.com, https://github.com). "
                               "Kestrune automatically fetches its official site icon.")),
        this);
    description->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
    description->setWordWrap(true);
    layout->addWidget(description);
    layout->addWidget(new QLabel(QStringLiteral("<b>Search Site or Enter Website Address (URL):</b>"), this));
    layout->addWidget(m_url);
    auto *popular = new QLabel(QStringLiteral("<b>Popular Websites (click to select, double-click to add):</b>"), this);
    popular->setStyleSheet(QStringLiteral("font-size: 11px; color: #94A3B8;"));
    layout->addWidget(popular);
    // The stretch of 1 gives the list all the height the fixed-size dialog has left over.
    layout->addWidget(m_sites, 1);
    layout->addWidget(new QLabel(QStringLiteral("<b>Shortcut Name & Icon Preview:</b>"), this));
    auto *name_row = new QHBoxLayout;
    name_row->setSpacing(10);
    name_row->addWidget(m_preview);
    name_row->addWidget(m_name, 1);
    layout->addLayout(name_row);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *add = new QPushButton(QStringLiteral("Add to Desktop"), this);
    add->setIcon(render_svg_icon(QStringLiteral("globe_wire"), QStringLiteral("#FFFFFF"), 16));
    add->setIconSize(QSize(16, 16));
    add->setStyleSheet(QString::fromLatin1(kAddToDesktopSheet));
    connect(add, &QPushButton::clicked, this, core::guard_entry(lcAddWeb(), "add website", [this] { _on_accept(); }));
    buttons->addWidget(cancel);
    buttons->addWidget(add);
    layout->addLayout(buttons);

    m_url->setFocus();
}

QString AddWebFolderDialog::site_row_text(const QString &name, const QString &url, const QString &category)
{
    QString host = url;
    host.remove(QStringLiteral("https://"));
    host.remove(QStringLiteral("http://"));
    return name + QStringLiteral("  —  ") + host + QStringLiteral("  [") + category + QLatin1Char(']');
}

void AddWebFolderDialog::_add_site_list_item(const QString &site_name, const QString &site_url, const QString &category)
{
    auto *item = new QListWidgetItem(site_row_text(site_name, site_url, category));
    // The row carries the name and the whole address as a two-string list, the form site_of()
    // expects. The visible text cannot serve for this, since it has lost the scheme.
    item->setData(Qt::UserRole, QStringList{site_name, site_url});
    if (const std::optional<QPixmap> tile = get_web_icon_pixmap(site_url, kRowIcon); tile && !tile->isNull()) {
        item->setIcon(*tile);
    } else {
        // With no icon at hand the row gets the fallback tile and a fetch is started.
        // _on_favicon_ready() replaces the tile once the hub reports the row's domain.
        item->setIcon(create_fallback_web_pixmap(kRowIcon));
        core::async_fetch_favicon(site_url);
    }
    // The list owns the item from here on and deletes it on clear(), so an item pointer must not
    // be used after _populate_sites() has run.
    m_sites->addItem(item);
}

void AddWebFolderDialog::_populate_sites(const QString &query)
{
    m_sites->clear();
    const QString q = query.trimmed().toLower();
    for (const core::PopularWebsite &site : core::POPULAR_WEBSITES) {
        const QString name(site.name);
        const QString url(site.url);
        const QString category(site.category);
        // One match in the name, the address or the category is enough, in any letter case, so
        // typing a category's name lists that whole group. An empty query lists every site.
        if (q.isEmpty() || name.toLower().contains(q) || url.toLower().contains(q) || category.toLower().contains(q))
            _add_site_list_item(name, url, category);
    }
}

void AddWebFolderDialog::_trigger_live_search()
{
    // No live website search exists; the list keeps what it shows.
}

void AddWebFolderDialog::_cleanup_signals()
{
    disconnect(m_favicon_connection);
    disconnect(m_suggestions_connection);
}

// Runs on every change of the address. The list is refiltered first, whatever the text is; the
// preview and the suggested name follow only once the text looks like an address.
void AddWebFolderDialog::_on_url_changed(const QString &text)
{
    const QString q = text.trimmed();
    _populate_sites(q);
    if (q.size() >= 2)
        m_search_timer->start();
    else
        m_search_timer->stop();
    if (q.isEmpty()) {
        // Clearing the address resets the preview but leaves the name field alone.
        m_preview->setPixmap(create_fallback_web_pixmap(kPreviewIcon));
        return;
    }
    // Text without a dot counts as a search word, so no favicon is fetched and no name suggested
    // while the user types something like "git".
    if (!q.contains(QLatin1Char('.')))
        return;
    _update_preview_icon(q);
    // A suggestion fills only an empty field. A name that is already there, typed or suggested
    // earlier, stays while the address is typed on.
    if (!m_user_edited_name && m_name->text().trimmed().isEmpty()) {
        const QString title = core::suggest_title_from_url(q);
        if (!title.isEmpty())
            m_name->setText(title);
    }
}

void AddWebFolderDialog::_on_name_edited(const QString &text)
{
    // Emptying the name field, or leaving only spaces in it, clears the flag, so suggestions may
    // fill it again.
    m_user_edited_name = !text.trimmed().isEmpty();
}

void AddWebFolderDialog::_update_preview_icon(const QString &url_or_domain)
{
    if (const std::optional<QPixmap> tile = get_web_icon_pixmap(url_or_domain, kPreviewIcon); tile && !tile->isNull()) {
        m_preview->setPixmap(*tile);
        return;
    }
    // The fallback replaces the previous address's icon at once, so the preview does not show
    // another site's icon while the fetch runs.
    m_preview->setPixmap(create_fallback_web_pixmap(kPreviewIcon));
    if (url_or_domain.contains(QLatin1Char('.')))
        core::async_fetch_favicon(url_or_domain);
}

void AddWebFolderDialog::_on_site_clicked(QListWidgetItem *item)
{
    // The strings are copied out of the row here, so they stay valid whatever happens to the item
    // later.
    const auto site = site_of(item);
    if (!site)
        return;
    // Picking a row overrides a typed name, so the name now counts as suggested.
    m_user_edited_name = false;
    {
        // Without the blocker, setText() would run _on_url_changed(), which clears the list and
        // deletes the very item being clicked. It also keeps all the suggestions visible after a
        // pick.
        const QSignalBlocker quiet(m_url);
        m_url->setText(site->second);
    }
    m_name->setText(site->first);
    // The blocked signal would have refreshed the preview, so it is done by hand.
    _update_preview_icon(site->second);
}

void AddWebFolderDialog::_on_site_double_clicked(QListWidgetItem *item)
{
    _on_site_clicked(item);
    // The click handler has already written the address and the name into the fields, and
    // _on_accept() reads them from there.
    _on_accept();
}

void AddWebFolderDialog::_on_url_return()
{
    const QString typed = m_url->text().trimmed();
    // A search word followed by Return picks the first row: "git" takes whichever site the filter
    // lists first. This goes through the click handler, so the row's name replaces whatever the
    // name field held.
    if (!typed.isEmpty() && !typed.contains(QLatin1Char('.')) && m_sites->count() > 0) {
        _on_site_clicked(m_sites->item(0));
    } else if (m_name->text().trimmed().isEmpty()) {
        const QString title = core::suggest_title_from_url(typed);
        if (!title.isEmpty())
            m_name->setText(title);
    }
    // Runs in every case, even for an empty address, because the warning about a missing address
    // is given there.
    _on_accept();
}

// The single way to an accepted dialog: the Add button, Return in either field, a double click and
// accept() all end here. It settles the address first and the name second, since the name may be
// derived from the address.
void AddWebFolderDialog::_on_accept()
{
    QString url = m_url->text().trimmed();
    if (url.isEmpty()) {
        prompts().warning(this, QStringLiteral("Web Address Required"),
                          QStringLiteral("Please enter a web address (e.g. www.google.com or https://github.com)."));
        m_url->setFocus();
        // The dialog stays open, with the focus back in the address field.
        return;
    }
    if (!url.contains(QLatin1Char('.')) && m_sites->count() > 0) {
        if (const auto site = site_of(m_sites->item(0))) {
            // The name is filled before the address. setText() on the address runs
            // _on_url_changed(), which would otherwise put its own suggestion into the empty
            // field. Unlike Return in the address field, this path keeps a name the user typed.
            if (m_name->text().trimmed().isEmpty())
                m_name->setText(site->first);
            url = site->second;
            m_url->setText(url);
        }
    }
    if (m_name->text().trimmed().isEmpty()) {
        QString title = core::suggest_title_from_url(url);
        // When no title is suggested, the last path piece or the host is used, so
        // "example.com/docs" still gets the name "docs".
        if (title.isEmpty())
            title = derived_site_name(url);
        m_name->setText(title);
    }
    core::async_fetch_favicon(url);
    // The base class is named on purpose: accept() is overridden to call _on_accept(), and a plain
    // call would recurse without end.
    QDialog::accept();
}

void AddWebFolderDialog::_on_favicon_ready(const QString &domain)
{
    // The loop does not stop at the first match, because several rows can share one domain and
    // each of them needs the icon.
    for (int row = 0; row < m_sites->count(); ++row) {
        QListWidgetItem *item = m_sites->item(row);
        const auto site = site_of(item);
        if (!site || core::extract_domain(site->second) != domain)
            continue;
        if (const std::optional<QPixmap> tile = get_web_icon_pixmap(site->second, kRowIcon); tile && !tile->isNull())
            item->setIcon(*tile);
    }
    // The preview is matched against the address field as it reads now, so an icon that arrives
    // late for an address since replaced does not show up there.
    const QString current = m_url->text().trimmed();
    if (!current.isEmpty() && core::extract_domain(current) == domain) {
        if (const std::optional<QPixmap> tile = get_web_icon_pixmap(current, kPreviewIcon); tile && !tile->isNull())
            m_preview->setPixmap(*tile);
    }
}

void AddWebFolderDialog::_on_suggestions_ready(const QString &query, const QVariantList &results)
{
    // Results for a query that is no longer in the address field are dropped. Case and outer
    // spaces do not count as a difference.
    if (query.trimmed().toLower() != m_url->text().trimmed().toLower())
        return;
    // Starts with the domains already listed and grows with each row added below, so a site
    // appears once even if the results repeat it or the popular list already shows it.
    QSet<QString> seen;
    for (int row = 0; row < m_sites->count(); ++row) {
        if (const auto site = site_of(m_sites->item(row)))
            seen.insert(core::extract_domain(site->second));
    }
    for (const QVariant &result : results) {
        const QVariantList fields = result.toList();
        if (fields.size() < 3)
            continue;
        // The first three fields must be strings: name, address and category. An entry with a
        // number among them is skipped, not converted, and fields after the third are ignored.
        bool all_text = true;
        for (int i = 0; i < 3; ++i)
            all_text = all_text && fields[i].typeId() == QMetaType::QString;
        if (!all_text)
            continue;
        const QString url = fields[1].toString();
        const QString domain = core::extract_domain(url);
        if (domain.isEmpty() || seen.contains(domain))
            continue;
        seen.insert(domain);
        _add_site_list_item(fields[0].toString(), url, fields[2].toString());
    }
}

QString AddWebFolderDialog::complete_address(const QString &typed)
{
    const QString address = typed.trimmed();
    if (address.isEmpty())
        return address;
    // The scheme is compared in any letter case: "HTTPS://x" is a whole
    // address already, and putting "https://" in front would break it.
    for (const QLatin1String scheme : {QLatin1String("http://"), QLatin1String("https://"), QLatin1String("ftp://")}) {
        if (address.startsWith(scheme, Qt::CaseInsensitive))
            return address;
    }
    return QStringLiteral("https://") + address;
}

QString AddWebFolderDialog::get_name() const
{
    return m_name->text().trimmed();
}

QString AddWebFolderDialog::get_url() const
{
    return complete_address(m_url->text());
}

std::pair<QString, QString> AddWebFolderDialog::get_data() const
{
    return {get_name(), get_url()};
}

} // namespace kestrune::ui::dialogs
