// Fuzzes the zip reader of update patches: any bytes as an archive are
// unpacked into a folder of their own, bounded to 1 MiB of output. Nothing
// may crash, overflow or leak, a damaged archive may only fail with the
// reader's own error, and nothing may appear outside the folder.

#include "core/update/zip_reader.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

QTemporaryDir &root()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer archive(&bytes);
    archive.open(QIODevice::ReadOnly);
    const QString folder = root().filePath(QStringLiteral("inside/extracted"));
    try {
        kestrune::core::extract_zip(archive, folder, 1024 * 1024);
    } catch (const kestrune::core::ZipError &) {
    }
    // Only the one folder may exist below the root.
    const QStringList top = QDir(root().path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const QStringList inside = QDir(root().filePath(QStringLiteral("inside")))
                                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (top.size() > 1 || inside.size() > 1 || (!inside.isEmpty() && inside.first() != QLatin1String("extracted")))
        std::abort();
    QDir(root().filePath(QStringLiteral("inside"))).removeRecursively();
    return 0;
}
