#include "core/engine/engine.h"

#include "core/engine/fingerprint.h"
#include "platform/linux/file_identity.h"
#include "platform/paths.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace kestrune::core {

namespace {

namespace windows = platform::windows;

// Something is there, links followed (a dangling link is nothing). A failing
// query counts as nothing too: the capture never reports an error.
bool somethingExistsAt(const QString &path)
{
    std::error_code error;
    const bool exists = std::filesystem::exists(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    return !error && exists;
}

// Identity first, then the tracking shortcut. A failure stops this step
// only: what identity was read stays, and the fingerprint still follows.
void captureIdentityAndShortcut(const QString &target_path, const QString &item_uuid, bool create_lnk,
                                TrackingMetadata &result)
{
    try {
        if (const auto identity = windows::get_file_id(target_path)) {
            result.vol_serial = qint64(identity->vol_serial);
            // The index is stored as the bit pattern of the 64-bit value.
            result.file_index = static_cast<qint64>(identity->file_index);
        }
        if (create_lnk && !item_uuid.isEmpty()) {
            // The folder is asked for before the shortcut, so it exists on
            // every system afterwards. Only a canonical uuid names a file in
            // it: stored text must never steer the write elsewhere.
            windows::get_tracking_links_dir();
            if (const auto lnk_path = windows::tracking_lnk_path(item_uuid))
                windows::create_tracking_lnk(target_path, *lnk_path);
        }
    } catch (...) {
    }
}

std::optional<QString> captureFingerprint(const QString &target_path)
{
    try {
        return serialize_dna(compute_dna(target_path));
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

TrackingMetadata VirtualEngine::_capture_local_metadata(const QString &target_path, const QString &item_type,
                                                        const QString &item_uuid, bool create_lnk)
{
    // The type and the text decide before the disk is looked at.
    if (!platform::paths::is_local_fs_target(item_type, target_path))
        return {};
    if (!somethingExistsAt(target_path))
        return {};
    TrackingMetadata result;
    captureIdentityAndShortcut(target_path, item_uuid, create_lnk, result);
    result.dna = captureFingerprint(target_path);
    return result;
}

} // namespace kestrune::core
