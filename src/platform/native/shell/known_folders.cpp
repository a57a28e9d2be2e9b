/*
 * Answers known-folder questions from the desktop's own user folders, through one process-wide
 * slot. The getter and setter at the end both go through that slot, so a replacement put there
 * answers later callers in place of the default. An identifier outside the table and a location Qt
 * cannot determine give the same empty answer.
 */
#include "platform/native/shell/known_folders.h"

#include "platform/native/api_slot.h"

#include <QStandardPaths>

namespace kestrune::platform::native {

namespace {

// The XDG user folder that plays the part of each Windows known folder.
class XdgKnownFolders final : public KnownFoldersApi
{
public:
    std::optional<QString> folder_path(const QUuid &folder_id) override
    {
        // Built on the first call and only read afterwards; initialisation of a local static is
        // thread-safe, so lookups need no lock.
        static const QHash<QUuid, QStandardPaths::StandardLocation> locations = {
            {QUuid(0xFDD39AD0, 0x238F, 0x46AF, 0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7),
             QStandardPaths::DocumentsLocation},
            {QUuid(0x33E28130, 0x4E1E, 0x4676, 0x83, 0x5A, 0x98, 0x39, 0x5C, 0x3B, 0xC3, 0xBB),
             QStandardPaths::PicturesLocation},
            {QUuid(0x4BD8D571, 0x6D19, 0x48D3, 0xBE, 0x97, 0x42, 0x22, 0x20, 0x08, 0x0E, 0x43),
             QStandardPaths::MusicLocation},
            {QUuid(0x18989B1D, 0x99B5, 0x455B, 0x84, 0x1C, 0xAB, 0x7C, 0x74, 0xE4, 0xDD, 0xFC),
             QStandardPaths::MoviesLocation},
            {QUuid(0x374DE290, 0x123F, 0x4565, 0x91, 0x64, 0x39, 0xC4, 0x92, 0x5E, 0x46, 0x7B),
             QStandardPaths::DownloadLocation},
        };
        const auto it = locations.constFind(folder_id);
        if (it == locations.constEnd())
            return std::nullopt;
        const QString path = QStandardPaths::writableLocation(*it);
        // Qt reports an undeterminable location as an empty string. Turning it into nullopt spares
        // callers from treating an empty path as a folder.
        if (path.isEmpty())
            return std::nullopt;
        return path;
    }
};

// A function-local static is constructed on first use, so the slot is ready even for a caller
// running during static initialisation.
ApiSlot<KnownFoldersApi> &known_folders_slot()
{
    static ApiSlot<KnownFoldersApi> instance(
        []() -> std::shared_ptr<KnownFoldersApi> { return std::make_shared<XdgKnownFolders>(); });
    return instance;
}

} // namespace

std::shared_ptr<KnownFoldersApi> known_folders_api()
{
    return known_folders_slot().get();
}

void set_known_folders_api(std::shared_ptr<KnownFoldersApi> api)
{
    known_folders_slot().set(std::move(api));
}

} // namespace kestrune::platform::native
