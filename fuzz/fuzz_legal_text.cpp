// Fuzzes the reader of the shipped legal texts: any bytes as a file in an
// assets/legal folder go through the strict UTF-8 read with its line-end
// rule. Nothing may crash, overflow or leak; a text that comes back holds no
// CR, and one whose bytes are over the cap never comes back.

#include "ui/about/legal_texts.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

QString &text_path()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static QString path;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        path = dir->filePath(QStringLiteral("TERMS.txt"));
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kestrune::ui;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QString> decoded = decode_legal_text(bytes);
    if (decoded && decoded->contains(QLatin1Char('\r')))
        std::abort();
    if (decoded && qint64(size) > kLegalTextMaxBytes)
        std::abort();

    QFile file(text_path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes.data(), bytes.size());
    file.close();
    const std::optional<QString> read = read_legal_text(text_path());
    // The file and the bytes are the same text.
    if (read != decoded)
        std::abort();
    return 0;
}
