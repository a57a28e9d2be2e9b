// Opening one entry of a virtual folder: the target is sorted into web
// address, place on another machine, Store app, shell location and local
// path, and each kind gets its own checks before the platform object opens
// it. A missing target ends in a box, or in the missing-target dialog whose
// Locate and Remove choices the caller carries out.

#include "ui/dialogs/folder_window/folder_window.h"

#include "core/engine/engine.h"
#include "core/text/i18n.h"
#include "base/netpath.h"
#include "base/plain_text.h"
#include "core/web/web_icons.h"
#include "platform/path_rules.h"
#include "platform/paths.h"
#include "base/profile.h"
#include "platform/windows.h"
#include "ui/dialogs/folder_window/relink_prompt.h"
#include "ui/import_trust.h"
#include "ui/prompts.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

#include <array>
#include <exception>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcLaunch, "kestrune.ui.dialogs.launch")

namespace paths = platform::paths;

// The local path in the form the file system is asked about: no doubled
// separators, no "." components, no trailing separator. ".." is kept, as
// the opener resolves it against what is really on disk.
QString as_fs_path(const QString &path)
{
    const bool absolute = path.startsWith(QLatin1Char('/'));
    QStringList kept;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part != QLatin1String("."))
            kept << part;
    }
    const QString joined = kept.join(QLatin1Char('/'));
    if (absolute)
        return QLatin1Char('/') + joined;
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

using platform::path_rules::last_component;

// Whether the last component has a suffix: a dot that is neither its first
// nor its last character.
bool has_suffix(const QString &path)
{
    const QString name = last_component(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < name.size() - 1;
}

// A missing target without a suffix was most likely a folder; programs and
// shortcuts are files whatever they are called.
bool looks_like_folder(const QString &path)
{
    if (has_suffix(path))
        return false;
    const QString lowered = path.toLower();
    static const std::array<QLatin1String, 3> kFileEndings{QLatin1String(".lnk"), QLatin1String(".exe"),
                                                           QLatin1String(".app")};
    for (const QLatin1String &ending : kFileEndings) {
        if (lowered.endsWith(ending))
            return false;
    }
    return true;
}

void refusal_box(QWidget *parent, const QString &title, const QString &lead, const QString &path)
{
    prompts().warning(parent, title, plain_prompt_text(lead + QLatin1Char('\n') + path), QMessageBox::Ok);
}

// Whether the launch may go on after a question: the parent, when one was
// given, still exists, and the caller still shows what was asked about.
class Still
{
public:
    Still(QWidget *parent, const LaunchItemOptions &options)
        : m_parent(parent)
        , m_had_parent(parent != nullptr)
        , m_options(options)
    {
    }
    bool current() const
    {
        if (m_had_parent && m_parent.isNull())
            return false;
        return !m_options.still_current || m_options.still_current();
    }

private:
    QPointer<QWidget> m_parent;
    bool m_had_parent;
    const LaunchItemOptions &m_options;
};

bool open_after_import_check(QWidget *parent, platform::WindowsIntegration *win,
                             const std::shared_ptr<core::DatabaseManager> &db, const QString &path,
                             const LaunchItemOptions &options)
{
    const Still still(parent, options);
    if (!confirm_imported_target_launch(parent, db, path) || !still.current())
        return false;
    return win && win->open_file(path);
}

// The stored fingerprint follows the file as it is now, so a later move of
// it can still be recognised. A refresh that fails leaves the old one.
void refresh_fingerprint(const std::shared_ptr<core::DatabaseManager> &db, const QString &fs_path)
{
    if (!db)
        return;
    try {
        core::VirtualEngine(db).refresh_item_dna(fs_path);
    } catch (const std::exception &error) {
        qCDebug(lcLaunch).noquote() << "Fingerprint refresh before launch failed:"
                                    << core::escape_line_breaks(QString::fromUtf8(error.what()));
    }
}

void report_document_opened(const LaunchItemOptions &options, const QString &fs_path)
{
    if (!options.on_launched)
        return;
    const QFileInfo opened(fs_path);
    if (!opened.isFile() || paths::is_program_path(fs_path))
        return;
    try {
        options.on_launched(fs_path);
    } catch (const std::exception &error) {
        // The document is open; what follows an opening is extra.
        qCWarning(lcLaunch).noquote() << "After-launch step failed:"
                                      << core::escape_line_breaks(QString::fromUtf8(error.what()));
    }
}

bool open_local_path(QWidget *parent, platform::WindowsIntegration *win,
                     const std::shared_ptr<core::DatabaseManager> &db, const QString &path, const QString &fs_path,
                     const LaunchItemOptions &options)
{
    const Still still(parent, options);
    if (!confirm_imported_target_launch(parent, db, path) || !still.current())
        return false;
    refresh_fingerprint(db, fs_path);
    if (!win || !win->open_file(fs_path))
        return false;
    report_document_opened(options, fs_path);
    return true;
}

QString missing_name(const LaunchItemOptions &options, const QString &path)
{
    if (!options.item_name.isEmpty())
        return options.item_name;
    const QString last = last_component(path);
    return last.isEmpty() ? path : last;
}

void locate_missing(QWidget *parent, const QString &path, const LaunchItemOptions &options)
{
    const QString name = options.item_name.isEmpty() ? last_component(path) : options.item_name;
    const Still still(parent, options);
    const std::optional<QString> picked =
        prompt_relink_missing_target(parent, path, looks_like_folder(path), options.expected_dna, name);
    if (picked && options.on_relink && still.current())
        options.on_relink(*picked);
}

// The missing-target dialog; Locate only with on_relink, Remove only with
// on_remove. The relinked target is not opened here.
void ask_about_missing(QWidget *parent, const QString &path, const LaunchItemOptions &options)
{
    enum class Choice { Locate, Remove };
    QList<PromptChoice> buttons;
    QList<Choice> meaning;
    if (options.on_relink) {
        buttons.append({core::t(QStringLiteral("sync.btn_locate"), QStringLiteral("Locate\u2026")),
                        QMessageBox::ActionRole});
        meaning.append(Choice::Locate);
    }
    if (options.on_remove) {
        buttons.append({core::t(QStringLiteral("sync.btn_remove_icon"), QStringLiteral("Remove icon")),
                        QMessageBox::DestructiveRole});
        meaning.append(Choice::Remove);
    }
    // The choice box shows its text as plain text itself.
    const QString text =
        core::t(QStringLiteral("sync.missing_dialog_text"), QStringLiteral("{name} can't be found on disk:\n\n{path}"),
                {{QStringLiteral("name"), missing_name(options, path)}, {QStringLiteral("path"), path}});
    const Still still(parent, options);
    const ChoiceAnswer answer =
        prompts().choice(parent, QMessageBox::Warning,
                         core::t(QStringLiteral("sync.missing_title"), QStringLiteral("Item Missing")), text, buttons,
                         QMessageBox::Cancel);
    if (!answer.choice || !still.current() || *answer.choice < 0
        || *answer.choice >= meaning.size())
        return;
    if (meaning.at(*answer.choice) == Choice::Locate)
        locate_missing(parent, path, options);
    else
        options.on_remove();
}

} // namespace

