// Fuzzes the reader of locale files, which anyone who can write to the
// locales folder feeds. Nothing may crash, overflow or leak, and what the
// reader keeps must be what a JSON document of the same bytes says: the
// texts under their dotted keys, nothing for a value that is not a text,
// the last of duplicate names, and the whole file refused when it is over
// the cap, not JSON, or not an object.

#include "core/text/locale_file.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void must(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

// The shipped locale files start an empty corpus.
void write_seeds(const QString &folder)
{
    QDir seeds(folder);
    if (!seeds.entryList(QDir::Files).isEmpty())
        return;
    const QDir shipped(QStringLiteral(KESTRUNE_LOCALES_DIR));
    for (const QString &name : shipped.entryList({QStringLiteral("*.json")}, QDir::Files))
        QFile::copy(shipped.filePath(name), seeds.filePath(name));
}

// Compares the reader with the document, member by member, without
// recursion and for a bounded number of members: deep and wide inputs are
// what the fuzzer is for, and the comparison must not be what times out.
void compare_with_document(const kestrune::core::LocaleTexts &texts, const nlohmann::json &document)
{
    struct Open
    {
        const nlohmann::json *object;
        std::string prefix;
    };
    std::vector<Open> open{{&document, std::string()}};
    int budget = 2000;
    while (!open.empty() && budget > 0) {
        const Open next = std::move(open.back());
        open.pop_back();
        for (const auto &[name, value] : next.object->items()) {
            if (--budget <= 0 || name.find('.') != std::string::npos || next.prefix.size() + name.size() > 4096)
                continue; // a dotted name is never reached by a key
            const std::string key = next.prefix.empty() && next.object == &document ? name : next.prefix + '.' + name;
            const std::optional<QString> text = texts.text(QString::fromStdString(key));
            if (value.is_string())
                must(text == QString::fromStdString(value.get<std::string>()), "a text differs from the document");
            else
                must(!text, "a value that is no text came back as one");
            if (value.is_object())
                open.push_back({&value, key});
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    if (const char *seeds = std::getenv("KESTRUNE_FUZZ_SEED_DIR"))
        write_seeds(QString::fromLocal8Bit(seeds));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kestrune::core;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<LocaleTexts> texts = parse_locale_texts(bytes, error);
    must(texts.has_value() == error.isEmpty(), "a refusal without a reason, or a reason without one");
    if (qint64(size) > LOCALE_FILE_MAX_BYTES) {
        must(!texts, "a file over the cap was read");
        return 0;
    }

    const nlohmann::json document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    const bool an_object = !document.is_discarded() && document.is_object();
    must(texts.has_value() == an_object, "the reader and the document disagree on the file");
    if (!texts)
        return 0;
    compare_with_document(*texts, document);
    // Keys made of the input itself, dots and all, never break a look-up.
    const QString whole = QString::fromUtf8(bytes.first(std::min<qsizetype>(bytes.size(), 256)));
    (void)texts->text(whole);
    (void)texts->text(QStringLiteral("."));
    (void)texts->text(QString());
    return 0;
}
