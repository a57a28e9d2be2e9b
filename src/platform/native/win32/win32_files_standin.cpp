#include "platform/native/win32/win32_files_standin.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace kestrune::platform::native {

namespace {

// "C:\" (also "c:\") gives 'C'; anything else gives a null QChar.
QChar rootLetter(const QString &root)
{
    if (root.size() != 3 || root[1] != u':' || root[2] != u'\\')
        return {};
    const QChar letter = root[0].toUpper();
    return (letter >= u'A' && letter <= u'Z') ? letter : QChar();
}

bool folderHolds(const QString &folder, const QString &path)
{
    if (folder.isEmpty())
        return false;
    const QString base = QDir::cleanPath(folder);
    const QString clean = QDir::cleanPath(path);
    return clean == base || clean.startsWith(base + u'/');
}

} // namespace

void StandInWin32FileApi::set_drive(QChar letter, const StandInDrive &drive)
{
    std::lock_guard lock(m_mutex);
    m_drives.insert(letter.toUpper(), drive);
}

void StandInWin32FileApi::set_search_limit(int entry_limit)
{
    std::lock_guard lock(m_mutex);
    m_searchLimit = entry_limit;
}

QStringList StandInWin32FileApi::drive_type_queries() const
{
    std::lock_guard lock(m_mutex);
    return m_typeQueries;
}

std::optional<FileIdentity> StandInWin32FileApi::file_identity(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;

    FileIdentity identity;
    identity.vol_serial = static_cast<std::uint32_t>(info.st_dev & 0xFFFFFFFFu);
    identity.file_index = static_cast<std::uint64_t>(info.st_ino);

    // The drive whose folder holds the path decides the serial, the deepest
    // folder winning, so identities agree with the drive table.
    std::lock_guard lock(m_mutex);
    qsizetype bestLength = -1;
    for (const StandInDrive &drive : std::as_const(m_drives)) {
        if (folderHolds(drive.root_folder, path) && drive.root_folder.size() > bestLength) {
            bestLength = drive.root_folder.size();
            identity.vol_serial = drive.serial;
        }
    }
    return identity;
}

std::optional<OpenedObject> StandInWin32FileApi::open_by_file_index(const QString &volume_root,
                                                                    std::uint64_t file_index)
{
    const std::optional<StandInDrive> drive = driveForRoot(volume_root);
    if (!drive || drive->root_folder.isEmpty())
        return std::nullopt;

    struct stat rootInfo {};
    if (::stat(QFile::encodeName(drive->root_folder).constData(), &rootInfo) != 0)
        return std::nullopt;

    int limit = 0;
    {
        std::lock_guard lock(m_mutex);
        limit = m_searchLimit;
    }
    const auto match = find_by_inode({drive->root_folder}, static_cast<std::uint64_t>(rootInfo.st_dev),
                                     file_index, limit);
    if (!match)
        return std::nullopt;
    // GetFinalPathNameByHandleW answers with the extended-length prefix.
    return OpenedObject{QStringLiteral("\\\\?\\") + match->path, match->is_directory};
}

unsigned StandInWin32FileApi::get_drive_type(const QString &root)
{
    {
        std::lock_guard lock(m_mutex);
        m_typeQueries.append(root);
    }
    const std::optional<StandInDrive> drive = driveForRoot(root);
    return drive ? drive->type : drive_type::no_root_dir;
}

std::optional<std::uint32_t> StandInWin32FileApi::get_volume_serial(const QString &root)
{
    const std::optional<StandInDrive> drive = driveForRoot(root);
    if (!drive || drive->type == drive_type::no_root_dir)
        return std::nullopt;
    return drive->serial;
}

std::uint32_t StandInWin32FileApi::get_logical_drives()
{
    std::lock_guard lock(m_mutex);
    std::uint32_t mask = 0;
    for (auto it = m_drives.cbegin(); it != m_drives.cend(); ++it) {
        if (it.value().in_mask)
            mask |= 1u << (it.key().unicode() - u'A');
    }
    return mask;
}

std::optional<StandInDrive> StandInWin32FileApi::driveForRoot(const QString &root) const
{
    const QChar letter = rootLetter(root);
    if (letter.isNull())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    const auto it = m_drives.constFind(letter);
    if (it == m_drives.cend())
        return std::nullopt;
    return it.value();
}

} // namespace kestrune::platform::native
