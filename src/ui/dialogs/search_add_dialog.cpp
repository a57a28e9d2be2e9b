// The search-and-add dialog's sets and add actions.

#include "ui/dialogs/search_add_dialog.h"

#include "core/canonical_path.h"
#include "base/netpath.h"
#include "base/textnum.h"
#include "platform/paths.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

// The resolved form of a local target, lower-cased; nothing for a path on
// another machine (never resolved) or one that cannot be resolved.
std::optional<QString> resolved_key(const QString &target)
{
    if (const std::optional<QString> canonical = core::canonical_path_or_none(target))
        return kestrune::textnum::lower(*canonical);
    return std::nullopt;
}

} // namespace

SearchAndAddDialog::SearchAndAddDialog(std::shared_ptr<core::DatabaseManager> db_manager, QWidget *parent,
                                       const QSet<QString> &existing_targets, const QSet<QString> &existing_names)
    : QDialog(parent)
    , m_db(std::move(db_manager))
{
    setWindowTitle(QStringLiteral("Search & Add from PC"));
    for (const QString &target : existing_targets) {
        m_targets.insert(plain_key(target));
        if (const std::optional<QString> resolved = resolved_key(target))
            m_targets.insert(*resolved);
    }
    for (const QString &name : existing_names)
        m_names.insert(plain_key(name));

    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(QStringLiteral("Choose files or a folder of this computer to add to the desktop."), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    m_feedback = new QLabel(this);
    m_feedback->setTextFormat(Qt::PlainText);
    m_feedback->setWordWrap(true);
    layout->addWidget(m_feedback);
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    auto *files = new QPushButton(QStringLiteral("Add Files..."), this);
    auto *folder = new QPushButton(QStringLiteral("Add Folder..."), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    buttons->addWidget(files);
    buttons->addWidget(folder);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(files, &QPushButton::clicked, this, [this] { add_chosen_files(); });
    connect(folder, &QPushButton::clicked, this, [this] { add_chosen_folder(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

SearchAndAddDialog::~SearchAndAddDialog() = default;

QString SearchAndAddDialog::plain_key(const QString &target)
{
    return kestrune::textnum::lower(kestrune::textnum::strip(target));
}

bool SearchAndAddDialog::is_present(const SearchResult &result) const
{
    const auto &[name, path, kind] = result;
    if (m_targets.contains(plain_key(path)) || m_names.contains(plain_key(name)))
        return true;
    const std::optional<QString> resolved = resolved_key(path);
    return resolved && m_targets.contains(*resolved);
}

void SearchAndAddDialog::remember(const SearchResult &result)
{
    const auto &[name, path, kind] = result;
    m_targets.insert(plain_key(path));
    if (const std::optional<QString> resolved = resolved_key(path))
        m_targets.insert(*resolved);
    m_names.insert(plain_key(name));
}

int SearchAndAddDialog::add_results(const QList<SearchResult> &results)
{
    QList<SearchResult> fresh;
    int already = 0;
    for (const SearchResult &result : results) {
        if (is_present(result)) {
            ++already;
            continue;
        }
        remember(result);
        fresh.append(result);
    }
    if (already > 0)
        m_feedback->setText(QStringLiteral("%1 item(s) already added.").arg(already));
    if (fresh.isEmpty())
        return 0;
    if (already == 0)
        m_feedback->setText(QStringLiteral("Added %1 item(s).").arg(fresh.size()));
    for (const auto &[name, path, kind] : fresh)
        Q_EMIT item_added(name, path, kind);
    Q_EMIT items_added(fresh);
    return int(fresh.size());
}

void SearchAndAddDialog::add_chosen_files()
{
    const QStringList paths = prompts().open_files(this, QStringLiteral("Select Files"), QDir::homePath());
    QList<SearchResult> results;
    for (const QString &path : paths) {
        // A path on another machine is never classified (that would touch it).
        if (core::is_network_path(path))
            continue;
        const QString absolute = QFileInfo(path).absoluteFilePath();
        results.append({QFileInfo(absolute).fileName(), absolute, platform::paths::classify_path(absolute)});
    }
    add_results(results);
}

void SearchAndAddDialog::add_chosen_folder()
{
    const QString folder = prompts().existing_folder(this, QStringLiteral("Select Folder"), QDir::homePath());
    if (folder.isEmpty() || core::is_network_path(folder))
        return;
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    add_results({{QFileInfo(absolute).fileName(), absolute, QStringLiteral("FOLDER")}});
}

} // namespace kestrune::ui::dialogs
