// A backup picked from anywhere, restored into a throwaway database as
// someone else's file. Nothing may crash and no error may escape; a
// restore that reports failure has changed nothing.

#include "core/sharing/backup.h"
#include "core/sharing/import_file.h"
#include "fuzz_world.h"

#include <cstddef>
#include <cstdint>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static fuzz::World world;
    static int runs = 0;
    // Restores only add: start over now and then so the database stays small.
    if (++runs % 200 == 0)
        world.reset();
    const QString path = world.path("picked.json");
    const core::ImportRead read = core::parse_import_bytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), path);
    if (!read.document)
        return 0;
    const QStringList before = fuzz::row_counts(*world.db());
    const bool restored = core::BackupManager(world.db()).import_backup_document(*read.document, path, {.from_outside = true});
    if (!restored)
        fuzz::must(fuzz::row_counts(*world.db()) == before, "a failed restore changed nothing");
    return 0;
}
