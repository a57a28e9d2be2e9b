// Renaming from the canvas: virtual folders, workspace shortcuts and web
// links by name, files and folders on disk from the system's own menu.
//
// Every dialog runs a nested loop in which the canvas may reload and retire
// this icon; after each one the icon checks a guard to itself and asks for
// its canvas again (a retired icon has none and stops). Names and paths in
// dialog texts come from users and files, so they are shown as plain text.

#include "ui/desktop/icon/desktop_icon.h"

#include "core/text/i18n.h"
#include "base/textnum.h"
#include "platform/entry_rename.h"
#include "ui/desktop/icon/icon_actions.h"
#include "ui/desktop/icon/invalid_name_chars.h"
#include "ui/desktop/icon/icon_records.h"
#include "ui/prompts.h"
#include "core/storage/item_schemes.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <stdexcept>

namespace kestrune::ui::desktop {

namespace {

Q_LOGGING_CATEGORY(lcIconRename, "kestrune.ui.desktop.icon_rename")


bool renames_as_folder(const core::DesktopItem &item)
{
    return item.item_type == QLatin1String("VIRTUAL_FOLDER") || item.item_type == QLatin1String("VIRTUAL_WORKSPACE")
           || item.item_type == QLatin1String("WORKSPACE") || item.target_path.startsWith(core::VIRTUAL_PREFIX)
           || item.target_path.startsWith(core::WORKSPACE_PREFIX);
}

// The folder id of a "virtual://<id>" target: the text between the first
// "://" and the next one (or the end).
std::optional<qint64> renamed_folder_id(const QString &target)
{
    const qsizetype start = target.indexOf(QLatin1String("://"));
    if (start < 0)
        return std::nullopt;
    const qsizetype end = target.indexOf(QLatin1String("://"), start + 3);
    return parse_item_id(QStringView(target).mid(start + 3, end < 0 ? -1 : end - start - 3));
}

// The text from the last dot on, where that dot is neither the first nor
// the last character: "archive.tar.gz" has ".gz", ".profile" and "notes."
// have none.
QString extension_of(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return QString();
    return name.mid(dot);
}

bool has_invalid_char(const QString &name)
{
    for (const QChar c : INVALID_NAME_CHARS) {
        if (name.contains(c))
            return true;
    }
    return false;
}

bool only_dots_and_spaces(const QString &name)
{
    for (const QChar c : name) {
        if (c != QLatin1Char('.') && c != QLatin1Char(' '))
            return false;
    }
    return true;
}

QString invalid_name_text()
{
    QStringList characters;
    for (const QChar c : INVALID_NAME_CHARS)
        characters << QString(c);
    return QStringLiteral("A file name can't contain any of these characters:\n") + characters.join(QLatin1Char(' '));
}

// Absolute, with symbolic links resolved where the entry exists.
QString resolved_path(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// Moves the entry without replacing anything at `to`; a change of spelling
// of one and the same entry goes through a temporary name.
platform::EntryRenameResult move_entry(const QString &from, const QString &to)
{
    if (platform::entry_exists(to) && platform::same_entry(from, to).value_or(false))
        return platform::rename_entry_respelled(from, to);
    return platform::rename_entry_no_replace(from, to);
}

class RenameFailed : public std::runtime_error
{
public:
    explicit RenameFailed(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// The database steps after a rename on disk failed: the entry goes back to
// its old name, so that no item is left pointing at a path that is gone.
// When the relinks had been stored already they are moved back first; if
// that cannot be done the entry stays where they point.
void undo_disk_rename(IconRecords &records, const QString &target, const QString &new_path,
                      const QString &old_text, const QString &new_text, bool relinked) noexcept
{
    const platform::EntryRenameResult back = move_entry(new_path, target);
    if (!back.ok) {
        qCWarning(lcIconRename).noquote() << "Could not give" << new_path << "its old name back:" << back.message;
        return;
    }
    if (!relinked)
        return;
    try {
        records.retarget(new_text, old_text);
    } catch (const std::exception &error) {
        qCWarning(lcIconRename).noquote() << "Could not move the relinks back, keeping the new name:" << error.what();
        move_entry(target, new_path);
    }
}

// The new name's path beside the target. A file keeps its extension when
// the new name has none, so it can be changed or added but not dropped
// here; a folder never gets one.
QString path_for_new_name(const QFileInfo &target_info, const QString &new_name)
{
    const QString path = QDir(target_info.path()).filePath(new_name);
    const QString old_extension = extension_of(target_info.fileName());
    if (target_info.isFile() && !old_extension.isEmpty() && extension_of(new_name).isEmpty())
        return path + old_extension;
    return path;
}

// Points the items at the renamed entry: every item of the old path, and
// this item itself when it reached the entry by another path (a symbolic
// link), which then also takes the entry's new name. On failure the entry
// goes back to its old name and the error is passed on.
void relink_after_disk_rename(IconRecords &records, const core::DesktopItem &item, const QString &target,
                              const QString &new_path, const QString &old_text)
{
    const QString new_text = resolved_path(new_path);
    bool relinked = false;
    try {
        records.retarget(old_text, new_text);
        relinked = true;
        if (item.target_path != old_text && item.id)
            records.rename_item(*item.id, QFileInfo(new_path).fileName(), new_text);
    } catch (...) {
        undo_disk_rename(records, target, new_path, old_text, new_text, relinked);
        throw;
    }
}

} // namespace

void DraggableDesktopIcon::_rename_virtual_folder()
{
    const BusyScope busy(this);
    IconActions *canvas = actions();
    if (!canvas || !canvas->icon_records().keeps_items())
        return;
    const QString old_name = m_item.name;
    QPointer<DraggableDesktopIcon> self(this);
    const std::optional<QString> answer =
        prompts().text(this, QStringLiteral("Rename Virtual Folder"),
                       plain_prompt_text(QStringLiteral("Enter new name for virtual folder '") + old_name
                                         + QStringLiteral("':")),
                       old_name);
    if (!self || !answer)
        return;
    const QString new_name = textnum::strip(*answer);
    if (new_name.isEmpty() || new_name == old_name)
        return;
    // A reload while the box was open retired this icon.
    canvas = actions();
    if (!canvas || !canvas->icon_records().keeps_items())
        return;

    IconRecords &records = canvas->icon_records();
    std::optional<qint64> vf_id;
    bool item_only = true;
    if (m_item.target_path.startsWith(core::VIRTUAL_PREFIX)) {
        if (const std::optional<qint64> folder_id = renamed_folder_id(m_item.target_path)) {
            // A name the folder store refuses is the item's own name.
            if (records.rename_virtual_folder(*folder_id, new_name)) {
                vf_id = folder_id;
                item_only = false;
            }
        }
    }
    if (item_only && m_item.id)
        records.rename_item(*m_item.id, new_name);
    canvas->_record_rename_undo(m_item.id, old_name, new_name, vf_id);
    canvas->load_workspace_icons(true);
}

void DraggableDesktopIcon::_handle_native_rename(const QString &target)
{
    const BusyScope busy(this);
    IconActions *canvas = actions();
    if (!canvas || !canvas->icon_records().keeps_items())
        return;
    const QFileInfo target_info(target);
    const QString old_name = target_info.fileName();
    const QString folder = target_info.path();
    QPointer<DraggableDesktopIcon> self(this);
    const std::optional<QString> answer = prompts().text(
        this, QStringLiteral("Windows Rename"),
        plain_prompt_text(QStringLiteral("Enter new name for file/folder on disk:\n\nLocation: ") + folder), old_name);
    if (!self || !answer)
        return;
    const QString new_name = textnum::strip(*answer);
    if (new_name.isEmpty() || new_name == old_name)
        return;
    if (has_invalid_char(new_name) || only_dots_and_spaces(new_name)) {
        prompts().warning(this, QStringLiteral("Rename Failed"), plain_prompt_text(invalid_name_text()));
        return;
    }
    canvas = actions();
    if (!canvas || !canvas->icon_records().keeps_items())
        return;

    const QString new_path = path_for_new_name(target_info, new_name);
    const QString taken_text = QStringLiteral("A file or folder named '") + QFileInfo(new_path).fileName()
                               + QStringLiteral("' already exists.");
    // The same entry under another spelling is no clash; a different entry
    // is one even where the profile compares names without regard to case.
    if (platform::entry_exists(new_path) && !platform::same_entry(target, new_path).value_or(false)) {
        prompts().warning(this, QStringLiteral("Rename Failed"), plain_prompt_text(taken_text));
        return;
    }

    const auto show_rename_error = [this](const QString &reason) {
        prompts().critical(this, QStringLiteral("Rename Error"),
                           plain_prompt_text(QStringLiteral("Could not rename file or folder on disk:\n") + reason));
    };
    try {
        const QString old_text = resolved_path(target);
        // Marked before the rename: the watcher may report it at once, and
        // it drops only events on paths already marked.
        IconRecords &records = canvas->icon_records();
        records.mark_self_change(old_text);
        records.mark_self_change(new_path);
        const platform::EntryRenameResult renamed = move_entry(target, new_path);
        if (renamed.exists_error()) {
            // Taken between the check and the rename: nothing was replaced.
            prompts().warning(this, QStringLiteral("Rename Failed"), plain_prompt_text(taken_text));
            return;
        }
        if (!renamed.ok)
            throw RenameFailed(renamed.message);
        records.mark_self_change(resolved_path(new_path));
        relink_after_disk_rename(records, m_item, target, new_path, old_text);
        canvas->load_workspace_icons(true);
    } catch (const std::exception &error) {
        show_rename_error(QString::fromUtf8(error.what()));
    } catch (...) {
        show_rename_error(QStringLiteral("unknown error"));
    }
}

void DraggableDesktopIcon::_rename_link_item()
{
    const BusyScope busy(this);
    QPointer<DraggableDesktopIcon> self(this);
    const QString title =
        core::t(QStringLiteral("canvas.rename_website_shortcut"), QStringLiteral("Rename Website Shortcut"));
    const QString label = core::t(QStringLiteral("canvas.enter_new_name"), QStringLiteral("Enter new name:"));
    const std::optional<QString> answer = prompts().text(this, title, plain_prompt_text(label), m_item.name);
    if (!self || !answer)
        return;
    const QString new_name = textnum::strip(*answer);
    if (new_name.isEmpty() || new_name == m_item.name)
        return;
    IconActions *canvas = actions();
    if (!canvas || !m_item.id || !canvas->icon_records().keeps_items())
        return;
    const QString old_name = m_item.name;
    canvas->icon_records().rename_item(*m_item.id, new_name);
    canvas->_record_rename_undo(m_item.id, old_name, new_name, std::nullopt);
    m_item.name = new_name;
    _set_caption_text(new_name);
    setAccessibleName(new_name);
    canvas->load_workspace_icons(true);
}

void DraggableDesktopIcon::_rename_item()
{
    if (renames_as_folder(m_item))
        _rename_virtual_folder();
    else if (m_item.item_type == QLatin1String("LINK"))
        _rename_link_item();
}

} // namespace kestrune::ui::desktop