bool launch_virtual_folder_item(QWidget *parent, platform::WindowsIntegration *win,
                                const std::shared_ptr<core::DatabaseManager> &db, const QString &path,
                                const LaunchItemOptions &options)
{
    if (_is_web_url(path)) {
        const QString address = core::normalize_url(path);
        if (address.isEmpty()) {
            refusal_box(parent, QStringLiteral("Invalid Web Link"),
                        QStringLiteral("Cannot open malformed or unsafe URL:"), path);
            return false;
        }
        return win && win->open_file(address);
    }
    // Before anything looks at it: asking whether a place on another
    // machine exists may already reach out to it.
    if (core::_is_unc_or_network_path(path)) {
        refusal_box(parent, QStringLiteral("Blocked Network Path"),
                    QStringLiteral("Network/UNC paths are blocked for security:"), path);
        return false;
    }
    // An entry without a target would name the working folder.
    if (path.trimmed().isEmpty())
        return false;
    const bool store_app = paths::is_store_app_target(path);
    if (store_app && !paths::is_target_missing(QStringLiteral("APP"), path))
        return open_after_import_check(parent, win, db, path, options);
    if (!store_app && paths::is_virtual_shell_target(path))
        return open_after_import_check(parent, win, db, path, options);

    const QString fs_path = as_fs_path(path);
    if (QFileInfo::exists(fs_path))
        return open_local_path(parent, win, db, path, fs_path, options);
    if (!options.on_relink && !options.on_remove) {
        refusal_box(parent, QStringLiteral("Missing File"), QStringLiteral("The original file was not found on disk:"),
                    path);
        return false;
    }
    ask_about_missing(parent, path, options);
    return false;
}

} // namespace kestrune::ui::dialogs
