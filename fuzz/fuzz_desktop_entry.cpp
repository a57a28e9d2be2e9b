// Fuzzes the reader of desktop entries, the ".desktop" files any installed
// program (or anyone who can write to an application folder) may leave:
// any bytes as an entry go through the reading of its main group, the
// localized name and the listing test. Nothing may crash, overflow or
// leak, and a file over the size limit is never read as an entry.

#include "platform/linux/desktop_entries.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

QString &entry_path()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        path = dir->filePath(QStringLiteral("fuzzed.desktop"));
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kestrune::platform::desktop;
    QFile file(entry_path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    const EntryReading reading = read_desktop_entry(entry_path());
    if (reading.entry) {
        if (size > 256 * 1024)
            std::abort();
        (void)is_listed_application(*reading.entry);
        for (const char *locale : {"", "sv_SE.UTF-8", "sr@latin", "de_DE@euro", "x"})
            (void)localized_name(*reading.entry, QString::fromLatin1(locale));
    }
    return 0;
}
