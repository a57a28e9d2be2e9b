#pragma once

// In-process stand-in for the kernel32 identity and drive calls, used to run
// the Windows decision logic on Linux. Identity comes from stat (the volume
// serial of the drive whose folder holds the path, else the low 32 bits of
// st_dev; the file index is st_ino). Drives are a table filled by the test:
// a letter maps to a drive type, a serial and a host folder that plays the
// drive's root. Opening by file index searches that folder (bounded).

#include "platform/native/inode_search.h"
#include "platform/native/win32/win32_files.h"

#include <QChar>
#include <QMap>
#include <QStringList>

#include <mutex>

namespace kestrune::platform::native {

struct StandInDrive
{
    unsigned type = drive_type::fixed;
    std::uint32_t serial = 0;
    QString root_folder; // host folder standing in for "<letter>:\"; may be empty
    bool in_mask = true;  // whether GetLogicalDrives reports the letter
};

class StandInWin32FileApi final : public Win32FileApi
{
public:
    // `letter` A..Z in either case.
    void set_drive(QChar letter, const StandInDrive &drive);
    void set_search_limit(int entry_limit);
    // Every root asked through get_drive_type, in order (tests check the
    // search order with it).
    QStringList drive_type_queries() const;

    std::optional<FileIdentity> file_identity(const QString &path) override;
    std::optional<OpenedObject> open_by_file_index(const QString &volume_root,
                                                   std::uint64_t file_index) override;
    unsigned get_drive_type(const QString &root) override;
    std::optional<std::uint32_t> get_volume_serial(const QString &root) override;
    std::uint32_t get_logical_drives() override;

private:
    std::optional<StandInDrive> driveForRoot(const QString &root) const;

    mutable std::mutex m_mutex;
    QMap<QChar, StandInDrive> m_drives;
    QStringList m_typeQueries;
    int m_searchLimit = kDefaultInodeSearchLimit;
};

} // namespace kestrune::platform::native
