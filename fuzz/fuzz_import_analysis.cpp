// A workspace file or backup from someone else, read and analysed as the
// import does: the reader's refusals, then the analysis of whatever it let
// through. Nothing may crash, no error may escape, and the database is
// left as it was.

#include "core/sharing/backup.h"
#include "core/sharing/import_file.h"
#include "fuzz_world.h"

#include <cstddef>
#include <cstdint>

using namespace kestrune;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static fuzz::World world;
    static const QStringList before = fuzz::row_counts(*world.db());
    const QString path = world.path("incoming.kestrune");
    const core::ImportRead read = core::parse_import_bytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)), path);
    if (read.document) {
        core::BackupManager(world.db()).analyze_kestrune_document(*read.document, path);
        fuzz::must(fuzz::row_counts(*world.db()) == before, "the analysis changed nothing");
    } else {
        fuzz::must(read.failure != core::ImportRead::Failure::None, "a refused read says why");
    }
    return 0;
}
