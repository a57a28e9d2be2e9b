#pragma once

// The kernel32 calls behind Windows file identity and drive queries, as one
// small interface. The program is built on Linux, so the real Windows calls
// are not compiled here: the default implementation answers nothing, and an
// in-process stand-in (win32_files_standin.h) lets the Windows decision logic
// run in tests.

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace kestrune::platform::native {

// Return values of GetDriveTypeW.
namespace drive_type {
inline constexpr unsigned unknown = 0;     // DRIVE_UNKNOWN
inline constexpr unsigned no_root_dir = 1; // DRIVE_NO_ROOT_DIR
inline constexpr unsigned removable = 2;   // DRIVE_REMOVABLE
inline constexpr unsigned fixed = 3;       // DRIVE_FIXED
inline constexpr unsigned remote = 4;      // DRIVE_REMOTE
inline constexpr unsigned cdrom = 5;       // DRIVE_CDROM
inline constexpr unsigned ramdisk = 6;     // DRIVE_RAMDISK
} // namespace drive_type

// Volume serial number and 64-bit file index (nFileIndexHigh:nFileIndexLow).
struct FileIdentity
{
    std::uint32_t vol_serial = 0;
    std::uint64_t file_index = 0;
    bool operator==(const FileIdentity &) const = default;
};

// What opening an object by its file index yields: the final path as
// GetFinalPathNameByHandleW reports it (usually with the "\\?\" prefix) and
// whether the object is a folder.
struct OpenedObject
{
    QString final_path;
    bool is_directory = false;
};

class Win32FileApi
{
public:
    virtual ~Win32FileApi() = default;

    // CreateFileW (backup semantics, so folders open too) followed by
    // GetFileInformationByHandle. Absent when the object cannot be opened or
    // read.
    virtual std::optional<FileIdentity> file_identity(const QString &path) = 0;

    // CreateFileW on the volume root, OpenFileById with a file-id descriptor,
    // GetFinalPathNameByHandleW and CloseHandle. `volume_root` is a drive root
    // such as "C:\". Absent when no object with that index is found.
    virtual std::optional<OpenedObject> open_by_file_index(const QString &volume_root,
                                                           std::uint64_t file_index) = 0;

    // GetDriveTypeW of a root such as "C:\" (one of drive_type::*).
    virtual unsigned get_drive_type(const QString &root) = 0;

    // GetVolumeInformationW of a root, serial number only; absent on failure.
    virtual std::optional<std::uint32_t> get_volume_serial(const QString &root) = 0;

    // GetLogicalDrives: bit 0 = A ... bit 25 = Z.
    virtual std::uint32_t get_logical_drives() = 0;
};

// The implementation in use. Defaults to the one for this desktop, which
// answers nothing; tests install the stand-in. Passing nullptr restores the
// default. Safe to call from any thread.
std::shared_ptr<Win32FileApi> win32_file_api();
void set_win32_file_api(std::shared_ptr<Win32FileApi> api);

} // namespace kestrune::platform::native
