#include "core/sync/target_sync_index_build.h"

#include "base/profile.h"
#include "base/textnum.h"
#include "platform/path_rules.h"
#include "platform/paths.h"
#include "platform/windows.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <system_error>

#include <sys/stat.h>

namespace kestrune::core {

namespace {

// Steps that only skip: the entry is no local target worth watching.
bool skipped(const QString &type, const QString &target)
{
    return target.isEmpty() || type == QLatin1String("APP") || !platform::paths::is_local_fs_target(type, target)
           || platform::paths::is_uninstalled_program_target(type, target)
           || platform::windows::is_removable_or_network_drive(target);
}

const ParentFolder &parent_folder(NewIndex &index, const QString &parent, platform::PlatformProfile profile)
{
    if (const auto known = index.parents.constFind(parent); known != index.parents.cend())
        return *known;
    ParentFolder folder;
    folder.program_folder = platform::paths::is_program_folder_path(parent);
    // A system folder is never watched; a missing one cannot be.
    if (!folder.program_folder && QFileInfo(parent).isDir() && !_is_system_watch_dir(parent))
        folder.wanted_key = platform::path_rules::apply_case_rule(parent, profile);
    return *index.parents.insert(parent, folder);
}

// The target on disk, links followed (a broken link is missing): one stat.
struct OnDisk
{
    bool exists = false;
    bool is_dir = false;
    qint64 size = 0;
};

OnDisk on_disk(const QString &path)
{
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return OnDisk{true, S_ISDIR(info.st_mode), qint64(info.st_size)};
}

void add_entry(NewIndex &index, const WatchableTarget &entry)
{
    const QString target = textnum::strip(entry.target_path);
    const QString type = entry.item_type.isEmpty() ? QStringLiteral("FILE") : entry.item_type.toUpper();
    qint64 size = entry.size_bytes;
    if (skipped(type, target))
        return;
    const platform::PlatformProfile profile = platform::current_profile();
    try {
        // Absolute and normalised already, so its key is its case rule.
        const QString path = _abs_fs_path(target);
        const QString parent = _parent_of(path);
        const ParentFolder &folder = parent_folder(index, parent, profile);
        if (folder.program_folder || platform::paths::is_program_folder_path(path))
            return;
        if (path.contains(QChar(0)))
            return;
        const QString key = platform::path_rules::apply_case_rule(path, profile);
        bool is_dir = type == QLatin1String("FOLDER");
        if (const OnDisk disk = on_disk(path); disk.exists) {
            is_dir = disk.is_dir;
            if (!is_dir && size <= 0)
                size = disk.size;
        } else {
            index.missing_norm.insert(key);
        }
        index.targets_norm.insert(key);
        const QString name_lower = platform::path_rules::final_component(path, profile).toLower();
        index.target_meta.insert(
            key, TargetMeta{.abs_path = path, .name_lower = name_lower, .size_bytes = size, .is_dir = is_dir});
        if (folder.wanted_key && !index.wanted.contains(*folder.wanted_key)) {
            index.wanted_keys.append(*folder.wanted_key);
            index.wanted.insert(*folder.wanted_key, parent);
        }
    } catch (const std::system_error &) {
        // This entry only: what it recorded stays.
    } catch (const std::invalid_argument &) {
    }
}

} // namespace

NewIndex build_index(const QList<WatchableTarget> &target_entries)
{
    NewIndex index;
    for (const WatchableTarget &entry : target_entries)
        add_entry(index, entry);
    return index;
}

std::optional<QString> index_key_of(const QString &target_path)
{
    const QString target = textnum::strip(target_path);
    if (target.isEmpty() || !platform::paths::is_local_fs_target(QStringLiteral("FILE"), target))
        return std::nullopt;
    try {
        return _norm_fs_path(target);
    } catch (const std::system_error &) {
    } catch (const std::invalid_argument &) {
    }
    return std::nullopt;
}

void unwatch_folder(platform::fswatch::FsObserver *observer, platform::fswatch::WatchHandle handle)
{
    if (!observer)
        return;
    try {
        observer->unschedule(handle);
    } catch (...) {
    }
}

} // namespace kestrune::core
